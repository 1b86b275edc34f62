// The public document classes at the sizes of bench/public_classes_compare.sh, which times the
// peers on the same file: 20 words searched over a text PDF through the public search provider
// (against pdftotext and grep -c of the same words), RenderPages of a 20-page fragment at 150 dpi
// (against orvane render and mutool draw of the same pages), and a generated getter called a
// million times (at most 50 ns a call). The file comes from
// tests/documents/search/make_search_fixtures.py as TQ_SEARCH_FILE.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/documents/fragment_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/winrt/documents/document_kinds_impl.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/search/search_provider_impl.h"
#include "tq/uwp/tq_color_i_rgb.h"

namespace {

using namespace TQ;

// The twenty words of the compare script, in its order.
const char16_t* const kWords[] = {u"cat",   u"catalog", u"colour", u"color", u"river",  u"stone",  u"office",
                                  u"final", u"flow",    u"field",  u"water", u"tree",   u"window", u"garden",
                                  u"paper", u"light",   u"north",  u"south", u"concat", u"the"};

std::string File() {
  const char* file = std::getenv("TQ_SEARCH_FILE");
  return file && *file ? file : "build-rel/search-files/text200.pdf";
}

ISmartPtr<PDF::CDoc> Open() {
  const WString path = PDF::Utf8ToWide(AString(File().c_str()));
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->OpenFile(path.c_str(), 0);
  return doc;
}

void BM_PublicSearchOfTwentyWords(benchmark::State& state) {
  uint64_t matches = 0;
  for (auto _ : state) {
    ISmartPtr<PDF::CDoc> doc = Open();
    auto search = UWP::WrapBaseDocument(doc.Get())->GetSearchProvider();
    matches = 0;
    for (const char16_t* word : kWords) {
      search->Start(Platform::HString(word), 0, SearchMatchCase);
      while (search->FindNext()) ++matches;
    }
  }
  state.counters["matches"] = static_cast<double>(matches);
}

void BM_RenderPagesOfATwentyPageFragment(benchmark::State& state) {
  uint64_t pixels = 0;
  for (auto _ : state) {
    ISmartPtr<PDF::CDoc> doc = Open();
    ISmartPtr<IFragmentDocument> engine = CApp::Instance()->GetFactory()->CreateFragmentDocument();
    engine->Open(doc.Get(), u"1-20");
    auto fragment = UWP::WrapFragmentDocument(engine);
    auto bitmap = fragment->RenderPages(Platform::Color{255, 255, 255, 255}, 150, 0, 0, 0, 19);
    pixels = 0;
    for (Graphics::IBitmapDataEx* frame = bitmap->GetImplementation()->GetEngineBitmap(); frame;
         frame = frame->GetNextFrame().Get())
      pixels += uint64_t{frame->GetWidth()} * frame->GetHeight();
  }
  state.counters["pixels"] = static_cast<double>(pixels);
}

void BM_GeneratedGetter(benchmark::State& state) {
  auto colour = UWP::tq_color_i_rgb::Create(10, 20, 30);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int i = 0; i < 1000000; ++i) {
      sum += colour->GetR();
      benchmark::DoNotOptimize(sum);
    }
  }
  state.counters["ns_per_call"] =
      benchmark::Counter(1e6 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_PublicSearchOfTwentyWords)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenderPagesOfATwentyPageFragment)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeneratedGetter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
