/*
 * Compares hit tests, bounds and fill geometry of rich-content paths with Cairo's answers and with
 * fixed expectations. Small builder functions append a figure to a path in its own space, and a
 * Shape pairs a builder with the matrix that puts the figure on the page. The grid tests trace a
 * shape into CCairoPeer, ask both sides about the same points and skip those too close to an edge
 * for a fair comparison. The last two tests work without the peer and cover rectangles, the
 * closing of figures, empty figures and an arc of no length.
 */
#include "engine/content/paths/figure_hit_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/rich/rich_content_renderer.h"
#include "engine/os/system_tools.h"
#include "tests/content/cairo_peer.h"

namespace TQ::Content {
namespace {

class FigureTests : public ::testing::Test {
 protected:
  void SetUp() override {
    page = holder.AddPage(200, 200, 0);
    page->GetRootCollection();
    path = page->CreatePath();
  }

  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  // The builders append to this path, so it gathers several figures during a test. Tests that need
  // one figure by itself copy it into a new path.
  IPath* path = nullptr;
};

// Figures in their own space with the matrix that puts them on a 200 × 200 page.
struct Shape {
  const char* name;
  IFigure* (*make)(IPath*);
  tq_matrix matrix;
};

IFigure* ThinDiagonal(IPath* p) { return p->AddLine({10, 10}, {190, 170}); }

// One open figure with three kinds of curve, each starting where the one before it ends: the cubic
// ends at (100, 100), the smooth cubic at (180, 60), the quadratic at (60, 40). The smooth cubic
// is given two points, as its first control point follows from the cubic before it.
IFigure* OpenCurves(IPath* p) {
  IFigure* f = p->InsertFigure(p->GetFigureCount());
  f->SetStartPoint({20, 150});
  static_cast<IBezier*>(f->InsertSegments(SegmentCubic, 0, 1))->SetPoints({40, 20}, {120, 20}, {100, 100});
  static_cast<ISLine*>(f->InsertSegments(SegmentSmoothCubic, 1, 1))->SetPoints({170, 190}, {180, 60});
  static_cast<IQBezier*>(f->InsertSegments(SegmentQuadratic, 2, 1))->SetPoints({150, 10}, {60, 40});
  return f;
}

// Centred on the origin, so the matrix used with it turns it about its own centre and then moves
// that centre to (100, 100).
IFigure* Ellipse(IPath* p) { return p->AddEllipse({-60, -30, 120, 60}, true, true); }

IFigure* Arcs(IPath* p) {
  IFigure* f = p->InsertFigure(p->GetFigureCount());
  f->SetStartPoint({30, 100});
  static_cast<IArc*>(f->InsertSegments(SegmentArc, 0, 1))->SetPoints({170, 100}, {70, 40}, 20, true, false);
  static_cast<IArc*>(f->InsertSegments(SegmentArc, 1, 1))->SetPoints({100, 160}, {50, 50}, 0, false, true);
  // The line leads back to the start at (30, 100), but the figure is not marked as closed.
  static_cast<ILine*>(f->InsertSegments(SegmentLine, 2, 1))->SetPoints({30, 100});
  return f;
}

IFigure* Rectangle(IPath* p) { return p->AddRect({0, 0, 80, 50}, true, true); }

// The distance from the point to the outline, by 20,000 samples of every piece.
double SampledDistance(IFigure* figure, const tq_matrix& matrix, const tq_point& point) {
  tq_vector<FigurePiece> pieces;
  GetFigurePieces(figure, pieces);
  // A figure without pieces returns this value, which is far from any point.
  double best = 1e300;
  for (const FigurePiece& piece : pieces) {
    // A line is treated as a cubic whose last three points are all its end. With c[1] = c[2] =
    // c[3] = P the formula becomes c[0] * u^3 + P * (1 - u^3), which still runs straight from
    // start to end. Just the spacing changes: the samples lie wider apart at the start and closer
    // at the end.
    tq_point c[4] = {piece.from, piece.p[0], piece.cubic ? piece.p[1] : piece.p[0],
                     piece.cubic ? piece.p[2] : piece.p[0]};
    // Mapping the control points gives the same curve as mapping every sample, because the weights
    // add up to 1, and it makes the distance come out in page units.
    matrix.TransformPoints(c, 4);
    for (int k = 0; k <= 20000; ++k) {
      const double t = k / 20000.0, u = 1 - t;
      const tq_point q =
          c[0] * (u * u * u) + c[1] * (3 * u * u * t) + c[2] * (3 * u * t * t) + c[3] * (t * t * t);
      best = std::min(best, (q - point).Length());
    }
  }
  return best;
}

TEST_F(FigureTests, NearPointAgreesWithCairoInStroke) {
  const double turn = M_PI / 7;
  const Shape shapes[] = {
      {"thin diagonal", ThinDiagonal, tq_matrix()},
      {"open curves", OpenCurves, tq_matrix()},
      {"rotated ellipse", Ellipse,
       tq_matrix(std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), 100, 100)},
      {"arcs", Arcs, tq_matrix()},
      {"sheared rectangle", Rectangle, tq_matrix(1.5, 0.3, 0.6, 1.2, 30, 40)},
  };
  Testing::CCairoPeer cairo;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    IFigure* figure = shape.make(path);
    cairo.Trace(figure, shape.matrix);
    // The distance in page units within which a point counts as near. It matches a round stroke
    // twice as wide, 6 units.
    const double tolerance = 3;
    int compared = 0, disagreements = 0, hits = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 200; ++x) {
        const tq_point point{x + 0.5, y + 0.5};
        // Points within 0.01 of the stroke's edge are left out.
        const bool inner = cairo.InStroke(point, 2 * (tolerance - 0.01));
        // The two strokes are 5.98 and 6.02 wide, so a point between 2.99 and 3.01 from the
        // outline gets two different answers and is skipped.
        const bool outer = cairo.InStroke(point, 2 * (tolerance + 0.01));
        if (inner != outer) continue;
        ++compared;
        const bool ours = FigureNearPoint(figure, shape.matrix, point, tolerance);
        hits += ours;
        // Cairo flattens the stroke's outline: where it disagrees, a dense sampling of the
        // curves tells whether the point lies within 0.01 of the stroke's edge after all.
        if (ours != inner && std::fabs(SampledDistance(figure, shape.matrix, point) - tolerance) > 0.01) {
          // The first three disagreements of a shape are printed with their position. The count
          // goes on and is checked after the grid.
          if (disagreements++ < 3) ADD_FAILURE() << "at " << point.x << ", " << point.y << ": " << ours;
        }
      }
    }
    EXPECT_EQ(disagreements, 0);
    // Guards against a comparison that passes because nothing was ever hit.
    EXPECT_GT(hits, 100);
    // The grid has 200 * 200 = 40000 points, so fewer than 1000 may fall into the skipped band.
    EXPECT_GT(compared, 39000);
  }
}

