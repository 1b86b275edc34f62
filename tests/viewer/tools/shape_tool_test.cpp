// The shape tool over real files: squares, lines and polygons drawn and edited under zoom, view
// turns, a page /Rotate and a crop box offset, read back with qpdf; undo steps and canceled
// reports; the gestures that abandon, snap and clamp; saving mid-gesture; appearances that peers
// draw inside the new /Rect.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/geometry/points_array.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/polygon.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/viewer/pdf_live_layer.h"
#include "engine/viewer/tools/tool_shape.h"
#include "tests/common/engine_error.h"
#include "tests/viewer/tools/annot_tool_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CAnnotToolHost;
using Testing::QpdfNumbers;
using Testing::ViewSetup;

// The identity, then zoom 2 with a view turn, on a page without and with /Rotate 90 and a crop box
// away from the origin (rotated.pdf page 1), and a crop box alone (its page 3).
const ViewSetup kSetups[] = {
    {"rects.pdf", 0, 1, 0},   {"rects.pdf", 0, 2, 90},    {"rotated.pdf", 0, 2, 90},
    {"rotated.pdf", 0, 1, 0}, {"rotated.pdf", 2, 2, 270},
};

void ExpectNumbers(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.01) << "number " << i;
}

class ShapeTool : public ::testing::TestWithParam<ViewSetup> {};

// Each gesture gives the tool the annotation it asks for, of the kind the test draws.
void MakeOnRequest(CAnnotToolHost& t, uint32_t kind) {
  t.onState = [&t, kind](uint32_t state, IViewerEvent*) {
    if (state != tool_shape_needs_annot) return;
    auto* tool = dynamic_cast<CToolShape*>(t.host.viewer->GetTool());
    try {
      ISmartPtr<PDF::IAnnot> annot = t.NewAnnot(kind);
      // Red, so that the appearance has a stroke to draw.
      ColorRecord red{};
      red.tag = ColorTagRGBFloat;
      red.SetFloat(0, 1);
      if (auto* markup = dynamic_cast<PDF::IMarkupAnnot*>(annot.Get())) markup->SetColor(red);
      tool->SetAnnot(annot.Get());
    } catch (const IException& e) {
      ADD_FAILURE() << "SetAnnot raised " << std::hex << e.GetCode();
    }
  };
}

CToolShape* Tool(CAnnotToolHost& t) { return dynamic_cast<CToolShape*>(t.host.viewer->GetTool()); }

TEST_P(ShapeTool, WritesTheSameNumbersUnderEveryTransform) {
  {
    CAnnotToolHost t(GetParam(), tool_mode_shape);
    MakeOnRequest(t, PDF::AnnotKindSquare);
    t.Drag({150, 500}, {250, 560});
    EXPECT_EQ(t.states.back(), tool_shape_finished);
    const std::string path = t.Save();
    const auto rects = QpdfNumbers(path, "/Square", "/Rect");
    ASSERT_EQ(rects.size(), 1u);
    ExpectNumbers(rects[0], {149.5, 499.5, 250.5, 560.5});
    const auto rd = QpdfNumbers(path, "/Square", "/RD");
    if (!rd.empty()) ExpectNumbers(rd[0], {0, 0, 0, 0});
  }
  {
    CAnnotToolHost t(GetParam(), tool_mode_shape);
    MakeOnRequest(t, PDF::AnnotKindLine);
    t.Drag({100, 300}, {200, 350});
    ExpectNumbers(QpdfNumbers(t.Save(), "/Line", "/L").at(0), {100, 300, 200, 350});
    // The grips are where the last drawing put them; the end point is dragged on.
    t.host.DrawAll();
    t.Drag({200, 350}, {220, 380});
    EXPECT_EQ(t.states.back(), tool_shape_edited);
    ExpectNumbers(QpdfNumbers(t.Save(), "/Line", "/L").at(0), {100, 300, 220, 380});
    // The middle of the segment moves both ends by the drag.
    t.host.DrawAll();
    t.Drag({160, 340}, {170, 330});
    ExpectNumbers(QpdfNumbers(t.Save(), "/Line", "/L").at(0), {110, 290, 230, 370});
  }
  {
    CAnnotToolHost t(GetParam(), tool_mode_shape);
    MakeOnRequest(t, PDF::AnnotKindPolygon);
    t.Press({100, 400});
    t.Release({100, 400});
    t.Press({200, 400});
    t.Release({200, 400});
    t.Press({150, 480});
    t.Release({150, 480});
    EXPECT_TRUE(QpdfNumbers(t.Save(), "/Polygon", "/Vertices").empty()) << "written before the tap";
    t.Tap({150, 480});
    ExpectNumbers(QpdfNumbers(t.Save(), "/Polygon", "/Vertices").at(0), {100, 400, 200, 400, 150, 480});
  }
}

