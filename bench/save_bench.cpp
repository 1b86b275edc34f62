// Saving PDF files: full saves (object streams from version 1.5 on), linearized saves, and an
// incremental save of one change appended to the file itself. The files are named on the
// command line (bench/compare_save.sh passes its own) or listed in TQ_SAVE_FILES
// (colon-separated).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/save/file_save.h"
#include "samples/document_walk.h"

namespace {

using namespace TQ;

void FullSave(benchmark::State& state, const std::string& path, bool linearize) {
  uint64_t size = 0;
  for (auto _ : state) {
    std::unique_ptr<PDF::CDom> dom = Sample::OpenDocumentFile(path.c_str());
    dom->GetSaveOptions().m_linearize = linearize;
    ISmartPtr<IStream> output(CMemoryStream::Create());
    dom->Save(output, false);
    size = output->GetSize();
  }
  state.counters["output_bytes"] = static_cast<double>(size);
}

// Each round appends one changed information dictionary to a copy of the file.
void IncrementalSave(benchmark::State& state, const std::string& path) {
  const std::string copy = (std::filesystem::temp_directory_path() / "orvane-save-bench.pdf").string();
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
  const WString wide = PDF::Utf8ToWide(AString(copy.c_str()));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<PDF::CDom> dom = Sample::OpenDocumentFile(copy.c_str());
    const std::u16string title = u"Round " + std::u16string(1, static_cast<char16_t>(u'0' + round++ % 10));
    dom->GetDocProps()->SetInfoText(u"Title", title.c_str());
    state.ResumeTiming();
    PDF::SaveDomFileIncremental(*dom, wide.c_str());
  }
  std::filesystem::remove(copy);
}

std::vector<std::string> Files(int argc, char** argv) {
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) paths.emplace_back(argv[i]);
  if (const char* list = std::getenv("TQ_SAVE_FILES")) {
    std::istringstream in(list);
    std::string path;
    while (std::getline(in, path, ':')) {
      if (!path.empty()) paths.push_back(path);
    }
  }
  return paths;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const std::string& path : Files(argc, argv)) {
    const std::string name = std::filesystem::path(path).filename().string();
    benchmark::RegisterBenchmark(("full_save/" + name).c_str(), FullSave, path, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("linearized_save/" + name).c_str(), FullSave, path, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("incremental_save/" + name).c_str(), IncrementalSave, path)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
