/*
 * Selects, changes and draws the content objects of one page at a time. SetEditPage loads the
 * page's content, and OnPointer then sends input through Dispatch, either to the text control or
 * shape tool by Delegate or to OnPress, OnMove and OnRelease, whose Commit writes a finished drag
 * into the objects. Drawing and input share state: DrawSelection sets the tracker's frame,
 * m_lineMode and the line grips that the next press is tested against. Each committed change drops
 * m_pageBitmap, so that DrawOnPages renders the page again. Gestures that draw new objects are
 * only reported to the host.
 */
#include "engine/viewer/tools/tool_page_content.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/content/model/object_finder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/text/rich_text.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/matrix_impl.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/undo_operation.h"
#include "engine/viewer/controls/control_rc_text.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/page_cache.h"
#include "engine/viewer/tools/annot_tool_page.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/rich_shape_tool.h"
#include "engine/viewer/tools/tool_state.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

namespace {

// The page layer of an edited page is drawn by the content renderer for the viewer.
constexpr uint32_t kEditedPageRenderFlag = 0x2000000;
// Text objects carry this bit of the caller's flags while their text is edited in place: the
// page layer leaves them out and the text control draws them.
constexpr uint16_t kTextEditedFlag = 0x04;
// Pointer flag that gives a single input the wide touch tolerance even when the touch mode is off.
constexpr uint32_t kTouchInput = 0x20000000;
constexpr int32_t kBrushLinear = 2;
constexpr int32_t kBrushRadial = 3;

// The rich shape tool of the create, path, shape and gradient modes; it takes over the input
// of those modes.
ISmartPtr<ITool> MakeRichShapeTool(PageContentEntry* entry, CTracker* tracker, CToolPageContent* owner,
                                   IViewerCanvasEx* canvas, IViewerConfig* settings, int32_t page,
                                   const tq_matrix& pageMatrix, bool create) {
  (void)settings;
  // The shape tool works on this tool's own tracker and gets a null entry when it creates a shape;
  // SelectObject hands it one later.
  return ISmartPtr<ITool>(MakeRef<CRichShapeTool>(entry, tracker,
                                                  std::make_unique<CRichShapeOwnerOf<CToolPageContent>>(owner),
                                                  canvas, page, pageMatrix, create)
                              .Get());
}
// The shape tool's cursor for a view point (0: none of its own).
uint32_t ShapeToolCursor(ITool* shapeTool, int32_t x, int32_t y) {
  auto* tool = dynamic_cast<CRichShapeTool*>(shapeTool);
  // Negative cursors become 0, which lets GetCursor go on to the tracker's cursor.
  return tool ? static_cast<uint32_t>(std::max(0, tool->GetCursorAt(x, y))) : 0;
}
// Whether a view point lies outside the object the shape tool edits.
bool ShapeToolIsOutside(ITool* shapeTool, int32_t x, int32_t y) {
  auto* tool = dynamic_cast<CRichShapeTool*>(shapeTool);
  return tool && tool->IsOutside(x, y);
}
// A new selection handed to the shape tool in the create and shape-edit modes.
void ShapeToolSetEntry(ITool* shapeTool, PageContentEntry* entry) {
  if (auto* tool = dynamic_cast<CRichShapeTool*>(shapeTool)) tool->SetEntry(entry);
}

// The in-page rich-content text control of the text-edit mode, made for the selected text
// object with the tool's tracker (the control draws its frame in the tracker's style). Presses in
// its move area drag the whole object; the tool sets that area press by press (see Delegate).
ISmartPtr<Controls::CControlRCText> MakeTextControl(PageContentEntry* entry, CTracker* tracker) {
  ISmartPtr<Controls::CControlRCText> control = MakeRef<Controls::CControlRCText>(entry);
  control->SetTracker(tracker);
  control->Editor().SetCustomFlag(true);
  control->SetVisible(true);
  return control;
}
// The text control's editor.
ITextEditorView* TextControlEditor(Controls::CControlRCText* textControl) { return textControl->GetEditor(); }
// Whether a view point lies on the text control's text.
bool TextControlHit(Controls::CControlRCText* textControl, int32_t x, int32_t y) {
  return textControl->HitTest(double(x), double(y));
}
// Whether the control's answer to an input means it took it.
bool TextControlTook(int32_t answer) {
  // Both answers mean the input was taken; callers test for the redraw answer separately to
  // refresh the overlay.
  return answer == Controls::ControlResultHandled || answer == Controls::ControlResultRedraw;
}

double Distance(const tq_point& a, const tq_point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The point is projected on the segment and the projection clamped to its ends. For the segment
// (0,0) to (10,0), the point (5,3) gives t = 0.5 and the distance 3, while (14,3) is clamped to t
// = 1 and gives 5, measured from (10,0).
double SegmentDistance(const tq_point& p, const tq_point& a, const tq_point& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  // A segment of almost no length would divide by zero below, so it counts as a point.
  if (length2 < 1e-12) return Distance(p, a);
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
  return Distance(p, {a.x + t * dx, a.y + t * dy});
}

tq_point Centre(const tq_rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Degrees in [0, 360): a turn of any size, so that a huge angle cannot leave the matrix service
// with a number its sine and cosine no longer resolve.
double NormalDegrees(double degrees) {
  // Infinity and NaN count as no turn. Otherwise -450 becomes -90 by fmod, which keeps the sign,
  // and then 270.
  if (!std::isfinite(degrees)) return 0;
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  return d;
}

tq_matrix RotationAbout(double degrees, const tq_point& centre) {
  tq_matrix m;
  m.RotateAround(NormalDegrees(degrees), centre, true);
  return m;
}

// Null for a null object and for every other kind, so callers can chain the result without testing
// the object first.
Content::IRichVectorEx* AsVector(Content::IRichObject* object) {
  return object && object->GetType() == Content::RichObjectVector
             ? dynamic_cast<Content::IRichVectorEx*>(object)
             : nullptr;
}

// A group that is not a shape gives null and is treated like any other object by the callers.
Content::IRichGroupEx* AsShapeGroup(Content::IRichObject* object) {
  if (!object || object->GetType() != Content::RichObjectGroup) return nullptr;
  auto* group = dynamic_cast<Content::IRichGroupEx*>(object);
  return group && group->IsShape() ? group : nullptr;
}

// The vector object whose fill a gradient mode edits: the object itself, or the first child of
// a shape group; null when it has no path or no fill of the brush kind.
Content::IRichVectorEx* GradientVector(Content::IRichObject* object, int32_t brushKind) {
  Content::IRichVectorEx* vector = AsVector(object);
  if (!vector) {
    Content::IRichGroupEx* group = AsShapeGroup(object);
    Content::IRichCollectionEx* children = group ? group->GetChildren() : nullptr;
    if (!children || children->GetCount() == 0) return nullptr;
    // Only the first child decides: if it is no vector, or its fill has another kind, later
    // children are not searched.
    vector = AsVector(children->GetAt(0));
  }
  if (!vector || !vector->GetPath()) return nullptr;
  Content::IBrush* fill = vector->GetFillBrush();
  return fill && fill->GetKind() == brushKind ? vector : nullptr;
}

// The frame of an object for the tracker: its bounds in the frame turned back by the angle of
// its total matrix, placed about the object's real centre, and that angle.
tq_rect UnrotatedFrame(PageContentEntry* entry, double& angle) {
  // An object 10 wide and 20 high, turned by 90 degrees with its centre at (100,50), gives the
  // angle 90 and the upright frame (95,40,10,20). The tracker draws that frame turned by the
  // angle, so it fits the object more closely than its page bounds would.
  tq_matrix total;
  entry->GetTotalMatrix(total);
  angle = NormalDegrees(Graphics::MatrixRotationAngle(total));
  // Angles next to 0 or 360 count as exactly 0, so that rounding in the matrix does not send an
  // upright object down the turned path. NormalDegrees can return 360 itself for a tiny negative
  // angle.
  if (std::fabs(angle) < 1e-9 || std::fabs(angle - 360) < 1e-9) angle = 0;
  tq_rect bounds;
  Content::IRichObject* object = entry->GetObject();
  if (!object) return tq_rect(0, 0, 0, 0);
  if (angle == 0) {
    object->GetBounds(total, bounds);
    return bounds;
  }
  const tq_matrix back = RotationAbout(-angle, {0, 0});
  object->GetBounds(total.Multiplied(back), bounds);
  // The turned-back bounds' centre, turned forward again, is where the frame belongs.
  tq_point centre = Centre(bounds);
  // The centre from before the turn is kept, as the box has to shift by the difference of the two.
  const tq_point turned = centre;
  RotationAbout(angle, {0, 0}).TransformPoint(centre);
  bounds.x += centre.x - turned.x;
  bounds.y += centre.y - turned.y;
  return bounds;
}

Content::IRichCompositeEx* AsComposite(Content::IRichObject* object) {
  if (!object || object->GetType() != Content::RichObjectComposite) return nullptr;
  return dynamic_cast<Content::IRichCompositeEx*>(object);
}

// The content a composite entry places, its box in the content's own units and the matrix from
// those units to the edited page; false when the entry places no content with a box.
bool InnerPlacement(PageContentEntry* entry, ISmartPtr<Content::IRichContentEx>& content, tq_rect& box,
                    tq_matrix& toPage) {
  // The three results may be used only when this returns true; on false some of them may already
  // have been written.
  Content::IRichCompositeEx* composite = AsComposite(entry->GetObject());
  if (!composite) return false;
  content = composite->GetPlacedContent();
  if (!content || !content->GetProvider()) return false;
  // The negated comparisons refuse NaN along with empty boxes, which SetInnerBox could not scale
  // from.
  if (!content->GetPageBox(box) || !(box.width > 0) || !(box.height > 0)) return false;
  tq_matrix placement, total;
  content->GetProviderMatrix(placement);
  entry->GetTotalMatrix(total);
  // The box is kept in the units of the content's provider, which its placement maps.
  toPage = placement.Multiplied(total);
  return true;
}

// The frame of a composite's inner content for the tracker, as UnrotatedFrame gives an object's.
std::optional<tq_rect> InnerFrame(PageContentEntry* entry, double& angle) {
  // Here the box is known, so it is mapped by the matrix itself instead of asking an object for
  // its bounds. An entry without a usable inner box gives nullopt, and SelectionFrame falls back
  // to the object's own frame.
  ISmartPtr<Content::IRichContentEx> content;
  tq_rect box;
  tq_matrix toPage;
  if (!InnerPlacement(entry, content, box, toPage)) return std::nullopt;
  angle = NormalDegrees(Graphics::MatrixRotationAngle(toPage));
  if (std::fabs(angle) < 1e-9 || std::fabs(angle - 360) < 1e-9) angle = 0;
  tq_rect bounds = box;
  if (angle == 0) {
    toPage.TransformRect(bounds);
    return bounds;
  }
  toPage.Multiplied(RotationAbout(-angle, {0, 0})).TransformRect(bounds);
  tq_point centre = Centre(bounds);
  const tq_point turned = centre;
  RotationAbout(angle, {0, 0}).TransformPoint(centre);
  bounds.x += centre.x - turned.x;
  bounds.y += centre.y - turned.y;
  return bounds;
}

// The tracker's frame of a single entry: in the inner-content mode that of a composite's inner
// content.
tq_rect SelectionFrame(PageContentEntry* entry, double& angle, bool inner) {
  if (inner) {
    if (const std::optional<tq_rect> frame = InnerFrame(entry, angle)) return *frame;
  }
  return UnrotatedFrame(entry, angle);
}

// Bounds parallel to the page axes, whatever the object's turn. They serve where the tracker shows
// no angle: several objects, shape groups and empty texts. An entry without an object gives an
// empty rectangle.
tq_rect EntryBounds(PageContentEntry* entry) {
  tq_rect bounds(0, 0, 0, 0);
  Content::IRichObject* object = entry->GetObject();
  if (!object) return bounds;
  tq_matrix total;
  entry->GetTotalMatrix(total);
  object->GetBounds(total, bounds);
  return bounds;
}

// The two ends of a straight line in its own coordinates.
bool LineEnds(Content::IRichObject* object, tq_point& start, tq_point& end) {
  // IsStraightLine has established that the vector, its path, the one figure and the one segment
  // exist, so the calls below need no null tests of their own.
  if (!IsStraightLine(object)) return false;
  Content::IFigure* figure = AsVector(object)->GetPath()->GetFigure(0);
  figure->GetStartPoint(start);
  auto* line = dynamic_cast<Content::ILine*>(figure->GetSegment(0));
  if (!line) return false;
  line->GetPoints(end);
  return true;
}

}  // namespace

// An object that does not offer the extended interface has no lock to ask for and counts as
// editable.
bool IsEntryEditable(PageContentEntry* entry) {
  if (!entry || !entry->IsValid()) return false;
  Content::IRichObject* object = entry->GetObject();
  Content::IRichObjectEx* ex = Content::ToRichObjectEx(object);
  return object && (!ex || !ex->IsLocked());
}

// Exactly one figure with exactly one segment, and that one a line. A path with two separate lines
// or a bent line of two segments is handled by its frame like other objects, not by grips at its
// ends.
bool IsStraightLine(Content::IRichObject* object) {
  Content::IRichVectorEx* vector = AsVector(object);
  Content::IPath* path = vector ? vector->GetPath() : nullptr;
  if (!path || path->GetFigureCount() != 1) return false;
  Content::IFigure* figure = path->GetFigure(0);
  if (!figure || figure->GetSegmentCount() != 1) return false;
  Content::ISegment* segment = figure->GetSegment(0);
  return segment && dynamic_cast<Content::ILine*>(segment) != nullptr;
}

bool CToolPageContent::BitmapFitsBudget(double width, double height, uint32_t cacheMiB) {
  // The limit of 1e9 per side keeps the product of at most 4e18 bytes within 64 bits. At 4 bytes a
  // pixel, 1000 by 1500 needs 6,000,000 bytes: it fits 6 MiB (6,291,456) but not 5 MiB
  // (5,242,880). A cache size of 0 refuses every bitmap, and the page is then drawn straight into
  // the layer.
  if (!(width > 0) || !(height > 0) || width > 1e9 || height > 1e9) return false;
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  return bytes < uint64_t(cacheMiB) * (uint64_t(1) << 20);
}

CToolPageContent::CToolPageContent(IViewerCanvasEx* canvas, IViewerConfig* settings,
                                   IViewerDocController* controller)
    : CToolState(canvas, settings, tool_mode_page_content), m_tracker(true, 7) {
  m_tracker.LimitSubRects();
  m_tolerance = ComputeTolerance(0);
  m_tracker.SetTolerance(m_tolerance);
  m_controller = controller;
  // Without a controller there is no provider either, and SetEditPage does nothing.
  if (controller) m_provider = ISmartPtr<IDocumentProvider>(controller->GetDocumentProvider());
}

// The order matters. LeaveEditing takes the edited text from the selection, so it runs before that
// is emptied, and SetEditPage(-1) gives the page back to the provider, so it runs before
// m_provider is released; without a provider it would return at once.
CToolPageContent::~CToolPageContent() {
  if (IsUndoEnabled()) m_canvas->GetUndoStack()->SetRecording(UndoRecordRichContent, false);
  LeaveEditing();
  SetEditPage(-1);
  m_strokes.clear();
  m_refreshTimer.Reset();
  m_pageBitmap.Reset();
  m_selection.clear();
  m_content.Reset();
  m_provider.Reset();
}

void CToolPageContent::Redraw(uint32_t code) { m_canvas->SendCode(code); }

// A touch tolerance is 6 pixels at 96 dpi and grows with the display: at 144 dpi it is 6 * 144 /
// 96 = 9. Other input has 3 pixels at any resolution.
double CToolPageContent::ComputeTolerance(uint32_t flags) const {
  const bool touch = m_settings->GetTouchMode() || (flags & kTouchInput) != 0;
  return touch ? 6.0 * m_settings->GetResolution() / 96.0 : 3.0;
}

void CToolPageContent::Attach(IAutoScroller* scroller, IViewer* viewer) {
  CToolState::Attach(scroller, viewer);
}

void CToolPageContent::SetAutoScroll(bool on) {
  m_autoScroll = on;
  // A running shape tool has its own link to the scroller, so it must be told of the change; null
  // takes the scroller away from it.
  if (m_shapeTool) m_shapeTool->Attach(on ? m_scroller : nullptr, m_viewer);
}

void CToolPageContent::Reset() {
  if (m_scroller) m_scroller->Stop();
  LeaveEditing();
  SetEditPage(-1);
  // SetEditPage clears the selection only when a page was open, so this covers the other case. It
  // does nothing when the selection is already empty.
  ClearSelection(false);
  m_refreshTimer.Reset();
  m_pageBitmap.Reset();
  Redraw(kPageContentRedrawOverlay);
}

void CToolPageContent::SetController(IViewerDocController* controller) {
  // Runs while the old controller and provider are still set, because the open page must be given
  // back to the provider that has it marked as edited.
  Reset();
  m_controller = controller;
  m_provider = controller ? ISmartPtr<IDocumentProvider>(controller->GetDocumentProvider()) : nullptr;
}

uint32_t CToolPageContent::GetCursor(int32_t x, int32_t y) {
  // The order follows that of a press: the grips and body of a straight line come before the
  // tracker. For a line the tracker's frame is not drawn, so its cursor alone would not show that
  // the ends can be dragged.
  if (m_lineMode) {
    const tq_point p{double(x), double(y)};
    if (m_lineBoxes[0].Contains(p) || m_lineBoxes[1].Contains(p)) return tracker_cursor_move;
    if (SegmentDistance(p, Centre(m_lineBoxes[0]), Centre(m_lineBoxes[1])) <= m_tracker.HitMargin())
      return tracker_cursor_move;
  }
  if (m_shapeTool)
    if (const uint32_t cursor = ShapeToolCursor(m_shapeTool.Get(), x, y)) return cursor;
  return static_cast<uint32_t>(m_tracker.GetCursor(x, y));
}

ISmartPtr<Content::IRichContent> CToolPageContent::GetPageContent() {
  return ISmartPtr<Content::IRichContent>(m_content.Get());
}

ITextEditorView* CToolPageContent::GetTextEditor() {
  return m_mode == pcm_text_edit && m_textControl ? TextControlEditor(m_textControl.Get()) : nullptr;
}

void CToolPageContent::SetMultiSelect(bool on) {
  m_multiSelect = on;
  // Whichever way the mode switches, the selection shrinks to the object selected last, so single
  // selection never starts with several. If anything was selected, this also ends editing and
  // returns to pcm_select.
  ClearSelection(true);
}

bool CToolPageContent::IsUndoEnabled() {
  IUndoStackEx* stack = m_canvas->GetUndoStack();
  return stack && stack->IsRecording(UndoRecordRichContent);
}

void CToolPageContent::SetUndoEnabled(bool on) {
  IUndoStackEx* stack = m_canvas->GetUndoStack();
  if (!stack) return;
  stack->SetRecording(UndoRecordRichContent, on);
}

ISmartPtr<IUndoTransaction> CToolPageContent::BeginEditStep() {
  // The edits of one gesture (both ends of a line, every object of a selection) are one step.
  IUndoStackEx* stack = m_canvas->GetUndoStack();
  // Null while recording is off; the caller's edits are then made without a step around them.
  return stack && stack->IsRecording(UndoRecordRichContent) ? stack->BeginTransaction() : nullptr;
}

void CToolPageContent::Refresh(uint32_t flags) {
  // Bit 0x01 says that the content changed: the page bitmap is dropped and the pages are drawn
  // again. Without it only the overlay is redrawn.
  if (flags & 0x01) {
    DropPageBitmap();
    Redraw(kPageContentRedrawPages);
  } else {
    Redraw(kPageContentRedrawOverlay);
  }
}

ISmartPtr<PageContentEntry> CToolPageContent::GetSelected(uint32_t index) {
  if (index >= m_selection.size()) ThrowEngineError(ErrorOutOfRange);
  return m_selection[index];
}

// Closes the open page if another is asked for, then opens the new one; -1 only closes. Asking for
// the page that is already open changes nothing but still requests a redraw. Afterwards m_page is
// the requested page or, when its content could not be had, -1, so callers compare m_page with the
// page they wanted.
void CToolPageContent::SetEditPage(int32_t page) {
  if (!m_provider) return;
  const int32_t before = m_page;
  bool cleared = false;
  if (m_content && page != m_page) {
    // The selected entries belong to the content released below, so they go first, while m_content
    // and m_page still describe the old page.
    ClearSelection(false);
    if (IPageCache* cache = m_canvas->GetPageCache(); cache && m_page >= 0) cache->Remove(m_page);
    Redraw(kPageContentRedrawPages);
    cleared = true;
    m_pageBitmap.Reset();
    // The stack forgets the steps that refer to the content it no longer reaches.
    m_content->SetUndoStack(nullptr);
    m_content.Reset();
    m_provider->SetEditedPage(false, m_page);
    m_page = -1;
  }
  if (page != -1 && !m_content && m_controller) {
    tq_matrix matrix;
    tq_rect pageBox(0, 0, 0, 0), contentBox(0, 0, 0, 0);
    ISmartPtr<Content::IRichContent> content;
    try {
      content = m_controller->GetPageContent(uint32_t(page), m_contentFlags, matrix, pageBox, contentBox);
    } catch (const CException& error) {
      // A page whose content cannot be read stays unedited; the tool only changes pages.
      LogToolError("Page-content tool cannot open page", error);
    }
    // Content that is not of the extended kind leaves m_content null and m_page at -1, just like a
    // page that could not be read.
    auto* rich = dynamic_cast<Content::IRichContentEx*>(content.Get());
    if (rich) {
      m_content = ISmartPtr<Content::IRichContentEx>(rich);
      m_pageMatrix = matrix;
      m_pageBox = pageBox;
      m_contentBox = contentBox;
      m_page = page;
      m_provider->SetEditedPage(true, page);
      m_content->SetUndoStack(m_canvas->GetUndoStack());
    }
  }
  // When a page was closed above, the redraw has already been requested.
  if (!cleared) Redraw(kPageContentRedrawPages);
  // Reported last, so that a host reacting to it finds the page, content and matrices complete.
  if (m_page != before) ReportState(pcs_page_changed);
}

// The edit modes need exactly one selected object of the fitting kind, the drawing modes an empty
// selection. A request that does not fit throws before anything is changed, so the old mode and
// its controls stay in place.
void CToolPageContent::SetMode(uint32_t mode) {
  const size_t count = m_selection.size();
  Content::IRichObject* object = count == 1 ? m_selection[0]->GetObject() : nullptr;
  const int32_t kind = object ? object->GetType() : -1;
  bool ok = true;
  switch (mode) {
    case pcm_text_edit:
      ok = kind == Content::RichObjectText;
      break;
    case pcm_path_edit:
      ok = kind == Content::RichObjectVector && AsVector(object) && AsVector(object)->GetPath();
      break;
    case pcm_shape_edit:
      ok = AsShapeGroup(object) != nullptr;
      break;
    case pcm_select_inner:
      ok = kind == Content::RichObjectComposite;
      break;
    case pcm_linear_gradient:
    case pcm_radial_gradient:
      ok = GradientVector(object, mode == pcm_linear_gradient ? kBrushLinear : kBrushRadial) != nullptr;
      break;
    case pcm_rect:
    case pcm_tracker_rect:
    case pcm_line:
    case pcm_ellipse:
    case pcm_shape_create:
    case pcm_polyline:
    case pcm_freehand:
      ok = count == 0;
      break;
    default:
      break;
  }
  if (!ok) ThrowEngineError(ErrorInvalidUse);
  // A drag still running is ended by a release of its own; otherwise the tracker would carry it
  // into the new mode.
  if (m_tracker.IsDragging()) m_tracker.OnPointer(0, 0, kTrackerRelease);
  m_strokes.clear();
  m_drag = false;
  const bool changed = mode != m_mode;
  m_mode = mode;
  // Runs also when the mode stays the same, so a repeated call rebuilds the text control or shape
  // tool for the present selection.
  EnterMode();
  if (changed) Redraw(kPageContentRedrawOverlay);
}

// Ends text or shape editing and can be called when neither is active. The edited text is taken as
// the last selected entry, so ClearSelection and the destructor call this before they empty the
// selection. Without clearing the flag the page layer would go on leaving the text out.
void CToolPageContent::LeaveEditing() {
  if (m_textControl) {
    if (!m_selection.empty())
      if (Content::IRichObject* text = m_selection.back()->GetObject())
        text->SetFlags(uint16_t(text->GetFlags() & ~kTextEditedFlag));
    m_textControl->SetActive(false, m_canvas->GetEventSink());
    // Released before the report: should the host switch the mode in answer to it, the nested call
    // finds no control and does not end the editing twice.
    m_textControl.Reset();
    ReportState(pcs_text_edit_ends);
    m_pageBitmap.Reset();
    Redraw(kPageContentRedrawPages);
  }
  m_shapeTool.Reset();
  m_tracker.SetEditing(false);
}

// Builds the helpers of m_mode from scratch, after those of the previous mode are gone. SetMode
// has checked that the selection fits, but the cases test it again before they index into it.
void CToolPageContent::EnterMode() {
  LeaveEditing();
  const bool single = m_selection.size() == 1;
  switch (m_mode) {
    case pcm_text_edit:
      if (single && m_selection[0]->GetObject() &&
          m_selection[0]->GetObject()->GetType() == Content::RichObjectText) {
        m_textControl = MakeTextControl(m_selection[0].Get(), &m_tracker);
        if (m_textControl) {
          ReportState(pcs_text_edit_begins);
          m_textControl->SetActive(true, m_canvas->GetEventSink());
          Content::IRichObject* text = m_selection[0]->GetObject();
          text->SetFlags(uint16_t(text->GetFlags() | kTextEditedFlag));
          // The bitmap still shows the text that the control now draws, so it has to be rendered
          // without it.
          m_pageBitmap.Reset();
          Redraw(kPageContentRedrawPages);
        }
      }
      break;
    // Starts without an entry; the shape arrives through SelectObject, which passes it on to the
    // shape tool.
    case pcm_shape_create:
      m_shapeTool =
          MakeRichShapeTool(nullptr, &m_tracker, this, m_canvas, m_settings, m_page, m_pageMatrix, true);
      break;
    case pcm_path_edit:
    case pcm_shape_edit:
    case pcm_linear_gradient:
    case pcm_radial_gradient:
      if (single)
        m_shapeTool = MakeRichShapeTool(m_selection[0].Get(), &m_tracker, this, m_canvas, m_settings, m_page,
                                        m_pageMatrix, false);
      break;
    case pcm_polyline:
      // A polyline is one stroke that gains a point at each release, so it exists from the start.
      // In the freehand mode every press adds a stroke, so there only space is reserved.
      m_strokes.emplace_back();
      m_strokes.back().reserve(32);
      break;
    case pcm_freehand:
      m_strokes.reserve(32);
      break;
    default:
      break;
  }
  if (m_shapeTool) m_shapeTool->Attach(m_autoScroll ? m_scroller : nullptr, m_viewer);
  // While a text control or shape tool exists, the tracker is in its editing state; LeaveEditing
  // takes that back.
  m_tracker.SetEditing(m_shapeTool || m_textControl);
}

void CToolPageContent::SetFocused(bool active) {
  // Does nothing when the control already has the wanted state, which saves a needless redraw.
  if (m_mode == pcm_text_edit && m_textControl && m_textControl->IsActive() != active) {
    m_textControl->SetActive(active, m_canvas->GetEventSink());
    Redraw(kPageContentRedrawOverlay);
  }
}

bool CToolPageContent::OnKey(uint32_t key, uint32_t flags) {
  // Keys matter only to the text control; without one they are left to the caller.
  if (!m_textControl) return false;
  ISmartPtr<ITool> self(this);
  const int32_t answer = m_textControl->OnKey(key, flags);
  if (answer == Controls::ControlResultRedraw) Redraw(kPageContentRedrawOverlay);
  return TextControlTook(answer);
}

// --- Selection ---

int32_t CToolPageContent::IndexOf(PageContentEntry* entry) const {
  // The finder can return a new entry for an object that is already selected, so entries are
  // compared by the object they stand for and not only by address.
  for (size_t i = 0; i < m_selection.size(); ++i)
    if (m_selection[i].Get() == entry || m_selection[i]->IsSameObject(entry)) return int32_t(i);
  return -1;
}

bool CToolPageContent::BelongsToContent(PageContentEntry* entry) const {
  if (!m_content) return false;
  // Entries of another page, or of content that was loaded before the page was opened again, are
  // refused by this test.
  ISmartPtr<Content::IRichContentEx> outer = entry->GetOuterContent();
  return outer.Get() == m_content.Get();
}

// Adds an entry, removes it or moves it to the end of the selection, where the last one has a
// special role. Every path reports pcs_selection_changed only if the selection really changed.
// Deselecting an entry that is not selected is no error and does nothing.
void CToolPageContent::SelectObject(PageContentEntry* entry, bool select, bool makeLast) {
  if (!entry) ThrowEngineError(ErrorInvalidParam);
  if (!BelongsToContent(entry)) ThrowEngineError(ErrorInvalidUse);
  Content::IRichObject* object = entry->GetObject();
  if (select) {
    if (!IsEntryEditable(entry)) ThrowEngineError(ErrorInvalidUse);
    if (!object || object->GetType() == Content::RichObjectBase) ThrowEngineError(ErrorInvalidUse);
  }
  // In the two stroke modes a vector object passed in receives the strokes collected so far,
  // whether or not its selection then changes.
  if ((m_mode == pcm_polyline || m_mode == pcm_freehand) && AsVector(object)) AddStrokes(entry);
  if (m_mode == pcm_shape_create || m_mode == pcm_shape_edit) {
    if (!IsEntryEditable(entry)) ThrowEngineError(ErrorInvalidParam);
    if (!AsShapeGroup(object)) ThrowEngineError(ErrorInvalidUse);
    // The same shape handed in again is not reported as a new selection, but the shape tool still
    // gets the entry.
    if (!(m_selection.size() == 1 && m_selection[0]->IsSameObject(entry))) {
      m_selection.clear();
      m_selection.emplace_back(entry);
      ReportState(pcs_selection_changed);
    }
    if (m_shapeTool) ShapeToolSetEntry(m_shapeTool.Get(), entry);
    return;
  }
  const int32_t at = IndexOf(entry);
  if (at >= 0) {
    if (!select) {
      if (m_selection.size() < 2) {
        m_selection.clear();
      } else {
        m_selection.erase(m_selection.begin() + at);
      }
      ReportState(pcs_selection_changed);
    } else if (makeLast && m_selection.size() >= 2 && size_t(at) + 1 != m_selection.size()) {
      // Moves the entry to the end and keeps the order of the rest: making A last in A, B, C gives
      // B, C, A.
      std::rotate(m_selection.begin() + at, m_selection.begin() + at + 1, m_selection.end());
      ReportState(pcs_selection_changed);
    }
    return;
  }
  if (!select) return;
  if (!m_multiSelect) m_selection.clear();
  // An object and a container around it are never selected together. CommitTracker transforms each
  // entry, so the inner object would otherwise be moved twice by one drag.
  m_selection.erase(std::remove_if(m_selection.begin(), m_selection.end(),
                                   [&](const ISmartPtr<PageContentEntry>& e) {
                                     return e->Contains(entry) || entry->Contains(e.Get());
                                   }),
                    m_selection.end());
  m_selection.emplace_back(entry);
  ReportState(pcs_selection_changed);
}

// True when something was selected, even if keepLast left the single entry as it was; in that case
// no selection change is reported. The mode goes back to pcm_select first, since the edit modes
// depend on the selection.
bool CToolPageContent::ClearSelection(bool keepLast) {
  if (m_selection.empty()) return false;
  if (m_mode != pcm_select) {
    m_mode = pcm_select;
    ReportState(pcs_mode_reset);
  }
  LeaveEditing();
  if (keepLast && m_selection.size() == 1) return true;
  if (keepLast) {
    // Keeps only the last entry, the one selected most recently or moved there by SelectObject.
    m_selection.erase(m_selection.begin(), m_selection.end() - 1);
  } else {
    m_selection.clear();
  }
  ReportState(pcs_selection_changed);
  return true;
}

// The plain pointers are valid only as long as m_selection holds the entries, so the list is used
// at once and not stored. Entries whose object was locked or became invalid after the selection
// are left out.
std::vector<PageContentEntry*> CToolPageContent::EditableSelection() const {
  std::vector<PageContentEntry*> list;
  for (const ISmartPtr<PageContentEntry>& entry : m_selection) {
    Content::IRichObject* object = entry->GetObject();
    if (IsEntryEditable(entry.Get()) && object && object->GetType() != Content::RichObjectBase)
      list.push_back(entry.Get());
  }
  return list;
}

uint32_t CToolPageContent::PickFlags() const {
  // For composites and groups alike an option decides whether they are found as a whole or only
  // when they are empty, which leaves their members to be found instead.
  return Content::FindOpenOutlines | Content::FindReverse |
         ((m_options & pco_composite_after_members) ? Content::FindCompositeIfEmpty
                                                    : Content::FindCompositeWhole) |
         ((m_options & pco_group_after_members) ? Content::FindGroupIfEmpty : Content::FindGroupWhole);
}

uint32_t CToolPageContent::RectFlags() const {
  // The search is reversed only in single selection, where FindIn stops at its first hit; with
  // multiple selection all hits are taken in the plain order.
  return ((m_options & pco_composite_after_members) ? Content::FindCompositeIfEmpty
                                                    : Content::FindCompositeWhole) |
         ((m_options & pco_group_after_members) ? Content::FindGroupIfEmpty : Content::FindGroupWhole) |
         ((m_options & pco_rect_inside) ? uint32_t(Content::FindInside) : 0u) |
         (m_multiSelect ? 0u : uint32_t(Content::FindReverse));
}

ISmartPtr<PageContentEntry> CToolPageContent::FindAt(const tq_point& point) {
  // Null without an open page or a finder, which ClickSelect treats like a click on empty ground.
  if (!m_content) return nullptr;
  ISmartPtr<IRefObject> made = m_content->CreateObjectFinder();
  auto* finder = dynamic_cast<Content::IObjectFinder*>(made.Get());
  if (!finder) return nullptr;
  tq_point at = point;
  if (m_contentBox.width > 1) at = {at.x - m_contentBox.x, at.y - m_contentBox.y};
  // The pick tolerance is the tracker's, in view pixels, taken to page units.
  const double scale = PageToView().GetMaxScale();
  // At a scale of 2 view pixels per page unit, a margin of 3 pixels becomes 1.5 units, so objects
  // are equally easy to hit at every zoom. A scale near zero is not divided by.
  finder->SetTolerance(scale > 1e-9 ? m_tracker.HitMargin() / scale : m_tracker.HitMargin());
  finder->SetPoint(at, PickFlags());
  return finder->FindNext();
}

std::vector<ISmartPtr<PageContentEntry>> CToolPageContent::FindIn(const tq_rect& rect) {
  std::vector<ISmartPtr<PageContentEntry>> found;
  if (!m_content) return found;
  ISmartPtr<IRefObject> made = m_content->CreateObjectFinder();
  auto* finder = dynamic_cast<Content::IObjectFinder*>(made.Get());
  if (!finder) return found;
  tq_rect area = rect;
  // A band drawn upwards or to the left is brought to positive sides before the search.
  area.Normalize();
  if (m_contentBox.width > 1) area.Offset(-m_contentBox.x, -m_contentBox.y);
  finder->SetRect(area, RectFlags());
  while (ISmartPtr<PageContentEntry> entry = finder->FindNext()) {
    found.push_back(entry);
    if (!m_multiSelect) break;
  }
  return found;
}

// --- Geometry ---

tq_matrix CToolPageContent::PageToView() const {
  // The content box's offset is in page units, so it is applied before the step from page to view.
  // RenderContent puts its steps in the same order; frames and grips would drift away from the
  // drawn objects if one of them changed alone.
  tq_matrix matrix = AnnotToolPageToView(m_canvas, m_page);
  if (m_contentBox.width > 1) {
    tq_matrix offset = tq_matrix::MakeTranslate(m_contentBox.x, m_contentBox.y);
    matrix = offset.Multiplied(matrix);
  }
  return matrix;
}

// The inverse of PageToView. If the matrix cannot be inverted, the view point comes back
// unchanged.
tq_point CToolPageContent::ViewToPagePoint(int32_t x, int32_t y) const {
  tq_matrix inverse;
  tq_point p{double(x), double(y)};
  if (PageToView().GetInverse(inverse)) inverse.TransformPoint(p);
  return p;
}

// Also stores the position that an exit during a drag falls back to. On the edited page the point
// is in the coordinates of PageToView; on other pages it stays as AnnotToolPageAt gave it.
int32_t CToolPageContent::PageAt(int32_t x, int32_t y, tq_point& point) {
  m_lastX = x;
  m_lastY = y;
  point = {0, 0};
  const int32_t page = AnnotToolPageAt(m_canvas, x, y, point);
  if (page >= 0 && page == m_page) point = ViewToPagePoint(x, y);
  return page;
}

// --- Pointer input ---

bool CToolPageContent::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (m_suspended) return false;
  // Reports made during the input may lead the host to release the tool; this reference holds it
  // until the call is over.
  ISmartPtr<ITool> self(this);
  // A Control state set on the tool counts for the input as if the key were held.
  if (m_ctrl) flags |= PointerControl;
  return Dispatch(x, y, flags);
}

// Modes with a helper of their own hand all input to Delegate; the text mode does so only while
// its control exists. Everything else is split by the action bits into press, move and release.
bool CToolPageContent::Dispatch(int32_t x, int32_t y, uint32_t flags) {
  if ((m_mode == pcm_text_edit && m_textControl) || m_mode == pcm_shape_create || m_mode == pcm_path_edit ||
      m_mode == pcm_shape_edit || m_mode == pcm_linear_gradient || m_mode == pcm_radial_gradient)
    return Delegate(x, y, flags);
  switch (flags & PointerActionMask) {
    case PointerPress:
      return OnPress(x, y, flags);
    case PointerRelease:
      return OnRelease(x, y, flags);
    case 0x30000: {
      if (m_mode != pcm_select) return false;
      tq_point point;
      if (PageAt(x, y, point) >= 0) {
        // The point is stored before the report, so that the host finds it as the current one.
        // Only the plain selection mode reports double taps.
        m_start = m_current = point;
        ReportState(pcs_double_tap);
      }
      return false;
    }
    case 0x70000:
    case 0x80000:
      // These actions update a running drag like a move, but the answer false leaves them to the
      // caller.
      OnMove(x, y, flags);
      return false;
    case PointerMove:
      return OnMove(x, y, flags);
    case PointerExit:
      // A drag that leaves the view is finished at the last stored position, with the action bits
      // changed to a release.
      if (m_drag) return OnRelease(m_lastX, m_lastY, (flags & ~PointerActionMask) | PointerRelease);
      return false;
    default:
      return false;
  }
}

bool CToolPageContent::TrackerInput(int32_t x, int32_t y, uint32_t flags) {
  // During a selection band, Control means toggling and is read by CommitBand, so the tracker does
  // not see it in presses and moves. Only the rectangle drawn by pcm_tracker_rect may use it for
  // its shape.
  if (m_tracker.IsCreating() && m_mode != pcm_tracker_rect) flags &= ~uint32_t(PointerControl);
  switch (m_tracker.OnPointer(x, y, flags)) {
    case 1:
      return true;
    case 2:
      Redraw(kPageContentRedrawOverlay);
      return true;
    default:
      return false;
  }
}

bool CToolPageContent::OnPress(int32_t x, int32_t y, uint32_t flags) {
  m_tolerance = ComputeTolerance(flags);
  m_tracker.SetTolerance(m_tolerance);
  tq_point point;
  const int32_t page = PageAt(x, y, point);
  m_start = m_current = point;
  // Tested against the frame as it was last drawn, and kept for the whole gesture: OnRelease and
  // Commit use it to tell a drag of the frame from a band or a click.
  m_pressHit = m_tracker.HitTest(x, y);
  // A press on the frame starts dragging it in any mode handled here, before the page under the
  // pointer is looked at, as grips can reach beyond the page.
  if (m_page >= 0 && m_pressHit) {
    m_drag = true;
    m_tracker.SetCreating(false);
    m_tracker.SetModifiersEnabled(true);
    return TrackerInput(x, y, flags);
  }
  if (page < 0) return false;
  m_moved = false;
  switch (m_mode) {
    case pcm_select:
    case pcm_select_inner:
      return SelectPress(x, y, flags, page);
    case pcm_rect:
    case pcm_tracker_rect:
    case pcm_line:
    case pcm_ellipse:
      if ((m_options & pco_press_changes_page) && page != m_page) SetEditPage(page);
      if (page != m_page) return false;
      // The point is taken again because the page may just have been opened, and PageAt measured
      // it while another page was the edited one.
      m_start = m_current = ViewToPagePoint(x, y);
      // The host can refuse the gesture by answering true; m_drag then stays false and the later
      // moves and release do nothing.
      if (ReportState(pcs_gesture_begins)) return false;
      m_drag = true;
      if (m_mode == pcm_tracker_rect) {
        m_tracker.SetMatrix(PageToView());
        m_tracker.SetCreating(true);
        m_tracker.SetModifiersEnabled(true);
        return TrackerInput(x, y, flags);
      }
      return true;
    case pcm_polyline:
    case pcm_freehand:
      // The stroke modes change to the pressed page without asking pco_press_changes_page. If that
      // page cannot be opened, no stroke begins.
      if (page != m_page) SetEditPage(page);
      if (page != m_page) return false;
      if (m_mode == pcm_freehand) {
        const tq_point at = ViewToPagePoint(x, y);
        // The begin is reported for the first stroke only; later ones belong to the same gesture.
        // A polyline reports it in OnRelease, where its points are added.
        if (m_strokes.empty()) ReportState(pcs_gesture_begins);
        m_strokes.push_back({at});
      }
      m_drag = true;
      return false;
    default:
      return false;
  }
}

bool CToolPageContent::SelectPress(int32_t x, int32_t y, uint32_t flags, int32_t page) {
  // With no options set, the press is taken but neither selects nor drags anything.
  if (m_options == 0) return true;
  if (m_lineMode) {
    const tq_point p{double(x), double(y)};
    int32_t handle = -1;
    // The end point is tested before the start point, so it is the one dragged when the grips of a
    // short line overlap.
    if (m_lineBoxes[1].Contains(p)) {
      handle = 1;
    } else if (m_lineBoxes[0].Contains(p)) {
      handle = 0;
    }
    // The body counts only when neither grip was hit. It is the segment between the centres of the
    // grips, widened by the hit margin.
    const bool body = handle < 0 && SegmentDistance(p, Centre(m_lineBoxes[0]), Centre(m_lineBoxes[1])) <=
                                        m_tracker.HitMargin();
    if (handle >= 0 || body) {
      m_lineHandle = handle;
      m_lineBody = body;
      m_drag = true;
      return true;
    }
  }
  // A press on another page only opens that page; selecting there takes another press.
  if ((m_options & pco_press_changes_page) && page != m_page) {
    SetEditPage(page);
    return true;
  }
  if ((m_options & pco_pointer_select) && m_content) {
    if (page != m_page) return false;
    if (m_options & pco_band_and_drag) {
      m_tracker.SetMatrix(PageToView());
      m_tracker.SetAngle(m_selectionAngle);
      // A press beside the frame draws a band, one on it drags the selection. Modifier keys act on
      // the tracker only in the second case, as a band uses Control for toggling.
      const bool creating = m_tracker.HitTest(x, y) == 0;
      m_tracker.SetCreating(creating);
      m_tracker.SetModifiersEnabled(!creating);
      m_drag = true;
      return TrackerInput(x, y, flags);
    }
    // Without bands the press still starts a gesture, so that OnRelease reaches Commit, which
    // selects by click.
    m_drag = true;
  }
  return true;
}

bool CToolPageContent::OnMove(int32_t x, int32_t y, uint32_t flags) {
  if (!m_drag) {
    if (m_tracker.IsDragging()) return TrackerInput(x, y, flags);
    return false;
  }
  // A polyline takes its points from releases, so moves between them are accepted and ignored.
  if (m_mode == pcm_polyline) return true;
  if (m_mode == pcm_freehand) {
    if (m_strokes.empty()) m_strokes.emplace_back();
    m_strokes.back().push_back(ViewToPagePoint(x, y));
    Redraw(kPageContentRedrawOverlay);
    return true;
  }
  m_lastX = x;
  m_lastY = y;
  if (m_page >= 0) {
    // With auto-scroll on, the scroller is asked at each move. Without it, a move outside the view
    // is taken but changes nothing, so the drag waits at its last point inside.
    if (m_autoScroll && m_scroller) {
      m_scroller->CheckAutoScroll(m_page, x, y, flags);
    } else if (m_viewer && (x < 0 || y < 0 || int64_t{x} > int64_t{m_viewer->GetViewWidth()} ||
                            int64_t{y} > int64_t{m_viewer->GetViewHeight()})) {
      return true;
    }
  }
  m_current = ViewToPagePoint(x, y);
  if (m_lineMode && m_lineHandle >= 0 && (flags & PointerControl) && m_selection.size() == 1) {
    // The other end stays; the dragged one turns to the nearest multiple of 45 degrees.
    tq_point a, b;
    Content::IRichObject* object = m_selection.back()->GetObject();
    if (LineEnds(object, a, b)) {
      tq_matrix total;
      m_selection.back()->GetTotalMatrix(total);
      tq_point fixed = m_lineHandle == 0 ? b : a;
      total.TransformPoint(fixed);
      const double dx = m_current.x - fixed.x, dy = m_current.y - fixed.y;
      const double angle = std::atan2(dy, dx);
      const double step = M_PI / 4;
      // Rounds to the nearest step. From the fixed end, an offset of (10,8) lies at 38.7 degrees
      // and snaps to 45; its projection on that direction is 12.73 long, so the end lands at
      // offset (9,9). As m_current is replaced, the preview and CommitLine both use the snapped
      // point.
      const double snapped = std::floor((angle + step / 2) / step) * step;
      const double ux = std::cos(snapped), uy = std::sin(snapped);
      const double along = dx * ux + dy * uy;
      m_current = {fixed.x + along * ux, fixed.y + along * uy};
    }
  }
  // Once the pointer is more than one page unit from the press on either axis, the gesture stays a
  // drag, even if it returns. Anything less is treated as a click on release.
  if (!m_moved) m_moved = std::fabs(m_current.x - m_start.x) > 1 || std::fabs(m_current.y - m_start.y) > 1;
  if (m_tracker.IsDragging()) return TrackerInput(x, y, flags);
  if (m_lineMode && m_lineHandle < 0 && !m_lineBody && m_mode != pcm_line && m_mode != pcm_ellipse)
    return false;
  Redraw(kPageContentRedrawOverlay);
  return true;
}

bool CToolPageContent::OnRelease(int32_t x, int32_t y, uint32_t flags) {
  if (m_scroller) m_scroller->Stop();
  if (m_drag) {
    const uint32_t release = (flags & ~PointerActionMask) | PointerRelease;
    // Relies on the order of the mode values: between pcm_rect and pcm_ellipse there may lie only
    // modes that draw an object by press and drag.
    const bool gesture = m_mode >= pcm_rect && m_mode <= pcm_ellipse;
    if (gesture && !m_pressHit) {
      if (m_tracker.IsDragging()) TrackerInput(x, y, release);
      // The tool makes no object itself for these gestures; it only reports that one is complete.
      // A press that hit the frame of a selection goes to Commit instead, although the mode is the
      // same.
      ReportState(pcs_gesture_done);
      Redraw(kPageContentRedrawOverlay);
    } else if (m_mode == pcm_select || m_mode == pcm_select_inner || gesture) {
      Commit(x, y, release);
    } else if (m_mode == pcm_polyline || m_mode == pcm_freehand) {
      if (m_strokes.empty()) m_strokes.emplace_back();
      // Reported before the first point is added, so the host can prepare for the polyline.
      if (m_mode == pcm_polyline && m_strokes.back().empty()) ReportState(pcs_gesture_begins);
      m_strokes.back().push_back(ViewToPagePoint(x, y));
      // A polyline with one point shows no line yet, so it needs no redraw.
      if (m_mode == pcm_freehand || m_strokes.back().size() >= 2) Redraw(kPageContentRedrawOverlay);
    }
  }
  // Cleared after every release, also one without a drag, so that no part of a gesture reaches the
  // next press.
  m_tracker.SetCreating(false);
  m_lineHandle = -1;
  m_moved = false;
  m_drag = false;
  m_lineBody = false;
  return false;
}

bool CToolPageContent::Delegate(int32_t x, int32_t y, uint32_t flags) {
  // Taken before flags can be rewritten: an exit turned into a release below still counts as an
  // exit further down and so does not report the end of editing.
  const uint32_t action = flags & PointerActionMask;
  if (m_textControl) {
    if (action == PointerExit) {
      // Leaving the view mid-drag puts the object down where the pointer was last seen.
      if (!m_textControl->IsMoving()) return false;
      x = m_lastX, y = m_lastY;
      flags = (flags & ~PointerActionMask) | PointerRelease;
    }
    m_lastX = x, m_lastY = y;
    if (action == PointerPress) {
      // The frame around the text drags the object, the text itself takes the caret: a move area
      // covering the text would leave no press for the editor, and one covering the page no
      // release outside the text to end the editing with.
      tq_rect frame(-1e30, -1e30, 0, 0);
      if (!TextControlHit(m_textControl.Get(), x, y)) m_textControl->GetBounds(frame);
      m_textControl->SetMoveArea(frame);
    }
    const int32_t answer = m_textControl->OnPointer(x, y, flags);
    if (answer == Controls::ControlResultRedraw) Redraw(kPageContentRedrawOverlay);
    if (TextControlTook(answer)) return true;
  } else if (m_shapeTool) {
    // Reported before the shape tool sees the press, so the host has the chance to supply the new
    // shape through SelectObject and the same press can act on it.
    if (m_mode == pcm_shape_create && action == PointerPress && m_selection.empty()) {
      tq_point point;
      if (PageAt(x, y, point) == m_page && m_page >= 0) ReportState(pcs_new_shape_press);
    }
    // Tested again, as the host may have left the mode while it handled the report.
    if (m_shapeTool && m_shapeTool->OnPointer(x, y, flags)) return true;
  }
  if (action != PointerRelease) return false;
  if (m_textControl && !TextControlHit(m_textControl.Get(), x, y)) {
    // The tool goes on editing; whether this release ends it is left to the host.
    ReportState(pcs_release_outside_text);
    return true;
  }
  if (m_shapeTool && m_selection.size() == 1 && ShapeToolIsOutside(m_shapeTool.Get(), x, y)) {
    ReportState(pcs_release_outside_object);
    return true;
  }
  return false;
}

// Writes the gesture into the content or the selection. A dragged line end or body comes first,
// then a drag of the frame, a band, and last a plain click. m_moved divides drags from clicks, so
// a press that shook by less than one unit does not shift an object.
void CToolPageContent::Commit(int32_t x, int32_t y, uint32_t flags) {
  const std::vector<PageContentEntry*> editable = EditableSelection();
  const bool ctrl = (flags & PointerControl) != 0;
  if (m_lineMode && (m_lineHandle >= 0 || m_lineBody)) {
    if (editable.size() == 1) CommitLine();
    return;
  }
  // The tracker gets the end position first, because its transform and rectangle are read below.
  if (m_tracker.IsDragging()) m_tracker.OnPointer(x, y, flags);
  if (m_pressHit) {
    if (m_moved) {
      CommitTracker(editable);
    } else if (m_pressHit == tracker_hit_move) {
      // A click inside the frame does not replace the selection: with Control it toggles the
      // object, without it the object only becomes the last one. A click on a grip does nothing.
      ClickSelect(ctrl, false);
    }
    return;
  }
  if (m_options & pco_pointer_select) {
    if (m_moved && m_tracker.IsCreating()) {
      CommitBand(flags);
      return;
    }
  }
  ClickSelect(ctrl, true);
}

void CToolPageContent::CommitLine() {
  PageContentEntry* entry = m_selection.back().Get();
  Content::IRichObject* object = entry->GetObject();
  tq_point a, b;
  if (!LineEnds(object, a, b)) return;
  ReportState(pcs_objects_changing);
  tq_matrix total, inverse;
  entry->GetTotalMatrix(total);
  if (!total.GetInverse(inverse)) return;
  // The ends are moved in page coordinates, where the pointer is, and then taken back to the
  // object's own, in which the path is stored. If the object is drawn at twice its size, a drag by
  // 10 page units moves its path by 5.
  tq_point pa = a, pb = b;
  total.TransformPoint(pa);
  total.TransformPoint(pb);
  if (m_lineBody) {
    const double dx = m_current.x - m_start.x, dy = m_current.y - m_start.y;
    pa = {pa.x + dx, pa.y + dy};
    pb = {pb.x + dx, pb.y + dy};
  } else if (m_lineHandle == 0) {
    pa = m_current;
  } else {
    pb = m_current;
  }
  inverse.TransformPoint(pa);
  inverse.TransformPoint(pb);
  // The ends change on a copy of the path, which replaces the old one as one recorded edit.
  Content::IRichVectorEx* vector = AsVector(object);
  Content::IRichObjectEx* ex = Content::ToRichObjectEx(object);
  Content::IPath* path = ex ? vector->GetPath()->Clone(ex->GetContent()) : nullptr;
  if (!path) return;
  Content::IFigure* figure = path->GetFigure(0);
  figure->SetStartPoint(pa);
  if (auto* line = dynamic_cast<Content::ILine*>(figure->GetSegment(0))) line->SetPoints(pb);
  vector->SetPath(path);
  ReportState(pcs_objects_changed);
  m_pageBitmap.Reset();
  Redraw(kPageContentRedrawPages);
}

void CToolPageContent::CommitTracker(const std::vector<PageContentEntry*>& editable) {
  ReportState(pcs_objects_changing);
  if (editable.empty()) return;
  // Opened before the first change, so that the edits to all objects below are undone together.
  ISmartPtr<IUndoTransaction> step = BeginEditStep();
  if (editable.size() == 1) {
    PageContentEntry* single = editable[0];
    double a0 = 0;
    const bool inner = m_mode == pcm_select_inner && AsComposite(single->GetObject());
    // The object has not been changed yet, so this gives the angle and centre from before the
    // drag.
    const tq_rect frame = SelectionFrame(single, a0, inner);
    const tq_point centre = Centre(frame);
    if (inner && m_pressHit != tracker_hit_rotate) {
      SetInnerBox(single, a0);
    } else if (m_pressHit == tracker_hit_rotate) {
      // The tracker's angle is absolute and the object already has a0 of it, so only the
      // difference is applied: from 30 to 75 degrees it is turned by 45.
      single->Transform(RotationAbout(m_tracker.GetAngle() - a0, centre));
    } else if (m_pressHit == tracker_hit_move) {
      single->Transform(m_tracker.GetTransform());
    } else {
      // The tracker resizes an upright frame. The object is therefore turned upright about its
      // centre, resized and turned back by the same angle; applied directly, the resize would skew
      // a turned object.
      tq_matrix m = RotationAbout(-a0, centre);
      m.Multiply(m_tracker.GetTransform(), true);
      m.Multiply(RotationAbout(a0, centre), true);
      single->Transform(m);
    }
  } else {
    const tq_matrix drag = m_tracker.GetTransform();
    // Several objects share one matrix in page coordinates, so they move and scale together and
    // keep their places relative to each other.
    for (PageContentEntry* entry : editable) entry->Transform(drag);
  }
  // Let go before the report, so that edits the host makes in answer to it do not join this step.
  step.Reset();
  ReportState(pcs_objects_changed);
  m_pageBitmap.Reset();
  Redraw(kPageContentRedrawPages);
}

void CToolPageContent::SetInnerBox(PageContentEntry* entry, double angle) {
  // The composite stays where it is: its inner content gets a new box, moved by the drag or
  // spanning the dragged frame.
  ISmartPtr<Content::IRichContentEx> content;
  tq_rect box;
  tq_matrix toPage, toInner;
  if (!InnerPlacement(entry, content, box, toPage) || !toPage.GetInverse(toInner)) return;
  tq_rect next = box;
  if (m_pressHit == tracker_hit_move) {
    // Expresses the page drag in the content's units by going to the page, moving and coming back.
    // With the content placed at twice its size, a drag by 10 page units moves the box by 5.
    toPage.Multiplied(m_tracker.GetTransform()).Multiplied(toInner).TransformRect(next);
  } else {
    // The dragged frame is drawn turned by the angle about its centre; its turned corners are
    // square again in the inner content's units.
    next = m_tracker.GetCurrentRect();
    RotationAbout(angle, Centre(next)).Multiplied(toInner).TransformRect(next);
  }
  // A box that is not finite or has a side under one unit is dropped, and the content keeps the
  // old one.
  if (!std::isfinite(next.x) || !std::isfinite(next.y) || !std::isfinite(next.width) ||
      !std::isfinite(next.height) || next.width < 1 || next.height < 1)
    return;
  // A PDF form's box has its y axis up and its provider takes dy as the move of the top edge
  // downwards; other providers take the move of the box's y.
  Content::IRichContentProvider* provider = content->GetProvider();
  const int32_t kind = provider->GetType();
  const bool yUp = kind == Content::ProviderPDF || kind == Content::ProviderGeneratedForm;
  const double dx = next.x - box.x;
  // For a box 100 high whose y goes from 0 to 10, the top edge rises from 100 to 110, so dy is -10
  // with the y axis up; otherwise it is 10.
  const double dy = yUp ? (box.y + box.height) - (next.y + next.height) : next.y - box.y;
  content->SetPageBox(next.width, next.height, dx, dy);
}

void CToolPageContent::CommitBand(uint32_t flags) {
  std::vector<ISmartPtr<PageContentEntry>> found = FindIn(m_tracker.GetCurrentRect());
  if (m_multiSelect) {
    std::vector<ISmartPtr<PageContentEntry>> kept;
    kept.reserve(found.size());
    for (const ISmartPtr<PageContentEntry>& entry : found) {
      Content::IRichObject* parent = entry->GetParentObject();
      const int32_t parentKind = parent ? parent->GetType() : -1;
      // Members of groups and composites are not taken one by one by a band in multiple selection.
      if (parentKind == Content::RichObjectGroup || parentKind == Content::RichObjectComposite) continue;
      kept.push_back(entry);
    }
    // Repeated objects are dropped; the finder gives each object once, so only the objects it
    // reached through more than one placement can repeat.
    std::vector<ISmartPtr<PageContentEntry>> list;
    list.reserve(kept.size());
    tq_set<Content::IRichObject*> seen;
    for (const ISmartPtr<PageContentEntry>& entry : kept)
      if (seen.insert(entry->GetObject()).second) list.push_back(entry);
    // With A and B selected, a band over B and C leaves A and C. Entries that stay keep their
    // order and the new ones follow, so a newly caught object becomes the last.
    if (flags & PointerControl) {
      // The symmetric difference of the selection and what the band caught.
      tq_set<Content::IRichObject*> caught(seen);
      std::vector<ISmartPtr<PageContentEntry>> result;
      tq_set<Content::IRichObject*> selected;
      for (const ISmartPtr<PageContentEntry>& entry : m_selection) {
        selected.insert(entry->GetObject());
        if (!caught.count(entry->GetObject())) result.push_back(entry);
      }
      for (const ISmartPtr<PageContentEntry>& entry : list)
        if (!selected.count(entry->GetObject())) result.push_back(entry);
      list.swap(result);
    }
    // The comparison includes the order, since the last entry has a meaning of its own. If nothing
    // differs, the old entries stay and no change is reported.
    bool same = list.size() == m_selection.size();
    for (size_t i = 0; same && i < list.size(); ++i)
      same = list[i]->GetObject() == m_selection[i]->GetObject();
    if (!same) {
      m_selection.swap(list);
      ReportState(pcs_selection_changed);
    }
  } else if (found.empty()) {
    ClearSelection(false);
  } else {
    // In single selection FindIn returns at most one entry.
    SelectObject(found.back().Get(), true, true);
  }
  Redraw(kPageContentRedrawOverlay);
}

// Uses the point of the last press or move. With toggle the object changes its state, with replace
// it becomes the only one, and with neither an object already selected moves to the end. A click
// on empty ground clears the selection only when replace is set, even with Control held.
void CToolPageContent::ClickSelect(bool toggle, bool replace) {
  ISmartPtr<PageContentEntry> found = FindAt(m_current);
  if (found) {
    const bool selected = IndexOf(found.Get()) >= 0;
    if (toggle) {
      SelectObject(found.Get(), !selected, true);
    } else if (replace) {
      // Clearing first also leaves a mode tied to the old selection, such as pcm_select_inner.
      ClearSelection(false);
      SelectObject(found.Get(), true, true);
    } else if (selected) {
      SelectObject(found.Get(), true, true);
    }
  } else if (replace) {
    ClearSelection(false);
  }
  Redraw(kPageContentRedrawOverlay);
}

// Adds the collected strokes to a vector object, converted from page to object coordinates.
// Nothing happens when its matrix cannot be inverted.
void CToolPageContent::AddStrokes(PageContentEntry* entry) {
  Content::IRichVectorEx* vector = AsVector(entry->GetObject());
  if (!vector || !m_content) return;
  tq_matrix total, inverse;
  entry->GetTotalMatrix(total);
  if (!total.GetInverse(inverse)) return;
  Content::IRichObjectEx* ex = Content::ToRichObjectEx(vector);
  Content::IRichContentEx* content = ex ? ex->GetContent() : m_content.Get();
  // The figures go into a copy of the path (or a new one), set on the object as one recorded edit.
  Content::IPath* path = nullptr;
  const auto addFigure = [&](const std::vector<tq_point>& stroke) {
    // The copy is made only when the first stroke qualifies, so an object that gains no figure
    // gets no edit recorded.
    if (!path) path = vector->GetPath() ? vector->GetPath()->Clone(content) : content->CreatePath();
    if (!path) return;
    tq_point start = stroke[0];
    inverse.TransformPoint(start);
    Content::IFigure* figure = path->InsertFigure(path->GetFigureCount());
    if (!figure) return;
    figure->SetStartPoint(start);
    // The first point is the start of the figure, so a stroke of 4 points needs 3 line segments.
    const uint32_t segments = uint32_t(stroke.size() - 1);
    figure->InsertSegments(1, 0, segments);
    for (uint32_t i = 0; i < segments; ++i) {
      tq_point p = stroke[i + 1];
      inverse.TransformPoint(p);
      if (auto* line = dynamic_cast<Content::ILine*>(figure->GetSegment(i))) line->SetPoints(p);
    }
  };
  if (m_mode == pcm_polyline) {
    // Strokes of fewer than three points are left out in both modes; a polyline in addition has to
    // be the only stroke.
    if (m_strokes.size() == 1 && m_strokes[0].size() >= 3) addFigure(m_strokes[0]);
  } else {
    for (const std::vector<tq_point>& stroke : m_strokes)
      if (stroke.size() >= 3) addFigure(stroke);
  }
  if (path) vector->SetPath(path);
}

// --- Drawing ---

void CToolPageContent::RenderContent(Graphics::IDrawingContext* context, const tq_rect& view, double dx,
                                     double dy) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing || !m_content) return;
  // Order of the steps: content to page, the box's offset, page to view, then the shift into the
  // target. RenderPageBitmap passes the negative view origin so that the page starts at (0,0) of
  // its bitmap; drawing into the layer needs no shift.
  tq_matrix matrix = m_pageMatrix;
  if (m_contentBox.width > 1) matrix.Translate(m_contentBox.x, m_contentBox.y, true);
  matrix.Multiply(AnnotToolPageToView(m_canvas, m_page), true);
  matrix.Translate(dx, dy, true);
  const uint32_t flags = m_settings->GetDrawFlags() | kEditedPageRenderFlag;
  bool more = drawing->StartRendering(drawing->CreateRichContentRenderer(m_content.Get()), &matrix,
                                      &m_pageBox, flags);
  while (more) more = context->RenderStep(false);
}