// Cairo's extents come from its outline flattened to 0.001 with points in 24.8 fixed point: ours,
// found from the curves' extremes, are the same within three of its steps (a curve's extreme
// sampled once made the bounds 0.4 short).
constexpr double kCairoExtentsSlack = 3.0 / 256;

TEST_F(FigureTests, BoundsFollowCairoExtents) {
  Testing::CCairoPeer cairo;
  for (auto make : {OpenCurves, Arcs, Rectangle, Ellipse, ThinDiagonal}) {
    // Holds this one figure, since the bounds of the shared path would take in the shapes built
    // before it as well.
    IPath* alone = page->CreatePath();
    alone->InsertFigureCopy(0, make(path));
    cairo.Trace(alone, tq_matrix());
    const tq_rect peer = cairo.FillExtents();
    tq_rect ours{};
    alone->GetBounds(ours);
    // The fill extents of a lone line are empty in Cairo, as it has no area to ink, so the
    // diagonal is compared by its stroke alone.
    if (make != ThinDiagonal) {
      EXPECT_NEAR(ours.x, peer.x, kCairoExtentsSlack);
      EXPECT_NEAR(ours.y, peer.y, kCairoExtentsSlack);
      EXPECT_NEAR(ours.width, peer.width, kCairoExtentsSlack);
      EXPECT_NEAR(ours.height, peer.height, kCairoExtentsSlack);
    }
    // A stroked object's bounds take in its round caps and joins: Cairo's stroke extents.
    for (double width : {1.0, 7.5}) {
      SCOPED_TRACE(width);
      IRichVectorEx* vector =
          static_cast<IRichVectorEx*>(page->GetRootCollection()->CreateObjectAt(0, RichObjectVector));
      vector->SetPath(alone);
      IPen* pen = page->CreatePen(width);
      // The value 1 selects the round cap, and below the round join, to match what CCairoPeer sets
      // for its stroke.
      pen->SetLineCap(1);
      pen->SetLineJoin(1);
      vector->SetPen(pen);
      tq_rect stroked{};
      vector->GetBounds(tq_matrix(), stroked);
      const tq_rect extents = cairo.StrokeExtents(width);
      // The bounds grow by half the width on each side: the 80 by 50 rectangle with a pen of 7.5
      // starts at -3.75 and measures 87.5 by 57.5.
      EXPECT_NEAR(stroked.x, extents.x, kCairoExtentsSlack);
      EXPECT_NEAR(stroked.y, extents.y, kCairoExtentsSlack);
      EXPECT_NEAR(stroked.width, extents.width, kCairoExtentsSlack);
      EXPECT_NEAR(stroked.height, extents.height, kCairoExtentsSlack);
    }
  }
}

