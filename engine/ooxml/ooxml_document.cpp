/*
 * Serves a laid-out document's pages, outline, links, rendering and text by handing each call to
 * the page store in m_provider and returning its answer unchanged. The constructor makes an empty
 * store, and Reset, which Close also runs, puts another in its place, so the pointer is set before
 * a forwarding call can use it.
 */
#include "engine/ooxml/ooxml_document.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/content/model/rc_holder.h"

namespace TQ::OOXML {

COOXMLDocument::COOXMLDocument() { Reset(); }
COOXMLDocument::~COOXMLDocument() = default;

// The new store is given this document, and the reference held on the old one is dropped. After
// Close the forwarding calls therefore still reach a store, a new one without the former pages.
void COOXMLDocument::Reset() { m_provider = MakeRef<Content::CRCDocProvider>(this); }

Viewer::IViewableDocument* COOXMLDocument::CreateViewable() { return m_provider->CreateViewable(); }
CSearchProvider* COOXMLDocument::CreateSearchProvider() { return m_provider->CreateSearchProvider(); }
CPrintProvider* COOXMLDocument::CreatePrintProvider() { return m_provider->CreatePrintProvider(); }

uint32_t COOXMLDocument::GetPageCount() { return m_provider->GetPageCount(); }
ISmartPtr<Content::CRCOutline> COOXMLDocument::GetOutlineRoot() { return m_provider->GetOutlineRoot(); }
ISmartPtr<Content::CRCOutline> COOXMLDocument::FindOutlineItem(uint32_t page) {
  return m_provider->FindOutlineItem(page);
}
void COOXMLDocument::ResolveLinks() { m_provider->ResolveLinks(); }
ISmartPtr<Graphics::IBitmapDataEx> COOXMLDocument::RenderPages(const ColorRecord& background, double resolution,
                                                               uint32_t first, uint32_t last) {
  return m_provider->RenderPages(background, resolution, first, last);
}
ISmartPtr<IStr> COOXMLDocument::GetText(uint32_t first, uint32_t last) { return m_provider->GetText(first, last); }
void COOXMLDocument::DeletePage(uint32_t page) { m_provider->DeletePage(page); }

}  // namespace TQ::OOXML
