#pragma once
// What every public document class offers (IBaseDocument) and the BaseDocument each of them
// holds to offer it: the viewable form, the search and print providers, closing, and the one
// event through which the engine's document events reach the app.

#include <cstdint>
#include <functional>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/documents/doc_event_impl.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "platform/rt/event_source.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/base_document.h"
#include "tq/uwp/i_base_document.h"

namespace TQ {
class IBaseDocument;
}

namespace TQ::UWP {

// The engine handle of every document class: family Document, the engine document as pointer and
// its most derived address as identity, so that any two wrappers of one document compare equal.
class CDocumentEngineHandle : public IEngineHandle {
 public:
  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::Document; }
  void* GetEnginePointer() const noexcept override { return EngineDocument(); }
  const void* GetEngineIdentity() const noexcept override;

 protected:
  ~CDocumentEngineHandle() = default;
  virtual TQ::IBaseDocument* EngineDocument() const noexcept = 0;
};

// A new BaseDocument over the document (one counted reference of its own); null for null.
Platform::CRuntimePtr<BaseDocument> WrapBaseDocument(TQ::IBaseDocument* document);

namespace Impl {

// Held by every document wrapper over the same engine document. Its event always has a first
// handler of its own that answers true, so a raise with no app handler answers true.
//
// The engine document has one event sink. A BaseDocument becomes it when the first app handler
// is added (taking it over from an earlier wrapper, which gets it back when this one goes, if it
// still lives) and stops being it when it goes; a wrapper that never had an app handler leaves
// the engine's own handling of its events untouched. Wrappers made for the app on the way (the
// Document of an event, the parts of a composite) therefore never take the sink from the wrapper
// the app listens on.
class CBaseDocument final : public CDocumentEngineHandle {
 public:
  explicit CBaseDocument(TQ::IBaseDocument* document);
  ~CBaseDocument();
  CBaseDocument(const CBaseDocument&) = delete;
  CBaseDocument& operator=(const CBaseDocument&) = delete;

  // The adapter the engine calls holds the public object weakly.
  void Attach(BaseDocument* self);

  Platform::CRuntimePtr<Viewer::ViewableDocument> GetViewable() const;
  Platform::CRuntimePtr<SearchProvider> GetSearchProvider() const;
  // Printing comes with the print provider's class: ErrorNotImplemented until then.
  Platform::CRuntimePtr<PrintProvider> GetPrintProvider() const;
  // Drops the engine document's source (stream, image, parts); the wrapper stays usable for
  // members that do not need it.
  void CloseDocument();
  void Close() { CloseDocument(); }
  // A null handler raises kInvalidPointer.
  Platform::EventRegistrationToken AddDocEvents(IDocEvents handler);
  void RemoveDocEvents(Platform::EventRegistrationToken token);
  // Raises DocEvents with `ev` (null raises ErrorInvalidParam): the handlers in the order they
  // were added, outside the event's lock; the answer of the last one. A handler's failure goes
  // to the caller.
  bool RaiseDocEvent(IDocEvent* ev);

  // Whether this object's adapter is the engine document's sink now.
  bool IsEventSink() const;
  TQ::IBaseDocument* GetEngineDocument() const noexcept { return m_document.Get(); }

 private:
  TQ::IBaseDocument* EngineDocument() const noexcept override { return m_document.Get(); }
  void UpdateSink();

  Platform::CEventSource<IDocEvent*, bool*> m_events;
  ISmartPtr<CDocEvents> m_adapter;
  // The sink of an earlier wrapper this one took over from.
  ISmartPtr<CDocEvents> m_previousSink;
  ISmartPtr<TQ::IBaseDocument> m_document;
};

// The members every document class forwards to the BaseDocument it holds, and the engine
// document it holds (one counted reference, taken over). Closing a document lets go of its
// source; the wrapper itself stays usable.
template <class Engine>
class TDocumentImpl : public CDocumentEngineHandle {
 public:
  TDocumentImpl(const TDocumentImpl&) = delete;
  TDocumentImpl& operator=(const TDocumentImpl&) = delete;

  Platform::CRuntimePtr<Viewer::ViewableDocument> GetViewable() const { return m_base->GetViewable(); }
  Platform::CRuntimePtr<SearchProvider> GetSearchProvider() const { return m_base->GetSearchProvider(); }
  Platform::CRuntimePtr<PrintProvider> GetPrintProvider() const { return m_base->GetPrintProvider(); }
  void CloseDocument() { m_base->CloseDocument(); }
  void Close() { m_base->CloseDocument(); }
  Platform::EventRegistrationToken AddDocEvents(IDocEvents handler) {
    return m_base->AddDocEvents(std::move(handler));
  }
  void RemoveDocEvents(Platform::EventRegistrationToken token) { m_base->RemoveDocEvents(token); }

  BaseDocument* GetBaseDocument() const noexcept { return m_base.Get(); }

 protected:
  explicit TDocumentImpl(ISmartPtr<Engine> document)
      : m_base(WrapBaseDocument(document.Get())), m_document(std::move(document)) {}
  ~TDocumentImpl() = default;

  TQ::IBaseDocument* EngineDocument() const noexcept override { return m_document.Get(); }

  Platform::CRuntimePtr<BaseDocument> m_base;
  ISmartPtr<Engine> m_document;
};

// For the boundary sweep: a BaseDocument over an empty image document.
Platform::CRuntimePtr<BaseDocument> SampleBaseDocument();

}  // namespace Impl
}  // namespace TQ::UWP
