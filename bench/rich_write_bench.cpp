// Every page of whole documents converted into rich content, written back as PDF content by the
// writer and deflated, per document set. The files are those listed in TQ_BENCH_RICH
// (colon-separated); each run opens the documents from memory.
//
// BM_ConvertWriteDeflateEveryPage: the round a page's commit makes, page after page.
// bench/rich_write_compare.sh sets it beside `mutool clean -s` on the same files.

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
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "bench/listed_files.h"

using namespace TQ;

namespace {

std::vector<std::string> ListedFiles() { return Bench::ListedFiles("TQ_BENCH_RICH"); }

void BM_ConvertWriteDeflateEveryPage(benchmark::State& state) {
  static const std::vector<std::string> files = ListedFiles();
  if (files.empty()) {
    state.SkipWithError("no files in TQ_BENCH_RICH");
    return;
  }
  size_t bytes = 0, failed = 0;
  for (auto _ : state) {
    bytes = failed = 0;
    for (const std::string& file : files) {
      ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
      source->Write(file.data(), static_cast<uint32_t>(file.size()));
      source->Rewind();
      ISmartPtr<IStream> stream(source.Get());
      PDF::CDom dom;
      dom.Load(stream);
      for (PDF::IDictionary* dictionary : dom.GetDocProps()->GetPageTree()->GetPageDictionaries()) {
        ISmartPtr<PDF::CPage> page = PDF::CPage::GetOrCreatePage(dictionary);
        try {
          auto rich = ISmartPtr<Content::IRichContentEx>::Adopt(
              dynamic_cast<Content::IRichContentEx*>(page->GetRichContentWith(0x0C)));
          rich->GetRootCollection();
          // Written as a commit writes it, whether or not the page would be committed.
          PDF::IDictionary* resources = dom.GetObjectStorage()->CreateDictionary(nullptr, false);
          ISmartPtr<PDF::Content::CContentStream> content = MakeRef<PDF::Content::CContentStream>(4u);
          ISmartPtr<PDF::Content::CPDFGraphics> graphics = MakeRef<PDF::Content::CPDFGraphics>(
              PDF::CContentResources::FromDictionary(resources, dictionary), content.Get());
          PDF::RC2PDFContext context;
          PDF::InitRC2PDFContext(context, graphics.Get(), nullptr, nullptr);
          PDF::RC2PDFWriteObject(context, rich.Get(), tq_matrix(), 0, true);
          PDF::DestroyRC2PDFContext(context);
          ISmartPtr<IStream> written = graphics->WriteTo();
          PDF::IStreamObject* deflated = PDF::CreateFlateStream(&dom, written.Get());
          bytes += deflated->GetData() ? deflated->GetData()->GetSize() : 0;
        } catch (const CException&) {
          ++failed;
        }
        page->Compact(1);
      }
    }
  }
  state.counters["deflated bytes"] = static_cast<double>(bytes);
  state.counters["failed pages"] = static_cast<double>(failed);
}
BENCHMARK(BM_ConvertWriteDeflateEveryPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