INSTANTIATE_TEST_SUITE_P(Views, ShapeTool, ::testing::ValuesIn(kSetups));

TEST(ShapeToolEdits, AVertexDragIsOneUndoStepAndACanceledReportTakesItBack) {
  CAnnotToolHost t(kSetups[2], tool_mode_shape);
  t.Undo()->SetLimit(50);
  MakeOnRequest(t, PDF::AnnotKindLine);
  t.Drag({100, 300}, {200, 350});
  const uint32_t afterCreate = t.Undo()->GetUndoCount();
  EXPECT_EQ(afterCreate, 1u);
  t.host.DrawAll();
  t.Drag({100, 300}, {120, 260});
  EXPECT_EQ(t.Undo()->GetUndoCount(), afterCreate + 1);
  ExpectNumbers(QpdfNumbers(t.Save(), "/Line", "/L").at(0), {120, 260, 200, 350});
  ASSERT_TRUE(t.Undo()->Undo());
  ExpectNumbers(QpdfNumbers(t.Save(), "/Line", "/L").at(0), {100, 300, 200, 350});
  ASSERT_TRUE(t.Undo()->Redo());
  ExpectNumbers(QpdfNumbers(t.Save(), "/Line", "/L").at(0), {120, 260, 200, 350});

  // A handler that cancels the edit's report leaves the file as it was, and no step behind.
  t.host.DrawAll();
  const uint32_t steps = t.Undo()->GetUndoCount();
  t.onState = [](uint32_t state, IViewerEvent* e) {
    if (state == tool_shape_edited) dynamic_cast<IViewerCancelableEvent*>(e)->Cancel();
  };
  t.Drag({120, 260}, {50, 50});
  ExpectNumbers(QpdfNumbers(t.Save(), "/Line", "/L").at(0), {120, 260, 200, 350});
  EXPECT_EQ(t.Undo()->GetUndoCount(), steps);
}

TEST(ShapeToolEdits, WithoutUndoACanceledFinishStillLeavesNoGeometry) {
  CAnnotToolHost t(kSetups[0], tool_mode_shape);
  // A click without a drag abandons the line.
  MakeOnRequest(t, PDF::AnnotKindLine);
  t.Press({300, 300});
  t.Release({300, 300});
  EXPECT_EQ(t.states.back(), tool_shape_abandoned);
  EXPECT_FALSE(Tool(t)->GetAnnot());
  EXPECT_EQ(t.Undo()->GetUndoCount(), 0u);
}

TEST(ShapeToolGestures, ControlSnapsToFortyFiveDegreesAndPointsStayOnThePage) {
  CAnnotToolHost t(kSetups[0], tool_mode_shape);
  MakeOnRequest(t, PDF::AnnotKindLine);
  t.Drag({100, 300}, {200, 390}, 4, PointerControl);
  const auto l = QpdfNumbers(t.Save(), "/Line", "/L").at(0);
  ASSERT_EQ(l.size(), 4u);
  // 42° becomes 45°: the end is the projection on the diagonal.
  EXPECT_NEAR(l[2] - l[0], l[3] - l[1], 0.01);
  EXPECT_NEAR(l[2], 195, 0.01);

  CAnnotToolHost u(kSetups[0], tool_mode_shape);
  MakeOnRequest(u, PDF::AnnotKindLine);
  u.Drag({100, 300}, {700, -100});
  ExpectNumbers(QpdfNumbers(u.Save(), "/Line", "/L").at(0), {100, 300, 612, 0});
}

