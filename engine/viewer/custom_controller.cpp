/*
 * Draws pages, answers text and content queries and tracks links for a document reached through
 * its viewable interface. Pointer moves look up the link under the cursor and keep it as the hover
 * item; a press turns that item into the pressed item, and a release reports it to the app and may
 * then scroll to its destination. Live notes get pointer and key input first and are painted over
 * page content. Page drawing takes its flags from one place, whether it runs stepwise for the view
 * or in one call for a bitmap.
 */
#include "engine/viewer/custom_controller.h"

#include <cmath>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/model/rich_object.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/hot_spot.h"
#include "engine/viewer/livenotes/controller_dyn_notes.h"
#include "engine/viewer/pdf_controller.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Viewer {

// --- CLinkItem ---

CLinkItem::CLinkItem(IHotSpot* hotSpot) : m_hotSpot(hotSpot) {
  if (!hotSpot) ThrowEngineError(ErrorInvalidParam);
  if (hotSpot->GetLinkKind() == HotSpotLocalLink) {
    // A hot spot that reports the local kind but lacks the local interface falls through: the item
    // then counts as external, with an empty address.
    if (auto* local = dynamic_cast<IHotSpotLocalLink*>(hotSpot)) {
      m_local = 1;
      tq_point point;
      m_page = local->GetDestination(point);
      m_x = point.x;
      m_y = point.y;
      return;
    }
  }
  auto* external = dynamic_cast<IHotSpotExtLink*>(hotSpot);
  const char16_t* address = external ? external->GetURI() : nullptr;
  if (address) m_address = address;
}

CLinkItem::~CLinkItem() = default;

// The guard keeps the default page of -1 from reaching a caller who asks an external link for its
// page.
int32_t CLinkItem::GetPage() {
  if (!m_local) ThrowEngineError(ErrorInvalidUse);
  return m_page;
}

double CLinkItem::GetX() {
  if (!m_local) ThrowEngineError(ErrorInvalidUse);
  return m_x;
}

double CLinkItem::GetY() {
  if (!m_local) ThrowEngineError(ErrorInvalidUse);
  return m_y;
}

// An external link without an address gives an empty string here, not null, because the
// constructor leaves m_address untouched.
const char16_t* CLinkItem::GetURI() {
  if (m_local) ThrowEngineError(ErrorInvalidUse);
  return m_address.c_str();
}

bool IsSameHotSpot(IHotSpot* a, IHotSpot* b) {
  // Two nulls count as the same, so HoverAt raises no events while the pointer moves over places
  // without links.
  if (a == b) return true;
  if (!a || !b || a->GetLinkKind() != b->GetLinkKind()) return false;
  // Once either side has an area, the area object alone decides: an area on one side and null on
  // the other means different links, even when the destinations match.
  if (a->GetArea() || b->GetArea()) return a->GetArea() == b->GetArea();
  auto* localA = dynamic_cast<IHotSpotLocalLink*>(a);
  auto* localB = dynamic_cast<IHotSpotLocalLink*>(b);
  if (localA && localB) {
    tq_point pa, pb;
    const int32_t pageA = localA->GetDestination(pa), pageB = localB->GetDestination(pb);
    // GetTarget hands over a counted reference, so Adopt takes it without adding another. The
    // targets must be compared too, since page 3 of another document is a different destination
    // from page 3 of this one.
    ISmartPtr<IBaseDocument> targetA = ISmartPtr<IBaseDocument>::Adopt(localA->GetTarget());
    ISmartPtr<IBaseDocument> targetB = ISmartPtr<IBaseDocument>::Adopt(localB->GetTarget());
    return pageA == pageB && pa.x == pb.x && pa.y == pb.y && targetA.Get() == targetB.Get();
  }
  auto* externalA = dynamic_cast<IHotSpotExtLink*>(a);
  auto* externalB = dynamic_cast<IHotSpotExtLink*>(b);
  if (!externalA || !externalB) return false;
  const char16_t* uriA = externalA->GetURI();
  const char16_t* uriB = externalB->GetURI();
  // A missing address and an empty one compare as equal.
  return WString(uriA ? uriA : u"") == WString(uriB ? uriB : u"");
}

