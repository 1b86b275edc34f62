/*
 * Lets the user drag out, move and resize the frame of a text box and passes input inside it to a
 * rich text control. OnPress decides who owns a gesture: the control, marked by m_editing, or the
 * tracker; OnMove and OnRelease follow that choice. The finished frame is stored in m_boxRect in
 * page units and reported, while the control itself comes from SetTextObject, which needs a page
 * first. An active control is deactivated with the canvas's event sink before its reference is
 * dropped.
 */
#include "engine/viewer/tools/tool_text_box.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/drawing_context.h"
#include "engine/viewer/tools/annot_tool_page.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/xhtml/richtext/xhtml_text_box.h"

namespace TQ::Viewer {

CToolTextBox::CToolTextBox(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller)
    : CToolState(canvas, settings, tool_mode_text_box), m_controller(controller), m_tracker(true, 3) {
  m_tracker.SetFlags(3);
  m_tracker.SetTolerance(m_tolerance);
}

CToolTextBox::~CToolTextBox() {
  if (m_control && m_control->IsActive()) m_control->SetActive(false, m_canvas->GetEventSink());
}

// Before a page is set there is nothing to map, so a default matrix is returned.
tq_matrix CToolTextBox::PageMatrix() const {
  return m_page < 0 ? tq_matrix() : AnnotToolPageToView(m_canvas, m_page);
}

// Scrolling and zooming change the page's place in the view, so this has to run before the tracker
// is hit-tested or drawn.
void CToolTextBox::PrepareTracker() {
  m_tracker.SetBounds(m_pageBox);
  m_tracker.SetMatrix(PageMatrix());
}

void CToolTextBox::SetPage(int32_t page) {
  if (page < 0 || static_cast<uint32_t>(page) >= m_canvas->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  m_page = page;
  double width = 0, height = 0;
  m_canvas->GetPageSize(page, width, height);
  m_pageBox = tq_rect{0, 0, width, height};
}

// The control is deactivated while the tool still holds it; once the pointer is cleared it could
// no longer be told.
void CToolTextBox::Detach() {
  if (m_control && m_control->IsActive()) m_control->SetActive(false, m_canvas->GetEventSink());
  m_control = nullptr;
  m_textObject = nullptr;
}

void CToolTextBox::Reset() {
  if (m_scroller) m_scroller->Stop();
  Detach();
  m_page = -1;
  m_pressed = m_editing = false;
  m_tracker.CancelDrag();
  m_tracker.SetCreating(false);
  m_tracker.Reset();
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolTextBox::SetController(IViewerDocController* controller) {
  Reset();
  m_controller = controller;
}

uint32_t CToolTextBox::GetCursor(int32_t x, int32_t y) {
  return static_cast<uint32_t>(m_tracker.GetCursor(x, y));
}

void CToolTextBox::SetTextEditable(bool editable) {
  if (editable == m_textEditable) return;
  // Kept even without a control; SetTextObject applies it to the next one.
  m_textEditable = editable;
  if (m_control) m_control->SetReadOnly(!editable);
}

void CToolTextBox::SetTextWordWrap(bool wrap) {
  if (wrap == m_wordWrap) return;
  m_wordWrap = wrap;
  if (m_control) m_control->SetWordWrap(wrap);
}

ISmartPtr<XHTML::ITextBoxEx> CToolTextBox::GetTextObject() { return m_textObject; }

IRichTextEditorEx* CToolTextBox::GetTextEditor() { return m_control ? m_control->GetEditor() : nullptr; }

void CToolTextBox::SetTextObject(XHTML::ITextBoxEx* box) {
  if (m_page < 0) ThrowEngineError(ErrorInvalidUse);
  // The former control leaves in the same way as in Detach. With a null box the work ends there
  // and the tool has no control.
  if (m_control && m_control->IsActive()) m_control->SetActive(false, m_canvas->GetEventSink());
  m_control = nullptr;
  m_textObject.Assign(box);
  if (box) {
    ISmartPtr<Controls::IControl> control = box->CreateControl();
    // A box whose control is of another type stays as the text object but gets no input and is not
    // drawn.
    m_control.Assign(dynamic_cast<Controls::IControlRichTextBox*>(control.Get()));
    if (m_control) {
      m_control->SetVisible(true);
      // Frame and view are set before activation, so that the control becomes active with its
      // place already known.
      m_control->SetBoxRect(m_boxRect);
      const tq_rect area{0, 0, double(m_viewer ? m_viewer->GetViewWidth() : 0),
                         double(m_viewer ? m_viewer->GetViewHeight() : 0)};
      m_control->SetView(PageMatrix(), area, m_settings->GetResolution(), nullptr);
      m_control->SetActive(true, m_canvas->GetEventSink());
      if (!m_textEditable) m_control->SetReadOnly(true);
      m_control->SetWordWrap(m_wordWrap);
    }
  }
  m_canvas->SendCode(viewer_event_redraw);
}

// The rectangle is cut to the page, so the page should be set first. The control gets it with the
// next DrawOverlay.
void CToolTextBox::SetBoxRect(const tq_rect& rect) {
  tq_rect box = rect;
  box.Normalize();
  box.Intersect(m_pageBox);
  m_boxRect = box;
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolTextBox::Redraw() { m_canvas->SendCode(viewer_event_redraw); }

void CToolTextBox::SetFocused(bool active) {
  // Asking for the present state does nothing, so the control is not activated twice in a row.
  if (!m_control || m_control->IsActive() == active) return;
  m_control->SetActive(active, m_canvas->GetEventSink());
  m_canvas->SendCode(viewer_event_redraw);
}

// A redraw request also counts as handled; the other answers leave the event to the caller.
bool CToolTextBox::ControlAnswer(int32_t answer) {
  if (answer == Controls::ControlResultRedraw) {
    m_canvas->SendCode(viewer_event_redraw);
    return true;
  }
  return answer == Controls::ControlResultHandled;
}

bool CToolTextBox::OnKey(uint32_t key, uint32_t flags) {
  if (!m_control) return false;
  ISmartPtr<ITool> self(this);
  return ControlAnswer(m_control->OnKey(key, flags));
}

bool CToolTextBox::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (m_suspended) return false;
  ISmartPtr<ITool> self(this);
  switch (flags & PointerActionMask) {
    case PointerPress:
      return OnPress(x, y, flags);
    case PointerRelease:
      return OnRelease(x, y, flags);
    case PointerDoubleTap:
      return m_control ? ControlAnswer(m_control->OnPointer(x, y, flags)) : false;
    case PointerMove:
      return OnMove(x, y, flags);
    case PointerWheel:
    case PointerWheelH:
      OnMove(x, y, flags);
      return false;
    case PointerExit:
    case PointerReportOnly:
      // When the pointer leaves, the running gesture is finished as a release at the last known
      // position; without one there is nothing to end.
      return m_pressed || m_tracker.IsDragging() ? OnRelease(m_lastX, m_lastY, PointerRelease) : false;
    default:
      return false;
  }
}

bool CToolTextBox::OnPress(int32_t x, int32_t y, uint32_t flags) {
  m_lastX = x;
  m_lastY = y;
  const bool touch = m_settings->GetTouchMode() || (flags & PointerDeviceTouch) != 0;
  // At resolution 192 a finger gets 192 * 6 / 96 = 12 pixels of tolerance, at 96 it gets 6; other
  // input gets 3.
  m_tolerance = touch ? m_settings->GetResolution() * 6.0 / 96 : 3;
  m_tracker.SetTolerance(m_tolerance);
  tq_point point{0, 0};
  const int32_t page = AnnotToolPageAt(m_canvas, x, y, point);
  if (page < 0) return false;
  m_start = m_current = point;
  const bool samePage = page == m_page;
  if (samePage) PrepareTracker();
  // The frame belongs to m_page, so a press on another page counts as outside even where the
  // positions would match.
  const int32_t cursor = samePage ? m_tracker.GetCursor(x, y) : tracker_cursor_outside;
  // The control takes the gesture only inside the frame and where it reports a hit itself; handles
  // and edges stay with the tracker.
  m_editing = cursor == tracker_cursor_move && m_control && m_control->HitTest(x, y);
  if (m_editing) {
    m_pressed = true;
    return ControlAnswer(m_control->OnPointer(x, y, flags));
  }
  const bool offFrame = cursor == tracker_cursor_outside;
  // With a text box open, a press beside it is only reported and starts no new frame.
  if (offFrame && m_control) {
    ReportState(tool_text_box_clicked_away);
    return true;
  }
  // A handler can refuse the new frame here, before page or tracker change.
  if (offFrame && ReportState(tool_text_box_started)) return true;
  if (!samePage) SetPage(page);
  PrepareTracker();
  // A new rectangle starts only off the frame; on it, the tracker moves or resizes the present
  // one.
  m_tracker.SetCreating(m_createByDrag && offFrame);
  m_tracker.OnPointer(x, y, flags);
  m_pressed = true;
  return true;
}

bool CToolTextBox::OnMove(int32_t x, int32_t y, uint32_t flags) {
  m_lastX = x;
  m_lastY = y;
  if (m_page < 0) return false;
  m_current = AnnotToolPagePoint(m_canvas, m_page, x, y);
  if (m_tracker.IsDragging()) {
    if (m_scroller) {
      if (m_autoScroll) {
        m_scroller->CheckAutoScroll(m_page, x, y, flags);
      } else if (m_viewer && (x < 0 || y < 0 || int64_t{x} > int64_t{m_viewer->GetViewWidth()} ||
                              int64_t{y} > int64_t{m_viewer->GetViewHeight()})) {
        return true;
      }
    }
    const int32_t answer = m_tracker.OnPointer(x, y, flags);
    if (answer == 2) m_canvas->SendCode(viewer_event_redraw);
    // 0 from the tracker means that the move was not used; 2 also asks for a redraw.
    return answer != 0;
  }
  if (m_editing && m_control) return ControlAnswer(m_control->OnPointer(x, y, flags));
  return false;
}

bool CToolTextBox::OnRelease(int32_t x, int32_t y, uint32_t flags) {
  if (m_scroller) m_scroller->Stop();
  if (!m_tracker.IsDragging()) {
    bool handled = false;
    // The control saw the press, so it must also see the release.
    if (m_editing && m_control) handled = ControlAnswer(m_control->OnPointer(x, y, PointerRelease));
    m_pressed = m_editing = false;
    m_tracker.SetCreating(false);
    return handled;
  }
  if (m_page >= 0) m_current = AnnotToolPagePoint(m_canvas, m_page, x, y);
  if (m_tracker.OnPointer(x, y, PointerRelease | (flags & PointerModifierMask)) == 2)
    m_canvas->SendCode(viewer_event_redraw);
  if (!m_tracker.IsCreating()) {
    // After a move or resize the tracker's rectangle becomes the box, stored before the report so
    // that a handler reads the new one.
    m_boxRect = m_tracker.GetCurrentRect();
    ReportState(tool_text_box_changed);
  } else {
    double minWidth = 12, minHeight = 6;
    m_tracker.GetMinSize(minWidth, minHeight);
    // Both sides must exceed the minimum. If it stays at 12 x 6, a drag of 20 x 5 creates nothing
    // and finishes the tool.
    const bool large =
        std::fabs(m_current.x - m_start.x) > minWidth && std::fabs(m_current.y - m_start.y) > minHeight;
    if (large && m_createByDrag) {
      tq_rect created = m_tracker.GetCreateRect(false);
      created.Normalize();
      m_boxRect = created;
      ReportState(tool_text_box_created);
    } else {
      ReportState(kToolStateFinished);
    }
  }
  m_canvas->SendCode(viewer_event_redraw);
  m_pressed = m_editing = false;
  // Cleared only now, as the branch above depends on IsCreating.
  m_tracker.SetCreating(false);
  return true;
}

void CToolTextBox::DrawOverlay(Graphics::IDrawingContext* target) {
  if (m_suspended || !target) return;
  if (!target->IsDrawing()) target->BeginDraw();
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  const bool dragging = m_tracker.IsDragging();
  if (dragging && m_page >= 0) {
    PrepareTracker();
    // While a frame is being drawn out, only the frame appears and the control is left out.
    if (m_tracker.IsCreating()) {
      m_tracker.Draw(drawing, nullptr, tracker_line_frame);
      return;
    }
  } else {
    m_tracker.Reset();
    m_tracker.SetRect(m_boxRect);
  }
  if (m_page < 0 || !m_control) return;
  const tq_matrix view = PageMatrix();
  // The control follows the frame during a drag, while m_boxRect keeps the old place until the
  // release.
  m_control->SetBoxRect(dragging ? m_tracker.GetCurrentRect() : m_boxRect);
  drawing->DrawControl(m_control.Get(), m_settings, view, m_control->IsActive() ? 1 : 0, nullptr, 0);
  if (!dragging) PrepareTracker();
  m_tracker.Draw(drawing, nullptr, tracker_line_frame);
}

}  // namespace TQ::Viewer
