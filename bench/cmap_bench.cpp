// CMap reading and code lookup: the largest predefined map of Adobe-GB1 (UniGB-UCS2-H), every
// predefined map of poppler-data, and splitting a string of two-byte codes into CIDs.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/fonts/cmaps/cmap.h"
#include "engine/fonts/cmaps/umap.h"
#include "engine/foundation/streams/memory_stream.h"

using namespace TQ;

namespace {

// Times the building of maps from CMap files and the walk of a code string through a finished map.
// FileStream copies a file into memory before the timing, so disk reads stay out of the figures,
// and the parsing loops build new map objects from the same streams in each iteration. The lookup
// benchmark parses its map once, makes a string from that map's own keys and times only the walk.
const char* const kCMapFolder = "/usr/share/poppler/cMap";

ISmartPtr<IStream> FileStream(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return ISmartPtr<IStream>(stream.Get());
}

ISmartPtr<IStream> UniGB() { return FileStream(std::string(kCMapFolder) + "/Adobe-GB1/UniGB-UCS2-H"); }

void BM_ParseUniGBUCS2H(benchmark::State& state) {
  // The one stream serves all iterations and is not rewound here, so the loop relies on the map
  // reading it from the start.
  ISmartPtr<IStream> stream = UniGB();
  size_t entries = 0;
  for (auto _ : state) {
    ISmartPtr<CCMap> map = MakeRef<CCMap>(stream.Get(), nullptr);
    entries = map->GetCodeMap().size();
    benchmark::DoNotOptimize(map.Get());
  }
  state.counters["entries"] = static_cast<double>(entries);
  // The rate counter divides by the elapsed time, so it is given the entries of all iterations
  // together.
  state.counters["entries/s"] =
      benchmark::Counter(static_cast<double>(entries * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseUniGBUCS2H)->Unit(benchmark::kMillisecond);

// Every file read as the map it is: CIDs, and texts where it has text sections.
void BM_ParseAllPredefined(benchmark::State& state) {
  struct File {
    ISmartPtr<IStream> stream;
    bool texts;
  };
  std::vector<File> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kCMapFolder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Searching for "beginbf" finds both beginbfchar and beginbfrange, the sections that map codes
    // to text.
    files.push_back({FileStream(entry.path()), bytes.find("beginbf") != std::string::npos});
  }
  size_t entries = 0;
  for (auto _ : state) {
    // Starting from zero in each iteration makes the counter report one pass over the files, not
    // the sum of all passes.
    entries = 0;
    for (const File& file : files) {
      ISmartPtr<CCMap> cids = MakeRef<CCMap>(file.stream.Get(), nullptr);
      // An identity map counts as 65,536 entries, one for each two-byte code, whatever its code
      // map holds.
      entries += cids->IsIdentity() ? 65536 : cids->GetCodeMap().size();
      if (file.texts) entries += MakeRef<CUMap>(file.stream.Get(), nullptr)->GetCodeMap().size();
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["entries/s"] =
      benchmark::Counter(static_cast<double>(entries * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseAllPredefined)->Unit(benchmark::kMillisecond);

// Codes of a fixed two-byte map (UniGB-UCS2-H), drawn at random from its mapped codes.
void BM_NextCodeCodeToCID(benchmark::State& state) {
  ISmartPtr<CCMap> map = MakeRef<CCMap>(UniGB().Get(), nullptr);
  std::vector<uint32_t> keys;
  for (const auto& [code, cid] : map->GetCodeMap()) keys.push_back(code);
  std::mt19937 random(7);
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 1 << 16; ++i) {
    // Codes are drawn from the mapped keys alone, so the walk measures lookups that find an entry.
    const uint32_t code = keys[random() % keys.size()];
    // A code holds its first string byte in its lowest bits, so the low byte goes out first: key
    // 0x2D4E becomes the bytes 4E 2D.
    bytes.push_back(static_cast<uint8_t>(code));
    bytes.push_back(static_cast<uint8_t>(code >> 8));
  }
  const ICMap* cmap = map.Get();
  for (auto _ : state) {
    uint32_t sum = 0;
    uint32_t code = 0;
    const uint8_t* end = bytes.data() + bytes.size();
    // NextCode returns the position after the code it read, and null ends the walk. The sum uses
    // each CID, so the lookups cannot be optimised away.
    for (const uint8_t* p = bytes.data(); (p = cmap->NextCode(p, end, code));)
      sum += cmap->CodeToCID(code, 0);
    benchmark::DoNotOptimize(sum);
  }
  // The string has 131,072 bytes, so each iteration counts as 65,536 codes.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bytes.size() / 2));
}
BENCHMARK(BM_NextCodeCodeToCID);

}  // namespace

BENCHMARK_MAIN();
