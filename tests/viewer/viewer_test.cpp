/*
 * Drives a CViewer through a CViewerHost, which supplies the view size, the input and a recording
 * event sink, over fake pages whose colours are known by index. A test attaches a document,
 * changes settings or sends input, then reads back events, error codes, pixels or the number of
 * page draws. The drawing fixture pins the layout down so that pixel positions can be worked out
 * by hand. The clock fixture puts timers on virtual time, so that delayed work runs when the test
 * moves the clock.
 */
#include "engine/viewer/viewer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/geometry/tq_quad.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/cache_data.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/dispatcher.h"
#include "engine/os/virtual_clock.h"
#include "engine/viewer/tools/tool.h"
#include "tests/common/engine_error.h"
#include "tests/viewer/vhost/fake_viewable.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CFakeViewable;
using Testing::CViewerHost;
using Testing::FakePageColor;
using Testing::Pixel;
using Testing::ToPixel;
using TQ::Testing::ErrorOf;

// The three sizes differ so that layout mistakes show up: the widest page is the second one, and
// the others are centred against it. The arithmetic in the drawing tests depends on these numbers.
ISmartPtr<CFakeViewable> ThreePages(uint32_t blocks = 4) {
  return MakeRef<CFakeViewable>(std::vector<std::pair<double, double>>{{100, 200}, {120, 150}, {80, 100}},
                                blocks);
}

TEST(ViewerKeys, SchemesTranslateCodes) {
  struct Case {
    uint32_t scheme, key, expected;
  };
  // Schemes 0 and 2 pass a code on unless it is one they turn into 0, such as 0x07 or 0x88.
  // Schemes 3 and 4 look the code up, so 0x01 becomes 0x03 under scheme 3. The pairs 0x79/0x7A and
  // 0x51/0x52 sit on either side of the last mapped code: the first of each is translated, the
  // second gives 0.
  const Case cases[] = {{0, 0x41, 0x41},
                        {0, 0x07, 0},
                        {0, 0x3A, 0},
                        {0, 0xA6, 0},
                        {2, 0x88, 0},
                        {2, 0x0D, 0x0D},
                        {1, 0x07, 0x07},
                        {9, 0xFF, 0xFF},
                        {3, 0x00, 0x00},
                        {3, 0x01, 0x03},
                        {3, 0x12, 0x20},
                        {3, 0x79, 0xA5},
                        {3, 0x7A, 0},
                        {4, 0x09, 0x20},
                        {4, 0x51, 0x6E},
                        {4, 0x52, 0},
                        // Codes past one byte: kept where codes are kept, nothing where a table maps them.
                        {0, 256, 256},
                        {0, 0xFFFFFFFF, 0xFFFFFFFF},
                        {2, 0x1FF, 0x1FF},
                        {1, 256, 256},
                        {3, 256, 0},
                        {4, 0xFFFFFFFF, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scheme << " " << c.key);
    EXPECT_EQ(CViewer::TranslateKey(c.scheme, c.key), c.expected);
  }
}

TEST(ViewerKeys, KeysReachTheAppFirst) {
  CViewerHost host(200, 200);
  ISmartPtr<CFakeViewable> doc = ThreePages();
  host.viewer->AttachDocument(doc.Get());
  // Codes past one byte must reach the sink just like ordinary ones. Key returns false as long as
  // no handler marks the event handled.
  for (uint32_t key : {0x41u, 256u, 0xFFFFFFFFu}) {
    host.sink.events.clear();
    EXPECT_FALSE(host.Key(key));
    EXPECT_EQ(host.sink.Count(viewer_event_keyboard), 1u);
  }
  host.sink.onEvent = [](IViewerEvent* e) {
    if (e->GetType() == viewer_event_keyboard) e->SetHandled(true);
  };
  EXPECT_TRUE(host.Key(0x41));
}