void CToolPageContent::RenderPageBitmap(Graphics::IDrawingContext* layer, const tq_rect& view) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(layer);
  // Dropped before any test, so every early return leaves it null and DrawOnPages falls back to
  // drawing the content directly.
  m_pageBitmap.Reset();
  if (!drawing || !BitmapFitsBudget(view.width, view.height, m_settings->GetCacheSize())) return;
  ISmartPtr<Graphics::ID2DContext> made =
      drawing->CreateCompatibleContext(uint32_t(view.width), uint32_t(view.height), nullptr);
  if (!made) return;
  Graphics::IDrawingContext* bitmap = made.Get();
  auto* bitmapDrawing = dynamic_cast<Graphics::IDrawingContextEx*>(bitmap);
  if (!bitmapDrawing) return;
  bitmap->SetQualityLevel(layer->GetQualityLevel());
  bitmap->BeginDraw();
  if (m_provider && m_provider->IsEditedPage(m_page)) {
    bitmapDrawing->Clear(m_settings->GetPageColor(), true, 1);
  } else {
    bitmapDrawing->Clear(ColorRecord{}, true, 0);
  }
  bitmap->EndDraw();
  RenderContent(bitmap, view, -view.x, -view.y);
  // Rendering may have left the bitmap in drawing state; it has to be closed before it serves as a
  // source.
  if (bitmap->IsDrawing()) bitmap->EndDraw();
  m_pageBitmap = ISmartPtr<Graphics::IDrawingContext>(bitmap);
  // Stored with the bitmap, so that DrawOnPages can tell whether it still fits and by how much to
  // scale and turn it.
  m_bitmapZoom = m_canvas->GetZoom();
  m_bitmapRotation = int32_t(m_canvas->GetRotation());
}

