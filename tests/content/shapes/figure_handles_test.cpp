// The adjustment handles of the figure families: the kinds each list offers, where the grips sit
// for a parameter set, found by the tool's own handle hit test, and what a drag of one does to the
// parameters (clamps, corrections, drags that change nothing).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/shapes/base_shape.h"
#include "engine/content/shapes/bent_arrow.h"
#include "engine/content/shapes/block_arrows.h"
#include "engine/content/shapes/frame_shapes.h"
#include "engine/content/shapes/hollow_shapes.h"
#include "engine/content/shapes/round_shapes.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/solid_shapes.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/tools/tracker_style.h"
#include "tests/content/shapes/shape_test_support.h"

namespace TQ::Testing {
namespace {

using namespace Content;

using Getter = std::function<double(IShapeObject*)>;

// Wraps a getter of one shape interface so that getters of different interfaces fit in the same
// vector and can be called on a plain shape pointer.
template <class I>
Getter Get(double (I::*getter)()) {
  // The cast is to a reference, so a getter paired with the wrong shape throws std::bad_cast
  // instead of calling through a null pointer.
  return [getter](IShapeObject* s) { return (dynamic_cast<I&>(*s).*getter)(); };
}

// The index is the handle's place in the shape's handle list, not its kind; the point is where the
// hit test must find it.
struct Grip {
  int32_t index;
  tq_point at;
};

// One drag on a newly made shape: what it must look like before, the pointer's target, and the
// parameters expected afterwards.
struct HandleCase {
  ShapeCase shape;
  // The whole list in index order, since the test also checks that the entry just past it reads 0.
  std::vector<int32_t> kinds;
  // The adjustment grips before the drag, in local coordinates (= device, see below).
  std::vector<Grip> grips;
  // A handle index, as in the grips, not a kind.
  int32_t drag;
  tq_point to;
  // What the drag call must return. True does not promise new parameters: the partial circle's
  // start dragged to 260 degrees returns true with both angles unchanged.
  bool changes;
  // Paired by position with the expected values, so that list must be at least as long as this
  // one.
  std::vector<Getter> params;
  std::vector<double> after;
  // Passed with the drag itself. The default of 0 lets a row stop after its expected values; the
  // snapping rows pass DragConstrain.
  uint32_t flags = 0;
  // Where grips sit after the drag.
  std::vector<Grip> moved = {};
};

// The point at a radius and angle (degrees, clockwise on the page) about the centre.
tq_point At(double radius, double degrees) {
  // y grows downwards, so 90 degrees lies below the centre and At(50, 270) is (0, -50), the top of
  // a box 100 units high.
  return {radius * std::cos(degrees * M_PI / 180), radius * std::sin(degrees * M_PI / 180)};
}

// Builds the table of drags. The getters and kind lists come first because many rows share them.
std::vector<HandleCase> Cases() {
  const Getter lx = Get(&IShapeLFigure::GetInnerX), ly = Get(&IShapeLFigure::GetInnerY);
  // The two parameters are not treated alike. Dragging x to 40 gives 40 / 50 = 0.8 and pulls y
  // down to -0.8. Dragging y to 40 leaves x at -0.5 and stops y at 0.5.
  const Getter hx = Get(&IShapeHalfFrame::GetInnerX), hy = Get(&IShapeHalfFrame::GetInnerY);
  // The ratio is the grip's distance left of the centre over half the width: x = -40 gives 40 / 50
  // = 0.8. In the box of 200 by 100, x = -10 would give 0.1 but is raised to 0.5, which puts the
  // grip at x = -50.
  const Getter cross = Get(&IShapeCross::GetTopEdgeRatio), plaque = Get(&IShapePlaque::GetTopEdgeRatio);
  // Kind 13 marks the adjustment handles, so its places in a list are the grip indexes used in the
  // rows: 7 and 8 here.
  const std::vector<int32_t> lKinds = {11, 12, 6, 10, 5, 7, 3, 13, 13};
  const std::vector<int32_t> halfKinds = {11, 12, 5, 3, 4, 13, 13};
  const std::vector<int32_t> cutKinds = {11, 12, 8, 9, 10, 7, 13};
  const std::vector<int32_t> pieKinds = {11, 12, 7, 8, 9, 10, 13, 13};
  const std::vector<int32_t> dropKinds = {11, 12, 8, 9, 10, 7, 13};
  // Three adjustment handles follow the six others: 6 for the hole, 7 for the start and 8 for the
  // end of the arc.
  const std::vector<int32_t> arcKinds = {11, 12, 7, 8, 9, 10, 13, 13, 13};
  // Moving the start keeps the end at 270 degrees: a start of 90 leaves a sweep of 180, and a
  // start of 350 gives 270 - 350 + 360 = 280. A start of 260 would leave 10, below the minimum of
  // 15, so both angles stay.
  const Getter ps = Get(&IShapePartialCircle::GetStartAngle), pw = Get(&IShapePartialCircle::GetSweepAngle);
  // The end grip changes the sweep and leaves the start. With the start at 270, an end at 60
  // degrees passes through zero: 60 - 270 + 360 = 150.
  const Getter as = Get(&IShapeBlockArc::GetStartAngle), aw = Get(&IShapeBlockArc::GetSweepAngle);
  // The tip grip may follow either coordinate: (30, -10) gives 30 / 50 = 0.6, while (150, -20)
  // gives 20 / 50 = 0.4. Both coordinates of (150, -150) give 3, which is cut to 2.
  const Getter tip = Get(&IShapeTearDrop::GetTipDistance), hole = Get(&IShapeBlockArc::GetHoleSize);
  // Depth is the grip's y over half the height, so y = 25 gives 0.5. The cube of 50 by 100 stops
  // at 0 although y = 40 would give 0.8; the cylinder stops at 1.
  const Getter cube = Get(&IShapeCube::GetDepth), cylinder = Get(&IShapeCylinder::GetDepth);
  const std::vector<int32_t> arrowKinds2 = {11, 12, 8, 9, 10, 7, 13, 13};
  const std::vector<int32_t> arrowKinds3 = {11, 12, 8, 9, 10, 7, 13, 13, 13};
  // Head length is measured from the right edge in half widths: x = -20 gives 70 / 50 = 1.4. With
  // two heads the limit is 1, so x = -80 does not reach 2.6.
  const Getter bl = Get(&IShapeBlockArrow::GetHeadLength), bw = Get(&IShapeBlockArrow::GetShaftWidth);
  const Getter lw = Get(&IShapeLRUArrow::GetHeadWidth), ll = Get(&IShapeLRUArrow::GetHeadLength);
  const Getter ls = Get(&IShapeLRUArrow::GetShaftWidth);
  // Head width and head length share a total of 1, and the one being dragged wins: a width of 0.8
  // lowers the length to 0.2, and a length held at 0.95 lowers the width to 0.05.
  const Getter qw = Get(&IShapeQuadArrow::GetHeadWidth), ql = Get(&IShapeQuadArrow::GetHeadLength);
  // The head has to stay wider than the shaft: y = 25 gives a shaft of 0.5 and lifts the head
  // width to 0.55.
  const Getter qs = Get(&IShapeQuadArrow::GetShaftWidth);
  // The hole grip works left of the centre, where x = -40 gives 0.8. The radius is measured from
  // the right edge: x = 20 gives 30, and x = -90 would give 140 but stops at 50, half the side.
  const Getter hr = Get(&IShapeHollowRect::GetHoleSize), rr = Get(&IShapeHollowRect::GetCornerRadius);
  const Getter hc = Get(&IShapeHollowCircle::GetHoleSize);
  // The tenth entry is 0 while the bend is square. The rounded form turns it into a fourth
  // adjustment handle, so rows that set P3 use the other list.
  const std::vector<int32_t> bentKinds = {11, 12, 8, 9, 10, 7, 13, 13, 13, 0};
  const std::vector<int32_t> bentRounded = {11, 12, 8, 9, 10, 7, 13, 13, 13, 13};
  const Getter bhw = Get(&IShapeBentArrow::GetHeadWidth), bhl = Get(&IShapeBentArrow::GetHeadLength);
  // The radius grip sits at x = 37.5 - radius, mirrored when P0 is 1. A drag to 17.5 gives 20; in
  // the mirrored row a drag to 10 would give 47.5 and is held at 37.5.
  const Getter bsw = Get(&IShapeBentArrow::GetShaftWidth), brr = Get(&IShapeBentArrow::GetCornerRadius);
  // Each row reads: shape, kinds, grips before, dragged index, target, return value, getters,
  // expected values, then optionally flags and grips after. In the first row the grip goes from x
  // = 0 to -20, so inner x becomes -20 / 50 = -0.4 and inner y stays 0.
  return {
      {{ShapeLFigure, 100, 100, 0, 0, {}},
       lKinds,
       {{7, {0, -50}}, {8, {50, 0}}},
       7,
       {-20, -50},
       true,
       {lx, ly},
       {-0.4, 0}},
      {{ShapeLFigure, 100, 100, 0, 0, {}},
       lKinds,
       {{7, {0, -50}}, {8, {50, 0}}},
       8,
       {10, 30},
       true,
       {lx, ly},
       {0, 0.6}},
      // Beyond the range the drag stops at its end.
      {{ShapeLFigure, 100, 60, 0, 0, {{"P1", 0.5}}},
       lKinds,
       {{7, {0, -30}}, {8, {50, 15}}},
       7,
       {-90, 0},
       true,
       {lx, ly},
       {-1, 0.5},
       0,
       // The bar keeps one unit: the grip sits at its inner edge, not at the pointer.
       {{7, {-49, -30}}}},
      {{ShapeHalfFrame, 100, 100, 0, 0, {}},
       halfKinds,
       {{5, {-25, -50}}, {6, {-50, -25}}},
       5,
       {40, -50},
       true,
       {hx, hy},
       {0.8, -0.8},
       0,
       {{5, {40, -50}}, {6, {-50, -40}}}},
      {{ShapeHalfFrame, 100, 100, 0, 0, {}},
       halfKinds,
       {{5, {-25, -50}}, {6, {-50, -25}}},
       6,
       {-50, 40},
       true,
       {hx, hy},
       {-0.5, 0.5}},
      {{ShapeCross, 100, 100, 0, 0, {}}, cutKinds, {{6, {-25, -50}}}, 6, {-40, -50}, true, {cross}, {0.8}},
      // Right of the centre the handle changes nothing.
      {{ShapeCross, 100, 100, 0, 0, {}}, cutKinds, {{6, {-25, -50}}}, 6, {10, -50}, false, {cross}, {0.5}},
      {{ShapeCross, 200, 100, 0, 0, {{"P0", 0.7}}},
       cutKinds,
       {{6, {-70, -50}}},
       6,
       {-10, -50},
       true,
       {cross},
       {0.5},
       0,
       // Held at the lowest ratio of the wide box.
       {{6, {-50, -50}}}},
      {{ShapePlaque, 100, 100, 0, 0, {}}, cutKinds, {{6, {-25, -50}}}, 6, {-5, -50}, true, {plaque}, {0.1}},
      {{ShapePlaque, 100, 100, 0, 0, {}}, cutKinds, {{6, {-25, -50}}}, 6, {30, -50}, false, {plaque}, {0.5}},
      // The start grip moves the start and keeps the end where it was; a sweep below 15
      // changes nothing.
      {{ShapePartialCircle, 100, 100, 0, 0, {}},
       pieKinds,
       {{6, {50, 0}}, {7, {0, -50}}},
       6,
       {0, 40},
       true,
       {ps, pw},
       {90, 180}},
      {{ShapePartialCircle, 100, 100, 0, 0, {}},
       pieKinds,
       {{6, {50, 0}}, {7, {0, -50}}},
       6,
       At(40, 350),
       true,
       {ps, pw},
       {350, 280}},
      {{ShapePartialCircle, 100, 100, 0, 0, {}},
       pieKinds,
       {{6, {50, 0}}, {7, {0, -50}}},
       6,
       At(40, 260),
       true,
       {ps, pw},
       {0, 270}},
      // Snapped to 15 degrees: 52 gives 45, 53 gives 60.
      {{ShapePartialCircle, 100, 100, 0, 0, {}},
       pieKinds,
       {{6, {50, 0}}, {7, {0, -50}}},
       7,
       At(30, 52),
       true,
       {ps, pw},
       {0, 45},
       DragConstrain,
       // The end grip follows the snapped angle onto the box ellipse.
       {{7, At(50, 45)}}},
      {{ShapePartialCircle, 100, 100, 0, 0, {}},
       pieKinds,
       {{6, {50, 0}}, {7, {0, -50}}},
       7,
       At(30, 53),
       true,
       {ps, pw},
       {0, 60},
       DragConstrain},
      // At the centre the pointer has no angle.
      {{ShapePartialCircle, 100, 100, 0, 0, {}},
       pieKinds,
       {{6, {50, 0}}, {7, {0, -50}}},
       7,
       {0, 0},
       false,
       {ps, pw},
       {0, 270}},
      {{ShapeTearDrop, 100, 100, 0, 0, {}}, dropKinds, {{6, {50, -50}}}, 6, {30, -10}, true, {tip}, {0.6}},
      {{ShapeTearDrop, 100, 100, 0, 0, {}}, dropKinds, {{6, {50, -50}}}, 6, {150, -20}, true, {tip}, {0.4}},
      {{ShapeTearDrop, 100, 100, 0, 0, {}}, dropKinds, {{6, {50, -50}}}, 6, {150, -150}, true, {tip}, {2}},
      {{ShapeBlockArc, 100, 100, 0, 0, {}},
       arcKinds,
       {{6, At(25, 315)}, {7, {0, -50}}, {8, {50, 0}}},
       6,
       {0, -30},
       true,
       {hole},
       {0.6}},
      {{ShapeBlockArc, 100, 100, 0, 0, {}},
       arcKinds,
       {{6, At(25, 315)}, {7, {0, -50}}, {8, {50, 0}}},
       8,
       At(40, 60),
       true,
       {as, aw},
       {270, 150}},
      // Without a hole its grip sits at the centre.
      {{ShapeBlockArc, 200, 100, 0, 0, {}},
       arcKinds,
       {{6, {0, 0}}, {7, {0, -50}}, {8, {100, 0}}},
       6,
       {0, -30},
       true,
       {hole},
       {0.6}},
      {{ShapeCube, 100, 100, 0, 0, {}},
       {11, 12, 8, 4, 9, 10, 5, 7, 13},
       {{8, {-50, -12.5}}},
       8,
       {-50, 25},
       true,
       {cube},
       {0.5}},
      {{ShapeCube, 50, 100, 0, 0, {}},
       {11, 12, 8, 4, 9, 10, 5, 7, 13},
       {{8, {-25, -12.5}}},
       8,
       {-25, 40},
       true,
       {cube},
       {0}},
      {{ShapeCylinder, 100, 100, 0, 0, {}},
       {11, 12, 8, 9, 10, 7, 13},
       {{6, {0, -12.5}}},
       6,
       {0, 25},
       true,
       {cylinder},
       {0.5}},
      {{ShapeCylinder, 100, 100, 0, 0, {}},
       {11, 12, 8, 9, 10, 7, 13},
       {{6, {0, -12.5}}},
       6,
       {0, 90},
       true,
       {cylinder},
       {1}},
      {{ShapeBlockArrow, 100, 100, 0, 0, {}},
       arrowKinds2,
       {{6, {15, -50}}, {7, {-50, 25}}},
       6,
       {-20, -50},
       true,
       {bl, bw},
       {1.4, 0.5}},
      // Above the centre line the shaft width is 0.
      {{ShapeBlockArrow, 100, 100, 0, 0, {}},
       arrowKinds2,
       {{6, {15, -50}}, {7, {-50, 25}}},
       7,
       {-50, -10},
       true,
       {bl, bw},
       {0.7, 0}},
      {{ShapeBlockArrow, 100, 100, 0, 0, {{"P0", 1}}},
       arrowKinds2,
       {{6, {15, -50}}, {7, {0, 25}}},
       6,
       {-80, -50},
       true,
       {bl, bw},
       {1, 0.5}},
      {{ShapeLeftRightUpArrow, 100, 100, 0, 0, {}},
       arrowKinds3,
       {{6, {50, 27.5}}, {7, {25, 50}}, {8, {0, 40}}},
       6,
       {50, 30},
       true,
       {lw, ll, ls},
       {0.8, 0.5, 0.5}},
      {{ShapeLeftRightUpArrow, 100, 100, 0, 0, {}},
       arrowKinds3,
       {{6, {50, 27.5}}, {7, {25, 50}}, {8, {0, 40}}},
       7,
       {30, 50},
       true,
       {lw, ll, ls},
       {0.9, 0.4, 0.5}},
      {{ShapeLeftRightUpArrow, 100, 100, 0, 0, {}},
       arrowKinds3,
       {{6, {50, 27.5}}, {7, {25, 50}}, {8, {0, 40}}},
       8,
       {0, 35},
       true,
       {lw, ll, ls},
       {0.9, 0.5, 0.4}},
      {{ShapeQuadArrow, 100, 100, 0, 0, {}},
       arrowKinds3,
       {{6, {50, 20}}, {7, {30, -50}}, {8, {20, 10}}},
       8,
       {20, 25},
       true,
       {qw, qs},
       {0.55, 0.5}},
      {{ShapeQuadArrow, 100, 100, 0, 0, {}},
       arrowKinds3,
       {{6, {50, 20}}, {7, {30, -50}}, {8, {20, 10}}},
       6,
       {50, 40},
       true,
       {qw, ql},
       {0.8, 0.2}},
      {{ShapeQuadArrow, 100, 100, 0, 0, {}},
       arrowKinds3,
       {{6, {50, 20}}, {7, {30, -50}}, {8, {20, 10}}},
       7,
       {-50, -50},
       true,
       {qw, ql},
       {0.05, 0.95}},
      {{ShapeHollowRect, 100, 100, 0, 0, {}},
       {11, 12, 3, 4, 6, 5, 13, 0},
       {{6, {-25, 0}}},
       6,
       {-40, 0},
       true,
       {hr},
       {0.8}},
      {{ShapeHollowRect, 100, 100, 0, 0, {}},
       {11, 12, 3, 4, 6, 5, 13, 0},
       {{6, {-25, 0}}},
       6,
       {10, 0},
       false,
       {hr},
       {0.5}},
      {{ShapeHollowRect, 100, 100, 0, 0, {{"P0", 1}, {"P1", 20}}},
       {11, 12, 3, 4, 6, 5, 13, 13},
       {{6, {-25, 0}}, {7, {30, -50}}},
       7,
       {20, -50},
       true,
       {rr},
       {30}},
      {{ShapeHollowRect, 100, 100, 0, 0, {{"P0", 1}, {"P1", 20}}},
       {11, 12, 3, 4, 6, 5, 13, 13},
       {{6, {-25, 0}}, {7, {30, -50}}},
       7,
       {-90, -50},
       true,
       {rr},
       {50}},
      {{ShapeHollowCircle, 100, 100, 0, 0, {}},
       {11, 12, 7, 8, 9, 10, 13},
       {{6, {-25, 0}}},
       6,
       {-40, 0},
       true,
       {hc},
       {0.8}},
      {{ShapeBentArrow, 100, 100, 0, 0, {}},
       bentKinds,
       {{6, {27.5, -50}}, {7, {50, -25}}, {8, {-50, 30}}},
       6,
       {35, -50},
       true,
       {bhw, bsw},
       {0.6, 0.4}},
      {{ShapeBentArrow, 100, 100, 0, 0, {}},
       bentKinds,
       {{6, {27.5, -50}}, {7, {50, -25}}, {8, {-50, 30}}},
       7,
       {50, -10},
       true,
       {bhl},
       {0.8}},
      {{ShapeBentArrow, 100, 100, 0, 0, {}},
       bentKinds,
       {{6, {27.5, -50}}, {7, {50, -25}}, {8, {-50, 30}}},
       8,
       {-50, 40},
       true,
       {bsw},
       {0.2}},
      {{ShapeBentArrow, 100, 100, 0, 0, {{"P0", 1}}},
       bentKinds,
       {{6, {-27.5, -50}}, {7, {-50, -25}}, {8, {50, 30}}},
       6,
       {-35, -50},
       true,
       {bhw},
       {0.6}},
      {{ShapeBentArrow, 100, 100, 0, 0, {{"P1", 1}}},
       bentKinds,
       {{8, {0, 17.5}}},
       8,
       {0, 20},
       true,
       {bsw},
       {0.35}},
      {{ShapeBentArrow, 100, 100, 0, 0, {{"P3", 1}, {"P4", 10}}},
       bentRounded,
       {{9, {27.5, 50}}},
       9,
       {17.5, 50},
       true,
       {brr},
       {20}},
      {{ShapeBentArrow, 100, 100, 0, 0, {{"P0", 1}, {"P3", 1}, {"P4", 10}}},
       bentRounded,
       {{9, {-27.5, 50}}},
       9,
       {10, 50},
       true,
       {brr},
       {37.5}},
  };
}

// Each case checks the handle list and the grips first, because the drag changes the parameters
// they depend on. Then it presses, drags and reads the parameters back.
TEST(FigureHandles, AdjustmentGripsSitByTheirParametersAndDragThem) {
  CShapePage page;
  Viewer::CTrackerStyle style{3};
  // The box at (-W/2, -H/2) unturned: local coordinates are the device's under this view.
  const tq_matrix view;
  for (const HandleCase& c : Cases()) {
    SCOPED_TRACE(c.shape.Line() + " drag " + std::to_string(c.drag));
    // A new shape is made for each row, so no drag carries over into the next one.
    IShapeObject* shape = page.Make(c.shape);
    ASSERT_NE(shape, nullptr);
    IShapeEx* ex = GetShapeEx(shape);
    // A point far from the shape must hit nothing, which shows that the hits expected below depend
    // on the position.
    EXPECT_EQ(ex->HitTestHandle(view, {-1000, -1000}, &style), -1);
    for (size_t i = 0; i < c.kinds.size(); ++i)
      EXPECT_EQ(ex->GetHandleKind(static_cast<int32_t>(i)), c.kinds[i]) << i;
    // An index past the end answers 0, the same value a switched-off entry has inside the list.
    EXPECT_EQ(ex->GetHandleKind(static_cast<int32_t>(c.kinds.size())), 0);
    // The probe is half a unit off the expected point, so the result does not hang on rounding at
    // the exact centre.
    for (const Grip& grip : c.grips)
      EXPECT_EQ(ex->HitTestHandle(view, {grip.at.x + 0.5, grip.at.y - 0.5}, &style), grip.index)
          << grip.at.x << ", " << grip.at.y;
    const tq_point from = c.grips[0].index == c.drag ? c.grips[0].at : c.grips.back().at;
    // The press, with true as the last argument, must come before the drag and must not itself
    // report a change.
    EXPECT_FALSE(ex->TrackHandle(c.drag, view, from, 0, true));
    EXPECT_EQ(ex->TrackHandle(c.drag, view, c.to, c.flags, false), c.changes);
    // The values are compared in rows that expect no change too, so a refused drag must leave the
    // parameters as they were.
    for (size_t i = 0; i < c.params.size(); ++i) EXPECT_NEAR(c.params[i](shape), c.after[i], 1e-6) << i;
    // These points follow from the corrected parameters, not from the pointer. A bar dragged to x
    // = -90 in a box 100 wide has its grip at -49.
    for (const Grip& grip : c.moved)
      EXPECT_EQ(ex->HitTestHandle(view, {grip.at.x + 0.5, grip.at.y - 0.5}, &style), grip.index)
          << "after the drag: " << grip.at.x << ", " << grip.at.y;
  }
}

// The adjustment grips as drawn on a real bitmap context: each turned shape's grips, filled in
// the colour of their kind, sit at the device points of their handles under a scaling view.
TEST(FigureHandles, AdjustmentGripsAreDrawnAtTheirDevicePoints) {
  // Grips are given in the unturned shape's coordinates; the loop below applies the turn and the
  // view.
  struct Case {
    ShapeCase shape;
    std::vector<tq_point> grips;
  };
  // The points follow from the parameters: the first shape has inner x -0.2 * 50 = -10 and inner y
  // 0.5 * 30 = 15.
  const Case cases[] = {
      {{ShapeLFigure, 100, 60, 37, 0, {{"P0", -0.2}, {"P1", 0.5}}}, {{-10, -30}, {50, 15}}},
      {{ShapeCross, 100, 60, 37, 0, {{"P0", 0.6}}}, {{-30, -30}}},
      {{ShapePartialCircle, 100, 60, 37, 0, {{"P0", 30}, {"P1", 200}}}, {At(1, 30), At(1, 230)}},
      {{ShapeBlockArc, 100, 100, 37, 0, {}}, {At(25, 315), At(50, 270), At(50, 0)}},
      {{ShapeCube, 100, 60, 37, 0, {}}, {{-50, -7.5}}},
      {{ShapeQuadArrow, 100, 100, 37, 0, {}}, {{50, 20}, {30, -50}, {20, 10}}},
      {{ShapeHollowRect, 100, 60, 37, 0, {{"P0", 1}, {"P1", 20}}}, {{-25, 0}, {30, -30}}},
      {{ShapeBentArrow, 100, 100, 37, 0, {}}, {{27.5, -50}, {50, -25}, {-50, 30}}},
  };
  Viewer::CTrackerStyle style{3};
  style.SetFrameColor(ColorRecord{ColorTagRGB8, {0, 255, 0}, 0});
  style.SetGripColor(ColorRecord{ColorTagRGB8, {0, 0, 255}, 0});
  style.GetEditorStyle()->SetRotationGripColor(ColorRecord{ColorTagRGB8, {0, 0, 255}, 0});
  // Red is given to the second grip colour alone, while the frame is green and the other grips are
  // blue. A red pixel therefore identifies an adjustment grip.
  style.GetEditorStyle()->SetSecondGripColor(ColorRecord{ColorTagRGB8, {255, 0, 0}, 0});
  // Doubles the size and puts the shape's centre in the middle of the 340 by 280 bitmap.
  const tq_matrix view(2, 0, 0, 2, 170, 140);
  CShapePage page;
  // Taken by value, because the partial circle's grips are rescaled below and the table is
  // constant.
  for (Case c : cases) {
    SCOPED_TRACE(c.shape.Line());
    IShapeObject* shape = page.Make(c.shape);
    ASSERT_NE(shape, nullptr);
    // The partial circle's grips lie on its box ellipse.
    if (c.shape.code == ShapePartialCircle)
      for (tq_point& g : c.grips) g = {g.x * 50, g.y * 30};
    // At 96 dpi one drawing unit is one pixel, so the device points computed below can be used as
    // pixel positions.
    ISmartPtr<Graphics::CD2DBitmapContext> context =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(340, 280, 96, 96, false);
    ASSERT_TRUE(context && context->BeginDraw());
    GetShapeEx(shape)->DrawTracking(context.Get(), view, &style, page.Content(), true);
    // Direct2D may hold back drawing until EndDraw, so the pixels must not be read before it.
    context->EndDraw();
    // The data pointer is valid while this lock is held. Declared inside the loop, the lock
    // outlives the pixel checks and is released before the next bitmap.
    TComPtr<IWICBitmapLock> lock;
    ASSERT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
    uint32_t bytes = 0;
    uint8_t* data = nullptr;
    lock->GetDataPointer(&bytes, &data);
    // The whole bitmap is locked, so the buffer size over its 280 rows gives the bytes per row,
    // including any padding.
    const size_t stride = bytes / 280;
    const double a = 37 * M_PI / 180;
    for (const tq_point& g : c.grips) {
      // The turn comes first and the view second. The cross grip (-30, -30) turns to about (-5.9,
      // -42.0), which the view takes to (158.2, 56.0).
      const tq_point content{g.x * std::cos(a) - g.y * std::sin(a), g.x * std::sin(a) + g.y * std::cos(a)};
      const tq_point device{content.x * 2 + 170, content.y * 2 + 140};
      // The casts cut the point down to the pixel that contains it; each pixel takes four bytes.
      const uint8_t* p = data + size_t(device.y) * stride + size_t(device.x) * 4;
      // The bytes are in blue, green, red order, so p[2] is the red one. The limits allow slight
      // blending but reject the blue grips and the green frame.
      EXPECT_TRUE(p[2] > 200 && p[1] < 60 && p[0] < 60)
          << g.x << "," << g.y << " at " << device.x << "," << device.y << ": " << int(p[0]) << " "
          << int(p[1]) << " " << int(p[2]);
    }
  }
}

}  // namespace
}  // namespace TQ::Testing
