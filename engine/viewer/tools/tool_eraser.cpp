/*
 * Erases parts of Ink strokes on live copies and writes the result back when the pointer is
 * released. The host sets a page and lists annotations, each entry pairing the annotation with its
 * live strokes; Press reloads those copies, Move cuts them along the segment between two pointer
 * positions, and OnRelease commits them through WriteBack as one undo step. Until then the
 * document is unchanged and DrawOverlay shows the live copies. The list belongs to the current
 * page, so changing the page, the controller or calling Reset empties it. m_pressed marks a
 * running gesture, during which nothing can be added to the list.
 */
#include "engine/viewer/tools/tool_eraser.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/drawing_context.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/classes/ink.h"
#include "engine/pdf/annotations/classes/live_ink.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/viewer/pdf_live_layer.h"
#include "engine/viewer/tools/annot_tool_page.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/pdf_tool_page.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

namespace {

PDF::IInkEx* AsInk(PDF::IAnnot* annotation) { return dynamic_cast<PDF::IInkEx*>(annotation); }

// Null for an annotation that is no Ink or whose strokes cannot be read. Such an entry stays in
// the list, but erasing, drawing and writing back pass over it.
ISmartPtr<PDF::CDynamicInc> LiveInkOf(PDF::IAnnot* annotation) {
  PDF::IInkEx* ink = AsInk(annotation);
  if (!ink) return nullptr;
  try {
    return ink->CreateLiveInk();
  } catch (const CException& error) {
    // Strokes that cannot be read are not erased; the annotation stays as it is.
    LogToolError("Eraser cannot read the strokes", error);
    return nullptr;
  }
}

double BorderWidth(PDF::IAnnot* annotation) {
  PDF::IInkEx* ink = AsInk(annotation);
  return ink ? ink->GetBorderWidth() : 1.0;
}

}  // namespace

CToolEraser::CToolEraser(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller)
    : CToolState(canvas, settings, tool_mode_eraser), m_controller(controller), m_frameStyle(false, 3) {
  m_document = GetControllerPDFDocument(controller);
}

// Listed annotations are marked as being edited, so the marks have to be cleared before the tool
// goes.
CToolEraser::~CToolEraser() { ReleaseList(); }

void CToolEraser::ReleaseList() {
  for (const Entry& e : m_list) SetAnnotEditing(e.annotation.Get(), false);
  m_list.clear();
}

// Replaces the live copies, so strokes erased but not committed are lost.
void CToolEraser::ReloadLiveInks() {
  for (Entry& e : m_list) e.live = LiveInkOf(e.annotation.Get());
}

