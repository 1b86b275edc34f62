// Laying out HTML into pages of rich content through the layouter, the way `orvane paginate`
// does, without the page report that command prints: the files bench/make_html_book.py writes,
// from the folder TQ_HTML_LAYOUT_DIR names (html_layout_compare.sh times the peers on them).
//
// BM_Book   the book of about 300 A4 pages: text, lists, tables, floated pictures;
// BM_Table  one table of 2,000 rows.
// Each run parses, styles, lays out and paginates into a new page store and releases it; the
// counters give the pages made.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/documents/doc_loader.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "samples/folder_loader.h"

using namespace TQ;

namespace {

// The document that owns the page store, as the rich-text documents do.
class CBenchOwner final : public CRefCounter<CBaseEventDocument<IBaseDocument>>,
                          public Content::IRCDocExtension {
 public:
  CBenchOwner() : m_store(MakeRef<Content::CRCDocProvider>(this)) {}

  Viewer::IViewableDocument* CreateViewable() override { return m_store->CreateViewable(); }
  CSearchProvider* CreateSearchProvider() override { return nullptr; }
  CPrintProvider* CreatePrintProvider() override { return nullptr; }
  void SetObserver(IDocEvents*) override {}
  void Close() override {}
  IBaseDocument* GetDocument() override { return this; }
  Content::CRCDocProvider* GetPageProvider() override { return m_store.Get(); }

  Content::CRCDocProvider& Store() { return *m_store; }

 private:
  ~CBenchOwner() override = default;

  ISmartPtr<Content::CRCDocProvider> m_store;
};

// Pictures from the folder; the file is the document under its own name.
class CBenchLoader final : public IDocLoader {
 public:
  CBenchLoader(const std::string& folder, std::u16string name) : m_folder(folder), m_name(std::move(name)) {}

  ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) override {
    return m_folder.Load(path, mediaType);
  }
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return m_name.c_str(); }
  const char16_t* GetDocumentName() override { return m_name.c_str(); }
  bool OnLink(const char16_t*) override { return true; }
  bool OnPage(uint32_t) override { return true; }

 private:
  Sample::CFolderLoader m_folder;
  std::u16string m_name;
};

void LayOut(benchmark::State& state, const char* file, const char16_t* name) {
  const char* folder = std::getenv("TQ_HTML_LAYOUT_DIR");
  if (!folder) {
    state.SkipWithError("TQ_HTML_LAYOUT_DIR names no folder (bench/make_html_book.py writes one)");
    return;
  }
  std::ifstream in(std::string(folder) + "/" + file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (text.empty()) {
    state.SkipWithError("the file is missing or empty");
    return;
  }
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(text.data(), static_cast<uint32_t>(text.size()));
  uint32_t pages = 0;
  for (auto _ : state) {
    ISmartPtr<CBenchOwner> owner = MakeRef<CBenchOwner>();
    Content::CRCDocProvider& store = owner->Store();
    ISmartPtr<XHTML::CImportProps> props = XHTML::CImportProps::Create();
    props->SetPageLayout(XHTML::PageLayout{72, 72, 72, 72, 595.28, 841.89}, -1.0);
    props->SetFlags(props->GetFlags() | XHTML::LayoutTitleOutline);
    CBenchLoader loader(folder, name);
    ColorRecord background{};
    background.tag = ColorTagRGBAFloat;
    XHTML::CXHTMLLayouter layouter(background, &store, 0u);
    stream->Rewind();
    layouter.LayoutMarkup(stream.Get(), *props, &loader);
    store.ResolveLinks();
    pages = store.GetPageCount();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = pages;
}

void BM_Book(benchmark::State& state) { LayOut(state, "book.html", u"book.html"); }
BENCHMARK(BM_Book)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_Table(benchmark::State& state) { LayOut(state, "table.html", u"table.html"); }
BENCHMARK(BM_Table)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
