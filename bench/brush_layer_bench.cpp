// Paints of the drawing stand-in whose cost should follow what they draw, each beside its simple
// case:
// - 200 fills of 10 × 10 pixels with a 4000 × 3000 bitmap brush at opacity 0.5, and with mixed
//   extend modes (wrap across, clamp down), against the opaque brush of one extend mode
//   (target: within 3×);
// - one 64 × 64 fill with a linear gradient of 4,096 stops in linear light (gamma 1.0), against
//   two stops (target: under 50 ms);
// - a layer at opacity 0.5 with a page-sized geometric mask around one 10 × 10 fill on a
//   5000 × 5000 target, against the fill alone (target: 10 ms a push and pop).
// Run: brush_layer_bench --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/d2d/d2d1.h"

namespace {

// Paints onto a square bitmap in memory, which a Target sets up together with the factories it
// comes from. BrushFills, GradientFill and LayerAroundFill hold the timed loops, and the BM_
// functions only choose their parameters, so that a costly case and its simple case share one
// loop. What is made before a loop stays out of the time: the brush and rectangles in BrushFills,
// the brush and mask in LayerAroundFill. GradientFill makes its stop collection and brush inside
// the loop, because preparing the stops is part of what it measures.
struct Target {
  TComPtr<ID2D1Factory1> factory;
  TComPtr<IWICImagingFactory> wic;
  TComPtr<IWICBitmap> bitmap;
  TComPtr<ID2D1RenderTarget> target;
  explicit Target(uint32_t size) {
    D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory.ReleaseAndGetAddressOf());
    WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, wic.ReleaseAndGetAddressOf());
    wic->CreateBitmap(size, size, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand,
                      bitmap.ReleaseAndGetAddressOf());
    factory->CreateWicBitmapRenderTarget(bitmap.Get(), D2D1::RenderTargetProperties(),
                                         target.ReleaseAndGetAddressOf());
  }
};

// At four bytes a pixel the bitmap takes 48,000,000 bytes, while one fill covers about 100 pixels,
// so any work done on the whole bitmap for each fill shows clearly in the time.
constexpr uint32_t kBrushWidth = 4000;
constexpr uint32_t kBrushHeight = 3000;

