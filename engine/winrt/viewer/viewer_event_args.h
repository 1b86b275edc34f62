#pragma once
// The argument objects through which the viewer's engine events reach the application.
//
// An engine event lives on the stack of the engine operation that raises it, for one delivery. An
// argument object keeps a plain pointer to it and reads and writes it during that delivery only:
// when the delivery ends the raiser closes the object (EndViewerEventDelivery), which voids the
// pointer, and every member raises the closed error from then on instead of reaching an event
// that has gone. Classes derived from another own an object of that class over the same engine
// event and answer the inherited members through it; closing one closes its base object too.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/ui_element.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/i_base_document.h"
#include "tq/uwp/i_doc_event.h"
#include "tq/uwp/viewer/i_tool_state.h"
#include "tq/uwp/viewer/viewer_button_event.h"
#include "tq/uwp/viewer/viewer_cancelable_event.h"
#include "tq/uwp/viewer/viewer_event.h"
#include "tq/uwp/viewer/viewer_event_doc.h"
#include "tq/uwp/viewer/viewer_event_doc_activity.h"
#include "tq/uwp/viewer/viewer_event_keyboard_activity.h"
#include "tq/uwp/viewer/viewer_event_link.h"
#include "tq/uwp/viewer/viewer_event_media_player.h"
#include "tq/uwp/viewer/viewer_event_mouse_activity.h"
#include "tq/uwp/viewer/viewer_event_page.h"
#include "tq/uwp/viewer/viewer_event_pdf.h"
#include "tq/uwp/viewer/viewer_event_pdf_annot.h"
#include "tq/uwp/viewer/viewer_event_pdf_page.h"
#include "tq/uwp/viewer/viewer_event_popup_activity.h"
#include "tq/uwp/viewer/viewer_event_scroll_canvas.h"
#include "tq/uwp/viewer/viewer_event_set_active_page.h"
#include "tq/uwp/viewer/viewer_event_text_editor.h"
#include "tq/uwp/viewer/viewer_event_tool_activity.h"
#include "tq/uwp/viewer/viewer_event_undo.h"
#include "tq/uwp/viewer/viewer_event_xps_link.h"

namespace TQ {
class IBaseDocument;
namespace Viewer {
class IViewer;
class IViewerEvent;
class IViewerCancelableEvent;
class IViewerEventCancel;
class IViewerEvent_Doc;
class IViewerEvent_DocActivity;
class IViewerEvent_PDF;
class IViewerEvent_PDF_Annot;
class IViewerEvent_PDF_Page;
class IViewerEvent_Page;
class IViewerEvent_Link;
class IViewerEvent_XPS_Link;
class IViewerEvent_PopupActivity;
class IViewerEvent_Undo;
class IViewerEvent_SetActivePage;
class IViewerEvent_MouseActivity;
class IViewerEvent_KeyboardActivity;
class IViewerEvent_ToolActivity;
class IViewerEvent_TextEditor;
class IViewerEvent_MediaPlayer;
}  // namespace Viewer
}  // namespace TQ

