// The block arrows (pentagon arrow, chevron, notched and striped arrow) and the arrow callouts:
// the outlines of new shapes, the setters' ranges and corrections to the last bit, the adjustment
// handles where they sit and what dragging them sets, and the chevron whose band is one unit wide.

#include "engine/content/shapes/arrow_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/brush.h"
#include "engine/content/shapes/arrow_callout_shapes.h"
#include "engine/content/shapes/curved_arrow_shape.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/uturn_arrow_shape.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/viewer/tools/tracker_style.h"
#include "tests/content/shapes/shape_test_support.h"

namespace TQ::Testing {
namespace {

using namespace Content;

// The corners of the first figure of the first child: its start and the ends of its lines
// (the figure closes by its flag).
std::vector<tq_point> Corners(IShapeObject* shape) {
  std::vector<tq_point> points;
  const std::vector<ShapeChild> children = ReadChildren(shape->GetGroup());
  if (children.empty() || children[0].empty()) return points;
  points.push_back(children[0][0].start);
  for (const ShapeSegment& s : children[0][0].segments) points.push_back({s.values[0], s.values[1]});
  return points;
}

TEST(ArrowShapes, NewShapesHaveTheirOutlines) {
  struct Case {
    ShapeCase shape;
    std::vector<tq_point> points;
  };
  const Case cases[] = {
      {{ShapePentagon, 100, 100, 0, 0, {}}, {{-50, 50}, {-50, -50}, {25, -50}, {50, 0}, {25, 50}}},
      {{ShapeChevron, 100, 100, 0, 0, {}}, {{-50, -50}, {-25, -50}, {50, 0}, {-25, 50}, {-50, 50}, {25, 0}}},
      // The band one unit wide: the notch's tip at x = 49.
      {{ShapeChevron, 100, 100, 0, 0, {{"P0", -1}}},
       {{-50, -50}, {-49, -50}, {50, 0}, {-49, 50}, {-50, 50}, {49, 0}}},
      {{ShapeNotchedArrow, 100, 100, 0, 0, {}},
       {{25, -50}, {50, 0}, {25, 50}, {25, 15}, {-50, 15}, {-20, 0}, {-50, -15}, {25, -15}}},
      {{ShapeNotchedArrow, 100, 100, 0, 0, {{"SL", 2}, {"P0", 0}}}, {{-50, -50}, {50, 0}, {-50, 50}}},
      {{ShapeNotchedArrow, 100, 100, 0, 0, {{"SL", 2}, {"P0", 1}}},
       {{-50, -50}, {50, 0}, {-50, 50}, {-50, 49}, {50, 0}, {-50, -49}}},
      {{ShapeStripedArrow, 100, 100, 0, 0, {}},
       {{25, -15}, {25, -50}, {50, 0}, {25, 50}, {25, 15}, {-30, 15}, {-30, -15}}},
      {{ShapeArrowCallout, 100, 100, 0, 0, {}},
       {{25, -25},
        {25, -40},
        {50, 0},
        {25, 40},
        {25, 25},
        {-25, 25},
        {-25, 50},
        {-50, 50},
        {-50, -50},
        {-25, -50},
        {-25, -25}}},
      {{ShapeLeftRightArrowCallout, 100, 100, 0, 0, {}},
       {{35, -25},
        {35, -40},
        {50, 0},
        {35, 40},
        {35, 25},
        {15, 25},
        {15, 50},
        {-15, 50},
        {-15, 25},
        {-35, 25},
        {-35, 40},
        {-50, 0},
        {-35, -40},
        {-35, -25},
        {-15, -25},
        {-15, -50},
        {15, -50},
        {15, -25}}},
  };
  CShapePage page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.Line());
    IShapeObject* shape = page.Make(c.shape);
    ASSERT_NE(shape, nullptr);
    const std::vector<tq_point> got = Corners(shape);
    ASSERT_EQ(got.size(), c.points.size());
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.points[i].x, 1e-9) << i;
      EXPECT_NEAR(got[i].y, c.points[i].y, 1e-9) << i;
    }
    const ShapeFigure figure = ReadChildren(shape->GetGroup())[0][0];
    EXPECT_TRUE(figure.closed && figure.filled);
  }
  // The striped arrow's stripes follow its outline as rectangle figures.
  IShapeObject* striped = page.Make({ShapeStripedArrow, 100, 100, 0, 0, {}});
  const std::vector<ShapeChild> children = ReadChildren(striped->GetGroup());
  ASSERT_EQ(children[0].size(), 3u);
  EXPECT_DOUBLE_EQ(children[0][1].start.x, -50);
  EXPECT_DOUBLE_EQ(children[0][1].start.y, 15);
  EXPECT_DOUBLE_EQ(children[0][1].segments[0].values[0], -46);
  EXPECT_DOUBLE_EQ(children[0][2].start.x, -42);
  EXPECT_DOUBLE_EQ(children[0][2].segments[0].values[0], -34);
  EXPECT_DOUBLE_EQ(children[0][2].segments[1].values[1], -15);
}