void CToolEraser::Reset() {
  if (m_scroller) m_scroller->Stop();
  m_page = -1;
  m_pdfPage = nullptr;
  ReleaseList();
  m_pressed = false;
  m_modified = false;
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolEraser::SetController(IViewerDocController* controller) {
  // Reset runs first, while m_document still refers to the document the listed annotations belong
  // to.
  Reset();
  m_controller = controller;
  m_document = GetControllerPDFDocument(controller);
}

void CToolEraser::SetPage(int32_t page) {
  // A negative page passes this test and leaves the tool without a page.
  if (page >= 0 && static_cast<uint32_t>(page) >= m_canvas->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  // The list survives a call with the same page, which lets Press call SetPage each time.
  if (page == m_page) return;
  m_page = page;
  m_pdfPage = GetToolPDFPage(m_document.Get(), page);
  ReleaseList();
}

ISmartPtr<PDF::IAnnot> CToolEraser::GetEraseAnnot(uint32_t index) {
  if (index >= m_list.size()) ThrowEngineError(ErrorOutOfRange);
  return m_list[index].annotation;
}

PDF::CDynamicInc* CToolEraser::GetLiveInk(uint32_t index) const {
  return index < m_list.size() ? m_list[index].live.Get() : nullptr;
}

void CToolEraser::AddInkAnnotation(PDF::IAnnot* annotation) {
  if (m_pressed || !m_document || m_page < 0 || !annotation || !IsAnnotOfPage(m_pdfPage.Get(), annotation))
    ThrowEngineError(ErrorInvalidUse);
  // Compared with IsSameAnnot instead of by pointer, so that the same annotation reached through
  // another object is not listed twice.
  for (const Entry& e : m_list)
    if (IsSameAnnot(e.annotation.Get(), annotation)) return;
  m_list.push_back({ISmartPtr<PDF::IAnnot>(annotation), LiveInkOf(annotation)});
  // Paired with the call in ReleaseList that clears the mark.
  SetAnnotEditing(annotation, true);
  m_canvas->SendCode(viewer_event_redraw);
}

double CToolEraser::PixelsPerUnit() {
  const double unit = m_pdfPage ? m_pdfPage->GetUserUnit() : 1.0;
  // A point is 1/72 inch: with user unit 1, zoom 2 and 96 dpi one annotation unit is 2 * 96 / 72,
  // about 2.67 pixels.
  return unit * m_canvas->GetZoom() * m_settings->GetResolution() / 72.0;
}

int32_t CToolEraser::PageHit(int32_t x, int32_t y, tq_point& point) {
  // The position is kept for DrawOverlay, which draws the eraser's circle there.
  m_lastX = x;
  m_lastY = y;
  return AnnotToolPageAt(m_canvas, x, y, point);
}

bool CToolEraser::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (m_suspended || !m_document) return false;
  // Keeps the tool alive should a host handler release it during the event.
  ISmartPtr<ITool> self(this);
  switch (flags & PointerActionMask) {
    case PointerPress:
      return Press(x, y);
    case PointerRelease:
      OnRelease();
      return false;
    case PointerMove:
      return Move(x, y, flags);
    case PointerWheel:
    case PointerWheelH:
      Move(x, y, flags);
      return false;
    case PointerExit:
      if (m_pressed) OnRelease();
      return false;
    default:
      return false;
  }
}

bool CToolEraser::Press(int32_t x, int32_t y) {
  m_modified = false;
  m_pressed = false;
  tq_point point;
  const int32_t page = PageHit(x, y, point);
  if (page < 0) return false;
  SetPage(page);
  m_previous = point;
  // The host may list annotations from its handler for this state, since m_pressed is still false
  // and AddInkAnnotation accepts them. That is why the list is tested after the report. A true
  // answer is a refusal.
  if (ReportState(tool_eraser_started) || m_list.empty() || !m_document) return false;
  m_pageMatrix = GetAnnotToPageMatrix(m_pdfPage.Get());
  // The gesture starts from what the ink lists hold now, an undo or redo since included.
  ReloadLiveInks();
  m_pressed = true;
  return true;
}

bool CToolEraser::Move(int32_t x, int32_t y, uint32_t flags) {
  if (!m_pressed) return false;
  if (m_autoScroll && m_scroller) {
    m_scroller->CheckAutoScroll(m_page, x, y, flags);
  } else if (m_viewer && (x < 0 || y < 0 || int64_t{x} > int64_t{m_viewer->GetViewWidth()} ||
                          int64_t{y} > int64_t{m_viewer->GetViewHeight()})) {
    return true;
  }
  tq_point point;
  // Over another page nothing is erased and m_previous stays, so on return the next segment starts
  // at the last point on this page.
  if (PageHit(x, y, point) == m_page) {
    // With Control held the pointer travels without erasing; m_previous still follows, so
    // releasing the key does not erase the path covered meanwhile.
    if (!(flags & PointerControl)) {
      tq_matrix toAnnot = m_pageMatrix;
      if (toAnnot.Invert()) {
        tq_point a = m_previous, b = point;
        toAnnot.TransformPoint(a);
        toAnnot.TransformPoint(b);
        for (Entry& e : m_list) {
          if (!e.live) continue;
          // Half the border width is added to the eraser size: size 10 and a border of 2 give 11.
          const double width = m_eraserSize + BorderWidth(e.annotation.Get()) / 2;
          if (e.live->EraseSegment(width, a, b)) m_modified = true;
        }
      }
    }
    // Stored in page space and converted for each segment, so GetLastPoint also answers in page
    // space.
    m_previous = point;
  }
  m_canvas->SendCode(viewer_event_redraw);
  return true;
}

bool CToolEraser::WriteBack() {
  CPDFUndoScope step(m_canvas->GetUndoStack());
  for (Entry& e : m_list) {
    if (!e.live) continue;
    // Caught per entry, so one annotation that fails does not keep the others from being written.
    try {
      if (e.live->Commit())
        if (PDF::IInkEx* ink = AsInk(e.annotation.Get())) ink->RebuildAppearance();
    } catch (const CException& error) {
      LogToolError("Eraser cannot write the strokes", error);
    }
  }
  // The step is closed before the report, so that a refusal can take it back as a whole.
  step.End();
  if (!ReportState(tool_eraser_written) || !step.TakeBack()) return false;
  // The live copies still hold the erased strokes after the document went back, so they are read
  // again.
  ReloadLiveInks();
  return true;
}

void CToolEraser::OnRelease() {
  if (!m_pressed) return;
  if (m_scroller) m_scroller->Stop();
  if (m_modified)
    WriteBack();
  else
    ReportState(tool_eraser_unchanged);
  m_canvas->SendCode(viewer_event_redraw);
  // Cleared after the report: an AddInkAnnotation from the host's handler is still refused as part
  // of the gesture.
  m_pressed = false;
  m_modified = false;
}

void CToolEraser::DrawOverlay(Graphics::IDrawingContext* target) {
  if (m_suspended || !m_document || !target) return;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  if (m_page >= 0) m_pageMatrix = GetAnnotToPageMatrix(m_pdfPage.Get());
  const double s = PixelsPerUnit();
  if (!target->IsDrawing()) target->BeginDraw();
  if (!m_list.empty()) {
    // Annotation space to page space, then to the canvas, then shifted by the view origin. Without
    // a page matrix the identity is used.
    tq_matrix view = m_pageMatrix;
    tq_matrix canvasMatrix;
    if (m_page >= 0 && m_canvas->GetPageMatrix(m_page, canvasMatrix)) {
      const tq_point origin = m_canvas->GetViewOrigin();
      canvasMatrix.Translate(origin.x, origin.y, true);
      view.Multiply(canvasMatrix, true);
    } else {
      view.SetIdentity();
    }
    for (const Entry& e : m_list) {
      if (!e.live) continue;
      PDF::IInkEx* ink = AsInk(e.annotation.Get());
      if (m_showFrames && ink && ink->GetStrokeCount() > 0) {
        tq_rect frame;
        if (ink->GetRect(frame)) {
          frame.Transform(view);
          drawing->DrawRectangle(frame, m_frameStyle.LineColor(tracker_line_frame), true,
                                 m_frameStyle.LineWidth(tracker_line_frame),
                                 m_frameStyle.LineOpacity(tracker_line_frame),
                                 m_frameStyle.LineDash(tracker_line_frame), nullptr, false);
        }
      }
      ColorRecord colour;
      ColorToRGBBytes(colour, ink ? ink->GetColor() : nullptr);
      // The points go through `view`, but the line width is passed apart from them and is scaled
      // to pixels here.
      const double width = BorderWidth(e.annotation.Get()) * s;
      for (uint32_t i = 0; i < e.live->GetStrokeCount(); ++i) {
        uint32_t count = 0;
        const tq_point* points = e.live->StrokeAt(i)->GetPoints(count);
        if (points && count > 0)
          drawing->DrawPolygon(points, count, width, view, colour, false, true, 1, 1.0);
      }
    }
  }
  if (m_pressed && m_page >= 0) {
    tq_point unused;
    // The circle is left out while the pointer is over another page or none, where Move erases
    // nothing.
    if (PageHit(m_lastX, m_lastY, unused) == m_page)
      drawing->DrawEllipse({double(m_lastX), double(m_lastY)}, MakeRGB(0, 0, 0), true, m_eraserSize * s / 2,
                           1, 0, 1.0, 1);
  }
}

}  // namespace TQ::Viewer