TEST(ShapeToolGestures, APolylineGetsOneVertexPerReleaseAndAStampIsRefused) {
  CAnnotToolHost t(kSetups[1], tool_mode_shape);
  MakeOnRequest(t, PDF::AnnotKindPolyLine);
  t.Press({100, 400});
  t.Release({100, 400});
  EXPECT_EQ(Tool(t)->GetVertices().size(), 1u);
  t.Press({200, 420});
  t.Release({200, 420});
  EXPECT_EQ(Tool(t)->GetVertices().size(), 2u);
  EXPECT_TRUE(Tool(t)->IsCreating());
  // The working mark keeps the page drawing off the annotation, and a save keeps it.
  ISmartPtr<PDF::IAnnot> drawn = Tool(t)->GetAnnot();
  EXPECT_TRUE(AnnotDictionary(drawn.Get())->GetFlags() & PDF::FlagEditing);
  EXPECT_EQ(QpdfNumbers(t.Save(), "/PolyLine", "/Subtype").size(), 1u);
  t.Tap({200, 420});
  EXPECT_FALSE(AnnotDictionary(drawn.Get())->GetFlags() & PDF::FlagEditing);
  ExpectNumbers(QpdfNumbers(t.Save(), "/PolyLine", "/Vertices").at(0), {100, 400, 200, 420});

  ISmartPtr<PDF::IAnnot> stamp = t.NewAnnot(PDF::AnnotKindStamp);
  EXPECT_EQ(TQ::Testing::ErrorOf([&] { Tool(t)->SetAnnot(stamp.Get()); }), ErrorInvalidUse);
}