TEST(ArrowShapes, TheQuadCalloutStartsAtItsUpArrowAndTurnsIntoItself) {
  CShapePage page;
  IShapeObject* shape = page.Make({ShapeQuadArrowCallout, 100, 100, 0, 0, {}});
  const std::vector<tq_point> p = Corners(shape);
  ASSERT_EQ(p.size(), 32u);
  const tq_point first[9] = {{-10, -30}, {-20, -30}, {0, -50},  {20, -30}, {10, -30},
                             {10, -20},  {20, -20},  {20, -10}, {30, -10}};
  for (int i = 0; i < 9; ++i) {
    EXPECT_DOUBLE_EQ(p[i].x, first[i].x) << i;
    EXPECT_DOUBLE_EQ(p[i].y, first[i].y) << i;
  }
  // A quarter turn (x, y) -> (-y, x) maps the point list onto itself, shifted by eight.
  for (size_t i = 0; i < 32; ++i) {
    const tq_point& turned = p[(i + 8) % 32];
    EXPECT_NEAR(turned.x, -p[i].y, 1e-9) << i;
    EXPECT_NEAR(turned.y, p[i].x, 1e-9) << i;
  }
}

TEST(ArrowShapes, CalloutCorrectionsHoldToTheLastBit) {
  CShapePage page;
  auto make = [&](int32_t code, double w, double h) {
    return dynamic_cast<ICalloutArrowParams*>(page.Make({code, w, h, 0, 0, {}}));
  };
  ICalloutArrowParams* callout = make(ShapeArrowCallout, 100, 100);
  callout->SetHeadWidth(0.3);
  EXPECT_EQ(callout->GetShaftWidth(), 0.3 - 0.05);
  EXPECT_EQ(callout->GetHeadWidth(), 0.3);
  callout->SetHeadLength(1.7);
  EXPECT_EQ(callout->GetBoxWidth(), 1.95 - 1.7);
  EXPECT_EQ(callout->GetHeadLength(), 1.7);

  ICalloutArrowParams* both = make(ShapeLeftRightArrowCallout, 100, 100);
  both->SetHeadLength(0.9);
  EXPECT_EQ(both->GetHeadLength(), 0.8999999999999999);
  EXPECT_EQ(both->GetBoxWidth(), 0.050000000000000044);

  // A new quad resized to 200 x 100 (k = 0.5): the head length falls to k - max(0.4, 0.1), and
  // that setter's correction takes the box width to k - 0.05 - that length.
  ICalloutArrowParams* quad = make(ShapeQuadArrowCallout, 100, 100);
  dynamic_cast<IShapeObject*>(quad)->SetSize({200, 100});
  EXPECT_EQ(quad->GetHeadWidth(), 0.4);
  EXPECT_EQ(quad->GetShaftWidth(), 0.2);
  EXPECT_EQ(quad->GetHeadLength(), 0.09999999999999998);
  EXPECT_EQ(quad->GetBoxWidth(), 0.35000000000000003);

  // 1000 x 100: k is the double sum 0.1 + 0.05.
  ICalloutArrowParams* flat = make(ShapeQuadArrowCallout, 1000, 100);
  flat->SetHeadWidth(1);
  EXPECT_EQ(flat->GetHeadWidth(), 0.10000000000000002);
  flat->SetShaftWidth(0.5);
  EXPECT_LT(flat->GetShaftWidth(), 1e-16);
  // A tiny head on a tall narrow callout keeps b at 3 units and c at 1.
  IShapeObject* narrow = page.Make({ShapeArrowCallout, 20, 100, 0, 0, {{"SW", 0.01}, {"P0", 0}}});
  const std::vector<tq_point> p = Corners(narrow);
  ASSERT_EQ(p.size(), 11u);
  EXPECT_DOUBLE_EQ(p[1].y, -3);
  EXPECT_DOUBLE_EQ(p[0].y, -1);
}

