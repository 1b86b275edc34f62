/*
 * Presents several documents as one by numbering their pages in sequence. Each part keeps its
 * document together with a viewable made at insertion, and FindPart translates a composite page
 * into a part and a page within it. The viewable finds the part this way and passes the call on,
 * rescaling sizes and points where the part's resolution differs from the composite's. The
 * combiner copies pages into a PDF through one inner combiner per part. Page counts are asked of
 * the parts on each call, so no stored offsets need updating after an insertion, move or removal.
 */
#include "engine/documents/composite_document.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "engine/documents/document_nesting.h"
#include "engine/documents/fragment_document.h"
#include "engine/documents/link_target.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/pdf/objects/dom/document.h"

namespace TQ {

namespace {

// A document of another kind, an acquisition document for instance, is refused by Insert.
bool IsPartKind(int32_t kind) {
  switch (kind) {
    case DocumentKindPDF:
    case DocumentKindXpsPackage:
    case DocumentKindXpsDocument:
    case DocumentKindImage:
    case DocumentKindFragment:
    case DocumentKindComposite:
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- CCompositeDocument ---

Viewer::IViewableDocument* CCompositeDocument::CreateViewable() {
  return new CViewableCompositeDocument(this);
}

CSearchProvider* CCompositeDocument::CreateSearchProvider() { return CSearchProvider::CreateFor(this); }

CPrintProvider* CCompositeDocument::CreatePrintProvider() { return CPrintProvider::CreateFor(this, nullptr); }

ISmartPtr<IBaseDocument> CCompositeDocument::GetAt(uint32_t index) {
  if (index >= m_parts.size()) ThrowEngineError(ErrorOutOfRange);
  return m_parts[index].document;
}

// Prevents cycles by searching everything reachable from the new document for this one. If A
// already holds B, inserting A into B meets B among A's parts and raises the error; inserting a
// composite into itself fails at the first step.
void CCompositeDocument::CheckNotInside(IBaseDocument* document) {
  // Below the nesting the documents allow, pages cannot be counted anyway; the walk stops there,
  // so that a long chain costs no more to insert into than a short one.
  std::unordered_set<IBaseDocument*> seen;
  tq_vector<std::pair<IBaseDocument*, uint32_t>> pending{{document, 0}};
  while (!pending.empty()) {
    auto [current, depth] = pending.back();
    pending.pop_back();
    // Tested before the depth limit and the seen set, so this document is also recognised at the
    // deepest level reached.
    if (current == static_cast<IBaseDocument*>(this)) ThrowEngineError(ErrorInvalidParam);
    if (!current || depth >= kMaxDocumentNesting || !seen.insert(current).second) continue;
    if (auto* composite = dynamic_cast<ICompositeDocument*>(current)) {
      for (uint32_t i = 0, n = composite->GetCount(); i < n; ++i)
        pending.push_back({composite->GetAt(i).Get(), depth + 1});
    } else if (auto* fragment = dynamic_cast<IFragmentDocument*>(current)) {
      pending.push_back({fragment->GetSource().Get(), depth + 1});
    }
  }
}

void CCompositeDocument::Insert(IBaseDocument* document, uint32_t index) {
  // An index equal to the count is allowed and appends.
  if (index > m_parts.size()) ThrowEngineError(ErrorOutOfRange);
  if (!document || !IsPartKind(document->GetType())) ThrowEngineError(ErrorInvalidParam);
  CheckNotInside(document);
  CPart part;
  // The viewable is made before the list is touched, so a failure here leaves the parts unchanged.
  part.viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(document->CreateViewable());
  part.document = ISmartPtr<IBaseDocument>(document);
  m_parts.insert(m_parts.begin() + index, std::move(part));
}

// `to` is the index the part has afterwards. With A B C D, moving 0 to 2 gives B C A D, and moving
// 3 to 1 gives A D B C. Equal indices change nothing.
void CCompositeDocument::Move(uint32_t from, uint32_t to) {
  if (from >= m_parts.size() || to >= m_parts.size()) ThrowEngineError(ErrorOutOfRange);
  if (from < to)
    std::rotate(m_parts.begin() + from, m_parts.begin() + from + 1, m_parts.begin() + to + 1);
  else if (from > to)
    std::rotate(m_parts.begin() + to, m_parts.begin() + from, m_parts.begin() + from + 1);
}

void CCompositeDocument::Remove(uint32_t index) {
  if (index >= m_parts.size()) ThrowEngineError(ErrorOutOfRange);
  m_parts.erase(m_parts.begin() + index);
}

uint32_t CCompositeDocument::GetPageCount() {
  // Held while the parts are asked: a part may itself be a composite, whose count comes back into
  // this method.
  CDocumentNesting nesting;
  // Summed in 64 bits, so that a total beyond 32 bits is noticed instead of wrapping to a small
  // count.
  uint64_t total = 0;
  for (const CPart& part : m_parts) total += part.viewable->GetPageCount();
  if (total > UINT32_MAX) ThrowEngineError(ErrorInvalidParam);
  return static_cast<uint32_t>(total);
}

// The finest part decides the resolution for the whole, and an empty composite answers 72.
double CCompositeDocument::GetResolution() {
  if (m_parts.empty()) return 72;
  CDocumentNesting nesting;
  double resolution = 0;
  for (const CPart& part : m_parts) resolution = std::max(resolution, part.viewable->GetResolution());
  return resolution;
}

// Subtracts the page counts until the page falls inside a part. With parts of 3, 0 and 5 pages,
// page 4 becomes 1 after the first, passes the empty one and ends as page 1 of part 2. The outputs
// are set only on success, and the returned pointer carries no reference of its own, so it must
// not outlive the part.
Viewer::IViewableDocument* CCompositeDocument::FindPart(uint32_t page, uint32_t& part, uint32_t& partPage) {
  CDocumentNesting nesting;
  for (uint32_t i = 0; i < m_parts.size(); ++i) {
    const uint32_t count = m_parts[i].viewable->GetPageCount();
    if (page < count) {
      part = i;
      partPage = page;
      return m_parts[i].viewable.Get();
    }
    page -= count;
  }
  ThrowEngineError(ErrorOutOfRange);
}

uint32_t CCompositeDocument::GetPartIndex(uint32_t page) {
  uint32_t part, partPage;
  FindPart(page, part, partPage);
  return part;
}

uint32_t CCompositeDocument::GetPartPage(uint32_t page) {
  uint32_t part, partPage;
  FindPart(page, part, partPage);
  return partPage;
}

// The inverse of FindPart: with parts of 3, 0 and 5 pages, page 1 of part 2 is composite page 4.
uint32_t CCompositeDocument::GetCompositePage(uint32_t part, uint32_t partPage) {
  if (part >= m_parts.size()) ThrowEngineError(ErrorOutOfRange);
  CDocumentNesting nesting;
  // Without this test a page past the part's end would silently name a page of a later part.
  if (partPage >= m_parts[part].viewable->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  uint64_t page = partPage;
  for (uint32_t i = 0; i < part; ++i) page += m_parts[i].viewable->GetPageCount();
  if (page > UINT32_MAX) ThrowEngineError(ErrorInvalidParam);
  return static_cast<uint32_t>(page);
}

void CCompositeDocument::CompactPage(uint32_t page) {
  uint32_t part, partPage;
  FindPart(page, part, partPage)->CompactPage(partPage);
}

// --- CViewableCompositeDocument ---

CViewableCompositeDocument::CViewableCompositeDocument(CCompositeDocument* document) : m_document(document) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
}

// The body runs before the members are destroyed, so the document is still held while the observer
// is let go.
CViewableCompositeDocument::~CViewableCompositeDocument() { m_observer.Reset(); }

// Sizes, unit scales, labels and matrices pass false for `use`; drawing and text calls leave it
// out. The use is recorded after the lookup, so a page out of range is never recorded.
Viewer::IViewableDocument* CViewableCompositeDocument::Part(uint32_t index, uint32_t& page, bool use) {
  uint32_t part;
  Viewer::IViewableDocument* viewable = m_document->FindPart(index, part, page);
  if (use) m_document->RecordUse(index);
  return viewable;
}

void CViewableCompositeDocument::GetPageBox(uint32_t index, double& width, double& height) {
  uint32_t page;
  Viewer::IViewableDocument* part = Part(index, page, false);
  part->GetPageBox(page, width, height);
  // Converts the part's units into the composite's. In a composite at 300, a 612 by 792 page of a
  // part at 72 becomes 2550 by 3300.
  const double scale = m_document->GetResolution() / part->GetResolution();
  width *= scale;
  height *= scale;
}

double CViewableCompositeDocument::GetPageUnitScale(uint32_t index) {
  uint32_t page;
  Viewer::IViewableDocument* part = Part(index, page, false);
  CDocumentNesting nesting;
  const double partResolution = part->GetResolution();
  double scale = partResolution > 0 ? m_document->GetResolution() / partResolution : 1;
  // A part with page units of its own contributes its factor too: at 150 in a composite at 300,
  // with a page scale of 2, the result is 2 * 2 = 4.
  if (auto* units = dynamic_cast<Viewer::IPageUnits*>(part)) scale *= units->GetPageUnitScale(page);
  return scale;
}

bool CViewableCompositeDocument::DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&,
                                                 uint32_t) {
  ThrowEngineError(ErrorInvalidUse);
}

IBaseDocument* CViewableCompositeDocument::GetDocument() {
  // The caller receives a counted reference and has to release it.
  m_document->AddRef();
  return m_document.Get();
}

IBaseDocument* CViewableCompositeDocument::AttachObserver(IRefObject* observer) {
  return Viewer::AttachViewer(m_observer, observer, m_document.Get());
}

void CViewableCompositeDocument::GetPageLabel(WString& label, uint32_t index) {
  uint32_t page;
  Viewer::IViewableDocument* part = Part(index, page, false);
  if (index < m_document->GetCount() && m_document->GetPartKind(index) == DocumentKindImage) {
    const std::string digits = std::to_string(index + 1);
    label.assign(digits.begin(), digits.end());
    return;
  }
  part->GetPageLabel(label, page);
}

void CViewableCompositeDocument::GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation,
                                               double resolution, double zoom, double offsetX,
                                               double offsetY) {
  uint32_t page;
  Part(index, page, false)->GetPageMatrix(page, matrix, rotation, resolution, zoom, offsetX, offsetY);
}

bool CViewableCompositeDocument::DrawPage(uint32_t index, Graphics::IDrawingContext* context,
                                          const tq_matrix& matrix, uint32_t flags, uint32_t annotFlags) {
  uint32_t page;
  return Part(index, page)->DrawPage(page, context, matrix, flags, annotFlags);
}

void CViewableCompositeDocument::GetPageText(WString& text, uint32_t index, uint32_t flags) {
  uint32_t page;
  Part(index, page)->GetPageText(text, page, flags);
}

IRefObject* CViewableCompositeDocument::GetTextRegions(uint32_t index, uint32_t flags) {
  uint32_t page;
  return Part(index, page)->GetTextRegions(page, flags);
}

Graphics::IRegion* CViewableCompositeDocument::GetTextRangeRegion(uint32_t index, uint32_t first,
                                                                  uint32_t end, uint32_t flags) {
  uint32_t page;
  return Part(index, page)->GetTextRangeRegion(page, first, end, flags);
}

bool CViewableCompositeDocument::ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) {
  uint32_t page;
  return Part(index, page)->ExtractText(page, first, last, output);
}

IRefObject* CViewableCompositeDocument::HitTestLink(double x, double y, uint32_t index,
                                                    IRefObject* previous) {
  uint32_t part, page;
  // FindPart is called directly because the part's index is needed below to map link targets.
  Viewer::IViewableDocument* viewable = m_document->FindPart(index, part, page);
  m_document->RecordUse(index);
  // The reverse of the scaling in GetPageBox: x = 2550 in a composite at 300 is 612 in a part at
  // 72.
  const double scale = viewable->GetResolution() / m_document->GetResolution();
  IRefObject* spot = viewable->HitTestLink(x * scale, y * scale, page, previous);
  // The part numbers its pages from its own start, so the mapping handed over turns them into
  // composite pages.
  return RetargetLocalLink(spot, m_document.Get(), [this, part](uint32_t partPage) {
    return m_document->GetCompositePage(part, partPage);
  });
}

PDF::ICombiner* CViewableCompositeDocument::CreatePDFCombiner(PDF::IDocumentEx* target, uint32_t flags) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  return new CCompositeDocCombiner(m_document.Get(), target, flags);
}

