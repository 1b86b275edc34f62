/*
 * Presents the pages of one document part as a document of its own. Opening flattens the part's
 * tree into a list of page indexes of the whole document, and from then on a page number given by
 * a caller is a position in that list. Page calls check the position, look up the whole document's
 * index and hand the work to that document's viewable form. The viewable and the combiner hold a
 * reference to the part document and read its list on each call, so closing the part document
 * empties what they show.
 */
#include "engine/pdf/document/parts/part_document.h"

#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/parts/doc_parts.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

// Depth-first walk in which only leaves give pages: the range of a part with children is not read.
// For a leaf of pages 2 to 4 with page 3 already taken, 2 and 4 are appended and `added` grows by
// 2.
void CollectPages(CDocPart* part, CWalkGuard& guard, tq_vector<bool>& taken, tq_vector<uint32_t>& pages,
                  uint32_t& added) {
  CWalkGuard::CLevel level(guard, part->GetDictionary());
  if (!level) return;
  const uint32_t children = part->GetChildCount();
  if (children != 0) {
    for (uint32_t i = 0; i < children; ++i) {
      ISmartPtr<CDocPart> child;
      // A child entry that is no part dictionary costs that child only.
      try {
        child = part->GetChild(i);
      } catch (const IException&) {
        continue;
      }
      CollectPages(child.Get(), guard, taken, pages, added);
    }
    return;
  }
  int32_t a, b;
  part->GetPageRange(a, b);
  // A negative or reversed range gives no pages. The range includes both ends, so equal bounds
  // give one page.
  if (a < 0 || b < 0 || a > b) return;
  for (int32_t p = a; p <= b; ++p) {
    // Indexes past the page count are skipped without an error.
    if (static_cast<size_t>(p) >= taken.size() || taken[static_cast<size_t>(p)]) continue;
    taken[static_cast<size_t>(p)] = true;
    pages.push_back(static_cast<uint32_t>(p));
    ++added;
  }
}

}  // namespace

// --- CPartDocument ---

CPartDocument::~CPartDocument() {
  // The viewable form goes before the document it shows.
  m_inner.Reset();
  m_document.Reset();
}

// Pages already in the list count as taken, so a second call with the same list appends only what
// it lacks. The result is the number appended by this call, not the length of the list.
uint32_t CPartDocument::CollectPartPages(CDocPart* part, tq_vector<uint32_t>& pages) {
  if (!part) ThrowEngineError(ErrorInvalidParam);
  IDOMService* dom = part->GetDictionary()->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  if (!collections) ThrowEngineError(ErrorInvalidUse);
  tq_vector<bool> taken(collections->GetPages()->GetCount(), false);
  for (uint32_t page : pages)
    if (page < taken.size()) taken[page] = true;
  CWalkGuard guard;
  uint32_t added = 0;
  CollectPages(part, guard, taken, pages, added);
  return added;
}

void CPartDocument::Open(CDocPart* part, IDocumentEx* document) {
  if (!part || !document) ThrowEngineError(ErrorInvalidParam);
  m_part = ISmartPtr<CDocPart>(part);
  m_document = ISmartPtr<IDocumentEx>(document);
  m_inner = ISmartPtr<Viewer::IViewableDocument>::Adopt(document->CreateViewable());
  // The collection below appends and takes listed pages as done, so pages left from an earlier
  // Open would stay in the list.
  m_pages.clear();
  CollectPartPages(part, m_pages);
}

Viewer::IViewableDocument* CPartDocument::CreateViewable() {
  // A null m_inner means that the document is not open: either Open has not run or Close has.
  if (!m_inner) ThrowEngineError(ErrorInvalidUse);
  return new CViewablePartDoc(this);
}

CSearchProvider* CPartDocument::CreateSearchProvider() {
  if (!m_inner) ThrowEngineError(ErrorInvalidUse);
  return CSearchProvider::CreateFor(this);
}

CPrintProvider* CPartDocument::CreatePrintProvider() {
  if (!m_inner) ThrowEngineError(ErrorInvalidUse);
  return CPrintProvider::CreateFor(this, nullptr);
}

// Viewables handed out earlier keep this object alive. After Close their page calls fail with
// ErrorOutOfRange, as the empty list is tested before the null viewable.
void CPartDocument::Close() {
  m_inner.Reset();
  m_document.Reset();
  m_pages.clear();
}

ISmartPtr<CDocPart> CPartDocument::GetDocPart() { return m_part; }
ISmartPtr<IDocumentEx> CPartDocument::GetDocument() { return m_document; }

void CPartDocument::CompactPage(uint32_t index) {
  if (index >= m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  if (!m_inner) ThrowEngineError(ErrorInvalidUse);
  m_inner->CompactPage(m_pages[index]);
}

// --- CViewablePartDoc ---

CViewablePartDoc::CViewablePartDoc(CPartDocument* document) : m_document(document) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
}

CViewablePartDoc::~CViewablePartDoc() { m_observer.Reset(); }

