#pragma once
// The picture of the viewer control: a surface image source of fixed pixel size that the control's
// image element shows and the engine viewer draws into. Opening gives a device context whose
// target is the surface's update rectangle; closing presents what was drawn. The device's
// multithread lock is held from opening to closing, and only then.

#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

struct ID3D11Device;
struct ID3D10Multithread;
struct ID2D1DeviceContext;

namespace TQ::Platform::Xaml {
class CApplication;
class CSurfaceImageSource;
}  // namespace TQ::Platform::Xaml

namespace TQ::UWP::Graphics {

// The largest side of a surface, in pixels.
constexpr int32_t kMaxSurfaceSide = 16384;

class CImageContext final : public Platform::CRtObject {
 public:
  // Null for a side outside 1..kMaxSurfaceSide or without a device: no surface is made then.
  static Platform::CRuntimePtr<CImageContext> Create(int32_t width, int32_t height, ID3D11Device* device);
  // Use Create.
  CImageContext(int32_t width, int32_t height, ID3D11Device* device);
  ~CImageContext() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Graphics.CImageContext"; }

  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  // Clamped to the surface: the update rectangle never leaves it.
  void SetUpdateSize(int32_t width, int32_t height);
  // Raises ErrorInvalidFormat when a platform call fails (logged).
  void CreateDeviceResources();
  // The device context to draw with (borrowed), or null: no device resources, or the opening
  // failed (logged; the lock is not left entered).
  ID2D1DeviceContext* BeginDraw();
  // Presents and leaves the lock; with `release` the device context goes too.
  void EndDraw(bool release);
  bool IsOpen() const { return m_open; }
  // The platform image source that the image element shows.
  Platform::Xaml::CSurfaceImageSource* GetImageSource() const { return m_inner.Get(); }
  ID3D11Device* GetDevice() const { return m_device.Get(); }
  // The suspension work: trims the device's driver memory when it can.
  void Trim();

 protected:
  void OnClose() override;

 private:
  void Teardown();

  int32_t m_width;
  int32_t m_height;
  int32_t m_updateWidth;
  int32_t m_updateHeight;
  Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> m_inner;
  TComPtr<ID3D11Device> m_device;
  TComPtr<ID3D10Multithread> m_lock;
  TComPtr<ID2D1DeviceContext> m_context;
  Platform::CWeakRef<Platform::Xaml::CApplication> m_application;
  Platform::EventRegistrationToken m_suspendingToken;
  bool m_open = false;
  bool m_tornDown = false;
};

}  // namespace TQ::UWP::Graphics
