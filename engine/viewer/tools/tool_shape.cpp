/*
 * Turns pointer gestures into the geometry of a line, square, circle, polygon or polyline
 * annotation and paints the preview. Presses, moves and releases collect points in m_vertices, in
 * user space, or drive the tracker for squares and circles. Apply then writes the result into the
 * annotation, and ApplyAndReport wraps that in an undo step the host can refuse. A page has to be
 * set before an annotation is attached, and a new shape gets its annotation while the press is
 * still being handled. Painting is part of the control flow: DrawOverlay rebuilds the vertex grips
 * and the tracker rectangle that the next press is tested against.
 */
#include "engine/viewer/tools/tool_shape.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/geometry/points_array.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/line.h"
#include "engine/pdf/annotations/classes/polygon.h"
#include "engine/pdf/annotations/classes/square_circle.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/pdf_live_layer.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {
namespace {

bool IsShapeKind(uint32_t kind) {
  switch (kind) {
    case PDF::AnnotKindLine:
    case PDF::AnnotKindSquare:
    case PDF::AnnotKindCircle:
    case PDF::AnnotKindPolygon:
    case PDF::AnnotKindPolyLine:
      return true;
    default:
      return false;
  }
}

bool IsBoxKind(uint32_t kind) { return kind == PDF::AnnotKindSquare || kind == PDF::AnnotKindCircle; }
bool IsPolyKind(uint32_t kind) { return kind == PDF::AnnotKindPolygon || kind == PDF::AnnotKindPolyLine; }

tq_point Mapped(const tq_matrix& m, tq_point p) {
  m.TransformPoint(p);
  return p;
}

// Falls back to 1 when the annotation has none of the three interfaces. A negative, infinite or
// NaN width becomes 0, so the rectangle computed from it in DrawOverlay stays usable.
double BorderWidthOf(PDF::IAnnot* annot) {
  double w = 1;
  if (auto* line = dynamic_cast<PDF::ILine*>(annot))
    w = line->GetBorderWidth();
  else if (auto* box = dynamic_cast<PDF::ISquareOrCircle*>(annot))
    w = box->GetBorderWidth();
  else if (auto* poly = dynamic_cast<PDF::IPolyShape*>(annot))
    w = poly->GetBorderWidth();
  return std::isfinite(w) && w > 0 ? w : 0;
}

}  // namespace

CToolShape::CToolShape(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller)
    : CToolState(canvas, settings, tool_mode_shape),
      m_tolerance(settings->GetTouchMode() ? settings->GetResolution() * 6.0 / 96 : 3),
      m_controller(controller),
      m_tracker(false, 3) {
  m_tracker.SetTolerance(m_tolerance);
  m_document = GetControllerPDFDocument(controller);
}

// Like Reset and SetAnnot, this takes back the editing mark before the tool lets go of the
// annotation.
CToolShape::~CToolShape() {
  if (m_annot) SetAnnotEditing(m_annot.Get(), false);
}

uint32_t CToolShape::Kind() const { return m_annot ? m_annot->GetSubtype() : 0; }

// Touch input gets a reach of 6 units at 96 dpi scaled to the resolution, so 192 dpi gives 12;
// other input gets 3. The pointer flags count too, so a finger gets the wide reach even when touch
// mode is off.
double CToolShape::Tolerance(uint32_t flags) const {
  const bool touch = m_settings->GetTouchMode() || (flags & PointerDeviceTouch) != 0;
  return touch ? m_settings->GetResolution() * 6.0 / 96 : 3;
}

// Resets first, while m_document is still the one the attached annotation was taken from.
void CToolShape::SetController(IViewerDocController* controller) {
  Reset();
  m_controller = controller;
  m_document = GetControllerPDFDocument(controller);
}

