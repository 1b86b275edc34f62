// The rich shape tool over a rich-content page shown on the viewer's canvas: point and edge drags
// of simple figures, tracker moves and resizes of other paths, gradient point drags, shapes
// dragged out and moved by their handles, each gesture one step of the undo stack and taken back
// when the host refuses its report, and a path of a million segments.

#include "engine/viewer/tools/rich_shape_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/viewer/figure_shape_kind.h"
#include "engine/viewer/tools/tool_page_content.h"
#include "engine/viewer/tools/tracker.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/common/cpu_time.h"
#include "tests/common/file_bytes.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/viewer/tools/tools_fixture.h"

namespace TQ::Viewer {
namespace {

using namespace Testing;

// What the page-content tool does for the shape tool, recorded.
class CTestOwner final : public IRichShapeToolOwner {
 public:
  // The tool asks for its mode through this call; the fixture sets the value in Make before it
  // builds the tool.
  uint32_t GetMode() override { return mode; }
  void Refresh(uint32_t flags) override { refreshes.push_back(flags); }
  // Finished and changed shapes go through Report with fixed codes, 3 and 72, so a test can check
  // them in states, or refuse them, just like the codes the tool passes itself.
  bool NotifyShapeDone() override { return Report(3); }
  bool NotifyShapeChanged() override { return Report(72); }
  bool ReportToolState(uint32_t code) override { return Report(code); }

  // A true result is the refusal, and it is given only when refuse holds exactly this code; with
  // refuse empty each report is accepted. The code is recorded before the answer, so a refused
  // report still shows in states.
  bool Report(uint32_t code) {
    states.push_back(code);
    return refuse && *refuse == code;
  }

  // Make overwrites this before it builds a tool; the initial value matters only to code that
  // reads the owner without Make.
  uint32_t mode = rich_shape_path_edit;
  std::vector<uint32_t> refreshes;
  std::vector<uint32_t> states;
  // Once set, the refusal stays for the rest of the test, since nothing resets it after the first
  // refused report.
  std::optional<uint32_t> refuse;
};

// tools.pdf at zoom 0.75 (one pixel a point) with a rich page of the same size whose space is the
// canvas's page space (points, y down), recording on the viewer's undo stack.
class RichShapeTool : public ::testing::Test {
 protected:
  // At zoom 0.75 a page point is 96 / 72 * 0.75 = 1 pixel, so the whole-number points used in the
  // tests reach the tool without rounding. The stack is borrowed from the viewer's canvas, and the
  // page is not attached to it until Record.
  RichShapeTool() : view({0.75, 0, 0}), tracker(true, 7) {
    stack = view.host.viewer->GetCanvas()->GetUndoStack();
    page = holder.AddPage(612, 792, 0);
    tracker.SetTolerance(3);
  }
  // The tool was built with pointers to tracker, owner and the canvas, so it is let go while they
  // are alive. The page then drops its pointer to the stack, which belongs to the viewer inside
  // view.
  ~RichShapeTool() override {
    tool = nullptr;
    page->SetUndoStack(nullptr);
  }

  // Called after the test has built its objects: changes made before the page gets the stack leave
  // no steps, so GetUndoCount starts at 0 and counts gestures alone. Tests that don't check undo
  // leave it out.
  void Record() {
    stack->SetLimit(50);
    stack->SetRecording(UndoRecordRichContent, true);
    page->SetUndoStack(stack);
  }
  Content::IRichCollectionEx* Root() { return page->GetRootCollection(); }
  // Appends at the end of the root collection, so a new object goes after the ones already there.
  // The caller gets a plain pointer to an object that the collection created.
  Content::IRichVectorEx* AddVector(Content::IPath* path) {
    auto* vector = dynamic_cast<Content::IRichVectorEx*>(
        Root()->CreateObject(Root()->GetCount(), Content::RichObjectVector));
    vector->SetPath(path);
    return vector;
  }
  // Needs at least one point, since points[0] is read unchecked. n points give n - 1 line
  // segments; closed only passes the flag to EndFigure and adds no point, so a figure that should
  // return to its start by a real line must repeat the first point.
  Content::IPath* Polyline(const std::vector<tq_point>& points, bool closed) {
    Content::IPath* path = page->CreatePath();
    ISmartPtr<Content::IPathBuilder> builder = path->CreateBuilder();
    builder->BeginFigure(points[0]);
    for (size_t i = 1; i < points.size(); ++i) builder->LineTo(points[i]);
    builder->EndFigure(closed);
    return path;
  }
  // A null object leaves the entry empty, which the creation test uses before it calls SetEntry
  // itself. The identity matrix makes content units equal page units. Each call replaces the
  // fixture's tool, so a pointer from an earlier call must not be used afterwards.
  CRichShapeTool* Make(Content::IRichObject* object, uint32_t mode, bool create = false) {
    owner.mode = mode;
    ISmartPtr<Content::IObjectTrunkEx> entry;
    if (object)
      entry = ISmartPtr<Content::IObjectTrunkEx>(MakeRef<Content::CRichTrunk>(object, page.Get()).Get());
    tool = MakeRef<CRichShapeTool>(entry.Get(), &tracker, &owner, view.host.viewer->GetCanvas(), 0,
                                   tq_matrix(1, 0, 0, 1, 0, 0), create);
    // The overlay is drawn before any pointer input, as it would be on screen, so that a press
    // meets a tool that has already shown its handles.
    Draw();
    return tool.Get();
  }
  void Draw() {
    view.host.target->BeginDraw();
    tool->DrawOverlay(view.host.target.Get());
    view.host.target->EndDraw();
  }
  // The view pixel of a page point (y down).
  std::pair<int32_t, int32_t> V(double x, double y) { return view.At(x, 792 - y); }
  // Takes page points with y down; V flips them with 792 - y because view.At expects PDF points
  // with y up. Page (200, 100) is therefore asked for as PDF (200, 692). The result tells whether
  // the tool took the event.
  bool Pointer(uint32_t action, double x, double y, uint32_t extra = 0) {
    const auto p = V(x, y);
    return tool->OnShapePointer(p.first, p.second, action | extra);
  }
  // Sends a press, a move to the midpoint, a move to the end and a release at the end, with the
  // same modifier bits throughout. Only the press's answer is returned. The overlay is drawn again
  // at the end, so the next drag finds the handles at their new places.
  bool Drag(double x0, double y0, double x1, double y1, uint32_t extra = 0) {
    const bool pressed = Pointer(PointerPress, x0, y0, extra);
    Pointer(PointerMove, (x0 + x1) / 2, (y0 + y1) / 2, extra);
    Pointer(PointerMove, x1, y1, extra);
    Pointer(PointerRelease, x1, y1, extra);
    Draw();
    return pressed;
  }

