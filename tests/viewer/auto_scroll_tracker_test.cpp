// Automatic scrolling on the virtual clock while a tool drags near the view's edges, and the
// object tracker tool's gestures, states and points.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/os/dispatcher.h"
#include "engine/os/virtual_clock.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/tools/tool_text_select.h"
#include "engine/viewer/tools/tool_tracker.h"
#include "engine/viewer/viewer_event.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CViewerHost;

const std::string kText = std::string(TQ_VIEWER_FIXTURE_DIR) + "/text.pdf";

// Members are destroyed in reverse order of declaration: the host goes before the documents it
// shows, and the clock and dispatcher go last. The dispatcher must stay declared ahead of the
// clock, so that the thread has one when the clock is built.
class ToolClock : public ::testing::Test {
 protected:
  // The zoom is fixed at 1, where a point is 96 / 72 of a pixel at 96 dpi; the pointer positions
  // in the tests depend on it. The tool mode is set last, on a view that already has its document.
  void Open(uint32_t width, uint32_t height, uint32_t mode) {
    doc = PDF::CDoc::CreateNew();
    const std::string bytes = ::TQ::Testing::ReadFileBytes(kText);
    ASSERT_FALSE(bytes.empty());
    doc->Open(::TQ::Testing::StreamOf(bytes).Get());
    viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
    host.emplace(width, height);
    host->viewer->AttachDocument(viewable.Get());
    host->viewer->GetCanvas()->SetZoom(1);
    host->viewer->SetToolMode(mode);
  }
  // The host is empty when a test never called Open or destroyed the viewer itself.
  void TearDown() override {
    if (host) host->viewer->AttachDocument(nullptr);
  }
  IToolState* State() { return dynamic_cast<IToolState*>(host->viewer->GetTool()); }

  ISmartPtr<OS::CDispatcher> dispatcher = OS::CDispatcher::GetForCurrentThread()
                                              ? OS::CDispatcher::GetForCurrentThread()
                                              : OS::CDispatcher::Create();
  OS::CVirtualClock clock;
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<IViewableDocument> viewable;
  std::optional<CViewerHost> host;
};

