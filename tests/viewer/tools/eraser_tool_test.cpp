// The eraser tool on tools.pdf through the viewer: a cut read back by qpdf under zoom, view turns,
// /Rotate and a crop box offset, the listed annotation drawn by the tool and not by the page, a
// save in the middle of a gesture shown by pdftoppm, the undo step and the host's refusal, the
// eraser's reach, Ctrl, page changes and an ink list of 100,000 strokes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/classes/ink.h"
#include "engine/pdf/annotations/classes/live_ink.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/viewer/pdf_live_layer.h"
#include "engine/viewer/tools/tool_eraser.h"
#include "engine/viewer/tools/tool_ink.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/viewer/tools/tools_fixture.h"

namespace TQ::Viewer {
namespace {

using namespace Testing;

int InkOf(int32_t page) { return page == 0 ? tools_ink : tools_ink2; }

CToolEraser* Eraser(CToolsView& view) {
  view.host.viewer->SetToolMode(tool_mode_eraser);
  auto* tool = dynamic_cast<CToolEraser*>(view.host.viewer->GetTool());
  EXPECT_NE(tool, nullptr);
  tool->SetPage(view.setup.page);
  tool->AddInkAnnotation(view.Annot(InkOf(view.setup.page)).Get());
  view.states.clear();
  return tool;
}

bool Editing(PDF::IAnnot* annot) { return AnnotDictionary(annot)->GetFlags() & PDF::FlagEditing; }

// The eraser crosses the second (straight) stroke of page 0's ink at x = 486 with size 10 and a
// border of 3: the stroke is cut (10 + 3 / 2) / 2 on either side.
const std::vector<double> kCutInk{432, 432, 462, 528,    492, 432,    522, 528, 540,
                                  444, 432, 480, 480.25, 480, 491.75, 480, 540, 480};

TEST(EraserTool, ACutWritesThePDFNumbersOfTheIdentityUnderEveryTransform) {
  std::vector<ToolView> setups = {{1, 0, 0}};
  for (const ToolView& s : TransformedSetups()) setups.push_back(s);
  for (const ToolView& setup : setups) {
    SCOPED_TRACE(SetupName(setup));
    CToolsView view(setup);
    Eraser(view);
    // Page 1's ink lies 168 left and 21 lower.
    const double dx = setup.page == 1 ? -168 : 0, dy = setup.page == 1 ? -21 : 0;
    view.Drag(486 + dx, 495 + dy, 486 + dx, 465 + dy);
    EXPECT_EQ(view.states, (std::vector<uint32_t>{2, 3}));
    std::vector<double> cut = kCutInk;
    for (size_t i = 0; i < cut.size(); ++i) cut[i] += i % 2 ? dy : dx;
    // The zigzag is crossed too, where it passes x = 486 on its way up from 432 and down to it.
    const std::string saved = view.Save("cut.pdf");
    const std::string json = QpdfJson(saved);
    const PeerNumbers ink = QpdfNumbers(json, InkOf(setup.page), "/InkList");
    if (setup.page == 0 && setup.zoom == 1 && setup.rotation == 0)
      ExpectAppearanceInsideRect(saved, QpdfNumbers(json, tools_ink, "/Rect").values,
                                 view.folder.File("peer"));
    ASSERT_GE(ink.starts.size(), 3u);
    const std::vector<double> straight(ink.values.end() - 8, ink.values.end());
    ExpectNear(straight, std::vector<double>(cut.end() - 8, cut.end()), 0.01, "the straight stroke");
  }
}

TEST(EraserTool, AListedInkIsDrawnByTheToolAndKeptByASaveMidGesture) {
  CToolsView view({1, 0, 0});
  CToolEraser* tool = Eraser(view);
  ISmartPtr<PDF::IAnnot> ink = view.Annot(tools_ink);
  EXPECT_TRUE(Editing(ink.Get()));
  view.Press(486, 495);
  view.MoveTo(486, 465);
  view.host.DrawAll();
  // Inside the cut the page shows white; the rest of the stroke is drawn by the tool.
  const auto cut = view.At(486, 480), kept = view.At(450, 480);
  EXPECT_EQ(view.host.At(uint32_t(cut.first), uint32_t(cut.second)), (Pixel{255, 255, 255}));
  const Pixel green = view.host.At(uint32_t(kept.first), uint32_t(kept.second));
  EXPECT_LT(green.r, 60);
  EXPECT_GT(green.g, 90);
  // Saved now, the annotation is in the file as it was and peers draw it.
  const std::string saved = view.Save("mid.pdf");
  EXPECT_EQ(QpdfNumbers(QpdfJson(saved), tools_ink, "/InkList").starts.size(), 2u);
  const Image page = PeerPage("pdftoppm", saved, 0, view.folder.File("peer"));
  ASSERT_GT(page.width, 0);
  EXPECT_TRUE(page.Dark(486, 792 - 480)) << "the uncut stroke in the saved file";
  view.Release(486, 465);
  // Leaving the list gives the annotation back to the page.
  tool->Reset();
  EXPECT_FALSE(Editing(ink.Get()));
}

TEST(EraserTool, ACutIsOneUndoStepAndARefusedOneIsTakenBack) {
  const std::vector<double> original{432, 432, 462, 528, 492, 432, 522, 528, 540, 444, 432, 480, 540, 480};
  {
    CToolsView view({1, 0, 0});
    IUndoStackEx* stack = view.host.viewer->GetCanvas()->GetUndoStack();
    stack->SetLimit(50);
    CToolEraser* tool = Eraser(view);
    view.Drag(486, 495, 486, 465);
    EXPECT_EQ(stack->GetUndoCount(), 1u);
    ASSERT_TRUE(stack->Undo());
    ExpectNear(view.Saved(tools_ink, "/InkList").values, original, 0.01, "undone");
    ASSERT_TRUE(stack->Redo());
    const std::vector<double> redone = view.Saved(tools_ink, "/InkList").values;
    ExpectNear(std::vector<double>(redone.end() - 8, redone.end()),
               std::vector<double>(kCutInk.end() - 8, kCutInk.end()), 0.01, "redone");
    // The next gesture starts from the ink list as it is.
    ASSERT_TRUE(stack->Undo());
    view.Press(300, 300);
    EXPECT_EQ(tool->GetLiveInk(0)->GetStrokeCount(), 2u);
    view.Release(300, 300);
  }
  struct Case {
    uint32_t limit;
    bool cut;
  } cases[] = {{50, false}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    CToolsView view({2, 90, 0});
    view.host.viewer->GetCanvas()->GetUndoStack()->SetLimit(c.limit);
    CToolEraser* tool = Eraser(view);
    view.refuse = 3;
    view.Drag(486, 495, 486, 465);
    const std::vector<double> saved = view.Saved(tools_ink, "/InkList").values;
    if (c.cut)
      EXPECT_GT(saved.size(), original.size());
    else
      ExpectNear(saved, original, 0.01, "refused");
    EXPECT_EQ(tool->GetLiveInk(0)->GetStrokeCount(), c.cut ? 4u : 2u) << "the live strokes follow the file";
  }
}

TEST(EraserTool, ReachCtrlRepeatsAndPageChanges) {
  // At zoom 2 a view pixel is 3/8 of a unit.
  CToolsView view({2, 0, 0});
  CToolEraser* tool = Eraser(view);
  ISmartPtr<PDF::IAnnot> ink = view.Annot(tools_ink);
  dynamic_cast<PDF::IInkEx*>(ink.Get())->SetBorderWidth(2);
  tool->AddInkAnnotation(ink.Get());
  EXPECT_EQ(tool->GetEraseAnnotCount(), 1u) << "listed once";
  // Within 5.5 of the straight stroke at y = 480 it is cut, at 5.625 it is not (a border of 3
  // would reach that far); the eraser runs between the zigzag's slopes.
  struct Case {
    double y;
    bool cut;
    uint32_t modifiers;
  } cases[] = {{474.375, false, 0}, {485.625, false, 0}, {474.75, true, PointerControl}, {474.75, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    view.states.clear();
    const auto a = view.At(456, c.y), b = view.At(466.5, c.y);
    view.host.viewer->OnPointer(a.first, a.second, PointerPress);
    view.host.viewer->OnPointer(b.first, b.second, PointerMove | c.modifiers);
    EXPECT_DOUBLE_EQ(tool->GetLastPoint().x, 466.5) << "the eraser moves, Ctrl or not";
    view.host.viewer->OnPointer(b.first, b.second, PointerRelease);
    const bool cut = c.cut && !c.modifiers;
    EXPECT_EQ(view.states, (std::vector<uint32_t>{2, cut ? 3u : 4u}));
  }
  // Pressing on the other page empties the list and gives the ink back.
  tq_rect second;
  ASSERT_TRUE(view.host.viewer->GetCanvas()->GetPageRect(1, second));
  const tq_point o = view.host.viewer->GetCanvas()->GetViewOrigin();
  view.host.viewer->OnPointer(int32_t(o.x + second.x + 40), int32_t(o.y + second.y + 40), PointerPress);
  view.host.viewer->OnPointer(int32_t(o.x + second.x + 40), int32_t(o.y + second.y + 40), PointerRelease);
  EXPECT_EQ(tool->GetEraseAnnotCount(), 0u);
  EXPECT_FALSE(Editing(ink.Get()));
  EXPECT_THROW(tool->AddInkAnnotation(ink.Get()), CException) << "not on the tool's page";
  EXPECT_THROW(tool->GetEraseAnnot(0), CException);
}

// The host switches tools while the ink or the eraser reports its edit: the tool lets go of its
// annotations and the edit stays as written.
TEST(EraserTool, InkToolsSwitchedAwayInsideTheirReportsLetGo) {
  struct Case {
    uint32_t mode, state;
    size_t strokes;
  } cases[] = {{tool_mode_eraser, 3, 4}, {tool_mode_ink, 75, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CToolsView view({1, 0, 0});
    ISmartPtr<PDF::IAnnot> ink = view.Annot(tools_ink);
    view.host.viewer->SetToolMode(c.mode);
    auto* state = dynamic_cast<IToolState*>(view.host.viewer->GetTool());
    ASSERT_NE(state, nullptr);
    state->SetPage(0);
    if (auto* eraser = dynamic_cast<CToolEraser*>(state))
      eraser->AddInkAnnotation(ink.Get());
    else
      dynamic_cast<IToolInk*>(state)->SetInkAnnot(ink.Get());
    view.onState = [&](uint32_t reported) {
      if (reported == c.state) view.host.viewer->SetToolMode(tool_mode_none);
    };
    view.Drag(486, 495, 486, 465);
    view.host.DrawAll();
    EXPECT_EQ(view.host.viewer->GetTool(), nullptr);
    EXPECT_FALSE(Editing(ink.Get()));
    EXPECT_EQ(view.Saved(tools_ink, "/InkList").starts.size(), c.strokes);
  }
}

TEST(EraserTool, AHundredThousandStrokesAreErasedAcross) {
  CToolsView view({1, 0, 0});
  ISmartPtr<PDF::IAnnot> ink = view.Annot(tools_ink);
  auto* strokes = dynamic_cast<PDF::IInkEx*>(ink.Get());
  for (int i = 0; i < 100000; ++i) {
    const tq_point p[2] = {{432.0 + (i % 100), 300.0 + (i / 100) % 100}, {440.0 + (i % 100), 310.0}};
    strokes->AddStroke(p, 2);
  }
  CToolEraser* tool = Eraser(view);
  view.Drag(420, 381, 561, 300, 4);
  EXPECT_EQ(view.states, (std::vector<uint32_t>{2, 3}));
  EXPECT_GT(tool->GetLiveInk(0)->GetStrokeCount(), 2u);
}

}  // namespace
}  // namespace TQ::Viewer
