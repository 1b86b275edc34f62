/*
 * Presents either a whole package or one of its documents to a viewer through one set of page
 * calls. A null m_document means the whole package, and page indices then run on across its
 * documents; otherwise they count within that document. The page calls go through GetPage, which
 * settles this, and then leave the work to the page. Link hits become hot spots, and conversions
 * pick a combiner for the document or for the package.
 */
#include "engine/xps/viewable_xps.h"

#include <string>

#include "engine/content/text/text_region.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/regions/region.h"
#include "engine/viewer/hot_spot.h"
#include "engine/xps/convert/package_combiner.h"
#include "engine/xps/convert/xps_combiner.h"
#include "engine/xps/convert/xps_to_xps_combiner.h"
#include "engine/xps/documents.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"

namespace TQ::XPS {

CViewableXPS::CViewableXPS(CPackage* package, CDocument* document)
    : m_package(package), m_document(document) {
  // The package is required even when a document is given; the document may be null.
  if (!package) ThrowEngineError(ErrorInvalidParam);
}

// The viewer goes before the document it shows.
CViewableXPS::~CViewableXPS() { m_observer.Reset(); }

uint32_t CViewableXPS::GetPageCount() {
  return m_document ? m_document->GetPageCount() : m_package->GetPageCount();
}

ISmartPtr<CPage> CViewableXPS::GetPage(uint32_t index) {
  if (m_document) return m_document->GetPage(index);
  uint32_t local = 0;
  // Turns a package-wide index into a document and an index within it: with documents of 3 and 4
  // pages, index 5 is page 2 of the second one.
  CDocument* document = m_package->FindPageDocument(index, local);
  if (!document) ThrowEngineError(ErrorOutOfRange);
  return document->GetPage(local);
}

void CViewableXPS::GetPageBox(uint32_t index, double& width, double& height) {
  ISmartPtr<CPage> page = GetPage(index);
  width = page->GetWidth();
  height = page->GetHeight();
}

bool CViewableXPS::DrawPageDefault(uint32_t index, Graphics::IDrawingContext* context,
                                   const tq_matrix& matrix, uint32_t flags) {
  // The last argument is ignored by DrawPage here, so both calls draw the same.
  return DrawPage(index, context, matrix, flags, 0);
}

// The caller gets a reference of its own and must release it.
IBaseDocument* CViewableXPS::GetDocument() {
  IBaseDocument* document = m_document ? static_cast<IBaseDocument*>(m_document.Get()) : m_package.Get();
  document->AddRef();
  return document;
}

IBaseDocument* CViewableXPS::AttachObserver(IRefObject* observer) {
  IBaseDocument* document = m_document ? static_cast<IBaseDocument*>(m_document.Get()) : m_package.Get();
  return Viewer::AttachViewer(m_observer, observer, document);
}

void CViewableXPS::GetPageLabel(WString& label, uint32_t index) {
  if (index >= GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  // Labels are plain page numbers counted from 1, so index 0 gives "1"; the digits are widened one
  // by one.
  const std::string digits = std::to_string(uint64_t{index} + 1);
  label.assign(digits.begin(), digits.end());
}

void CViewableXPS::GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution,
                                 double zoom, double offsetX, double offsetY) {
  GetPage(index)->GetPageMatrix(matrix, rotation, resolution, zoom, offsetX, offsetY);
}

bool CViewableXPS::DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                            uint32_t flags, uint32_t) {
  return GetPage(index)->DrawPage(context, matrix, flags);
}

void CViewableXPS::GetPageText(WString& text, uint32_t index, uint32_t flags) {
  text = GetPage(index)->GetText(flags);
}

IRefObject* CViewableXPS::GetTextRegions(uint32_t index, uint32_t flags) {
  return GetPage(index)->CreateTextRegion(flags);
}

Graphics::IRegion* CViewableXPS::GetTextRangeRegion(uint32_t index, uint32_t first, uint32_t end,
                                                    uint32_t flags) {
  // GetTextRegions hands over a reference, so it is adopted here and released on return.
  ISmartPtr<IRefObject> made = ISmartPtr<IRefObject>::Adopt(GetTextRegions(index, flags));
  auto* region = dynamic_cast<Content::CTextRegion*>(made.Get());
  // The range is half open: `end` may equal the length, and an empty range such as 4 to 4 gives
  // null.
  if (!region || first >= end || end > region->GetLength()) return nullptr;
  return region->GetSubRegion(first, end).Detach();
}

