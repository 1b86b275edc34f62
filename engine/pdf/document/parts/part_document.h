#pragma once
// A document part opened as a document of its own: it shows, and combines, only the pages of
// the part, in document order of the part's leaves, while every page operation is carried out
// by the whole document's viewable form. CPartDocument is the document, CViewablePartDoc its
// viewable form for the viewer and CPartDocCombiner its combiner.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/pdf/document/combine/combiner.h"

namespace TQ {
namespace PDF {

class CDocPart;
class IDocumentEx;

class IPartDocument : public IBaseDocument {
 public:
  virtual ISmartPtr<IDocumentEx> GetDocument() = 0;
  virtual ISmartPtr<CDocPart> GetDocPart() = 0;
  // Always null.
  virtual IRefObject* GetReserved() = 0;
  // Compacts the page at a position of the part's page list; ErrorOutOfRange past the end.
  virtual void CompactPage(uint32_t index) = 0;

 protected:
  ~IPartDocument() = default;
};

class CPartDocument final : public CRefCounter<CBaseEventDocument<IPartDocument>> {
 public:
  static constexpr int32_t kKind = DocumentKindPDFPart;

  CPartDocument() = default;

  int32_t GetType() const override { return kKind; }

  // Holds the part and its document, takes the document's viewable form and collects the
  // part's pages. The page list is fixed from here on.
  void Open(CDocPart* part, IDocumentEx* document);

  Viewer::IViewableDocument* CreateViewable() override;
  // Searching and printing come with the document core: ErrorNotImplemented (ErrorInvalidUse
  // after Close).
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  // Lets go of the document and its viewable form and empties the page list; the part stays.
  void Close() override;

  ISmartPtr<IDocumentEx> GetDocument() override;
  ISmartPtr<CDocPart> GetDocPart() override;
  IRefObject* GetReserved() override { return nullptr; }
  void CompactPage(uint32_t index) override;

  // For each page of the part document, its index in the whole document.
  const tq_vector<uint32_t>& GetPages() const { return m_pages; }
  // Null after Close.
  Viewer::IViewableDocument* GetInnerViewable() const { return m_inner.Get(); }

  // Appends the pages of `part` and of the parts below it to `pages`, children in document
  // order. Each part and each page is taken once, so that a damaged tree that loops or ranges
  // that overlap cannot make the list grow past the document.
  static uint32_t CollectPartPages(CDocPart* part, tq_vector<uint32_t>& pages);

 private:
  ~CPartDocument() override;

  ISmartPtr<CDocPart> m_part;
  ISmartPtr<IDocumentEx> m_document;
  ISmartPtr<Viewer::IViewableDocument> m_inner;
  tq_vector<uint32_t> m_pages;
};

class CViewablePartDoc final : public Viewer::CBaseDocumentProvider {
 public:
  explicit CViewablePartDoc(CPartDocument* document);

  double GetResolution() override;
  uint32_t GetPageCount() override { return static_cast<uint32_t>(m_document->GetPages().size()); }
  void GetPageBox(uint32_t index, double& width, double& height) override;
  bool DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) override;
  IBaseDocument* GetDocument() override;
  IBaseDocument* AttachObserver(IRefObject* observer) override;
  void GetPageLabel(WString& label, uint32_t index) override;
  void GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution, double zoom,
                     double offsetX, double offsetY) override;
  bool DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                uint32_t annotFlags) override;
  void GetPageText(WString& text, uint32_t index, uint32_t flags) override;
  IRefObject* GetTextRegions(uint32_t index, uint32_t flags) override;
  bool ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) override;
  // The inner viewable's hot spot for the page, passed on as it comes.
  IRefObject* HitTestLink(double x, double y, uint32_t index, IRefObject* previous) override;
  ICombiner* CreatePDFCombiner(IDocumentEx* target, uint32_t flags) override;
  IRefObject* CreateXpsConverter(IRefObject* package, uint32_t flags) override;
  void SetRememberedPage(int32_t) override {}
  bool IsRememberedPage(int32_t) override { return false; }
  bool ReplaceText(uint32_t, uint32_t, uint32_t, const char16_t*, uint32_t, int32_t) override {
    return false;
  }
  bool CompactPage(uint32_t index) override;
  IRefObject* GetExtension() override { return nullptr; }

 private:
  ~CViewablePartDoc() override;

  // The inner viewable and the whole document's index of page `index`.
  Viewer::IViewableDocument* Inner(uint32_t index, uint32_t& page);

  ISmartPtr<CPartDocument> m_document;
  ISmartPtr<IRefObject> m_observer;
};

class CPartDocCombiner final : public CRefCounter<ICombiner> {
 public:
  CPartDocCombiner(CPartDocument* document, ICombiner* inner);

  // The part's pages in page-list order, the first at `targetIndex`.
  void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) override;
  // The page at position `pageIndex` of the part's page list.
  void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) override;
  void Finish() override { m_inner->Finish(); }

 private:
  ~CPartDocCombiner() override = default;

  ISmartPtr<CPartDocument> m_document;
  ISmartPtr<ICombiner> m_inner;
};

}  // namespace PDF
}  // namespace TQ