// The cases fit a zone of 3 scroll steps, or 5 for touch, that grows with the dpi and is held to a
// third of a short view's height. So 3 × 20 = 60, 5 × 20 = 100 for touch, and 3 × 20 × 192 / 96 =
// 120, while a height of 150 cuts 60 to 50 and 240 cuts 100 to 80.
TEST_F(ToolClock, TheEdgeZoneFollowsResolutionStepInputKindAndViewSize) {
  struct Case {
    uint32_t width, height, dpi, step;
    uint32_t flags;
    int32_t zone;
  } cases[] = {
      {400, 400, 96, 20, PointerMove, 60},
      {400, 150, 96, 20, PointerMove, 50},
      {600, 600, 96, 20, PointerMove | PointerDeviceTouch, 100},
      {400, 240, 96, 20, PointerMove | PointerDeviceTouch, 80},
      {900, 900, 192, 20, PointerMove, 120},
      {900, 900, 96, 40, PointerMove, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    CViewerHost h(c.width, c.height);
    h.viewer->GetConfig()->SetResolution(c.dpi);
    h.viewer->GetConfig()->SetScrollStep(c.step);
    EXPECT_EQ(h.viewer->GetAutoScroller().ZoneWidth(c.flags), c.zone);
  }
}

// In a view 300 high the zone is 60 and the bottom one begins at 240, so the move to 200 starts
// nothing and the one to 290 starts the timer. Time passes only when the test advances the clock,
// which makes the ticks countable.
TEST_F(ToolClock, ADragNearTheBottomScrollsByTheStepPerTickUntilRelease) {
  Open(500, 300, tool_mode_select_text);
  State()->SetAutoScroll(true);
  IViewerCanvasEx* canvas = host->viewer->GetCanvas();
  CAutoScroller& scroller = host->viewer->GetAutoScroller();
  const uint32_t top = canvas->GetScrollY();
  host->Press(150, 100);
  host->viewer->OnPointer(150, 200, PointerMove);
  EXPECT_FALSE(scroller.IsScrolling()) << "outside the zone";
  host->viewer->OnPointer(150, 290, PointerMove);
  ASSERT_TRUE(scroller.IsScrolling());
  EXPECT_EQ(scroller.GetStepY(), 20);
  EXPECT_EQ(scroller.GetStepX(), 0) << "the page is narrower than the view";
  for (int tick = 1; tick <= 3; ++tick) {
    // A tick scrolls once and then replays the pointer move, which arms the next tick; without the
    // replay the loop would fail after its first pass.
    clock.Advance(CAutoScroller::kTickMs);
    EXPECT_EQ(canvas->GetScrollY(), top + 20u * uint32_t(tick));
    EXPECT_TRUE(scroller.IsScrolling()) << "the replayed move starts the next tick";
  }
  host->Release(150, 290);
  EXPECT_FALSE(scroller.IsScrolling());
  const uint32_t stopped = canvas->GetScrollY();
  clock.Advance(1000);
  EXPECT_EQ(canvas->GetScrollY(), stopped);
}

TEST_F(ToolClock, TheLastTickTakesOnlyWhatIsLeftAndTouchJitterKeepsTheTimer) {
  Open(500, 300, tool_mode_select_text);
  State()->SetAutoScroll(true);
  IViewerCanvasEx* canvas = host->viewer->GetCanvas();
  CAutoScroller& scroller = host->viewer->GetAutoScroller();
  tq_rect page;
  canvas->GetPageRect(0, page);
  const tq_point origin = canvas->GetViewOrigin();
  // Leave 7 pixels of the page below the view.
  const double bottom = origin.y + page.y + page.height;
  // Here bottom is the view row of the page's lower edge, so scrolling by bottom - 300 would bring
  // that edge to the foot of the view. Stopping 7 short makes the next step 7 instead of 20.
  canvas->SetScrollPos(canvas->GetScrollX(), uint32_t(canvas->GetScrollY() + bottom - 300 - 7));
  host->Press(150, 100);
  host->viewer->OnPointer(150, 290, PointerMove);
  ASSERT_TRUE(scroller.IsScrolling());
  EXPECT_EQ(scroller.GetStepY(), 7);
  scroller.Stop();
  // Touch: a move of 5 pixels while scrolling keeps the running timer.
  scroller.CheckAutoScroll(0, 150, 100, PointerMove | PointerDeviceTouch);
  canvas->SetScrollPos(canvas->GetScrollX(), 0);
  // The touch zone here is 100, both 5 × 20 and 300 / 3, so it begins below row 200: 290 and 295
  // are inside, and the later move to exactly 200 already counts as outside.
  scroller.CheckAutoScroll(0, 150, 290, PointerMove | PointerDeviceTouch);
  ASSERT_TRUE(scroller.IsScrolling());
  scroller.CheckAutoScroll(0, 155, 295, PointerMove | PointerDeviceTouch);
  EXPECT_TRUE(scroller.IsScrolling());
  // Leaving the zone ends it.
  scroller.CheckAutoScroll(0, 150, 200, PointerMove | PointerDeviceTouch);
  EXPECT_FALSE(scroller.IsScrolling());
  host->Release(150, 290);
}

// The pointer enters the bottom zone and then the top left corner, but no part of the page lies
// outside the view, so being in a zone must not be enough to start the timer.
TEST_F(ToolClock, APageThatFitsTheViewNeverScrolls) {
  Open(1400, 1400, tool_mode_select_text);
  State()->SetAutoScroll(true);
  host->Press(700, 700);
  host->viewer->OnPointer(700, 1395, PointerMove);
  host->viewer->OnPointer(2, 2, PointerMove);
  EXPECT_FALSE(host->viewer->GetAutoScroller().IsScrolling());
  host->Release(2, 2);
}

// Nothing is expected after the viewer is gone: the test passes if running the clock on does not
// call into the destroyed viewer.
TEST_F(ToolClock, DestroyingTheViewerMidScrollLeavesNoTickBehind) {
  Open(500, 300, tool_mode_select_text);
  State()->SetAutoScroll(true);
  host->Press(150, 100);
  host->viewer->OnPointer(150, 290, PointerMove);
  ASSERT_TRUE(host->viewer->GetAutoScroller().IsScrolling());
  host->viewer->AttachDocument(nullptr);
  host.reset();
  clock.Advance(1000);
}

TEST_F(ToolClock, TheTrackerReportsAGestureAndItsPointsInPageSpace) {
  Open(1000, 1200, tool_mode_tracker);
  auto* tracker = dynamic_cast<CToolTracker*>(host->viewer->GetTool());
  ASSERT_NE(tracker, nullptr);
  IViewerCanvasEx* canvas = host->viewer->GetCanvas();
  std::vector<uint32_t> states;
  tq_point doneStart{0, 0}, doneEnd{0, 0};
  // The points are copied inside the report of state 3 because the tool then resets them to (-1,
  // -1); once Release has returned it is too late to read them.
  host->sink.onEvent = [&](IViewerEvent* e) {
    if (e->GetType() != viewer_event_tool) return;
    IToolState* s = static_cast<IViewerEvent_ToolActivity*>(e)->GetToolState();
    states.push_back(s->GetState());
    if (s->GetState() == 3) {
      doneStart = tracker->GetStartPoint();
      doneEnd = tracker->GetEndPoint();
    }
  };
  // PageToView gives surface pixels, and adding the view origin turns them into the view pixels
  // that pointer events use. Rounding costs at most half a pixel, 0.375 pt at 4 / 3 pixels per
  // point, which the tolerance of 1 below absorbs.
  const auto view = [&](double x, double y) {
    tq_point out;
    canvas->PageToView(0, {x, y}, out);
    const tq_point o = canvas->GetViewOrigin();
    return std::pair<int32_t, int32_t>{int32_t(std::lround(out.x + o.x)), int32_t(std::lround(out.y + o.y))};
  };
  const auto [x0, y0] = view(100, 150);
  const auto [x1, y1] = view(250, 400);
  EXPECT_TRUE(host->Press(x0, y0));
  // The tool's settings are locked while a gesture runs, so its look cannot change between press
  // and release.
  EXPECT_EQ(::TQ::Testing::ErrorOf([&] { tracker->SetShapeKind(2); }), ErrorInvalidUse);
  EXPECT_EQ(::TQ::Testing::ErrorOf([&] { tracker->SetLineWidth(2); }), ErrorInvalidUse);
  EXPECT_EQ(::TQ::Testing::ErrorOf([&] { tracker->SetMarkerSize(2); }), ErrorInvalidUse);
  EXPECT_TRUE(host->viewer->OnPointer(x1, y1, PointerMove));
  EXPECT_TRUE(host->Release(x1, y1));
  EXPECT_EQ(states, (std::vector<uint32_t>{2, 10, 3, 4}));
  EXPECT_NEAR(doneStart.x, 100, 1);
  EXPECT_NEAR(doneStart.y, 150, 1);
  EXPECT_NEAR(doneEnd.x, 250, 1);
  EXPECT_NEAR(doneEnd.y, 400, 1);
  EXPECT_EQ(tracker->GetStartPoint(), (tq_point{-1, -1})) << "the reset follows the report";
  // Past the page's corner the end point stays on the page.
  host->Press(x0, y0);
  // The pointer ends far above and left of the page, and the end point is held at (0, 0): page
  // space here starts at the top left corner, with y growing downwards.
  host->viewer->OnPointer(x0 - 2000, y0 - 2000, PointerMove);
  EXPECT_EQ(tracker->GetEndPoint(), (tq_point{0, 0}));
  host->Release(x0 - 2000, y0 - 2000);
  // Finished, the tool is not idle; a new tool is, and takes its settings.
  host->viewer->SetToolMode(tool_mode_none);
  host->viewer->SetToolMode(tool_mode_tracker);
  tracker = dynamic_cast<CToolTracker*>(host->viewer->GetTool());
  ASSERT_NE(tracker, nullptr);
  tracker->SetShapeKind(tracker_marker_cross);
  tracker->SetMarkerSize(30);
  EXPECT_EQ(tracker->GetShapeKind(), int32_t(tracker_marker_cross));
  // The handler holds references to locals of this test, and the host lives on until after
  // TearDown, so it has to be removed before they go out of scope.
  host->sink.onEvent = nullptr;
}

TEST_F(ToolClock, TheTrackerDrawsItsRectangleInItsColour) {
  Open(1000, 1200, tool_mode_tracker);
  auto* tracker = dynamic_cast<CToolTracker*>(host->viewer->GetTool());
  ASSERT_NE(tracker, nullptr);
  tracker->SetLineWidth(3);
  ColorRecord red = MakeRGB(255, 0, 0);
  tracker->SetColor(&red);
  IViewerCanvasEx* canvas = host->viewer->GetCanvas();
  tq_point a, b;
  canvas->PageToView(0, {100, 150}, a);
  canvas->PageToView(0, {250, 400}, b);
  const tq_point o = canvas->GetViewOrigin();
  const int32_t x0 = int32_t(a.x + o.x), y0 = int32_t(a.y + o.y), x1 = int32_t(b.x + o.x),
                y1 = int32_t(b.y + o.y);
  host->Press(x0, y0);
  host->viewer->OnPointer(x1, y1, PointerMove);
  host->DrawAll();
  // The middle of the top edge. The 3 pixel line makes up for the truncated coordinates, and the
  // loose limits allow for blended edge pixels.
  const Testing::Pixel edge = host->At(uint32_t((x0 + x1) / 2), uint32_t(y0));
  EXPECT_GT(edge.r, 200);
  EXPECT_LT(edge.g, 60);
  const Testing::Pixel inside = host->At(uint32_t((x0 + x1) / 2), uint32_t((y0 + y1) / 2));
  EXPECT_GT(inside.g, 200) << "an outline only";
  host->Release(x1, y1);
}

TEST_F(ToolClock, TheTrackerMarkersFollowThePointerOverThePage) {
  Open(1000, 1200, tool_mode_none);
  struct Case {
    int32_t kind;
    int32_t dx, dy;  // a point of the marker's outline from its centre
  } cases[] = {{tracker_marker_square, 10, 3},
               {tracker_marker_circle, 10, 0},
               {tracker_marker_cross, 5, 0},
               {tracker_marker_cross, 0, -6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    host->viewer->SetToolMode(tool_mode_tracker);
    auto* tracker = dynamic_cast<CToolTracker*>(host->viewer->GetTool());
    ASSERT_NE(tracker, nullptr);
    tracker->SetShapeKind(c.kind);
    tracker->SetLineWidth(3);
    ColorRecord blue = MakeRGB(0, 0, 255);
    tracker->SetColor(&blue);
    EXPECT_FALSE(host->viewer->OnPointer(400, 500, PointerMove)) << "hovering is not the tool's";
    EXPECT_TRUE(tracker->GetHover());
    host->DrawAll();
    const Testing::Pixel on = host->At(uint32_t(400 + c.dx), uint32_t(500 + c.dy));
    // Light paper is high in blue as well, so it is the low red that proves the line was hit.
    EXPECT_LT(on.r, 60);
    EXPECT_GT(on.b, 200);
    const Testing::Pixel off = host->At(400 + 3, 500 + 14);
    EXPECT_GT(off.r, 200) << "the marker is an outline of its size";
    host->viewer->SetToolMode(tool_mode_none);
  }
}

}  // namespace
}  // namespace TQ::Viewer
