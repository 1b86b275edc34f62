/*
 * Tests whether the outline of a figure, placed by a matrix, meets a rectangle or passes within a
 * tolerance of a point, and whether a figure ends where it starts. Both outline tests split the
 * figure with GetFigurePieces and stop at the first piece that hits. Straight pieces go to the
 * Graphics helpers, while cubics are solved here. Against a rectangle, each edge's line turns the
 * curve into a cubic polynomial in t; near a point, recursive subdivision finds where the curve
 * runs square to the direction of the point. Nothing is kept between calls.
 */
#include "engine/content/paths/figure_hit_test.h"

#include <algorithm>
#include <cmath>

#include "engine/content/paths/path.h"
#include "engine/content/shapes/polynomial.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/geometry/hit_tests.h"

namespace TQ {
namespace Content {
namespace {

tq_point CubicAt(const tq_point (&p)[4], double t) {
  // de Casteljau.
  tq_point a = p[0] + (p[1] - p[0]) * t, b = p[1] + (p[2] - p[1]) * t, c = p[2] + (p[3] - p[2]) * t;
  tq_point d = a + (b - a) * t, e = b + (c - b) * t;
  return d + (e - d) * t;
}

// For pieces with the cubic flag set: the start and the three points of the piece, copied first so
// that the matrix changes only the copy.
void PieceCubic(const FigurePiece& piece, const tq_matrix& matrix, tq_point (&cubic)[4]) {
  cubic[0] = piece.from, cubic[1] = piece.p[0], cubic[2] = piece.p[1], cubic[3] = piece.p[2];
  matrix.TransformPoints(cubic, 4);
}

// Nearest point on a cubic: (B(t) − P)·B′(t) = 0 as a fifth-degree Bézier curve whose roots
// are found by subdivision.
constexpr int kDegree = 5;
// Each level halves the x range, which starts as 0 to 1, so at this depth a part is 2^-64 wide and
// its middle serves as the root.
constexpr int kMaxDepth = 64;
const double kFlatEnough = std::ldexp(1.0, -(kMaxDepth + 1));

// Sign changes along the control polygon, an upper bound on the curve's crossings of the x axis.
// Zero counts as positive: y values -1, 0, 2, 3, 1, -4 give 2.
int CrossingCount(const tq_point (&w)[kDegree + 1]) {
  int crossings = 0;
  int sign = w[0].y < 0 ? -1 : 1;
  for (int i = 1; i <= kDegree; ++i) {
    const int next = w[i].y < 0 ? -1 : 1;
    if (next != sign) ++crossings;
    sign = next;
  }
  return crossings;
}

bool FlatEnough(const tq_point (&w)[kDegree + 1]) {
  const double a = w[0].y - w[kDegree].y;
  const double b = w[kDegree].x - w[0].x;
  const double c = w[0].x * w[kDegree].y - w[kDegree].x * w[0].y;
  const double ab = a * a + b * b;
  // Both ends coincide, so there is no chord to measure from and no length to divide by.
  if (ab == 0) return true;
  double above = 0, below = 0;
  for (int i = 1; i < kDegree; ++i) {
    const double distance = a * w[i].x + b * w[i].y + c;
    const double squared = distance * distance / ab;
    if (distance < 0)
      below = std::min(below, -squared);
    else
      above = std::max(above, squared);
  }
  // A chord parallel to the x axis has no crossing to compare, and the divisions below need a
  // non-zero a.
  if (a == 0) return true;
  // Where the lines parallel to the chord through the extreme points cross the x axis.
  const double first = -(c + above) / a, second = -(c + below) / a;
  return 0.5 * std::fabs(first - second) < kFlatEnough;
}

double XIntercept(const tq_point (&w)[kDegree + 1]) {
  const double dx = w[kDegree].x - w[0].x, dy = w[kDegree].y - w[0].y;
  if (dy == 0) return (w[0].x + w[kDegree].x) / 2;
  return w[0].x - w[0].y * dx / dy;
}

void FindRoots(const tq_point (&w)[kDegree + 1], int depth, tq_vector<double>& roots) {
  switch (CrossingCount(w)) {
    case 0:
      return;
    case 1:
      if (depth >= kMaxDepth) {
        roots.push_back((w[0].x + w[kDegree].x) / 2);
        return;
      }
      if (FlatEnough(w)) {
        roots.push_back(XIntercept(w));
        return;
      }
      break;
    default:
      if (depth >= kMaxDepth) return;
      break;
  }
  tq_point left[kDegree + 1], right[kDegree + 1], work[kDegree + 1][kDegree + 1];
  for (int j = 0; j <= kDegree; ++j) work[0][j] = w[j];
  for (int i = 1; i <= kDegree; ++i)
    for (int j = 0; j <= kDegree - i; ++j) work[i][j] = (work[i - 1][j] + work[i - 1][j + 1]) * 0.5;
  // The first column of the triangle is the left half and its last diagonal the right half; both
  // hold the split point work[kDegree][0], so no gap opens between them.
  for (int j = 0; j <= kDegree; ++j) left[j] = work[j][0], right[j] = work[kDegree - j][j];
  FindRoots(left, depth + 1, roots);
  FindRoots(right, depth + 1, roots);
}

}  // namespace

// Roots of a*t^3 + b*t^2 + c*t + d, not limited to 0..1. Scaling leaves them unchanged: 0, 0, 200,
// -100 becomes 0, 0, 1, -0.5, still with the root 0.5.
CRootList CurveRoots(double a, double b, double c, double d) {
  const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)});
  // All terms are zero when the curve lies along the line or the line's two points coincide; there
  // is then no single root to report.
  if (scale == 0 || !std::isfinite(scale)) return {};
  // Brought to a largest coefficient of 1, the negligible leading terms are those of this curve,
  // not of some absolute size.
  const double terms[4] = {a / scale, b / scale, c / scale, d / scale};
  return PolynomialRoots(PolynomialFromTerms(terms, terms + 4));
}