// A page that fails to load leaves the old page and its placement in force without an error,
// because loading goes into a local first. Callers that need the page must compare m_page
// afterwards, as OnPress does.
void CToolShape::SetPage(int32_t page) {
  if (page < 0 || static_cast<uint32_t>(page) >= m_canvas->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  if (page == m_page || !m_document) return;
  AnnotToolPage place;
  if (!place.Load(m_document.Get(), page)) return;
  m_page = page;
  m_place = place;
  m_userBox = m_place.UserBox();
}

tq_matrix CToolShape::GetViewMatrix() {
  return m_page < 0 ? tq_matrix() : m_place.UserToView(m_canvas);
}

// Drops the annotation and the page, so both must be set again before further use. m_current and
// m_press survive on purpose: OnPress calls this halfway through a press and then starts the new
// shape from m_current.
void CToolShape::Reset() {
  if (m_scroller) m_scroller->Stop();
  if (m_annot) SetAnnotEditing(m_annot.Get(), false);
  m_pressed = m_creating = false;
  m_hit = false;
  m_annot = nullptr;
  m_vertexGrips.clear();
  m_vertices.clear();
  m_tracker.CancelDrag();
  m_tracker.SetCreating(false);
  m_page = -1;
  m_canvas->SendCode(viewer_event_redraw);
}

uint32_t CToolShape::GetCursor(int32_t x, int32_t y) {
  return static_cast<uint32_t>(m_tracker.GetCursor(x, y));
}

ITrackerStyle* CToolShape::GetTrackerStyle() { return &m_tracker; }

void CToolShape::SetAnnot(PDF::IAnnot* annotation) {
  if (!m_document) ThrowEngineError(ErrorInvalidUse);
  if (!annotation) {
    Reset();
    return;
  }
  if (m_page < 0 || !IsShapeKind(annotation->GetSubtype()) ||
      !IsAnnotOfPage(GetToolPDFPage(m_document.Get(), m_page).Get(), annotation))
    ThrowEngineError(ErrorInvalidUse);
  // Attaching the same annotation again changes nothing, which keeps the vertices of a gesture in
  // progress.
  if (m_annot && IsSameAnnot(m_annot.Get(), annotation)) return;
  if (m_annot) SetAnnotEditing(m_annot.Get(), false);
  m_annot.Assign(annotation);
  PDF::IDictionary* dict = AnnotDictionary(annotation);
  // Vertices are read only from an annotation that already has an appearance. One without starts
  // empty, whatever geometry it carries, and its points come from the gesture.
  if (dict && dict->Get("AP"))
    LoadPoints();
  else
    m_vertices.clear();
  m_canvas->SendCode(viewer_event_redraw);
}

void CToolShape::LoadPoints() {
  m_vertices.clear();
  const uint32_t kind = Kind();
  try {
    if (auto* line = dynamic_cast<PDF::ILine*>(m_annot.Get()); line && kind == PDF::AnnotKindLine) {
      m_vertices = {line->GetStartPoint(), line->GetEndPoint()};
    } else if (auto* box = dynamic_cast<PDF::ISquareOrCircle*>(m_annot.Get()); box && IsBoxKind(kind)) {
      tq_rect rect;
      if (!m_annot->GetRect(rect)) return;
      rect.Normalize();
      double left = 0, bottom = 0, right = 0, top = 0;
      box->GetRD(left, bottom, right, top);
      // The margins move the two corners inward. A rectangle at (10, 10) of 100 by 50 with margins
      // of 2 gives (12, 12) and (108, 58). The y axis points up here, so Bottom() is the upper
      // edge and loses the top margin.
      m_vertices = {{rect.x + left, rect.y + bottom}, {rect.Right() - right, rect.Bottom() - top}};
    } else if (auto* points = dynamic_cast<Graphics::IPointsArray*>(m_annot.Get());
               points && IsPolyKind(kind)) {
      const uint32_t n = points->GetCount();
      m_vertices.reserve(n);
      for (uint32_t i = 0; i < n; ++i) {
        tq_point p;
        points->GetPoint(i, p);
        m_vertices.push_back(p);
      }
    }
  } catch (const CException&) {
    // A damaged geometry leaves the shape without vertices to edit.
    m_vertices.clear();
  }
}

bool CToolShape::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (m_suspended || !m_document) return false;
  // Holds a reference for the whole call, since the reports sent from the handlers run host code
  // that may release the tool.
  ISmartPtr<ITool> self(this);
  switch (flags & PointerActionMask) {
    case PointerPress:
      return OnPress(x, y, flags);
    case PointerRelease:
      return OnRelease(x, y, flags);
    case PointerDoubleTap:
      return FinishShape();
    case PointerMove:
      return OnMove(x, y, flags);
    case PointerWheel:
    case PointerWheelH:
      // Updates the current point at the wheel position but answers false, so the wheel still
      // counts as unhandled.
      OnMove(x, y, flags);
      return false;
    case PointerExit:
      // Leaving the view ends a pressed gesture at the last position stored by OnPress or OnMove,
      // not at the coordinates of the exit event.
      return m_pressed ? OnRelease(m_lastX, m_lastY, flags) : false;
    default:
      return false;
  }
}

