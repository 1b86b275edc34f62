// The shared CPU pixel store of the drawing stand-in.

#include "platform/d2d/pixel_store.h"

namespace TQ::Platform::D2D {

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
  cairo_surface_t* surface =
      cairo_image_surface_create(cairoFormat, static_cast<int>(width), static_cast<int>(height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return E_OUTOFMEMORY;
  }
  *store = new CPixelStore(surface, width, height, format);
  return S_OK;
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
