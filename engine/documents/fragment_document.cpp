/*
 * Presents a chosen range of a source document's pages as a document of its own. CFragmentDocument
 * keeps the source, the range text and m_pages, the list that gives the source page for each
 * fragment page. CViewableFragment translates page numbers through that list and passes the calls
 * on to the source's viewable, and CFragmentDocCombiner does the same for combining into a PDF.
 * The list is built by Refresh, not by Open, and has to be refreshed before it is used, since the
 * source's page count can change.
 */
#include "engine/documents/fragment_document.h"

#include <algorithm>

#include "engine/documents/document_nesting.h"
#include "engine/documents/link_target.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/graphics/page_ranges.h"

namespace TQ {

// --- CFragmentDocument ---

CFragmentDocument::~CFragmentDocument() {
  // The viewable form goes before the document it shows.
  m_sourceViewable.Reset();
  m_source.Reset();
}

Viewer::IViewableDocument* CFragmentDocument::CreateViewable() {
  // Without an open source there is nothing to show, search or print, so each of the three
  // factories refuses with ErrorInvalidUse.
  if (!m_sourceViewable) ThrowEngineError(ErrorInvalidUse);
  return new CViewableFragment(this);
}

CSearchProvider* CFragmentDocument::CreateSearchProvider() {
  if (!m_sourceViewable) ThrowEngineError(ErrorInvalidUse);
  return CSearchProvider::CreateFor(this);
}

CPrintProvider* CFragmentDocument::CreatePrintProvider() {
  if (!m_sourceViewable) ThrowEngineError(ErrorInvalidUse);
  return CPrintProvider::CreateFor(this, nullptr);
}

// m_range and m_listedCount need no reset: Refresh does nothing without a viewable, and Open sets
// both anew.
void CFragmentDocument::Close() {
  m_sourceViewable.Reset();
  m_source.Reset();
  m_pages.clear();
}

void CFragmentDocument::Open(IBaseDocument* source, const char16_t* range) {
  // Checked before the source, so closing through a null source needs a non-null range as well.
  if (!range) ThrowEngineError(ErrorInvalidParam);
  if (!source) {
    Close();
    return;
  }
  // Created before any member changes: if the source throws here, the fragment keeps what it had
  // open.
  auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(source->CreateViewable());
  m_source = ISmartPtr<IBaseDocument>(source);
  m_sourceViewable = std::move(viewable);
  m_range = range;
  m_pages.clear();
  // Makes the next Refresh parse the range, as it then sees a new page count. A range that does
  // not parse is therefore reported on first use, not here. A source with 0 pages leaves the list
  // empty.
  m_listedCount = 0;
}

void CFragmentDocument::Refresh() {
  if (!m_sourceViewable) return;
  uint32_t count;
  {
    // Covers just the call into the source, which may itself be a fragment document that asks its
    // own source in turn.
    CDocumentNesting nesting;
    count = m_sourceViewable->GetPageCount();
  }
  if (count == m_listedCount) return;
  m_pages.clear();
  m_pages = Graphics::ParsePageRanges(m_range.c_str(), count);
  // Set last: if the range fails to parse, the old count stays and the next call tries again.
  m_listedCount = count;
}

// Does not refresh the list itself, so callers must call Refresh first. With m_pages {4, 2, 7},
// page 1 gives source page 2 and page 3 raises ErrorOutOfRange.
uint32_t CFragmentDocument::MapPage(uint32_t page) {
  if (page >= m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  return m_pages[page];
}

uint32_t CFragmentDocument::GetSourcePage(uint32_t page) {
  Refresh();
  const uint32_t source = MapPage(page);
  // Recorded under the fragment's page number, and after the mapping, so that a page out of range
  // leaves no record.
  m_uses.RecordUse(page);
  return source;
}

// The reverse of MapPage, by a linear search. A source page listed twice gives its first place:
// with {4, 2, 4}, source page 4 is fragment page 0. A page the fragment does not show raises
// ErrorInvalidParam.
uint32_t CFragmentDocument::GetFragmentPage(uint32_t sourcePage) {
  Refresh();
  auto it = std::find(m_pages.begin(), m_pages.end(), sourcePage);
  if (it == m_pages.end()) ThrowEngineError(ErrorInvalidParam);
  return static_cast<uint32_t>(it - m_pages.begin());
}

// Unlike GetSourcePage, this records no use of the page.
void CFragmentDocument::CompactPage(uint32_t page) {
  Refresh();
  const uint32_t source = MapPage(page);
  if (!m_sourceViewable) ThrowEngineError(ErrorInvalidUse);
  m_sourceViewable->CompactPage(source);
}

// --- CViewableFragment ---

CViewableFragment::CViewableFragment(CFragmentDocument* document) : m_document(document) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
}

// Released in the body, while m_document is still held; members are destroyed only after it.
CViewableFragment::~CViewableFragment() { m_observer.Reset(); }

// The common way into the source: it refreshes the list, maps `index`, stores the source page in
// `page` and returns the source's viewable, borrowed. Calls that pass false for `use`, for a label
// or a unit scale, leave the page's use record alone.
Viewer::IViewableDocument* CViewableFragment::Source(uint32_t index, uint32_t& page, bool use) {
  m_document->Refresh();
  page = m_document->MapPage(index);
  Viewer::IViewableDocument* source = m_document->GetSourceViewable();
  if (!source) ThrowEngineError(ErrorInvalidUse);
  if (use) m_document->RecordUse(index);
  return source;
}

double CViewableFragment::GetResolution() {
  Viewer::IViewableDocument* source = m_document->GetSourceViewable();
  // Works on a closed fragment too, unlike the calls that need a page.
  if (!source) return 72;
  CDocumentNesting nesting;
  return source->GetResolution();
}

uint32_t CViewableFragment::GetPageCount() {
  m_document->Refresh();
  return static_cast<uint32_t>(m_document->GetPages().size());
}

void CViewableFragment::GetPageBox(uint32_t index, double& width, double& height) {
  uint32_t page;
  // Source fills `page` in the same expression that passes it on. This relies on the C++17 rule
  // that the object of a call is evaluated before its arguments; the forwarding calls below do the
  // same.
  Source(index, page)->GetPageBox(page, width, height);
}

double CViewableFragment::GetPageUnitScale(uint32_t index) {
  uint32_t page;
  Viewer::IViewableDocument* source = Source(index, page, false);
  CDocumentNesting nesting;
  auto* units = dynamic_cast<Viewer::IPageUnits*>(source);
  // A source without page units of its own counts as scale 1.
  return units ? units->GetPageUnitScale(page) : 1;
}

bool CViewableFragment::DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) {
  ThrowEngineError(ErrorInvalidUse);
}

