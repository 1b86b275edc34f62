/*
 * Creates, edits, moves and resizes one FreeText annotation, with or without a callout line.
 * OnPress decides between the callout grips, the frame's grips, the text control and a new
 * annotation; OnMove changes just the tool's own state or feeds the control, and the release
 * functions write geometry inside an undo step. For a new annotation the tool reports
 * tool_free_text_needs_annot and the host answers by calling SetAnnot from its handler. Afterwards
 * the host may refuse the change, which takes the step back. Pointer positions are kept in page
 * space, annotation geometry in user space. DrawOverlay seats the tracker and stores the callout
 * grips, which the next press tests.
 */
#include "engine/viewer/tools/tool_free_text.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/drawing_context.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/free_text.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/viewer/controls/control_free_text.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/pdf_live_layer.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {
namespace {

// Page units between a callout's press and the release that places it.
constexpr double kCalloutReach = 25;
// Page units, for text that reads along the page's x axis; ReleasePendingCallout swaps the two for
// text turned by 90 or 270 degrees.
constexpr double kCalloutBoxWidth = 100;
constexpr double kCalloutBoxHeight = 25;

tq_point Mapped(const tq_matrix& m, tq_point p) {
  m.TransformPoint(p);
  return p;
}

// A negative amount shrinks the rectangle, which the callers use to step between the text box and
// the middle of its border.
tq_rect Grown(tq_rect r, double by) {
  r.Inflate(by, by);
  return r;
}

void Extend(tq_rect& r, const tq_point& p) { r.Extend(&p, 1); }

// The middle of the side of `box` that `p` faces, and the outward direction of that side.
tq_point FacingSide(const tq_rect& box, const tq_point& p, tq_point& outward) {
  const tq_point c = box.Center();
  const double dx = (p.x - c.x) / std::max(box.width, 1e-9), dy = (p.y - c.y) / std::max(box.height, 1e-9);
  // The offsets are measured in box sizes, so a flat box is judged by its shape. For a 100 by 25
  // box centred at (0, 0) and p = (40, 20) they are 0.4 and 0.8, and the result is (0, 12.5) with
  // outward (0, 1). A tie goes to the left or right side, and a point at the centre gets the right
  // one.
  if (std::fabs(dx) >= std::fabs(dy)) {
    outward = {dx < 0 ? -1.0 : 1.0, 0};
    return {dx < 0 ? box.x : box.Right(), c.y};
  }
  outward = {0, dy < 0 ? -1.0 : 1.0};
  return {c.x, dy < 0 ? box.y : box.Bottom()};
}

// Keeps infinities and NaN, which a drag through a degenerate matrix could produce, out of the
// annotation.
bool Finite(const tq_rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

CToolFreeText::CToolFreeText(IViewerCanvasEx* canvas, IViewerConfig* settings,
                             IViewerDocController* controller)
    : CToolState(canvas, settings, tool_mode_free_text), m_controller(controller), m_tracker(false, 3) {
  m_tolerance = settings->GetTouchMode() ? settings->GetResolution() * 6.0 / 96 : 3;
  m_tracker.SetTolerance(m_tolerance);
  m_tracker.SetFlags(3);
  m_document = GetControllerPDFDocument(controller);
  Reset();
}

CToolFreeText::~CToolFreeText() {
  // The control is reference counted and may outlive the tool, while its sink is a plain pointer
  // to it.
  if (m_control) m_control->SetChangeSink(nullptr);
}

PDF::IFreeTextEx* CToolFreeText::FreeText() const { return dynamic_cast<PDF::IFreeTextEx*>(m_annot.Get()); }

double CToolFreeText::BorderWidth() const {
  PDF::IFreeTextEx* text = FreeText();
  const double w = text ? text->GetBorderWidth() : 0;
  // A missing, negative or non-finite width counts as 0 and a huge one is capped at 1000, because
  // all the geometry below is grown by it.
  return std::isfinite(w) && w > 0 ? std::min(w, 1000.0) : 0;
}

double CToolFreeText::Tolerance(uint32_t flags) const {
  const bool touch = m_settings->GetTouchMode() || (flags & PointerDeviceTouch) != 0;
  return touch ? m_settings->GetResolution() * 6.0 / 96 : 3;
}

void CToolFreeText::SetController(IViewerDocController* controller) {
  // Ends the edit first, so that pending text is committed against the old document and reported
  // to the old controller.
  Reset();
  m_controller = controller;
  m_document = GetControllerPDFDocument(controller);
}

void CToolFreeText::SetPage(int32_t page) {
  if (page < 0 || static_cast<uint32_t>(page) >= m_canvas->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  if (!m_document) return;
  // Loaded into a local, so that a page that fails to load leaves the tool on its previous page.
  // OnPress detects this by comparing m_page afterwards.
  AnnotToolPage place;
  if (!place.Load(m_document.Get(), page)) return;
  m_page = page;
  m_place = place;
  m_userBox = m_place.UserBox();
}

tq_matrix CToolFreeText::GetViewMatrix() {
  return m_page < 0 ? tq_matrix() : m_place.UserToView(m_canvas);
}

// The view matrix changes with scrolling and zooming, so this runs before hit tests, new drags and
// draws.
void CToolFreeText::PrepareTracker() {
  m_tracker.SetBounds(m_userBox);
  m_tracker.SetMatrix(GetViewMatrix());
}

void CToolFreeText::Reset() {
  if (m_scroller) m_scroller->Stop();
  // The pending text has to be committed before the page and the drag state are cleared.
  EndEdit();
  m_page = -1;
  m_inControl = m_creating = m_pressed = false;
  m_tracker.CancelDrag();
  m_tracker.SetCreating(false);
  m_tracker.Reset();
  m_calloutDrag = 0;
  m_calloutPending = false;
}

uint32_t CToolFreeText::GetCursor(int32_t x, int32_t y) {
  // A running callout drag wins over everything under the pointer, and the text control wins over
  // the frame around it.
  if (m_calloutDrag) return kCursorCalloutPoint;
  if (m_control && m_control->HitTest(x, y)) return 0;
  return static_cast<uint32_t>(m_tracker.GetCursor(x, y));
}

ITrackerStyle* CToolFreeText::GetTrackerStyle() { return &m_tracker; }
ISmartPtr<PDF::IAnnot> CToolFreeText::GetAnnot() { return m_annot; }
IRichTextEditorEx* CToolFreeText::GetEditor() { return m_control ? m_control->GetEditor() : nullptr; }

// The text as of the last commit made by SyncText or SetFocused, not what is being typed now.
ISmartPtr<IStr> CToolFreeText::GetText() { return CRefString::CreateFromWide(m_text); }

bool CToolFreeText::OnBeforeChange(bool flag) {
  // With the flag set the answer is true without the host being asked.
  if (flag) return true;
  return ReportState(tool_free_text_changing);
}

bool CToolFreeText::ReadCallout() {
  PDF::IFreeTextEx* text = FreeText();
  if (!text) return false;
  ISmartPtr<IStr> intent = text->GetIntent();
  // The intent decides, not the presence of a callout line; an annotation without an intent is a
  // plain text box.
  return intent && GetRefStringText(intent.Get()) == u"FreeTextCallout";
}

void CToolFreeText::SyncText() {
  if (!m_control) return;
  // The control is deactivated even without changes; the undo step is opened only when there is
  // something to commit.
  m_control->SetActive(false, m_canvas->GetEventSink());
  if (!m_control->IsModified()) return;
  m_text = m_control->Editor().Text();
  CAnnotEditStep step(m_canvas->GetUndoStack());
  m_control->Commit(false);
}

// Commits the text, detaches the control and drops the annotation. Without an annotation nothing
// is reported, so repeated calls do no harm.
void CToolFreeText::EndEdit() {
  SyncText();
  if (m_control) {
    m_control->SetChangeSink(nullptr);
    m_control = nullptr;
  }
  if (!m_annot) return;
  if (m_controller) m_controller->SetToolMode(true, this);
  m_canvas->SendCode(viewer_event_redraw);
  // Cleared after the controller and the canvas have been told, so code they call still finds the
  // annotation.
  m_annot = nullptr;
  m_isCallout = false;
}

// Null ends the current selection. Passing the annotation already held reloads its control and
// keeps the editor; another one commits the old text first and gets a new control.
void CToolFreeText::SetAnnot(PDF::IAnnot* annotation) {
  if (annotation) {
    if (m_page < 0 || !IsAnnotOfPage(GetToolPDFPage(m_document.Get(), m_page).Get(), annotation) ||
        annotation->GetSubtype() != PDF::AnnotKindFreeText)
      ThrowEngineError(ErrorInvalidUse);
  }
  if (annotation && m_annot && IsSameAnnot(m_annot.Get(), annotation)) {
    if (m_control) {
      m_isCallout = ReadCallout();
      m_control->Reload(false);
    }
  } else {
    if (m_control) {
      SyncText();
      m_control->SetChangeSink(nullptr);
    }
    m_control = nullptr;
    m_annot.Assign(annotation);
    m_isCallout = false;
    if (annotation) {
      if (auto* maker = dynamic_cast<PDF::IAnnotEx*>(annotation)) {
        try {
          ISmartPtr<IRefObject> control = maker->CreateControl();
          m_control.Assign(dynamic_cast<Controls::CControlFreeText*>(control.Get()));
        } catch (const CException&) {
          // The annotation stays selected without a control: its frame can still be resized, but
          // there is no text editor.
          m_control = nullptr;
        }
      }
      if (m_control) {
        m_control->SetVisible(true);
        m_control->SetActive(true, m_canvas->GetEventSink());
        m_control->SetChangeSink(this);
      }
      m_isCallout = ReadCallout();
    }
  }
  if (m_controller) m_controller->SetToolMode(true, this);
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolFreeText::SetFocused(bool active) {
  if (!m_control || m_control->IsActive() == active) return;
  // The text is committed before the control loses its active state, and an unmodified control
  // costs no undo step.
  if (!active && m_control->IsModified()) {
    m_text = m_control->Editor().Text();
    CAnnotEditStep step(m_canvas->GetUndoStack());
    m_control->Commit(false);
  }
  m_control->SetActive(active, m_canvas->GetEventSink());
  m_canvas->SendCode(viewer_event_redraw);
}

int32_t CToolFreeText::ControlInput(int32_t x, int32_t y, uint32_t flags) {
  if (!m_control) return Controls::ControlResultNone;
  const int32_t answer = m_control->OnPointer(x, y, flags);
  if (answer == Controls::ControlResultRedraw) m_canvas->SendCode(viewer_event_redraw);
  return answer;
}

bool CToolFreeText::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (m_suspended || !m_document) return false;
  // Host handlers and the control's callbacks may release the tool; this reference holds it until
  // the event is done.
  ISmartPtr<ITool> self(this);
  switch (flags & PointerActionMask) {
    case PointerPress:
      return OnPress(x, y, flags);
    case PointerRelease:
      return OnRelease(x, y, flags);
    case PointerDoubleTap:
      // Double taps go straight to the text control and do not touch the frame or a callout.
      return ControlInput(x, y, flags) != Controls::ControlResultNone;
    case PointerMove:
      return OnMove(x, y, flags);
    case PointerWheel:
    case PointerWheelH:
      OnMove(x, y, flags);
      return false;
    case PointerExit:
      return m_pressed ? OnRelease(m_lastX, m_lastY, flags) : false;
    default:
      return false;
  }
}

bool CToolFreeText::OnKey(uint32_t key, uint32_t flags) {
  if (!m_control) return false;
  ISmartPtr<ITool> self(this);
  const int32_t answer = m_control->OnKey(key, flags);
  if (answer == Controls::ControlResultRedraw) m_canvas->SendCode(viewer_event_redraw);
  return answer == Controls::ControlResultHandled || answer == Controls::ControlResultRedraw;
}

// 2 for the tip, 1 for the knee, 0 for neither. The tip is tested first and wins where the grips
// overlap. The grips are in view pixels, as DrawOverlay last placed them. The attach point has no
// grip, since it follows from the knee.
int32_t CToolFreeText::HitCallout(int32_t x, int32_t y) const {
  if (!m_isCallout) return 0;
  if (m_endGrip.Contains(double(x), double(y))) return 2;
  if (m_kneeGrip.Contains(double(x), double(y))) return 1;
  return 0;
}

bool CToolFreeText::OnPress(int32_t x, int32_t y, uint32_t flags) {
  m_lastX = x;
  m_lastY = y;
  tq_point pagePoint;
  const int32_t page = AnnotToolPageAt(m_canvas, x, y, pagePoint);
  if (page < 0) return false;
  // The callout's tip is already placed; this press is swallowed and its release places the box.
  if (m_calloutPending) return true;
  m_tolerance = Tolerance(flags);
  m_tracker.SetTolerance(m_tolerance);
  m_creating = false;
  SetPage(page);
  // SetPage kept the old page because this one did not load.
  if (m_page != page) return false;
  m_inControl = false;
  m_press = m_current = pagePoint;
  if (m_annot) {
    if (const int32_t callout = HitCallout(x, y)) {
      m_pressed = true;
      m_calloutDrag = callout;
      tq_point tip, knee, attach;
      GetCalloutPoints(tip, knee, attach);
      m_dragged = callout == 2 ? tip : knee;
      return true;
    }
    PrepareTracker();
    const uint32_t code = m_tracker.HitTest(x, y);
    // A resize grip starts the drag at once. A move hit waits for the tests below, since the same
    // spot may belong to the text.
    if (code != 0 && code != tracker_hit_move) {
      m_pressed = true;
      if (m_tracker.OnPointer(x, y, flags) == 2) m_canvas->SendCode(viewer_event_redraw);
      // Typed text is committed before the geometry changes, so it gets an undo step apart from
      // the resize.
      if (m_control && m_control->IsActive()) SyncText();
      return true;
    }
    tq_rect box;
    PDF::IFreeTextEx* text = FreeText();
    const bool inside = text && text->GetTextRect(box) && box.Contains(m_place.ToUser(pagePoint));
    // When the control has a text area, the press belongs to the text only if it falls in that
    // area; the rest of the box then drags the frame. Without such an area the whole box counts as
    // text.
    m_inControl =
        m_control && !m_control->GetTextArea().IsEmpty() ? inside && m_control->HitTest(x, y) : inside;
    if (m_inControl) {
      m_pressed = true;
      const int32_t answer = ControlInput(x, y, flags);
      return answer != Controls::ControlResultNone;
    }
    if (!inside) {
      // EndEdit clears m_annot, which lets StartCreate below begin a new annotation with the same
      // press.
      EndEdit();
    } else {
      m_pressed = true;
      if (m_tracker.OnPointer(x, y, flags) == 2) m_canvas->SendCode(viewer_event_redraw);
      if (m_control && m_control->IsActive()) SyncText();
      return true;
    }
  }
  return StartCreate(x, y);
}

bool CToolFreeText::StartCreate(int32_t x, int32_t y) {
  // A true answer means the host refused. The press still counts as handled, but nothing is
  // started.
  if (!m_calloutDrag && !m_tracker.IsDragging() && ReportState(tool_free_text_started)) return true;
  // Tested after the report, because the host's handler may have set an annotation.
  if (!m_allowCreate || m_annot) return true;
  m_creating = true;
  m_pressed = true;
  if (m_calloutMode) {
    // A callout is not dragged out with the tracker: the press fixes the tip, and a release far
    // enough away places the box.
    m_calloutPending = true;
    m_pending = m_press;
    return true;
  }
  PrepareTracker();
  m_tracker.SetCreating(true);
  m_tracker.OnPointer(x, y, PointerPress);
  return true;
}

bool CToolFreeText::OnMove(int32_t x, int32_t y, uint32_t flags) {
  m_lastX = x;
  m_lastY = y;
  if (m_page < 0) return false;
  tq_point point = AnnotToolPagePoint(m_canvas, m_page, x, y);
  // Keeps callout points and previews on the page even when the pointer is beyond its edge.
  m_place.box.ClampPoint(point);
  if (m_calloutDrag) {
    m_current = point;
    // The annotation is not changed yet; GetCalloutPoints puts this point in place of the stored
    // one for drawing and for the release.
    m_dragged = m_place.ToUser(point);
    m_canvas->SendCode(viewer_event_redraw);
    return m_pressed;
  }
  if (m_tracker.IsDragging()) {
    if (m_scroller) {
      if (m_autoScroll) {
        m_scroller->CheckAutoScroll(m_page, x, y, flags);
      } else if (m_viewer && (x < 0 || y < 0 || int64_t{x} > int64_t{m_viewer->GetViewWidth()} ||
                              int64_t{y} > int64_t{m_viewer->GetViewHeight()})) {
        // Without auto-scroll a move outside the view is dropped, and the frame stays at its last
        // position inside.
        return true;
      }
    }
    m_current = point;
    const int32_t answer = m_tracker.OnPointer(x, y, flags);
    if (answer == 2) m_canvas->SendCode(viewer_event_redraw);
    return answer != 0;
  }
  m_current = point;
  if (m_creating) return m_pressed;
  return ControlInput(x, y, flags) != Controls::ControlResultNone;
}

bool CToolFreeText::OnRelease(int32_t x, int32_t y, uint32_t flags) {
  if (m_scroller) m_scroller->Stop();
  if (m_page >= 0) {
    m_current = AnnotToolPagePoint(m_canvas, m_page, x, y);
    m_place.box.ClampPoint(m_current);
  }
  bool handled = false;
  // The order matters: a callout drag leaves the tracker idle, and a creating tracker may be
  // dragging as well, so it is excluded here and handled next.
  if ((m_tracker.IsDragging() || m_calloutDrag) && !m_tracker.IsCreating()) {
    handled = ReleaseDrag();
  } else if (m_tracker.IsCreating()) {
    handled = ReleaseCreate();
  } else if (m_calloutPending) {
    // Returns early because a release near the tip keeps m_pressed set, which the lines below
    // would clear.
    return ReleasePendingCallout();
  } else {
    handled = ControlInput(x, y, flags) != Controls::ControlResultNone;
  }
  if (m_control && !m_control->IsActive()) m_control->SetActive(false, m_canvas->GetEventSink());
  m_pressed = false;
  // Cleared after ReleaseDrag, which needs it to tell a tip or knee drag from a frame drag.
  m_calloutDrag = 0;
  return handled;
}

// Answers in user space with the running drag applied, for both drawing and writing.
void CToolFreeText::GetCalloutPoints(tq_point& tip, tq_point& knee, tq_point& attach) const {
  PDF::IFreeTextEx* text = FreeText();
  tip = knee = attach = tq_point{0, 0};
  if (!text) return;
  text->GetCalloutStart(tip);
  // A missing end falls back to the tip and a missing knee to the end, so the three points are
  // defined even for a callout line without a bend.
  if (!text->GetCalloutEnd(attach)) attach = tip;
  if (!text->GetCalloutKnee(knee)) knee = attach;
  if (m_calloutDrag == 2) tip = m_dragged;
  if (m_calloutDrag == 1) {
    tq_rect box;
    if (text->GetTextRect(box)) {
      const double w = BorderWidth();
      tq_rect inner = box;
      inner.Deflate(w / 2, w / 2);
      tq_point outward;
      // The knee is held on the line leaving the middle of the facing side. With an inner box from
      // (0, 0) to (100, 25) and the pointer at (150, 20), attach is (100, 12.5), the distance 50
      // and the knee (150, 12.5). A pointer inside the box gives distance 0, so the knee does not
      // go inward.
      attach = FacingSide(inner, m_dragged, outward);
      const double distance =
          std::max(0.0, (m_dragged.x - attach.x) * outward.x + (m_dragged.y - attach.y) * outward.y);
      knee = attach + outward * distance;
    }
  }
  // A frame drag carries the whole callout line along, tip included.
  const tq_matrix& drag = m_tracker.GetTransform();
  drag.TransformPoint(tip);
  drag.TransformPoint(knee);
  drag.TransformPoint(attach);
}

tq_rect CToolFreeText::CalloutRect(const tq_rect& box, const tq_point& tip, const tq_point& knee,
                                   const tq_point& attach, double w) const {
  // Leaves ten border widths on every side of the tip: w = 1 and a tip at (50, 50) give 40 to 60
  // in both directions.
  tq_rect rect(tip.x - 10 * w, tip.y - 10 * w, 20 * w, 20 * w);
  rect.Union(box);
  Extend(rect, knee);
  Extend(rect, attach);
  return Grown(rect, w);
}

// False means the geometry was refused; callers then skip the refresh and the report of a finished
// change.
bool CToolFreeText::WriteGeometry(const tq_rect& rect, const tq_rect& textBox, bool callout,
                                  const tq_point& tip, const tq_point& knee, const tq_point& attach) {
  PDF::IFreeTextEx* text = FreeText();
  if (!text || !Finite(rect) || !Finite(textBox)) return false;
  try {
    if (callout) {
      text->SetCallout(rect, textBox, attach, knee, tip);
    } else {
      text->SetRect(rect);
      text->SetTextRect(textBox);
    }
  } catch (const CException&) {
    // Geometry that does not fit (a box outside its rectangle, a degenerate line) is not written.
    return false;
  }
  return true;
}

// The appearance is rebuilt first and the control reloaded after it, also when the rebuild failed.
void CToolFreeText::RefreshControl() {
  if (PDF::IFreeTextEx* text = FreeText()) {
    try {
      text->RebuildAppearance();
    } catch (const CException&) {
      // The annotation keeps its old appearance.
    }
  }
  if (m_control) m_control->Reload(false);
}

// `base` is a multiple of 360 that keeps the sum from going negative, as % keeps the sign: a turn
// of -90 with base 360 gives 270. A view turn of 90 and a page turn of 270 give 0.
int32_t CToolFreeText::Turn(int32_t base) const {
  int32_t pageTurn = 0;
  if (m_document && m_page >= 0)
    if (ISmartPtr<PDF::IPageEx> page = m_document->GetPages()->GetPage(static_cast<uint32_t>(m_page)))
      pageTurn = page->GetRotate();
  return (static_cast<int32_t>(m_canvas->GetRotation()) + pageTurn + base) % 360;
}

void CToolFreeText::SetRotation() {
  const int32_t r = Turn(360);
  // Turns a new annotation's text upright in the current view. For 0 nothing is written, so a
  // rotation the annotation already has stays.
  if (r != 0)
    if (PDF::IFreeTextEx* text = FreeText()) text->SetRotate(r);
}

bool CToolFreeText::ReleaseDrag() {
  // The tracker ends at the last move's position; m_current holds the point of the release.
  if (m_tracker.IsDragging()) m_tracker.OnPointer(m_lastX, m_lastY, PointerRelease);
  // A click without travel changes nothing and must not leave an empty undo step or a report.
  if (std::fabs(m_press.x - m_current.x) < 0.001 && std::fabs(m_press.y - m_current.y) < 0.001) return true;
  PDF::IFreeTextEx* text = FreeText();
  if (!text) return true;
  const double w = BorderWidth();
  tq_rect box;
  if (m_calloutDrag == 0) {
    // The tracker's frame runs along the middle of the border, as DrawOverlay sets it, so half the
    // border width gives the text box back. Another half gives the annotation's rectangle below.
    box = Grown(m_tracker.GetCurrentRect(), w / 2);
  } else if (!text->GetTextRect(box)) {
    return true;
  }
  box.Normalize();
  CAnnotEditStep step(m_canvas->GetUndoStack());
  bool written;
  if (!m_isCallout) {
    written = WriteGeometry(Grown(box, w / 2), box, false, {}, {}, {});
  } else {
    tq_point tip, knee, attach;
    GetCalloutPoints(tip, knee, attach);
    // Clamping has to happen in page space, where the page box is defined; hence the way there and
    // back.
    tq_point kneePage = m_place.ToPage(knee);
    m_place.box.ClampPoint(kneePage);
    knee = m_place.ToUser(kneePage);
    written = WriteGeometry(CalloutRect(box, tip, knee, attach, w), box, true, tip, knee, attach);
  }
  if (written) RefreshControl();
  // Closed before the report, so that a refusal can take back the complete step.
  step.End();
  m_tracker.Reset();
  if (!written) return true;
  if (ReportState(tool_free_text_moved)) {
    step.TakeBack();
    // The control still shows the refused geometry and has to read the restored one.
    if (m_control) m_control->Reload(false);
  }
  if (m_controller) m_controller->SetToolMode(true, this);
  m_canvas->SendCode(viewer_event_redraw);
  return true;
}

bool CToolFreeText::ReleaseCreate() {
  m_tracker.OnPointer(m_lastX, m_lastY, PointerRelease);
  const tq_rect created = m_tracker.GetCreateRect(false);
  m_tracker.SetCreating(false);
  // Starting values for the case that the tracker has no minimum size of its own.
  double minWidth = 12, minHeight = 6;
  m_tracker.GetMinSize(minWidth, minHeight);
  // Both sides must exceed the minimum; equal is too small. Written with a negated comparison so
  // that NaN fails as well.
  if (!(std::fabs(created.width) > minWidth) || !(std::fabs(created.height) > minHeight)) {
    m_creating = false;
    Finish();
    return true;
  }
  // The creation was cancelled meanwhile, by a Reset for example.
  if (!m_creating) return true;
  m_creating = false;
  // The host is expected to make the annotation and pass it to SetAnnot from this report. If it
  // refuses or sets none, nothing is written.
  if (ReportState(tool_free_text_needs_annot) || !m_annot || !FreeText()) return true;
  PDF::IFreeTextEx* text = FreeText();
  const double w = BorderWidth();
  tq_rect grown = created;
  grown.Normalize();
  // The dragged rectangle becomes the middle of the border: with w = 2 the annotation's rectangle
  // is grown by 2 and the text box by 1.
  grown = Grown(grown, w);
  CAnnotEditStep step(m_canvas->GetUndoStack());
  bool written;
  if (!m_isCallout) {
    written = WriteGeometry(grown, Grown(grown, -w / 2), false, {}, {}, {});
  } else {
    const tq_rect box = Grown(grown, -w / 2);
    tq_point tip, knee, attach;
    const bool hasTip = text->GetCalloutStart(tip);
    // An end without a start is not used; both then get default places.
    const bool hasAttach = text->GetCalloutEnd(attach) && hasTip;
    const bool hasKnee = text->GetCalloutKnee(knee);
    // Defaults are laid out in the view, left of the box.
    const tq_matrix view = GetViewMatrix();
    tq_matrix back;
    if (!view.GetInverse(back)) back = tq_matrix();
    tq_rect viewBox = box;
    viewBox.Transform(view);
    // At 96 dpi d is 38.4 pixels: the knee lies 38.4 left of the box, the tip 76.8 left and 38.4
    // towards smaller y, and the line ends at the middle of the left side.
    const double d = 0.4 * m_settings->GetResolution();
    const double cy = viewBox.y + viewBox.height / 2;
    auto fromView = [&](tq_point p) {
      // View to user space, then to the page for clamping and back, so a default point beside a
      // box at the page's edge stays on the page.
      p = Mapped(back, p);
      tq_point onPage = m_place.ToPage(p);
      m_place.box.ClampPoint(onPage);
      return m_place.ToUser(onPage);
    };
    if (!hasTip) tip = fromView({viewBox.x - 2 * d, cy - d});
    if (!hasAttach) attach = fromView({viewBox.x, cy});
    if (!hasKnee) knee = hasAttach ? attach : fromView({viewBox.x - d, cy});
    written = WriteGeometry(CalloutRect(box, tip, knee, attach, w), box, true, tip, knee, attach);
  }
  if (!written) return true;
  // Before RefreshControl, so that the appearance is built with the final rotation, and inside the
  // step, so that undo covers it.
  SetRotation();
  RefreshControl();
  step.End();
  if (ReportState(tool_free_text_created)) step.TakeBack();
  if (m_controller) {
    m_controller->Refresh(false, this);
    m_controller->SetToolMode(true, this);
  }
  m_canvas->SendCode(viewer_event_redraw);
  return true;
}

bool CToolFreeText::ReleasePendingCallout() {
  // Too close to the tip, so the callout stays pending. This allows both one long drag and click,
  // move, click: pressed at (100, 100), a release at (110, 100) waits and a later one at (200,
  // 150) places the box.
  if (m_pending.Distance(m_current) < kCalloutReach) {
    m_pressed = true;
    return true;
  }
  m_calloutPending = false;
  m_creating = false;
  m_pressed = false;
  if (ReportState(tool_free_text_needs_annot) || !m_annot || !FreeText()) return true;
  const double w = BorderWidth();
  // The box is laid out in page space, where the gesture's distances are measured.
  tq_point centre = m_current;
  // A box centred here could cover the tip, so it is moved to 25 units above or below it. With the
  // tip at (100, 100) and a release at (140, 110) the centre becomes (140, 125) and the box spans
  // y from 112.5 to 137.5.
  if (std::fabs(m_current.x - m_pending.x) < 60 && std::fabs(m_current.y - m_pending.y) < 20)
    centre.y = m_pending.y <= m_current.y ? m_pending.y + kCalloutReach : m_pending.y - kCalloutReach;
  const int32_t turn = Turn(720);
  // For a turn of 90 or 270 the box is 25 wide and 100 high on the page, so that it appears wide
  // in the view.
  const bool across = turn % 180 != 0;
  const double bw = across ? kCalloutBoxHeight : kCalloutBoxWidth;
  const double bh = across ? kCalloutBoxWidth : kCalloutBoxHeight;
  tq_rect box(centre.x - bw / 2, centre.y - bh / 2, bw, bh);
  // Moved first to keep its full size where it fits; the intersection then trims a box larger than
  // the page.
  box.MoveInside(m_place.box);
  box.Intersect(m_place.box);
  tq_point outward;
  // In the example above the tip faces the side at y = 112.5, so attach is (140, 112.5) and the
  // knee (140, 87.5).
  const tq_point attachPage = FacingSide(box, m_pending, outward);
  const tq_point kneePage = attachPage + outward * kCalloutReach;
  const tq_point tip = m_place.ToUser(m_pending), knee = m_place.ToUser(kneePage),
                 attach = m_place.ToUser(attachPage);
  tq_rect userBox = box;
  m_place.userInverse.TransformRect(userBox);
  CAnnotEditStep step(m_canvas->GetUndoStack());
  if (!WriteGeometry(CalloutRect(userBox, tip, knee, attach, w), userBox, true, tip, knee, attach))
    return true;
  SetRotation();
  RefreshControl();
  step.End();
  if (ReportState(tool_free_text_created)) step.TakeBack();
  if (m_controller) m_controller->Refresh(false, this);
  m_canvas->SendCode(viewer_event_redraw);
  return true;
}

void CToolFreeText::DrawOverlay(Graphics::IDrawingContext* target) {
  if (m_suspended || !m_document || !target) return;
  if (!target->IsDrawing()) target->BeginDraw();
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  const tq_matrix view = GetViewMatrix();
  if (m_tracker.IsDragging() && m_page >= 0) {
    PrepareTracker();
    m_tracker.Draw(drawing, nullptr, tracker_line_frame);
    // While a rectangle is being dragged out there is no annotation to draw, just the frame.
    if (m_tracker.IsCreating()) return;
  }
  const ColorRecord colour = m_tracker.LineColor(tracker_line_frame);
  const double width = m_tracker.LineWidth(tracker_line_frame);
  const double alpha = m_tracker.LineOpacity(tracker_line_frame);
  const int32_t dash = m_tracker.LineDash(tracker_line_frame);
  if (m_calloutPending && m_page >= 0) {
    // The preview is laid out in page units and mapped afterwards, so it scales with the zoom.
    const tq_matrix pageToView = AnnotToolPageToView(m_canvas, m_page);
    tq_point at = m_current;
    tq_rect box(at.x - kCalloutBoxWidth / 2, at.y - kCalloutBoxHeight / 2, kCalloutBoxWidth,
                kCalloutBoxHeight);
    tq_point outward;
    const tq_point attach = FacingSide(box, m_pending, outward);
    const tq_point knee = attach + outward * kCalloutReach;
    box.Transform(pageToView);
    drawing->DrawRectangle(box, colour, true, width, alpha, dash, nullptr, false);
    drawing->DrawLine(Mapped(pageToView, m_pending), Mapped(pageToView, knee), colour, width, alpha, dash);
    drawing->DrawLine(Mapped(pageToView, knee), Mapped(pageToView, attach), colour, width, alpha, dash);
  }
  if (m_page < 0 || !m_control) return;
  PDF::IFreeTextEx* text = FreeText();
  if (!text) return;
  if (!m_tracker.IsDragging()) {
    int32_t rotation = 0;
    if (!m_creating) {
      // The user space's up direction, seen in the view, gives the control's turn. In an upright
      // view it points to negative y and gives 0; pointing right it gives 90, and a stored
      // rotation of 90 brings that back to 0.
      tq_point up{0, 1};
      view.TransformVector(up);
      rotation = up.x >= 0.0001 ? 90 : up.x <= -0.0001 ? -90 : up.y < 0 ? 0 : 180;
      rotation -= text->GetRotate();
    }
    m_control->SetRotation(rotation);
  }
  // The control is drawn in two passes, this one below the frame and the last one above it; the
  // second is left out during a drag.
  drawing->DrawControl(m_control.Get(), m_settings, view, 0, nullptr, 0);
  const double w = BorderWidth();
  tq_rect box;
  if (!m_tracker.IsDragging() && text->GetTextRect(box)) {
    // The frame is taken from the annotation at each draw outside a drag, so it also follows an
    // undo or a change by the host. During a drag the tracker's own rectangle must not be
    // overwritten.
    m_tracker.Reset();
    box.Normalize();
    PrepareTracker();
    m_tracker.SetRect(Grown(box, -w / 2));
    m_tracker.SetCreating(false);
  }
  if (m_isCallout) {
    tq_point tip, knee, attach;
    GetCalloutPoints(tip, knee, attach);
    tip = Mapped(view, tip);
    knee = Mapped(view, knee);
    attach = Mapped(view, attach);
    drawing->DrawLine(tip, knee, colour, width, alpha, dash);
    drawing->DrawLine(knee, attach, colour, width, alpha, dash);
    // Kept in view pixels for HitCallout, so each draw moves the grips along with scrolling and
    // zooming.
    m_endGrip = m_tracker.GetGripRect(drawing, tip, tracker_hit_none, nullptr, nullptr);
    m_kneeGrip = m_tracker.GetGripRect(drawing, knee, tracker_hit_none, nullptr, nullptr);
  }
  m_tracker.Draw(drawing, nullptr, tracker_line_frame);
  if (!m_tracker.IsDragging()) drawing->DrawControl(m_control.Get(), m_settings, view, 1, nullptr, 0);
}

}  // namespace TQ::Viewer
