/*
 * Checks where the canvas places pages and how zoom, rotation and scrolling change that, using
 * fake documents whose page sizes are known numbers. The fixture sets margins and gap, attaches
 * three pages and fixes the zoom; the tests then change settings and read back rectangles,
 * positions or recorded events. gtest builds a new fixture for each test, but the cases of one
 * table share a canvas, so a case must set or reset whatever it relies on. Page rectangles are in
 * surface pixels, and adding the view origin gives view pixels.
 */
#include <gtest/gtest.h>

#include <climits>
#include <type_traits>
#include <vector>

#include "engine/viewer/canvas.h"
#include "engine/viewer/custom_controller.h"
#include "engine/viewer/xps_controller.h"
#include "tests/common/engine_error.h"
#include "tests/viewer/vhost/fake_viewable.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CFakeViewable;
using Testing::CViewerHost;
using TQ::Testing::ErrorOf;

// The defaulted comparison is exact, which works because at one pixel per point the expected
// positions are all whole numbers.
struct Rect {
  double x, y, w, h;
  bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

// Three pages of different sizes; at zoom 0.75 and 96 dpi one point is one pixel, so the
// rectangles below are the page sizes in points. Margins 10, gap 4.
class CanvasLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    IViewerConfig* settings = host.viewer->GetConfig();
    settings->SetMarginV(10);
    settings->SetMarginH(10);
    settings->SetPageGap(4);
    host.viewer->AttachDocument(doc.Get());
    canvas()->SetZoom(0.75);
  }
  IViewerCanvasEx* canvas() { return host.viewer->GetCanvas(); }
  // Pages off the current line still get a rectangle; the canvas's bool answer, passed out through
  // onLine, tells the two apart.
  Rect PageRect(int32_t page, bool* onLine = nullptr) {
    tq_rect r;
    const bool line = canvas()->GetPageRect(page, r);
    if (onLine) *onLine = line;
    return {r.x, r.y, r.width, r.height};
  }

  CViewerHost host{2000, 2000};
  ISmartPtr<CFakeViewable> doc =
      MakeRef<CFakeViewable>(std::vector<std::pair<double, double>>{{100, 200}, {120, 150}, {80, 100}});
};

