/*
 * Checks how a viewer remembers and returns to views: the history list, the anchors that tie a
 * view to a page point, the jumps to destinations and rectangles, and the snapshots that link the
 * histories of two documents. A fake canvas stands at the centre. History and navigation code call
 * it to move or lay out the view, and its own methods push into the same history afterwards, as a
 * real canvas would. The navigating flag breaks that loop, so a restored view is not recorded
 * again. Expected scroll positions follow from the fake's simple page geometry.
 */
#include "engine/viewer/navigation_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/records/document_provider.h"
#include "engine/viewer/anchor.h"
#include "engine/viewer/history_item.h"
#include "engine/viewer/navigation_canvas.h"
#include "engine/viewer/view_navigation.h"
#include "engine/viewer/viewer_snapshot.h"

namespace TQ::Viewer {
namespace {

// Pages of 100 x 200 pt in one column, 10 px apart, at the zoom of the set-up (96 dpi over 72
// left out), the view scrolled by `scroll`.
class CFakeCanvas final : public INavigationCanvas {
 public:
  uint32_t GetPageCount() override { return pages; }
  int32_t PageAtPoint(uint32_t x, uint32_t y) override {
    // The right and bottom edges are excluded, so a point in the gap between two pages, or beside
    // them, belongs to no page and gives -1.
    for (uint32_t page = 0; page < pages; ++page) {
      const tq_rect r = GetPageRect(static_cast<int32_t>(page));
      if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return static_cast<int32_t>(page);
    }
    return -1;
  }
  tq_rect GetPageRect(int32_t page) override {
    const double z = setup.zoom;
    // The gap is outside the zoom: page 1 starts at 210 at zoom 1 and at 410 at zoom 2, not 420.
    // Rotation is ignored here.
    return tq_rect{0, page * (200 * z + 10), 100 * z, 200 * z};
  }
  tq_matrix GetPageMatrix(int32_t page) override {
    const tq_rect r = GetPageRect(page);
    return tq_matrix(setup.zoom, 0, 0, setup.zoom, r.x, r.y);
  }
  // The negated scroll: a page point goes through the page matrix to the surface, and adding this
  // origin gives its place in the view.
  tq_point GetViewOrigin() override { return {-scrollX, -scrollY}; }
  ViewSetup GetViewSetup() override { return setup; }
  CAnchor* GetAnchor() override { return anchor.Get(); }
  bool IsNavigating() override { return navigating; }
  void SetNavigating(bool on) override { navigating = on; }
  void SetAnchor(CAnchor* a) override { anchor = ISmartPtr<CAnchor>(a); }
  bool SetCurrentPage(int32_t page, bool) override {
    // A refusal concerns only a different page; setting the current page again still succeeds.
    if (refusePageChange && page != setup.page) return false;
    setup.page = page;
    return true;
  }
  void PositionByAnchor() override {
    calls.push_back("position");
    // Without an anchor the view goes to the top-left corner, since both values start at zero.
    int32_t x = 0, y = 0;
    if (anchor) anchor->GetScrollFor(x, y);
    scrollX = x, scrollY = y;
    history.Push(this, false);  // the canvas records after moving; suppressed while navigating
  }
  void ApplyViewSetup(const ViewSetup& s) override {
    calls.push_back("layout");
    setup = s;
    // True records a full item, one that brings the layout back, where the moves above record
    // plain ones.
    history.Push(this, true);
  }
  void RestoreSnapshot(CViewerSnapshot* snapshot) override {
    calls.push_back("snapshot");
    // Only noted, not shown: the test itself plays the viewer and calls Restore afterwards.
    restored = snapshot;
  }
  uint32_t GetHistoryLimit() override { return limit; }
  void GetViewSize(uint32_t& width, uint32_t& height) override { width = 400, height = 300; }
  tq_point GetScrollPos() override { return {scrollX, scrollY}; }
  void ScrollTo(int64_t x, int64_t y) override {
    scrollX = static_cast<double>(x);
    scrollY = static_cast<double>(y);
  }
  void GetMargins(double& horizontal, double& vertical, double& gap) override {
    horizontal = 8, vertical = 6, gap = 10;
  }
  void GetZoomLimits(double& minimum, double& maximum) override { minimum = 0.1, maximum = 10; }
  double GetPageScale() override { return 1; }
  // A mode other than 1 gives 1.5. The value 4.0 differs from the zooms the other destinations
  // reach, so a jump that takes it is easy to tell.
  double GetFitZoom(int32_t mode) override { return mode == 1 ? 4.0 : 1.5; }  // 1: the width
  bool IsContinuous() override { return true; }
  void SetNavigationZoom(double zoom) override {
    // The fit mode is cleared even when the zoom is close enough to be left alone. In that case
    // there is no layout and no history entry.
    setup.fitMode = 0;
    if (std::fabs(zoom - setup.zoom) < 0.001) return;
    setup.zoom = zoom;
    calls.push_back("layout");
    history.Push(this, true);  // as a layout records, unless navigating
  }

