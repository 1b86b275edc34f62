#pragma once
// The drawing face of a XAML surface image source: the device it draws with, and the opening and
// closing of the rectangle redrawn, whose pixels reach the picture shown when it is closed.

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/com/com_base.h"
#include "platform/d3d/d3d11_device.h"

struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
struct POINT {
  int32_t x;
  int32_t y;
};

struct ISurfaceImageSourceNative : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x701);
  // The device the surfaces handed out belong to (null lets go of the current one).
  virtual HRESULT SetDevice(IDXGIDevice* device) = 0;
  // Opens `updateRect` (inside the source's pixel size) for drawing: a surface to draw into and
  // where in it the rectangle's origin lies. One rectangle at a time; DXGI_ERROR_DEVICE_REMOVED
  // once the device is lost.
  virtual HRESULT BeginDraw(const RECT& updateRect, IDXGISurface** surface, POINT* offset) = 0;
  // Closes the open rectangle and shows what was drawn into it.
  virtual HRESULT EndDraw() = 0;

 protected:
  ~ISurfaceImageSourceNative() = default;
};

namespace TQ::Platform::Xaml {

// The picture a surface image source shows: premultiplied B8G8R8A8 rows, `stride` bytes apart.
struct CSurfaceSnapshot {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> pixels;
  // The pixel at (x, y) as 0xAARRGGBB; 0 outside.
  uint32_t PixelAt(int32_t x, int32_t y) const;
};

// The native face itself. The picture starts transparent; each closed rectangle replaces its part.
// A surface handed out holds what was last drawn into a surface of its size. A closed rectangle
// that is the whole source becomes the picture as it is (no copy): the surface of the picture
// before it is handed out next, owing the new picture's pixels until the drawing overwrites them.
class CSurfaceImageSourceNative final : public TComObject<ISurfaceImageSourceNative> {
 public:
  // Sizes of 1 to 16,384 pixels a side; others give E_INVALIDARG.
  static HRESULT Create(int32_t width, int32_t height, CSurfaceImageSourceNative** source);

  HRESULT SetDevice(IDXGIDevice* device) override;
  HRESULT BeginDraw(const RECT& updateRect, IDXGISurface** surface, POINT* offset) override;
  HRESULT EndDraw() override;

  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  bool IsDrawing() const;
  CSurfaceSnapshot Snapshot() const;
  // How many rectangles were closed and shown.
  uint32_t PresentCount() const;

  // Test hooks: where the rectangle's origin lies in the surfaces handed out from now on, and the
  // failure the next `count` openings or closings report (a lost device reports
  // DXGI_ERROR_DEVICE_REMOVED; a failed closing still ends the drawing).
  void SetUpdateOffsetForTesting(int32_t x, int32_t y);
  void FailNextBeginDraw(HRESULT result, uint32_t count = 1);
  void FailNextEndDraw(HRESULT result, uint32_t count = 1);

 private:
  CSurfaceImageSourceNative(int32_t width, int32_t height);
  ~CSurfaceImageSourceNative() override = default;
  bool DeviceLost() const;
  // Makes the drawn whole-source surface the picture; false when that cannot be done here.
  bool TakeDrawnAsPicture(ID3D11Device* device);
  HRESULT CopyDrawnToPicture();

  const int32_t m_width;
  const int32_t m_height;
  mutable std::mutex m_lock;
  TComPtr<IDXGIDevice> m_device;
  TComPtr<ID3D11Texture2D> m_texture;
  uint32_t m_textureWidth = 0;
  uint32_t m_textureHeight = 0;
  bool m_drawing = false;
  RECT m_update = {};
  POINT m_offset = {};
  POINT m_testOffset = {};
  // The surface whose pixels are shown, m_width × m_height; made at the first closing.
  TComPtr<ID3D11Texture2D> m_pictureTexture;
  uint32_t m_presents = 0;
  HRESULT m_beginFault = S_OK;
  uint32_t m_beginFaults = 0;
  HRESULT m_endFault = S_OK;
  uint32_t m_endFaults = 0;
};

}  // namespace TQ::Platform::Xaml
