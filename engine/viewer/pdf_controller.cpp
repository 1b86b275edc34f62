/*
 * Turns viewer requests into work on a PDF document, and document events into viewer events.
 * BeginPageDrawing starts a drawing that the caller continues step by step, while DrawPage
 * completes a page in one call and can add live widgets and notes. Navigate reduces its target to
 * one destination, which GoToDest converts into a rectangle and fit mode for the canvas. The tool,
 * popup and live layer methods share m_live, the list of live entries, which SetToolMode empties
 * and Refresh only prunes. Script events pass through m_translator, which sets the document on
 * them before the canvas sends them.
 */
#include "engine/viewer/pdf_controller.h"

#include <algorithm>
#include <vector>

#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/regions/region.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/dom/pdf_event.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/controls/control.h"
#include "engine/viewer/hot_spot.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

// An event that is not a PDF event fails the cast and goes out unchanged. The result is the
// canvas's answer.
bool CPDFEventTranslator::OnEvent(IViewerEvent* event) {
  if (auto* pdf = dynamic_cast<IViewerEvent_PDF_Ex*>(event)) pdf->SetDocument(m_document);
  return m_canvas->SendEvent(event);
}

bool CPDFEventTranslator::FirePageEvent(int32_t trigger, int32_t page) {
  // Both events live on the stack, and the outer one is given the address of the script event, so
  // they are valid only while this call runs.
  PDF::CPDFEvent script(nullptr, trigger);
  CEvent_PDF_Page event(trigger, &script, page);
  return OnEvent(&event);
}

bool CPDFEventTranslator::FireAnnotEvent(int32_t trigger, IRefObject* annotation) {
  // Without an annotation nothing is sent, and the answer is true.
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
      m_translator(canvas, document),
      m_live(canvas, settings, document, viewable) {
  // Document events are observed only when the settings ask for them. m_observing records that for
  // the destructor.
  if (settings->GetDocEvents() && document) {
    document->SetObserver(this);
    m_observing = true;
  }
}

// The render flags of the viewer's page drawing: the settings' drawing flags and the viewer's own
// bit, and blend modes drawn as the page asks unless the settings skip them (without, a Multiply
// highlight would cover the text it marks).
uint32_t CViewerPDFController::PageDrawFlags() {
  uint32_t flags = m_settings->GetDrawFlags() | kViewerDrawFlag;
  if (!(flags & Graphics::RenderFlagSkipBlendModes)) flags |= Graphics::RenderFlagBlend;
  return flags;
}

CViewerPDFController::~CViewerPDFController() {
  // Another observer may have taken this one's place on the document, and its registration must
  // survive. If this one is still set, leaving it would keep a pointer to a destroyed controller.
  if (m_observing && m_document && m_document->GetObserver() == this) m_document->SetObserver(nullptr);
}

bool CViewerPDFController::BeginPageDrawing(Graphics::IDrawingContext* context, uint32_t page, double x,
                                            double y) {
  const uint32_t rotation = m_canvas->GetRotation();
  tq_matrix matrix;
  // View rotation, resolution, zoom and position all go into the matrix, so the page is rendered
  // at its final pixel size and needs no scaling later.
  m_viewable->GetPageMatrix(page, matrix, static_cast<int32_t>(rotation), m_settings->GetResolution(),
                            m_canvas->GetZoom(), x, y);
  // This drawing may end up in the page cache, so only the shown kinds that are also in the cached
  // mask are drawn into it.
  const uint32_t kinds = m_settings->GetPDFConfig()->GetShownAnnots() & kCachedAnnotKinds;
  // True means that blocks remain; CPagePass then continues with RenderStep on the same context.
  return m_viewable->DrawPage(page, context, matrix, PageDrawFlags(), kinds);
}

void CViewerPDFController::DrawPage(Graphics::IDrawingContext* context, uint32_t page,
                                    const tq_matrix& matrix, bool withControls) {
  tq_matrix full;
  // The page is first brought to unrotated space at 72 per inch and zoom 1, and the caller's
  // matrix is applied after that. A caller's scale of 2 therefore gives 144 pixels per inch.
  m_viewable->GetPageMatrix(page, full, 0, 72, 1, 0, 0);
  full.Multiply(matrix, true);
  // The whole page in this call, whatever the target's step option.
  const int32_t steps = context->GetQualityLevel();
  context->SetQualityLevel(0);
  uint32_t kinds = m_settings->GetPDFConfig()->GetShownAnnots();
  // The widgets of a page in view are drawn as the view shows them, through their controls; a
  // page outside it has no live entries and keeps its widgets in the page drawing.
  const std::vector<int32_t>& visible = m_canvas->GetVisiblePages();
  const bool liveWidgets =
      withControls && std::find(visible.begin(), visible.end(), static_cast<int32_t>(page)) != visible.end();
  // Widgets that their controls will draw are left out of the page drawing, or they would appear
  // twice.
  if (liveWidgets) kinds &= ~kAnnotKindWidget;
  try {
    // Runs until the page is complete, so that the widgets and notes drawn next lie on top of it.
    for (bool more = m_viewable->DrawPage(page, context, full, PageDrawFlags(), kinds); more;)
      more = context->RenderStep(false);
    if (liveWidgets) m_live.DrawPageWidgets(context, static_cast<int32_t>(page), full, PageDrawFlags());
    // The viewer's own notes belong to the page image as well.
    auto* canvas = dynamic_cast<CCanvas*>(m_canvas);
    CControllerDynNotes* notes = withControls && canvas ? canvas->GetLiveNotes(false) : nullptr;
    if (auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context); notes && drawing)
      notes->DrawPageNotes(drawing, static_cast<int32_t>(page), full);
  } catch (...) {
    // The context is the caller's, so its step option is put back before the error travels on.
    context->SetQualityLevel(steps);
    throw;
  }
  context->SetQualityLevel(steps);
}

