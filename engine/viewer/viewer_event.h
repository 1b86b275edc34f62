/*
 * Defines the event objects, the interfaces that receivers read them through, and the bit layouts
 * of pointer and key input. A raiser fills a concrete event, passes it to a sink's OnEvent as a
 * plain IViewerEvent, and afterwards asks the same object whether it was handled or canceled.
 * GetType tells a receiver which interface to cast to. The code and both flags share one word in a
 * template base, and the concrete classes add their own data. Many pointers inside events are
 * borrowed and hold good for the length of the send, so a receiver must not keep them.
 */
#pragma once
// The viewer's event objects: built on the raiser's stack, sent synchronously to a sink, then
// read for the two flags the receivers set (handled and canceled). Codes below 0x1000 are
// notifications, 0x1000-0x1FFF cancelable events for the host, 0x8000 and up requests that the
// engine viewer answers itself.

#include <cstdint>
#include <type_traits>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"

namespace TQ {
namespace PDF {
class IPDFEvent;
class IAnnot;
}  // namespace PDF
namespace Media {
class IPlayer;
}
namespace Viewer {

class IToolState;
class ITextEditorView;

enum ViewerEventCode : uint32_t {
  viewer_event_doc_attach = 1,
  viewer_event_doc_detach = 2,
  viewer_event_doc_activity = 3,
  viewer_event_invalidate = 4,
  viewer_event_active_page = 5,
  viewer_event_page_visibility = 6,
  viewer_event_layout = 7,
  viewer_event_view = 8,
  viewer_event_config_changed = 9,
  viewer_event_focus_changed = 10,
  viewer_event_thumbs_invalidate = 11,
  viewer_event_pdf = 12,
  viewer_event_xps_link = 13,
  viewer_event_popup = 14,
  viewer_event_link = 15,
  viewer_event_undo = 16,
  viewer_event_set_active_page = 0x1002,
  viewer_event_scroll_canvas = 0x1003,
  viewer_event_mouse = 0x1004,
  viewer_event_keyboard = 0x1005,
  viewer_event_tool = 0x1006,
  viewer_event_text_editor = 0x1007,
  viewer_event_media_player = 0x1008,
  viewer_event_redraw = 0x8001,
  viewer_event_text_editor_activate = 0x8002,
  // The range of a code does not decide whether its class is cancelable: this is a request, yet
  // CEvent_Navigate can be canceled, while the media activation request has no Cancel in its
  // interface.
  viewer_event_navigate = 0x8003,
  viewer_event_media_activate = 0x8004,
  viewer_event_focus_changing = 0x8005,
  viewer_event_object_region = 0x8006,
};

// Bits of the type word.
constexpr uint32_t kEventCodeMask = 0x0FFFFFFF;
constexpr uint32_t kEventCanceled = 0x40000000;
constexpr uint32_t kEventHandled = 0x80000000;

// Pointer flags: the wheel delta (or pen pressure × 1000) in bits 0-15, the action in bits 16-19,
// modifiers in 20-24 and the device in 28-31.
enum PointerFlags : uint32_t {
  // The action is a number in four bits, not a set of bits: PointerDoubleTap (0x30000) equals
  // PointerPress | PointerRelease. Mask with this and compare; a test of the press bit alone would
  // also take a double tap for a press.
  PointerActionMask = 0xF0000,
  PointerPress = 0x10000,
  PointerRelease = 0x20000,
  PointerDoubleTap = 0x30000,
  PointerHold = 0x40000,
  PointerRightTap = 0x50000,
  PointerWheel = 0x70000,
  PointerWheelH = 0x80000,
  PointerMove = 0x90000,
  PointerReportOnly = 0xA0000,
  PointerEnter = 0xD0000,
  PointerExit = 0xE0000,
  PointerControl = 0x100000,
  PointerShift = 0x200000,
  PointerPenBarrel = 0x400000,
  PointerPenEraser = 0x800000,
  PointerModifierMask = 0x1F00000,
  // The device is a four-bit number as well, so mask before comparing.
  PointerDeviceMask = 0xF0000000,
  PointerDevicePen = 0x10000000,
  PointerDeviceTouch = 0x20000000,
};

// Key flags: the repeat count in bits 0-15, then key down, Shift and the Control bits.
enum KeyFlags : uint32_t {
  KeyRepeatMask = 0xFFFF,
  // Unlike the pointer action, this and the flags below are single bits that can be combined and
  // tested one at a time.
  KeyDown = 0x10000,
  KeyShift = 0x20000,
  KeyControl = 0x40000,
  KeyFlag19 = 0x80000,
  KeyFlag20 = 0x100000,
  KeyFlag21 = 0x200000,
};

// PDF trigger codes of the page and annotation events.
enum PDFTrigger : int32_t {
  // Each trigger is one bit, so several can be joined in a mask.
  TriggerPageOpen = 0x40,
  TriggerPageClose = 0x80,
  TriggerMouseUp = 0x1000,
  TriggerMouseDown = 0x2000,
  TriggerPointerEnter = 0x4000,
  TriggerPointerExit = 0x8000,
  TriggerFocus = 0x10000,
  TriggerBlur = 0x20000,
};

class IViewerEvent {
 public:
  // The code, without the flag bits.
  virtual uint32_t GetType() = 0;
  virtual bool IsHandled() = 0;
  virtual void SetHandled(bool handled) = 0;