  // Declared first and so destroyed last: the canvas that the tool uses and the undo stack both
  // live in its viewer.
  CToolsView view;
  CTracker tracker;
  CTestOwner owner;
  // Borrowed from the canvas and not counted here; it stays valid as long as view does.
  IUndoStackEx* stack;
  Content::CRCHolder holder;
  ISmartPtr<Content::IRichContentEx> page;
  ISmartPtr<CRichShapeTool> tool;
};

// Lists the start point and then one point for each segment of the first figure; further figures
// are ignored. Reading p[0] suits the straight segments Polyline makes. The closing of a closed
// figure is a flag and adds no point here.
std::vector<tq_point> FigurePoints(Content::IPath* path) {
  Content::IFigure* figure = path->GetFigure(0);
  std::vector<tq_point> points;
  tq_point p;
  figure->GetStartPoint(p);
  points.push_back(p);
  for (Content::ISegment* s = figure->GetSegment(0); s; s = s->GetNext()) {
    Content::SegmentData data;
    s->GetData(data);
    points.push_back(data.p[0]);
  }
  return points;
}

// The size check comes first because the loop indexes want by got's size. A failed ASSERT leaves
// only this helper, so the calling test goes on with its next steps.
void ExpectPoints(const std::vector<tq_point>& got, const std::vector<tq_point>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-3) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-3) << i;
  }
}

TEST_F(RichShapeTool, PolygonPointsAndEdgesMoveAsOneUndoStepEach) {
  // A triangle whose last line returns to its start.
  Content::IRichVectorEx* vector =
      AddVector(Polyline({{100, 100}, {200, 100}, {150, 200}, {100, 100}}, true));
  // The triangle is added before recording starts, so the three drags below account for the whole
  // undo count.
  Record();
  CRichShapeTool* shape = Make(vector, rich_shape_path_edit);
  EXPECT_EQ(shape->GetFigureKind(), FigureShapePolygon);
  ASSERT_EQ(shape->GetEditPoints().size(), 3u) << "the returning line is no point of its own";
  // The cases build on each other: each drag starts from the figure the one before it left. The
  // edge case presses at (160, 105), halfway between (100, 100) and the already moved (220, 110),
  // and its 20 units down shift both ends.
  struct Case {
    const char* name;
    tq_point from, to;
    std::vector<tq_point> after;
  } cases[] = {
      {"a point", {200, 100}, {220, 110}, {{100, 100}, {220, 110}, {150, 200}, {100, 100}}},
      {"an edge", {160, 105}, {160, 125}, {{100, 120}, {220, 130}, {150, 200}, {100, 120}}},
      {"the closing edge", {125, 160}, {115, 160}, {{90, 120}, {220, 130}, {140, 200}, {90, 120}}},
  };
  // Four points, the start, two corners and the return to the start; the undos at the end must
  // bring all of them back.
  const std::vector<tq_point> original = FigurePoints(vector->GetPath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t before = stack->GetUndoCount();
    EXPECT_TRUE(Drag(c.from.x, c.from.y, c.to.x, c.to.y));
    Content::IFigure* figure = vector->GetPath()->GetFigure(0);
    EXPECT_TRUE(figure->IsClosed());
    // Two segments and the closed flag now describe the triangle, where three segments did before.
    EXPECT_EQ(figure->GetSegmentCount(), 2u) << "edited without the returning line";
    std::vector<tq_point> want = c.after;
    // The table repeats the start point to show the whole outline, but the edited figure no longer
    // holds it, so it is dropped before the comparison.
    want.pop_back();
    ExpectPoints(FigurePoints(vector->GetPath()), want);
    // The press, two moves and release of a drag must add up to a single step, not one for each
    // move.
    EXPECT_EQ(stack->GetUndoCount(), before + 1);
    EXPECT_EQ(owner.refreshes.back(), 1u);
  }
  EXPECT_TRUE(owner.states.empty()) << "path point edits raise no code";
  // A press on nothing is not taken and changes nothing.
  EXPECT_FALSE(Pointer(PointerPress, 400, 400));
  EXPECT_EQ(stack->GetUndoCount(), 3u);
  // Each undo takes back one drag. The last one must also restore the returning line that the
  // first edit removed, which is why the comparison is with all four original points.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(stack->Undo());
  ExpectPoints(FigurePoints(vector->GetPath()), original);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(stack->Redo());
  // Redo ends at the edited form, again without the returning line, rather than at the original
  // three segments.
  EXPECT_EQ(vector->GetPath()->GetFigure(0)->GetSegmentCount(), 2u);
}

