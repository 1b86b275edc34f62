// Hit tests of shapes as the shape tool makes them: 10^6 device points around a rounded
// rectangle, an ellipse and a curve, each turned by 37 degrees under a view of scale 1.5, through
// the shape's HitTest, and through Cairo on the outline the shape's rebuild wrote (cairo_in_fill
// for the closed figures, cairo_in_stroke 6 wide with round caps and joins for the curve, whose
// tolerance is 3). Cairo is linked here only, as the peer. The ratios to read are each
// BM_ShapeHitTest/<kind> over BM_CairoHitTest/<kind>; kinds of 50 and more are the shape codes of
// the arrows, callouts, balloons and decorative figures (60 to 73, 91 to 111), filled. The
// BM_ShapeHitTestFamilies / BM_CairoHitTestFamilies pair is the total over those codes: the 10^6
// points dealt out to them in turn.

#include <benchmark/benchmark.h>
#include <cairo/cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/foundation/geometry/tq_matrix.h"

namespace {

using namespace TQ;
using namespace TQ::Content;

constexpr int kPoints = 1000000;
constexpr double kTolerance = 3;

enum Kind : int { KindRoundedRect = 0, KindEllipse = 1, KindCurve = 2 };

struct CBenchShape {
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IShapeObject* shape = nullptr;
  tq_matrix view{1.5, 0, 0, 1.5, 20, 30};

  explicit CBenchShape(int kind) {
    page = holder.AddPage(612, 792, 0);
    auto* group = static_cast<CRichGroup*>(page->GetRootCollection()->CreateObject(0, RichObjectGroup));
    // Kinds past the three are shape codes of the other families, at their defaults.
    const int32_t code = kind >= ShapeTextBlock    ? kind
                         : kind == KindRoundedRect ? ShapeRect
                         : kind == KindEllipse     ? ShapeCircle
                                                   : ShapeCurve;
    if (!group->MakeShape(code)) return;
    shape = group->GetShapeObject();
    shape->SetPosition({60, 80});
    shape->SetSize({240, 150});
    shape->SetAngle(37);
    if (kind == KindRoundedRect) {
      auto* rect = dynamic_cast<IShapeRect*>(shape);
      rect->SetCornerStyle(1);
      rect->SetCornerSize(30);
    }
    shape->UpdateGroup();
  }

  IPath* Outline() {
    IRichObject* child = shape->GetGroup()->GetChildren()->GetAt(0);
    return static_cast<IRichVectorEx*>(child)->GetPath();
  }
};

// Points over the device box of the shape and a margin around it.
std::vector<tq_point> Points() {
  std::vector<tq_point> points;
  points.reserve(kPoints);
  uint32_t seed = 83;
  for (int i = 0; i < kPoints; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double x = (seed >> 16) * (620.0 / 65536.0);
    seed = seed * 1664525u + 1013904223u;
    const double y = (seed >> 16) * (620.0 / 65536.0);
    points.push_back({x, y});
  }
  return points;
}

// Cairo's context over the outline a shape wrote, under the view, the stroke set as for the curve.
cairo_t* CreateCairoPath(CBenchShape& bench, cairo_surface_t* surface) {
  cairo_t* cairo = cairo_create(surface);
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, bench.view.a, bench.view.b, bench.view.c, bench.view.d, bench.view.e,
                    bench.view.f);
  cairo_set_matrix(cairo, &matrix);
  IPath* path = bench.Outline();
  tq_vector<FigurePiece> pieces;
  for (IFigure* figure = path->GetFigure(0); figure; figure = figure->GetNext()) {
    tq_point start;
    figure->GetStartPoint(start);
    cairo_move_to(cairo, start.x, start.y);
    pieces.clear();
    GetFigurePieces(figure, pieces);
    for (const FigurePiece& piece : pieces) {
      if (piece.cubic)
        cairo_curve_to(cairo, piece.p[0].x, piece.p[0].y, piece.p[1].x, piece.p[1].y, piece.p[2].x,
                       piece.p[2].y);
      else
        cairo_line_to(cairo, piece.p[0].x, piece.p[0].y);
    }
    if (figure->IsClosed()) cairo_close_path(cairo);
  }
  // The stroke's width is in device units, as the tolerance.
  cairo_identity_matrix(cairo);
  cairo_set_line_width(cairo, 2 * kTolerance);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
  return cairo;
}

