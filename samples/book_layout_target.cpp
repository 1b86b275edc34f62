/*
 * Lays out a book's source, be it a picture, markup or FictionBook, into pages that outlive the
 * layout run. A private document class owns the page store, and the import target holds that
 * document for its whole life. Load builds a short-lived layouter that writes into the store,
 * after which the page count and provider can be read from the target. Import properties are set
 * up once in the constructor, and Load replaces their flags each time.
 */
#include "samples/book_layout_target.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/xhtml/layout/xhtml_layouter.h"

namespace TQ::Sample {

// The document that owns the page store, as the rich-text documents do.
class CBookPageOwner final : public CRefCounter<CBaseEventDocument<IBaseDocument>>,
                             public Content::IRCDocExtension {
 public:
  // The store receives `this` while m_store is still being initialised, so its constructor must
  // not call back into GetPageProvider or CreateViewable.
  CBookPageOwner() : m_store(MakeRef<Content::CRCDocProvider>(this)) {}

  Viewer::IViewableDocument* CreateViewable() override { return m_store->CreateViewable(); }
  CSearchProvider* CreateSearchProvider() override { return nullptr; }
  CPrintProvider* CreatePrintProvider() override { return nullptr; }
  void SetObserver(IDocEvents*) override {}
  void Close() override {}
  IBaseDocument* GetDocument() override { return this; }
  Content::CRCDocProvider* GetPageProvider() override { return m_store.Get(); }

 private:
  ~CBookPageOwner() override = default;

  ISmartPtr<Content::CRCDocProvider> m_store;
};

CLayoutImportTarget::CLayoutImportTarget()
    : m_owner(MakeRef<CBookPageOwner>()), m_props(XHTML::CImportProps::Create()) {
  // The last two numbers are A4 in points: 210 mm / 25.4 * 72 = 595.2756, and 297 mm gives
  // 841.8898.
  const XHTML::PageLayout a4{15, 15, 15, 15, 595.2756, 841.8898};
  m_props->SetPageLayout(a4, -1);
}

CLayoutImportTarget::~CLayoutImportTarget() = default;

void CLayoutImportTarget::Load(IStream* stream, uint32_t importFlags, uint32_t sourceKind) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  ColorRecord background{};
  background.tag = ColorTagRGBAFloat;
  // FictionBook takes precedence: bit 0 of m_options asks for XML parsing only with the other
  // source kinds.
  const uint32_t creation = sourceKind == BookSourceFictionBook ? XHTML::CreateFictionBook
                            : (m_options & 1)                   ? XHTML::CreateParseXml
                                                                : 0u;
  XHTML::CXHTMLLayouter layouter(background, m_owner->GetPageProvider(), creation);
  // Elements with an id are link targets, as in a browser.
  m_props->SetFlags(importFlags | XHTML::LayoutIdAnchors);
  // Reading starts at the first byte wherever the caller left the stream.
  stream->Rewind();
  switch (sourceKind) {
    case BookSourceRaster:
      layouter.LayoutImage(stream, *m_props, m_loader);
      break;
    case BookSourceMarkup:
      layouter.LayoutMarkup(stream, *m_props, m_loader);
      break;
    case BookSourceFictionBook:
      layouter.LayoutFB2(stream, *m_props, m_loader);
      break;
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
}

// Entries with a null key or a null or empty value are dropped silently. A repeated key is
// appended again, not replaced.
void CLayoutImportTarget::SetInfo(const char16_t* key, const char16_t* value) {
  if (key && value && *value) m_info.emplace_back(key, value);
}

uint32_t CLayoutImportTarget::GetPageCount() { return m_owner->GetPageProvider()->GetPageCount(); }

Content::CRCDocProvider* CLayoutImportTarget::GetPageProvider() { return m_owner->GetPageProvider(); }

}  // namespace TQ::Sample
