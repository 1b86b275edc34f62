#pragma once
// The PDF document as the rest of the system sees it: the document structure, opening and
// saving (IDocument), combining pages, PDF/A conversion, portfolios and the document model
// underneath (IDocumentEx).

#include <cstdint>

#include "engine/foundation/records/base_document.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
struct tq_rect;
namespace PDF {

class IDocProperties;
class IDocCollections;
class IDOMService;
class IPagesEx;
class COutlineItem;
class CNamedDests;
class CFormFields;
class CLayers;
class CEmbeddedFiles;
class CArticles;
class COptimizer;
class CPortfolio;
class ICombineStatus;
class IStatusPDFA;

class IDocument : public IBaseDocument {
 public:
  // The file of the last open or save by path; empty otherwise.
  virtual const char16_t* GetPath() = 0;
  virtual IDocProperties* GetDocProperties() = 0;
  virtual IPagesEx* GetPages() = 0;
  virtual COutlineItem* GetOutlines() = 0;
  virtual CNamedDests* GetNamedDests() = 0;
  virtual CFormFields* GetFormFields() = 0;
  virtual CLayers* GetLayers() = 0;
  virtual CEmbeddedFiles* GetEmbeddedFiles() = 0;
  virtual IDocCollections* GetDocCollections() = 0;
  virtual CArticles* GetArticles() = 0;
  virtual COptimizer* GetOptimizer() = 0;
  // `stream` must be an IStream (else ErrorInvalidParam). A load that fails leaves the document
  // as it was.
  virtual void Open(ISequentialStream* stream) = 0;
  // Files not above `memoryLimit` bytes (and below 4 GB) are read into memory; larger ones stay
  // open as the document's source.
  virtual void OpenFile(const char16_t* path, uint64_t memoryLimit) = 0;
  // As OpenFile, but larger files are copied into a temporary file: the file at `path` is never
  // kept open.
  virtual void OpenFileCopy(const char16_t* path, uint64_t memoryLimit) = 0;
  // Mode 0 loads the first page of a linearized file as the document; modes 1 and 2 only
  // return the end of the first page's section (E) or the file length (L).
  virtual uint64_t LoadLinearized(ISequentialStream* stream, int32_t mode) = 0;
  // Shows revision `index` (0 = the oldest).
  virtual void SelectRevision(int32_t index) = 0;
  // Full saves; the document must have a page. Returns the stream's size.
  virtual uint64_t Save(ISequentialStream* stream) = 0;
  virtual void SaveFile(const char16_t* path) = 0;
  virtual bool CanSaveIncrementally() = 0;
  // Appends a revision with the changes. Returns the stream's size.
  virtual uint64_t SaveIncremental(ISequentialStream* stream) = 0;
  virtual void SaveIncrementalFile(const char16_t* path) = 0;

 protected:
  ~IDocument() = default;
};

class IDocumentEx : public IDocument {
 public:
  // Opens a combine of the pages of `source` into this document.
  virtual void BeginCombine(IBaseDocument* source, uint32_t flags) = 0;
  // Adds source page `pageIndex` at `targetIndex`, with the annotations whose kind bits
  // `annotKinds` holds.
  virtual void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) = 0;
  // Adds every source page from `targetIndex` on; `status` may stop it.
  virtual void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) = 0;
  virtual void EndCombine() = 0;
  // Accepted levels: 0x1A, 0x1B, 0x2A, 0x2B, 0x2C, 0x3A, 0x3B and 0x3C (else ErrorInvalidParam).
  virtual void ConvertToPDFA(int32_t level, int32_t reserved, IStatusPDFA* status) = 0;
  // The catalog's Collection, created when `create` is set.
  virtual CPortfolio* GetPortfolio(bool create) = 0;
  virtual void RemovePortfolio() = 0;
  // The outline item that points to the page, else the one pointing to the nearest earlier page.
  virtual COutlineItem* GetOutlineItemForPage(uint32_t pageIndex) = 0;
  // The document model, no reference added.
  virtual IDOMService* GetDOMService() = 0;

 protected:
  ~IDocumentEx() = default;
};

}  // namespace PDF
}  // namespace TQ
