// The control's keys, page stepping, scroll bars and focus on the headless host: a table of key ×
// view mode × display DPI against the scroll position or page the engine canvas ends at, keys
// without a document, the scroll bars, page stepping and a flood of key repeats.

#include <gtest/gtest.h>

#include <string>

#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/viewer_control/system_clipboard.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/window.h"
#include "tests/common/cpu_time.h"
#include "tests/viewer/vhost/fake_viewable.h"
#include "tests/winrt/support/ui_host.h"

namespace TQ::UWP::Testing {
namespace {

namespace Xaml = Platform::Xaml;

// Windows virtual-key codes. 107 and 109 are plus and minus on the numeric keypad, not on the main
// key row.
constexpr int32_t kBack = 8, kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
constexpr int32_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kAdd = 107, kSubtract = 109;

// Show builds a whole new host, control and document, and TearDown takes them apart. Tests that
// loop over DPIs or modes call both themselves, so TearDown also runs a second time, from gtest,
// when everything is already gone; its null checks and resets have to allow for that.
class ControlKeys : public ::testing::Test {
 protected:
  // Ten pages of 300 × 200 points at zoom 2 in a control of 400 × 300 DIPs: larger than the view
  // both ways at either DPI.
  void Show(float dpi, uint32_t viewMode = 1, bool withDocument = true) {
    ui = std::make_unique<CUiHost>(dpi);
    control = ui->Activate();
    Engine()->GetConfig()->SetViewMode(viewMode);
    // Without a document, the canvas calls below still run; the test for keys without a document
    // relies on this.
    if (withDocument) {
      fake = ISmartPtr<TQ::Viewer::Testing::CFakeViewable>::Adopt(
          new TQ::Viewer::Testing::CFakeViewable(std::vector<std::pair<double, double>>(10, {300, 200}), 1));
      document = Viewer::ViewableDocument::Wrap(fake.Get());
      control->SetDocument(document.Get());
    }
    ui->Layout(400, 300);
    ui->Pump();
    Canvas()->SetFitMode(0);
    Canvas()->SetZoom(2);
    ui->Pump();
  }
  // The order matters: the control lets go of the document while it is still alive, the raw
  // control pointer is cleared before the host that supplied it is destroyed, and the live-object
  // count is read last, when every reference held here has been dropped. A test that keeps a
  // reference past this point fails on the count.
  void TearDown() override {
    SetCtrl(false);
    if (control) control->SetDocument(nullptr);
    document.Reset();
    control = nullptr;
    ui.reset();
    fake.Reset();
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
  }
  TQ::Viewer::IViewer* Engine() { return control->GetEngineViewer(); }
  TQ::Viewer::IViewerCanvasEx* Canvas() { return Engine()->GetCanvas(); }
  void SetCtrl(bool down) {
    // The current window is looked up on each call, and without one this does nothing, which
    // covers a TearDown that runs after the host is gone.
    if (Platform::CRuntimePtr<Xaml::CWindow> window = Xaml::CWindow::Current())
      window->GetCoreWindow()->SetKeyState(17, down ? Platform::KeyStateDown : Platform::KeyStateNone);
  }
  // The event arguments carry only the key, so Ctrl has to be set on the core window before the
  // event is raised. It is released again at once, so that no later press inherits it.
  void Press(int32_t key, bool ctrl = false) {
    SetCtrl(ctrl);
    Platform::CRuntimePtr<Xaml::CKeyRoutedEventArgs> args =
        Platform::NewRtObject<Xaml::CKeyRoutedEventArgs>(key);
    control->RaiseKeyDown(args.Get());
    SetCtrl(false);
    ui->Pump();
  }

