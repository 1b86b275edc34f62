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
      {ShapeLFigure, 100, 100, 0, 0, {}},
      // A bar at the end of its range stays one unit wide; inner x 1 fills the box.
      {ShapeLFigure, 100, 100, 0, 0, {{"P0", -1}}},
      {ShapeLFigure, 100, 100, 0, 0, {{"P0", 1}}},
      {ShapeLFigure, 100, 100, 0, 0, {{"P1", 1}}},
      {ShapeLFigure, 120, 70, 0, 0, {{"P0", 0.3}, {"P1", -0.4}}},
      {ShapeHalfFrame, 100, 100, 0, 0, {}},
      // Inner x 0.8 pulls inner y to -0.8; inner y 0.3 stops at -inner x.
      {ShapeHalfFrame, 100, 100, 0, 0, {{"P0", 0.8}}},
      {ShapeHalfFrame, 120, 70, 0, 0, {{"P0", -0.2}, {"P1", 0.3}}},
      {ShapeHalfFrame, 120, 70, 0, 0, {{"P0", -0.7}, {"P1", -0.1}}},
      {ShapeCross, 100, 100, 0, 0, {}},
      // The lowest ratio of a wide box leaves the horizontal bar without height.
      {ShapeCross, 200, 100, 0, 0, {{"P0", 0.2}}},
      {ShapeCross, 120, 70, 0, 0, {{"P0", 0.7}}},
      {ShapeCross, 100, 100, 0, 0, {{"P0", 1}}},
      {ShapePlaque, 100, 100, 0, 0, {}},
      // Corners of radius 50: four concave arcs and no straight edge.
      {ShapePlaque, 100, 100, 0, 0, {{"P0", 0}}},
      {ShapePlaque, 120, 70, 0, 0, {{"P0", 0.6}}},
      {ShapePlaque, 70, 120, 0, 0, {{"P0", 0.1}}},
      {ShapePlaque, 100, 100, 0, 0, {{"P0", 1}}},
      {ShapePartialCircle, 100, 100, 0, 0, {}},
      {ShapePartialCircle, 100, 100, 0, 0, {{"P2", 1}}},
      {ShapePartialCircle, 120, 70, 0, 0, {{"P0", 45}, {"P1", 200}}},
      {ShapePartialCircle, 100, 60, 0, 0, {{"P0", -90}, {"P1", 400}}},
      {ShapeTearDrop, 100, 100, 0, 0, {{"P1", 1}}},
      {ShapeTearDrop, 100, 100, 0, 0, {{"P0", 0.5}}},
      {ShapeTearDrop, 100, 100, 0, 0, {{"P0", 0}}},
      {ShapeTearDrop, 120, 70, 0, 0, {{"P0", 1.5}}},
      {ShapeTearDrop, 120, 70, 0, 0, {{"P0", 1.5}, {"P1", 1}}},
      {ShapeTearDrop, 120, 70, 0, 0, {{"P0", 7}}},
      {ShapeBlockArc, 100, 100, 0, 0, {}},
      // Up to the lowest hole size of a wide box the figure is a pie slice.
      {ShapeBlockArc, 200, 100, 0, 0, {{"P2", 0.5}}},
      {ShapeBlockArc, 200, 100, 0, 0, {{"P2", 0.6}}},
      {ShapeBlockArc, 120, 70, 0, 0, {{"P0", 350}, {"P1", 100}, {"P2", 0.8}}},
      {ShapeBlockArc, 100, 100, 0, 0, {{"P0", 100}, {"P1", 300}, {"P2", 1}}},
      {ShapeCube, 100, 100, 0, 0, {}},
      // A box narrower than high: the largest depth 0 leaves the side face only.
      {ShapeCube, 50, 100, 0, 0, {{"P0", 0.5}}},
      {ShapeCube, 100, 100, 0, 0, {{"P0", -1}}},
      {ShapeCube, 100, 100, 0, 0, {{"P0", -0.995}}},
      {ShapeCube, 100, 100, 0, 0, {{"P0", 1}}},
      {ShapeCube, 70, 120, 0, 0, {{"P0", 0.6}}},
      {ShapeCylinder, 100, 100, 0, 0, {}},
      // The cylinder compares its depth exactly: -0.999 keeps a thin cap.
      {ShapeCylinder, 100, 100, 0, 0, {{"P0", -0.999}}},
      {ShapeCylinder, 100, 100, 0, 0, {{"P0", -1}}},
      {ShapeCylinder, 120, 70, 0, 0, {{"P0", 1}}},
      {ShapeCylinder, 120, 70, 0, 0, {{"P0", 0.4}}},
      {ShapeBlockArrow, 100, 100, 0, 0, {}},
      {ShapeBlockArrow, 100, 100, 0, 0, {{"SL", 2}}},
      {ShapeBlockArrow, 100, 100, 0, 0, {{"P0", 1}, {"SL", 1}}},
      {ShapeBlockArrow, 100, 100, 0, 0, {{"P1", 1}, {"SL", 0}}},
      {ShapeBlockArrow, 100, 100, 0, 0, {{"P1", 1}}},
      {ShapeBlockArrow, 100, 100, 0, 0, {{"P0", 1}, {"P1", 1}, {"SL", 0.4}}},
      // Double-headed, a head length beyond 1 stops at 1; a shaft width 0 is drawn 2 high.
      {ShapeBlockArrow, 120, 70, 0, 0, {{"P0", 1}, {"SL", 1.6}, {"P1", 0.3}}},
      {ShapeBlockArrow, 120, 70, 0, 0, {{"P1", 0}}},
      {ShapeLeftRightUpArrow, 100, 100, 0, 0, {}},
      // A wide box brings the stored heads down to its proportion, the shaft first.
      {ShapeLeftRightUpArrow, 200, 100, 0, 0, {}},
      {ShapeLeftRightUpArrow, 120, 70, 0, 0, {{"SW", 0.6}, {"SL", 0.3}, {"P0", 0.2}}},
      {ShapeLeftRightUpArrow, 100, 100, 0, 0, {{"SL", 0.8}}},
      {ShapeLeftRightUpArrow, 100, 100, 0, 0, {{"SW", 0}, {"P0", 0.9}}},
      {ShapeQuadArrow, 100, 100, 0, 0, {}},
      {ShapeQuadArrow, 400, 20, 0, 0, {}},
      {ShapeQuadArrow, 100, 100, 0, 0, {{"SW", 0.8}}},
      {ShapeQuadArrow, 120, 70, 0, 0, {{"P0", 0.5}}},
      {ShapeHollowRect, 100, 100, 0, 0, {}},
      // Hole size 1 leaves a frame one unit thick; 0 leaves no hole.
      {ShapeHollowRect, 100, 100, 0, 0, {{"P2", 1}}},
      {ShapeHollowRect, 100, 100, 0, 0, {{"P2", 0}}},
      // A wide box has no hole up to its threshold, nor while the hole would have no height.
      {ShapeHollowRect, 200, 100, 0, 0, {{"P2", 0.4}}},
      {ShapeHollowRect, 200, 100, 0, 0, {{"P2", 0.5}}},
      {ShapeHollowRect, 200, 100, 0, 0, {{"P2", 0.6}}},
      {ShapeHollowRect, 100, 100, 0, 0, {{"P0", 1}, {"P1", 20}}},
      {ShapeHollowRect, 100, 100, 0, 0, {{"P0", 1}, {"P1", 40}}},
      // The inset uses the radius up: the hole's corners are square, not turned inside out.
      {ShapeHollowRect, 100, 100, 0, 0, {{"P0", 1}, {"P1", 24.5}}},
      {ShapeHollowRect, 100, 100, 0, 0, {{"P0", 1}, {"P1", 25.5}}},
      {ShapeHollowRect, 120, 70, 0, 0, {{"P0", 1}, {"P1", 30}, {"P2", 0.8}}},
      {ShapeHollowRect, 100, 100, 0, 0, {{"P1", 30}}},
      {ShapeHollowCircle, 100, 100, 0, 0, {}},
      {ShapeHollowCircle, 120, 70, 0, 0, {{"P0", 0.8}}},
      {ShapeHollowCircle, 200, 100, 0, 0, {{"P0", 0.5}}},
      {ShapeHollowCircle, 100, 100, 0, 0, {{"P0", 1}}},
      {ShapeBentArrow, 100, 100, 0, 0, {}},
      {ShapeBentArrow, 100, 100, 0, 0, {{"P0", 1}}},
      {ShapeBentArrow, 100, 100, 0, 0, {{"P1", 1}}},
      {ShapeBentArrow, 120, 70, 0, 0, {{"P0", 1}, {"P1", 1}, {"SW", 0.5}, {"SL", 0.3}, {"P2", 0.2}}},
      // Rounded: the inner bend only once the radius passes the shaft by more than a unit.
      {ShapeBentArrow, 100, 100, 0, 0, {{"P3", 1}, {"P4", 20}}},
      {ShapeBentArrow, 100, 100, 0, 0, {{"P3", 1}, {"P4", 30}}},
      {ShapeBentArrow, 100, 100, 0, 0, {{"P0", 1}, {"P3", 1}, {"P4", 30}}},
      {ShapeBentArrow, 100, 100, 0, 0, {{"P0", 1}, {"P1", 1}, {"P3", 1}, {"P4", 25}}},
      // A stored radius is kept unclamped, one beyond the coordinate limit reads as none.
      {ShapeBentArrow, 100, 100, 0, 0, {{"P3", 1}, {"P4", 500}}},
      {ShapeBentArrow, 100, 100, 0, 0, {{"P3", 1}, {"P4", 1e30}}},
      {ShapeBentArrow, 200, 20, 0, 0, {}},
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
      {ShapePentagon, 100, 100, 0, 0, {}},
      {ShapePentagon, 120, 70, 0, 0, {{"P0", -0.3}}},
      {ShapePentagon, 120, 70, 0, 0, {{"P0", -1}}},
      // Stored beyond the range: clamped to the plain box on reading.
      {ShapePentagon, 120, 70, 0, 0, {{"P0", 1.7}}},
      {ShapePentagon, 120, 70, 0, 0, {{"P0", 0.995}}},
      {ShapeChevron, 100, 100, 0, 0, {}},
      {ShapeChevron, 120, 70, 0, 0, {{"P0", 0.4}}},
      // The band stays one unit wide: the notch's tip moves to x = W / 2 - 1.
      {ShapeChevron, 100, 100, 0, 0, {{"P0", -1}}},
      {ShapeChevron, 120, 70, 0, 0, {{"P0", 1}}},
      {ShapeNotchedArrow, 100, 100, 0, 0, {}},
      {ShapeNotchedArrow, 120, 70, 0, 0, {{"SL", 0.8}, {"P0", 0.6}}},
      {ShapeNotchedArrow, 120, 70, 0, 0, {{"SL", 1.2}, {"P0", 0}}},
      {ShapeNotchedArrow, 100, 100, 0, 0, {{"SL", 2}, {"P0", 0}}},
      {ShapeNotchedArrow, 100, 100, 0, 0, {{"SL", 2}, {"P0", 1}}},
      {ShapeNotchedArrow, 120, 70, 0, 0, {{"SL", 2}, {"P0", 0.4}}},
      // A head of length 0 is still one unit long; a thin shaft one unit high.
      {ShapeNotchedArrow, 120, 70, 0, 0, {{"SL", 0}, {"P0", 0.02}}},
      {ShapeStripedArrow, 100, 100, 0, 0, {}},
      {ShapeStripedArrow, 120, 70, 0, 0, {{"SL", 0.9}, {"P0", 0.7}}},
      {ShapeStripedArrow, 120, 70, 0, 0, {{"SL", 3}, {"P0", 1}}},
      {ShapeStripedArrow, 70, 120, 0, 0, {{"SL", 0.2}, {"P0", 0.05}}},
      {ShapeArrowCallout, 100, 100, 0, 0, {}},
      {ShapeArrowCallout, 140, 90, 0, 0, {{"SW", 0.6}, {"SL", 0.4}, {"P0", 0.3}, {"P1", 0.9}}},
      // Loaded through the setters: a long head lowers the box width, a narrow head the shaft.
      {ShapeArrowCallout, 140, 90, 0, 0, {{"SW", 0.3}, {"SL", 1.7}}},
      // A tiny head on a tall narrow box keeps b at 3 units and c at 1.
      {ShapeArrowCallout, 20, 100, 0, 0, {{"SW", 0.05}, {"P0", 0}}},
      {ShapeLeftRightArrowCallout, 100, 100, 0, 0, {}},
      {ShapeLeftRightArrowCallout, 160, 90, 0, 0, {{"SW", 0.9}, {"SL", 0.9}, {"P0", 0.2}}},
      {ShapeLeftRightArrowCallout, 160, 90, 0, 0, {{"P1", 0.8}, {"SL", 0.6}}},
      {ShapeQuadArrowCallout, 100, 100, 0, 0, {}},
      {ShapeQuadArrowCallout, 100, 140, 0, 0, {{"SW", 0.6}, {"SL", 0.3}, {"P0", 0.3}, {"P1", 0.5}}},
      // Wider than high: every limit follows k = H / W.
      {ShapeQuadArrowCallout, 200, 100, 0, 0, {{"SL", 0.1}, {"P1", 0.35}}},
      {ShapeQuadArrowCallout, 1000, 100, 0, 0, {}},
      {ShapeCurvedArrow, 100, 100, 0, 0, {}},
      {ShapeCurvedArrow, 140, 90, 0, 0, {{"P0", 1}, {"SW", 0.6}, {"SL", 0.7}, {"P1", 0.3}}},
      // The base line deep in the box: the head leans over the band.
      {ShapeCurvedArrow, 140, 90, 0, 0, {{"SL", 1.8}}},
      // A narrow head lowers the band; a wide band raises the head.
      {ShapeCurvedArrow, 140, 90, 0, 0, {{"SW", 0.3}}},
      {ShapeCurvedArrow, 90, 140, 0, 0, {{"P0", 1}, {"P1", 0.95}}},
      {ShapeMoon, 100, 100, 0, 0, {}},
      {ShapeMoon, 140, 90, 0, 0, {{"P0", 0.6}}},
      // An inner radius below 3 leaves the plain half ellipse.
      {ShapeMoon, 100, 100, 0, 0, {{"P0", 0.98}}},
      {ShapeMoon, 100, 60, 0, 0, {{"P0", 0}}},
      {ShapeBevel, 100, 100, 0, 0, {}},
      {ShapeBevel, 100, 100, 0, 0, {{"P0", 0}}},
      {ShapeBevel, 100, 100, 0, 0, {{"P0", 1}}},
      {ShapeBevel, 100, 200, 0, 0, {{"P0", 1}}},
      // Wider than high: the width stops at H / W, where the faces meet on a ridge.
      {ShapeBevel, 200, 100, 0, 0, {{"P0", 1}}},
      {ShapeBevel, 200, 100, 0, 0, {{"P0", 0.3}}},
      {ShapeUTurnArrow, 100, 100, 0, 0, {{"P5", 0.5}}},
      {ShapeUTurnArrow, 100, 100, 0, 0, {{"P1", 1}, {"P5", 0.5}}},
      // Without a stored tip offset the tip sits one unit below the top edge.
      {ShapeUTurnArrow, 120, 90, 0, 0, {{"SW", 0.7}, {"SL", 0.3}, {"P4", 0.4}}},
      // Rounded: outer arcs only while the radius is at most the shaft plus one, inner ones past it.
      {ShapeUTurnArrow, 100, 100, 0, 0, {{"P2", 1}, {"P3", 20}, {"P5", 0.5}}},
      {ShapeUTurnArrow, 100, 100, 0, 0, {{"P2", 1}, {"P3", 40}, {"P5", 0.5}}},
      {ShapeUTurnArrow, 140, 100, 0, 0, {{"P1", 1}, {"P2", 1}, {"P3", 45}, {"P5", 0.2}, {"P4", 0.3}}},
      // A shaft beyond the height's share lowers the head length and the tip offset.
      {ShapeUTurnArrow, 160, 60, 0, 0, {{"P4", 0.6}, {"P5", 0.3}, {"SL", 0.4}}},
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
  EXPECT_EQ(built, 50);
  for (int32_t code : {0, 5, 49, 74, 90, 112, 199, 201}) EXPECT_FALSE(IsShapeTypeBuilt(code)) << code;
}

}  // namespace
}  // namespace TQ::Testing
