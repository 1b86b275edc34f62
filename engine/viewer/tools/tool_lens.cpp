/*
 * Places, moves and resizes the magnified area of one page and renders what lies under it. The
 * area is kept in m_rect, in page units; ComputeLensRect derives it from the lens size, the zoom
 * and a centre, and DrawOverlay hands it to the tracker whenever no drag is running. A corner drag
 * goes the other way: OnRelease turns the dragged frame into a zoom and has the rectangle computed
 * again. The page is chosen late, by EnsurePage, SetPage or a press, so m_page can be -1 and the
 * methods have to test for it.
 */
#include "engine/viewer/tools/tool_lens.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/drawing_context.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/tool_cropper.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

namespace {

// Corners and the move area.
constexpr uint32_t kLensAllowed = 3;
constexpr uint32_t kLensFlags = 2;

}  // namespace

CToolLens::CToolLens(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller)
    : CToolState(canvas, settings, tool_mode_lens), m_controller(controller), m_tracker(true, kLensAllowed) {}

CToolLens::~CToolLens() = default;

double CToolLens::UnitsPerPixel() {
  // A document resolution of 72 on a 96 dpi display gives 0.75 units per pixel. Zero or negative
  // values fall back to 72 and 96, because callers divide by the result.
  const double resolution = m_controller ? m_controller->GetResolution() : 72.0;
  const double dpi = m_settings->GetResolution();
  return (resolution > 0 ? resolution : 72.0) / (dpi > 0 ? dpi : 96.0);
}

void CToolLens::LensExtent(double& alongX, double& alongY) {
  // With the view turned by 90 or 270 degrees, the page's x axis runs along the height of the lens
  // image.
  const bool turned = m_canvas->GetRotation() % 180 != 0;
  alongX = turned ? m_lensHeight : m_lensWidth;
  alongY = turned ? m_lensWidth : m_lensHeight;
}

// A page without a size gives an empty rectangle, which RenderLens and SetZoom test for. Otherwise
// a lens side of 200 pixels at zoom 2 and 0.75 units per pixel covers 200 * 0.75 / 2 = 75 units.
// m_zoom may be raised here, so afterwards it can differ from the value a caller stored.
void CToolLens::ComputeLensRect(int32_t page, std::optional<tq_point> centre) {
  double pw = 0, ph = 0;
  m_canvas->GetPageSize(page, pw, ph);
  if (!(pw > 0 && ph > 0)) {
    m_rect = {0, 0, 0, 0};
    return;
  }
  double ex = 0, ey = 0;
  LensExtent(ex, ey);
  // The zoom only grows here, so that the lens never shows more than the page.
  if (ex / m_zoom > pw) m_zoom = ex / pw;
  if (ey / m_zoom > ph) m_zoom = ey / ph;
  const double k = UnitsPerPixel();
  const double width = ex * k / m_zoom, height = ey * k / m_zoom;
  const tq_point c = centre ? *centre : tq_point(pw / 2, ph / 2);
  double x = c.x - width / 2, y = c.y - height / 2;
  // The negated tests also catch NaN. The frame is pushed back into the page rather than cut,
  // which keeps its size in step with the zoom.
  if (!(x >= 0)) x = 0;
  if (!(y >= 0)) y = 0;
  if (x + width > pw) x = pw - width;
  if (y + height > ph) y = ph - height;
  m_rect = {x, y, width, height};
}

void CToolLens::PageBounds(int32_t page) {
  double pw = 0, ph = 0;
  m_canvas->GetPageSize(page, pw, ph);
  m_tracker.SetBounds({0, 0, pw, ph});
}

// A page once set is kept. Otherwise the canvas's current page is taken with the lens in its
// middle; if the canvas has no valid one, m_page stays -1.
void CToolLens::EnsurePage() {
  if (m_page >= 0) return;
  const int32_t current = m_canvas->GetCurrentPage();
  if (current < 0 || static_cast<uint32_t>(current) >= m_canvas->GetPageCount()) return;
  m_page = current;
  ComputeLensRect(m_page, std::nullopt);
  PageBounds(m_page);
}