namespace {

// Object kinds that navigation resolves.
constexpr int32_t kTextKind = 2;
constexpr int32_t kOutlineItemKind = 18;
constexpr int32_t kAnnotationKind = 24;

ISmartPtr<PDF::IDest> NamedDest(PDF::IDocumentEx* document, const char16_t* name) {
  // A missing name gives null, as does a document without named destinations, and Navigate then
  // does nothing.
  if (!name) return nullptr;
  PDF::CNamedDests* names = document->GetNamedDests();
  return names ? ISmartPtr<PDF::IDest>(names->GetDest(name).Get()) : nullptr;
}

// A destination written in a "Dest" or "D" entry: an explicit array or a name.
ISmartPtr<PDF::IDest> DestOfEntry(PDF::IDocumentEx* document, PDF::IDictionary* owner, const char* key) {
  // An explicit array is tried first. Names and strings differ only in how their text is read, as
  // both are looked up in the document's named destinations.
  if (PDF::IArray* array = owner->GetArray(key))
    return MakeRef<PDF::CDest>(array, owner->GetObjectFactory(), false);
  if (PDF::IName* name = owner->GetName(key)) {
    const AString& v = name->GetValue();
    // The widened string is a temporary that lives to the end of this statement, long enough for
    // the lookup.
    return NamedDest(document, WString(v.begin(), v.end()).c_str());
  }
  if (PDF::IString* text = owner->GetString(key)) return NamedDest(document, text->GetText()->GetText());
  return nullptr;
}

// Only a GoTo action leads somewhere in the document.
ISmartPtr<PDF::IDest> DestOfAction(PDF::IDocumentEx* document, PDF::IDictionary* action) {
  // A null action is accepted, so callers can pass the first action without testing it.
  PDF::IName* kind = action ? action->GetName("S") : nullptr;
  if (!kind || kind->GetValue() != "GoTo") return nullptr;
  return DestOfEntry(document, action, "D");
}

}  // namespace

