/*
 * Builds figures out of lines and cubics, flattens them to polylines, and measures, clips and
 * hit-tests the polygons that result. The Add functions write two lists in step, points and
 * segment bytes, and the readers walk both with one running index, so a line must bring exactly
 * one point and a cubic three. FlattenPath and PathBounds map the control points before they look
 * at a curve, which puts tolerance and bounds in mapped units. For fills, FlattenPath feeds
 * PolylinesToPolygons, whose PolygonSet can then be clipped or tested. No state is kept between
 * calls.
 */
#include "platform/d2d/geometry_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace TQ::Platform::D2D {

namespace {

constexpr double kPi = std::numbers::pi;
// The cubic control distance of a quarter circle of radius 1.
constexpr double kQuarterArc = 0.5522847498307936;
// Bounds the points one curve can add. A curve that reaches this cap may stray from its chords by
// more than the tolerance.
constexpr int kMaxCurvePieces = 1 << 14;

// Exact at t = 0 but not always at t = 1, where a + (b - a) can round away from b when the two
// differ greatly in size.
GeoPoint Lerp(GeoPoint a, GeoPoint b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

int CurvePieces(GeoPoint p0, GeoPoint p1, GeoPoint p2, GeoPoint p3, double tolerance) {
  // The chords of n even steps stray at most |B''|max / (8n²), and |B''| is at most six
  // times the larger second difference of the control points.
  double ax = p0.x - 2 * p1.x + p2.x, ay = p0.y - 2 * p1.y + p2.y;
  double bx = p1.x - 2 * p2.x + p3.x, by = p1.y - 2 * p2.y + p3.y;
  // Squares of lengths: an overflow gives infinity, which takes the largest count as it should.
  double m = std::sqrt(std::max(ax * ax + ay * ay, bx * bx + by * by));
  // Solves 6m / (8n²) ≤ tolerance for n. With m = 12 and a tolerance of 0.25 this is √36, so 6
  // chords.
  double n = std::ceil(std::sqrt(0.75 * m / tolerance));
  if (!(n < kMaxCurvePieces)) return kMaxCurvePieces;  // also NaN
  // Evenly spaced control points on a straight line give m = 0, and the curve still needs one
  // chord to reach its end.
  return std::max(1, int(n));
}

GeoPoint CubicAt(GeoPoint p0, GeoPoint p1, GeoPoint p2, GeoPoint p3, double t) {
  double u = 1 - t;
  double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// Works on one coordinate at a time and writes up to two real roots to `ts`. The roots are not
// filtered by range: PathBounds drops those outside (0, 1).
void CubicExtremes(double p0, double p1, double p2, double p3, double* ts, int& count) {
  // Roots of the derivative a·t² + b·t + c inside (0, 1).
  double a = -p0 + 3 * p1 - 3 * p2 + p3;
  double b = 2 * (p0 - 2 * p1 + p2);
  double c = p1 - p0;
  count = 0;
  double scale = std::abs(a) + std::abs(b) + std::abs(c);
  if (!(scale > 0)) return;
  // With a negligible cubic term the quadratic formula would divide by almost nothing, so the
  // linear equation is solved. Values 0, 1, 1, 0 give a = 0, b = -2, c = 1 and the root 0.5. The
  // test is relative to the coefficients, so it works at any coordinate size.
  if (std::abs(a) <= 1e-12 * scale) {
    if (b != 0) ts[count++] = -c / b;
  } else {
    double disc = b * b - 4 * a * c;
    if (disc < 0) return;
    double s = std::sqrt(disc);
    ts[count++] = (-b + s) / (2 * a);
    ts[count++] = (-b - s) / (2 * a);
  }
}

// One pass of polygon clipping against an axis-aligned line; `in` and `out` must be different
// vectors. A side of -1 turns an upper limit into a lower one: to keep x ≥ -5, pass limit 5 and
// side -1. The edge from the last point back to the first is included. An edge from x = 0 to x =
// 20 against limit 10 is cut at t = 0.5.
void ClipAgainst(std::vector<GeoPoint>& in, std::vector<GeoPoint>& out, int axis, double limit, double side) {
  // Keeps the half-plane side·coord ≤ limit.
  out.clear();
  size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    GeoPoint a = in[i], b = in[(i + 1) % n];
    double va = side * (axis == 0 ? a.x : a.y), vb = side * (axis == 0 ? b.x : b.y);
    bool ina = va <= limit, inb = vb <= limit;
    if (ina) out.push_back(a);
    if (ina != inb) {
      // From the end inside: from a far end the step to the crossing is lost in rounding.
      GeoPoint p = ina ? Lerp(a, b, (limit - va) / (vb - va)) : Lerp(b, a, (limit - vb) / (va - vb));
      // The crossing lies on the line exactly, whatever rounding says.
      (axis == 0 ? p.x : p.y) = side * limit;
      out.push_back(p);
    }
  }
}

}  // namespace

bool GeoMatrix::IsFinite() const {
  return std::isfinite(m11) && std::isfinite(m12) && std::isfinite(m21) && std::isfinite(m22) &&
         std::isfinite(dx) && std::isfinite(dy);
}

// s1 is the sum of the squared singular values and det their product up to sign, so disc is the
// difference of the squares. Scales 3 and 2 give s1 = 13, det = 6, disc = √(169 - 144) = 5, and
// √((13 + 5) / 2) = 3. The max keeps rounding from putting a negative number under the root when
// both scales are equal.
double GeoMatrix::MaxScale() const {
  // The larger singular value of the linear part.
  double a = m11, b = m12, c = m21, d = m22;
  double s1 = a * a + b * b + c * c + d * d;
  double det = a * d - b * c;
  double disc = std::sqrt(std::max(0.0, s1 * s1 - 4 * det * det));
  return std::sqrt((s1 + disc) / 2);
}

// Points are row vectors, so this matrix stands on the left and its offset passes through the
// linear part of `n`. A shift by 1 followed by a doubling gives dx = 2.
GeoMatrix GeoMatrix::Then(const GeoMatrix& n) const {
  GeoMatrix r;
  r.m11 = m11 * n.m11 + m12 * n.m21;
  r.m12 = m11 * n.m12 + m12 * n.m22;
  r.m21 = m21 * n.m11 + m22 * n.m21;
  r.m22 = m21 * n.m12 + m22 * n.m22;
  r.dx = dx * n.m11 + dy * n.m21 + n.dx;
  r.dy = dx * n.m12 + dy * n.m22 + n.dy;
  return r;
}

// A figure holding only its start point counts as content; figures without points do not.
bool PathData::IsEmpty() const {
  for (const PathFigure& f : figures)
    if (!f.points.empty()) return false;
  return true;
}

// Mapping the control points is enough, since an affine map of a Bézier curve is the curve of the
// mapped points.
void PathData::Transform(const GeoMatrix& m) {
  for (PathFigure& f : figures)
    for (GeoPoint& p : f.points) p = m.Map(p);
}

// Only the figures are taken over; this path keeps its own evenOdd whatever the other one has.
void PathData::Append(const PathData& other) {
  figures.insert(figures.end(), other.figures.begin(), other.figures.end());
}

// The figure must already hold its start point, because readers take points[0] as the start and
// count segment points from index 1. Flags go in the high four bits: a line with flag 2 is stored
// as 0x21.
void AddLine(PathFigure& f, GeoPoint p, uint8_t flags) {
  f.points.push_back(p);
  f.segments.push_back(uint8_t(1 | flags << 4));
}

void AddCubic(PathFigure& f, GeoPoint c1, GeoPoint c2, GeoPoint p, uint8_t flags) {
  f.points.push_back(c1);
  f.points.push_back(c2);
  f.points.push_back(p);
  f.segments.push_back(uint8_t(3 | flags << 4));
}

// Raises the degree without changing the curve: each cubic control lies two thirds of the way from
// an end to the quadratic control. For 0, 3, 6 the controls become 2 and 4. The figure must not be
// empty, as its last point is the start.
void AddQuadratic(PathFigure& f, GeoPoint c, GeoPoint p, uint8_t flags) {
  GeoPoint s = f.points.back();
  AddCubic(f, Lerp(s, c, 2.0 / 3), Lerp(p, c, 2.0 / 3), p, flags);
}

void AddArc(PathFigure& f, GeoPoint p, double rx, double ry, double rotationDegrees, bool clockwise,
            bool large, uint8_t flags) {
  GeoPoint s = f.points.back();
  rx = std::abs(rx);
  ry = std::abs(ry);
  // An arc back to its own start adds neither points nor a segment, so a full ellipse cannot be
  // made with one call.
  if (s.x == p.x && s.y == p.y) return;
  bool finite = std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(p.x) && std::isfinite(p.y);
  if (!(rx > 0 && ry > 0) || !std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(rotationDegrees) ||
      !finite) {
    AddLine(f, p, flags);
    return;
  }
  // Whole turns are taken off first, which keeps large angles small for the sine and cosine.
  double phi = std::fmod(rotationDegrees, 360.0) * kPi / 180;
  double cp = std::cos(phi), sp = std::sin(phi);
  double hx = (s.x - p.x) / 2, hy = (s.y - p.y) / 2;
  // Half the chord, turned into the ellipse's own axes; the two ends are then (x1, y1) and (-x1,
  // -y1) around the chord's middle.
  double x1 = cp * hx + sp * hy, y1 = -sp * hx + cp * hy;
  double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // Above 1 the chord is longer than the ellipse can span, and scaling both radii by √lambda makes
  // it just fit. Radii of 1 with ends 4 apart give lambda = 4, radii of 2 and a half circle.
  if (lambda > 1) {
    double k = std::sqrt(lambda);
    rx *= k;
    ry *= k;
  }
  double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After scaling, num should be zero but may round slightly below it, hence the max.
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // Two ellipses pass through both ends, with centres on either side of the chord. The sign picks
  // the one whose arc has the wanted size and direction.
  if (large == clockwise) coef = -coef;
  double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
  double cx = cp * cxp - sp * cyp + (s.x + p.x) / 2, cy = sp * cxp + cp * cyp + (s.y + p.y) / 2;
  double t1 = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
  double t2 = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx);
  double sweep = t2 - t1;
  // atan2 gives angles within one turn, so the difference may run the wrong way round; a whole
  // turn brings it to the requested direction.
  if (clockwise && sweep < 0) sweep += 2 * kPi;
  if (!clockwise && sweep > 0) sweep -= 2 * kPi;
  // At most a whole turn, in quarter turns.
  double quarters = std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9);
  // A sweep of 270° takes three pieces. The 1e-9 taken off above stops a quarter turn with
  // rounding noise from becoming two. A NaN fails every comparison and gives one piece.
  int n = quarters >= 1 && quarters <= 4 ? int(quarters) : quarters > 4 ? 4 : 1;
  double step = sweep / n;
  // The control distance for a piece of this angle on the unit circle; a quarter turn gives
  // kQuarterArc. It is negative for a negative step, which turns the tangents round as well.
  double k = 4.0 / 3 * std::tan(step / 4);
  auto map = [&](double ux, double uy) {
    ux *= rx;
    uy *= ry;
    return GeoPoint{cp * ux - sp * uy + cx, sp * ux + cp * uy + cy};
  };
  for (int i = 0; i < n; ++i) {
    double a0 = t1 + step * i, a1 = t1 + step * (i + 1);
    double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    // The last piece ends on `p` itself, so rounding in the trigonometry leaves no gap before the
    // next segment.
    GeoPoint end = i == n - 1 ? p : map(c1, s1);
    AddCubic(f, map(c0 - k * s0, s0 + k * c0), map(c1 + k * s1, s1 - k * c1), end, flags);
  }
}

