/*
 * Lets the user draw, select, move and resize rectangles on one page and paints a shared image
 * inside each of them. The rectangles are kept in page coordinates, while the tracker works on
 * view input through a matrix that is refreshed before a drag and on each overlay draw. A press
 * picks a grip, a mark or a new rectangle, moves feed the tracker, and the release writes the
 * tracker's result back into the list and reports it to the host. The overlay draw also prepares
 * the next press, because it loads the selected mark into the tracker whose grips are then
 * hit-tested.
 */
#include "engine/viewer/tools/tool_rect_mark.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/drawing_context.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

namespace {
constexpr uint32_t kTrackerFlags = 3;
}  // namespace

CToolRectMark::CToolRectMark(IViewerCanvasEx* canvas, IViewerConfig* settings,
                             IViewerDocController* controller)
    : CToolState(canvas, settings, tool_mode_rect_mark),
      m_controller(controller),
      m_tracker(true, kTrackerFlags) {
  m_tracker.SetTolerance(settings->GetTouchMode() ? settings->GetResolution() * 6.0 / 96 : 3);
  m_tracker.SetFlags(kTrackerFlags);
}

CToolRectMark::~CToolRectMark() = default;

// Merges repeated requests into one redraw event. The flag stays set until DrawOverlay clears it,
// so further calls before that draw send nothing.
void CToolRectMark::RedrawOnce() {
  if (m_redrawPending) return;
  m_redrawPending = true;
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolRectMark::Clear() {
  if (m_scroller) m_scroller->Stop();
  m_marks.clear();
  m_selected = -1;
  m_tracker.CancelDrag();
  m_tracker.SetCreating(false);
  m_tracker.Reset();
  m_pressed = false;
  // Callers that are inside SetPage must save this flag first, as OnActivePageChanged does.
  m_settingPage = false;
  m_redrawPending = false;
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolRectMark::SetController(IViewerDocController* controller) {
  m_controller = controller;
  Clear();
  OnActivePageChanged();
}

void CToolRectMark::OnActivePageChanged() {
  const bool setting = m_settingPage;
  Clear();
  // Restored before the host hears of the clearing, so marks it adds from that callback stay on
  // the page given to SetPage and AddRect does not switch to the canvas's current page.
  m_settingPage = setting;
  ReportState(tool_rect_mark_cleared);
  RedrawOnce();
}

void CToolRectMark::SetPage(int32_t page) {
  // Checked before anything changes, so a bad index leaves the page and its marks as they were.
  if (page < 0 || static_cast<uint32_t>(page) >= m_canvas->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  m_settingPage = true;
  m_page = page;
  OnActivePageChanged();
  m_settingPage = false;
}

uint32_t CToolRectMark::GetCursor(int32_t x, int32_t y) {
  return static_cast<uint32_t>(std::max(0, m_tracker.GetCursor(x, y)));
}

void CToolRectMark::SetImage(Graphics::IBitmapData* image) {
  m_image.Assign(image);
  RedrawOnce();
}

tq_rect CToolRectMark::GetRect(uint32_t index) {
  if (index >= m_marks.size()) ThrowEngineError(ErrorOutOfRange);
  return m_marks[index];
}

void CToolRectMark::SetSelected(int32_t index) {
  if (index == m_selected) return;
  // An index outside the list deselects: with three marks, 3 and -1 both give -1.
  m_selected = index >= 0 && static_cast<uint32_t>(index) < m_marks.size() ? index : -1;
  // Grips of the old selection must not start a drag of the new one.
  if (!m_tracker.IsDragging()) m_tracker.Reset();
  ReportState(tool_rect_mark_selection);
  RedrawOnce();
}

void CToolRectMark::AddRect(const tq_rect& rect) {
  m_marks.push_back(rect);
  if (!m_settingPage) m_page = m_canvas->GetCurrentPage();
  RedrawOnce();
}

void CToolRectMark::RemoveRect(uint32_t index) {
  if (index >= m_marks.size()) ThrowEngineError(ErrorOutOfRange);
  m_marks.erase(m_marks.begin() + index);
  const auto removed = static_cast<int32_t>(index);
  if (removed == m_selected) {
    m_selected = -1;
    // A drag of the removed mark ends here, so a later release has no rectangle to write back. If
    // mark 1 goes while mark 3 is selected, the selection becomes 2 and a running drag continues.
    m_tracker.CancelDrag();
    m_tracker.Reset();
  } else if (removed < m_selected) {
    // The selected mark moved down with the others.
    --m_selected;
  }
  RedrawOnce();
}

// Maps page coordinates to view coordinates, with the view origin added last. The pointer handlers
// do the reverse by subtracting the origin before they call ViewToPage.
tq_matrix CToolRectMark::GetViewMatrix() const {
  tq_matrix view;
  if (m_page >= 0) m_canvas->GetPageMatrix(m_page, view);
  const tq_point origin = m_canvas->GetViewOrigin();
  view.Translate(origin.x, origin.y, true);
  return view;
}

void CToolRectMark::PrepareTracker() {
  double width = 0, height = 0;
  if (m_page >= 0) m_canvas->GetPageSize(m_page, width, height);
  m_tracker.SetBounds(tq_rect(0, 0, width, height));
  m_tracker.SetMatrix(GetViewMatrix());
}

int32_t CToolRectMark::TrackerInput(int32_t x, int32_t y, uint32_t flags) {
  const int32_t answer = m_tracker.OnPointer(x, y, flags);
  if (answer == 2) m_canvas->SendCode(viewer_event_redraw);
  return answer;
}

bool CToolRectMark::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (m_suspended) return false;
  // Holds a reference for the whole call, since a state report may make the host release the tool
  // while a handler is still running.
  ISmartPtr<ITool> self(this);
  switch (flags & PointerActionMask) {
    case PointerPress:
      return OnPress(x, y, flags);
    case PointerRelease:
      return OnRelease();
    case PointerMove:
      return OnMove(x, y, flags);
    case PointerWheel:
    case PointerWheelH:
      // The wheel can shift the content under a resting pointer, so a running drag is updated, but
      // false is returned so that the event is not consumed here.
      OnMove(x, y, flags);
      return false;
    case PointerExit:
      // Leaving the view ends a press like a release, at the last recorded position.
      return m_pressed && OnRelease();
    default:
      return false;
  }
}

bool CToolRectMark::OnPress(int32_t x, int32_t y, uint32_t flags) {
  const bool touch = m_settings->GetTouchMode() || (flags & PointerDeviceTouch) != 0;
  // Set anew on each press because touch and mouse can alternate. At a resolution of 192 touch
  // gets 12, otherwise the tolerance is 3.
  m_tracker.SetTolerance(touch ? m_settings->GetResolution() * 6.0 / 96 : 3);
  m_lastX = x;
  m_lastY = y;
  const tq_point origin = m_canvas->GetViewOrigin();
  const double sx = double(x) - origin.x, sy = double(y) - origin.y;
  // Converting a negative or too large double to uint32_t is undefined, so such points are turned
  // away before the casts.
  if (sx < 0 || sy < 0 || sx > double(UINT32_MAX) || sy > double(UINT32_MAX)) return false;
  const int32_t page = m_canvas->PageAtPoint(uint32_t(sx), uint32_t(sy));
  if (page < 0) return false;
  m_canvas->ViewToPage(page, {sx, sy}, m_press);
  m_current = m_press;

  // Grips come before marks, so a grip lying over another mark still drags the selected one.
  if (m_page == page && m_tracker.HitTest(x, y) != 0 && (m_selected >= 0 || m_tracker.IsCreating())) {
    m_pressed = true;
    PrepareTracker();
    const int32_t answer = m_tracker.OnPointer(x, y, PointerPress);
    if (answer == 2) m_canvas->SendCode(viewer_event_redraw);
    return answer == 1 || answer == 2;
  }
  if (m_page == page) {
    int32_t hit = -1;
    // Searched from the end, so where marks overlap the one added last is hit. The press that
    // selects a mark does not drag it; that takes another press, after a draw has given the
    // tracker its rectangle.
    for (size_t i = m_marks.size(); i-- > 0;) {
      if (m_marks[i].Contains(m_press)) {
        hit = static_cast<int32_t>(i);
        break;
      }
    }
    if (hit != m_selected) {
      m_selected = hit;
      m_tracker.Reset();
      ReportState(tool_rect_mark_selection);
      m_canvas->SendCode(viewer_event_redraw);
    }
  }
  // The host can claim the press by answering true, and then no rectangle is started.
  if (ReportState(tool_rect_mark_press)) return true;
  if (!m_allowCreate || m_selected >= 0) return false;
  // Marks belong to the active page; a press on another page shown beside it makes none.
  const int32_t current = m_canvas->GetCurrentPage();
  if (page != current) return false;
  // The list holds the marks of a single page, so starting one on another page drops the old ones.
  if (m_page != current) {
    m_page = current;
    m_marks.clear();
    m_selected = -1;
  }
  PrepareTracker();
  m_tracker.Reset();
  m_tracker.SetCreating(true);
  m_pressed = true;
  const int32_t answer = m_tracker.OnPointer(x, y, PointerPress);
  if (answer == 2) m_canvas->SendCode(viewer_event_redraw);
  return answer == 1 || answer == 2;
}

bool CToolRectMark::OnMove(int32_t x, int32_t y, uint32_t flags) {
  if (!m_tracker.IsDragging()) return m_pressed;
  if (m_scroller && m_page >= 0) {
    if (m_autoScroll) {
      m_scroller->CheckAutoScroll(m_page, x, y, flags);
    } else if (m_viewer && (x < 0 || y < 0 || int64_t{x} > int64_t{m_viewer->GetViewWidth()} ||
                            int64_t{y} > int64_t{m_viewer->GetViewHeight()})) {
      return true;
    }
  }
  if (m_page >= 0) {
    // Kept for OnRelease, which receives no coordinates.
    m_lastX = x;
    m_lastY = y;
    const tq_point origin = m_canvas->GetViewOrigin();
    m_canvas->ViewToPage(m_page, {double(x) - origin.x, double(y) - origin.y}, m_current);
    double width = 0, height = 0;
    m_canvas->GetPageSize(m_page, width, height);
    // Limits the point to the page: on a page 612 wide, 650 becomes 612.
    m_current.x = std::clamp(m_current.x, 0.0, width);
    m_current.y = std::clamp(m_current.y, 0.0, height);
    TrackerInput(x, y, flags);
  }
  return m_pressed;
}

bool CToolRectMark::OnRelease() {
  if (m_scroller) m_scroller->Stop();
  m_pressed = false;
  if (!m_tracker.IsDragging()) return false;
  m_tracker.OnPointer(m_lastX, m_lastY, PointerRelease);
  // Read before the flag is cleared, since it decides below between a changed mark and a new one.
  const bool creating = m_tracker.IsCreating();
  m_tracker.SetCreating(false);
  const bool moved =
      std::fabs(m_current.x - m_press.x) >= 0.001 || std::fabs(m_current.y - m_press.y) >= 0.001;
  uint32_t state = tool_rect_mark_nothing;
  if (moved && !creating) {
    if (m_selected >= 0 && static_cast<uint32_t>(m_selected) < m_marks.size()) {
      m_marks[size_t(m_selected)] = m_tracker.GetCurrentRect();
      state = tool_rect_mark_changed;
    }
  } else if (moved) {
    double minWidth = 0, minHeight = 0;
    m_tracker.GetMinSize(minWidth, minHeight);
    // Both sides must exceed the minimum: with a minimum of 5 by 5, a drag of 40 by 5 adds no
    // mark.
    if (std::fabs(m_current.x - m_press.x) > minWidth && std::fabs(m_current.y - m_press.y) > minHeight) {
      // The rectangle of the release, before the tracker forgets the drag.
      m_tracker.SetCreating(true);
      const tq_rect mark = m_tracker.GetCreateRect(false);
      m_tracker.SetCreating(false);
      m_marks.push_back(mark);
      m_selected = static_cast<int32_t>(m_marks.size()) - 1;
      m_tracker.Reset();
      if (!ReportState(tool_rect_mark_added)) ReportState(tool_rect_mark_selection);
      // Suppresses the common report below, as the new mark has already been reported.
      state = 0;
    }
  }
  if (state) ReportState(state);
  m_canvas->SendCode(viewer_event_redraw);
  return true;
}

void CToolRectMark::DrawImage(Graphics::IDrawingContextEx* context, const tq_rect& rect,
                              const tq_matrix& view, double opacity) {
  if (!m_image || !(rect.width > 0) || !(rect.height > 0)) return;
  const uint32_t w = m_image->GetWidth(), h = m_image->GetHeight();
  if (w == 0 || h == 0) return;
  // Stretches the bitmap over the rectangle without keeping its proportions: a bitmap 100 wide in
  // a rectangle 200 wide is scaled by 2 horizontally.
  tq_matrix place(rect.width / w, 0, 0, rect.height / h, rect.x, rect.y);
  place.Multiply(view, true);
  context->DrawBitmap(m_image.Get(), &place, nullptr, opacity, m_tracker.IsDragging());
}

void CToolRectMark::DrawOverlay(Graphics::IDrawingContext* target) {
  // Cleared ahead of the early returns, so a skipped draw cannot block later redraw requests.
  m_redrawPending = false;
  if (m_suspended || m_page < 0 || !target) return;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  if (!target->IsDrawing()) target->BeginDraw();
  const tq_matrix view = GetViewMatrix();
  double width = 0, height = 0;
  m_canvas->GetPageSize(m_page, width, height);
  m_tracker.SetBounds(tq_rect(0, 0, width, height));
  const bool creating = m_tracker.IsDragging() && m_tracker.IsCreating();
  if (m_selected >= 0 && static_cast<uint32_t>(m_selected) >= m_marks.size()) m_selected = -1;
  const double shade = m_tracker.ShadeOpacity();
  for (size_t i = 0; i < m_marks.size(); ++i) {
    // The selected mark is left to the tracker part below, which shows its rectangle as it is
    // being dragged.
    if (!creating && static_cast<int32_t>(i) == m_selected) continue;
    DrawImage(drawing, m_marks[i], view, shade);
    tq_point corners[4] = {{m_marks[i].x, m_marks[i].y},
                           {m_marks[i].x + m_marks[i].width, m_marks[i].y},
                           {m_marks[i].x + m_marks[i].width, m_marks[i].y + m_marks[i].height},
                           {m_marks[i].x, m_marks[i].y + m_marks[i].height}};
    drawing->DrawPolygon(corners, 4, m_tracker.LineWidth(tracker_line_part), view,
                         m_tracker.LineColor(tracker_line_part), true, true,
                         m_tracker.LineDash(tracker_line_part), m_tracker.LineOpacity(tracker_line_part));
  }
  // Outside a drag the stored mark is the truth and the tracker is reloaded from it; during a drag
  // the tracker holds the newer rectangle and must not be reset.
  if (!m_tracker.IsDragging()) {
    m_tracker.Reset();
    if (m_selected >= 0) m_tracker.SetRect(m_marks[size_t(m_selected)]);
    m_tracker.SetCreating(false);
  }
  // Set during drags as well, so the frame follows scrolling and zooming.
  m_tracker.SetMatrix(view);
  if (creating || m_selected >= 0) {
    DrawImage(drawing, creating ? m_tracker.GetCreateRect(false) : m_tracker.GetCurrentRect(), view, shade);
    m_tracker.Draw(drawing, nullptr, tracker_line_outline);
  }
}

}  // namespace TQ::Viewer
