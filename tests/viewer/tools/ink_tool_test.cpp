// The ink tool on tools.pdf through the viewer: a stroke read back by qpdf under zoom, view
// turns, /Rotate and a crop box offset, its rebuilt appearance drawn by pdftoppm and mutool, the
// undo step and the host's refusal, pen pressure, clicks, Ctrl and page changes, and a stroke of
// a million moves.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/os/dispatcher.h"
#include "engine/os/virtual_clock.h"
#include "engine/pdf/annotations/classes/ink.h"
#include "engine/viewer/tools/tool_ink.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/viewer/tools/tools_fixture.h"

namespace TQ::Viewer {
namespace {

using namespace Testing;

int InkOf(int32_t page) { return page == 0 ? tools_ink : tools_ink2; }

// Selects the ink mode and leaves the tool ready for one gesture. The page is set before the
// target because SetInkAnnot throws for an annotation that is not on the tool's page. The states
// are cleared last, so a test sees just what its own gesture reports and not the mode or page
// changes made here.
CToolInk* InkTool(CToolsView& view, bool target = true) {
  view.host.viewer->SetToolMode(tool_mode_ink);
  auto* tool = dynamic_cast<CToolInk*>(view.host.viewer->GetTool());
  EXPECT_NE(tool, nullptr);
  tool->SetPage(view.setup.page);
  if (target) tool->SetInkAnnot(view.Annot(InkOf(view.setup.page)).Get());
  view.states.clear();
  return tool;
}

// The last stroke of an InkList as qpdf reads it.
std::vector<double> LastStroke(const PeerNumbers& ink) {
  // The starts hold the index in the values where each stroke begins, so the last stroke runs from
  // the last start to the end. An empty list must return first, since back() on an empty vector is
  // undefined.
  if (ink.starts.empty()) return {};
  return std::vector<double>(ink.values.begin() + ptrdiff_t(ink.starts.back()), ink.values.end());
}

TEST(InkTool, AStrokeWritesThePDFPointsOfTheIdentityUnderEveryTransform) {
  std::vector<ToolView> setups = {{1, 0, 0}};
  for (const ToolView& s : TransformedSetups()) setups.push_back(s);
  // At 4/3 pixel a point a multiple of 3 falls on a whole pixel (483 points are 644 pixels), so
  // rounding to pointer pixels does not use up the tolerance of 0.01.
  const std::vector<double> points{420, 330, 450, 372, 483, 327};
  for (const ToolView& setup : setups) {
    SCOPED_TRACE(SetupName(setup));
    CToolsView view(setup);
    InkTool(view);
    view.Press(points[0], points[1]);
    view.MoveTo(points[2], points[3]);
    view.MoveTo(points[4], points[5]);
    view.Release(points[4], points[5]);
    EXPECT_EQ(view.states, (std::vector<uint32_t>{2, 75, 3}));
    const std::string saved = view.Save("stroke.pdf");
    const std::string json = QpdfJson(saved);
    const PeerNumbers ink = QpdfNumbers(json, InkOf(setup.page), "/InkList");
    EXPECT_EQ(ink.starts.size(), 3u) << "the stroke is added to the two there were";
    ExpectNear(LastStroke(ink), points, 0.01, "/InkList");
    if (setup.page == 0 && setup.zoom == 1 && setup.rotation == 0)
      ExpectAppearanceInsideRect(saved, QpdfNumbers(json, tools_ink, "/Rect").values,
                                 view.folder.File("peer"));
  }
}

TEST(InkTool, AStrokeIsOneUndoStepAndARefusedOneIsTakenBack) {
  {
    CToolsView view({1, 0, 0});
    IUndoStackEx* stack = view.host.viewer->GetCanvas()->GetUndoStack();
    // The stack needs a limit above 0 before the stroke: the last of the cases below shows that
    // with a limit of 0 even the taking back of a refused stroke does not happen.
    stack->SetLimit(50);
    InkTool(view);
    view.Drag(300, 300, 360, 330);
    EXPECT_EQ(stack->GetUndoCount(), 1u);
    EXPECT_EQ(view.Saved(tools_ink, "/InkList").starts.size(), 3u);
    ASSERT_TRUE(stack->Undo());
    const PeerNumbers undone = view.Saved(tools_ink, "/InkList");
    EXPECT_EQ(undone.starts.size(), 2u);
    ExpectNear(undone.values, {432, 432, 462, 528, 492, 432, 522, 528, 540, 444, 432, 480, 540, 480}, 0.01,
               "undone");
    // The stroke runs from (300, 300) to (360, 330), outside the old rectangle of 420 to 552 by
    // 420 to 540, so a stroke list restored without its rectangle would show here.
    ExpectNear(view.Saved(tools_ink, "/Rect").values, {420, 420, 552, 540}, 0.01, "the rectangle comes back");
    ASSERT_TRUE(stack->Redo());
    EXPECT_EQ(view.Saved(tools_ink, "/InkList").starts.size(), 3u);
  }
  struct Case {
    uint32_t refuse, limit;
    size_t strokes;
  } cases[] = {{75, 50, 2}, {3, 50, 2}, {75, 0, 3}};
  // A refusal in either state leaves the two strokes there were when the step could be recorded.
  // With a limit of 0 there is no step to undo and the third stroke stays, so a host that refuses
  // strokes depends on the undo limit.
  for (const Case& c : cases) {
    SCOPED_TRACE("refuse " + std::to_string(c.refuse) + " limit " + std::to_string(c.limit));
    CToolsView view({2, 90, 0});
    view.host.viewer->GetCanvas()->GetUndoStack()->SetLimit(c.limit);
    InkTool(view);
    view.refuse = c.refuse;
    view.Drag(300, 300, 360, 330);
    EXPECT_EQ(view.Saved(tools_ink, "/InkList").starts.size(), c.strokes);
  }
}

TEST(InkTool, ClicksCtrlAndPressuresDecideWhatIsAddedAndHowWide) {
  CToolsView view({1, 0, 0});
  CToolInk* tool = InkTool(view);
  // A click leaves one point: nothing is added and the tool finishes.
  view.Press(300, 300);
  view.Release(300, 300);
  EXPECT_EQ(view.states, (std::vector<uint32_t>{2, 4}));
  // With Ctrl from the press on, the one point follows the pointer.
  view.states.clear();
  view.Press(300, 300, PointerControl);
  view.MoveTo(330, 312, PointerControl);
  ASSERT_EQ(tool->GetStrokePoints().Count(), 1u);
  view.Release(330, 312, PointerControl);
  EXPECT_EQ(view.states, (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(view.Saved(tools_ink, "/InkList").starts.size(), 2u);
  // A mouse stroke is as wide as the border; a pen at half pressure with pressure width 20 is 10.
  const auto at = view.At(300, 300);
  // The width is read between press and release, while the stroke is still open. The events go
  // straight to the viewer so that the pen flag and the pressure can be put into the action bits
  // below.
  view.host.viewer->OnPointer(at.first, at.second, PointerPress);
  EXPECT_DOUBLE_EQ(tool->GetStrokeWidth(), 3);
  view.host.viewer->OnPointer(at.first, at.second, PointerRelease);
  tool->SetPressureWidth(250);
  // A pressure width above 100 is cut to 100 and not refused.
  EXPECT_EQ(tool->GetPressureWidth(), 100u);
  tool->SetPressureWidth(20);
  view.host.viewer->OnPointer(at.first, at.second, PointerPress | PointerDevicePen | 500);
  // The pressure travels in the low bits of the action, where 500 reads back as 0.5. Press and
  // moves all carry the same value, so the average stays 0.5 and the width is 20 × 0.5 = 10.
  for (int i = 1; i <= 12; ++i)
    view.host.viewer->OnPointer(at.first + i, at.second, PointerMove | PointerDevicePen | 500);
  EXPECT_DOUBLE_EQ(tool->GetAveragePressure(), 0.5);
  EXPECT_DOUBLE_EQ(tool->GetStrokeWidth(), 10);
  view.host.viewer->OnPointer(at.first + 12, at.second, PointerRelease | PointerDevicePen);
}

TEST(InkTool, PressingOnAnotherPageLetsTheTargetGo) {
  CToolsView view({0.5, 0, 0}, 1200, 1200);
  CToolInk* tool = InkTool(view);
  ASSERT_TRUE(tool->GetInkAnnot());
  tq_rect second;
  // At zoom 0.5 in a view of 1200 by 1200 the second page can be pressed without scrolling. The
  // press lands 40 pixels inside its corner; the page rectangle needs the view origin added to
  // become a view position.
  ASSERT_TRUE(view.host.viewer->GetCanvas()->GetPageRect(1, second));
  const tq_point o = view.host.viewer->GetCanvas()->GetViewOrigin();
  const int32_t x = int32_t(o.x + second.x + 40), y = int32_t(o.y + second.y + 40);
  view.host.viewer->OnPointer(x, y, PointerPress);
  view.host.viewer->OnPointer(x + 20, y + 20, PointerMove);
  view.host.viewer->OnPointer(x + 20, y + 20, PointerRelease);
  EXPECT_EQ(tool->GetPage(), 1);
  EXPECT_FALSE(tool->GetInkAnnot());
  EXPECT_EQ(view.Saved(tools_ink2, "/InkList").starts.size(), 2u) << "nothing is drawn into page 2's ink";
  EXPECT_THROW(tool->SetPage(2), CException);
  EXPECT_THROW(tool->SetInkAnnot(view.Annot(tools_square).Get()), CException) << "not on the tool's page";
}

TEST(InkTool, AMillionMovesMakeOneStrokeAndAViewerDestroyedMidStrokeLeavesNoTick) {
  {
    CToolsView view({1, 0, 0});
    InkTool(view);
    const auto a = view.At(300, 300);
    view.host.viewer->OnPointer(a.first, a.second, PointerPress);
    // The moves sweep a raster of 200 by 100 pixels, which repeats after 20,000 moves, so the
    // pointer stays near the press for 50 sweeps.
    for (int i = 0; i < 1000000; ++i)
      view.host.viewer->OnPointer(a.first + (i % 200), a.second + (i / 200) % 100, PointerMove);
    view.host.viewer->OnPointer(a.first, a.second, PointerRelease);
    ISmartPtr<PDF::IAnnot> target = view.Annot(tools_ink);
    auto* ink = dynamic_cast<PDF::IInkEx*>(target.Get());
    ASSERT_NE(ink, nullptr);
    ASSERT_EQ(ink->GetStrokeCount(), 3u);
    // One point comes from the press and one from each move, even the first move, which repeats
    // the press's pixel. The release adds none: 1 + 1,000,000.
    EXPECT_EQ(ink->GetStroke(2)->GetCount(), 1000001u) << "every move is a point";
    view.host.DrawAll();
  }
  ISmartPtr<OS::CDispatcher> dispatcher = OS::CDispatcher::GetForCurrentThread()
                                              ? OS::CDispatcher::GetForCurrentThread()
                                              : OS::CDispatcher::Create();
  OS::CVirtualClock clock;
  // The view sits in an optional so that it can be destroyed before the clock goes on. The
  // dispatcher and the clock are declared first and outlive it, so a tick left behind by the
  // scroller would still fire in the last line.
  std::optional<CToolsView> view;
  view.emplace(ToolView{1, 0, 0}, 500, 300);
  CToolInk* tool = InkTool(*view);
  tool->SetAutoScroll(true);
  view->host.viewer->OnPointer(150, 100, PointerPress);
  view->host.viewer->OnPointer(150, 290, PointerMove);
  ASSERT_TRUE(view->host.viewer->GetAutoScroller().IsScrolling());
  view.reset();
  clock.Advance(1000);
}

}  // namespace
}  // namespace TQ::Viewer
