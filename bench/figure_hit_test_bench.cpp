// Hit tests of a figure's outline against points: 10^6 points over a figure of 1,000 segments
// (lines and cubics winding across a page), by FigureNearPoint with a tolerance of 3 and by
// cairo_in_stroke with a round-capped, round-joined stroke 6 wide on the same path and points
// (Cairo's default flattening tolerance). Cairo is linked here only, as the peer. The ratio to
// read is BM_FigureNearPoint / BM_CairoInStroke.

#include <benchmark/benchmark.h>
#include <cairo/cairo.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/content/paths/figure_hit_test.h"
#include "engine/content/paths/path.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_content.h"

namespace {

using namespace TQ;
using namespace TQ::Content;

constexpr int kSegments = 1000;
constexpr int kPoints = 1000000;
constexpr double kTolerance = 3;

// A figure of kSegments segments, three lines to each cubic, sweeping a 600 × 600 page in
// rows so that its pieces lie all over the points.
IFigure* MakeFigure(IPath* path) {
  IFigure* figure = path->InsertFigure(0);
  figure->SetStartPoint({0, 0});
  uint32_t seed = 11;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) & 0xFFFF) / 65535.0;
  };
  for (int i = 0; i < kSegments; ++i) {
    const double row = i / 50, column = i % 50;
    const double x = (static_cast<int>(row) % 2 ? 50 - column : column + 1) * 12;
    const tq_point end{x, row * 30 + next() * 20};
    if (i % 4 == 3) {
      static_cast<IBezier*>(figure->InsertSegments(SegmentCubic, static_cast<uint32_t>(i), 1))
          ->SetPoints({x - 8, end.y - 25 * next()}, {x - 4, end.y + 25 * next()}, end);
    } else {
      static_cast<ILine*>(figure->InsertSegments(SegmentLine, static_cast<uint32_t>(i), 1))->SetPoints(end);
    }
  }
  return figure;
}

std::vector<tq_point> Points() {
  std::vector<tq_point> points;
  points.reserve(kPoints);
  uint32_t seed = 3;
  for (int i = 0; i < kPoints; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double x = (seed >> 16) * (612.0 / 65536.0);
    seed = seed * 1664525u + 1013904223u;
    const double y = (seed >> 16) * (612.0 / 65536.0);
    points.push_back({x, y});
  }
  return points;
}

void BM_FigureNearPoint(benchmark::State& state) {
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page = holder.AddPage(612, 612, 0);
  page->GetRootCollection();
  IFigure* figure = MakeFigure(page->CreatePath());
  const std::vector<tq_point> points = Points();
  const tq_matrix matrix;
  int64_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const tq_point& point : points) hits += FigureNearPoint(figure, matrix, point, kTolerance);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}

void BM_CairoInStroke(benchmark::State& state) {
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page = holder.AddPage(612, 612, 0);
  page->GetRootCollection();
  IFigure* figure = MakeFigure(page->CreatePath());
  const std::vector<tq_point> points = Points();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8);
  cairo_t* cairo = cairo_create(surface);
  tq_point start;
  figure->GetStartPoint(start);
  cairo_move_to(cairo, start.x, start.y);
  tq_vector<FigurePiece> pieces;
  GetFigurePieces(figure, pieces);
  for (const FigurePiece& piece : pieces) {
    if (piece.cubic)
      cairo_curve_to(cairo, piece.p[0].x, piece.p[0].y, piece.p[1].x, piece.p[1].y, piece.p[2].x,
                     piece.p[2].y);
    else
      cairo_line_to(cairo, piece.p[0].x, piece.p[0].y);
  }
  cairo_set_line_width(cairo, 2 * kTolerance);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
  int64_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const tq_point& point : points) hits += cairo_in_stroke(cairo, point.x, point.y) != 0;
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
  cairo_destroy(cairo);
  cairo_surface_destroy(surface);
}

BENCHMARK(BM_FigureNearPoint)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CairoInStroke)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