void CToolLens::SetPage(int32_t page) {
  if (page < 0 || static_cast<uint32_t>(page) >= m_canvas->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  if (page == m_page) return;
  m_page = page;
  ComputeLensRect(page, std::nullopt);
  PageBounds(page);
  ReportState(tool_lens_changed);
  m_canvas->SendCode(viewer_event_redraw);
}

// Zoom, lens size and m_rect survive a reset. With m_page at -1 the next EnsurePage centres the
// rectangle on the page it picks.
void CToolLens::Reset() {
  if (m_scroller) m_scroller->Stop();
  m_tracker.CancelDrag();
  m_tracker.Reset();
  m_pressed = false;
  m_page = -1;
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolLens::SetController(IViewerDocController* controller) {
  Reset();
  m_controller = controller;
}

uint32_t CToolLens::GetCursor(int32_t x, int32_t y) {
  return static_cast<uint32_t>(m_tracker.GetCursor(x, y));
}

void CToolLens::SetZoom(const double& zoom) {
  // The negated test refuses NaN as well; infinity would pass it and needs the second one.
  if (!(zoom >= 1) || !std::isfinite(zoom)) ThrowEngineError(ErrorInvalidParam);
  m_zoom = zoom;
  // The frame shows what the lens magnifies, so it takes the new zoom's size at once.
  if (m_page >= 0 && !m_rect.IsEmpty()) ComputeLensRect(m_page, m_rect.Center());
  m_canvas->ClearPageCache(false);
  m_canvas->SendCode(viewer_event_invalidate);
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolLens::SetLensSize(uint32_t width, uint32_t height) {
  // A side past the bitmap maximum would ask for gigabytes at the next lens image.
  if (width == 0 || height == 0 || width > kMaxRenderSide || height > kMaxRenderSide)
    ThrowEngineError(ErrorInvalidParam);
  EnsurePage();
  m_lensWidth = width;
  m_lensHeight = height;
  // Without a page the size is only stored and nothing is reported; the next ComputeLensRect uses
  // it.
  if (m_page < 0) return;
  std::optional<tq_point> centre;
  if (!m_rect.IsEmpty()) centre = m_rect.Center();
  ComputeLensRect(m_page, centre);
  ReportState(tool_lens_changed);
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolLens::SetCentre(const tq_point& centre) {
  if (m_page < 0) ThrowEngineError(ErrorInvalidUse);
  ComputeLensRect(m_page, centre);
  ReportState(tool_lens_changed);
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolLens::RenderLens(Graphics::IDrawingContext* context) {
  if (!context) ThrowEngineError(ErrorInvalidParam);
  EnsurePage();
  if (m_page < 0 || m_rect.IsEmpty()) return;
  // Pixels per page unit: zoom 2 at 0.75 gives 2.667, so the 75 units of a 200 pixel lens fill it.
  // The matrix brings the lens centre to the origin, scales and turns about it, then moves it to
  // the middle of the image.
  const double scale = m_zoom / UnitsPerPixel();
  const tq_point centre = m_rect.Center();
  tq_matrix matrix;
  matrix.Translate(-centre.x, -centre.y, true);
  matrix.Scale(scale, scale, true);
  matrix.Rotate(m_canvas->GetRotation(), true);
  matrix.Translate(m_lensWidth / 2.0, m_lensHeight / 2.0, true);
  // Drawing is ended only if it was begun here, also when DrawPage throws, so a caller's open
  // drawing stays open.
  const bool began = !context->IsDrawing();
  if (began) context->BeginDraw();
  if (auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context))
    drawing->Clear(m_settings->GetPageColor(), true, 1);
  if (m_controller) {
    try {
      m_controller->DrawPage(context, static_cast<uint32_t>(m_page), matrix, true);
    } catch (...) {
      if (began) context->EndDraw();
      throw;
    }
  }
  if (began) context->EndDraw();
}

ISmartPtr<Graphics::IBitmapDataEx> CToolLens::CreateLensBitmap() {
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(m_lensWidth, m_lensHeight, 96.0,
                                                                         96.0, false);
  if (!context) return nullptr;
  RenderLens(context.Get());
  return ISmartPtr<Graphics::IBitmapDataEx>(context->TakeStreamBitmap(false).Get());
}

bool CToolLens::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (m_suspended) return false;
  // The host may let go of the tool while it handles a report; this reference keeps it alive until
  // the call returns.
  ISmartPtr<ITool> self(this);
  switch (flags & PointerActionMask) {
    case PointerPress:
      return OnPress(x, y, flags);
    case PointerRelease:
      return OnRelease(x, y, flags);
    case PointerMove:
      return OnMove(x, y, flags);
    // A wheel turn updates a running drag, but the answer is false so that the caller still
    // handles the wheel.
    case PointerWheel:
    case PointerWheelH:
      OnMove(x, y, flags);
      return false;
    case PointerExit:
      if (!m_pressed) return false;
      // A press still held ends at the last stored position, not at that of the exit.
      return OnRelease(m_lastX, m_lastY, flags);
    default:
      return false;
  }
}

bool CToolLens::OnPress(int32_t x, int32_t y, uint32_t flags) {
  m_tracker.SetTolerance(CAreaToolInput::Tolerance(m_settings, flags));
  m_lastX = x;
  m_lastY = y;
  tq_point point;
  const int32_t page = CAreaToolInput::PageAt(m_canvas, x, y, point);
  if (page < 0) return false;
  if (page != m_page || m_tracker.HitTest(x, y) == 0) {
    // The lens jumps to the press.
    m_page = page;
    ComputeLensRect(page, point);
    PageBounds(page);
    ReportState(tool_lens_changed);
    if (m_page < 0) return false;
  }
  m_tracker.SetMatrix(CAreaToolInput::PageToView(m_canvas, m_page));
  m_pressed = true;
  m_canvas->SendCode(viewer_event_redraw);
  ReportState(tool_lens_pressed);
  // The host can reset the tool while it handles the report, which clears both members; the drag
  // must not start then.
  if (!m_pressed || m_page < 0) return true;
  switch (m_tracker.OnPointer(x, y, flags)) {
    case 1:
      return true;
    case 2:
      m_canvas->SendCode(viewer_event_redraw);
      return true;
    default:
      return false;
  }
}

bool CToolLens::OnMove(int32_t x, int32_t y, uint32_t flags) {
  if (!m_tracker.IsDragging()) return m_pressed;
  m_lastX = x;
  m_lastY = y;
  // Only a move of the whole frame can scroll the page; a corner drag goes straight to the
  // tracker.
  if (m_tracker.IsMoving() &&
      !CAreaToolInput::ScrollOrKeep(m_scroller, m_viewer, m_autoScroll, m_page, x, y, flags))
    return m_pressed;
  if (m_tracker.OnPointer(x, y, flags) == 2) m_canvas->SendCode(viewer_event_redraw);
  return m_pressed;
}

bool CToolLens::OnRelease(int32_t x, int32_t y, uint32_t flags) {
  if (m_scroller) m_scroller->Stop();
  m_pressed = false;
  if (!m_tracker.IsDragging() || m_page < 0) return false;
  const uint32_t hit = m_tracker.GetHitCode();
  // An exit also arrives here, so its action bits are replaced by those of a release.
  m_tracker.OnPointer(x, y, (flags & ~PointerActionMask) | PointerRelease);
  tq_rect q = m_tracker.GetCurrentRect();
  q.Normalize();
  if (q.width > 0 && q.height > 0) {
    double ex = 0, ey = 0;
    LensExtent(ex, ey);
    // A 200 pixel lens over a frame dragged to 50 units gives 200 / 50 * 0.75 = 3. The smaller
    // zoom of the two sides wins, so the dragged frame still fits the lens.
    const double zoom = std::min(ey / q.height, ex / q.width) * UnitsPerPixel();
    // Never less than the page at its own size.
    if (std::isfinite(zoom)) m_zoom = std::max(zoom, 1.0);
    ComputeLensRect(m_page, q.Center());
  }
  ReportState(hit == tracker_hit_move ? tool_lens_moved : tool_lens_changed);
  m_canvas->SendCode(viewer_event_redraw);
  return false;
}

void CToolLens::DrawOverlay(Graphics::IDrawingContext* target) {
  if (m_suspended || !target) return;
  EnsurePage();
  if (m_page < 0) return;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  if (!target->IsDrawing()) target->BeginDraw();
  // During a drag the tracker holds the frame being changed; setting m_rect again would undo the
  // drag at the next redraw.
  if (!m_tracker.IsDragging()) {
    m_tracker.Reset();
    m_tracker.SetFlags(kLensFlags);
    m_tracker.SetRect(m_rect);
  }
  m_tracker.SetMatrix(CAreaToolInput::PageToView(m_canvas, m_page));
  m_tracker.SetKeepAspect(true);
  m_tracker.Draw(drawing, nullptr, tracker_line_frame);
}

}  // namespace TQ::Viewer
