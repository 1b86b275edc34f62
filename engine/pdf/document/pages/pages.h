#pragma once
// The page tree of a PDF document: the object attached to the root "Pages" dictionary. It
// turns the tree of "Pages" nodes and "Page" leaves into one flat list of page dictionaries in
// document order, repairs the tree while doing so, and offers the page-level edits.

#include <cstdint>
#include <functional>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/pages/page.h"

namespace TQ {
struct ColorRecord;
namespace Graphics {
class IBitmapDataEx;
}
namespace PDF {

class IDOMService;
class IPageLabels;
class CLabelsTree;
class IUndoPDFTransaction;

// Document events of the page tree and the pages (IBaseDocEvents::FireEvent codes).
enum PageEvent : int32_t {
  PageEventInserted = 10,
  PageEventDeleting = 11,
  PageEventMoved = 12,
  PageEventGeometry = 13,
  PageEventRichContentCreated = 14,
  PageEventRichContentCommitted = 15,
};

class IPagesEx : public IRefObject {
 public:
  virtual uint32_t GetCount() = 0;
  // Page objects come with a reference for the caller. Indexes past the end raise
  // ErrorOutOfRange.
  virtual ISmartPtr<IPageEx> GetPage(uint32_t index) = 0;
  virtual ISmartPtr<IPageEx> AddNewPage() = 0;
  virtual ISmartPtr<IPageEx> InsertNewPage(uint32_t index) = 0;
  virtual ISmartPtr<IPageEx> InsertXPSPage(IRefObject* xpsPage, uint32_t index) = 0;
  virtual ISmartPtr<IPageEx> InsertPageCopy(IPage* page, uint32_t index) = 0;
  // `to` is the position before which the page goes, counted before the move (count = end).
  virtual void MovePage(uint32_t from, uint32_t to) = 0;
  virtual void DeletePage(uint32_t index) = 0;
  // -1 when the page is not in the tree.
  virtual int32_t IndexOf(IPage* page) = 0;
  // Every page of first..last (-1: the last page) drawn at `resolution` dpi, the first page's
  // bitmap leading a chain of next frames; pages that give no bitmap are left out, and no page
  // at all gives null. A range outside the tree raises ErrorInvalidParam.
  virtual ISmartPtr<Graphics::IBitmapDataEx> RenderPages(const ColorRecord& background, double resolution,
                                                         uint32_t flags, uint32_t annotFlags, uint32_t first,
                                                         int32_t last) = 0;
  // Page-label ranges, with a reference for the caller. A page that is not in the tree raises
  // ErrorOutOfRange, except for IsLabelRangeStart, which answers false.
  virtual ISmartPtr<IPageLabels> GetFirstLabelRange() = 0;
  virtual ISmartPtr<IPageLabels> GetNextLabelRange(IPageLabels* range) = 0;
  virtual ISmartPtr<IPageLabels> GetLabelRange(IPage* page) = 0;
  virtual ISmartPtr<IPageLabels> AddLabelRange(IPage* page) = 0;
  virtual void RemoveLabelRange(IPageLabels* range) = 0;
  virtual bool IsLabelRangeStart(IPage* page) = 0;
  virtual void Compact(uint32_t flags) = 0;
  // A limit other than 0 needs flags; evicts the oldest cached pages down to the limit.
  virtual void SetPageCacheLimits(uint32_t flags, uint32_t limit) = 0;
  virtual IRefObject* GetImages(IRefObject* images, bool includeAnnots) = 0;
  virtual IRefObject* GetFonts(bool includeAnnots) = 0;
  // The page dictionaries in page order; complete, read-only.
  virtual const tq_vector<IDictionary*>& GetPageDictionaries() = 0;
  virtual IDictionary* InsertNewPageDictionary(uint32_t index) = 0;
  // Marks the page as most recently used; pages falling out of the cache are compacted.
  virtual void TouchPage(IDictionary* page) = 0;
  virtual void RemoveFromCache(IDictionary* page) = 0;
  virtual void ConvertToPDFA(CConvert2PDFAContext* context) = 0;
  // Links `page` into the tree at `index`; the caller checks the index.
  virtual void InsertPageDictionary(IDictionary* page, uint32_t index) = 0;

 protected:
  ~IPagesEx() = default;
};

class CPages final : public CDocObjectT<IPagesEx> {
 public:
  static constexpr int32_t kKind = DocObjectPageTree;
  static constexpr uint32_t kDefaultCacheLimit = 10;
  static constexpr uint32_t kDefaultCompactFlags = 15;
  // The page list reserves room for at most this many pages, whatever the root's Count says.
  static constexpr uint32_t kMaxReserve = 1000;