bool DrawLiveNoteLayer(IViewerCanvasEx* canvas, Graphics::IDrawingContext* context) {
  auto* owner = dynamic_cast<CCanvas*>(canvas);
  CControllerDynNotes* notes = owner ? owner->GetLiveNotes(false) : nullptr;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!notes || !drawing) return false;
  // Drawing is begun only if the caller has not already done so. The guard ends only what was
  // begun here, also when DrawOverlay throws, so a caller's own drawing session stays open.
  const bool began = !context->IsDrawing() && context->BeginDraw();
  struct EndGuard {
    Graphics::IDrawingContext* context;
    bool began;
    ~EndGuard() {
      if (began) context->EndDraw();
    }
  } guard{context, began};
  notes->DrawOverlay(drawing, OverlayPassAll);
  return true;
}

namespace {

CControllerDynNotes* LiveNotes(IViewerCanvasEx* canvas) {
  auto* owner = dynamic_cast<CCanvas*>(canvas);
  return owner ? owner->GetLiveNotes(false) : nullptr;
}

}  // namespace

// --- CViewerCustomDocController ---

CViewerCustomDocController::CViewerCustomDocController(IViewerCanvasEx* canvas, IViewerConfig* settings,
                                                       IBaseDocument* document, IViewableDocument* viewable)
    : m_canvas(canvas), m_settings(settings), m_document(document), m_viewable(viewable) {
  // The document is left out of the check because it may be null. Canvas and settings are plain
  // pointers that add no reference, so both must outlive the controller.
  if (!canvas || !settings || !viewable) ThrowEngineError(ErrorInvalidParam);
}

CViewerCustomDocController::~CViewerCustomDocController() {
  m_pressedLink.Reset();
  m_hoverLink.Reset();
}

// As for PDF pages: the PDF parts of composite and fragment documents draw their blend modes
// unless the settings skip them.
uint32_t CViewerCustomDocController::PageDrawFlags() {
  uint32_t flags = m_settings->GetDrawFlags() | kViewerDrawFlag;
  if (!(flags & Graphics::RenderFlagSkipBlendModes)) flags |= Graphics::RenderFlagBlend;
  return flags;
}

bool CViewerCustomDocController::BeginPageDrawing(Graphics::IDrawingContext* context, uint32_t page, double x,
                                                  double y) {
  tq_matrix matrix;
  // The matrix combines the canvas's present rotation and zoom with the configured resolution, so
  // it holds for this call only. DrawPage below uses no rotation and zoom 1 instead, and leaves
  // placement to its caller's matrix.
  m_viewable->GetPageMatrix(page, matrix, static_cast<int32_t>(m_canvas->GetRotation()),
                            m_settings->GetResolution(), m_canvas->GetZoom(), x, y);
  return m_viewable->DrawPage(page, context, matrix, PageDrawFlags(),
                              m_settings->GetPDFConfig()->GetShownAnnots());
}

bool CViewerCustomDocController::DrawLiveLayer(Graphics::IDrawingContext* context) {
  return DrawLiveNoteLayer(m_canvas, context);
}

void CViewerCustomDocController::DrawPage(Graphics::IDrawingContext* context, uint32_t page,
                                          const tq_matrix& matrix, bool withControls) {
  tq_matrix full;
  m_viewable->GetPageMatrix(page, full, 0, m_viewable->GetResolution(), 1, 0, 0);
  full.Multiply(matrix, true);
  // The whole page in this call, whatever the target's step option.
  const int32_t steps = context->GetQualityLevel();
  // The level belongs to the caller's context, so the old value goes back on both the normal and
  // the exceptional way out.
  context->SetQualityLevel(0);
  try {
    // The flags of the view, so that a page bitmap shows what the view shows.
    for (bool more = m_viewable->DrawPage(page, context, full, PageDrawFlags(),
                                          m_settings->GetPDFConfig()->GetShownAnnots());
         more;)
      more = context->RenderStep(false);
    // Notes come after the last render step; drawn earlier, they would be covered by page content
    // still to come.
    CControllerDynNotes* notes = withControls ? LiveNotes(m_canvas) : nullptr;
    if (auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context); notes && drawing)
      notes->DrawPageNotes(drawing, static_cast<int32_t>(page), full);
  } catch (...) {
    context->SetQualityLevel(steps);
    throw;
  }
  context->SetQualityLevel(steps);
}

