// Lays arbitrary bytes out as an HTML page on A6 pages, with a small fixed stylesheet ahead of
// the page's own, into a rich-content page store; the loader stops the load after 20 pages. Any
// engine error is an acceptable answer; a crash, hang or sanitizer report is not.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/documents/doc_loader.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/xhtml_layouter.h"

using namespace TQ;

namespace {

constexpr char kSheet[] =
    "<style>body{margin:6pt;font-size:9pt}p{margin:3pt 0}table{border-collapse:collapse}"
    "td,th{border:1px solid #888;padding:1pt}li{list-style-position:inside}</style>";
constexpr uint32_t kPages = 20;

class COwner final : public CRefCounter<CBaseEventDocument<IBaseDocument>>, public Content::IRCDocExtension {
 public:
  COwner() : m_store(MakeRef<Content::CRCDocProvider>(this)) {}
  Viewer::IViewableDocument* CreateViewable() override { return nullptr; }
  CSearchProvider* CreateSearchProvider() override { return nullptr; }
  CPrintProvider* CreatePrintProvider() override { return nullptr; }
  void SetObserver(IDocEvents*) override {}
  void Close() override {}
  IBaseDocument* GetDocument() override { return this; }
  Content::CRCDocProvider* GetPageProvider() override { return m_store.Get(); }
  Content::CRCDocProvider& Store() { return *m_store; }

 private:
  ~COwner() override = default;
  ISmartPtr<Content::CRCDocProvider> m_store;
};

// Nothing loads; pages stop at the limit.
class CLoader final : public IDocLoader {
 public:
  ISmartPtr<IStream> Load(const char16_t*, const char16_t*) override { return nullptr; }
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return u"fuzz.html"; }
  const char16_t* GetDocumentName() override { return u"fuzz"; }
  bool OnLink(const char16_t*) override { return true; }
  bool OnPage(uint32_t pageCount) override { return pageCount < kPages; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  try {
    std::string page(kSheet);
    page.append(reinterpret_cast<const char*>(data), size);
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(page.data(), static_cast<uint32_t>(page.size()));
    stream->Rewind();
    ISmartPtr<COwner> owner = MakeRef<COwner>();
    ISmartPtr<XHTML::CImportProps> props = XHTML::CImportProps::Create();
    props->SetPageLayout({18, 18, 18, 18, 297.64, 419.53}, -1);
    props->SetFlags(props->GetFlags() | XHTML::LayoutIdAnchors | XHTML::LayoutTitleOutline);
    ColorRecord background{};
    background.tag = ColorTagRGBAFloat;
    CLoader loader;
    XHTML::CXHTMLLayouter layouter(background, &owner->Store(), 0);
    layouter.LayoutMarkup(stream.Get(), *props, &loader);
    owner->Store().ResolveLinks();
  } catch (const IException&) {
  }
  return 0;
}
