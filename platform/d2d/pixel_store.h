#pragma once
// Inside the drawing stand-in: the CPU pixel store that WIC bitmaps, Direct2D bitmaps, textures
// and DXGI surfaces share by reference. B8G8R8A8 premultiplied is Cairo's ARGB32 (little-endian),
// A8 is Cairo's A8; rows are Cairo's stride apart.

#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/com/com_base.h"
#include "platform/d3d/dxgi_format.h"

struct IDXGISurface;

namespace TQ::Platform::D2D {

// Shared by a Direct3D device and everything drawing into its textures.
struct DeviceState {
  std::atomic<bool> removed{false};
};

class CPixelStore {
 public:
  // A cleared store (transparent black). E_INVALIDARG for an edge past 32767 pixels, a format
  // other than B8G8R8A8 and A8, E_OUTOFMEMORY past 2 GiB or when the memory is not there.
  static HRESULT Create(uint32_t width, uint32_t height, DXGI_FORMAT format, CPixelStore** store);

  void AddRef() { m_count.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  uint32_t Width() const { return m_width; }
  uint32_t Height() const { return m_height; }
  DXGI_FORMAT Format() const { return m_format; }
  uint32_t BytesPerPixel() const { return m_format == DXGI_FORMAT_A8_UNORM ? 1 : 4; }
  uint32_t Stride() const { return static_cast<uint32_t>(cairo_image_surface_get_stride(m_surface)); }
  // The pixels, after Cairo's pending drawing has reached them.
  uint8_t* Data() {
    Settle();
    cairo_surface_flush(m_surface);
    return cairo_image_surface_get_data(m_surface);
  }
  // To be called after the pixels were written directly.
  void MarkDirty() { cairo_surface_mark_dirty(m_surface); }
  cairo_surface_t* Surface() {
    Settle();
    return m_surface;
  }

  // A store made over reused memory owes its clearing until its pixels are first used: a drawing
  // pass that begins by overwriting every pixel (a clear without a clip) never pays it. Surface
  // and Data settle it; a render target takes the surface as it is and settles before drawing
  // anything else.
  cairo_surface_t* SurfaceOwingClear() const { return m_surface; }
  bool OwesClear() const { return m_owesClear.load(std::memory_order_acquire); }
  // Clears the pixels if that is still owed.
  void Settle() {
    if (m_owesClear.load(std::memory_order_acquire)) SettleNow();
  }
  // Every pixel was just overwritten: the clearing is no longer owed.
  void Overwritten();
  // What is owed becomes a copy of `source`'s pixels (same size and format; its pixels must stay
  // as they are until this store is settled or overwritten): a store handed back for drawing holds
  // the last picture without paying for the copy when the drawing overwrites it anyway.
  void OweCopyOf(CPixelStore* source);

  // Locks of WIC bitmaps and maps: reads overlap, a write excludes the rest.
  bool TryLock(bool write);
  void Unlock(bool write);

  void SetDevice(std::shared_ptr<DeviceState> device) { m_device = std::move(device); }
  const std::shared_ptr<DeviceState>& Device() const { return m_device; }
  bool DeviceRemoved() const { return m_device && m_device->removed; }

 private:
  CPixelStore(cairo_surface_t* surface, uint32_t width, uint32_t height, DXGI_FORMAT format, bool owesClear)
      : m_surface(surface), m_width(width), m_height(height), m_format(format), m_owesClear(owesClear) {}
  ~CPixelStore() {
    if (m_owedFrom) m_owedFrom->Release();
    cairo_surface_destroy(m_surface);
  }
  void SettleNow();

  std::atomic<uint32_t> m_count{1};
  cairo_surface_t* m_surface;
  uint32_t m_width;
  uint32_t m_height;
  DXGI_FORMAT m_format;
  std::atomic<bool> m_owesClear;
  std::mutex m_lockGuard;
  uint32_t m_readers = 0;
  bool m_writer = false;
  std::shared_ptr<DeviceState> m_device;
  CPixelStore* m_owedFrom = nullptr;  // counted; what settling copies instead of clearing
};

// Counted holder of a store.
class CPixelStoreRef {
 public:
  CPixelStoreRef() = default;
  explicit CPixelStoreRef(CPixelStore* store, bool adopt = false) : m_store(store) {
    if (m_store && !adopt) m_store->AddRef();
  }
  CPixelStoreRef(const CPixelStoreRef& o) : CPixelStoreRef(o.m_store) {}
  CPixelStoreRef& operator=(const CPixelStoreRef& o) {
    if (o.m_store) o.m_store->AddRef();
    if (m_store) m_store->Release();
    m_store = o.m_store;
    return *this;
  }
  ~CPixelStoreRef() {
    if (m_store) m_store->Release();
  }
  CPixelStore* Get() const { return m_store; }
  CPixelStore* operator->() const { return m_store; }
  explicit operator bool() const { return m_store != nullptr; }

 private:
  CPixelStore* m_store = nullptr;
};

// Objects that rest on a store answer it through this (found with dynamic_cast).
class IPixelStoreOwner {
 public:
  virtual CPixelStore* PixelStore() = 0;

 protected:
  ~IPixelStoreOwner() = default;
};

// The store under a stand-in bitmap, WIC bitmap, WIC lock or surface; null for anything else.
CPixelStore* PixelStoreOf(IUnknown* object);

// A texture (also a DXGI surface) over the store's pixels.
HRESULT CreateSurfaceOver(CPixelStore* store, IDXGISurface** surface);
// The state of a stand-in Direct3D device (given as any of its interfaces); null for others.
std::shared_ptr<DeviceState> DeviceStateOf(IUnknown* device);

}  // namespace TQ::Platform::D2D
