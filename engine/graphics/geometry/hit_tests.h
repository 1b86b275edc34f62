#pragma once
// Hit tests of the viewer's tools: whether a point is near a shape, and whether a shape meets a
// quadrilateral (a selection or a text box).

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_quad.h"

namespace TQ {

struct tq_rect;

namespace Graphics {

// Within `tolerance` of the segment: its projection within the tolerance and between the ends, or
// within the tolerance of an end.
bool PointNearSegment(const tq_point& p, const tq_point& a, const tq_point& b, double tolerance);
// Inside the triangle (same sign rule as quadrilaterals) or near one of its edges.
bool PointNearTriangle(const tq_point& p, const tq_point& a, const tq_point& b, const tq_point& c,
                       double tolerance);
// Near the arc's 15-degree polyline, or the curve's 7-point one.
bool PointNearArc(const tq_point& p, const tq_point& centre, double rx, double ry, double start, double sweep,
                  double tolerance);
bool PointNearCubic(const tq_point& p, const tq_point& p0, const tq_point& p1, const tq_point& p2,
                    const tq_point& p3, double tolerance);
// The index of the last segment of the polyline (the closing one, index count − 1, included when
// `closed`) whose band of `width` holds the point; −1 when none.
int32_t PolylineSegmentHit(const tq_point* points, uint32_t count, bool closed, double width,
                           const tq_point& p);

// Every corner of the quadrilateral inside the rectangle.
bool QuadInRect(const tq_quad& quad, const tq_rect& rect);
// Edge crossings, then corner containment both ways.
bool QuadIntersectsRect(const tq_quad& quad, const tq_rect& rect);
bool PolygonIntersectsQuad(const tq_point* points, uint32_t count, const tq_quad& quad);
// As the others, ending with the quadrilateral's first corner in or within 0.1 of the triangle.
bool TriangleIntersectsQuad(const tq_point& a, const tq_point& b, const tq_point& c, const tq_quad& quad);
bool ArcIntersectsQuad(const tq_point& centre, double rx, double ry, double start, double sweep,
                       const tq_quad& quad);
bool CubicIntersectsQuad(const tq_point& p0, const tq_point& p1, const tq_point& p2, const tq_point& p3,
                         const tq_quad& quad);

// Whether the point of segment a–b nearest the origin lies on the segment and inside the ellipse.
bool SegmentIntersectsEllipse(const tq_point& a, const tq_point& b, double rx, double ry);
// A quadrilateral given relative to the ellipse's centre meets the ellipse: a corner inside it, the
// centre inside the quadrilateral, or a perimeter edge through it.
bool EllipseHitTest(double rx, double ry, const tq_quad& quad);
// The same with the quadrilateral in the ellipse's own coordinates.
bool EllipseHitTestAt(const tq_point& centre, double rx, double ry, const tq_quad& quad);

}  // namespace Graphics
}  // namespace TQ
