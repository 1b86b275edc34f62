#include "engine/graphics/geometry/hit_tests.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/graphics/geometry/curves.h"
#include "engine/graphics/geometry/geometry.h"

namespace TQ::Graphics {

namespace {

constexpr int kPerimeter[5] = {0, 1, 3, 2, 0};
constexpr double kArcStep = 15;
constexpr uint32_t kCubicPoints = 7;
constexpr double kTriangleReach = 0.1;

bool PointNearPolyline(const tq_point& p, const tq_array<tq_point>& points, double tolerance) {
  if (points.Count() == 1) return PointDistance(p, points[0]) <= tolerance;
  for (uint32_t i = 1; i < points.Count(); ++i) {
    if (PointNearSegment(p, points[i - 1], points[i], tolerance)) return true;
  }
  return false;
}

bool PointInTriangle(const tq_point& p, const tq_point& a, const tq_point& b, const tq_point& c) {
  // A triangle is the quadrilateral with two corners at one place: its perimeter runs a, b, c, c.
  const tq_quad quad = {{a, b, c, c}};
  return PointInQuad(quad, p);
}

bool EdgesCrossQuad(const tq_point* points, uint32_t count, bool closed, const tq_quad& quad) {
  const uint32_t edges = closed ? count : count - 1;
  for (uint32_t i = 0; i < edges; ++i) {
    const tq_point& a = points[i];
    const tq_point& b = points[(i + 1) % count];
    for (int k = 0; k < 4; ++k) {
      if (SegmentsIntersect(a, b, quad.p[kPerimeter[k]], quad.p[kPerimeter[k + 1]])) return true;
    }
  }
  return false;
}

// Crossings and containment between a point chain and a quadrilateral: the chain inside the
// quadrilateral, and for a closed chain the quadrilateral inside it. An open chain (an arc, a
// curve) has no inside: a quadrilateral in the bay of an arc does not touch it.
bool ChainMeetsQuad(const tq_point* points, uint32_t count, bool closed, const tq_quad& quad) {
  if (count == 0) return false;
  if (count > 1 && EdgesCrossQuad(points, count, closed, quad)) return true;
  if (PointInQuad(quad, points[0])) return true;
  return closed && count > 2 && PointInPolygon(points, count, quad.p[0]);
}

}  // namespace

bool PointNearSegment(const tq_point& p, const tq_point& a, const tq_point& b, double tolerance) {
  // A point beyond the segment's box by more than the tolerance is not near it: every distance
  // below is at least the gap along one axis. The reach gives the rounding of the projection and
  // of the distances room; a NaN or an infinity fails these comparisons and takes the full test.
  const double reach =
      tolerance * (1 + 1e-9) + 1e-9 * (std::fabs(a.x) + std::fabs(a.y) + std::fabs(b.x) + std::fabs(b.y));
  if (p.x + reach < std::min(a.x, b.x) || p.x - reach > std::max(a.x, b.x) ||
      p.y + reach < std::min(a.y, b.y) || p.y - reach > std::max(a.y, b.y))
    return false;
  const tq_point d = b - a;
  const double squared = d.x * d.x + d.y * d.y;
  if (squared > 0) {
    const double t = ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / squared;
    if (t >= 0 && t <= 1 && PointDistance(p, a + d * t) <= tolerance) return true;
  }
  return PointDistance(p, a) <= tolerance || PointDistance(p, b) <= tolerance;
}

bool PointNearTriangle(const tq_point& p, const tq_point& a, const tq_point& b, const tq_point& c,
                       double tolerance) {
  return PointInTriangle(p, a, b, c) || PointNearSegment(p, a, b, tolerance) ||
         PointNearSegment(p, b, c, tolerance) || PointNearSegment(p, c, a, tolerance);
}

bool PointNearArc(const tq_point& p, const tq_point& centre, double rx, double ry, double start, double sweep,
                  double tolerance) {
  tq_array<tq_point> points;
  ArcToPoints(centre, rx, ry, start, sweep, kArcStep, points);
  return PointNearPolyline(p, points, tolerance);
}

bool PointNearCubic(const tq_point& p, const tq_point& p0, const tq_point& p1, const tq_point& p2,
                    const tq_point& p3, double tolerance) {
  tq_array<tq_point> points;
  points.Resize(kCubicPoints, false);
  points.SetCount(kCubicPoints);
  FlattenCubicBezier(p0, p1, p2, p3, points);
  return PointNearPolyline(p, points, tolerance);
}

int32_t PolylineSegmentHit(const tq_point* points, uint32_t count, bool closed, double width,
                           const tq_point& p) {
  if (count < 2) return -1;
  const uint32_t segments = closed ? count : count - 1;
  int32_t hit = -1;
  for (uint32_t i = 0; i < segments; ++i) {
    const tq_point& a = points[i];
    const tq_point& b = points[(i + 1) % count];
    if (PointInQuad(SegmentToQuad(a, b, width), p)) hit = static_cast<int32_t>(i);
  }
  return hit;
}

bool QuadInRect(const tq_quad& quad, const tq_rect& rect) {
  for (const tq_point& corner : quad.p) {
    if (!rect.Contains(corner)) return false;
  }
  return true;
}

bool QuadIntersectsRect(const tq_quad& quad, const tq_rect& rect) {
  const tq_point corners[4] = {rect.TopLeft(), rect.TopRight(), rect.BottomRight(), rect.BottomLeft()};
  if (EdgesCrossQuad(corners, 4, true, quad)) return true;
  for (const tq_point& corner : corners) {
    if (PointInQuad(quad, corner)) return true;
  }
  return rect.Contains(quad.p[0]);
}

bool PolygonIntersectsQuad(const tq_point* points, uint32_t count, const tq_quad& quad) {
  return ChainMeetsQuad(points, count, true, quad);
}

bool TriangleIntersectsQuad(const tq_point& a, const tq_point& b, const tq_point& c, const tq_quad& quad) {
  const tq_point corners[3] = {a, b, c};
  if (EdgesCrossQuad(corners, 3, true, quad)) return true;
  for (const tq_point& corner : corners) {
    if (PointInQuad(quad, corner)) return true;
  }
  return PointNearTriangle(quad.p[0], a, b, c, kTriangleReach);
}

bool ArcIntersectsQuad(const tq_point& centre, double rx, double ry, double start, double sweep,
                       const tq_quad& quad) {
  tq_array<tq_point> points;
  ArcToPoints(centre, rx, ry, start, sweep, kArcStep, points);
  return ChainMeetsQuad(points.Data(), points.Count(), false, quad);
}

bool CubicIntersectsQuad(const tq_point& p0, const tq_point& p1, const tq_point& p2, const tq_point& p3,
                         const tq_quad& quad) {
  tq_array<tq_point> points;
  points.Resize(kCubicPoints, false);
  points.SetCount(kCubicPoints);
  FlattenCubicBezier(p0, p1, p2, p3, points);
  return ChainMeetsQuad(points.Data(), points.Count(), false, quad);
}

bool SegmentIntersectsEllipse(const tq_point& a, const tq_point& b, double rx, double ry) {
  // The point of the segment deepest in the ellipse is the one nearest the centre once the
  // ellipse is scaled to the unit circle; in unscaled units a flat ellipse's nearest point can lie
  // outside while the segment cuts through its end.
  if (!(rx > 0 && ry > 0)) return false;
  const tq_point u(a.x / rx, a.y / ry), d((b.x - a.x) / rx, (b.y - a.y) / ry);
  const double squared = d.x * d.x + d.y * d.y;
  if (!(squared > 0)) return PointInEllipse(rx, ry, a);
  const double t = std::clamp(-(u.x * d.x + u.y * d.y) / squared, 0.0, 1.0);
  const tq_point nearest = u + d * t;
  return nearest.x * nearest.x + nearest.y * nearest.y <= 1;
}

bool EllipseHitTest(double rx, double ry, const tq_quad& quad) {
  for (const tq_point& corner : quad.p) {
    if (PointInEllipse(rx, ry, corner)) return true;
  }
  if (PointInQuad(quad, tq_point(0, 0))) return true;
  for (int k = 0; k < 4; ++k) {
    if (SegmentIntersectsEllipse(quad.p[kPerimeter[k]], quad.p[kPerimeter[k + 1]], rx, ry)) return true;
  }
  return false;
}

bool EllipseHitTestAt(const tq_point& centre, double rx, double ry, const tq_quad& quad) {
  tq_quad moved = quad;
  for (tq_point& corner : moved.p) corner = corner - centre;
  return EllipseHitTest(rx, ry, moved);
}

}  // namespace TQ::Graphics