void CToolPageContent::DrawOnPages(Graphics::IDrawingContext* layer) {
  if (!layer || !m_content || m_page < 0) return;
  const std::vector<int32_t>& visible = m_canvas->GetVisiblePages();
  if (std::find(visible.begin(), visible.end(), m_page) == visible.end()) return;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(layer);
  if (!drawing) return;
  const bool began = !layer->IsDrawing();
  tq_rect view;
  m_canvas->GetPageRect(m_page, view);
  const tq_point origin = m_canvas->GetViewOrigin();
  view.Offset(origin.x, origin.y);
  const double ratio = m_canvas->GetZoom() / m_bitmapZoom;
  const int32_t rotation = int32_t(m_canvas->GetRotation());
  // Cut to thousandths, ratios from 1 to just under 1.001 count as unchanged: 1.0004 gives 1000,
  // but 1.002 gives 1002.
  const bool unchanged = int64_t(ratio * 1000) == 1000 && rotation == m_bitmapRotation;
  // With a cache delay, a bitmap of another zoom or rotation is kept and shown scaled for now;
  // with a delay of 0 it is rendered anew at once.
  if (!m_pageBitmap || (!unchanged && m_settings->GetCacheDelay() == 0)) {
    // The layer's drawing is closed while the bitmap is made from it and opened again afterwards.
    if (layer->IsDrawing()) layer->EndDraw();
    RenderPageBitmap(layer, view);
  }
  if (!layer->IsDrawing()) layer->BeginDraw();
  if (!m_pageBitmap) {
    // Too large for the budget: the page goes straight into the layer.
    drawing->DrawRectangle(view, m_settings->GetPageColor(), false, 0, 1, 0, nullptr, false);
    RenderContent(layer, view, 0, 0);
  } else {
    auto* source = dynamic_cast<Graphics::IDrawingContextEx*>(m_pageBitmap.Get());
    // Computed again, as RenderPageBitmap may have just set m_bitmapZoom to the current zoom.
    const double r = m_canvas->GetZoom() / m_bitmapZoom;
    const bool same = int64_t(r * 1000) == 1000 && rotation == m_bitmapRotation;
    if (same) {
      source->DrawToContext(layer, nullptr, false, view.x, view.y);
    } else {
      // The old bitmap, scaled and turned about the page's centre, until it is drawn again.
      const int32_t turn = (rotation - m_bitmapRotation + 360) % 360;
      // Recovers the bitmap's own size: a view of 1200 by 800 at twice the bitmap's zoom gives 600
      // by 400, and if the page was turned by 90 degrees since, the swap gives 400 by 600. Half of
      // it is the centre to turn about.
      double w = view.width / r, h = view.height / r;
      if (turn % 180 != 0) std::swap(w, h);
      tq_matrix m;
      m.Translate(-w / 2, -h / 2, true);
      m.Rotate(turn, true);
      m.Scale(r, r, true);
      m.Translate(view.width / 2, view.height / 2, true);
      source->DrawToContext(layer, &m, false, view.x, view.y);
      if (const uint32_t delay = m_settings->GetCacheDelay()) {
        // Each draw with an outdated bitmap starts the wait over, so during a continuous zoom the
        // page is rendered only after the changes pause.
        m_refreshTimer.Reset();
        m_refreshTimer = OS::CSystemTools::Instance()->CreateTimer(this, delay);
      }
    }
  }
  // Drawing that was open on entry is left open for the caller.
  if (began && layer->IsDrawing()) layer->EndDraw();
}

