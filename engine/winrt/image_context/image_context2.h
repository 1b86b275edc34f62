#pragma once
// A page drawn off screen into an image source. The page is drawn with Direct2D into an ordinary
// target bitmap of the image's pixel size, and only the finished bitmap is copied into a new
// surface image source of the same size, so the XAML surface is opened for the copy alone.
//
// Calling order: Create with the pixel size (and a DXGI device or null), PrepareTarget, draw
// into the device context it returns, EndDraw(true), take GetImageSource.

#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/rt/rt_object.h"

struct IDXGIDevice;
struct ID2D1DeviceContext;

namespace TQ::Platform::Xaml {
class CSurfaceImageSource;
}

namespace TQ::UWP::Graphics {

class CImageContext2 final : public Platform::CRtObject {
 public:
  // A size past the process-wide pixel budget raises ErrorOutOfMemory, before anything is
  // allocated; a side outside 1 .. the largest surface side raises ErrorInvalidParam.
  static Platform::CRuntimePtr<CImageContext2> Create(uint32_t width, uint32_t height, IDXGIDevice* device);
  // Use Create.
  CImageContext2(uint32_t width, uint32_t height, IDXGIDevice* device);
  ~CImageContext2() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Graphics.CImageContext2"; }

  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  IDXGIDevice* GetDxgiDevice() const { return m_dxgi.Get(); }

  // Makes the Direct2D device context over the DXGI device (a new Direct3D device of its own when
  // none was given; without one nothing is made). A failed platform call is logged and raises
  // ErrorInvalidFormat.
  void CreateDeviceResources();
  // The device context with a fresh target bitmap (borrowed), or null: no device, or the target
  // bitmap could not be made (logged at level 2), so the caller draws nothing.
  ID2D1DeviceContext* PrepareTarget();
  // Copies the drawing into a new surface image source; with `release` the device context and the
  // DXGI device go. A failed platform call is logged and raises ErrorInvalidFormat.
  void EndDraw(bool release);
  // The image source of the last EndDraw, null before.
  Platform::Xaml::CSurfaceImageSource* GetImageSource() const { return m_source.Get(); }

 private:
  uint32_t m_width;
  uint32_t m_height;
  TComPtr<ID2D1DeviceContext> m_context;
  TComPtr<IDXGIDevice> m_dxgi;
  Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> m_source;
};

}  // namespace TQ::UWP::Graphics