 protected:
  // Protected and not virtual: an event is destroyed as its concrete type by whoever made it, and
  // a receiver cannot delete one.
  ~IViewerEvent() = default;
};

class IViewerCancelableEvent : public IViewerEvent {
 public:
  virtual bool IsCanceled() = 0;
  // A canceled event is handled too.
  virtual void Cancel() = 0;

 protected:
  ~IViewerCancelableEvent() = default;
};

class IViewerEvents {
 public:
  // The event is lent for the call. It may live on the raiser's stack, so a receiver must not
  // store its address.
  virtual bool OnEvent(IViewerEvent* event) = 0;

 protected:
  ~IViewerEvents() = default;
};

class IViewerEventsEx : public IViewerEvents {
 protected:
  ~IViewerEventsEx() = default;
};

// Every event object answers these, whatever its interface.
class IViewerEventCancel {
 public:
  // An event whose own interface has no Cancel still carries the canceled bit, and this interface
  // is the way to reach it.
  virtual bool IsCanceledEvent() = 0;
  virtual void CancelEvent() = 0;

 protected:
  ~IViewerEventCancel() = default;
};

// Implements the common operations once for any event interface I. The second base lets
// EventCancel reach the canceled bit without knowing I.
template <class I>
class CViewerEvent : public I, public IViewerEventCancel {
 public:
  // Masking keeps high bits in the code from making a new event start out handled or canceled:
  // 0x80000004 becomes 4.
  explicit CViewerEvent(uint32_t code) : m_type(code & kEventCodeMask) {}
  // A receiver sets flags on the object it was given; set on a copy, they would be lost to the
  // raiser.
  CViewerEvent(const CViewerEvent&) = delete;
  CViewerEvent& operator=(const CViewerEvent&) = delete;

  uint32_t GetType() override { return m_type & kEventCodeMask; }
  bool IsHandled() override { return (m_type & kEventHandled) != 0; }
  void SetHandled(bool handled) override {
    // Changes the handled bit alone, so SetHandled(false) after CancelEvent leaves the event
    // canceled but no longer handled.
    m_type = handled ? (m_type | kEventHandled) : (m_type & ~kEventHandled);
  }
  bool IsCanceledEvent() override { return (m_type & kEventCanceled) != 0; }
  // Sets both bits at once, so code that checks nothing but IsHandled also sees a canceled event
  // as dealt with.
  void CancelEvent() override { m_type |= kEventCanceled | kEventHandled; }

 protected:
  ~CViewerEvent() = default;

