#pragma once
// The PDF document object: it owns one document model and replaces it on every open, runs the
// open and save operations with their events, forwards the document-structure requests to the
// catalog object and holds the combiner of an open combine.
//
// Events it sends its observer: 1 destroyed (only with an observer), 2 closed, 3 modified (from
// the document model, with the reason), 4 before open, 5 after open, 6 before save, 7 after save.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/dom/document.h"

namespace TQ {
namespace PDF {

class CDom;
class CDocProps;
class ICombiner;

class CDoc final : public CRefCounter<CBaseEventDocument<IDocumentEx>>, public IBaseDocEvents {
 public:
  static constexpr int32_t kKind = DocumentKindPDF;
  enum EventCode : int32_t {
    EventDestroyed = 1,
    EventClosed = 2,
    EventModified = 3,
    EventBeforeOpen = 4,
    EventAfterOpen = 5,
    EventBeforeSave = 6,
    EventAfterSave = 7
  };

  // A document with a new empty model and no observer.
  static ISmartPtr<CDoc> CreateNew();

  int32_t GetType() const override { return kKind; }

  // IBaseDocument
  Viewer::IViewableDocument* CreateViewable() override;
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override;
  void Close() override;

  // IDocument
  const char16_t* GetPath() override { return m_path.c_str(); }
  IDocProperties* GetDocProperties() override;
  IPagesEx* GetPages() override;
  COutlineItem* GetOutlines() override;
  CNamedDests* GetNamedDests() override;
  CFormFields* GetFormFields() override;
  CLayers* GetLayers() override;
  CEmbeddedFiles* GetEmbeddedFiles() override;
  IDocCollections* GetDocCollections() override;
  CArticles* GetArticles() override;
  COptimizer* GetOptimizer() override;
  void Open(ISequentialStream* stream) override;
  void OpenFile(const char16_t* path, uint64_t memoryLimit) override;
  void OpenFileCopy(const char16_t* path, uint64_t memoryLimit) override;
  uint64_t LoadLinearized(ISequentialStream* stream, int32_t mode) override;
  void SelectRevision(int32_t index) override;
  uint64_t Save(ISequentialStream* stream) override;
  void SaveFile(const char16_t* path) override;
  bool CanSaveIncrementally() override;
  uint64_t SaveIncremental(ISequentialStream* stream) override;
  void SaveIncrementalFile(const char16_t* path) override;

  // IDocumentEx
  void BeginCombine(IBaseDocument* source, uint32_t flags) override;
  void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) override;
  void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) override;
  void EndCombine() override;
  void ConvertToPDFA(int32_t level, int32_t reserved, IStatusPDFA* status) override;
  CPortfolio* GetPortfolio(bool create) override;
  void RemovePortfolio() override;
  COutlineItem* GetOutlineItemForPage(uint32_t pageIndex) override;
  IDOMService* GetDOMService() override;

  // IBaseDocEvents: each builds the matching event with this document as its source.
  bool OnEvent(IDocEvent* event) override;
  bool FireCodeEvent(int32_t code) override;
  bool FireEvent(int32_t code, int32_t value) override;
  bool FireTextEvent(int32_t code, int32_t value1, int32_t value2, const char16_t* text) override;
  // A CJK font was made: event 53 with the package and availability flags as its two options,
  // the ordering as its font name and the font object as its extra.
  void OnCJKFont(bool hasCJKPackage, bool available, const char16_t* ordering, IRefObject* font) override;

  // For the importers and the invoice embedding: the catalog object's EMF and SVG imports (a
  // form XObject with one reference), its refresh of the XMP metadata from Info, and the PDF/A
  // conversion without the level check.
  IRefObject* ImportEMF(IStream* stream, double resolution, uint32_t flags);
  IRefObject* ForwardToDocProps(IStream* stream, uint32_t options, const tq_rect* viewport);
  void RefreshDocInfo();
  void ConvertToPDFAUnchecked(int32_t level, int32_t reserved, IStatusPDFA* status);

  // The document model; replaced by every open and by Close.
  CDom& GetDom() { return *m_dom; }

 private:
  CDoc();
  ~CDoc() override;

  CDocProps* GetDocProps();
  std::unique_ptr<CDom> NewDom();
  uint32_t PageCount();
  // What every save needs: a page tree and no open combine.
  void CheckSavable();
  // What every incremental save needs besides: the newest revision is the one shown.
  void CheckNewestRevision();
  // Opens `source`, a stream over the file at `path` or a copy of it.
  void OpenStream(ISmartPtr<IStream> source);

  std::unique_ptr<CDom> m_dom;
  ISmartPtr<ICombiner> m_combiner;
  WString m_path;
};

}  // namespace PDF
}  // namespace TQ