IBaseDocument* CViewableFragment::GetDocument() {
  // The caller receives a reference of its own and has to release it.
  m_document->AddRef();
  return m_document.Get();
}

IBaseDocument* CViewableFragment::AttachObserver(IRefObject* observer) {
  return Viewer::AttachViewer(m_observer, observer, m_document.Get());
}

void CViewableFragment::GetPageLabel(WString& label, uint32_t index) {
  uint32_t page;
  Source(index, page, false)->GetPageLabel(label, page);
}

void CViewableFragment::GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution,
                                      double zoom, double offsetX, double offsetY) {
  uint32_t page;
  Source(index, page)->GetPageMatrix(page, matrix, rotation, resolution, zoom, offsetX, offsetY);
}

bool CViewableFragment::DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                                 uint32_t flags, uint32_t annotFlags) {
  uint32_t page;
  return Source(index, page)->DrawPage(page, context, matrix, flags, annotFlags);
}

void CViewableFragment::GetPageText(WString& text, uint32_t index, uint32_t flags) {
  uint32_t page;
  Source(index, page)->GetPageText(text, page, flags);
}

IRefObject* CViewableFragment::GetTextRegions(uint32_t index, uint32_t flags) {
  uint32_t page;
  return Source(index, page)->GetTextRegions(page, flags);
}

Graphics::IRegion* CViewableFragment::GetTextRangeRegion(uint32_t index, uint32_t first, uint32_t end,
                                                         uint32_t flags) {
  uint32_t page;
  // Only the page number is translated; text positions count within the page and are the same in
  // the source.
  return Source(index, page)->GetTextRangeRegion(page, first, end, flags);
}

bool CViewableFragment::ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) {
  uint32_t page;
  return Source(index, page)->ExtractText(page, first, last, output);
}

IRefObject* CViewableFragment::HitTestLink(double x, double y, uint32_t index, IRefObject* previous) {
  uint32_t page;
  IRefObject* spot = Source(index, page)->HitTestLink(x, y, page, previous);
  // The source's link names a source page, so a way to translate it goes along: with {4, 2, 7}, a
  // link to source page 7 leads to fragment page 2.
  return RetargetLocalLink(spot, m_document.Get(),
                           [this](uint32_t sourcePage) { return m_document->GetFragmentPage(sourcePage); });
}

PDF::ICombiner* CViewableFragment::CreatePDFCombiner(PDF::IDocumentEx* target, uint32_t flags) {
  Viewer::IViewableDocument* source = m_document->GetSourceViewable();
  if (!source) ThrowEngineError(ErrorInvalidUse);
  auto combiner = ISmartPtr<PDF::ICombiner>::Adopt(source->CreatePDFCombiner(target, flags));
  if (!combiner) return nullptr;
  // The local pointer gives up its reference on return, so the wrapper must keep one of its own.
  return new CFragmentDocCombiner(m_document.Get(), combiner.Get());
}

IRefObject* CViewableFragment::CreateXpsConverter(IRefObject* package, uint32_t flags) {
  Viewer::IViewableDocument* source = m_document->GetSourceViewable();
  if (!source) ThrowEngineError(ErrorInvalidUse);
  // Adopted so that a converter that gets refused below is released when the exception leaves.
  auto converter = ISmartPtr<IRefObject>::Adopt(source->CreateXpsConverter(package, flags));
  // A converter of the whole source would convert pages the fragment does not show.
  if (converter) ThrowEngineError(ErrorNotImplemented);
  return nullptr;
}

bool CViewableFragment::CompactPage(uint32_t index) {
  m_document->CompactPage(index);
  return true;
}

// --- CFragmentDocCombiner ---

CFragmentDocCombiner::CFragmentDocCombiner(CFragmentDocument* document, PDF::ICombiner* inner)
    : m_document(document), m_inner(inner) {
  if (!document || !inner) ThrowEngineError(ErrorInvalidParam);
}

// Goes page by page, because the inner combiner's own CombineAllPages would take the whole source.
// With {4, 2, 7} and target 10, source pages 4, 2 and 7 go to 10, 11 and 12. When the status says
// stop, the pages combined so far stay.
void CFragmentDocCombiner::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds,
                                           PDF::ICombineStatus* status) {
  m_document->Refresh();
  const uint32_t count = static_cast<uint32_t>(m_document->GetPages().size());
  for (uint32_t i = 0; i < count; ++i) {
    if (status && !status->OnProgress(i, count)) return;
    m_inner->CombinePage(m_document->GetPages()[i], targetIndex + i, annotKinds);
  }
}

void CFragmentDocCombiner::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) {
  // GetSourcePage refreshes the list, checks the range and records the use, none of which the
  // inner combiner knows about.
  m_inner->CombinePage(m_document->GetSourcePage(pageIndex), targetIndex, annotKinds);
}

}  // namespace TQ
