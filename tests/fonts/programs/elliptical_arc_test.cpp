/*
 * Checks the arc builder by geometry instead of stored curves: it samples the cubics it gets back
 * and measures how far they stray from the ellipse they stand for. CubicAt evaluates one piece,
 * OffEllipse turns a sample into a distance, and WorstDeviation walks a whole result with both.
 * The output arrays hold no start point, just three points per cubic or a single point for a
 * straight line, so a test hands the start to WorstDeviation itself. Fixed cases cover counts,
 * directions and degenerate input, and a seeded random run covers rotated ellipses.
 */
#include "engine/fonts/programs/elliptical_arc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "engine/foundation/geometry/tq_matrix.h"

namespace TQ {
namespace {

constexpr double kPi = std::numbers::pi;

tq_point CubicAt(const tq_point& p0, const tq_point& p1, const tq_point& p2, const tq_point& p3, double t) {
  const double s = 1 - t;
  return p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) + p3 * (t * t * t);
}

// Distance from p to the point of the ellipse (centre, radii, rotated by `degrees`) on the ray from the
// centre through p, which bounds the distance to the ellipse from above.
double OffEllipse(const tq_point& p, const tq_point& centre, const tq_point& radii, double degrees) {
  // The offset from the centre is turned back by phi and divided by the radii, which maps the
  // ellipse to the unit circle. Both radii must be non-zero.
  const double phi = degrees * kPi / 180;
  const double dx = p.x - centre.x;
  const double dy = p.y - centre.y;
  const double ux = (std::cos(phi) * dx + std::sin(phi) * dy) / radii.x;
  const double uy = (std::cos(phi) * dy - std::sin(phi) * dx) / radii.y;
  const double angle = std::atan2(uy, ux);
  // On the ellipse the hypot of ux and uy is 1, so its difference from 1 is the relative error
  // along the ray. The second factor turns that into length. With radii 5 and 5 and p at (5.01,
  // 0), ux is 1.002 and the result is 0.002 * 5 = 0.01.
  return std::fabs(std::hypot(ux, uy) - 1) * std::hypot(radii.x * std::cos(angle), radii.y * std::sin(angle));
}

// Worst distance of the pieces, sampled, from the ellipse.
double WorstDeviation(const tq_point& from, const tq_array<tq_point>& pieces, const tq_point& centre,
                      const tq_point& radii, double degrees) {
  double worst = 0;
  tq_point current = from;
  // Adding 2 to i, instead of taking 2 from the unsigned count, keeps the test from wrapping on an
  // empty array. A result with fewer than three points gives 0, so the tests check the count
  // separately.
  for (uint32_t i = 0; i + 2 < pieces.Count(); i += 3) {
    for (int s = 0; s <= 32; ++s) {
      const tq_point p = CubicAt(current, pieces[i], pieces[i + 1], pieces[i + 2], s / 32.0);
      worst = std::max(worst, OffEllipse(p, centre, radii, degrees));
    }
    // Pieces share their joints: the end of one cubic is the start of the next and is stored once.
    current = pieces[i + 2];
  }
  return worst;
}

void ExpectNear(const tq_point& actual, const tq_point& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(EllipticalArc, QuarterCircleControlPointsUseTheClassicFactor) {
  tq_point c1;
  tq_point c2;
  ArcAnglesFromPoints({1, 0}, {0, 1}, {0, 0}, {1, 1}, c1, c2);
  // The control points lie on the tangents at both ends, so c1 keeps x = 1 and c2 keeps y = 1. The
  // factor is 4/3 * 0.41421 = 0.55228.
  const double k = 4.0 / 3.0 * (std::sqrt(2.0) - 1);
  EXPECT_NEAR(k, 0.5523, 1e-4);
  ExpectNear(c1, {1, k});
  ExpectNear(c2, {k, 1});

  // The same quarter the other way round mirrors the control points.
  ArcAnglesFromPoints({0, 1}, {1, 0}, {0, 0}, {1, 1}, c1, c2);
  ExpectNear(c1, {k, 1});
  ExpectNear(c2, {1, k});
}

TEST(EllipticalArc, EllipsePointAtAngle) {
  // Angles are in radians and y grows with the sine: a quarter turn gives (10 + 3 * 0, 20 + 2 * 1)
  // = (10, 22).
  ExpectNear(EllipsePointAtAngle({10, 20}, {3, 2}, kPi / 2), {10, 22});
  ExpectNear(EllipsePointAtAngle({10, 20}, {3, 2}, kPi), {7, 20});
}

TEST(EllipticalArc, AppendEllipseArcPiecesAndDirections) {
  struct Case {
    const char* name;
    bool direction;
    double start;
    double sweep;
    uint32_t points;
    tq_point end;
  };
  // A piece covers about a quarter turn and adds three points, so a full circle needs 4 * 3 = 12.
  // The direction flag multiplies with the sign of the sweep: with the flag off, a sweep of -90
  // degrees from angle 0 ends at +90 degrees, (0, 5). Sweeps beyond a full turn are cut to one
  // turn and end where they began.
  const Case cases[] = {
      {"full circle", true, 0, 2 * kPi, 12, {5, 0}},
      {"below the smallest sweep", true, 0, 0.005, 0, {}},
      {"exactly the smallest sweep", true, 0, 0.01, 0, {}},
      {"half turn forwards", true, 0, kPi, 6, {-5, 0}},
      {"negative sweep with the flag runs backwards", true, 0, -kPi / 2, 3, {0, -5}},
      {"negative sweep without the flag runs forwards", false, 0, -kPi / 2, 3, {0, 5}},
      {"positive sweep without the flag runs backwards", false, kPi / 2, kPi / 2, 3, {5, 0}},
      {"many turns are one turn", true, 0, 1e12, 12, {5, 0}},
      {"many turns backwards are one turn", true, 0, -1e12, 12, {5, 0}},
      // A quarter and a sliver is one piece that reaches the whole sweep.
      {"quarter and a sliver", true, 0, kPi / 2 + 0.008, 3, {5 * std::cos(kPi / 2 + 0.008), 5 * std::sin(kPi / 2 + 0.008)}},
      {"half and a sliver backwards", true, 0, -(kPi + 0.009), 6, {5 * std::cos(kPi + 0.009), -5 * std::sin(kPi + 0.009)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tq_array<tq_point> out;
    AppendEllipseArc({0, 0}, {5, 5}, c.direction, out, c.start, c.sweep);
    ASSERT_EQ(out.Count(), c.points);
    // Without points there is no last element, and the unsigned index Count() - 1 would wrap.
    if (c.points == 0) continue;
    ExpectNear(out[out.Count() - 1], c.end);
    // The start is computed from the start angle because the array does not contain it. A
    // quarter-turn cubic strays from its circle by about 0.027 percent of the radius, here 0.0014,
    // well inside the limit.
    EXPECT_LT(WorstDeviation(EllipsePointAtAngle({0, 0}, {5, 5}, c.start), out, {0, 0}, {5, 5}, 0), 0.005);
  }
}

TEST(EllipticalArc, NonFiniteInputAppendsNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // One array collects the output of all the calls, so a single count at the end covers them. Not
  // even the straight line used for degenerate arcs may appear, unlike with finite radii whose
  // squares overflow.
  tq_array<tq_point> out;
  AppendEllipseArc({0, 0}, {nan, 5}, true, out, 0, kPi);
  AppendEllipseArc({0, 0}, {5, 5}, true, out, inf, kPi);
  AppendEllipseArc({0, 0}, {5, 5}, true, out, 0, nan);
  AppendEllipseArc({0, 0}, {5, 5}, true, out, 0, -inf);
  AppendEllipseArc({nan, 0}, {5, 5}, true, out, 0, kPi);
  ArcToBeziers({0, 0}, {100, 0}, false, true, nan, nan, 0, out);
  ArcToBeziers({0, 0}, {100, 0}, false, true, 50, inf, 0, out);
  ArcToBeziers({0, 0}, {100, 0}, false, true, 50, 50, nan, out);
  ArcToBeziers({0, inf}, {100, 0}, false, true, 50, 50, 0, out);
  EXPECT_EQ(out.Count(), 0u);
}

TEST(EllipticalArc, ArcToBeziersHalfCircle) {
  tq_array<tq_point> out;
  ArcToBeziers({0, 0}, {100, 0}, false, true, 50, 50, 0, out);
  ASSERT_EQ(out.Count(), 6u);
  // The chord of 100 equals the diameter, which leaves (50, 0) as the sole centre. With the sweep
  // flag set the angle grows from 180 to 360 degrees, so the joint of the two pieces lies at 270
  // degrees, where y is -50.
  ExpectNear(out[2], {50, -50});
  ExpectNear(out[5], {100, 0});
  EXPECT_LT(WorstDeviation({0, 0}, out, {50, 0}, {50, 50}, 0), 0.05);
}

TEST(EllipticalArc, ArcToBeziersGrowsRadiiTooSmallForTheEndPoints) {
  tq_array<tq_point> out;
  // Radii of 10 cannot span a chord of 100. Grown by a factor of 5 they just reach, which gives
  // the same half circle as radii of 50, so the expected points are the same too.
  ArcToBeziers({0, 0}, {100, 0}, false, true, 10, 10, 0, out);
  ASSERT_EQ(out.Count(), 6u);
  ExpectNear(out[2], {50, -50});
  ExpectNear(out[5], {100, 0});
  EXPECT_LT(WorstDeviation({0, 0}, out, {50, 0}, {50, 50}, 0), 0.05);
}

TEST(EllipticalArc, ArcToBeziersDegenerateArcsAreLines) {
  struct Case {
    const char* name;
    tq_point end;
    double rx;
    double ry;
    bool large;
  };
  // 1e200 squared exceeds the range of a double and becomes infinite. In the last row the chord is
  // about 16.77 long, and 16.77 / 23523 is roughly 0.0007 radians, below the 0.01 that
  // AppendEllipseArc still ignores. That row clears the large flag, since the large arc between
  // the same points would be nearly a full circle.
  const Case cases[] = {
      {"rx zero", {100, 0}, 0, 50, true},
      {"ry zero", {100, 0}, 50, 0, true},
      {"equal end points", {0, 0}, 50, 50, true},
      {"radii whose squares overflow", {100, 0}, 1e200, 1e200, true},
      // A few thousandths of a radian: a straight edge written as an arc.
      {"a sweep too short for a piece", {15, 7.5}, 23523.292, 23523.292, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tq_array<tq_point> out;
    ArcToBeziers({0, 0}, c.end, c.large, true, c.rx, c.ry, 30, out);
    // A single point is the end of a line; a cubic would have added three.
    ASSERT_EQ(out.Count(), 1u);
    ExpectNear(out[0], c.end);
  }
}

TEST(EllipticalArc, ArcToBeziersEndsAtItsEndPointPastTheLastWholePiece) {
  // A quarter turn and 0.005 radians more on a circle of radius 250: the pieces stop at the
  // quarter, over a unit short of the end, unless the end is kept.
  const double past = kPi / 2 + 0.005;
  // The sliver beyond the quarter is 250 * 0.005 = 1.25 units long. Its end is still expected
  // within 1e-9, in a single piece.
  const tq_point end{250 * std::cos(past), 250 * std::sin(past)};
  tq_array<tq_point> out;
  ArcToBeziers({250, 0}, end, false, true, 250, 250, 0, out);
  ASSERT_EQ(out.Count(), 3u);
  ExpectNear(out[2], end);
  EXPECT_LT(WorstDeviation({250, 0}, out, {0, 0}, {250, 250}, 0), 0.5);
}

TEST(EllipticalArc, ArcToBeziersRotatesOnlyTheArcItAppends) {
  tq_array<tq_point> out;
  // The point already in the array must survive a rotation of 90 degrees unchanged, which would
  // move (7, 7) visibly. The arc therefore starts at index 1 and its end is at index 6.
  out.Append({7, 7});
  ArcToBeziers({0, 0}, {100, 0}, false, true, 50, 50, 90, out);
  ASSERT_EQ(out.Count(), 7u);
  ExpectNear(out[0], {7, 7});
  ExpectNear(out[6], {100, 0});
}

// Random ellipses, two random points on each, and the flags that pick the arc between them over the
// ellipse's own centre: the pieces must reproduce that ellipse and end at the end point.
TEST(EllipticalArc, RandomArcsStayOnTheirEllipse) {
  // A fixed seed repeats the same arcs on each run with the same library, so the number in a
  // failure trace can be found again.
  std::mt19937 random(1907);
  std::uniform_real_distribution<double> coordinate(-500, 500);
  std::uniform_real_distribution<double> radius(0.5, 300);
  std::uniform_real_distribution<double> degrees(-180, 180);
  std::uniform_real_distribution<double> angle(-kPi, kPi);
  std::bernoulli_distribution coin;
  int built = 0;
  while (built < 100) {
    const tq_point centre{coordinate(random), coordinate(random)};
    const tq_point radii{radius(random), radius(random)};
    const double rotation = degrees(random);
    const double a = angle(random);
    const double b = angle(random);
    // Arcs about a half turn long have two nearly equal centres; too short ones are dropped.
    const double forward = std::fmod(b - a + 4 * kPi, 2 * kPi);
    // forward is the angle from a to b brought into 0 to 2 pi: with a = 3 and b = -3, -6 + 4 pi is
    // 6.57, which leaves 0.28. A dropped draw does not raise built, so the loop still ends with
    // 100 tested arcs.
    if (std::fabs(forward - kPi) < 0.05 || forward < 0.05 || forward > 2 * kPi - 0.05) continue;
    const bool sweep = coin(random);
    // With the sweep flag off the arc runs the other way round and covers the rest of the turn. If
    // forward is 1, the extent is 5.28, more than pi, so the large flag must be set. A flag that
    // did not match would select the other ellipse through the same two points.
    const double extent = sweep ? forward : 2 * kPi - forward;
    const bool large = extent > kPi;

    tq_matrix turn;
    turn.RotateAround(rotation, centre, true);
    tq_point start = EllipsePointAtAngle(centre, radii, a);
    tq_point end = EllipsePointAtAngle(centre, radii, b);
    // The points are computed on the unrotated ellipse and then turned in place about its centre,
    // by the same degrees that ArcToBeziers and OffEllipse get.
    turn.TransformPoint(start);
    turn.TransformPoint(end);

    SCOPED_TRACE(testing::Message() << "arc " << built << " centre " << centre.x << "," << centre.y
                                    << " radii " << radii.x << "," << radii.y << " rotation " << rotation);
    tq_array<tq_point> out;
    ArcToBeziers(start, end, large, sweep, radii.x, radii.y, rotation, out);
    ASSERT_GE(out.Count(), 3u);
    ASSERT_EQ(out.Count() % 3, 0u);
    EXPECT_LE(out.Count(), 12u);
    const double larger = std::max(radii.x, radii.y);
    // Tolerances grow with the larger radius, as the radii range from 0.5 to 300.
    ExpectNear(out[out.Count() - 1], end, larger * 1e-6);
    EXPECT_LE(WorstDeviation(start, out, centre, radii, rotation), 0.001 * larger);
    ++built;
  }
}

}  // namespace
}  // namespace TQ