void CToolPageContent::OnTimer() {
  // Released at its first tick: the timer fires once.
  ISmartPtr<ITool> self(this);
  m_refreshTimer.Reset();
  // Without the bitmap, the redraw makes DrawOnPages render the page at the current zoom and
  // rotation.
  m_pageBitmap.Reset();
  Redraw(kPageContentRedrawPages);
}

void CToolPageContent::DrawStrokes(Graphics::IDrawingContextEx* drawing, const tq_matrix& toView) {
  const ColorRecord colour = m_tracker.LineColor(tracker_line_frame);
  const double width = m_tracker.LineWidth(tracker_line_frame);
  const double alpha = m_tracker.LineOpacity(tracker_line_frame);
  const int32_t dash = m_tracker.LineDash(tracker_line_frame);
  for (const std::vector<tq_point>& stroke : m_strokes) {
    // Starts at the second point, so a stroke with a single point shows nothing. Points are kept
    // in page units and converted at each draw, which lets the strokes follow zooming and
    // scrolling.
    for (size_t i = 1; i < stroke.size(); ++i) {
      tq_point a = stroke[i - 1], b = stroke[i];
      toView.TransformPoint(a);
      toView.TransformPoint(b);
      drawing->DrawLine(a, b, colour, width, alpha, dash);
    }
  }
}