// Which points a filled path covers, as the renderer builds its geometry, against Cairo's
// cairo_in_fill on a page grid, under both fill rules: figures that overlap themselves and each
// other, curves, arcs and a sheared matrix. Points within 0.02 of the outline are left out.
TEST_F(FigureTests, FillCoverageAgreesWithCairoInFill) {
  const double turn = M_PI / 7;
  const auto star = [](IPath* p) -> IFigure* {
    IFigure* f = p->InsertFigure(p->GetFigureCount());
    f->SetStartPoint({100, 10});
    // The five lines cross each other, and the middle of the star is wound twice in the same
    // direction: covered under the non-zero rule, left out under even-odd.
    const tq_point points[] = {{155, 180}, {10, 75}, {190, 75}, {45, 180}, {100, 10}};
    uint32_t at = 0;
    for (const tq_point& point : points)
      static_cast<ILine*>(f->InsertSegments(SegmentLine, at++, 1))->SetPoints(point);
    f->SetClosed(true);
    return f;
  };
  const Shape shapes[] = {
      {"star", star, tq_matrix()},
      {"open curves, closed by the fill", OpenCurves, tq_matrix()},
      {"rotated ellipse", Ellipse,
       tq_matrix(std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), 100, 100)},
      {"arcs", Arcs, tq_matrix()},
      {"sheared rectangle", Rectangle, tq_matrix(1.5, 0.3, 0.6, 1.2, 30, 40)},
  };
  TComPtr<ID2D1Factory> factory = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateFactory();
  ASSERT_TRUE(factory);
  Testing::CCairoPeer cairo;
  for (const Shape& shape : shapes) {
    for (bool nonZero : {true, false}) {
      SCOPED_TRACE(::testing::Message() << shape.name << (nonZero ? ", non-zero" : ", even-odd"));
      IPath* alone = page->CreatePath();
      IFigure* figure = alone->InsertFigureCopy(0, shape.make(path));
      // A second figure across the first: where they overlap the rules tell them apart.
      IFigure* across = alone->AddRect({0, 0, 120, 40}, true, true);
      // Changes the fill rule bit alone and keeps the other flags of the path. It has to be set
      // before the geometry is built from the path.
      alone->SetFlags(nonZero ? (alone->GetFlags() | PathFillNonZero)
                              : (alone->GetFlags() & ~PathFillNonZero));
      TComPtr<ID2D1Geometry> geometry = Graphics::CreateRichPathGeometry(alone, factory.Get());
      ASSERT_TRUE(geometry);
      const D2D1_MATRIX_3X2_F world = Graphics::ToD2DMatrix(shape.matrix);
      cairo.Trace(alone, shape.matrix);
      int inside = 0, outside = 0, disagreements = 0;
      // Every third pixel in both directions gives 67 * 67 = 4489 points for each shape and rule.
      for (int y = 0; y < 200; y += 3) {
        for (int x = 0; x < 200; x += 3) {
          const tq_point point{x + 0.5, y + 0.5};
          // Both outlines count, since crossing either one can change the answer. So close to an
          // edge, flattening and the rounding to float could tip a point to either side.
          if (FigureNearPoint(figure, shape.matrix, point, 0.02) ||
              FigureNearPoint(across, shape.matrix, point, 0.02))
            continue;
          const bool peer = cairo.InFill(point, nonZero);
          bool ours = false;
          // The geometry stays in the figure's own space and Direct2D applies the matrix during
          // the test, while the peer's path was mapped when traced. Both therefore take the point
          // in page space.
          ASSERT_TRUE(SUCCEEDED(geometry->FillContainsPoint(
              D2D1::Point2F(static_cast<float>(point.x), static_cast<float>(point.y)), &world, 0.001f,
              &ours)));
          (peer ? inside : outside) += 1;
          if (ours != peer && disagreements++ < 3)
            ADD_FAILURE() << "at " << point.x << ", " << point.y << ": " << ours;
        }
      }
      EXPECT_EQ(disagreements, 0);
      // Both answers have to occur often, or the shape and the grid would hardly overlap and
      // agreement would mean little.
      EXPECT_GT(inside, 200);
      EXPECT_GT(outside, 200);
    }
  }
}

