/*
 * Answers hit tests, distances, projections and intersections for points, segments, circles and
 * polygons, and merges runs of quadrilaterals into line boxes. The sign of a cross product tells
 * on which side of an edge a point lies; PointInQuad, PointSideOfLine and ClipSegmentToQuad build
 * on that. The clip and the segment-circle test append to the caller's array without clearing it.
 * Only the merge keeps state between steps: MergeQuads drives a CLineMerger through one Start, a
 * Next for each further quadrilateral and a last Finish.
 */
#include "engine/graphics/geometry/geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/geometry/points_array.h"

namespace TQ::Graphics {

namespace {

constexpr double kZeroCross = 0.001;
constexpr double kParallel = 1e-5;

double Cross(const tq_point& u, const tq_point& v) { return u.x * v.y - u.y * v.x; }

tq_point Middle(const tq_point& a, const tq_point& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// A quadrilateral on its way through the merge: its corners and the middles of its two short edges,
// which give the direction of its line.
struct LineBox {
  tq_quad quad;
  tq_point start;
  tq_point end;

  void TakeEnds() {
    start = Middle(quad.p[0], quad.p[2]);
    end = Middle(quad.p[1], quad.p[3]);
  }
};

// The frame that turns a line at the given angle onto the x axis.
tq_matrix LineFrame(double angle, bool flip) {
  tq_matrix frame;
  if (flip) frame.Scale(1, -1, false);
  frame.Rotate(-angle, false);
  return frame;
}

class CLineMerger {
 public:
  CLineMerger(const MergeParams& params, tq_array<tq_quad>& output) : m_params(params), m_output(output) {}

  void Start(const tq_quad& quad) {
    m_box.quad = quad;
    m_box.TakeEnds();
    // Taken before the box is mapped, because in the frame the line is horizontal and its own
    // angle would be lost.
    m_angle = LineAngle(m_box.start, m_box.end);
    m_frame = LineFrame(m_angle, m_params.flip);
    m_frame.TransformPoints(m_box.quad.p, 4);
    m_frame.TransformPoint(m_box.start);
    m_frame.TransformPoint(m_box.end);
  }

  void Next(const tq_quad& quad) {
    const tq_point start = Middle(quad.p[0], quad.p[2]);
    const tq_point end = Middle(quad.p[1], quad.p[3]);
    const double angle = LineAngle(start, end);
    tq_point mappedStart = start;
    tq_point mappedEnd = end;
    m_frame.TransformPoint(mappedStart);
    m_frame.TransformPoint(mappedEnd);
    // The newcomer's height sets the reach: height 12 and factor 0.5 allow a gap of 6. It can be
    // measured unmapped, as a rotation or mirror keeps lengths.
    const double reach = quad.p[0].Distance(quad.p[2]) * m_params.distanceFactor;
    const bool joins = std::fabs(angle - m_angle) < m_params.angleTolerance &&
                       std::fabs(LineAngle(m_box.end, mappedEnd)) < m_params.angleTolerance &&
                       (m_box.end.Distance(mappedStart) <= reach || m_box.start.Distance(mappedEnd) <= reach);
    if (!joins) {
      Finish();
      Start(quad);
      return;
    }
    tq_quad mapped = quad;
    m_frame.TransformPoints(mapped.p, 4);
    const tq_point(&a)[4] = m_box.quad.p;
    const tq_point(&b)[4] = mapped.p;
    // a refers into m_box.quad, so all four extremes are computed before the box is overwritten.
    // The first row takes the largest y and the second the smallest, which covers both
    // quadrilaterals when p[0]–p[1] is the row with the greater y in the frame; flip serves input
    // laid out the other way.
    const double left = std::fmin(std::fmin(a[0].x, a[2].x), std::fmin(b[0].x, b[2].x));
    const double right = std::fmax(std::fmax(a[1].x, a[3].x), std::fmax(b[1].x, b[3].x));
    const double firstRow = std::fmax(std::fmax(a[0].y, a[1].y), std::fmax(b[0].y, b[1].y));
    const double secondRow = std::fmin(std::fmin(a[2].y, a[3].y), std::fmin(b[2].y, b[3].y));
    m_box.quad = {{{left, firstRow}, {right, firstRow}, {left, secondRow}, {right, secondRow}}};
    m_box.TakeEnds();
  }

  // Afterwards the corners are in input coordinates while start and end are still in the frame, so
  // the merger must go through Start before another Next.
  void Finish() {
    tq_matrix back = m_frame;
    // The frame is a rotation, perhaps with a mirror: it always has an inverse.
    back.Invert();
    back.TransformPoints(m_box.quad.p, 4);
    m_output.Append(m_box.quad);
  }

 private:
  const MergeParams& m_params;
  tq_array<tq_quad>& m_output;
  LineBox m_box{};
  double m_angle = 0;
  tq_matrix m_frame;
};

}  // namespace

bool PointInQuad(const tq_quad& quad, const tq_point& point) {
  static constexpr int kPerimeter[5] = {0, 1, 3, 2, 0};
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    const tq_point& from = quad.p[kPerimeter[i]];
    const tq_point& to = quad.p[kPerimeter[i + 1]];
    const double cross = Cross(to - from, point - from);
    if (std::isnan(cross)) return false;
    // The tolerance applies to edge length times distance, not to distance alone. An edge that
    // counts as zero leaves the decision to the others, which lets points on the perimeter pass.
    if (std::fabs(cross) < kZeroCross) continue;
    const int s = cross > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return sign != 0;
}

bool SegmentsIntersect(const tq_point& a1, const tq_point& a2, const tq_point& b1, const tq_point& b2) {
  const tq_point da = a2 - a1;
  const tq_point db = b2 - b1;
  const double det = Cross(da, db);
  if (std::fabs(det) < kParallel) return false;
  const tq_point offset = b1 - a1;
  const double t = Cross(offset, db) / det;
  const double u = Cross(offset, da) / det;
  // Written so that a NaN parameter fails the test.
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

MergeParams RegionMergeParams(bool flip, double distanceFactor) { return {flip, distanceFactor, 5.0}; }

void MergeQuads(const MergeParams& params, const tq_array<tq_quad>& input, tq_array<tq_quad>& output) {
  tq_array<tq_quad> merged(output.GrowStep());
  if (input.Count() != 0) {
    CLineMerger merger(params, merged);
    merger.Start(input[0]);
    for (uint32_t i = 1; i < input.Count(); ++i) merger.Next(input[i]);
    // Boxes are appended only when closed, so without this call the last run would be missing.
    merger.Finish();
  }
  output = std::move(merged);
}

double PointDistance(const tq_point& a, const tq_point& b) { return std::hypot(b.x - a.x, b.y - a.y); }

double DistancePointToSegment(const tq_point& p, const tq_point& a, const tq_point& b) {
  const tq_point d = b - a;
  const double squared = d.x * d.x + d.y * d.y;
  if (squared == 0) return PointDistance(p, a);
  // The foot of the perpendicular as a fraction of a–b. For a = (0, 0) and b = (10, 0), p = (5, 3)
  // gives 0.5 and distance 3, while p = (13, 4) gives 1.3 and is measured to b: 5.
  const double t = ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / squared;
  if (t <= 0) return PointDistance(p, a);
  if (t >= 1) return PointDistance(p, b);
  return PointDistance(p, a + d * t);
}

tq_point ProjectPointOnLine(const tq_point& p, const tq_point& a, const tq_point& b) {
  const tq_point d = b - a;
  const double squared = d.x * d.x + d.y * d.y;
  if (squared == 0) return a;
  // The fraction is not limited to 0..1, so the result can lie beyond a or b.
  return a + d * (((p.x - a.x) * d.x + (p.y - a.y) * d.y) / squared);
}

tq_point NormalizeVector(const tq_point& v) {
  const double length = std::hypot(v.x, v.y);
  return length == 0 ? v : tq_point(v.x / length, v.y / length);
}

double LineSlope(const tq_point& p, const tq_point& q) { return (p.y - q.y) / (p.x - q.x); }

// 8 and 16 are the two sides of the line, 4, 2 and 1 positions on it. On (0, 0)–(10, 0), x = −5
// gives 4, x = 15 gives 2 and x = 5 gives 1. Swapping a and b exchanges 8 and 16 but not 4 and 2,
// which go by coordinates.
int32_t PointSideOfLine(const tq_point& a, const tq_point& b, const tq_point& p) {
  const double cross = Cross(b - a, p - a);
  if (cross < 0) return 8;
  if (cross > 0) return 16;
  if ((p.x < a.x && p.x < b.x) || (p.y < a.y && p.y < b.y)) return 4;
  if ((p.x > a.x && p.x > b.x) || (p.y > a.y && p.y > b.y)) return 2;
  return 1;
}

// Gives 8 for the side at rect.y, 4 for the opposite one, 1 for the side at rect.x and 2 for the
// one across. In a 10 by 10 rectangle at the origin, (3, 5) gives 1. A point on a diagonal fails
// that diagonal's test, so the centre gives 4.
int32_t RectSideOfPoint(const tq_rect& rect, const tq_point& p) {
  const tq_point topLeft(rect.x, rect.y);
  const tq_point topRight(rect.x + rect.width, rect.y);
  const tq_point bottomLeft(rect.x, rect.y + rect.height);
  const tq_point bottomRight(rect.x + rect.width, rect.y + rect.height);
  // The diagonals cut the plane into the four regions that face one side each.
  const bool upperLeft = PointSideOfLine(topRight, bottomLeft, p) == 16;
  const bool upperRight = PointSideOfLine(topLeft, bottomRight, p) == 8;
  if (upperLeft) return upperRight ? 8 : 1;
  return upperRight ? 2 : 4;
}

tq_point NearestPointOnRectBorder(const tq_rect& rect, const tq_point& p) {
  switch (RectSideOfPoint(rect, p)) {
    case 8:
      return {p.x, rect.y};
    case 2:
      return {rect.x + rect.width, p.y};
    case 4:
      return {p.x, rect.y + rect.height};
    // Only 1 is left here, as RectSideOfPoint returns nothing but 8, 4, 2 and 1.
    default:
      return {rect.x, p.y};
  }
}

// The modulo adds the closing edge from the last point to the first; with a count of 0 the loop
// never reaches it. Only edges are tested, so a segment wholly inside gives false.
bool SegmentIntersectsPolygon(const tq_point& a, const tq_point& b, const tq_point* points, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (SegmentsIntersect(a, b, points[i], points[(i + 1) % count])) return true;
  }
  return false;
}

bool SegmentIntersectsQuad(const tq_point& a, const tq_point& b, const tq_quad& quad) {
  static constexpr int kPerimeter[5] = {0, 1, 3, 2, 0};
  for (int i = 0; i < 4; ++i) {
    if (SegmentsIntersect(a, b, quad.p[kPerimeter[i]], quad.p[kPerimeter[i + 1]])) return true;
  }
  // Catches a segment wholly inside, which crosses no edge. One end is enough, since without a
  // crossing both ends lie on the same side.
  return PointInQuad(quad, a);
}

// Narrows the range enter..leave of the segment's parameter edge by edge, which requires a convex
// quadrilateral. With corners from (0, 0) to (10, 10), the segment (−5, 5)–(15, 5) gets 0.25 and
// 0.75, so (0, 5) and (10, 5) are appended. A miss appends nothing.
bool ClipSegmentToQuad(const tq_point& a, const tq_point& b, const tq_quad& quad,
                       tq_array<tq_point>& points) {
  static constexpr int kPerimeter[5] = {0, 1, 3, 2, 0};
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return false;
  // The perimeter's turning direction tells which side of each edge is inside.
  double turn = 0;
  for (int i = 0; i < 4; ++i) turn += Cross(quad.p[kPerimeter[i]], quad.p[kPerimeter[i + 1]]);
  const double inside = turn < 0 ? -1 : 1;
  const tq_point d = b - a;
  double enter = 0;
  double leave = 1;
  for (int i = 0; i < 4; ++i) {
    const tq_point& from = quad.p[kPerimeter[i]];
    const tq_point edge = quad.p[kPerimeter[i + 1]] - from;
    // Positive when a point is on the inner side of the edge.
    const double start = inside * Cross(edge, a - from);
    const double along = inside * Cross(edge, d);
    // Parallel to the edge: the whole segment is on one side, so it either misses or is not
    // limited by this edge.
    if (along == 0) {
      if (start < 0) return false;
      continue;
    }
    const double t = -start / along;
    if (along > 0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
    // Written so that NaN misses.
    if (!(enter <= leave)) return false;
  }
  // An end that is already inside adds no point, so a segment wholly inside returns true with the
  // array unchanged.
  if (enter > 0) points.Append(a + d * enter);
  if (leave < 1) points.Append(a + d * leave);
  return true;
}

uint32_t SegmentCircleIntersections(const tq_point& a, const tq_point& b, const tq_point& centre,
                                    double radius, tq_array<tq_point>& points) {
  const tq_point d = b - a;
  const double squared = d.x * d.x + d.y * d.y;
  if (!(squared > kZeroCross)) return 0;
  const tq_point f = a - centre;
  const double half = f.x * d.x + f.y * d.y;
  const double c = f.x * f.x + f.y * f.y - radius * radius;
  // A quarter of the usual discriminant, as half is half the linear coefficient. For (0, 0)–(10,
  // 0) and a circle of radius 3 at (5, 0) it is 2500 − 1600 = 900, giving parameters 0.2 and 0.8.
  const double discriminant = half * half - squared * c;
  if (!(discriminant >= 0)) return 0;
  const double root = std::sqrt(discriminant);
  const double length = std::sqrt(squared);
  uint32_t added = 0;
  const double ts[2] = {(-half - root) / squared, (-half + root) / squared};
  for (int i = 0; i < (root == 0 ? 1 : 2); ++i) {
    const tq_point q = a + d * ts[i];
    // A point on the segment has distances to its ends that add up to the length; the margin keeps
    // hits at the ends despite rounding.
    if (PointDistance(q, a) + PointDistance(q, b) <= length + kZeroCross) {
      points.Append(q);
      ++added;
    }
  }
  return added;
}

bool CircleIntersections(const tq_point& c1, double r1, const tq_point& c2, double r2, tq_point& first,
                         tq_point& second) {
  const double distance = PointDistance(c1, c2);
  if (distance > r1 + r2 || distance < r1 - r2) return false;
  if (!(distance > 0)) return false;
  // Distance from c1 to the chord through both crossings. Two circles of radius 5 with centres (0,
  // 0) and (8, 0) give along 4 and across 3, so first is (4, 3) and second (4, −3). Touching
  // circles give the same point twice.
  const double along = (r1 * r1 - r2 * r2 + distance * distance) / (2 * distance);
  const double squared = r1 * r1 - along * along;
  // One circle inside the other.
  if (!(squared >= 0)) return false;
  const double across = std::sqrt(squared);
  const tq_point unit = (c2 - c1) * (1 / distance);
  const tq_point base = c1 + unit * along;
  first = {base.x - unit.y * across, base.y + unit.x * across};
  second = {base.x + unit.y * across, base.y - unit.x * across};
  return true;
}

tq_quad SegmentToQuad(const tq_point& a, const tq_point& b, double width) {
  const tq_point d = b - a;
  const double length = std::hypot(d.x, d.y);
  tq_point n(0, 0);
  if (length > 0) n = tq_point(-d.y, d.x) * (width / 2 / length);
  // The order fits the perimeter p[0], p[1], p[3], p[2]. Segment (0, 0)–(10, 0) with width 2 has n
  // = (0, 1), so p[0] is (0, 1) and p[2] is (0, −1). A segment of no length collapses to a single
  // point.
  return {{a + n, b + n, a - n, b - n}};
}

bool PointInCircle(const tq_point& centre, double radius, const tq_point& p) {
  const tq_point d = p - centre;
  return d.x * d.x + d.y * d.y <= radius * radius;
}

bool PointInEllipse(double rx, double ry, const tq_point& p) {
  return p.x * p.x / (rx * rx) + p.y * p.y / (ry * ry) <= 1;
}

bool PointInEllipseAt(const tq_point& centre, double rx, double ry, const tq_point& p) {
  return PointInEllipse(rx, ry, p - centre);
}

bool PointInPolygon(const tq_point* points, uint32_t count, const tq_point& p) {
  bool inside = false;
  for (uint32_t i = 0, j = count - 1; i < count; j = i++) {
    const tq_point& u = points[i];
    const tq_point& v = points[j];
    // Counts edges crossed by a ray towards greater x; an odd count is inside. Comparing with > at
    // both ends skips horizontal edges, so the division never meets a zero, and counts a vertex
    // shared by a rising pair of edges once.
    if ((u.y > p.y) != (v.y > p.y) && p.x < (v.x - u.x) * (p.y - u.y) / (v.y - u.y) + u.x) inside = !inside;
  }
  return inside;
}

// Sums quarter turns around p, four for each full turn, beginning with the edge from the last
// point to the first. A region wound twice in one direction counts as inside here, whereas
// PointInPolygon's odd-even count leaves it out.
bool PointInPointList(IPointsArray& points, const tq_point& p) {
  const uint32_t count = points.GetCount();
  if (count == 0) return false;
  const auto quadrant = [&p](const tq_point& q) {
    if (q.x > p.x) return q.y > p.y ? 0 : 3;
    return q.y > p.y ? 1 : 2;
  };
  tq_point previous;
  points.GetPoint(count - 1, previous);
  int from = quadrant(previous);
  int winding = 0;
  for (uint32_t i = 0; i < count; ++i) {
    tq_point current;
    points.GetPoint(i, current);
    const int to = quadrant(current);
    int delta = to - from;
    // Quadrants 0 and 3 are neighbours, so a jump of 3 is one quarter turn the other way.
    if (delta == 3) delta = -1;
    if (delta == -3) delta = 1;
    if (delta == 2 || delta == -2) {
      // Across the point: the edge's side of it decides the direction.
      const double side = Cross(current - previous, p - previous);
      delta = side > 0 ? 2 : -2;
    }
    winding += delta;
    previous = current;
    from = to;
  }
  return winding / 4 != 0;
}

namespace {

// Adds consecutive pairs only, not the pair from the last point back to the first. A list that
// repeats its first point gives twice the signed area: the square (0, 0), (10, 0), (10, 10), (0,
// 10), (0, 0) sums to 200, and PolygonArea returns 100.
double OrientationSum(const tq_point* points, uint32_t count) {
  double sum = 0;
  for (uint32_t i = 0; i + 1 < count; ++i)
    sum += points[i].x * points[i + 1].y - points[i].y * points[i + 1].x;
  return sum;
}

}  // namespace

bool IsPositiveOrientation(const tq_point* points, uint32_t count) {
  // A sum of zero counts as positive, as do lists too short to have an edge.
  return count < 2 || OrientationSum(points, count) >= 0;
}

double PolygonArea(const tq_point* points, uint32_t count) {
  return std::fabs(OrientationSum(points, count)) / 2;
}

void QuadDiagonalMidpoints(const tq_quad& quad, tq_point& first, tq_point& second) {
  // The same two points that LineBox takes as its start and end.
  first = Middle(quad.p[0], quad.p[2]);
  second = Middle(quad.p[1], quad.p[3]);
}

}  // namespace TQ::Graphics
