#include "engine/winrt/viewer/viewer_event_args.h"

#include "engine/viewer/viewer_event.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP::Viewer {

using Platform::Guarded;

ViewerEvent::ViewerEvent(TQ::Viewer::IViewerEvent* event)
    : m_event(event), m_kind(event ? event->GetType() : 0) {}

int32_t ViewerEvent::GetKind() {
  return Guarded(this, [&] { return static_cast<int32_t>(m_kind & 0x0FFFFFFFu); });
}

bool ViewerEvent::GetHandled() {
  return Guarded(this, [&] { return m_event ? m_event->IsHandled() : m_handled; });
}

void ViewerEvent::SetHandled(bool handled) {
  Guarded(this, [&] {
    if (m_event) m_event->SetHandled(handled);
  });
}

void ViewerEvent::Cancel() {
  Guarded(this, [&] {
    if (TQ::Viewer::IViewerEventCancel* cancel = m_event ? TQ::Viewer::EventCancel(m_event) : nullptr)
      cancel->CancelEvent();
  });
}

void ViewerEvent::Detach() {
  if (!m_event) return;
  m_handled = m_event->IsHandled();
  m_event = nullptr;
}

Platform::CRuntimePtr<ViewerEvent> CreateViewerEventArgs(TQ::Viewer::IViewerEvent* event) {
  return Platform::NewRtObject<ViewerEvent>(event);
}

}  // namespace TQ::UWP::Viewer
