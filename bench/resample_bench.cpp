// The image resampler on a page-sized photo: halving 4000 x 3000 B, G, R, A pixels with the bicubic
// filter (kind 4). bench/resample_compare.sh sets it against ImageMagick's Mitchell resize.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/graphics/resampling/resize_engine.h"

namespace {

constexpr uint32_t kWidth = 4000;
constexpr uint32_t kHeight = 3000;

// Smooth gradients with a fine texture, so that no pass meets only equal samples.
std::vector<uint8_t> Photo() {
  std::vector<uint8_t> pixels(uint64_t{kWidth} * kHeight * 4);
  uint32_t seed = 1;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      uint8_t* p = &pixels[(uint64_t{y} * kWidth + x) * 4];
      p[0] = static_cast<uint8_t>(x * 255 / kWidth + (seed >> 29));
      p[1] = static_cast<uint8_t>(y * 255 / kHeight + (seed >> 27 & 3));
      p[2] = static_cast<uint8_t>((x + y) * 255 / (kWidth + kHeight));
      p[3] = 255;
    }
  }
  return pixels;
}

void BM_HalveBicubic(benchmark::State& state) {
  const std::vector<uint8_t> source = Photo();
  std::vector<uint8_t> dest(uint64_t{kWidth / 2} * (kHeight / 2) * 4);
  TQ::Graphics::CResizeEngine engine(4);
  for (auto _ : state) {
    engine.Resize(false, source.data(), kWidth, kHeight, dest.data(), kWidth / 2, kHeight / 2, 32);
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_HalveBicubic)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