// The type number picks the branch, and the cast then checks the interface. Null and unsupported
// kinds throw, while a supported target that leads nowhere leaves the view as it is.
void CViewerPDFController::Navigate(IRefObject* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  PDF::IPagesEx* pages = m_document->GetPages();
  const int32_t kind = target->GetType();
  if (kind == PDF::CPage::kKind) {
    const int32_t index = pages->IndexOf(dynamic_cast<PDF::IPage*>(target));
    // A page that is not in this document has a negative index, and the view stays where it is.
    if (index >= 0) m_canvas->ScrollToPagePoint(index, tq_point(0, 0));
    return;
  }
  ISmartPtr<PDF::IDest> resolved;
  if (kind == kTextKind) {
    auto* text = dynamic_cast<IStr*>(target);
    if (!text) ThrowEngineError(ErrorInvalidUse);
    resolved = NamedDest(m_document, text->GetText());
  } else if (kind == kOutlineItemKind) {
    auto* item = dynamic_cast<PDF::IOutlineItemEx*>(target);
    if (!item) ThrowEngineError(ErrorInvalidUse);
    // Three sources are tried in order, each only when the one before gave nothing: the item's own
    // destination, its destination name, and its first action if that is a GoTo.
    resolved = ISmartPtr<PDF::IDest>(item->GetDest().Get());
    if (!resolved) {
      ISmartPtr<IStr> name = item->GetDestName();
      resolved = NamedDest(m_document, name ? name->GetText() : nullptr);
    }
    if (!resolved)
      if (PDF::CActions* actions = item->GetActions())
        resolved = DestOfAction(m_document, actions->GetFirst());
  } else if (kind == kAnnotationKind) {
    auto* object = dynamic_cast<PDF::IDocObject*>(target);
    PDF::IDictionary* annot = object ? object->GetDictionary() : nullptr;
    PDF::IName* subtype = annot ? annot->GetName("Subtype") : nullptr;
    // Only links lead anywhere.
    if (subtype && subtype->GetValue() == "Link") {
      // A link's own destination wins over its action, and of the actions only the first for
      // mouse-up is looked at.
      resolved = DestOfEntry(m_document, annot, "Dest");
      if (!resolved) {
        ISmartPtr<PDF::CActions> actions = PDF::CActions::ForAnnotation(annot, TriggerMouseUp);
        if (actions) resolved = DestOfAction(m_document, actions->GetFirst());
      }
    }
  } else if (kind == PDF::CDest::kKind) {
    resolved = ISmartPtr<PDF::IDest>(dynamic_cast<PDF::IDest*>(target));
    if (!resolved) ThrowEngineError(ErrorInvalidUse);
  } else {
    ThrowEngineError(ErrorInvalidUse);
  }
  // Nothing resolved: nothing happens.
  if (resolved) GoToDest(resolved.Get());
}

