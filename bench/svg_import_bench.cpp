// SVG import: every drawing of a folder imported into a new document of its own and saved, as
// one run; a second benchmark does the same for one file.
// usage: svg_import_bench FOLDER|FILE [benchmark options]   (bench/svg_compare.sh makes both)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"

using namespace TQ;

namespace {

// Times the import of SVG drawings, each into a new document that is then saved to memory. main
// reads the files into g_files and sums their sizes in g_bytes before the benchmark starts, so
// disk reads are not timed. BM_ImportAndSaveAll then passes each file's bytes to ImportAndSave.
std::vector<std::string> g_files;
size_t g_bytes = 0;

void ImportAndSave(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  try {
    // The import comes before the page is added, so a refused drawing leaves the document without
    // that page. It is still saved below, and the run goes on to the next file.
    IRefObject* form = doc->GetDom().GetDocProps()->ImportSVG(stream.Get(), 72, 0, 0, 0, nullptr);
    ISmartPtr<PDF::IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage();
    page->PlaceXObjectCore(form, tq_matrix(), false, 0);
  } catch (const IException&) {
    // A drawing the import refuses still costs its reading.
  }
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  doc->Save(out.Get());
  benchmark::DoNotOptimize(out->GetSize());
}

void BM_ImportAndSaveAll(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& bytes : g_files) ImportAndSave(bytes);
  // Counts the bytes of SVG source read, not those of the saved documents.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_bytes));
  state.counters["files"] = static_cast<double>(g_files.size());
}
// One iteration is one pass over all files; the fixed count keeps the library from repeating it to
// fill its minimum time.
BENCHMARK(BM_ImportAndSaveAll)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: svg_import_bench FOLDER|FILE [benchmark options]\n");
    return 2;
  }
  std::error_code error;
  // With the error code, a path that does not exist yields false instead of throwing, and goes on
  // to Read as a single file.
  if (std::filesystem::is_directory(argv[1], error)) {
    // Subfolders are searched too. The extension must match exactly, so a file ending in .SVG is
    // passed over.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1], error))
      if (entry.is_regular_file() && entry.path().extension() == ".svg")
        g_files.push_back(Read(entry.path()));
  } else {
    g_files.push_back(Read(argv[1]));
  }
  for (const std::string& f : g_files) g_bytes += f.size();
  // Catches a missing file, which Read returns as an empty string, as well as a folder without
  // drawings.
  if (g_bytes == 0) {
    std::fprintf(stderr, "svg_import_bench: nothing to read in %s\n", argv[1]);
    return 2;
  }
  // Drops the path from the arguments before the library parses them: {program, FOLDER, option}
  // with argc 3 becomes {program, option} with argc 2.
  argv[1] = argv[0];
  benchmark::Initialize(&--argc, ++argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