// In the continuous case x is 10 + (120 - 100) / 2 = 20, and a line is as tall as its own tallest
// page: 10 + 200 + 4 = 214, then 214 + 150 + 4 = 368, and 368 + 100 + 10 = 478 in all. With two
// columns page 0 ends at 130 and page 1 starts at 134, centred down its line at 10 + (200 - 150) /
// 2 = 35. A quarter turn swaps each page's width and height before the same sums.
TEST_F(CanvasLayout, PlacesPagesByModeColumnsCoverStackingAndRotation) {
  struct Case {
    const char* name;
    uint32_t mode, columns;
    bool cover, vertical;
    int32_t rotation;
    int32_t page;  // the current page
    std::vector<Rect> rects;
    std::vector<bool> onLine;
    uint32_t contentW, contentH;
  };
  // In mode 3 the current line moves to the top margin: with page 1 current everything shifts up
  // by 204, so page 0 lands at 10 - 204 = -194, and the content height is 150 + 20 = 170. In mode
  // 4 each line brings its own margins: the first is 10 + 200 + 10 = 220 tall, so page 2 sits at
  // 220 + 10 = 230.
  const std::vector<Case> cases = {
      // Every page centred in a cell of the largest page, lines separated by the gap.
      {"continuous",
       1,
       1,
       false,
       true,
       0,
       0,
       {{20, 10, 100, 200}, {10, 214, 120, 150}, {30, 368, 80, 100}},
       {true, true, true},
       140,
       478},
      // Two columns meet in the middle; pages of one line are centred across it.
      {"two columns",
       1,
       2,
       false,
       true,
       0,
       0,
       {{30, 10, 100, 200}, {134, 35, 120, 150}, {50, 214, 80, 100}},
       {true, true, true},
       264,
       324},
      {"cover",
       1,
       2,
       true,
       true,
       0,
       0,
       {{30, 10, 100, 200}, {10, 214, 120, 150}, {134, 239, 80, 100}},
       {true, true, true},
       224,
       374},
      {"horizontal",
       1,
       1,
       false,
       false,
       0,
       0,
       {{10, 10, 100, 200}, {114, 35, 120, 150}, {238, 60, 80, 100}},
       {true, true, true},
       328,
       220},
      {"quarter turn",
       1,
       1,
       false,
       true,
       90,
       0,
       {{10, 10, 200, 100}, {35, 114, 150, 120}, {60, 238, 100, 80}},
       {true, true, true},
       220,
       328},
      {"half turn keeps the layout",
       1,
       1,
       false,
       true,
       180,
       0,
       {{20, 10, 100, 200}, {10, 214, 120, 150}, {30, 368, 80, 100}},
       {true, true, true},
       140,
       478},
      // One line at a time: the rectangles are relative to the current line.
      {"one line, first",
       3,
       1,
       false,
       true,
       0,
       0,
       {{20, 10, 100, 200}, {10, 214, 120, 150}, {30, 368, 80, 100}},
       {true, false, false},
       140,
       220},
      {"one line, second",
       3,
       1,
       false,
       true,
       0,
       1,
       {{20, -194, 100, 200}, {10, 10, 120, 150}, {30, 164, 80, 100}},
       {false, true, false},
       140,
       170},
      // Lines sized by their own pages, no centring, lines without gaps between them.
      {"own line sizes",
       4,
       2,
       false,
       true,
       0,
       0,
       {{10, 10, 100, 200}, {114, 10, 120, 150}, {10, 230, 80, 100}},
       {true, true, false},
       244,
       220},
      {"own line sizes, last line",
       4,
       2,
       false,
       true,
       0,
       2,
       {{10, -210, 100, 200}, {114, -210, 120, 150}, {10, 10, 80, 100}},
       {false, false, true},
       100,
       120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.viewer->GetConfig()->SetViewMode(c.mode);
    canvas()->SetColumns(c.columns);
    canvas()->SetCoverPage(c.cover);
    canvas()->SetVertical(c.vertical);
    canvas()->SetRotation(c.rotation);
    // Modes 3 and 4 measure from the current page's line, so the page is chosen before the
    // rectangles are read.
    host.viewer->ShowPage(c.page, false);
    ASSERT_EQ(canvas()->GetCurrentPage(), c.page);
    for (int32_t p = 0; p < 3; ++p) {
      SCOPED_TRACE(p);
      bool onLine = false;
      EXPECT_EQ(PageRect(p, &onLine), c.rects[p]);
      EXPECT_EQ(onLine, c.onLine[p]);
    }
    EXPECT_EQ(canvas()->GetContentWidth(), c.contentW);
    EXPECT_EQ(canvas()->GetContentHeight(), c.contentH);
  }
}

// With a cover the rows are page 0 alone, then pages 1 and 2. An empty cell inside the grid
// answers -1, while a cell or page outside it raises.
TEST_F(CanvasLayout, CellsFollowCoverAndStacking) {
  canvas()->SetColumns(2);
  canvas()->SetCoverPage(true);
  EXPECT_EQ(canvas()->GetRowCount(), 2u);
  EXPECT_EQ(canvas()->GetColumnCount(), 2u);
  EXPECT_EQ(canvas()->GetPageRow(0), 0u);
  EXPECT_EQ(canvas()->GetPageRow(2), 1u);
  EXPECT_EQ(canvas()->GetPageColumn(2), 1u);
  EXPECT_EQ(canvas()->GetPageAt(0, 1), -1);
  EXPECT_EQ(canvas()->GetPageAt(1, 0), 1);
  EXPECT_EQ(ErrorOf([&] { canvas()->GetPageAt(2, 0); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { canvas()->GetPageColumn(3); }), ErrorOutOfRange);
}

TEST_F(CanvasLayout, ScrollMovesEveryEdgeByTheScrolledPixels) {
  host.Resize(100, 120);
  tq_point before = canvas()->GetViewOrigin();
  canvas()->SetScrollY(37);
  tq_point after = canvas()->GetViewOrigin();
  EXPECT_EQ(canvas()->GetScrollY(), 37u);
  EXPECT_DOUBLE_EQ(before.y - after.y, 37);
  // Content narrower than nothing: 140 px content in a 100 px view scrolls too.
  canvas()->SetScrollX(15);
  EXPECT_DOUBLE_EQ(canvas()->GetViewOrigin().x, -15);
  // Past the end the scroll stops at content size − view size.
  canvas()->SetScrollY(100000);
  EXPECT_EQ(canvas()->GetScrollY(), 478u - 120u);
  // The page under a view point follows the scroll.
  EXPECT_EQ(canvas()->PageAtPoint(50, canvas()->GetScrollY() + 60), 2);
}

TEST_F(CanvasLayout, ContentSmallerThanTheViewIsCentred) {
  EXPECT_EQ(canvas()->GetScrollY(), 0u);
  const tq_point origin = canvas()->GetViewOrigin();
  EXPECT_DOUBLE_EQ(origin.x, (2000 - 140) / 2);
  EXPECT_DOUBLE_EQ(origin.y, (2000 - 478) / 2);
}

// The widest page (120) and the tallest (200) are different pages. Mode 1 takes the smaller of the
// width and height zooms, here the height's.
TEST_F(CanvasLayout, FitZoomFromTheViewAndTheLargestPage) {
  host.Resize(500, 400);
  struct Case {
    uint32_t mode;
    double zoom;
  };
  // Width: (500 − 2 × 10 − 1) / 120 pt; height: (400 − 21) / 200 pt; both × 72 / 96.
  for (const Case& c :
       {Case{2, 479.0 / 120 * 0.75}, Case{3, 379.0 / 200 * 0.75}, Case{1, 379.0 / 200 * 0.75}}) {
    SCOPED_TRACE(c.mode);
    // Leaving the fit mode and going back to zoom 1 keeps a case from passing on the zoom of the
    // one before.
    canvas()->SetFitMode(0);
    canvas()->SetZoom(1);
    canvas()->SetFitMode(c.mode);
    EXPECT_NEAR(canvas()->GetZoom(), c.zoom, 1e-9);
  }
}

// The argument of ZoomStepAtCenter is true for zooming out. At a limit it answers false.
TEST_F(CanvasLayout, ZoomClampsAndSteps) {
  canvas()->SetZoom(15);
  EXPECT_DOUBLE_EQ(canvas()->GetZoom(), 10);
  EXPECT_FALSE(canvas()->ZoomStepAtCenter(false));
  canvas()->SetZoom(0.05);
  EXPECT_DOUBLE_EQ(canvas()->GetZoom(), 0.1);
  EXPECT_FALSE(canvas()->ZoomStepAtCenter(true));
  canvas()->SetZoom(1);
  EXPECT_TRUE(canvas()->ZoomStepAtCenter(false));
  EXPECT_DOUBLE_EQ(canvas()->GetZoom(), 1.25);
  EXPECT_TRUE(canvas()->ZoomStepAtCenter(true));
  EXPECT_TRUE(canvas()->ZoomStepAtCenter(true));
  EXPECT_DOUBLE_EQ(canvas()->GetZoom(), 0.75);
  // Between steps: in goes to the next one up.
  canvas()->SetZoom(2.2);
  EXPECT_TRUE(canvas()->ZoomStepAtCenter(false));
  EXPECT_DOUBLE_EQ(canvas()->GetZoom(), 3);

  // A step equal to the upper limit of 10 is refused. After ResetSteps(0.5, 4, 1) the only step is
  // 1, so neither 0.5 nor 4 counts as one.
  IZoomScale* steps = canvas()->GetZoomScale();
  EXPECT_EQ(ErrorOf([&] { steps->AddStep(10); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { steps->ResetSteps(0.001, 4, 1); }), ErrorInvalidParam);
  steps->ResetSteps(0.5, 4, 1);
  EXPECT_EQ(steps->GetStepCount(), 1u);
  EXPECT_DOUBLE_EQ(steps->GetStep(0), 1);
  EXPECT_EQ(ErrorOf([&] { steps->GetStep(1); }), ErrorOutOfRange);
}

// In x, the 140 wide content is centred in 300, so view 140 is surface 60 and page x 50. At zoom 2
// that point is at about 10 + 50 × 8 / 3 = 143, and a scroll of about 3 brings it back to 140. The
// tolerance of 1 covers whole-pixel scrolling.
TEST_F(CanvasLayout, ZoomAtKeepsThePointUnderThePointer) {
  host.Resize(300, 300);
  const tq_point origin = canvas()->GetViewOrigin();
  // A point of page 1 under view (140, 250).
  tq_point pagePoint;
  canvas()->ViewToPage(1, {140 - origin.x, 250 - origin.y}, pagePoint);
  ASSERT_TRUE(canvas()->ZoomAt(2, 140, 250));
  tq_point surface;
  canvas()->PageToView(1, pagePoint, surface);
  const tq_point now = canvas()->GetViewOrigin();
  EXPECT_NEAR(surface.x + now.x, 140, 1);
  EXPECT_NEAR(surface.y + now.y, 250, 1);
}

// Angles are brought into 0 to 359 and then rounded down to a quarter turn: 359 gives 270, and
// -450 + 720 = 270. INT32_MIN leaves -128, which becomes 232 and then 180; it has no positive
// counterpart in 32 bits, so negating it first would overflow.
TEST_F(CanvasLayout, RotationIsReducedIntoAWholeTurn) {
  struct Case {
    int32_t degrees;
    uint32_t rotation;
  };
  for (const Case& c : {Case{450, 90}, Case{45, 0}, Case{-90, 270}, Case{-450, 270}, Case{720, 0},
                        Case{359, 270}, Case{INT32_MIN, 180}}) {
    SCOPED_TRACE(c.degrees);
    canvas()->SetRotation(0);
    canvas()->SetRotation(c.degrees);
    EXPECT_EQ(canvas()->GetRotation(), c.rotation);
  }
}

// A half turn keeps each page's width and height, so the rectangles stand and a repaint is enough;
// going on to 270 swaps them.
TEST_F(CanvasLayout, HalfTurnOnlyInvalidatesAndQuarterTurnLaysOut) {
  host.sink.events.clear();
  canvas()->SetRotation(180);
  EXPECT_EQ(host.sink.Count(viewer_event_layout), 0u);
  EXPECT_EQ(host.sink.Count(viewer_event_invalidate), 1u);
  canvas()->SetRotation(270);
  EXPECT_EQ(host.sink.Count(viewer_event_layout), 1u);
}

// Scrolling to 250 shows surface rows 250 to 450. Page 0 ends at 210 and leaves; pages 1 and 2
// enter. In each pair -1 means no page on that side. Page 1 becomes current with 114 rows in view
// against 82 of page 2.
TEST_F(CanvasLayout, VisibilityEventsReportLeavingPagesFirst) {
  host.Resize(300, 200);
  host.viewer->ShowPage(0, false);
  host.sink.events.clear();
  canvas()->SetScrollY(250);
  std::vector<std::pair<int32_t, int32_t>> changes;
  for (const auto& e : host.sink.events)
    if (e.code == viewer_event_page_visibility) changes.push_back({e.closed, e.opened});
  const std::vector<std::pair<int32_t, int32_t>> expected = {{0, -1}, {-1, 1}, {-1, 2}};
  EXPECT_EQ(changes, expected);
  // The current page moved to the page that fills the view.
  EXPECT_EQ(canvas()->GetCurrentPage(), 1);
}

// The same scroll would make page 1 current, but marking the request as handled vetoes the change.
TEST_F(CanvasLayout, AHandledActivePageRequestKeepsThePage) {
  host.Resize(300, 200);
  host.sink.onEvent = [](IViewerEvent* e) {
    if (e->GetType() == viewer_event_set_active_page) e->SetHandled(true);
  };
  canvas()->SetScrollY(250);
  EXPECT_EQ(canvas()->GetCurrentPage(), 0);
}

// At zoom 1 a page is 19,200 px tall and all of them 3.84 × 10⁸, so INT32_MAX allows a zoom of
// about 5.59, hence the bounds of 5 and 10. The last two rectangles show that positions do not
// wrap near the limit.
TEST_F(CanvasLayout, HugeSurfacesLowerTheZoomUntilTheyFit) {
  // 20,000 pages of 14,400 pt at zoom 10 would be 3.8 × 10⁹ px tall.
  std::vector<std::pair<double, double>> pages(20000, {14400, 14400});
  ISmartPtr<CFakeViewable> huge = MakeRef<CFakeViewable>(pages);
  host.viewer->AttachDocument(huge.Get());
  canvas()->SetZoom(10);
  EXPECT_LT(canvas()->GetZoom(), 10);
  EXPECT_GT(canvas()->GetZoom(), 5);
  EXPECT_LE(uint64_t{canvas()->GetContentHeight()}, uint64_t{INT32_MAX});
  tq_rect last, before;
  canvas()->GetPageRect(19999, last);
  canvas()->GetPageRect(19998, before);
  EXPECT_GT(last.y, before.y);
  EXPECT_LE(last.y + last.height, double(INT32_MAX));
  canvas()->SetScrollY(UINT32_MAX);
  EXPECT_EQ(canvas()->GetCurrentPage(), 19999);
}

// A document of any other kind is shown through the custom controller, and the canvas's
// live-note overlay, holding no notes, is handed out only when forced.
TEST_F(CanvasLayout, OtherKindsAttachWithTheCustomControllerAndTheOverlayIsEmpty) {
  ASSERT_NE(host.viewer->GetController(), nullptr);
  EXPECT_EQ(host.viewer->GetController()->GetKind(), 2u);
  auto* owner = static_cast<CCanvas*>(canvas());
  EXPECT_EQ(owner->GetLiveNotes(false), nullptr);
  ASSERT_NE(owner->GetLiveNotes(true), nullptr);
  EXPECT_EQ(owner->GetLiveNotes(true)->GetCount(), 0u);
  // Checked when compiling; nothing runs for it.
  static_assert(std::is_abstract_v<CViewerXPSController> && std::is_abstract_v<ILinkItem>);
}

// Not every call raises on a bad page: GetPageMatrix answers true with the identity, and
// PageAtPoint answers -1 where there is no page.
TEST_F(CanvasLayout, PagesOutOfRangeRaise) {
  tq_rect r;
  EXPECT_EQ(ErrorOf([&] { canvas()->GetPageRect(3, r); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { canvas()->GetPageRect(-1, r); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { canvas()->GetVisiblePage(99); }), ErrorOutOfRange);
  tq_matrix m;
  EXPECT_TRUE(canvas()->GetPageMatrix(7, m));
  EXPECT_TRUE(m.IsIdentity());
  EXPECT_EQ(canvas()->PageAtPoint(UINT32_MAX, 0), -1);
}

}  // namespace
}  // namespace TQ::Viewer
