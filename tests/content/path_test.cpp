/*
 * Covers building, editing, measuring, transforming, copying and classifying vector paths. A path
 * holds figures, a figure holds a start point and a linked run of segments, and each segment
 * starts where the one before it ended. Most geometry checks go through GetFigurePieces, which
 * reduces the segment kinds to straight and cubic pieces with their implied points filled in. The
 * remaining tests check index limits, the modified state of the owning page, and copies into
 * another content.
 */
#include "engine/content/paths/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/geometry/curves.h"
#include "engine/viewer/figure_shape_kind.h"
#include "tests/common/engine_error.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;

// The path is owned by the page, so the plain pointer lasts as long as the fixture's reference to
// the page.
class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    page = holder.AddPage(612, 792, 0);
    page->GetRootCollection();
    path = page->CreatePath();
  }

  // The area enclosed by a figure's pieces, each curve flattened finely (shoelace formula).
  static double Area(IFigure* figure) {
    tq_vector<FigurePiece> pieces;
    GetFigurePieces(figure, pieces);
    // Only end points are collected, never the start. That is enough for a closed outline, whose
    // last piece ends at the start point.
    std::vector<tq_point> polygon;
    tq_array<tq_point> flat;
    for (const FigurePiece& piece : pieces) {
      if (!piece.cubic) {
        polygon.push_back(piece.p[0]);
        continue;
      }
      flat.Resize(200, false);
      // The count fixes how finely the curve is cut: 200 points for each cubic piece.
      flat.SetCount(200);
      Graphics::FlattenCubicBezier(piece.from, piece.p[0], piece.p[1], piece.p[2], flat);
      // Skips index 0, the curve's start, because the piece before it already added that point.
      for (uint32_t i = 1; i < flat.Count(); ++i) polygon.push_back(flat[i]);
    }
    double twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const tq_point& a = polygon[i];
      // The remainder joins the last point back to the first, which closes the polygon.
      const tq_point& b = polygon[(i + 1) % polygon.size()];
      twice += a.x * b.y - b.x * a.y;
    }
    // The sign of the sum only tells the direction of travel, so it is dropped. A unit square sums
    // to 2 or -2 and gives an area of 1 either way.
    return std::fabs(twice) / 2;
  }

  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IPath* path = nullptr;
};

TEST_F(Paths, BoundsSkipEmptyFiguresAndKeepThinOnes) {
  // Starts from a recognisable value, because a path without anything to measure has to leave the
  // argument untouched.
  tq_rect bounds{1, 2, 3, 4};
  path->GetBounds(bounds);
  EXPECT_EQ(bounds, tq_rect(1, 2, 3, 4));
  // A start point without segments draws nothing, so (50, 50) must not enter the bounds.
  path->InsertFigure(0)->SetStartPoint({50, 50});
  path->GetBounds(bounds);
  EXPECT_EQ(bounds, tq_rect(1, 2, 3, 4));
  // An upright line has zero width but still counts; a test for emptiness by area would lose it.
  path->AddLine({10, 20}, {10, 80});
  path->GetBounds(bounds);
  EXPECT_EQ(bounds, tq_rect(10, 20, 0, 60));
  path->AddRect({30, 5, 10, 10}, true, true);
  path->GetBounds(bounds);
  // The union runs from x 10 to 40 and y 5 to 80, hence a width of 30 and a height of 75.
  EXPECT_EQ(bounds, tq_rect(10, 5, 30, 75));
}

