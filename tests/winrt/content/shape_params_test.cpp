// The parameters of the figure, arrow, callout and line classes: defaults of a new shape, the
// engine's clamps and couplings as the public members see them, and the ranges that follow the
// frame.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "tests/winrt/content/shape_test_page.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/content/arrow_head.h"
#include "tq/uwp/content/balloon_callout.h"
#include "tq/uwp/content/balloon_legend.h"
#include "tq/uwp/content/folded_corner.h"
#include "tq/uwp/content/i_balloon_callout.h"
#include "tq/uwp/content/i_shape_object.h"
#include "tq/uwp/content/rect_balloon.h"
#include "tq/uwp/content/ribbon.h"
#include "tq/uwp/content/scroll.h"
#include "tq/uwp/content/shape_arc.h"
#include "tq/uwp/content/shape_bent_arrow.h"
#include "tq/uwp/content/shape_bevel.h"
#include "tq/uwp/content/shape_block_arc.h"
#include "tq/uwp/content/shape_block_arrow.h"
#include "tq/uwp/content/shape_callout_arrow.h"
#include "tq/uwp/content/shape_callout_lr_arrow.h"
#include "tq/uwp/content/shape_callout_quad_arrow.h"
#include "tq/uwp/content/shape_chevron_arrow.h"
#include "tq/uwp/content/shape_cross.h"
#include "tq/uwp/content/shape_cube.h"
#include "tq/uwp/content/shape_curve.h"
#include "tq/uwp/content/shape_curved_arrow.h"
#include "tq/uwp/content/shape_cylinder.h"
#include "tq/uwp/content/shape_elbow.h"
#include "tq/uwp/content/shape_half_frame.h"
#include "tq/uwp/content/shape_hexagon.h"
#include "tq/uwp/content/shape_hollow_circle.h"
#include "tq/uwp/content/shape_hollow_rect.h"
#include "tq/uwp/content/shape_l_figure.h"
#include "tq/uwp/content/shape_line.h"
#include "tq/uwp/content/shape_lru_arrow.h"
#include "tq/uwp/content/shape_moon.h"
#include "tq/uwp/content/shape_notched_arrow.h"
#include "tq/uwp/content/shape_octagon.h"
#include "tq/uwp/content/shape_parallelogram.h"
#include "tq/uwp/content/shape_partial_circle.h"
#include "tq/uwp/content/shape_pentagon_arrow.h"
#include "tq/uwp/content/shape_plaque.h"
#include "tq/uwp/content/shape_quad_arrow.h"
#include "tq/uwp/content/shape_rect.h"
#include "tq/uwp/content/shape_striped_arrow.h"
#include "tq/uwp/content/shape_tear_drop.h"
#include "tq/uwp/content/shape_trapezoid.h"
#include "tq/uwp/content/shape_triangle.h"
#include "tq/uwp/content/shape_u_turn_arrow.h"
#include "tq/uwp/content/wave.h"

