#pragma once
// A composite document shows several documents one after another as one run of pages: PDF
// documents, XPS packages and documents, image, fragment and other composite documents. Its
// viewable form, CViewableCompositeDocument, finds the part that holds a page and hands the
// operation to the part's viewable form with the page number inside the part; sizes and link
// points are converted between the composite's units (those of its finest part) and the part's.
// CCompositeDocCombiner copies every part into one target.

#include <cstdint>

#include "engine/documents/page_use_list.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/pdf/document/combine/combiner.h"

namespace TQ {

class ICompositeDocument : public IBaseDocument {
 public:
  virtual uint32_t GetCount() = 0;
  // ErrorOutOfRange past the last part.
  virtual ISmartPtr<IBaseDocument> GetAt(uint32_t index) = 0;
  // Puts `document` before part `index` (the count appends). A document that is no page kind,
  // or that holds this composite (itself, through composites or through fragments), raises
  // ErrorInvalidParam.
  virtual void Insert(IBaseDocument* document, uint32_t index) = 0;
  virtual void Move(uint32_t from, uint32_t to) = 0;
  virtual void Remove(uint32_t index) = 0;
  // The part of a composite page and the page inside it; ErrorOutOfRange past the last page.
  virtual uint32_t GetPartIndex(uint32_t page) = 0;
  virtual uint32_t GetPartPage(uint32_t page) = 0;
  // The composite page of a part's page.
  virtual uint32_t GetCompositePage(uint32_t part, uint32_t partPage) = 0;
  virtual void CompactPage(uint32_t page) = 0;
  // How many recently used pages stay uncompacted; 0 (the start) tracks none.
  virtual void SetCacheLimit(uint32_t limit) = 0;

 protected:
  ~ICompositeDocument() = default;
};

class CCompositeDocument final : public CRefCounter<CBaseEventDocument<ICompositeDocument>> {
 public:
  CCompositeDocument() : m_uses(this) {}

  int32_t GetType() const override { return DocumentKindComposite; }

  Viewer::IViewableDocument* CreateViewable() override;
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  // Lets go of every part.
  void Close() override { m_parts.clear(); }

  uint32_t GetCount() override { return static_cast<uint32_t>(m_parts.size()); }
  ISmartPtr<IBaseDocument> GetAt(uint32_t index) override;
  void Insert(IBaseDocument* document, uint32_t index) override;
  void Move(uint32_t from, uint32_t to) override;
  void Remove(uint32_t index) override;
  uint32_t GetPartIndex(uint32_t page) override;
  uint32_t GetPartPage(uint32_t page) override;
  uint32_t GetCompositePage(uint32_t part, uint32_t partPage) override;
  void CompactPage(uint32_t page) override;
  void SetCacheLimit(uint32_t limit) override { m_uses.SetLimit(limit); }

  // The sum of the parts' page counts. Nesting deeper than the documents allow (a part that
  // came to hold this composite through a fragment opened later) raises ErrorInvalidParam.
  uint32_t GetPageCount();
  // Units per inch: 72 without parts, else the largest of the parts'.
  double GetResolution();
  // The viewable form of the part that holds `page`, with the part's index and the page inside
  // it; ErrorOutOfRange past the last page.
  Viewer::IViewableDocument* FindPart(uint32_t page, uint32_t& part, uint32_t& partPage);
  Viewer::IViewableDocument* GetPartViewable(uint32_t part) const { return m_parts[part].viewable.Get(); }
  int32_t GetPartKind(uint32_t part) const { return m_parts[part].document->GetType(); }
  void RecordUse(uint32_t page) { m_uses.RecordUse(page); }

 private:
  struct CPart {
    ISmartPtr<IBaseDocument> document;
    ISmartPtr<Viewer::IViewableDocument> viewable;
  };

  ~CCompositeDocument() override = default;

  // ErrorInvalidParam when this composite is `document` or lies below it.
  void CheckNotInside(IBaseDocument* document);