TEST_F(RichShapeTool, ControlSnapsADraggedLineEndToFortyFiveDegrees) {
  Content::IRichVectorEx* vector = AddVector(Polyline({{100, 300}, {200, 300}}, false));
  CRichShapeTool* shape = Make(vector, rich_shape_path_edit);
  EXPECT_EQ(shape->GetFigureKind(), FigureShapeLine);
  // The pointer's offset from the fixed end (100, 300) is (80, -78). Its projection on the
  // diagonal (1, -1) has length (80 + 78) / 2 = 79 along each axis, which gives (179, 221).
  Drag(200, 300, 180, 222, PointerControl);
  // The end goes to the 45-degree line through the other end nearest the pointer.
  ExpectPoints(FigurePoints(vector->GetPath()), {{100, 300}, {179, 221}});
}

TEST_F(RichShapeTool, OtherPathsMoveAndResizeThroughTheTracker) {
  Content::IPath* rect = page->CreatePath();
  rect->AddRect({100, 100, 100, 50}, true, true);
  Content::IRichVectorEx* vector = AddVector(rect);
  // Two separate rectangles in one path, kept for the last check; a second figure is what stops
  // the path from counting as a rectangle.
  Content::IPath* two = page->CreatePath();
  two->AddRect({300, 300, 20, 20}, true, true);
  two->AddRect({330, 300, 20, 20}, true, true);
  Record();
  CRichShapeTool* shape = Make(vector, rich_shape_path_edit);
  EXPECT_EQ(shape->GetFigureKind(), FigureShapeRectangle);
  // A release where the press was changes nothing.
  EXPECT_TRUE(Pointer(PointerPress, 150, 125));
  // The release answers false when nothing moved, and neither a report nor an undo step may come
  // from such a click.
  EXPECT_FALSE(Pointer(PointerRelease, 150, 125));
  EXPECT_EQ(stack->GetUndoCount(), 0u);
  EXPECT_TRUE(owner.states.empty());
  Draw();
  // Dragging the inside of the rectangle moves the object through its matrix, so the drag of (30,
  // 20) shows up in e and f while the path's points keep their values.
  EXPECT_TRUE(Drag(150, 125, 180, 145));
  tq_matrix m;
  vector->GetMatrix(m);
  EXPECT_NEAR(m.e, 30, 1e-9);
  EXPECT_NEAR(m.f, 20, 1e-9);
  EXPECT_EQ(owner.states, (std::vector<uint32_t>{kRichShapeApplied}));
  EXPECT_EQ(stack->GetUndoCount(), 1u);
  // The bottom-right corner (page 230, 170 after the move) resizes the path itself.
  EXPECT_TRUE(Drag(230, 170, 250, 190));
  // These bounds are in the path's own units, without the matrix. The corner dragged by (20, 20)
  // takes 100 x 50 to 120 x 70, which shows that the resize went into the points and not into a
  // scale.
  tq_rect bounds;
  vector->GetPath()->GetBounds(bounds);
  EXPECT_NEAR(bounds.width, 120, 0.5);
  EXPECT_NEAR(bounds.height, 70, 0.5);
  vector->GetMatrix(m);
  EXPECT_NEAR(m.e, 30, 1e-9) << "the matrix stays";
  EXPECT_EQ(stack->GetUndoCount(), 2u);
  // A refused report takes the move back.
  owner.refuse = kRichShapeApplied;
  Drag(160, 140, 200, 140);
  // An accepted drag of 40 to the right would have made e 70. The refused one must also leave no
  // step behind, so the count stays at 2.
  vector->GetMatrix(m);
  EXPECT_NEAR(m.e, 30, 1e-9);
  EXPECT_EQ(stack->GetUndoCount(), 2u);
  // Two figures are a kind-7 path, edited through the tracker too.
  EXPECT_EQ(Make(AddVector(two), rich_shape_path_edit)->GetFigureKind(), FigureShapeOther);
}