 private:
  uint32_t m_type;
};

// The generic event: nothing but its code; every raiser may cancel it.
class CViewerGenericEvent final : public CViewerEvent<IViewerCancelableEvent> {
 public:
  explicit CViewerGenericEvent(uint32_t code) : CViewerEvent(code) {}
  // The interface and the template base use different names for the same operation, and these two
  // overrides join them.
  bool IsCanceled() override { return IsCanceledEvent(); }
  void Cancel() override { CancelEvent(); }
};

// Asks any event whether it was canceled, or cancels it.
inline IViewerEventCancel* EventCancel(IViewerEvent* event) {
  // A cross-cast: IViewerEvent and IViewerEventCancel are unrelated, and the way between them is
  // found through the object's dynamic type. The result is null for a null event and for an event
  // class that lacks the cancel interface, so check it before use.
  return dynamic_cast<IViewerEventCancel*>(event);
}
inline bool IsEventCanceled(IViewerEvent* event) {
  IViewerEventCancel* c = EventCancel(event);
  // A null event, or one without the cancel interface, counts as not canceled.
  return c && c->IsCanceledEvent();
}

// Cancelable event classes implement the interface's two operations through the template.
template <class I>
class CCancelableViewerEvent : public CViewerEvent<I> {
 public:
  explicit CCancelableViewerEvent(uint32_t code) : CViewerEvent<I>(code) {}
  // The base depends on I, so without this-> the compiler would not look for the name there.
  bool IsCanceled() override { return this->IsCanceledEvent(); }
  void Cancel() override { this->CancelEvent(); }

 protected:
  ~CCancelableViewerEvent() = default;
};

// ---- Documents

class IViewerEvent_Doc : public IViewerEvent {
 public:
  virtual ISmartPtr<IBaseDocument> GetDocument() = 0;
  virtual ISmartPtr<IViewableDocument> GetViewable() = 0;

 protected:
  ~IViewerEvent_Doc() = default;
};

class IViewerEvent_DocActivity : public IViewerEvent_Doc {
 public:
  virtual IDocEvent* GetDocEvent() = 0;

 protected:
  ~IViewerEvent_DocActivity() = default;
};

template <class I>
class CViewerDocEventBase : public CViewerEvent<I> {
 public:
  // The raiser keeps both alive for the send.
  CViewerDocEventBase(uint32_t code, IBaseDocument* document, IViewableDocument* viewable)
      : CViewerEvent<I>(code), m_document(document), m_viewable(viewable) {}
  // Makes a smart pointer from the borrowed one at each call; the event itself holds no reference.
  ISmartPtr<IBaseDocument> GetDocument() override { return ISmartPtr<IBaseDocument>(m_document); }
  ISmartPtr<IViewableDocument> GetViewable() override { return ISmartPtr<IViewableDocument>(m_viewable); }

 protected:
  ~CViewerDocEventBase() = default;

 private:
  IBaseDocument* m_document;
  IViewableDocument* m_viewable;
};

class CEvent_ViewerDoc final : public CViewerDocEventBase<IViewerEvent_Doc> {
 public:
  // The code comes from the caller, so one class can carry both viewer_event_doc_attach and
  // viewer_event_doc_detach.
  CEvent_ViewerDoc(uint32_t code, IBaseDocument* document, IViewableDocument* viewable)
      : CViewerDocEventBase(code, document, viewable) {}
};

class CEvent_ViewerDocActivity final : public CViewerDocEventBase<IViewerEvent_DocActivity> {
 public:
  CEvent_ViewerDocActivity(IBaseDocument* document, IViewableDocument* viewable, IDocEvent* event)
      : CViewerDocEventBase(viewer_event_doc_activity, document, viewable), m_event(event) {}
  IDocEvent* GetDocEvent() override { return m_event; }

 private:
  // Borrowed like the document, so it has to stay alive until the send returns.
  IDocEvent* m_event;
};

// ---- Pages

class IViewerEvent_Page : public IViewerEvent {
 public:
  virtual int32_t GetClosedPage() = 0;
  virtual int32_t GetOpenedPage() = 0;
  virtual uint8_t GetFlag() = 0;