bool CViewerCustomDocController::OnKey(uint32_t key, uint32_t flags) {
  CControllerDynNotes* notes = LiveNotes(m_canvas);
  return notes && notes->OnKey(key, flags);
}

void CViewerCustomDocController::Navigate(IRefObject* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
}

// Gaining and losing focus both forget the press, so a release that arrives afterwards follows
// nothing.
void CViewerCustomDocController::SetViewFocus(bool) { m_pressedLink.Reset(); }

bool CViewerCustomDocController::OpenPopup(uint32_t, IRefObject*, bool) { ThrowEngineError(ErrorInvalidUse); }

ISmartPtr<IRefObject> CViewerCustomDocController::GetTextRegions(uint32_t page, tq_matrix& matrix,
                                                                 uint32_t options) {
  matrix.SetIdentity();
  return ISmartPtr<IRefObject>::Adopt(m_viewable->GetTextRegions(page, options));
}

void CViewerCustomDocController::SetToolMode(bool toolActive, ITool*) {
  // A press made before the tool change must not be completed by a release after it. The hover
  // item stays, and is not updated while a tool is active because OnPointer returns before
  // HoverAt.
  m_pressedLink.Reset();
  m_toolActive = toolActive;
}

double CViewerCustomDocController::GetResolution() { return m_viewable->GetResolution(); }

IDocumentProvider* CViewerCustomDocController::GetDocumentProvider() {
  return dynamic_cast<IDocumentProvider*>(m_viewable.Get());
}

ISmartPtr<Content::IRichContent> CViewerCustomDocController::GetPageContent(uint32_t page, uint32_t flags,
                                                                            tq_matrix& matrix,
                                                                            tq_rect& pageBox,
                                                                            tq_rect& contentBox) {
  ISmartPtr<Content::IRichContent> content = ISmartPtr<Content::IRichContent>::Adopt(
      m_viewable->GetPageContent(page, flags, matrix, pageBox, contentBox));
  const double width = pageBox.width, height = pageBox.height;
  // Written as negated comparisons so that a NaN size also returns here, with the content box left
  // as the document gave it.
  if (!content || !(width > 1) || !(height > 1)) return content;
  auto* extended = dynamic_cast<Content::IRichContentEx*>(content.Get());
  Content::IRichContentProvider* provider = extended ? extended->GetProvider() : nullptr;
  // Generated pages keep the box they were made with.
  const bool generated = provider && provider->GetType() == Content::ProviderGenerated;
  const tq_rect box = contentBox;
  // A content box without an area is one the document does not know: there is nothing to fit.
  const bool known = box.width > 0 && box.height > 0;
  // Differences of up to half a unit count as rounding. A box larger than the page but placed at
  // its origin does not count as elsewhere.
  const bool elsewhere =
      std::abs(box.x) > 0.5 || std::abs(box.y) > 0.5 || width - box.width > 0.5 || height - box.height > 0.5;
  if (!generated && known && elsewhere) {
    content->SetPageBox(width, height, -box.x, box.y + box.height - height);
    // The shift is the margin past the box's far edge minus the margin before it. With a page
    // height of 800 and a box at y 50 with height 600, the margins are 150 and 50, so the objects
    // move by 100; equal margins give 0.
    const double shift = (height - (box.y + box.height)) - box.y;
    Content::IRichCollectionEx* root = content->GetRootCollection();
    for (uint32_t i = 0, n = root ? root->GetCount() : 0; i < n; ++i)
      if (Content::IRichObject* object = root->GetAt(i))
        object->Transform(tq_matrix::MakeTranslate(0, shift));
  }
  contentBox = tq_rect{0, 0, width, height};
  return content;
}

bool CViewerCustomDocController::RaiseLinkEvent(CLinkItem* link, uint32_t activity) {
  // The event lives on the stack and ends with this call, so its address must not be kept.
  CViewerEvent_Link event(link, activity);
  return m_canvas->SendEvent(&event);
}

