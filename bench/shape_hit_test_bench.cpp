// Point hit tests of shapes beside Cairo on the same outlines and points: 10^6 points about a
// rounded rectangle, an ellipse and a curve, each turned by 37 degrees; the shapes' own test
// (HitTestPoint, tolerance 3 for the curve) against cairo_in_fill (even-odd) for the closed
// figures and cairo_in_stroke (6 wide, round caps and joins) for the curve. The ratios to read
// are BM_Shape/N over BM_Cairo/N for each figure N.

#include <benchmark/benchmark.h>
#include <cairo/cairo.h>

#include <cstdint>
#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/content/shapes/shape_types.h"

namespace {

using namespace TQ;
using namespace TQ::Content;

constexpr int kPoints = 1000000;
constexpr double kTolerance = 3;

struct CFixture {
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page = holder.AddPage(612, 612, 0);
  IShapeObject* shape = nullptr;

  explicit CFixture(int figure) {
    IRichCollectionEx* root = page->GetRootCollection();
    const int32_t codes[3] = {ShapeRect, ShapeCircle, ShapeCurve};
    auto* group = static_cast<IRichGroupEx*>(root->InsertShape(0, codes[figure]));
    shape = group->GetShapeObject();
    shape->SetPosition({150, 200});
    shape->SetSize({300, 180});
    shape->SetAngle(37);
    if (auto* rect = dynamic_cast<IShapeRect*>(shape)) {
      rect->SetCornerStyle(1);
      rect->SetCornerSize(40);
    }
    if (auto* curve = dynamic_cast<IShapeCurve*>(shape)) {
      curve->SetControlPoint1({250, -120});
      curve->SetControlPoint2({20, 260});
    }
    shape->UpdateGroup();
  }
  IPath* Outline() {
    return static_cast<IRichVectorEx*>(shape->GetGroup()->GetChildren()->GetAt(0))->GetPath();
  }
};

std::vector<tq_point> Points() {
  std::vector<tq_point> points;
  points.reserve(kPoints);
  uint32_t seed = 5;
  for (int i = 0; i < kPoints; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double x = (seed >> 16) * (612.0 / 65536.0);
    seed = seed * 1664525u + 1013904223u;
    points.push_back({x, (seed >> 16) * (612.0 / 65536.0)});
  }
  return points;
}

void BM_Shape(benchmark::State& state) {
  CFixture fixture(static_cast<int>(state.range(0)));
  auto* test = dynamic_cast<IShapeHitTest*>(fixture.shape);
  const std::vector<tq_point> points = Points();
  int64_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const tq_point& point : points) hits += test->HitTestPoint(point, kTolerance);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}

void BM_Cairo(benchmark::State& state) {
  const int figure = static_cast<int>(state.range(0));
  CFixture fixture(figure);
  const std::vector<tq_point> points = Points();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8);
  cairo_t* cairo = cairo_create(surface);
  IPath* path = fixture.Outline();
  for (uint32_t f = 0; f < path->GetFigureCount(); ++f) {
    IFigure* outline = path->GetFigure(f);
    tq_point start;
    outline->GetStartPoint(start);
    cairo_move_to(cairo, start.x, start.y);
    tq_vector<FigurePiece> pieces;
    GetFigurePieces(outline, pieces);
    for (const FigurePiece& piece : pieces) {
      if (piece.cubic)
        cairo_curve_to(cairo, piece.p[0].x, piece.p[0].y, piece.p[1].x, piece.p[1].y, piece.p[2].x,
                       piece.p[2].y);
      else
        cairo_line_to(cairo, piece.p[0].x, piece.p[0].y);
    }
    if (outline->IsClosed()) cairo_close_path(cairo);
  }
  cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_width(cairo, 2 * kTolerance);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
  const bool stroke = figure == 2;
  int64_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const tq_point& point : points)
      hits +=
          (stroke ? cairo_in_stroke(cairo, point.x, point.y) : cairo_in_fill(cairo, point.x, point.y)) != 0;
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
  cairo_destroy(cairo);
  cairo_surface_destroy(surface);
}

// 0 rounded rectangle, 1 ellipse, 2 curve.
BENCHMARK(BM_Shape)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Cairo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