// Snaps the segment that ends in the point, seen from the vertex before it. With three vertices in
// a shape being created the reference is vertex 2; dragging grip 2 of a finished shape uses vertex
// 1. Grip 0 has no vertex before it and moves freely.
tq_point CToolShape::SnapTo45(const tq_point& pagePoint) const {
  if (!(m_pressed || m_creating) || m_vertices.empty()) return pagePoint;
  int32_t reference = -1;
  if (m_creating)
    reference = static_cast<int32_t>(m_vertices.size()) - 1;
  else if (m_hitVertex > 0)
    reference = m_hitVertex - 1;
  if (reference < 0 || reference >= static_cast<int32_t>(m_vertices.size())) return pagePoint;
  return Graphics::SnapSegmentAngle(m_place.ToPage(m_vertices[size_t(reference)]), pagePoint, 45);
}

tq_point CToolShape::PagePoint(int32_t x, int32_t y, uint32_t flags, bool clamp) {
  tq_point point = AnnotToolPagePoint(m_canvas, m_page, x, y);
  if (flags & PointerControl) point = SnapTo45(point);
  // Clamping comes after snapping because a snapped point can land outside the page box. At the
  // edge the point stays inside, even if the angle is then no longer a multiple of 45 degrees.
  if (clamp) m_place.box.ClampPoint(point);
  return point;
}

void CToolShape::PrepareTracker() {
  m_tracker.SetBounds(m_userBox);
  m_tracker.SetMatrix(GetViewMatrix());
}

int32_t CToolShape::TrackerInput(int32_t x, int32_t y, uint32_t flags) {
  const int32_t answer = m_tracker.OnPointer(x, y, flags);
  if (answer == 2) m_canvas->SendCode(viewer_event_redraw);
  return answer;
}

