/*
 * Checks the shared shape helpers at three levels: figures built into a path, pure geometry on
 * ellipses and boxes, and the vector child kept in a collection. The figure tests build into a
 * path on a fresh page and read the segments back. The geometry tests need no page and compare
 * points, angles and hit answers with values worked out by hand. Where a faster or stateful helper
 * has a plain counterpart, both are run over a grid of points and must agree, and a count of hits
 * shows that the agreement covers inside points too.
 */
#include "engine/content/shapes/path_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/shapes/shape_params.h"

namespace TQ::Content {
namespace {

class PathHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    page = holder.AddPage(200, 200, 0);
    page->GetRootCollection();
    path = page->CreatePath();
  }

  // Reads p[0] of each segment, which holds the end point for the arcs and lines these tests pass
  // in. The cubic curve below is checked without it.
  static std::vector<tq_point> ArcEnds(IFigure* figure) {
    std::vector<tq_point> ends;
    for (uint32_t i = 0; i < figure->GetSegmentCount(); ++i) {
      ISegment* segment = figure->GetSegment(i);
      SegmentData data;
      segment->GetData(data);
      ends.push_back(data.p[0]);
    }
    return ends;
  }

  // Declared before `page` because members are destroyed in reverse order: the page reference is
  // released while the holder still exists. `path` is a plain pointer and releases nothing.
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IPath* path = nullptr;
};

// The angle is the ellipse's parameter, not the direction seen from the centre: with radii 40 and
// 20, 45 degrees gives about (28.3, 14.1), which lies in the direction of 26.6 degrees.
tq_point On(double rx, double ry, double degrees) {
  return {std::cos(degrees * M_PI / 180) * rx, std::sin(degrees * M_PI / 180) * ry};
}

TEST_F(PathHelpers, ArcsBreakAtEachQuarterTheyPass) {
  struct Case {
    double start, sweep;
    std::vector<double> ends;
  };
  // `ends` lists the angle at which each arc must stop. From 45 over 90 the arc passes 90 and
  // stops at 135, so two segments; from 180 over -90 it only reaches 90, and the start, itself a
  // quarter, adds no empty segment.
  const Case cases[] = {
      {0, 360, {90, 180, 270, 360}},
      {45, 90, {90, 135}},
      {180, -90, {90}},
      {30, -100, {0, -70}},
      {10, 1000, {90, 180, 270, 360, 370}},  // at most one turn
      {720.5, 90, {90, 810.5}},              // whole turns of the start change no point
  };
  const tq_point radii{40, 20};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " over " << c.sweep);
    IFigure* figure = path->InsertFigure(path->GetFigureCount());
    AppendArcByQuarters(figure, radii, c.start, c.sweep, false, true);
    const std::vector<tq_point> ends = ArcEnds(figure);
    // Must stop the test on a mismatch, since the loop below indexes `c.ends` by the size of
    // `ends`.
    ASSERT_EQ(ends.size(), c.ends.size());
    for (size_t i = 0; i < ends.size(); ++i) {
      const tq_point want = On(radii.x, radii.y, c.ends[i]);
      EXPECT_NEAR(ends[i].x, want.x, 1e-4) << i;
      EXPECT_NEAR(ends[i].y, want.y, 1e-4) << i;
      EXPECT_EQ(figure->GetSegment(i)->GetKind(), SegmentArc);
      EXPECT_TRUE(figure->GetSegment(i)->IsStroked());
    }
  }
}

TEST_F(PathHelpers, HostileArcsStayBoundedAndFinite) {
  for (double sweep : {-1e9, 1e30, -HUGE_VAL, std::nan("")}) {
    for (double start : {0.0, 1e30, -1e12, std::nan("")}) {
      SCOPED_TRACE(testing::Message() << start << " over " << sweep);
      IFigure* figure = path->InsertFigure(path->GetFigureCount());
      AddEllipseArcFigure(figure, {-50, -30, 100, 60}, start, sweep, false, true, true);
      // A full turn that starts between quarters needs five arcs, as from 10 to 370 degrees above,
      // and the line back to the centre makes six.
      EXPECT_LE(figure->GetSegmentCount(), 6u);
      tq_point p;
      figure->GetStartPoint(p);
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
      for (const tq_point& end : ArcEnds(figure)) EXPECT_TRUE(std::isfinite(end.x) && std::isfinite(end.y));
    }
  }
}

