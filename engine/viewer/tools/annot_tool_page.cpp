/*
 * Holds the page geometry of a tool gesture and the undo bracket around its edit. Load reads a
 * page's matrix and visible box, and the conversions chain them with the canvas's page matrix and
 * the view origin. An edit step starts its scope on construction, End closes it and TakeBack
 * undoes what it left.
 */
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
bool AnnotToolPage::Load(PDF::IDocumentEx* document, int32_t page) {
  ISmartPtr<PDF::IPageEx> pdfPage = GetToolPDFPage(document, page);
  if (!pdfPage) return false;
  index = page;
  user = GetAnnotToPageMatrix(pdfPage.Get());
  if (!user.GetInverse(userInverse)) userInverse.SetIdentity();
  tq_rect visible = GetToolPageBox(pdfPage.Get());
  user.TransformRect(visible);
  box = visible;
  return true;
}

tq_rect AnnotToolPage::UserBox() const {
  tq_rect userBox = box;
  userInverse.TransformRect(userBox);
  return userBox;
}

tq_matrix AnnotToolPage::UserToView(IViewerCanvasEx* canvas) const {
  tq_matrix view = user;
  view.Multiply(AnnotToolPageToView(canvas, index), true);
  return view;
}

int32_t AnnotToolPageAt(IViewerCanvasEx* canvas, int32_t x, int32_t y, tq_point& pagePoint) {
  const tq_point origin = canvas->GetViewOrigin();
  const double sx = double(x) - origin.x, sy = double(y) - origin.y;
  // The negated form also rejects NaN, and the test must precede the casts, because converting a
  // double outside the uint32_t range is undefined. With an origin of 10, x = 4 gives -6 and so no
  // page.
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

CAnnotEditStep::CAnnotEditStep(IUndoStackEx* stack) : m_stack(stack) {
  if (!stack) return;
  m_countBefore = stack->GetUndoCount();
  m_scope.emplace(stack);
}

void CAnnotEditStep::End() {
  // The recording state must be read before the reset destroys the scope; a second call finds no
  // scope and keeps m_recorded.
  if (m_scope && m_scope->IsRecording()) m_recorded = true;
  m_scope.reset();
}

bool CAnnotEditStep::TakeBack() {
  End();
  // The count keeps an older step from being undone: with 3 steps before the edit and still 3
  // after End, this returns false.
  if (!m_recorded || m_stack->GetUndoCount() <= m_countBefore) return false;
  m_recorded = false;
  return m_stack->Undo();
}

}  // namespace TQ::Viewer