 protected:
  ~IViewerEvent_Page() = default;
};

class CEvent_ViewerPage final : public CViewerEvent<IViewerEvent_Page> {
 public:
  // The opened page comes first and the closed one second, and both are int32_t, so a swap still
  // compiles. m_flag becomes 1 for viewer_event_active_page and 0 for another code such as
  // viewer_event_page_visibility.
  CEvent_ViewerPage(uint32_t code, int32_t opened, int32_t closed)
      : CViewerEvent(code), m_opened(opened), m_closed(closed), m_flag(code == viewer_event_active_page) {}
  int32_t GetClosedPage() override { return m_closed; }
  int32_t GetOpenedPage() override { return m_opened; }
  uint8_t GetFlag() override { return m_flag; }

 private:
  int32_t m_opened;
  int32_t m_closed;
  uint8_t m_flag;
};

// ---- PDF

class IViewerEvent_PDF : public IViewerEvent {
 public:
  virtual ISmartPtr<IBaseDocument> GetDocument() = 0;
  virtual int32_t GetTrigger() = 0;
  virtual PDF::IPDFEvent* GetScriptEvent() = 0;

 protected:
  ~IViewerEvent_PDF() = default;
};

class IViewerEvent_PDF_Ex {
 public:
  // Kept apart from IViewerEvent_PDF: the code that creates the event need not know the document,
  // and the sender fills it in before receivers read it. Receivers that hold the reading interface
  // do not see this setter.
  virtual void SetDocument(IBaseDocument* document) = 0;

 protected:
  ~IViewerEvent_PDF_Ex() = default;
};

class IViewerEvent_PDF_Page : public IViewerEvent_PDF {
 public:
  // Page and annotation events share the code viewer_event_pdf, so GetType does not tell them
  // apart; cast to this interface or to IViewerEvent_PDF_Annot.
  virtual int32_t GetPage() = 0;

 protected:
  ~IViewerEvent_PDF_Page() = default;
};

class IViewerEvent_PDF_Annot : public IViewerEvent_PDF {
 public:
  virtual ISmartPtr<IRefObject> GetAnnot() = 0;

 protected:
  ~IViewerEvent_PDF_Annot() = default;
};

template <class I>
class CEvent_PDF : public CViewerEvent<I>, public IViewerEvent_PDF_Ex {
 public:
  CEvent_PDF(int32_t trigger, PDF::IPDFEvent* scriptEvent)
      : CViewerEvent<I>(viewer_event_pdf), m_trigger(trigger), m_scriptEvent(scriptEvent) {}
  // The document is kept alive by the controller that sends the event.
  void SetDocument(IBaseDocument* document) override { m_document = document; }
  ISmartPtr<IBaseDocument> GetDocument() override { return ISmartPtr<IBaseDocument>(m_document); }
  int32_t GetTrigger() override { return m_trigger; }
  PDF::IPDFEvent* GetScriptEvent() override { return m_scriptEvent; }

 protected:
  ~CEvent_PDF() = default;

 private:
  int32_t m_trigger;
  // Null until SetDocument is called, and GetDocument hands on that null.
  IBaseDocument* m_document = nullptr;
  PDF::IPDFEvent* m_scriptEvent;
};

class CEvent_PDF_Page final : public CEvent_PDF<IViewerEvent_PDF_Page> {
 public:
  CEvent_PDF_Page(int32_t trigger, PDF::IPDFEvent* scriptEvent, int32_t page)
      : CEvent_PDF(trigger, scriptEvent), m_page(page) {}
  int32_t GetPage() override { return m_page; }

 private:
  int32_t m_page;
};

class CEvent_PDF_Annot final : public CEvent_PDF<IViewerEvent_PDF_Annot> {
 public:
  CEvent_PDF_Annot(int32_t trigger, PDF::IPDFEvent* scriptEvent, IRefObject* annot)
      : CEvent_PDF(trigger, scriptEvent), m_annot(annot) {}
  ISmartPtr<IRefObject> GetAnnot() override { return m_annot; }

 private:
  // Held in a smart pointer, unlike the document and the script event, so the annotation stays
  // alive as long as the event does.
  ISmartPtr<IRefObject> m_annot;
};

// ---- Links

// Link activity: 1 released, 2 pressed, 4 pointer entered, 8 pointer left.
class IViewerEvent_XPS_Link : public IViewerEvent {
 public:
  virtual uint32_t GetActivity() = 0;
  virtual ISmartPtr<IRefObject> GetTarget() = 0;