void CViewerCustomDocController::FollowLocalLink(CLinkItem* link) {
  // The hot spot is asked again because the link item stores page and position but not the target
  // document.
  auto* local = dynamic_cast<IHotSpotLocalLink*>(link->GetHotSpot());
  if (!local) return;
  tq_point point;
  const int32_t page = local->GetDestination(point);
  // A destination in another document counts its pages in that document's numbering: it is not
  // a page of this view.
  ISmartPtr<IBaseDocument> target = ISmartPtr<IBaseDocument>::Adopt(local->GetTarget());
  if (target && target.Get() != m_document.Get()) return;
  // Pages count from 0: in a ten-page view 9 is followed and 10 is ignored. The negative test
  // comes first because the cast would turn -1 into a huge number.
  if (page < 0 || static_cast<uint32_t>(page) >= m_canvas->GetPageCount()) return;
  // One unusable coordinate discards both: (NaN, 500) becomes (0, 0).
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) point = tq_point(0, 0);
  m_canvas->ScrollToPagePoint(page, point);
}

bool CViewerCustomDocController::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  // Notes come before the tool check, so they get pointer input even while a tool is active.
  if (CControllerDynNotes* notes = LiveNotes(m_canvas); notes && notes->OnPointer(x, y, flags, 0))
    return true;
  if (m_toolActive) return false;
  switch (flags & PointerActionMask) {
    case PointerPress: {
      // The local reference keeps the item alive if the app's handler causes the hover link to
      // change during the event. A press the app handles is not recorded, so its release raises no
      // link event.
      ISmartPtr<CLinkItem> hover = m_hoverLink;
      if (hover && !RaiseLinkEvent(hover.Get(), LinkPressed)) m_pressedLink = hover;
      break;
    }
    case PointerRelease: {
      // The press is taken out of the member before the event goes out, so a handler that calls
      // back in finds no press pending.
      ISmartPtr<CLinkItem> pressed = std::move(m_pressedLink);
      if (!pressed) break;
      // While a link is pressed the hover link is that same item.
      ISmartPtr<CLinkItem> hover = m_hoverLink ? m_hoverLink : pressed;
      if (RaiseLinkEvent(hover.Get(), LinkReleased)) break;
      if (pressed->IsLocal() && m_settings->GetFollowLinks()) FollowLocalLink(pressed.Get());
      break;
    }
    case PointerMove:
      HoverAt(x, y);
      break;
    default:
      break;
  }
  // Link activity is never reported as consumed, even when the app handled its event; only the
  // notes make this method return true.
  return false;
}

void CViewerCustomDocController::HoverAt(int32_t x, int32_t y) {
  ISmartPtr<IHotSpot> spot;
  const tq_point origin = m_canvas->GetViewOrigin();
  const double sx = x - origin.x, sy = y - origin.y;
  // Converting a negative or too large double to uint32_t is undefined, so such points skip the
  // lookup and count as no link. NaN fails the comparisons as well.
  if (sx >= 0 && sy >= 0 && sx < double(UINT32_MAX) && sy < double(UINT32_MAX)) {
    const int32_t page = m_canvas->PageAtPoint(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
    if (page >= 0) {
      tq_point point;
      // The page lookup takes whole numbers, while this conversion uses the unrounded point.
      m_canvas->ViewToPage(page, tq_point(sx, sy), point);
      ISmartPtr<IRefObject> found = ISmartPtr<IRefObject>::Adopt(
          m_viewable->HitTestLink(point.x, point.y, static_cast<uint32_t>(page), nullptr));
      spot = ISmartPtr<IHotSpot>(dynamic_cast<IHotSpot*>(found.Get()));
    }
  }
  if (IsSameHotSpot(spot.Get(), m_hoverLink ? m_hoverLink->GetHotSpot() : nullptr)) return;
  // This counts on the move emptying m_hoverLink: during the LinkLeft event there is no hover
  // link, and it stays null if no new spot follows. Going straight from one link to another raises
  // LinkLeft for the old one, then LinkEntered for the new one.
  if (ISmartPtr<CLinkItem> previous = std::move(m_hoverLink)) {
    // Leaving a link cancels its press, so dragging off and releasing elsewhere does not follow
    // it.
    m_pressedLink.Reset();
    RaiseLinkEvent(previous.Get(), LinkLeft);
  }
  if (!spot) return;
  m_hoverLink = MakeRef<CLinkItem>(spot.Get());
  ISmartPtr<CLinkItem> entered = m_hoverLink;
  RaiseLinkEvent(entered.Get(), LinkEntered);
}

}  // namespace TQ::Viewer
