// The speech balloons and clouds past their outlines: clamps and stored keys, default tails, the
// tail kept in place while the body is resized, the adjustment handles, the cloud's mapped design
// and the bubble trail, and the deliberate misses of their hit tests.

#include "engine/content/shapes/balloon_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/shapes/cloud_shapes.h"
#include "engine/content/shapes/legend_shape.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/viewer/tools/tracker_style.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/content/shapes/shape_test_support.h"

namespace TQ::Testing {
namespace {

using namespace Content;

template <class I>
I* Make(CShapePage& page, const ShapeCase& c) {
  return dynamic_cast<I*>(page.Make(c));
}

PDF::IRawProps* Props(IShapeObject* shape) { return shape->GetGroup()->GetMarkInfo()->GetPropertiesRaw(); }

bool Hit(IShapeObject* shape, const tq_point& p) {
  return dynamic_cast<IShapeHitTest&>(*shape).HitTestPoint(p, 0);
}

TEST(BalloonShapes, SettersClampAndKeysRoundTrip) {
  CShapePage page;
  auto* rect = Make<IRectBalloon>(page, {ShapeRectCallout, 100, 60, 0, 1, {}});
  ASSERT_NE(rect, nullptr);
  rect->SetTailWidth(0.8);
  EXPECT_EQ(rect->GetTailWidth(), 0.5);
  rect->SetCornerRatio(-1);
  EXPECT_EQ(rect->GetCornerRatio(), 0);
  rect->SetRoundedCorners(true);
  rect->SetCornerRatio(0.2);
  rect->SetTailPoint({-30, 1e30});
  EXPECT_EQ(rect->GetTailPoint().y, 1e6) << "kept within the coordinate limit";
  rect->SetTailPoint({std::nan(""), 4});
  EXPECT_EQ(rect->GetTailPoint().x, -30);
  rect->UpdateGroup();
  PDF::IRawProps* props = Props(rect);
  EXPECT_TRUE(props->GetBoolean(u"P3"));
  EXPECT_EQ(props->GetKind(u"P0"), PDF::RawPropNone);
  GetShapeEx(rect)->LoadData();
  EXPECT_NEAR(rect->GetCornerRatio(), 0.2, 1e-6);
  EXPECT_EQ(rect->GetTailWidth(), 0.5);
  rect->SetCornerRatio(0);
  rect->UpdateGroup();
  EXPECT_EQ(props->GetKind(u"P4"), PDF::RawPropNone);

  // Stored values beyond the ranges are clamped; a tail without both numbers keeps the default.
  auto* loaded =
      Make<IRectBalloon>(page, {ShapeRectCallout, 100, 60, 0, 1, {{"P1", 7}, {"P4", -3}, {"P2x", 40}}});
  EXPECT_EQ(loaded->GetTailWidth(), 0.5);
  EXPECT_EQ(loaded->GetCornerRatio(), 0);
  EXPECT_EQ(loaded->GetTailPoint().x, -25);
  EXPECT_EQ(loaded->GetTailPoint().y, 40);

  // The circle's default tail: a = 90 + 0.2 · 90 degrees, then 15 out on both axes.
  auto* circle = Make<IBalloonCallout>(page, {ShapeCircleCallout, 100, 60, 0, 1, {}});
  const double a = 108 * M_PI / 180;
  EXPECT_NEAR(circle->GetTailPoint().x, std::cos(a) * 50 + 15, 1e-12);
  EXPECT_NEAR(circle->GetTailPoint().y, std::sin(a) * 30 + 15, 1e-12);
}

TEST(BalloonShapes, NewShapesKeepTheOriginAndDrawnShapesGetTheDefaultTail) {
  CShapePage page;
  IRichCollectionEx* root = page.Content()->GetRootCollection();
  struct Case {
    int32_t code;
    tq_point drawn;
  };
  // A rectangle callout of 100 × 100: (100 / 4 − 50, 50 + 10); a cloud balloon (−m, B + m).
  const Case cases[] = {
      {ShapeRectCallout, {-25, 60}},
      {ShapeCircleCallout, {std::cos(108 * M_PI / 180) * 50 + 15, std::sin(108 * M_PI / 180) * 50 + 15}},
      {ShapeCloudBalloon, {-50, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto* group = static_cast<IRichGroupEx*>(root->InsertShape(root->GetCount(), c.code));
    IShapeObject* shape = group->GetShapeObject();
    ASSERT_NE(shape, nullptr);
    auto tail = [&] {
      if (auto* b = dynamic_cast<IBalloonCallout*>(shape)) return b->GetTailPoint();
      return dynamic_cast<ICloudBalloon*>(shape)->GetTailPoint();
    };
    EXPECT_EQ(tail().x, 0);
    EXPECT_EQ(tail().y, 0);
    GetShapeEx(shape)->SetFromPoints({10, 10}, {11, 12}, true);
    EXPECT_NEAR(tail().x, c.drawn.x, 1e-12);
    EXPECT_NEAR(tail().y, c.drawn.y, 1e-12);
  }
}

// Drags in content coordinates (identity view) on shapes placed at (−W/2, −H/2), unturned.
TEST(BalloonShapes, HandleDragsFollowTheirRules) {
  CShapePage page;
  Viewer::CTrackerStyle style{3};
  const tq_matrix view;
  auto drag = [&](IShapeObject* shape, int32_t index, const tq_point& from, const tq_point& to) {
    IShapeEx* ex = GetShapeEx(shape);
    ex->HitTestHandle(view, from, &style);
    ex->TrackHandle(index, view, from, 0, true);
    ex->TrackHandle(index, view, to, 0, false);
  };
  // A rectangle callout of 200 × 100, tail at (−50, 60): base from x = −60 to −40.
  auto* rect = Make<IRectBalloon>(page, {ShapeRectCallout, 200, 100, 0, 0, {{"P2x", -50}, {"P2y", 60}}});
  drag(rect, 6, {-40, 50}, {-35, 50});
  // |F − M| = 15 on a side of 200: 4 · 15 / 200.
  EXPECT_NEAR(rect->GetTailWidth(), 0.3, 1e-12);
  drag(rect, 6, {-35, 50}, {100, 50});
  EXPECT_EQ(rect->GetTailWidth(), 0.5);
  drag(rect, 7, {-50, 60}, {-120, 30});
  EXPECT_EQ(rect->GetTailPoint().x, -120);
  EXPECT_EQ(rect->GetTailPoint().y, 30);
  // The corner handle is hidden until the corners are rounded, then sets the ratio from x − L.
  EXPECT_EQ(GetShapeEx(rect)->GetHandleKind(8), 0);
  rect->SetRoundedCorners(true);
  GetShapeEx(rect)->HitTestHandle(view, {0, 0}, &style);
  EXPECT_EQ(GetShapeEx(rect)->GetHandleKind(8), ShapeHandleAdjust);
  drag(rect, 8, {-100, -50}, {-90, -50});
  EXPECT_NEAR(rect->GetCornerRatio(), 0.2, 1e-12);
  drag(rect, 8, {-90, -50}, {-300, -50});
  EXPECT_EQ(rect->GetCornerRatio(), 0);

  // Widening by the bottom-right corner keeps the tip on the page; moving carries it along.
  auto* kept = Make<IRectBalloon>(page, {ShapeRectCallout, 100, 60, 0, 0, {{"P2x", -20}, {"P2y", 70}}});
  drag(kept, 4, {50, 30}, {70, 40});
  EXPECT_NEAR(kept->GetSize().width, 120, 1e-9);
  EXPECT_NEAR(kept->GetTailPoint().x, -30, 1e-9);
  EXPECT_NEAR(kept->GetTailPoint().y, 65, 1e-9);
  drag(kept, 0, {0, 0}, {25, 5});
  EXPECT_NEAR(kept->GetTailPoint().x, -30, 1e-9);
  EXPECT_NEAR(kept->GetPosition().x, -25, 1e-9);

  // The circle's width handle sits at θ + span / 2; dragged round to the far side the width
  // passes 0.5 and is clamped; at the tail's own angle it is raised to one degree.
  auto* circle = Make<IBalloonCallout>(page, {ShapeCircleCallout, 100, 100, 0, 0, {{"P2x", 0}, {"P2y", 80}}});
  GetShapeEx(circle)->HitTestHandle(view, {0, 0}, &style);
  drag(circle, 6, {std::cos(108 * M_PI / 180) * 50, std::sin(108 * M_PI / 180) * 50}, {-50, 0});
  EXPECT_EQ(circle->GetTailWidth(), 0.5);
  drag(circle, 6, {-50, 0}, {0, 40});
  EXPECT_NEAR(circle->GetTailWidth(), 1.0 / 180, 1e-12);

  // The cloud balloon's tail handle and its tail keeping.
  auto* cloud = Make<ICloudBalloon>(page, {ShapeCloudBalloon, 100, 60, 0, 0, {{"P0x", 10}, {"P0y", 80}}});
  drag(cloud, 6, {10, 80}, {-70, 20});
  EXPECT_EQ(cloud->GetTailPoint().x, -70);
  drag(cloud, 5, {0, 30}, {0, 50});
  EXPECT_NEAR(cloud->GetSize().height, 80, 1e-9);
  EXPECT_NEAR(cloud->GetTailPoint().y, 10, 1e-9);
}

TEST(BalloonShapes, CloudMapsItsDesignAndTrailsItsBubbles) {
  CShapePage page;
  auto* cloud = dynamic_cast<CShapeCloud*>(page.Make({ShapeCloud, 97, 97, 0, 0, {}}));
  ASSERT_NE(cloud, nullptr);
  EXPECT_NEAR(cloud->GetOutlinePoints()[0].x, -38.558, 1e-3);
  EXPECT_NEAR(cloud->GetOutlinePoints()[0].y, -15.897, 1e-3);
  EXPECT_EQ(cloud->GetOutlinePoints().size(), 67u);
  EXPECT_EQ(cloud->GetScallopPoints().size(), 44u);
  // The points follow the size; a move leaves them alone.
  cloud->SetPosition({5, 5});
  EXPECT_NEAR(cloud->GetOutlinePoints()[0].x, -38.558, 1e-3);
  cloud->SetSize({194, 97});
  EXPECT_NEAR(cloud->GetOutlinePoints()[0].x, -77.116, 1e-3);

  auto* balloon = dynamic_cast<CShapeCloudBalloon*>(
      page.Make({ShapeCloudBalloon, 120, 120, 0, 0, {{"P0x", 0}, {"P0y", 120}}}));
  ASSERT_NE(balloon, nullptr);
  CloudBubble bubbles[3];
  ASSERT_EQ(balloon->GetBubbles(bubbles), 3u);
  const double want[3][2] = {{120, 3.5}, {102.3333, 7}, {77.6667, 10.5}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(bubbles[i].centre.x, 0, 1e-9);
    EXPECT_NEAR(bubbles[i].centre.y, want[i][0], 1e-4);
    EXPECT_NEAR(bubbles[i].radius, want[i][1], 1e-12);
  }
  // No trail while the tail sits at the centre: no direction to run in.
  balloon->SetTailPoint({0.0004, 0});
  EXPECT_EQ(balloon->GetBubbles(bubbles), 0u);
  balloon->UpdateGroup();
  EXPECT_EQ(ReadChildren(balloon->GetGroup())[0].size(), 1u);
}

TEST(BalloonShapes, HitTestsMissWhereTheyMeanTo) {
  CShapePage page;
  struct Case {
    ShapeCase shape;
    tq_point point;
    bool hit;
  };
  const Case cases[] = {
      // Inside the cloud's box but outside its inscribed ellipse, on a scallop too.
      {{ShapeCloud, 100, 100, 0, 0, {}}, {45, 45}, false},
      {{ShapeCloud, 100, 100, 0, 0, {}}, {-47, -20}, false},
      {{ShapeCloud, 100, 100, 0, 0, {}}, {30, 30}, true},
      // The bubbles of a cloud balloon hit; the gaps between them miss.
      {{ShapeCloudBalloon, 120, 120, 0, 0, {{"P0x", 0}, {"P0y", 120}}}, {0, 118}, true},
      {{ShapeCloudBalloon, 120, 120, 0, 0, {{"P0x", 0}, {"P0y", 120}}}, {0, 112}, false},
      {{ShapeCloudBalloon, 120, 120, 0, 0, {{"P0x", 0}, {"P0y", 120}}}, {5, 80}, true},
      {{ShapeCloudBalloon, 120, 120, 0, 0, {{"P0x", 0}, {"P0y", 0}}}, {0, 70}, false},
      // A folded corner misses in its cut-off corner, unless nothing is folded.
      {{ShapeFoldedCorner, 100, 100, 0, 0, {{"P0", 1}}}, {45, 45}, false},
      {{ShapeFoldedCorner, 100, 100, 0, 0, {{"P0", 1}}}, {-45, 45}, true},
      {{ShapeFoldedCorner, 100, 100, 0, 0, {{"P0", 0}}}, {49.9, 49.9}, true},
      // A scroll misses beside its rolls: the narrowed sheet and two corner squares hit.
      {{ShapeScroll, 100, 100, 0, 0, {}}, {-49, -49}, false},
      {{ShapeScroll, 100, 100, 0, 0, {}}, {-49, 49}, true},
      {{ShapeScroll, 100, 100, 0, 0, {{"P0", 1}}}, {-49, -49}, true},
      {{ShapeWave, 120, 60, 0, 0, {}}, {0, -29.9}, true},
      // A ribbon misses in the notches of its ends and above its lowered middle.
      {{ShapeRibbon, 200, 100, 0, 0, {}}, {-99, -6.25}, false},
      {{ShapeRibbon, 200, 100, 0, 0, {}}, {-70, -6.25}, true},
      {{ShapeRibbon, 200, 100, 0, 0, {}}, {0, -45}, false},
      {{ShapeRibbon, 200, 100, 0, 0, {{"P0", 1}}}, {0, 45}, false},
      {{ShapeRibbon, 200, 100, 0, 0, {{"P1", 1}, {"P3", 1}}}, {0, 10}, true},
      {{ShapeRibbon, 200, 100, 0, 0, {{"P1", 1}, {"P3", 1}}}, {0, -30}, false},
      // A tail inside the body draws no tail but still hits its triangle.
      {{ShapeRectCallout, 100, 60, 0, 0, {{"P2x", 0}, {"P2y", 0}}}, {0, 10}, true},
      // The triangle stands for a curved tail; outside the body and the triangle nothing hits.
      {{ShapeRectCallout, 200, 100, 0, 0, {{"P2x", -50}, {"P2y", 90}}}, {-50, 80}, true},
      {{ShapeRectCallout, 200, 100, 0, 0, {{"P2x", -50}, {"P2y", 90}}}, {-20, 80}, false},
      {{ShapeCircleCallout, 100, 100, 0, 0, {{"P2x", 0}, {"P2y", 90}}}, {45, 45}, false},
      {{ShapeCircleCallout, 100, 100, 0, 0, {{"P2x", 0}, {"P2y", 90}}}, {0, 85}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.Line() + " at " + std::to_string(c.point.x) + ", " + std::to_string(c.point.y));
    IShapeObject* shape = page.Make(c.shape);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(Hit(shape, c.point), c.hit);
  }
}

TEST(BalloonShapes, LegendLeaderPointsAnchorsAndCounts) {
  CShapePage page;
  IRichCollectionEx* root = page.Content()->GetRootCollection();
  auto fresh = [&] {
    auto* group = static_cast<IRichGroupEx*>(root->InsertShape(root->GetCount(), ShapeBalloonLegend));
    return dynamic_cast<CShapeBalloonLegend*>(group->GetShapeObject());
  };
  // A new legend's leader runs from the middle of the side at B 10 units down.
  CShapeBalloonLegend* legend = fresh();
  ASSERT_NE(legend, nullptr);
  EXPECT_EQ(legend->GetAttachmentPoint().y, 50);
  EXPECT_EQ(legend->GetLeaderPoint(0).y, 60);
  EXPECT_THROW(legend->GetLeaderPoint(1), IException);
  try {
    legend->SetLeaderPoint(1, {1, 1});
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorOutOfRange);
  }
  // The anchor (0, 1) continues the line towards negative x.
  legend->SetPointCount(3);
  EXPECT_EQ(legend->GetLeaderPoint(1).x, -10);
  EXPECT_EQ(legend->GetLeaderPoint(2).x, -20);
  EXPECT_EQ(legend->GetLeaderPoint(2).y, 60);
  // With two in use the line goes on along its last piece.
  legend->SetPointCount(2);
  legend->SetLeaderPoint(1, {0, 70});
  legend->SetPointCount(3);
  EXPECT_EQ(legend->GetLeaderPoint(2).x, 0);
  EXPECT_EQ(legend->GetLeaderPoint(2).y, 80);

  struct Anchor {
    double x, y;
    tq_point step;
  };
  for (const Anchor& a : {Anchor{1, 0, {0, -10}}, Anchor{-0.5, 1, {10, 0}}, Anchor{-1, -1, {0, 10}}}) {
    SCOPED_TRACE(std::to_string(a.x) + ", " + std::to_string(a.y));
    CShapeBalloonLegend* l = fresh();
    l->SetAnchorX(a.x);
    l->SetAnchorY(a.y);
    const tq_point first = l->GetLeaderPoint(0);
    l->SetPointCount(2);
    EXPECT_EQ(l->GetLeaderPoint(1).x, first.x + a.step.x);
    EXPECT_EQ(l->GetLeaderPoint(1).y, first.y + a.step.y);
  }

  // On a rounded corner the anchor (1, -1) attaches on the arc: C = (37.5, -37.5), A = (37.5, -50).
  auto* rounded = dynamic_cast<CShapeBalloonLegend*>(
      page.Make({ShapeBalloonLegend, 100, 100, 0, 0, {{"P0", 1}, {"P1", 0.25}, {"P2x", 1}, {"P2y", -1}}}));
  EXPECT_NEAR(rounded->GetAttachmentPoint().x, 37.5, 1e-12);
  EXPECT_NEAR(rounded->GetAttachmentPoint().y, -50, 1e-12);

  // Stored counts saturate into 1 to 3; NaN is a missing count.
  for (const auto& [stored, count] :
       {std::pair{7.0, 3u}, {1e12, 3u}, {-5.0, 1u}, {2.9, 2u}, {std::nan(""), 1u}}) {
    auto* loaded = Make<IBalloonLegend>(page, {ShapeBalloonLegend, 100, 100, 0, 0, {{"P3", stored}}});
    EXPECT_EQ(loaded->GetPointCount(), count) << stored;
  }

  // The anchor handle follows the side the pointer faces; beyond a corner both values clamp.
  Viewer::CTrackerStyle style{3};
  const tq_matrix view;
  IShapeEx* ex = GetShapeEx(rounded);
  ex->HitTestHandle(view, {0, 0}, &style);
  ex->TrackHandle(7, view, {50, -50}, 0, true);
  ex->TrackHandle(7, view, {80, 20}, 0, false);
  EXPECT_EQ(rounded->GetAnchorX(), 1);
  EXPECT_NEAR(rounded->GetAnchorY(), 0.4, 1e-12);
  ex->TrackHandle(7, view, {-300, 290}, 0, false);
  EXPECT_EQ(rounded->GetAnchorX(), -1);
  EXPECT_EQ(rounded->GetAnchorY(), 1);
  // The leader from the corner arc at (-37.5, 50) to (0, 90): hit on it, missed beside it.
  rounded->SetLeaderPoint(0, {0, 90});
  EXPECT_NEAR(rounded->GetAttachmentPoint().x, -37.5, 1e-12);
  EXPECT_TRUE(Hit(rounded, {-18.75, 70}));
  EXPECT_FALSE(Hit(rounded, {0, 70}));

  // Raising the count places new points: one undo takes back count and points, redo gives both.
  Viewer::CUndoStack stack{nullptr};
  stack.SetLimit(100);
  stack.SetRecording(Viewer::UndoRecordRichContent, true);
  page.Content()->SetUndoStack(&stack);
  CShapeBalloonLegend* undone = fresh();
  undone->SetAnchorX(-0.5);
  const uint32_t steps = stack.GetUndoCount();
  undone->SetPointCount(2);
  EXPECT_EQ(stack.GetUndoCount(), steps + 1);
  EXPECT_EQ(undone->GetLeaderPoint(1).x, 10);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(undone->GetPointCount(), 1u);
  // The point out of use is back where it was, as its hidden handle shows.
  undone->HitTestHandle(view, {0, 0}, &style);
  EXPECT_EQ(undone->GetHandles()[9].point.x, 0);
  EXPECT_EQ(undone->GetHandleKind(9), ShapeHandleInactive);
  ASSERT_TRUE(stack.Redo());
  EXPECT_EQ(undone->GetPointCount(), 2u);
  EXPECT_EQ(undone->GetLeaderPoint(1).x, 10);
  EXPECT_EQ(undone->GetLeaderPoint(1).y, 60);
  page.Content()->SetUndoStack(nullptr);
}

TEST(BalloonShapes, DecorativeSheetsClampTheirHandlesAndKeepStoredRatios) {
  CShapePage page;
  Viewer::CTrackerStyle style{3};
  const tq_matrix view;
  auto* folded = Make<IFoldedCorner>(page, {ShapeFoldedCorner, 200, 100, 0, 0, {}});
  folded->SetFoldRatio(1.5);
  EXPECT_EQ(folded->GetFoldRatio(), 1);
  folded->SetFoldRatio(0.25);
  // The fold handle dragged to the left edge: (100 - (-100)) / 50 = 4, stored as 1.
  IShapeEx* ex = GetShapeEx(folded);
  ex->HitTestHandle(view, {0, 0}, &style);
  EXPECT_EQ(ex->GetHandleKind(9), ShapeHandleAdjust);
  ex->TrackHandle(9, view, {87.5, 50}, 0, true);
  ex->TrackHandle(9, view, {-100, 50}, 0, false);
  EXPECT_EQ(folded->GetFoldRatio(), 1);

  auto* ribbon = Make<IRibbon>(page, {ShapeRibbon, 200, 100, 0, 0, {}});
  ribbon->SetFoldHeight(1.5);
  EXPECT_EQ(ribbon->GetFoldHeight(), 1);
  ribbon->SetCurved(true);
  ribbon->SetFoldHeight(1.5);
  EXPECT_EQ(ribbon->GetFoldHeight(), 1.5);
  ribbon->SetCurved(false);
  EXPECT_EQ(ribbon->GetFoldHeight(), 1.5) << "clearing the flag leaves the height";
  ribbon->SetCenterWidth(0.1);
  EXPECT_EQ(ribbon->GetCenterWidth(), 0.25);
  // Handle 6 dragged to x = -80 on a ribbon 200 wide: 0.8, stored as 0.75.
  ex = GetShapeEx(ribbon);
  ex->HitTestHandle(view, {0, 0}, &style);
  ex->TrackHandle(6, view, {-25, -50}, 0, true);
  ex->TrackHandle(6, view, {-80, -50}, 0, false);
  EXPECT_EQ(ribbon->GetCenterWidth(), 0.75);

  // Stored ratios beyond the setters' ranges load as they are; numbers no box could draw do not.
  auto* wave = Make<IWave>(page, {ShapeWave, 120, 60, 0, 0, {{"P0", 5}, {"P1", 2}}});
  EXPECT_EQ(wave->GetWaveCount(), 3u);
  EXPECT_EQ(wave->GetWaveHeight(), 2);
  wave->SetWaveHeight(2.5);
  EXPECT_EQ(wave->GetWaveHeight(), 1) << "the next change applies the limit";
  EXPECT_EQ(Make<IWave>(page, {ShapeWave, 120, 60, 0, 0, {{"P1", 1e12}}})->GetWaveHeight(), 0.25);
  auto* scroll = Make<IScroll>(page, {ShapeScroll, 100, 100, 0, 0, {{"P1", 0.9}}});
  EXPECT_NEAR(scroll->GetScrollRatio(), 0.9, 1e-6);
  ex = GetShapeEx(scroll);
  ex->HitTestHandle(view, {0, 0}, &style);
  ex->TrackHandle(6, view, {-50, -50}, 0, true);
  ex->TrackHandle(6, view, {-50, 0}, 0, false);
  EXPECT_EQ(scroll->GetScrollRatio(), 0.5);
  // The wave's handle sets the height from twice its distance below the top.
  ex = GetShapeEx(wave);
  ex->HitTestHandle(view, {0, 0}, &style);
  ex->TrackHandle(6, view, {-60, -30}, 0, true);
  ex->TrackHandle(6, view, {-60, -24}, 0, false);
  EXPECT_NEAR(wave->GetWaveHeight(), 0.2, 1e-12);
}

// Second children draw in the first child's line: they take its pen and stroke brush at every
// rebuild and keep their own fill.
TEST(BalloonShapes, LaterChildrenTakeTheOutlinesPenAndStroke) {
  CShapePage page;
  IRichContentEx* content = page.Content();
  ColorRecord red{};
  red.tag = ColorTagGrayFloat;
  red.SetFloat(0, 0.5f);
  for (int32_t code :
       {ShapeCloud, ShapeCloudBalloon, ShapeBalloonLegend, ShapeFoldedCorner, ShapeScroll, ShapeRibbon}) {
    SCOPED_TRACE(code);
    IShapeObject* shape = page.Make({code, 100, 60, 0, 2, {}});
    ASSERT_NE(shape, nullptr);
    IRichCollectionEx* children = shape->GetGroup()->GetChildren();
    auto* first = static_cast<IRichVectorEx*>(children->GetAt(0));
    auto* second = static_cast<IRichVectorEx*>(children->GetAt(1));
    EXPECT_EQ(second->GetPen(), first->GetPen());
    IBrush* fill = content->CreateSolidBrush(red);
    second->SetFillBrush(fill);
    first->SetPen(content->CreatePen(4));
    first->SetStrokeBrush(content->CreateSolidBrush(red));
    shape->SetSize({120, 70});
    shape->UpdateGroup();
    EXPECT_EQ(second->GetPen(), first->GetPen());
    EXPECT_EQ(second->GetStrokeBrush(), first->GetStrokeBrush());
    EXPECT_EQ(second->GetFillBrush(), fill);
  }
}

TEST(BalloonShapes, HostileTailsAndBoxesStayFinite) {
  CShapePage page;
  const double kInf = std::numeric_limits<double>::infinity();
  const tq_point tails[] = {{0, 0},    {50, 30},     {-50, -30}, {1e6, 0},
                            {0, -1e6}, {1e30, 1e30}, {-kInf, 3}, {std::nan(""), 0}};
  const std::pair<double, double> boxes[] = {{100, 60}, {3, 3}, {3, 1e5}, {1e5, 3}};
  for (int32_t code : {ShapeRectCallout, ShapeCircleCallout, ShapeCloudBalloon}) {
    const char* key = code == ShapeCloudBalloon ? "P0" : "P2";
    for (const auto& [w, h] : boxes) {
      for (const tq_point& tail : tails) {
        SCOPED_TRACE(std::to_string(code) + " " + std::to_string(w) + "x" + std::to_string(h) + " " +
                     std::to_string(tail.x) + "," + std::to_string(tail.y));
        IShapeObject* shape = page.Make(
            {code,
             w,
             h,
             37,
             1,
             {{std::string(key) + "x", tail.x}, {std::string(key) + "y", tail.y}, {"P3", 1}, {"P4", 0.25}}});
        ASSERT_NE(shape, nullptr);
        for (const ShapeChild& child : ReadChildren(shape->GetGroup()))
          for (const ShapeFigure& f : child)
            for (const ShapeSegment& s : f.segments)
              for (double v : s.values) {
                ASSERT_TRUE(std::isfinite(v));
                ASSERT_LT(std::fabs(v), 1e7);
              }
        Hit(shape, {1, 2});
      }
    }
  }
}

}  // namespace
}  // namespace TQ::Testing
