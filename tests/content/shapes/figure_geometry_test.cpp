// The outlines of the line-like shapes and the basic figures against the family formulas
// recomputed by numpy (tests/content/shapes/shape_geometry.py): every case at 0, 90 and 37
// degrees, segment kinds, points, radii and the stroked, closed and filled flags.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_types.h"
#include "tests/content/shapes/shape_test_support.h"

namespace TQ::Testing {
namespace {

using namespace Content;
constexpr double kTolerance = 1e-3;

void ExpectSameChild(const ShapeChild& got, const ShapeChild& want) {
  ASSERT_EQ(got.size(), want.size()) << "figures";
  for (size_t f = 0; f < want.size(); ++f) {
    SCOPED_TRACE("figure " + std::to_string(f));
    EXPECT_EQ(got[f].closed, want[f].closed);
    EXPECT_EQ(got[f].filled, want[f].filled);
    EXPECT_NEAR(got[f].start.x, want[f].start.x, kTolerance);
    EXPECT_NEAR(got[f].start.y, want[f].start.y, kTolerance);
    ASSERT_EQ(got[f].segments.size(), want[f].segments.size());
    for (size_t s = 0; s < want[f].segments.size(); ++s) {
      SCOPED_TRACE("segment " + std::to_string(s));
      const ShapeSegment &a = got[f].segments[s], &b = want[f].segments[s];
      EXPECT_EQ(a.kind, b.kind);
      EXPECT_EQ(a.stroked, b.stroked);
      ASSERT_EQ(a.values.size(), b.values.size());
      for (size_t v = 0; v < b.values.size(); ++v) EXPECT_NEAR(a.values[v], b.values[v], kTolerance) << v;
    }
  }
}

std::vector<ShapeCase> BaseCases() {
  std::vector<ShapeCase> cases = {
      {ShapeCircle, 100, 60, 0, 0, {}},
      {ShapeRect, 100, 60, 0, 0, {}},
      // A radius beyond half the short side is drawn at min(W, H) / 2 - 0.5.
      {ShapeRect, 100, 100, 0, 0, {{"Cr", 1}, {"P0", 60}}},
      // Sizes of 2 and less draw square corners.
      {ShapeRect, 100, 60, 0, 0, {{"Cr", 1}, {"P0", 2}}},
      // A stored style beyond the table draws as style 4; a fractional one is truncated.
      {ShapeRect, 100, 60, 0, 0, {{"Cr", 42}, {"P0", 12}}},
      {ShapeRect, 100, 60, 0, 0, {{"Cr", 3.7}, {"P0", 12}}},
      {ShapeTriangle, 100, 60, 0, 0, {{"P0", 0.4}}},
      {ShapeTriangle, 100, 60, 0, 0, {{"P0", 5}}},
      {ShapeRhombus, 100, 60, 0, 0, {}},
      {ShapeTrapezoid, 100, 60, 0, 0, {}},
      {ShapeTrapezoid, 100, 60, 0, 0, {{"P0", 0.2}, {"P1", 0.7}}},
      {ShapeTrapezoid, 100, 60, 0, 0, {{"P2", 1}, {"P0", 0.3}, {"P1", 0.9}}},
      {ShapeTrapezoid, 100, 60, 0, 0, {{"P0", 0}, {"P1", 0}}},
      {ShapeTrapezoid, 100, 60, 0, 0, {{"P0", 1}, {"P1", 1}}},
      {ShapeParallelogram, 100, 100, 0, 0, {}},
      {ShapeParallelogram, 100, 100, 0, 0, {{"P0", 1}}},
      {ShapeParallelogram, 100, 60, 0, 0, {{"P1", 1}, {"P0", 0.3}}},
      {ShapeParallelogram, 100, 60, 0, 0, {{"P1", 1}, {"P0", -1}}},
      {ShapeParallelogram, 100, 60, 0, 0, {{"P0", -1}}},
      {ShapeRegularPentagon, 100, 100, 0, 0, {}},
      {ShapeRegularPentagon, 120, 70, 0, 0, {}},
      {ShapeHexagon, 100, 60, 0, 0, {{"P0", 0.3}}},
      {ShapeHexagon, 100, 60, 0, 0, {{"P0", 1}}},
      {ShapeHexagon, 100, 60, 0, 0, {{"P0", 0}}},
      {ShapeOctagon, 200, 100, 0, 0, {{"P0", 0.2}}},
      {ShapeOctagon, 100, 100, 0, 0, {{"P0", 0}}},
      {ShapeOctagon, 100, 160, 0, 0, {{"P0", 0.3}}},
      {ShapeOctagon, 100, 160, 0, 0, {{"P0", 0}}},
      {ShapeOctagon, 100, 60, 0, 0, {{"P0", 0.7}}},
      {ShapeArc, 100, 60, 0, 0, {{"P0", 270}, {"P1", 90}}},
      {ShapeArc, 100, 60, 0, 0, {{"P0", 45}, {"P1", 200}}},
      {ShapeArc, 100, 60, 0, 0, {{"P0", -60}, {"P1", 400}}},
      // A missing sweep reads as 0, clamped to 15.
      {ShapeArc, 100, 60, 0, 0, {{"P0", 10}}},
      {ShapeCurve, 100, 60, 0, 0, {}},
      {ShapeCurve, -80, 40, 0, 0, {{"P0x", 10}, {"P0y", -30}, {"P1x", -90}, {"P1y", 70}}},
      {ShapeLine, 100, 0, 0, 1, {}},
      {ShapeElbow, 100, 60, 0, 1, {}},
      {ShapeElbow, 100, 60, 0, 1, {{"P0", 0.02}}},
      {ShapeElbow, 100, 60, 0, 1, {{"P0", 0.97}}},
      {ShapeElbow, 100, 60, 0, 1, {{"P0", 5}}},
      {ShapeElbow, -100, 60, 0, 1, {{"P0", -1}}},
      {ShapeElbow, 100, 100, 0, 1, {{"P2", 1}}},
      {ShapeElbow, -100, 60, 0, 1, {{"P2", 1}, {"P0", 0.3}}},
      {ShapeElbow, 100, -60, 0, 1, {{"P2", 1}, {"P0", 0}}},
      {ShapeElbow, -100, -60, 0, 1, {{"P2", 1}, {"P0", 1}}},
  };
  const std::vector<ShapeCase> balloons = {
      // Base on the bottom from x = -60 to -40: m = 50, b = 20.
      {ShapeRectCallout, 200, 100, 0, 0, {{"P2x", -50}, {"P2y", 60}}},
      {ShapeRectCallout, 200, 100, 0, 0, {{"P0", 1}, {"P2x", -50}, {"P2y", 60}}},
      {ShapeRectCallout, 100, 60, 0, 0, {}},
      // A tail in line with a base point: the first arc has a zero radius.
      {ShapeRectCallout, 200, 100, 0, 0, {{"P2x", -40}, {"P2y", 80}}},
      {ShapeRectCallout, 100, 60, 0, 0, {{"P2x", 0}, {"P2y", 0}}},
      {ShapeRectCallout, 100, 60, 0, 0, {{"P3", 1}, {"P4", 0.2}, {"P2x", 10}, {"P2y", -5}}},
      // Beyond the corners on the diagonals, and on the other diagonal.
      {ShapeRectCallout, 100, 60, 0, 0, {{"P2x", -60}, {"P2y", -36}}},
      {ShapeRectCallout, 100, 60, 0, 0, {{"P0", 1}, {"P2x", 60}, {"P2y", 36}}},
      {ShapeRectCallout, 100, 60, 0, 0, {{"P2x", 60}, {"P2y", -36}}},
      {ShapeRectCallout, 100, 60, 0, 0, {{"P3", 1}, {"P4", 0.2}, {"P1", 0.4}, {"P2x", -80}, {"P2y", 10}}},
      // The corner allowance on the right side comes from W: m = 16.5.
      {ShapeRectCallout, 100, 60, 0, 0, {{"P3", 1}, {"P4", 0.25}, {"P2x", 90}, {"P2y", -10}}},
      {ShapeRectCallout, 100, 60, 0, 0, {{"P3", 1}, {"P4", 0.25}, {"P0", 1}, {"P2x", 30}, {"P2y", -70}}},
      {ShapeRectCallout, 100, 60, 0, 0, {{"P3", 1}, {"P4", 0.25}, {"P1", 0.9}}},
      {ShapeCircleCallout, 100, 60, 0, 0, {}},
      {ShapeCircleCallout, 100, 60, 0, 0, {{"P0", 1}, {"P2x", 80}, {"P2y", -20}}},
      {ShapeCircleCallout, 100, 60, 0, 0, {{"P1", 0.4}, {"P2x", -10}, {"P2y", 70}}},
      {ShapeCircleCallout, 100, 60, 0, 0, {{"P1", 0}, {"P2x", -90}, {"P2y", -50}}},
      {ShapeCircleCallout, 100, 60, 0, 0, {{"P2x", 20}, {"P2y", 10}}},
      {ShapeCircleCallout, 100, 60, 0, 0, {{"P2x", 0}, {"P2y", -45}}},
      {ShapeBalloonLegend, 100, 100, 0, 0, {}},
      // The anchor (1, -1) attaches on the corner arc at (37.5, -50).
      {ShapeBalloonLegend, 100, 100, 0, 0, {{"P0", 1}, {"P1", 0.25}, {"P2x", 1}, {"P2y", -1}}},
      {ShapeBalloonLegend,
       120,
       60,
       0,
       0,
       {{"P0", 1}, {"P1", 0.2}, {"P2x", -0.95}, {"P2y", 1}, {"P3", 2}, {"P4x", -70}, {"P4y", 40}}},
      // A count of 7 loads three points; points beyond the count stay out of the line.
      {ShapeBalloonLegend,
       120,
       60,
       0,
       0,
       {{"P2x", 0.3},
        {"P2y", -1},
        {"P3", 7},
        {"P4x", 10},
        {"P4y", -50},
        {"P5x", 40},
        {"P5y", -60},
        {"P6x", 70},
        {"P6y", -40}}},
      {ShapeBalloonLegend, 120, 60, 0, 0, {{"P3", 1}, {"P4x", 10}, {"P4y", 50}, {"P5x", 40}, {"P5y", 60}}},
      // The fold tip of the default ratio at (39.9946, 39.9946).
      {ShapeFoldedCorner, 100, 100, 0, 0, {}},
      {ShapeFoldedCorner, 160, 90, 0, 0, {{"P0", 0.8}}},
      {ShapeFoldedCorner, 160, 90, 0, 0, {{"P0", 0}}},
      {ShapeFoldedCorner, 160, 90, 0, 0, {{"P0", 1.5}}},
      // s = 6.25: the upper roll runs from x = -31.25 to 50 at the top.
      {ShapeScroll, 100, 100, 0, 0, {}},
      {ShapeScroll, 160, 90, 0, 0, {{"P0", 1}, {"P1", 0.4}}},
      {ShapeScroll, 160, 90, 0, 0, {{"P1", 0}}},
      // Stored ratios beyond the setter's range draw as computed.
      {ShapeScroll, 160, 90, 0, 0, {{"P1", 0.9}}},
      // c = 10, d = 15, radii (15, 30), the top edge on y = -22.5.
      {ShapeWave, 120, 60, 0, 0, {{"P0", 3}}},
      {ShapeWave, 120, 60, 0, 0, {}},
      {ShapeWave, 160, 90, 0, 0, {{"P0", 5}, {"P1", 2}}},
      {ShapeWave, 160, 90, 0, 0, {{"P0", 1}, {"P1", 0}}},
      // Rolled: the notch at (-75, -6.25), the middle panel's bottom on y = 50.
      {ShapeRibbon, 200, 100, 0, 0, {}},
      {ShapeRibbon, 200, 100, 0, 0, {{"P3", 0.5}, {"P0", 1}}},
      {ShapeRibbon, 200, 100, 0, 0, {{"P3", 0}}},
      // Flat: the left end (-100, -50), (-75, -12.5), (-100, 25), (-50, 25), (-50, -25), (-25, -50).
      {ShapeRibbon, 200, 100, 0, 0, {{"P1", 1}, {"P3", 0.5}}},
      {ShapeRibbon, 200, 100, 0, 0, {{"P1", 1}, {"P3", 0.5}, {"P0", 1}, {"P2", 0.3}}},
      // Bent: the middle band starts at (-50, -5.2623).
      {ShapeRibbon, 200, 100, 0, 0, {{"P1", 1}, {"P3", 1}}},
      {ShapeRibbon, 160, 90, 0, 0, {{"P1", 1}, {"P3", 1.6}, {"P0", 1}, {"P2", 0.7}}},
      // The design start point lands at (-38.558, -15.897).
      {ShapeCloud, 97, 97, 0, 0, {}},
      {ShapeCloud, 160, 70, 0, 0, {}},
      // Bubbles of radii 3.5, 7 and 10.5 at (0, 120), (0, 102.33) and (0, 77.67).
      {ShapeCloudBalloon, 120, 120, 0, 0, {{"P0x", 0}, {"P0y", 120}}},
      {ShapeCloudBalloon, 100, 60, 0, 0, {}},
      {ShapeCloudBalloon, 100, 60, 0, 0, {{"P0x", 0}, {"P0y", 0}}},
      {ShapeCloudBalloon, 100, 60, 0, 0, {{"P0x", 50}, {"P0y", 0}}},
      {ShapeCloudBalloon, 100, 60, 0, 0, {{"P0x", -20}, {"P0y", -10}}},
  };
  cases.insert(cases.end(), balloons.begin(), balloons.end());
  for (double style = 1; style <= 10; ++style)
    cases.push_back({ShapeRect, 100, 60, 0, 0, {{"Cr", style}, {"P0", 12}, {"P1", 8}}});
  // The seven heads at both ends of lines and elbows, of pens below and above 2 units.
  for (double kind = 1; kind <= 7; ++kind) {
    cases.push_back({ShapeLine, 100, 0, 0, 2, {{"SH", kind}, {"SW", 4}, {"SL", 5}, {"EH", kind}}});
    cases.push_back({ShapeLine, 80, 60, 0, 0.5, {{"SH", kind}, {"EH", kind}, {"EW", 40}, {"EL", 0.2}}});
    cases.push_back({ShapeElbow, 100, 60, 0, 1.5, {{"SH", kind}, {"EH", kind}, {"P0", kind / 7}}});
    cases.push_back({ShapeElbow, -100, -60, 0, 3, {{"SH", kind}, {"EH", kind}, {"P0", 0}}});
    cases.push_back({ShapeElbow, 100, 60, 0, 1, {{"SH", kind}, {"EH", kind}, {"P0", 1}, {"P2", 1}}});
  }
  return cases;
}

// The same cases turned by the angle: box shapes through "Ag", lines through their vector.
std::vector<ShapeCase> Turned(std::vector<ShapeCase> cases, double angle) {
  for (ShapeCase& c : cases) {
    if (c.code == ShapeLine) {
      const double a = angle * M_PI / 180;
      const double w = c.width * std::cos(a) - c.height * std::sin(a);
      const double h = c.width * std::sin(a) + c.height * std::cos(a);
      c.width = w, c.height = h;
    }
    c.angle = angle;
  }
  return cases;
}

class FigureGeometry : public ::testing::TestWithParam<double> {};

TEST_P(FigureGeometry, ChildPathsFollowTheFamilyFormulas) {
  const std::vector<ShapeCase> cases = Turned(BaseCases(), GetParam());
  std::vector<std::vector<ShapeChild>> expected;
  if (!ExpectedOutlines(cases, expected)) GTEST_SKIP() << "no numpy";
  ASSERT_EQ(expected.size(), cases.size());
  CShapePage page;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Line());
    IShapeObject* shape = page.Make(cases[i]);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetType(), cases[i].code);
    const std::vector<ShapeChild> got = ReadChildren(shape->GetGroup());
    ASSERT_GE(got.size(), expected[i].size());
    for (size_t c = 0; c < expected[i].size(); ++c) {
      SCOPED_TRACE("child " + std::to_string(c));
      ExpectSameChild(got[c], expected[i][c]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Angles, FigureGeometry, ::testing::Values(0.0, 90.0, 37.0));

TEST(ShapeFactoryRows, BuiltCodesMakeTheirClassAndOthersNothing) {
  CShapePage page;
  uint32_t count = 0;
  const CShapeTypeInfo* rows = ShapeTypes(count);
  int built = 0;
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(rows[i].className);
    if (!IsShapeTypeBuilt(rows[i].code)) continue;
    ++built;
    IShapeObject* shape = page.Make({rows[i].code, 100, 60, 0, 0, {}});
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetType(), rows[i].code);
    // Asked again, the group hands out the same object.
    EXPECT_EQ(shape->GetGroup()->GetShapeObject(), shape);
  }
  EXPECT_EQ(built, 24);
  for (int32_t code : {0, 5, 49, 60, 74, 90, 91, 112, 199, 201})
    EXPECT_FALSE(IsShapeTypeBuilt(code)) << code;
}

}  // namespace
}  // namespace TQ::Testing
