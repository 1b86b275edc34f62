#pragma once
// The display the application shows on: its logical DPI (96 at 100 % scaling), the screen's size
// in pixels, and DpiChanged. The DPI is also kept as a snapshot any thread may read without
// waiting for the user-interface thread.

#include <cstdint>

#include "platform/rt/event_source.h"
#include "platform/rt/rt_object.h"

namespace TQ::Platform::Xaml {

class CDisplayInformation final : public CRtObject {
 public:
  using DpiChangedEvent = CEventSource<CDisplayInformation*, IRuntimeObject*>;

  // The display of the current application's view; null while there is no application.
  static CRuntimePtr<CDisplayInformation> GetForCurrentView();
  // The logical DPI as last set, from any thread (96 when none was).
  static float LogicalDpiSnapshot();

  const char16_t* GetClassName() const noexcept override {
    return u"Windows.Graphics.Display.DisplayInformation";
  }
  float GetLogicalDpi() const { return m_logicalDpi; }
  double GetRawPixelsPerViewPixel() const { return m_logicalDpi / 96.0; }
  uint32_t GetScreenWidthInRawPixels() const { return m_screenWidth; }
  uint32_t GetScreenHeightInRawPixels() const { return m_screenHeight; }

  // The host (or a test) sets the scaling: DpiChanged is raised when the DPI changes. Values
  // outside 24 to 960, or not finite, raise kInvalidArgument.
  void SetLogicalDpi(float dpi);
  void SetScreenSize(uint32_t width, uint32_t height);
  DpiChangedEvent& DpiChanged() { return m_dpiChanged; }

  CDisplayInformation();
  ~CDisplayInformation() override;

 protected:
  void OnClose() override { m_dpiChanged.Clear(); }

 private:
  float m_logicalDpi = 96;
  uint32_t m_screenWidth = 1920;
  uint32_t m_screenHeight = 1080;
  DpiChangedEvent m_dpiChanged;
};

}  // namespace TQ::Platform::Xaml
