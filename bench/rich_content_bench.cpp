// Pages taken through the public rich content and written back, per document: open the file from
// memory, take every page's RichContent through the public classes, load its objects, mark it
// edited so that it is written back, and save the whole file to memory. The files are named on
// the command line after the benchmark flags (bench/rich_content_compare.sh passes its own).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "tq/uwp/content/i_rich_object.h"
#include "tq/uwp/content/rich_collection.h"
#include "tq/uwp/content/rich_content.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"

namespace {

using namespace TQ;
using TQ::Platform::CRuntimePtr;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void RoundTrip(benchmark::State& state, const std::string& bytes) {
  uint64_t size = 0;
  int32_t objects = 0;
  for (auto _ : state) {
    ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
    input->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    input->Rewind();
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    doc->Open(input.Get());
    objects = 0;
    {
      CRuntimePtr<UWP::PDF::Pages> pages = UWP::PDF::MakePages(doc.Get());
      for (int32_t i = 0; i < pages->GetCount(); ++i) {
        CRuntimePtr<UWP::PDF::Page> page = pages->GetPage(i);
        CRuntimePtr<UWP::Content::RichContent> content = page->GetRichContent(0);
        CRuntimePtr<UWP::Content::RichCollection> collection = content->GetObjects();
        objects += collection->GetCount();
        if (collection->GetCount() == 0) continue;
        CRuntimePtr<UWP::Content::IRichObject> first = collection->GetAt(0);
        first->PutMatrix(first->GetMatrix());
      }
    }
    ISmartPtr<CMemoryStream> output = CMemoryStream::Create();
    size = doc->Save(output.Get());
  }
  state.counters["output_bytes"] = static_cast<double>(size);
  state.counters["objects"] = objects;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string name = std::filesystem::path(path).filename().string();
    benchmark::RegisterBenchmark(("rich_roundtrip/" + name).c_str(), RoundTrip, ReadAll(path))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
