/*
 * Connects the viewer canvas with XPS pages: draws them, tracks the link under the pointer and
 * follows links. The base controller works with the viewer's page numbers and leaves to its two
 * subclasses which XPS page a number means and which number a page of a fixed document has. A
 * pointer move finds the hovered link, a press remembers it, and a release either navigates
 * through the canvas or reports the link in an event. Live notes are offered pointer input before
 * the links.
 */
#include "engine/viewer/xps_controller.h"

#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/drawing_context.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/custom_controller.h"
#include "engine/viewer/livenotes/controller_dyn_notes.h"
#include "engine/viewer/pdf_controller.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "engine/xps/documents.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"

namespace TQ::Viewer {

namespace {

// Null when the canvas is not a CCanvas, so callers test the result before use.
CControllerDynNotes* LiveNotes(IViewerCanvasEx* canvas) {
  auto* owner = dynamic_cast<CCanvas*>(canvas);
  return owner ? owner->GetLiveNotes(false) : nullptr;
}

// A link that leads to a page of the package (an unknown name or page leads nowhere).
bool HasInternalTarget(XPS::CLink* link) { return link->IsInternal() && link->GetTargetDocument(); }

}  // namespace

CViewerXPSController::CViewerXPSController(IViewerCanvasEx* canvas, IViewerConfig* settings,
                                           IBaseDocument* document, IViewableDocument* viewable)
    : m_settings(settings), m_canvas(canvas), m_viewable(viewable), m_document(document) {
  if (!canvas || !settings || !viewable || !document) ThrowEngineError(ErrorInvalidParam);
}

CViewerXPSController::~CViewerXPSController() {
  m_pressedLink.Reset();
  m_hoverLink.Reset();
}

bool CViewerXPSController::BeginPageDrawing(Graphics::IDrawingContext* context, uint32_t page, double x,
                                            double y) {
  ISmartPtr<XPS::CPage> xpsPage = GetXpsPage(page);
  tq_matrix matrix;
  // Rotation, resolution and zoom come from the canvas and settings here, unlike in DrawPage
  // below. A true result means that steps are left to render.
  xpsPage->GetPageMatrix(matrix, static_cast<int32_t>(m_canvas->GetRotation()), m_settings->GetResolution(),
                         m_canvas->GetZoom(), x, y);
  return xpsPage->DrawPage(context, matrix, m_settings->GetDrawFlags() | kViewerDrawFlag);
}

// XPS annotations have no store in the package yet: the live layer holds the viewer's own notes.
bool CViewerXPSController::DrawLiveLayer(Graphics::IDrawingContext* context) {
  return DrawLiveNoteLayer(m_canvas, context);
}

void CViewerXPSController::DrawPage(Graphics::IDrawingContext* context, uint32_t page,
                                    const tq_matrix& matrix, bool withControls) {
  ISmartPtr<XPS::CPage> xpsPage = GetXpsPage(page);
  tq_matrix full;
  // No rotation, 96 dpi, zoom 1 and no offset: the canvas's own state stays out, and only the
  // caller's matrix places the page.
  xpsPage->GetPageMatrix(full, 0, 96, 1, 0, 0);
  full.Multiply(matrix, true);
  // The whole page in this call, whatever the target's step option.
  const int32_t steps = context->GetQualityLevel();
  context->SetQualityLevel(0);
  // The context is the caller's, so its step level is put back on both ways out, also when drawing
  // throws.
  try {
    for (bool more = xpsPage->DrawPage(context, full, kViewerDrawFlag); more;)
      more = context->RenderStep(false);
    // Notes are drawn once the page has finished, so they lie on top of it.
    CControllerDynNotes* notes = withControls ? LiveNotes(m_canvas) : nullptr;
    if (auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context); notes && drawing)
      notes->DrawPageNotes(drawing, static_cast<int32_t>(page), full);
  } catch (...) {
    context->SetQualityLevel(steps);
    throw;
  }
  context->SetQualityLevel(steps);
}

bool CViewerXPSController::OnKey(uint32_t key, uint32_t flags) {
  CControllerDynNotes* notes = LiveNotes(m_canvas);
  return notes && notes->OnKey(key, flags);
}

void CViewerXPSController::Navigate(IRefObject* target) {
  if (!target || target->GetType() != XPS::CLink::kKind) return;
  auto* link = dynamic_cast<XPS::CLink*>(target);
  if (!link) return;
  // Keeps the link alive through the calls below, during which other holders may let go of it.
  ISmartPtr<XPS::CLink> held(link);
  if (HasInternalTarget(link))
    GoToLinkTarget(link);
  else
    RaiseLinkEvent(link, LinkReleased);
}

// Gaining and losing focus both cancel a press, so a release that comes afterwards follows no
// link.
void CViewerXPSController::SetViewFocus(bool) { m_pressedLink.Reset(); }

