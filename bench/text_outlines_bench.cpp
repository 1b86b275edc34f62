// Text to outlines of whole documents: open the file, turn the text of every page and of what
// the pages draw into paths, take the fonts out and save the whole document to memory — the
// job `gs -dNoOutputFonts -sDEVICE=pdfwrite` does. The files are named on the command line or
// listed in TQ_OUTLINE_FILES (colon-separated); bench/text_outlines_compare.sh sets the times
// beside ghostscript's.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/richcontent/font_vectorizer.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "samples/document_walk.h"

namespace {

using namespace TQ;

void Outlines(benchmark::State& state, const std::string& path) {
  uint64_t size = 0;
  for (auto _ : state) {
    std::unique_ptr<PDF::CDom> dom = Sample::OpenDocumentFile(path.c_str());
    ISmartPtr<PDF::Content::OutlineConversion> conversion =
        MakeRef<PDF::Content::OutlineConversion>(nullptr, 0x701F, true);
    for (PDF::IDictionary* dictionary : dom->GetDocProps()->GetPageTree()->GetPageDictionaries()) {
      ISmartPtr<PDF::CPage> page = PDF::CPage::GetOrCreatePage(dictionary);
      PDF::Content::ConvertContentTextToOutlines(*conversion, page->GetContentStream(),
                                                 page->GetResources(false, false));
      page->Compact(1);
    }
    PDF::Content::CFontRemover::Run(*conversion);
    ISmartPtr<IStream> output(CMemoryStream::Create());
    dom->Save(output, false);
    size = output->GetSize();
  }
  state.counters["output_bytes"] = static_cast<double>(size);
}

std::vector<std::string> Files(int argc, char** argv) {
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) paths.emplace_back(argv[i]);
  if (const char* list = std::getenv("TQ_OUTLINE_FILES")) {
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
    benchmark::RegisterBenchmark(("outlines/" + name).c_str(), Outlines, path)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
