#include "engine/winrt/documents/doc_event_impl.h"

#include "engine/foundation/records/base_document.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/pdf/fonts_impl.h"
#include "engine/winrt/pdf/forms_impl.h"
#include "engine/winrt/viewer_control/control_log.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/boundary_guard.h"
#include "tq/uwp/base_document.h"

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

namespace Impl {

CDocEvent::CDocEvent(TQ::IDocEvent* event) : m_values(event) {}

Platform::CRuntimePtr<IBaseDocument> CDocEvent::GetDocument() const {
  ISmartPtr<IRefObject> data = m_values.GetData();
  ISmartPtr<TQ::IBaseDocument> document(dynamic_cast<TQ::IBaseDocument*>(data.Get()));
  return WrapDocument(std::move(document));
}

CDocPageEvent::CDocPageEvent(TQ::IDocPageEvent* event)
    : m_inner(DocEvent::FromImpl(std::make_unique<CDocEvent>(event))), m_page(event->GetPage()) {}

Platform::CRuntimePtr<DocEvent> SampleDocEvent() {
  ::TQ::CDocPlainEvent event(20, nullptr);
  auto object = DocEvent::FromImpl(std::make_unique<CDocEvent>(&event));
  object->GetImplementation()->Detach();
  return object;
}

Platform::CRuntimePtr<DocFieldEvent> SampleDocFieldEvent() {
  ::TQ::CDocFieldEvent event(nullptr, ::TQ::CDocFieldEvent::EventFormat, u"1", -1, -1);
  auto object = PDF::MakeDocFieldEvent(&event);
  object->GetImplementation()->Detach();
  return object;
}

Platform::CRuntimePtr<DocPageEvent> SampleDocPageEvent() {
  ::TQ::CDocPageEvent event(12, nullptr, 1);
  auto object = DocPageEvent::FromImpl(std::make_unique<CDocPageEvent>(&event));
  object->GetImplementation()->Detach();
  return object;
}

}  // namespace Impl

Platform::CRuntimePtr<IDocEvent> MakePublicDocEvent(TQ::IDocEvent* event) {
  if (!event) return nullptr;
  const int32_t kind = event->GetKind();
  if (kind == ::TQ::CDocFieldEvent::kKind) {
    if (auto* field = dynamic_cast<::TQ::CDocFieldEvent*>(event)) return PDF::MakeDocFieldEvent(field);
  }
  if (kind == ::TQ::CDocCJKFontEvent::kKind) {
    if (auto* font = dynamic_cast<TQ::IDocCJKFontEvent*>(event)) return Impl::MakeDocCJKFontEvent(font);
  }
  if (kind >= 10 && kind <= 15) {
    if (auto* page = dynamic_cast<TQ::IDocPageEvent*>(event))
      return DocPageEvent::FromImpl(std::make_unique<Impl::CDocPageEvent>(page));
  }
  return DocEvent::FromImpl(std::make_unique<Impl::CDocEvent>(event));
}

void DetachPublicDocEvent(IDocEvent* event) {
  if (auto* plain = dynamic_cast<DocEvent*>(event)) {
    plain->GetImplementation()->Detach();
  } else if (auto* page = dynamic_cast<DocPageEvent*>(event)) {
    page->GetImplementation()->Detach();
  } else if (auto* field = dynamic_cast<DocFieldEvent*>(event)) {
    field->GetImplementation()->Detach();
  } else if (auto* font = dynamic_cast<DocCJKFontEvent*>(event)) {
    font->GetImplementation()->Detach();
  }
}

CDocEvents::CDocEvents(BaseDocument* owner) : m_owner(owner) {}

bool CDocEvents::OnDocEvent(TQ::IDocEvent* event) {
  if (!event) return true;
  Platform::CRuntimePtr<BaseDocument> owner = m_owner.Resolve();
  if (!owner) return false;
  // A document closed or loaded by another route than its wrappers (the viewer, engine code):
  // the parts reached through the old content go stale before anyone hears of it.
  if (const int32_t kind = event->GetKind();
      kind == ::TQ::PDF::CDoc::EventClosed || kind == ::TQ::PDF::CDoc::EventAfterOpen)
    CAnchor::Bump(owner->GetImplementation()->GetEngineDocument());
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