bool CViewerXPSController::OpenPopup(uint32_t, IRefObject*, bool) { ThrowEngineError(ErrorInvalidUse); }

ISmartPtr<IRefObject> CViewerXPSController::GetTextRegions(uint32_t page, tq_matrix& matrix,
                                                           uint32_t options) {
  matrix.SetIdentity();
  return ISmartPtr<IRefObject>::Adopt(m_viewable->GetTextRegions(page, options));
}

void CViewerXPSController::SetToolMode(bool toolActive, ITool*) {
  // A link pressed before the tool change must not be followed by a release after it.
  m_pressedLink.Reset();
  m_toolActive = toolActive;
}

// Null when the viewable does not also implement IDocumentProvider.
IDocumentProvider* CViewerXPSController::GetDocumentProvider() {
  return dynamic_cast<IDocumentProvider*>(m_viewable);
}

ISmartPtr<Content::IRichContent> CViewerXPSController::GetPageContent(uint32_t page, uint32_t flags,
                                                                      tq_matrix& matrix, tq_rect& pageBox,
                                                                      tq_rect& contentBox) {
  ISmartPtr<XPS::CPage> xpsPage = GetXpsPage(page);
  xpsPage->GetPageMatrix(matrix, 0, 96, 1, 0, 0);
  pageBox = tq_rect{0, 0, xpsPage->GetWidth(), xpsPage->GetHeight()};
  // Zero size marks the content box as empty; its x and y keep what the caller passed in.
  contentBox.width = 0;
  contentBox.height = 0;
  // The viewable's own answer for the page's rich content; its boxes are the ones above.
  tq_matrix ownMatrix;
  tq_rect ownPage, ownContent;
  return ISmartPtr<Content::IRichContent>::Adopt(
      m_viewable->GetPageContent(page, flags, ownMatrix, ownPage, ownContent));
}

void CViewerXPSController::RaiseLinkEvent(XPS::CLink* link, uint32_t activity) {
  CEvent_XPS_Link event(link, activity);
  m_canvas->SendEvent(&event);
}

// Returns true only when the live notes took the input; link handling reports false even when it
// acted. Notes are asked first, also while a tool is active, and the tool then keeps the links
// from reacting.
bool CViewerXPSController::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (CControllerDynNotes* notes = LiveNotes(m_canvas); notes && notes->OnPointer(x, y, flags, 0))
    return true;
  if (m_toolActive) return false;
  switch (flags & PointerActionMask) {
    case PointerPress:
      // A press does no lookup of its own: it takes the link that the last move found. The local
      // reference holds it while the event is out.
      if (ISmartPtr<XPS::CLink> hover = m_hoverLink) {
        RaiseLinkEvent(hover.Get(), LinkPressed);
        m_pressedLink = hover;
      }
      break;
    case PointerRelease: {
      // Moved out before any event is sent, so a second release finds nothing. No position check
      // is needed: HoverAt already cancels the press when the pointer leaves the link.
      ISmartPtr<XPS::CLink> pressed = std::move(m_pressedLink);
      if (!pressed) break;
      if (HasInternalTarget(pressed.Get()) && m_settings->GetFollowLinks()) {
        // The canvas hands the link back to Navigate, as for every other navigation.
        CEvent_Navigate event(pressed.Get(), -1);
        m_canvas->SendEvent(&event);
      } else {
        RaiseLinkEvent(pressed.Get(), LinkReleased);
      }
      break;
    }
    case PointerMove:
      HoverAt(x, y);
      break;
    default:
      break;
  }
  return false;
}