// 200 fills of 10 × 10 with a bitmap brush over a 2000² target.
void BrushFills(benchmark::State& state, float opacity, D2D1_EXTEND_MODE extendX, D2D1_EXTEND_MODE extendY) {
  Target t(2000);
  std::vector<uint32_t> pixels(uint64_t{kBrushWidth} * kBrushHeight);
  // A fixed seed and 32-bit arithmetic that wraps give the same noise in every run.
  uint32_t seed = 23;
  for (uint32_t& p : pixels) {
    seed = seed * 1664525u + 1013904223u;
    // Alpha is forced to 255, which keeps the pixels valid as premultiplied: no colour channel can
    // exceed it.
    p = seed | 0xFF000000u;
  }
  TComPtr<ID2D1Bitmap> bitmap;
  t.target->CreateBitmap(
      {kBrushWidth, kBrushHeight}, pixels.data(), kBrushWidth * 4,
      D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
      bitmap.ReleaseAndGetAddressOf());
  const D2D1_BITMAP_BRUSH_PROPERTIES properties =
      D2D1::BitmapBrushProperties(extendX, extendY, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
  // The scale makes one target pixel step 2.5 bitmap pixels across and 2 down, so the brush is
  // resampled rather than copied.
  const D2D1_BRUSH_PROPERTIES placement = D2D1::BrushProperties(opacity, D2D1::ScaleMatrix(0.4f, 0.5f));
  TComPtr<ID2D1BitmapBrush> brush;
  t.target->CreateBitmapBrush(bitmap.Get(), &properties, &placement, brush.ReleaseAndGetAddressOf());
  std::mt19937 random(7);
  // Inside the brush's bitmap (1600 × 1500 pixels), clear of its edges.
  std::uniform_real_distribution<float> place(5, 1390);
  // The rectangles are drawn up before the timing. Their right and bottom edges reach at most
  // about 1400, short of the brush's 1600 and 1500, so the extend modes change how the brush is
  // handled but not which pixels it shows.
  std::vector<D2D1_RECT_F> rects;
  for (int i = 0; i < 200; ++i) {
    const float x = place(random), y = place(random);
    rects.push_back({x, y, x + 10, y + 10});
  }
  for (auto _ : state) {
    t.target->BeginDraw();
    for (const D2D1_RECT_F& r : rects) t.target->FillRectangle(r, brush.Get());
    // Direct2D may hold drawing back until EndDraw, so it belongs inside the timed loop with the
    // fills.
    t.target->EndDraw();
  }
}

void BM_BitmapBrushOpaqueOneExtend(benchmark::State& state) {
  BrushFills(state, 1, D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP);
}
BENCHMARK(BM_BitmapBrushOpaqueOneExtend)->Unit(benchmark::kMillisecond);

void BM_BitmapBrushHalfOpacity(benchmark::State& state) {
  BrushFills(state, 0.5f, D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP);
}
BENCHMARK(BM_BitmapBrushHalfOpacity)->Unit(benchmark::kMillisecond);

void BM_BitmapBrushWrapClamp(benchmark::State& state) {
  BrushFills(state, 1, D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_CLAMP);
}
BENCHMARK(BM_BitmapBrushWrapClamp)->Unit(benchmark::kMillisecond);

void BM_BitmapBrushWrapClampHalfOpacity(benchmark::State& state) {
  BrushFills(state, 0.5f, D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_CLAMP);
}
BENCHMARK(BM_BitmapBrushWrapClampHalfOpacity)->Unit(benchmark::kMillisecond);

// Needs a count of at least 2, because the stop positions divide by count - 1.
void GradientFill(benchmark::State& state, uint32_t count) {
  Target t(64);
  std::vector<D2D1_GRADIENT_STOP> stops(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Neighbouring stops alternate between two far-apart colours, so none can be dropped as a
    // repeat. Positions run from 0 to 1: two stops give 0 and 1, and 4,096 give steps of 1/4095,
    // about 64 stops to each pixel of the target.
    const float v = (i % 2) ? 1.0f : 0.0f;
    stops[i] = {static_cast<float>(i) / static_cast<float>(count - 1), D2D1::ColorF(v, 1 - v, 0.5f, 1)};
  }
  for (auto _ : state) {
    TComPtr<ID2D1GradientStopCollection> collection;
    t.target->CreateGradientStopCollection(stops.data(), count, D2D1_GAMMA_1_0, D2D1_EXTEND_MODE_CLAMP,
                                           collection.ReleaseAndGetAddressOf());
    TComPtr<ID2D1LinearGradientBrush> brush;
    t.target->CreateLinearGradientBrush(D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES{{0, 0}, {64, 0}}, nullptr,
                                        collection.Get(), brush.ReleaseAndGetAddressOf());
    t.target->BeginDraw();
    t.target->FillRectangle({0, 0, 64, 64}, brush.Get());
    t.target->EndDraw();
  }
}

void BM_GradientTwoStopsLinearLight(benchmark::State& state) { GradientFill(state, 2); }
BENCHMARK(BM_GradientTwoStopsLinearLight)->Unit(benchmark::kMillisecond);

void BM_Gradient4096StopsLinearLight(benchmark::State& state) { GradientFill(state, 4096); }
BENCHMARK(BM_Gradient4096StopsLinearLight)->Unit(benchmark::kMillisecond);

void LayerAroundFill(benchmark::State& state, bool layer) {
  Target t(5000);
  TComPtr<ID2D1SolidColorBrush> brush;
  t.target->CreateSolidColorBrush(D2D1::ColorF(0.2f, 0.3f, 0.8f, 1), nullptr, brush.ReleaseAndGetAddressOf());
  TComPtr<ID2D1RectangleGeometry> page;
  // The edges lie half a pixel inside the target, so the pixels along them are partly covered and
  // the mask cannot be reduced to a clip on whole pixels.
  t.factory->CreateRectangleGeometry({0.5f, 0.5f, 4999.5f, 4999.5f}, page.ReleaseAndGetAddressOf());
  // One BeginDraw and EndDraw pair surrounds the whole loop, so an iteration measures only the
  // fill and, where asked for, the push and pop.
  t.target->BeginDraw();
  for (auto _ : state) {
    if (layer) {
      // The infinite content bounds leave the mask as the layer's only limit: 25,000,000 target
      // pixels around a fill of 100.
      t.target->PushLayer(
          D2D1::LayerParameters(D2D1::InfiniteRect(), page.Get(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                D2D1::IdentityMatrix(), 0.5f, nullptr),
          nullptr);
    }
    t.target->FillRectangle({2000, 2000, 2010, 2010}, brush.Get());
    // Each push needs its pop before EndDraw; the pop is where the layer's content is blended into
    // the target at half opacity.
    if (layer) t.target->PopLayer();
  }
  t.target->EndDraw();
}

void BM_SmallFillAlone(benchmark::State& state) { LayerAroundFill(state, false); }
BENCHMARK(BM_SmallFillAlone)->Unit(benchmark::kMillisecond);

void BM_SmallFillInMaskedLayer(benchmark::State& state) { LayerAroundFill(state, true); }
BENCHMARK(BM_SmallFillInMaskedLayer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