  // The user scrolls to a page: a new anchor at the top centre, recorded as a plain item.
  void Go(int32_t page) {
    setup.page = page;
    // The scroll must be set before the anchor is made, because the anchor finds its page point
    // from the current view. The 50 is half of a page's 100 px width at zoom 1.
    scrollY = GetPageRect(page).y;
    anchor = MakeRef<CAnchor>(this, 50, 0, true);
    history.Push(this, false);
  }
  std::vector<int32_t> Pages() const {
    std::vector<int32_t> result;
    for (uint32_t i = 0; i < history.GetCount(); ++i) result.push_back(history.GetItem(i)->GetSetup().page);
    return result;
  }

  uint32_t pages = 30;
  uint32_t limit = 20;
  ViewSetup setup;
  ISmartPtr<CAnchor> anchor;
  bool navigating = false;
  bool refusePageChange = false;
  double scrollX = 0, scrollY = 0;
  std::vector<std::string> calls;
  CViewerSnapshot* restored = nullptr;
  // The canvas owns the history, yet passes itself into every call, so the history needs no
  // pointer back.
  CNavigationHistory history;
};

TEST(NavigationHistory, LimitAndCuts) {
  struct Case {
    const char* name;
    uint32_t limit;
    // Other values are pages to visit. For {1, 2, 3, 4, -2, -2, 9} the two steps lead from
    // position 3 to 1, and visiting 9 cuts off 3 and 4, which leaves {1, 2, 9} at position 2.
    std::vector<int32_t> visits;  // -2: step back, -3: record the same view again
    std::vector<int32_t> pages;   // the history afterwards
    uint32_t position;
  } cases[] = {
      {"25 views keep the last 20",
       20,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
       {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
       19},
      {"the same view twice is one item", 20, {3, -3, -3}, {3}, 0},
      {"a new view after two steps back drops the two ahead", 20, {1, 2, 3, 4, -2, -2, 9}, {1, 2, 9}, 2},
      {"stepping back and forward keeps every item", 20, {1, 2, 3, -2, -2}, {1, 2, 3}, 0},
      {"limit 1", 1, {1, 2, 3}, {3}, 0},
      {"limit 0 still keeps the newest", 0, {1, 2}, {2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeCanvas canvas;
    canvas.limit = c.limit;
    for (int32_t visit : c.visits) {
      if (visit == -2) {
        // The first flag means back, the second means really go; with false the call only tells
        // whether a step is possible.
        EXPECT_TRUE(canvas.history.Step(&canvas, true, true));
      } else if (visit == -3) {
        // Nothing about the view has changed since the last visit, so this must not add an item.
        canvas.history.Push(&canvas, false);
      } else {
        canvas.Go(visit);
      }
    }
    EXPECT_EQ(canvas.Pages(), c.pages);
    EXPECT_EQ(canvas.history.GetPosition(), c.position);
  }
}

TEST(NavigationHistory, StepsBackToTheOldestKeptViewAndNoFurther) {
  CFakeCanvas canvas;
  for (int32_t page = 0; page < 25; ++page) canvas.Go(page);
  // Pages 0 to 24 were visited and 5 to 24 kept, so the position is 19 and exactly 19 steps lead
  // to the oldest item.
  for (int step = 0; step < 19; ++step) ASSERT_TRUE(canvas.history.Step(&canvas, true, true)) << step;
  EXPECT_EQ(canvas.setup.page, 5);
  EXPECT_EQ(canvas.scrollY, canvas.GetPageRect(5).y);  // back to the same scroll position
  EXPECT_FALSE(canvas.history.Step(&canvas, true, false));
  EXPECT_FALSE(canvas.history.Step(&canvas, true, true));
  EXPECT_TRUE(canvas.history.Step(&canvas, false, false));  // asking changes nothing
  EXPECT_EQ(canvas.history.GetPosition(), 0u);
  // A recording made during a step back would cut the items ahead, so the full count shows that
  // the flag held.
  EXPECT_EQ(canvas.history.GetCount(), 20u);  // restoring recorded nothing
  EXPECT_FALSE(canvas.navigating);
}

TEST(NavigationHistory, PlainItemsMoveTheViewAndFullItemsBringTheLayoutBack) {
  CFakeCanvas canvas;
  canvas.history.Clear(&canvas);  // full: the view when the document was shown
  // Set directly, without telling the history. The new zoom and rotation reach it only with the
  // plain item that Go records.
  canvas.setup.zoom = 2.0;
  canvas.setup.rotation = 90;
  canvas.Go(3);
  ASSERT_EQ(canvas.history.GetCount(), 2u);
  canvas.history.Step(&canvas, true, true);
  // Leaving a plain item for a full one: the full one's layout comes back.
  EXPECT_EQ(canvas.calls, (std::vector<std::string>{"layout"}));
  EXPECT_EQ(canvas.setup.zoom, 1.0);
  EXPECT_EQ(canvas.setup.rotation, 0);
  canvas.calls.clear();
  // The target is a plain item, but it too carries its whole set-up. With a full item at either
  // end of the step the layout is applied, which is how zoom 2 returns.
  canvas.history.Step(&canvas, false, true);  // leaving a full item: the full set-up again
  EXPECT_EQ(canvas.calls, (std::vector<std::string>{"layout"}));
  EXPECT_EQ(canvas.setup.zoom, 2.0);
  EXPECT_EQ(canvas.history.GetCount(), 2u);
}

TEST(Anchor, KeepsItsPagePointAcrossAZoomAndOverAGapTakesTheNearestCorner) {
  CFakeCanvas canvas;
  canvas.scrollY = 300;
  auto anchor = MakeRef<CAnchor>(&canvas, 40, 20, false);  // surface (40, 320): page 1 at (40, 110)
  EXPECT_EQ(anchor->GetPage(), 1);
  EXPECT_DOUBLE_EQ(anchor->GetPagePoint().x, 40);
  EXPECT_DOUBLE_EQ(anchor->GetPagePoint().y, 110);
  canvas.setup.zoom = 2.0;
  // Starting values the anchor cannot produce here, so outputs left unwritten would show. For x,
  // point 40 lies at 80 on the zoomed surface, less the 40 px view offset.
  int32_t x = -1, y = -1;
  anchor->GetScrollFor(x, y);
  // Page 1 now starts at 410; its point 110 lies at 630, to be shown 20 px below the top.
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 610);
  canvas.setup.zoom = 1.0;

  struct Case {
    double viewX, viewY;
    int32_t page;
  } cases[] = {
      {50, -95, 0},     // surface y 205: the gap, 5 px below page 0's bottom corners
      {50, -93, 1},     // surface y 207: 3 px above page 1's top
      {150, -300, 0},   // above and to the right of every page
      {-20, 7000, 29},  // below and to the left of every page
  };
  // The scroll is still 300, so view y -95 is surface y 205. That is 5 px from page 0's bottom at
  // 200 and from page 1's top at 210, so the first case also fixes that a tie goes to the lower
  // page.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.viewX << ", " << c.viewY);
    EXPECT_EQ(MakeRef<CAnchor>(&canvas, c.viewX, c.viewY, false)->GetPage(), c.page);
  }
  canvas.pages = 0;
  auto none = MakeRef<CAnchor>(&canvas, 10, 10, true);
  EXPECT_EQ(none->GetPage(), -1);
  // With no page there is nothing to scroll to, and GetScrollFor must leave the caller's values as
  // they are.
  x = 7, y = 8;
  none->GetScrollFor(x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
}

TEST(ViewNavigation, DestinationsRectanglesAndPagePoints) {
  struct Case {
    const char* name;
    std::function<void(CFakeCanvas&)> go;
    // The state expected after the jump. A page or scroll equal to the start, 0 and (7, 9),
    // together with one item means that nothing happened.
    int32_t page;
    double zoom, scrollX, scrollY;
    uint32_t items;  // in the history afterwards, counting the one from the start
  };
  // Captured by reference in the lambdas below, so it has to live as long as the table. On page 2
  // at zoom 1 it lies at (30, 420 + 50), which gives the scroll (30, 470).
  const tq_rect point{30, 50, 0, 0};
  const Case cases[] = {
      {"XYZ: the point at the top-left",
       [&](CFakeCanvas& c) { GoToDestination(&c, c.history, 2, 0, point, 0, false, false, false); }, 2, 1.0,
       30, 470, 2},
      {"XYZ with a zoom: one item, not one for the layout too",
       [&](CFakeCanvas& c) { GoToDestination(&c, c.history, 2, 2.0, point, 0, false, false, false); }, 2, 2.0,
       60, 920, 2},
      {"FitR: the rectangle fills the view, centred",
       [](CFakeCanvas& c) {
         // The view is 400 x 300, so the zoom is the smaller of 400 / 50 and 300 / 100, which is
         // 3. Page 1 then starts at 610. Centring the 150 px width would need x -125, which is
         // held at 0.
         GoToDestination(&c, c.history, 1, 0, tq_rect{0, 0, 50, 100}, 0, true, false, false);
       },
       1, 3.0, 0, 610, 2},
      {"another fit mode takes its fit zoom",
       [&](CFakeCanvas& c) { GoToDestination(&c, c.history, 0, 0, point, 1, false, false, false); }, 0, 4.0,
       120, 200, 2},
      {"zooms are clamped",
       [&](CFakeCanvas& c) { GoToDestination(&c, c.history, 0, 50, point, 0, false, false, false); }, 0, 10.0,
       300, 500, 2},
      {"keep x", [&](CFakeCanvas& c) { GoToDestination(&c, c.history, 2, 0, point, 0, false, true, false); },
       2, 1.0, 7, 470, 2},
      {"a quarter turn: the top-right corner, and keep x holds the view's y",
       [&](CFakeCanvas& c) {
         // The corner offset takes the view width of 400 from x, so 30 becomes -370 and is held at
         // 0. Under this rotation the kept direction is the surface's y, which stays 9.
         c.setup.rotation = 90;
         GoToDestination(&c, c.history, 2, 0, point, 0, false, true, false);
       },
       2, 1.0, 0, 9, 2},
      {"no such page",
       [&](CFakeCanvas& c) { GoToDestination(&c, c.history, 30, 2.0, point, 0, false, false, false); }, 0,
       1.0, 7, 9, 1},
      {"a refused page change",
       [&](CFakeCanvas& c) {
         // The zoom of 2.0 must not be applied either: the page change comes first, and its
         // refusal ends the jump.
         c.refusePageChange = true;
         GoToDestination(&c, c.history, 2, 2.0, point, 0, false, false, false);
       },
       0, 1.0, 7, 9, 1},
      {"a page point, margins inside",
       [](CFakeCanvas& c) { ScrollToPagePoint(&c, c.history, 3, tq_point(20, 30)); }, 3, 1.0, 12, 654, 2},
      {"a page point at the corner stays on the surface",
       [](CFakeCanvas& c) { ScrollToPagePoint(&c, c.history, 0, tq_point(0, 0)); }, 0, 1.0, 0, 0, 2},
      {"a rectangle in view stays",
       [](CFakeCanvas& c) {
         // At scroll (7, 9) the view reaches to (407, 309), and the rectangle from (10, 20) to
         // (40, 60) lies inside it.
         ShowRect(&c, c.history, 0, tq_rect{10, 20, 30, 40}, true, false);
       },
       0, 1.0, 7, 9, 1},
      {"a hidden one is centred across, a quarter down",
       [](CFakeCanvas& c) {
         // Page 4 starts at 840, so the rectangle's top is at 860. A quarter of the free height,
         // (300 - 40) / 4 = 65, stays above it: 860 - 65 = 795. Across, 25 - 200 is negative and
         // becomes 0.
         ShowRect(&c, c.history, 4, tq_rect{10, 20, 30, 40}, true, false);
       },
       4, 1.0, 0, 795, 2},
      {"without only-if-hidden it moves anyway",
       [](CFakeCanvas& c) {
         // The same rectangle as in the case that stays. Here y would be 20 - 65 = -45, so the
         // view ends at the corner and the move is recorded.
         ShowRect(&c, c.history, 0, tq_rect{10, 20, 30, 40}, false, false);
       },
       0, 1.0, 0, 0, 2},
      {"zoomed to it",
       [](CFakeCanvas& c) {
         ShowRect(&c, c.history, 1, tq_rect{0, 0, 50, 100}, false, true);
       },
       1, 3.0, 0, 610, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeCanvas canvas;
    canvas.history.Clear(&canvas);
    // Set after Clear and without a push, so the history does not know of it. Neither value is 0,
    // which keeps an untouched view apart from one moved to the corner.
    canvas.scrollX = 7, canvas.scrollY = 9;
    c.go(canvas);
    EXPECT_EQ(canvas.setup.page, c.page);
    EXPECT_DOUBLE_EQ(canvas.setup.zoom, c.zoom);
    EXPECT_EQ(canvas.scrollX, c.scrollX);
    EXPECT_EQ(canvas.scrollY, c.scrollY);
    // Two items mean one for the start and one for the jump. A change of zoom also pushes from
    // within the canvas, and only the navigating flag keeps that from becoming a third.
    EXPECT_EQ(canvas.history.GetCount(), c.items);
    // Also checked for the missing page and the refused change: a flag left on would stop all
    // later recording.
    EXPECT_FALSE(canvas.navigating);
  }
}

TEST(ViewNavigation, CornerOffsetFollowsTheViewRotation) {
  struct Case {
    int32_t rotation;
    // Where the view's origin lies relative to the page corner that should show. At 90 the corner
    // is on the right, so x loses the view width of 400, and the margin of 8 points the other way:
    // 8 - 400.
    tq_point withMargins;
  } cases[] = {{0, {-8, -6}}, {90, {8 - 400, -6}}, {180, {8 - 400, 6 - 300}}, {270, {-8, 6 - 300}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    CFakeCanvas canvas;
    canvas.setup.rotation = c.rotation;
    EXPECT_EQ(CornerOffset(&canvas, true), c.withMargins);
    const tq_point bare = CornerOffset(&canvas, false);
    // The margins are at most 8, so a value below -100 must contain the view size. Thus -392
    // stands for -400 without margins, and -8 for 0.
    EXPECT_EQ(bare.x, c.withMargins.x < -100 ? -400 : 0);
    EXPECT_EQ(bare.y, c.withMargins.y < -100 ? -300 : 0);
  }
}

// A document that counts itself alive.
class CCountedDocument final : public CBaseDocumentProvider {
 public:
  // The counter belongs to the test and must outlive the document, whose destructor still writes
  // to it. The remaining overrides return fixed or empty results, as only the lifetime matters
  // here.
  explicit CCountedDocument(int* alive) : m_alive(alive) { ++*m_alive; }
  double GetResolution() override { return 72; }
  uint32_t GetPageCount() override { return 1; }
  void GetPageBox(uint32_t, double& w, double& h) override { w = h = 100; }
  bool DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) override {
    return false;
  }
  IBaseDocument* GetDocument() override { return nullptr; }
  IBaseDocument* AttachObserver(IRefObject*) override { return nullptr; }
  void GetPageLabel(WString&, uint32_t) override {}
  void GetPageMatrix(uint32_t, tq_matrix&, int32_t, double, double, double, double) override {}
  bool DrawPage(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t, uint32_t) override {
    return false;
  }
  void GetPageText(WString&, uint32_t, uint32_t) override {}
  IRefObject* GetTextRegions(uint32_t, uint32_t) override { return nullptr; }
  bool ExtractText(uint32_t, uint32_t, uint32_t, WString&) override { return false; }
  IRefObject* HitTestLink(double, double, uint32_t, IRefObject*) override { return nullptr; }
  PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx*, uint32_t) override { return nullptr; }
  IRefObject* CreateXpsConverter(IRefObject*, uint32_t) override { return nullptr; }
  bool ReplaceText(uint32_t, uint32_t, uint32_t, const char16_t*, uint32_t, int32_t) override { return false; }
  bool CompactPage(uint32_t) override { return false; }
  IRefObject* GetExtension() override { return nullptr; }

 private:
  ~CCountedDocument() override { --*m_alive; }
  int* m_alive;
};

TEST(ViewerSnapshot, ASwitchWithHistoryKeptReturnsThroughTheSnapshotAndBreakingFreesTheOldDocument) {
  int alive = 0;
  CSnapshotRegistry registry;
  CFakeCanvas canvas;
  canvas.history.Clear(&canvas);
  canvas.Go(4);

  // What the viewer does when it opens another document with the history kept.
  ISmartPtr<CViewerSnapshot> p = canvas.history.MakeSnapshot(&canvas);
  // The temporary reference ends with this statement, so from here on the snapshot alone keeps the
  // document alive.
  p->SetDocument(MakeRef<CCountedDocument>(&alive).Get());
  registry.Register(p.Get());
  EXPECT_EQ(p->GetHistory().size(), 2u);
  EXPECT_EQ(p->GetCurrentItem()->GetSetup().page, 4);
  // Stands for the first view of the new document. It is made after the snapshot, so it does not
  // belong to the views p has to bring back.
  canvas.Go(0);
  // The history starts anew with an item that leads to p, so that a step back can leave the new
  // document.
  canvas.history.StartAfterSwitch(&canvas, p.Get());
  ISmartPtr<CViewerSnapshot> q = canvas.history.MakeSnapshot(&canvas);
  q->SetDocument(MakeRef<CCountedDocument>(&alive).Get());
  registry.Register(q.Get());
  CViewerSnapshot::AddSwitch(p.Get(), q.Get());
  CViewerSnapshot::AddSwitch(p.Get(), q.Get());  // a second switch replaces the first
  // The two views of p plus a single switch item. The position stays at 1, on page 4, which leaves
  // the switch ahead of it.
  ASSERT_EQ(p->GetHistory().size(), 3u);
  EXPECT_EQ(p->GetHistory().back()->GetSnapshot(), q.Get());
  EXPECT_EQ(p->GetPosition(), 1u);

  EXPECT_TRUE(canvas.history.Step(&canvas, true, true));
  // For an item with a snapshot the step asks the canvas to restore that snapshot instead of
  // moving the view.
  EXPECT_EQ(canvas.restored, p.Get());
  // The viewer has shown p's document; the canvas takes p's place and history.
  canvas.history.Restore(&canvas, p.Get());
  EXPECT_EQ(canvas.setup.page, 4);
  EXPECT_EQ(canvas.history.GetCount(), 3u);
  EXPECT_TRUE(canvas.history.Step(&canvas, false, false));  // forward leads to q

  // Detach: p and q hold each other through their histories.
  canvas.history.Reset();
  p.Reset();
  q.Reset();
  // No handle is left in the test, yet both documents live on because of the cycle. Only breaking
  // the histories open can free them.
  EXPECT_EQ(alive, 2);
  EXPECT_EQ(registry.GetCount(), 2u);
  registry.BreakAll();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(registry.GetCount(), 0u);
}

TEST(ViewerSnapshot, WithoutADocumentItHasNone) {
  CFakeCanvas canvas;
  canvas.pages = 0;
  ISmartPtr<CViewerSnapshot> snapshot = canvas.history.MakeSnapshot(&canvas);
  EXPECT_FALSE(snapshot->GetDocument());
  {
    // The registry dies at the end of this block while the snapshot is still registered. The later
    // release must therefore not reach back into it.
    CSnapshotRegistry registry;
    registry.Register(snapshot.Get());
  }
  snapshot.Reset();  // the registry went first
}

}  // namespace
}  // namespace TQ::Viewer
