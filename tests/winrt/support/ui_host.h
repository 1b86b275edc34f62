#pragma once
// A headless user-interface thread for the viewer control: the calling thread gets the
// application (with its dispatcher, window and display of a given DPI) and a virtual clock; the control is
// activated through the activation table, laid out at a size in device-independent units, pumped, and its
// picture and delivered events are read back. The sample host's `control` command runs on it too.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rt/rt_object.h"
#include "platform/xaml/surface_image_source_native.h"

namespace TQ::OS {
class CVirtualClock;
}
namespace TQ::Platform {
class CCoreDispatcher;
namespace Xaml {
class CApplication;
}
}  // namespace TQ::Platform

namespace TQ::UWP {
class PDFOrvaneControl;
namespace Viewer {
class IViewerEvent;
class ViewableDocument;
}

namespace Testing {

class CUiHost {
 public:
  explicit CUiHost(float dpi = 96.0f);
  ~CUiHost();
  CUiHost(const CUiHost&) = delete;
  CUiHost& operator=(const CUiHost&) = delete;

  // Activates "TQ.UWP.PDFOrvaneControl" and records every event it delivers.
  PDFOrvaneControl* Activate();
  // The control's root gets this size in device-independent units; its size handling runs.
  void Layout(double width, double height);
  void SetDpi(float dpi);
  // Runs queued calls until none is left (at most `maxCalls`); how many ran.
  uint32_t Pump(uint32_t maxCalls = 100000);
  // Runs queued calls one at a time until event 260 arrives or `maxCalls` have run; true when
  // the picture was finished.
  bool PumpUntilPicture(uint32_t maxCalls = 100000);
  void Advance(uint32_t milliseconds);
  // Lets go of the control and runs what its going leaves queued.
  void Release();

  // The picture the control's image element shows (empty without one).
  Platform::Xaml::CSurfaceSnapshot Snapshot() const;
  // The surface of the control's viewport, or null.
  Platform::Xaml::CSurfaceImageSourceNative* Surface() const;

  size_t Count(int32_t kind) const;
  void ClearEvents() { events.clear(); }

  Platform::CRuntimePtr<PDFOrvaneControl> control;
  std::vector<int32_t> events;
  // When set, runs inside each delivery (an application handler).
  std::function<void(int32_t kind)> onEvent;
  // When set, runs inside each delivery with the argument object, after onEvent.
  std::function<void(Viewer::IViewerEvent* args)> onArgs;

 private:
  Platform::CRuntimePtr<Platform::Xaml::CApplication> m_application;
  Platform::CRuntimePtr<Platform::CCoreDispatcher> m_dispatcher;
  std::unique_ptr<OS::CVirtualClock> m_clock;
};

// A viewable document over a PDF file (the engine's own viewable PDF).
Platform::CRuntimePtr<Viewer::ViewableDocument> OpenViewable(const std::string& path);

}  // namespace Testing
}  // namespace TQ::UWP