// Appends to crossings without clearing it. The curve is put in power form and inserted into the
// line's equation n.x * x + n.y * y + cl = 0, which leaves one cubic in t.
void CubicLineIntersections(const tq_point (&p)[4], const tq_point& a1, const tq_point& a2,
                            tq_vector<tq_point>& crossings) {
  const tq_point c3 = p[0] * -1 + p[1] * 3 - p[2] * 3 + p[3];
  const tq_point c2 = p[0] * 3 - p[1] * 6 + p[2] * 3;
  const tq_point c1 = p[0] * -3 + p[1] * 3;
  const tq_point& c0 = p[0];
  const tq_point n{a1.y - a2.y, a2.x - a1.x};
  const double cl = a1.x * a2.y - a2.x * a1.y;
  auto dot = [&](const tq_point& v) { return n.x * v.x + n.y * v.y; };
  const CRootList roots = CurveRoots(dot(c3), dot(c2), dot(c1), dot(c0) + cl);
  const double minX = std::min(a1.x, a2.x), maxX = std::max(a1.x, a2.x);
  const double minY = std::min(a1.y, a2.y), maxY = std::max(a1.y, a2.y);
  for (double t : roots) {
    // Written as a negation so that a NaN root is dropped too.
    if (!(t >= 0 && t <= 1)) continue;
    const tq_point q = CubicAt(p, t);
    const bool inX = q.x >= minX && q.x <= maxX, inY = q.y >= minY && q.y <= maxY;
    // The roots belong to the endless line, so the point must also lie between a1 and a2. On a
    // vertical or horizontal edge only the varying coordinate is checked: the other is constant,
    // and rounding in CubicAt could push it just outside a range of zero width.
    if (a1.x == a2.x ? inY : a1.y == a2.y ? inX : inX && inY) crossings.push_back(q);
  }
}

bool CubicIntersectsRect(const tq_point (&p)[4], const tq_rect& rect) {
  if (rect.Contains(p[1]) || rect.Contains(p[2])) return true;
  const tq_point tl{rect.x, rect.y}, tr{rect.x + rect.width, rect.y};
  const tq_point bl{rect.x, rect.y + rect.height}, br{rect.x + rect.width, rect.y + rect.height};
  const tq_point edges[4][2] = {{tl, tr}, {bl, br}, {tr, br}, {bl, tl}};
  tq_vector<tq_point> crossings;
  for (const auto& edge : edges) {
    CubicLineIntersections(p, edge[0], edge[1], crossings);
    if (!crossings.empty()) return true;
  }
  return false;
}

bool CubicNearPoint(const tq_point (&v)[4], const tq_point& point, double tolerance) {
  // Weights for multiplying a quadratic by a cubic in Bézier form, C(2,j) * C(3,i) / C(5,i+j): for
  // j = 1, i = 1 that is 2 * 3 / 10 = 0.6.
  static constexpr double kProducts[3][4] = {
      {1.0, 0.6, 0.3, 0.1}, {0.4, 0.6, 0.6, 0.4}, {0.1, 0.3, 0.6, 1.0}};
  tq_point c[4], d[3];
  for (int i = 0; i < 4; ++i) c[i] = v[i] - point;
  for (int i = 0; i < 3; ++i) d[i] = (v[i + 1] - v[i]) * 3;
  tq_point w[kDegree + 1];
  for (int i = 0; i <= kDegree; ++i) w[i] = tq_point{static_cast<double>(i) / kDegree, 0};
  for (int k = 0; k <= kDegree; ++k) {
    // Keeps j = k - i within 0..2 and i within 0..3: for k = 4, i runs from 2 to 3 and j from 2 to
    // 1.
    const int lb = std::max(0, k - 2), ub = std::min(k, 3);
    for (int i = lb; i <= ub; ++i) {
      const int j = k - i;
      w[i + j].y += (d[j].x * c[i].x + d[j].y * c[i].y) * kProducts[j][i];
    }
  }
  tq_vector<double> roots;
  FindRoots(w, 0, roots);
  // The nearest point may be an end of the curve, where the product need not be zero. So t = 0 is
  // the starting candidate and t = 1 joins the roots.
  double best = 0;
  double bestDistance = (v[0] - point).x * (v[0] - point).x + (v[0] - point).y * (v[0] - point).y;
  roots.push_back(1.0);
  for (double t : roots) {
    // A root from a chord's crossing may fall just outside the curve's range.
    t = std::clamp(t, 0.0, 1.0);
    const tq_point q = CubicAt(v, t) - point;
    const double distance = q.x * q.x + q.y * q.y;
    if (distance < bestDistance) best = t, bestDistance = distance;
  }
  return (CubicAt(v, best) - point).Length() <= tolerance;
}

