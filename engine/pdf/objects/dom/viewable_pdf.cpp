/*
 * Answers the viewer's questions about a PDF document by fetching the page concerned and
 * translating between page space and viewer space. Most calls go through Page, which checks the
 * index and throws when it is out of range. Link hit testing runs the longest path: the point is
 * mapped back into page space, the annotation found there is resolved to a destination or a web
 * address, and a destination is mapped forward again by DestPage. Objects returned as raw pointers
 * by the hit test, the combiner and the converter carry a reference that the caller must release.
 */
#include "engine/pdf/objects/dom/viewable_pdf.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/link.h"
#include "engine/pdf/document/combine/pdf_combiner.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/page_labels.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/page_text.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/viewer/hot_spot.h"
#include "engine/xps/documents.h"
#include "engine/xps/import/pdf_to_xps_combiner.h"
#include "engine/xps/package.h"

namespace TQ {
namespace PDF {

namespace {

// The page's matrix into the viewer's page space at 72 dpi, zoom 1, rotation 0, no offset.
tq_matrix ViewMatrix(IPageEx& page) {
  tq_matrix matrix;
  page.GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  return matrix;
}

// Only the first mouse-up action is looked at; later ones in the list are ignored. Null when the
// annotation has none.
ISmartPtr<IPDFAction> FirstClickAction(IAnnot& annot) {
  ISmartPtr<IPDFActions> actions = annot.GetActions(TriggerMouseUp);
  return actions && actions->GetCount() > 0 ? actions->GetAt(0) : nullptr;
}

// Each missing piece, be it the table, the name or its text, gives null, so LinkDest can pass on
// whatever it got without checks.
ISmartPtr<CDest> NamedDest(CNamedDests* dests, IStr* name) {
  return dests && name && name->GetText() ? dests->GetDest(name->GetText()) : nullptr;
}

// The link's own destination, its named one, or that of its go-to action.
ISmartPtr<CDest> LinkDest(ILink& link, CNamedDests* dests) {
  if (ISmartPtr<CDest> dest = link.GetDest()) return dest;
  if (ISmartPtr<CDest> dest = NamedDest(dests, link.GetDestName().Get())) return dest;
  ISmartPtr<IPDFAction> action = FirstClickAction(link);
  // The type is checked before the cast, so any other kind of action ends the search with null and
  // HitTestLink can still try it as a web address.
  auto* goTo =
      action && action->GetActionType() == ActionGoTo ? dynamic_cast<IActionGoTo*>(action.Get()) : nullptr;
  if (!goTo) return nullptr;
  if (ISmartPtr<CDest> dest = goTo->GetDest()) return dest;
  return NamedDest(dests, goTo->GetNamedDest().Get());
}

}  // namespace

CViewablePDF::CViewablePDF(CDoc* document) : m_document(document) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
}

// The observer goes before the document it observes.
CViewablePDF::~CViewablePDF() { m_observer.Reset(); }

uint32_t CViewablePDF::GetPageCount() { return m_document->GetPages()->GetCount(); }

ISmartPtr<IPageEx> CViewablePDF::Page(uint32_t index) {
  // The common range check: with 3 pages, index 2 is the last one accepted. Methods that call Page
  // before anything else rely on this throw instead of testing the index themselves.
  if (index >= GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  return m_document->GetPages()->GetPage(index);
}

void CViewablePDF::GetPageBox(uint32_t index, double& width, double& height) {
  ISmartPtr<IPageEx> page = Page(index);
  tq_rect box;
  page->GetPageBox(box);
  // The user unit scales the page's default units, so a 612 by 792 box with a unit of 2 is
  // reported as 1224 by 1584.
  const double unit = page->GetUserUnit();
  width = box.width * unit;
  height = box.height * unit;
  // A quarter turn swaps the sides: 90 gives 450 % 180 = 90 and swaps, 180 gives 540 % 180 = 0 and
  // does not.
  if ((page->GetRotate() + 360) % 180 != 0) std::swap(width, height);
}

bool CViewablePDF::DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) {
  // Unconditional: this provider draws through DrawPage, which takes annotation flags as well.
  ThrowEngineError(ErrorInvalidUse);
}

IBaseDocument* CViewablePDF::GetDocument() {
  // The extra reference belongs to the caller; without it, the caller's release would take away
  // the one m_document holds.
  m_document->AddRef();
  return m_document.Get();
}

IBaseDocument* CViewablePDF::AttachObserver(IRefObject* observer) {
  // One viewer at a time shows a document: a second one would share its undo context.
  return Viewer::AttachViewer(m_observer, observer, m_document.Get());
}

void CViewablePDF::GetPageLabel(WString& label, uint32_t index) {
  // Called for its range check alone; the page itself is not needed to look up the label.
  Page(index);
  label = m_document->GetDom().GetDocProps()->GetPageLabels()->GetLabel(index);
}

void CViewablePDF::GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution,
                                 double zoom, double offsetX, double offsetY) {
  Page(index)->GetPageMatrix(matrix, rotation, resolution, zoom, offsetX, offsetY);
}

