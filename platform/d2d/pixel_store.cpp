// The shared CPU pixel store of the drawing stand-in.

#include "platform/d2d/pixel_store.h"

#include <sys/mman.h>

#include <cstring>
#include <mutex>

namespace TQ::Platform::D2D {

namespace {

// Stores this large (a page at print or screen resolution) take their memory straight from the
// system in huge pages where it allows them: a page's pixels are then mapped in a few faults
// instead of thousands, and they come zeroed.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kMappedFrom = kHugePage;

const cairo_user_data_key_t kMappingKey = {};

struct Mapping {
  void* address;
  size_t length;
};

// The memory of the last page-sized store given back, kept mapped for the next store of the same
// size: pages one after the other then reuse memory already in place, instead of having the
// system map and zero it again (on some machines that costs more than drawing a page of text).
// One store's worth at most is kept.
class CSpareMapping {
 public:
  static CSpareMapping& Instance() {
    // Never destroyed: stores may go after the program's statics have.
    static CSpareMapping* spare = new CSpareMapping;
    return *spare;
  }
  // A mapping of exactly `length` bytes, holding what the last store drew, or null.
  void* Take(size_t length) {
    Mapping spare{};
    {
      std::lock_guard<std::mutex> lock(m_lock);
      spare = m_spare;
      m_spare = {};
    }
    if (!spare.address) return nullptr;
    if (spare.length != length) {
      munmap(spare.address, spare.length);
      return nullptr;
    }
    return spare.address;
  }
  // Keeps the mapping when there is room; gives it back to the system otherwise.
  void Give(const Mapping& mapping) {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (!m_spare.address) {
        m_spare = mapping;
        return;
      }
    }
    munmap(mapping.address, mapping.length);
  }

 private:
  std::mutex m_lock;
  Mapping m_spare{};
};

void Unmap(void* data) {
  auto* mapping = static_cast<Mapping*>(data);
  CSpareMapping::Instance().Give(*mapping);
  delete mapping;
}

// A surface that owns the mapping it draws in; null (the mapping given back) when Cairo refuses it.
cairo_surface_t* SurfaceOver(void* address, size_t length, cairo_format_t format, int width, int height,
                             int stride) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(address), format,
                                                                 width, height, stride);
  auto* mapping = new Mapping{address, length};
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kMappingKey, mapping, Unmap) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    Unmap(mapping);
    return nullptr;
  }
  return surface;
}

// A surface over mapped memory, or null when the memory is not there (the caller falls back
// to Cairo's own allocation). `reused` tells that the memory still holds an earlier store's
// pixels and is not cleared yet.
cairo_surface_t* MappedSurface(cairo_format_t format, int width, int height, int stride, bool& reused) {
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  const size_t length = (bytes + 4095) / 4096 * 4096;
  reused = false;
  if (void* spare = CSpareMapping::Instance().Take(length)) {
    cairo_surface_t* surface = SurfaceOver(spare, length, format, width, height, stride);
    reused = surface != nullptr;
    return surface;
  }
  // Mapped with room to start on a huge-page boundary; what lies before and after is given back,
  // and the tail that does not fill a huge page stays in small pages.
  void* mapped =
      mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const size_t after = start + length + kHugePage - (aligned + length);
  if (after > 0) munmap(reinterpret_cast<void*>(aligned + length), after);
  void* address = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(address, length, MADV_HUGEPAGE);
#endif
  return SurfaceOver(address, length, format, width, height, stride);
}

}  // namespace

HRESULT CPixelStore::Create(uint32_t width, uint32_t height, DXGI_FORMAT format, CPixelStore** store) {
  *store = nullptr;
  cairo_format_t cairoFormat;
  if (format == DXGI_FORMAT_B8G8R8A8_UNORM) {
    cairoFormat = CAIRO_FORMAT_ARGB32;
  } else if (format == DXGI_FORMAT_A8_UNORM) {
    cairoFormat = CAIRO_FORMAT_A8;
  } else {
    return E_INVALIDARG;
  }
  if (width > 32767 || height > 32767) return E_INVALIDARG;
  int stride = cairo_format_stride_for_width(cairoFormat, static_cast<int>(width));
  if (stride < 0) return E_INVALIDARG;
  if (static_cast<uint64_t>(stride) * height > (uint64_t{1} << 31)) return E_OUTOFMEMORY;
  cairo_surface_t* surface = nullptr;
  bool reused = false;
  if (static_cast<uint64_t>(stride) * height >= kMappedFrom)
    surface = MappedSurface(cairoFormat, static_cast<int>(width), static_cast<int>(height), stride, reused);
  if (!surface)
    surface = cairo_image_surface_create(cairoFormat, static_cast<int>(width), static_cast<int>(height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return E_OUTOFMEMORY;
  }
  *store = new CPixelStore(surface, width, height, format, reused);
  return S_OK;
}

void CPixelStore::SettleNow() {
  // Settled once: the first caller clears or copies, the rest find nothing owed.
  CPixelStore* from = nullptr;
  {
    std::lock_guard guard(m_lockGuard);
    if (!m_owesClear.load(std::memory_order_relaxed)) return;
    cairo_surface_flush(m_surface);
    uint8_t* data = cairo_image_surface_get_data(m_surface);
    const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(m_surface)) * m_height;
    from = m_owedFrom;
    m_owedFrom = nullptr;
    if (from) {
      // The source is a finished picture: no drawing is pending on it, and reading it leaves its
      // surface untouched for other readers.
      std::memcpy(data, cairo_image_surface_get_data(from->m_surface), bytes);
    } else {
      std::memset(data, 0, bytes);
    }
    cairo_surface_mark_dirty(m_surface);
    m_owesClear.store(false, std::memory_order_release);
  }
  if (from) from->Release();
}

void CPixelStore::Overwritten() {
  CPixelStore* from = nullptr;
  {
    std::lock_guard guard(m_lockGuard);
    from = m_owedFrom;
    m_owedFrom = nullptr;
    m_owesClear.store(false, std::memory_order_release);
  }
  if (from) from->Release();
}

void CPixelStore::OweCopyOf(CPixelStore* source) {
  if (!source || source == this) return;
  source->AddRef();
  CPixelStore* previous = nullptr;
  {
    std::lock_guard guard(m_lockGuard);
    previous = m_owedFrom;
    m_owedFrom = source;
    m_owesClear.store(true, std::memory_order_release);
  }
  if (previous) previous->Release();
}

bool CPixelStore::TryLock(bool write) {
  std::lock_guard guard(m_lockGuard);
  if (m_writer || (write && m_readers > 0)) return false;
  if (write) {
    m_writer = true;
  } else {
    ++m_readers;
  }
  return true;
}

void CPixelStore::Unlock(bool write) {
  std::lock_guard guard(m_lockGuard);
  if (write) {
    m_writer = false;
  } else if (m_readers > 0) {
    --m_readers;
  }
}

CPixelStore* PixelStoreOf(IUnknown* object) {
  auto* owner = dynamic_cast<IPixelStoreOwner*>(object);
  return owner ? owner->PixelStore() : nullptr;
}

}  // namespace TQ::Platform::D2D
