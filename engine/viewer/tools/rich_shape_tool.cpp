/*
 * Lets the user reshape one object by pointer and draws the handles for it. A shape's group is
 * edited through the shape's parameters, a vector through its points or the tracker's frame, and
 * in a gradient mode the fill brush is edited instead. Input goes from OnShapePointer to
 * OnShapeInput or OnPathInput, while DrawOverlay shows the gesture and rebuilds the grips that the
 * next hit test reads. Shape parameters change during the drag; paths and brushes change at
 * release. A CStep brackets the gesture, so that it is one undo step, which FinishStep can take
 * back when the owner refuses it.
 */
#include "engine/viewer/tools/rich_shape_tool.h"

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/undo/undo_operations.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/figure_shape_kind.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/tracker.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Viewer {

namespace {

constexpr double kSame = 0.001;

bool SamePoint(const tq_point& a, const tq_point& b) {
  return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame;
}

// The point comes in by value, so the caller's own point keeps its coordinates.
tq_point Mapped(const tq_matrix& m, tq_point p) {
  m.TransformPoint(p);
  return p;
}

// A matrix that cannot be inverted, such as one with a zero scale, gives the identity: the mapping
// then returns points unchanged and callers need no failure path.
tq_matrix Inverse(const tq_matrix& m) {
  tq_matrix inverse;
  if (!m.GetInverse(inverse)) inverse = tq_matrix(1, 0, 0, 1, 0, 0);
  return inverse;
}

// The angle of a matrix's x axis, degrees.
double MatrixAngle(const tq_matrix& m) { return std::atan2(m.b, m.a) * 180 / M_PI; }

// Null for a null object or another type, so callers can chain it without checking first.
Content::IRichGroupEx* AsGroup(Content::IRichObject* object) {
  return object && object->GetType() == Content::RichObjectGroup
             ? dynamic_cast<Content::IRichGroupEx*>(object)
             : nullptr;
}

Content::IRichVectorEx* AsVector(Content::IRichObject* object) {
  return object && object->GetType() == Content::RichObjectVector
             ? dynamic_cast<Content::IRichVectorEx*>(object)
             : nullptr;
}

// The object belongs to the drawing a shape generated.
bool IsPartOfShape(Content::IRichObject* object) {
  // Looks at the direct parent group alone: an object inside a further group nested in the shape's
  // drawing gives false.
  Content::IRichCollectionEx* collection = object ? object->GetCollection() : nullptr;
  Content::IRichGroupEx* group = collection ? AsGroup(collection->GetGroup()) : nullptr;
  return group && group->IsShape();
}

// Shapes whose first child is not their fill: the lines, arcs and curves.
bool ShapeHasFillChild(int32_t type) {
  // For the types that give false, GradientBrush never looks at the children and so returns null,
  // which leaves the gradient modes inert.
  return !(type >= 1 && type <= 4) && type != 69 && type != 70 && type != 103;
}

// End points of a figure of lines: the start point, then each segment's end.
void LinePoints(Content::IFigure* figure, tq_vector<tq_point>& points) {
  points.clear();
  tq_point start;
  figure->GetStartPoint(start);
  points.push_back(start);
  // A figure of n segments gives n + 1 points, so the segment at index k ends at points[k + 1].
  // ApplyPoints relies on this pairing when it writes the points back.
  for (Content::ISegment* s = figure->GetSegment(0); s; s = s->GetNext()) {
    Content::SegmentData data;
    s->GetData(data);
    // Where the end point sits in the data depends on the kind: third for a cubic, first for a
    // line or an arc, second for the rest.
    points.push_back(
        data.p[s->GetKind() == Content::SegmentCubic                                         ? 2
               : s->GetKind() == Content::SegmentLine || s->GetKind() == Content::SegmentArc ? 0
                                                                                             : 1]);
  }
}

// A polyline through a figure's pieces, curves in eight steps.
void Outline(Content::IFigure* figure, tq_vector<tq_point>& points) {
  tq_vector<Content::FigurePiece> pieces;
  Content::GetFigurePieces(figure, pieces);
  points.clear();
  // A figure without pieces leaves the list empty, and the caller skips outlines of fewer than two
  // points.
  if (pieces.empty()) return;
  points.push_back(pieces[0].from);
  for (const Content::FigurePiece& piece : pieces) {
    if (!piece.cubic) {
      points.push_back(piece.p[0]);
      continue;
    }
    // Starts at 1 because the curve's start is already the last point in the list. At i = 8, t is
    // 1 and the weights are 0, 0, 0 and 1, so the last step lands exactly on the curve's end.
    for (int i = 1; i <= 8; ++i) {
      const double t = i / 8.0, u = 1 - t;
      points.push_back(piece.from * (u * u * u) + piece.p[0] * (3 * u * u * t) +
                       piece.p[1] * (3 * u * t * t) + piece.p[2] * (t * t * t));
    }
  }
}

// Shapes record their parameters, not the drawing they generate from them: a gesture's step
// begins and ends with one of these, so that its undo and its redo generate the drawing again
// once the parameters are back.
class CShapeRebuild final : public Content::CRCUndoOperation {
 public:
  // The flag picks the one direction in which the operation acts. A step holds one with true at
  // its start and one with false at its end; undo runs backwards and redo forwards, so in either
  // direction the rebuild comes after the parameter changes.
  CShapeRebuild(Content::IRichContentEx* content, Content::IShapeObject* shape, bool onUndo)
      : CRCUndoOperation(content), m_shape(shape), m_onUndo(onUndo) {}
  int32_t GetType() const override { return 0; }
  void Undo() override {
    if (m_onUndo) m_shape->UpdateGroup();
  }
  void Redo() override {
    if (!m_onUndo) m_shape->UpdateGroup();
  }

 private:
  ~CShapeRebuild() override = default;
  // The content the operation holds keeps the shape's arena.
  Content::IShapeObject* m_shape;
  bool m_onUndo;
};

}  // namespace

// One gesture's edits as one step of the content's undo stack.
class CRichShapeTool::CStep {
 public:
  explicit CStep(Content::IRichContentEx* content) {
    // Without content or an undo stack the step stays empty: edits still happen, but nothing is
    // recorded and TakeBack gives false.
    m_stack = content ? content->GetUndoStack(false) : nullptr;
    if (!m_stack) return;
    // Read before the transaction opens, so that TakeBack can tell from the count whether the
    // gesture recorded anything.
    m_before = m_stack->GetAppendCount();
    m_transaction = m_stack->BeginTransaction();
  }
  // A step dropped halfway still closes its transaction, so the stack is not left with one open.
  ~CStep() { End(); }
  CStep(const CStep&) = delete;
  CStep& operator=(const CStep&) = delete;

  // Records an operation of the tool's own into the step.
  void Push(Viewer::IUndoOperation* operation) {
    // Keeps the operation alive for the length of the call, whether or not there is a transaction
    // to record it.
    ISmartPtr<IUndoOperation> hold(operation);
    if (m_transaction) m_stack->Push(operation);
  }
  void End() {
    // A second call changes nothing, so m_after keeps the count from the moment the step really
    // closed.
    if (!m_transaction) return;
    // The transaction is released before the count is read, so that m_after includes whatever its
    // closing appends.
    m_transaction = nullptr;
    m_after = m_stack->GetAppendCount();
  }
  // Undoes the step while it is the newest done one; false when nothing was recorded.
  bool TakeBack() {
    // With counts of 5 before and 6 after, the undo runs only while the count is still 6 and
    // nothing waits to be redone. A later edit would raise the count, and a step already undone
    // would show in the redo count; in both cases Undo would hit the wrong step.
    End();
    if (!m_stack || m_after == m_before || m_stack->GetAppendCount() != m_after ||
        m_stack->GetRedoCount() != 0)
      return false;
    return m_stack->Undo();
  }

 private:
  IUndoStackEx* m_stack = nullptr;
  ISmartPtr<IUndoTransaction> m_transaction;
  uint64_t m_before = 0;
  uint64_t m_after = 0;
};

CRichShapeTool::CRichShapeTool(Content::IObjectTrunkEx* entry, CTracker* tracker, IRichShapeToolOwner* owner,
                               IViewerCanvasEx* canvas, int32_t page, const tq_matrix& pageMatrix,
                               bool createMode)
    : m_owner(owner), m_tracker(tracker), m_page(page), m_canvas(canvas), m_create(createMode) {
  // The objects' total matrices end in the canvas's page space already: the page matrix, which
  // places the content's own space there, is part of them.
  (void)pageMatrix;
  // Uses m_owner, which the initialiser list has already set: the owner's mode decides how the
  // entry is held.
  if (entry) HoldEntry(entry);
  double width = 0, height = 0;
  // The sign is tested before the cast, since a negative page would turn into a huge index. A page
  // the canvas does not have leaves a box of zero size.
  if (page >= 0 && static_cast<uint32_t>(page) < canvas->GetPageCount())
    canvas->GetPageSize(page, width, height);
  m_pageBox = tq_rect(0, 0, width, height);
  m_tolerance = Tolerance();
  // The tracker is shared with others, so its setting is kept here and put back by the destructor.
  // The tracker must therefore outlive the tool.
  m_savedModifiers = tracker->ModifiersEnabled();
  tracker->SetModifiersEnabled(true);
  tracker->SetEditing(!entry || !IsPartOfShape(entry->GetObject()));
}

CRichShapeTool::CRichShapeTool(Content::IObjectTrunkEx* entry, CTracker* tracker,
                               std::unique_ptr<IRichShapeToolOwner> owner, IViewerCanvasEx* canvas,
                               int32_t page, const tq_matrix& pageMatrix, bool createMode)
    : CRichShapeTool(entry, tracker, owner.get(), canvas, page, pageMatrix, createMode) {
  // The delegated constructor already calls the owner, so it gets the raw pointer while the
  // parameter still owns it. Ownership moves to the member only afterwards.
  m_ownedOwner = std::move(owner);
}

CRichShapeTool::~CRichShapeTool() {
  // Closes the transaction of a gesture cut short; what it has recorded so far stays in the
  // content.
  m_step.reset();
  m_tracker->SetEditing(false);
  m_tracker->SetModifiersEnabled(m_savedModifiers);
}

// Both may be null. Without a scroller drags do not scroll the view, and without a viewer
// OutsideView always gives false.
void CRichShapeTool::Attach(IAutoScroller* scroller, IViewer* viewer) {
  m_scroller = scroller;
  m_viewer = viewer;
}

void CRichShapeTool::HoldEntry(Content::IObjectTrunkEx* entry) {
  const uint32_t mode = m_owner->GetMode();
  Content::IRichObject* object = entry->GetObject();
  // Inert until a branch below finds something to edit, so each early return leaves a tool that
  // ignores the pointer.
  m_inert = true;
  if (!object) return;
  // The gradient modes come before the object's type, so that a vector and a shape's group are
  // both edited through their fill brush.
  if (mode == rich_shape_linear_gradient || mode == rich_shape_radial_gradient) {
    m_entry = ISmartPtr<Content::IObjectTrunkEx>(entry);
    m_figureKind = FigureShapeNone;
    Content::IBrush* brush = GradientBrush();
    const int32_t want = mode == rich_shape_linear_gradient ? Content::BrushLinear : Content::BrushRadial;
    // The brush must be of the mode's own kind: a radial fill under the linear mode leaves the
    // tool inert.
    m_inert = !brush || brush->GetKind() != want;
    if (!m_inert) ReadEditPoints();
    return;
  }
  if (Content::IRichVectorEx* vector = AsVector(object)) {
    Content::IPath* path = vector->GetPath();
    if (!path) return;
    m_entry = ISmartPtr<Content::IObjectTrunkEx>(entry);
    m_path = path;
    // Points can be edited only in a path of exactly one figure. With two or more, m_figure is
    // null and the kind is FigureShapeOther, so the tracker's frame reshapes the path as a whole.
    m_figure = path->GetFigureCount() == 1 ? path->GetFigure(0) : nullptr;
    m_figureKind = m_figure ? GetFigureKind(m_figure) : FigureShapeOther;
    m_inert = false;
    ReadEditPoints();
    return;
  }
  if (AsGroup(object)) {
    HoldShape(entry);
    m_inert = !m_shape;
  }
}

void CRichShapeTool::HoldShape(Content::IObjectTrunkEx* entry) {
  // Everything about the former shape goes first. If the new entry has no editable shape, the tool
  // ends up with none, while m_entry keeps its former value.
  m_scratch = nullptr;
  m_shape = nullptr;
  m_shapeObject = nullptr;
  m_group = nullptr;
  Content::IRichGroupEx* group = entry ? AsGroup(entry->GetObject()) : nullptr;
  Content::IShapeObject* shape = group && group->IsShape() ? group->GetShape() : nullptr;
  Content::IShapeEx* editing = shape ? Content::GetShapeEx(shape) : nullptr;
  if (!editing) return;
  m_entry = ISmartPtr<Content::IObjectTrunkEx>(entry);
  m_group = group;
  m_shapeObject = shape;
  m_shape = editing;
  try {
    // EditedContent goes through m_entry, so the entry has to be set before this point.
    if (Content::IRichContentEx* content = EditedContent()) m_scratch = content->CreatePage(0, 0);
  } catch (const CException&) {
    // The outline is then drawn against the shape's own content.
  }
}

// Swaps the shape under the tool. An entry that is null or not a group only drops the shape:
// m_entry, m_path and m_inert stay as they were.
void CRichShapeTool::SetEntry(Content::IObjectTrunkEx* entry) {
  m_scratch = nullptr;
  if (entry && AsGroup(entry->GetObject())) {
    HoldShape(entry);
    if (m_shape) m_inert = false;
    return;
  }
  m_shape = nullptr;
  m_shapeObject = nullptr;
  m_group = nullptr;
}

// The entry can become invalid while the tool holds it, so the object is asked for again at each
// use and callers must expect null.
Content::IRichObject* CRichShapeTool::Object() const {
  return m_entry && m_entry->IsValid() ? m_entry->GetObject() : nullptr;
}

Content::IRichContentEx* CRichShapeTool::EditedContent() const {
  Content::IRichObject* object = Object();
  Content::IRichObjectEx* ex = Content::ToRichObjectEx(object);
  return ex ? ex->GetContent() : nullptr;
}

// With a hit margin of 3 and a grip size of 6 this gives 9 view units. OnPathInput reads it again
// at each press.
double CRichShapeTool::Tolerance() const {
  return m_tracker->HitMargin() + m_tracker->GripSize(tracker_grip_normal);
}

tq_matrix CRichShapeTool::PageToView() const {
  tq_matrix canvas;
  m_canvas->GetPageMatrix(m_page, canvas);
  const tq_point origin = m_canvas->GetViewOrigin();
  canvas.Translate(origin.x, origin.y, true);
  return canvas;
}

tq_matrix CRichShapeTool::ObjectTotal() const {
  tq_matrix total;
  if (Object()) m_entry->GetTotalMatrix(total);
  return total;
}

// The order matters: the object's matrix leads to the page first, and the page's matrix then leads
// to the view.
tq_matrix CRichShapeTool::ObjectToView() const { return ObjectTotal().Multiplied(PageToView()); }

tq_point CRichShapeTool::ToObject(int32_t x, int32_t y) const {
  return Mapped(Inverse(ObjectToView()), tq_point(x, y));
}

// With a view that doubles the page and shifts it by 10, the view position 50 comes back as 20 on
// the page.
tq_point CRichShapeTool::ToPage(int32_t x, int32_t y) const {
  return Mapped(Inverse(PageToView()), tq_point(x, y));
}

// Compared in 64 bits, so that neither side changes value through a mix of signed and unsigned
// types. The far edge still counts as inside: in a view 800 wide, 800 is inside and 801 is not.
bool CRichShapeTool::OutsideView(int32_t x, int32_t y) const {
  return m_viewer && (x < 0 || y < 0 || int64_t{x} > int64_t{m_viewer->GetViewWidth()} ||
                      int64_t{y} > int64_t{m_viewer->GetViewHeight()});
}

tq_matrix CRichShapeTool::ShapeView() const {
  // A shape's parameters are in its group's own coordinates, where it generates its drawing.
  return ObjectToView();
}

bool CRichShapeTool::IsSingleLine(Content::IRichVectorEx* vector) {
  Content::IPath* path = vector ? vector->GetPath() : nullptr;
  Content::IFigure* figure = path && path->GetFigureCount() == 1 ? path->GetFigure(0) : nullptr;
  return figure && figure->GetSegmentCount() == 1 && figure->GetSegment(0)->GetKind() == Content::SegmentLine;
}

int32_t CRichShapeTool::GetFigureKind(Content::IFigure* figure) { return FigureShapeKind(figure); }

// Gives an upright rectangle in page space and, separately, the angle by which it is to be turned.
// An entry without a valid object gives an empty rectangle and no angle.
void CRichShapeTool::GetTrackerFrame(Content::IObjectTrunkEx* entry, tq_rect& rect, double& angle) {
  rect = tq_rect(0, 0, 0, 0);
  angle = 0;
  Content::IRichObject* object = entry && entry->IsValid() ? entry->GetObject() : nullptr;
  if (!object) return;
  tq_matrix total;
  entry->GetTotalMatrix(total);
  Content::IRichGroupEx* group = AsGroup(object);
  if (group && group->IsShape() && group->GetShape()) {
    Content::IShapeObject* shape = group->GetShape();
    const tq_point at = shape->GetPosition();
    const tq_size size = shape->GetSize();
    rect = tq_rect(at.x, at.y, size.width, size.height);
    // A shape's size can be negative when it was drawn towards the top or the left; the frame
    // needs positive extents.
    rect.Normalize();
    total.TransformRect(rect);
    // The shape's own angle and the turn of the matrices above it add up: 20 and 30 degrees give
    // 50.
    angle = shape->GetAngle() + MatrixAngle(total);
    return;
  }
  angle = MatrixAngle(total);
  tq_rect bounds;
  object->GetBounds(total, bounds);
  // An angle this small is rounding noise, so the bounds serve as the frame without a second
  // measurement.
  if (std::fabs(angle) < 1e-9) {
    angle = 0;
    rect = bounds;
    return;
  }
  tq_matrix frame = total;
  // The object is turned back about the centre of its bounds and measured upright, which gives a
  // box that fits its own axes. ApplyTrackerDrag must undo the turn about the same centre.
  frame.RotateAround(-angle, bounds.Center(), true);
  object->GetBounds(frame, rect);
}

int32_t CRichShapeTool::GetCursorAt(int32_t x, int32_t y) {
  const tq_point at(x, y);
  if (m_shape) {
    // During a drag the grabbed handle decides, so the cursor does not change when the pointer
    // slips off it.
    const int32_t handle = m_active >= 0 ? m_active : m_shape->HitTestHandle(ShapeView(), at, m_tracker);
    return handle >= 0 ? m_shape->GetHandleKind(handle) : 0;
  }
  // PointUnder knows only the grips of the last DrawOverlay; the lines are tested against the
  // points themselves.
  return PointUnder(x, y) >= 0 || SegmentUnder(x, y) >= 0 ? tracker_cursor_move : 0;
}

// A shape tests its own outline within the tolerance. Other objects use their box in the view,
// widened by twice the hit margin, and a missing object counts as outside.
bool CRichShapeTool::IsOutside(int32_t x, int32_t y) {
  const tq_point at(x, y);
  if (m_shape) return !m_shape->HitTest(ShapeView(), at, m_tolerance);
  Content::IRichObject* object = Object();
  if (!object) return true;
  tq_rect bounds;
  object->GetBounds(ObjectToView(), bounds);
  const double margin = 2 * m_tracker->HitMargin();
  bounds.Inflate(margin, margin);
  return !bounds.Contains(at);
}

bool CRichShapeTool::OnShapePointer(int32_t x, int32_t y, uint32_t flags) {
  // A tool that creates a shape takes input even while inert, as long as it has a shape to set.
  if (m_inert && !(m_create && m_shape)) return false;
  // Keeps the tool alive until the call returns, even if the owner lets go of it in one of the
  // callbacks below.
  ISmartPtr<ITool> self(this);
  if (m_shape) return OnShapeInput(x, y, flags);
  const uint32_t mode = m_owner->GetMode();
  if (m_path || mode == rich_shape_linear_gradient || mode == rich_shape_radial_gradient)
    return OnPathInput(x, y, flags);
  return false;
}

void CRichShapeTool::FinishStep(bool refused) {
  if (!m_step) return;
  // The step leaves the member before the owner is called, so the tool no longer holds a step
  // during Refresh. When the result is accepted, the local's destructor just closes the step.
  std::unique_ptr<CStep> step = std::move(m_step);
  if (refused && step->TakeBack()) m_owner->Refresh(1);
}

// Must run before the first parameter changes: the operation pushed here has to be the oldest in
// the step, so that undo reaches it last.
void CRichShapeTool::BeginShapeStep() {
  Content::IRichContentEx* content = EditedContent();
  m_step = std::make_unique<CStep>(content);
  if (content && m_shapeObject) m_step->Push(MakeRef<CShapeRebuild>(content, m_shapeObject, true).Get());
}

void CRichShapeTool::EndShapeStep() {
  // The drawing follows the parameters the gesture left.
  if (m_shapeObject) m_shapeObject->UpdateGroup();
  Content::IRichContentEx* content = EditedContent();
  if (m_step && content && m_shapeObject)
    m_step->Push(MakeRef<CShapeRebuild>(content, m_shapeObject, false).Get());
  // Closed before the owner hears of the result. Whatever the owner then records lies outside the
  // step, and TakeBack declines if it finds such an edit on top.
  if (m_step) m_step->End();
}

bool CRichShapeTool::OnShapeInput(int32_t x, int32_t y, uint32_t flags) {
  const uint32_t action = flags & PointerActionMask;
  if (m_dragging) {
    const tq_point page = ToPage(x, y);
    // Drags stay on the page: beyond it the last position on it holds.
    if (!m_pageBox.Contains(page)) {
      // The position is replaced before the shape's point is worked out below, so a release beyond
      // the page also ends at the last position on it.
      x = m_lastInside[0];
      y = m_lastInside[1];
    } else {
      m_lastInside[0] = x;
      m_lastInside[1] = y;
    }
  }
  const tq_matrix view = ShapeView();
  const tq_point device(x, y);
  const tq_point point = Mapped(Inverse(view), device);
  const uint32_t drag = flags & (Content::DragConstrain | Content::DragFromCenter);
  switch (action) {
    case PointerPress: {
      // A second press during a drag is swallowed, so the running step and the handle stay as they
      // are.
      if (m_dragging) return true;
      m_lastInside[0] = x;
      m_lastInside[1] = y;
      if (m_create) {
        // Stays false until the first move, and DrawOverlay draws nothing meanwhile: the shape
        // still has both corners on one point.
        m_created = false;
        m_dragging = true;
        m_press = point;
        BeginShapeStep();
        m_shape->SetFromPoints(point, point, false);
        return true;
      }
      m_active = m_shape->HitTestHandle(view, device, m_tracker);
      // A press that misses the handles is handed back, and no step has been opened for it.
      if (m_active < 0) {
        m_dragging = false;
        return false;
      }
      m_dragging = true;
      BeginShapeStep();
      // The last argument is true for this first call alone; the moves and the release pass false.
      m_shape->TrackHandle(m_active, view, device, drag, true);
      return true;
    }
    case PointerMove:
    case PointerWheel:
    case PointerWheelH: {
      m_hover = !m_create && !m_dragging ? m_shape->HitTestHandle(view, device, m_tracker) : -1;
      // A drag with a scroller may run past the view's edge and scroll it. In other cases
      // positions outside the view are swallowed and the shape keeps its last state.
      if (m_scroller && m_dragging && m_viewer) {
        m_scroller->CheckAutoScroll(m_page, x, y, flags);
      } else if (OutsideView(x, y)) {
        return true;
      }
      // Without a drag the move has only updated the hovered handle, and the event is left to
      // others.
      if (!m_dragging) return false;
      if (m_create) {
        m_created = true;
        m_shape->SetFromPoints(m_press, point, false);
      } else {
        m_shape->TrackHandle(m_active, view, device, drag, false);
      }
      m_owner->Refresh(0);
      return true;
    }
    case PointerRelease:
    // Leaving counts as letting go: the gesture is completed with the last position, not
    // cancelled.
    case PointerExit: {
      if (m_scroller) m_scroller->Stop();
      if (!m_dragging) return false;
      bool refused = false;
      if (m_create) {
        m_created = false;
        m_shape->SetFromPoints(m_press, point, true);
        EndShapeStep();
        m_owner->Refresh(1);
        // True from the owner means that it refuses the result; FinishStep then undoes the whole
        // step.
        refused = m_owner->NotifyShapeDone();
      } else {
        m_shape->TrackHandle(m_active, view, device, drag, false);
        EndShapeStep();
        m_owner->Refresh(1);
        refused = m_owner->NotifyShapeChanged();
      }
      FinishStep(refused);
      m_active = -1;
      m_dragging = false;
      return true;
    }
    default:
      return false;
  }
}

Content::IBrush* CRichShapeTool::GradientBrush() const {
  Content::IRichObject* object = Object();
  Content::IRichVectorEx* vector = AsVector(object);
  // For a shape the fill is the first child of the generated drawing. A group that is not a shape
  // has no brush to edit, and neither does a vector without a path.
  if (Content::IRichGroupEx* group = AsGroup(object)) {
    Content::IShapeObject* shape = group->IsShape() ? group->GetShape() : nullptr;
    Content::IRichCollectionEx* children = group->GetChildren();
    if (shape && ShapeHasFillChild(shape->GetType()) && children && children->GetCount() > 0)
      vector = AsVector(children->GetAt(0));
  }
  if (!vector || !vector->GetPath()) return nullptr;
  return vector->GetFillBrush();
}

// Leads from the brush's coordinates to the held object's: through the brush's own matrix and, in
// a group, then through the matrix of the first child, which carries the fill.
tq_matrix CRichShapeTool::BrushToObject() const {
  tq_matrix m;
  if (Content::IBrush* brush = GradientBrush()) brush->GetMatrix(m);
  Content::IRichObject* object = Object();
  Content::IRichGroupEx* group = AsGroup(object);
  if (group && group->GetChildren() && group->GetChildren()->GetCount() > 0) {
    tq_matrix child;
    group->GetChildren()->GetAt(0)->GetMatrix(child);
    m.Multiply(child, true);
  }
  return m;
}

// Reads the points afresh from the content, in object coordinates. Their order is fixed, since
// m_hit indexes them: start and end for a linear brush; end centre, radius handle and start centre
// for a radial one.
void CRichShapeTool::ReadEditPoints() {
  m_points.clear();
  m_closed = false;
  m_dropLast = false;
  const uint32_t mode = m_owner->GetMode();
  if (mode == rich_shape_linear_gradient || mode == rich_shape_radial_gradient) {
    Content::IBrush* brush = GradientBrush();
    const tq_matrix toObject = BrushToObject();
    if (auto* linear = dynamic_cast<Content::ILinearGradientBrushEx*>(brush)) {
      tq_point a, b;
      linear->GetStartPoint(a);
      linear->GetEndPoint(b);
      m_points.push_back(Mapped(toObject, a));
      m_points.push_back(Mapped(toObject, b));
    } else if (auto* radial = dynamic_cast<Content::IRadialGradientBrushEx*>(brush)) {
      tq_point first, second;
      double r1 = 0, r2 = 0;
      radial->GetStartCircle(first, r1);
      radial->GetEndCircle(second, r2);
      // Remembers which circle is the larger, because the one radius handle stands for it and
      // ApplyGradient writes the dragged radius back to the same circle.
      m_radiusFlag = r2 > r1;
      m_points.push_back(Mapped(toObject, second));
      // The handle sits on the y axis from the start centre, at the larger radius: centre (10, 20)
      // with radii 0 and 50 puts it at (10, 70).
      m_points.push_back(Mapped(toObject, tq_point(first.x, first.y + std::max(r1, r2))));
      m_points.push_back(Mapped(toObject, first));
    }
    return;
  }
  // Other kinds leave the list empty; they are edited through the tracker's frame.
  if (!m_figure || (m_figureKind != FigureShapeLine && m_figureKind != FigureShapePolyline &&
                    m_figureKind != FigureShapePolygon))
    return;
  LinePoints(m_figure, m_points);
  m_closed = m_figure->IsClosed();
  // A square drawn with four lines back to its start gives five points, the last equal to the
  // first. Dropping it leaves four, so that the shared corner has one grip and not two.
  if (m_figureKind == FigureShapePolygon && m_points.size() > 2 &&
      SamePoint(m_points.back(), m_points.front())) {
    // The last line only returns to the start: the closed figure draws it anyway.
    m_points.pop_back();
    // Tells ApplyPoints that the figure has one line more than the points account for.
    m_dropLast = true;
  }
}

int32_t CRichShapeTool::PointUnder(int32_t x, int32_t y) const {
  // Runs backwards because later grips are drawn over earlier ones: where two overlap, the upper
  // one is hit. The index is also that of the point, as the drawing adds the grips in point order.
  for (size_t i = m_grips.size(); i-- > 0;)
    if (m_grips[i].Contains(double(x), double(y))) return static_cast<int32_t>(i);
  return -1;
}

int32_t CRichShapeTool::SegmentUnder(int32_t x, int32_t y) const {
  const size_t n = m_points.size();
  if (n < 2) return -1;
  // Measured in the view, so the tolerance is the same distance on screen at any zoom.
  const tq_matrix view = ObjectToView();
  const tq_point at(x, y);
  // A polygon has one side more, from its last point to its first: three points make three sides
  // in a polygon and two in a polyline. The modulo below closes that side.
  const bool closing = m_figureKind == FigureShapePolygon && n > 2;
  const size_t segments = closing ? n : n - 1;
  for (size_t i = segments; i-- > 0;) {
    const tq_point a = Mapped(view, m_points[i]), b = Mapped(view, m_points[(i + 1) % n]);
    if (Graphics::DistancePointToSegment(at, a, b) <= m_tolerance) return static_cast<int32_t>(i);
  }
  return -1;
}

tq_point CRichShapeTool::Snapped(const tq_point& point) const {
  const size_t n = m_points.size();
  // Without a hit, -1 becomes a huge index here, and the test below returns the point as it came.
  const auto i = static_cast<size_t>(m_hit);
  if (i >= n) return point;
  // The point itself is the reference unless a neighbour fits better: the other end of a line, the
  // previous point of a polyline or the next for its first, and the previous corner of a polygon,
  // where corner 0 of 4 takes corner 3.
  tq_point reference = m_points[i];
  const uint32_t mode = m_owner->GetMode();
  if ((m_figureKind == FigureShapeLine || mode == rich_shape_linear_gradient) && n == 2)
    reference = m_points[1 - i];
  else if (m_figureKind == FigureShapePolyline && n > 1)
    reference = m_points[i == 0 ? 1 : i - 1];
  else if (m_figureKind == FigureShapePolygon && n > 1)
    reference = m_points[(i + n - 1) % n];
  return Graphics::SnapSegmentAngle(reference, point, 45);
}

// Where a point stands in the running gesture, while m_points keeps the state before it. Drawing
// and applying both use this, so the result matches what was shown.
tq_point CRichShapeTool::ShownPoint(uint32_t index) const {
  tq_point p = m_points[index];
  if (m_hit < 0) return p;
  const tq_point d = m_current - m_press;
  const size_t n = m_points.size();
  if (m_segmentHit) {
    // A dragged side moves both its ends by the pointer's offset. For side 3 of a four-cornered
    // polygon these are points 3 and 0.
    if (index == static_cast<uint32_t>(m_hit) || index == (static_cast<uint32_t>(m_hit) + 1) % n) p += d;
  } else if (index == static_cast<uint32_t>(m_hit)) {
    // A single point takes the pointer's position itself, not an offset from where it was pressed.
    p = m_current;
  }
  return p;
}

void CRichShapeTool::ApplyPoints() {
  auto* vector = AsVector(Object());
  Content::IRichContentEx* content = EditedContent();
  if (!vector || !m_figure || !content) return;
  tq_vector<tq_point> points(m_points.size());
  // Collected first, because ReadEditPoints at the end replaces m_points.
  for (uint32_t i = 0; i < points.size(); ++i) points[i] = ShownPoint(i);
  // A new path, so that the object records the change as one replacement.
  Content::IPath* path = content->CreatePath();
  path->SetFlags(m_path->GetFlags());
  // Copying the figure keeps its segments and settings, so only the coordinates have to be
  // written.
  Content::IFigure* figure = path->InsertFigureCopy(0, m_figure);
  if (m_dropLast && figure->GetSegmentCount() > 0) {
    // The line back to the start has no point of its own. Left in place, it would still run to the
    // old position of a moved first corner; without it, closing the figure draws that side. Four
    // lines of a square thus become three and a closed figure.
    figure->RemoveSegments(figure->GetSegmentCount() - 1, 1);
    figure->SetClosed(true);
  }
  figure->SetStartPoint(points[0]);
  uint32_t i = 1;
  for (Content::ISegment* s = figure->GetSegment(0); s && i < points.size(); s = s->GetNext(), ++i)
    if (s->GetKind() == Content::SegmentLine) static_cast<Content::ILine*>(s)->SetPoints(points[i]);
  vector->SetPath(path);
  // The object now has the new path, so the tool must follow; with the old pointers the next
  // gesture would start from the shape before this edit.
  m_path = path;
  m_figure = path->GetFigure(0);
  m_figureKind = GetFigureKind(m_figure);
  ReadEditPoints();
}

void CRichShapeTool::ApplyGradient() {
  Content::IBrush* brush = GradientBrush();
  if (!brush) return;
  // The edit points are in object coordinates, while the brush stores its own, so they go back
  // through the inverse of the way they were read.
  const tq_matrix toBrush = Inverse(BrushToObject());
  tq_vector<tq_point> points(m_points.size());
  for (uint32_t i = 0; i < points.size(); ++i) points[i] = Mapped(toBrush, ShownPoint(i));
  if (auto* linear = dynamic_cast<Content::ILinearGradientBrushEx*>(brush)) {
    if (points.size() < 2) return;
    linear->SetStartPoint(points[0]);
    linear->SetEndPoint(points[1]);
  } else if (auto* radial = dynamic_cast<Content::IRadialGradientBrushEx*>(brush)) {
    if (points.size() < 3) return;
    tq_point first, second;
    double r1 = 0, r2 = 0;
    radial->GetStartCircle(first, r1);
    radial->GetEndCircle(second, r2);
    // Only the value behind the grabbed handle is written. Moving a centre passes the circle's
    // present radius along, so its size stays.
    switch (m_hit) {
      case 0:
        radial->SetEndCircle(points[0], r2);
        break;
      case 1: {
        // Only the distance counts, not the direction: with the centre at (10, 20) and the handle
        // dropped at (40, 60) the radius is 50.
        const double r = (points[1] - first).Length();
        if (m_radiusFlag)
          radial->SetEndCircle(second, r);
        else
          radial->SetStartCircle(first, r);
        break;
      }
      case 2:
        radial->SetStartCircle(points[2], r1);
        break;
      default:
        break;
    }
  }
  ReadEditPoints();
}

void CRichShapeTool::ApplyTrackerDrag() {
  Content::IRichObject* object = Object();
  if (!object) return;
  const uint32_t code = m_tracker->GetHitCode();
  if (code == tracker_hit_move) {
    // A move goes into the object's placement and leaves its path as it is.
    m_entry->Transform(m_tracker->GetTransform());
    return;
  }
  if (code == tracker_hit_rotate) {
    const tq_rect frame = m_frame;
    const double angle = m_frameAngle;
    tq_matrix total = ObjectTotal();
    tq_rect bounds;
    object->GetBounds(total, bounds);
    // The frame was turned back about the bounds' centre; its centre turns forward again.
    tq_matrix forward;
    // The frame was measured with the object turned back, so its centre has to be turned forward
    // to find the point on the page about which the tracker rotated.
    forward.RotateAround(angle, bounds.Center(), true);
    const tq_point centre = Mapped(forward, frame.Center());
    tq_matrix turn;
    // The tracker's angle includes the one the frame began with, so only the difference is
    // applied: from 30 to 75 degrees turns the object by 45.
    turn.RotateAround(m_tracker->GetAngle() - angle, centre, true);
    m_entry->Transform(turn);
    return;
  }
  auto* vector = AsVector(object);
  Content::IRichContentEx* content = EditedContent();
  if (!vector || !m_path || !content) return;
  // The resize, taken into the object's own space, reshapes the path itself.
  const tq_matrix total = ObjectTotal();
  // Object to page, the drag's transform there, then back to the object. If the total matrix
  // doubles and the drag shifts by 10 on the page, the path itself shifts by 5 and the object's
  // own matrix stays unchanged.
  const tq_matrix inObject = total.Multiplied(m_tracker->GetTransform()).Multiplied(Inverse(total));
  Content::IPath* path = content->CreatePath();
  path->SetFlags(m_path->GetFlags());
  for (uint32_t i = 0; i < m_path->GetFigureCount(); ++i) path->InsertFigureCopy(i, m_path->GetFigure(i));
  path->Transform(inObject);
  vector->SetPath(path);
  m_path = path;
  // The old figure belongs to the replaced path, so it is fetched again under the same rule as in
  // HoldEntry.
  m_figure = path->GetFigureCount() == 1 ? path->GetFigure(0) : nullptr;
}

bool CRichShapeTool::OnPathInput(int32_t x, int32_t y, uint32_t flags) {
  const uint32_t action = flags & PointerActionMask;
  const uint32_t mode = m_owner->GetMode();
  const bool gradient = mode == rich_shape_linear_gradient || mode == rich_shape_radial_gradient;
  const bool pointKinds = m_figureKind == FigureShapeLine || m_figureKind == FigureShapePolyline ||
                          m_figureKind == FigureShapePolygon;
  switch (action) {
    case PointerPress: {
      m_tolerance = Tolerance();
      if (pointKinds || (m_figureKind == FigureShapeNone && mode == rich_shape_linear_gradient)) {
        // Grips come before lines, because a point lies on the ends of its lines and could not be
        // grabbed otherwise.
        int32_t hit = PointUnder(x, y);
        bool segment = false;
        if (hit < 0) {
          hit = SegmentUnder(x, y);
          segment = hit >= 0;
        }
        if (hit < 0) return false;
        m_hit = hit;
        m_segmentHit = segment;
        // Both start at the same position, so a side has no offset until the pointer moves.
        m_current = m_press = ToObject(x, y);
        m_step = std::make_unique<CStep>(EditedContent());
        return true;
      }
      if (m_figureKind == FigureShapeNone && mode == rich_shape_radial_gradient) {
        // A radial gradient is dragged by its three grips alone; the line and the circle drawn
        // with them cannot be grabbed.
        const int32_t hit = PointUnder(x, y);
        if (hit < 0) return false;
        m_hit = hit;
        m_segmentHit = false;
        m_current = m_press = ToObject(x, y);
        m_step = std::make_unique<CStep>(EditedContent());
        return true;
      }
      // What is left are the figures edited through the tracker's frame, which need a path.
      if (gradient || !m_path) return false;
      if (m_tracker->HitTest(x, y) == 0) return false;
      // Here the pair keeps the press position, by which the release recognises a click without a
      // drag.
      m_lastInside[0] = x;
      m_lastInside[1] = y;
      m_press = ToObject(x, y);
      m_tracker->OnPointer(x, y, flags);
      m_trackerDrag = m_tracker->IsDragging();
      if (m_trackerDrag) m_step = std::make_unique<CStep>(EditedContent());
      return m_trackerDrag;
    }
    case PointerMove:
    case PointerWheel:
    case PointerWheelH: {
      // A turn of the wheel during a drag updates it but is reported as not handled, so that the
      // caller can still act on it.
      const bool wheel = action != PointerMove;
      if (m_hit >= 0) {
        tq_point point = ToObject(x, y);
        // Control snaps a single point; a side moves freely.
        if (!m_segmentHit && (flags & PointerControl)) point = Snapped(point);
        m_current = point;
        m_owner->Refresh(0);
        return !wheel;
      }
      if (m_trackerDrag && m_tracker->IsDragging()) {
        // The action is replaced by the tracker's move and the other flags are kept, so a wheel
        // event also reaches it as a move.
        m_tracker->OnPointer(x, y, (flags & ~PointerActionMask) | kTrackerMove);
        m_owner->Refresh(0);
        return !wheel;
      }
      return false;
    }
    case PointerRelease:
    case PointerExit: {
      bool handled = false;
      if (m_hit >= 0) {
        // Worked out again from the release itself, since its position can differ from that of the
        // last move.
        tq_point point = ToObject(x, y);
        if (!m_segmentHit && (flags & PointerControl)) point = Snapped(point);
        m_current = point;
        if (gradient)
          ApplyGradient();
        else
          ApplyPoints();
        if (m_step) m_step->End();
        m_owner->Refresh(1);
        // Only gradients are reported here, so a path edit is never refused and its step stays.
        FinishStep(gradient && m_owner->ReportToolState(kRichShapeApplied));
        handled = true;
      } else if (m_trackerDrag) {
        m_trackerDrag = false;
        m_tracker->OnPointer(x, y, kTrackerRelease);
        // Released where it was pressed: nothing is applied, and the event is reported as not
        // handled.
        if (x == m_lastInside[0] && y == m_lastInside[1]) {
          m_step.reset();
        } else {
          // Reads the transform and angle the tracker still holds after its release. It must come
          // before the next drawing, where DrawTrackerFrame resets the tracker.
          ApplyTrackerDrag();
          if (m_step) m_step->End();
          m_owner->Refresh(1);
          FinishStep(m_owner->ReportToolState(kRichShapeApplied));
          handled = true;
        }
      }
      // Runs on every path out of the gesture, so that the next press finds no step and no hit
      // left over.
      m_step.reset();
      m_hit = -1;
      m_segmentHit = false;
      return handled;
    }
    default:
      return false;
  }
}

void CRichShapeTool::DrawPoints(Graphics::IDrawingContextEx* context) {
  const size_t n = m_points.size();
  if (n == 0) return;
  const tq_matrix view = ObjectToView();
  tq_vector<tq_point> shown(n);
  for (uint32_t i = 0; i < n; ++i) shown[i] = ShownPoint(i);
  // The object's points go in with the view matrix. The outline is also closed when the returning
  // line was dropped from the points, or that side would be missing.
  context->DrawPolygon(shown.data(), static_cast<uint32_t>(n), m_tracker->LineWidth(tracker_line_shape), view,
                       m_tracker->LineColor(tracker_line_shape), m_closed || m_dropLast, true,
                       m_tracker->LineDash(tracker_line_shape), m_tracker->LineOpacity(tracker_line_shape));
  for (uint32_t i = 0; i < n; ++i)
    m_grips.push_back(
        m_tracker->GetGripRect(context, Mapped(view, shown[i]), tracker_hit_fourth, nullptr, nullptr));
}

void CRichShapeTool::DrawGradient(Graphics::IDrawingContextEx* context) {
  const size_t n = m_points.size();
  const tq_matrix view = ObjectToView();
  tq_vector<tq_point> shown(n);
  // Mapped to the view beforehand, unlike in DrawPoints, because the lines, the circle and the
  // grips are all placed in view coordinates here.
  for (uint32_t i = 0; i < n; ++i) shown[i] = Mapped(view, ShownPoint(i));
  const ColorRecord colour = m_tracker->LineColor(tracker_line_shape);
  const double width = m_tracker->LineWidth(tracker_line_shape);
  if (n == 2) {
    context->DrawLine(shown[0], shown[1], colour, width, 1.0, 0);
    for (const tq_point& p : shown)
      m_grips.push_back(m_tracker->GetGripRect(context, p, tracker_hit_fourth, nullptr, nullptr));
    return;
  }
  if (n != 3) return;
  tq_point radiusPoint = shown[1];
  if (m_hit == 1 && !m_segmentHit) {
    // The radius handle stays on the vertical through the first centre.
    const double r = (shown[1] - shown[2]).Length();
    // With the centre at (100, 100) and the pointer at (130, 140) the distance is 50, so the
    // handle is shown at (100, 150).
    radiusPoint = tq_point(shown[2].x, shown[2].y + r);
  } else if (m_hit == 2) {
    // While the start centre is dragged, the radius handle goes along by the same offset, so the
    // circle keeps its size on screen.
    const tq_point d = shown[2] - Mapped(view, m_points[2]);
    radiusPoint = Mapped(view, m_points[1]) + d;
  }
  context->DrawLine(shown[0], shown[2], colour, width, 1.0, 0);
  const double radius = (radiusPoint - shown[2]).Length();
  context->DrawEllipse(shown[2], colour, true, radius, width, 0, 1.0, 0);
  // Added in the order of the edit points, end centre, radius, start centre, because PointUnder
  // returns the grip's place as the point's index.
  m_grips.push_back(m_tracker->GetGripRect(context, shown[0], tracker_hit_second, nullptr, nullptr));
  m_grips.push_back(m_tracker->GetGripRect(context, radiusPoint, tracker_hit_top, nullptr, nullptr));
  m_grips.push_back(m_tracker->GetGripRect(context, shown[2], tracker_hit_fourth, nullptr, nullptr));
}

void CRichShapeTool::DrawTrackerFrame(Graphics::IDrawingContextEx* context) {
  Content::IRichObject* object = Object();
  if (!object || !m_path) return;
  const tq_matrix pageToView = PageToView();
  m_tracker->SetMatrix(pageToView);
  m_tracker->SetBounds(m_pageBox);
  // The object stays as it is while the tracker drags: its frame is taken once before.
  if (!m_tracker->IsDragging()) GetTrackerFrame(m_entry.Get(), m_frame, m_frameAngle);
  const tq_rect frame = m_frame;
  const double angle = m_frameAngle;
  m_tracker->SetFlags(IsPartOfShape(object) ? 0 : 7);
  // Only between drags: during one the tracker's own state is the gesture, and a reset would lose
  // it.
  if (!m_tracker->IsDragging()) {
    m_tracker->Reset();
    m_tracker->SetAngle(angle);
    m_tracker->SetRect(frame);
  }
  if (m_tracker->IsDragging()) {
    // The object's path where the drag puts it.
    tq_matrix place = ObjectTotal();
    if (m_tracker->GetHitCode() == tracker_hit_rotate) {
      tq_rect bounds;
      object->GetBounds(place, bounds);
      place.RotateAround(m_tracker->GetAngle() - angle, bounds.Center(), true);
    } else {
      // The tracker works in page space, so its transform goes after the object's matrix and
      // before the step to the view.
      place.Multiply(m_tracker->GetTransform(), true);
    }
    place.Multiply(pageToView, true);
    tq_vector<tq_point> outline;
    // The outline is already in view coordinates when drawn, so it must not be transformed again.
    const tq_matrix identity(1, 0, 0, 1, 0, 0);
    for (uint32_t i = 0; i < m_path->GetFigureCount(); ++i) {
      Outline(m_path->GetFigure(i), outline);
      if (outline.size() < 2) continue;
      // Points closer than half a pixel to the last one kept add nothing to the feedback: a path
      // of millions of points is drawn with as many as the view can show.
      place.TransformPoints(outline.data(), static_cast<uint32_t>(outline.size()));
      // Thins the list in place: kept never passes k, so no point is overwritten before it is
      // read. The limit 0.25 is half a pixel squared: after a point at 0, one at 0.3 is dropped
      // and one at 0.6 stays. The last point is kept at any distance, so the outline still ends
      // where the figure does.
      size_t kept = 1;
      for (size_t k = 1; k < outline.size(); ++k) {
        const tq_point d = outline[k] - outline[kept - 1];
        if (k + 1 == outline.size() || d.x * d.x + d.y * d.y >= 0.25) outline[kept++] = outline[k];
      }
      outline.resize(kept);
      if (outline.size() < 2) continue;
      context->DrawPolygon(
          outline.data(), static_cast<uint32_t>(outline.size()), m_tracker->LineWidth(tracker_line_shape),
          identity, m_tracker->LineColor(tracker_line_shape), false, true,
          m_tracker->LineDash(tracker_line_shape), m_tracker->LineOpacity(tracker_line_shape));
    }
  }
  // Drawn last, so that the frame lies over the outline.
  m_tracker->Draw(context, nullptr, tracker_line_frame);
}

void CRichShapeTool::DrawOverlay(Graphics::IDrawingContext* target) {
  auto* context = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  if (!context || m_page < 0) return;
  // Drawing is started when the caller has not done so; ending it is not done here.
  if (!target->IsDrawing()) target->BeginDraw();
  // The grips belong to one drawing: they are filled again below for points and gradients, and
  // stay empty for a shape, which tests its own handles.
  m_grips.clear();
  if (m_shape) {
    if (!(m_create && m_dragging && !m_created)) {
      // The scratch page is preferred for the tracking outline; the edited content serves when
      // there is none.
      Content::IRichContentEx* content = m_scratch ? m_scratch.Get() : EditedContent();
      m_shape->DrawTracking(context, ShapeView(), m_tracker, content, true);
    }
    return;
  }
  if (m_inert) return;
  const uint32_t mode = m_owner->GetMode();
  if (mode == rich_shape_linear_gradient || mode == rich_shape_radial_gradient) {
    DrawGradient(context);
    return;
  }
  switch (m_figureKind) {
    case FigureShapeLine:
    case FigureShapePolyline:
    case FigureShapePolygon:
      DrawPoints(context);
      break;
    case FigureShapeArc:
    case FigureShapeRectangle:
    case FigureShapeEllipse:
    case FigureShapeOther:
      DrawTrackerFrame(context);
      break;
    default:
      break;
  }
}

}  // namespace TQ::Viewer
