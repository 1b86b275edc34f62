// Scrolling over the page layer: the viewer moves the picture it has and draws only the strips the
// move uncovers. Whatever the state, the picture must be the one a whole redraw gives, pixel for
// pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/regions/region.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/livenotes/controller_dyn_notes.h"
#include "engine/viewer/livenotes/dyn_note_kinds.h"
#include "engine/viewer/page_cache.h"
#include "engine/viewer/pdf_controller.h"
#include "engine/viewer/tools/tool_text_select.h"
#include "tests/viewer/vhost/fake_viewable.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CFakeViewable;
using Testing::CViewerHost;

struct Move {
  int32_t dx, dy;
};

// One viewer over a fixture file, drawing through its page layer as the control does.
struct Shown {
  Shown(const std::string& name, uint32_t width, uint32_t height, double zoom, int32_t rotation,
        const std::function<void(CViewer*)>& setup = nullptr)
      : host(width, height) {
    doc = PDF::CDoc::CreateNew();
    const std::string path = std::string(TQ_VIEWER_FIXTURE_DIR) + "/" + name;
    doc->OpenFile(std::u16string(path.begin(), path.end()).c_str(), 0);
    viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
    host.viewer->GetConfig()->SetPageLayer(true);
    if (setup) setup(host.viewer.Get());
    host.viewer->AttachDocument(viewable.Get());
    Canvas()->SetZoom(zoom);
    Canvas()->SetRotation(rotation);
  }
  ~Shown() { host.viewer->AttachDocument(nullptr); }
  IViewerCanvasEx* Canvas() { return host.viewer->GetCanvas(); }
  void ScrollTo(int64_t x, int64_t y) {
    Canvas()->SetScrollPos(uint32_t(std::max<int64_t>(x, 0)), uint32_t(std::max<int64_t>(y, 0)));
  }
  // Each move is drawn before the next.
  void MoveAndDraw(const std::vector<Move>& moves) {
    for (const Move& m : moves) {
      ScrollTo(int64_t{Canvas()->GetScrollX()} + m.dx, int64_t{Canvas()->GetScrollY()} + m.dy);
      host.DrawAll();
    }
  }
  uint32_t Moved() { return host.viewer->GetMovedRedraws(); }

  CViewerHost host;
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<IViewableDocument> viewable;
};

// The first pixel where two pictures of a view differ, or none.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t width) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  size_t count = 0, first = a.size();
  for (size_t i = 0; i < a.size(); i += 4) {
    if (!std::equal(a.begin() + i, a.begin() + i + 4, b.begin() + i)) {
      if (count++ == 0) first = i / 4;
    }
  }
  if (count == 0) return "";
  return std::to_string(count) + " pixels, the first at (" + std::to_string(first % width) + ", " +
         std::to_string(first / width) + ")";
}

// The picture now against a whole redraw of the same state by the same viewer.
void ExpectAWholeRedrawGivesTheSame(CViewerHost& host) {
  const std::vector<uint8_t> moved = host.Pixels();
  const uint32_t before = host.viewer->GetMovedRedraws();
  host.viewer->Refresh(false, false);
  host.DrawAll();
  ASSERT_EQ(host.viewer->GetMovedRedraws(), before) << "the reference must be drawn whole";
  EXPECT_EQ(FirstDifference(moved, host.Pixels(), host.viewer->GetViewWidth()), "");
}
void ExpectAWholeRedrawGivesTheSame(Shown& shown) { ExpectAWholeRedrawGivesTheSame(shown.host); }

struct ScrollCase {
  const char* name;
  double zoom;
  int32_t rotation;
  Move start;
  std::vector<Move> moves;
  // How many of the moves reuse the picture.
  uint32_t moved;
};

TEST(PageLayerMove, ScrolledPicturesEqualWholeRedraws) {
  const ScrollCase cases[] = {
      {"down and up", 1, 0, {0, 300}, {{0, 7}, {0, 13}, {0, -5}, {0, 41}, {0, -120}}, 5},
      {"sideways", 1, 0, {100, 300}, {{9, 0}, {-30, 0}, {1, 0}, {57, 0}}, 4},
      {"both at once", 1, 0, {100, 300}, {{9, 11}, {-4, 6}, {17, -23}, {-1, -1}}, 4},
      {"one step short of the view and past it",
       1,
       0,
       {0, 0},
       {{0, 599}, {0, 650}, {0, -600}, {-3, -599}},
       2},
      {"across page boundaries", 1, 0, {0, 900}, {{0, 60}, {0, 60}, {0, 60}, {0, 60}, {0, 60}}, 5},
      {"zoomed", 1.37, 0, {50, 700}, {{0, 11}, {7, -3}, {-13, 29}}, 3},
      {"zoomed out", 0.41, 0, {0, 100}, {{0, 9}, {0, -31}}, 2},
      {"turned a quarter", 1, 90, {200, 300}, {{0, 15}, {12, 0}, {-5, -8}}, 3},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    Shown shown("rects.pdf", 500, 600, c.zoom, c.rotation);
    shown.ScrollTo(c.start.dx, c.start.dy);
    shown.host.DrawAll();
    const uint32_t before = shown.Moved();
    shown.MoveAndDraw(c.moves);
    EXPECT_EQ(shown.Moved() - before, c.moved);
    ExpectAWholeRedrawGivesTheSame(shown);
  }
}