TEST_F(PathHelpers, FigureBuildersSetFlagsAndPoints) {
  const tq_point points[] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
  IFigure* polygon = path->InsertFigure(0);
  MakePolygonFigure(polygon, points, 4, false, true);
  EXPECT_TRUE(polygon->IsClosed());
  EXPECT_TRUE(polygon->IsFilled());
  // Four points give three segments; the edge from the last point back to the first comes from the
  // closed flag.
  ASSERT_EQ(polygon->GetSegmentCount(), 3u);
  EXPECT_FALSE(polygon->GetSegment(2)->IsStroked());

  IFigure* polyline = path->InsertFigure(1);
  MakePolylineFigure(polyline, points, 4);
  EXPECT_FALSE(polyline->IsClosed());
  EXPECT_FALSE(polyline->IsFilled());
  EXPECT_TRUE(polyline->GetSegment(0)->IsStroked());

  // Unlike the builders above, this one adds its own figure to the path. It lands at index 2,
  // after the polygon and the polyline, so the insert at 3 below depends on this order.
  IFigure* line = AddLineFigure(path, {1, 2}, {3, 4}, false);
  EXPECT_EQ(path->GetFigure(2), line);
  EXPECT_EQ(ArcEnds(line), (std::vector<tq_point>{{3, 4}}));

  IFigure* curve = path->InsertFigure(3);
  StartCurveFigure(curve, {0, 0}, {1, 2}, {3, 4}, {5, 6});
  ASSERT_EQ(curve->GetSegmentCount(), 1u);
  EXPECT_EQ(curve->GetSegment(0)->GetKind(), SegmentCubic);
  EXPECT_FALSE(curve->IsFilled());

  // A quarter pie: the arc, then the stroked line back to the centre.
  IFigure* pie = path->InsertFigure(4);
  // The box gives centre (0, 0) and radii 50 and 25, so the arc runs from (50, 0) to (0, 25)
  // without passing a quarter and stays one segment. The edge from the centre to the start is left
  // to the closed flag.
  AddEllipseArcFigure(pie, {-50, -25, 100, 50}, 0, 90, false, true, true);
  tq_point start;
  pie->GetStartPoint(start);
  EXPECT_EQ(start, (tq_point{50, 0}));
  ASSERT_EQ(pie->GetSegmentCount(), 2u);
  EXPECT_EQ(pie->GetSegment(1)->GetKind(), SegmentLine);
  EXPECT_NEAR(ArcEnds(pie)[0].y, 25, 1e-4);
  EXPECT_TRUE(pie->IsClosed());
  EXPECT_TRUE(pie->GetSegment(1)->IsStroked());
}

