// Dashed strokes: our stroker's outline filled by Cairo (clipped miter joins, which Cairo does not
// draw) against cairo_stroke of the same paths with Cairo's own miter joins. Both draw 200
// polylines of 12 segments, 3 pixels wide, dashed [3 1.5], onto a 1024 × 1024 surface.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>
#include <vector>

#include "platform/d2d/d2d1.h"
#include "platform/d2d/geometry_cairo.h"

using namespace TQ::Platform::D2D;

namespace {

// Times two ways of stroking the same random dashed polylines, each on a Surface of its own.
// Polylines supplies identical input to both benchmarks. CairoStroke hands the paths to
// cairo_stroke, while OurStroker turns them into geometries before the clock starts and then times
// StrokeGeometry alone.
constexpr int kPaths = 200;
constexpr int kSegments = 12;
constexpr float kWidth = 3;
// Lengths are in multiples of the stroke width, as Direct2D counts them.
const float kDashes[] = {3, 1.5f};

// The fixed seed gives every call the same lines. Each has kSegments + 1 = 13 points, since 12
// segments need a starting point too.
std::vector<std::vector<D2D1_POINT_2F>> Polylines() {
  std::mt19937 random(17);
  std::uniform_real_distribution<float> coordinate(20, 1000);
  std::vector<std::vector<D2D1_POINT_2F>> lines(kPaths);
  for (auto& line : lines)
    for (int i = 0; i <= kSegments; ++i) line.push_back({coordinate(random), coordinate(random)});
  return lines;
}

// Owns the image surface and its context. The surface member must stay declared first, because cr
// is initialized from it.
struct Surface {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, 1024);
  cairo_t* cr = cairo_create(surface);
  Surface() { cairo_set_source_rgba(cr, 0, 0, 0, 0.5); }
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

void CairoStroke(benchmark::State& state) {
  auto lines = Polylines();
  Surface s;
  // Cairo takes dash lengths in user units, so the width is multiplied in: 3 * 3 = 9 on and 1.5 *
  // 3 = 4.5 off.
  double dashes[] = {kDashes[0] * kWidth, kDashes[1] * kWidth};
  for (auto _ : state) {
    for (const auto& line : lines) {
      // cairo_stroke clears the current path, so the path is built again for each stroke, inside
      // the timed loop.
      cairo_move_to(s.cr, line[0].x, line[0].y);
      for (size_t i = 1; i < line.size(); ++i) cairo_line_to(s.cr, line[i].x, line[i].y);
      cairo_set_line_width(s.cr, kWidth);
      cairo_set_line_join(s.cr, CAIRO_LINE_JOIN_MITER);
      cairo_set_dash(s.cr, dashes, 2, 0);
      cairo_stroke(s.cr);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPaths);
}

void OurStroker(benchmark::State& state) {
  auto lines = Polylines();
  std::vector<TComPtr<ID2D1PathGeometry>> paths;
  for (const auto& line : lines) {
    TComPtr<ID2D1PathGeometry> path;
    CreatePathGeometry(nullptr, path.ReleaseAndGetAddressOf());
    TComPtr<ID2D1GeometrySink> sink;
    path->Open(sink.ReleaseAndGetAddressOf());
    // Hollow and open: the figure has no fill, and no segment joins the last point to the first.
    sink->BeginFigure(line[0], D2D1_FIGURE_BEGIN_HOLLOW);
    sink->AddLines(line.data() + 1, uint32_t(line.size() - 1));
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    // A path geometry can be used only after its sink is closed.
    sink->Close();
    paths.push_back(path);
  }
  TComPtr<ID2D1StrokeStyle> style;
  // Flat caps and a miter limit of 10 match Cairo's defaults, which CairoStroke leaves in place.
  // kDashes takes effect only with the custom dash style.
  CreateStrokeStyle(nullptr,
                    D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                                D2D1_LINE_JOIN_MITER, 10, D2D1_DASH_STYLE_CUSTOM),
                    kDashes, 2, style.ReleaseAndGetAddressOf());
  Surface s;
  for (auto _ : state)
    for (const auto& path : paths)
      StrokeGeometry(s.cr, path.Get(), D2D1::IdentityMatrix(), kWidth, style.Get());
  state.SetItemsProcessed(state.iterations() * kPaths);
}

}  // namespace

BENCHMARK(CairoStroke)->Unit(benchmark::kMillisecond);
BENCHMARK(OurStroker)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
