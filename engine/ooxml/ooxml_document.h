#pragma once
// A laid-out word-processing document: its pages are rich content held, with their links and
// named places, by the document's page store.

#include <cstdint>

#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"

namespace TQ::OOXML {

class COOXMLDocument final : public CRefCounter<CBaseEventDocument<Content::ISimpleDocument>>,
                             public Content::IRCDocExtension {
 public:
  static constexpr int32_t kKind = DocumentKindDocx;

  COOXMLDocument();

  int32_t GetType() const override { return kKind; }

  // IBaseDocument: the page store's.
  Viewer::IViewableDocument* CreateViewable() override;
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  void Close() override { Reset(); }

  // ISimpleDocument
  uint32_t GetPageCount() override;
  ISmartPtr<Content::CRCOutline> GetOutlineRoot() override;
  ISmartPtr<Content::CRCOutline> FindOutlineItem(uint32_t page) override;
  void ResolveLinks() override;
  ISmartPtr<Graphics::IBitmapDataEx> RenderPages(const ColorRecord& background, double resolution,
                                                 uint32_t first, uint32_t last) override;
  ISmartPtr<IStr> GetText(uint32_t first, uint32_t last) override;
  void DeletePage(uint32_t page) override;

  // A new, empty page store replaces the pages.
  void Reset();

  // IRCDocExtension
  IBaseDocument* GetDocument() override { return this; }
  Content::CRCDocProvider* GetPageProvider() override { return m_provider.Get(); }

 private:
  ~COOXMLDocument() override;

  ISmartPtr<Content::CRCDocProvider> m_provider;
};

}  // namespace TQ::OOXML
