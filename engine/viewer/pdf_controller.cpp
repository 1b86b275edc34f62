#include "engine/viewer/pdf_controller.h"

#include <algorithm>

#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/drawing_context.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/dom/pdf_event.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

bool CPDFEventTranslator::OnEvent(IViewerEvent* event) {
  if (auto* pdf = dynamic_cast<IViewerEvent_PDF_Ex*>(event)) pdf->SetDocument(m_document);
  return m_canvas->SendEvent(event);
}

bool CPDFEventTranslator::FirePageEvent(int32_t trigger, int32_t page) {
  PDF::CPDFEvent script(nullptr, trigger);
  CEvent_PDF_Page event(trigger, &script, page);
  return OnEvent(&event);
}

bool CPDFEventTranslator::FireAnnotEvent(int32_t trigger, IRefObject* annotation) {
  if (!annotation) return true;
  PDF::CPDFEvent script(nullptr, trigger);
  CEvent_PDF_Annot event(trigger, &script, annotation);
  return OnEvent(&event);
}

CViewerPDFController::CViewerPDFController(IViewerCanvasEx* canvas, IViewerConfig* settings,
                                           PDF::IDocumentEx* document, IViewableDocument* viewable)
    : m_canvas(canvas),
      m_settings(settings),
      m_document(document),
      m_viewable(viewable),
      m_translator(canvas, document) {
  if (settings->GetDocEvents() && document) {
    document->SetObserver(this);
    m_observing = true;
  }
}

CViewerPDFController::~CViewerPDFController() {
  if (m_observing && m_document && m_document->GetObserver() == this) m_document->SetObserver(nullptr);
}

bool CViewerPDFController::BeginPageDrawing(Graphics::IDrawingContext* context, uint32_t page, double x,
                                            double y) {
  const uint32_t rotation = m_canvas->GetRotation();
  tq_matrix matrix;
  m_viewable->GetPageMatrix(page, matrix, static_cast<int32_t>(rotation), m_settings->GetResolution(),
                            m_canvas->GetZoom(), x, y);
  const uint32_t kinds = m_settings->GetPDFConfig()->GetShownAnnots() & kCachedAnnotKinds;
  return m_viewable->DrawPage(page, context, matrix, m_settings->GetDrawFlags() | kViewerDrawFlag, kinds);
}

void CViewerPDFController::DrawPage(Graphics::IDrawingContext* context, uint32_t page,
                                    const tq_matrix& matrix, bool withControls) {
  tq_matrix full;
  m_viewable->GetPageMatrix(page, full, 0, 72, 1, 0, 0);
  full.Multiply(matrix, true);
  // The whole page in this call, whatever the target's step option.
  const int32_t steps = context->GetQualityLevel();
  context->SetQualityLevel(0);
  uint32_t kinds = m_settings->GetPDFConfig()->GetShownAnnots();
  if (withControls) kinds &= ~kAnnotKindWidget;
  try {
    for (bool more =
             m_viewable->DrawPage(page, context, full, m_settings->GetDrawFlags() | kViewerDrawFlag, kinds);
         more;)
      more = context->RenderStep(false);
  } catch (...) {
    context->SetQualityLevel(steps);
    throw;
  }
  context->SetQualityLevel(steps);
}

