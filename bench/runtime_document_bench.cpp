// The public PDF document class against the engine document it forwards to, on one file: open,
// a walk over every page's annotations and fonts, and a full save through Document (OpenFile,
// Pages, Page.Annots, Page.GetFonts, Save into a SequentialStream) and the same work on PDF::CDoc,
// and a generated getter of Document called a million times (at most 50 ns a call).
// bench/runtime_document_compare.sh times the two routes as processes (`--once public|engine
// FILE`) beside qpdf --json of the same file with hyperfine.
// The file: TQ_DOCUMENT_FILE, else build-rel/runtime-files/doc200-notes.pdf made by that script.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/winrt/pdf/document_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/font.h"
#include "tq/uwp/pdf/fonts.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"

namespace {

using namespace TQ;

std::string File() {
  const char* file = std::getenv("TQ_DOCUMENT_FILE");
  return file && *file ? file : "build-rel/runtime-files/doc200-notes.pdf";
}

// What the walk reads of each annotation (its wrapper made and found again in the page's list)
// and font (its name), so that neither route can skip it.
struct CWalked {
  uint64_t annots = 0;
  uint64_t fonts = 0;
  uint64_t indexSum = 0;
  size_t nameLength = 0;
};

uint64_t PublicOpenSave(const std::string& file) {
  auto doc = UWP::PDF::MakeDocument(ISmartPtr<PDF::IDocumentEx>(PDF::CDoc::CreateNew().Get()));
  const WString path = PDF::Utf8ToWide(AString(file.c_str()));
  doc->OpenFile(Platform::HString(path.c_str()));
  CWalked walked;
  auto pages = doc->GetPages();
  const int32_t count = pages->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    auto page = pages->GetPage(i);
    auto annots = page->GetAnnots();
    const int32_t annotCount = annots->GetCount();
    for (int32_t a = 0; a < annotCount; ++a) {
      walked.indexSum += static_cast<uint64_t>(annots->IndexOf(annots->GetAt(a).Get()));
      ++walked.annots;
    }
    auto fonts = page->GetFonts(0);
    const int32_t fontCount = fonts->GetCount();
    for (int32_t f = 0; f < fontCount; ++f) {
      walked.nameLength += fonts->Item(f)->GetName().Length();
      ++walked.fonts;
    }
  }
  benchmark::DoNotOptimize(walked);
  auto out = UWP::SequentialStream::Create(ISmartPtr<IStream>(CSmartStream::Create().Get()));
  return doc->Save(out.Get());
}

uint64_t EngineOpenSave(const std::string& file) {
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  const WString path = PDF::Utf8ToWide(AString(file.c_str()));
  doc->OpenFile(path.c_str(), 0);
  CWalked walked;
  PDF::IPagesEx* pages = doc->GetPages();
  const uint32_t count = pages->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    ISmartPtr<PDF::IPageEx> page = pages->GetPage(i);
    ISmartPtr<PDF::IAnnotsEx> annots = ISmartPtr<PDF::IAnnotsEx>::Adopt(page->GetAnnots());
    const uint32_t annotCount = annots->GetCount();
    for (uint32_t a = 0; a < annotCount; ++a) {
      walked.indexSum += static_cast<uint64_t>(annots->IndexOf(annots->GetAnnot(a).Get()));
      ++walked.annots;
    }
    ISmartPtr<IRefObject> list = ISmartPtr<IRefObject>::Adopt(page->GetFonts(false));
    auto* fonts = dynamic_cast<PDF::IFonts*>(list.Get());
    const uint32_t fontCount = fonts ? fonts->GetCount() : 0;
    for (uint32_t f = 0; f < fontCount; ++f) {
      ISmartPtr<IStr> name = fonts->GetFont(f)->GetName();
      walked.nameLength += name ? name->GetView().size() : 0;
      ++walked.fonts;
    }
  }
  benchmark::DoNotOptimize(walked);
  ISmartPtr<IStream> out(CSmartStream::Create().Get());
  return doc->Save(out.Get());
}

void BM_PublicOpenSave(benchmark::State& state) {
  uint64_t bytes = 0;
  for (auto _ : state) bytes = PublicOpenSave(File());
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_EngineOpenSave(benchmark::State& state) {
  uint64_t bytes = 0;
  for (auto _ : state) bytes = EngineOpenSave(File());
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_GeneratedGetter(benchmark::State& state) {
  auto doc = UWP::PDF::MakeDocument(ISmartPtr<PDF::IDocumentEx>(PDF::CDoc::CreateNew().Get()));
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int i = 0; i < 1000000; ++i) {
      sum += doc->GetCanSaveIncremental() ? 1 : 0;
      benchmark::DoNotOptimize(sum);
    }
  }
  state.counters["ns_per_call"] =
      benchmark::Counter(1e6 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_PublicOpenSave)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EngineOpenSave)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GeneratedGetter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // One open and save as a process of its own, for hyperfine.
  if (argc == 4 && std::strcmp(argv[1], "--once") == 0) {
    const bool publicRoute = std::strcmp(argv[2], "public") == 0;
    return (publicRoute ? PublicOpenSave(argv[3]) : EngineOpenSave(argv[3])) > 0 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