bool CToolShape::OnPress(int32_t x, int32_t y, uint32_t flags) {
  m_lastX = x;
  m_lastY = y;
  m_tolerance = Tolerance(flags);
  m_tracker.SetTolerance(m_tolerance);
  tq_point pagePoint;
  const int32_t page = AnnotToolPageAt(m_canvas, x, y, pagePoint);
  if (page < 0) return false;
  if (!m_annot) m_vertices.clear();
  SetPage(page);
  // SetPage can return without switching, and the point found above would then belong to a
  // different page than m_place.
  if (m_page != page) return false;
  if (flags & PointerControl) pagePoint = SnapTo45(pagePoint);
  m_current = m_press = pagePoint;
  m_hit = m_annot && m_tracker.HitTest(x, y) != 0;
  m_hitVertex = m_hitSegment = -1;
  const uint32_t kind = Kind();
  // The grips are view rectangles left by the last DrawOverlay, with grip i standing for vertex i.
  // They are tried only if the tracker itself was not hit, and the segments only if no grip was.
  if (m_annot && !m_creating && !m_hit) {
    for (size_t i = 0; i < m_vertexGrips.size(); ++i) {
      if (m_vertexGrips[i].Contains(double(x), double(y))) {
        m_hitVertex = static_cast<int32_t>(i);
        m_hit = true;
        break;
      }
    }
    if (!m_hit && (kind == PDF::AnnotKindLine || IsPolyKind(kind)) && m_vertices.size() >= 2) {
      // Measured in the view, so that the reach is the same at every zoom.
      const tq_matrix view = GetViewMatrix();
      const tq_point at(x, y);
      const size_t n = m_vertices.size();
      // A polygon with more than two vertices has a closing segment: four vertices give four
      // segments, the last from vertex 3 to vertex 0. A polyline with four vertices gives three.
      const size_t segments = kind == PDF::AnnotKindPolygon && n > 2 ? n : n - 1;
      for (size_t i = 0; i < segments; ++i) {
        const tq_point a = Mapped(view, m_vertices[i]), b = Mapped(view, m_vertices[(i + 1) % n]);
        // The loop runs on after a match, so where several segments are in reach the last one is
        // taken.
        if (Graphics::DistancePointToSegment(at, a, b) <= m_tolerance) m_hitSegment = static_cast<int32_t>(i);
      }
      m_hit = m_hitSegment >= 0;
    }
  }
  // ReportState answers true when the host cancels. The points of a polygon or polyline in
  // progress do not report a start again.
  if (!m_creating && ReportState(tool_shape_started)) return false;
  if (m_annot) {
    if (m_hitVertex >= 0) {
      m_pressed = true;
      return true;
    }
    // A press beside the attached shape lets it go and falls through to start a new one. That is
    // why SetPage is called again below: Reset has set the page to -1.
    if (!m_hit && !m_creating) {
      Reset();
      m_pressed = true;
    } else {
      m_pressed = true;
      PrepareTracker();
      return TrackerInput(x, y, flags) != 0;
    }
  }
  // A new shape: the host makes the annotation while it hears state 51.
  SetPage(page);
  // The host has to call SetAnnot inside this report. If it cancels or attaches nothing, the press
  // ends without a shape.
  if (ReportState(tool_shape_needs_annot) || !m_annot) {
    m_pressed = false;
    return false;
  }
  SetAnnotEditing(m_annot.Get(), true);
  m_creating = true;
  // SetAnnot may have loaded points from the annotation; the new shape must begin with the pressed
  // point alone.
  m_vertices.clear();
  AddPoint(m_current);
  m_pressed = true;
  if (IsBoxKind(Kind())) {
    PrepareTracker();
    // The tracker must be in creating mode before it gets the press, which is passed on without
    // the modifier flags.
    m_tracker.SetCreating(true);
    return TrackerInput(x, y, PointerPress) != 0;
  }
  return true;
}

bool CToolShape::OnMove(int32_t x, int32_t y, uint32_t flags) {
  m_lastX = x;
  m_lastY = y;
  if (m_page < 0) return false;
  // Between the clicks of a polygon or polyline m_creating is set while no button is down, and the
  // open segment still has to follow the pointer.
  if (!m_pressed && !m_creating) return false;
  const tq_point point = PagePoint(x, y, flags, true);
  if (m_scroller) {
    if (m_autoScroll) {
      m_scroller->CheckAutoScroll(m_page, x, y, flags);
    } else if (m_viewer && (x < 0 || y < 0 || int64_t{x} > int64_t{m_viewer->GetViewWidth()} ||
                            int64_t{y} > int64_t{m_viewer->GetViewHeight()})) {
      return true;
    }
  }
  m_current = point;
  // Without a tracker drag a move changes only m_current; DrawOverlay derives the preview from it,
  // and m_vertices waits for the release.
  if (!m_tracker.IsDragging()) {
    m_canvas->SendCode(viewer_event_redraw);
    return m_pressed;
  }
  return TrackerInput(x, y, flags) != 0;
}

