#include "engine/winrt/documents/doc_events.h"

#include "engine/foundation/records/base_document.h"
#include "engine/winrt/documents/base_document.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/viewer_control/control_log.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP {

CDocEventValues::CDocEventValues(TQ::IDocEvent* live)
    : m_live(live), m_kind(live->GetKind()), m_handled(live->IsHandled()), m_data(live->GetData()) {}

bool CDocEventValues::GetHandled() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_live) m_handled = m_live->IsHandled();
  return m_handled;
}

void CDocEventValues::SetHandled(bool handled) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_handled = handled;
  if (m_live) m_live->SetHandled(handled ? 1 : 0);
}

void CDocEventValues::Detach() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_live) m_handled = m_live->IsHandled();
  m_live = nullptr;
}

DocEvent::DocEvent(TQ::IDocEvent* event) : m_values(event) {}

int32_t DocEvent::GetKind() {
  return Platform::Guarded(this, [&] { return m_values.GetKind(); });
}

bool DocEvent::GetHandled() {
  return Platform::Guarded(this, [&] { return m_values.GetHandled(); });
}

void DocEvent::PutHandled(bool handled) {
  Platform::Guarded(this, [&] { m_values.SetHandled(handled); });
}

Platform::CRuntimePtr<IBaseDocument> DocEvent::GetDocument() {
  return Platform::Guarded(this, [&] {
    ISmartPtr<IRefObject> data = m_values.GetData();
    ISmartPtr<TQ::IBaseDocument> document(dynamic_cast<TQ::IBaseDocument*>(data.Get()));
    return WrapDocument(std::move(document));
  });
}

DocPageEvent::DocPageEvent(TQ::IDocPageEvent* event)
    : m_inner(Platform::NewRtObject<DocEvent>(event)), m_page(event->GetPage()) {}

int32_t DocPageEvent::GetKind() {
  return Platform::Guarded(this, [&] { return m_inner->GetKind(); });
}

bool DocPageEvent::GetHandled() {
  return Platform::Guarded(this, [&] { return m_inner->GetHandled(); });
}

void DocPageEvent::PutHandled(bool handled) {
  Platform::Guarded(this, [&] { m_inner->PutHandled(handled); });
}

Platform::CRuntimePtr<IBaseDocument> DocPageEvent::GetDocument() {
  return Platform::Guarded(this, [&] { return m_inner->GetDocument(); });
}

int32_t DocPageEvent::GetPage() {
  return Platform::Guarded(this, [&] { return m_page; });
}

Platform::CRuntimePtr<IDocEvent> MakePublicDocEvent(TQ::IDocEvent* event) {
  if (!event) return nullptr;
  const int32_t kind = event->GetKind();
  if (kind >= 10 && kind <= 15) {
    if (auto* page = dynamic_cast<TQ::IDocPageEvent*>(event))
      return Platform::NewRtObject<DocPageEvent>(page);
  }
  return Platform::NewRtObject<DocEvent>(event);
}

void DetachPublicDocEvent(IDocEvent* event) {
  if (auto* plain = dynamic_cast<DocEvent*>(event)) {
    plain->Detach();
  } else if (auto* page = dynamic_cast<DocPageEvent*>(event)) {
    page->Detach();
  }
}

CDocEvents::CDocEvents(BaseDocument* owner) : m_owner(owner) {}

bool CDocEvents::OnDocEvent(TQ::IDocEvent* event) {
  if (!event) return true;
  Platform::CRuntimePtr<BaseDocument> owner = m_owner.Resolve();
  if (!owner) return false;
  Platform::CRuntimePtr<IDocEvent> ev;
  try {
    ev = MakePublicDocEvent(event);
  } catch (...) {
    // No memory for the event object: the engine handles the event as if no one listened.
    return true;
  }
  bool answer = false;
  try {
    answer = owner->RaiseDocEvent(ev.Get());
  } catch (...) {
    ControlLog(4, "document event handler failed, HRESULT: ", Platform::CurrentExceptionResult());
    answer = false;
  }
  DetachPublicDocEvent(ev.Get());
  return answer;
}

}  // namespace TQ::UWP
