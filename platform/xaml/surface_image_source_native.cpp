/*
 * Holds the picture of a surface image source and the one rectangle being redrawn. The order
 * needed is SetDevice, BeginDraw, EndDraw: BeginDraw hands out a texture of the device, and
 * EndDraw turns what was drawn into the picture, by exchanging textures when the whole source was
 * redrawn and by copying rows otherwise. Public methods that touch the changing state take m_lock;
 * the private helpers run with it already held and must not take it again.
 */
#include "platform/xaml/surface_image_source_native.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/d2d/pixel_store.h"

namespace TQ::Platform::Xaml {

namespace {

constexpr int32_t kMaxEdge = 16384;

}  // namespace

uint32_t CSurfaceSnapshot::PixelAt(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const uint8_t* p = pixels.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
  // The bytes lie in memory as B, G, R, A, so p[3] is the top byte: 10 20 30 FF reads as
  // 0xFF302010.
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

CSurfaceImageSourceNative::CSurfaceImageSourceNative(int32_t width, int32_t height)
    : m_width(width), m_height(height) {}

HRESULT CSurfaceImageSourceNative::Create(int32_t width, int32_t height, CSurfaceImageSourceNative** source) {
  if (!source) return E_POINTER;
  *source = nullptr;
  if (width < 1 || height < 1 || width > kMaxEdge || height > kMaxEdge) return E_INVALIDARG;
  auto* made = new (std::nothrow) CSurfaceImageSourceNative(width, height);
  if (!made) return E_OUTOFMEMORY;
  *source = made;
  return S_OK;
}

HRESULT CSurfaceImageSourceNative::SetDevice(IDXGIDevice* device) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_drawing) return DXGI_ERROR_INVALID_CALL;
  // A texture belongs to the device that made it, so a change of device drops it, while setting
  // the same device again keeps it. The picture is left alone in both cases.
  if (device != m_device.Get()) {
    m_texture = nullptr;
    m_textureWidth = m_textureHeight = 0;
  }
  m_device = device;
  return S_OK;
}

bool CSurfaceImageSourceNative::DeviceLost() const {
  TComPtr<ID3D11Device> device;
  if (FAILED(m_device.As(&device))) return false;
  return device->GetDeviceRemovedReason() != S_OK;
}

HRESULT CSurfaceImageSourceNative::BeginDraw(const RECT& updateRect, IDXGISurface** surface, POINT* offset) {
  if (!surface || !offset) return E_POINTER;
  *surface = nullptr;
  *offset = {};
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_drawing) return E_FAIL;
  if (!m_device) return E_FAIL;
  // The rectangle must be non-empty and inside the source. Right and bottom are exclusive, so 0,
  // 0, width, height is the whole of it.
  if (updateRect.left < 0 || updateRect.top < 0 || updateRect.right > m_width ||
      updateRect.bottom > m_height || updateRect.left >= updateRect.right ||
      updateRect.top >= updateRect.bottom) {
    return E_INVALIDARG;
  }
  // An injected failure comes after the argument checks, so a call refused by them does not use
  // one up.
  if (m_beginFaults > 0) {
    --m_beginFaults;
    return m_beginFault;
  }
  if (DeviceLost()) return DXGI_ERROR_DEVICE_REMOVED;
  TComPtr<ID3D11Device> device;
  if (FAILED(m_device.As(&device))) return E_NOINTERFACE;
  // The surface has room for the offset in front of the rectangle: a 100 by 50 update with an
  // offset of 8, 4 needs 108 by 54.
  const uint32_t needWidth = static_cast<uint32_t>(updateRect.right - updateRect.left + m_testOffset.x);
  const uint32_t needHeight = static_cast<uint32_t>(updateRect.bottom - updateRect.top + m_testOffset.y);
  // The surface handed out is kept while its size serves: only the target over it is new each time.
  if (!m_texture || m_textureWidth != needWidth || m_textureHeight != needHeight) {
    // If the creation below fails, m_texture stays null and the next opening tries again, whatever
    // sizes are still recorded.
    m_texture = nullptr;
    D3D11_TEXTURE2D_DESC desc = {needWidth,
                                 needHeight,
                                 1,
                                 1,
                                 DXGI_FORMAT_B8G8R8A8_UNORM,
                                 {1, 0},
                                 D3D11_USAGE_DEFAULT,
                                 D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                                 0,
                                 0};
    if (HRESULT hr = device->CreateTexture2D(&desc, nullptr, m_texture.ReleaseAndGetAddressOf()); FAILED(hr))
      return hr;
    m_textureWidth = needWidth;
    m_textureHeight = needHeight;
  }
  TComPtr<IDXGISurface> dxgiSurface;
  if (HRESULT hr = m_texture.As(&dxgiSurface); FAILED(hr)) return hr;
  // The rectangle counts as open only once every step that can fail has passed, so a failed
  // opening needs no EndDraw.
  m_drawing = true;
  m_update = updateRect;
  m_offset = m_testOffset;
  *offset = m_offset;
  *surface = dxgiSurface.Detach();
  return S_OK;
}

