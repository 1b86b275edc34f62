/*
 * Checks the engine's geometry functions against small shapes worked out by hand: distances and
 * sides, angles, clipping and crossings, containment, curves and arcs, hit tests, and the cutting
 * of ink strokes by an eraser. The tests share no changing state, so they can run in any order.
 * Many cases are rows of a local table that pairs input with the expected answer, and a loop runs
 * them with a label that names the failing row. Two adapter classes put plain vectors behind the
 * interfaces that the library reads and edits. Where a quick method has to agree with a simple
 * rule, the rule is written out in the test and both are compared over generated input.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/geometry/curves.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/geometry/hit_tests.h"
#include "engine/graphics/geometry/ink_eraser.h"
#include "engine/graphics/geometry/points_array.h"
#include "tests/common/cpu_time.h"

namespace TQ::Graphics {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The tolerance applies to x and y separately, not to the distance between the points. A mismatch
// is not fatal, so the calling test goes on and may report further points.
void ExpectPoint(const tq_point& got, double x, double y, double tolerance = 1e-9) {
  EXPECT_NEAR(got.x, x, tolerance);
  EXPECT_NEAR(got.y, y, tolerance);
}

TEST(GeometryFunctions, PointsSegmentsAndSides) {
  EXPECT_DOUBLE_EQ(PointDistance({0, 0}, {3, 4}), 5);
  EXPECT_DOUBLE_EQ(DistancePointToSegment({5, 3}, {0, 0}, {10, 0}), 3);
  EXPECT_DOUBLE_EQ(DistancePointToSegment({-3, 4}, {0, 0}, {10, 0}), 5);  // nearer end
  EXPECT_DOUBLE_EQ(DistancePointToSegment({13, 4}, {0, 0}, {10, 0}), 5);
  // A segment of no length has no direction to project on; the answer falls back to the distance
  // to its one point, here 5 from the 3-4-5 triangle.
  EXPECT_DOUBLE_EQ(DistancePointToSegment({3, 4}, {0, 0}, {0, 0}), 5);
  ExpectPoint(ProjectPointOnLine({5, 5}, {0, 0}, {10, 10}), 5, 5);
  ExpectPoint(ProjectPointOnLine({20, 0}, {0, 0}, {1, 1}), 10, 10);  // the line, not the segment
  ExpectPoint(NormalizeVector({3, -4}), 0.6, -0.8);
  // The zero vector stays zero, where dividing by its length would give NaN.
  ExpectPoint(NormalizeVector({0, 0}), 0, 0);
  EXPECT_DOUBLE_EQ(LineSlope({1, 1}, {3, 5}), 2);
  EXPECT_TRUE(std::isinf(LineSlope({1, 1}, {1, 5})));

  struct Side {
    tq_point p;
    int32_t side;
  };
  // For a line running towards +x, 8 means smaller y and 16 larger y. Points in line with it get 4
  // before the start, 2 beyond the end and 1 on the segment, the start point included.
  const Side sides[] = {{{5, -1}, 8}, {{5, 1}, 16}, {{-1, 0}, 4}, {{11, 0}, 2}, {{5, 0}, 1}, {{0, 0}, 1}};
  for (const Side& c : sides) {
    SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
    EXPECT_EQ(PointSideOfLine({0, 0}, {10, 0}, c.p), c.side);
  }
  // Collinear on a vertical line: below and above in y.
  EXPECT_EQ(PointSideOfLine({0, 0}, {0, 10}, {0, -3}), 4);
  EXPECT_EQ(PointSideOfLine({0, 0}, {0, 10}, {0, 13}), 2);

  const tq_rect rect(0, 0, 10, 4);
  struct Facing {
    tq_point p;
    int32_t side;
    tq_point nearest;
  };
  // The codes differ from those of PointSideOfLine: 8 is the edge at y = 0, 2 the one at x = 10, 4
  // the one at y = 4 and 1 the one at x = 0. Inside, the closest edge decides: (9, 2) is 1 from
  // the right edge but 2 from the top and bottom, so it gives 2.
  const Facing facing[] = {
      {{5, -3}, 8, {5, 0}}, {{14, 2}, 2, {10, 2}}, {{5, 9}, 4, {5, 4}},
      {{-7, 1}, 1, {0, 1}}, {{5, 1}, 8, {5, 0}},  // inside, nearer the top
      {{9, 2}, 2, {10, 2}},
  };
  for (const Facing& c : facing) {
    SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
    EXPECT_EQ(RectSideOfPoint(rect, c.p), c.side);
    ExpectPoint(NearestPointOnRectBorder(rect, c.p), c.nearest.x, c.nearest.y);
  }
}

TEST(GeometryFunctions, AnglesNormaliseAddAndSnap) {
  struct Case {
    double angle, normalised;
  };
  // The result lies from 0 up to but not including 360, so 360 itself becomes 0. Several turns are
  // taken off or added as needed: -720.5 + 3 * 360 = 359.5.
  for (const Case& c : {Case{0, 0}, Case{360, 0}, Case{-90, 270}, Case{725, 5}, Case{-720.5, 359.5}}) {
    EXPECT_DOUBLE_EQ(NormalizeAngle360(c.angle), c.normalised) << c.angle;
  }
  EXPECT_DOUBLE_EQ(AddAngles360(350, 20), 10);
  EXPECT_DOUBLE_EQ(AddAngles360(-30, 10), 340);
  EXPECT_DOUBLE_EQ(AddAngles360(190, 190), 20);
  EXPECT_DOUBLE_EQ(AddAngles360(90, 90), 180);

  // 40 degrees snaps to 45 with a step of 15; 37 to 30 (down after adding half a step).
  const tq_point end40(10 * std::cos(40 * M_PI / 180), 10 * std::sin(40 * M_PI / 180));
  const tq_point snapped = SnapSegmentAngle({0, 0}, end40, 15);
  EXPECT_NEAR(LineAngle({0, 0}, snapped), 45, 1e-9);
  // The end is projected onto the snapped direction, not swung round to it, so the segment gets
  // shorter: 5 degrees of turn leave 10 * cos(5°), about 9.96.
  EXPECT_NEAR(snapped.Length(), 10 * std::cos(5 * M_PI / 180), 1e-9);
  const tq_point end37(1 + 2 * std::cos(37 * M_PI / 180), 1 + 2 * std::sin(37 * M_PI / 180));
  EXPECT_NEAR(LineAngle({1, 1}, SnapSegmentAngle({1, 1}, end37, 15)), 30, 1e-9);
  // A step of 0 means no snapping, and the end comes back as it was.
  ExpectPoint(SnapSegmentAngle({0, 0}, {3, 1}, 0), 3, 1);
  // The angle is about 178.9 degrees; adding half a step and rounding down to a multiple of 90
  // gives 180, and the projection on that axis keeps x = -5 and drops y.
  ExpectPoint(SnapSegmentAngle({0, 0}, {-5, 0.1}, 90), -5, 0);
}

TEST(GeometryFunctions, SegmentsAgainstQuadsPolygonsAndCircles) {
  // The corners of a quadrilateral go row by row, not around it: 0 and 1 on one side, 2 and 3
  // opposite. Its outline is therefore 0, 1, 3, 2, and corners listed in turning order would
  // describe a crossed shape.
  const tq_quad square = {{{0, 0}, {10, 0}, {0, 10}, {10, 10}}};
  struct Clip {
    // The points are where the segment crosses the outline, not the ends of the clipped piece. A
    // segment wholly inside, such as (2, 2) to (8, 8), is thus a hit with no points, and the list
    // alone can't tell a hit from a miss.
    tq_point a, b;
    bool hits;
    std::vector<tq_point> points;
  };
  const Clip clips[] = {
      {{-5, 5}, {15, 5}, true, {{0, 5}, {10, 5}}},
      {{5, 5}, {15, 5}, true, {{10, 5}}},
      {{-5, 5}, {5, 5}, true, {{0, 5}}},
      {{2, 2}, {8, 8}, true, {}},
      {{-5, -5}, {-1, 20}, false, {}},
      {{-5, 20}, {20, 15}, false, {}},
      {{kNaN, 0}, {5, 5}, false, {}},
  };
  for (const Clip& c : clips) {
    SCOPED_TRACE(testing::Message() << c.a.x << ", " << c.a.y << " to " << c.b.x << ", " << c.b.y);
    tq_array<tq_point> points;
    EXPECT_EQ(ClipSegmentToQuad(c.a, c.b, square, points), c.hits);
    // Fatal on a mismatch, because the loop below indexes both lists by the same number.
    ASSERT_EQ(points.Count(), c.points.size());
    for (uint32_t i = 0; i < points.Count(); ++i) ExpectPoint(points[i], c.points[i].x, c.points[i].y);
  }
  // Either turning direction of the quadrilateral clips alike.
  const tq_quad mirrored = {{{0, 10}, {10, 10}, {0, 0}, {10, 0}}};
  tq_array<tq_point> points;
  // This corner order walks the outline the other way round. The segment enters through y = 0 and
  // ends inside, which leaves one crossing.
  EXPECT_TRUE(ClipSegmentToQuad({5, -5}, {5, 5}, mirrored, points));
  ASSERT_EQ(points.Count(), 1u);
  ExpectPoint(points[0], 5, 0);

  EXPECT_TRUE(SegmentIntersectsQuad({-5, 5}, {5, 5}, square));
  EXPECT_TRUE(SegmentIntersectsQuad({2, 2}, {3, 3}, square));  // inside: the first point counts
  EXPECT_FALSE(SegmentIntersectsQuad({-5, -5}, {-1, 20}, square));
  const tq_point triangle[] = {{0, 0}, {10, 0}, {5, 10}};
  EXPECT_TRUE(SegmentIntersectsPolygon({-1, 1}, {1, 1}, triangle, 3));
  EXPECT_TRUE(SegmentIntersectsPolygon({4, 6}, {0, 6}, triangle, 3));  // the closing edge
  // This segment lies wholly inside the triangle, which at y = 1 spans x from 0.5 to 9.5. The
  // polygon test looks at edges alone and says no, unlike SegmentIntersectsQuad above, which
  // accepts a segment inside.
  EXPECT_FALSE(SegmentIntersectsPolygon({4, 1}, {6, 1}, triangle, 3));

  // One list serves the five calls below: a call appends its crossings and returns how many it
  // added. That is why the count afterwards is 2 + 1 + 1 + 0 + 0 = 4.
  tq_array<tq_point> crossings;
  EXPECT_EQ(SegmentCircleIntersections({-10, 0}, {10, 0}, {0, 0}, 5, crossings), 2u);
  EXPECT_EQ(SegmentCircleIntersections({0, 0}, {10, 0}, {0, 0}, 5, crossings), 1u);    // only on the segment
  EXPECT_EQ(SegmentCircleIntersections({-10, 5}, {10, 5}, {0, 0}, 5, crossings), 1u);  // tangent
  EXPECT_EQ(SegmentCircleIntersections({0, 0}, {0.01, 0.01}, {0, 0}, 0.005, crossings), 0u);  // too short
  EXPECT_EQ(SegmentCircleIntersections({-10, 9}, {10, 9}, {0, 0}, 5, crossings), 0u);
  ASSERT_EQ(crossings.Count(), 4u);
  ExpectPoint(crossings[0], -5, 0);
  ExpectPoint(crossings[1], 5, 0);
  ExpectPoint(crossings[2], 5, 0);
  ExpectPoint(crossings[3], 0, 5);

  tq_point first, second;
  // With equal radii the common points lie midway, at x = 4, and sqrt(25 - 16) = 3 to either side.
  // The order is part of the result: for centres along +x, the first point is the one with larger
  // y.
  ASSERT_TRUE(CircleIntersections({0, 0}, 5, {8, 0}, 5, first, second));
  ExpectPoint(first, 4, 3);
  ExpectPoint(second, 4, -3);
  EXPECT_FALSE(CircleIntersections({0, 0}, 5, {11, 0}, 5, first, second));  // apart
  EXPECT_FALSE(CircleIntersections({0, 0}, 5, {1, 0}, 2, first, second));   // inside the first
  EXPECT_FALSE(CircleIntersections({0, 0}, 2, {1, 0}, 5, first, second));   // inside the second
  // Two equal circles share all their points, so there is no pair to return; the centre distance
  // of 0 also gives no direction to work from.
  EXPECT_FALSE(CircleIntersections({0, 0}, 5, {0, 0}, 5, first, second));   // one centre

  // The width is the full one, so 4 puts the long sides 2 away from the segment. The corners come
  // in the row order used by the other quadrilaterals here, which lets the result go straight into
  // PointInQuad.
  const tq_quad band = SegmentToQuad({0, 0}, {10, 0}, 4);
  ExpectPoint(band.p[0], 0, 2);
  ExpectPoint(band.p[1], 10, 2);
  ExpectPoint(band.p[2], 0, -2);
  ExpectPoint(band.p[3], 10, -2);
  EXPECT_TRUE(PointInQuad(band, {5, 1.9}));
}

// A point list over a plain array, as ink and measurements give one.
class CPointList final : public IPointsArray {
 public:
  explicit CPointList(std::vector<tq_point> points) : m_points(std::move(points)) {}
  uint32_t GetCount() override { return static_cast<uint32_t>(m_points.size()); }
  // The checked access throws on a bad index, so a wrong index from the calling code fails the
  // test instead of reading stray memory.
  void GetPoint(uint32_t index, tq_point& point) override { point = m_points.at(index); }
  void SetPoint(uint32_t index, const tq_point& point) override { m_points.at(index) = point; }
  // An index equal to the count appends. A larger one is not allowed, as the iterator is formed
  // without a check.
  void InsertPoint(uint32_t index, const tq_point& point) override {
    m_points.insert(m_points.begin() + index, point);
  }
  // The index must be below the count; the points after it move down by one.
  void RemovePoint(uint32_t index) override { m_points.erase(m_points.begin() + index); }

 private:
  std::vector<tq_point> m_points;
};

TEST(GeometryFunctions, ContainmentOrientationAndArea) {
  // A pentagram: its middle is inside by winding, outside by even-odd.
  std::vector<tq_point> star;
  // Steps of 144 degrees, two fifths of a turn, visit every second corner of a pentagon, so the
  // outline crosses itself and goes round the middle twice.
  for (int i = 0; i < 5; ++i) {
    const double a = (90 + i * 144) * M_PI / 180;
    star.push_back({10 * std::cos(a), 10 * std::sin(a)});
  }
  CPointList list(star);
  EXPECT_TRUE(PointInPointList(list, {0, 0}));
  EXPECT_FALSE(PointInPolygon(star.data(), 5, {0, 0}));
  // (0, 8) lies in the upper tip, which the outline surrounds once, so the two rules agree there.
  EXPECT_TRUE(PointInPolygon(star.data(), 5, {0, 8}));
  EXPECT_TRUE(PointInPointList(list, {0, 8}));
  EXPECT_FALSE(PointInPointList(list, {20, 0}));
  EXPECT_FALSE(PointInPolygon(star.data(), 5, {20, 0}));
  CPointList empty({});
  EXPECT_FALSE(PointInPointList(empty, {0, 0}));
  // The winding of either direction.
  CPointList reversed({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  EXPECT_TRUE(PointInPointList(reversed, {5, 5}));

  // A point exactly on the border counts as inside: (3, 1) is 2 away from (1, 1).
  EXPECT_TRUE(PointInCircle({1, 1}, 2, {3, 1}));
  EXPECT_FALSE(PointInCircle({1, 1}, 2, {3, 1.01}));
  EXPECT_TRUE(PointInEllipse(4, 2, {0, 2}));
  // Within both radii but outside the curve: 9/16 + 2.25/4 = 1.125, which is more than 1.
  EXPECT_FALSE(PointInEllipse(4, 2, {3, 1.5}));
  EXPECT_TRUE(PointInEllipseAt({10, 10}, 4, 2, {14, 10}));

  const tq_point counterclockwise[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const tq_point clockwise[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  EXPECT_TRUE(IsPositiveOrientation(counterclockwise, 4));
  EXPECT_FALSE(IsPositiveOrientation(clockwise, 4));
  // Fewer points than a polygon needs count as positive, even though this array turns the other
  // way when taken whole.
  EXPECT_TRUE(IsPositiveOrientation(clockwise, 1));
  // Without the closing pair the sum of a square from the origin is its whole doubled area.
  EXPECT_DOUBLE_EQ(PolygonArea(counterclockwise, 4), 100);
  // The signed sum for this order is negative, so a result of 100 shows that the sign is dropped.
  // The direction has to be asked of IsPositiveOrientation.
  EXPECT_DOUBLE_EQ(PolygonArea(clockwise, 4), 100);

  tq_point start, end;
  // The start is halfway between corners 0 and 2 and the end between 1 and 3. With corners in row
  // order these are the middles of two opposite sides.
  QuadDiagonalMidpoints({{{0, 0}, {10, 0}, {0, 4}, {10, 4}}}, start, end);
  ExpectPoint(start, 0, 2);
  ExpectPoint(end, 10, 2);
}

TEST(GeometryFunctions, CurvesAndArcsAsPoints) {
  tq_point parts[7];
  // The seven points are two cubics that share parts[3], the point on the curve: 0 to 3 is the
  // piece before the split and 3 to 6 the one after. Control points on the line x = y must keep
  // all results on it.
  SplitCubicBezier({0, 0}, {1, 1}, {2, 2}, {3, 3}, 0.5, parts);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(parts[i].x, parts[i].y, 1e-12) << i;
  ExpectPoint(parts[3], 1.5, 1.5);
  ExpectPoint(parts[0], 0, 0);
  ExpectPoint(parts[6], 3, 3);
  SplitCubicBezier({0, 0}, {0, 10}, {10, 10}, {10, 0}, 0.25, parts);
  ExpectPoint(parts[1], 0, 2.5);
  // At t = 0.25, x = 3 * 0.75 * 0.0625 * 10 + 0.015625 * 10 = 1.5625. This catches t and 1 - t
  // being swapped, which a split at 0.5 would not show.
  ExpectPoint(parts[3], 1.5625, 5.625);

  tq_array<tq_point> flat;
  flat.Resize(7, false);
  // The count on entry chooses how many points are written: 7 gives t = 0, 1/6, up to 1.
  flat.SetCount(7);
  const tq_point p3(10.1, -0.3);
  FlattenCubicBezier({0, 0}, {0, 10}, {10, 10}, p3, flat);
  EXPECT_EQ(flat[6], p3);  // exactly
  for (uint32_t i = 0; i < 7; ++i) {
    const double t = i / 6.0, u = 1 - t;
    // The Bernstein sum without its zero terms: the first control point is the origin and the
    // second has x = 0.
    EXPECT_NEAR(flat[i].x, 3 * u * t * t * 10 + t * t * t * 10.1, 1e-9) << i;
    EXPECT_NEAR(flat[i].y, 3 * u * u * t * 10 + 3 * u * t * t * 10 - t * t * t * 0.3, 1e-9) << i;
  }
  // An empty list still yields a line, made of the two end points.
  tq_array<tq_point> two;
  FlattenCubicBezier({1, 1}, {2, 2}, {3, 3}, {4, 4}, two);
  ASSERT_EQ(two.Count(), 2u);
  ExpectPoint(two[0], 1, 1);
  ExpectPoint(two[1], 4, 4);

  struct Arc {
    const char* name;
    double start, sweep, step;
    uint32_t count;
    double lastAngle;
  };
  // The end of the sweep is a point even when the step doesn't divide it: 10 to 110 by 15 gives
  // 10, 25, up to 100, then 110, which is 8 points. Sweeps are held to one turn either way, so
  // 1e12 by 15 gives 360 / 15 + 1 = 25. A step that isn't positive, a value that isn't finite or a
  // point number beyond reason gives an empty list.
  const Arc arcs[] = {
      {"quarter", 0, 90, 15, 7, 90},
      {"uneven", 10, 100, 15, 8, 110},
      {"backwards", 90, -90, 30, 4, 0},
      {"none", 30, 0, 15, 1, 30},
      {"a trillion degrees is one turn", 0, 1e12, 15, 25, 360},
      {"minus a trillion", 0, -1e12, 90, 5, -360},
      {"step 0", 0, 90, 0, 0, 0},
      {"negative step", 0, 90, -15, 0, 0},
      {"NaN sweep", 0, kNaN, 15, 0, 0},
      {"infinite start", std::numeric_limits<double>::infinity(), 90, 15, 0, 0},
      {"a step too fine", 0, 360, 1e-300, 0, 0},
  };
  for (const Arc& c : arcs) {
    SCOPED_TRACE(c.name);
    tq_array<tq_point> points;
    // Has to be created before the call it measures. Without the limit of one turn, 1e12 degrees
    // by 15 would mean more than 66 billion points.
    const TQ::Testing::TimeBound began;
    EXPECT_EQ(ArcToPoints({1, 2}, 10, 5, c.start, c.sweep, c.step, points), c.count);
    EXPECT_TRUE(began.Within(1)) << began.Describe();
    ASSERT_EQ(points.Count(), c.count);
    // With no points, count - 1 would wrap round to the largest unsigned value and be used as an
    // index.
    if (c.count == 0) continue;
    const double a = c.lastAngle * 0.017453292519943295;
    // Compared without a tolerance, so the expected value depends on the same degree factor and
    // the same order of operations, down to the last bit. The first point below is allowed a
    // rounding difference.
    EXPECT_EQ(points[c.count - 1], tq_point(1 + 10 * std::cos(a), 2 + 5 * std::sin(a)));
    const double s = c.start * 0.017453292519943295;
    ExpectPoint(points[0], 1 + 10 * std::cos(s), 2 + 5 * std::sin(s));
  }
  tq_array<tq_point> nanCentre;
  EXPECT_EQ(ArcToPoints({kNaN, 0}, 1, 1, 0, 90, 15, nanCentre), 0u);
}

// The segment test skips points beyond the segment's box by more than the tolerance: it answers
// as the plain distance rule does, also for points at the tolerance's edge, for segments of one
// point, for huge and tiny coordinates and for values that are not numbers.
TEST(GeometryFunctions, SegmentTestSkipsOnlyPointsOutOfReach) {
  // The reference rule: a hit if the foot of the perpendicular falls on the segment and is close
  // enough, or if either end is close enough.
  const auto plain = [](const tq_point& p, const tq_point& a, const tq_point& b, double tolerance) {
    const tq_point d = b - a;
    const double squared = d.x * d.x + d.y * d.y;
    // False for a segment of one point and for NaN, so those are judged by their ends alone. An
    // infinite length passes, but then t becomes NaN and fails the range test below.
    if (squared > 0) {
      const double t = ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / squared;
      if (t >= 0 && t <= 1 && PointDistance(p, a + d * t) <= tolerance) return true;
    }
    return PointDistance(p, a) <= tolerance || PointDistance(p, b) <= tolerance;
  };
  // A fixed seed repeats the same points on each run, so a failure can be reproduced. Unsigned
  // arithmetic wraps by definition, which the generator relies on.
  uint32_t seed = 7;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, as the low bits of such a generator repeat quickly, and divides by
    // 2^24 for a value from 0 up to but not including 1.
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  int compared = 0, near = 0;
  for (const double scale : {1e-6, 1.0, 300.0, 1e6}) {
    for (int i = 0; i < 20000; ++i) {
      // Braces fix the order of the next() calls from left to right; as plain function arguments
      // they could run in another order on another compiler and change the sequence.
      const tq_point a{(next() - 0.5) * scale, (next() - 0.5) * scale};
      const tq_point b = i % 7 == 0 ? a : tq_point{(next() - 0.5) * scale, (next() - 0.5) * scale};
      // Every fifth round has tolerance 0, where just an exact match of distance counts.
      const double tolerance = i % 5 == 0 ? 0 : next() * scale * 0.1;
      // Points about an end, one tolerance out along an axis, or anywhere about the segment.
      const tq_point end = i % 2 ? a : b;
      // In the first form the point is one tolerance from an end, give or take a rounding, so the
      // skip by the box must not reject what the distance rule accepts. For i = 9 it is to the
      // right of a, for i = 12 to the left of b.
      const tq_point p = i % 3 == 0   ? tq_point{end.x + tolerance * (i % 4 ? 1 : -1), end.y}
                         : i % 3 == 1 ? tq_point{end.x + (next() - 0.5) * tolerance * 3,
                                                 end.y + (next() - 0.5) * tolerance * 3}
                                      : tq_point{(next() - 0.5) * scale * 1.5, (next() - 0.5) * scale * 1.5};
      const bool want = plain(p, a, b, tolerance);
      near += want;
      ++compared;
      ASSERT_EQ(PointNearSegment(p, a, b, tolerance), want) << p.x << "," << p.y << " " << tolerance;
    }
  }
  // Guards the comparison itself: of the 80000 rounds more than 8000 must be hits, or a function
  // that answers false too readily could pass on misses.
  EXPECT_GT(near, compared / 10);
  const double kInf = std::numeric_limits<double>::infinity();
  // Infinity and NaN test how the skip is worded. For (0, infinity) with an infinite tolerance the
  // distance equals the tolerance and is a hit, while a NaN tolerance makes each comparison false
  // and must give a miss.
  const tq_point odd[] = {{kNaN, 0}, {0, kInf}, {-kInf, kInf}, {5, 5}};
  for (const tq_point& p : odd)
    for (const double tolerance : {0.0, 1.0, kInf, kNaN, -1.0})
      for (const tq_point& b : {tq_point{10, 0}, tq_point{kInf, 0}, tq_point{kNaN, kNaN}})
        EXPECT_EQ(PointNearSegment(p, {0, 0}, b, tolerance), plain(p, {0, 0}, b, tolerance));
}

TEST(GeometryFunctions, HitTests) {
  EXPECT_TRUE(PointNearSegment({5, 0.9}, {0, 0}, {10, 0}, 1));
  EXPECT_FALSE(PointNearSegment({5, 1.1}, {0, 0}, {10, 0}, 1));
  EXPECT_TRUE(PointNearSegment({10.5, 0.5}, {0, 0}, {10, 0}, 1));  // near the end
  // Both offsets from the end are within 1, but the distance is about 1.41: the reach around an
  // end is round, not square.
  EXPECT_FALSE(PointNearSegment({11, 1}, {0, 0}, {10, 0}, 1));
  EXPECT_TRUE(PointNearSegment({0.5, 0}, {0, 0}, {0, 0}, 1));  // a point of a segment

  // The triangle counts as filled: this point is 3 above the base, far more than the tolerance,
  // and still hits.
  EXPECT_TRUE(PointNearTriangle({5, 3}, {0, 0}, {10, 0}, {5, 10}, 0.1));
  EXPECT_TRUE(PointNearTriangle({5, -0.05}, {0, 0}, {10, 0}, {5, 10}, 0.1));
  EXPECT_FALSE(PointNearTriangle({5, -0.5}, {0, 0}, {10, 0}, {5, 10}, 0.1));

  EXPECT_TRUE(PointNearArc({0, 10.2}, {0, 0}, 10, 10, 0, 180, 0.5));
  EXPECT_FALSE(PointNearArc({0, -10}, {0, 0}, 10, 10, 0, 180, 0.5));
  // The centre misses, because an arc is tested as a line and not as a sector.
  EXPECT_FALSE(PointNearArc({0, 0}, {0, 0}, 10, 10, 0, 180, 0.5));
  // The curve at t = 0.5 is exactly (5, 7.5). The point (5, 5) below is under the arch and misses,
  // as the area is not filled.
  EXPECT_TRUE(PointNearCubic({5, 7.5}, {0, 0}, {0, 10}, {10, 10}, {10, 0}, 0.2));
  EXPECT_FALSE(PointNearCubic({5, 5}, {0, 0}, {0, 10}, {10, 10}, {10, 0}, 0.2));

  const tq_point line[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(PolylineSegmentHit(line, 4, false, 2, {5, 0.5}), 0);
  EXPECT_EQ(PolylineSegmentHit(line, 4, false, 2, {9.8, 0.2}), 1);  // the last of two holding it
  EXPECT_EQ(PolylineSegmentHit(line, 4, false, 2, {0.5, 5}), -1);
  // Closing the line adds a segment from the last point back to the first, numbered 3 here. The
  // same point gives -1 while the line is open.
  EXPECT_EQ(PolylineSegmentHit(line, 4, true, 2, {0.5, 5}), 3);
  // One point makes no segment, even when closed.
  EXPECT_EQ(PolylineSegmentHit(line, 1, true, 2, {0, 0}), -1);

  const tq_quad box = {{{4, 4}, {6, 4}, {4, 6}, {6, 6}}};
  struct Meet {
    const char* name;
    bool got, want;
  };
  const tq_point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const tq_point far[] = {{20, 20}, {30, 20}, {30, 30}};
  // The calls run while the table is built, before any result is checked, so the name is what
  // identifies a failure. A rectangle is given as x, y, width and height. The triangle tests allow
  // a small gap: an edge at y = 3.95 touches the box that starts at 4, one at y = 3 does not.
  const Meet meets[] = {
      {"quad in rect", QuadInRect(box, tq_rect(0, 0, 10, 10)), true},
      {"quad partly in rect", QuadInRect(box, tq_rect(0, 0, 5, 10)), false},
      {"quad across rect", QuadIntersectsRect(box, tq_rect(5, 0, 10, 10)), true},
      {"rect inside quad", QuadIntersectsRect(box, tq_rect(4.5, 4.5, 1, 1)), true},
      {"quad inside rect", QuadIntersectsRect(box, tq_rect(0, 0, 10, 10)), true},
      {"quad beside rect", QuadIntersectsRect(box, tq_rect(7, 0, 10, 10)), false},
      {"quad inside polygon", PolygonIntersectsQuad(square, 4, box), true},
      {"polygon inside quad", PolygonIntersectsQuad(square, 4, {{{-1, -1}, {11, -1}, {-1, 11}, {11, 11}}}),
       true},
      {"polygon far", PolygonIntersectsQuad(far, 3, box), false},
      {"triangle across", TriangleIntersectsQuad({0, 5}, {10, 5}, {5, 10}, box), true},
      {"triangle around", TriangleIntersectsQuad({-20, -20}, {30, -20}, {5, 30}, box), true},
      {"triangle 0.05 off", TriangleIntersectsQuad({0, 3.95}, {10, 3.95}, {5, 0}, box), true},
      {"triangle apart", TriangleIntersectsQuad({0, 3}, {10, 3}, {5, 0}, box), false},
      {"arc through", ArcIntersectsQuad({0, 0}, 7, 7, 0, 90, box), true},
      // An arc is a line: a box in its bay, clear of every piece, does not touch it.
      {"arc around", ArcIntersectsQuad({5, 5}, 3, 3, 0, 360, box), false},
      {"curve around", CubicIntersectsQuad({-2, 12}, {-20, -15}, {30, -15}, {12, 12}, box), false},
      {"arc inside, full circle", ArcIntersectsQuad({5, 5}, 0.5, 0.5, 0, 360, box), true},
      {"arc away", ArcIntersectsQuad({0, 0}, 3, 3, 0, 90, box), false},
      {"cubic through", CubicIntersectsQuad({0, 5}, {3, 5}, {7, 5}, {10, 5}, box), true},
      {"cubic away", CubicIntersectsQuad({0, 0}, {3, 0}, {7, 0}, {10, 0}, box), false},
  };
  for (const Meet& c : meets) EXPECT_EQ(c.got, c.want) << c.name;

  // Quadrilaterals relative to an ellipse of radii 4 and 2.
  struct Ellipse {
    const char* name;
    tq_quad quad;
    bool hit;
  };
  // The last row crosses y = 0 at x = -4.1 + 0.6 * 0.25 = -3.95, just inside the radius of 4,
  // though no corner is inside. Checking corners, or one point per edge, would overlook it.
  const Ellipse ellipses[] = {
      {"corner inside", {{{3, 0}, {5, 0}, {3, 1}, {5, 1}}}, true},
      {"centre inside", {{{-10, -10}, {10, -10}, {-10, 10}, {10, 10}}}, true},
      {"edge across", {{{-10, 1}, {10, 1}, {-10, 3}, {10, 3}}}, true},
      {"outside", {{{3.9, 1.9}, {5, 1.9}, {3.9, 3}, {5, 3}}}, false},
      // A steep edge through the ellipse's end: its point nearest the centre lies outside.
      {"edge through the end", {{{-4.1, -0.6}, {-6, -0.6}, {-3.5, 1.8}, {-6, 1.8}}}, true},
  };
  for (const Ellipse& c : ellipses) {
    EXPECT_EQ(EllipseHitTest(4, 2, c.quad), c.hit) << c.name;
    tq_quad moved = c.quad;
    // Moves the quadrilateral by the same offset as the centre, so the answer must stay the same.
    for (tq_point& p : moved.p) p += tq_point(100, -50);
    EXPECT_EQ(EllipseHitTestAt({100, -50}, 4, 2, moved), c.hit) << c.name;
  }
}

// Strokes over plain arrays, as the ink annotation gives them.
class CStrokes final : public IInkStrokes {
 public:
  explicit CStrokes(std::vector<std::vector<tq_point>> strokes) {
    for (auto& points : strokes) m_strokes.push_back(std::make_unique<CPointList>(std::move(points)));
  }
  uint32_t GetStrokeCount() override { return static_cast<uint32_t>(m_strokes.size()); }
  // The pointer stays owned by this object. As strokes are held by unique_ptr, it remains valid
  // when others are inserted or removed, and ends with RemoveStroke for its own index.
  IPointsArray* GetStroke(uint32_t index) override { return m_strokes.at(index).get(); }
  // The new, empty stroke goes after the given index, not at it, so the stroke at index keeps its
  // place and later ones move up by one.
  IPointsArray* InsertStroke(uint32_t index) override {
    return m_strokes
        .insert(m_strokes.begin() + index + 1, std::make_unique<CPointList>(std::vector<tq_point>{}))
        ->get();
  }
  void RemoveStroke(uint32_t index) override { m_strokes.erase(m_strokes.begin() + index); }

  // Copies the points out, so the result outlives the strokes it came from.
  std::vector<std::vector<tq_point>> Points() {
    std::vector<std::vector<tq_point>> all;
    for (auto& stroke : m_strokes) {
      all.emplace_back();
      for (uint32_t i = 0; i < stroke->GetCount(); ++i) {
        tq_point p;
        stroke->GetPoint(i, p);
        all.back().push_back(p);
      }
    }
    return all;
  }

 private:
  std::vector<std::unique_ptr<CPointList>> m_strokes;
};

TEST(GeometryFunctions, InkEraserCutsAndRemovesStrokes) {
  using Strokes = std::vector<std::vector<tq_point>>;
  // The eraser moves from a to b. Going down x = 5 it covers x from 4 to 6, so a stroke from 0 to
  // 10 becomes 0 to 4 and 6 to 10, with new points at the cuts and the second piece placed right
  // after the first. At y = -0.5, behind the start of the move, just the round end reaches, and
  // half the gap is sqrt(1 - 0.25).
  struct Case {
    const char* name;
    Strokes before;
    tq_point a, b;
    bool changed;
    Strokes after;
  };
  // The eraser is 2 wide: a band of half-width 1 with round ends of radius 1.
  const Case cases[] = {
      {"across the middle",
       {{{0, 0}, {10, 0}}},
       {5, -5},
       {5, 5},
       true,
       {{{0, 0}, {4, 0}}, {{6, 0}, {10, 0}}}},
      {"over a short stroke",
       {{{5, -0.5}, {5, 0.5}}, {{0, 20}, {1, 20}}},
       {0, 0},
       {10, 0},
       true,
       {{{0, 20}, {1, 20}}}},
      {"missing", {{{0, 0}, {10, 0}}}, {0, 5}, {10, 5}, false, {{{0, 0}, {10, 0}}}},
      {"over the end", {{{0, 0}, {10, 0}}}, {10, -5}, {10, 5}, true, {{{0, 0}, {9, 0}}}},
      {"over the start", {{{0, 0}, {10, 0}}}, {0, -5}, {0, 5}, true, {{{1, 0}, {10, 0}}}},
      {"inner points dropped",
       {{{0, 0}, {4.5, 0}, {5, 0}, {5.5, 0}, {10, 0}}},
       {5, -5},
       {5, 5},
       true,
       {{{0, 0}, {4, 0}}, {{6, 0}, {10, 0}}}},
      {"a one-point stroke stays", {{{5, 0}}}, {5, -5}, {5, 5}, false, {{{5, 0}}}},
      {"round end of the eraser",
       {{{0, -0.5}, {10, -0.5}}},
       {5, 0},
       {5, 10},
       true,
       {{{0, -0.5}, {5 - std::sqrt(0.75), -0.5}}, {{5 + std::sqrt(0.75), -0.5}, {10, -0.5}}}},
      {"band of the eraser",
       {{{0, 0.5}, {10, 0.5}}},
       {5, 0},
       {5, 10},
       true,
       {{{0, 0.5}, {4, 0.5}}, {{6, 0.5}, {10, 0.5}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Form 0 edits through the stroke interface and form 1 edits arrays of points; both must give
    // the same strokes in the same order.
    for (int form = 0; form < 2; ++form) {
      Strokes after;
      bool changed = false;
      if (form == 0) {
        CStrokes strokes(c.before);
        changed = EraseInkStrokes(strokes, 2, c.a, c.b);
        // Taken here because the strokes are destroyed at the end of this block.
        after = strokes.Points();
      } else {
        std::vector<tq_array<tq_point>> paths;
        for (const auto& points : c.before) {
          paths.emplace_back();
          for (const tq_point& p : points) paths.back().Append(p);
        }
        changed = EraseInkPaths(paths, 2, c.a, c.b);
        for (const auto& path : paths) after.emplace_back(path.begin(), path.end());
      }
      EXPECT_EQ(changed, c.changed) << form;
      // A differing count ends the whole test, so later cases don't run; going on would index past
      // the shorter list.
      ASSERT_EQ(after.size(), c.after.size()) << form;
      for (size_t s = 0; s < after.size(); ++s) {
        ASSERT_EQ(after[s].size(), c.after[s].size()) << form << " stroke " << s;
        for (size_t i = 0; i < after[s].size(); ++i)
          ExpectPoint(after[s][i], c.after[s][i].x, c.after[s][i].y, 1e-9);
      }
    }
  }
}

}  // namespace
}  // namespace TQ::Graphics