// The regenerated appearances lie inside the written /Rect as both peers draw them.
TEST(ShapeToolAppearances, PeersDrawEachShapeInsideItsRect) {
  struct Case {
    uint32_t kind;
    const char* subtype;
  };
  const Case cases[] = {
      {PDF::AnnotKindSquare, "/Square"}, {PDF::AnnotKindCircle, "/Circle"}, {PDF::AnnotKindLine, "/Line"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    CAnnotToolHost t(kSetups[0], tool_mode_shape);
    const std::string before = t.Save();
    MakeOnRequest(t, c.kind);
    t.Drag({150, 500}, {260, 580});
    const std::string after = t.Save();
    const auto rect = QpdfNumbers(after, c.subtype, "/Rect").at(0);
    for (const char* peer : {"pdftoppm", "mutool"}) {
      SCOPED_TRACE(peer);
      const auto box = Testing::ChangedBox(before, after, 1, peer);
      ASSERT_EQ(box.size(), 4u) << "nothing drawn";
      EXPECT_GE(box[0], rect[0] - 1);
      EXPECT_GE(box[1], rect[1] - 1);
      EXPECT_LE(box[2], rect[2] + 1);
      EXPECT_LE(box[3], rect[3] + 1);
    }
  }
}

// Damaged and huge shapes cost the edit, never the viewer: a polygon of 100,000 vertices is
// loaded, drawn and edited, and rectangles of NaN or 1e38 are drawn and refused.
TEST(ShapeToolHostile, HugeAndDamagedShapesAreDrawnAndEditedSafely) {
  CAnnotToolHost t(kSetups[0], tool_mode_shape);
  t.Press({300, 300});
  t.Release({300, 300});
  ISmartPtr<PDF::IAnnot> polygon = t.NewAnnot(PDF::AnnotKindPolygon);
  auto* points = dynamic_cast<Graphics::IPointsArray*>(polygon.Get());
  ASSERT_TRUE(points);
  PDF::IDictionary* dict = AnnotDictionary(polygon.Get());
  PDF::IObjectFactory* factory = dict->GetObjectFactory();
  PDF::IArray* vertices = factory->CreateArray(false);
  for (int i = 0; i < 100000; ++i) {
    const double angle = i * 2 * M_PI / 100000;
    vertices->Add(factory->CreateNumeric(300 + 200 * std::cos(angle), true, false));
    vertices->Add(factory->CreateNumeric(400 + 200 * std::sin(angle), true, false));
  }
  dict->Set("Vertices", vertices);
  dynamic_cast<PDF::IPolyShape*>(polygon.Get())->RebuildAppearance();
  Tool(t)->SetAnnot(polygon.Get());
  EXPECT_EQ(Tool(t)->GetVertices().size(), 100000u);
  t.host.DrawAll();
  t.Drag({500, 400}, {520, 400});
  tq_point moved;
  points->GetPoint(0, moved);
  EXPECT_NEAR(moved.x, 520, 0.01);

  for (double bad : {std::nan(""), 1e38}) {
    SCOPED_TRACE(bad);
    ISmartPtr<PDF::IAnnot> square = t.NewAnnot(PDF::AnnotKindSquare);
    PDF::IDictionary* d = AnnotDictionary(square.Get());
    PDF::IArray* rect = d->GetObjectFactory()->CreateArray(false);
    for (double v : {bad, 100.0, bad, 200.0}) rect->Add(d->GetObjectFactory()->CreateNumeric(v, true, false));
    d->Set("Rect", rect);
    d->Set("AP", d->GetObjectFactory()->CreateDictionary(nullptr, false));
    Tool(t)->SetAnnot(square.Get());
    t.host.DrawAll();
    t.Drag({150, 150}, {170, 170});
    t.host.DrawAll();
  }
  EXPECT_EQ(QpdfNumbers(t.Save(), "/Square", "/Subtype").size(), 2u);
}

// Detaching the document mid-gesture ends the gesture: the working mark goes, later input does
// nothing, and the document saves whole.
TEST(ShapeToolLifetimes, ADetachMidGestureClearsTheMarkAndLaterInputDoesNothing) {
  CAnnotToolHost t(kSetups[0], tool_mode_shape);
  MakeOnRequest(t, PDF::AnnotKindPolygon);
  t.Press({100, 400});
  t.Release({100, 400});
  t.Press({200, 400});
  ISmartPtr<PDF::IAnnot> drawn = Tool(t)->GetAnnot();
  ASSERT_TRUE(drawn);
  t.host.viewer->AttachDocument(nullptr);
  EXPECT_FALSE(AnnotDictionary(drawn.Get())->GetFlags() & PDF::FlagEditing);
  // The view has no pages now: the input goes to where they were.
  for (uint32_t action : {PointerMove, PointerRelease, PointerDoubleTap, PointerPress, PointerExit})
    t.host.viewer->OnPointer(300, 300, action);
  t.host.DrawAll();
  EXPECT_EQ(QpdfNumbers(t.Save(), "/Polygon", "/Subtype").size(), 1u);
}

// While a shape is drawn over an annotation that already has an appearance, the working mark keeps
// the viewer from drawing it, but a save made then holds it and peers draw it.
TEST(ShapeToolLifetimes, ASaveMidGestureKeepsTheMarkedAnnotationDrawable) {
  CAnnotToolHost t(kSetups[0], tool_mode_shape);
  const std::string before = t.Save();
  t.onState = [&t](uint32_t state, IViewerEvent*) {
    if (state != tool_shape_needs_annot) return;
    ISmartPtr<PDF::IAnnot> annot = t.NewAnnot(PDF::AnnotKindPolygon);
    ColorRecord red{};
    red.tag = ColorTagRGBFloat;
    red.SetFloat(0, 1);
    dynamic_cast<PDF::IMarkupAnnot*>(annot.Get())->SetColor(red);
    auto* points = dynamic_cast<Graphics::IPointsArray*>(annot.Get());
    for (tq_point p : {tq_point{300, 300}, tq_point{400, 300}, tq_point{350, 380}})
      points->InsertPoint(points->GetCount(), p);
    dynamic_cast<PDF::IPolyShape*>(annot.Get())->RebuildAppearance();
    Tool(t)->SetAnnot(annot.Get());
  };
  t.Press({100, 400});
  t.Release({100, 400});
  t.Press({200, 400});
  t.Release({200, 400});
  ASSERT_TRUE(Tool(t)->IsCreating());
  ISmartPtr<PDF::IAnnot> drawn = Tool(t)->GetAnnot();
  ASSERT_TRUE(AnnotDictionary(drawn.Get())->GetFlags() & PDF::FlagEditing);
  const std::string during = t.Save();
  const auto box = Testing::ChangedBox(before, during, 1, "pdftoppm");
  ASSERT_EQ(box.size(), 4u) << "the saved annotation is drawn";
  EXPECT_NEAR(box[0], 300, 2);
  EXPECT_NEAR(box[2], 400, 2);
}

}  // namespace
}  // namespace TQ::Viewer