HRESULT CSurfaceImageSourceNative::EndDraw() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_drawing) return E_FAIL;
  // Cleared before the steps that can fail, so a new rectangle can be opened whatever this call
  // returns.
  m_drawing = false;
  if (m_endFaults > 0) {
    --m_endFaults;
    return m_endFault;
  }
  if (DeviceLost()) return DXGI_ERROR_DEVICE_REMOVED;
  TComPtr<ID3D11Device> device;
  if (SUCCEEDED(m_device.As(&device)) && TakeDrawnAsPicture(device.Get())) {
    ++m_presents;
    return S_OK;
  }
  if (HRESULT hr = CopyDrawnToPicture(); FAILED(hr)) return hr;
  ++m_presents;
  return S_OK;
}

// The two textures stay as they were unless this returns true: the checks and the making of the
// spare come before the exchange, so EndDraw can still fall back to copying.
bool CSurfaceImageSourceNative::TakeDrawnAsPicture(ID3D11Device* device) {
  // The texture must match the source pixel for pixel: for a source of 200 by 100, an update of 0,
  // 0, 200, 100 at offset 0, 0.
  if (!device || m_offset.x != 0 || m_offset.y != 0 || m_update.left != 0 || m_update.top != 0 ||
      m_update.right != m_width || m_update.bottom != m_height ||
      m_textureWidth != static_cast<uint32_t>(m_width) ||
      m_textureHeight != static_cast<uint32_t>(m_height)) {
    return false;
  }
  D2D::CPixelStore* drawn = D2D::PixelStoreOf(m_texture.Get());
  if (!drawn || drawn->Format() != DXGI_FORMAT_B8G8R8A8_UNORM) return false;
  // The surface handed out next: the one the old picture rests on when it is of this device, else
  // a new one.
  TComPtr<ID3D11Texture2D> spare;
  D2D::CPixelStore* old = m_pictureTexture ? D2D::PixelStoreOf(m_pictureTexture.Get()) : nullptr;
  // After a change of device the old picture may still rest on the former one, and its surface
  // must not be handed out for drawing with the new one.
  if (old && old->Device() == drawn->Device() && old->Width() == drawn->Width() &&
      old->Height() == drawn->Height()) {
    spare = m_pictureTexture;
  } else {
    D3D11_TEXTURE2D_DESC desc = {};
    m_texture->GetDesc(&desc);
    if (FAILED(device->CreateTexture2D(&desc, nullptr, spare.ReleaseAndGetAddressOf())) || !spare)
      return false;
    if (!D2D::PixelStoreOf(spare.Get())) return false;
  }
  // What the drawing left owed (nothing drawn, say) is settled before the pixels are shown.
  drawn->Settle();
  // The picture takes the drawn texture before m_texture is overwritten, which also keeps `drawn`
  // valid for the call below. Both textures have the same size, so m_textureWidth and
  // m_textureHeight still hold.
  m_pictureTexture = m_texture;
  m_texture = spare;
  // The next surface holds the picture, as a kept surface would.
  D2D::PixelStoreOf(m_texture.Get())->OweCopyOf(drawn);
  return true;
}

