// Opening a 2,000-page XPS package and listing every page with its size and content box, as
// `orvane xps info` does, and the part of it that reads the start of every page entry. The
// package is the one bench/xps_text_compare.sh times against mutool ("open" row), written by
// bench/xps_bench_package.py:
//   python3 -c 'import sys; sys.path.insert(0, "bench"); import xps_bench_package as b;
//     b.write_package("build-rel/xps-files/many.xps", 2000, b.text_runs(1))'

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"

namespace {

using namespace TQ;

std::string File() {
  const char* dir = std::getenv("TQ_XPS_BENCH_DIR");
  return std::string(dir && *dir ? dir : "build-rel/xps-files") + "/many.xps";
}

void BM_OpenAndListPages(benchmark::State& state) {
  const WString path = OPC::OpcWide(File().c_str());
  uint64_t pages = 0;
  for (auto _ : state) {
    auto package = MakeRef<XPS::CPackage>();
    try {
      package->OpenFile(path.c_str());
    } catch (const IException&) {
      state.SkipWithError("no many.xps");
      return;
    }
    XPS::CDocuments* documents = package->OpenDocumentSequence();
    double sum = 0;
    for (uint32_t d = 0; d < documents->GetCount(); ++d) {
      ISmartPtr<XPS::CDocument> document = documents->GetAt(d);
      for (uint32_t i = 0; i < document->GetPageCount(); ++i) {
        ISmartPtr<XPS::CPage> page = document->GetPage(i);
        const XPS::PageBox box = page->GetContentBox();
        sum += page->GetWidth() + page->GetHeight() + box.width;
        ++pages;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenAndListPages)->Unit(benchmark::kMillisecond);

// The first kilobyte of every page entry inflated, in page order, as the listing reads each
// page's start tag.
void BM_PageEntryStarts(benchmark::State& state) {
  const WString path = OPC::OpcWide(File().c_str());
  auto package = MakeRef<XPS::CPackage>();
  try {
    package->OpenFile(path.c_str());
  } catch (const IException&) {
    state.SkipWithError("no many.xps");
    return;
  }
  OPC::Package* opc = package->GetOPCPackage();
  std::vector<ZIP::ArchiveEntry*> entries;
  XPS::CDocuments* documents = package->OpenDocumentSequence();
  for (uint32_t d = 0; d < documents->GetCount(); ++d) {
    ISmartPtr<XPS::CDocument> document = documents->GetAt(d);
    for (uint32_t i = 0; i < document->GetPageCount(); ++i) {
      // Part names are absolute; archive keys are not.
      const AString name(document->GetPage(i)->GetPartName());
      if (ZIP::ArchiveEntry* entry = opc->LookupEntry(name.c_str() + 1)) entries.push_back(entry);
    }
  }
  uint8_t start[1024];
  uint64_t bytes = 0;
  for (auto _ : state)
    for (ZIP::ArchiveEntry* entry : entries) bytes += opc->ReadEntryStart(entry, start, sizeof start);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["entries"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_PageEntryStarts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