namespace TQ::UWP::Testing {
namespace {

using namespace Platform;
using namespace TQ::UWP::Content;
using Act = std::function<void(IRuntimeObject*)>;
using Read = std::function<double(IRuntimeObject*)>;

// Turns a setter and a value into a step that can be stored in a case. The setter's parameter type
// and the value's type are deduced separately and joined by a cast, so a case may write 2 for a
// setter that takes a double. The class is the one that declares the member, which can be a base
// of the class named in the case.
template <class T, class V, class A>
Act Put(void (T::*put)(V), A value) {
  // The member pointer and the value are captured by copy, because the step runs long after this
  // call has returned.
  return [put, value](IRuntimeObject* o) { (RtCast<T>(o)->*put)(static_cast<V>(value)); };
}
// Turns a getter into a reader that gives a double, so one case type serves numbers, counts and
// flags. A flag reads as 1 or 0, which is why the symmetric and snap cases want 1. Getters that
// return a point or a size do not convert and need a lambda of their own.
template <class T, class V>
Read Get(V (T::*get)() const) {
  return [get](IRuntimeObject* o) { return static_cast<double>((RtCast<T>(o)->*get)()); };
}
// Joins several steps into one that runs them in the order given. The order is part of what a case
// tests, since many setters clamp against values that were set before.
Act Then(std::vector<Act> steps) {
  return [steps](IRuntimeObject* o) {
    for (const Act& step : steps) step(o);
  };
}

// One case: a new shape of the code, its frame set first when given, the puts, then the value
// read back.
struct Case {
  const char* what;
  int32_t code;
  // A width of 0 leaves the frame as the engine made it, and the height is then not looked at.
  // Cases whose limits depend on the proportions of the frame give both.
  double width, height;
  Act act;
  Read read;
  double want;
};

// Runs the cases on one page, but with a new engine shape for each, so what one case puts cannot
// leak into the next.
void RunCases(const std::vector<Case>& cases) {
  CShapeTestPage page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Content::Impl::ObjectPtr object = page.Wrap(page.MakeEngine(c.code));
    // A failed ASSERT leaves this function, not the test that called it: the remaining cases are
    // skipped and the caller carries on after RunCases.
    ASSERT_TRUE(object);
    // The size goes in before the steps, because several setters take their limits from the frame
    // at the moment of the put.
    if (c.width > 0) RtCast<IShapeObject>(object.Get())->PutSize({c.width, c.height});
    // The default cases pass null as the step, which makes an empty function object. Calling it
    // would throw, hence the test.
    if (c.act) c.act(object.Get());
    // The tolerance takes up rounding in clamped and derived values, while a wrong limit in these
    // tables is off by far more.
    EXPECT_NEAR(c.read(object.Get()), c.want, 1e-9);
  }
}

// These rows have neither a frame nor a step, so they read what the engine gives a shape straight
// after creation. Some defaults are negative, such as the parallelogram slant of -0.5 and the cube
// depth of -0.25, so a caller must not take these ratios to be positive.
TEST(ShapeParams, NewFiguresHaveTheirDefaults) {
  RunCases({
      {"triangle apex", 53, 0, 0, nullptr, Get(&ShapeTriangle::GetApexOffset), 0},
      {"trapezoid symmetric", 55, 0, 0, nullptr, Get(&ShapeTrapezoid::GetSymmetric), 1},
      {"trapezoid inset", 55, 0, 0, nullptr, Get(&ShapeTrapezoid::GetInset), 0.5},
      {"parallelogram slant", 56, 0, 0, nullptr, Get(&ShapeParallelogram::GetSlant), -0.5},
      {"parallelogram variant", 56, 0, 0, nullptr, Get(&ShapeParallelogram::GetVariant), 0},
      {"hexagon inset", 58, 0, 0, nullptr, Get(&ShapeHexagon::GetInset), 0.5},
      {"octagon inset", 59, 0, 0, nullptr, Get(&ShapeOctagon::GetInset), 0.5},
      {"cross inset", 67, 0, 0, nullptr, Get(&ShapeCross::GetInset), 0.5},
      {"plaque inset", 68, 0, 0, nullptr, Get(&ShapePlaque::GetInset), 0.5},
      {"L figure adjust", 60, 0, 0, nullptr, Get(&ShapeLFigure::GetAdjust), 0},
      {"half frame adjust2", 61, 0, 0, nullptr, Get(&ShapeHalfFrame::GetAdjust2), -0.5},
      {"partial circle start", 62, 0, 0, nullptr, Get(&ShapePartialCircle::GetStartAngle), 0},
      {"partial circle sweep", 62, 0, 0, nullptr, Get(&ShapePartialCircle::GetSweepAngle), 270},
      {"tear drop variant", 63, 0, 0, nullptr, Get(&ShapeTearDrop::GetVariant), 1},
      {"tear drop tip", 63, 0, 0, nullptr, Get(&ShapeTearDrop::GetTipRatio), 1},
      {"hollow rect thickness", 64, 0, 0, nullptr, Get(&ShapeHollowRect::GetThickness), 0.5},
      {"hollow circle thickness", 65, 0, 0, nullptr, Get(&ShapeHollowCircle::GetThickness), 0.5},
      {"block arc start", 66, 0, 0, nullptr, Get(&ShapeBlockArc::GetStartAngle), 270},
      {"block arc sweep", 66, 0, 0, nullptr, Get(&ShapeBlockArc::GetSweepAngle), 90},
      {"cube depth", 69, 0, 0, nullptr, Get(&ShapeCube::GetDepth), -0.25},
      {"cylinder depth", 70, 0, 0, nullptr, Get(&ShapeCylinder::GetDepth), -0.25},
      {"moon thickness", 71, 0, 0, nullptr, Get(&ShapeMoon::GetThickness), 0.25},
      {"bevel inset", 72, 0, 0, nullptr, Get(&ShapeBevel::GetInset), 0.25},
      {"folded corner", 108, 0, 0, nullptr, Get(&FoldedCorner::GetInset), 0.25},
      {"wave count", 109, 0, 0, nullptr, Get(&Wave::GetWaveCount), 2},
      {"wave amplitude", 109, 0, 0, nullptr, Get(&Wave::GetAmplitude), 0.25},
      {"scroll roll", 110, 0, 0, nullptr, Get(&Scroll::GetRollSize), 0.25},
      {"ribbon adjust", 111, 0, 0, nullptr, Get(&Ribbon::GetAdjust), 0.5},
      {"ribbon adjust2", 111, 0, 0, nullptr, Get(&Ribbon::GetAdjust2), 0.25},
      {"block arrow head", 91, 0, 0, nullptr, Get(&ShapeBlockArrow::GetHeadLength), 0.7},
      {"block arrow shaft", 91, 0, 0, nullptr, Get(&ShapeBlockArrow::GetShaftWidth), 0.5},
      {"bent arrow head width", 92, 0, 0, nullptr, Get(&ShapeBentArrow::GetHeadWidth), 0.9},
      {"bent arrow shaft", 92, 0, 0, nullptr, Get(&ShapeBentArrow::GetShaftWidth), 0.4},
      {"striped arrow shaft", 96, 0, 0, nullptr, Get(&ShapeStripedArrow::GetShaftWidth), 0.3},
      {"notched arrow head", 97, 0, 0, nullptr, Get(&ShapeNotchedArrow::GetHeadLength), 0.5},
      {"pentagon arrow", 98, 0, 0, nullptr, Get(&ShapePentagonArrow::GetAdjust), 0.5},
      {"chevron", 99, 0, 0, nullptr, Get(&ShapeChevronArrow::GetAdjust), -0.5},
      {"callout arrow head width", 100, 0, 0, nullptr, Get(&ShapeCalloutArrow::GetHeadWidth), 0.8},
      {"callout arrow box", 100, 0, 0, nullptr, Get(&ShapeCalloutArrow::GetBoxSize), 0.5},
      {"callout LR head length", 101, 0, 0, nullptr, Get(&ShapeCalloutLRArrow::GetHeadLength), 0.3},
      {"curved arrow shaft", 103, 0, 0, nullptr, Get(&ShapeCurvedArrow::GetShaftWidth), 0.4},
      {"balloon tail width", 105, 0, 0, nullptr, Get(&BalloonCallout::GetTailWidth), 0.2},
      {"legend point count", 106, 0, 0, nullptr, Get(&BalloonLegend::GetPointCount), 1},
      {"arc start", 2, 0, 0, nullptr, Get(&ShapeArc::GetStartAngle), 270},
      {"arc sweep", 2, 0, 0, nullptr, Get(&ShapeArc::GetSweepAngle), 90},
      {"elbow bend", 4, 0, 0, nullptr, Get(&ShapeElbow::GetBendPosition), 0.5},
      {"elbow snap", 4, 0, 0, nullptr, Get(&ShapeElbow::GetSnapToAxis), 1},
  });
}

// Out-of-range puts do not raise; they are brought to the nearest limit, wrapped or ignored.
// Angles wrap first, so a start of -30 reads as 330, while a sweep of 360 is held at 345. A wave
// count of 0 gives the lowest count, 1, but -1 gives the highest, 3.
TEST(ShapeParams, FigurePutsAreClampedAndCoupled) {
  // Some limits follow the frame. With 200 by 100 the bevel inset stops at 100 / 200 = 0.5, and
  // with 100 by 60 the hollow rectangle's radius stops at half the shorter side, 30. Others follow
  // a second parameter: the half frame's second adjust was 0.5 and is pulled to -0.5 when the
  // first one becomes 0.5, so putting them the other way round would test something else.
  RunCases({
      {"apex past the edge", 53, 0, 0, Put(&ShapeTriangle::PutApexOffset, 2),
       Get(&ShapeTriangle::GetApexOffset), 1},
      {"symmetric inset copies", 55, 0, 0, Put(&ShapeTrapezoid::PutInset, 0.3),
       Get(&ShapeTrapezoid::GetInset2), 0.3},
      {"second inset ignored while symmetric", 55, 0, 0,
       Then({Put(&ShapeTrapezoid::PutInset, 0.3), Put(&ShapeTrapezoid::PutInset2, 0.8)}),
       Get(&ShapeTrapezoid::GetInset2), 0.3},
      {"sweep 360", 62, 0, 0, Put(&ShapePartialCircle::PutSweepAngle, 360),
       Get(&ShapePartialCircle::GetSweepAngle), 345},
      {"start -30", 62, 0, 0, Put(&ShapePartialCircle::PutStartAngle, -30),
       Get(&ShapePartialCircle::GetStartAngle), 330},
      {"octagon inset on a wide frame", 59, 200, 100, Put(&ShapeOctagon::PutInset, 0),
       Get(&ShapeOctagon::GetInset), 0.5},
      {"wave count 5", 109, 0, 0, Put(&Wave::PutWaveCount, 5), Get(&Wave::GetWaveCount), 3},
      {"wave count 0", 109, 0, 0, Put(&Wave::PutWaveCount, 0), Get(&Wave::GetWaveCount), 1},
      {"wave count -1", 109, 0, 0, Put(&Wave::PutWaveCount, -1), Get(&Wave::GetWaveCount), 3},
      {"ribbon adjust2 while narrow", 111, 0, 0, Put(&Ribbon::PutAdjust2, 1.5), Get(&Ribbon::GetAdjust2), 1},
      {"ribbon adjust2 widened", 111, 0, 0,
       Then({Put(&Ribbon::PutVariant2, true), Put(&Ribbon::PutAdjust2, 1.5)}), Get(&Ribbon::GetAdjust2), 1.5},
      {"hollow rect radius while square", 64, 100, 100, Put(&ShapeHollowRect::PutCornerRadius, 10),
       Get(&ShapeHollowRect::GetCornerRadius), 0},
      {"hollow rect radius bound", 64, 100, 60,
       Then({Put(&ShapeHollowRect::PutRoundedCorners, true), Put(&ShapeHollowRect::PutCornerRadius, 500)}),
       Get(&ShapeHollowRect::GetCornerRadius), 30},
      {"moon floor", 71, 0, 0, Put(&ShapeMoon::PutThickness, 0), Get(&ShapeMoon::GetThickness), 0.05},
      {"bevel on a wide frame", 72, 200, 100, Put(&ShapeBevel::PutInset, 1), Get(&ShapeBevel::GetInset), 0.5},
      {"cube on a tall frame", 69, 100, 200, Put(&ShapeCube::PutDepth, 1), Get(&ShapeCube::GetDepth), 0},
      {"half frame pulls adjust2", 61, 0, 0,
       Then({Put(&ShapeHalfFrame::PutAdjust2, 0.5), Put(&ShapeHalfFrame::PutAdjust, 0.5)}),
       Get(&ShapeHalfFrame::GetAdjust2), -0.5},
  });
}

// The corner type governs the radii: switching it sets or clears them, and a radius put is refused
// while the corners are square. Code that sets both must therefore put the type first.
TEST(ShapeParams, RectangleCornerStyles) {
  CShapeTestPage page;
  auto rect = page.Make<ShapeRect>(52);
  rect->PutSize({100, 100});
  rect->PutCornerRadius(5);
  EXPECT_EQ(rect->GetCornerRadius(), 0);  // square corners take no radius
  // Type 3 gives the first radius a starting value of 10 on this 100 by 100 frame and leaves the
  // second at 0. The earlier put of 5 was dropped, not kept for later.
  rect->PutCornerType(3);
  EXPECT_EQ(rect->GetCornerRadius(), 10);
  EXPECT_EQ(rect->GetCornerRadius2(), 0);
  // A negative radius is ignored and not clamped to 0, so the 10 stays.
  rect->PutCornerRadius(-1);
  EXPECT_EQ(rect->GetCornerRadius(), 10);
  // Types on either side of the valid range leave the current type alone, unlike the counts and
  // ratios in the case tables, which move to a limit.
  for (int32_t outside : {11, -1}) {
    rect->PutCornerType(outside);
    EXPECT_EQ(rect->GetCornerType(), 3) << outside;
  }
  // Going through type 0 clears both radii first, so the two values of 10 read below must come
  // from the switch to type 9 and not from type 3.
  rect->PutCornerType(0);
  rect->PutCornerType(9);
  EXPECT_EQ(rect->GetCornerRadius(), 10);
  EXPECT_EQ(rect->GetCornerRadius2(), 10);
  rect->PutCornerType(0);
  EXPECT_EQ(rect->GetCornerRadius(), 0);
  EXPECT_EQ(rect->GetCornerRadius2(), 0);
}

// Many arrow parameters share a length or a width, so a put may move its neighbours to keep the
// figure drawable. Such cases put one member and read another, for example the callout head width
// of 0.3 that brings the shaft down to 0.25.
TEST(ShapeParams, ArrowPutsAreClampedAndCoupled) {
  // The first two cases make the same two puts in opposite order. Head length 1.5 followed by the
  // double head ends at 0.5, while the double head followed by 1.5 is clamped to 1. On the bent
  // arrow a shaft of 0.95 passes the default head width of 0.9, and the head moves to 1. On the
  // 300 by 30 frame the quad head stops at 0.05, half of 30 / 300.
  RunCases({
      {"double head shortens", 91, 0, 0,
       Then({Put(&ShapeBlockArrow::PutHeadLength, 1.5), Put(&ShapeBlockArrow::PutDoubleHeaded, true)}),
       Get(&ShapeBlockArrow::GetHeadLength), 0.5},
      {"double head range", 91, 0, 0,
       Then({Put(&ShapeBlockArrow::PutDoubleHeaded, true), Put(&ShapeBlockArrow::PutHeadLength, 1.5)}),
       Get(&ShapeBlockArrow::GetHeadLength), 1},
      {"bent shaft widens the head: shaft", 92, 100, 100, Put(&ShapeBentArrow::PutShaftWidth, 0.95),
       Get(&ShapeBentArrow::GetShaftWidth), 0.95},
      {"bent shaft widens the head: head", 92, 100, 100, Put(&ShapeBentArrow::PutShaftWidth, 0.95),
       Get(&ShapeBentArrow::GetHeadWidth), 1},
      {"bent radius while square", 92, 100, 100, Put(&ShapeBentArrow::PutCornerRadius, 10),
       Get(&ShapeBentArrow::GetCornerRadius), 0},
      {"callout head narrows the shaft", 100, 0, 0, Put(&ShapeCalloutArrow::PutHeadWidth, 0.3),
       Get(&ShapeCalloutArrow::GetShaftWidth), 0.25},
      {"callout head shrinks the box", 100, 0, 0, Put(&ShapeCalloutArrow::PutHeadLength, 1.5),
       Get(&ShapeCalloutArrow::GetBoxSize), 0.45},
      {"callout LR sum", 101, 0, 0, Put(&ShapeCalloutLRArrow::PutHeadLength, 0.9),
       Get(&ShapeCalloutLRArrow::GetBoxSize), 0.05},
      {"U-turn shaft on a square", 95, 100, 100, Put(&ShapeUTurnArrow::PutShaftWidth, 0.2),
       Get(&ShapeUTurnArrow::GetShaftWidth), 0.2},
      {"quad head on a flat frame", 94, 300, 30, Put(&ShapeQuadArrow::PutHeadWidth, 0.5),
       Get(&ShapeQuadArrow::GetHeadWidth), 0.05},
      {"striped shaft floor", 96, 0, 0, Put(&ShapeStripedArrow::PutShaftWidth, 0),
       Get(&ShapeStripedArrow::GetShaftWidth), 0.1},
      {"notched head past the maximum", 97, 0, 0, Put(&ShapeNotchedArrow::PutHeadLength, 5),
       Get(&ShapeNotchedArrow::GetHeadLength), 2},
      {"chevron below the minimum", 99, 0, 0, Put(&ShapeChevronArrow::PutAdjust, -3),
       Get(&ShapeChevronArrow::GetAdjust), -1},
      {"curved head width floor", 103, 0, 0, Put(&ShapeCurvedArrow::PutHeadWidth, 0),
       Get(&ShapeCurvedArrow::GetHeadWidth), 0.05},
  });
}

// The tables cover the clamps, and the rest of the test uses the objects directly, because points
// and raised errors do not fit the case type.
TEST(ShapeParams, CalloutsAndBalloons) {
  // The legend's point count stays between 1 and 3. As with the wave count, 0 gives the lower end
  // but -1 gives the upper one, so a negative count is not a way to ask for the minimum.
  RunCases({
      {"tail width past the maximum", 105, 0, 0, Put(&BalloonCallout::PutTailWidth, 0.8),
       Get(&BalloonCallout::GetTailWidth), 0.5},
      {"negative tail width", 105, 0, 0, Put(&BalloonCallout::PutTailWidth, -1),
       Get(&BalloonCallout::GetTailWidth), 0},
      {"rect balloon corner", 104, 0, 0, Put(&RectBalloon::PutCornerRatio, 0.5),
       Get(&RectBalloon::GetCornerRatio), 0.25},
      {"legend count 0", 106, 0, 0, Put(&BalloonLegend::PutPointCount, 0), Get(&BalloonLegend::GetPointCount),
       1},
      {"legend count 7", 106, 0, 0, Put(&BalloonLegend::PutPointCount, 7), Get(&BalloonLegend::GetPointCount),
       3},
      {"legend count -1", 106, 0, 0, Put(&BalloonLegend::PutPointCount, -1),
       Get(&BalloonLegend::GetPointCount), 3},
      {"legend adjust", 106, 0, 0, Put(&BalloonLegend::PutAdjust, 4), Get(&BalloonLegend::GetAdjust), 1},
  });
  // RunCases had a page of its own that is gone by now, so the checks below need a new one.
  CShapeTestPage page;
  // The rectangular balloon answers the shared tail members of its engine shape.
  auto rect = page.Make<RectBalloon>(104);
  rect->PutTailWidth(0.3);
  rect->PutTailPoint({7, 9});
  // The values are written through the class and read through the shared interface. Both must
  // reach the same engine shape, or the reads would give the defaults.
  auto* shared = RtCast<IBalloonCallout>(rect.Get());
  ASSERT_NE(shared, nullptr);
  EXPECT_DOUBLE_EQ(shared->GetTailWidth(), 0.3);
  EXPECT_EQ(shared->GetTailPoint().x, 7);
  EXPECT_EQ(shared->GetTailPoint().y, 9);
  EXPECT_TRUE(rect->GetTextBlock());
  auto legend = page.Make<BalloonLegend>(106);
  // With two points the valid indexes are 0 and 1. The index 2 below is thus the first one past
  // the end, and it is refused for reading and for writing, where a put of the count itself would
  // be clamped.
  legend->PutPointCount(2);
  EXPECT_EQ(ResultOf([&] { legend->GetPoint(2); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { legend->GetPoint(-1); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { legend->SetPoint(2, {1, 1}); }), Boundary(ErrorOutOfRange));
  // The last valid index is used here, so a bounds check that is off by one in the strict
  // direction would show up.
  legend->SetPoint(1, {40, -20});
  EXPECT_EQ(legend->GetPoint(1).x, 40);
  EXPECT_EQ(legend->GetPoint(1).y, -20);
}

// The line classes keep a vector, so length, angle and size are views of the same data and a put
// of one shows in the others.
TEST(ShapeParams, LinesAndArrowHeads) {
  // At 90 degrees the width is 100 times the cosine, which is not exactly 0 in floating point, and
  // the tolerance of RunCases absorbs that. The elbow cases switch snapping off first, because it
  // is on by default and would alter the angle at the put. When it is switched on again, 60 goes
  // to 90 and the halfway value 45 goes to 0.
  RunCases({
      {"short line", 1, 0, 0, Put(&ShapeLine::PutLength, 2), Get(&ShapeLine::GetLength), 6},
      {"line length along 90 degrees: width", 1, 0, 0,
       Then({Put(&ShapeLine::PutAngle, 90), Put(&ShapeLine::PutLength, 100)}),
       [](IRuntimeObject* o) { return RtCast<ShapeLine>(o)->GetSize().width; }, 0},
      {"elbow snaps up", 4, 0, 0,
       Then({Put(&ShapeElbow::PutSnapToAxis, false), Put(&ShapeElbow::PutAngle, 60),
             Put(&ShapeElbow::PutSnapToAxis, true)}),
       Get(&ShapeElbow::GetAngle), 90},
      {"elbow snaps down", 4, 0, 0,
       Then({Put(&ShapeElbow::PutSnapToAxis, false), Put(&ShapeElbow::PutAngle, 45),
             Put(&ShapeElbow::PutSnapToAxis, true)}),
       Get(&ShapeElbow::GetAngle), 0},
      {"bend past the maximum", 4, 0, 0, Put(&ShapeElbow::PutBendPosition, 5),
       Get(&ShapeElbow::GetBendPosition), 3},
      {"bend below the minimum", 4, 0, 0, Put(&ShapeElbow::PutBendPosition, -4),
       Get(&ShapeElbow::GetBendPosition), -2},
      {"arc sweep floor", 2, 0, 0, Put(&ShapeArc::PutSweepAngle, 10), Get(&ShapeArc::GetSweepAngle), 15},
  });
  CShapeTestPage page;
  auto line = page.Make<ShapeLine>(1);
  // A new line has no heads, and the getters say so with null, so callers must test the result
  // before they use it.
  EXPECT_FALSE(line->GetStartHead());
  EXPECT_FALSE(line->GetEndHead());
  // Heads are made and removed through this one call, which states both ends at once. Passing
  // false for the other end is what keeps it empty here.
  line->SetArrowHeads(true, false);
  auto head = line->GetStartHead();
  ASSERT_TRUE(head);
  EXPECT_FALSE(line->GetEndHead());
  EXPECT_EQ(head->GetStyle(), 1);
  EXPECT_EQ(head->GetWidth(), 3);
  EXPECT_EQ(head->GetLength(), 3);
  // Styles just outside the range are ignored and the old style stays. Width and length behave
  // differently: 50 becomes 32 and 0.5 becomes 1.
  for (int32_t style : {0, 8}) {
    head->PutStyle(style);
    EXPECT_EQ(head->GetStyle(), 1);
  }
  head->PutWidth(50);
  EXPECT_EQ(head->GetWidth(), 32);
  head->PutLength(0.5);
  EXPECT_EQ(head->GetLength(), 1);
  // The width is moved away from the default of 3, so that the next call can be seen to keep the
  // existing head instead of making a new one.
  head->PutWidth(10);
  line->SetArrowHeads(true, true);
  EXPECT_EQ(line->GetStartHead()->GetWidth(), 10);  // an existing head keeps its values
  ASSERT_TRUE(line->GetEndHead());
  // The curve ignores moves below a thousandth.
  auto curve = page.Make<ShapeCurve>(3);
  const Graphics::tq_point before = curve->GetControlPoint();
  // The step of 0.0004 lies under the threshold, so the point must read back exactly as before,
  // and an exact comparison is right here.
  curve->PutControlPoint({before.x + 0.0004, before.y});
  EXPECT_EQ(curve->GetControlPoint().x, before.x);
  // The second control point gets a large move, which has to go through: the threshold filters
  // tiny changes and does not block the setter.
  curve->PutControlPoint2({11, 12});
  EXPECT_EQ(curve->GetControlPoint2().x, 11);
}

// Removing a head frees it: its old wrapper raises ErrorInvalidUse, the line's own wrapper goes
// on, and a new head has the defaults.
TEST(ShapeLifetime, RemovedArrowHeadsRaiseInvalidUse) {
  CShapeTestPage page;
  // Lines and elbows both have arrow heads, so the same steps run for codes 1 and 4.
  for (int32_t code : {1, 4}) {
    SCOPED_TRACE(code);
    Content::Impl::ObjectPtr object = page.Wrap(page.MakeEngine(code));
    auto line = RtAs<ShapeLine>(object);
    auto elbow = RtAs<ShapeElbow>(object);
    // The object is cast to both classes above, and the two helpers use the line when that cast
    // succeeded and the elbow otherwise. This keeps the steps below free of the difference.
    auto set = [&](bool s, bool e) { line ? line->SetArrowHeads(s, e) : elbow->SetArrowHeads(s, e); };
    auto end = [&] { return line ? line->GetEndHead() : elbow->GetEndHead(); };
    set(false, true);
    // Holding this reference keeps the wrapper alive, but not the engine's head behind it, which
    // is what the checks after the removal depend on.
    CRuntimePtr<ArrowHead> old = end();
    ASSERT_TRUE(old);
    // The width 20 marks this head. Reading 3 from the next one at the end shows that it was newly
    // made and did not take over the values of the removed head.
    old->PutWidth(20);
    set(false, false);
    EXPECT_EQ(ResultOf([&] { old->GetWidth(); }), Boundary(ErrorInvalidUse));
    // The line itself is still usable after the removal and reports the missing head as null. The
    // error belongs to the old head's wrapper alone.
    EXPECT_FALSE(end());
    set(false, true);
    EXPECT_EQ(end()->GetWidth(), 3);
  }
}

}  // namespace
}  // namespace TQ::UWP::Testing