IRefObject* CViewableCompositeDocument::CreateXpsConverter(IRefObject* package, uint32_t flags) {
  for (uint32_t i = 0, n = m_document->GetCount(); i < n; ++i) {
    auto converter =
        ISmartPtr<IRefObject>::Adopt(m_document->GetPartViewable(i)->CreateXpsConverter(package, flags));
    if (!converter) ThrowEngineError(ErrorInvalidUse);
  }
  ThrowEngineError(ErrorNotImplemented);
}

bool CViewableCompositeDocument::CompactPage(uint32_t index) {
  m_document->CompactPage(index);
  return true;
}

// --- CCompositeDocCombiner ---

CCompositeDocCombiner::CCompositeDocCombiner(CCompositeDocument* document, PDF::IDocumentEx* target,
                                             uint32_t flags)
    : m_document(document), m_target(target), m_flags(flags) {
  if (!document || !target) ThrowEngineError(ErrorInvalidParam);
  // Makes a combiner for each part and drops it at once, so that a part which cannot be combined
  // fails here, before any page has been copied.
  for (uint32_t i = 0, n = document->GetCount(); i < n; ++i) MakeInner(document->GetPartViewable(i));
}

CCompositeDocCombiner::~CCompositeDocCombiner() = default;

ISmartPtr<PDF::ICombiner> CCompositeDocCombiner::MakeInner(Viewer::IViewableDocument* part) {
  auto inner = ISmartPtr<PDF::ICombiner>::Adopt(part->CreatePDFCombiner(m_target.Get(), m_flags));
  if (!inner) ThrowEngineError(ErrorInvalidUse);
  return inner;
}