TEST(ArrowShapes, SettersKeepTheirRanges) {
  CShapePage page;
  auto* pentagon = dynamic_cast<IShapePentagonArrow*>(page.Make({ShapePentagon, 100, 100, 0, 0, {}}));
  auto* chevron = dynamic_cast<IShapeChevronArrow*>(page.Make({ShapeChevron, 100, 100, 0, 0, {}}));
  auto* notched = dynamic_cast<IShapeNotchedArrow*>(page.Make({ShapeNotchedArrow, 100, 100, 0, 0, {}}));
  auto* striped = dynamic_cast<IShapeStripedArrow*>(page.Make({ShapeStripedArrow, 100, 100, 0, 0, {}}));
  ASSERT_TRUE(pentagon && chevron && notched && striped);
  EXPECT_EQ(pentagon->GetTipBase(), 0.5);
  EXPECT_EQ(chevron->GetTipBase(), -0.5);
  pentagon->SetTipBase(1.7);
  EXPECT_EQ(pentagon->GetTipBase(), 1);
  chevron->SetTipBase(-3);
  EXPECT_EQ(chevron->GetTipBase(), -1);
  // Non-finite values change nothing.
  chevron->SetTipBase(std::nan(""));
  EXPECT_EQ(chevron->GetTipBase(), -1);
  notched->SetShaftWidth(0.05);
  EXPECT_EQ(notched->GetShaftWidth(), 0.05);
  striped->SetShaftWidth(0.05);
  EXPECT_EQ(striped->GetShaftWidth(), 0.1);
  notched->SetHeadLength(5);
  EXPECT_EQ(notched->GetHeadLength(), 2);
  striped->SetHeadLength(5);
  EXPECT_EQ(striped->GetHeadLength(), 1.5);
  striped->SetHeadLength(-1);
  EXPECT_EQ(striped->GetHeadLength(), 0);
  // A change below 0.001 is no change.
  striped->SetShaftWidth(0.1005);
  EXPECT_EQ(striped->GetShaftWidth(), 0.1);
}

// Handles as the tool sees them: placed under a view that scales the axes apart, found by their
// device points and dragged there.
class ArrowHandles : public ::testing::Test {
 protected:
  // The device point of a local point of a shape placed at (-W/2, -H/2) without rotation.
  tq_point ToDevice(const tq_point& local) const {
    tq_point p = local;
    view.TransformPoint(p);
    return p;
  }
  CShapePage page;
  Viewer::CTrackerStyle style{3};
  const tq_matrix view{2, 0, 0, 3, -15, 40};
};