TEST_F(FigureTests, RectanglesMeetTheOutline) {
  IFigure* curve = path->InsertFigure(0);
  curve->SetStartPoint({0, 0});
  // The curve stays far below its first control point.
  static_cast<IBezier*>(curve->InsertSegments(SegmentCubic, 0, 1))
      ->SetPoints({50, 100}, {60, -100}, {100, 0});
  struct Case {
    const char* name;
    tq_rect rect;
    bool meets;
  };
  // The height of the curve is 300 * t * (1 - t) * (1 - 2t), at most about 28.9 near t = 0.21. A
  // rectangle around the control point (50, 100) is still expected to meet the figure, while one
  // at (20, 60), inside the bounding box of the control points but off the curve, is not.
  const Case cases[] = {
      {"around the first control point", {45, 95, 10, 10}, true},
      {"across the curve", {20, 0, 10, 60}, true},
      {"beside the curve", {20, 60, 10, 10}, false},
      {"beyond the end", {150, -10, 10, 20}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FigureIntersectsRect(curve, tq_matrix(), c.rect), c.meets);
  }
  // The line follows y = x, so it runs through the square at (40, 40) and passes well clear of the
  // one at (60, 10).
  IFigure* line = path->AddLine({0, 0}, {100, 100});
  EXPECT_TRUE(FigureIntersectsRect(line, tq_matrix(), {40, 40, 5, 5}));
  EXPECT_FALSE(FigureIntersectsRect(line, tq_matrix(), {60, 10, 5, 5}));
  // Under a matrix the rectangle is in page space.
  EXPECT_TRUE(FigureIntersectsRect(line, tq_matrix(2, 0, 0, 2, 0, 0), {190, 190, 5, 5}));
}

TEST_F(FigureTests, ClosedFiguresAndDegenerateArcs) {
  struct Case {
    const char* name;
    tq_point end;
    bool closed;
  };
  // The gap between end and start decides, as SetClosed is not called: it has to be below 0.001,
  // and exactly 0.001 counts as open. The closed case uses 1 / 1024 = 0.0009765625, which binary
  // floating point holds exactly.
  const Case cases[] = {{"just inside", {0.0009765625, 0}, true},
                        {"at the limit", {0.001, 0}, false},
                        {"far", {50, 50}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IFigure* figure = path->InsertFigure(path->GetFigureCount());
    figure->SetStartPoint({0, 0});
    static_cast<IBezier*>(figure->InsertSegments(SegmentCubic, 0, 1))->SetPoints({40, 40}, {60, 40}, c.end);
    EXPECT_EQ(IsFigureClosed(figure), c.closed);
  }
  // No start point and no segments: such a figure is neither closed nor near anything, not even
  // (0, 0) with a tolerance of 10.
  IFigure* empty = path->InsertFigure(0);
  EXPECT_FALSE(IsFigureClosed(empty));
  EXPECT_FALSE(FigureNearPoint(empty, tq_matrix(), {0, 0}, 10));
  // An arc ending where it starts is passed over; the line after it still counts.
  IFigure* looped = path->InsertFigure(0);
  looped->SetStartPoint({10, 10});
  static_cast<IArc*>(looped->InsertSegments(SegmentArc, 0, 1))->SetPoints({10, 10}, {40, 40}, 0, true, true);
  static_cast<ILine*>(looped->InsertSegments(SegmentLine, 1, 1))->SetPoints({20, 10});
  // This point is 50 away from the line at y = 10, so only the arc could bring a hit. The next
  // point lies 1 above or below that line, within its tolerance of 2.
  EXPECT_FALSE(FigureNearPoint(looped, tq_matrix(), {10, 60}, 5));
  EXPECT_TRUE(FigureNearPoint(looped, tq_matrix(), {15, 11}, 2));
}

}  // namespace
}  // namespace TQ::Content