TEST(PathHelperGeometry, AngleOnEllipseFollowsTheQuadrantAndIsZeroAtTheCentre) {
  struct Case {
    tq_point point, radii;
    double angle;
  };
  // The point is divided by the radii before the angle is taken, and the result is brought into 0
  // to 360. (-2, -1) with radii (4, 2) becomes (-0.5, -0.5), hence 225. A coordinate that is not a
  // number gives 0, like the centre.
  const Case cases[] = {
      {{0, 5}, {10, 10}, 90},  {{-1, 0}, {1, 1}, 180},
      {{0, -3}, {1, 1}, 270},  {{1, -1}, {2, 1}, 360 + std::atan2(-2.0, 1.0) * 180 / M_PI},
      {{-2, -1}, {4, 2}, 225}, {{0, 0}, {10, 5}, 0},
      {{NAN, 1}, {1, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    EXPECT_NEAR(AngleOnEllipse(c.point, c.radii), c.angle, 1e-9);
  }
}

TEST(PathHelperGeometry, PointsOnEllipsesAndScales) {
  tq_point five[5];
  // Starting at -90 puts the first corner at (0, -50); the next is 72 degrees on, at -18.
  RegularPolygonPoints(five, 5, {-50, -50, 100, 100}, -90);
  EXPECT_NEAR(five[0].x, 0, 1e-9);
  EXPECT_NEAR(five[0].y, -50, 1e-9);
  EXPECT_NEAR(five[1].x, 50 * std::cos(-18 * M_PI / 180), 1e-9);

  tq_vector<tq_point> arc(3);
  // Three points over 180 degrees include both ends, so they fall at 0, 90 and 180.
  PointsOnArc(arc, {10, 20}, {100, 100}, 0, 180);
  EXPECT_NEAR(arc[1].x, 100, 1e-9);
  EXPECT_NEAR(arc[1].y, 120, 1e-9);
  EXPECT_NEAR(arc[2].x, 90, 1e-9);

  EXPECT_TRUE(EllipseContainsPoint({108, 100}, {100, 100}, {10, 5}));
  // Inside the ellipse's bounding box but outside the curve: 0.7 squared plus 0.8 squared is 1.13,
  // above 1.
  EXPECT_FALSE(EllipseContainsPoint({107, 104}, {100, 100}, {10, 5}));

  // The larger of the two ratios wins: 10/2 = 5 against 3/1 = 3, so (2, 1) grows to (10, 5) and
  // the height overshoots.
  const tq_size cover = ScaleToCover({2, 1}, {10, 3});
  EXPECT_EQ(cover.width, 10);
  EXPECT_EQ(cover.height, 5);
}

TEST(PathHelperGeometry, SectorsTurnEitherWayAndHugeSweepsAreOneTurn) {
  const tq_rect box{-50, -50, 100, 100};
  struct Case {
    tq_point point;
    double start, sweep;
    bool chord, inside;
  };
  // (30, -10) lies at about 342 degrees, beyond the 270 swept, so a pie would miss it. The chord
  // joins (50, 0) to (0, -50), and the point is on the centre's side of it.
  const Case cases[] = {
      {{20, 20}, 0, 90, false, true},   {{-20, 20}, 0, 90, false, false},
      {{20, -20}, 0, -90, false, true},  // a negative sweep turns the other way
      {{20, 20}, 0, -90, false, false}, {{-20, -20}, 0, -1e9, false, true},  // every direction of a full turn
      {{0, 45}, 0, 270, false, true},   {{30, -10}, 0, 270, true, true},     // inside the chord's triangle
      {{55, 0}, 0, 90, false, false},   {{20, 20}, NAN, 90, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " " << c.start << " over "
                                    << c.sweep);
    EXPECT_EQ(PointInSector(c.point, box, c.start, c.sweep, c.chord, 0.1), c.inside);
  }
  // Corners go row by row, not around the outline. This quad straddles the spoke at 0 degrees,
  // while `away` lies wholly in the opposite quarter and is met only by a full turn.
  const tq_quad crossing{{{10, -5}, {30, -5}, {10, 5}, {30, 5}}};
  const tq_quad away{{{-30, -30}, {-20, -30}, {-30, -20}, {-20, -20}}};
  EXPECT_TRUE(SectorIntersectsQuad(crossing, box, 0, 90, false));
  EXPECT_FALSE(SectorIntersectsQuad(away, box, 0, 90, false));
  EXPECT_TRUE(SectorIntersectsQuad(away, box, 0, -1e9, false));
  // Inside the sector between two of its spokes, touching none.
  const tq_quad within{{{30, 10}, {32, 10}, {30, 12}, {32, 12}}};
  EXPECT_TRUE(SectorIntersectsQuad(within, box, 0, 90, false));
}

// The kept arc points answer as the sector made afresh, while the box and the angles change
// between the points tested.
TEST(PathHelperGeometry, KeptSectorPointsFollowTheSector) {
  struct Sector {
    tq_rect box;
    double start, sweep;
    bool chord;
  };
  // Some neighbours differ in a single value, the first two in the chord flag and the fourth and
  // fifth in the box height, so points kept from the previous sector would show up as wrong
  // answers.
  const Sector sectors[] = {
      {{-50, -50, 100, 100}, 0, 270, false},  {{-50, -50, 100, 100}, 0, 270, true},
      {{-60, -35, 120, 70}, 30, 250, true},   {{-60, -35, 120, 70}, 200, -90, false},
      {{-60, -35, 120, 60}, 200, -90, false}, {{-60, -35, 120, 60}, NAN, 90, false},
      {{-60, -35, 120, 60}, 10, 1e9, false},
  };
  // One object serves all sectors and both rounds; made inside the loop it would never have to
  // notice a change. The second round also returns to the first sector straight from the last.
  CSectorPoints kept;
  int hits = 0;
  for (int round = 0; round < 2; ++round) {
    for (const Sector& s : sectors) {
      for (double x = -62; x <= 62; x += 1.7) {
        for (double y = -52; y <= 52; y += 1.3) {
          const bool fresh = PointInSector({x, y}, s.box, s.start, s.sweep, s.chord, 0);
          hits += fresh;
          ASSERT_EQ(kept.Contains({x, y}, s.box, s.start, s.sweep, s.chord, 0), fresh)
              << x << "," << y << " " << s.start << " over " << s.sweep;
        }
      }
    }
  }
  // Guards against a grid on which both sides merely agree that nothing is inside.
  EXPECT_GT(hits, 5000);
}

// The hit tests' inline box test answers as the rectangle's own, at its tolerance, for sides in
// either order and for sides that are not numbers.
TEST(PathHelperGeometry, ShapeBoxTestAnswersAsTheRectangle) {
  const tq_rect boxes[] = {{-60, -35, 120, 70}, {10, 10, -20, 5}, {0, 0, 0, 0},
                           {NAN, 0, 10, 10},    {0, 0, NAN, 10},  {0, 0, 10, INFINITY}};
  int inside = 0;
  for (const tq_rect& box : boxes) {
    for (double x = -61; x <= 61; x += 0.0995) {
      // The values lie just within, at and just beyond 0.001 from the first box's edges at -35 and
      // 35, where a different tolerance or comparison would show.
      for (const double y : {-35.0005, -35.001, -34.9995, 0.0, 35.0009, 35.0011, 40.0}) {
        const bool want = box.Contains(tq_point{x, y});
        inside += want;
        ASSERT_EQ(ShapeBoxContains(box, {x, y}), want) << x << "," << y;
      }
    }
    EXPECT_EQ(ShapeBoxContains(box, {NAN, 0}), box.Contains(tq_point{NAN, 0}));
  }
  EXPECT_GT(inside, 1000);
}

TEST_F(PathHelpers, VectorChildIsFoundOrReplaced) {
  IRichCollectionEx* root = page->GetRootCollection();
  // Puts an object of another type in slot 0. The call below must replace it in place, so the
  // count stays 1, and a repeated call must return the same vector.
  root->CreateObject(0, RichObjectGroup);
  IRichVectorEx* vector = GetOrCreateVectorChild(root, 0);
  ASSERT_EQ(root->GetCount(), 1u);
  EXPECT_EQ(root->GetAt(0)->GetType(), RichObjectVector);
  EXPECT_EQ(GetOrCreateVectorChild(root, 0), vector);
  // Index 5 is past the end of a collection of one, so the new vector goes to index 1 and no gap
  // is filled.
  IRichVectorEx* appended = GetOrCreateVectorChild(root, 5);
  EXPECT_EQ(root->GetCount(), 2u);
  EXPECT_EQ(root->GetAt(1), appended);
}

}  // namespace
}  // namespace TQ::Content