TEST_F(RichShapeTool, GradientEndsMoveByTheDragInPageUnits) {
  Content::IRichVectorEx* vector = AddVector(Polyline({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true));
  auto* linear = dynamic_cast<Content::ILinearGradientBrushEx*>(page->CreateBrush(Content::BrushLinear));
  ASSERT_NE(linear, nullptr);
  // Gradient points are in the object's own units, so the object's matrix applies to them as it
  // does to the path.
  linear->SetStartPoint({10, 25});
  linear->SetEndPoint({90, 25});
  vector->SetFillBrush(linear);
  // The object is drawn twice as large, from (100, 200).
  vector->SetMatrix(tq_matrix(2, 0, 0, 2, 100, 200));
  // Recording starts after the brush and matrix are set, so undoing both drags below ends at
  // exactly these values.
  Record();
  Make(vector, rich_shape_linear_gradient);
  // The end point shows at page (280, 250); dragged by (+30, −20) page units.
  EXPECT_TRUE(Drag(280, 250, 310, 230));
  // The matrix doubles lengths, so a drag in page units is halved on its way into the brush: (30,
  // -20) becomes (15, -10), and the end goes from (90, 25) to (105, 15).
  tq_point start, end;
  linear->GetStartPoint(start);
  linear->GetEndPoint(end);
  EXPECT_NEAR(end.x, 90 + 15, 1e-3);
  EXPECT_NEAR(end.y, 25 - 10, 1e-3);
  EXPECT_NEAR(start.x, 10, 1e-9);
  EXPECT_EQ(owner.states, (std::vector<uint32_t>{kRichShapeApplied}));
  EXPECT_EQ(stack->GetUndoCount(), 1u);
  // The line between the points moves both.
  EXPECT_TRUE(Drag(215, 240, 215, 260));
  // The points now show at page (120, 250) and (310, 230), so the press at (215, 240) is halfway
  // between them. Twenty page units down add 10 to each y: 25 to 35 and 15 to 25.
  linear->GetStartPoint(start);
  linear->GetEndPoint(end);
  EXPECT_NEAR(start.y, 35, 1e-3);
  EXPECT_NEAR(end.y, 25, 1e-3);
  // A refused report takes the move back.
  owner.refuse = kRichShapeApplied;
  Drag(310, 250, 330, 250);
  // Accepted, the drag of 20 page units would have added 10 and made this 115.
  linear->GetEndPoint(end);
  EXPECT_NEAR(end.x, 105, 1e-3);
  EXPECT_EQ(stack->GetUndoCount(), 2u);
  // Two undos are enough because the refused third drag left no step.
  ASSERT_TRUE(stack->Undo());
  ASSERT_TRUE(stack->Undo());
  linear->GetEndPoint(end);
  EXPECT_NEAR(end.x, 90, 1e-3);
  EXPECT_NEAR(end.y, 25, 1e-3);
}

TEST_F(RichShapeTool, TheRadiusHandleChangesOnlyTheLargerRadius) {
  Content::IRichVectorEx* vector = AddVector(Polyline({{0, 0}, {200, 0}, {200, 200}, {0, 200}}, true));
  auto* radial = dynamic_cast<Content::IRadialGradientBrushEx*>(page->CreateBrush(Content::BrushRadial));
  ASSERT_NE(radial, nullptr);
  radial->SetStartCircle({100, 100}, 10);
  radial->SetEndCircle({120, 100}, 60);
  vector->SetFillBrush(radial);
  // This matrix only shifts, so brush units and page units have the same length, and the first
  // centre (100, 100) shows at page (200, 200).
  vector->SetMatrix(tq_matrix(1, 0, 0, 1, 100, 100));
  CRichShapeTool* shape = Make(vector, rich_shape_radial_gradient);
  ASSERT_EQ(shape->GetEditPoints().size(), 3u);
  // The handle sits below the first centre by the larger radius: page (200, 260).
  EXPECT_TRUE(Drag(200, 260, 200, 280));
  tq_point centre;
  double r1 = 0, r2 = 0;
  radial->GetStartCircle(centre, r1);
  EXPECT_NEAR(r1, 10, 1e-9);
  // The end circle has the larger radius here, so the 20 units the handle moves down go to it: 60
  // becomes 80. The start circle's 10 must not change.
  radial->GetEndCircle(centre, r2);
  EXPECT_NEAR(r2, 80, 1e-3);
  // The first centre moves with its radius kept.
  EXPECT_TRUE(Drag(200, 200, 210, 190));
  radial->GetStartCircle(centre, r1);
  EXPECT_NEAR(centre.x, 110, 1e-3);
  EXPECT_NEAR(centre.y, 90, 1e-3);
  EXPECT_NEAR(r1, 10, 1e-9);
}

TEST_F(RichShapeTool, ShapesAreDraggedOutInsideThePageAndMovedByTheirBody) {
  // The shape is put on the page before Record, so inserting it is not among the steps counted
  // below.
  auto* group = dynamic_cast<Content::IRichGroupEx*>(Root()->InsertShape(0, Content::ShapeRect));
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->IsShape());
  Record();
  // The creating tool starts with no entry and gets its shape from SetEntry, in the same order as
  // a host that supplies the shape only when it is wanted.
  CRichShapeTool* shape = Make(nullptr, rich_shape_create, true);
  ISmartPtr<Content::IObjectTrunkEx> entry(MakeRef<Content::CRichTrunk>(group, page.Get()).Get());
  shape->SetEntry(entry.Get());
  // Out of the page and back: the part beyond the page holds the last place on it.
  const auto a = V(500, 700), b = V(580, 760), off = V(700, 900);
  // Driven by hand instead of through Drag, because the path must first stop at a place on the
  // page and then leave it. The release also happens outside.
  EXPECT_TRUE(shape->OnShapePointer(a.first, a.second, PointerPress));
  shape->OnShapePointer(b.first, b.second, PointerMove);
  shape->OnShapePointer(off.first, off.second, PointerMove);
  shape->OnShapePointer(off.first, off.second, PointerRelease);
  Content::IShapeObject* object = group->GetShape();
  EXPECT_NEAR(object->GetPosition().x, 500, 1e-6);
  EXPECT_NEAR(object->GetPosition().y, 700, 1e-6);
  // The size comes from the last place on the page, 580 - 500 = 80 and 760 - 700 = 60. Cutting the
  // drag off at the page's edge instead would have given 112 x 92.
  EXPECT_NEAR(object->GetSize().width, 80, 1e-6);
  EXPECT_NEAR(object->GetSize().height, 60, 1e-6);
  EXPECT_EQ(owner.states, (std::vector<uint32_t>{3}));
  EXPECT_EQ(stack->GetUndoCount(), 1u) << "the whole drag is one step";

  // Editing it: the body moves it; a refused report takes the move back.
  CRichShapeTool* edit = Make(group, rich_shape_edit);
  EXPECT_FALSE(edit->IsInert());
  owner.states.clear();
  EXPECT_TRUE(Drag(540, 730, 560, 720));
  // The press at (540, 730) is the middle of the shape, away from its edges, so the position
  // changes by the drag of (20, -10).
  EXPECT_NEAR(object->GetPosition().x, 520, 1e-6);
  EXPECT_NEAR(object->GetPosition().y, 690, 1e-6);
  EXPECT_EQ(owner.states, (std::vector<uint32_t>{72}));
  EXPECT_EQ(stack->GetUndoCount(), 2u);
  owner.refuse = 72;
  Drag(540, 720, 400, 600);
  EXPECT_NEAR(object->GetPosition().x, 520, 1e-6);
  EXPECT_EQ(stack->GetUndoCount(), 2u);
  // One undo leads straight to the place before the accepted move, since the refused drag recorded
  // nothing.
  ASSERT_TRUE(stack->Undo());
  EXPECT_NEAR(object->GetPosition().x, 500, 1e-6);
}

