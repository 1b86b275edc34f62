// Removal of kinds of content from whole documents, per document: open the file, remove the
// kinds from every page (forms through their copies), save the whole file to memory. The files
// are named on the command line after the benchmark flags (bench/content_removal_compare.sh
// passes its own) and each is measured with the text kind (0x80), images (0x40) and vector
// content (0x30).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/processors/content_kind_remover.h"
#include "engine/pdf/content/processors/shared_objects.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "samples/document_walk.h"

namespace {

using namespace TQ;

void RemoveKinds(benchmark::State& state, const std::string& path, uint32_t kinds) {
  uint64_t size = 0;
  for (auto _ : state) {
    std::unique_ptr<PDF::CDom> dom = Sample::OpenDocumentFile(path.c_str());
    const auto& pages = dom->GetDocProps()->GetPageTree()->GetPageDictionaries();
    const PDF::Content::CResourceOwners owners(pages);
    for (PDF::IDictionary* dictionary : pages) {
      ISmartPtr<PDF::CPage> page = PDF::CPage::GetOrCreatePage(dictionary);
      tq_rect box{0, 0, 0, 0};
      page->GetPageBox(box);
      PDF::Content::CContentKindRemover remover(kinds, box);
      auto* content = static_cast<PDF::Content::CContentStream*>(page->GetContentStream());
      if (remover.ProcessContentStream(content, page->GetResources(false, false),
                                       !owners.OwnsAlone(dictionary), nullptr))
        content->SetModified();
      page->Compact(1);
    }
    ISmartPtr<IStream> output(CMemoryStream::Create());
    dom->Save(output, false);
    size = output->GetSize();
  }
  state.counters["output_bytes"] = static_cast<double>(size);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string name = std::filesystem::path(path).filename().string();
    for (const uint32_t kinds : {0x80u, 0x40u, 0x30u}) {
      char label[16];
      std::snprintf(label, sizeof label, "%x", kinds);
      benchmark::RegisterBenchmark(("remove_" + std::string(label) + "/" + name).c_str(), RemoveKinds, path,
                                   kinds)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