bool CToolShape::OnRelease(int32_t x, int32_t y, uint32_t flags) {
  if (m_scroller) m_scroller->Stop();
  if (m_pressed) {
    // The tracker gets its release before Apply reads the rectangle from it.
    if (m_tracker.IsDragging()) TrackerInput(x, y, PointerRelease);
    const uint32_t kind = Kind();
    if (m_creating) {
      if (m_page >= 0) {
        m_current = PagePoint(x, y, flags, true);
        AddPoint(m_current);
      }
      // A line, square or circle is complete at the release. A polygon or polyline only gains a
      // point and stays in creation until FinishShape, which a double tap calls.
      if (!IsPolyKind(kind)) {
        // AddPoint skips a repeated point, so pressing and releasing on one spot leaves a single
        // vertex and the shape is abandoned. For squares and circles the vertices serve only for
        // this test; their geometry comes from the tracker.
        if (m_vertices.size() >= 2) {
          FinishShape();
        } else {
          ReportState(tool_shape_abandoned);
          Reset();
        }
        if (m_annot) SetAnnotEditing(m_annot.Get(), false);
      }
      if (m_controller) m_controller->Refresh(false, this);
    } else if (m_hit) {
      MoveHitPoint(m_vertices);
      ApplyAndReport(tool_shape_edited);
    } else if (m_annot) {
      Finish();
    }
  }
  m_pressed = false;
  m_hit = false;
  return false;
}

void CToolShape::AddPoint(const tq_point& pagePoint) {
  const tq_point point = m_place.ToUser(pagePoint);
  if (!m_vertices.empty() && m_vertices.back() == point) return;
  m_vertices.push_back(point);
}

// Serves both the commit at release and the preview, which passes a copy. A grip puts its vertex
// at the current point, while a segment shifts both its ends by the whole distance since the
// press, so it must run once on unmoved vertices. Pressing at (10, 10) and moving to (15, 12) adds
// (5, 2). In a four-vertex polygon, segment 3 moves vertices 3 and 0; on a line, segment 0 moves
// the whole line.
void CToolShape::MoveHitPoint(std::vector<tq_point>& vertices) const {
  const tq_point current = m_place.ToUser(m_current);
  const size_t n = vertices.size();
  if (m_hitVertex >= 0 && size_t(m_hitVertex) < n) {
    vertices[size_t(m_hitVertex)] = current;
  } else if (m_hitSegment >= 0 && n >= 2) {
    const tq_point d = current - m_place.ToUser(m_press);
    const size_t i = size_t(m_hitSegment) % n, j = (i + 1) % n;
    vertices[i] += d;
    vertices[j] += d;
  }
}

