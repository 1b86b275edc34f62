// Opening and walking PDF files: load, resolve every object, decode every stream. The files
// are the generated test files (well-formed and damaged) of the folder in TQ_PDF_FIXTURES, and
// any further PDF files named on the command line.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/dom.h"
#include "samples/document_walk.h"

namespace {

using namespace TQ;

// Each PDF gets two benchmarks, one that opens it and walks the whole document and one that only
// opens it and asks for the trailer, so the difference between them shows the cost of the walk.
// Paths are gathered from the fixture manifest and the command line before anything is registered,
// since each path becomes a separately named pair of benchmarks.
void OpenAndWalk(benchmark::State& state, const std::string& path) {
  uint64_t bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<PDF::CDom> dom = Sample::OpenDocumentFile(path.c_str());
    const Sample::WalkCounts counts = Sample::WalkDocument(*dom);
    benchmark::DoNotOptimize(counts.decodedBytes);
    bytes = counts.decodedBytes;
    state.counters["objects"] = counts.objects;
    state.counters["streams"] = counts.streams;
  }
  state.counters["decoded_bytes"] = static_cast<double>(bytes);
}

void OpenOnly(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    std::unique_ptr<PDF::CDom> dom = Sample::OpenDocumentFile(path.c_str());
    benchmark::DoNotOptimize(dom->GetTrailer());
  }
}

std::vector<std::string> FixtureFiles() {
  std::vector<std::string> paths;
  const char* dir = std::getenv("TQ_PDF_FIXTURES");
  if (!dir || !*dir) return paths;
  std::ifstream manifest(std::string(dir) + "/manifest.txt");
  std::string line;
  while (std::getline(manifest, line)) {
    std::istringstream words(line);
    std::string name, group;
    // Only the first two words of a manifest line count: "a.pdf good" adds a.pdf from the fixture
    // folder, while a line with another group or a single word is passed over.
    if ((words >> name >> group) && (group == "good" || group == "damaged")) {
      paths.push_back(std::string(dir) + "/" + name);
    }
  }
  return paths;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<std::string> paths = FixtureFiles();
  // This must follow Initialize, which removes the benchmark library's own flags from argv; what
  // is left is taken as file paths.
  for (int i = 1; i < argc; ++i) paths.push_back(argv[i]);
  if (paths.empty()) {
    std::fprintf(stderr, "open_walk_bench: set TQ_PDF_FIXTURES or name PDF files\n");
    return 2;
  }
  for (const std::string& path : paths) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    benchmark::RegisterBenchmark(("OpenAndWalk/" + name).c_str(), OpenAndWalk, path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("OpenOnly/" + name).c_str(), OpenOnly, path)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