 protected:
  ~IViewerEvent_XPS_Link() = default;
};

class CEvent_XPS_Link final : public CViewerEvent<IViewerEvent_XPS_Link> {
 public:
  CEvent_XPS_Link(IRefObject* link, uint32_t activity)
      : CViewerEvent(viewer_event_xps_link), m_link(link), m_activity(activity) {}
  uint32_t GetActivity() override { return m_activity; }
  ISmartPtr<IRefObject> GetTarget() override { return m_link; }

 private:
  // Held for the event's life, so GetTarget stays good even if a handler drops the link elsewhere
  // during the send.
  ISmartPtr<IRefObject> m_link;
  uint32_t m_activity;
};

class IViewerEvent_Link : public IViewerEvent {
 public:
  // The same shape as IViewerEvent_XPS_Link, but the two interfaces are unrelated:
  // viewer_event_link goes with this one and viewer_event_xps_link with the other, and a cast to
  // the wrong one fails.
  virtual uint32_t GetActivity() = 0;
  virtual ISmartPtr<IRefObject> GetLink() = 0;

 protected:
  ~IViewerEvent_Link() = default;
};

class CViewerEvent_Link final : public CViewerEvent<IViewerEvent_Link> {
 public:
  CViewerEvent_Link(IRefObject* link, uint32_t activity)
      : CViewerEvent(viewer_event_link), m_link(link), m_activity(activity) {}
  uint32_t GetActivity() override { return m_activity; }
  ISmartPtr<IRefObject> GetLink() override { return m_link; }

 private:
  ISmartPtr<IRefObject> m_link;
  uint32_t m_activity;
};

// ---- Popups, undo

struct PopupRect {
  double x, y, width, height;
};

class IViewerEvent_PopupActivity : public IViewerEvent {
 public:
  virtual uint32_t GetActivity() = 0;
  virtual uint8_t GetSecondState() = 0;
  virtual uint8_t GetFirstState() = 0;
  virtual ISmartPtr<IRefObject> GetObject() = 0;
  virtual uint32_t GetReserved() = 0;
  virtual ITextEditorView* GetEditor() = 0;
  virtual void GetRect(PopupRect& rect) = 0;

 protected:
  ~IViewerEvent_PopupActivity() = default;
};

class CEvent_PopupActivity final : public CViewerEvent<IViewerEvent_PopupActivity> {
 public:
  // The two states are both uint8_t and easy to swap: first comes before second here, while the
  // getters are declared the other way round.
  CEvent_PopupActivity(uint32_t activity, const PopupRect& rect, uint8_t first, uint8_t second,
                       IRefObject* object, ITextEditorView* editor)
      : CViewerEvent(viewer_event_popup),
        m_activity(activity),
        m_rect(rect),
        m_first(first),
        m_second(second),
        m_object(object),
        m_editor(editor) {}
  uint32_t GetActivity() override { return m_activity; }
  uint8_t GetSecondState() override { return m_second; }
  uint8_t GetFirstState() override { return m_first; }
  ISmartPtr<IRefObject> GetObject() override { return m_object; }
  uint32_t GetReserved() override { return 0; }
  ITextEditorView* GetEditor() override { return m_editor; }
  // Copies the rectangle out, so the caller's values stay good after the event is gone.
  void GetRect(PopupRect& rect) override { rect = m_rect; }

 private:
  uint32_t m_activity;
  PopupRect m_rect;
  uint8_t m_first;
  uint8_t m_second;
  ISmartPtr<IRefObject> m_object;
  // Borrowed, while m_object beside it is held; a receiver must not keep the editor past the send.
  ITextEditorView* m_editor;
};

// Action: 0 the stack changed, 1 an undo step, 2 a redo step.
class IViewerEvent_Undo : public IViewerEvent {
 public:
  virtual uint32_t GetAction() = 0;

