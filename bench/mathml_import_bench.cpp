// MathML import: every gallery formula laid out, imported into a new document as a form and
// saved, all in one process.
// usage: mathml_import_bench FOLDER [benchmark options]   (FOLDER holds the gallery .mml files)

#include <benchmark/benchmark.h>
#include <dirent.h>

#include <cstdio>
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

// Paths of the formulas, gathered by main before the benchmarks run; the contents are read later.
std::vector<std::string> g_files;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One document per formula, as a converter run per file makes one PDF each.
bool ImportAndSave(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  // A formula the engine rejects with an exception counts as not imported, and the run goes on
  // with the next one.
  try {
    PDF::CDocProps* props = doc->GetDom().GetDocProps();
    ISmartPtr<IRefObject> form = props->ImportMathML(stream.Get(), 0);
    if (!form) return false;
    ISmartPtr<PDF::IPageEx> page = props->GetPageTree()->AddNewPage();
    page->PlaceXObjectCore(form.Get(), tq_matrix(), false, 0);
    // Saved to memory, so writing the PDF is timed without the disk.
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    doc->Save(out.Get());
    return true;
  } catch (const IException&) {
    return false;
  }
}

void BM_ImportAndSaveGallery(benchmark::State& state) {
  std::vector<std::string> data;
  // Read before the loop to keep file access out of the time. A file that cannot be opened yields
  // an empty string and still counts under "files".
  for (const std::string& f : g_files) data.push_back(ReadFile(f));
  size_t imported = 0;
  for (auto _ : state) {
    // Started afresh in each iteration, so the counter shows the formulas of one pass and not a
    // sum over all of them.
    imported = 0;
    for (const std::string& bytes : data) imported += ImportAndSave(bytes) ? 1 : 0;
  }
  state.counters["files"] = static_cast<double>(data.size());
  state.counters["imported"] = static_cast<double>(imported);
}
BENCHMARK(BM_ImportAndSaveGallery)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mathml_import_bench FOLDER [benchmark options]\n");
    return 2;
  }
  // If the folder cannot be opened the list stays empty, and the benchmark runs with both counters
  // at 0.
  if (DIR* dir = opendir(argv[1])) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The length test comes first because size() - 4 would wrap round for shorter names. It also
      // leaves out a file called just ".mml"; "a.mml" has 5 characters and is compared from
      // position 1.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mml") == 0)
        g_files.push_back(std::string(argv[1]) + "/" + name);
    }
    closedir(dir);
  }
  // Drops the folder from the arguments, after its last use above. Once argv has moved on,
  // argv[-1] is the program name, which replaces the folder: {mathml_import_bench, gallery, --opt}
  // becomes {mathml_import_bench, --opt}.
  --argc;
  ++argv;
  argv[0] = argv[-1];
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
