#include "engine/viewer/tools/annot_tool_page.h"

#include <cmath>

#include "engine/foundation/records/document_provider.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/pdf_live_layer.h"

namespace TQ::Viewer {
namespace {
constexpr int32_t kPDFDocumentKind = 11;
}  // namespace

ISmartPtr<PDF::IDocumentEx> AnnotToolDocument(IViewerDocController* controller) {
  if (!controller || controller->GetKind() != 0) return nullptr;
  IDocumentProvider* provider = controller->GetDocumentProvider();
  ISmartPtr<IBaseDocument> document =
      provider ? ISmartPtr<IBaseDocument>::Adopt(provider->GetDocument()) : nullptr;
  if (!document || document->GetType() != kPDFDocumentKind) return nullptr;
  return ISmartPtr<PDF::IDocumentEx>(static_cast<PDF::IDocumentEx*>(document.Get()));
}

bool AnnotToolPage::Load(PDF::IDocumentEx* document, int32_t page) {
  if (!document || page < 0) return false;
  PDF::IPagesEx* pages = document->GetPages();
  ISmartPtr<PDF::IPageEx> pdfPage = pages ? pages->GetPage(static_cast<uint32_t>(page)) : nullptr;
  if (!pdfPage) return false;
  index = page;
  pdfPage->GetPageMatrix(user, 0, 72, 1, 0, 0);
  if (!user.GetInverse(userInverse)) userInverse.SetIdentity();
  tq_rect visible;
  pdfPage->GetPageBox(visible);
  user.TransformRect(visible);
  box = visible;
  return true;
}

int32_t AnnotToolPageAt(IViewerCanvasEx* canvas, int32_t x, int32_t y, tq_point& pagePoint) {
  const tq_point origin = canvas->GetViewOrigin();
  const double sx = double(x) - origin.x, sy = double(y) - origin.y;
  if (!(sx >= 0 && sy >= 0 && sx <= double(UINT32_MAX) && sy <= double(UINT32_MAX))) return -1;
  const int32_t page = canvas->PageAtPoint(uint32_t(sx), uint32_t(sy));
  if (page >= 0) canvas->ViewToPage(page, {sx, sy}, pagePoint);
  return page;
}

tq_point AnnotToolPagePoint(IViewerCanvasEx* canvas, int32_t page, int32_t x, int32_t y) {
  const tq_point origin = canvas->GetViewOrigin();
  tq_point point{0, 0};
  canvas->ViewToPage(page, {double(x) - origin.x, double(y) - origin.y}, point);
  return point;
}

tq_matrix AnnotToolPageToView(IViewerCanvasEx* canvas, int32_t page) {
  tq_matrix matrix;
  if (!canvas->GetPageMatrix(page, matrix)) return tq_matrix();
  const tq_point origin = canvas->GetViewOrigin();
  matrix.Translate(origin.x, origin.y, true);
  return matrix;
}

bool IsAnnotOnPage(PDF::IDocumentEx* document, int32_t page, PDF::IAnnot* annotation) {
  if (!document || !annotation || page < 0) return false;
  PDF::IPagesEx* pages = document->GetPages();
  ISmartPtr<PDF::IPageEx> pdfPage = pages ? pages->GetPage(static_cast<uint32_t>(page)) : nullptr;
  ISmartPtr<PDF::IAnnotsEx> annots =
      pdfPage ? ISmartPtr<PDF::IAnnotsEx>::Adopt(pdfPage->GetAnnots()) : nullptr;
  return annots && annots->IndexOf(annotation) >= 0;
}

void SetAnnotWorkingMark(PDF::IAnnot* annotation, bool on) {
  PDF::IDictionary* dict = AnnotDictionary(annotation);
  if (!dict) return;
  const uint8_t flags = dict->GetFlags();
  dict->SetFlags(on ? uint8_t(flags | PDF::FlagEditing) : uint8_t(flags & ~PDF::FlagEditing));
}

CAnnotEditStep::CAnnotEditStep(IUndoStackEx* stack) : m_stack(stack) {
  if (!stack) return;
  m_countBefore = stack->GetUndoCount();
  m_scope.emplace(stack);
}

void CAnnotEditStep::End() {
  if (m_scope && m_scope->IsRecording()) m_recorded = true;
  m_scope.reset();
}

bool CAnnotEditStep::TakeBack() {
  End();
  if (!m_recorded || m_stack->GetUndoCount() <= m_countBefore) return false;
  m_recorded = false;
  return m_stack->Undo();
}

}  // namespace TQ::Viewer