 protected:
  ~IViewerEvent_Undo() = default;
};

class CViewerEvent_Undo final : public CViewerEvent<IViewerEvent_Undo> {
 public:
  // The event code is the same for all three actions, so a receiver has to read GetAction to tell
  // a changed stack from an undo or redo step.
  explicit CViewerEvent_Undo(uint32_t action) : CViewerEvent(viewer_event_undo), m_action(action) {}
  uint32_t GetAction() override { return m_action; }

 private:
  uint32_t m_action;
};

// ---- Cancelable events for the host

class IViewerEvent_SetActivePage : public IViewerCancelableEvent {
 public:
  virtual int32_t GetPage() = 0;

 protected:
  ~IViewerEvent_SetActivePage() = default;
};

class CEvent_SetActivePage final : public CCancelableViewerEvent<IViewerEvent_SetActivePage> {
 public:
  // The page is a proposal: a receiver can cancel it, but the interface gives no way to put
  // another page in its place.
  explicit CEvent_SetActivePage(int32_t page)
      : CCancelableViewerEvent(viewer_event_set_active_page), m_page(page) {}
  int32_t GetPage() override { return m_page; }

 private:
  int32_t m_page;
};

class IViewerEvent_MouseActivity : public IViewerCancelableEvent {
 public:
  virtual uint32_t GetAction() = 0;
  virtual int32_t GetX() = 0;
  virtual int32_t GetY() = 0;
  virtual int16_t GetWheelDelta() = 0;
  virtual bool IsControlDown() = 0;
  virtual bool IsShiftDown() = 0;
  virtual uint32_t GetModifiers() = 0;
  virtual uint32_t GetDeviceBits() = 0;

 protected:
  ~IViewerEvent_MouseActivity() = default;
};

class CEvent_MouseActivity final : public CCancelableViewerEvent<IViewerEvent_MouseActivity> {
 public:
  CEvent_MouseActivity(int32_t x, int32_t y, uint32_t flags)
      : CCancelableViewerEvent(viewer_event_mouse), m_x(x), m_y(y), m_flags(flags) {}
  // Left in place and not shifted down, so compare it with the Pointer constants: flags 0x110000
  // give 0x10000, which is PointerPress, and IsControlDown is true.
  uint32_t GetAction() override { return m_flags & PointerActionMask; }
  int32_t GetX() override { return m_x; }
  int32_t GetY() override { return m_y; }
  // The cast gives the low 16 bits their sign: flags 0x7FF88 are PointerWheel with 0xFF88, read as
  // -120. For a pen the same bits can hold the pressure, so look at the action and device first.
  int16_t GetWheelDelta() override { return static_cast<int16_t>(m_flags & 0xFFFF); }
  bool IsControlDown() override { return (m_flags & PointerControl) != 0; }
  bool IsShiftDown() override { return (m_flags & PointerShift) != 0; }
  // Modifiers stay in place like the action, so PointerControl, PointerShift and the two pen
  // constants can be tested on the result directly.
  uint32_t GetModifiers() override { return m_flags & PointerModifierMask; }
  uint32_t GetDeviceBits() override { return m_flags & PointerDeviceMask; }

 private:
  int32_t m_x;
  int32_t m_y;
  uint32_t m_flags;
};

class IViewerEvent_KeyboardActivity : public IViewerCancelableEvent {
 public:
  virtual uint8_t GetKeyCode() = 0;
  virtual bool IsKeyDown() = 0;
  virtual uint32_t GetRepeatCount() = 0;
  virtual bool IsShiftDown() = 0;
  virtual bool IsControlDown() = 0;
  virtual bool HasFlag19Or21() = 0;
  virtual bool HasFlag20() = 0;
  virtual bool HasFlag21() = 0;

