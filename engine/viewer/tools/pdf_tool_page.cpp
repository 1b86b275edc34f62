/*
 * Gives the annotation tools their access to a PDF page and its annotations. A tool goes from the
 * controller to the document, then to the page, and takes the matrices and the visible box from
 * that page. The editing mark lives as a flag on the annotation's dictionary, so it is found again
 * through another object for the same annotation. Lookups that fail yield null or false instead of
 * throwing an engine error for an unreadable page.
 */
#include "engine/viewer/tools/pdf_tool_page.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/free_text.h"
#include "engine/pdf/annotations/classes/ink.h"
#include "engine/pdf/annotations/classes/line.h"
#include "engine/pdf/annotations/classes/polygon.h"
#include "engine/pdf/annotations/classes/square_circle.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/pdf_live_layer.h"

namespace TQ::Viewer {

namespace {
constexpr int32_t kPDFDocumentKind = 11;
}  // namespace

ISmartPtr<PDF::IDocumentEx> GetControllerPDFDocument(IViewerDocController* controller) {
  if (!controller || controller->GetKind() != 0) return nullptr;
  IDocumentProvider* provider = controller->GetDocumentProvider();
  if (!provider) return nullptr;
  // Adopt takes over the reference that comes with the returned pointer, while the result below
  // counts its own, so the document outlives this local. The type test has to come before the
  // static_cast, which checks nothing itself.
  ISmartPtr<IBaseDocument> document = ISmartPtr<IBaseDocument>::Adopt(provider->GetDocument());
  if (!document || document->GetType() != kPDFDocumentKind) return nullptr;
  return ISmartPtr<PDF::IDocumentEx>(static_cast<PDF::IDocumentEx*>(document.Get()));
}

ISmartPtr<PDF::IPageEx> GetToolPDFPage(PDF::IDocumentEx* document, int32_t page) {
  // Negative numbers must go first: -1 cast to uint32_t would be 4294967295. The largest valid
  // page is the count less one.
  if (!document || page < 0) return nullptr;
  PDF::IPagesEx* pages = document->GetPages();
  if (!pages || static_cast<uint32_t>(page) >= pages->GetCount()) return nullptr;
  // Only engine errors turn into null here; other exceptions pass through to the caller.
  try {
    return pages->GetPage(static_cast<uint32_t>(page));
  } catch (const CException&) {
    return nullptr;
  }
}

tq_matrix GetAnnotToPageMatrix(PDF::IPageEx* page) {
  tq_matrix matrix;
  // Rotation argument 0, 72 dpi, scale 1 and no offset make the result independent of the canvas's
  // zoom and scroll, which GetAnnotToViewMatrix adds.
  if (page) page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  return matrix;
}

tq_rect GetToolPageBox(PDF::IPageEx* page) {
  tq_rect box(0, 0, 0, 0);
  if (page) page->GetPageBox(box);
  return box;
}

bool GetAnnotToViewMatrix(IViewerCanvasEx* canvas, PDF::IPageEx* pdfPage, int32_t page, tq_matrix& matrix) {
  // Written before the checks, so that the caller has the page's matrix even when the result is
  // false.
  matrix = GetAnnotToPageMatrix(pdfPage);
  tq_matrix view;
  if (!canvas || page < 0 || !canvas->GetPageMatrix(page, view)) return false;
  const tq_point origin = canvas->GetViewOrigin();
  // Both appended operations depend on their order: a point goes through the page's matrix, then
  // the canvas's, then the shift by the origin. With an origin of (10, 20), a point that the
  // canvas matrix puts at (100, 50) ends at (110, 70).
  view.Translate(origin.x, origin.y, true);
  matrix.Multiply(view, true);
  return true;
}

bool IsAnnotOfPage(PDF::IPageEx* page, PDF::IAnnot* annotation) {
  if (!page || !annotation) return false;
  ISmartPtr<PDF::IAnnotsEx> annots = ISmartPtr<PDF::IAnnotsEx>::Adopt(page->GetAnnots());
  return annots && annots->IndexOf(annotation) >= 0;
}

void SetAnnotEditing(PDF::IAnnot* annotation, bool on) {
  PDF::IDictionary* dict = AnnotDictionary(annotation);
  if (!dict) return;
  const uint8_t flags = dict->GetFlags();
  // The other flags of the dictionary survive both ways: 0x01 becomes 0x81 when the mark is set
  // and 0x01 again when it is cleared. The mark is a single bit, not a count, so one clearing call
  // ends it however often it was set.
  dict->SetFlags(on ? static_cast<uint8_t>(flags | PDF::FlagEditing) : static_cast<uint8_t>(flags & 0x7F));
}

bool IsAnnotEditing(PDF::IAnnot* annotation) {
  PDF::IDictionary* dict = AnnotDictionary(annotation);
  return dict && (dict->GetFlags() & PDF::FlagEditing) != 0;
}

void LogToolError(const char* what, const CException& error) {
  Log::ILog* log = Log::CLog::Instance();
  // Without a log, or with level 4 off, the error is dropped silently.
  if (!log || !log->IsLevel(4)) return;
  LogLine line(log);
  line << "TQ: " << what << " " << static_cast<uint32_t>(error.GetCode());
}

// The subtype selects the interface and the dynamic_cast confirms it, so an object that reports a
// kind but lacks its interface gives false and stays untouched. True means that the rebuild was
// called, not that the appearance changed.
bool RebuildAnnotAppearance(PDF::IAnnot* annotation) {
  if (!annotation) return false;
  switch (annotation->GetSubtype()) {
    case PDF::AnnotKindFreeText:
      if (auto* freeText = dynamic_cast<PDF::IFreeTextEx*>(annotation)) {
        freeText->RebuildAppearance();
        return true;
      }
      return false;
    case PDF::AnnotKindLine:
      if (auto* line = dynamic_cast<PDF::ILine*>(annotation)) {
        line->RebuildAppearance();
        return true;
      }
      return false;
    // Square and Circle share one interface, as do Polygon and PolyLine below, so each pair needs
    // a single cast.
    case PDF::AnnotKindSquare:
    case PDF::AnnotKindCircle:
      if (auto* shape = dynamic_cast<PDF::ISquareOrCircle*>(annotation)) {
        shape->RebuildAppearance();
        return true;
      }
      return false;
    case PDF::AnnotKindPolygon:
    case PDF::AnnotKindPolyLine:
      if (auto* poly = dynamic_cast<PDF::IPolyShape*>(annotation)) {
        poly->RebuildAppearance();
        return true;
      }
      return false;
    case PDF::AnnotKindInk:
      if (auto* ink = dynamic_cast<PDF::IInkEx*>(annotation)) {
        ink->RebuildAppearance();
        return true;
      }
      return false;
    case PDF::AnnotKindWidget:
      if (auto* widget = dynamic_cast<PDF::IWidget*>(annotation)) {
        widget->UpdateAppearance(false);
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace TQ::Viewer