TEST_F(Paths, WalksTakeImpliedControlPointsAndDegenerateArcs) {
  IFigure* figure = path->InsertFigure(0);
  figure->SetStartPoint({0, 0});
  static_cast<ILine*>(figure->InsertSegments(SegmentLine, 0, 1))->SetPoints({10, 0});
  static_cast<ISLine*>(figure->InsertSegments(SegmentSmoothCubic, 1, 1))->SetPoints({20, 10}, {30, 0});
  static_cast<IBezier*>(figure->InsertSegments(SegmentCubic, 2, 1))->SetPoints({40, 5}, {50, 5}, {60, 0});
  static_cast<ISLine*>(figure->InsertSegments(SegmentSmoothCubic, 3, 1))->SetPoints({80, 5}, {90, 0});
  // The segment before this one ends at (90, 0), so the arc has no length.
  static_cast<IArc*>(figure->InsertSegments(SegmentArc, 4, 1))->SetPoints({90, 0}, {5, 5}, 0, false, true);
  static_cast<IArc*>(figure->InsertSegments(SegmentArc, 5, 1))->SetPoints({100, 0}, {0, 5}, 0, false, true);
  static_cast<IQBezier*>(figure->InsertSegments(SegmentQuadratic, 6, 1))->SetPoints({103, 3}, {106, 0});
  tq_vector<FigurePiece> pieces;
  GetFigurePieces(figure, pieces);
  // The arc that ends where it starts gives nothing.
  ASSERT_EQ(pieces.size(), 6u);
  EXPECT_EQ(pieces[1].p[0], tq_point(10, 0));   // after a line: the current point
  // The reflection about the end (60, 0) is 2 * 60 - 50 = 70 and 0 - 5 = -5.
  EXPECT_EQ(pieces[3].p[0], tq_point(70, -5));  // after a cubic: the reflection of (50, 5)
  EXPECT_FALSE(pieces[4].cubic);                // a zero radius: a line to the end
  EXPECT_EQ(pieces[4].p[0], tq_point(100, 0));
  // A quadratic becomes a cubic whose control points lie two thirds of the way from each end to
  // its single control point. From (100, 0) towards (103, 3) that is (102, 2), and from (106, 0)
  // it is (104, 2).
  EXPECT_EQ(pieces[5].p[0], tq_point(102, 2));
  EXPECT_EQ(pieces[5].p[1], tq_point(104, 2));
}