HRESULT CSurfaceImageSourceNative::CopyDrawnToPicture() {
  TComPtr<IDXGISurface> dxgiSurface;
  if (HRESULT hr = m_texture.As(&dxgiSurface); FAILED(hr)) return hr;
  // The picture is made at the first closing: a source that is never drawn costs no pixels.
  if (!m_pictureTexture) {
    D2D::CPixelStore* made = nullptr;
    if (HRESULT hr = D2D::CPixelStore::Create(static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height),
                                              DXGI_FORMAT_B8G8R8A8_UNORM, &made);
        FAILED(hr)) {
      return hr;
    }
    D2D::CPixelStoreRef held(made, true);
    TComPtr<IDXGISurface> over;
    if (HRESULT hr = D2D::CreateSurfaceOver(made, over.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
    if (HRESULT hr = over.As(&m_pictureTexture); FAILED(hr)) return hr;
  }
  D2D::CPixelStore* store = D2D::PixelStoreOf(m_pictureTexture.Get());
  if (!store) return E_FAIL;
  DXGI_MAPPED_RECT mapped = {};
  if (HRESULT hr = dxgiSurface->Map(&mapped, DXGI_MAP_READ); FAILED(hr)) return hr;
  uint8_t* picture = store->Data();
  const size_t pictureStride = store->Stride();
  const int32_t rows = m_update.bottom - m_update.top;
  const size_t rowBytes = static_cast<size_t>(m_update.right - m_update.left) * 4;
  for (int32_t y = 0; y < rows; ++y) {
    // Rows are read from the offset and written at the rectangle: with an offset of 8, 4 and an
    // update starting at 20, 10, surface pixel 8, 4 lands on picture pixel 20, 10. The two strides
    // may differ, so rows are copied one by one, and pixels outside the rectangle keep their
    // values.
    const uint8_t* from = mapped.pBits +
                          static_cast<size_t>(y + m_offset.y) * static_cast<size_t>(mapped.Pitch) +
                          static_cast<size_t>(m_offset.x) * 4;
    uint8_t* to = picture + static_cast<size_t>(m_update.top + y) * pictureStride +
                  static_cast<size_t>(m_update.left) * 4;
    std::memcpy(to, from, rowBytes);
  }
  store->MarkDirty();
  dxgiSurface->Unmap();
  return S_OK;
}

bool CSurfaceImageSourceNative::IsDrawing() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_drawing;
}

CSurfaceSnapshot CSurfaceImageSourceNative::Snapshot() const {
  std::lock_guard<std::mutex> lock(m_lock);
  CSurfaceSnapshot snapshot;
  snapshot.width = m_width;
  snapshot.height = m_height;
  snapshot.stride = static_cast<uint32_t>(m_width) * 4;
  // Starts as zeros, so a source that was never drawn gives a fully transparent picture of the
  // right size.
  snapshot.pixels.assign(static_cast<size_t>(snapshot.stride) * static_cast<size_t>(m_height), 0);
  if (D2D::CPixelStore* store = m_pictureTexture ? D2D::PixelStoreOf(m_pictureTexture.Get()) : nullptr) {
    const uint8_t* from = store->Data();
    const size_t fromStride = store->Stride();
    for (int32_t y = 0; y < m_height; ++y) {
      std::memcpy(snapshot.pixels.data() + static_cast<size_t>(y) * snapshot.stride,
                  from + static_cast<size_t>(y) * fromStride, snapshot.stride);
    }
  }
  return snapshot;
}

uint32_t CSurfaceImageSourceNative::PresentCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_presents;
}

void CSurfaceImageSourceNative::SetUpdateOffsetForTesting(int32_t x, int32_t y) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Clamped on each axis, so -5 becomes 0 and 300 becomes 256. An open rectangle keeps the offset
  // it was opened with, since BeginDraw copied it to m_offset.
  m_testOffset = {std::clamp(x, 0, 256), std::clamp(y, 0, 256)};
}

void CSurfaceImageSourceNative::FailNextBeginDraw(HRESULT result, uint32_t count) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_beginFault = result;
  m_beginFaults = count;
}

void CSurfaceImageSourceNative::FailNextEndDraw(HRESULT result, uint32_t count) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_endFault = result;
  m_endFaults = count;
}

}  // namespace TQ::Platform::Xaml
