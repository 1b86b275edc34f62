// Metafile import: every fixture the fixture program writes, imported into a new document and
// saved, with the allocations one import costs once the reader's buffers have grown.
// usage: emf_import_bench FOLDER [benchmark options]   (FOLDER holds the fixture .emf files)

#include <benchmark/benchmark.h>
#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"

using namespace TQ;

namespace {

std::vector<std::string> g_files;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ImportAndSave(const std::string& bytes, bool save) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  try {
    IRefObject* form = doc->ImportEMF(stream.Get(), 0, 0x100000);
    if (form && save) {
      ISmartPtr<PDF::IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage();
      page->PlaceXObjectCore(form, tq_matrix(), false, 0);
      ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
      doc->Save(out.Get());
    }
  } catch (const IException&) {
    // Hostile fixtures raise the invalid-format error: nothing to save.
  }
}

void BM_ImportAndSaveAllFixtures(benchmark::State& state) {
  std::vector<std::string> data;
  for (const std::string& f : g_files) data.push_back(ReadFile(f));
  for (auto _ : state)
    for (const std::string& bytes : data) ImportAndSave(bytes, true);
  state.counters["files"] = static_cast<double>(data.size());
}
BENCHMARK(BM_ImportAndSaveAllFixtures)->Unit(benchmark::kMillisecond);

// Allocations of one import of a metafile of many small records, per record: the reader's and
// the importer's buffers grow once, then no record allocates.
void BM_AllocationsPerRecord(benchmark::State& state) {
  // 20,000 rectangles and line segments behind a header of 960 x 720 pixels.
  std::string emf(108, '\0');
  auto put = [&](size_t at, uint32_t v) {
    if (emf.size() < at + 4) emf.resize(at + 4);
    for (int i = 0; i < 4; ++i) emf[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(0, 1), put(4, 108), put(40, 0x464D4520), put(72, 960), put(76, 720), put(80, 254), put(84, 190);
  put(32, 25400), put(36, 19050);
  const uint32_t records = 20000;
  for (uint32_t i = 0; i < records; ++i) {
    const size_t at = emf.size();
    if (i % 2) {
      put(at, 43), put(at + 4, 24), put(at + 8, i % 900), put(at + 12, i % 700);
      put(at + 16, i % 900 + 20), put(at + 20, i % 700 + 10);
    } else {
      put(at, 54), put(at + 4, 16), put(at + 8, i % 900), put(at + 12, i % 700);
    }
  }
  const size_t at = emf.size();
  put(at, 14), put(at + 4, 20), put(at + 16, 20);
  ImportAndSave(emf, false);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = g_allocations.load();
    ImportAndSave(emf, false);
    allocations = g_allocations.load() - before;
  }
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["per_record"] = static_cast<double>(allocations) / records;
}
BENCHMARK(BM_AllocationsPerRecord)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: emf_import_bench FOLDER [benchmark options]\n");
    return 2;
  }
  if (DIR* dir = opendir(argv[1])) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".emf") == 0)
        g_files.push_back(std::string(argv[1]) + "/" + name);
    }
    closedir(dir);
  }
  --argc;
  ++argv;
  argv[0] = argv[-1];
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