TEST_F(RichShapeTool, AnEntryOfNoEditableKindLeavesTheToolInert) {
  Content::IRichObject* text = Root()->CreateObject(0, Content::RichObjectText);
  // Make also draws the overlay, so this checks as well that an inert tool can be drawn.
  CRichShapeTool* shape = Make(text, rich_shape_path_edit);
  EXPECT_TRUE(shape->IsInert());
  EXPECT_FALSE(Pointer(PointerPress, 10, 10));
  Content::IRichVectorEx* solid = AddVector(Polyline({{0, 0}, {10, 0}, {10, 10}}, true));
  EXPECT_TRUE(Make(solid, rich_shape_linear_gradient)->IsInert()) << "no gradient fill";
}

TEST_F(RichShapeTool, AMillionSegmentPathIsTransformedWithinTheBounds) {
  Content::IPath* path = page->CreatePath();
  ISmartPtr<Content::IPathBuilder> builder = path->CreateBuilder();
  builder->BeginFigure({100, 100});
  // The points fill a square from 100 to about 400 on both axes, 1000 to a row, so its middle is
  // close to (250, 250), where the press below lands.
  for (int i = 1; i <= 1000000; ++i) builder->LineTo({100.0 + (i % 1000) * 0.3, 100.0 + (i / 1000) * 0.3});
  builder->EndFigure(false);
  Content::IRichVectorEx* vector = AddVector(path);
  Record();
  // Building the path is left out of the time. Measured are making the tool, the gesture and the
  // drawings, in processor time rather than elapsed time, so waiting does not count.
  const double seconds = ::TQ::Testing::CpuSeconds([&] {
    CRichShapeTool* shape = Make(vector, rich_shape_path_edit);
    // A single open figure of lines is still not treated as a polygon at this size; it is moved
    // whole through its matrix, so the million points need not be rewritten.
    EXPECT_EQ(shape->GetFigureKind(), FigureShapeOther);
    EXPECT_TRUE(Pointer(PointerPress, 250, 250));
    Pointer(PointerMove, 260, 255);
    Draw();
    Pointer(PointerMove, 270, 260);
    Pointer(PointerRelease, 270, 260);
    Draw();
  });
  tq_matrix m;
  vector->GetMatrix(m);
  EXPECT_NEAR(m.e, 20, 1e-9);
  EXPECT_NEAR(m.f, 10, 1e-9);
  EXPECT_LT(seconds, ::TQ::Testing::CpuLimit(2.0));
}

