/*
 * Lets the user draw one crop rectangle on one page and then adjust it by the tracker's grips. A
 * press takes the page or grabs the existing frame, moves go to the tracker, and the release
 * copies the tracker's rectangle into m_crop or refuses it and resets. Between drags m_crop leads
 * and DrawOverlay loads it into the tracker, so a press is tested against the frame last drawn;
 * during a drag the tracker leads. m_page is -1 until a press or SetPage takes a page, and a new
 * rectangle can be started only in that state.
 */
#include "engine/viewer/tools/tool_cropper.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/graphics/drawing_context.h"
#include "engine/viewer/tools/annot_tool_page.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

namespace {

// Side locks with every side free, and the move area.
constexpr uint32_t kCropperAllowed = 0x1F000;
constexpr uint32_t kCropperFlags = 0xF001;
// A new rectangle needs this many view pixels of travel in x or y.
constexpr double kMinCreateTravel = 5;

}  // namespace

int32_t CAreaToolInput::PageAt(IViewerCanvasEx* canvas, int32_t x, int32_t y, tq_point& pagePoint) {
  return AnnotToolPageAt(canvas, x, y, pagePoint);
}

double CAreaToolInput::Tolerance(IViewerConfig* settings, uint32_t flags) {
  const bool touch = settings->GetTouchMode() || (flags & PointerDeviceTouch) != 0;
  // Six pixels at 96 dpi, scaled with the resolution: at 192 dpi touch gets 12 pixels, while other
  // input keeps 3 at every resolution.
  return touch ? settings->GetResolution() * 6.0 / 96.0 : 3.0;
}

tq_matrix CAreaToolInput::PageToView(IViewerCanvasEx* canvas, int32_t page) {
  return AnnotToolPageToView(canvas, page);
}

bool CAreaToolInput::ScrollOrKeep(IAutoScroller* scroller, IViewer* viewer, bool autoScroll, int32_t page,
                                  int32_t x, int32_t y, uint32_t flags) {
  if (!scroller || page < 0) return true;
  if (autoScroll) {
    scroller->CheckAutoScroll(page, x, y, flags);
    return true;
  }
  // The far edges count as inside: in a view 800 wide, x = 800 passes and x = 801 is dropped.
  return !(viewer && (x < 0 || y < 0 || int64_t{x} > int64_t{viewer->GetViewWidth()} ||
                      int64_t{y} > int64_t{viewer->GetViewHeight()}));
}

CToolCropper::CToolCropper(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController*)
    : CToolState(canvas, settings, tool_mode_cropper), m_tracker(true, kCropperAllowed) {
  m_tracker.SetFlags(kCropperFlags);
}

