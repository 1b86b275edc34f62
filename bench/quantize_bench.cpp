// The colour quantizer on one megapixel: 256 colours with error diffusion. The pixels are the raw
// R, G, B file named by TQ_QUANTIZE_INPUT (1000 x 1000, as bench/quantize_compare.sh writes it), or
// smooth generated gradients without one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/graphics/quantizer/color_quantizer.h"

namespace {

constexpr uint32_t kWidth = 1000;
constexpr uint32_t kHeight = 1000;

std::vector<uint8_t> Pixels() {
  std::vector<uint8_t> pixels(uint64_t{kWidth} * kHeight * 3);
  if (const char* path = std::getenv("TQ_QUANTIZE_INPUT")) {
    FILE* file = std::fopen(path, "rb");
    const bool read = file && std::fread(pixels.data(), 1, pixels.size(), file) == pixels.size();
    if (file) std::fclose(file);
    if (read) return pixels;
    std::fprintf(stderr, "cannot read %s; using gradients\n", path);
  }
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &pixels[(uint64_t{y} * kWidth + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / kWidth);
      p[1] = static_cast<uint8_t>(y * 255 / kHeight);
      p[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
    }
  }
  return pixels;
}

void BM_Quantize256Dithered(benchmark::State& state) {
  const std::vector<uint8_t> source = Pixels();
  std::vector<uint8_t> indices(uint64_t{kWidth} * kHeight);
  std::vector<uint8_t> palette(4 * 256);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TQ::Graphics::QuantizeToPaletteDither(
        source.data(), indices.data(), palette.data(), kWidth, kHeight, 256, true, false, true));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_Quantize256Dithered)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
