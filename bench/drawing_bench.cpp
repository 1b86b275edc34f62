// Filling through the drawing stand-in against the same bare Cairo calls: 10,000 glyph-sized
// paths (eight cubic segments each, about 10 pixels across) and 100 large polygons (400
// vertices, star-shaped, past the edges of a 1024 × 1024 target). The stand-in checks every
// value, keeps the world transform and hands Cairo device coordinates; the target is at most
// 1.15 × bare Cairo. Run: drawing_bench --benchmark_repetitions=3

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/d2d/d2d1.h"

namespace {

// Draws the same shapes twice, once through the Direct2D-style interfaces and once with bare Cairo
// calls, so that each pair of timings can be divided. Glyphs and Polygons make the shapes from
// fixed seeds, and Target and Surface set up equal canvases with a half-transparent black. All of
// this happens before the timed loop, as does the building of path geometries. The loop then only
// fills, though on the Cairo side it also has to describe each path again, because a fill consumes
// it.
constexpr int kGlyphs = 10000;
constexpr int kPolygons = 100;
constexpr int kPolygonVertices = 400;
// The polygons and the rotation use 512 as the centre, half of this, so those numbers have to
// change with it.
constexpr uint32_t kSize = 1024;

struct Glyph {
  D2D1_POINT_2F origin;
  std::vector<D2D1_BEZIER_SEGMENT> curves;  // relative to the origin, the start at (0, 5)
};

// The seed is fixed, so each benchmark that calls this gets the same glyphs in the same places.
std::vector<Glyph> Glyphs() {
  std::mt19937 random(5);
  // Origins end at 1012. A control point lies at most 5.5 + 1.5 = 7 from (5, 5), so a glyph
  // reaches at most 12 further, to the edge at 1024.
  std::uniform_real_distribution<float> place(0, kSize - 12), wobble(-1.5f, 1.5f);
  std::vector<Glyph> glyphs(kGlyphs);
  for (Glyph& g : glyphs) {
    g.origin = {place(random), place(random)};
    // A blob around (5, 5) of radius about 5.
    for (int i = 0; i < 8; ++i) {
      // Each curve spans an eighth of a turn, about 0.785 radians. The handles sit 0.26 in from
      // either end, a third of the arc: for i = 0 at 0.26 and about 0.525.
      double a0 = i * M_PI / 4, a1 = (i + 1) * M_PI / 4;
      auto at = [&](double a, double r) {
        return D2D1_POINT_2F{static_cast<float>(5 + r * std::cos(a)),
                             static_cast<float>(5 + r * std::sin(a))};
      };
      // Only the handles wobble. The end point stays at radius 5, so each curve starts exactly
      // where the one before ended and the eighth comes back to angle 0. The braces also fix the
      // order in which the two random numbers are drawn.
      g.curves.push_back(
          {at(a0 + 0.26, 5.5 + wobble(random)), at(a1 - 0.26, 5.5 + wobble(random)), at(a1, 5)});
    }
  }
  return glyphs;
}

// Star-shaped outlines around the centre, reaching past the target's edges.
std::vector<std::vector<D2D1_POINT_2F>> Polygons() {
  std::mt19937 random(9);
  // The edges are 512 from the centre and the corners about 724, so a vertex at 760 is outside in
  // every direction and one at 200 is inside in every direction. Many edges therefore need
  // clipping.
  std::uniform_real_distribution<double> radius(200, 760);
  std::vector<std::vector<D2D1_POINT_2F>> polygons(kPolygons);
  for (auto& polygon : polygons) {
    for (int i = 0; i < kPolygonVertices; ++i) {
      // The angle grows by 0.9 degrees a vertex while the radius jumps, which gives long spikes
      // but an outline that never crosses itself.
      double a = 2 * M_PI * i / kPolygonVertices, r = radius(random);
      polygon.push_back(
          {static_cast<float>(512 + r * std::cos(a)), static_cast<float>(512 + r * std::sin(a))});
    }
  }
  return polygons;
}

// Each member is made with the help of earlier ones, so the order in the constructor matters. The
// reverse order of destruction releases the brush before the target and the target before its
// bitmap.
struct Target {
  TComPtr<ID2D1Factory1> factory;
  TComPtr<IWICImagingFactory> wic;
  TComPtr<IWICBitmap> bitmap;
  TComPtr<ID2D1RenderTarget> target;
  TComPtr<ID2D1SolidColorBrush> brush;
  Target() {
    D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory.ReleaseAndGetAddressOf());
    WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, wic.ReleaseAndGetAddressOf());
    // Premultiplied 32-bit BGRA is also how Cairo lays out ARGB32 on a little-endian machine, so
    // both sides blend into the same kind of pixel.
    wic->CreateBitmap(kSize, kSize, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand,
                      bitmap.ReleaseAndGetAddressOf());
    factory->CreateWicBitmapRenderTarget(bitmap.Get(), D2D1::RenderTargetProperties(),
                                         target.ReleaseAndGetAddressOf());
    // At alpha 0.5 a fill has to blend with what is already there; an opaque colour could simply
    // be stored.
    target->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 0.5f), nullptr, brush.ReleaseAndGetAddressOf());
  }
};