bool IsFigureClosed(IFigure* figure) {
  if (!figure || figure->GetSegmentCount() == 0) return false;
  if (figure->IsClosed()) return true;
  ISegment* last = figure->GetSegment(figure->GetSegmentCount() - 1);
  SegmentData data;
  last->GetData(data);
  const int32_t kind = last->GetKind();
  // The index of the segment's end point depends on its kind: the third point for a cubic, the
  // first for a line or an arc, the second for the rest.
  const tq_point& end = data.p[kind == SegmentCubic ? 2 : kind == SegmentLine || kind == SegmentArc ? 0 : 1];
  tq_point start;
  figure->GetStartPoint(start);
  // Measured per axis in the figure's own units, before any matrix: a gap of 0.0005 counts as
  // closed, one of 0.002 does not.
  return std::fabs(end.x - start.x) < 0.001 && std::fabs(end.y - start.y) < 0.001;
}

// The rectangle is in the space the matrix maps to. Straight pieces stay in figure space and meet
// the rectangle carried back by the inverse; cubics are carried forward and meet the rectangle
// itself. A matrix without an inverse answers false.
bool FigureIntersectsRect(IFigure* figure, const tq_matrix& matrix, const tq_rect& rect) {
  if (!figure || figure->GetSegmentCount() == 0) return false;
  tq_matrix inverse;
  if (!matrix.GetInverse(inverse)) return false;
  // Corners go row by row, not around the perimeter; the inverse may turn them into a slanted
  // quad, so a plain rectangle would not do.
  tq_quad quad{{{rect.x, rect.y},
                {rect.x + rect.width, rect.y},
                {rect.x, rect.y + rect.height},
                {rect.x + rect.width, rect.y + rect.height}}};
  inverse.TransformPoints(quad.p, 4);
  tq_vector<FigurePiece> pieces;
  GetFigurePieces(figure, pieces);
  for (const FigurePiece& piece : pieces) {
    if (!piece.cubic) {
      if (Graphics::SegmentIntersectsQuad(piece.from, piece.p[0], quad)) return true;
      continue;
    }
    tq_point cubic[4];
    PieceCubic(piece, matrix, cubic);
    if (CubicIntersectsRect(cubic, rect)) return true;
  }
  return false;
}

// Pieces are carried into the point's space, so the tolerance is in the units after the matrix and
// does not grow with its scale. No inverse is needed here.
bool FigureNearPoint(IFigure* figure, const tq_matrix& matrix, const tq_point& point, double tolerance) {
  if (!figure || figure->GetSegmentCount() == 0) return false;
  tq_vector<FigurePiece> pieces;
  GetFigurePieces(figure, pieces);
  const tq_matrix& m = matrix;
  for (const FigurePiece& piece : pieces) {
    if (!piece.cubic) {
      tq_point a = piece.from, b = piece.p[0];
      a.Transform(m.a, m.b, m.c, m.d, m.e, m.f);
      b.Transform(m.a, m.b, m.c, m.d, m.e, m.f);
      // A point farther than the tolerance from the segment's box is farther from the segment.
      if (point.x < std::min(a.x, b.x) - tolerance || point.x > std::max(a.x, b.x) + tolerance ||
          point.y < std::min(a.y, b.y) - tolerance || point.y > std::max(a.y, b.y) + tolerance)
        continue;
      if (Graphics::PointNearSegment(point, a, b, tolerance)) return true;
      continue;
    }
    tq_point cubic[4] = {piece.from, piece.p[0], piece.p[1], piece.p[2]};
    for (tq_point& c : cubic) c.Transform(m.a, m.b, m.c, m.d, m.e, m.f);
    // The curve lies inside the box of its control points: a point farther than the tolerance
    // from that box is farther from the curve, and the root finding is spared.
    double left = cubic[0].x, right = left, top = cubic[0].y, bottom = top;
    for (int k = 1; k < 4; ++k) {
      left = std::min(left, cubic[k].x), right = std::max(right, cubic[k].x);
      top = std::min(top, cubic[k].y), bottom = std::max(bottom, cubic[k].y);
    }
    if (point.x < left - tolerance || point.x > right + tolerance || point.y < top - tolerance ||
        point.y > bottom + tolerance)
      continue;
    if (CubicNearPoint(cubic, point, tolerance)) return true;
  }
  return false;
}

}  // namespace Content
}  // namespace TQ