TEST_F(ArrowHandles, AdjustmentHandlesSitOnTheirParameters) {
  struct Case {
    ShapeCase shape;
    std::vector<std::pair<tq_point, int32_t>> handles;  // from index 2
  };
  const Case cases[] = {
      {{ShapePentagon, 100, 100, 0, 0, {}},
       {{{0, -50}, 8}, {{50, 0}, 9}, {{0, 50}, 10}, {{-50, 50}, 5}, {{-50, -50}, 3}, {{25, -50}, 13}}},
      {{ShapeChevron, 120, 80, 0, 0, {{"P0", -1}}},
       {{{0, -40}, 8}, {{60, 0}, 9}, {{0, 40}, 10}, {{-60, 40}, 5}, {{-60, -40}, 3}, {{-60, -40}, 13}}},
      {{ShapeNotchedArrow, 100, 100, 0, 0, {}},
       {{{0, -50}, 8}, {{50, 0}, 9}, {{0, 50}, 10}, {{-50, 0}, 7}, {{25, -50}, 13}, {{-50, 15}, 13}}},
      // The handles use the parameters as they are, without the one-unit minimum.
      {{ShapeStripedArrow, 120, 80, 0, 0, {{"SL", 0}, {"P0", 0.3}}},
       {{{0, -40}, 8}, {{60, 0}, 9}, {{0, 40}, 10}, {{-60, 0}, 7}, {{60, -40}, 13}, {{-60, 12}, 13}}},
      {{ShapeArrowCallout, 100, 100, 0, 0, {}},
       {{{0, -50}, 8},
        {{50, 0}, 9},
        {{0, 50}, 10},
        {{-50, 0}, 7},
        {{50, 40}, 13},
        {{0, 25}, 13},
        {{25, -50}, 13},
        {{-25, -50}, 13}}},
      {{ShapeLeftRightArrowCallout, 100, 100, 0, 0, {}},
       {{{0, -50}, 8},
        {{50, 0}, 9},
        {{0, 50}, 10},
        {{-50, 0}, 7},
        {{50, 40}, 13},
        {{25, 25}, 13},
        {{35, -50}, 13},
        {{15, -50}, 13}}},
      {{ShapeQuadArrowCallout, 100, 100, 0, 0, {}},
       {{{0, -50}, 8},
        {{50, 0}, 9},
        {{0, 50}, 10},
        {{-50, 0}, 7},
        {{50, 20}, 13},
        {{30, -50}, 13},
        {{25, 10}, 13},
        {{15, 20}, 13}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.Line());
    IShapeEx* shape = GetShapeEx(page.Make(c.shape));
    ASSERT_NE(shape, nullptr);
    shape->HitTestHandle(view, {-1e6, -1e6}, &style);
    EXPECT_EQ(shape->GetHandleKind(0), ShapeHandleBody);
    EXPECT_EQ(shape->GetHandleKind(1), ShapeHandleRotation);
    EXPECT_EQ(shape->GetHandleKind(static_cast<int32_t>(c.handles.size()) + 2), 0);
    for (size_t i = 0; i < c.handles.size(); ++i) {
      const int32_t index = static_cast<int32_t>(i + 2);
      SCOPED_TRACE(index);
      EXPECT_EQ(shape->GetHandleKind(index), c.handles[i].second);
      // Found again at its device point; the box corner and the tip-base handle of the chevron
      // coincide there, and the later one wins.
      EXPECT_EQ(shape->HitTestHandle(view, ToDevice(c.handles[i].first), &style),
                c.shape.code == ShapeChevron && index == 6 ? 7 : index);
    }
  }
}

TEST_F(ArrowHandles, DraggingAHandleSetsItsParameter) {
  struct Case {
    int32_t code;
    int32_t index;
    tq_point to;  // local
    double want;
    std::function<double(IShapeObject*)> get;
  };
  auto tip = [](IShapeObject* s) {
    if (auto* p = dynamic_cast<IShapePentagonArrow*>(s)) return p->GetTipBase();
    return dynamic_cast<IShapeChevronArrow*>(s)->GetTipBase();
  };
  auto head = [](IShapeObject* s) {
    if (auto* p = dynamic_cast<IShapeNotchedArrow*>(s)) return p->GetHeadLength();
    return dynamic_cast<IShapeStripedArrow*>(s)->GetHeadLength();
  };
  auto shaft = [](IShapeObject* s) {
    if (auto* p = dynamic_cast<IShapeNotchedArrow*>(s)) return p->GetShaftWidth();
    return dynamic_cast<IShapeStripedArrow*>(s)->GetShaftWidth();
  };
  auto width = [](IShapeObject* s) { return s->GetSize().width; };
  auto callout = [](double (ICalloutArrowParams::*get)()) {
    return [get](IShapeObject* s) { return (dynamic_cast<ICalloutArrowParams*>(s)->*get)(); };
  };
  const Case cases[] = {
      {ShapePentagon, 7, {10, -30}, 0.2, tip},
      {ShapePentagon, 7, {80, -50}, 1, tip},
      {ShapeChevron, 7, {-70, 0}, -1, tip},
      {ShapeNotchedArrow, 6, {0, -50}, 1, head},
      {ShapeNotchedArrow, 6, {-200, -50}, 2, head},
      {ShapeStripedArrow, 6, {-200, -50}, 1.5, head},
      {ShapeNotchedArrow, 7, {-50, 40}, 0.8, shaft},
      // Above the centre line the shaft closes.
      {ShapeNotchedArrow, 7, {-50, -10}, 0, shaft},
      {ShapeStripedArrow, 7, {-50, 2}, 0.1, shaft},
      // The right-edge grip resizes the box.
      {ShapeNotchedArrow, 3, {70, 0}, 120, width},
      {ShapeArrowCallout, 6, {50, 30}, 0.6, callout(&ICalloutArrowParams::GetHeadWidth)},
      {ShapeArrowCallout, 7, {0, 10}, 0.2, callout(&ICalloutArrowParams::GetShaftWidth)},
      {ShapeArrowCallout, 8, {10, -50}, 0.8, callout(&ICalloutArrowParams::GetHeadLength)},
      {ShapeArrowCallout, 9, {0, -50}, 1, callout(&ICalloutArrowParams::GetBoxWidth)},
      {ShapeLeftRightArrowCallout, 9, {20, -50}, 0.4, callout(&ICalloutArrowParams::GetBoxWidth)},
      // Past its limit the box width stops at 0.9 and lowers the head length to 0.95 - 0.9.
      {ShapeLeftRightArrowCallout,
       9,
       {48, -50},
       0.95 - (0.95 - 0.05),
       callout(&ICalloutArrowParams::GetHeadLength)},
      {ShapeQuadArrowCallout, 6, {50, 35}, 0.7, callout(&ICalloutArrowParams::GetHeadWidth)},
      {ShapeQuadArrowCallout, 7, {25, -50}, 0.5, callout(&ICalloutArrowParams::GetHeadLength)},
      {ShapeQuadArrowCallout, 8, {25, 5}, 0.1, callout(&ICalloutArrowParams::GetShaftWidth)},
      {ShapeQuadArrowCallout, 9, {15, 15}, 0.3, callout(&ICalloutArrowParams::GetBoxWidth)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " handle " + std::to_string(c.index));
    IShapeObject* shape = page.Make({c.code, 100, 100, 0, 0, {}});
    IShapeEx* ex = GetShapeEx(shape);
    ex->HitTestHandle(view, {-1e6, -1e6}, &style);
    ex->TrackHandle(c.index, view, ToDevice(c.to), 0, true);
    EXPECT_TRUE(ex->TrackHandle(c.index, view, ToDevice(c.to), 0, false));
    EXPECT_NEAR(c.get(shape), c.want, 1e-9);
  }
  // Dragged above the centre line, the shaft handle gives the outline without a shaft, its
  // notch as deep as the head is long.
  IShapeObject* shape = page.Make({ShapeNotchedArrow, 100, 100, 0, 0, {}});
  IShapeEx* ex = GetShapeEx(shape);
  ex->HitTestHandle(view, {-1e6, -1e6}, &style);
  ex->TrackHandle(7, view, ToDevice({-50, -20}), 0, false);
  shape->UpdateGroup();
  const std::vector<tq_point> points = Corners(shape);
  ASSERT_EQ(points.size(), 6u);
  EXPECT_NEAR(points[4].x, -25, 1e-9);
  EXPECT_NEAR(points[4].y, 0, 1e-9);
}

TEST(ArrowShapes, AChevronOneUnitWideIsHitOnlyNearItsSlantedEdges) {
  CShapePage page;
  IShapeObject* shape = page.Make({ShapeChevron, 100, 100, 0, 0, {{"P0", -1}}});
  auto& hit = dynamic_cast<IShapeHitTest&>(*shape);
  struct Case {
    tq_point p;
    double tolerance;
    bool want;
  };
  const Case cases[] = {
      {{0, 0}, 1, false},      {{-45, 0}, 1, false},   {{49.5, 0}, 0.3, true}, {{-0.5, -25}, 1, true},
      {{-0.5, -22}, 1, false}, {{-0.5, -22}, 4, true}, {{-0.5, 25}, 1, true},  {{60, 0}, 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hit.HitTestPoint(c.p, c.tolerance), c.want) << c.p.x << ", " << c.p.y << " ~" << c.tolerance;
  // Quadrilaterals: one across the upper edge, one in the empty middle.
  EXPECT_TRUE(hit.HitTestQuadrilateral(tq_quad{{{-5, -30}, {5, -30}, {-5, -20}, {5, -20}}}));
  EXPECT_FALSE(hit.HitTestQuadrilateral(tq_quad{{{-20, -5}, {20, -5}, {-20, 5}, {20, 5}}}));
}

}  // namespace
}  // namespace TQ::Testing