  // Attaches the page tree to `root` and builds the page list, repairing the tree.
  explicit CPages(IDictionary* root);

  static CPages* FromDictionary(IDictionary* root) { return DocObjectFromDictionary<CPages>(root); }

  int32_t GetType() const override { return kKind; }

  uint32_t GetCount() override { return static_cast<uint32_t>(m_pages.size()); }
  ISmartPtr<IPageEx> GetPage(uint32_t index) override;
  ISmartPtr<IPageEx> AddNewPage() override { return InsertNewPage(GetCount()); }
  ISmartPtr<IPageEx> InsertNewPage(uint32_t index) override;
  ISmartPtr<IPageEx> InsertXPSPage(IRefObject* xpsPage, uint32_t index) override;
  ISmartPtr<IPageEx> InsertPageCopy(IPage* page, uint32_t index) override;
  void MovePage(uint32_t from, uint32_t to) override;
  void DeletePage(uint32_t index) override;
  int32_t IndexOf(IPage* page) override;
  ISmartPtr<Graphics::IBitmapDataEx> RenderPages(const ColorRecord& background, double resolution,
                                                 uint32_t flags, uint32_t annotFlags, uint32_t first,
                                                 int32_t last) override;
  ISmartPtr<IPageLabels> GetFirstLabelRange() override;
  ISmartPtr<IPageLabels> GetNextLabelRange(IPageLabels* range) override;
  ISmartPtr<IPageLabels> GetLabelRange(IPage* page) override;
  ISmartPtr<IPageLabels> AddLabelRange(IPage* page) override;
  void RemoveLabelRange(IPageLabels* range) override;
  bool IsLabelRangeStart(IPage* page) override;
  void Compact(uint32_t flags) override;
  void SetPageCacheLimits(uint32_t flags, uint32_t limit) override;
  IRefObject* GetImages(IRefObject* images, bool includeAnnots) override;
  IRefObject* GetFonts(bool includeAnnots) override;
  const tq_vector<IDictionary*>& GetPageDictionaries() override { return m_pages; }
  IDictionary* InsertNewPageDictionary(uint32_t index) override;
  void TouchPage(IDictionary* page) override;
  void RemoveFromCache(IDictionary* page) override;
  void ConvertToPDFA(CConvert2PDFAContext* context) override;
  void InsertPageDictionary(IDictionary* page, uint32_t index) override;

  // The position of `page` in the page list, -1 when absent.
  int32_t IndexOfDictionary(IDictionary* page) const;
  // Takes the page at `index` out of the tree; with `adjustCount` the counts of the nodes
  // above it fall by one. Used by moves, deletes and undo.
  void RemovePage(uint32_t index, bool adjustCount);
  // The document's page-label tree, or null when the document has no catalog object.
  CLabelsTree* GetLabelsTree();
  // The pages held by the page cache, oldest first.
  const tq_vector<IDictionary*>& GetCachedPages() const { return m_cache; }

 private:
  friend class CUndoPDFPages;

  ~CPages() override = default;

  // The walk of the construction; returns the number of leaves found. `complete` is false when
  // a part of the tree could not be read: it stays in its Kids, and the counts above it stay
  // as the file states them.
  uint32_t BuildPageList(bool& complete);
  // Adds `delta` to the Count of `node` and of every node above it, up to the root.
  void AdjustCounts(IDictionary* node, int32_t delta);
  // Hands an insertion or removal to the transaction as one undo step.
  void RecordEdit(IUndoPDFTransaction* undo, bool removal, IDictionary* page, uint32_t index);
  void FireEvent(int32_t code, int32_t value);
  void EvictToLimit();

  tq_vector<IDictionary*> m_pages;
  tq_vector<IDictionary*> m_cache;
  uint32_t m_cacheLimit = kDefaultCacheLimit;
  uint32_t m_compactFlags = kDefaultCompactFlags;
  // While an undo step is replayed its own edits are not recorded again.
  bool m_replaying = false;
};

// The page tree that `page` belongs to, found through its "Parent" chain: the object attached
// to the top node, or with `create` a new one there when that node is a page-tree node. Null
// when the page has no tree above it.
CPages* FindPageTree(IDictionary* page, bool create);

// Runs `read`, a read of the document's structure from the file. When damage in the file makes
// it fail, the document is repaired (once, IDOMService::RepairDamagedFile) and the read made
// again; false when it still fails. `failedFirst`, when given, is set when the first try
// failed. Running out of memory passes through.
bool ReadRepairing(IDOMService* dom, const std::function<void()>& read, bool* failedFirst = nullptr);

}  // namespace PDF
}  // namespace TQ
