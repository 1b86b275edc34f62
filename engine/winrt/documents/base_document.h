#pragma once
// What every public document class offers (IBaseDocument) and the object each of them holds to
// offer it (BaseDocument): the viewable form, the search and print providers, closing, and the
// one event through which the engine's document events reach the app.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/documents/doc_events.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "platform/rt/event_source.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "tq/uwp/runtime_base.h"

namespace TQ {
class IBaseDocument;
}

namespace TQ::UWP {

namespace Viewer {
class ViewableDocument;
}
class SearchProvider;

class IBaseDocument : public Platform::IRuntimeObject {
 public:
  // A new viewable form on every call; null when the engine gives none.
  virtual Platform::CRuntimePtr<Viewer::ViewableDocument> GetViewable() = 0;
  // A new search provider; null when the engine gives none.
  virtual Platform::CRuntimePtr<SearchProvider> GetSearchProvider() = 0;
  // Printing comes with the print provider's class: ErrorNotImplemented until then.
  virtual Platform::CRuntimePtr<Platform::IRuntimeObject> GetPrintProvider() = 0;
  // Drops the document's source (stream, image, parts); the wrapper stays usable for members
  // that do not need it.
  virtual void CloseDocument() = 0;
  // A null handler raises kInvalidPointer.
  virtual Platform::EventRegistrationToken AddDocEvents(IDocEvents handler) = 0;
  virtual void RemoveDocEvents(Platform::EventRegistrationToken token) = 0;

  // The engine document, no reference added.
  virtual TQ::IBaseDocument* GetEngineDocument() const noexcept = 0;

 protected:
  ~IBaseDocument() = default;
};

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

// Held by every document wrapper over the same engine document (one counted reference of its
// own). Its event always has a first handler of its own that answers true, so a raise with no
// app handler answers true.
//
// The engine document has one event sink. A BaseDocument becomes it when the first app handler
// is added (taking it over from an earlier wrapper, which gets it back when this one goes, if it
// still lives) and stops being it when it goes; a wrapper
// that never had an app handler leaves the engine's own handling of its events untouched. Wrappers
// made for the app on the way (the Document of an event, the parts of a composite) therefore never
// take the sink from the wrapper the app listens on.
class BaseDocument final : public Platform::TRtObject<IBaseDocument, IEngineWrapper>,
                           public CDocumentEngineHandle {
 public:
  // Null for a null document.
  static Platform::CRuntimePtr<BaseDocument> Create(TQ::IBaseDocument* document);
  explicit BaseDocument(TQ::IBaseDocument* document);
  ~BaseDocument() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.BaseDocument"; }

  Platform::CRuntimePtr<Viewer::ViewableDocument> GetViewable() override;
  Platform::CRuntimePtr<SearchProvider> GetSearchProvider() override;
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetPrintProvider() override;
  void CloseDocument() override;
  Platform::EventRegistrationToken AddDocEvents(IDocEvents handler) override;
  void RemoveDocEvents(Platform::EventRegistrationToken token) override;
  TQ::IBaseDocument* GetEngineDocument() const noexcept override { return m_document.Get(); }
  IEngineHandle* GetEngineHandle() const noexcept override { return const_cast<BaseDocument*>(this); }

  // Raises DocEvents with `ev` (null raises ErrorInvalidParam): the handlers in the order they
  // were added, outside the event's lock; the answer of the last one. A handler's failure goes
  // to the caller.
  bool RaiseDocEvent(IDocEvent* ev);
  // Whether this object's adapter is the engine document's sink now.
  bool IsEventSink() const;

 private:
  TQ::IBaseDocument* EngineDocument() const noexcept override { return m_document.Get(); }
  void UpdateSink();

  Platform::CEventSource<IDocEvent*, bool*> m_events;
  ISmartPtr<CDocEvents> m_adapter;
  // The sink of an earlier wrapper this one took over from.
  ISmartPtr<CDocEvents> m_previousSink;
  ISmartPtr<TQ::IBaseDocument> m_document;
};

}  // namespace TQ::UWP
