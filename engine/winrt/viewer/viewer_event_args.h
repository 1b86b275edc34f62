#pragma once
// The argument object through which an engine viewer event reaches the application. It reads the
// engine event while that event is being delivered; once the delivery is over it is detached and
// answers the values the event had at that moment, so that an application keeping it never
// reaches the engine event after the event has gone.

#include <cstdint>

#include "platform/rt/rt_object.h"

namespace TQ::Viewer {
class IViewerEvent;
}

namespace TQ::UWP::Viewer {

class ViewerEvent final : public Platform::CRtObject {
 public:
  explicit ViewerEvent(TQ::Viewer::IViewerEvent* event);
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.ViewerEvent"; }

  int32_t GetKind();
  bool GetHandled();
  void SetHandled(bool handled);
  // Cancels a cancelable event, which is then handled too; others ignore it.
  void Cancel();

  // Ends the delivery: the object keeps the event's last kind and handled flag.
  void Detach();

 private:
  TQ::Viewer::IViewerEvent* m_event;
  uint32_t m_kind;
  bool m_handled = false;
};

// The argument object of an engine event; the typed classes come with the event arguments of the
// control's input.
Platform::CRuntimePtr<ViewerEvent> CreateViewerEventArgs(TQ::Viewer::IViewerEvent* event);

}  // namespace TQ::UWP::Viewer