class ViewerTools : public ::testing::Test {
 protected:
  // Copies mode, state and page while the event is being sent, because the tool state may have
  // moved on by the time the test compares.
  void SetUp() override {
    host.sink.onEvent = [this](IViewerEvent* e) {
      if (auto* tool = dynamic_cast<IViewerEvent_ToolActivity*>(e)) {
        IToolState* s = tool->GetToolState();
        states.push_back({s->GetToolMode(), s->GetState(), s->GetPage()});
      }
    };
  }
  struct State {
    uint32_t mode, state;
    int32_t page;
    // EXPECT_EQ on the vectors below needs element equality; the defaulted operator compares the
    // three members in turn.
    bool operator==(const State&) const = default;
  };
  CViewerHost host{200, 200};
  std::vector<State> states;
};

TEST_F(ViewerTools, ModesWithoutToolReportTheirState) {
  host.viewer->SetToolMode(0);
  EXPECT_TRUE(states.empty());
  // Only a real change is reported: the second call with mode 1 is silent, as was setting 0 on a
  // fresh viewer, so four calls leave two records.
  host.viewer->SetToolMode(1);
  host.viewer->SetToolMode(1);
  host.viewer->SetToolMode(0);
  EXPECT_EQ(states, (std::vector<State>{{1, 1, -1}, {0, 1, -1}}));
}

TEST_F(ViewerTools, UnknownAndLaterModesAreRefused) {
  // Starting from mode 1 rather than the initial 0 shows that a refused call keeps the old mode
  // instead of falling back to no tool.
  host.viewer->SetToolMode(1);
  struct Case {
    uint32_t mode;
    EngineErrorCode error;
  };
  const Case cases[] = {{10, ErrorInvalidParam},   {12, ErrorInvalidParam},  {63, ErrorInvalidParam},
                        {69, ErrorInvalidParam},   {3, ErrorNotImplemented}, {6, ErrorNotImplemented},
                        {7, ErrorNotImplemented}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(ErrorOf([&] { host.viewer->SetToolMode(c.mode); }), c.error);
    EXPECT_EQ(host.viewer->GetToolMode(), 1u);
  }
}