::TQ::Content::IRichContent* CViewablePDF::GetPageContent(uint32_t index, uint32_t, tq_matrix& matrix,
                                                          tq_rect& pageBox, tq_rect& contentBox) {
  ISmartPtr<IPageEx> page = Page(index);
  matrix = ViewMatrix(*page);
  page->GetPageBox(pageBox);
  // No content extent is worked out here; the size is reported as zero.
  contentBox.width = 0;
  contentBox.height = 0;
  return page->GetRichContent();
}

bool CViewablePDF::DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                            uint32_t flags, uint32_t annotFlags) {
  return Page(index)->DrawPage(context, matrix, flags, annotFlags);
}

void CViewablePDF::GetPageText(WString& text, uint32_t index, uint32_t flags) {
  TextOptions options;
  options.flags = flags;
  ISmartPtr<IStr> extracted = Page(index)->ExtractText(options);
  // A page that yields no text object, or one without text, gives an empty string rather than an
  // error.
  text = extracted && extracted->GetText() ? WString(extracted->GetText()) : WString();
}

IRefObject* CViewablePDF::GetTextRegions(uint32_t index, uint32_t flags) {
  TextOptions options;
  options.flags = flags;
  return Page(index)->GetTextRegions(options);
}

bool CViewablePDF::ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) {
  WString text;
  GetPageText(text, index, 0);
  // Both ends are inclusive, hence the + 1 below: first 2 and last 4 take three characters. A last
  // beyond the text is cut off at its end by substr, while a first beyond it fails.
  if (first > last || first >= text.size()) return false;
  output = text.substr(first, last - first + 1);
  return !output.empty();
}

int32_t CViewablePDF::DestPage(CDest& dest, tq_rect& target) {
  IPagesEx* pages = m_document->GetPages();
  // Held in 64 bits so that a negative page number and an unsigned page count compare correctly.
  int64_t index = dest.GetPageNumber();
  if (index < 0 || index >= pages->GetCount()) {
    // A page number outside this document is not final: the destination may refer to a page object
    // instead, whose position is then looked up.
    ISmartPtr<IPage> page = dest.GetPage();
    index = page ? pages->IndexOf(page.Get()) : -1;
  }
  if (index < 0) return -1;
  double left = 0, top = 0, right = 0, bottom = 0;
  uint32_t absent = 0;
  dest.GetParams(left, top, right, bottom, absent);
  // Coordinates that the destination leaves out stay 0 in page space, before the transform below.
  target = tq_rect{0, 0, 0, 0};
  switch (dest.GetFitType()) {
    case DestFitXYZ:
      if (!(absent & DestNoLeft)) target.x = left;
      if (!(absent & DestNoTop)) target.y = top;
      break;
    case DestFitH:
    case DestFitBH:
      if (!(absent & DestNoTop)) target.y = top;
      break;
    case DestFitV:
    case DestFitBV:
      if (!(absent & DestNoLeft)) target.x = left;
      break;
    case DestFitR:
      // The origin must be set before the size, which is measured from it. Left 100, bottom 200,
      // right 300 and top 500 give x 100, y 200, width 200 and height 300.
      if (!(absent & DestNoLeft)) target.x = left;
      if (!(absent & DestNoBottom)) target.y = bottom;
      if (!(absent & DestNoRight)) target.width = right - target.x;
      if (!(absent & DestNoTop)) target.height = top - target.y;
      break;
    // The remaining fit types carry no position, so the target is the empty rectangle at the page
    // space origin.
    default:
      break;
  }
  ViewMatrix(*pages->GetPage(static_cast<uint32_t>(index))).TransformRect(target);
  return static_cast<int32_t>(index);
}

