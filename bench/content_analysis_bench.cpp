// The content analyser and the picture collector over whole documents, counted per document. The
// files are those listed in TQ_BENCH_ANALYSIS (colon-separated); each run opens the document from
// memory, as the peer opens its file.
//
// BM_DocumentBBox/FLAGS: every page's content box (flags 0: forms by their box; 1: forms by their
//   content, layers honoured).
// BM_DocumentPictures: every page's placed pictures, forms entered.
// bench/content_analysis_compare.sh sets them beside `mutool trace` on the same files.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/graphics/content_analyzer.h"
#include "engine/pdf/content/xobjects/image_lists.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "bench/listed_files.h"

using namespace TQ;

namespace {

std::vector<std::string> ListedFiles() { return Bench::ListedFiles("TQ_BENCH_ANALYSIS"); }

template <class PerPage>
void EveryPage(const std::string& file, PerPage perPage) {
  ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
  source->Write(file.data(), static_cast<uint32_t>(file.size()));
  source->Rewind();
  ISmartPtr<IStream> stream(source.Get());
  PDF::CDom dom;
  dom.Load(stream);
  for (PDF::IDictionary* dictionary : dom.GetDocProps()->GetPageTree()->GetPageDictionaries())
    perPage(PDF::CPage::FromDictionary(dictionary));
}

void BM_DocumentBBox(benchmark::State& state) {
  static const std::vector<std::string> files = ListedFiles();
  if (files.empty()) {
    state.SkipWithError("no files in TQ_BENCH_ANALYSIS");
    return;
  }
  const auto flags = static_cast<uint32_t>(state.range(0));
  size_t painted = 0;
  for (auto _ : state) {
    painted = 0;
    for (const std::string& file : files) {
      EveryPage(file, [&](PDF::CPage* page) {
        tq_rect box;
        page->GetPageBox(box);
        auto analyser = MakeRef<PDF::CAnalizeState>(page->GetResources(false, false), flags);
        analyser->Analyze(page->GetContentStream(), box);
        painted += analyser->GetBBox(box) ? 1 : 0;
      });
    }
  }
  state.counters["painted pages"] = static_cast<double>(painted);
}
BENCHMARK(BM_DocumentBBox)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DocumentPictures(benchmark::State& state) {
  static const std::vector<std::string> files = ListedFiles();
  if (files.empty()) {
    state.SkipWithError("no files in TQ_BENCH_ANALYSIS");
    return;
  }
  size_t pictures = 0;
  for (auto _ : state) {
    pictures = 0;
    for (const std::string& file : files) {
      EveryPage(file, [&](PDF::CPage* page) {
        pictures += PDF::CollectPictures(page->GetContentStream(), page->GetResources(false, false), true)
                        ->GetCount();
      });
    }
  }
  state.counters["pictures"] = static_cast<double>(pictures);
}
BENCHMARK(BM_DocumentPictures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
