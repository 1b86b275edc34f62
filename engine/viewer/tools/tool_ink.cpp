#include "engine/viewer/tools/tool_ink.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/drawing_context.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/classes/ink.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/tools/annot_tool_page.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/pdf_tool_page.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

CToolInk::CToolInk(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller)
    : CToolState(canvas, settings, tool_mode_ink),
      m_colour(MakeRGB(255, 0, 0)),
      m_controller(controller),
      m_frameStyle(3) {
  m_document = GetControllerPDFDocument(controller);
}

CToolInk::~CToolInk() = default;

void CToolInk::EndStroke() {
  m_points.Clear();
  m_drawing = false;
  m_pressed = false;
}

void CToolInk::Reset() {
  if (m_scroller) m_scroller->Stop();
  m_pressureSum = 0;
  m_pressureCount = 0;
  m_target = nullptr;
  m_page = -1;
  m_pdfPage = nullptr;
  EndStroke();
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolInk::SetController(IViewerDocController* controller) {
  Reset();
  m_controller = controller;
  m_document = GetControllerPDFDocument(controller);
}

void CToolInk::SetPage(int32_t page) {
  if (page >= 0 && static_cast<uint32_t>(page) >= m_canvas->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  if (page == m_page) return;
  m_page = page;
  m_pdfPage = GetToolPDFPage(m_document.Get(), page);
  m_target = nullptr;
}

double CToolInk::GetAveragePressure() { return m_pressureCount ? m_pressureSum / m_pressureCount : 0.0; }

ISmartPtr<PDF::IAnnot> CToolInk::GetInkAnnot() { return ISmartPtr<PDF::IAnnot>(m_target.Get()); }

void CToolInk::SetInkAnnot(PDF::IAnnot* annotation) {
  if (!m_document || m_drawing || m_page < 0 || !annotation || !IsAnnotOfPage(m_pdfPage.Get(), annotation))
    ThrowEngineError(ErrorInvalidUse);
  auto* ink = dynamic_cast<PDF::IInkEx*>(annotation);
  if (!ink) ThrowEngineError(ErrorInvalidParam);
  m_target = ISmartPtr<PDF::IInkEx>(ink);
}

void CToolInk::AddPressureSample(uint32_t flags) {
  // Pen input carries the pressure in thousandths in its low bits.
  if (flags < PointerDevicePen || flags > 0x1FFFFFFF || (flags & 0xFFFF) == 0) return;
  if (m_pressureCount >= kPressureSamples) {
    m_pressureSum -= m_pressureSum / m_pressureCount;
    --m_pressureCount;
  }
  ++m_pressureCount;
  m_pressureSum += (flags & 0xFFFF) / 1000.0;
}

double CToolInk::GetStrokeWidth() {
  const double w = m_pressureWidth * GetAveragePressure();
  return w < 1.0 ? m_width : w;
}

double CToolInk::PixelsPerUnit() {
  return m_userUnit * m_canvas->GetZoom() * m_settings->GetResolution() / 72.0;
}

int32_t CToolInk::PageHit(int32_t x, int32_t y, tq_point& point) {
  m_lastX = x;
  m_lastY = y;
  return AnnotToolPageAt(m_canvas, x, y, point);
}

bool CToolInk::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (m_suspended || !m_document) return false;
  ISmartPtr<ITool> self(this);
  switch (flags & PointerActionMask) {
    case PointerPress:
      return Press(x, y, flags);
    case PointerRelease:
      return OnRelease();
    case PointerMove:
      return Move(x, y, flags);
    case PointerWheel:
    case PointerWheelH:
      Move(x, y, flags);
      return false;
    case PointerExit:
      return m_drawing && OnRelease();
    default:
      return false;
  }
}

bool CToolInk::Press(int32_t x, int32_t y, uint32_t flags) {
  EndStroke();
  m_pressureSum = 0;
  m_pressureCount = 0;
  const int32_t page = PageHit(x, y, m_lastPoint);
  if (page < 0) return false;
  SetPage(page);
  if (ReportState(tool_ink_started) || !m_target || !m_document) return false;
  ColorToRGBBytes(m_colour, m_target->GetColor());
  m_width = m_target->GetBorderWidth();
  m_userUnit = m_pdfPage ? m_pdfPage->GetUserUnit() : 1.0;
  m_points.Append(m_lastPoint);
  AddPressureSample(flags);
  m_drawing = true;
  m_pressed = true;
  return true;
}

bool CToolInk::Move(int32_t x, int32_t y, uint32_t flags) {
  if (!m_drawing) return false;
  tq_point point;
  const int32_t page = PageHit(x, y, point);
  if (m_autoScroll && m_scroller) {
    m_scroller->CheckAutoScroll(m_page, x, y, flags);
  } else if (m_viewer && (x < 0 || y < 0 || int64_t{x} > int64_t{m_viewer->GetViewWidth()} ||
                          int64_t{y} > int64_t{m_viewer->GetViewHeight()})) {
    return true;
  }
  if (page == m_page) {
    if (!(flags & PointerControl))
      m_points.Append(point);
    else if (m_points.Count() == 1)
      m_points[0] = point;
    AddPressureSample(flags);
    m_lastPoint = point;
    m_canvas->SendCode(viewer_event_redraw);
  }
  return true;
}

bool CToolInk::AddStroke() {
  tq_matrix toAnnot = GetAnnotToPageMatrix(m_pdfPage.Get());
  if (!toAnnot.Invert()) return true;
  tq_array<tq_point> stroke = m_points;
  toAnnot.TransformPoints(stroke.Data(), stroke.Count());
  CPDFUndoScope step(m_canvas->GetUndoStack());
  try {
    m_target->AddStroke(stroke.Data(), stroke.Count());
    m_target->RebuildAppearance();
  } catch (const CException& error) {
    // A damaged target takes no stroke: what was written of it goes again with the step.
    LogToolError("Ink tool cannot add the stroke", error);
    step.TakeBack();
    Finish();
    return false;
  }
  step.End();
  if (ReportState(tool_ink_added) && step.TakeBack()) return false;
  if (!m_document) return false;
  if (m_controller) m_controller->Refresh(false, this);
  m_canvas->SendCode(viewer_event_redraw);
  if (ReportState(tool_ink_done) && step.TakeBack()) return false;
  return true;
}

bool CToolInk::OnRelease() {
  if (!m_drawing) return false;
  if (m_scroller) m_scroller->Stop();
  if (m_points.Count() < 2) {
    EndStroke();
    Finish();
    m_canvas->SendCode(viewer_event_redraw);
    return false;
  }
  if (m_target && !AddStroke()) m_canvas->SendCode(viewer_event_redraw);
  EndStroke();
  return true;
}

void CToolInk::DrawOverlay(Graphics::IDrawingContext* target) {
  if (m_suspended || !m_document || m_page < 0 || !target) return;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  if (!target->IsDrawing()) target->BeginDraw();
  const double w = GetStrokeWidth();
  const double s = PixelsPerUnit();
  tq_matrix view;
  if (m_canvas->GetPageMatrix(m_page, view)) {
    const tq_point origin = m_canvas->GetViewOrigin();
    view.Translate(origin.x, origin.y, true);
    if (m_showFrame && m_target && m_target->GetStrokeCount() > 0) {
      tq_rect frame;
      if (m_target->GetRect(frame)) {
        frame.Transform(GetAnnotToPageMatrix(m_pdfPage.Get()));
        frame.Transform(view);
        drawing->DrawRectangle(frame, m_frameStyle.LineColor(tracker_line_frame), true,
                               m_frameStyle.LineWidth(tracker_line_frame),
                               m_frameStyle.LineOpacity(tracker_line_frame),
                               m_frameStyle.LineDash(tracker_line_frame), nullptr, false);
      }
    }
    if (m_drawing && m_points.Count() > 0) {
      const double width = w * s;
      drawing->DrawPolygon(m_points.Data(), m_points.Count(), width, view, m_colour, false, true, 1, 1.0);
    }
  }
  if (m_drawing && m_target) {
    const tq_point at{double(m_lastX), double(m_lastY)};
    const double radius = w * s / 2;
    drawing->DrawEllipse(at, m_colour, false, radius, 0, 0, 1.0, 1);
    drawing->DrawEllipse(at, MakeRGB(0, 0, 0), true, radius, 1, 0, 1.0, 1);
  }
}

}  // namespace TQ::Viewer
