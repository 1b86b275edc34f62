// Copying a page bitmap into another context (the page cache drawn onto the screen): DrawToContext
// of a 4000 × 3000 premultiplied BGRA bitmap context in 400-pixel tiles, against one cairo_paint
// of a surface of that size onto another, the work it cannot do with less. The target of the
// issue: at most twice the paint.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstring>

#include "engine/foundation/records/color_record.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"

using namespace TQ;
using namespace TQ::Graphics;

namespace {

constexpr uint32_t kWidth = 4000;
constexpr uint32_t kHeight = 3000;

// A page-like picture: every pixel differs from its neighbours, nothing is transparent.
void Fill(uint8_t* data, uint32_t stride) {
  for (uint32_t y = 0; y < kHeight; ++y) {
    uint8_t* row = data + uint64_t{y} * stride;
    for (uint32_t x = 0; x < kWidth; ++x) {
      row[4 * x] = static_cast<uint8_t>(x);
      row[4 * x + 1] = static_cast<uint8_t>(y);
      row[4 * x + 2] = static_cast<uint8_t>(x ^ y);
      row[4 * x + 3] = 255;
    }
  }
}

void BM_CairoPaint(benchmark::State& state) {
  cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_surface_flush(source);
  Fill(cairo_image_surface_get_data(source), static_cast<uint32_t>(cairo_image_surface_get_stride(source)));
  cairo_surface_mark_dirty(source);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
  }
  cairo_surface_destroy(source);
  cairo_surface_destroy(target);
  state.SetBytesProcessed(int64_t{state.iterations()} * kWidth * kHeight * 4);
}
BENCHMARK(BM_CairoPaint)->Unit(benchmark::kMillisecond);

void BM_DrawToContext(benchmark::State& state) {
  OS::ID2DLibrary* library = OS::CSystemTools::Instance()->GetD2DLibrary();
  ISmartPtr<CD2DBitmapContext> source = library->CreateBitmapContext(kWidth, kHeight, 96, 96, false);
  ISmartPtr<CD2DBitmapContext> target = library->CreateBitmapContext(kWidth, kHeight, 96, 96, false);
  if (!source || !target) {
    state.SkipWithError("no bitmap contexts");
    return;
  }
  {
    TComPtr<IWICBitmapLock> lock;
    source->GetWICBitmap()->Lock(nullptr, WICBitmapLockWrite, lock.ReleaseAndGetAddressOf());
    uint32_t stride = 0, size = 0;
    uint8_t* data = nullptr;
    lock->GetStride(&stride);
    lock->GetDataPointer(&size, &data);
    Fill(data, stride);
  }
  const bool reuseTile = state.range(0) != 0;
  for (auto _ : state) {
    source->DrawToContext(target.Get(), nullptr, reuseTile, 0, 0);
    benchmark::DoNotOptimize(target->GetWICBitmap());
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * kWidth * kHeight * 4);
}
BENCHMARK(BM_DrawToContext)->Arg(0)->Arg(1)->ArgName("reuseTile")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
