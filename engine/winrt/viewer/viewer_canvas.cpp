/*
 * Lets applications drive the viewer's canvas: scrolling, zoom, page layout, coordinate
 * conversion, navigation, history and the current selection. Calls start from a viewer part
 * reference, and Canvas() turns it into a checked canvas pointer that is used for that one call.
 * Arguments are made fit for the engine on the way in by Finite, NonNegative and CheckedPage, and
 * unsigned results are brought into the signed range by Signed. Navigate and Select unwrap runtime
 * objects to engine objects; the selection getters go the other way, from the canvas's current
 * object to a kind, region, text, page or annotation.
 */
#include "engine/winrt/viewer/viewer_canvas.h"

#include <cmath>
#include <string>

#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/controls/control.h"
#include "engine/viewer/tools/tool_text_select.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/navigation_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/search/search_provider_impl.h"
#include "engine/winrt/viewer/dyn_notes.h"
#include "engine/winrt/viewer/undo_stack.h"
#include "engine/winrt/viewer/viewer_thumbs.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "platform/rt/boundary_guard.h"
#include "platform/rt/box.h"
#include "tq/uwp/graphics/region.h"
#include "tq/uwp/pdf/dest.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/outline_item.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/search_provider.h"

namespace TQ::UWP::Viewer {

using Platform::CRuntimePtr;
using Platform::Guarded;
using TQ::Viewer::ViewerPart;

namespace {

// Kinds of the engine objects the canvas keeps as its current object.
constexpr int32_t kKindRegion = 7;
// Both bounds are inclusive: kinds 20, 21, 22 and 23 are treated as form fields.
constexpr int32_t kKindFirstField = 20;
constexpr int32_t kKindLastField = 23;
constexpr int32_t kKindAnnot = 24;
constexpr int32_t kKindSearch = 32;
constexpr int32_t kKindLiveNote = 40;
constexpr int32_t kKindControl = 0x2000;

// Doubles reach the engine's layout arithmetic, which turns them into pixels: only finite ones.
double Finite(double value) {
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  return value;
}

// Clamps instead of raising: -5 becomes 0, where a bare cast would give 4294967291.
uint32_t NonNegative(int32_t value) { return value < 0 ? 0u : static_cast<uint32_t>(value); }

// Saturates, so a large engine value never turns negative: 3000000000 becomes 2147483647.
int32_t Signed(uint32_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value); }

// Page indices the engine takes as signed but checks only for its own lookups.
int32_t CheckedPage(TQ::Viewer::IViewerCanvasEx* canvas, int32_t page) {
  // On a canvas with 3 pages, 0 to 2 pass and 3 raises; with no pages every index raises. The page
  // is returned so that the check can stand inside the argument list of the engine call.
  if (page < 0 || static_cast<uint32_t>(page) >= canvas->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  return page;
}

// Both coordinates must be finite, so a NaN raises ErrorInvalidParam before any conversion starts.
TQ::tq_point EnginePoint(const Graphics::tq_point& p) { return {Finite(p.x), Finite(p.y)}; }

// The engine annotation, field, page, destination or outline item behind a runtime object, or null.
IRefObject* UnwrapNavigable(Platform::IRuntimeObject* target) {
  // The first matching type decides: a destination without an implementation gives null and is not
  // tried as anything else. The returned pointer is not counted for the caller, so Navigate takes
  // a reference before using it.
  if (auto* dest = Platform::RtCast<PDF::Dest>(target))
    return dest->GetImplementation() ? dest->GetImplementation()->GetEngineDest() : nullptr;
  if (auto* item = Platform::RtCast<PDF::OutlineItem>(target))
    return item->GetImplementation() ? item->GetImplementation()->GetEngineItem() : nullptr;
  if (auto* page = Platform::RtCast<PDF::Page>(target))
    return page->GetImplementation() ? page->GetImplementation()->GetEnginePage() : nullptr;
  // Links are annotations: one route for both.
  return PDF::UnwrapAnnot(target);
}

IRefObject* UnwrapSearch(Platform::IRuntimeObject* target) {
  auto* search = Platform::RtCast<SearchProvider>(target);
  return search && search->GetImplementation() ? search->GetImplementation()->GetEngineProvider() : nullptr;
}

// The form-node family is wider than the fields wanted here, so the kind is tested as well. A node
// outside 20 to 23 gives null, which Select reports as an invalid parameter.
IRefObject* UnwrapField(Platform::IRuntimeObject* target) {
  auto* node = UnwrapEngine<IRefObject>(target, EngineFamily::FormNode);
  if (!node) return nullptr;
  const int32_t kind = node->GetType();
  return kind >= kKindFirstField && kind <= kKindLastField ? node : nullptr;
}

// Maps the current object to the public selection kind: 0 for none, 2 for a search match or
// selected text, 6 for a field, 7 for an annotation, 8 for a live note and 1 for the rest. These
// results are a numbering of their own: result 7 is not object kind 7, which is kKindRegion.
int32_t SelectionKindOf(IRefObject* object) {
  if (!object) return 0;
  const int32_t kind = object->GetType();
  if (kind == kKindLiveNote) return 8;
  if (kind >= kKindFirstField && kind <= kKindLastField) return 6;
  if (kind == kKindAnnot) return 7;
  if (kind == kKindSearch || kind == TQ::Viewer::kTextSelectKind) return 2;
  if (kind == kKindControl) {
    auto* control = dynamic_cast<TQ::Controls::IControl*>(object);
    ISmartPtr<TQ::PDF::IAnnot> annot = control ? control->GetAnnot() : nullptr;
    // A control over a widget annotation counts as a field, so editing a field in place reports 6
    // just like the field itself. A control without an annotation reports 7.
    return annot && annot->GetSubtype() == TQ::Viewer::kAnnotKindWidget ? 6 : 7;
  }
  return 1;
}


}  // namespace

// --- ZoomScale ---

ZoomScale::ZoomScale(TQ::Viewer::IViewer* viewer) : m_ref(viewer, ViewerPart::Viewer) {}

// The scale is looked up through the viewer on each call and not stored, so the face follows the
// viewer's current canvas.
TQ::Viewer::IZoomScale* ZoomScale::Scale() const { return m_ref.Check()->GetCanvas()->GetZoomScale(); }

double ZoomScale::GetMinZoom() {
  return Guarded(this, [&] { return Scale()->GetMinZoom(); });
}

double ZoomScale::GetMaxZoom() {
  return Guarded(this, [&] { return Scale()->GetMaxZoom(); });
}

int32_t ZoomScale::GetStepCount() {
  return Guarded(this, [&] { return Signed(Scale()->GetStepCount()); });
}

double ZoomScale::GetStep(int32_t index) {
  return Guarded(this, [&] {
    TQ::Viewer::IZoomScale* scale = Scale();
    // Stopped before the cast, which would turn -1 into step 4294967295.
    if (index < 0) ThrowEngineError(ErrorOutOfRange);
    return scale->GetStep(static_cast<uint32_t>(index));
  });
}

void ZoomScale::AddStep(double zoom) {
  Guarded(this, [&] { Scale()->AddStep(Finite(zoom)); });
}

void ZoomScale::ResetSteps(double minimum, double maximum, double first) {
  // All three values are tested before the engine is called, so one bad number leaves the existing
  // steps in place.
  Guarded(this, [&] { Scale()->ResetSteps(Finite(minimum), Finite(maximum), Finite(first)); });
}

// --- ViewerCanvas ---

ViewerCanvas::ViewerCanvas(TQ::Viewer::IViewer* viewer) : m_ref(viewer, ViewerPart::Viewer) {}

// Check raises once the viewer has gone, and a viewer without a canvas raises ErrorInvalidUse. The
// result is therefore never null, and the methods below use it untested.
TQ::Viewer::IViewerCanvasEx* ViewerCanvas::Canvas() const {
  TQ::Viewer::IViewerCanvasEx* canvas = m_ref.Check()->GetCanvas();
  if (!canvas) ThrowEngineError(ErrorInvalidUse);
  return canvas;
}

int32_t ViewerCanvas::GetLayoutWidth() {
  return Guarded(this, [&] { return Signed(Canvas()->GetContentWidth()); });
}

int32_t ViewerCanvas::GetLayoutHeight() {
  return Guarded(this, [&] { return Signed(Canvas()->GetContentHeight()); });
}

int32_t ViewerCanvas::GetScrollY() {
  return Guarded(this, [&] { return Signed(Canvas()->GetScrollY()); });
}

void ViewerCanvas::SetScrollY(int32_t y) {
  // A negative offset scrolls to 0 and raises no error; SetScrollX does the same.
  Guarded(this, [&] { Canvas()->SetScrollY(NonNegative(y)); });
}

int32_t ViewerCanvas::GetScrollX() {
  return Guarded(this, [&] { return Signed(Canvas()->GetScrollX()); });
}

void ViewerCanvas::SetScrollX(int32_t x) {
  Guarded(this, [&] { Canvas()->SetScrollX(NonNegative(x)); });
}

bool ViewerCanvas::IsFirstPageAlone() {
  return Guarded(this, [&] { return Canvas()->GetCoverPage(); });
}

void ViewerCanvas::SetFirstPageAlone(bool alone) {
  Guarded(this, [&] { Canvas()->SetCoverPage(alone); });
}

int32_t ViewerCanvas::GetRotation() {
  return Guarded(this, [&] { return Signed(Canvas()->GetRotation()); });
}

void ViewerCanvas::SetRotation(int32_t degrees) {
  Guarded(this, [&] { Canvas()->SetRotation(degrees); });
}

double ViewerCanvas::GetZoom() {
  return Guarded(this, [&] { return Canvas()->GetZoom(); });
}

void ViewerCanvas::SetZoom(double zoom) {
  Guarded(this, [&] { Canvas()->SetZoom(Finite(zoom)); });
}

bool ViewerCanvas::ZoomStep(bool zoomOut) {
  return Guarded(this, [&] { return Canvas()->ZoomStepAtCenter(zoomOut); });
}

int32_t ViewerCanvas::GetZoomMode() {
  return Guarded(this, [&] { return Signed(Canvas()->GetFitMode()); });
}

void ViewerCanvas::SetZoomMode(int32_t mode) {
  // The cast keeps a negative mode distinct from mode 0, which NonNegative would turn it into: -1
  // arrives as 4294967295.
  Guarded(this, [&] { Canvas()->SetFitMode(static_cast<uint32_t>(mode)); });
}

bool ViewerCanvas::IsVerticalLayout() {
  return Guarded(this, [&] { return Canvas()->GetVertical(); });
}

void ViewerCanvas::SetVerticalLayout(bool vertical) {
  Guarded(this, [&] { Canvas()->SetVertical(vertical); });
}

int32_t ViewerCanvas::GetPagesPerLine() {
  return Guarded(this, [&] { return Signed(Canvas()->GetColumns()); });
}

void ViewerCanvas::SetPagesPerLine(int32_t pages) {
  // The engine takes 1 to 8 and ignores the rest; a negative count is one of the rest.
  Guarded(this, [&] { Canvas()->SetColumns(NonNegative(pages)); });
}

int32_t ViewerCanvas::GetGridColumns() {
  return Guarded(this, [&] { return Signed(Canvas()->GetColumnCount()); });
}

int32_t ViewerCanvas::GetGridRows() {
  return Guarded(this, [&] { return Signed(Canvas()->GetRowCount()); });
}

int32_t ViewerCanvas::GetActivePage() {
  return Guarded(this, [&] { return Canvas()->GetCurrentPage(); });
}

int32_t ViewerCanvas::GetVisiblePageCount() {
  return Guarded(this, [&] { return Signed(Canvas()->GetVisiblePageCount()); });
}

int32_t ViewerCanvas::GetVisiblePage(int32_t position) {
  return Guarded(this, [&] {
    TQ::Viewer::IViewerCanvasEx* canvas = Canvas();
    // The position counts within the visible pages, and the result is a page index. With 3 visible
    // pages, positions 0 to 2 are valid whichever pages they show.
    if (position < 0 || static_cast<uint32_t>(position) >= canvas->GetVisiblePageCount())
      ThrowEngineError(ErrorOutOfRange);
    return canvas->GetVisiblePage(static_cast<uint32_t>(position));
  });
}

Graphics::tq_rect ViewerCanvas::GetPageRect(int32_t page) {
  return Guarded(this, [&] {
    TQ::Viewer::IViewerCanvasEx* canvas = Canvas();
    TQ::tq_rect rect{};
    // CheckedPage runs while the arguments are evaluated, so the engine is not reached with a bad
    // index.
    canvas->GetPageRect(CheckedPage(canvas, page), rect);
    return Graphics::tq_rect{rect.x, rect.y, rect.width, rect.height};
  });
}

Graphics::tq_matrix ViewerCanvas::GetPageMatrix(int32_t page) {
  return Guarded(this, [&] {
    TQ::Viewer::IViewerCanvasEx* canvas = Canvas();
    TQ::tq_matrix m{};
    // Clears all six coefficients explicitly, whatever defaults the type has, so a matrix the
    // engine leaves unwritten reads as zeros.
    m.a = m.b = m.c = m.d = m.e = m.f = 0;
    canvas->GetPageMatrix(CheckedPage(canvas, page), m);
    return Graphics::tq_matrix{m.a, m.b, m.c, m.d, m.e, m.f};
  });
}

int32_t ViewerCanvas::GetPageColumn(int32_t page) {
  return Guarded(this, [&] {
    TQ::Viewer::IViewerCanvasEx* canvas = Canvas();
    return Signed(canvas->GetPageColumn(CheckedPage(canvas, page)));
  });
}

int32_t ViewerCanvas::GetPageRow(int32_t page) {
  return Guarded(this, [&] {
    TQ::Viewer::IViewerCanvasEx* canvas = Canvas();
    return Signed(canvas->GetPageRow(CheckedPage(canvas, page)));
  });
}

int32_t ViewerCanvas::GetPageAtCell(int32_t row, int32_t column) {
  return Guarded(this, [&] {
    TQ::Viewer::IViewerCanvasEx* canvas = Canvas();
    // The signs are tested first, so the casts see only non-negative numbers. In a grid of 2 rows
    // and 3 columns, row 1 with column 2 is the last valid cell, and row 2 raises.
    if (row < 0 || column < 0 || static_cast<uint32_t>(row) >= canvas->GetRowCount() ||
        static_cast<uint32_t>(column) >= canvas->GetColumnCount())
      ThrowEngineError(ErrorOutOfRange);
    return canvas->GetPageAt(static_cast<uint32_t>(row), static_cast<uint32_t>(column));
  });
}

// Unlike the cell lookup, a point off the surface is an ordinary answer, not an error: negative
// coordinates return -1 before the casts could make them huge positive ones.
int32_t ViewerCanvas::GetPageAtPoint(int32_t x, int32_t y) {
  return Guarded(this, [&] {
    TQ::Viewer::IViewerCanvasEx* canvas = Canvas();
    // No page lies left of or above the surface.
    if (x < 0 || y < 0) return -1;
    return canvas->PageAtPoint(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  });
}

Graphics::tq_point ViewerCanvas::PageToCanvas(int32_t page, const Graphics::tq_point& point) {
  return Guarded(this, [&] {
    // The engine writes into its own point type, which is copied into the public one field by
    // field; CanvasToPage works the same way in the other direction.
    TQ::tq_point out{};
    Canvas()->PageToView(page, EnginePoint(point), out);
    return Graphics::tq_point{out.x, out.y};
  });
}

Graphics::tq_point ViewerCanvas::CanvasToPage(int32_t page, const Graphics::tq_point& point) {
  return Guarded(this, [&] {
    TQ::tq_point out{};
    Canvas()->ViewToPage(page, EnginePoint(point), out);
    return Graphics::tq_point{out.x, out.y};
  });
}

void ViewerCanvas::ScrollToPagePoint(int32_t page, double x, double y) {
  Guarded(this, [&] {
    TQ::Viewer::IViewerCanvasEx* canvas = Canvas();
    // The coordinates are tested before the page, so when both are bad the error is
    // ErrorInvalidParam and not ErrorOutOfRange.
    const TQ::tq_point point{Finite(x), Finite(y)};
    canvas->ScrollToPagePoint(CheckedPage(canvas, page), point);
  });
}

void ViewerCanvas::ScrollToPageRect(int32_t page, const Graphics::tq_rect& rect, int32_t onlyIfHidden,
                                    int32_t zoomToIt) {
  Guarded(this, [&] {
    TQ::Viewer::IViewerCanvasEx* canvas = Canvas();
    const TQ::tq_rect area{Finite(rect.x), Finite(rect.y), Finite(rect.width), Finite(rect.height)};
    // The two integers act as flags: any value other than 0 means yes. The rectangle has been
    // tested by now, so nothing scrolls for a non-finite side.
    canvas->ShowRect(CheckedPage(canvas, page), area, onlyIfHidden != 0, zoomToIt != 0);
  });
}

// Tries the target as a search provider, then as a boxed string, then as a page, destination,
// outline item or annotation, and sends the engine object found to the canvas as a navigation
// event.
void ViewerCanvas::Navigate(Platform::IRuntimeObject* target) {
  Guarded(this, [&] {
    TQ::Viewer::IViewerCanvasEx* canvas = Canvas();
    ISmartPtr<IRefObject> engine;
    if (IRefObject* search = UnwrapSearch(target)) {
      // The unwrapped pointer is not counted, so a reference is taken here to keep the object
      // alive while the event is handled. The last branch does the same.
      engine = ISmartPtr<IRefObject>(search);
    } else if (Platform::HString text; Platform::Unbox(target, text)) {
      // The view is copied into a string first, so that Create receives null-terminated text.
      engine = CRefString::Create(std::u16string(text.View()).c_str());
    } else if (IRefObject* object = UnwrapNavigable(target)) {
      engine = ISmartPtr<IRefObject>(object);
    }
    // Covers both a target of an unsupported type and a supported one with no engine object behind
    // it.
    if (!engine) ThrowEngineError(ErrorInvalidParam);
    // The event lives on the stack and is valid only until SendEvent returns.
    TQ::Viewer::CEvent_Navigate event(engine.Get(), -1);
    canvas->SendEvent(&event);
  });
}

bool ViewerCanvas::HistoryStep(int32_t direction, bool perform) {
  // Only zero and non-zero directions are told apart: -1 and 1 ask for the same step.
  return Guarded(this, [&] { return Canvas()->HistoryStep(direction != 0, perform); });
}

void ViewerCanvas::ClearHistory() {
  Guarded(this, [&] { Canvas()->ClearHistory(); });
}

int32_t ViewerCanvas::GetSelectionKind() {
  return Guarded(this, [&] { return SelectionKindOf(Canvas()->GetCurrentObject()); });
}

// Builds the region from one of three sources: a region that is itself the current object, the
// match of a search, or the text selection tool. Other objects, and sources that yield no region,
// give null.
CRuntimePtr<Graphics::Region> ViewerCanvas::GetSelectionRegion() {
  return Guarded(this, [&]() -> CRuntimePtr<Graphics::Region> {
    IRefObject* object = Canvas()->GetCurrentObject();
    if (!object) return nullptr;
    ISmartPtr<TQ::Graphics::IRegion> region;
    const int32_t kind = object->GetType();
    if (kind == kKindRegion) {
      // The caller gets a clone, so changing the returned region does not alter the one the canvas
      // holds. Adopt takes over the clone's first reference without adding another.
      if (auto* own = dynamic_cast<TQ::Graphics::IRegion*>(object))
        region = ISmartPtr<TQ::Graphics::IRegion>::Adopt(own->Clone(nullptr, false));
    } else if (kind == kKindSearch) {
      // The match region is adopted as it comes, without a clone: the reference that
      // GetMatchRegion returns passes to the smart pointer.
      if (auto* search = dynamic_cast<TQ::ISearchProvider*>(object))
        region = ISmartPtr<TQ::Graphics::IRegion>::Adopt(search->GetMatchRegion());
    } else if (auto* selection = dynamic_cast<TQ::Viewer::IToolTextSelectEx*>(object)) {
      // The selection's region is held by a counted pointer while it is cloned, and the clone is
      // what leaves this method.
      ISmartPtr<TQ::Graphics::IRegionEx> selected = selection->GetSelectionRegion();
      if (selected) region = ISmartPtr<TQ::Graphics::IRegion>::Adopt(selected->Clone(nullptr, false));
    }
    if (!region) return nullptr;
    return Graphics::WrapRegion(std::move(region));
  });
}

Platform::HString ViewerCanvas::GetSelectedText() {
  return Guarded(this, [&] {
    IRefObject* object = Canvas()->GetCurrentObject();
    // The source is found by casting, not by kind. A cast of null gives null, so with no current
    // object both casts fail and the default string is returned.
    if (auto* search = dynamic_cast<TQ::ISearchProvider*>(object)) {
      const char16_t* text = search->GetMatchText();
      return text ? Platform::HString(text) : Platform::HString();
    }
    if (auto* selection = dynamic_cast<TQ::Viewer::IToolTextSelectEx*>(object))
      return Helpers::PlatformStringFromStr(selection->GetSelectedText());
    return Platform::HString();
  });
}

int32_t ViewerCanvas::GetSelectionPage() {
  return Guarded(this, [&] {
    TQ::Viewer::IViewerCanvasEx* canvas = Canvas();
    // A search knows the page of its match, so it is asked directly; for other objects the
    // canvas's own record is used.
    if (auto* search = dynamic_cast<TQ::ISearchProvider*>(canvas->GetCurrentObject())) {
      const uint32_t page = search->GetPage();
      // Pages beyond the signed range become -1, so 4294967295 reads as no page. Signed would be
      // wrong here, as it would give 2147483647, which looks like a real index.
      return page > INT32_MAX ? -1 : static_cast<int32_t>(page);
    }
    return canvas->GetCurrentObjectPage();
  });
}

// Makes the target the canvas's current object. A null target is allowed: it skips both the
// unwrapping and the page test and sets the current object to null. For a real target the page
// must exist, and a bad one raises ErrorInvalidParam, not the ErrorOutOfRange of CheckedPage.
void ViewerCanvas::Select(Platform::IRuntimeObject* target, int32_t page) {
  Guarded(this, [&] {
    TQ::Viewer::IViewerCanvasEx* canvas = Canvas();
    IRefObject* engine = nullptr;
    if (target) {
      // Each step runs only if the ones before found nothing, and a target that none of them
      // recognises raises an error. Fields come last, after annotations.
      engine = UnwrapSearch(target);
      if (!engine) engine = Graphics::EngineRegionOf(Platform::RtCast<Graphics::Region>(target));
      if (!engine) engine = PDF::UnwrapAnnot(target);
      if (!engine) engine = UnwrapField(target);
      if (!engine) ThrowEngineError(ErrorInvalidParam);
    }
    // The engine checks pages only for what it navigates to.
    if (engine && (page < 0 || static_cast<uint32_t>(page) >= canvas->GetPageCount()))
      ThrowEngineError(ErrorInvalidParam);
    canvas->SetCurrentObject(engine, page);
  });
}

CRuntimePtr<PDF::IAnnot> ViewerCanvas::GetSelectedAnnot() {
  return Guarded(this, [&]() -> CRuntimePtr<PDF::IAnnot> {
    TQ::Viewer::IViewer* viewer = m_ref.Check();
    IRefObject* current = Canvas()->GetCurrentObject();
    // Takes its own reference to the annotation; when the current object is not one, the pointer
    // is null and the control is tried next.
    ISmartPtr<TQ::PDF::IAnnot> annot(dynamic_cast<TQ::PDF::IAnnot*>(current));
    // An in-page control stands for the annotation it edits.
    if (auto* control = dynamic_cast<TQ::Controls::IControl*>(current); !annot && control)
      annot = control->GetAnnot();
    if (!annot) return nullptr;
    ISmartPtr<TQ::Viewer::IViewableDocument> viewable = viewer->GetDocument();
    // The annotation is wrapped together with the document on display. Without a document, or with
    // one that is not a CDoc, the wrapper receives null for it.
    ISmartPtr<TQ::IBaseDocument> document =
        viewable ? ISmartPtr<TQ::IBaseDocument>::Adopt(viewable->GetDocument()) : nullptr;
    return PDF::WrapAnnot(std::move(annot), dynamic_cast<TQ::PDF::CDoc*>(document.Get()));
  });
}

CRuntimePtr<ZoomScale> ViewerCanvas::GetZoomScale() {
  return Guarded(this, [&]() -> CRuntimePtr<ZoomScale> {
    TQ::Viewer::IViewer* viewer = m_ref.Check();
    // Tested here so that the caller gets null when there is no scale. The face receives the
    // viewer and finds the scale again by itself.
    if (!Canvas()->GetZoomScale()) return nullptr;
    return Platform::NewRtObject<ZoomScale>(viewer);
  });
}

CRuntimePtr<UndoStack> ViewerCanvas::GetUndoStack() {
  return Guarded(this, [&]() -> CRuntimePtr<UndoStack> {
    TQ::Viewer::IUndoStackEx* stack = Canvas()->GetUndoStack();
    // Returning null here matters because UndoStack would accept a null stack and fail only on
    // first use.
    if (!stack) return nullptr;
    return Platform::NewRtObject<UndoStack>(stack);
  });
}

CRuntimePtr<ViewerThumbs> ViewerCanvas::GetThumbs() {
  return Guarded(this, [&]() -> CRuntimePtr<ViewerThumbs> {
    TQ::Viewer::IViewer* viewer = m_ref.Check();
    // Thumbnails are reached through the concrete canvas class, so a canvas of another class gives
    // null, just like one without thumbnails.
    auto* canvas = dynamic_cast<TQ::Viewer::CCanvas*>(Canvas());
    TQ::Viewer::CViewerThumbs* thumbs = canvas ? canvas->GetThumbs() : nullptr;
    if (!thumbs) return nullptr;
    return Platform::NewRtObject<ViewerThumbs>(viewer, thumbs);
  });
}

CRuntimePtr<Platform::IRuntimeObject> ViewerCanvas::GetDynNotes() {
  return Guarded(this, [&]() -> CRuntimePtr<Platform::IRuntimeObject> {
    TQ::Viewer::IViewer* viewer = m_ref.Check();
    auto* canvas = dynamic_cast<TQ::Viewer::CCanvas*>(Canvas());
    // The controller is fetched only to learn whether there is one; the face itself is made from
    // the viewer.
    TQ::Viewer::CControllerDynNotes* notes = canvas ? canvas->GetLiveNotes(true) : nullptr;
    if (!notes) return nullptr;
    return CRuntimePtr<Platform::IRuntimeObject>(MakeDynNotes(viewer));
  });
}

}  // namespace TQ::UWP::Viewer