void CViewerPDFController::Navigate(IRefObject* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  PDF::IPagesEx* pages = m_document->GetPages();
  if (target->GetType() == PDF::CPage::kKind) {
    const int32_t index = pages->IndexOf(dynamic_cast<PDF::IPage*>(target));
    if (index >= 0) m_canvas->ScrollToPagePoint(index, tq_point(0, 0));
    return;
  }
  auto* dest = dynamic_cast<PDF::IDest*>(target);
  if (!dest) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<PDF::IPage> page = dest->GetPage();
  const int32_t index = page ? pages->IndexOf(page.Get()) : -1;
  // A destination without a page of this document cannot be shown.
  if (index < 0) ThrowEngineError(ErrorInvalidFormat);
  tq_matrix m;
  m_viewable->GetPageMatrix(static_cast<uint32_t>(index), m, 0, 72, 1, 0, 0);
  double left = 0, top = 0, right = 0, bottom = 0;
  uint32_t absent = 0;
  dest->GetParams(left, top, right, bottom, absent);
  const bool hasLeft = !(absent & PDF::DestNoLeft), hasTop = !(absent & PDF::DestNoTop);
  double boxW = 0, boxH = 0;
  m_viewable->GetPageBox(static_cast<uint32_t>(index), boxW, boxH);
  tq_point corner(left, top);
  m.TransformPoint(corner);
  tq_rect rect{0, 0, boxW, boxH};
  int32_t mode = static_cast<int32_t>(m_canvas->GetFitMode());
  double zoom = 0;
  bool fitRect = false, keepX = false, keepY = false;
  switch (dest->GetFitType()) {
    case PDF::DestFitXYZ:
      rect = {hasLeft ? corner.x : 0, hasTop ? corner.y : 0, 0, 0};
      zoom = dest->GetZoom();
      keepX = !hasLeft;
      keepY = !hasTop;
      break;
    case PDF::DestFitFit:
    case PDF::DestFitB:
      mode = 1;
      break;
    case PDF::DestFitH:
    case PDF::DestFitBH:
      mode = 2;
      rect = {0, hasTop ? corner.y : 0, boxW, 0};
      keepY = !hasTop;
      break;
    case PDF::DestFitV:
    case PDF::DestFitBV:
      mode = 3;
      rect = {hasLeft ? corner.x : 0, 0, 0, boxH};
      keepX = !hasLeft;
      break;
    case PDF::DestFitR: {
      tq_point far(right, bottom);
      m.TransformPoint(far);
      rect = {std::min(corner.x, far.x), std::min(corner.y, far.y), std::abs(far.x - corner.x),
              std::abs(far.y - corner.y)};
      fitRect = true;
      break;
    }
    default:
      break;
  }
  m_canvas->GoToDestination(index, zoom, rect, mode, fitRect, keepX, keepY);
}

ISmartPtr<IRefObject> CViewerPDFController::GetTextRegions(uint32_t page, tq_matrix& matrix,
                                                           uint32_t options) {
  m_viewable->GetPageMatrix(page, matrix, 0, 72, 1, 0, 0);
  return ISmartPtr<IRefObject>::Adopt(m_viewable->GetTextRegions(page, options));
}

void CViewerPDFController::SetToolMode(bool toolActive, ITool* tool) {
  m_toolActive = toolActive;
  m_tool = tool;
}

IDocumentProvider* CViewerPDFController::GetDocumentProvider() {
  return dynamic_cast<IDocumentProvider*>(m_viewable);
}

ISmartPtr<Content::IRichContent> CViewerPDFController::GetPageContent(uint32_t page, uint32_t flags,
                                                                      tq_matrix& matrix, tq_rect& pageBox,
                                                                      tq_rect& contentBox) {
  return ISmartPtr<Content::IRichContent>::Adopt(
      m_viewable->GetPageContent(page, flags, matrix, pageBox, contentBox));
}

bool CViewerPDFController::OnPageEvent(IViewerEvent* event) {
  if (event->GetType() != viewer_event_page_visibility) return true;
  auto* page = static_cast<IViewerEvent_Page*>(event);
  if (page->GetClosedPage() != -1) m_translator.FirePageEvent(TriggerPageClose, page->GetClosedPage());
  if (page->GetOpenedPage() != -1) m_translator.FirePageEvent(TriggerPageOpen, page->GetOpenedPage());
  return true;
}

bool CViewerPDFController::OnDocEvent(IDocEvent* docEvent) {
  CEvent_ViewerDocActivity event(m_document, m_viewable, docEvent);
  const bool handled = m_canvas->SendEvent(&event);
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5)) {
    LogLine line(log);
    line << "TQ: doc event " << docEvent->GetKind() << " " << handled;
  }
  return handled;
}

}  // namespace TQ::Viewer
