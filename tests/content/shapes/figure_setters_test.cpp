// The family setters' clamps, corrections and limits, and what their keys keep when written and
// read back.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/arrow_head.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "tests/content/shapes/shape_test_support.h"

namespace TQ::Testing {
namespace {

using namespace Content;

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
  line->SetLength(2);
  EXPECT_EQ(line->GetLength(), 6);
  EXPECT_EQ(line->GetAngle(), 0);
  line->SetLength(100);
  line->SetAngle(450);
  EXPECT_EQ(line->GetAngle(), 90);
  EXPECT_NEAR(line->GetSize().width, 0, 1e-9);
  EXPECT_NEAR(line->GetSize().height, 100, 1e-9);
  line->SetSize({1, 2});
  EXPECT_EQ(line->GetSize().width, 3);
  EXPECT_EQ(line->GetSize().height, 2);
  EXPECT_NEAR(line->GetAngle(), std::atan2(2, 3) * 180 / M_PI, 1e-9);
  line->SetSize({-1, 2});
  EXPECT_EQ(line->GetSize().width, -3);
  // New heads start from the defaults; removing one removes its keys.
  line->SetArrowHeads(true, true);
  ASSERT_NE(line->GetStartArrow(), nullptr);
  EXPECT_EQ(line->GetStartArrow()->GetWidth(), 3);
  line->UpdateGroup();
  PDF::IRawProps* props = line->GetGroup()->GetMarkInfo()->GetPropertiesRaw();
  EXPECT_EQ(props->GetNumber(u"EH"), 1);
  line->SetArrowHeads(false, true);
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
  const Case steps[] = {{9, 10, 10}, {0, 0, 0}, {7, 10, 0}, {1, 10, 0}, {11, 10, 0}};
  for (const Case& c : steps) {
    SCOPED_TRACE(c.style);
    rect->SetCornerStyle(c.style);
    EXPECT_EQ(rect->GetCornerStyle(), c.style == 11 ? 1u : c.style);
    EXPECT_EQ(rect->GetCornerSize(), c.size);
    EXPECT_EQ(rect->GetCornerSize2(), c.size2);
  }
  rect->SetCornerSize(-4);
  EXPECT_EQ(rect->GetCornerSize(), 10);
  // A size of 1 or less is not saved and reads back as 0.
  rect->SetCornerStyle(8);
  rect->SetCornerSize(0.5);
  rect->SetCornerSize2(12);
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
  trapezoid->SetSymmetric(true);
  trapezoid->SetTopLeftRatio(0.9);
  EXPECT_EQ(trapezoid->GetTopLeftRatio(), 0.5) << "ignored while symmetric";
  trapezoid->SetSymmetric(false);
  trapezoid->SetTopRightRatio(0.2);
  trapezoid->SetTopLeftRatio(0.7);
  trapezoid->SetSymmetric(true);
  EXPECT_EQ(trapezoid->GetTopLeftRatio(), 0.2);
  EXPECT_EQ(trapezoid->GetTopRightRatio(), 0.2);

  auto* octagon = Make<IShapeOctagon>(page, ShapeOctagon, 200, 100);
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
  arc->SetSweepAngle(400);
  EXPECT_EQ(arc->GetSweepAngle(), 345);
  arc->SetStartAngle(-90);
  EXPECT_EQ(arc->GetStartAngle(), 270);

  auto* curve = Make<IShapeCurve>(page, ShapeCurve);
  // Without stored control points the curve's are the middles of its top and bottom edges.
  EXPECT_EQ(curve->GetControlPoint1().x, 50);
  EXPECT_EQ(curve->GetControlPoint2().y, 100);
  curve->SetSize({2, 3});
  EXPECT_EQ(curve->GetSize().width, 6);
  EXPECT_EQ(curve->GetSize().height, 3);
  curve->SetAngle(45);
  EXPECT_EQ(curve->GetAngle(), 0);
  curve->SetControlPoint1({7, -8});
  curve->UpdateGroup();
  GetShapeEx(curve)->LoadData();
  EXPECT_EQ(curve->GetControlPoint1().x, 7);
  EXPECT_EQ(curve->GetControlPoint1().y, -8);
}

// Run under the leak checker: a description longer than any short-string buffer is freed with
// the content that holds the shape.
TEST(FigureSetters, ShapesReleaseTheirDescriptionWithTheirContent) {
  CShapePage page;
  for (int32_t code : {ShapeLine, ShapeRect, ShapeCurve}) {
    IShapeObject* shape = page.Make({code, 100, 60, 0, 1, {}});
    shape->SetDescription(u"a description well beyond any short-string buffer");
    shape->UpdateGroup();
    GetShapeEx(shape)->LoadData();
    EXPECT_EQ(shape->GetDescription()->GetView(), u"a description well beyond any short-string buffer");
  }
}

}  // namespace
}  // namespace TQ::Testing
