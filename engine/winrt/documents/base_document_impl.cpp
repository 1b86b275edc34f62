#include "engine/winrt/documents/base_document_impl.h"

#include "engine/documents/image_document.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/winrt/print/print_provider_impl.h"
#include "engine/winrt/search/search_provider_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP {

const void* CDocumentEngineHandle::GetEngineIdentity() const noexcept {
  const TQ::IBaseDocument* document = EngineDocument();
  return document ? dynamic_cast<const void*>(document) : nullptr;
}

Platform::CRuntimePtr<BaseDocument> WrapBaseDocument(TQ::IBaseDocument* document) {
  if (!document) return nullptr;
  return BaseDocument::FromImpl(std::make_unique<Impl::CBaseDocument>(document));
}

namespace Impl {

CBaseDocument::CBaseDocument(TQ::IBaseDocument* document) : m_document(document) {
  m_events.Add([](IDocEvent*, bool* answer) { *answer = true; });
}

CBaseDocument::~CBaseDocument() {
  if (!m_document || !m_adapter || m_document->GetObserver() != m_adapter.Get()) return;
  // The wrapper the sink was taken from gets it back while it lives.
  m_document->SetObserver(m_previousSink && m_previousSink->HasOwner() ? m_previousSink.Get() : nullptr);
}

void CBaseDocument::Attach(BaseDocument* self) {
  m_adapter = ISmartPtr<CDocEvents>::Adopt(new CDocEvents(self));
}

Platform::CRuntimePtr<Viewer::ViewableDocument> CBaseDocument::GetViewable() const {
  return Viewer::ViewableDocument::Wrap(
      ISmartPtr<TQ::Viewer::IViewableDocument>::Adopt(m_document->CreateViewable()).Get());
}

Platform::CRuntimePtr<SearchProvider> CBaseDocument::GetSearchProvider() const {
  return WrapSearchProvider(ISmartPtr<::TQ::CSearchProvider>::Adopt(m_document->CreateSearchProvider()));
}

Platform::CRuntimePtr<PrintProvider> CBaseDocument::GetPrintProvider() const {
  return WrapPrintProvider(ISmartPtr<::TQ::CPrintProvider>::Adopt(m_document->CreatePrintProvider()),
                           m_document.Get());
}

void CBaseDocument::CloseDocument() {
  m_document->Close();
  // Whatever wrappers reached through the old content goes stale, by whichever class it closed.
  CAnchor::Bump(m_document.Get());
}

Platform::EventRegistrationToken CBaseDocument::AddDocEvents(IDocEvents handler) {
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  const Platform::EventRegistrationToken token =
      m_events.Add([handler = std::move(handler)](IDocEvent* ev, bool* answer) { *answer = handler(ev); });
  UpdateSink();
  return token;
}

void CBaseDocument::RemoveDocEvents(Platform::EventRegistrationToken token) { m_events.Remove(token); }

bool CBaseDocument::RaiseDocEvent(IDocEvent* ev) {
  if (!ev) ThrowEngineError(ErrorInvalidParam);
  bool answer = false;
  m_events.Raise(ev, &answer);
  return answer;
}

bool CBaseDocument::IsEventSink() const { return m_adapter && m_document->GetObserver() == m_adapter.Get(); }

void CBaseDocument::UpdateSink() {
  // The first handler is this object's own; once an app handler came, the sink stays until this
  // object goes, and with the app's handlers gone again the engine hears the built-in answer.
  if (m_events.GetHandlerCount() <= 1 || IsEventSink() || !m_adapter) return;
  m_previousSink = ISmartPtr<CDocEvents>(dynamic_cast<CDocEvents*>(m_document->GetObserver()));
  m_document->SetObserver(m_adapter.Get());
}

Platform::CRuntimePtr<BaseDocument> SampleBaseDocument() {
  return WrapBaseDocument(MakeRef<::TQ::CImageDocument>().Get());
}

}  // namespace Impl
}  // namespace TQ::UWP