// With the page list 4, 7, 9, index 1 sets `page` to 7 and index 3 throws. `page` is written only
// on success.
Viewer::IViewableDocument* CViewablePartDoc::Inner(uint32_t index, uint32_t& page) {
  const tq_vector<uint32_t>& pages = m_document->GetPages();
  if (index >= pages.size()) ThrowEngineError(ErrorOutOfRange);
  Viewer::IViewableDocument* inner = m_document->GetInnerViewable();
  if (!inner) ThrowEngineError(ErrorInvalidUse);
  page = pages[index];
  return inner;
}

double CViewablePartDoc::GetResolution() {
  Viewer::IViewableDocument* inner = m_document->GetInnerViewable();
  // A closed document answers 72 here instead of throwing as the page calls do.
  return inner ? inner->GetResolution() : 72;
}

void CViewablePartDoc::GetPageBox(uint32_t index, double& width, double& height) {
  uint32_t page;
  // `page` is filled in time: since C++17 the object a method is called on is evaluated before the
  // arguments. The page methods below rely on the same order.
  Inner(index, page)->GetPageBox(page, width, height);
}

bool CViewablePartDoc::DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) {
  ThrowEngineError(ErrorInvalidUse);
}

IBaseDocument* CViewablePartDoc::GetDocument() {
  // The reference added here belongs to the caller.
  m_document->AddRef();
  return m_document.Get();
}

IBaseDocument* CViewablePartDoc::AttachObserver(IRefObject* observer) {
  return Viewer::AttachViewer(m_observer, observer, m_document.Get());
}

void CViewablePartDoc::GetPageLabel(WString& label, uint32_t index) {
  uint32_t page;
  Inner(index, page)->GetPageLabel(label, page);
}

void CViewablePartDoc::GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution,
                                     double zoom, double offsetX, double offsetY) {
  uint32_t page;
  Inner(index, page)->GetPageMatrix(page, matrix, rotation, resolution, zoom, offsetX, offsetY);
}

bool CViewablePartDoc::DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                                uint32_t flags, uint32_t annotFlags) {
  uint32_t page;
  return Inner(index, page)->DrawPage(page, context, matrix, flags, annotFlags);
}

void CViewablePartDoc::GetPageText(WString& text, uint32_t index, uint32_t flags) {
  uint32_t page;
  Inner(index, page)->GetPageText(text, page, flags);
}

IRefObject* CViewablePartDoc::GetTextRegions(uint32_t index, uint32_t flags) {
  uint32_t page;
  return Inner(index, page)->GetTextRegions(page, flags);
}

bool CViewablePartDoc::ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) {
  uint32_t page;
  return Inner(index, page)->ExtractText(page, first, last, output);
}

IRefObject* CViewablePartDoc::HitTestLink(double x, double y, uint32_t index, IRefObject* previous) {
  uint32_t page;
  return Inner(index, page)->HitTestLink(x, y, page, previous);
}

ICombiner* CViewablePartDoc::CreatePDFCombiner(IDocumentEx* target, uint32_t flags) {
  Viewer::IViewableDocument* inner = m_document->GetInnerViewable();
  if (!inner) ThrowEngineError(ErrorInvalidUse);
  auto combiner = ISmartPtr<ICombiner>::Adopt(inner->CreatePDFCombiner(target, flags));
  if (!combiner) return nullptr;
  // The wrapper holds a reference of its own, as the local one is released on return.
  return new CPartDocCombiner(m_document.Get(), combiner.Get());
}

IRefObject* CViewablePartDoc::CreateXpsConverter(IRefObject* package, uint32_t flags) {
  Viewer::IViewableDocument* inner = m_document->GetInnerViewable();
  if (!inner) ThrowEngineError(ErrorInvalidUse);
  auto converter = ISmartPtr<IRefObject>::Adopt(inner->CreateXpsConverter(package, flags));
  // A converter of the whole document would convert pages outside the part.
  if (converter) ThrowEngineError(ErrorNotImplemented);
  return nullptr;
}

bool CViewablePartDoc::CompactPage(uint32_t index) {
  // The index goes on unmapped because the part document maps it itself; mapping it here too would
  // pick another page.
  m_document->CompactPage(index);
  return true;
}

// --- CPartDocCombiner ---

CPartDocCombiner::CPartDocCombiner(CPartDocument* document, ICombiner* inner)
    : m_document(document), m_inner(inner) {
  if (!document || !inner) ThrowEngineError(ErrorInvalidParam);
}

// With the page list 4, 7, 9 and a target index of 10, the pages land at 10, 11 and 12. The status
// is asked before each page; when it answers false the method returns without an error and the
// pages combined so far stay.
void CPartDocCombiner::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) {
  const tq_vector<uint32_t>& pages = m_document->GetPages();
  const uint32_t count = static_cast<uint32_t>(pages.size());
  for (uint32_t i = 0; i < count; ++i) {
    if (status && !status->OnProgress(i, count)) return;
    m_inner->CombinePage(pages[i], targetIndex + i, annotKinds);
  }
}

void CPartDocCombiner::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) {
  const tq_vector<uint32_t>& pages = m_document->GetPages();
  if (pageIndex >= pages.size()) ThrowEngineError(ErrorOutOfRange);
  m_inner->CombinePage(pages[pageIndex], targetIndex, annotKinds);
}

}  // namespace PDF
}  // namespace TQ
