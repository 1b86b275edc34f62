// The family setters' clamps, corrections and limits, and what their keys keep when written and
// read back.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/shapes/arrow_head.h"
#include "engine/content/shapes/bent_arrow.h"
#include "engine/content/shapes/block_arrows.h"
#include "engine/content/shapes/frame_shapes.h"
#include "engine/content/shapes/hollow_shapes.h"
#include "engine/content/shapes/round_shapes.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/solid_shapes.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "tests/content/shapes/shape_test_support.h"

namespace TQ::Testing {
namespace {

using namespace Content;

// Sets figure parameters through the family interfaces and compares what the getters return,
// including the neighbouring parameters that a setter corrects. Make loads a figure from a block
// without parameter keys, so starting values are those of such a block and can differ from a newly
// made figure's; it returns null if the shape is not of family I. For stored values the tests call
// UpdateGroup to write the keys, change the raw properties and call LoadData. Steps within a test
// build on the state left by earlier ones, so moving one changes later expectations.
template <class I>
I* Make(CShapePage& page, int32_t code, double w = 100, double h = 100) {
  IShapeObject* shape = page.Make({code, w, h, 0, 1, {}});
  return dynamic_cast<I*>(shape);
}

TEST(FigureSetters, LineKeepsItsVectorAndAngleTogether) {
  CShapePage page;
  auto* line = Make<IShapeLine>(page, ShapeLine, 100, 0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetLength(), 100);
  // A length of 2 is raised to the minimum of 6, and the direction stays as it was.
  line->SetLength(2);
  EXPECT_EQ(line->GetLength(), 6);
  EXPECT_EQ(line->GetAngle(), 0);
  line->SetLength(100);
  // 450 is reduced to 90, which turns the vector (100, 0) to (0, 100). The cosine of 90 degrees is
  // not exactly 0 in doubles, hence the tolerance on the size.
  line->SetAngle(450);
  EXPECT_EQ(line->GetAngle(), 90);
  EXPECT_NEAR(line->GetSize().width, 0, 1e-9);
  EXPECT_NEAR(line->GetSize().height, 100, 1e-9);
  // The width 1 is raised to 3 and the height 2 is kept. The angle comes from the corrected
  // vector: atan2(2, 3) is about 33.7 degrees, where the requested size would give about 63.4.
  line->SetSize({1, 2});
  EXPECT_EQ(line->GetSize().width, 3);
  EXPECT_EQ(line->GetSize().height, 2);
  EXPECT_NEAR(line->GetAngle(), std::atan2(2, 3) * 180 / M_PI, 1e-9);
  // The minimum works on the magnitude and the sign is put back, so a line running to the left
  // keeps its direction.
  line->SetSize({-1, 2});
  EXPECT_EQ(line->GetSize().width, -3);
  // New heads start from the defaults; removing one removes its keys.
  line->SetArrowHeads(true, true);
  ASSERT_NE(line->GetStartArrow(), nullptr);
  EXPECT_EQ(line->GetStartArrow()->GetWidth(), 3);
  line->UpdateGroup();
  // The pointer is taken once and read again after a later UpdateGroup, so the update has to write
  // into the same property object.
  PDF::IRawProps* props = line->GetGroup()->GetMarkInfo()->GetPropertiesRaw();
  EXPECT_EQ(props->GetNumber(u"EH"), 1);
  line->SetArrowHeads(false, true);
  // The block is compared after UpdateGroup, which has to remove the keys of the dropped head and
  // not merely stop writing them.
  line->UpdateGroup();
  EXPECT_EQ(props->GetKind(u"SH"), PDF::RawPropNone);
  EXPECT_EQ(props->GetKind(u"SW"), PDF::RawPropNone);
}

TEST(FigureSetters, ElbowBendAngleAndAxis) {
  CShapePage page;
  auto* elbow = Make<IShapeElbow>(page, ShapeElbow);
  ASSERT_NE(elbow, nullptr);
  elbow->SetBend(5);
  EXPECT_EQ(elbow->GetBend(), 3);
  // Free angles need the alignment switched off first. Switching it on again turns the elbow to
  // the nearer axis: 60 becomes 90, and 30 becomes 0.
  elbow->SetAxisAligned(false);
  elbow->SetAngle(60);
  EXPECT_EQ(elbow->GetAngle(), 60);
  elbow->SetAxisAligned(true);
  EXPECT_EQ(elbow->GetAngle(), 90);
  elbow->SetAxisAligned(false);
  elbow->SetAngle(30);
  elbow->SetAxisAligned(true);
  EXPECT_EQ(elbow->GetAngle(), 0);
  elbow->SetAxisAligned(false);
  // Even without alignment the angle stays between 0 and 90: 200 is the same direction as -160 and
  // ends at 0, while 120 is cut to 90.
  elbow->SetAngle(200);
  EXPECT_EQ(elbow->GetAngle(), 0);
  elbow->SetAngle(120);
  EXPECT_EQ(elbow->GetAngle(), 90);
  // Elbows may run backwards; their minimum keeps the sign.
  elbow->SetSize({-2, 1});
  EXPECT_EQ(elbow->GetSize().width, -6);
  EXPECT_EQ(elbow->GetSize().height, 3);
}

TEST(FigureSetters, RectangleCornerStylesAndSizes) {
  CShapePage page;
  auto* rect = Make<IShapeRect>(page, ShapeRect);
  ASSERT_NE(rect, nullptr);
  rect->SetCornerSize(20);
  EXPECT_EQ(rect->GetCornerSize(), 0) << "no corner size while the style is 0";
  struct Case {
    uint32_t style;
    double size, size2;
  };
  // Each row works on the state the row before it left. Style 9 starts both sizes at 10, style 0
  // clears them, and style 7 starts only the first again. Style 11 is not accepted, so style 1 and
  // its size remain.
  const Case steps[] = {{9, 10, 10}, {0, 0, 0}, {7, 10, 0}, {1, 10, 0}, {11, 10, 0}};
  for (const Case& c : steps) {
    SCOPED_TRACE(c.style);
    rect->SetCornerStyle(c.style);
    EXPECT_EQ(rect->GetCornerStyle(), c.style == 11 ? 1u : c.style);
    EXPECT_EQ(rect->GetCornerSize(), c.size);
    EXPECT_EQ(rect->GetCornerSize2(), c.size2);
  }
  // A negative size is not turned into 0; the getter still gives the 10 of the last style step.
  rect->SetCornerSize(-4);
  EXPECT_EQ(rect->GetCornerSize(), 10);
  // A size of 1 or less is not saved and reads back as 0.
  rect->SetCornerStyle(8);
  rect->SetCornerSize(0.5);
  rect->SetCornerSize2(12);
  // P0 holds the first size and P1 the second. The first is left out and the second is written, so
  // a missing P0 must not keep the loader from reading P1.
  rect->UpdateGroup();
  PDF::IRawProps* props = rect->GetGroup()->GetMarkInfo()->GetPropertiesRaw();
  EXPECT_EQ(props->GetKind(u"P0"), PDF::RawPropNone);
  EXPECT_EQ(props->GetNumber(u"P1"), 12);
  GetShapeEx(rect)->LoadData();
  EXPECT_EQ(rect->GetCornerStyle(), 8u);
  EXPECT_EQ(rect->GetCornerSize(), 0);
  EXPECT_EQ(rect->GetCornerSize2(), 12);
  // A style that is no number, or beyond 32 bits, reads as 0.
  for (double stored : {1e12, -1.0, std::nan("")}) {
    // Converting any of these three to an unsigned 32-bit integer is undefined, so the loader has
    // to check the number before it converts it.
    props->SetNumber(u"Cr", stored);
    GetShapeEx(rect)->LoadData();
    EXPECT_EQ(rect->GetCornerStyle(), 0u) << stored;
  }
}

TEST(FigureSetters, TrianglePolygonsAndTheirLimits) {
  CShapePage page;
  auto* triangle = Make<IShapeTriangle>(page, ShapeTriangle);
  triangle->SetApex(5);
  EXPECT_EQ(triangle->GetApex(), 1);

  auto* trapezoid = Make<IShapeTrapezoid>(page, ShapeTrapezoid);
  // Loaded from a block without "P2": not symmetric.
  EXPECT_FALSE(trapezoid->GetSymmetric());
  // While symmetric, the left ratio follows the right one and its own setter does nothing, so the
  // 0.9 below is dropped.
  trapezoid->SetSymmetric(true);
  trapezoid->SetTopLeftRatio(0.9);
  EXPECT_EQ(trapezoid->GetTopLeftRatio(), 0.5) << "ignored while symmetric";
  trapezoid->SetSymmetric(false);
  trapezoid->SetTopRightRatio(0.2);
  trapezoid->SetTopLeftRatio(0.7);
  // Going back to symmetric copies right to left: with 0.2 on the right and 0.7 on the left both
  // end at 0.2, not at 0.7 or a mean.
  trapezoid->SetSymmetric(true);
  EXPECT_EQ(trapezoid->GetTopLeftRatio(), 0.2);
  EXPECT_EQ(trapezoid->GetTopRightRatio(), 0.2);

  auto* octagon = Make<IShapeOctagon>(page, ShapeOctagon, 200, 100);
  // The lowest ratio is 1 - height / width. At 200 x 100 that is 0.5, so 0.2 is raised. The square
  // box allows less and leaves 0.5 alone, and 400 x 100 raises it to 1 - 100 / 400 = 0.75.
  octagon->SetTopEdgeRatio(0.2);
  EXPECT_EQ(octagon->GetTopEdgeRatio(), 0.5);
  octagon->SetSize({100, 100});
  EXPECT_EQ(octagon->GetTopEdgeRatio(), 0.5);
  octagon->SetSize({400, 100});
  EXPECT_EQ(octagon->GetTopEdgeRatio(), 0.75);

  auto* parallelogram = Make<IShapeParallelogram>(page, ShapeParallelogram);
  EXPECT_EQ(parallelogram->GetSlant(), -0.5);
  parallelogram->SetSlant(-3);
  EXPECT_EQ(parallelogram->GetSlant(), -1);
}

TEST(FigureSetters, ArcAndCurve) {
  CShapePage page;
  auto* arc = Make<IShapeArc>(page, ShapeArc);
  // The setter clamps the sweep to 345 and does not reduce it, which would give 40. The start
  // angle below is reduced: -90 + 360 = 270.
  arc->SetSweepAngle(400);
  EXPECT_EQ(arc->GetSweepAngle(), 345);
  arc->SetStartAngle(-90);
  EXPECT_EQ(arc->GetStartAngle(), 270);

  auto* curve = Make<IShapeCurve>(page, ShapeCurve);
  // Without stored control points the curve's are the middles of its top and bottom edges.
  EXPECT_EQ(curve->GetControlPoint1().x, 50);
  EXPECT_EQ(curve->GetControlPoint2().y, 100);
  // The two sides have different minimums: the width 2 grows to 6, while the height 3 is accepted
  // as it is.
  curve->SetSize({2, 3});
  EXPECT_EQ(curve->GetSize().width, 6);
  EXPECT_EQ(curve->GetSize().height, 3);
  // A curve has no angle of its own, so the call leaves 0.
  curve->SetAngle(45);
  EXPECT_EQ(curve->GetAngle(), 0);
  // Control points are not held inside the box: at a size of 6 x 3 the point (7, -8) lies outside
  // and still has to survive writing and reading.
  curve->SetControlPoint1({7, -8});
  curve->UpdateGroup();
  GetShapeEx(curve)->LoadData();
  EXPECT_EQ(curve->GetControlPoint1().x, 7);
  EXPECT_EQ(curve->GetControlPoint1().y, -8);
}

TEST(FigureSetters, FramesAndCrossesKeepTheirPairsInRange) {
  CShapePage page;
  auto* half = Make<IShapeHalfFrame>(page, ShapeHalfFrame);
  ASSERT_NE(half, nullptr);
  half->SetInnerY(0.3);
  EXPECT_EQ(half->GetInnerY(), 0.3) << "the range ends at -inner x = 0.5";
  // Inner y may go up to -inner x. With inner y at -0.5, an inner x of 0.8 moves that limit to
  // -0.8 and pulls inner y down with it.
  half->SetInnerY(-0.5);
  half->SetInnerX(0.8);
  EXPECT_EQ(half->GetInnerX(), 0.8);
  EXPECT_EQ(half->GetInnerY(), -0.8);
  // Lowering inner x to 0.2 only widens the range of inner y, whose limit is now -0.2; the 0.3 set
  // next is cut to that.
  half->SetInnerX(0.2);
  half->SetInnerY(0.3);
  EXPECT_EQ(half->GetInnerY(), -0.2);

  auto* l = Make<IShapeLFigure>(page, ShapeLFigure);
  // The L figure has no such link: each value is clamped to the range -1 to 1 by itself.
  l->SetInnerX(-7);
  l->SetInnerY(7);
  EXPECT_EQ(l->GetInnerX(), -1);
  EXPECT_EQ(l->GetInnerY(), 1);

  // Both figures share the limit 1 - height / width, not below 0. It is 0.5 at 200 x 100 and 0.75
  // at 400 x 100. At 100 x 200 it is 0, so the 0.75 is kept and a ratio of 0 is accepted.
  for (int32_t code : {ShapeCross, ShapePlaque}) {
    SCOPED_TRACE(code);
    IShapeObject* shape = page.Make({code, 200, 100, 0, 1, {}});
    // The two interfaces declare the ratio separately, so the lambdas choose the interface by code
    // and let the steps be written once.
    auto ratio = [&] {
      return code == ShapeCross ? dynamic_cast<IShapeCross*>(shape)->GetTopEdgeRatio()
                                : dynamic_cast<IShapePlaque*>(shape)->GetTopEdgeRatio();
    };
    auto set = [&](double v) {
      code == ShapeCross ? dynamic_cast<IShapeCross*>(shape)->SetTopEdgeRatio(v)
                         : dynamic_cast<IShapePlaque*>(shape)->SetTopEdgeRatio(v);
    };
    set(0.2);
    EXPECT_EQ(ratio(), 0.5);
    shape->SetSize({400, 100});
    EXPECT_EQ(ratio(), 0.75);
    shape->SetSize({100, 200});
    EXPECT_EQ(ratio(), 0.75);
    set(0);
    EXPECT_EQ(ratio(), 0);
    // A stored ratio below the stored box's lowest is raised on loading.
    shape->SetSize({400, 100});
    shape->UpdateGroup();
    // The raw write bypasses SetTopEdgeRatio, so only the loader can raise 0.1 to the 0.75 of the
    // 400 x 100 box.
    shape->GetGroup()->GetMarkInfo()->GetPropertiesRaw()->SetNumber(u"P0", 0.1);
    GetShapeEx(shape)->LoadData();
    EXPECT_EQ(ratio(), 0.75);
  }
}

TEST(FigureSetters, RoundShapesReduceAndClampTheirAngles) {
  CShapePage page;
  auto* pie = Make<IShapePartialCircle>(page, ShapePartialCircle);
  ASSERT_NE(pie, nullptr);
  pie->SetSweepAngle(400);
  EXPECT_EQ(pie->GetSweepAngle(), 345);
  pie->SetStartAngle(-90);
  EXPECT_EQ(pie->GetStartAngle(), 270);
  // The start has to be 0 before the next call: 360.0005 reduces to 0.0005, which is close enough
  // to the held 0 to count as no change. From 270 it would be a new value.
  pie->SetStartAngle(0);
  pie->SetStartAngle(360.0005);
  EXPECT_EQ(pie->GetStartAngle(), 0) << "within 0.001 of the start after reducing";
  // A stored sweep is reduced before the clamp: 400 reads as 40.
  pie->UpdateGroup();
  PDF::IRawProps* props = pie->GetGroup()->GetMarkInfo()->GetPropertiesRaw();
  // The same 400 that the setter turned into 345 goes in through the block here, which shows that
  // the loader and the setter treat a sweep differently.
  props->SetNumber(u"P1", 400);
  GetShapeEx(pie)->LoadData();
  EXPECT_EQ(pie->GetSweepAngle(), 40);

  auto* drop = Make<IShapeTearDrop>(page, ShapeTearDrop);
  EXPECT_FALSE(drop->GetStraightTip()) << "a block without P1 reads as no straight tip";
  drop->SetTipDistance(-1);
  EXPECT_EQ(drop->GetTipDistance(), 0);
  drop->SetTipDistance(9);
  EXPECT_EQ(drop->GetTipDistance(), 2);

  auto* arc = Make<IShapeBlockArc>(page, ShapeBlockArc);
  EXPECT_EQ(arc->GetStartAngle(), 270);
  EXPECT_EQ(arc->GetSweepAngle(), 90);
  // The hole size is compared exactly.
  arc->SetHoleSize(0.5004);
  EXPECT_EQ(arc->GetHoleSize(), 0.5004);
  arc->SetHoleSize(3);
  EXPECT_EQ(arc->GetHoleSize(), 1);
}

TEST(FigureSetters, NewTearDropHasAStraightTip) {
  CShapePage page;
  // The group is made without the page helper, because MakeShape gives a figure its defaults while
  // the helper loads from a block. A block without P1 reads as no straight tip, so the default
  // only shows this way.
  auto* group =
      static_cast<CRichGroup*>(page.Content()->GetRootCollection()->CreateObject(0, RichObjectGroup));
  ASSERT_TRUE(group->MakeShape(ShapeTearDrop));
  auto* drop = dynamic_cast<IShapeTearDrop*>(group->GetShapeObject());
  ASSERT_NE(drop, nullptr);
  EXPECT_TRUE(drop->GetStraightTip());
  EXPECT_EQ(drop->GetTipDistance(), 1);
}

TEST(FigureSetters, CubeDepthFollowsTheBox) {
  CShapePage page;
  auto* cube = Make<IShapeCube>(page, ShapeCube, 50, 100);
  ASSERT_NE(cube, nullptr);
  // At 50 x 100 the largest depth is 0, so 0.5 is cut to 0. The 100 x 100 box comes before the 0.8
  // so that the later return to 50 x 100 has a depth to lower.
  cube->SetDepth(0.5);
  EXPECT_EQ(cube->GetDepth(), 0);
  cube->SetSize({100, 100});
  cube->SetDepth(0.8);
  cube->SetSize({50, 100});
  EXPECT_EQ(cube->GetDepth(), 0);
  auto* cylinder = Make<IShapeCylinder>(page, ShapeCylinder);
  cylinder->SetDepth(-4);
  EXPECT_EQ(cylinder->GetDepth(), -1);
}

// The faces of the solids outline like their first child after every rebuild and keep their own
// fill; a group that lost a face child gets it back on loading.
TEST(FigureSetters, LaterFacesTakeTheFirstChildsPenAndStroke) {
  CShapePage page;
  for (int32_t code : {ShapeCube, ShapeCylinder}) {
    SCOPED_TRACE(code);
    IShapeObject* shape = page.Make({code, 100, 100, 0, 2, {}});
    ASSERT_NE(shape, nullptr);
    IRichCollectionEx* children = shape->GetGroup()->GetChildren();
    // A cube is drawn as three child vectors and a cylinder as two, the first of which sets the
    // outline for the rest.
    const uint32_t faces = code == ShapeCube ? 3 : 2;
    ASSERT_EQ(children->GetCount(), faces);
    auto* first = static_cast<IRichVectorEx*>(children->GetAt(0));
    auto* last = static_cast<IRichVectorEx*>(children->GetAt(faces - 1));
    IRichContentEx* content = page.Content();
    // Pen and stroke go on the first child only and the fill on the last only, so the checks can
    // tell what UpdateGroup hands on from what it must leave alone.
    first->SetPen(content->CreatePen(3.5));
    first->SetStrokeBrush(content->CreateSolidBrush(ColorRecord{}));
    IBrush* fill = content->CreateSolidBrush(ColorRecord{});
    last->SetFillBrush(fill);
    shape->UpdateGroup();
    // The loop starts at 1 because child 0 is the source. The comparison is for the same pen and
    // brush, not for equal looks.
    for (uint32_t i = 1; i < faces; ++i) {
      auto* face = static_cast<IRichVectorEx*>(children->GetAt(i));
      EXPECT_EQ(face->GetPen(), first->GetPen()) << i;
      EXPECT_EQ(face->GetStrokeBrush(), first->GetStrokeBrush()) << i;
    }
    EXPECT_EQ(last->GetFillBrush(), fill);
    // A stored group with its first face child only.
    auto* lost = static_cast<IRichGroupEx*>(content->GetRootCollection()->CreateObject(0, RichObjectGroup));
    lost->GetChildren()->CreateObjectAt(0, RichObjectVector);
    lost->SetMarkTag(u"tqshape");
    lost->GetMarkInfo()->ResetProperties(false, false);
    PDF::IRawProps* keys = lost->GetMarkInfo()->GetPropertiesRaw();
    keys->SetNumber(u"T", code);
    keys->SetNumber(u"Ox", 0);
    keys->SetNumber(u"Oy", 0);
    keys->SetNumber(u"Sw", 100);
    keys->SetNumber(u"Sh", 100);
    // The group was never given a shape, so this first request loads one from the keys. They must
    // all be written before it.
    IShapeObject* loaded = lost->GetShapeObject();
    ASSERT_NE(loaded, nullptr);
    // Loading alone brings the missing faces back; the UpdateGroup that follows gives them their
    // outline.
    EXPECT_EQ(lost->GetChildren()->GetCount(), faces);
    loaded->UpdateGroup();
    EXPECT_EQ(ReadChildren(lost)[faces - 1].size(), 1u) << "the new child is drawn";
  }
}

TEST(FigureSetters, BlockArrowsCorrectTheirOtherParameters) {
  CShapePage page;
  auto* block = Make<IShapeBlockArrow>(page, ShapeBlockArrow);
  ASSERT_NE(block, nullptr);
  block->SetHeadLength(1.5);
  // Switching on the second head brings 1.5 down to 0.5, while setting 1.5 afterwards is merely
  // clamped to the limit 1 for two heads.
  block->SetDoubleHeaded(true);
  EXPECT_EQ(block->GetHeadLength(), 0.5);
  block->SetHeadLength(1.5);
  EXPECT_EQ(block->GetHeadLength(), 1);

  // One call and the three parameters expected after it. All three are checked each time, because
  // a setter may correct the other two.
  struct Step {
    const char* what;
    std::function<void(IShapeHeadedArrow*)> set;
    double width, length, shaft;
  };
  // The steps of one run act on the same arrow, so each starts from the corrected values of the
  // step before. The limits are computed by subtraction, hence the small tolerance.
  auto run = [&](int32_t code, double w, double h, const std::vector<Step>& steps) {
    auto* arrow = dynamic_cast<IShapeHeadedArrow*>(page.Make({code, w, h, 0, 1, {}}));
    ASSERT_NE(arrow, nullptr);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      step.set(arrow);
      EXPECT_NEAR(arrow->GetHeadWidth(), step.width, 1e-12);
      EXPECT_NEAR(arrow->GetHeadLength(), step.length, 1e-12);
      EXPECT_NEAR(arrow->GetShaftWidth(), step.shaft, 1e-12);
    }
  };
  // Left-right-up arrow of 200 x 100 (proportion 0.5), loaded from a block without keys: the
  // head width 0.9 became 0.5 after the shaft came down to 0.45.
  run(ShapeLeftRightUpArrow, 200, 100,
      {{"loaded", [](IShapeHeadedArrow*) {}, 0.5, 0.45, 0.45},
       {"head length 0.7", [](IShapeHeadedArrow* a) { a->SetHeadLength(0.7); }, 0.5, 0.45, 0.45}});
  // With the head length at 0.8 the shaft may be no wider than 0.38, so it comes down in the first
  // step, and the 0.9 of the second is cut to the same value.
  run(ShapeLeftRightUpArrow, 100, 100,
      {{"head length 0.8", [](IShapeHeadedArrow* a) { a->SetHeadLength(0.8); }, 0.9, 0.8, 0.38},
       {"shaft beyond the room the heads leave", [](IShapeHeadedArrow* a) { a->SetShaftWidth(0.9); }, 0.9,
        0.8, 0.38},
       {"wider box",
        [](IShapeHeadedArrow* a) {
          // 100 x 50 has the proportion 0.5 of the run above, so the head falls to the same 0.5
          // and 0.45. The shaft of 0.38 is already narrower than the 0.45 reached there and stays.
          a->SetSize({100, 50});
        },
        0.5, 0.45, 0.38}});
  // In a square box the head width and head length share the side: a width of 0.8 leaves 1 - 0.8 =
  // 0.2 for the length.
  run(ShapeQuadArrow, 100, 100,
      {{"head width 0.8", [](IShapeHeadedArrow* a) { a->SetHeadWidth(0.8); }, 0.8, 0.2, 0.2},
       {"shaft 0.5 under a wider head", [](IShapeHeadedArrow* a) { a->SetShaftWidth(0.5); }, 0.8, 0.2, 0.5},
       {"flat box",
        [](IShapeHeadedArrow* a) {
          // 20 / 400 = 0.05 becomes the limit for head width and head length. The shaft stays 0.05
          // under the head width, which leaves 0.
          a->SetSize({400, 20});
        },
        0.05, 0.05, 0}});
  // A fresh arrow is needed, because the head of 0.8 above was wide enough for this shaft. Here
  // the head width has to rise to 0.5 + 0.05 = 0.55.
  run(ShapeQuadArrow, 100, 100,
      {{"shaft 0.5", [](IShapeHeadedArrow* a) { a->SetShaftWidth(0.5); }, 0.55, 0.4, 0.5}});
}

TEST(FigureSetters, HollowRectangleCornersFollowTheirFlagAndBox) {
  CShapePage page;
  auto* rect = Make<IShapeHollowRect>(page, ShapeHollowRect);
  ASSERT_NE(rect, nullptr);
  rect->SetCornerRadius(20);
  EXPECT_EQ(rect->GetCornerRadius(), 0) << "no radius while the corners are square";
  rect->SetRounded(true);
  // The radius may be at most half the shorter side: 80 becomes 50 in the 100 x 100 box, and the
  // 40 set next becomes 30 once the box is 60 x 60.
  rect->SetCornerRadius(80);
  EXPECT_EQ(rect->GetCornerRadius(), 50);
  rect->SetCornerRadius(40);
  rect->SetSize({60, 60});
  EXPECT_EQ(rect->GetCornerRadius(), 30);
  rect->SetRounded(false);
  EXPECT_EQ(rect->GetCornerRadius(), 0);
  rect->SetHoleSize(0.5004);
  EXPECT_EQ(rect->GetHoleSize(), 0.5004) << "compared exactly";
  // Stored values are taken as read; a radius beyond the coordinate limit reads as none.
  rect->UpdateGroup();
  PDF::IRawProps* props = rect->GetGroup()->GetMarkInfo()->GetPropertiesRaw();
  // The flag has to be stored as well, since the corners were made square above and a square
  // rectangle has no radius.
  props->SetBoolean(u"P0", true);
  // 45 is more than the 30 that the setter allows in this 60 x 60 box, so getting 45 back shows
  // that loading does not apply that limit.
  props->SetNumber(u"P1", 45);
  GetShapeEx(rect)->LoadData();
  EXPECT_TRUE(rect->GetRounded());
  EXPECT_EQ(rect->GetCornerRadius(), 45);
  props->SetNumber(u"P1", 1e30);
  GetShapeEx(rect)->LoadData();
  EXPECT_EQ(rect->GetCornerRadius(), 0);
}

TEST(FigureSetters, BentArrowCorrectionsAndItsStoredRadius) {
  CShapePage page;
  auto* arrow = Make<IShapeBentArrow>(page, ShapeBentArrow);
  ASSERT_NE(arrow, nullptr);
  arrow->SetCornerRadius(20);
  EXPECT_EQ(arrow->GetCornerRadius(), 0) << "no radius while the bends are square";
  arrow->SetRounded(true);
  // Half the side is 50 and the step from head to shaft takes 12.5 of it, so 80 is cut to 37.5.
  arrow->SetCornerRadius(80);
  EXPECT_EQ(arrow->GetCornerRadius(), 37.5) << "50 less the step from head to shaft";
  arrow->SetRounded(false);
  EXPECT_EQ(arrow->GetCornerRadius(), 0);
  // The head stays at least 0.05 wider than the shaft. A shaft of 0.95 lifts the head to 1, and a
  // head of 0.3 then pushes the shaft down to 0.25.
  arrow->SetShaftWidth(0.95);
  EXPECT_EQ(arrow->GetShaftWidth(), 0.95);
  EXPECT_EQ(arrow->GetHeadWidth(), 1);
  arrow->SetHeadWidth(0.3);
  EXPECT_NEAR(arrow->GetShaftWidth(), 0.25, 1e-12);
  // 20 / 200 = 0.1 limits both the width and the length of the head, and the shaft follows to 0.1
  // - 0.05 = 0.05.
  arrow->SetSize({200, 20});
  EXPECT_NEAR(arrow->GetHeadWidth(), 0.1, 1e-12);
  EXPECT_NEAR(arrow->GetHeadLength(), 0.1, 1e-12);
  EXPECT_NEAR(arrow->GetShaftWidth(), 0.05, 1e-12);

  // A stored radius is kept as read until a change of the proportions applies the limit; one
  // that is no number or beyond the coordinate limit reads as none.
  auto* loaded = Make<IShapeBentArrow>(page, ShapeBentArrow);
  loaded->UpdateGroup();
  PDF::IRawProps* props = loaded->GetGroup()->GetMarkInfo()->GetPropertiesRaw();
  props->SetBoolean(u"P3", true);
  props->SetNumber(u"P4", 500);
  GetShapeEx(loaded)->LoadData();
  EXPECT_EQ(loaded->GetCornerRadius(), 500);
  // Any change of the head width applies the radius limit, so the stored 500 comes down to 40
  // here, although the radius itself was not set.
  loaded->SetHeadWidth(0.8);
  EXPECT_EQ(loaded->GetCornerRadius(), 40);
  for (double stored : {1e30, -1e30, std::numeric_limits<double>::infinity()}) {
    // P3 is still true in the block, so the 0 read back comes from the check of the radius and not
    // from square bends.
    props->SetNumber(u"P4", stored);
    GetShapeEx(loaded)->LoadData();
    EXPECT_EQ(loaded->GetCornerRadius(), 0) << stored;
  }
}

// Run under the leak checker: a description longer than any short-string buffer is freed with
// the content that holds the shape.
TEST(FigureSetters, ShapesReleaseTheirDescriptionWithTheirContent) {
  // The release happens when the page goes out of scope at the end of the test; the body itself
  // only checks the text.
  CShapePage page;
  for (int32_t code : {ShapeLine, ShapeRect, ShapeCurve}) {
    IShapeObject* shape = page.Make({code, 100, 60, 0, 1, {}});
    shape->SetDescription(u"a description well beyond any short-string buffer");
    shape->UpdateGroup();
    // Loading runs on a shape that already holds the text, so a string lost while it is replaced
    // would also show up as a leak.
    GetShapeEx(shape)->LoadData();
    EXPECT_EQ(shape->GetDescription()->GetView(), u"a description well beyond any short-string buffer");
  }
}

}  // namespace
}  // namespace TQ::Testing