TEST(PageLayerMove, AtTheContentsEndsTheMoveIsWhatTheViewCouldDo) {
  Shown shown("rects.pdf", 500, 600, 1, 0);
  IViewerCanvasEx* canvas = shown.Canvas();
  const int64_t bottom = int64_t{canvas->GetContentHeight()} - 600;
  const int64_t right = int64_t{canvas->GetContentWidth()} - 500;
  shown.ScrollTo(right - 6, bottom - 5);
  shown.host.DrawAll();
  // Past both far ends (clamped to 6 and 5 px), then to the top left from 8 px away.
  shown.MoveAndDraw({{40, 30}});
  EXPECT_EQ(canvas->GetScrollY(), uint32_t(bottom));
  EXPECT_EQ(canvas->GetScrollX(), uint32_t(right));
  ExpectAWholeRedrawGivesTheSame(shown);
  shown.ScrollTo(8, 8);
  shown.host.DrawAll();
  const uint32_t before = shown.Moved();
  shown.MoveAndDraw({{-20, -20}});
  EXPECT_EQ(canvas->GetScrollY(), 0u);
  EXPECT_EQ(shown.Moved() - before, 1u);
  ExpectAWholeRedrawGivesTheSame(shown);
}

// A progressive pass (one block a call) moves the picture only once it has finished; the strips'
// pass runs block by block as well, here over pages drawn straight into it without a cache.
TEST(PageLayerMove, APictureMovesOnlyOnceItsPassHasFinished) {
  CViewerHost host(300, 300);
  ISmartPtr<CFakeViewable> doc =
      MakeRef<CFakeViewable>(std::vector<std::pair<double, double>>{{200, 400}, {150, 400}, {200, 300}}, 4);
  host.viewer->GetConfig()->SetPageLayer(true);
  host.viewer->AttachDocument(doc.Get());
  IViewerCanvasEx* canvas = host.viewer->GetCanvas();
  ASSERT_EQ(canvas->GetPageCache(), nullptr);
  canvas->SetScrollPos(0, 100);
  ASSERT_TRUE(host.viewer->Draw(host.target.Get(), true, nullptr));
  canvas->SetScrollPos(0, 130);
  host.DrawAll();
  EXPECT_EQ(host.viewer->GetMovedRedraws(), 0u);
  ExpectAWholeRedrawGivesTheSame(host);
  for (const uint32_t y : {150u, 530u, 490u}) {
    canvas->SetScrollPos(0, y);
    EXPECT_GT(host.DrawAll(), 1);
  }
  EXPECT_EQ(host.viewer->GetMovedRedraws(), 2u);
  ExpectAWholeRedrawGivesTheSame(host);
  host.viewer->AttachDocument(nullptr);
}