// Three lines suffice, as the closed flag supplies the fourth edge. The corners are used as given,
// without ordering them.
void AddRectangleFigure(PathData& d, double left, double top, double right, double bottom) {
  PathFigure& f = d.figures.emplace_back();
  f.closed = true;
  f.points.push_back({left, top});
  AddLine(f, {right, top});
  AddLine(f, {right, bottom});
  AddLine(f, {left, bottom});
}

void AddEllipseFigure(PathData& d, double cx, double cy, double rx, double ry) {
  rx = std::abs(rx);
  ry = std::abs(ry);
  double kx = rx * kQuarterArc, ky = ry * kQuarterArc;
  PathFigure& f = d.figures.emplace_back();
  f.closed = true;
  f.points.push_back({cx + rx, cy});
  AddCubic(f, {cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  AddCubic(f, {cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  AddCubic(f, {cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  AddCubic(f, {cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
}

void AddRoundedRectangleFigure(PathData& d, double left, double top, double right, double bottom, double rx,
                               double ry) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Radii stop at half a side, so opposite corners cannot overlap: at width 10 an rx of 8 becomes
  // 5.
  rx = std::min(std::abs(rx), (right - left) / 2);
  ry = std::min(std::abs(ry), (bottom - top) / 2);
  if (!(rx > 0 && ry > 0)) {
    AddRectangleFigure(d, left, top, right, bottom);
    return;
  }
  // Distances from the box corner to the curve controls, not from the arc's end: with rx = 10 the
  // control is about 4.48 from the corner.
  double kx = rx * (1 - kQuarterArc), ky = ry * (1 - kQuarterArc);
  PathFigure& f = d.figures.emplace_back();
  f.closed = true;
  f.points.push_back({left + rx, top});
  AddLine(f, {right - rx, top});
  AddCubic(f, {right - kx, top}, {right, top + ky}, {right, top + ry});
  AddLine(f, {right, bottom - ry});
  AddCubic(f, {right, bottom - ky}, {right - kx, bottom}, {right - rx, bottom});
  AddLine(f, {left + rx, bottom});
  AddCubic(f, {left + kx, bottom}, {left, bottom - ky}, {left, bottom - ry});
  AddLine(f, {left, top + ry});
  AddCubic(f, {left, top + ky}, {left + kx, top}, {left + rx, top});
}

void FlattenPath(const PathData& d, const GeoMatrix& m, double tolerance, std::vector<Polyline>& out) {
  if (!(tolerance > 0)) tolerance = 0.25;
  // The polylines already in `out` are refilled: a caller that keeps the vector between paths
  // allocates only for the largest one.
  size_t count = 0;
  for (const PathFigure& f : d.figures)
    if (!f.points.empty()) ++count;
  out.resize(count);
  size_t index = 0;
  for (const PathFigure& f : d.figures) {
    if (f.points.empty()) continue;
    Polyline& line = out[index++];
    line.points.clear();
    line.corner.clear();
    line.stroked.clear();
    line.roundJoin.clear();
    line.closed = f.closed;
    line.filled = f.filled;
    // Room for a point a line and three a curve, which small curves seldom outgrow: the
    // vectors of a fresh polyline are sized once rather than doubled up to their length.
    const size_t expected = f.points.size() + 1;
    line.points.reserve(expected);
    line.corner.reserve(expected);
    line.stroked.reserve(expected);
    line.roundJoin.reserve(expected);
    // Mapped before flattening, so the tolerance applies to the size the curve has after `m`.
    GeoPoint cur = m.Map(f.points[0]);
    line.points.push_back(cur);
    line.corner.push_back(1);
    line.roundJoin.push_back(0);
    size_t k = 1;
    for (uint8_t seg : f.segments) {
      uint8_t flags = PathFigure::Flags(seg);
      uint8_t stroked = (flags & kSegmentUnstroked) ? 0 : 1;
      // The last vertex so far is the one where this segment begins, so the flag rounds the join
      // leading into the segment.
      if (flags & kSegmentRoundJoin) line.roundJoin.back() = 1;
      if (PathFigure::Kind(seg) == 1) {
        cur = m.Map(f.points[k++]);
        line.stroked.push_back(stroked);
        line.points.push_back(cur);
        line.corner.push_back(1);
        line.roundJoin.push_back(0);
      } else {
        GeoPoint p1 = m.Map(f.points[k]), p2 = m.Map(f.points[k + 1]), p3 = m.Map(f.points[k + 2]);
        k += 3;
        int n = CurvePieces(cur, p1, p2, p3, tolerance);
        for (int i = 1; i <= n; ++i) {
          line.stroked.push_back(stroked);
          // The end is copied rather than evaluated, so that the next segment starts exactly on
          // it.
          line.points.push_back(i == n ? p3 : CubicAt(cur, p1, p2, p3, double(i) / n));
          line.corner.push_back(i == n ? 1 : 0);
          line.roundJoin.push_back(0);
        }
        cur = p3;
      }
    }
    // The closing edge; an explicit last point on the start makes it empty.
    if (line.closed) line.stroked.push_back(1);
  }
}

// Adds to what `out` holds, so the caller clears it first when a fresh set is wanted. Fewer than
// three points enclose no area and are left out.
void PolylinesToPolygons(const std::vector<Polyline>& lines, PolygonSet& out) {
  for (const Polyline& l : lines) {
    if (!l.filled || l.points.size() < 3) continue;
    out.points.insert(out.points.end(), l.points.begin(), l.points.end());
    out.Close();
  }
}

// Inside-out infinities, so the first point extended to sets all four sides.
GeoBounds EmptyBounds() {
  double inf = std::numeric_limits<double>::infinity();
  return {inf, inf, -inf, -inf};
}

// The old value comes first in each min and max: a NaN coordinate then compares false and leaves
// that side as it was.
void ExtendBounds(GeoBounds& b, GeoPoint p) {
  b.left = std::min(b.left, p.x);
  b.top = std::min(b.top, p.y);
  b.right = std::max(b.right, p.x);
  b.bottom = std::max(b.bottom, p.y);
}

// Hollow figures count too. Each cubic contributes its ends and the points where x or y turns. For
// y values 0, 1, 1, 0 the bottom is 0.75, reached at t = 0.5, not the control's 1.
GeoBounds PathBounds(const PathData& d, const GeoMatrix& m) {
  GeoBounds b = EmptyBounds();
  for (const PathFigure& f : d.figures) {
    if (f.points.empty()) continue;
    GeoPoint cur = m.Map(f.points[0]);
    ExtendBounds(b, cur);
    size_t k = 1;
    for (uint8_t seg : f.segments) {
      if (PathFigure::Kind(seg) == 1) {
        cur = m.Map(f.points[k++]);
        ExtendBounds(b, cur);
        continue;
      }
      GeoPoint p1 = m.Map(f.points[k]), p2 = m.Map(f.points[k + 1]), p3 = m.Map(f.points[k + 2]);
      k += 3;
      double ts[4];
      int nx = 0, ny = 0;
      CubicExtremes(cur.x, p1.x, p2.x, p3.x, ts, nx);
      // Written behind the x roots: with at most two per axis, four places are enough.
      CubicExtremes(cur.y, p1.y, p2.y, p3.y, ts + nx, ny);
      for (int i = 0; i < nx + ny; ++i)
        if (ts[i] > 0 && ts[i] < 1) ExtendBounds(b, CubicAt(cur, p1, p2, p3, ts[i]));
      ExtendBounds(b, p3);
      cur = p3;
    }
  }
  return b;
}

GeoBounds PolygonBounds(const PolygonSet& s) {
  GeoBounds b = EmptyBounds();
  for (const GeoPoint& p : s.points) ExtendBounds(b, p);
  return b;
}

void ClipPolygonsToBox(PolygonSet& s, double limit) { ClipPolygonsToRect(s, -limit, -limit, limit, limit); }

// The box must have left ≤ right and top ≤ bottom, as std::clamp requires. A set wholly inside is
// left untouched, while a NaN fails the test and goes on to the clipping, where its polygon is
// dropped.
void ClipPolygonsToRect(PolygonSet& s, double left, double top, double right, double bottom) {
  bool inside = true;
  for (const GeoPoint& p : s.points)
    if (!(p.x >= left && p.x <= right && p.y >= top && p.y <= bottom)) {
      inside = false;
      break;
    }
  if (inside) return;
  PolygonSet result;
  std::vector<GeoPoint> a, b;
  for (size_t i = 0; i < s.Count(); ++i) {
    a.assign(s.points.begin() + s.Begin(i), s.points.begin() + s.ends[i]);
    bool finite = true;
    for (const GeoPoint& p : a) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
    if (!finite) continue;
    // The four passes swap the two buffers, so the result is back in `a`. Changing the number of
    // passes changes which buffer holds it.
    ClipAgainst(a, b, 0, right, 1);
    ClipAgainst(b, a, 0, -left, -1);
    ClipAgainst(a, b, 1, bottom, 1);
    ClipAgainst(b, a, 1, -top, -1);
    if (a.size() < 3) continue;
    // Crossings of edges between huge coordinates can overflow; such a polygon is dropped.
    bool clean = true;
    for (GeoPoint& p : a) {
      clean = clean && std::isfinite(p.x) && std::isfinite(p.y);
      // A crossing is exact only on the axis it was cut on; rounding may push the other coordinate
      // slightly outside.
      p.x = std::clamp(p.x, left, right);
      p.y = std::clamp(p.y, top, bottom);
    }
    if (!clean) continue;
    result.points.insert(result.points.end(), a.begin(), a.end());
    result.Close();
  }
  s = std::move(result);
}

// Sums signed crossings of the edges to the right of `p`. A tolerance of zero or less skips the
// distance test and leaves only the fill rule.
bool PolygonsContain(const PolygonSet& s, bool evenOdd, GeoPoint p, double tolerance) {
  int winding = 0;
  double tol2 = tolerance * tolerance;
  for (size_t i = 0; i < s.Count(); ++i) {
    uint32_t begin = s.Begin(i), end = s.ends[i];
    for (uint32_t j = begin; j < end; ++j) {
      GeoPoint a = s.points[j], b = s.points[j + 1 < end ? j + 1 : begin];
      if (tolerance > 0) {
        double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
        // The nearest point of the edge is the projection of `p`, held between the ends. A
        // zero-length edge uses its single point.
        double t = len2 > 0 ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / len2, 0.0, 1.0) : 0;
        double qx = a.x + ex * t - p.x, qy = a.y + ey * t - p.y;
        if (qx * qx + qy * qy <= tol2) return true;
      }
      // Each edge includes its lower y and excludes its upper one, so a vertex level with `p` is
      // not counted twice. For the square (0,0), (4,0), (4,4), (0,4) and p = (1, 1), the right
      // edge gives 12 > 0 and adds 1; the left edge fails its sign test.
      if (a.y <= p.y) {
        if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) ++winding;
      } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
        --winding;
      }
    }
  }
  // The parity of the winding number equals the parity of the crossings, for negative values too.
  return evenOdd ? (winding & 1) != 0 : winding != 0;
}

}  // namespace TQ::Platform::D2D