namespace TQ::Testing {
namespace {

TEST(CurvedArrow, PartsKeepTheirOwnChildAndTheFirstChildsLines) {
  CShapePage page;
  IShapeObject* shape = page.Make({ShapeCurvedArrow, 100, 100, 0, 2, {}});
  auto* arrow = dynamic_cast<IShapeCurvedArrow*>(shape);
  ASSERT_NE(arrow, nullptr);
  const std::vector<ShapeChild> children = ReadChildren(shape->GetGroup());
  ASSERT_EQ(children.size(), 2u);
  // The back part runs down the outer ellipse, along the bottom and up the inner one.
  const ShapeFigure& back = children[1][0];
  EXPECT_DOUBLE_EQ(back.start.x, -50);
  EXPECT_DOUBLE_EQ(back.start.y, -50);
  const double ends[3][2] = {{-15, 50}, {5, 50}, {-30, -50}};
  ASSERT_EQ(back.segments.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(back.segments[i].values[0], ends[i][0], 1e-9) << i;
    EXPECT_NEAR(back.segments[i].values[1], ends[i][1], 1e-9) << i;
  }
  // The head's tip on the top edge.
  EXPECT_NEAR(children[0][0].segments[4].values[0], 30, 1e-9);
  EXPECT_NEAR(children[0][0].segments[4].values[1], -50, 1e-9);

  // After a rebuild the back part has the front part's pen and stroke, its own fill.
  IRichCollectionEx* kids = shape->GetGroup()->GetChildren();
  auto* first = static_cast<IRichVectorEx*>(kids->GetAt(0));
  auto* second = static_cast<IRichVectorEx*>(kids->GetAt(1));
  IRichContentEx* content = page.Content();
  IBrush* fill = content->CreateBrush(BrushSolid);
  second->SetFillBrush(fill);
  first->SetPen(content->CreatePen(4.5));
  first->SetStrokeBrush(content->CreateBrush(BrushSolid));
  arrow->SetHeadLength(0.9);
  shape->UpdateGroup();
  EXPECT_EQ(second->GetPen(), first->GetPen());
  EXPECT_EQ(second->GetStrokeBrush(), first->GetStrokeBrush());
  EXPECT_EQ(second->GetFillBrush(), fill);

  arrow->SetHeadWidth(0.3);
  EXPECT_EQ(arrow->GetBandWidth(), 0.3 - 0.05);
  arrow->SetBandWidth(0.95);
  EXPECT_EQ(arrow->GetHeadWidth(), 1);
}

TEST(CurvedArrow, TheBandTheWedgeAndTheHeadAreHit) {
  struct Case {
    tq_point p;
    bool want;
  };
  // 100 x 100: E1 about (-15, -50), E2 about (5, -50), radii (35, 100); the head from
  // (8.89, -25) to the tip (30, -50) to (48.89, -25).
  const Case cases[] = {
      {{-40, 0}, true},    // in the outer ellipse only: the band's back
      {{-5, 0}, false},    // inside both: under the arch
      {{-5, 48}, true},    // under the crossing point, outside both ellipses
      {{45, -27}, true},   // in the head, outside both ellipses
      {{45, -45}, false},  // beside the tip
      {{-48, 49}, false},  // the bottom-left corner, outside the band
      {{60, 0}, false},    // outside the box
  };
  CShapePage page;
  for (const bool flip : {false, true}) {
    IShapeObject* shape = page.Make({ShapeCurvedArrow, 100, 100, 0, 0, {{"P0", flip ? 1.0 : 0.0}}});
    auto& hit = dynamic_cast<IShapeHitTest&>(*shape);
    for (const Case& c : cases) {
      const tq_point p{flip ? -c.p.x : c.p.x, c.p.y};
      EXPECT_EQ(hit.HitTestPoint(p, 0), c.want) << p.x << ", " << p.y << (flip ? " flipped" : "");
    }
    const double x = flip ? -1 : 1;
    // A quadrilateral across the inner arc, and one in the empty middle of the arch.
    EXPECT_TRUE(hit.HitTestQuadrilateral(tq_quad{{{x * 20, 20}, {x * 30, 20}, {x * 20, 30}, {x * 30, 30}}}));
    EXPECT_FALSE(hit.HitTestQuadrilateral(tq_quad{{{x * -8, -10}, {x * -2, -10}, {x * -8, 0}, {x * -2, 0}}}));
  }
}

TEST_F(ArrowHandles, CurvedArrowGripsMirrorWithTheShape) {
  for (const bool flip : {false, true}) {
    SCOPED_TRACE(flip ? "flipped" : "unflipped");
    const double x = flip ? -1 : 1;
    struct Case {
      int32_t index;
      tq_point to;
      double want;
      double (IShapeCurvedArrow::*get)();
    };
    // The head-width grip sits at X1 - o on the top edge; dragged 5 units towards the band it
    // widens the head by 0.1.
    const double x6 = -15 + 35 * std::cos(std::asin(0.25)) - 10;
    const Case cases[] = {
        {6, {x * (x6 - 5), -50}, 0.9, &IShapeCurvedArrow::GetHeadWidth},
        {7, {x * 50, -10}, 0.8, &IShapeCurvedArrow::GetHeadLength},
        {8, {x * -20, -50}, 0.6, &IShapeCurvedArrow::GetBandWidth},
    };
    for (const Case& c : cases) {
      IShapeObject* shape = page.Make({ShapeCurvedArrow, 100, 100, 0, 0, {{"P0", flip ? 1.0 : 0.0}}});
      IShapeEx* ex = GetShapeEx(shape);
      // Found at its mirrored place.
      const tq_point grips[3] = {{x * x6, -50}, {x * 50, -25}, {x * -30, -50}};
      EXPECT_EQ(ex->HitTestHandle(view, ToDevice(grips[c.index - 6]), &style), c.index);
      EXPECT_TRUE(ex->TrackHandle(c.index, view, ToDevice(c.to), 0, false));
      EXPECT_NEAR((dynamic_cast<IShapeCurvedArrow*>(shape)->*c.get)(), c.want, 1e-9) << c.index;
    }
  }
}

}  // namespace
}  // namespace TQ::Testing