void CToolCropper::SetPage(int32_t page) {
  if (page < 0 || static_cast<uint32_t>(page) >= m_canvas->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  TakePage(page);
  ReportState(tool_area_pressed);
  m_canvas->SendCode(viewer_event_redraw);
}

// Taking the page already held keeps the crop; another page sets the crop to the whole page before
// the host hears of it.
void CToolCropper::TakePage(int32_t page) {
  if (page == m_page) return;
  m_page = page;
  double width = 0, height = 0;
  m_canvas->GetPageSize(page, width, height);
  m_pageBox = {0, 0, width, height};
  m_crop = m_pageBox;
  ReportState(tool_area_page_set);
}

void CToolCropper::Reset() {
  if (m_scroller) m_scroller->Stop();
  m_page = -1;
  m_pressed = false;
  m_crop = {0, 0, 0, 0};
  m_tracker.CancelDrag();
  m_tracker.Reset();
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolCropper::SetController(IViewerDocController*) { Reset(); }

uint32_t CToolCropper::GetCursor(int32_t x, int32_t y) {
  return static_cast<uint32_t>(m_tracker.GetCursor(x, y));
}

void CToolCropper::SetCropRect(const tq_rect& rect) {
  if (m_page < 0) ThrowEngineError(ErrorOutOfRange);
  tq_rect clipped = rect;
  // Negative sides are turned round before clipping. No redraw is sent here, so the new value
  // shows at the next overlay draw.
  clipped.Normalize();
  clipped.Intersect(m_pageBox);
  m_crop = clipped;
}

bool CToolCropper::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (m_suspended) return false;
  // ReportState runs host code that may let go of the tool; this reference keeps it alive until
  // the event is done.
  ISmartPtr<ITool> self(this);
  switch (flags & PointerActionMask) {
    case PointerPress:
      return OnPress(x, y, flags);
    case PointerRelease:
      return OnRelease(x, y, flags);
    case PointerMove:
      return OnMove(x, y, flags);
    case PointerWheel:
    case PointerWheelH:
      OnMove(x, y, flags);
      return false;
    case PointerExit:
      if (!m_pressed) return false;
      // The pointer has left, so the drag ends at the last position recorded while it was inside.
      return OnRelease(m_lastX, m_lastY, flags);
    default:
      return false;
  }
}

bool CToolCropper::OnPress(int32_t x, int32_t y, uint32_t flags) {
  m_tracker.SetTolerance(CAreaToolInput::Tolerance(m_settings, flags));
  m_lastX = x;
  m_lastY = y;
  tq_point point;
  const int32_t page = CAreaToolInput::PageAt(m_canvas, x, y, point);
  if (m_page >= 0 && m_tracker.HitTest(x, y) != 0) {
    m_tracker.SetCreating(false);
  } else if (m_page < 0 && page >= 0) {
    m_start = {double(x), double(y)};
    TakePage(page);
    m_tracker.SetBounds(m_pageBox);
    m_tracker.SetMatrix(CAreaToolInput::PageToView(m_canvas, m_page));
    m_tracker.SetCreating(true);
  } else {
    // A page is held and the press missed the frame, or no page was hit. A second rectangle needs
    // a Reset first.
    return false;
  }
  m_pressed = true;
  ReportState(tool_area_pressed);
  // The host may have reset the tool from its handler.
  if (!m_pressed || m_page < 0) return true;
  m_tracker.SetMatrix(CAreaToolInput::PageToView(m_canvas, m_page));
  if (m_tracker.OnPointer(x, y, flags) == 2) m_canvas->SendCode(viewer_event_redraw);
  return true;
}

bool CToolCropper::OnMove(int32_t x, int32_t y, uint32_t flags) {
  if (!m_tracker.IsDragging()) return m_pressed;
  m_lastX = x;
  m_lastY = y;
  if (!CAreaToolInput::ScrollOrKeep(m_scroller, m_viewer, m_autoScroll, m_page, x, y, flags))
    return m_pressed;
  if (m_tracker.OnPointer(x, y, flags) == 2) m_canvas->SendCode(viewer_event_redraw);
  return m_pressed;
}

bool CToolCropper::OnRelease(int32_t x, int32_t y, uint32_t flags) {
  if (m_scroller) m_scroller->Stop();
  if (!m_pressed) return false;
  m_pressed = false;
  const bool creating = m_tracker.IsCreating();
  const bool travelled = std::fabs(double(x) - m_start.x) >= kMinCreateTravel ||
                         std::fabs(double(y) - m_start.y) >= kMinCreateTravel;
  // Adjusting an existing frame is accepted as it is; a new one must have travelled. From (100,
  // 100) to (103, 104) is 3 and 4 pixels and is refused; to (106, 100) passes here but fails the
  // area test below.
  bool accepted = !creating || (!m_crop.IsEmpty() && travelled);
  // A new rectangle without area (a drag along one axis) is no crop either.
  if (accepted && creating && m_tracker.GetCurrentRect().IsEmpty()) accepted = false;
  // Read before the release reaches the tracker, so the crop is the rectangle of the last move the
  // tracker handled.
  if (accepted && m_tracker.IsDragging()) m_crop = m_tracker.GetCurrentRect();
  m_tracker.SetCreating(false);
  // The action bits are replaced because a pointer exit also ends up here, and the tracker has to
  // see a release.
  if (m_tracker.IsDragging()) m_tracker.OnPointer(x, y, (flags & ~PointerActionMask) | PointerRelease);
  m_canvas->SendCode(viewer_event_redraw);
  ReportState(accepted ? tool_area_accepted : tool_area_refused);
  // Reset comes after the report, so the host's handler still finds the page set.
  if (!accepted) Reset();
  return true;
}

void CToolCropper::DrawOverlay(Graphics::IDrawingContext* target) {
  if (m_suspended || m_page < 0 || !target) return;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  if (!target->IsDrawing()) target->BeginDraw();
  m_tracker.SetBounds(m_pageBox);
  if (!m_tracker.IsDragging()) {
    m_tracker.Reset();
    m_tracker.SetRect(m_crop);
    // Locked sides come from the page.
    m_crop = m_tracker.GetRect();
  }
  m_tracker.SetMatrix(CAreaToolInput::PageToView(m_canvas, m_page));
  if (m_tracker.IsDragging() || !m_crop.IsEmpty()) m_tracker.Draw(drawing, nullptr, tracker_line_frame);
}

}  // namespace TQ::Viewer
