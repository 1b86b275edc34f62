// Listing a portfolio of 5,000 files in 500 folders through the public classes (Document.OpenFile,
// Portfolio.Folders, every folder's files by FirstFile / NextFile with their names, subfolders by
// FirstChild / NextFolder), and the same walk on the engine objects. bench/runtime_portfolio_compare.sh
// times `pdfdetach -list` on the same file beside it. The file comes from
// bench/make_runtime_portfolio_files.py in TQ_RUNTIME_PORTFOLIO_DIR, else
// build-rel/runtime-portfolio-files.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/portfolio_listing.h"
#include "engine/pdf/document/files/portfolio.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/winrt/pdf/document_impl.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/portfolio.h"
#include "tq/uwp/pdf/portfolio_file.h"
#include "tq/uwp/pdf/portfolio_folder.h"

namespace {

using namespace TQ;

constexpr uint64_t kFiles = 5000;

std::string File() {
  const char* dir = std::getenv("TQ_RUNTIME_PORTFOLIO_DIR");
  return std::string(dir && *dir ? dir : "build-rel/runtime-portfolio-files") + "/portfolio.pdf";
}

uint64_t ListPublic(UWP::PDF::PortfolioFolder* folder) {
  uint64_t count = 0;
  for (auto file = folder->FirstFile(); file; file = folder->NextFile(file.Get())) {
    benchmark::DoNotOptimize(file->GetFileName());
    ++count;
  }
  for (auto child = folder->GetFirstChild(); child; child = folder->NextFolder(child.Get()))
    count += ListPublic(child.Get());
  return count;
}

void BM_ListPortfolioPublic(benchmark::State& state) {
  const Platform::HString path = Platform::HString::FromUtf8(File().c_str());
  for (auto _ : state) {
    auto doc = UWP::PDF::MakeDocument(ISmartPtr<PDF::IDocumentEx>(PDF::CDoc::CreateNew().Get()));
    doc->OpenFile(path);
    if (ListPublic(doc->GetPortfolio(false)->GetFolders().Get()) != kFiles)
      state.SkipWithError("not 5,000 files");
  }
}
BENCHMARK(BM_ListPortfolioPublic)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListPortfolioEngine(benchmark::State& state) {
  const WString path = PDF::Utf8ToWide(AString(File().c_str()));
  for (auto _ : state) {
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    doc->OpenFile(path.c_str(), 0);
    if (Bench::ListEngineFolder(doc->GetDom().GetDocProps()->GetPortfolio(false)->GetFolders().Get()) !=
        kFiles)
      state.SkipWithError("not 5,000 files");
  }
}
BENCHMARK(BM_ListPortfolioEngine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