IRefObject* CViewablePDF::HitTestLink(double x, double y, uint32_t index, IRefObject* previous) {
  ISmartPtr<IPageEx> page = Page(index);
  tq_matrix inverse = ViewMatrix(*page);
  // The viewer's point can only be taken back to page space if the matrix has an inverse;
  // otherwise nothing can be hit.
  if (!inverse.Invert()) return nullptr;
  tq_point point(x, y);
  inverse.TransformPoint(point);
  // The annotation behind the previous hot spot is passed to the hit test as its start. A null or
  // foreign previous casts to null, and the test gets no start.
  auto* previousSpot = dynamic_cast<Viewer::IHotSpot*>(previous);
  auto* start = previousSpot ? dynamic_cast<IAnnot*>(previousSpot->GetArea()) : nullptr;
  ISmartPtr<IAnnot> annot =
      ISmartPtr<IAnnotsEx>::Adopt(page->GetAnnots())->HitTest(point, AnnotKindLink, start);
  auto* link = dynamic_cast<ILink*>(annot.Get());
  if (!link) return nullptr;
  // A destination takes precedence over a web address. If it leads to no page of this document,
  // the result is null and the address is not tried.
  if (ISmartPtr<CDest> dest = LinkDest(*link, m_document->GetNamedDests())) {
    tq_rect target;
    const int32_t targetPage = DestPage(*dest, target);
    if (targetPage < 0) return nullptr;
    auto spot = MakeRef<Viewer::CHotSpotLocalLink>(annot.Get(), tq_point(target.x, target.y + target.height));
    spot->SetTarget(m_document.Get(), targetPage);
    // Detach gives up the local reference without releasing it, so the hot spot outlives this
    // call.
    return spot.Detach();
  }
  ISmartPtr<IPDFAction> action = FirstClickAction(*link);
  auto* uri =
      action && action->GetActionType() == ActionURI ? dynamic_cast<IActionGoToURI*>(action.Get()) : nullptr;
  ISmartPtr<IStr> address = uri ? uri->GetURI() : nullptr;
  if (!address || !address->GetText()) return nullptr;
  return MakeRef<Viewer::CHotSpotExtLink>(annot.Get(), address->GetText()).Detach();
}

ICombiner* CViewablePDF::CreatePDFCombiner(IDocumentEx* target, uint32_t flags) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  // A catalog with a Collection entry marks a PDF portfolio, which is refused as a source for
  // combining.
  if (m_document->GetDocCollections()->GetCatalog()->Get("Collection")) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<CPDFCombiner> combiner = MakeRef<CPDFCombiner>(m_document.Get(), target->GetDOMService(), flags);
  // The local pointer drops its reference on return; this second one is what the caller receives.
  combiner->AddRef();
  return combiner.Get();
}

IRefObject* CViewablePDF::CreateXpsConverter(IRefObject* package, uint32_t flags) {
  // The target is a fixed document, or a package whose last document takes the pages (a new
  // one when it has none).
  auto* document = dynamic_cast<XPS::CDocument*>(package);
  // A package overrides the direct cast above. With three documents the last is at index 2; with
  // none, AddDocument supplies the target. Anything that is neither kind leaves document null and
  // throws.
  if (auto* whole = dynamic_cast<XPS::CPackage*>(package)) {
    XPS::CDocuments* sequence = whole->OpenDocumentSequence();
    const uint32_t count = sequence->GetCount();
    document = count ? sequence->GetAt(count - 1).Get() : sequence->AddDocument();
  }
  if (!document) ThrowEngineError(ErrorInvalidParam);
  return MakeRef<XPS::CPDFtoXPSCombiner>(m_document.Get(), document, flags).Detach();
}

bool CViewablePDF::ReplaceText(uint32_t index, uint32_t first, uint32_t end, const char16_t* replacement,
                               uint32_t flags, int32_t option) {
  return Page(index)->ReplaceText(first, end, replacement, flags, static_cast<uint32_t>(option));
}

uint64_t CViewablePDF::GetPageTextStamp(uint32_t index) {
  // Every edit through the objects moves the document's stamp; content held parsed changes
  // without it.
  auto* page = dynamic_cast<CPage*>(Page(index).Get());
  // With parsed content held, an unchanged document stamp would not prove unchanged text, so the
  // stamp is reported as unknown.
  if (!page || page->HoldsParsedContent()) return kUnknownTextStamp;
  return m_document->GetDom().GetChangeStamp();
}

void CViewablePDF::PreparePage(uint32_t index) {
  // Preparing is optional work, so an index out of range is ignored here where other methods
  // throw.
  if (index >= GetPageCount()) return;
  // The parsed content stays with the page, where its drawing finds it.
  try {
    (void)Page(index)->GetContentStream();
  } catch (const IException& e) {
    // Damaged content does not make preparation fail; any other engine error still reaches the
    // caller.
    if (!IsDamageError(e)) throw;
  }
}

bool CViewablePDF::CompactPage(uint32_t index) {
  // The result is true whenever this returns; a bad index throws from Page instead.
  Page(index)->Compact(15);
  return true;
}

}  // namespace PDF
}  // namespace TQ