void CCompositeDocCombiner::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds,
                                            PDF::ICombineStatus* status) {
  // Refused while an inner combiner from CombinePage is still open; Finish must be called first.
  if (m_current) ThrowEngineError(ErrorInvalidUse);
  for (uint32_t i = 0, n = m_document->GetCount(); i < n; ++i) {
    Viewer::IViewableDocument* part = m_document->GetPartViewable(i);
    ISmartPtr<PDF::ICombiner> inner = MakeInner(part);
    inner->CombineAllPages(targetIndex, annotKinds, status);
    inner->Finish();
    // The next part goes behind the pages just added: starting at 10 with parts of 3 and 5 pages,
    // they go in at 10 and 13.
    targetIndex += part->GetPageCount();
  }
}

// Keeps the inner combiner as long as successive pages come from the same part. Pages taken in the
// order A, B, A use three combiners, so grouping them by part saves work.
void CCompositeDocCombiner::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) {
  uint32_t part, partPage;
  Viewer::IViewableDocument* viewable = m_document->FindPart(pageIndex, part, partPage);
  if (viewable != m_current || !m_inner) {
    if (m_inner) m_inner->Finish();
    m_inner.Reset();
    // Cleared before the new combiner is made: if MakeInner throws, no part counts as open, and a
    // later call starts afresh.
    m_current = nullptr;
    m_inner = MakeInner(viewable);
    m_current = viewable;
  }
  m_document->RecordUse(pageIndex);
  m_inner->CombinePage(partPage, targetIndex, annotKinds);
}

// Does nothing when no inner combiner is open, so it may be called repeatedly. Afterwards
// CombineAllPages is allowed again.
void CCompositeDocCombiner::Finish() {
  if (!m_inner) return;
  m_inner->Finish();
  m_current = nullptr;
  m_inner.Reset();
}

}  // namespace TQ