 protected:
  ~IViewerEvent_KeyboardActivity() = default;
};

class CEvent_KeyboardActivity final : public CCancelableViewerEvent<IViewerEvent_KeyboardActivity> {
 public:
  // The key is cut to its low byte, as GetKeyCode returns eight bits: 0x41 stays 0x41, and 0x141
  // would arrive as 0x41 too.
  CEvent_KeyboardActivity(uint32_t key, uint32_t flags)
      : CCancelableViewerEvent(viewer_event_keyboard), m_key(static_cast<uint8_t>(key)), m_flags(flags) {}
  uint8_t GetKeyCode() override { return m_key; }
  bool IsKeyDown() override { return (m_flags & KeyDown) != 0; }
  uint32_t GetRepeatCount() override { return m_flags & KeyRepeatMask; }
  bool IsShiftDown() override { return (m_flags & KeyShift) != 0; }
  // Bit 20 counts as Control too: flags 0x110000 report a key down with Control although
  // KeyControl is clear. HasFlag20 tells whether that bit was set.
  bool IsControlDown() override { return (m_flags & (KeyControl | KeyFlag20)) != 0; }
  // True for either bit, and HasFlag21 singles out bit 21. When bit 21 is set, the state of bit 19
  // cannot be read through this interface.
  bool HasFlag19Or21() override { return (m_flags & (KeyFlag19 | KeyFlag21)) != 0; }
  bool HasFlag20() override { return (m_flags & KeyFlag20) != 0; }
  bool HasFlag21() override { return (m_flags & KeyFlag21) != 0; }

 private:
  uint8_t m_key;
  uint32_t m_flags;
};

class IViewerEvent_ToolActivity : public IViewerCancelableEvent {
 public:
  virtual IToolState* GetToolState() = 0;

 protected:
  ~IViewerEvent_ToolActivity() = default;
};

class CEvent_ToolActivity final : public CCancelableViewerEvent<IViewerEvent_ToolActivity> {
 public:
  explicit CEvent_ToolActivity(IToolState* state)
      : CCancelableViewerEvent(viewer_event_tool), m_state(state) {}
  IToolState* GetToolState() override { return m_state; }

 private:
  // Not counted: the state must outlive the send, and a receiver may use it inside OnEvent but not
  // later.
  IToolState* m_state;
};

class IViewerEvent_TextEditor : public IViewerCancelableEvent {
 public:
  virtual uint32_t GetCode() = 0;
  virtual ITextEditorView* GetEditor() = 0;
  // Valid while the event lives.
  virtual const char16_t* GetText() = 0;

 protected:
  ~IViewerEvent_TextEditor() = default;
};

class CEvent_TextEditor final : public CCancelableViewerEvent<IViewerEvent_TextEditor> {
 public:
  // Null text is taken as an empty string, so m_text is not built from a null pointer and GetText
  // has a string to return.
  CEvent_TextEditor(uint32_t code, ITextEditorView* editor, const char16_t* text)
      : CCancelableViewerEvent(viewer_event_text_editor),
        m_code(code),
        m_editor(editor),
        m_text(text ? text : u"") {}
  uint32_t GetCode() override { return m_code; }
  ITextEditorView* GetEditor() override { return m_editor; }
  const char16_t* GetText() override { return m_text.c_str(); }

 private:
  uint32_t m_code;
  ITextEditorView* m_editor;
  WString m_text;
};

// State: 1 activated, 0 deactivated.
class IViewerEvent_MediaPlayer : public IViewerCancelableEvent {
 public:
  virtual uint32_t GetState() = 0;
  virtual Media::IPlayer* GetPlayer() = 0;

 protected:
  ~IViewerEvent_MediaPlayer() = default;
};

class CViewerEvent_MediaPlayer final : public CCancelableViewerEvent<IViewerEvent_MediaPlayer> {
 public:
  // Reports a player's state under a code the host can cancel. The request to activate or
  // deactivate a player is a different event, CEvent_MediaPlayerActivate, with its code in the
  // 0x8000 range.
  CViewerEvent_MediaPlayer(uint32_t state, Media::IPlayer* player)
      : CCancelableViewerEvent(viewer_event_media_player), m_state(state), m_player(player) {}
  uint32_t GetState() override { return m_state; }
  Media::IPlayer* GetPlayer() override { return m_player; }