  std::unique_ptr<CUiHost> ui;
  // Not owned: it comes from the host's Activate and must not be used after ui is reset.
  PDFOrvaneControl* control = nullptr;
  ISmartPtr<TQ::Viewer::Testing::CFakeViewable> fake;
  Platform::CRuntimePtr<Viewer::ViewableDocument> document;
};

TEST_F(ControlKeys, ScrollModeKeysMoveByTheViewOrTheStepAndClamp) {
  // The expected positions are functions because the view and layout sizes are known only once the
  // control is shown at a given DPI. The lambdas capture nothing, so they convert to plain
  // function pointers.
  struct Case {
    int32_t key;
    bool ctrl;
    int64_t startX, startY;
    // From the view's pixel size (W, H) and the layout's (LW, LH).
    int64_t (*x)(int64_t W, int64_t LW);
    int64_t (*y)(int64_t H, int64_t LH);
  };
  using X = int64_t (*)(int64_t, int64_t);
  // An arrow key moves 20 pixels at either DPI: Down from 10 gives 30, and Up from 10 stops at 0
  // instead of reaching -10. Page Up from 100 also stops at 0, since the view is at least 300
  // high. The last row, kEnd + 30 = 65, is a key that must move nothing.
  const Case cases[] = {
      {kPageDown, false, 0, 100, [](int64_t, int64_t) -> int64_t { return 0; },
       [](int64_t H, int64_t) -> int64_t { return 100 + H; }},
      {kPageUp, false, 0, 1000, X([](int64_t, int64_t) -> int64_t { return 0; }),
       [](int64_t H, int64_t) -> int64_t { return 1000 - H; }},
      {kPageUp, false, 0, 100, X([](int64_t, int64_t) -> int64_t { return 0; }),
       [](int64_t, int64_t) -> int64_t { return 0; }},
      {kDown, false, 5, 10, [](int64_t, int64_t) -> int64_t { return 5; },
       [](int64_t, int64_t) -> int64_t { return 30; }},
      {kUp, false, 5, 10, [](int64_t, int64_t) -> int64_t { return 5; },
       [](int64_t, int64_t) -> int64_t { return 0; }},
      {kUp, false, 5, 0, [](int64_t, int64_t) -> int64_t { return 5; },
       [](int64_t, int64_t) -> int64_t { return 0; }},
      {kRight, false, 5, 10, [](int64_t, int64_t) -> int64_t { return 25; },
       [](int64_t, int64_t) -> int64_t { return 10; }},
      {kLeft, false, 5, 10, [](int64_t, int64_t) -> int64_t { return 0; },
       [](int64_t, int64_t) -> int64_t { return 10; }},
      {kEnd, false, 5, 10, [](int64_t, int64_t) -> int64_t { return 5; },
       [](int64_t H, int64_t LH) -> int64_t { return LH - H; }},
      {kHome, false, 5, 700, [](int64_t, int64_t) -> int64_t { return 5; },
       [](int64_t, int64_t) -> int64_t { return 0; }},
      {kRight, false, 1 << 20, 0, [](int64_t W, int64_t LW) -> int64_t { return LW - W; },
       [](int64_t, int64_t) -> int64_t { return 0; }},
      {kEnd + 30, false, 5, 10, [](int64_t, int64_t) -> int64_t { return 5; },
       [](int64_t, int64_t) -> int64_t { return 10; }},
  };
  for (const float dpi : {96.0f, 144.0f}) {
    Show(dpi);
    // The view in pixels: 400 × 300 DIPs at the display's DPI.
    const int64_t W = dpi == 96.0f ? 400 : 600, H = dpi == 96.0f ? 300 : 450;
    ASSERT_EQ(Engine()->GetViewHeight(), uint32_t(H));
    const int64_t LW = Canvas()->GetContentWidth(), LH = Canvas()->GetContentHeight();
    ASSERT_GT(LW, W);
    // Keeps the largest starting offset, 1000, below the maximum scroll LH - H. Otherwise the
    // start itself would be clamped and the expected 1000 - H would be wrong.
    ASSERT_GT(LH, 1000 + H);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << dpi << " dpi, key " << c.key << " from " << c.startX << ", " << c.startY);
      // Cuts the 1 << 20 start down to the right edge, LW - W, where a further Right must leave
      // it. Both axes are set for every case, so nothing carries over from the case before.
      Canvas()->SetScrollX(uint32_t(std::min<int64_t>(c.startX, LW - W)));
      Canvas()->SetScrollY(uint32_t(c.startY));
      ui->Pump();
      Press(c.key, c.ctrl);
      EXPECT_EQ(int64_t(Canvas()->GetScrollX()), c.x(W, LW));
      EXPECT_EQ(int64_t(Canvas()->GetScrollY()), c.y(H, LH));
    }
    TearDown();
  }
}

TEST_F(ControlKeys, PagingKeysGoByPagesInPageModeAndWithCtrl) {
  struct Case {
    uint32_t mode;
    int32_t key;
    bool ctrl;
    int32_t from, to;
  };
  // Pages count from 0, so 9 is the last of the ten: Page Down there and Page Up on page 0 stay
  // put. Mode 1 needs Ctrl to go by pages; without it the same keys scroll by the view, as the
  // test above checks.
  const Case cases[] = {
      {3, kPageDown, false, 3, 4}, {3, kPageDown, false, 9, 9}, {3, kPageUp, false, 3, 2},
      {3, kPageUp, false, 1, 0},   {4, kPageDown, false, 8, 9}, {1, kPageDown, true, 3, 4},
      {1, kPageDown, true, 9, 9},  {1, kPageUp, true, 0, 0},    {1, kPageUp, true, 5, 4},
  };
  for (const float dpi : {96.0f, 144.0f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << dpi << " dpi, mode " << c.mode << ", key " << c.key << " ctrl "
                                      << c.ctrl << " from page " << c.from);
      Show(dpi, c.mode);
      Canvas()->ScrollToPagePoint(c.from, tq_point{0, 0});
      ui->Pump();
      // Without this, a start that landed on page 8 by mistake would still step to 9 and pass the
      // case meant to check the last page.
      ASSERT_EQ(Canvas()->GetCurrentPage(), c.from);
      Press(c.key, c.ctrl);
      EXPECT_EQ(Canvas()->GetCurrentPage(), c.to);
      TearDown();
    }
  }
}

