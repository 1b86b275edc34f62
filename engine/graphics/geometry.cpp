/*
 * Tests points and segments by the signs of cross products, and merges runs of quadrilaterals into
 * line boxes. MergeQuads feeds its input in order to a CLineMerger, which holds one open box in a
 * frame where the run's line is horizontal. Start opens a box, Next widens it or closes it and
 * opens another, and Finish maps it back and appends it.
 */
#include "engine/graphics/geometry.h"

#include <cmath>
#include <utility>

#include "engine/foundation/tq_matrix.h"
#include "engine/foundation/tq_point.h"
#include "engine/graphics/angles.h"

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

// Next and Finish need a box opened by Start, since both work in the frame Start sets. The frame
// and m_angle stay those of the run's first quadrilateral, so a slowly bending run is compared
// with its beginning, not with its latest member.
class CLineMerger {
 public:
  CLineMerger(const MergeParams& params, tq_array<tq_quad>& output) : m_params(params), m_output(output) {}

  void Start(const tq_quad& quad) {
    m_box.quad = quad;
    m_box.TakeEnds();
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
    const double reach = quad.p[0].Distance(quad.p[2]) * m_params.distanceFactor;
    // Line angles are compared in input coordinates, positions in the frame. With a tolerance of
    // 5, a box ending at (10, 0) refuses a neighbour ending at (20, 5), because the step between
    // the ends runs at about 26.6 degrees.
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
    const double left = std::fmin(std::fmin(a[0].x, a[2].x), std::fmin(b[0].x, b[2].x));
    const double right = std::fmax(std::fmax(a[1].x, a[3].x), std::fmax(b[1].x, b[3].x));
    const double firstRow = std::fmax(std::fmax(a[0].y, a[1].y), std::fmax(b[0].y, b[1].y));
    const double secondRow = std::fmin(std::fmin(a[2].y, a[3].y), std::fmin(b[2].y, b[3].y));
    m_box.quad = {{{left, firstRow}, {right, firstRow}, {left, secondRow}, {right, secondRow}}};
    m_box.TakeEnds();
  }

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
  // The first side that counts; still 0 after the loop when every cross product was negligible, as
  // for four equal corners.
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    const tq_point& from = quad.p[kPerimeter[i]];
    const tq_point& to = quad.p[kPerimeter[i + 1]];
    const double cross = Cross(to - from, point - from);
    if (std::isnan(cross)) return false;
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
  // t and u place the crossing along each segment. For (0, 0)–(2, 2) and (0, 2)–(2, 0) det is −8
  // and both numerators are −4, so both are 0.5.
  const double t = Cross(offset, db) / det;
  const double u = Cross(offset, da) / det;
  // Written so that a NaN parameter fails the test.
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

MergeParams RegionMergeParams(bool flip, double distanceFactor) { return {flip, distanceFactor, 5.0}; }

void MergeQuads(const MergeParams& params, const tq_array<tq_quad>& input, tq_array<tq_quad>& output) {
  // Boxes gather in a separate array, so input stays intact until its last element is read even
  // when it is also output.
  tq_array<tq_quad> merged(output.GrowStep());
  if (input.Count() != 0) {
    CLineMerger merger(params, merged);
    merger.Start(input[0]);
    for (uint32_t i = 1; i < input.Count(); ++i) merger.Next(input[i]);
    merger.Finish();
  }
  output = std::move(merged);
}

}  // namespace TQ::Graphics
