// The rectangle-mark tool on tools.pdf through the viewer: marks dragged out in page space under
// zoom and view turns, the smallest mark, selection of overlapping marks, moving a mark by its
// tracker, removal and page changes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/viewer/tools/tool_rect_mark.h"
#include "tests/common/engine_error.h"
#include "tests/viewer/tools/tools_fixture.h"

namespace TQ::Viewer {
namespace {

using namespace Testing;

CToolRectMark* RectMark(CToolsView& view, bool allowCreate = true) {
  view.host.viewer->SetToolMode(tool_mode_rect_mark);
  auto* tool = dynamic_cast<CToolRectMark*>(view.host.viewer->GetTool());
  EXPECT_NE(tool, nullptr);
  tool->SetAllowCreate(allowCreate);
  view.states.clear();
  return tool;
}

// A drag between two PDF points of page 0, the pixels rounded.
void DragLoose(CToolsView& view, double x0, double y0, double x1, double y1) {
  const auto a = view.At(x0, y0, false), b = view.At(x1, y1, false);
  view.host.viewer->OnPointer(a.first, a.second, PointerPress);
  view.host.viewer->OnPointer((a.first + b.first) / 2, (a.second + b.second) / 2, PointerMove);
  view.host.viewer->OnPointer(b.first, b.second, PointerMove);
  view.host.viewer->OnPointer(b.first, b.second, PointerRelease);
}

void ExpectRect(const tq_rect& got, const tq_rect& want, double tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.width, want.width, tolerance);
  EXPECT_NEAR(got.height, want.height, tolerance);
}

TEST(RectMarkTool, ADraggedMarkIsKeptInPageSpaceUnderZoomAndTurns) {
  for (const ToolView& setup : std::vector<ToolView>{{0.75, 0, 0}, {1, 0, 0}, {2, 90, 0}, {1.5, 270, 0}}) {
    SCOPED_TRACE(SetupName(setup));
    CToolsView view(setup, 3000, 3000);
    CToolRectMark* tool = RectMark(view);
    DragLoose(view, 300, 500, 360, 470);
    ASSERT_EQ(tool->GetCount(), 1u);
    EXPECT_EQ(view.states, (std::vector<uint32_t>{2, 54, 53}));
    EXPECT_EQ(tool->GetSelected(), 0);
    // Points, y down from the page's top; a pixel's worth of rounding.
    const double pixel = 72.0 / (96.0 * setup.zoom);
    ExpectRect(tool->GetRect(0), {300, 792 - 500, 60, 30}, pixel);
  }
}

TEST(RectMarkTool, OnlyADragLargerThanTheTrackersMinimumMakesAMark) {
  struct Case {
    double w, h;
    uint32_t count;
    std::vector<uint32_t> states;
  } cases[] = {
      {12, 20, 0, {2, 4}},
      {13, 7, 1, {2, 54, 53}},
      {20, 6, 0, {2, 4}},
      {0, 0, 0, {2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    // At zoom 0.75 a point is one pixel.
    CToolsView view({0.75, 0, 0});
    CToolRectMark* tool = RectMark(view);
    view.Drag(200, 400, 200 + c.w, 400 - c.h);
    EXPECT_EQ(tool->GetCount(), c.count);
    EXPECT_EQ(view.states, c.states);
  }
  // Without creation a press on free page area is not taken.
  CToolsView view({0.75, 0, 0});
  CToolRectMark* tool = RectMark(view, false);
  const auto at = view.At(200, 400);
  EXPECT_FALSE(tool->OnPointer(at.first, at.second, PointerPress));
  view.host.viewer->OnPointer(at.first + 40, at.second + 40, PointerMove);
  view.host.viewer->OnPointer(at.first + 40, at.second + 40, PointerRelease);
  EXPECT_EQ(tool->GetCount(), 0u);
}

TEST(RectMarkTool, PressesSelectTheNewestMarkAndTheTrackerMovesIt) {
  CToolsView view({0.75, 0, 0});
  CToolRectMark* tool = RectMark(view);
  tool->AddRect({100, 100, 200, 100});
  tool->AddRect({150, 150, 200, 100});
  EXPECT_EQ(tool->GetPage(), 0);
  // PDF (200, 620) is page point (200, 172), inside both.
  view.Press(200, 620);
  EXPECT_EQ(tool->GetSelected(), 1);
  EXPECT_EQ(view.states, (std::vector<uint32_t>{53, 2}));
  view.Release(200, 620);
  // The drawing puts the tracker on the selection; a drag inside it moves the mark.
  view.host.DrawAll();
  view.states.clear();
  view.Drag(250, 600, 280, 590);
  ExpectRect(tool->GetRect(1), {180, 160, 200, 100}, 1e-9);
  ExpectRect(tool->GetRect(0), {100, 100, 200, 100}, 1e-9);
  EXPECT_EQ(view.states.back(), 55u);
  // A press on free page area drops the selection.
  view.states.clear();
  view.Press(500, 100);
  view.Release(500, 100);
  EXPECT_EQ(tool->GetSelected(), -1);
  EXPECT_EQ(view.states.front(), 53u);

  tool->SetSelected(0);
  tool->RemoveRect(0);
  EXPECT_EQ(tool->GetSelected(), -1) << "the selected mark went";
  EXPECT_EQ(tool->GetCount(), 1u);
  tool->AddRect({10, 10, 50, 50});
  tool->SetSelected(1);
  tool->RemoveRect(0);
  EXPECT_EQ(tool->GetSelected(), 0) << "the selection follows its mark down";
  ExpectRect(tool->GetRect(0), {10, 10, 50, 50}, 0);
  EXPECT_EQ(::TQ::Testing::ErrorOf([&] { tool->GetRect(tool->GetCount()); }), ErrorOutOfRange);
  EXPECT_EQ(::TQ::Testing::ErrorOf([&] { tool->RemoveRect(1); }), ErrorOutOfRange);
  EXPECT_EQ(::TQ::Testing::ErrorOf([&] { tool->SetPage(2); }), ErrorOutOfRange);

  view.states.clear();
  tool->SetPage(1);
  EXPECT_EQ(tool->GetCount(), 0u);
  EXPECT_EQ(tool->GetSelected(), -1);
  EXPECT_EQ(view.states, (std::vector<uint32_t>{5}));
  EXPECT_EQ(tool->GetPage(), 1);
}

}  // namespace
}  // namespace TQ::Viewer
