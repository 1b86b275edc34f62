// Loading the XFA packets of a 5,000-field form into one tree and binding every field by its full
// name (target: at most 1.5x `xmllint --noout` on the same bytes; bench/xfa_compare.sh sets the
// two side by side). TQ_XFA_BENCH_FILE holds the packets, TQ_XFA_BENCH_NAMES the full names of
// the fields, one a line (both written by the compare script).
// Drawing one XFA page at 150 dpi from its packets (target: at most 1.0x `mutool draw` of the
// plain PDF page drawing the same marks); TQ_XFA_BENCH_PAGE holds the packets of that page.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/forms/xfa/xfa_document.h"
#include "engine/pdf/forms/xfa/xfa_field.h"
#include "engine/pdf/forms/xfa/xfa_layout.h"

namespace {

using namespace TQ;

std::string ReadFile(const char* variable) {
  const char* path = std::getenv(variable);
  std::ifstream in(path ? path : "", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void LoadAndBind(benchmark::State& state) {
  const std::string packets = ReadFile("TQ_XFA_BENCH_FILE");
  std::vector<std::u16string> names;
  std::istringstream lines(ReadFile("TQ_XFA_BENCH_NAMES"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) names.emplace_back(line.begin(), line.end());
  if (packets.empty() || names.empty()) {
    state.SkipWithError("TQ_XFA_BENCH_FILE and TQ_XFA_BENCH_NAMES name no packets or no fields");
    return;
  }
  for (auto _ : state) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(packets.data(), static_cast<uint32_t>(packets.size()));
    ISmartPtr<PDFXFA::CDocument> document = PDFXFA::CDocument::Create();
    if (!document->LoadWhole(stream.Get())) {
      state.SkipWithError("the packets are not well-formed");
      return;
    }
    size_t bound = 0;
    for (const std::u16string& name : names)
      if (ISmartPtr<PDFXFA::IField> field = document->FindField(name.c_str())) bound += field->GetValue() ? 1 : 0;
    if (bound != names.size()) {
      state.SkipWithError("not every field bound to a value");
      return;
    }
    benchmark::DoNotOptimize(bound);
  }
  state.counters["fields"] = static_cast<double>(names.size());
}

BENCHMARK(LoadAndBind)->Unit(benchmark::kMillisecond);

// The packets read, the first page built from them and drawn on white at 150 dpi.
void RenderPage(benchmark::State& state) {
  const std::string packets = ReadFile("TQ_XFA_BENCH_PAGE");
  if (packets.empty()) {
    state.SkipWithError("TQ_XFA_BENCH_PAGE names no packets");
    return;
  }
  const double scale = 150.0 / 72.0;
  ColorRecord white{ColorTagRGB8, {}, 0};
  white.data[0] = white.data[1] = white.data[2] = 255;
  for (auto _ : state) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(packets.data(), static_cast<uint32_t>(packets.size()));
    ISmartPtr<PDFXFA::CDocument> document = PDFXFA::CDocument::Create();
    if (!document->LoadWhole(stream.Get())) {
      state.SkipWithError("the packets are not well-formed");
      return;
    }
    std::vector<ISmartPtr<PDFXFA::XFALayoutPage>> pages = PDFXFA::BuildXFALayoutPages(document.Get());
    if (pages.empty()) {
      state.SkipWithError("the packets hold no page");
      return;
    }
    PDFXFA::XFALayoutPage* page = pages[0].Get();
    ISmartPtr<Graphics::CD2DBitmapContext> context =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(
            static_cast<uint32_t>(page->width * scale + 0.5),
            static_cast<uint32_t>(page->height * scale + 0.5), 96.0, 96.0, false);
    context->BeginDraw();
    context->Clear(white, true, 1);
    context->EndDraw();
    const tq_matrix matrix(scale, 0, 0, scale, 0, 0);
    const tq_rect clip(0, 0, page->width, page->height);
    bool more = context->StartRendering(context->CreateXFARenderer(page), &matrix, &clip, 0);
    while (more) more = context->RenderStep(false);
    benchmark::DoNotOptimize(context.Get());
  }
}

BENCHMARK(RenderPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
