#pragma once
// A fragment document shows a selection of the pages of another document, its source, in the
// order of a page-range text such as "1-3, 7, 10-8". It owns no pages: its viewable form,
// CViewableFragment, hands every page operation to the source's viewable form with the page
// mapped through the fragment's page list, and CFragmentDocCombiner copies pages the same way.
// The page list follows the source's page count: it is built again whenever that count changed.

#include <cstdint>

#include "engine/documents/page_use_list.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/pdf/document/combine/combiner.h"

namespace TQ {

class IFragmentDocument : public IBaseDocument {
 public:
  // Shows the pages of `source` that `range` selects (a null range raises ErrorInvalidParam); a
  // null source closes the document.
  virtual void Open(IBaseDocument* source, const char16_t* range) = 0;
  // Null while closed.
  virtual ISmartPtr<IBaseDocument> GetSource() = 0;
  // The source page a fragment page shows; counts as a use of the page.
  virtual uint32_t GetSourcePage(uint32_t page) = 0;
  // The first fragment page that shows `sourcePage`; ErrorInvalidParam when none does.
  virtual uint32_t GetFragmentPage(uint32_t sourcePage) = 0;
  // Lets the source drop what it keeps for the page a fragment page shows.
  virtual void CompactPage(uint32_t page) = 0;
  // How many recently used pages stay uncompacted; 0 (the start) tracks none.
  virtual void SetCacheLimit(uint32_t limit) = 0;

 protected:
  ~IFragmentDocument() = default;
};

class CFragmentDocument final : public CRefCounter<CBaseEventDocument<IFragmentDocument>> {
 public:
  CFragmentDocument() : m_uses(this) {}

  int32_t GetType() const override { return DocumentKindFragment; }

  Viewer::IViewableDocument* CreateViewable() override;
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  // Lets go of the source and its viewable form and empties the page list; the range text
  // stays.
  void Close() override;

  void Open(IBaseDocument* source, const char16_t* range) override;
  ISmartPtr<IBaseDocument> GetSource() override { return m_source; }
  uint32_t GetSourcePage(uint32_t page) override;
  uint32_t GetFragmentPage(uint32_t sourcePage) override;
  void CompactPage(uint32_t page) override;
  void SetCacheLimit(uint32_t limit) override { m_uses.SetLimit(limit); }

  // Builds the page list again when the source's page count changed since it was built. A
  // selection longer than the list may hold raises ErrorInvalidParam (on every call, until the
  // range or the source changes).
  void Refresh();
  // The source page of fragment page `page` after a refresh; ErrorOutOfRange past the end.
  uint32_t MapPage(uint32_t page);
  void RecordUse(uint32_t page) { m_uses.RecordUse(page); }
  // Null while closed.
  Viewer::IViewableDocument* GetSourceViewable() const { return m_sourceViewable.Get(); }
  const tq_vector<uint32_t>& GetPages() const { return m_pages; }

 private:
  ~CFragmentDocument() override;

  ISmartPtr<IBaseDocument> m_source;
  ISmartPtr<Viewer::IViewableDocument> m_sourceViewable;
  WString m_range;
  tq_vector<uint32_t> m_pages;
  uint32_t m_listedCount = 0;
  CPageUseList m_uses;
};

class CViewableFragment final : public Viewer::CBaseDocumentProvider, public Viewer::IPageUnits {
 public:
  explicit CViewableFragment(CFragmentDocument* document);

  double GetResolution() override;
  uint32_t GetPageCount() override;
  void GetPageBox(uint32_t index, double& width, double& height) override;
  // The source's, for the source page shown.
  double GetPageUnitScale(uint32_t index) override;
  bool DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) override;
  IBaseDocument* GetDocument() override;
  IBaseDocument* AttachObserver(IRefObject* observer) override;
  // The source's label; no use of the page.
  void GetPageLabel(WString& label, uint32_t index) override;
  void GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution, double zoom,
                     double offsetX, double offsetY) override;
  bool DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                uint32_t annotFlags) override;
  void GetPageText(WString& text, uint32_t index, uint32_t flags) override;
  IRefObject* GetTextRegions(uint32_t index, uint32_t flags) override;
  Graphics::IRegion* GetTextRangeRegion(uint32_t index, uint32_t first, uint32_t end,
                                        uint32_t flags) override;
  bool ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) override;
  // The source's hot spot, a local link taken into the fragment's numbering; null when its
  // destination is a page the fragment does not show.
  IRefObject* HitTestLink(double x, double y, uint32_t index, IRefObject* previous) override;
  PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx* target, uint32_t flags) override;
  IRefObject* CreateXpsConverter(IRefObject* package, uint32_t flags) override;
  void SetRememberedPage(int32_t) override {}
  bool IsRememberedPage(int32_t) override { return false; }
  bool ReplaceText(uint32_t, uint32_t, uint32_t, const char16_t*, uint32_t, int32_t) override {
    return false;
  }
  bool CompactPage(uint32_t index) override;
  IRefObject* GetExtension() override { return nullptr; }

 private:
  ~CViewableFragment() override;

  // The source's viewable form and the source page of fragment page `index`, the use recorded
  // when `use` is set.
  Viewer::IViewableDocument* Source(uint32_t index, uint32_t& page, bool use = true);

  ISmartPtr<CFragmentDocument> m_document;
  ISmartPtr<IRefObject> m_observer;
};

class CFragmentDocCombiner final : public CRefCounter<PDF::ICombiner> {
 public:
  CFragmentDocCombiner(CFragmentDocument* document, PDF::ICombiner* inner);

  // The fragment's pages in fragment order, the first at `targetIndex`.
  void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, PDF::ICombineStatus* status) override;
  void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) override;
  void Finish() override { m_inner->Finish(); }

 private:
  ~CFragmentDocCombiner() override = default;

  ISmartPtr<CFragmentDocument> m_document;
  ISmartPtr<PDF::ICombiner> m_inner;
};

}  // namespace TQ