// More than drawing: this sets the tracker's matrix, bounds and rectangle, m_lineMode, the line
// grips and m_selectionAngle, on which the next press and the cursor depend. A changed selection
// can therefore be grabbed properly only after the overlay has been drawn once.
void CToolPageContent::DrawSelection(Graphics::IDrawingContextEx* drawing, const tq_matrix& toView) {
  if (!m_tracker.IsDragging()) m_tracker.Reset();
  const ColorRecord colour = m_tracker.LineColor(tracker_line_frame);
  const double width = m_tracker.LineWidth(tracker_line_frame);
  const double alpha = m_tracker.LineOpacity(tracker_line_frame);
  const int32_t dash = m_tracker.LineDash(tracker_line_frame);
  if ((m_mode == pcm_line || m_mode == pcm_ellipse) && m_drag) {
    tq_point a = m_start, b = m_current;
    if (m_mode == pcm_line) {
      toView.TransformPoint(a);
      toView.TransformPoint(b);
      drawing->DrawLine(a, b, colour, width, alpha, dash);
    } else {
      // Works for a drag in any direction: from (50,40) to (10,60) it gives x 10, y 40, width 40
      // and height 20.
      tq_rect r(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
      toView.TransformRect(r);
      drawing->DrawEllipse(Centre(r), colour, true, r.width / 2, width, r.height / 2, alpha, dash);
    }
    return;
  }
  const std::vector<PageContentEntry*> editable = EditableSelection();
  PageContentEntry* single = editable.size() == 1 ? editable[0] : nullptr;
  Content::IRichObject* object = single ? single->GetObject() : nullptr;
  const bool line = object && IsStraightLine(object);
  m_lineMode = line;
  tq_rect pageBounds = m_pageBox;
  m_pageMatrix.TransformRect(pageBounds);
  m_tracker.SetMatrix(toView);
  m_tracker.SetBounds(pageBounds);
  bool drawNormally = true;
  if (line) {
    m_selectionAngle = 0;
    tq_point a, b;
    LineEnds(object, a, b);
    tq_matrix total;
    single->GetTotalMatrix(total);
    total.TransformPoint(a);
    total.TransformPoint(b);
    if (m_lineHandle >= 0 || m_lineBody) {
      // Only a preview; the object keeps its path until CommitLine applies the same offsets on
      // release.
      tq_point na = a, nb = b;
      if (m_lineBody) {
        na = {a.x + m_current.x - m_start.x, a.y + m_current.y - m_start.y};
        nb = {b.x + m_current.x - m_start.x, b.y + m_current.y - m_start.y};
      } else if (m_lineHandle == 0) {
        na = m_current;
      } else {
        nb = m_current;
      }
      toView.TransformPoint(na);
      toView.TransformPoint(nb);
      drawing->DrawLine(na, nb, m_tracker.LineColor(tracker_line_shape),
                        m_tracker.LineWidth(tracker_line_shape), m_tracker.LineOpacity(tracker_line_shape),
                        m_tracker.LineDash(tracker_line_shape));
    }
    toView.TransformPoint(a);
    toView.TransformPoint(b);
    // Kept in view pixels, as GetCursor and SelectPress compare them with the pointer directly.
    m_lineBoxes[0] = m_tracker.GetGripRect(drawing, a, tracker_hit_top_left, nullptr, nullptr);
    m_lineBoxes[1] = m_tracker.GetGripRect(drawing, b, tracker_hit_top_left, nullptr, nullptr);
    // A straight line has grips instead of a frame, so the tracker is drawn only when a band is
    // under way.
    drawNormally = m_tracker.IsCreating();
  } else if (object &&
             (object->GetType() != Content::RichObjectText ||
              (AsRichText(object) && AsRichText(object)->GetLength() > 0)) &&
             !AsShapeGroup(object)) {
    double angle = 0;
    const tq_rect frame = SelectionFrame(single, angle, m_mode == pcm_select_inner);
    // During a drag the tracker's own rectangle is the newer one and must not be replaced by that
    // of the unchanged object.
    if (!m_tracker.IsDragging()) {
      m_tracker.SetRect(frame);
      m_selectionAngle = angle;
      m_tracker.SetAngle(angle);
    }
    if (angle != 0) {
      // The turn is about the centre of the frame as dragged so far, and in view coordinates, so
      // that the drawn frame stays where the pointer has put it.
      const tq_point centre = Centre(m_tracker.IsDragging() ? m_tracker.GetCurrentRect() : frame);
      tq_point viewCentre = centre;
      toView.TransformPoint(viewCentre);
      tq_matrix turn;
      turn.RotateAround(angle, viewCentre, true);
      m_tracker.Draw(drawing, &turn, tracker_line_frame);
    } else {
      m_tracker.Draw(drawing, nullptr, tracker_line_frame);
    }
    return;
  } else if (object) {
    // A shape group or an empty text: the frame of its bounds, moved only.
    const tq_rect bounds = EntryBounds(single);
    if (!m_tracker.IsDragging()) m_tracker.SetRect(bounds);
    m_selectionAngle = 0;
    const bool moveOnly = (m_tracker.GetFlags() & 0x01) != 0;
    m_tracker.Draw(drawing, nullptr, tracker_line_frame, true, moveOnly ? 1 : 0);
    if (object->GetType() == Content::RichObjectText) {
      tq_rect r = bounds;
      toView.TransformRect(r);
      const tq_point c = Centre(r);
      // Marks an empty text, which would otherwise show nothing inside its frame. In a box of 40
      // by 20 each arm of the cross reaches 0.375 * 20 = 7.5 from the centre.
      const double half = 0.375 * std::min(r.width, r.height);
      drawing->DrawLine({c.x - half, c.y}, {c.x + half, c.y}, colour, width, alpha, dash);
      drawing->DrawLine({c.x, c.y - half}, {c.x, c.y + half}, colour, width, alpha, dash);
    }
    return;
  } else if (!m_tracker.IsDragging()) {
    bool first = true;
    for (PageContentEntry* entry : editable) {
      const tq_rect bounds = EntryBounds(entry);
      // The first object starts the tracker's rectangle anew and the others are added, so no
      // rectangle of an earlier selection remains.
      if (first) {
        m_tracker.SetRect(bounds);
        first = false;
      } else {
        m_tracker.AddRect(bounds);
      }
    }
  }
  if (!line) m_selectionAngle = 0;
  // A band is drawn even when nothing is selected; a frame needs at least one editable object.
  if (drawNormally && (m_tracker.IsCreating() || (!editable.empty() && !line)))
    m_tracker.Draw(drawing, nullptr, tracker_line_frame);
}

void CToolPageContent::DrawOverlay(Graphics::IDrawingContext* target) {
  if (!target || m_page < 0 || !m_content) return;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!drawing) return;
  if (!target->IsDrawing()) target->BeginDraw();
  const tq_matrix toView = PageToView();
  // The helpers are chosen by the same modes as in Dispatch, so what is drawn is also what
  // receives the next input. A polyline or freehand drawing shows its strokes and no selection
  // frame.
  if (m_mode == pcm_text_edit && m_textControl) {
    drawing->DrawControl(m_textControl.Get(), m_settings, toView, 1, nullptr, 0);
  } else if (m_shapeTool &&
             (m_mode == pcm_shape_create || m_mode == pcm_path_edit || m_mode == pcm_shape_edit ||
              m_mode == pcm_linear_gradient || m_mode == pcm_radial_gradient)) {
    m_shapeTool->DrawOverlay(target);
  } else if (m_mode == pcm_polyline || m_mode == pcm_freehand) {
    DrawStrokes(drawing, toView);
  } else {
    DrawSelection(drawing, toView);
  }
}

}  // namespace TQ::Viewer
