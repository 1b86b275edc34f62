/*
 * Lets the user drag a rectangle on one page and renders that area at the current zoom. OnPress
 * picks the page and starts the tracker, OnMove feeds it, and OnRelease turns its rectangle into
 * m_area, which is kept in page units. SetCropRect sets the same area without a drag. RenderTo and
 * CreateBitmap then work from m_page and m_area alone, so a page must be set and the area must not
 * be empty before either is called. The tracker holds the rectangle only during a drag; at other
 * times DrawOverlay reloads it from m_area.
 */
#include "engine/viewer/tools/tool_snapshot.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/drawing_context.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

namespace {

// Corners, sides and the move area.
constexpr uint32_t kSnapshotFlags = 3;
// A rectangle shorter than this on screen (inches, along its diagonal) is a tap.
constexpr double kMinDiagonalInches = 0.2;

// Whole pixels of a rendered extent; negative and non-finite extents count as 0, and anything
// above the bitmap limit is refused before a byte is allocated.
uint32_t PixelSide(double extent) {
  // Rounds halves up: 10.4 gives 10, 10.5 gives 11 and 0.4 gives 0.
  const double side = std::trunc(extent + 0.5);
  // The negated test also catches NaN, for which every comparison is false.
  if (!(side > 0)) return 0;
  if (side > double(kMaxRenderSide)) ThrowEngineError(ErrorInvalidParam);
  return static_cast<uint32_t>(side);
}

}  // namespace

CToolSnapshot::CToolSnapshot(IViewerCanvasEx* canvas, IViewerConfig* settings,
                             IViewerDocController* controller)
    : CToolState(canvas, settings, tool_mode_snapshot),
      m_controller(controller),
      m_tracker(true, kSnapshotFlags) {}

CToolSnapshot::~CToolSnapshot() = default;

void CToolSnapshot::SetPage(int32_t page) {
  if (page < 0 || static_cast<uint32_t>(page) >= m_canvas->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  // A press on the current page must keep the area, or its frame could not be moved or resized. On
  // another page the old coordinates mean nothing, so the area is cleared below.
  if (page == m_page) return;
  m_page = page;
  double width = 0, height = 0;
  m_canvas->GetPageSize(page, width, height);
  m_pageBox = {0, 0, width, height};
  m_area = {0, 0, 0, 0};
}

// The area itself stays, but with m_page at -1 it can be neither read nor rendered, and the next
// SetPage clears it.
void CToolSnapshot::Reset() {
  if (m_scroller) m_scroller->Stop();
  m_tracker.CancelDrag();
  m_tracker.Reset();
  m_pressed = false;
  m_page = -1;
  m_canvas->SendCode(viewer_event_redraw);
}

// Reset comes first, so that no drag or page of the former document is carried over to the new
// controller.
void CToolSnapshot::SetController(IViewerDocController* controller) {
  Reset();
  m_controller = controller;
}

uint32_t CToolSnapshot::GetCursor(int32_t x, int32_t y) {
  return static_cast<uint32_t>(m_tracker.GetCursor(x, y));
}

tq_rect CToolSnapshot::GetCropRect() {
  if (m_page < 0) ThrowEngineError(ErrorInvalidUse);
  return m_area;
}

void CToolSnapshot::SetCropRect(const tq_rect& rect) {
  if (m_page < 0) ThrowEngineError(ErrorInvalidUse);
  tq_rect clipped = rect;
  // A rectangle dragged or given backwards gets positive sides before it is cut to the page.
  clipped.Normalize();
  clipped.Intersect(m_pageBox);
  m_area = clipped;
  m_canvas->SendCode(viewer_event_redraw);
}

double CToolSnapshot::RenderScale() {
  const double resolution = m_controller ? m_controller->GetResolution() : 72.0;
  // With a settings resolution of 96, zoom 1.5 and a document resolution of 72, the scale is 96 *
  // 1.5 / 72 = 2. Without a controller, or with a resolution of 0 or less, 72 is used.
  return m_settings->GetResolution() * m_canvas->GetZoom() / (resolution > 0 ? resolution : 72.0);
}

tq_matrix CToolSnapshot::AreaMatrix(double scale, tq_point& size) {
  const uint32_t rotation = m_canvas->GetRotation() % 360;
  // A quarter turn lays the area's width along the context's height.
  const bool turned = rotation % 180 != 0;
  // An area of 100 x 50 at scale 2 gives 200 x 100, or 100 x 200 after a quarter turn.
  size = turned ? tq_point(m_area.height * scale, m_area.width * scale)
                : tq_point(m_area.width * scale, m_area.height * scale);
  const tq_point centre = m_area.Center();
  tq_matrix matrix;
  // The centre goes to the origin first, so that the rotation turns the area about its own middle;
  // the last step puts that middle at the centre of the output.
  matrix.Translate(-centre.x, -centre.y, true);
  matrix.Scale(scale, scale, true);
  matrix.Rotate(rotation, true);
  matrix.Translate(size.x / 2, size.y / 2, true);
  return matrix;
}

void CToolSnapshot::RenderTo(Graphics::IDrawingContext* context) {
  if (!context) ThrowEngineError(ErrorInvalidParam);
  if (m_page < 0 || m_area.IsEmpty()) ThrowEngineError(ErrorInvalidUse);
  tq_point size;
  const tq_matrix matrix = AreaMatrix(RenderScale(), size);
  // Only a drawing begun here is ended here; a caller that is already drawing keeps its context
  // open.
  const bool began = !context->IsDrawing();
  if (began) context->BeginDraw();
  if (auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context))
    drawing->Clear(m_settings->GetPageColor(), true, 1);
  if (m_controller) {
    try {
      m_controller->DrawPage(context, static_cast<uint32_t>(m_page), matrix, true);
    } catch (...) {
      // The begun drawing is closed before the error goes on, so that begin and end stay paired.
      if (began) context->EndDraw();
      throw;
    }
  }
  if (began) context->EndDraw();
}