// Here `last` is included, unlike `end` in GetTextRangeRegion: from "Hello", 1 to 3 gives "ell"
// and 1 to 99 gives "ello". The positions refer to the text extracted without flags, so they need
// not match text taken with separators.
bool CViewableXPS::ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) {
  const WString text = GetPage(index)->GetText(0);
  // Cleared before the range check, so a failed call leaves an empty string behind.
  output.clear();
  if (first > last || first >= text.size()) return false;
  output = text.substr(first, last - first + 1);
  return !output.empty();
}

// Returns the hot spot under a point of the unrotated page at 96 dpi and zoom 1. Passing the
// previous hit continues with the next link at the same point, so overlapping links can be stepped
// through; null ends the series.
IRefObject* CViewableXPS::HitTestLink(double x, double y, uint32_t index, IRefObject* previous) {
  ISmartPtr<CPage> page = GetPage(index);
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 96, 1, 0, 0);
  // The page matrix leads from page units to the view, so its inverse is needed to bring the point
  // to where the links are.
  if (!matrix.Invert()) return nullptr;
  tq_point point{x, y};
  matrix.TransformPoint(point);
  CLink* after = nullptr;
  // A `previous` that is no hot spot, or whose area is no link, starts the search from the
  // beginning.
  if (auto* spot = dynamic_cast<Viewer::IHotSpot*>(previous)) after = dynamic_cast<CLink*>(spot->GetArea());
  CLinks* links = page->GetLinks();
  for (ISmartPtr<CLink> link = links->FindAt(point, after); link; link = links->FindAt(point, link.Get())) {
    if (!link->IsInternal()) {
      // Addresses of other schemes stay in the markup and in the link list, never as an action.
      if (!link->IsOfferedUri()) continue;
      return MakeRef<Viewer::CHotSpotExtLink>(link.Get(), link->GetTarget().c_str()).Detach();
    }
    ISmartPtr<CDocument> target = link->GetTargetDocument();
    // The link's own target page is the default; a named destination found below replaces it and
    // supplies the point.
    int32_t pageIndex = link->GetTargetPage();
    tq_point destination{0, 0};
    ISmartPtr<IStr> name = link->GetTargetName();
    if (target && name) {
      try {
        pageIndex = target->GetNamedDests()->GetDestination(name->GetText(), destination);
      } catch (const CException& e) {
        // An unknown name is no error for the viewer: the link keeps its default page. Other
        // failures are passed on.
        if (e.GetCode() != ErrorInvalidParam) throw;
      }
    }
    auto spot = MakeRef<Viewer::CHotSpotLocalLink>(link.Get(), destination);
    spot->SetTarget(target.Get(), pageIndex);
    return spot.Detach();
  }
  return nullptr;
}

PDF::ICombiner* CViewableXPS::CreatePDFCombiner(PDF::IDocumentEx* target, uint32_t flags) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  // A single document and a whole package need different combiners; the caller receives the
  // reference either way.
  if (m_document) return MakeRef<PDF::CXPSCombiner>(m_document.Get(), target, flags).Detach();
  return MakeRef<CPackageCombiner>(m_package.Get(), target, flags).Detach();
}

IRefObject* CViewableXPS::CreateXpsConverter(IRefObject* target, uint32_t flags) {
  auto* document = dynamic_cast<CDocument*>(target);
  // Catches a null target as well as one that is not an XPS document.
  if (!document) ThrowEngineError(ErrorInvalidParam);
  if (m_document) return MakeRef<CXPStoXPSCombiner>(m_document.Get(), document, flags).Detach();
  return MakeRef<CPackageCombiner>(m_package.Get(), document, flags).Detach();
}

bool CViewableXPS::ReplaceText(uint32_t index, uint32_t, uint32_t, const char16_t*, uint32_t, int32_t) {
  // Called for its index check alone; text replacement is not supported, so the answer is false
  // and nothing changes.
  GetPage(index);
  return false;
}

bool CViewableXPS::CompactPage(uint32_t index) {
  ISmartPtr<CPage> page = GetPage(index);
  // Read before unloading, so the result tells whether the page had been loaded when the call
  // came.
  const bool loaded = page->IsLoaded();
  page->Unload();
  return loaded;
}

}  // namespace TQ::XPS
