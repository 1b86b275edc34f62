/*
 * Routes each viewer event argument to the one typed event that its kind stands for, and drops the
 * handlers on close and destruction. The kind picks the event; PDF events are split further by
 * their code, and tool activities by the tool's mode while typed tool events are on. Arguments are
 * cast to the class the event promises before the raise, so a mismatch throws before a handler
 * runs. Raising works on a copy of the handlers, while closing swaps the sources out under the
 * lock that adding and removing take.
 */
#include "engine/winrt/viewer/pdf_orvane_control_events.h"

#include "engine/viewer/viewer_event.h"
#include "engine/winrt/viewer/viewer_event_args.h"
#include "tq/uwp/viewer/i_tool_state.h"
#include "tq/uwp/viewer/i_viewer_event.h"
#include "tq/uwp/viewer/i_viewer_event_pdf.h"
#include "tq/uwp/viewer/pdf_orvane_control_events.h"
#include "tq/uwp/viewer/viewer_event_doc.h"
#include "tq/uwp/viewer/viewer_event_doc_activity.h"
#include "tq/uwp/viewer/viewer_event_keyboard_activity.h"
#include "tq/uwp/viewer/viewer_event_link.h"
#include "tq/uwp/viewer/viewer_event_media_player.h"
#include "tq/uwp/viewer/viewer_event_mouse_activity.h"
#include "tq/uwp/viewer/viewer_event_page.h"
#include "tq/uwp/viewer/viewer_event_pdf_annot.h"
#include "tq/uwp/viewer/viewer_event_popup_activity.h"
#include "tq/uwp/viewer/viewer_event_scroll_canvas.h"
#include "tq/uwp/viewer/viewer_event_set_active_page.h"
#include "tq/uwp/viewer/viewer_event_text_editor.h"
#include "tq/uwp/viewer/viewer_event_tool_activity.h"
#include "tq/uwp/viewer/viewer_event_undo.h"
#include "tq/uwp/viewer/viewer_event_xps_link.h"

