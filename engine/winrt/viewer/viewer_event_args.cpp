/*
 * Turns an engine event into the runtime object an application's handler receives, and reads that
 * event on the handler's behalf. A factory masks the event's type, picks a class for the kind and
 * tests by dynamic_cast that the event has the interface this class reads, settling for a plain or
 * cancelable class when it has not. Derived classes form a chain of objects over one engine event:
 * inherited members pass down the chain, a class's own members read the event through Live().
 * Nothing here owns the engine event, so the raiser has to call EndViewerEventDelivery before the
 * event dies. The samples at the end run this same path over stack events and return the closed
 * objects.
 */
#include "engine/winrt/viewer/viewer_event_args.h"

#include "engine/documents/rc_links.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/pdf_event.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_event.h"
#include "engine/winrt/documents/doc_event_impl.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/documents/outline_item_impl.h"
#include "engine/winrt/pdf/actions_impl.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/viewer/media_player.h"
#include "engine/winrt/viewer/rich_text_editor.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer/viewer_tools.h"
#include "platform/xaml/ui_element.h"
#include "tq/uwp/base_document.h"
#include "tq/uwp/link_item.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/pdf_event.h"
#include "tq/uwp/pdf/popup.h"

namespace TQ::UWP::Viewer {

namespace E = TQ::Viewer;
using Platform::CRuntimePtr;
using Platform::IRuntimeObject;

namespace {

// E_NOINTERFACE, the standard COM code. The literal is unsigned because its top bit is set, hence
// the cast.
constexpr Platform::HResult kNoInterface = static_cast<Platform::HResult>(0x80004002u);

// Builds the implementation first and hands its ownership to the runtime object that FromImpl
// returns. T must name its implementation class as T::Implementation.
template <class T, class... A>
CRuntimePtr<T> Make(A&&... args) {
  return T::FromImpl(std::make_unique<typename T::Implementation>(std::forward<A>(args)...));
}

// Converts a concrete class to the common interface through the raw pointer. `object` still holds
// its reference while the result is made, so the object cannot die in between.
template <class T>
CRuntimePtr<IViewerEvent> AsArgs(CRuntimePtr<T> object) {
  return CRuntimePtr<IViewerEvent>(object.Get());
}

// The class of `kind` when the engine event has the interface it reads, else `fallback`.
template <class T, class I, class... A>
CRuntimePtr<IViewerEvent> MakeIf(E::IViewerEvent* event,
                                 CRuntimePtr<IViewerEvent> (*fallback)(E::IViewerEvent*), A&&... more) {
  // The class gets the pointer already cast to I, so its constructor may rely on a non-null event.
  // On a fallback the extra arguments are dropped: a text editor event without
  // IViewerEvent_TextEditor becomes a ViewerCancelableEvent that knows no viewer.
  if (auto* typed = dynamic_cast<I*>(event)) return AsArgs(Make<T>(typed, std::forward<A>(more)...));
  return fallback(event);
}

// Plain and Cancelable share the signature MakeIf expects of its fallback. Which one a kind passes
// decides whether a handler can still cancel an event that lacks its specific interface.
CRuntimePtr<IViewerEvent> Plain(E::IViewerEvent* event) { return AsArgs(Make<ViewerEvent>(event)); }
CRuntimePtr<IViewerEvent> Cancelable(E::IViewerEvent* event) {
  return AsArgs(Make<ViewerCancelableEvent>(event));
}

// The PDF document an engine document is, or null.
TQ::PDF::CDoc* PdfDocOf(TQ::IBaseDocument* document) { return dynamic_cast<TQ::PDF::CDoc*>(document); }

// A public annotation over an engine object an event carries; null when it is no annotation.
CRuntimePtr<PDF::IAnnot> WrapCarriedAnnot(IRefObject* object, TQ::IBaseDocument* document) {
  // A dynamic_cast of null gives null, so this one test covers both a missing object and one of
  // another type.
  auto* annot = dynamic_cast<TQ::PDF::IAnnot*>(object);
  if (!annot) return nullptr;
  // The document is narrowed to a PDF document here; for any other kind, or for none, WrapAnnot
  // receives a null owner.
  return PDF::WrapAnnot(ISmartPtr<TQ::PDF::IAnnot>(annot), PdfDocOf(document));
}

// An engine object whose runtime class is not in the library yet: one raises not-implemented,
// none is null.
CRuntimePtr<IRuntimeObject> NotYetWrapped(const void* engineObject) {
  // The pointer is only tested and not read, which is why an untyped one is enough.
  if (engineObject) ThrowEngineError(ErrorNotImplemented);
  return nullptr;
}

// The in-page editor an event names, as a runtime object of the viewer that raised it.
CRuntimePtr<IRuntimeObject> WrapEventEditor(E::IViewer* viewer, E::ITextEditorView* editor) {
  // Both are needed: the editor object is created from the viewer together with the view.
  // Arguments made without a viewer therefore give no editor even when the event names one.
  if (!editor || !viewer) return nullptr;
  return CRuntimePtr<IRuntimeObject>(RichTextEditor::Create(viewer, editor).Get());
}

}  // namespace

CRuntimePtr<IViewerEvent> CreateViewerEventArgs(E::IViewerEvent* event, TQ::IBaseDocument* shown,
                                                E::IViewer* viewer) {
  if (!event) return nullptr;
  // The mask removes the canceled and handled bits first. Without it an event that an earlier
  // handler had marked would match no case and lose its specific class.
  switch (event->GetType() & E::kEventCodeMask) {
    case E::viewer_event_doc_attach:
    case E::viewer_event_doc_detach:
      return MakeIf<ViewerEvent_Doc, E::IViewerEvent_Doc>(event, Plain);
    case E::viewer_event_doc_activity:
      return MakeIf<ViewerEvent_DocActivity, E::IViewerEvent_DocActivity>(event, Plain);
    case E::viewer_event_active_page:
    case E::viewer_event_page_visibility:
      return MakeIf<ViewerEvent_Page, E::IViewerEvent_Page>(event, Plain);
    case E::viewer_event_pdf:
      // By the engine event's interfaces, not its kind.
      if (auto* annot = dynamic_cast<E::IViewerEvent_PDF_Annot*>(event))
        return AsArgs(Make<ViewerEvent_PDF_Annot>(annot));
      // Annotation and page events are tested before the general interface because they also
      // convert to IViewerEvent_PDF, as their base objects show. With the general test first they
      // would come out as ViewerEvent_PDF, without GetAnnot or GetPageNumber.
      if (auto* page = dynamic_cast<E::IViewerEvent_PDF_Page*>(event))
        return AsArgs(Make<ViewerEvent_PDF_Page>(page));
      return MakeIf<ViewerEvent_PDF, E::IViewerEvent_PDF>(event, Plain);
    case E::viewer_event_xps_link:
      return MakeIf<ViewerEvent_XPS_Link, E::IViewerEvent_XPS_Link>(event, Plain);
    case E::viewer_event_popup:
      // The popup class takes both extras: `shown` to wrap the annotation, `viewer` to wrap the
      // editor.
      return MakeIf<ViewerEvent_PopupActivity, E::IViewerEvent_PopupActivity>(event, Plain, shown, viewer);
    case E::viewer_event_link:
      return MakeIf<ViewerEvent_Link, E::IViewerEvent_Link>(event, Plain);
    case E::viewer_event_undo:
      return MakeIf<ViewerEvent_Undo, E::IViewerEvent_Undo>(event, Plain);
    case 0x1001:
      // This kind has no interface of its own to test for, so it goes straight to the cancelable
      // class.
      return Cancelable(event);
    case E::viewer_event_set_active_page:
      return MakeIf<ViewerEvent_SetActivePage, E::IViewerEvent_SetActivePage>(event, Cancelable);
    case E::viewer_event_scroll_canvas:
      // No cast and no fallback here: the scroll class reads only the general event interface,
      // which any event has.
      return AsArgs(Make<ViewerEvent_ScrollCanvas>(event));
    case E::viewer_event_mouse:
      return MakeIf<ViewerEvent_MouseActivity, E::IViewerEvent_MouseActivity>(event, Cancelable);
    case E::viewer_event_keyboard:
      return MakeIf<ViewerEvent_KeyboardActivity, E::IViewerEvent_KeyboardActivity>(event, Cancelable);
    case E::viewer_event_tool:
      return MakeIf<ViewerEvent_ToolActivity, E::IViewerEvent_ToolActivity>(event, Cancelable);
    case E::viewer_event_text_editor:
      return MakeIf<ViewerEvent_TextEditor, E::IViewerEvent_TextEditor>(event, Cancelable, viewer);
    case E::viewer_event_media_player:
      return MakeIf<ViewerEvent_MediaPlayer, E::IViewerEvent_MediaPlayer>(event, Cancelable, viewer);
    default:
      // Kinds without a case, such as viewer_event_invalidate, still reach the handler, with only
      // the kind and the handled flag to read.
      return Plain(event);
  }
}

CRuntimePtr<IViewerEvent> CreateViewerButtonEventArgs(E::IViewerEvent* event, IRuntimeObject* sender) {
  if (!event) return nullptr;
  auto* button = Platform::RtCast<Platform::Xaml::CFrameworkElement>(sender);
  // A null sender passes and leaves `button` null; only a sender that is present but is no
  // framework element is refused. The check comes before the argument object is made, so a refusal
  // leaves nothing to close.
  if (sender && !button) Platform::ThrowRuntimeError(kNoInterface);
  return AsArgs(Make<ViewerButtonEvent>(event, button));
}

CRuntimePtr<IViewerEvent> CreateControlEventArgs(E::IViewerEvent* event, IRuntimeObject* sender) {
  if (!event) return nullptr;
  // The kinds are compared in decimal after masking: 257 to 260 are 0x101 to 0x104, and 4354 is
  // 0x1102, the code SampleViewerButtonEvent uses. A kind such as 4353 matches neither test and
  // becomes cancelable. `sender` is looked at only for the four button kinds, so for the others a
  // sender that is no element raises nothing.
  const uint32_t kind = event->GetType() & E::kEventCodeMask;
  if (kind >= 257 && kind <= 260) return Plain(event);
  if (kind == 4354 || kind == 4357 || kind == 4359 || kind == 4360)
    return CreateViewerButtonEventArgs(event, sender);
  return Cancelable(event);
}

void EndViewerEventDelivery(IViewerEvent* args) noexcept {
  // The cast goes from the public interface across to the object base that has Close. Null
  // arguments, or an object not built on that base, make this do nothing, so a delivery scope may
  // hold a null pointer.
  if (auto* object = dynamic_cast<Platform::CRtObjectBase*>(args)) object->Close();
}

namespace Impl {

// Live() raises the closed error once the pointer has been voided; otherwise the type is read anew
// and masked as in the factory, so marking the event handled does not change the kind reported.
int32_t CViewerEvent::GetKind() {
  return static_cast<int32_t>(m_event.Live()->GetType() & E::kEventCodeMask);
}
bool CViewerEvent::GetHandled() { return m_event.Live()->IsHandled(); }
void CViewerEvent::PutHandled(bool handled) { m_event.Live()->SetHandled(handled); }

// Two pointers to one engine event are kept: the base object's for kind and handled, and the
// cancel interface for the canceled state. Both have to be voided when the delivery ends.
CViewerCancelableEvent::CViewerCancelableEvent(E::IViewerEvent* event)
    : m_base(Make<ViewerEvent>(event)), m_event(E::EventCancel(event)) {}

bool CViewerCancelableEvent::GetIsCanceled() { return m_event.Live()->IsCanceledEvent(); }
void CViewerCancelableEvent::Cancel() { m_event.Live()->CancelEvent(); }

// Voiding the own pointer stops GetIsCanceled and Cancel; closing the base stops the kind and
// handled members. Leaving out the second step would let those still reach an event that is gone.
void CViewerCancelableEvent::OnClose() noexcept {
  m_event.Void();
  if (m_base) m_base->Close();
}

// Gives a chain of three objects: button event, cancelable event, viewer event. PutHandled(true)
// on the outer one passes through both inner ones to SetHandled on the engine event, so a change
// made here is seen by whoever reads the engine event next.
CViewerButtonEvent::CViewerButtonEvent(E::IViewerEvent* event, Platform::Xaml::CFrameworkElement* button)
    : TDerivedEvent(event, Make<ViewerCancelableEvent>(event)), m_button(button) {}
CViewerButtonEvent::~CViewerButtonEvent() = default;
CRuntimePtr<Platform::Xaml::CFrameworkElement> CViewerButtonEvent::GetButton() {
  // Called only for its closed check. The element is held by this object and would still be there,
  // but the getter has to raise after the delivery like the other members.
  Live();
  return m_button;
}

CViewerEvent_SetActivePage::CViewerEvent_SetActivePage(E::IViewerEvent_SetActivePage* event)
    : TDerivedEvent(event, Make<ViewerCancelableEvent>(event)) {}
int32_t CViewerEvent_SetActivePage::GetPageIndex() { return Live()->GetPage(); }

CViewerEvent_ScrollCanvas::CViewerEvent_ScrollCanvas(E::IViewerEvent* event)
    : TDerivedEvent(event, Make<ViewerCancelableEvent>(event)) {}
int32_t CViewerEvent_ScrollCanvas::GetScrollValue1() {
  // The result does not depend on the event, yet the call is needed so that a closed object raises
  // instead of answering 0.
  Live();
  return 0;
}
int32_t CViewerEvent_ScrollCanvas::GetScrollValue2() {
  Live();
  return 0;
}

CViewerEvent_MouseActivity::CViewerEvent_MouseActivity(E::IViewerEvent_MouseActivity* event)
    : TDerivedEvent(event, Make<ViewerCancelableEvent>(event)) {}
// These getters take no snapshot: each call asks the engine event. A handler that continues
// asynchronously has to copy the values it needs before it returns, because later calls raise the
// closed error.
int32_t CViewerEvent_MouseActivity::GetAction() { return static_cast<int32_t>(Live()->GetAction()); }
int32_t CViewerEvent_MouseActivity::GetPositionX() { return Live()->GetX(); }
int32_t CViewerEvent_MouseActivity::GetPositionY() { return Live()->GetY(); }
int32_t CViewerEvent_MouseActivity::GetWheelDelta() { return Live()->GetWheelDelta(); }
bool CViewerEvent_MouseActivity::GetIsControl() { return Live()->IsControlDown(); }
bool CViewerEvent_MouseActivity::GetIsShift() { return Live()->IsShiftDown(); }
int32_t CViewerEvent_MouseActivity::GetModifiers() { return static_cast<int32_t>(Live()->GetModifiers()); }
int32_t CViewerEvent_MouseActivity::GetPointerBits() { return static_cast<int32_t>(Live()->GetDeviceBits()); }

CViewerEvent_KeyboardActivity::CViewerEvent_KeyboardActivity(E::IViewerEvent_KeyboardActivity* event)
    : TDerivedEvent(event, Make<ViewerCancelableEvent>(event)) {}
// The key code is returned as the engine gives it, in one byte; the state of the modifier keys
// comes from separate getters.
uint8_t CViewerEvent_KeyboardActivity::GetKey() { return Live()->GetKeyCode(); }
bool CViewerEvent_KeyboardActivity::GetIsKeyDown() { return Live()->IsKeyDown(); }
int32_t CViewerEvent_KeyboardActivity::GetRepeatCount() {
  return static_cast<int32_t>(Live()->GetRepeatCount());
}
bool CViewerEvent_KeyboardActivity::GetIsControl() { return Live()->IsControlDown(); }
bool CViewerEvent_KeyboardActivity::GetIsShift() { return Live()->IsShiftDown(); }
bool CViewerEvent_KeyboardActivity::GetIsAltFlag() { return Live()->HasFlag19Or21(); }
bool CViewerEvent_KeyboardActivity::GetIsMouseControlFlag() { return Live()->HasFlag20(); }
bool CViewerEvent_KeyboardActivity::GetIsMouseShiftFlag() { return Live()->HasFlag21(); }

// The tool is read from the `event` parameter during construction, while the event is certainly
// live; the event must not be null. Because the wrapper is stored, repeated GetActiveTool calls
// return the same object, unlike GetEditor or GetPlayer on the events below.
CViewerEvent_ToolActivity::CViewerEvent_ToolActivity(E::IViewerEvent_ToolActivity* event)
    : TDerivedEvent(event, Make<ViewerCancelableEvent>(event)), m_tool(WrapTool(event->GetToolState())) {}
CViewerEvent_ToolActivity::~CViewerEvent_ToolActivity() = default;
CRuntimePtr<IToolState> CViewerEvent_ToolActivity::GetActiveTool() {
  // A tool fetched during the delivery stays with the caller, but fetching it afterwards raises,
  // though m_tool is still set.
  Live();
  return m_tool;
}

// OnClose does not reset m_viewer; it is let go only when this object is destroyed. An application
// that keeps the arguments after the delivery keeps this reference too.
CViewerEvent_TextEditor::CViewerEvent_TextEditor(E::IViewerEvent_TextEditor* event, E::IViewer* viewer)
    : TDerivedEvent(event, Make<ViewerCancelableEvent>(event)), m_viewer(viewer) {}
CViewerEvent_TextEditor::~CViewerEvent_TextEditor() = default;
int32_t CViewerEvent_TextEditor::GetActivity() { return static_cast<int32_t>(Live()->GetCode()); }
CRuntimePtr<IRuntimeObject> CViewerEvent_TextEditor::GetEditor() {
  // Live() is evaluated as an argument, before WrapEventEditor tests for null. A closed object
  // therefore raises the closed error even if it was made without a viewer.
  return WrapEventEditor(m_viewer.Get(), Live()->GetEditor());
}
Platform::HString CViewerEvent_TextEditor::GetText() {
  // The text may be null, and that case is answered with a default string so that a null pointer
  // is not given to the HString constructor.
  const char16_t* text = Live()->GetText();
  return text ? Platform::HString(text) : Platform::HString();
}

CViewerEvent_MediaPlayer::CViewerEvent_MediaPlayer(E::IViewerEvent_MediaPlayer* event, E::IViewer* viewer)
    : TDerivedEvent(event, Make<ViewerCancelableEvent>(event)), m_viewer(viewer) {}
CViewerEvent_MediaPlayer::~CViewerEvent_MediaPlayer() = default;
int32_t CViewerEvent_MediaPlayer::GetActivity() { return static_cast<int32_t>(Live()->GetState()); }
CRuntimePtr<IRuntimeObject> CViewerEvent_MediaPlayer::GetPlayer() {
  // Live() comes first so that a closed object raises rather than returning null for lack of a
  // viewer. The event's player serves only as a yes or no: the face is created from the viewer
  // alone.
  if (!Live()->GetPlayer() || !m_viewer) return nullptr;
  return CRuntimePtr<IRuntimeObject>(MediaPlayer::Create(m_viewer.Get()).Get());
}

CViewerEvent_Doc::CViewerEvent_Doc(E::IViewerEvent_Doc* event)
    : TDerivedEvent(event, Make<ViewerEvent>(event)) {}
CRuntimePtr<IBaseDocument> CViewerEvent_Doc::GetDocument() { return WrapDocument(Live()->GetDocument()); }
CRuntimePtr<ViewableDocument> CViewerEvent_Doc::GetViewableDocument() {
  // The local smart pointer keeps the viewable document alive while Wrap works from its raw
  // pointer.
  ISmartPtr<TQ::Viewer::IViewableDocument> viewable = Live()->GetViewable();
  return ViewableDocument::Wrap(viewable.Get());
}

// The base object is a ViewerEvent_Doc over the same event, so the chain has three objects and
// GetDocument and GetViewableDocument are answered by the middle one.
CViewerEvent_DocActivity::CViewerEvent_DocActivity(E::IViewerEvent_DocActivity* event)
    : TDerivedEvent(event, Make<ViewerEvent_Doc>(event)) {}
// Covers an object destroyed without its delivery having been ended: document events still held by
// the application would otherwise keep pointing to the engine's event. After a normal end this is
// a second run, which finds the list empty and the pointer null and only asks the base to close
// again.
CViewerEvent_DocActivity::~CViewerEvent_DocActivity() { OnClose(); }
CRuntimePtr<IDocEvent> CViewerEvent_DocActivity::GetDocEvent() {
  CRuntimePtr<IDocEvent> made = MakePublicDocEvent(Live()->GetDocEvent());
  // The list holds a reference to each event made, so it can be detached at the end even if the
  // caller has dropped its own. Two calls give two entries; a null result is not stored.
  if (made) m_handedOut.push_back(made);
  return made;
}
// Hides the OnClose of TDerivedEvent, which is not virtual, so it has to call that one itself or
// this object and its base would stay open. Detaching comes before clearing, because clearing may
// release the last reference to an event.
void CViewerEvent_DocActivity::OnClose() noexcept {
  // The document events handed out let go of the engine's event with this delivery.
  for (CRuntimePtr<IDocEvent>& event : m_handedOut) DetachPublicDocEvent(event.Get());
  m_handedOut.clear();
  TDerivedEvent::OnClose();
}

CViewerEvent_PDF::CViewerEvent_PDF(E::IViewerEvent_PDF* event)
    : TDerivedEvent(event, Make<ViewerEvent>(event)) {}
// The public event code is the engine's trigger, not the viewer event kind; GetKind still answers
// the latter through the base object.
int32_t CViewerEvent_PDF::GetEventCode() { return Live()->GetTrigger(); }
CRuntimePtr<PDF::Document> CViewerEvent_PDF::GetDocument() {
  // WrapDocument chooses the class by the document's kind, and the cast then keeps only a PDF
  // document. `wrapped` holds the object until the result has its own pointer; a wrapper of
  // another kind is released on return.
  CRuntimePtr<IBaseDocument> wrapped = WrapDocument(Live()->GetDocument());
  return CRuntimePtr<PDF::Document>(dynamic_cast<PDF::Document*>(wrapped.Get()));
}
CRuntimePtr<PDF::PDFEvent> CViewerEvent_PDF::GetSourceEvent() {
  CRuntimePtr<PDF::IPDFEvent> wrapped = PDF::WrapPDFEvent(Live()->GetScriptEvent());
  // As with the document, a wrapped event that is not a PDF::PDFEvent gives null rather than an
  // error.
  return CRuntimePtr<PDF::PDFEvent>(dynamic_cast<PDF::PDFEvent*>(wrapped.Get()));
}

CViewerEvent_PDF_Annot::CViewerEvent_PDF_Annot(E::IViewerEvent_PDF_Annot* event)
    : TDerivedEvent(event, Make<ViewerEvent_PDF>(event)) {}
CRuntimePtr<PDF::IAnnot> CViewerEvent_PDF_Annot::GetAnnot() {
  E::IViewerEvent_PDF_Annot* event = Live();
  // Both locals hold their objects for the length of the wrap. The owner comes from the event
  // itself here, whereas a popup event has to use the document passed to the factory.
  ISmartPtr<IRefObject> annot = event->GetAnnot();
  ISmartPtr<TQ::IBaseDocument> document = event->GetDocument();
  return WrapCarriedAnnot(annot.Get(), document.Get());
}

CViewerEvent_PDF_Page::CViewerEvent_PDF_Page(E::IViewerEvent_PDF_Page* event)
    : TDerivedEvent(event, Make<ViewerEvent_PDF>(event)) {}
int32_t CViewerEvent_PDF_Page::GetPageNumber() { return Live()->GetPage(); }

CViewerEvent_Page::CViewerEvent_Page(E::IViewerEvent_Page* event)
    : TDerivedEvent(event, Make<ViewerEvent>(event)) {}
// Old and new map to the page closed and the page opened in the engine's terms; the numbers are
// passed on without an offset.
int32_t CViewerEvent_Page::GetOldPage() { return Live()->GetClosedPage(); }
int32_t CViewerEvent_Page::GetNewPage() { return Live()->GetOpenedPage(); }
// Reduces the engine's value to yes or no: any value but 0 reads as true.
bool CViewerEvent_Page::GetPageFlag() { return Live()->GetFlag() != 0; }

CViewerEvent_Link::CViewerEvent_Link(E::IViewerEvent_Link* event)
    : TDerivedEvent(event, Make<ViewerEvent>(event)) {}
int32_t CViewerEvent_Link::GetActivity() { return static_cast<int32_t>(Live()->GetActivity()); }
CRuntimePtr<LinkItem> CViewerEvent_Link::GetLink() {
  ISmartPtr<IRefObject> link = Live()->GetLink();
  // Only an outline entry can become a LinkItem. No link and a link of another type both end in
  // null, so a caller cannot tell them apart from this result.
  auto* outline = dynamic_cast<TQ::Content::CRCOutline*>(link.Get());
  if (!outline) return nullptr;
  return LinkItem::FromImpl(
      std::make_unique<UWP::Impl::CLinkItem>(ISmartPtr<TQ::Content::CRCOutline>(outline)));
}

CViewerEvent_XPS_Link::CViewerEvent_XPS_Link(E::IViewerEvent_XPS_Link* event)
    : TDerivedEvent(event, Make<ViewerEvent>(event)) {}
int32_t CViewerEvent_XPS_Link::GetActivity() { return static_cast<int32_t>(Live()->GetActivity()); }
CRuntimePtr<IRuntimeObject> CViewerEvent_XPS_Link::GetLink() {
  ISmartPtr<IRefObject> link = Live()->GetTarget();
  // Without a target this returns null; with one, NotYetWrapped raises. Callers have to be ready
  // for both results.
  return NotYetWrapped(link.Get());
}

// The shown document and the viewer are held from construction until destruction, since closing
// does not release them. Either may be null: GetPopup then wraps without an owner, and GetEditor
// returns null.
CViewerEvent_PopupActivity::CViewerEvent_PopupActivity(E::IViewerEvent_PopupActivity* event,
                                                       TQ::IBaseDocument* shown, E::IViewer* viewer)
    : TDerivedEvent(event, Make<ViewerEvent>(event)), m_shown(shown), m_viewer(viewer) {}
CViewerEvent_PopupActivity::~CViewerEvent_PopupActivity() = default;
int32_t CViewerEvent_PopupActivity::GetActivity() { return static_cast<int32_t>(Live()->GetActivity()); }
// The engine numbers the two states the other way round from this order: open is the second and
// active the first. Swapping the calls would still compile, and the sample, which sets both to 1,
// would not show it.
bool CViewerEvent_PopupActivity::GetIsOpen() { return Live()->GetSecondState() != 0; }
bool CViewerEvent_PopupActivity::GetIsActive() { return Live()->GetFirstState() != 0; }
CRuntimePtr<PDF::Popup> CViewerEvent_PopupActivity::GetPopup() {
  ISmartPtr<IRefObject> object = Live()->GetObject();
  // Wrapping goes through the general annotation first and then narrows to a popup, so an
  // annotation of another kind yields null and its wrapper is dropped.
  CRuntimePtr<PDF::IAnnot> wrapped = WrapCarriedAnnot(object.Get(), m_shown.Get());
  return CRuntimePtr<PDF::Popup>(dynamic_cast<PDF::Popup*>(wrapped.Get()));
}
CRuntimePtr<IRuntimeObject> CViewerEvent_PopupActivity::GetDynPopup() {
  // Keeps the closed error for an ended delivery; during the delivery the answer is null whatever
  // the event holds.
  Live();
  return nullptr;
}
CRuntimePtr<IRuntimeObject> CViewerEvent_PopupActivity::GetEditor() {
  return WrapEventEditor(m_viewer.Get(), Live()->GetEditor());
}
Graphics::tq_rect CViewerEvent_PopupActivity::GetRect() {
  // Zeroed first, so a member that GetRect leaves untouched reads as 0. The third and fourth
  // values are a width and a height, not a right and bottom edge.
  E::PopupRect rect{};
  Live()->GetRect(rect);
  return Graphics::tq_rect{rect.x, rect.y, rect.width, rect.height};
}

CViewerEvent_Undo::CViewerEvent_Undo(E::IViewerEvent_Undo* event)
    : TDerivedEvent(event, Make<ViewerEvent>(event)) {}
int32_t CViewerEvent_Undo::GetOperation() { return static_cast<int32_t>(Live()->GetAction()); }

// ---- Samples: each made over an engine event of its own that is gone when it returns.

namespace {

// Closes the arguments while the sample's stack event still exists, then narrows them to T. The
// cast looks only at the runtime object, so it works on a closed one. Should the factory have
// picked a class that is not T, the result is null, which makes each sample depend on the switch
// above.
template <class T>
CRuntimePtr<T> Ended(CRuntimePtr<IViewerEvent> args) {
  EndViewerEventDelivery(args.Get());
  return CRuntimePtr<T>(dynamic_cast<T*>(args.Get()));
}

// The smallest document event that can be passed to a document activity event: a fixed kind, no
// data, and a handled flag that ignores being set.
class CSampleDocEvent final : public TQ::IDocEvent {
 public:
  int32_t GetKind() override { return 1; }
  bool IsHandled() override { return false; }
  void SetHandled(uint8_t) override {}
  ISmartPtr<IRefObject> GetData() override { return nullptr; }
};

}  // namespace

CRuntimePtr<ViewerEvent> SampleViewerEvent() {
  // This kind has no case in the factory, so the sample arrives at ViewerEvent by the default
  // branch.
  E::CViewerGenericEvent event(E::viewer_event_invalidate);
  return Ended<ViewerEvent>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerCancelableEvent> SampleViewerCancelableEvent() {
  E::CViewerGenericEvent event(0x1001);
  return Ended<ViewerCancelableEvent>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerButtonEvent> SampleViewerButtonEvent() {
  // 0x1102 is 4354, one of the four button kinds. The button factory is called directly, and the
  // null sender gives arguments without a button.
  E::CViewerGenericEvent event(0x1102);
  return Ended<ViewerButtonEvent>(CreateViewerButtonEventArgs(&event, nullptr));
}
CRuntimePtr<ViewerEvent_SetActivePage> SampleViewerEvent_SetActivePage() {
  E::CEvent_SetActivePage event(1);
  return Ended<ViewerEvent_SetActivePage>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_ScrollCanvas> SampleViewerEvent_ScrollCanvas() {
  E::CViewerGenericEvent event(E::viewer_event_scroll_canvas);
  return Ended<ViewerEvent_ScrollCanvas>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_MouseActivity> SampleViewerEvent_MouseActivity() {
  E::CEvent_MouseActivity event(1, 2, E::PointerPress);
  return Ended<ViewerEvent_MouseActivity>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_KeyboardActivity> SampleViewerEvent_KeyboardActivity() {
  E::CEvent_KeyboardActivity event(0x22, E::KeyDown | 1);
  return Ended<ViewerEvent_KeyboardActivity>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_ToolActivity> SampleViewerEvent_ToolActivity() {
  // An event without a tool: the constructor still passes the null state through WrapTool before
  // the object is closed.
  E::CEvent_ToolActivity event(nullptr);
  return Ended<ViewerEvent_ToolActivity>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_TextEditor> SampleViewerEvent_TextEditor() {
  E::CEvent_TextEditor event(1, nullptr, u"text");
  return Ended<ViewerEvent_TextEditor>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_MediaPlayer> SampleViewerEvent_MediaPlayer() {
  E::CViewerEvent_MediaPlayer event(1, nullptr);
  return Ended<ViewerEvent_MediaPlayer>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_Doc> SampleViewerEvent_Doc() {
  E::CEvent_ViewerDoc event(E::viewer_event_doc_attach, nullptr, nullptr);
  return Ended<ViewerEvent_Doc>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_DocActivity> SampleViewerEvent_DocActivity() {
  // Declared before the event that points to it, so it is destroyed after that event.
  CSampleDocEvent docEvent;
  E::CEvent_ViewerDocActivity event(nullptr, nullptr, &docEvent);
  return Ended<ViewerEvent_DocActivity>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_PDF> SampleViewerEvent_PDF() {
  // A PDF event of neither the page nor the annotation interface.
  class CPlainPDFEvent final : public E::CEvent_PDF<E::IViewerEvent_PDF> {
   public:
    // A local class is used because the annotation and page events would be caught by the two
    // earlier casts; this one falls through to the ViewerEvent_PDF case.
    CPlainPDFEvent() : CEvent_PDF(E::TriggerFocus, nullptr) {}
  } event;
  return Ended<ViewerEvent_PDF>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_PDF_Annot> SampleViewerEvent_PDF_Annot() {
  // Carries neither document nor annotation. The class is chosen by the event's interface alone,
  // so the result is still a ViewerEvent_PDF_Annot.
  E::CEvent_PDF_Annot event(E::TriggerMouseUp, nullptr, nullptr);
  return Ended<ViewerEvent_PDF_Annot>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_PDF_Page> SampleViewerEvent_PDF_Page() {
  E::CEvent_PDF_Page event(E::TriggerPageOpen, nullptr, 0);
  return Ended<ViewerEvent_PDF_Page>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_Page> SampleViewerEvent_Page() {
  E::CEvent_ViewerPage event(E::viewer_event_active_page, 1, 0);
  return Ended<ViewerEvent_Page>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_Link> SampleViewerEvent_Link() {
  E::CViewerEvent_Link event(nullptr, 1);
  return Ended<ViewerEvent_Link>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_XPS_Link> SampleViewerEvent_XPS_Link() {
  E::CEvent_XPS_Link event(nullptr, 1);
  return Ended<ViewerEvent_XPS_Link>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_PopupActivity> SampleViewerEvent_PopupActivity() {
  // Made without a shown document or viewer, which the factory defaults to null; construction only
  // stores them, so the sample needs neither.
  E::CEvent_PopupActivity event(0, E::PopupRect{1, 2, 3, 4}, 1, 1, nullptr, nullptr);
  return Ended<ViewerEvent_PopupActivity>(CreateViewerEventArgs(&event));
}
CRuntimePtr<ViewerEvent_Undo> SampleViewerEvent_Undo() {
  E::CViewerEvent_Undo event(1);
  return Ended<ViewerEvent_Undo>(CreateViewerEventArgs(&event));
}

}  // namespace Impl
}  // namespace TQ::UWP::Viewer
