// Portfolios, ZIP archives and part documents at the sizes of bench/docparts_compare.sh, which
// times the peers on the same files: listing a portfolio of 10,000 files in 200 folders (against
// `pdfdetach -list`), reading every entry of a 200 MB archive (against `unzip -p`), writing it
// (against `zip -q -6`), and combining a 1,000-page part of a 2,000-page file into a new file
// (against `qpdf --empty --pages`). The files come from bench/make_docparts_files.py in the
// folder TQ_DOCPARTS_DIR.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/portfolio_listing.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/os/file.h"
#include "engine/os/file_system.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/files/portfolio.h"
#include "engine/pdf/document/files/portfolio_folder.h"
#include "engine/pdf/document/parts/doc_parts.h"
#include "engine/pdf/document/parts/part_document.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"

namespace {

using namespace TQ;

// Times four document jobs, each iteration opening its input files anew, so opening and parsing
// count in every figure. The PDF jobs go through Open and on to the document properties; the
// archive jobs hand OS file objects to a ZIP::Archive. Inputs and outputs share the folder named
// by Dir, which falls back to a path relative to the working directory when the variable is unset
// or empty. The benchmarks pass nothing to each other in memory.
std::string Dir() {
  const char* dir = std::getenv("TQ_DOCPARTS_DIR");
  return dir && *dir ? dir : "build-rel/docparts-files";
}

WString Wide(const std::string& text) { return PDF::Utf8ToWide(AString(text.c_str())); }

ISmartPtr<PDF::CDoc> Open(const std::string& path) {
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->OpenFile(Wide(path).c_str(), 0);
  return doc;
}

void BM_ListPortfolio(benchmark::State& state) {
  for (auto _ : state) {
    ISmartPtr<PDF::CDoc> doc = Open(Dir() + "/portfolio.pdf");
    const uint64_t files =
        Bench::ListEngineFolder(doc->GetDom().GetDocProps()->GetPortfolio(false)->GetFolders().Get());
    // The count returned by the listing doubles as a check that the whole folder tree was walked.
    if (files != 10000) state.SkipWithError("not 10,000 files");
  }
}
// Wall-clock time includes waiting for the disk, as the timings of the peer commands do.
BENCHMARK(BM_ListPortfolio)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadArchive(benchmark::State& state) {
  for (auto _ : state) {
    ISmartPtr<OS::IFile> file = OS::CFileSystem::Instance().Open(Wide(Dir() + "/archive.zip").c_str(),
                                                                 OS::OpenExisting, OS::AccessRead);
    ZIP::Archive archive;
    archive.Load(file.Get());
    ZIP::Archive::WriteOrder entries;
    archive.GetEntries(entries);
    uint64_t bytes = 0;
    ISmartPtr<IStream> data;
    for (auto& [name, entry] : entries) {
      // A deflated entry starts with a null stream; any other entry is read with the stream the
      // previous one left in data.
      if (entry->Flags & ZIP::EntryDeflated) data = nullptr;
      archive.ReadEntry(entry, data);
      bytes += data ? data->GetSize() : 0;
    }
    // Assigned, not added up, and bytes restarts at zero in each pass: 200,000,000 bytes show as
    // 200 however many iterations run.
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  }
}
BENCHMARK(BM_ReadArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteArchive(benchmark::State& state) {
  std::vector<std::string> sources;
  // The folder is listed once, outside the timing. The iterator gives no fixed order, so neither
  // is the order of the entries.
  for (const auto& entry : std::filesystem::directory_iterator(Dir() + "/sources"))
    sources.push_back(entry.path());
  for (auto _ : state) {
    ZIP::Archive archive;
    for (const std::string& path : sources) {
      ISmartPtr<OS::IFile> file =
          OS::CFileSystem::Instance().Open(Wide(path).c_str(), OS::OpenExisting, OS::AccessRead);
      // Only the last path component becomes the entry name; names cannot clash, as all sources
      // lie directly in one folder.
      const std::string name = std::filesystem::path(path).filename();
      archive.WriteEntry(archive.FindEntry(name.c_str(), true), file.Get(), true);
    }
    ISmartPtr<IStream> out(
        OS::CFileSystem::Instance()
            .Open(Wide(Dir() + "/written.zip").c_str(), OS::CreateOrTruncate, OS::AccessWrite)
            .Get());
    archive.Save(out);
  }
}
// One iteration only, so the figure is a single sample of compressing and saving the whole set.
BENCHMARK(BM_WriteArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_CombinePart(benchmark::State& state) {
  for (auto _ : state) {
    ISmartPtr<PDF::CDoc> doc = Open(Dir() + "/parts.pdf");
    ISmartPtr<PDF::CDocPart> part =
        doc->GetDom().GetDocProps()->GetDocParts(false)->GetRootNode(false)->GetChild(0);
    // Locals are released in reverse order: target goes first, then opened, then the part and the
    // document they came from.
    ISmartPtr<PDF::CPartDocument> opened = part->CreatePartDocument(doc.Get());
    ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
    target->BeginCombine(opened.Get(), 0x3F);
    target->CombineAllPages(0, 0x1FFFFFFF, nullptr);
    // The combining is closed before the save, so the file is written from the finished target.
    target->EndCombine();
    target->SaveFile(Wide(Dir() + "/part-out.pdf").c_str());
  }
}
BENCHMARK(BM_CombinePart)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
