/*
 * Lays a source out in a short-lived rich-text document whose loader grants a single page, then
 * draws that page small.
 */
#include "engine/documents/ebooks/book_thumbnail.h"

#include "engine/documents/doc_loader.h"
#include "engine/documents/rich_text_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/xhtml/import_props.h"

namespace TQ {

ISmartPtr<Graphics::IBitmapDataEx> RenderFirstPageThumbnail(IDocLoader* inner, IStream* source,
                                                            uint32_t sourceKind, uint32_t size) {
  ISmartPtr<XHTML::CRichTextDocument> document = MakeRef<XHTML::CRichTextDocument>();
  XHTML::CSinglePageLoader loader(inner);
  document->SetLoader(&loader);
  const XHTML::PageLayout a4{15, 15, 15, 15, 595.2756, 841.8898};
  document->SetPageLayout(a4, -1);
  if (source) document->Load(source, 0, sourceKind);
  // Detached before the local loader goes out of scope, since users of a loader keep a plain
  // pointer to it.
  document->SetLoader(nullptr);
  if (document->GetPageCount() == 0) return nullptr;
  return document->CreateThumbnail(0, size);
}

}  // namespace TQ
