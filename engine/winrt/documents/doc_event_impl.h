#pragma once
// Engine document events on their way to the app: the public event objects, the values they
// keep of the engine's event, and the adapter that the engine document calls.
//
// The engine's events live on the raiser's stack for one raise. A public event object copies what
// it shows (kind, handled flag, data object, page) and writes its handled flag through to the
// engine event only while that raise lasts; an app that keeps an event object reads the copies
// afterwards and never reaches the engine event again.

#include <cstdint>
#include <functional>
#include <mutex>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/doc_event.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/doc_event.h"
#include "tq/uwp/doc_field_event.h"
#include "tq/uwp/doc_page_event.h"
#include "tq/uwp/i_base_document.h"
#include "tq/uwp/i_doc_event.h"

namespace TQ::UWP {

class BaseDocument;

// The app's handler of document events: its answer goes back to the engine.
using IDocEvents = std::function<bool(IDocEvent* ev)>;

// What a public event keeps of one engine event (see above).
class CDocEventValues {
 public:
  explicit CDocEventValues(TQ::IDocEvent* live);

  int32_t GetKind() const { return m_kind; }
  bool GetHandled();
  void SetHandled(bool handled);
  // With a reference added; may be null.
  ISmartPtr<IRefObject> GetData() const { return m_data; }
  // Ends the raise: the engine event is not touched again.
  void Detach();

 private:
  std::mutex m_lock;
  TQ::IDocEvent* m_live;
  int32_t m_kind;
  bool m_handled;
  ISmartPtr<IRefObject> m_data;
};

// The public event object of an engine event, by its kind: a form-field event (52) becomes a
// DocFieldEvent, a CJK font request (53) a DocCJKFontEvent, kinds 10 to 15 that carry a page a
// DocPageEvent, every other kind a DocEvent. Null for a null event.
Platform::CRuntimePtr<IDocEvent> MakePublicDocEvent(TQ::IDocEvent* event);
// Ends the raise for an object that MakePublicDocEvent made.
void DetachPublicDocEvent(IDocEvent* event);

// The engine document's event sink while a BaseDocument has app handlers: it raises the
// BaseDocument's DocEvents, holding it only weakly.
class CDocEvents final : public CRefCounter<IRefObject>, public TQ::IDocEvents {
 public:
  explicit CDocEvents(BaseDocument* owner);

  // A null event answers true. An event whose document wrapper has gone, or whose handler
  // failed (logged), answers false: the engine's own handling then runs.
  bool OnDocEvent(TQ::IDocEvent* event) override;
  // Whether its BaseDocument still lives.
  bool HasOwner() const { return static_cast<bool>(m_owner.Resolve()); }

 private:
  ~CDocEvents() override = default;

  Platform::CWeakRef<BaseDocument> m_owner;
};

namespace Impl {

// A plain event; also the form-field event, which shows no more yet.
class CDocEvent {
 public:
  // Copies the engine event's values (see CDocEventValues).
  explicit CDocEvent(TQ::IDocEvent* event);

  int32_t GetKind() const { return m_values.GetKind(); }
  bool GetHandled() { return m_values.GetHandled(); }
  void PutHandled(bool handled) { m_values.SetHandled(handled); }
  // The event's data as a new wrapper of its document kind; null when it is no such document.
  Platform::CRuntimePtr<IBaseDocument> GetDocument() const;

  void Detach() { m_values.Detach(); }

 private:
  CDocEventValues m_values;
};

// A page event: its event members are those of an inner DocEvent over the same engine event.
class CDocPageEvent {
 public:
  explicit CDocPageEvent(TQ::IDocPageEvent* event);

  int32_t GetKind() const { return m_inner->GetKind(); }
  bool GetHandled() const { return m_inner->GetHandled(); }
  void PutHandled(bool handled) { m_inner->PutHandled(handled); }
  Platform::CRuntimePtr<IBaseDocument> GetDocument() const { return m_inner->GetDocument(); }
  int32_t GetPage() const { return m_page; }

  void Detach() { m_inner->GetImplementation()->Detach(); }

 private:
  Platform::CRuntimePtr<DocEvent> m_inner;
  int32_t m_page;
};

// For the boundary sweep: events of a raise that has ended.
Platform::CRuntimePtr<DocEvent> SampleDocEvent();
Platform::CRuntimePtr<DocPageEvent> SampleDocPageEvent();
Platform::CRuntimePtr<DocFieldEvent> SampleDocFieldEvent();

}  // namespace Impl
}  // namespace TQ::UWP