// Through the page-content tool on a PDF page: a rectangle filled with an axial shading from
// (100, 600) to (300, 600); the end grip dragged in the view moves the saved /Coords by the drag
// in PDF units, and undo gives the original coordinates back.
TEST(RichShapeToolOnAPage, AGradientEndDragMovesTheSavedCoordsByTheDrag) {
  const std::string content = "/Pattern cs /P0 scn 100 550 200 100 re f\n";
  // The strings are the PDF's objects in number order, so references such as 5 0 R depend on their
  // places in this list, and an object added in between would shift them. The stream's /Length is
  // computed from content.
  const std::string pdf = ::TQ::Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Pattern << /P0 5 "
      "0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 600 300 600] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >> >>",
  });
  for (const ToolView& setup : std::vector<ToolView>{{1, 0, 0}, {2, 90, 0}}) {
    SCOPED_TRACE(SetupName(setup));
    // Large enough for the bigger setup: at zoom 2 and turned 90 degrees the page is 792 * 8 / 3 =
    // 2112 pixels wide.
    CViewerHost host(2200, 2200);
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    doc->Open(::TQ::Testing::StreamOf(pdf).Get());
    ISmartPtr<IViewableDocument> viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
    host.viewer->AttachDocument(viewable.Get());
    IViewerCanvasEx* canvas = host.viewer->GetCanvas();
    canvas->SetRotation(setup.rotation);
    canvas->SetZoom(setup.zoom);
    host.viewer->ShowPage(0, false);
    std::vector<uint32_t> states;
    // Collects just the tool's state codes. The handler refers to the local vector, so it has to
    // be removed before that vector goes.
    host.sink.onEvent = [&](IViewerEvent* e) {
      if (e->GetType() == viewer_event_tool)
        states.push_back(static_cast<IViewerEvent_ToolActivity*>(e)->GetToolState()->GetState());
    };
    canvas->GetUndoStack()->SetLimit(50);
    host.viewer->SetToolMode(tool_mode_page_content);
    auto* tool = dynamic_cast<CToolPageContent*>(host.viewer->GetTool());
    ASSERT_NE(tool, nullptr);
    tool->SetUndoEnabled(true);
    tool->SetPage(0);
    host.DrawAll();
    // PDF points to view pixels of page 0 under the view's turn.
    tq_rect r;
    ASSERT_TRUE(canvas->GetPageRect(0, r));
    const tq_point o = canvas->GetViewOrigin();
    // View pixels for one PDF point: 4/3 at zoom 1 and 8/3 at zoom 2.
    const double k = setup.zoom * 96.0 / 72.0;
    // Unturned, PDF y up becomes pixels down, so (300, 600) at zoom 1 lies 400 right and 256 down
    // from the page's corner. Turned 90, PDF y runs to the right and x runs down, and the same
    // point at zoom 2 lies 1600 right and 800 down.
    const auto at = [&](double x, double y) -> std::pair<int32_t, int32_t> {
      const double vx = setup.rotation == 90 ? (y - 0) * k : x * k;
      const double vy = setup.rotation == 90 ? x * k : (792 - y) * k;
      return {int32_t(std::lround(r.x + o.x + vx)), int32_t(std::lround(r.y + o.y + vy))};
    };
    // The middle of the filled rectangle; a click there selects it, and the gradient mode set
    // afterwards needs that selection to work on.
    const auto inside = at(200, 600);
    host.viewer->OnPointer(inside.first, inside.second, PointerPress);
    host.viewer->OnPointer(inside.first, inside.second, PointerRelease);
    ASSERT_EQ(tool->GetSelectedCount(), 1u);
    tool->SetMode(rich_shape_linear_gradient);
    host.DrawAll();
    // Selecting and changing the mode may have left codes; after this only the drag's own are
    // compared.
    states.clear();
    // 96 view pixels right and 48 up at zoom 1 are 72 and 36 PDF units.
    const auto end = at(300, 600);
    // The pixel distance grows with the zoom, so both setups drag by the same PDF distance: 192
    // pixels at 8/3 pixels a point are 72 units, as 96 are at 4/3.
    const int32_t dx = int32_t(96 * setup.zoom), dy = int32_t(-48 * setup.zoom);
    host.viewer->OnPointer(end.first, end.second, PointerPress);
    host.viewer->OnPointer(end.first + dx / 2, end.second + dy / 2, PointerMove);
    host.viewer->OnPointer(end.first + dx, end.second + dy, PointerMove);
    host.viewer->OnPointer(end.first + dx, end.second + dy, PointerRelease);
    EXPECT_EQ(states, (std::vector<uint32_t>{kRichShapeApplied}));
    ::TQ::Testing::CTempFolder folder("rich-shape-test");
    // Saves the document and reads the numbers of the first /Coords array from qpdf's JSON of the
    // file. Without one it returns an empty list after the failed check, so the search position is
    // never used as an index.
    const auto save = [&](const std::string& name) {
      const std::string path = folder.File(name);
      doc->SaveFile(std::u16string(path.begin(), path.end()).c_str());
      const std::string json = QpdfJson(path);
      const size_t at = json.find("\"/Coords\"");
      EXPECT_NE(at, std::string::npos) << "a shading with /Coords";
      return at == std::string::npos ? std::vector<double>{} : ParseNumbers(json, json.find('[', at)).values;
    };
    // View turned 90: the drag right is PDF +y, the drag up is PDF −x.
    const std::vector<double> moved = setup.rotation == 90
                                          ? std::vector<double>{100, 600, 300 - 36, 600 + 72}
                                          : std::vector<double>{100, 600, 300 + 72, 600 + 36};
    // The dragged end should be saved as (372, 636) unturned and (264, 672) turned; the start
    // stays at (100, 600) in both.
    ExpectNear(save("moved.pdf"), moved, 0.01, "/Coords");
    ASSERT_TRUE(canvas->GetUndoStack()->Undo());
    ExpectNear(save("undone.pdf"), {100, 600, 300, 600}, 0.01, "/Coords");
    // The handler holds a reference to states, which is destroyed before host, so it is taken off
    // before the teardown steps can raise more events.
    host.sink.onEvent = nullptr;
    host.viewer->SetToolMode(tool_mode_none);
    host.viewer->AttachDocument(nullptr);
  }
}