 private:
  uint32_t m_state;
  Media::IPlayer* m_player;
};

// ---- Requests between engine parts

class IViewerEvent_TextEditorActivate : public IViewerEvent {
 public:
  // Null when the editor closed.
  virtual ITextEditorView* GetEditor() = 0;

 protected:
  ~IViewerEvent_TextEditorActivate() = default;
};

class CEvent_TextEditorActivate final : public CViewerEvent<IViewerEvent_TextEditorActivate> {
 public:
  // Null is a valid argument with a meaning of its own, so a receiver must test GetEditor before
  // using the result.
  explicit CEvent_TextEditorActivate(ITextEditorView* editor)
      : CViewerEvent(viewer_event_text_editor_activate), m_editor(editor) {}
  ITextEditorView* GetEditor() override { return m_editor; }

 private:
  ITextEditorView* m_editor;
};

class IViewerEvent_Navigate : public IViewerCancelableEvent {
 public:
  virtual ISmartPtr<IRefObject> GetTarget() = 0;
  // -1 when not given.
  virtual int32_t GetPage() = 0;

 protected:
  ~IViewerEvent_Navigate() = default;
};

class CEvent_Navigate final : public CCancelableViewerEvent<IViewerEvent_Navigate> {
 public:
  // There is no default for the page: a caller that knows just the target passes -1 itself. The
  // target is held until the event is destroyed, so it outlasts the send.
  CEvent_Navigate(IRefObject* target, int32_t page)
      : CCancelableViewerEvent(viewer_event_navigate), m_target(target), m_page(page) {}
  ISmartPtr<IRefObject> GetTarget() override { return m_target; }
  int32_t GetPage() override { return m_page; }

 private:
  ISmartPtr<IRefObject> m_target;
  int32_t m_page;
};

class IViewerEvent_MediaPlayerActivate : public IViewerEvent {
 public:
  virtual Media::IPlayer* GetPlayer() = 0;
  virtual bool IsActivate() = 0;

 protected:
  ~IViewerEvent_MediaPlayerActivate() = default;
};

class CEvent_MediaPlayerActivate final : public CViewerEvent<IViewerEvent_MediaPlayerActivate> {
 public:
  // One class covers both directions, with activate false for giving the player up. The canceled
  // bit is out of reach through the event's own interface but can still be set and read through
  // EventCancel.
  CEvent_MediaPlayerActivate(Media::IPlayer* player, bool activate)
      : CViewerEvent(viewer_event_media_activate), m_player(player), m_activate(activate) {}
  Media::IPlayer* GetPlayer() override { return m_player; }
  bool IsActivate() override { return m_activate; }

 private:
  Media::IPlayer* m_player;
  bool m_activate;
};

// Carries an answer back as well as a question: a receiver calls SetRegion during the send, and
// the raiser then collects the result from the concrete event with TakeRegion.
class IViewerEvent_ObjectRegion : public IViewerEvent {
 public:
  virtual IRefObject* GetQuery() = 0;
  virtual int32_t GetPage() = 0;
  virtual void SetRegion(IRefObject* region) = 0;

 protected:
  ~IViewerEvent_ObjectRegion() = default;
};

class CViewerEvent_ObjectRegion final : public CViewerEvent<IViewerEvent_ObjectRegion> {
 public:
  CViewerEvent_ObjectRegion(IRefObject* query, int32_t page)
      : CViewerEvent(viewer_event_object_region), m_page(page), m_query(query) {}
  IRefObject* GetQuery() override { return m_query; }
  int32_t GetPage() override { return m_page; }
  // A second call replaces the first answer, so the last receiver to answer wins.
  void SetRegion(IRefObject* region) override { m_region = ISmartPtr<IRefObject>(region); }
  // The answer, with a reference for the caller.
  ISmartPtr<IRefObject> TakeRegion() { return std::move(m_region); }

 private:
  int32_t m_page;
  // Stays empty when no receiver answered. TakeRegion moves it out of the event, so call that once
  // and keep the result.
  ISmartPtr<IRefObject> m_region;
  // Borrowed for the send, unlike m_region, which the event holds until it is taken.
  IRefObject* m_query;
};

}  // namespace Viewer
}  // namespace TQ