TEST_F(ViewerTools, ThumbnailViewAllowsOnlyNoTool) {
  // View mode 2 is the thumbnail view. It refuses mode 1 with ErrorInvalidUse, while mode 0 still
  // goes through.
  host.viewer->GetConfig()->SetViewMode(2);
  EXPECT_EQ(ErrorOf([&] { host.viewer->SetToolMode(1); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { host.viewer->SetToolMode(0); }), 0);
}

TEST(Viewer, HostSinkLocksTheSink) {
  CViewerHost host(100, 100);
  Testing::CRecordingSink other;
  EXPECT_EQ(ErrorOf([&] { host.viewer->SetEventSink(&other); }), ErrorInvalidUse);
  // A second argument of 0 lifts the lock, after which SetEventSink is accepted and events go to
  // the new sink.
  host.viewer->SetHostSink(&host.sink, 0);
  host.viewer->SetEventSink(&other);
  host.viewer->Refresh(false, false);
  EXPECT_EQ(other.Count(viewer_event_invalidate), 1u);
  // Puts the host's sink back under its lock. `other` is declared after `host` and so is destroyed
  // first; the viewer must not still point at it when it goes.
  host.viewer->SetHostSink(&host.sink, 1);
}

TEST(Viewer, AttachAndDetachAreReported) {
  CViewerHost host(300, 300);
  ISmartPtr<CFakeViewable> doc = ThreePages();
  // Detaching with nothing attached is a quiet no-op, so neither event may appear.
  host.viewer->AttachDocument(nullptr);
  EXPECT_EQ(host.sink.Count(viewer_event_doc_attach) + host.sink.Count(viewer_event_doc_detach), 0u);
  host.viewer->AttachDocument(doc.Get());
  EXPECT_EQ(host.sink.Count(viewer_event_doc_attach), 1u);
  EXPECT_EQ(doc->GetObserver(), host.viewer->GetObserver());
  EXPECT_EQ(host.viewer->GetPageCount(), 3u);
  // The same document again lays out without attaching anew.
  host.sink.events.clear();
  host.viewer->AttachDocument(doc.Get());
  EXPECT_EQ(host.sink.Count(viewer_event_doc_attach) + host.sink.Count(viewer_event_doc_detach), 0u);
  EXPECT_EQ(host.sink.Count(viewer_event_layout), 1u);
  host.viewer->AttachDocument(nullptr);
  EXPECT_EQ(host.sink.Count(viewer_event_doc_detach), 1u);
  EXPECT_EQ(doc->GetObserver(), nullptr);
  EXPECT_EQ(host.viewer->GetPageCount(), 0u);
}

TEST(Viewer, ADocumentShownElsewhereIsRefusedAndTheFirstViewerKeepsIt) {
  CViewerHost first(300, 300), second(300, 300);
  ISmartPtr<CFakeViewable> doc = ThreePages(), other = ThreePages();
  first.viewer->AttachDocument(doc.Get());
  second.viewer->AttachDocument(other.Get());
  second.sink.events.clear();
  // A document has one observer, so the second viewer can't take `doc` while the first one holds
  // it. The refusal comes after the old document has been let go, so a caller that gets this error
  // is left with an empty viewer. SwitchDocument differs: its argument checks leave the current
  // document in place.
  EXPECT_EQ(ErrorOf([&] { second.viewer->AttachDocument(doc.Get()); }), ErrorInvalidParam);
  // The failing attach keeps nothing: the old document went with its detach event.
  EXPECT_EQ(second.sink.Count(viewer_event_doc_detach), 1u);
  EXPECT_EQ(second.sink.Count(viewer_event_doc_attach), 0u);
  EXPECT_EQ(second.viewer->GetDocument().Get(), nullptr);
  EXPECT_EQ(second.viewer->GetPageCount(), 0u);
  EXPECT_EQ(other->GetObserver(), nullptr);
  EXPECT_EQ(doc->GetObserver(), first.viewer->GetObserver());
  first.DrawAll();
  EXPECT_EQ(first.At(150, 150), ToPixel(FakePageColor(0)));
}

TEST(Viewer, HandlersCannotReplaceTheDocumentDuringASend) {
  CViewerHost host(300, 300);
  ISmartPtr<CFakeViewable> doc = ThreePages(), other = ThreePages();
  host.viewer->AttachDocument(doc.Get());
  std::vector<EngineErrorCode> errors;
  // The errors are caught inside the handler, so that nothing is thrown through the viewer's send
  // and all three attempts run within the same mouse event. Passing null is refused as well, since
  // a detach would also take the document away in the middle of the send.
  host.sink.onEvent = [&](IViewerEvent* e) {
    if (e->GetType() != viewer_event_mouse) return;
    errors.push_back(ErrorOf([&] { host.viewer->AttachDocument(other.Get()); }));
    errors.push_back(ErrorOf([&] { host.viewer->SwitchDocument(other.Get(), 0, false); }));
    errors.push_back(ErrorOf([&] { host.viewer->AttachDocument(nullptr); }));
  };
  host.Press(150, 150);
  EXPECT_EQ(errors, (std::vector<EngineErrorCode>{ErrorInvalidUse, ErrorInvalidUse, ErrorInvalidUse}));
  EXPECT_EQ(host.viewer->GetDocument().Get(), doc.Get());
  host.sink.onEvent = nullptr;
  // The same switch succeeds once no event is being sent, which shows that the refusals came from
  // the send and not from the arguments.
  host.viewer->SwitchDocument(other.Get(), 2, false);
  EXPECT_EQ(host.viewer->GetCanvas()->GetCurrentPage(), 2);
  EXPECT_EQ(doc->GetObserver(), nullptr);
}

TEST(Viewer, SwitchChecksItsArguments) {
  CViewerHost host(300, 300);
  ISmartPtr<CFakeViewable> doc = ThreePages(), other = ThreePages();
  host.viewer->AttachDocument(doc.Get());
  // Refused in turn are no document, the document already shown, and page 3 of a document whose
  // pages run from 0 to 2. The checks come before anything is detached, so the first document is
  // still there afterwards.
  EXPECT_EQ(ErrorOf([&] { host.viewer->SwitchDocument(nullptr, 0, false); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { host.viewer->SwitchDocument(doc.Get(), 1, false); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { host.viewer->SwitchDocument(other.Get(), 3, false); }), ErrorOutOfRange);
  EXPECT_EQ(host.viewer->GetDocument().Get(), doc.Get());
}

TEST(Viewer, RenderPageRefusesSizesItCannotMake) {
  CViewerHost host(300, 300);
  // With no document there is no page 0 either, so even the first index is out of range.
  EXPECT_EQ(ErrorOf([&] { host.viewer->RenderPage(0, 10, 10); }), ErrorOutOfRange);
  ISmartPtr<CFakeViewable> doc = ThreePages();
  host.viewer->AttachDocument(doc.Get());
  struct Case {
    uint32_t page, width, height;
    EngineErrorCode error;
  };
  // Each side may be at most 16384: 16385 fails and 16384 x 16384 passes. The 100000 x 100000 case
  // has 10,000,000,000 pixels, more than 32 bits can count, so a check on a 32-bit product could
  // be fooled by the wrapped value.
  const Case cases[] = {{3, 10, 10, ErrorOutOfRange},           {0, 0, 10, ErrorInvalidParam},
                        {0, 10, 0, ErrorInvalidParam},          {0, 16385, 10, ErrorInvalidParam},
                        {0, 100000, 100000, ErrorInvalidParam}, {0, 16384, 16384, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(ErrorOf([&] { host.viewer->RenderPage(c.page, c.width, c.height); }), c.error);
  }
}

TEST(Viewer, DrawWithoutTargetOrSizeDrawsNothing) {
  ISmartPtr<CViewer> viewer = ISmartPtr<CViewer>::Adopt(new CViewer());
  // The viewer has no size yet, so Draw reports no further work and must not create a target of
  // its own.
  EXPECT_FALSE(viewer->Draw(nullptr, true, nullptr));
  EXPECT_EQ(viewer->GetOwnTargetCache(), nullptr);
}

// Page 0 lies at (20, 10) on a 140 × 478 surface, centred in a 400 × 600 view.
class ViewerDrawing : public ::testing::Test {
 protected:
  // At zoom 0.75 one page unit is one pixel, as 96 / 72 * 0.75 = 1. The surface is then 120 + 2 *
  // 10 = 140 wide and 200 + 150 + 100 + 2 * 4 + 2 * 10 = 478 high. Page 0 starts at x = 10 + (120
  // - 100) / 2 = 20. Changing a margin, the gap or the zoom moves every sampled pixel in the tests
  // built on this fixture.
  void SetUp() override {
    IViewerConfig* settings = host.viewer->GetConfig();
    settings->SetMarginV(10);
    settings->SetMarginH(10);
    settings->SetPageGap(4);
    host.viewer->AttachDocument(doc.Get());
    host.viewer->GetCanvas()->SetZoom(0.75);
  }
  CViewerHost host{400, 600};
  ISmartPtr<CFakeViewable> doc = ThreePages();
};

TEST_F(ViewerDrawing, PagesBackgroundAndFramesLandWhereTheCanvasPutsThem) {
  host.DrawAll();
  const tq_point origin = host.viewer->GetCanvas()->GetViewOrigin();
  // The surface is centred: (400 - 140) / 2 = 130 and (600 - 478) / 2 = 61. The samples below add
  // these to surface positions. Page 1 covers y from 214 to 364 and page 2 from 368 to 468, so 290
  // and 420 fall well inside them.
  ASSERT_DOUBLE_EQ(origin.x, 130);
  ASSERT_DOUBLE_EQ(origin.y, 61);
  IViewerConfig* settings = host.viewer->GetConfig();
  EXPECT_EQ(host.At(5, 5), ToPixel(settings->GetBackgroundColor()));
  EXPECT_EQ(host.At(130 + 70, 61 + 110), ToPixel(FakePageColor(0)));
  EXPECT_EQ(host.At(130 + 70, 61 + 290), ToPixel(FakePageColor(1)));
  EXPECT_EQ(host.At(130 + 70, 61 + 420), ToPixel(FakePageColor(2)));
  // The 2 px frame just outside page 0's left edge.
  EXPECT_EQ(host.At(130 + 19, 61 + 110), ToPixel(settings->GetFrameColor()));
  // Page 2 carries three marks along its top.
  EXPECT_EQ(host.At(130 + 30 + 4 + 16 + 2, 61 + 368 + 6), (Pixel{0, 0, 0}));
}

TEST_F(ViewerDrawing, StepOptionSpreadsTheWorkButNotThePixels) {
  IViewerConfig* settings = host.viewer->GetConfig();
  settings->SetRenderOptionA(0);
  EXPECT_EQ(host.DrawAll(), 1);
  const std::vector<uint8_t> whole = host.Pixels();
  // A pass that took one step now takes more than three. The bytes must still match, since a page
  // drawn in pieces may not show where the pieces meet.
  settings->SetRenderOptionA(16);
  host.viewer->Refresh(false, false);
  EXPECT_GT(host.DrawAll(), 3);
  EXPECT_EQ(host.Pixels(), whole);
  settings->SetPageLayer(false);
  host.DrawAll();
  EXPECT_EQ(host.Pixels(), whole);
}

TEST_F(ViewerDrawing, AnInvalidateRestartsThePass) {
  EXPECT_TRUE(host.viewer->Draw(host.target.Get(), true, nullptr));
  host.viewer->Refresh(false, false);
  // The pass is gone: the next continuation has nothing to draw but keeps asking.
  host.viewer->Draw(host.target.Get(), false, nullptr);
  host.DrawAll();
  EXPECT_EQ(host.At(130 + 70, 61 + 110), ToPixel(FakePageColor(0)));
}

TEST_F(ViewerDrawing, WithoutTargetTheViewerDrawsIntoItsOwn) {
  // The first call passes true to start a pass, the following ones pass false to continue it, and
  // the loop ends when Draw returns false.
  for (bool more = host.viewer->Draw(nullptr, true, nullptr); more;)
    more = host.viewer->Draw(nullptr, false, nullptr);
  ICacheData* own = host.viewer->GetOwnTargetCache();
  ASSERT_NE(own, nullptr);
  uint32_t w = 0, h = 0;
  const uint8_t* bgra = own->LockPixels(w, h);
  ASSERT_NE(bgra, nullptr);
  EXPECT_EQ(w, 400u);
  // Rows follow each other without padding, four bytes to a pixel: (171 * 400 + 200) * 4 = 274400.
  // The 64-bit factor keeps the product from being worked out in 32 bits. Bytes lie in the order
  // blue, green, red, so they are turned round for Pixel.
  const uint8_t* p = bgra + (uint64_t{61 + 110} * w + 130 + 70) * 4;
  EXPECT_EQ((Pixel{p[2], p[1], p[0]}), ToPixel(FakePageColor(0)));
  own->UnlockPixels();
}

TEST_F(ViewerDrawing, APressOnAPageMakesItCurrent) {
  host.sink.events.clear();
  // The press makes page 2 current yet returns false, because no handler claimed it. The mouse
  // event comes first in the list, so the app hears of the press before the viewer acts on it.
  EXPECT_FALSE(host.Press(130 + 70, 61 + 420));
  EXPECT_EQ(host.viewer->GetCanvas()->GetCurrentPage(), 2);
  EXPECT_EQ(host.sink.Codes().front(), uint32_t{viewer_event_mouse});
  host.sink.onEvent = [](IViewerEvent* e) {
    if (e->GetType() == viewer_event_mouse) e->SetHandled(true);
  };
  EXPECT_TRUE(host.Press(130 + 70, 61 + 110));
  // Only the app saw the handled press.
  EXPECT_EQ(host.viewer->GetCanvas()->GetCurrentPage(), 2);
  EXPECT_TRUE(host.viewer->OnPointer(0, 0, PointerReportOnly));
}

TEST(Viewer, DestroyingTheViewerLetsTheDocumentGo) {
  ISmartPtr<CFakeViewable> doc = ThreePages();
  {
    CViewerHost host(200, 200);
    host.viewer->AttachDocument(doc.Get());
    host.DrawAll();
  }
  EXPECT_EQ(doc->GetObserver(), nullptr);
  // A count of 2 is the test's own reference plus the one just taken, so the viewer has kept none.
  EXPECT_EQ(doc->AddRef(), 2);
  doc->Release();
}

TEST(ViewerHistory, SwitchWithHistoryLeadsBackAndSnapshotsRestoreTheView) {
  CViewerHost host(300, 200);
  ISmartPtr<CFakeViewable> first = ThreePages(), second = ThreePages();
  host.viewer->AttachDocument(first.Get());
  IViewerCanvasEx* canvas = host.viewer->GetCanvas();
  canvas->SetZoom(2);
  canvas->SetRotation(90);
  canvas->SetScrollY(300);
  // Reads the position back rather than relying on 300, so the later comparisons hold whatever the
  // canvas made of the value.
  const uint32_t scrollY = canvas->GetScrollY();
  ISmartPtr<IViewerSnapshot> place = host.viewer->CreateSnapshot();

  host.viewer->SwitchDocument(second.Get(), 1, true);
  EXPECT_EQ(host.viewer->GetDocument().Get(), second.Get());
  EXPECT_EQ(canvas->GetCurrentPage(), 1);
  // With false as the second argument the step is only asked about; the next call carries it out.
  // The first argument chooses the direction, true for back.
  ASSERT_TRUE(canvas->HistoryStep(true, false));
  ASSERT_TRUE(canvas->HistoryStep(true, true));
  EXPECT_EQ(host.viewer->GetDocument().Get(), first.Get());
  EXPECT_DOUBLE_EQ(canvas->GetZoom(), 2);
  EXPECT_EQ(canvas->GetRotation(), 90u);
  EXPECT_EQ(canvas->GetScrollY(), scrollY);
  // Forward again leads to the second document.
  ASSERT_TRUE(canvas->HistoryStep(false, true));
  EXPECT_EQ(host.viewer->GetDocument().Get(), second.Get());

  // The snapshot brings back its document as well as the view, although the second document is
  // attached at this point.
  host.viewer->RestoreSnapshot(place.Get());
  EXPECT_EQ(host.viewer->GetDocument().Get(), first.Get());
  EXPECT_DOUBLE_EQ(canvas->GetZoom(), 2);
  EXPECT_EQ(canvas->GetScrollY(), scrollY);

  CViewerHost other(300, 200);
  // A snapshot can be restored only in the viewer that made it; another one refuses it even
  // without a document of its own.
  EXPECT_EQ(ErrorOf([&] { other.viewer->RestoreSnapshot(place.Get()); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { other.viewer->RestoreSnapshot(nullptr); }), ErrorInvalidParam);
}

TEST(ViewerHistory, DetachLetsBothDocumentsOfASwitchGo) {
  ISmartPtr<CFakeViewable> first = ThreePages(), second = ThreePages();
  CViewerHost host(300, 200);
  host.viewer->AttachDocument(first.Get());
  host.viewer->SwitchDocument(second.Get(), 0, true);
  // The history has to keep `first` alive so that a step back can attach it again. Detaching must
  // empty that history, or the counts below would be higher.
  host.viewer->AttachDocument(nullptr);
  // Only the test's own references remain.
  EXPECT_EQ(first->AddRef(), 2);
  first->Release();
  EXPECT_EQ(second->AddRef(), 2);
  second->Release();
}

TEST_F(ViewerDrawing, CachedPagesGiveTheSamePixelsWithoutRendering) {
  host.DrawAll();
  const std::vector<uint8_t> uncached = host.Pixels();
  IViewerConfig* settings = host.viewer->GetConfig();
  settings->SetCacheSize(256);
  settings->NotifyChanged();
  host.DrawAll();
  EXPECT_EQ(host.Pixels(), uncached);
  // drawStarts counts the page draws begun. If it stands still over a full redraw, the pixels came
  // from the cache.
  const int starts = doc->drawStarts;
  host.viewer->Refresh(false, false);
  host.DrawAll();
  EXPECT_EQ(doc->drawStarts, starts);
  EXPECT_EQ(host.Pixels(), uncached);
  // A half turn renews the cache: the pages are drawn again, not taken upside down.
  host.viewer->GetCanvas()->SetRotation(180);
  host.DrawAll();
  EXPECT_EQ(doc->drawStarts, starts + 3);
}

TEST_F(ViewerDrawing, PagesTooLargeForTheCacheAreDrawnStraight) {
  IViewerConfig* settings = host.viewer->GetConfig();
  settings->SetCacheSize(1);
  settings->NotifyChanged();
  // At zoom 10 the smallest page, 80 x 100, becomes about 1067 x 1333 pixels, or 5.7 million bytes
  // at four bytes a pixel. A cache size of 1 allows 1 << 20 = 1048576 bytes, so not even that page
  // fits.
  host.viewer->GetCanvas()->SetZoom(10);
  host.DrawAll();
  const int starts = doc->drawStarts;
  host.viewer->Refresh(false, false);
  host.DrawAll();
  // Nothing could be kept: every visible page renders again.
  EXPECT_GT(doc->drawStarts, starts);
  EXPECT_EQ(host.viewer->GetCanvas()->GetPageCache()->GetLimit(), uint64_t{1} << 20);
}

// The viewer's timers tick on a virtual clock that the test moves on.
class ViewerClock : public ::testing::Test {
 protected:
  // Uses the thread's dispatcher if there is one and creates it otherwise. It is declared before
  // the clock, so it is there when the clock is built and is destroyed after it.
  ISmartPtr<OS::CDispatcher> dispatcher = OS::CDispatcher::GetForCurrentThread()
                                              ? OS::CDispatcher::GetForCurrentThread()
                                              : OS::CDispatcher::Create();
  OS::CVirtualClock clock;
  ISmartPtr<CFakeViewable> doc = ThreePages();
};

TEST_F(ViewerClock, AfterAZoomTheOldPagesStandInUntilTheDelayHasPassed) {
  CViewerHost host(400, 600);
  IViewerConfig* settings = host.viewer->GetConfig();
  settings->SetCacheSize(256);
  settings->SetCacheDelay(300);
  host.viewer->AttachDocument(doc.Get());
  host.DrawAll();
  const int rendered = doc->drawStarts;
  ASSERT_GT(rendered, 0);
  host.viewer->GetCanvas()->ZoomAt(1.25, 200, 300);
  host.DrawAll();
  // The first frame is the old zoom's pages, scaled: nothing rendered, nothing blank.
  EXPECT_EQ(doc->drawStarts, rendered);
  const tq_point origin = host.viewer->GetCanvas()->GetViewOrigin();
  tq_rect r;
  host.viewer->GetCanvas()->GetPageRect(0, r);
  // Inside a block, away from the seams where the fake page's strips meet.
  EXPECT_EQ(host.At(uint32_t(origin.x + r.x + r.width / 2), uint32_t(origin.y + r.y + r.height * 3 / 8)),
            ToPixel(FakePageColor(0)));
  host.sink.events.clear();
  // Moving the clock by exactly the delay is enough to fire the timer. The timer only asks for a
  // redraw through an invalidate event; the pages are rendered in the DrawAll that follows.
  clock.Advance(300);
  EXPECT_GE(host.sink.Count(viewer_event_invalidate), 1u);
  host.DrawAll();
  EXPECT_GT(doc->drawStarts, rendered);
}

TEST_F(ViewerClock, TimersOfADestroyedViewerNeverTick) {
  {
    CViewerHost host(400, 600);
    IViewerConfig* settings = host.viewer->GetConfig();
    settings->SetCacheSize(256);
    settings->SetCacheDelay(300);
    host.viewer->AttachDocument(doc.Get());
    // Every round draws and then zooms, which starts a new delay. The viewer is destroyed right
    // after the last zoom, with that delay still running, and must take its timer along.
    for (double zoom : {1.25, 1.5, 2.0}) {
      host.DrawAll();
      host.viewer->GetCanvas()->ZoomAt(zoom, 10, 10);
    }
  }
  clock.Advance(1000);
  EXPECT_EQ(clock.GetTimerCount(), 0u);
  EXPECT_EQ(doc->GetObserver(), nullptr);
}

}  // namespace
}  // namespace TQ::Viewer

namespace TQ::Viewer {
namespace {

TEST_F(ViewerDrawing, InTheThumbnailViewATapSelectsThePage) {
  host.viewer->GetConfig()->SetViewMode(2);
  host.viewer->GetConfig()->NotifyChanged();
  CViewerThumbs* thumbs = static_cast<CCanvas*>(host.viewer->GetCanvas())->GetThumbs();
  ASSERT_NE(thumbs, nullptr);
  thumbs->SetSelectOnTap(true);
  host.sink.events.clear();
  // Unlike a press in the normal view, which returns false, a tap on a thumbnail is used up by the
  // viewer and returns true.
  EXPECT_TRUE(host.Press(130 + 70, 61 + 420));
  EXPECT_TRUE(thumbs->IsPageSelected(2));
  EXPECT_EQ(host.viewer->GetCanvas()->GetCurrentPage(), 2);
  EXPECT_GE(host.sink.Count(viewer_event_invalidate), 1u);
  // A selected page is framed in the selection's colour and width.
  const ColorRecord red = MakeRGB(255, 0, 0);
  thumbs->SetFrameColor(red);
  thumbs->SetFrameWidth(4);
  host.DrawAll();
  // Page 2 starts at x = 10 + (120 - 80) / 2 = 30, so this pixel lies two outside its left edge,
  // within the 4 px frame. Page 0 isn't selected and keeps the configured frame colour.
  EXPECT_EQ(host.At(130 + 30 - 2, 61 + 420), ToPixel(red));
  EXPECT_EQ(host.At(130 + 20 - 1, 61 + 110), ToPixel(host.viewer->GetConfig()->GetFrameColor()));
  // Showing a page starts with no selection.
  host.viewer->ShowPage(0, false);
  EXPECT_EQ(thumbs->GetSelectedCount(), 0u);
}

TEST_F(ViewerDrawing, MediaActivationChecksItsPage) {
  EXPECT_TRUE(host.viewer->ActivateMedia(nullptr, -1, nullptr));
  EXPECT_EQ(host.viewer->GetCanvas()->GetPageCount(), 3u);
}

}  // namespace
}  // namespace TQ::Viewer

namespace TQ::Viewer {
namespace {

TEST_F(ViewerDrawing, TheCurrentRegionIsHighlightedOverThePages) {
  host.DrawAll();
  const Pixel plain = host.At(130 + 70, 61 + 110);
  // A region over the middle of page 0, in its page space.
  ISmartPtr<Graphics::IRegion> region = RectToQuadList(tq_rect{20, 60, 60, 80}, nullptr);
  // The rectangle spans x 20 to 80 and y 60 to 140 on a 100 x 200 page. The sampled pixel is page
  // position (50, 100), its centre, so the result is the same whichever way y runs. The later
  // sample at y = 180 is outside in both directions.
  host.viewer->GetCanvas()->SetCurrentObject(region.Get(), 0);
  host.DrawAll();
  EXPECT_NE(host.At(130 + 70, 61 + 110), plain);
  // Outside the region the page is as before.
  EXPECT_EQ(host.At(130 + 70, 61 + 190), ToPixel(FakePageColor(0)));
  // A null region with page -1 takes the highlight away again.
  host.viewer->GetCanvas()->SetCurrentObject(nullptr, -1);
  host.DrawAll();
  EXPECT_EQ(host.At(130 + 70, 61 + 110), plain);
}

}  // namespace
}  // namespace TQ::Viewer