namespace TQ::UWP::Viewer {

// The argument object of an engine event, of the class its kind calls for; null for a null
// event. `shown` is the document the viewer shows: the owner of a popup annotation an event
// carries without naming its document (may be null). `viewer` is the viewer that raised it: the
// owner of the editor and player the arguments hand out (without it they hand out none).
Platform::CRuntimePtr<IViewerEvent> CreateViewerEventArgs(TQ::Viewer::IViewerEvent* event,
                                                          TQ::IBaseDocument* shown = nullptr,
                                                          TQ::Viewer::IViewer* viewer = nullptr);
// The argument object of a control event raised by a click or tap of `sender`: a null sender
// gives a null Button; a sender that is no framework element raises E_NOINTERFACE.
Platform::CRuntimePtr<IViewerEvent> CreateViewerButtonEventArgs(TQ::Viewer::IViewerEvent* event,
                                                                Platform::IRuntimeObject* sender);
// The argument object of one of the control's own events: kinds 257 to 260 as ViewerEvent,
// 4354, 4357, 4359 and 4360 as ViewerButtonEvent with `sender`, any other as
// ViewerCancelableEvent.
Platform::CRuntimePtr<IViewerEvent> CreateControlEventArgs(TQ::Viewer::IViewerEvent* event,
                                                           Platform::IRuntimeObject* sender);
// Ends the delivery of `args`: it lets go of its engine event and is closed.
void EndViewerEventDelivery(IViewerEvent* args) noexcept;

// Ends the delivery of an argument object when the scope of the delivery ends, however it ends.
class CViewerEventDelivery {
 public:
  explicit CViewerEventDelivery(IViewerEvent* args) noexcept : m_args(args) {}
  ~CViewerEventDelivery() { EndViewerEventDelivery(m_args); }
  CViewerEventDelivery(const CViewerEventDelivery&) = delete;
  CViewerEventDelivery& operator=(const CViewerEventDelivery&) = delete;

 private:
  IViewerEvent* m_args;
};

namespace Impl {

// The engine event while it is delivered; the closed error once the delivery has ended.
template <class E>
class CLiveEvent {
 public:
  explicit CLiveEvent(E* event) noexcept : m_event(event) {}
  E* Live() const {
    if (!m_event) Platform::ThrowRuntimeError(Platform::kObjectClosed);
    return m_event;
  }
  void Void() noexcept { m_event = nullptr; }

 private:
  E* m_event;
};

class CViewerEvent {
 public:
  explicit CViewerEvent(TQ::Viewer::IViewerEvent* event) noexcept : m_event(event) {}

  // The kind without the canceled and handled bits.
  int32_t GetKind();
  bool GetHandled();
  void PutHandled(bool handled);
  void OnClose() noexcept { m_event.Void(); }

 private:
  CLiveEvent<TQ::Viewer::IViewerEvent> m_event;
};

class CViewerCancelableEvent {
 public:
  explicit CViewerCancelableEvent(TQ::Viewer::IViewerEvent* event);

  int32_t GetKind() { return m_base->GetKind(); }
  bool GetHandled() { return m_base->GetHandled(); }
  void PutHandled(bool handled) { m_base->PutHandled(handled); }
  bool GetIsCanceled();
  // Sets the canceled and the handled bit together.
  void Cancel();
  void OnClose() noexcept;

 private:
  Platform::CRuntimePtr<ViewerEvent> m_base;
  CLiveEvent<TQ::Viewer::IViewerEventCancel> m_event;
};

// What every derived class shares: its engine event under its own interface `E`, and its base
// object, through which the inherited members are answered.
template <class E, class Base>
class TDerivedEvent {
  static constexpr bool kCancelable = std::is_base_of_v<UWP::Viewer::IViewerCancelableEvent, Base>;
  static constexpr bool kDoc = std::is_base_of_v<UWP::Viewer::IViewerEvent_Doc, Base>;
  static constexpr bool kPDF = std::is_base_of_v<UWP::Viewer::IViewerEvent_PDF, Base>;

 public:
  int32_t GetKind() { return m_base->GetKind(); }
  bool GetHandled() { return m_base->GetHandled(); }
  void PutHandled(bool handled) { m_base->PutHandled(handled); }
  bool GetIsCanceled() requires kCancelable { return m_base->GetIsCanceled(); }
  void Cancel() requires kCancelable { m_base->Cancel(); }
  auto GetDocument() requires(kDoc || kPDF) { return m_base->GetDocument(); }
  auto GetViewableDocument() requires kDoc { return m_base->GetViewableDocument(); }
  int32_t GetEventCode() requires kPDF { return m_base->GetEventCode(); }
  auto GetSourceEvent() requires kPDF { return m_base->GetSourceEvent(); }

  void OnClose() noexcept {
    m_event.Void();
    if (m_base) m_base->Close();
  }

