// The recognised-text layer of scanned documents: every page of each file (named in
// TQ_BENCH_OCR, colon-separated) gets its text layer and the document is saved into memory. The
// OCR engine is made inside each round, as a program that recognises one document would.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "platform/ocr/ocr_engine.h"
#include "samples/document_walk.h"

namespace {

using namespace TQ;

void OcrDocument(benchmark::State& state, const std::string& path) {
  uint32_t pages = 0;
  for (auto _ : state) {
    std::unique_ptr<Platform::IOcrEngine> engine = Platform::CreateOcrEngine();
    if (!engine) {
      state.SkipWithError("no OCR engine");
      return;
    }
    std::unique_ptr<PDF::CDom> dom = Sample::OpenDocumentFile(path.c_str());
    const auto& dictionaries = dom->GetDocProps()->GetPageTree()->GetPageDictionaries();
    pages = 0;
    for (PDF::IDictionary* dictionary : dictionaries) {
      ISmartPtr<PDF::CPage> page = PDF::CPage::GetOrCreatePage(dictionary);
      if (page->AddOcrText(engine.get())) ++pages;
      page->Compact(1);
    }
    ISmartPtr<IStream> output(CMemoryStream::Create());
    dom->Save(output, false);
  }
  state.counters["pages_with_text"] = pages;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (const char* list = std::getenv("TQ_BENCH_OCR")) {
    std::istringstream in(list);
    std::string path;
    while (std::getline(in, path, ':')) {
      if (!path.empty())
        benchmark::RegisterBenchmark(("BM_OcrDocument/" + path).c_str(), OcrDocument, path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
