// Laying out one English paragraph (TQ_BENCH_TEXT, a UTF-8 file; else 20 KB of generated prose) at
// 400 pixels in 12-pixel Liberation Sans: a new layout and its metrics each time.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dwrite/dwrite.h"

namespace {

// Builds the input text once, then times making a layout from it and reading its metrics. The
// factory and text format are made before the loop and shared by the iterations, so their cost
// stays out of the figure. Each layout is released at the end of its iteration, inside the timed
// part.
std::u16string Paragraph() {
  std::string text;
  if (const char* path = std::getenv("TQ_BENCH_TEXT")) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  // An unset variable, a file that can't be opened and an empty file all end here.
  if (text.empty()) {
    static const char* const kWords[] = {"the",     "quick",      "brown",   "fox",   "jumps",
                                         "over",    "lazy",       "dog,",    "while", "engineers",
                                         "measure", "paragraphs", "of",      "text;", "layout",
                                         "breaks",  "lines",      "between", "words."};
    uint32_t seed = 7;
    while (text.size() < 20000) {
      // The fixed seed and wrapping 32-bit arithmetic give the same prose on every run. From 7 the
      // first state is 3429651764; its upper half, 52332, modulo 19 is 6, so the text begins with
      // "lazy".
      seed = seed * 1103515245u + 12345u;
      text += kWords[(seed >> 16) % 19];
      text += ' ';
    }
  }
  // ASCII prose: one unit a byte.
  return std::u16string(text.begin(), text.end());
}

void BM_LayoutParagraph(benchmark::State& state) {
  TComPtr<IDWriteFactory> factory;
  DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::kIID,
                      reinterpret_cast<IUnknown**>(factory.ReleaseAndGetAddressOf()));
  TComPtr<IDWriteTextFormat> format;
  factory->CreateTextFormat(u"Liberation Sans", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                            DWRITE_FONT_STRETCH_NORMAL, 12, u"en-us", format.ReleaseAndGetAddressOf());
  const std::u16string text = Paragraph();
  uint32_t lines = 0;
  for (auto _ : state) {
    TComPtr<IDWriteTextLayout> layout;
    factory->CreateTextLayout(text.data(), static_cast<uint32_t>(text.size()), format.Get(), 400, 1e6f,
                              layout.ReleaseAndGetAddressOf());
    DWRITE_TEXT_METRICS metrics{};
    layout->GetMetrics(&metrics);
    // Kept outside the loop to report the last layout's line count, which shows whether the text
    // wrapped.
    lines = metrics.lineCount;
    benchmark::DoNotOptimize(metrics);
  }
  state.counters["lines"] = lines;
}
BENCHMARK(BM_LayoutParagraph)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