bool CToolShape::Apply() {
  if (!m_annot) return false;
  const uint32_t kind = Kind();
  try {
    if (kind == PDF::AnnotKindLine) {
      auto* line = dynamic_cast<PDF::ILine*>(m_annot.Get());
      if (!line || m_vertices.size() != 2) return false;
      line->SetStartPoint(m_vertices[0]);
      line->SetEndPoint(m_vertices[1]);
      line->RebuildAppearance();
    } else if (IsBoxKind(kind)) {
      auto* box = dynamic_cast<PDF::ISquareOrCircle*>(m_annot.Get());
      if (!box) return false;
      tq_rect rect = m_creating ? m_tracker.GetCreateRect(false) : m_tracker.GetCurrentRect();
      rect.Normalize();
      // Written as a negated comparison so that NaN fails too; the finite checks then reject
      // infinite sizes.
      if (!(rect.width > 0 && rect.height > 0) || !std::isfinite(rect.width) || !std::isfinite(rect.height))
        return false;
      const double half = box->GetBorderWidth() / 2;
      // The tracker follows the middle of the border, while the annotation's rectangle encloses
      // all of it. A tracked 100 by 50 with a border of 4 is stored as 104 by 54, and DrawOverlay
      // takes the same 2 off each side again.
      if (std::isfinite(half) && half > 0) rect.Inflate(half, half);
      // The old margins need not fit the new rectangle: they go first.
      if (PDF::IDictionary* dict = AnnotDictionary(m_annot.Get())) dict->Remove("RD");
      m_annot->SetRect(rect);
      box->SetRD(0, 0, 0, 0);
      box->RebuildAppearance();
    } else if (IsPolyKind(kind)) {
      auto* points = dynamic_cast<Graphics::IPointsArray*>(m_annot.Get());
      auto* poly = dynamic_cast<PDF::IPolyShape*>(m_annot.Get());
      const size_t least = kind == PDF::AnnotKindPolygon ? 3 : 2;
      if (!points || !poly || m_vertices.size() < least) return false;
      if (m_creating) {
        // A new shape appends its collected points. An edit overwrites points in place, as moving
        // grips and segments never changes their number.
        for (const tq_point& p : m_vertices) points->InsertPoint(points->GetCount(), p);
      } else {
        const uint32_t n = std::min<uint32_t>(points->GetCount(), static_cast<uint32_t>(m_vertices.size()));
        for (uint32_t i = 0; i < n; ++i) points->SetPoint(i, m_vertices[i]);
      }
      poly->RebuildAppearance();
    } else {
      return false;
    }
  } catch (const CException&) {
    // A shape whose geometry cannot be written stays as it was in the document.
    return false;
  }
  if (m_controller) m_controller->SetToolMode(true, this);
  m_canvas->SendCode(viewer_event_redraw);
  // Comes last because the branches above read m_creating to choose the tracker rectangle and the
  // way points are written.
  EndCreating();
  return true;
}

void CToolShape::EndCreating() {
  if (m_creating && m_annot) SetAnnotEditing(m_annot.Get(), false);
  m_creating = false;
  m_tracker.SetCreating(false);
}

bool CToolShape::ApplyAndReport(uint32_t state) {
  // Keeps the edited annotation alive through the report, in which the host may attach another one
  // or reset the tool.
  ISmartPtr<PDF::IAnnot> annot = m_annot;
  CAnnotEditStep step(m_canvas->GetUndoStack());
  const bool applied = Apply();
  step.End();
  if (!applied) return false;
  if (!ReportState(state)) return true;
  step.TakeBack();
  // After the step is taken back m_vertices still holds the refused geometry, so it is read again,
  // but only if the tool still has the same annotation.
  if (m_annot && IsSameAnnot(m_annot.Get(), annot.Get())) LoadPoints();
  return false;
}

bool CToolShape::FinishShape() {
  if (!ApplyAndReport(tool_shape_finished)) {
    Reset();
    return false;
  }
  return true;
}