  tq_vector<CPart> m_parts;
  CPageUseList m_uses;
};

class CViewableCompositeDocument final : public Viewer::CBaseDocumentProvider, public Viewer::IPageUnits {
 public:
  explicit CViewableCompositeDocument(CCompositeDocument* document);

  double GetResolution() override { return m_document->GetResolution(); }
  uint32_t GetPageCount() override { return m_document->GetPageCount(); }
  // The part's size in the composite's units.
  void GetPageBox(uint32_t index, double& width, double& height) override;
  // Composite units per unit of the part's own page matrix.
  double GetPageUnitScale(uint32_t index) override;
  bool DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) override;
  IBaseDocument* GetDocument() override;
  IBaseDocument* AttachObserver(IRefObject* observer) override;
  // The part's label; a composite page whose number is also the index of an image part is
  // labelled with its number, so that a run of one-page images counts "1", "2", "3".
  void GetPageLabel(WString& label, uint32_t index) override;
  // The part's matrix: from the part's own units.
  void GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution, double zoom,
                     double offsetX, double offsetY) override;
  bool DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                uint32_t annotFlags) override;
  // In the part's units.
  void GetPageText(WString& text, uint32_t index, uint32_t flags) override;
  IRefObject* GetTextRegions(uint32_t index, uint32_t flags) override;
  Graphics::IRegion* GetTextRangeRegion(uint32_t index, uint32_t first, uint32_t end,
                                        uint32_t flags) override;
  bool ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) override;
  // The point in composite units; a local link of the part is taken into the composite's
  // numbering, and one that cannot be answers null.
  IRefObject* HitTestLink(double x, double y, uint32_t index, IRefObject* previous) override;
  // Every part must give a combiner of the target's kind (else ErrorInvalidUse).
  PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx* target, uint32_t flags) override;
  // No XPS target takes the parts yet: ErrorInvalidUse when a part cannot, else
  // ErrorNotImplemented.
  IRefObject* CreateXpsConverter(IRefObject* package, uint32_t flags) override;
  void SetRememberedPage(int32_t) override {}
  bool IsRememberedPage(int32_t) override { return false; }
  bool ReplaceText(uint32_t, uint32_t, uint32_t, const char16_t*, uint32_t, int32_t) override {
    return false;
  }
  bool CompactPage(uint32_t index) override;
  IRefObject* GetExtension() override { return nullptr; }

 private:
  ~CViewableCompositeDocument() override;

  // The part's viewable form and the page inside it; records a use when `use` is set.
  Viewer::IViewableDocument* Part(uint32_t index, uint32_t& page, bool use = true);

  ISmartPtr<CCompositeDocument> m_document;
  ISmartPtr<IRefObject> m_observer;
};

class CCompositeDocCombiner final : public CRefCounter<PDF::ICombiner> {
 public:
  // Asks every part for a combiner into `target` first: ErrorInvalidUse when one has none.
  CCompositeDocCombiner(CCompositeDocument* document, PDF::IDocumentEx* target, uint32_t flags);

  // Every part in order, each through its own combiner, finished before the next; the status
  // sees each part's own pages. ErrorInvalidUse while pages are being copied one by one.
  void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, PDF::ICombineStatus* status) override;
  // One composite page; the part's combiner stays until a page of another part or Finish.
  void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) override;
  void Finish() override;

 private:
  ~CCompositeDocCombiner() override;

  ISmartPtr<PDF::ICombiner> MakeInner(Viewer::IViewableDocument* part);

  ISmartPtr<CCompositeDocument> m_document;
  ISmartPtr<PDF::ICombiner> m_inner;
  // Not counted: the composite holds it.
  Viewer::IViewableDocument* m_current = nullptr;
  ISmartPtr<PDF::IDocumentEx> m_target;
  uint32_t m_flags;
};

}  // namespace TQ