// Through the page-content tool in mode 8 on a PDF triangle: a corner dragged in the view
// reaches the saved content stream moved by the drag in PDF units, under zoom and a view turn.
TEST(RichShapeToolOnAPage, APolygonCornerDragReachesTheSavedPath) {
  // The apex coordinates are multiples of 3, so they fall on whole pixel offsets at both scales: x
  // = 201 gives 268 at 4/3 and 536 at 8/3. The path is stroked and not filled.
  const std::string content = "0 0 0 RG 2 w 100 500 m 300 500 l 201 651 l h S\n";
  const std::string pdf = ::TQ::Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  });
  for (const ToolView& setup : std::vector<ToolView>{{1, 0, 0}, {2, 90, 0}}) {
    SCOPED_TRACE(SetupName(setup));
    CViewerHost host(2200, 2200);
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    doc->Open(::TQ::Testing::StreamOf(pdf).Get());
    ISmartPtr<IViewableDocument> viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
    host.viewer->AttachDocument(viewable.Get());
    IViewerCanvasEx* canvas = host.viewer->GetCanvas();
    canvas->SetRotation(setup.rotation);
    canvas->SetZoom(setup.zoom);
    host.viewer->ShowPage(0, false);
    host.viewer->SetToolMode(tool_mode_page_content);
    auto* tool = dynamic_cast<CToolPageContent*>(host.viewer->GetTool());
    ASSERT_NE(tool, nullptr);
    tool->SetPage(0);
    host.DrawAll();
    tq_rect r;
    ASSERT_TRUE(canvas->GetPageRect(0, r));
    const tq_point o = canvas->GetViewOrigin();
    const double k = setup.zoom * 96.0 / 72.0;
    const auto at = [&](double x, double y) -> std::pair<int32_t, int32_t> {
      const double vx = setup.rotation == 90 ? y * k : x * k;
      const double vy = setup.rotation == 90 ? x * k : (792 - y) * k;
      return {int32_t(std::lround(r.x + o.x + vx)), int32_t(std::lround(r.y + o.y + vy))};
    };
    // With no fill there is nothing to hit inside the triangle, so the click goes on the middle of
    // the base line.
    const auto edge = at(200, 500);
    host.viewer->OnPointer(edge.first, edge.second, PointerPress);
    host.viewer->OnPointer(edge.first, edge.second, PointerRelease);
    ASSERT_EQ(tool->GetSelectedCount(), 1u);
    tool->SetMode(rich_shape_path_edit);
    host.DrawAll();
    // The apex at PDF (201, 651), dragged 96 view pixels right and 48 down at zoom 1.
    const auto apex = at(201, 651);
    // Here dy is positive, so the drag goes down in the view; in the gradient test it goes up.
    const int32_t dx = int32_t(96 * setup.zoom), dy = int32_t(48 * setup.zoom);
    host.viewer->OnPointer(apex.first, apex.second, PointerPress);
    host.viewer->OnPointer(apex.first + dx, apex.second + dy, PointerMove);
    host.viewer->OnPointer(apex.first + dx, apex.second + dy, PointerRelease);
    ::TQ::Testing::CTempFolder folder("rich-shape-test");
    const std::string path = folder.File("moved.pdf");
    doc->SaveFile(std::u16string(path.begin(), path.end()).c_str());
    // The qdf form writes the streams uncompressed, so the path's operands can be searched for as
    // plain text.
    const auto run = ::TQ::Testing::RunProgram(
        {"qpdf", "--qdf", "--object-streams=disable", "--decode-level=all", path, folder.File("moved.qdf")},
        false);
    // qpdf also ends with a nonzero status when it only has warnings, so a file that it reads with
    // complaints fails here too.
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string text = ::TQ::Testing::ReadFileBytes(folder.File("moved.qdf"));
    // Right and down in the view: PDF +72, −36 unturned; turned 90, PDF +36 in y and +72 in x.
    const std::string apexMoved = setup.rotation == 90 ? "237 723" : "273 615";
    EXPECT_NE(text.find(apexMoved), std::string::npos) << "the apex moved to " << apexMoved << " in\n"
                                                       << text;
    // The two base corners must stay where they were, which tells a corner drag from a move of the
    // whole triangle.
    EXPECT_NE(text.find("100 500"), std::string::npos);
    EXPECT_NE(text.find("300 500"), std::string::npos);
    host.viewer->SetToolMode(tool_mode_none);
    host.viewer->AttachDocument(nullptr);
  }
}

