// The block arrows (pentagon arrow, chevron, notched and striped arrow) and the arrow callouts:
// the outlines of new shapes, the setters' ranges and corrections to the last bit, the adjustment
// handles where they sit and what dragging them sets, and the chevron whose band is one unit wide.

#include "engine/content/shapes/arrow_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/shapes/arrow_callout_shapes.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_types.h"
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