TEST_F(Paths, SegmentAndFigureEditsCheckTheirIndexes) {
  IFigure* figure = path->InsertFigure(0);
  // A call that inserts several segments returns the first of them. After the three calls the
  // order is arc, line, line, cubic.
  ISegment* first = figure->InsertSegments(SegmentLine, 0, 2);
  ISegment* appended = figure->InsertSegments(SegmentCubic, 2, 1);
  ISegment* prepended = figure->InsertSegments(SegmentArc, 0, 1);
  EXPECT_EQ(figure->GetSegmentCount(), 4u);
  EXPECT_EQ(figure->GetSegment(0), prepended);
  EXPECT_EQ(figure->GetSegment(1), first);
  EXPECT_EQ(figure->GetSegment(3), appended);
  EXPECT_EQ(appended->GetNext(), nullptr);
  struct Case {
    const char* name;
    EngineErrorCode error;
    // A plain function pointer suffices, as the actions capture nothing and receive the figure as
    // an argument.
    void (*action)(IFigure*);
  };
  // The limits refer to four segments: inserting at 4 would append, so 5 is the first bad
  // position, and removing two from 3 would need an index 4. The refused calls must leave the
  // figure as it was, since the removal below counts on four segments.
  const Case cases[] = {
      {"no segments", ErrorInvalidParam, [](IFigure* f) { f->InsertSegments(SegmentLine, 0, 0); }},
      {"beyond the end", ErrorOutOfRange, [](IFigure* f) { f->InsertSegments(SegmentLine, 5, 1); }},
      {"unknown kind", ErrorInvalidUse, [](IFigure* f) { f->InsertSegments(6, 0, 1); }},
      {"remove none", ErrorInvalidParam, [](IFigure* f) { f->RemoveSegments(0, 0); }},
      {"remove past the end", ErrorOutOfRange, [](IFigure* f) { f->RemoveSegments(3, 2); }},
      {"segment index", ErrorOutOfRange, [](IFigure* f) { f->GetSegment(4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { c.action(figure); }), c.error);
  }
  // Takes out the second line and the cubic, which includes the tail. The new last segment must
  // then end the chain.
  figure->RemoveSegments(2, 2);
  EXPECT_EQ(figure->GetSegmentCount(), 2u);
  EXPECT_EQ(figure->GetSegment(1)->GetNext(), nullptr);
  // Appending right after the tail was removed shows that the figure links new segments to the
  // current end.
  figure->InsertSegments(SegmentQuadratic, 2, 1);
  EXPECT_EQ(figure->GetSegment(2)->GetKind(), SegmentQuadratic);

  path->SetFlags(PathFillNonZero);
  path->RemoveFigure(0);
  EXPECT_EQ(path->GetFigureCount(), 0u);
  // The fill rule belongs to the path, so it stays when the last figure goes.
  EXPECT_EQ(path->GetFlags(), PathFillNonZero);
  EXPECT_EQ(ErrorOf([&] { path->RemoveFigure(0); }), ErrorOutOfRange);
  // An empty path accepts a new figure at index 0 only.
  EXPECT_EQ(ErrorOf([&] { path->InsertFigure(1); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { path->InsertFigureCopy(0, nullptr); }), ErrorInvalidParam);
}

TEST_F(Paths, EveryPathEditMarksTheContentModified) {
  IFigure* figure = path->AddLine({0, 0}, {1, 1});
  struct Case {
    const char* name;
    void (*edit)(IPath*, IFigure*);
  };
  // All cases run in this order on one path and one figure. Each insertion at 0 is undone by the
  // removal after it, so the figure pointer stays valid; clearing drops the figures and therefore
  // has to come last.
  const Case cases[] = {
      {"points",
       [](IPath*, IFigure* f) {
         static_cast<ILine*>(f->GetSegment(0))->SetPoints({5, 5});
       }},
      {"stroked", [](IPath*, IFigure* f) { f->GetSegment(0)->SetStroked(false); }},
      {"start",
       [](IPath*, IFigure* f) {
         f->SetStartPoint({2, 2});
       }},
      {"closed", [](IPath*, IFigure* f) { f->SetClosed(true); }},
      {"insert segments", [](IPath*, IFigure* f) { f->InsertSegments(SegmentLine, 0, 1); }},
      {"remove segments", [](IPath*, IFigure* f) { f->RemoveSegments(0, 1); }},
      {"insert figure", [](IPath* p, IFigure*) { p->InsertFigure(0); }},
      {"remove figure", [](IPath* p, IFigure*) { p->RemoveFigure(0); }},
      {"flags", [](IPath* p, IFigure*) { p->SetFlags(PathFillNonZero); }},
      {"transform", [](IPath* p, IFigure*) { p->Transform(tq_matrix(2, 0, 0, 2, 0, 0)); }},
      {"clear", [](IPath* p, IFigure*) { p->Clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the page before each edit, so a flag left over from the previous case cannot make
    // this one pass.
    page->SetLoaded(true);
    c.edit(path, figure);
    EXPECT_TRUE(page->IsModified());
    EXPECT_FALSE(page->IsLoaded());
  }
}

TEST_F(Paths, EllipsesTraceTheirOutlineOnce) {
  struct Case {
    tq_rect rect;
  };
  for (const Case& c : {Case{{0, 0, 200, 100}}, Case{{-30, 40, 7, 90}}, Case{{5, 5, 50, 50}}}) {
    SCOPED_TRACE(c.rect.width);
    IFigure* figure = path->AddEllipse(c.rect, true, true);
    EXPECT_TRUE(figure->IsClosed());
    // The area is pi times both half axes: for 200 by 100 that is pi * 100 * 50, about 15708. An
    // outline traced twice would come out at double that, far beyond the tolerance of a
    // thousandth, which leaves room for the curves being approximations.
    const double expected = M_PI * c.rect.width / 2 * c.rect.height / 2;
    EXPECT_NEAR(Area(figure), expected, expected * 0.001);
    tq_rect bounds{};
    // The shared path collects the ellipses of every round, so a copy in a path of its own is
    // needed to measure one alone.
    IPath* alone = page->CreatePath();
    alone->InsertFigureCopy(0, figure);
    alone->GetBounds(bounds);
    EXPECT_NEAR(bounds.x, c.rect.x, 1e-3 * c.rect.width);
    EXPECT_NEAR(bounds.width, c.rect.width, 1e-3 * c.rect.width);
    EXPECT_NEAR(bounds.height, c.rect.height, 1e-3 * c.rect.height);
  }
}

TEST_F(Paths, ArcsFollowTheirMatrix) {
  IFigure* figure = path->InsertFigure(0);
  figure->SetStartPoint({0, 0});
  auto* arc = static_cast<IArc*>(figure->InsertSegments(SegmentArc, 0, 1));
  // The arguments are end point, radii, rotation, large-arc flag and sweep flag, the same order in
  // which GetPoints returns them.
  arc->SetPoints({20, 0}, {10, 10}, 0, false, true);
  tq_point end, radii;
  double angle;
  bool large, sweep;
  // Mirroring reverses the direction of travel, so the sweep flag has to flip or the arc would
  // bulge to the wrong side.
  figure->Transform(tq_matrix(-1, 0, 0, 1, 0, 0));
  arc->GetPoints(end, radii, angle, large, sweep);
  EXPECT_FALSE(sweep);
  EXPECT_EQ(end, tq_point(-20, 0));
  // Sends (-20, 0) to (0, -20). A turn keeps the orientation, so the sweep flag stays as the
  // mirror left it.
  figure->Transform(tq_matrix(0, 1, -1, 0, 0, 0));  // a quarter turn
  arc->GetPoints(end, radii, angle, large, sweep);
  EXPECT_FALSE(sweep);
  // An ellipse's rotation counts modulo a half turn.
  EXPECT_NEAR(std::fmod(angle + 720, 180), 90, 1e-4);
  EXPECT_EQ(radii, tq_point(10, 10));
  EXPECT_NEAR(end.x, 0, 1e-5);
  EXPECT_NEAR(end.y, -20, 1e-5);

  // Under a shear the arc becomes cubics that stay on the sheared ellipse.
  IFigure* sheared = path->InsertFigure(1);
  sheared->SetStartPoint({0, 0});
  // From (0, 0) to (40, 0) with a horizontal radius of 20 this is half an ellipse, centred midway
  // at (20, 0).
  static_cast<IArc*>(sheared->InsertSegments(SegmentArc, 0, 1))->SetPoints({40, 0}, {20, 10}, 0, true, true);
  static_cast<ILine*>(sheared->InsertSegments(SegmentLine, 1, 1))->SetPoints({50, 50});
  const tq_matrix shear(1, 0, 0.7, 1, 3, 4);
  sheared->Transform(shear);
  // More than two segments means that the single arc was replaced by at least two cubics, with the
  // line after it still last.
  EXPECT_GT(sheared->GetSegmentCount(), 2u);
  EXPECT_EQ(sheared->GetSegment(sheared->GetSegmentCount() - 1)->GetKind(), SegmentLine);
  tq_matrix inverse;
  // Taking the points back through the inverse lets them be compared with the plain ellipse
  // instead of the sheared one.
  ASSERT_TRUE(shear.GetInverse(inverse));
  tq_vector<FigurePiece> pieces;
  GetFigurePieces(sheared, pieces);
  tq_array<tq_point> flat;
  for (const FigurePiece& piece : pieces) {
    if (!piece.cubic) continue;
    EXPECT_EQ(piece.segment->GetKind(), SegmentCubic);
    flat.Resize(20, false);
    flat.SetCount(20);
    Graphics::FlattenCubicBezier(piece.from, piece.p[0], piece.p[1], piece.p[2], flat);
    for (const tq_point& point : flat) {
      tq_point back = point;
      inverse.TransformPoint(back);
      // The original ellipse: centre (20, 0), radii 20 and 10.
      const double r = std::hypot((back.x - 20) / 20, back.y / 10);
      // On the ellipse the scaled distance is 1. Multiplying by the shorter radius, 10, turns the
      // deviation into path units, so the limit is a thousandth of a unit.
      EXPECT_NEAR(r * 10, 10, 1e-3);
    }
  }
}

TEST_F(Paths, WavesBuildersAndCopies) {
  // The length 5 is less than one step of 10, so no figure is added.
  EXPECT_EQ(path->AddWave({0, 0}, 5, 10, 2), nullptr);
  EXPECT_EQ(path->GetFigureCount(), 0u);
  // The return value is null here too, so success shows only in the figure count. A length of 35
  // holds three whole steps of 10, and the remaining 5 is not drawn.
  EXPECT_EQ(path->AddWave({0, 0}, 35, 10, 2), nullptr);
  ASSERT_EQ(path->GetFigureCount(), 1u);
  IFigure* wave = path->GetFigure(0);
  EXPECT_EQ(wave->GetSegmentCount(), 3u);
  tq_point c1, c2, end;
  // The second segment runs from x 10 to 20, and its first control point lies a quarter of the
  // step in, at 12.5.
  static_cast<IBezier*>(wave->GetSegment(1))->GetPoints(c1, c2, end);
  EXPECT_EQ(c1, tq_point(12.5, -3));
  EXPECT_EQ(end, tq_point(20, 0));

  ISmartPtr<IPathBuilder> builder = path->CreateBuilder();
  // The builder insists on its order: nothing can be drawn before a figure is begun, and a second
  // one cannot begin while the first is open.
  EXPECT_EQ(ErrorOf([&] { builder->LineTo({1, 1}); }), ErrorInvalidUse);
  builder->BeginFigure({0, 0});
  EXPECT_EQ(ErrorOf([&] { builder->BeginFigure({1, 1}); }), ErrorInvalidUse);
  builder->CurveTo({1, 1}, {2, 2}, {10, 4});
  // Runs from (10, 4) to (13, 0); the radii come from the distances on each axis, 3 and 4.
  builder->ArcTo({13, 0});
  builder->EndFigure(true);
  // The wave is figure 0, so the built figure follows at index 1.
  IFigure* built = path->GetFigure(1);
  EXPECT_TRUE(built->IsClosed());
  tq_point radii;
  double angle;
  bool large, sweep;
  static_cast<IArc*>(built->GetSegment(1))->GetPoints(end, radii, angle, large, sweep);
  EXPECT_EQ(radii, tq_point(3, 4));
  EXPECT_EQ(angle, 90);
  EXPECT_TRUE(sweep);

  // Objects that share a clip share one copy of it in another content.
  ISmartPtr<IRichContentEx> other = holder.AddPage(100, 100, 0);
  IPath* copy = path->Clone(other.Get());
  EXPECT_EQ(path->Clone(other.Get()), copy);
  EXPECT_EQ(copy->GetContentPtr(), other.Get());
  ASSERT_EQ(copy->GetFigureCount(), 2u);
  EXPECT_EQ(copy->GetFigure(1)->GetSegmentCount(), 2u);
  EXPECT_TRUE(copy->GetFigure(1)->IsClosed());
  tq_rect a{}, b{};
  path->GetBounds(a);
  copy->GetBounds(b);
  // Equal bounds show that the points were copied along with the structure.
  EXPECT_EQ(a, b);
}

TEST_F(Paths, FiguresAreClassifiedAsSimpleShapes) {
  struct Case {
    const char* name;
    int32_t kind;
    // Each maker appends its figure to the shared path and returns it. The shape is asked of the
    // figure, so those left by earlier cases do not matter.
    IFigure* (*make)(IPath*);
  };
  const Case cases[] = {
      {"empty", Viewer::FigureShapeNone, [](IPath* p) { return p->InsertFigure(p->GetFigureCount()); }},
      {"line", Viewer::FigureShapeLine,
       [](IPath* p) {
         return p->AddLine({0, 0}, {5, 5});
       }},
      {"rectangle", Viewer::FigureShapeRectangle,
       [](IPath* p) {
         return p->AddRect({1, 2, 30, 40}, true, true);
       }},
      {"arc", Viewer::FigureShapeArc,
       [](IPath* p) {
         IFigure* f = p->InsertFigure(p->GetFigureCount());
         static_cast<IArc*>(f->InsertSegments(SegmentArc, 0, 1))->SetPoints({5, 0}, {3, 3}, 0, false, true);
         return f;
       }},
      {"quarter ellipse", Viewer::FigureShapeArc,
       [](IPath* p) {
         // From (40, 0) round to (0, 20) about the origin, half axes 40 and 20.
         const double k = 0.5522848;
         IFigure* f = p->InsertFigure(p->GetFigureCount());
         f->SetStartPoint({40, 0});
         static_cast<IBezier*>(f->InsertSegments(SegmentCubic, 0, 1))
             ->SetPoints({40, 20 * k}, {40 * k, 20}, {0, 20});
         return f;
       }},
      {"a curve off the ellipse", Viewer::FigureShapeOther,
       [](IPath* p) {
         IFigure* f = p->InsertFigure(p->GetFigureCount());
         f->SetStartPoint({40, 0});
         // Has the same ends as the quarter above, but the control points sit at 0.75 and 0.5 of
         // the half axes, so matching end points alone must not make it an arc.
         static_cast<IBezier*>(f->InsertSegments(SegmentCubic, 0, 1))->SetPoints({40, 15}, {20, 20}, {0, 20});
         return f;
       }},
      {"ellipse of curves", Viewer::FigureShapeEllipse,
       [](IPath* p) {
         // A circle of radius 10 about (50, 50) in four quarter curves.
         const double k = 0.5522848 * 10;
         IFigure* f = p->InsertFigure(p->GetFigureCount());
         f->SetStartPoint({60, 50});
         // Inserts all four curves at once; the returned first one leads to the others through
         // GetNext, in drawing order.
         auto* s = f->InsertSegments(SegmentCubic, 0, 4);
         static_cast<IBezier*>(s)->SetPoints({60, 50 + k}, {50 + k, 60}, {50, 60});
         s = s->GetNext();
         static_cast<IBezier*>(s)->SetPoints({50 - k, 60}, {40, 50 + k}, {40, 50});
         s = s->GetNext();
         static_cast<IBezier*>(s)->SetPoints({40, 50 - k}, {50 - k, 40}, {50, 40});
         s = s->GetNext();
         static_cast<IBezier*>(s)->SetPoints({50 + k, 40}, {60, 50 - k}, {60, 50});
         f->SetClosed(true);
         return f;
       }},
      {"open poly-line", Viewer::FigureShapePolyline,
       [](IPath* p) {
         IFigure* f = p->AddLine({0, 0}, {5, 5});
         static_cast<ILine*>(f->InsertSegments(SegmentLine, 1, 1))->SetPoints({9, 0});
         return f;
       }},
      {"triangle", Viewer::FigureShapePolygon,
       [](IPath* p) {
         IFigure* f = p->AddLine({0, 0}, {5, 5});
         static_cast<ILine*>(f->InsertSegments(SegmentLine, 1, 1))->SetPoints({9, 0});
         // Closing is the only difference from the open poly-line above, and it alone turns the
         // result into a polygon.
         f->SetClosed(true);
         return f;
       }},
      {"parallelogram", Viewer::FigureShapePolygon,
       [](IPath* p) {
         IFigure* f = p->AddRect({0, 0, 10, 10}, true, true);
         // Shifts the upper corners by 5, to (15, 10) and (5, 10). The figure still has four sides
         // but no right angles, so it must lose its rectangle kind.
         f->Transform(tq_matrix(1, 0, 0.5, 1, 0, 0));
         return f;
       }},
      {"nine lines", Viewer::FigureShapeOther,
       [](IPath* p) {
         IFigure* f = p->AddLine({0, 0}, {1, 0});
         // One line exists already, so the indexes 1 to 8 bring the total to nine. The points
         // zigzag between y 1 and 0, and a run this long is no longer reported as a poly-line.
         for (uint32_t i = 1; i < 9; ++i)
           static_cast<ILine*>(f->InsertSegments(SegmentLine, i, 1))->SetPoints({1.0 + i, i % 2 * 1.0});
         return f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.make(path)->GetShapeKind(), c.kind);
  }
}

}  // namespace
}  // namespace TQ::Content