// Through the page-content tool in mode 6: the host answers the new-shape press by putting a
// rectangle shape on the page and selecting it; the drag sizes it, the save draws it there, and
// undo takes the sizing back.
TEST(RichShapeToolOnAPage, ANewShapeIsDraggedOutAndSaved) {
  // The blue square gives the page some content of its own, well away from the area where the
  // shape is dragged out.
  const std::string content = "0 0 1 rg 400 100 50 50 re f\n";
  const std::string pdf = ::TQ::Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  });
  CViewerHost host(1200, 1200);
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->Open(::TQ::Testing::StreamOf(pdf).Get());
  ISmartPtr<IViewableDocument> viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
  host.viewer->AttachDocument(viewable.Get());
  IViewerCanvasEx* canvas = host.viewer->GetCanvas();
  canvas->SetZoom(0.75);
  host.viewer->ShowPage(0, false);
  canvas->GetUndoStack()->SetLimit(50);
  host.viewer->SetToolMode(tool_mode_page_content);
  auto* tool = dynamic_cast<CToolPageContent*>(host.viewer->GetTool());
  ASSERT_NE(tool, nullptr);
  tool->SetUndoEnabled(true);
  tool->SetPage(0);
  // Nothing is selected at this point; the shape to size arrives during the press, from the event
  // handler below.
  tool->SetMode(rich_shape_create);
  host.DrawAll();
  // Filled in by the handler. It stays null if the tool never asks for a shape, and the check
  // after the drag stops the test in that case.
  Content::IRichGroupEx* group = nullptr;
  std::vector<uint32_t> states;
  // Runs while the press is still being handled. On state 70 it inserts and selects the shape
  // before the pointer call returns, so the moves that follow already have something to size. The
  // code is stored before the early return, so the other states are kept as well.
  host.sink.onEvent = [&](IViewerEvent* e) {
    if (e->GetType() != viewer_event_tool) return;
    const uint32_t state = static_cast<IViewerEvent_ToolActivity*>(e)->GetToolState()->GetState();
    states.push_back(state);
    if (state != 70) return;
    ISmartPtr<Content::IRichContent> page = tool->GetPageContent();
    auto* rich = dynamic_cast<Content::IRichContentEx*>(page.Get());
    Content::IRichCollectionEx* root = rich->GetRootCollection();
    // Inserting at the current count puts the shape after the page's existing content, so it is
    // drawn on top.
    group = dynamic_cast<Content::IRichGroupEx*>(root->InsertShape(root->GetCount(), Content::ShapeRect));
    // The host gives the new shape its look: a black outline 2 points wide.
    auto* outline = dynamic_cast<Content::IRichVectorEx*>(group->GetChildren()->GetAt(0));
    outline->SetPen(rich->CreatePen(2));
    outline->SetStrokeBrush(rich->CreateSolidBrush(MakeRGB(0, 0, 0)));
    tool->SelectObject(MakeRef<Content::CRichTrunk>(group, rich).Get(), true, true);
  };
  // At zoom 0.75 a view pixel is a point: from PDF (100, 700) to (220, 620).
  tq_rect r;
  ASSERT_TRUE(canvas->GetPageRect(0, r));
  const tq_point o = canvas->GetViewOrigin();
  const auto at = [&](double x, double y) -> std::pair<int32_t, int32_t> {
    return {int32_t(std::lround(r.x + o.x + x)), int32_t(std::lround(r.y + o.y + 792 - y))};
  };
  // The corners lie 120 points apart across and 80 down, which is the size expected of the shape.
  const auto a = at(100, 700), b = at(220, 620);
  host.viewer->OnPointer(a.first, a.second, PointerPress);
  host.viewer->OnPointer((a.first + b.first) / 2, (a.second + b.second) / 2, PointerMove);
  host.viewer->OnPointer(b.first, b.second, PointerMove);
  host.viewer->OnPointer(b.first, b.second, PointerRelease);
  // The press has been answered, and the handler must not insert another shape during the undo,
  // redo and teardown steps.
  host.sink.onEvent = nullptr;
  ASSERT_NE(group, nullptr);
  // A search rather than an exact list, because the request for the shape and other codes are
  // recorded too.
  EXPECT_NE(std::find(states.begin(), states.end(), 3u), states.end()) << "the shape is done";
  Content::IShapeObject* shape = group->GetShape();
  // The sign of the size is left open; only the extent of the drag is checked.
  EXPECT_NEAR(std::fabs(shape->GetSize().width), 120, 1e-6);
  EXPECT_NEAR(std::fabs(shape->GetSize().height), 80, 1e-6);
  // The saved page draws the shape's outline where it was dragged out.
  ::TQ::Testing::CTempFolder folder("rich-shape-test");
  const std::string path = folder.File("shape.pdf");
  doc->SaveFile(std::u16string(path.begin(), path.end()).c_str());
  // pdftoppm draws the saved file, so the check doesn't rely on the engine's own drawing.
  const Image image = PeerPage("pdftoppm", path, 0, folder.File("peer"));
  ASSERT_GT(image.width, 0);
  // The box is in PDF points from its lower left corner. The 2-point outline reaches 1 point
  // beyond the shape on each side, which the tolerances of 3 and 4 allow for.
  const tq_rect drawn = DrawnBox(image, {100, 620, 120, 80}, 6);
  EXPECT_NEAR(drawn.x, 100, 3);
  EXPECT_NEAR(drawn.y, 620, 3);
  EXPECT_NEAR(drawn.width, 120, 4);
  EXPECT_NEAR(drawn.height, 80, 4);
  // Undo and redo generate the drawing again from the parameters they restore.
  IUndoStackEx* stack = canvas->GetUndoStack();
  ASSERT_TRUE(stack->Undo());
  // This only requires that the dragged width is gone; the size the shape falls back to is not
  // fixed here.
  EXPECT_NE(std::fabs(shape->GetSize().width), 120);
  const std::string undone = folder.File("undone.pdf");
  doc->SaveFile(std::u16string(undone.begin(), undone.end()).c_str());
  // The saved file is compared as well as the shape's parameters, since restored parameters with
  // the old drawing left in place would pass the check above.
  EXPECT_NE(DrawnBox(PeerPage("pdftoppm", undone, 0, folder.File("peer2")), {100, 620, 120, 80}, 6).width,
            drawn.width);
  ASSERT_TRUE(stack->Redo());
  const std::string redone = folder.File("redone.pdf");
  doc->SaveFile(std::u16string(redone.begin(), redone.end()).c_str());
  const tq_rect again =
      DrawnBox(PeerPage("pdftoppm", redone, 0, folder.File("peer3")), {100, 620, 120, 80}, 6);
  // Compared with the first drawing and not with 120 x 80, so the outline's width and the
  // renderer's rounding cancel out and the tolerance can be tighter.
  EXPECT_NEAR(again.width, drawn.width, 0.5);
  EXPECT_NEAR(again.height, drawn.height, 0.5);
  host.viewer->SetToolMode(tool_mode_none);
  host.viewer->AttachDocument(nullptr);
}

}  // namespace
}  // namespace TQ::Viewer