void CViewerXPSController::HoverAt(int32_t x, int32_t y) {
  ISmartPtr<XPS::CLink> link;
  const tq_point origin = m_canvas->GetViewOrigin();
  const double sx = x - origin.x, sy = y - origin.y;
  // Tested before the casts, since converting a negative or too large double to an unsigned
  // integer is undefined. With the origin at 20, x = 100 gives 80, while x = 10 gives -10, which
  // counts as no link.
  if (sx >= 0 && sy >= 0 && sx < double(UINT32_MAX) && sy < double(UINT32_MAX)) {
    const int32_t page = m_canvas->PageAtPoint(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
    if (page >= 0) {
      tq_point point;
      m_canvas->ViewToPage(page, tq_point(sx, sy), point);
      ISmartPtr<XPS::CPage> xpsPage = GetXpsPage(static_cast<uint32_t>(page));
      tq_matrix toPage;
      xpsPage->GetPageMatrix(toPage, 0, 96, 1, 0, 0);
      // Links are looked up in page units, so the canvas point goes back through the inverse of
      // the page matrix; GoToLinkTarget goes the other way. A matrix without an inverse finds no
      // link.
      if (toPage.Invert()) {
        toPage.TransformPoint(point);
        link = xpsPage->GetLinks()->FindAt(point, nullptr);
      }
    }
  }
  // Moving within one link sends no events.
  if (link.Get() == m_hoverLink.Get()) return;
  // The old link is cleared and its press cancelled before LinkLeft goes out, and LinkLeft comes
  // before the LinkEntered of the next link.
  if (ISmartPtr<XPS::CLink> previous = std::move(m_hoverLink)) {
    m_pressedLink.Reset();
    RaiseLinkEvent(previous.Get(), LinkLeft);
  }
  if (!link) return;
  m_hoverLink = link;
  RaiseLinkEvent(link.Get(), LinkEntered);
}

void CViewerXPSController::GoToLinkTarget(XPS::CLink* link) {
  ISmartPtr<XPS::CDocument> document = link->GetTargetDocument();
  if (!document) return;
  tq_point point(0, 0);
  // Used when the link has no target name; otherwise the named destination supplies both the page
  // and the point.
  int32_t page = link->GetTargetPage();
  if (ISmartPtr<IStr> name = link->GetTargetName()) {
    try {
      page = document->GetNamedDests()->GetDestination(name->GetText(), point);
    } catch (const CException& e) {
      // A name the document does not list leads nowhere.
      if (e.GetCode() != ErrorInvalidParam) throw;
      return;
    }
    // A destination without a usable place still leads to its page, at the page's origin.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || point.x < XPS::CNamedDests::kUnknown + 1)
      point = tq_point(0, 0);
  }
  // Must precede the cast, which would turn -1 into 4294967295.
  if (page < 0) return;
  uint32_t viewerPage = static_cast<uint32_t>(page);
  // ToViewerPage rewrites the number from the target document's count to the viewer's, so the
  // comparison with the canvas's page count has to come second.
  if (!ToViewerPage(document.Get(), viewerPage) || viewerPage >= m_canvas->GetPageCount()) return;
  // The element's place in page units, in the canvas's space of that page.
  tq_matrix toCanvas;
  GetXpsPage(viewerPage)->GetPageMatrix(toCanvas, 0, 96, 1, 0, 0);
  toCanvas.TransformPoint(point);
  m_canvas->ScrollToPagePoint(static_cast<int32_t>(viewerPage), point);
}

// --- CXPSPackageController ---

CXPSPackageController::CXPSPackageController(IViewerCanvasEx* canvas, IViewerConfig* settings,
                                             XPS::CPackage* package, IViewableDocument* viewable)
    : CViewerXPSController(canvas, settings, package, viewable), m_package(package) {}

ISmartPtr<XPS::CPage> CXPSPackageController::GetXpsPage(uint32_t page) {
  uint32_t local = 0;
  XPS::CDocument* document = m_package->FindPageDocument(page, local);
  if (!document) ThrowEngineError(ErrorOutOfRange);
  return document->GetPage(local);
}

// Adds the page counts of the documents that come before the given one. With documents of 3 and 5
// pages, page 1 of the second becomes 3 + 1 = 4. On false, page is left as it was.
bool CXPSPackageController::ToViewerPage(XPS::CDocument* fixedDocument, uint32_t& page) {
  XPS::CDocuments* documents = m_package->OpenDocumentSequence();
  // 64 bits wide, so that the sum can be compared with UINT32_MAX before it is narrowed.
  uint64_t before = 0;
  // Without a document sequence the count is 0 and the result false.
  for (uint32_t i = 0, n = documents ? documents->GetCount() : 0; i < n; ++i) {
    ISmartPtr<XPS::CDocument> document = documents->GetAt(i);
    if (document.Get() == fixedDocument) {
      if (page >= document->GetPageCount() || before + page > UINT32_MAX) return false;
      page = static_cast<uint32_t>(before + page);
      return true;
    }
    before += document->GetPageCount();
  }
  return false;
}

// --- CXPSDocumentController ---

CXPSDocumentController::CXPSDocumentController(IViewerCanvasEx* canvas, IViewerConfig* settings,
                                               XPS::CDocument* document, IViewableDocument* viewable)
    : CViewerXPSController(canvas, settings, document, viewable), m_fixedDocument(document) {}

ISmartPtr<XPS::CPage> CXPSDocumentController::GetXpsPage(uint32_t page) {
  return m_fixedDocument->GetPage(page);
}

// Viewer and document numbers are the same here, so page needs no change. A link into another
// document of the package gives false, and GoToLinkTarget then does not scroll.
bool CXPSDocumentController::ToViewerPage(XPS::CDocument* fixedDocument, uint32_t& page) {
  return fixedDocument == m_fixedDocument && page < m_fixedDocument->GetPageCount();
}

XPS::CPackage* CXPSDocumentController::GetPackage() { return m_fixedDocument->GetPackage(); }

}  // namespace TQ::Viewer