// The surface is declared first because members are initialised in that order and the context
// needs it. The struct owns both handles and destroys them, so it is to be used as one local and
// not copied.
struct Surface {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  Surface() { cairo_set_source_rgba(cr, 0, 0, 0, 0.5); }
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// Builds the outline in the glyph's own coordinates, leaving the placing to the caller's
// transform. Returns null when the path cannot be created, opened or closed.
TComPtr<ID2D1PathGeometry> GlyphGeometry(ID2D1Factory* factory, const Glyph& g) {
  TComPtr<ID2D1PathGeometry> path;
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(factory->CreatePathGeometry(path.ReleaseAndGetAddressOf())) ||
      FAILED(path->Open(sink.ReleaseAndGetAddressOf()))) {
    return nullptr;
  }
  sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  // The first curve begins at angle 0 on radius 5, which is (5 + 5, 5) = (10, 5).
  sink->BeginFigure({10, 5}, D2D1_FIGURE_BEGIN_FILLED);
  sink->AddBeziers(g.curves.data(), static_cast<uint32_t>(g.curves.size()));
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  if (FAILED(sink->Close())) return nullptr;
  return path;
}

// Glyphs are drawn as a renderer draws them: one outline per glyph shape, placed by the world
// transform.
void GlyphsThroughTheStandIn(benchmark::State& state) {
  auto glyphs = Glyphs();
  Target t;
  std::vector<TComPtr<ID2D1PathGeometry>> paths;
  for (const Glyph& g : glyphs) paths.push_back(GlyphGeometry(t.factory.Get(), g));
  // A null path here means that geometries cannot be built, which is reported in place of a
  // timing.
  if (!paths.front()) {
    state.SkipWithError("path geometries are not available");
    return;
  }
  for (auto _ : state) {
    t.target->BeginDraw();
    for (size_t i = 0; i < glyphs.size(); ++i) {
      // SetTransform replaces the previous matrix, so the offsets do not add up from glyph to
      // glyph. With an origin of (100, 200) the outline starts at (110, 205).
      t.target->SetTransform(D2D1::TranslationMatrix(glyphs[i].origin.x, glyphs[i].origin.y));
      t.target->FillGeometry(paths[i].Get(), t.brush.Get());
    }
    t.target->EndDraw();
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}

// Adds the origin to each coordinate and leaves Cairo's matrix alone. The fill rule stays at
// Cairo's default, winding, which matches the rule set in GlyphGeometry.
void GlyphsThroughCairo(benchmark::State& state) {
  auto glyphs = Glyphs();
  Surface s;
  for (auto _ : state) {
    for (const Glyph& g : glyphs) {
      double x = g.origin.x, y = g.origin.y;
      cairo_move_to(s.cr, x + 10, y + 5);
      for (const auto& c : g.curves) {
        cairo_curve_to(s.cr, x + c.point1.x, y + c.point1.y, x + c.point2.x, y + c.point2.y, x + c.point3.x,
                       y + c.point3.y);
      }
      cairo_close_path(s.cr);
      // Filling clears the current path, so the next glyph begins with an empty one.
      cairo_fill(s.cr);
    }
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}

void PolygonsThroughTheStandIn(benchmark::State& state) {
  auto polygons = Polygons();
  Target t;
  std::vector<TComPtr<ID2D1PathGeometry>> paths;
  for (const auto& polygon : polygons) {
    TComPtr<ID2D1PathGeometry> path;
    TComPtr<ID2D1GeometrySink> sink;
    if (FAILED(t.factory->CreatePathGeometry(path.ReleaseAndGetAddressOf())) ||
        FAILED(path->Open(sink.ReleaseAndGetAddressOf()))) {
      state.SkipWithError("path geometries are not available");
      return;
    }
    // The same rule as the even-odd one on the Cairo side. The rule decides no pixels here, since
    // the outlines do not cross themselves, but it keeps the work comparable.
    sink->SetFillMode(D2D1_FILL_MODE_ALTERNATE);
    sink->BeginFigure(polygon[0], D2D1_FIGURE_BEGIN_FILLED);
    // The first vertex went to BeginFigure, so the other 399 follow from the second on.
    sink->AddLines(polygon.data() + 1, static_cast<uint32_t>(polygon.size() - 1));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    sink->Close();
    paths.push_back(path);
  }
  for (auto _ : state) {
    t.target->BeginDraw();
    // The vertices are already in target coordinates, so no transform is set.
    for (const auto& path : paths) t.target->FillGeometry(path.Get(), t.brush.Get());
    t.target->EndDraw();
  }
  state.SetItemsProcessed(state.iterations() * kPolygons);
}

void PolygonsThroughCairo(benchmark::State& state) {
  auto polygons = Polygons();
  Surface s;
  cairo_set_fill_rule(s.cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (auto _ : state) {
    for (const auto& polygon : polygons) {
      cairo_move_to(s.cr, polygon[0].x, polygon[0].y);
      for (size_t i = 1; i < polygon.size(); ++i) cairo_line_to(s.cr, polygon[i].x, polygon[i].y);
      cairo_close_path(s.cr);
      cairo_fill(s.cr);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPolygons);
}

// Rectangles under a rotation need no path geometry: the stand-in's own quadrilateral path.
void RectanglesThroughTheStandIn(benchmark::State& state) {
  auto glyphs = Glyphs();
  Target t;
  for (auto _ : state) {
    t.target->BeginDraw();
    // Seven degrees about the centre, set once a frame, as all rectangles share it. Only the
    // origins of the glyphs are used.
    t.target->SetTransform(D2D1::RotationMatrix(7, {512, 512}));
    for (const Glyph& g : glyphs) {
      t.target->FillRectangle({g.origin.x, g.origin.y, g.origin.x + 9, g.origin.y + 11}, t.brush.Get());
    }
    t.target->EndDraw();
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}

void RectanglesThroughCairo(benchmark::State& state) {
  auto glyphs = Glyphs();
  Surface s;
  cairo_matrix_t rotation;
  auto m = D2D1::RotationMatrix(7, {512, 512});
  // Both libraries compute x' = _11 x + _21 y + _31 and y' = _12 x + _22 y + _32, and Cairo takes
  // the six values in just this order.
  cairo_matrix_init(&rotation, m._11, m._12, m._21, m._22, m._31, m._32);
  for (auto _ : state) {
    for (const Glyph& g : glyphs) {
      // The corners go round the rectangle in turn; in another order the path could cross itself
      // like a bow tie.
      double xs[4] = {g.origin.x, g.origin.x + 9.0, g.origin.x + 9.0, g.origin.x};
      double ys[4] = {g.origin.y, g.origin.y, g.origin.y + 11.0, g.origin.y + 11.0};
      for (int i = 0; i < 4; ++i) {
        // Transforms the corner in place, so Cairo receives device coordinates and its own matrix
        // stays the identity.
        cairo_matrix_transform_point(&rotation, &xs[i], &ys[i]);
        if (i == 0) {
          cairo_move_to(s.cr, xs[i], ys[i]);
        } else {
          cairo_line_to(s.cr, xs[i], ys[i]);
        }
      }
      cairo_close_path(s.cr);
      cairo_fill(s.cr);
    }
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}

}  // namespace

BENCHMARK(GlyphsThroughTheStandIn)->Unit(benchmark::kMillisecond);
BENCHMARK(GlyphsThroughCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(PolygonsThroughTheStandIn)->Unit(benchmark::kMillisecond);
BENCHMARK(PolygonsThroughCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(RectanglesThroughTheStandIn)->Unit(benchmark::kMillisecond);
BENCHMARK(RectanglesThroughCairo)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
