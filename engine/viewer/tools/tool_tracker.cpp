#include "engine/viewer/tools/tool_tracker.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/drawing_context.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

namespace {
constexpr uint32_t kStateStarted = 2;
constexpr uint32_t kStateDone = 3;
constexpr uint32_t kStateMoved = 10;
}  // namespace

CToolTracker::CToolTracker(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller)
    : CToolState(canvas, settings, tool_mode_tracker), m_controller(controller), m_colour(MakeRGB(0, 0, 0)) {}

void CToolTracker::CheckIdle() const {
  if ((m_state & 0xFF) != kToolStateCreated) ThrowEngineError(ErrorInvalidUse);
}

void CToolTracker::SetShapeKind(int32_t kind) {
  CheckIdle();
  m_shapeKind = kind;
}

void CToolTracker::SetLineWidth(double width) {
  CheckIdle();
  m_lineWidth = width;
}

void CToolTracker::SetMarkerSize(double size) {
  CheckIdle();
  m_markerSize = size;
}

void CToolTracker::GetColor(ColorRecord* colour) {
  if (colour) *colour = m_colour;
}

void CToolTracker::SetColor(const ColorRecord* colour) {
  if (colour) m_colour = *colour;
}

void CToolTracker::Reset() {
  if (m_scroller) m_scroller->Stop();
  if (m_pressed) {
    m_pressed = false;
    Finish();
  }
  m_pressed = false;
  m_page = -1;
  m_start = m_current = {-1, -1};
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolTracker::SetController(IViewerDocController* controller) {
  Reset();
  m_controller = controller;
}

int32_t CToolTracker::PageUnder(int32_t x, int32_t y) {
  m_lastX = x;
  m_lastY = y;
  const tq_point origin = m_canvas->GetViewOrigin();
  const double sx = double(x) - origin.x, sy = double(y) - origin.y;
  if (sx < 0 || sy < 0 || sx > double(UINT32_MAX) || sy > double(UINT32_MAX)) return -1;
  return m_canvas->PageAtPoint(uint32_t(sx), uint32_t(sy));
}

bool CToolTracker::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (!m_controller || m_suspended) return false;
  ISmartPtr<ITool> self(this);
  switch (flags & PointerActionMask) {
    case PointerPress:
      return Press(x, y);
    case PointerRelease:
      if (m_scroller) m_scroller->Stop();
      return EndGesture();
    case PointerMove:
      return Move(x, y, flags);
    case PointerWheel:
    case PointerWheelH:
      Move(x, y, flags);
      return false;
    case PointerExit:
      if (!m_pressed) return false;
      if (m_scroller) m_scroller->Stop();
      return EndGesture();
    default:
      return false;
  }
}

bool CToolTracker::EndGesture() {
  if (!m_pressed) return false;
  // The points stay what the gesture made them while the host reads them.
  if (ReportState(kStateDone)) m_pressed = false;
  Reset();
  return true;
}

bool CToolTracker::Press(int32_t x, int32_t y) {
  if (m_pressed) Reset();
  const int32_t page = PageUnder(x, y);
  if (page < 0) return false;
  const tq_point origin = m_canvas->GetViewOrigin();
  m_canvas->ViewToPage(page, {double(x) - origin.x, double(y) - origin.y}, m_start);
  m_pressed = true;
  m_page = page;
  m_current = m_start;
  double width = 0, height = 0;
  m_canvas->GetPageSize(page, width, height);
  m_pageBounds = {0, 0, width, height};
  ReportState(kStateStarted);
  return true;
}

bool CToolTracker::Move(int32_t x, int32_t y, uint32_t flags) {
  const int32_t under = PageUnder(x, y);
  const bool over = m_pressed ? under == m_page && m_page >= 0 : under >= 0;
  const int32_t page = m_pressed ? m_page : under;
  if (page >= 0) {
    const tq_point origin = m_canvas->GetViewOrigin();
    m_canvas->ViewToPage(page, {double(x) - origin.x, double(y) - origin.y}, m_current);
    m_current.x = std::clamp(m_current.x, m_pageBounds.x, m_pageBounds.x + m_pageBounds.width);
    m_current.y = std::clamp(m_current.y, m_pageBounds.y, m_pageBounds.y + m_pageBounds.height);
  }
  if (!m_pressed) {
    if (over || m_hover) {
      m_hover = over;
      m_canvas->SendCode(viewer_event_redraw);
    }
    return false;
  }
  if (m_scroller && page >= 0) {
    if (m_autoScroll) {
      m_scroller->CheckAutoScroll(page, x, y, flags);
    } else if (m_viewer && (x < 0 || y < 0 || int64_t{x} > int64_t{m_viewer->GetViewWidth()} ||
                            int64_t{y} > int64_t{m_viewer->GetViewHeight()})) {
      return true;
    }
  }
  ReportState(kStateMoved);
  m_canvas->SendCode(viewer_event_redraw);
  m_hover = over;
  return true;
}

void CToolTracker::DrawOverlay(Graphics::IDrawingContext* target) {
  if (!m_controller || m_suspended || !target) return;
  if (!target->IsDrawing()) target->BeginDraw();
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  const tq_point origin = m_canvas->GetViewOrigin();
  if (m_pressed && m_page >= 0) {
    tq_matrix matrix;
    m_canvas->GetPageMatrix(m_page, matrix);
    matrix.Translate(origin.x, origin.y, true);
    tq_point a = m_start, b = m_current;
    if (m_shapeKind == tracker_shape_line) {
      matrix.TransformPoint(a);
      matrix.TransformPoint(b);
      drawing->DrawLine(a, b, m_colour, m_lineWidth, 1, 0);
    } else if (m_shapeKind == tracker_shape_rectangle || m_shapeKind == tracker_shape_ellipse) {
      tq_rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
      matrix.TransformRect(box);
      if (m_shapeKind == tracker_shape_rectangle) {
        drawing->DrawRectangle(box, m_colour, true, m_lineWidth, 1, 0, nullptr, false);
      } else {
        const tq_point centre{box.x + box.width / 2, box.y + box.height / 2};
        drawing->DrawEllipse(centre, m_colour, true, box.width / 2, m_lineWidth, box.height / 2, 1, 0);
      }
    }
  }
  if (!m_hover) return;
  if (m_page >= 0 && PageUnder(m_lastX, m_lastY) != m_page) return;
  const tq_point at{double(m_lastX), double(m_lastY)};
  const double half = m_markerSize / 2;
  switch (m_shapeKind) {
    case tracker_marker_square:
      drawing->DrawRectangle({at.x - half, at.y - half, m_markerSize, m_markerSize}, m_colour, true,
                             m_lineWidth, 1, 0, nullptr, false);
      break;
    case tracker_marker_circle:
      drawing->DrawEllipse(at, m_colour, true, half, m_lineWidth, half, 1, 0);
      break;
    case tracker_marker_cross:
      drawing->DrawLine({at.x - half, at.y}, {at.x + half, at.y}, m_colour, m_lineWidth, 1, 0);
      drawing->DrawLine({at.x, at.y - half}, {at.x, at.y + half}, m_colour, m_lineWidth, 1, 0);
      break;
    default:
      break;
  }
}

}  // namespace TQ::Viewer