TEST(PageLayerMove, OverlaysAreDrawnFreshOverTheMovedPages) {
  struct OverlayCase {
    const char* name;
    const char* file;
    std::function<void(Shown&)> show;
  };
  const OverlayCase cases[] = {
      {"a text selection", "text.pdf",
       [](Shown& s) {
         s.host.viewer->SetToolMode(tool_mode_select_text);
         s.host.DrawAll();
         // From the first line's start to the third line's middle.
         const tq_point o = s.Canvas()->GetViewOrigin();
         tq_point from, to;
         s.Canvas()->PageToView(0, {73, 65}, from);
         s.Canvas()->PageToView(0, {200, 115}, to);
         s.host.Press(int32_t(from.x + o.x), int32_t(from.y + o.y));
         s.host.Move(int32_t(to.x + o.x), int32_t(to.y + o.y));
         s.host.Release(int32_t(to.x + o.x), int32_t(to.y + o.y));
         auto* tool = dynamic_cast<CToolTextSelect*>(s.host.viewer->GetTool());
         ASSERT_TRUE(tool && tool->GetSelectionRegion());
       }},
      {"a selected annotation over widgets", "live.pdf",
       [](Shown& s) {
         s.host.viewer->GetConfig()->GetPDFConfig()->SetSelectableAnnots(0x10 | 0x2000000);
         s.host.DrawAll();
         // The square at (120, 700) in PDF space.
         tq_rect r;
         s.Canvas()->GetPageRect(0, r);
         const tq_point o = s.Canvas()->GetViewOrigin();
         const int32_t x = int32_t(r.x + o.x + 120), y = int32_t(r.y + o.y + 792 - 700);
         s.host.Press(x, y);
         s.host.Release(x, y);
         ASSERT_NE(s.Canvas()->GetCurrentObject(), nullptr);
       }},
      {"live notes", "rects.pdf",
       [](Shown& s) {
         auto* notes = static_cast<CCanvas*>(s.Canvas())->GetLiveNotes(true);
         ISmartPtr<IDynNote> note = notes->CreateNote(0, DynNoteRectangle);
         auto* square = dynamic_cast<IDynSquare*>(note.Get());
         ASSERT_TRUE(square);
         square->SetRect({100, 150, 300, 400});
         square->SetFillColor(ColorRecord{ColorTagRGBA8, {0, 0, 255, 128}, 0});
         notes->Reset(0);
       }},
      {"an open popup in edit mode", "popup.pdf",
       [](Shown& s) {
         s.host.DrawAll();
         tq_rect r;
         s.Canvas()->GetPageRect(0, r);
         const tq_point o = s.Canvas()->GetViewOrigin();
         const int32_t x = int32_t(r.x + o.x + 105), y = int32_t(r.y + o.y + 792 - 605);
         s.host.Press(x, y);
         s.host.Release(x, y);
       }},
  };
  for (const OverlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One point, one pixel.
    Shown shown(c.file, 450, 500, 0.75, 0, [&](CViewer* viewer) {
      if (std::string(c.file) == "popup.pdf") viewer->GetConfig()->GetPDFConfig()->SetEditMode(3);
    });
    shown.ScrollTo(60, 40);
    c.show(shown);
    shown.host.DrawAll();
    const uint32_t before = shown.Moved();
    shown.MoveAndDraw({{0, 23}, {-17, 0}, {11, -31}, {0, 150}});
    EXPECT_EQ(shown.Moved() - before, 4u);
    ExpectAWholeRedrawGivesTheSame(shown);
  }
}

// A change that reaches the viewer before a move (a page dropped from the cache and its picture
// invalidated, as the annotation tools do, or a setting changed without a notice) is drawn whole.
TEST(PageLayerMove, AChangeBeforeTheMoveIsDrawnWhole) {
  const auto hideSquares = [](Shown& s) {
    IViewerConfigPDF* pdf = s.host.viewer->GetConfig()->GetPDFConfig();
    pdf->SetShownAnnots(pdf->GetShownAnnots() & ~0x10u);
    if (IPageCache* cache = s.Canvas()->GetPageCache()) cache->Remove(0);
    static_cast<CCanvas*>(s.Canvas())->SendCode(viewer_event_invalidate);
  };
  const auto recolourPages = [](Shown& s) {
    s.host.viewer->GetConfig()->SetPageColor(ColorRecord{ColorTagRGBA8, {250, 240, 200, 255}, 0});
    s.host.viewer->GetConfig()->SetBackgroundColor(ColorRecord{ColorTagRGBA8, {10, 80, 10, 255}, 0});
  };
  const auto invalidateOnly = [](Shown& s) {
    if (IPageCache* cache = s.Canvas()->GetPageCache()) cache->Remove(0);
    static_cast<CCanvas*>(s.Canvas())->SendCode(viewer_event_invalidate);
  };
  const std::pair<const char*, std::function<void(Shown&)>> changes[] = {
      {"a page's annotation", hideSquares},
      {"colours", recolourPages},
      {"an invalidation alone", invalidateOnly}};
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    Shown shown("live.pdf", 450, 500, 0.75, 0);
    shown.ScrollTo(0, 200);
    shown.host.DrawAll();
    change(shown);
    shown.MoveAndDraw({{0, 20}});
    EXPECT_EQ(shown.Moved(), 0u);
    // Against a second viewer that was never scrolled.
    Shown fresh("live.pdf", 450, 500, 0.75, 0);
    change(fresh);
    fresh.ScrollTo(0, 220);
    fresh.host.DrawAll();
    EXPECT_EQ(FirstDifference(shown.host.Pixels(), fresh.host.Pixels(), 450), "");
    // The next move reuses the new picture.
    shown.MoveAndDraw({{0, 20}});
    EXPECT_EQ(shown.Moved(), 1u);
    ExpectAWholeRedrawGivesTheSame(shown);
  }
}

}  // namespace
}  // namespace TQ::Viewer
