// How long one block of the page renderer takes: a text-heavy page (5,000 glyphs) and a
// vector-heavy page (10^5 path operators) drawn at 150 dpi into a bitmap context at quality level
// 14, without the blender, each Next call timed on its own. The counters give the longest and the
// median Next over every run, the same for the Draw call that begins the page (it reads the
// content on the first run, then runs the first block) and the number of blocks per page; the
// target of the issue is a Next of at most 30 ms. bench/render_bench.sh measures whole pages
// against the peers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/make_pdf.h"

using namespace TQ;

namespace {

constexpr int32_t kQualityLevel = 14;
constexpr double kResolution = 150;

// A one-page file of the content and the page's resources.
std::string OnePagePdf(const std::string& content, const std::string& resources) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + resources +
          " >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  return Testing::MakePdf(objects);
}

// 70 lines of 12 words in 8.5-point Times: about 5,000 glyphs.
std::string TextPage() {
  static const char* const kWords[] = {"rendering", "glyphs", "of",      "text",  "heavy",
                                       "pages",     "measure", "the",    "cache"};
  std::mt19937 random(18);
  std::string content = "BT /F1 8.5 Tf 36 760 Td ";
  for (int row = 0; row < 70; ++row) {
    content += "(";
    for (int word = 0; word < 12; ++word) {
      if (word) content += " ";
      content += kWords[random() % 9];
    }
    content += ") Tj 0 -10.5 Td\n";
  }
  content += "ET";
  return OnePagePdf(content, "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >>");
}

// 26,000 stroked curves of four operators each.
std::string VectorPage() {
  std::mt19937 random(18);
  std::uniform_real_distribution<double> x(0, 600), y(0, 780), wobble(-20, 20);
  std::string content = "0.3 w\n";
  char line[160];
  for (int i = 0; i < 26000; ++i) {
    const double px = x(random), py = y(random);
    std::snprintf(line, sizeof line, "%.1f %.1f m %.1f %.1f l %.1f %.1f %.1f %.1f %.1f %.1f c S\n", px, py,
                  px + wobble(random), py + wobble(random), px + 5, py + 9, px - 4, py + 3, px + 2, py - 6);
    content += line;
  }
  return OnePagePdf(content, "");
}

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void RunPage(benchmark::State& state, const std::string& file) {
  CApp::Instance()->GetSettings()->SetRenderOption1(0);
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  memory->Write(file.data(), static_cast<uint32_t>(file.size()));
  memory->Rewind();
  ISmartPtr<IStream> source(memory.Get());
  PDF::CDom dom;
  dom.Load(source);
  ISmartPtr<PDF::IPageEx> page = dom.GetDocProps()->GetPageTree()->GetPage(0);
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, kResolution, 1, 0, 0);
  tq_rect box;
  page->GetPageBox(box);
  matrix.TransformRect(box);
  uint32_t width = 0, height = 0;
  PDF::BitmapExtent(box, width, height);

  std::vector<double> calls, draws;
  size_t callsPerPage = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ISmartPtr<Graphics::CD2DBitmapContext> context =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(width, height, 96.0, 96.0, false);
    context->SetQualityLevel(kQualityLevel);
    context->BeginDraw();
    context->Clear(PDF::OpaqueWhite(), true, 1.0);
    context->EndDraw();
    state.ResumeTiming();
    // Draw begins the renderer and runs its first block.
    size_t count = 1;
    Clock::time_point start = Clock::now();
    bool more = page->Draw(context.Get(), matrix, 0, 0);
    draws.push_back(Milliseconds(Clock::now() - start));
    while (more) {
      start = Clock::now();
      more = context->RenderStep(false);
      calls.push_back(Milliseconds(Clock::now() - start));
      ++count;
    }
    callsPerPage = count;
  }
  std::sort(calls.begin(), calls.end());
  std::sort(draws.begin(), draws.end());
  state.counters["next_max_ms"] = calls.empty() ? 0 : calls.back();
  state.counters["next_median_ms"] = calls.empty() ? 0 : calls[calls.size() / 2];
  // Draw reads the page's content on its first call, then runs the first block.
  state.counters["draw_max_ms"] = draws.empty() ? 0 : draws.back();
  state.counters["draw_median_ms"] = draws.empty() ? 0 : draws[draws.size() / 2];
  state.counters["nexts"] = static_cast<double>(callsPerPage);
}

void BM_NextTextPage(benchmark::State& state) {
  static const std::string file = TextPage();
  RunPage(state, file);
}
BENCHMARK(BM_NextTextPage)->Unit(benchmark::kMillisecond);

void BM_NextVectorPage(benchmark::State& state) {
  static const std::string file = VectorPage();
  RunPage(state, file);
}
BENCHMARK(BM_NextVectorPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