namespace TQ::Testing {
namespace {

// The segments of the first figure of the first child.
std::vector<ShapeSegment> Segments(IShapeObject* shape) {
  return ReadChildren(shape->GetGroup())[0][0].segments;
}

TEST(UTurnArrow, PointsHandlesAndTheCorrectionsBetweenItsParameters) {
  CShapePage page;
  IShapeObject* shape = page.Make({ShapeUTurnArrow, 100, 100, 0, 0, {{"P5", 0.5}}});
  auto* arrow = dynamic_cast<IShapeUTurnArrow*>(shape);
  ASSERT_NE(arrow, nullptr);
  const tq_point want[11] = {{15, 0},   {5, 0},     {27.5, -25}, {50, 0},   {40, 0}, {40, 50},
                             {-50, 50}, {-50, -50}, {-25, -50},  {-25, 25}, {15, 25}};
  const std::vector<tq_point> got = Corners(shape);
  ASSERT_EQ(got.size(), 11u);
  for (int i = 0; i < 11; ++i) {
    EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << i;
    EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << i;
  }
  EXPECT_EQ(arrow->GetTipOffset(), 0.5);
  EXPECT_EQ(arrow->GetHeadLength(), 0.5);

  Viewer::CTrackerStyle style{3};
  const tq_matrix view{2, 0, 0, 3, -15, 40};
  IShapeEx* ex = GetShapeEx(shape);
  ex->HitTestHandle(view, {-1e6, -1e6}, &style);
  const tq_point grips[4] = {{5, -50}, {50, 0}, {27.5, -25}, {0, 25}};
  for (int i = 0; i < 4; ++i) {
    tq_point device = grips[i];
    view.TransformPoint(device);
    EXPECT_EQ(ex->HitTestHandle(view, device, &style), 6 + i) << i;
  }
  EXPECT_EQ(ex->GetHandleKind(10), ShapeHandleInactive);

  // The radius waits for the rounding; 40 is the new shape's limit, past 25 + 1 inner arcs follow.
  arrow->SetCornerRadius(20);
  EXPECT_EQ(arrow->GetCornerRadius(), 0);
  arrow->SetRounded(true);
  arrow->SetCornerRadius(20);
  EXPECT_EQ(arrow->GetCornerRadius(), 20);
  shape->UpdateGroup();
  int arcs = 0;
  for (const ShapeSegment& s : Segments(shape)) arcs += s.values.size() == 5;
  EXPECT_EQ(arcs, 2);
  arrow->SetCornerRadius(55);
  EXPECT_EQ(arrow->GetCornerRadius(), 40);
  shape->UpdateGroup();
  arcs = 0;
  for (const ShapeSegment& s : Segments(shape))
    if (s.values.size() == 5) EXPECT_EQ(s.values[2], ++arcs <= 2 ? 40 : 15);
  EXPECT_EQ(arcs, 4);
  // The hit area stays the unrounded polygon.
  EXPECT_TRUE(dynamic_cast<IShapeHitTest&>(*shape).HitTestPoint({-49, 49}, 0));
  ex->HitTestHandle(view, {-1e6, -1e6}, &style);
  EXPECT_EQ(ex->GetHandleKind(10), ShapeHandleAdjust);

  IShapeObject* other = page.Make({ShapeUTurnArrow, 100, 100, 0, 0, {{"P5", 0.5}}});
  auto* second = dynamic_cast<IShapeUTurnArrow*>(other);
  second->SetShaftWidth(1);
  EXPECT_EQ(second->GetShaftWidth(), 0.95);
  EXPECT_EQ(second->GetHeadWidth(), 1);
  IShapeObject* third = page.Make({ShapeUTurnArrow, 100, 100, 0, 0, {{"P5", 0.5}}});
  dynamic_cast<IShapeUTurnArrow*>(third)->SetHeadWidth(0.3);
  EXPECT_EQ(dynamic_cast<IShapeUTurnArrow*>(third)->GetHeadWidth(), 0.3);
  EXPECT_EQ(dynamic_cast<IShapeUTurnArrow*>(third)->GetShaftWidth(), 0.3 - 0.05);
}

TEST(UTurnArrow, ADataBlockWithoutTipOffsetPutsTheTipOneUnitDown) {
  CShapePage page;
  IShapeObject* shape = page.Make({ShapeUTurnArrow, 100, 100, 0, 0, {}});
  EXPECT_EQ(dynamic_cast<IShapeUTurnArrow*>(shape)->GetTipOffset(), 0);
  EXPECT_DOUBLE_EQ(Corners(shape)[2].y, -49);
  // Stored values beyond 1e6 read as the default; flipped, the x coordinates are negated.
  IShapeObject* hostile =
      page.Make({ShapeUTurnArrow, 100, 100, 0, 0, {{"P1", 1}, {"P5", 1e12}, {"P3", -1e30}}});
  EXPECT_EQ(dynamic_cast<IShapeUTurnArrow*>(hostile)->GetTipOffset(), 0);
  EXPECT_DOUBLE_EQ(Corners(hostile)[2].x, -27.5);
}

}  // namespace
}  // namespace TQ::Testing