ISmartPtr<Graphics::IBitmapDataEx> CToolSnapshot::CreateBitmap() {
  if (m_page < 0 || m_area.IsEmpty()) ThrowEngineError(ErrorInvalidUse);
  tq_point size;
  // Only the size is wanted here; RenderTo works out the matrix again from the same state. An area
  // of 100 x 50 at scale 4/3 becomes 133 x 67 pixels.
  AreaMatrix(RenderScale(), size);
  const uint32_t width = PixelSide(size.x), height = PixelSide(size.y);
  if (width == 0 || height == 0) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(width, height, 96.0, 96.0, false);
  if (!context) return nullptr;
  RenderTo(context.Get());
  return ISmartPtr<Graphics::IBitmapDataEx>(context->TakeStreamBitmap(false).Get());
}

bool CToolSnapshot::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (m_suspended) return false;
  // Reports run handlers of the host, which may drop their reference to the tool; this one keeps
  // it alive until the call returns.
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
      // Leaving the view ends the drag at the last position seen. OnRelease swaps the action bits,
      // so the tracker gets a release and not an exit.
      return OnRelease(m_lastX, m_lastY, flags);
    default:
      return false;
  }
}

bool CToolSnapshot::OnPress(int32_t x, int32_t y, uint32_t flags) {
  m_tracker.SetTolerance(CAreaToolInput::Tolerance(m_settings, flags));
  m_lastX = x;
  m_lastY = y;
  tq_point point;
  const int32_t page = CAreaToolInput::PageAt(m_canvas, x, y, point);
  if (page < 0) return false;
  // The press is tested against the frame as the tracker last held it, before page and matrix
  // change. A miss starts a new rectangle, a hit moves or resizes the present one.
  m_tracker.SetCreating(m_tracker.HitTest(x, y) == 0);
  SetPage(page);
  m_tracker.SetBounds(m_pageBox);
  m_tracker.SetMatrix(CAreaToolInput::PageToView(m_canvas, m_page));
  m_pressed = true;
  m_canvas->SendCode(viewer_event_redraw);
  ReportState(tool_area_pressed);
  // The host may have reset the tool from its handler.
  if (!m_pressed || m_page < 0) return true;
  if (m_tracker.OnPointer(x, y, flags) == 2) m_canvas->SendCode(viewer_event_redraw);
  return true;
}

bool CToolSnapshot::OnMove(int32_t x, int32_t y, uint32_t flags) {
  if (!m_tracker.IsDragging()) return m_pressed;
  m_lastX = x;
  m_lastY = y;
  if (!CAreaToolInput::ScrollOrKeep(m_scroller, m_viewer, m_autoScroll, m_page, x, y, flags))
    return m_pressed;
  if (m_tracker.OnPointer(x, y, flags) == 2) m_canvas->SendCode(viewer_event_redraw);
  return m_pressed;
}

bool CToolSnapshot::OnRelease(int32_t x, int32_t y, uint32_t flags) {
  if (m_scroller) m_scroller->Stop();
  m_pressed = false;
  if (m_tracker.IsDragging() && m_page >= 0) {
    m_tracker.OnPointer(x, y, (flags & ~PointerActionMask) | PointerRelease);
    const tq_rect rect = m_tracker.GetCurrentRect();
    const double scale = CAreaToolInput::PageToView(m_canvas, m_page).GetMaxScale();
    const double diagonal = std::hypot(rect.width, rect.height);
    // The limit is converted from inches on screen to page units: at resolution 96 and scale 2 it
    // is 96 * 0.2 / 2 = 9.6, so a 6 x 8 rectangle with its diagonal of 10 just passes.
    if (scale > 0 && diagonal > m_settings->GetResolution() * kMinDiagonalInches / scale) {
      // The area is stored before the report, so that a handler can already render it.
      m_area = rect;
      m_area.Normalize();
      ReportState(tool_area_taken);
    } else {
      ReportState(tool_area_refused);
      m_area = {0, 0, 0, 0};
      m_tracker.Reset();
    }
  }
  m_tracker.SetCreating(false);
  m_canvas->SendCode(viewer_event_redraw);
  return false;
}

void CToolSnapshot::DrawOverlay(Graphics::IDrawingContext* target) {
  if (m_suspended || m_page < 0 || !target) return;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  if (!target->IsDrawing()) target->BeginDraw();
  // During a drag the tracker owns the rectangle, and a reset would lose it. Otherwise it is
  // loaded from m_area, which is how a SetCropRect call becomes visible.
  if (!m_tracker.IsDragging()) {
    m_tracker.Reset();
    m_tracker.SetFlags(kSnapshotFlags);
    m_tracker.SetRect(m_area);
  }
  m_tracker.SetMatrix(CAreaToolInput::PageToView(m_canvas, m_page));
  m_tracker.Draw(drawing, nullptr, tracker_line_frame);
}

}  // namespace TQ::Viewer