void CToolShape::DrawOverlay(Graphics::IDrawingContext* target) {
  if (m_suspended || !m_document || !m_annot || m_page < 0 || !target) return;
  if (!target->IsDrawing()) target->BeginDraw();
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  // Outside a press the grips are rebuilt on each paint, so a shape that draws none leaves no old
  // hit areas behind.
  if (!m_pressed) m_vertexGrips.clear();
  if (!m_tracker.IsDragging()) m_tracker.Reset();
  const tq_matrix view = GetViewMatrix();
  PrepareTracker();
  const uint32_t kind = Kind();
  const ColorRecord colour = m_tracker.LineColor(tracker_line_shape);
  const double width = m_tracker.LineWidth(tracker_line_shape);
  const int32_t dash = m_tracker.LineDash(tracker_line_shape);
  const double alpha = m_tracker.LineOpacity(tracker_line_shape);

  // The preview works on a copy; adding the moving point to m_vertices here would store one more
  // vertex with each paint.
  std::vector<tq_point> shown = m_vertices;
  if (m_creating && !shown.empty()) {
    const tq_point current = m_place.ToUser(m_current);
    if (kind == PDF::AnnotKindLine && shown.size() >= 2)
      shown[1] = current;
    else if (shown.back() != current)
      shown.push_back(current);
  } else if (m_pressed && (m_hitVertex >= 0 || m_hitSegment >= 0)) {
    MoveHitPoint(shown);
  }
  auto drawGrips = [&](const std::vector<tq_point>& points) {
    if (m_creating) return;
    m_vertexGrips.clear();
    m_vertexGrips.reserve(points.size());
    // Grips closer than half a pixel to the last one drawn look the same: a shape of many
    // vertices draws only those that show, and every vertex keeps its hit area.
    tq_point last{std::nan(""), 0};
    // The first grip shows because comparisons with NaN are false. For grips at x 10, 10.3 and
    // 10.6 on one row, the second is hidden and the third shows, as it is measured from 10. A
    // hidden grip passes a null context but still adds its rectangle, which keeps grip i matched
    // to vertex i.
    for (const tq_point& p : points) {
      const tq_point at = Mapped(view, p);
      const bool shows = !(std::fabs(at.x - last.x) < 0.5 && std::fabs(at.y - last.y) < 0.5);
      m_vertexGrips.push_back(
          m_tracker.GetGripRect(shows ? drawing : nullptr, at, tracker_hit_none, nullptr, nullptr));
      if (shows) last = at;
    }
  };

  if (kind == PDF::AnnotKindLine) {
    if (shown.size() >= 2) {
      drawing->DrawLine(Mapped(view, shown[0]), Mapped(view, shown[1]), colour, width, alpha, dash);
      drawGrips({shown[0], shown[1]});
    }
  } else if (IsBoxKind(kind)) {
    // During a drag the tracker owns the rectangle; setting it from the annotation would throw
    // away the movement so far.
    if (!m_tracker.IsDragging()) {
      tq_rect rect;
      if (!m_creating && m_annot->GetRect(rect)) {
        rect.Normalize();
        double left = 0, bottom = 0, right = 0, top = 0;
        if (auto* box = dynamic_cast<PDF::ISquareOrCircle*>(m_annot.Get()))
          box->GetRD(left, bottom, right, top);
        const double half = BorderWidthOf(m_annot.Get()) / 2;
        // Goes from the stored rectangle to the middle of the border, inside the margins: 104 by
        // 54 at the origin with no margins and a border of 4 becomes 100 by 50 at (2, 2).
        rect = tq_rect(rect.x + left + half, rect.y + bottom + half, rect.width - left - right - 2 * half,
                       rect.height - top - bottom - 2 * half);
        m_tracker.SetRect(rect);
      }
      m_tracker.SetFlags(3);
      m_tracker.SetCreating(m_creating);
    }
    // A circle being created shows only its ellipse; the frame joins it once the shape exists.
    if (kind == PDF::AnnotKindSquare || !m_creating) m_tracker.Draw(drawing, nullptr, tracker_line_frame);
    if (kind == PDF::AnnotKindCircle) {
      tq_rect frame = m_creating ? m_tracker.GetCreateRect(false) : m_tracker.GetCurrentRect();
      frame.Transform(view);
      if (std::isfinite(frame.width) && std::isfinite(frame.height))
        drawing->DrawEllipse(frame.Center(), colour, true, frame.width / 2, width, frame.height / 2, alpha,
                             dash);
    }
  } else if (IsPolyKind(kind) && shown.size() >= 2) {
    std::vector<tq_point> mapped;
    mapped.reserve(shown.size());
    for (const tq_point& p : shown) mapped.push_back(Mapped(view, p));
    const double lineWidth = width;
    // The points are already in view coordinates, hence the identity matrix.
    drawing->DrawPolygon(mapped.data(), static_cast<uint32_t>(mapped.size()), lineWidth, tq_matrix(), colour,
                         kind == PDF::AnnotKindPolygon, true, dash, alpha);
    drawGrips(shown);
  }
}

}  // namespace TQ::Viewer
