// Every page of whole documents converted into rich content, counted per document set. The files
// are those listed in TQ_BENCH_RICH (colon-separated); each run opens the documents from memory
// and parses every page's content, as the peer reads its files.
//
// BM_ConvertEveryPage: the operators of every page become a rich-content tree.
// bench/rich_conversion_compare.sh sets it beside `mutool trace` on the same files.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/richcontent/rich_pdf_state.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "bench/listed_files.h"

using namespace TQ;

namespace {

std::vector<std::string> ListedFiles() { return Bench::ListedFiles("TQ_BENCH_RICH"); }

// Opens the documents and parses every page's content: the share of the work before conversion.
void BM_ParseEveryPage(benchmark::State& state) {
  static const std::vector<std::string> files = ListedFiles();
  if (files.empty()) {
    state.SkipWithError("no files in TQ_BENCH_RICH");
    return;
  }
  size_t operators = 0;
  for (auto _ : state) {
    operators = 0;
    for (const std::string& file : files) {
      ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
      source->Write(file.data(), static_cast<uint32_t>(file.size()));
      source->Rewind();
      ISmartPtr<IStream> stream(source.Get());
      PDF::CDom dom;
      dom.Load(stream);
      for (PDF::IDictionary* dictionary : dom.GetDocProps()->GetPageTree()->GetPageDictionaries()) {
        PDF::CPage* page = PDF::CPage::FromDictionary(dictionary);
        try {
          if (PDF::Content::IContentStream* content = page->GetContentStream())
            operators += content->GetOperators()->Count();
        } catch (const CException&) {
        }
      }
    }
  }
  state.counters["operators"] = static_cast<double>(operators);
}
BENCHMARK(BM_ParseEveryPage)->Unit(benchmark::kMillisecond);

void BM_ConvertEveryPage(benchmark::State& state) {
  static const std::vector<std::string> files = ListedFiles();
  if (files.empty()) {
    state.SkipWithError("no files in TQ_BENCH_RICH");
    return;
  }
  size_t objects = 0, failed = 0;
  for (auto _ : state) {
    objects = failed = 0;
    for (const std::string& file : files) {
      ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
      source->Write(file.data(), static_cast<uint32_t>(file.size()));
      source->Rewind();
      ISmartPtr<IStream> stream(source.Get());
      PDF::CDom dom;
      dom.Load(stream);
      for (PDF::IDictionary* dictionary : dom.GetDocProps()->GetPageTree()->GetPageDictionaries()) {
        PDF::CPage* page = PDF::CPage::FromDictionary(dictionary);
        ISmartPtr<Content::CRichContent> target = ISmartPtr<Content::CRichContent>::Adopt(
            new Content::CRichContent(Content::RichFormatApplyTransform, nullptr));
        target->ClearDeferred();
        PDF::RichPDFStateData context;
        try {
          PDF::InitRichPDFState(context, page->GetContentStream(), page->GetResources(true, false));
          PDF::CRichPDFState::Convert(context, target.Get());
          objects += target->GetRootCollection()->GetCount();
        } catch (const CException&) {
          ++failed;
        }
        PDF::DestroyRichPDFStateData(context);
      }
    }
  }
  state.counters["top-level objects"] = static_cast<double>(objects);
  state.counters["failed pages"] = static_cast<double>(failed);
}
BENCHMARK(BM_ConvertEveryPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