void CViewerPDFController::GoToDest(PDF::IDest* dest) {
  PDF::IPagesEx* pages = m_document->GetPages();
  // Held in a smart pointer while its index is looked up; a destination with no page takes the
  // same error path as one whose page is not in the document.
  ISmartPtr<PDF::IPage> page = dest->GetPage();
  const int32_t index = page ? pages->IndexOf(page.Get()) : -1;
  // A destination without a page of this document cannot be shown.
  if (index < 0) ThrowEngineError(ErrorInvalidFormat);
  tq_matrix m;
  // The canvas gets its rectangle in unrotated page space at 72 per inch and zoom 1; the view's
  // rotation and zoom are not part of it.
  m_viewable->GetPageMatrix(static_cast<uint32_t>(index), m, 0, 72, 1, 0, 0);
  double left = 0, top = 0, right = 0, bottom = 0;
  uint32_t absent = 0;
  dest->GetParams(left, top, right, bottom, absent);
  // A missing coordinate differs from a 0: it is put as 0 in the rectangle, but keepX or keepY
  // tells the canvas that the destination did not set that axis.
  const bool hasLeft = !(absent & PDF::DestNoLeft), hasTop = !(absent & PDF::DestNoTop);
  double boxW = 0, boxH = 0;
  m_viewable->GetPageBox(static_cast<uint32_t>(index), boxW, boxH);
  tq_point corner(left, top);
  m.TransformPoint(corner);
  tq_rect rect{0, 0, boxW, boxH};
  // Starts as the canvas's current mode, which XYZ, FitR and unknown types pass on unchanged.
  int32_t mode = static_cast<int32_t>(m_canvas->GetFitMode());
  double zoom = 0;
  bool fitRect = false, keepX = false, keepY = false;
  switch (dest->GetFitType()) {
    case PDF::DestFitXYZ:
      // A point without size: a corner at (72, 100) whose top is absent becomes {72, 0, 0, 0} with
      // keepY set. The zoom is passed on as the destination gives it; the other types leave it at
      // 0.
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
      // The full page width without height: with a box 612 wide and a corner y of 92 this is {0,
      // 92, 612, 0}.
      rect = {0, hasTop ? corner.y : 0, boxW, 0};
      keepY = !hasTop;
      break;
    case PDF::DestFitV:
    case PDF::DestFitBV:
      mode = 3;
      // The same with the axes exchanged: full page height, no width, and only the left edge can
      // be absent.
      rect = {hasLeft ? corner.x : 0, 0, 0, boxH};
      keepX = !hasLeft;
      break;
    case PDF::DestFitR: {
      tq_point far(right, bottom);
      m.TransformPoint(far);
      // The page matrix can flip or turn the corners, so either may come out as the smaller.
      // Corners at (300, 92) and (100, 292) give {100, 92, 200, 200}.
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

// The rectangle is adjusted for the annotation's flags in PDF space, where y grows upwards and the
// top edge is y plus height. Only the last step brings it to unrotated page space, so adjustments
// that use the top edge must stay before it. An unsupported kind, a page out of range or a missing
// rectangle gives null.
ISmartPtr<IRefObject> CViewerPDFController::GetTargetRegion(IRefObject* query, int32_t page) {
  if (!query) return nullptr;
  const int32_t kind = query->GetType();
  // Button, text, choice and signature fields, and annotations.
  if (kind < 20 || kind > kAnnotationKind) return nullptr;
  if (page < 0 || static_cast<uint32_t>(page) >= m_viewable->GetPageCount()) return nullptr;
  auto* object = dynamic_cast<PDF::IDocObject*>(query);
  PDF::IDictionary* dict = object ? object->GetDictionary() : nullptr;
  // A field with its widgets apart takes its first widget's rectangle.
  if (dict && !dict->GetArray("Rect"))
    if (PDF::IArray* kids = dict->GetArray("Kids"); kids && kids->GetCount() > 0)
      dict = kids->GetDictionaryAt(0);
  // Tested again because the first kid may be missing or have no rectangle of its own.
  if (!dict || !dict->GetArray("Rect")) return nullptr;
  tq_rect r = PDF::RectFromArray(dict->GetArray("Rect"));
  PDF::INumeric* flagsValue = dict->GetNumeric("F");
  // The flags entry is optional, and without it no flag is set.
  const uint32_t flags = flagsValue ? static_cast<uint32_t>(flagsValue->GetReal()) : 0;
  if (flags & 0x10) {
    // No rotation: the rectangle turns about its upper-left corner against the view and page.
    ISmartPtr<PDF::IPageEx> pdfPage = m_document->GetPages()->GetPage(static_cast<uint32_t>(page));
    // The double remainder brings the sum into 0 to 359: 270 plus 180 gives 90, and 0 plus -90
    // gives 270.
    const int32_t turn =
        ((static_cast<int32_t>(m_canvas->GetRotation()) + pdfPage->GetRotate()) % 360 + 360) % 360;
    const double left = r.x, top = r.y + r.height;
    if (turn == 90) r = {left - r.height, top - r.width, r.height, r.width};
    if (turn == 180) r = {left - r.width, top, r.width, r.height};
    if (turn == 270) r = {left, top, r.height, r.width};
  }
  const double zoom = m_canvas->GetZoom();
  if ((flags & 0x8) && zoom > 1) {
    // No zoom: the size is kept on screen, the top edge where it is.
    const double top = r.y + r.height;
    // Dividing by the zoom cancels the later enlargement. At zoom 2 a rectangle with y 700 and
    // height 20 becomes 10 high, and y moves to 710 so that the top stays at 720.
    r.width /= zoom;
    r.height /= zoom;
    r.y = top - r.height;
  }
  tq_matrix m;
  m_viewable->GetPageMatrix(static_cast<uint32_t>(page), m, 0, 72, 1, 0, 0);
  m.TransformRect(r);
  ISmartPtr<Graphics::IRegion> region = RectToQuadList(r, nullptr);
  return ISmartPtr<IRefObject>(region.Get());
}

ISmartPtr<IRefObject> CViewerPDFController::GetTextRegions(uint32_t page, tq_matrix& matrix,
                                                           uint32_t options) {
  // The matrix is an output: it tells the caller how page coordinates map to unrotated space at 72
  // per inch.
  m_viewable->GetPageMatrix(page, matrix, 0, 72, 1, 0, 0);
  // Adopt takes over the reference that the call returns, so none is added here.
  return ISmartPtr<IRefObject>::Adopt(m_viewable->GetTextRegions(page, options));
}

void CViewerPDFController::SetToolMode(bool toolActive, ITool* tool) {
  // A switch asked for by a handler while a press is being handled waits for the next one.
  if (m_busy != 0) return;
  m_toolActive = toolActive;
  m_tool = ISmartPtr<ITool>(tool);
  m_live.SetToolMode(toolActive);
  // Every popup note of the list is written and hidden; the file keeps which ones are open.
  std::vector<ISmartPtr<Controls::IControl>> popups;
  // The popups are collected with references of their own, so the walk over the live list is
  // finished before any of them is deactivated, written or hidden.
  for (const LiveEntry& e : m_live.GetEntries()) {
    Controls::IControl* control = AsControl(e.control.Get());
    if (control && control->GetKind() == Controls::ControlPopup) popups.emplace_back(control);
  }
  // Notes are written only in edit mode 3; in other modes they are just deactivated and hidden.
  const bool write = m_settings->GetPDFConfig()->GetEditMode() == 3;
  for (const ISmartPtr<Controls::IControl>& popup : popups) {
    // Deactivation comes before the write, so that the control has stopped being active when its
    // content is committed, and hiding comes last.
    if (popup->IsActive()) popup->SetActive(false, &m_translator);
    if (write) CommitControl(popup.Get());
    if (popup->IsVisible()) popup->SetVisible(false);
  }
  // The list's controls go with it: the current one lets go before its entry does.
  if (IRefObject* current = m_canvas->GetCurrentObject();
      current && m_live.FindEntry(current, -1) && current->GetType() == Controls::kControlObjectType)
    SetCurrentControl(nullptr, -1);
  m_live.Clear();
  // The hover state goes with the entries, so that it does not outlast the control it refers to.
  m_hover = nullptr;
  m_hoverPage = -1;
}

// The lighter counterpart of SetToolMode: it also takes over the tool and mode, but does not wait
// for a press to end, leaves popups as they are and prunes the live list instead of clearing it.
void CViewerPDFController::Refresh(bool toolActive, ITool* tool) {
  m_toolActive = toolActive;
  m_tool = ISmartPtr<ITool>(tool);
  m_live.SetToolMode(toolActive);
  m_live.Prune();
}

void CViewerPDFController::ActivateTarget(IRefObject* target, int32_t page) {
  if (!target) return;
  const int32_t kind = target->GetType();
  auto* annot = dynamic_cast<PDF::IAnnot*>(target);
  if (kind < 20 || kind > kAnnotationKind || !annot) return;
  // Subtypes are bits, so one mask test tells whether the settings let this annotation be
  // selected. Other targets are ignored without an error.
  if (annot->GetSubtype() & m_settings->GetPDFConfig()->GetSelectableAnnots()) m_live.UpdateLive(page);
}

// True means that the popup's entry was found or made and is to be shown. Hiding returns false, as
// does an annotation without an entry, while a wrong target or page throws.
bool CViewerPDFController::OpenPopup(uint32_t page, IRefObject* annotation, bool show) {
  auto* annot = dynamic_cast<PDF::IAnnot*>(annotation);
  if (!annot) ThrowEngineError(ErrorInvalidParam);
  // A popup stands for the annotation it belongs to.
  ISmartPtr<PDF::IAnnot> parent(annot);
  if (auto* popup = dynamic_cast<PDF::IPopup*>(annot)) parent = popup->GetParent();
  if (!parent || !(parent->GetSubtype() & m_settings->GetPDFConfig()->GetSelectableAnnots()))
    ThrowEngineError(ErrorInvalidUse);
  // Page -1 searches the entries of every page, so an annotation that is live on another page is
  // found and refused below rather than added a second time.
  LiveEntry* entry = m_live.FindEntry(parent.Get(), -1);
  if (entry && entry->page != static_cast<int32_t>(page)) ThrowEngineError(ErrorOutOfRange);
  const std::vector<int32_t>& visible = m_canvas->GetVisiblePages();
  if (show && (!entry || !entry->control) &&
      std::find(visible.begin(), visible.end(), static_cast<int32_t>(page)) != visible.end()) {
    ISmartPtr<PDF::IPageEx> pdfPage = m_document->GetPages()->GetPage(page);
    ISmartPtr<PDF::IAnnotsEx> annots =
        pdfPage ? ISmartPtr<PDF::IAnnotsEx>::Adopt(pdfPage->GetAnnots()) : nullptr;
    // The annotation must really be on that page before an entry is made, since the caller's page
    // number alone does not prove it.
    if (annots && annots->IndexOf(parent.Get()) >= 0)
      entry = m_live.AddPopupEntry(parent.Get(), static_cast<int32_t>(page));
  }
  if (!entry) return false;
  // An entry's control can be of another object type, so the type is checked before the cast and
  // the popup test.
  auto* control = entry->control && entry->control->GetType() == Controls::kControlObjectType
                      ? dynamic_cast<Controls::IControl*>(entry->control.Get())
                      : nullptr;
  if (control && control->GetKind() == Controls::ControlPopup) control->SetVisible(show);
  if (!show) return false;
  Redraw();
  return true;
}

bool CViewerPDFController::DrawLiveLayer(Graphics::IDrawingContext* context) {
  auto* canvas = dynamic_cast<CCanvas*>(m_canvas);
  // Live notes are reached through the concrete canvas. With another canvas, or when it has none,
  // null is passed on and the layer is drawn without them.
  CControllerDynNotes* notes = canvas ? canvas->GetLiveNotes(false) : nullptr;
  return m_live.Draw(context, m_canvas->GetCurrentObject(), PageDrawFlags(), notes);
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
  // Other events are let through with true, and so is this one: the answers to the page events are
  // not used.
  if (event->GetType() != viewer_event_page_visibility) return true;
  auto* page = static_cast<IViewerEvent_Page*>(event);
  // The close is reported before the open, so scripts see the old page end before the new one
  // begins. Page -1 means that there is none to report.
  if (page->GetClosedPage() != -1) m_translator.FirePageEvent(TriggerPageClose, page->GetClosedPage());
  if (page->GetOpenedPage() != -1) m_translator.FirePageEvent(TriggerPageOpen, page->GetOpenedPage());
  return true;
}

bool CViewerPDFController::OnDocEvent(IDocEvent* docEvent) {
  CEvent_ViewerDocActivity event(m_document, m_viewable, docEvent);
  // The canvas's answer goes back to the document as the result; the log line only records it.
  const bool handled = m_canvas->SendEvent(&event);
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5)) {
    LogLine line(log);
    line << "TQ: doc event " << docEvent->GetKind() << " " << handled;
  }
  return handled;
}

}  // namespace TQ::Viewer
