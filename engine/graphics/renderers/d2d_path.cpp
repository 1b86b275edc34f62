/*
 * Turns path operators into a Direct2D path geometry while tracking whether the result is still
 * one axis-aligned rectangle or segment. Init or NewGeometry clears the state, and NewGeometry
 * opens the sink that the drawing methods write to. Each of them first begins a figure left
 * pending, then adds its segment and moves the current point. LineTo keeps the shape guess going,
 * curves and arcs give it up, and Close and End settle it. End closes the sink, after which
 * drawing calls do nothing until NewGeometry runs again.
 */
#include "engine/graphics/renderers/d2d_path.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"

namespace TQ::Graphics {

namespace {

// Edges closer than this to an axis count as on it.
constexpr float kAxisTolerance = 0.001f;

}  // namespace

void D2DPath::Init(bool restart) {
  geometry = nullptr;
  sink = nullptr;
  figureOpen = false;
  figurePending = false;
  current = {0, 0};
  subpathStart = {0, 0};
  shape = ShapeEmpty;
  pointCount = 0;
  restartAfterClose = restart;
  filledFigure = true;
  pathEnded = true;
  firstHorizontal = 0;
  firstVertical = 0;
}

// Leaves restartAfterClose as it is, so Init has to choose it beforehand.
void D2DPath::NewGeometry(ID2D1Factory* factory) {
  firstHorizontal = 0;
  firstVertical = 0;
  shape = ShapeEmpty;
  pointCount = 0;
  figureOpen = false;
  figurePending = false;
  sink = nullptr;
  geometry = nullptr;
  if (!factory) ThrowEngineError(ErrorLibrary);
  TComPtr<ID2D1PathGeometry> path;
  if (FAILED(factory->CreatePathGeometry(path.ReleaseAndGetAddressOf())) || !path) ThrowEngineError(ErrorLibrary);
  if (FAILED(path->Open(sink.ReleaseAndGetAddressOf())) || !sink) ThrowEngineError(ErrorLibrary);
  // Set only once the sink is open, so a failure above raises with geometry still null.
  geometry = path;
  sink->SetSegmentFlags(D2D1_PATH_SEGMENT_NONE);
}

// Only the first figure of a path can be a rectangle. Once a point has been counted, a further
// figure makes the shape ShapeOther for the rest of the path.
void D2DPath::BeginPendingFigure() {
  if (!figurePending || !sink) return;
  shape = pointCount == 0 ? ShapeRectangle : ShapeOther;
  sink->BeginFigure(current, filledFigure ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
  figurePending = false;
  pathEnded = false;
  figureOpen = true;
  if (pointCount == 0) pointCount = 1;
}

void D2DPath::EndOpenFigure() {
  if (figureOpen && sink) sink->EndFigure(D2D1_FIGURE_END_OPEN);
  figureOpen = false;
}

// The figure begins here at once, so a move with nothing after it still leaves an empty figure in
// the sink.
void D2DPath::MoveTo(float x, float y, bool filled) {
  EndOpenFigure();
  current = subpathStart = {x, y};
  filledFigure = filled;
  figurePending = true;
  BeginPendingFigure();
}

// Follows the rectangle guess edge by edge. From (0,0), a line to (10,0) gives ShapeSegment and
// firstHorizontal 10; (10,5) gives ShapeRectangle and firstVertical 5; (0,5) has extent −10, which
// cancels the first 10, so the guess holds with pointCount 4.
void D2DPath::LineTo(float x, float y) {
  BeginPendingFigure();
  // Without an earlier move there is no figure to add to, and the line is dropped. figureOpen is
  // set only while a sink exists, so the sink needs no test of its own below.
  if (!figureOpen) return;
  if (shape == ShapeRectangle || shape == ShapeSegment) {
    const float dx = x - current.x;
    const float dy = y - current.y;
    const bool horizontal = std::fabs(dx) >= kAxisTolerance && std::fabs(dy) < kAxisTolerance;
    const bool vertical = std::fabs(dx) < kAxisTolerance && std::fabs(dy) >= kAxisTolerance;
    // Five points already include the line back to the start, so a sixth cannot belong to a
    // rectangle. A slanted line, or one shorter than the tolerance in both directions, ends the
    // guess too.
    if (pointCount >= 5 || (!horizontal && !vertical)) {
      shape = ShapeOther;
    } else {
      shape = pointCount == 1 ? ShapeSegment : ShapeRectangle;
      // Opposite edges of a rectangle run the same length the other way.
      float& first = horizontal ? firstHorizontal : firstVertical;
      const float extent = horizontal ? dx : dy;
      if (first == 0) {
        first = extent;
      } else if (std::fabs(extent + first) >= kAxisTolerance) {
        shape = ShapeOther;
      }
    }
  }
  ++pointCount;
  current = {x, y};
  sink->AddLine(current);
}

void D2DPath::LineToPoints(const double* points, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    LineTo(static_cast<float>(points[2 * i]), static_cast<float>(points[2 * i + 1]));
}

void D2DPath::CurveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  BeginPendingFigure();
  if (!figureOpen) return;
  sink->AddBezier({{x1, y1}, {x2, y2}, {x3, y3}});
  current = {x3, y3};
  // pointCount need not grow here: LineTo never leaves ShapeOther, and a new figure after this one
  // gets it as well.
  shape = ShapeOther;
}

void D2DPath::QuadTo(float x1, float y1, float x2, float y2) {
  BeginPendingFigure();
  if (!figureOpen) return;
  sink->AddQuadraticBezier({{x1, y1}, {x2, y2}});
  current = {x2, y2};
  shape = ShapeOther;
}

void D2DPath::Curves(const double* points, uint32_t count) {
  BeginPendingFigure();
  if (!figureOpen) return;
  // Points that do not fill a segment are dropped: 7 points give 2 segments. The pending figure
  // has been begun even when there are none.
  const uint32_t segments = count / 3;
  if (segments == 0) return;
  tq_vector<D2D1_BEZIER_SEGMENT> beziers(segments);
  for (uint32_t i = 0; i < segments; ++i) {
    const double* p = points + 6 * i;
    beziers[i] = {{float(p[0]), float(p[1])}, {float(p[2]), float(p[3])}, {float(p[4]), float(p[5])}};
  }
  sink->AddBeziers(beziers.data(), segments);
  current = beziers.back().point3;
  shape = ShapeOther;
}

void D2DPath::Quads(const double* points, uint32_t count) {
  BeginPendingFigure();
  if (!figureOpen) return;
  const uint32_t segments = count / 2;
  if (segments == 0) return;
  tq_vector<D2D1_QUADRATIC_BEZIER_SEGMENT> quads(segments);
  for (uint32_t i = 0; i < segments; ++i) {
    const double* p = points + 4 * i;
    quads[i] = {{float(p[0]), float(p[1])}, {float(p[2]), float(p[3])}};
  }
  sink->AddQuadraticBeziers(quads.data(), segments);
  current = quads.back().point2;
  shape = ShapeOther;
}

void D2DPath::ArcTo(D2D1_POINT_2F endPoint, D2D1_SIZE_F radii, float rotationDegrees, bool clockwise,
                    bool largeArc) {
  BeginPendingFigure();
  if (!figureOpen) return;
  sink->AddArc({endPoint, radii, rotationDegrees,
                clockwise ? D2D1_SWEEP_DIRECTION_CLOCKWISE : D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE,
                largeArc ? D2D1_ARC_SIZE_LARGE : D2D1_ARC_SIZE_SMALL});
  current = endPoint;
  shape = ShapeOther;
}

// Ends an open figure first, since the sink takes one figure at a time. Segments that follow are
// ignored until a figure is pending or open again.
void D2DPath::Rectangle(float x, float y, float width, float height) {
  if (!sink) return;
  EndOpenFigure();
  sink->BeginFigure({x, y}, D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLine({x + width, y});
  sink->AddLine({x + width, y + height});
  sink->AddLine({x, y + height});
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  // Only a rectangle that comes first counts as one. After a move the shape is no longer
  // ShapeEmpty, so the path becomes ShapeOther.
  if (shape == ShapeEmpty) {
    shape = ShapeRectangle;
    pointCount = 5;
  } else {
    shape = ShapeOther;
  }
  figurePending = false;
  figureOpen = false;
  pathEnded = false;
}

// The record's right and bottom hold width and height, not edges: {10, 20, 30, 40} reaches to (40,
// 60).
void D2DPath::RectangleFromRecord(const D2D1_RECT_F& xywh) {
  Rectangle(xywh.left, xywh.top, xywh.right, xywh.bottom);
}

void D2DPath::Close(bool closed) {
  if (figureOpen && sink) {
    sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    figureOpen = false;
    // Four points left open lack the fourth side. With five, the last line has drawn it, and the
    // shape stays a rectangle.
    if (shape == ShapeRectangle && pointCount == 4 && !closed) shape = ShapeOther;
  }
  figurePending = restartAfterClose;
  if (restartAfterClose) current = subpathStart;
}

void D2DPath::End(bool evenOdd, bool beginPending) {
  if (beginPending) BeginPendingFigure();
  pathEnded = true;
  // A lone move or an L of two edges still carries ShapeRectangle here, with 1 or 3 points, and
  // must not pass for one.
  if (shape == ShapeRectangle && pointCount < 4) shape = ShapeOther;
  // Direct2D requires every figure to be ended before its sink is closed.
  EndOpenFigure();
  if (!sink) return;
  sink->SetFillMode(evenOdd ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING);
  sink->Close();
  sink = nullptr;
}

// When the transformed geometry cannot be made, the old one stays. The shape and the recorded
// points go on describing the path before the matrix.
void D2DPath::Transform(ID2D1Factory* factory, const D2D1_MATRIX_3X2_F& matrix) {
  if (!factory || !geometry) return;
  TComPtr<ID2D1TransformedGeometry> transformed;
  if (SUCCEEDED(factory->CreateTransformedGeometry(geometry.Get(), &matrix, transformed.ReleaseAndGetAddressOf())) &&
      transformed)
    geometry = transformed;
}

}  // namespace TQ::Graphics