TEST_F(ControlKeys, BackStepsTheHistory) {
  Show(96);
  Press(kPageDown, true);
  Press(kPageDown, true);
  ASSERT_EQ(Canvas()->GetCurrentPage(), 2);
  // Two steps lead from page 0 to 2, and Back undoes just the last one, ending on 1 and not on 0.
  Press(kBack);
  EXPECT_EQ(Canvas()->GetCurrentPage(), 1);
}

TEST_F(ControlKeys, WithoutADocumentKeysChangeNothing) {
  for (const uint32_t mode : {1u, 3u}) {
    Show(96, mode, false);
    for (const int32_t key : {kPageDown, kPageUp, kEnd, kDown, kRight})
      for (const bool ctrl : {false, true}) Press(key, ctrl);
    EXPECT_EQ(Canvas()->GetScrollX(), 0u);
    EXPECT_EQ(Canvas()->GetScrollY(), 0u);
    EXPECT_FALSE(control->GetClipboardObject()->Copy());
    TearDown();
  }
}

TEST_F(ControlKeys, CtrlPlusAndMinusStepTheZoom) {
  Show(96);
  const double before = Canvas()->GetZoom();
  Press(kAdd, true);
  EXPECT_GT(Canvas()->GetZoom(), before);
  Press(kSubtract, true);
  EXPECT_DOUBLE_EQ(Canvas()->GetZoom(), before);
  // Without Ctrl the same key must leave the zoom alone.
  Press(kAdd);
  EXPECT_DOUBLE_EQ(Canvas()->GetZoom(), before);
}

TEST_F(ControlKeys, StepPageScrollsByTheViewThenPagesInPageMode) {
  for (const float dpi : {96.0f, 144.0f}) {
    const int64_t H = dpi == 96.0f ? 300 : 450;
    Show(dpi);
    Canvas()->SetScrollY(50);
    // The argument is true for going back. At 96 dpi the offsets run 50, 350, 50, and then 0,
    // where the second step back is clamped.
    control->StepPage(false);
    EXPECT_EQ(int64_t(Canvas()->GetScrollY()), 50 + H);
    control->StepPage(true);
    control->StepPage(true);
    EXPECT_EQ(Canvas()->GetScrollY(), 0u);
    TearDown();
    // One page a line: at the top of a page going back pages; in the middle it scrolls.
    Show(dpi, 3);
    Canvas()->ScrollToPagePoint(4, tq_point{0, 0});
    ui->Pump();
    control->StepPage(true);
    EXPECT_EQ(Canvas()->GetCurrentPage(), 3);
    // Page 3 now shows from its top, so a step forward has to move within it; a jump straight to
    // page 4 would fail the page check below.
    control->StepPage(false);
    EXPECT_NE(Canvas()->GetScrollY(), 0u) << "the line is taller than the view: forward scrolls first";
    EXPECT_EQ(Canvas()->GetCurrentPage(), 3);
    TearDown();
  }
}

TEST_F(ControlKeys, ScrollBarsSetTheCanvasOnlyWhenEnabled) {
  Show(96);
  Xaml::CScrollBar* bar = control->GetPage().verticalScrollBar.Get();
  ASSERT_TRUE(bar);
  bar->SetIsEnabled(true);
  bar->SetValue(240);
  // The handler is called directly with null event arguments, so the bar itself has to supply the
  // value. Once the bar is disabled, its 10 is ignored and the canvas stays at 240.
  control->OnVerticalScrollBarValueChanged(bar, nullptr);
  EXPECT_EQ(Canvas()->GetScrollY(), 240u);
  bar->SetIsEnabled(false);
  bar->SetValue(10);
  control->OnVerticalScrollBarValueChanged(bar, nullptr);
  EXPECT_EQ(Canvas()->GetScrollY(), 240u);
}

TEST_F(ControlKeys, TenThousandKeyRepeatsStayQuickAndInRange) {
  Show(96);
  // This test raises the keys itself instead of using Press, so it clears Ctrl here: with Ctrl
  // down, Page Down would go by pages. It also pumps just once, after all the repeats, as when
  // keys arrive faster than the thread handles its queue.
  SetCtrl(false);
  const double seconds = ::TQ::Testing::CpuSeconds([&] {
    for (int i = 0; i < 10000; ++i) {
      Platform::CRuntimePtr<Xaml::CKeyRoutedEventArgs> args =
          Platform::NewRtObject<Xaml::CKeyRoutedEventArgs>(i % 2 ? kDown : kPageDown);
      control->RaiseKeyDown(args.Get());
    }
    ui->Pump();
  });
  EXPECT_LT(seconds, ::TQ::Testing::CpuLimit(2));
  // 5000 presses of 300 pixels and 5000 of 20 ask for 1,600,000 pixels in all, far past the end,
  // so the position must rest exactly at content height minus the 300-pixel view.
  EXPECT_EQ(int64_t(Canvas()->GetScrollY()), int64_t(Canvas()->GetContentHeight()) - 300);
}

}  // namespace
}  // namespace TQ::UWP::Testing