 protected:
  TDerivedEvent(E* event, Platform::CRuntimePtr<Base> base) noexcept
      : m_event(event), m_base(std::move(base)) {}
  E* Live() const { return m_event.Live(); }

 private:
  CLiveEvent<E> m_event;
  Platform::CRuntimePtr<Base> m_base;
};

class CViewerButtonEvent final : public TDerivedEvent<TQ::Viewer::IViewerEvent, ViewerCancelableEvent> {
 public:
  CViewerButtonEvent(TQ::Viewer::IViewerEvent* event, Platform::Xaml::CFrameworkElement* button);
  ~CViewerButtonEvent();
  // The same element on every call.
  Platform::CRuntimePtr<Platform::Xaml::CFrameworkElement> GetButton();

 private:
  Platform::CRuntimePtr<Platform::Xaml::CFrameworkElement> m_button;
};

class CViewerEvent_SetActivePage final
    : public TDerivedEvent<TQ::Viewer::IViewerEvent_SetActivePage, ViewerCancelableEvent> {
 public:
  explicit CViewerEvent_SetActivePage(TQ::Viewer::IViewerEvent_SetActivePage* event);
  int32_t GetPageIndex();
};

// The engine's scroll request carries no position (the canvas passes it beside the event), so
// both values are 0.
class CViewerEvent_ScrollCanvas final
    : public TDerivedEvent<TQ::Viewer::IViewerEvent, ViewerCancelableEvent> {
 public:
  explicit CViewerEvent_ScrollCanvas(TQ::Viewer::IViewerEvent* event);
  int32_t GetScrollValue1();
  int32_t GetScrollValue2();
};

class CViewerEvent_MouseActivity final
    : public TDerivedEvent<TQ::Viewer::IViewerEvent_MouseActivity, ViewerCancelableEvent> {
 public:
  explicit CViewerEvent_MouseActivity(TQ::Viewer::IViewerEvent_MouseActivity* event);
  int32_t GetAction();
  int32_t GetPositionX();
  int32_t GetPositionY();
  int32_t GetWheelDelta();
  bool GetIsControl();
  bool GetIsShift();
  int32_t GetModifiers();
  int32_t GetPointerBits();
};

class CViewerEvent_KeyboardActivity final
    : public TDerivedEvent<TQ::Viewer::IViewerEvent_KeyboardActivity, ViewerCancelableEvent> {
 public:
  explicit CViewerEvent_KeyboardActivity(TQ::Viewer::IViewerEvent_KeyboardActivity* event);
  uint8_t GetKey();
  bool GetIsKeyDown();
  int32_t GetRepeatCount();
  bool GetIsControl();
  bool GetIsShift();
  bool GetIsAltFlag();
  bool GetIsMouseControlFlag();
  bool GetIsMouseShiftFlag();
};

// The tool's face is made once, with the argument object, and outlives the delivery.
class CViewerEvent_ToolActivity final
    : public TDerivedEvent<TQ::Viewer::IViewerEvent_ToolActivity, ViewerCancelableEvent> {
 public:
  explicit CViewerEvent_ToolActivity(TQ::Viewer::IViewerEvent_ToolActivity* event);
  ~CViewerEvent_ToolActivity();
  // Null for an event without a tool.
  Platform::CRuntimePtr<IToolState> GetActiveTool();

 private:
  Platform::CRuntimePtr<IToolState> m_tool;
};

class CViewerEvent_TextEditor final
    : public TDerivedEvent<TQ::Viewer::IViewerEvent_TextEditor, ViewerCancelableEvent> {
 public:
  CViewerEvent_TextEditor(TQ::Viewer::IViewerEvent_TextEditor* event, TQ::Viewer::IViewer* viewer = nullptr);
  ~CViewerEvent_TextEditor();
  int32_t GetActivity();
  // A new in-page editor object on every call; null when the event names no editor or was made
  // without its viewer.
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetEditor();
  // A null text gives a null string.
  Platform::HString GetText();

 private:
  ISmartPtr<TQ::Viewer::IViewer> m_viewer;
};

class CViewerEvent_MediaPlayer final
    : public TDerivedEvent<TQ::Viewer::IViewerEvent_MediaPlayer, ViewerCancelableEvent> {
 public:
  CViewerEvent_MediaPlayer(TQ::Viewer::IViewerEvent_MediaPlayer* event, TQ::Viewer::IViewer* viewer = nullptr);
  ~CViewerEvent_MediaPlayer();
  int32_t GetActivity();
  // A new face of the viewer's media player on every call; null when the event names no player
  // or was made without its viewer.
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetPlayer();

 private:
  ISmartPtr<TQ::Viewer::IViewer> m_viewer;
};

class CViewerEvent_Doc final : public TDerivedEvent<TQ::Viewer::IViewerEvent_Doc, ViewerEvent> {
 public:
  explicit CViewerEvent_Doc(TQ::Viewer::IViewerEvent_Doc* event);
  // A new wrapper of the document's kind on every call (null without document).
  Platform::CRuntimePtr<IBaseDocument> GetDocument();
  Platform::CRuntimePtr<ViewableDocument> GetViewableDocument();
};

class CViewerEvent_DocActivity final
    : public TDerivedEvent<TQ::Viewer::IViewerEvent_DocActivity, ViewerEvent_Doc> {
 public:
  explicit CViewerEvent_DocActivity(TQ::Viewer::IViewerEvent_DocActivity* event);
  ~CViewerEvent_DocActivity();
  // A new public document event on every call; each ends its raise with this delivery.
  Platform::CRuntimePtr<IDocEvent> GetDocEvent();
  void OnClose() noexcept;

 private:
  std::vector<Platform::CRuntimePtr<IDocEvent>> m_handedOut;
};

class CViewerEvent_PDF final : public TDerivedEvent<TQ::Viewer::IViewerEvent_PDF, ViewerEvent> {
 public:
  explicit CViewerEvent_PDF(TQ::Viewer::IViewerEvent_PDF* event);
  int32_t GetEventCode();
  // Null when the event's document is no PDF document.
  Platform::CRuntimePtr<PDF::Document> GetDocument();
  Platform::CRuntimePtr<PDF::PDFEvent> GetSourceEvent();
};

class CViewerEvent_PDF_Annot final
    : public TDerivedEvent<TQ::Viewer::IViewerEvent_PDF_Annot, ViewerEvent_PDF> {
 public:
  explicit CViewerEvent_PDF_Annot(TQ::Viewer::IViewerEvent_PDF_Annot* event);
  // A new wrapper of the annotation's kind on every call; null when the event carries none.
  Platform::CRuntimePtr<PDF::IAnnot> GetAnnot();
};

class CViewerEvent_PDF_Page final : public TDerivedEvent<TQ::Viewer::IViewerEvent_PDF_Page, ViewerEvent_PDF> {
 public:
  explicit CViewerEvent_PDF_Page(TQ::Viewer::IViewerEvent_PDF_Page* event);
  int32_t GetPageNumber();
};

class CViewerEvent_Page final : public TDerivedEvent<TQ::Viewer::IViewerEvent_Page, ViewerEvent> {
 public:
  explicit CViewerEvent_Page(TQ::Viewer::IViewerEvent_Page* event);
  int32_t GetOldPage();
  int32_t GetNewPage();
  bool GetPageFlag();
};

class CViewerEvent_Link final : public TDerivedEvent<TQ::Viewer::IViewerEvent_Link, ViewerEvent> {
 public:
  explicit CViewerEvent_Link(TQ::Viewer::IViewerEvent_Link* event);
  int32_t GetActivity();
  // Null when the event carries no outline link.
  Platform::CRuntimePtr<LinkItem> GetLink();
};

// The XPS link's runtime class comes with the XPS documents: a link raises not-implemented.
class CViewerEvent_XPS_Link final : public TDerivedEvent<TQ::Viewer::IViewerEvent_XPS_Link, ViewerEvent> {
 public:
  explicit CViewerEvent_XPS_Link(TQ::Viewer::IViewerEvent_XPS_Link* event);
  int32_t GetActivity();
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetLink();
};

class CViewerEvent_PopupActivity final
    : public TDerivedEvent<TQ::Viewer::IViewerEvent_PopupActivity, ViewerEvent> {
 public:
  CViewerEvent_PopupActivity(TQ::Viewer::IViewerEvent_PopupActivity* event, TQ::IBaseDocument* shown,
                             TQ::Viewer::IViewer* viewer = nullptr);
  ~CViewerEvent_PopupActivity();
  int32_t GetActivity();
  bool GetIsOpen();
  bool GetIsActive();
  // A new wrapper on every call; null when the event carries no popup annotation.
  Platform::CRuntimePtr<PDF::Popup> GetPopup();
  // The engine's popup events carry no live popup: always null.
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetDynPopup();
  // As ViewerEvent_TextEditor's editor.
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetEditor();
  Graphics::tq_rect GetRect();

 private:
  ISmartPtr<TQ::IBaseDocument> m_shown;
  ISmartPtr<TQ::Viewer::IViewer> m_viewer;
};

class CViewerEvent_Undo final : public TDerivedEvent<TQ::Viewer::IViewerEvent_Undo, ViewerEvent> {
 public:
  explicit CViewerEvent_Undo(TQ::Viewer::IViewerEvent_Undo* event);
  int32_t GetOperation();
};

// For the boundary sweep: argument objects whose delivery has ended.
Platform::CRuntimePtr<ViewerEvent> SampleViewerEvent();
Platform::CRuntimePtr<ViewerCancelableEvent> SampleViewerCancelableEvent();
Platform::CRuntimePtr<ViewerButtonEvent> SampleViewerButtonEvent();
Platform::CRuntimePtr<ViewerEvent_SetActivePage> SampleViewerEvent_SetActivePage();
Platform::CRuntimePtr<ViewerEvent_ScrollCanvas> SampleViewerEvent_ScrollCanvas();
Platform::CRuntimePtr<ViewerEvent_MouseActivity> SampleViewerEvent_MouseActivity();
Platform::CRuntimePtr<ViewerEvent_KeyboardActivity> SampleViewerEvent_KeyboardActivity();
Platform::CRuntimePtr<ViewerEvent_ToolActivity> SampleViewerEvent_ToolActivity();
Platform::CRuntimePtr<ViewerEvent_TextEditor> SampleViewerEvent_TextEditor();
Platform::CRuntimePtr<ViewerEvent_MediaPlayer> SampleViewerEvent_MediaPlayer();
Platform::CRuntimePtr<ViewerEvent_Doc> SampleViewerEvent_Doc();
Platform::CRuntimePtr<ViewerEvent_DocActivity> SampleViewerEvent_DocActivity();
Platform::CRuntimePtr<ViewerEvent_PDF> SampleViewerEvent_PDF();
Platform::CRuntimePtr<ViewerEvent_PDF_Annot> SampleViewerEvent_PDF_Annot();
Platform::CRuntimePtr<ViewerEvent_PDF_Page> SampleViewerEvent_PDF_Page();
Platform::CRuntimePtr<ViewerEvent_Page> SampleViewerEvent_Page();
Platform::CRuntimePtr<ViewerEvent_Link> SampleViewerEvent_Link();
Platform::CRuntimePtr<ViewerEvent_XPS_Link> SampleViewerEvent_XPS_Link();
Platform::CRuntimePtr<ViewerEvent_PopupActivity> SampleViewerEvent_PopupActivity();
Platform::CRuntimePtr<ViewerEvent_Undo> SampleViewerEvent_Undo();

}  // namespace Impl
}  // namespace TQ::UWP::Viewer