void BM_ShapeHitTest(benchmark::State& state) {
  CBenchShape bench(static_cast<int>(state.range(0)));
  if (!bench.shape) {
    state.SkipWithError("no shape for the kind");
    return;
  }
  IShapeEx* shape = GetShapeEx(bench.shape);
  const std::vector<tq_point> points = Points();
  int64_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const tq_point& point : points) hits += shape->HitTest(bench.view, point, kTolerance);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}

void BM_CairoHitTest(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  CBenchShape bench(kind);
  if (!bench.shape) {
    state.SkipWithError("no shape for the kind");
    return;
  }
  const std::vector<tq_point> points = Points();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8);
  cairo_t* cairo = CreateCairoPath(bench, surface);
  int64_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    if (kind == KindCurve) {
      for (const tq_point& point : points) hits += cairo_in_stroke(cairo, point.x, point.y) != 0;
    } else {
      for (const tq_point& point : points) hits += cairo_in_fill(cairo, point.x, point.y) != 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
  cairo_destroy(cairo);
  cairo_surface_destroy(surface);
}

// The arrows, callouts, balloons and decorative figures by their codes; codes not built skip.
std::vector<int32_t> FamilyCodeList() {
  std::vector<int32_t> codes;
  for (int32_t code = ShapeLFigure; code <= ShapeCloud; ++code) codes.push_back(code);
  for (int32_t code = ShapeBlockArrow; code <= ShapeRibbon; ++code) codes.push_back(code);
  return codes;
}
void FamilyCodes(benchmark::internal::Benchmark* bench) {
  for (int32_t code : FamilyCodeList()) bench->Arg(code);
}

// The total over the families: every built code, the points dealt out to them in turn.
void BM_ShapeHitTestFamilies(benchmark::State& state) {
  std::vector<std::unique_ptr<CBenchShape>> benches;
  std::vector<IShapeEx*> shapes;
  for (int32_t code : FamilyCodeList()) {
    auto bench = std::make_unique<CBenchShape>(code);
    if (!bench->shape) continue;
    shapes.push_back(GetShapeEx(bench->shape));
    benches.push_back(std::move(bench));
  }
  if (shapes.empty()) {
    state.SkipWithError("no shapes of the families built");
    return;
  }
  const std::vector<tq_point> points = Points();
  const tq_matrix view = benches[0]->view;
  int64_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    size_t next = 0;
    for (const tq_point& point : points) {
      hits += shapes[next]->HitTest(view, point, kTolerance);
      if (++next == shapes.size()) next = 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}

void BM_CairoHitTestFamilies(benchmark::State& state) {
  std::vector<std::unique_ptr<CBenchShape>> benches;
  std::vector<cairo_t*> cairos;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8);
  for (int32_t code : FamilyCodeList()) {
    auto bench = std::make_unique<CBenchShape>(code);
    if (!bench->shape) continue;
    cairos.push_back(CreateCairoPath(*bench, surface));
    benches.push_back(std::move(bench));
  }
  if (cairos.empty()) {
    cairo_surface_destroy(surface);
    state.SkipWithError("no shapes of the families built");
    return;
  }
  const std::vector<tq_point> points = Points();
  int64_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    size_t next = 0;
    for (const tq_point& point : points) {
      hits += cairo_in_fill(cairos[next], point.x, point.y) != 0;
      if (++next == cairos.size()) next = 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
  for (cairo_t* cairo : cairos) cairo_destroy(cairo);
  cairo_surface_destroy(surface);
}

BENCHMARK(BM_ShapeHitTest)
    ->Arg(KindRoundedRect)
    ->Arg(KindEllipse)
    ->Arg(KindCurve)
    ->Apply(FamilyCodes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CairoHitTest)
    ->Arg(KindRoundedRect)
    ->Arg(KindEllipse)
    ->Arg(KindCurve)
    ->Apply(FamilyCodes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_ShapeHitTestFamilies)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CairoHitTestFamilies)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
