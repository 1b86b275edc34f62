/*
 * Wraps an engine document for WinRT and relays its events to app handlers. AddDocEvents stores a
 * handler and then lets UpdateSink make this wrapper's adapter the document's observer,
 * remembering the adapter it displaces. RaiseDocEvent runs the stored handlers, and the destructor
 * gives up the observer slot if this wrapper still holds it.
 */
#include "engine/winrt/documents/base_document.h"

#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/winrt/search/search_provider_impl.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP {

// Casting to const void* yields the address of the most derived object, so handles that reach one
// document through different base interfaces give the same identity.
const void* CDocumentEngineHandle::GetEngineIdentity() const noexcept {
  const TQ::IBaseDocument* document = EngineDocument();
  return document ? dynamic_cast<const void*>(document) : nullptr;
}

Platform::CRuntimePtr<BaseDocument> BaseDocument::Create(TQ::IBaseDocument* document) {
  if (!document) return nullptr;
  return Platform::NewRtObject<BaseDocument>(document);
}

BaseDocument::BaseDocument(TQ::IBaseDocument* document) : m_document(document) {
  m_adapter = ISmartPtr<CDocEvents>::Adopt(new CDocEvents(this));
  // Added directly and not through AddDocEvents, so creating a wrapper leaves the document's
  // observer alone. It also makes the handler count start at 1.
  m_events.Add([](IDocEvent*, bool* answer) { *answer = true; });
}

BaseDocument::~BaseDocument() {
  // If another observer has taken the slot since, it stays in place.
  if (!m_document || m_document->GetObserver() != m_adapter.Get()) return;
  // The wrapper the sink was taken from gets it back while it lives.
  m_document->SetObserver(m_previousSink && m_previousSink->HasOwner() ? m_previousSink.Get() : nullptr);
}

Platform::CRuntimePtr<Viewer::ViewableDocument> BaseDocument::GetViewable() {
  return Platform::Guarded(this, [&] {
    return Viewer::ViewableDocument::Wrap(
        ISmartPtr<TQ::Viewer::IViewableDocument>::Adopt(m_document->CreateViewable()).Get());
  });
}

Platform::CRuntimePtr<SearchProvider> BaseDocument::GetSearchProvider() {
  return Platform::Guarded(this, [&] {
    return WrapSearchProvider(ISmartPtr<CSearchProvider>::Adopt(m_document->CreateSearchProvider()));
  });
}

Platform::CRuntimePtr<Platform::IRuntimeObject> BaseDocument::GetPrintProvider() {
  return Platform::Guarded(this, [&]() -> Platform::CRuntimePtr<Platform::IRuntimeObject> {
    ThrowEngineError(ErrorNotImplemented);
  });
}

void BaseDocument::CloseDocument() {
  Platform::Guarded(this, [&] { m_document->Close(); });
}

Platform::EventRegistrationToken BaseDocument::AddDocEvents(IDocEvents handler) {
  return Platform::Guarded(this, [&] {
    if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
    // Stored before UpdateSink runs, because that decides by the handler count: the first app
    // handler brings it to 2.
    const Platform::EventRegistrationToken token =
        m_events.Add([handler = std::move(handler)](IDocEvent* ev, bool* answer) { *answer = handler(ev); });
    UpdateSink();
    return token;
  });
}

void BaseDocument::RemoveDocEvents(Platform::EventRegistrationToken token) {
  Platform::Guarded(this, [&] { m_events.Remove(token); });
}

bool BaseDocument::RaiseDocEvent(IDocEvent* ev) {
  return Platform::Guarded(this, [&] {
    if (!ev) ThrowEngineError(ErrorInvalidParam);
    // The handlers share this one variable, so the last to run decides. With the built-in handler
    // alone the answer is true.
    bool answer = false;
    m_events.Raise(ev, &answer);
    return answer;
  });
}

bool BaseDocument::IsEventSink() const { return m_document->GetObserver() == m_adapter.Get(); }

void BaseDocument::UpdateSink() {
  // The first handler is this object's own; once an app handler came, the sink stays until this
  // object goes, and with the app's handlers gone again the engine hears the built-in answer.
  if (m_events.GetHandlerCount() <= 1 || IsEventSink()) return;
  // Has to be read before SetObserver replaces it. An observer that is not a CDocEvents casts to
  // null, and the destructor then clears the slot.
  m_previousSink = ISmartPtr<CDocEvents>(dynamic_cast<CDocEvents*>(m_document->GetObserver()));
  m_document->SetObserver(m_adapter.Get());
}

}  // namespace TQ::UWP