namespace TQ::UWP::Viewer {

namespace E = TQ::Viewer;
using Platform::CRuntimePtr;
using Platform::IRuntimeObject;

namespace {

// What a failed query of an argument object for the class its kind calls for raises.
constexpr Platform::HResult kInvalidCast = static_cast<Platform::HResult>(0x80004002u);

// The result is borrowed from args and adds no reference. The cast works across the argument's
// interfaces, so one object can be asked first for a general face and then for a narrower class.
template <class T>
T* As(IViewerEvent* args) {
  T* typed = dynamic_cast<T*>(args);
  if (!typed) Platform::ThrowRuntimeError(kInvalidCast);
  return typed;
}

// The PDF event codes of annotations: the single bits 12 to 21.
bool IsAnnotEventCode(int32_t code) {
  const auto bits = static_cast<uint32_t>(code);
  // The last test clears the lowest set bit, so it gives zero only for a single bit: 0x3000 &
  // 0x2FFF leaves 0x2000 and is refused, while 0x1000 & 0x0FFF leaves 0 and passes. Zero would
  // pass that test too, but the lower bound has already excluded it.
  return bits >= 0x1000u && bits <= 0x200000u && (bits & (bits - 1)) == 0;
}

// The mode of the activity's tool, read from its tool state (0 when the event names none).
uint32_t ToolModeOf(ViewerEvent_ToolActivity* activity) {
  CRuntimePtr<IToolState> tool = activity->GetActiveTool();
  return tool ? static_cast<uint32_t>(tool->GetMode()) : 0u;
}

// The activity's tool as the class of its mode: the activity wraps its tool in that class.
CRuntimePtr<IRuntimeObject> ToolOfMode(ViewerEvent_ToolActivity* activity, uint32_t /*mode*/) {
  CRuntimePtr<IToolState> tool = activity->GetActiveTool();
  return CRuntimePtr<IRuntimeObject>(dynamic_cast<IRuntimeObject*>(tool.Get()));
}

// The comma fold runs left to right, so with 38 sources the indices go 37, 36, down to 0. The
// sequence must have the length kEventCount, not the tuple's size: the closing int has no clear().
template <class Sources, size_t... I>
void ClearFromLast(Sources& sources, std::index_sequence<I...>) {
  constexpr size_t kLast = sizeof...(I) - 1;
  (std::get<kLast - I>(sources).clear(), ...);
}

}  // namespace

void DispatchViewerEvent(PDFOrvaneControlEvents* events, IViewerEvent* args) {
  if (!events || !args) return;
  events->GetImplementation()->Dispatch(args);
}

namespace Impl {

CPDFOrvaneControlEvents::~CPDFOrvaneControlEvents() {
  // Cleared by hand because the standard leaves the order in which a tuple destroys its elements
  // open.
  ClearFromLast(m_sources, std::make_index_sequence<kEventCount>());
}

void CPDFOrvaneControlEvents::OnClose() {
  Sources gone;
  {
    std::unique_lock<std::shared_mutex> lock(m_lock);
    // Only the swap happens under the lock. Destroying a handler may run application code, and if
    // that came back to remove a handler while the lock was held, it would block on a mutex that
    // is not recursive.
    gone.swap(m_sources);
    // Reset together with the swap, so the count matches the sources whenever the lock is free. A
    // later Remove with an old token finds no entry and so does not take the count below zero.
    m_handlerCount.store(0, std::memory_order_release);
  }
  ClearFromLast(gone, std::make_index_sequence<kEventCount>());
}

// The casts are made whether or not the event has handlers, so an argument of the wrong class
// throws even when nobody listens. A kind without a case raises nothing.
void CPDFOrvaneControlEvents::Dispatch(IViewerEvent* args) {
  switch (static_cast<uint32_t>(args->GetKind())) {
    case E::viewer_event_doc_attach:
      return Raise<kEAttachDoc>(As<ViewerEvent_Doc>(args));
    case E::viewer_event_doc_detach:
      return Raise<kEDetachDoc>(As<ViewerEvent_Doc>(args));
    case E::viewer_event_doc_activity:
      return Raise<kEDocActivity>(As<ViewerEvent_DocActivity>(args));
    case E::viewer_event_invalidate:
      return Raise<kEInvalidate>(args);
    case E::viewer_event_active_page:
      return Raise<kEChangedActPage>(As<ViewerEvent_Page>(args));
    case E::viewer_event_page_visibility:
      return Raise<kEChangedPageVisibility>(As<ViewerEvent_Page>(args));
    case E::viewer_event_layout:
      return Raise<kEChangedLayout>(args);
    case E::viewer_event_view:
      return Raise<kEScrolledCanvas>(args);
    case E::viewer_event_config_changed:
      return Raise<kEChangedConfig>(args);
    case E::viewer_event_focus_changed:
      return Raise<kEChangedMarking>(args);
    case E::viewer_event_thumbs_invalidate:
      return Raise<kEChangedThumbMarking>(args);
    case E::viewer_event_pdf: {
      IViewerEvent_PDF* pdf = As<IViewerEvent_PDF>(args);
      // The code decides before the narrower cast is tried: a PDF event with an annotation code
      // must be a ViewerEvent_PDF_Annot, and it does not reach EPDFEvent as well.
      if (IsAnnotEventCode(pdf->GetEventCode()))
        return Raise<kEPDFAnnotEvent>(As<ViewerEvent_PDF_Annot>(args));
      return Raise<kEPDFEvent>(pdf);
    }
    case E::viewer_event_xps_link:
      return Raise<kEXPSLinkEvent>(As<ViewerEvent_XPS_Link>(args));
    case E::viewer_event_popup:
      return Raise<kEPopupEvent>(As<ViewerEvent_PopupActivity>(args));
    case E::viewer_event_link:
      return Raise<kELinkEvent>(As<ViewerEvent_Link>(args));
    case E::viewer_event_undo:
      return Raise<kEUndoEvent>(As<ViewerEvent_Undo>(args));
    case E::viewer_event_set_active_page:
      return Raise<kEChangeActPage>(As<ViewerEvent_SetActivePage>(args));
    case E::viewer_event_scroll_canvas:
      return Raise<kEScrollCanvas>(As<ViewerEvent_ScrollCanvas>(args));
    case E::viewer_event_mouse:
      return Raise<kEMouse>(As<ViewerEvent_MouseActivity>(args));
    case E::viewer_event_keyboard:
      return Raise<kEKeyboard>(As<ViewerEvent_KeyboardActivity>(args));
    case E::viewer_event_tool: {
      ViewerEvent_ToolActivity* activity = As<ViewerEvent_ToolActivity>(args);
      // Read at each activity: the application may switch it at any time.
      if (!GetTypedToolEvents()) return Raise<kETool>(activity);
      return RaiseTool(ToolModeOf(activity), activity);
    }
    case E::viewer_event_text_editor:
      return Raise<kETextEditorEvent>(As<ViewerEvent_TextEditor>(args));
    case E::viewer_event_media_player:
      return Raise<kEMediaPlayerEvent>(As<ViewerEvent_MediaPlayer>(args));
    default:
      return;
  }
}

void CPDFOrvaneControlEvents::RaiseTool(uint32_t mode, ViewerEvent_ToolActivity* activity) {
  switch (mode) {
// Each row of the tool table becomes one case, so mode 66 raises EToolInk. The local tool
// reference keeps the object alive until the last handler has returned, as the handlers get only a
// plain pointer.
#define TQ_CASE(name, toolMode)                                    \
  case toolMode: {                                                 \
    CRuntimePtr<IRuntimeObject> tool = ToolOfMode(activity, mode); \
    return Raise<k##name>(activity, tool.Get());                   \
  }
    TQ_TYPED_TOOL_EVENTS(TQ_CASE)
#undef TQ_CASE
    default:
      // None, custom and measure tools have no event of their own.
      return;
  }
}

}  // namespace Impl
}  // namespace TQ::UWP::Viewer
