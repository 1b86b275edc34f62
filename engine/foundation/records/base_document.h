#pragma once
// What every document kind offers the viewer and its user: its viewable form, search and print
// providers, the user's event handler and closing; and the event raising they share.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/doc_event.h"

namespace TQ {

// What GetType answers for each kind of document and for the objects that come with them.
enum DocumentObjectKind : int32_t {
  // Every counted object without a kind of its own: providers, combiners, hot spots.
  DocumentKindObject = 1,
  DocumentKindPDF = 11,
  DocumentKindPDFPart = 27,
  DocumentKindSearchProvider = 32,
  DocumentKindZugferdInvoice = 33,
  DocumentKindXpsPackage = 34,
  DocumentKindXpsDocument = 35,
  DocumentKindImage = 41,
  DocumentKindFragment = 42,
  DocumentKindComposite = 46,
  DocumentKindText = 47,
  DocumentKindAcquisition = 48,
  DocumentKindLayout = 49,
  DocumentKindRichText = 52,
  DocumentKindDocx = 53,
  DocumentKindEInvoice = 54,
  DocumentKindDecorated = 16400
};

class CSearchProvider;
class CPrintProvider;
namespace Viewer {
class IViewableDocument;
}

class IBaseDocument : public IRefObject {
 public:
  // New objects with one reference for the caller.
  virtual Viewer::IViewableDocument* CreateViewable() = 0;
  virtual CSearchProvider* CreateSearchProvider() = 0;
  virtual CPrintProvider* CreatePrintProvider() = 0;
  // The user's event handler (not owned), or null.
  virtual IDocEvents* GetObserver() = 0;
  virtual void SetObserver(IDocEvents* observer) = 0;
  virtual void Close() = 0;

 protected:
  ~IBaseDocument() = default;
};

// The event raising of a document of interface I: the user's handler first, then, for an
// event it left unhandled, the document's own default handling.
template <class I>
class CBaseEventDocument : public I {
 public:
  IDocEvents* GetObserver() override { return m_observer; }

 protected:
  ~CBaseEventDocument() = default;

  // Gives `event` to the observer and to the default handling; true when it ended handled.
  bool RaiseEvent(IDocEvent& event) {
    if (m_observer && m_observer->OnDocEvent(&event)) event.SetHandled(1);
    if (m_observer) RedeliverUnfinishedCommit(*m_observer, event);
    if (!event.IsHandled()) DefaultEventHandler(&event);
    return event.IsHandled();
  }
  // A ready-made event from the object layer: this document becomes its source, then it is raised.
  bool DeliverEvent(IDocEvent* event) {
    if (!event) ThrowEngineError(ErrorInvalidParam);
    if (auto* base = dynamic_cast<IBaseDocEvent*>(event)) base->SetData(static_cast<I*>(this));
    return RaiseEvent(*event);
  }
  // What the document does with an event its user did not handle.
  virtual void DefaultEventHandler(IDocEvent*) {}

  IDocEvents* m_observer = nullptr;
};

}  // namespace TQ
