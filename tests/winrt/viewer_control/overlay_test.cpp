// The control's overlay and its own events: shown on activity, hidden by the one-second idle
// timer once the buttons' timeout has passed (never while suspended), the argument classes of the
// control events and their cancellation by a handler, and a failing handler of an overlay button
// reported as unhandled while the control runs on. Driven on the virtual clock.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer/viewer_event_args.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/application.h"
#include "tests/viewer/vhost/fake_viewable.h"
#include "tests/winrt/support/ui_host.h"

namespace TQ::UWP::Testing {
namespace {

namespace Xaml = Platform::Xaml;

// How a handler cancels a cancelable control event.
// Cancels a cancelable event; others pass.
void CancelEvent(Viewer::IViewerEvent* args) {
  if (auto* cancelable = dynamic_cast<Viewer::IViewerCancelableEvent*>(args)) cancelable->Cancel();
}

class OverlayTest : public ::testing::Test {
 protected:
  // Three pages of 300 × 200 points, higher together than the 600 × 500 view.
  void Show() {
    control = host.Activate();
    fake = ISmartPtr<TQ::Viewer::Testing::CFakeViewable>::Adopt(
        new TQ::Viewer::Testing::CFakeViewable({{300, 200}, {300, 200}, {300, 200}}, 1));
    document = Viewer::ViewableDocument::Wrap(fake.Get());
    host.Layout(600, 500);
    control->SetDocument(document.Get());
    ASSERT_TRUE(host.PumpUntilPicture());
    host.Pump();
    ASSERT_TRUE(control->GetIndicatorsShown());
    host.ClearEvents();
  }
  // One timer tick `ms` after the last one (the idle timer runs every second from activation).
  void Tick() {
    host.Advance(1000);
    host.Pump();
  }
  TQ::Viewer::IViewerCanvasEx* Canvas() { return control->GetEngineViewer()->GetCanvas(); }
  bool ZoomButtonsVisible() {
    return control->GetPage().zoomButtonGroup->GetVisibility() == Xaml::Visibility::Visible;
  }

  void TearDown() override {
    if (control) control->SetDocument(nullptr);
    document.Reset();
    control = nullptr;
    ui.reset();
    fake.Reset();
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
  }

  std::unique_ptr<CUiHost> ui = std::make_unique<CUiHost>();
  CUiHost& host = *ui;
  PDFOrvaneControl* control = nullptr;
  ISmartPtr<TQ::Viewer::Testing::CFakeViewable> fake;
  Platform::CRuntimePtr<Viewer::ViewableDocument> document;
};

TEST_F(OverlayTest, ShownUntilTheTimeoutAndHiddenOnTheFirstTickPastIt) {
  // Activity at `offset` ms after a tick: with a 3 s timeout the overlay is still shown at
  // 2,999 ms and gone by the first tick at or past 3,000 ms, so at the latest by 4,000 ms.
  for (uint32_t offset : {0u, 1u, 500u, 999u}) {
    SCOPED_TRACE(offset);
    Show();
    control->SetButtonsTimeout(3);
    Tick();
    host.Advance(offset);
    host.Pump();
    control->UpdateScrollIndicators(true);
    EXPECT_EQ(host.Count(257), 0u) << "already shown: only the activity time moves";
    // Ticks come at 1000 - offset, 2000 - offset, ...: the first one at or past 3,000 ms hides.
    const uint32_t firstTick = 1000 - offset;
    const uint32_t expected = firstTick + (3000 - firstTick + 999) / 1000 * 1000;
    uint32_t hiddenAt = 0;
    for (uint32_t now = 1; now <= 4000 && !hiddenAt; ++now) {
      host.Advance(1);
      host.Pump();
      if (now == 2999) EXPECT_TRUE(ZoomButtonsVisible());
      if (!control->GetIndicatorsShown()) hiddenAt = now;
    }
    EXPECT_EQ(hiddenAt, expected);
    EXPECT_LE(hiddenAt, 4000u);
    EXPECT_EQ(host.Count(258), 1u);
    host.Advance(1000);  // the hide storyboards end
    host.Pump();
    EXPECT_FALSE(ZoomButtonsVisible());
    control->SetDocument(nullptr);
    host.Release();
    control = nullptr;
    document.Reset();
    host.ClearEvents();
  }
}

TEST_F(OverlayTest, ASuspendedControlHidesNothingAndResumedItHidesAgain) {
  Show();
  control->SetSuspended(true);
  EXPECT_TRUE(control->GetSuspended());
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_TRUE(control->GetIndicatorsShown());
  EXPECT_EQ(host.Count(258), 0u);
  control->SetSuspended(false);
  Tick();
  EXPECT_FALSE(control->GetIndicatorsShown());
  EXPECT_EQ(host.Count(258), 1u);
  // A second activity shows it again with one 257; a repeated one raises nothing more.
  control->UpdateScrollIndicators(true);
  control->UpdateScrollIndicators(true);
  EXPECT_EQ(host.Count(257), 1u);
}

TEST_F(OverlayTest, ButtonsTimeoutIsInSecondsAndRefusesZero) {
  Show();
  EXPECT_EQ(control->GetButtonsTimeout(), 3u);
  try {
    control->SetButtonsTimeout(0);
    ADD_FAILURE() << "a zero timeout was accepted";
  } catch (const Platform::CRuntimeException& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.GetResult()), 0x80074007u);
  }
  EXPECT_EQ(control->GetButtonsTimeout(), 3u);
  control->SetButtonsTimeout(5);
  EXPECT_EQ(control->GetButtonsTimeout(), 5u);
  Tick();
  control->UpdateScrollIndicators(true);
  for (int i = 0; i < 4; ++i) Tick();
  EXPECT_TRUE(control->GetIndicatorsShown());
  Tick();
  EXPECT_FALSE(control->GetIndicatorsShown());
}

TEST_F(OverlayTest, WithoutADocumentEveryActivityHidesAndRaises258) {
  control = host.Activate();
  host.Layout(600, 500);
  host.Pump();
  host.ClearEvents();
  control->UpdateScrollIndicators(true);
  EXPECT_FALSE(control->GetIndicatorsShown());
  EXPECT_EQ(host.Count(258), 1u);
  EXPECT_EQ(host.Count(257), 0u);
}

TEST_F(OverlayTest, ControlEventKindsAndTheirResults) {
  Show();
  struct Case {
    int32_t kind;
    bool delivered;
    bool result;
  };
  const Case cases[] = {{257, true, true},   {258, true, true},   {259, true, true},   {260, true, true},
                        {4353, true, true},  {4354, true, true},  {4355, true, true},  {4356, true, true},
                        {4357, true, true},  {4358, true, true},  {4359, true, true},  {4360, true, true},
                        {300, false, false}, {256, false, false}, {4361, false, false}};
  for (const Case& c : cases) {
    host.ClearEvents();
    EXPECT_EQ(control->RaiseControlEvent(c.kind), c.result) << c.kind;
    EXPECT_EQ(host.Count(c.kind), c.delivered ? 1u : 0u) << c.kind;
  }
  // A handler's cancel answers false for the cancelable and button kinds only.
  control->AddViewerEvent([](Viewer::IViewerEvent* args) { CancelEvent(args); });
  for (const Case& c : cases) {
    if (c.delivered) EXPECT_EQ(control->RaiseControlEvent(c.kind), c.kind < 4353) << c.kind;
  }
}

TEST_F(OverlayTest, ACancelledButtonChangesNothingAndAnUncancelledOneActs) {
  Show();
  const double zoom = Canvas()->GetZoom();
  struct Case {
    const char* what;
    int32_t kind;
    void (PDFOrvaneControl::*click)(Platform::IRuntimeObject*, Xaml::CRoutedEventArgs*);
    int32_t pageAfter;  // −1: the page stays
    int zoomAfter;      // −1 out, 0 unchanged, 1 in
  };
  const Case cases[] = {
      {"next", 4355, &PDFOrvaneControl::OnNextPageClick, 1, 0},
      {"previous", 4353, &PDFOrvaneControl::OnPreviousPageClick, 0, 0},
      {"zoom in", 4356, &PDFOrvaneControl::OnZoomInClick, -1, 1},
      {"zoom out", 4358, &PDFOrvaneControl::OnZoomOutClick, -1, -1},
  };
  auto cancel = std::make_shared<bool>(true);
  control->AddViewerEvent([cancel](Viewer::IViewerEvent* args) {
    if (*cancel) CancelEvent(args);
  });
  // The buttons go by the page grid, so that each step is one page; start on the second page
  // so that both page steps can move.
  control->SetSnapToPageNavigationButtons(true);
  control->GetEngineViewer()->ShowPage(1, false);
  host.Pump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas()->SetZoom(zoom);
    control->GetEngineViewer()->ShowPage(c.kind == 4353 ? 1 : 0, false);
    host.Pump();
    const int32_t page = Canvas()->GetCurrentPage();
    host.ClearEvents();
    *cancel = true;
    (control->*c.click)(nullptr, nullptr);
    host.Pump();
    EXPECT_EQ(host.Count(c.kind), 1u);
    EXPECT_EQ(Canvas()->GetCurrentPage(), page);
    EXPECT_DOUBLE_EQ(Canvas()->GetZoom(), zoom);
    *cancel = false;
    (control->*c.click)(nullptr, nullptr);
    host.Pump();
    EXPECT_EQ(Canvas()->GetCurrentPage(), c.pageAfter < 0 ? page : c.pageAfter);
    if (c.zoomAfter > 0) EXPECT_GT(Canvas()->GetZoom(), zoom);
    if (c.zoomAfter < 0) EXPECT_LT(Canvas()->GetZoom(), zoom);
    if (c.zoomAfter == 0) EXPECT_DOUBLE_EQ(Canvas()->GetZoom(), zoom);
  }
}

TEST_F(OverlayTest, AThrowingHandlerOfAButtonIsReportedAndTheControlRunsOn) {
  Show();
  Xaml::CButton* next = control->GetPage().nextButton.Get();
  next->SetIsEnabled(true);
  control->SetSnapToPageNavigationButtons(true);
  auto fail = std::make_shared<bool>(true);
  control->AddViewerEvent([fail](Viewer::IViewerEvent* args) {
    if (*fail && args->GetKind() == 4355) throw std::runtime_error("the application's handler failed");
  });
  Platform::CRuntimePtr<Xaml::CApplication> application = Xaml::CApplication::Current();
  const uint32_t before = application->GetUnhandledCount();
  for (int i = 0; i < 3; ++i) next->RaiseClick();
  host.Pump();
  EXPECT_EQ(application->GetUnhandledCount(), before + 3);
  EXPECT_EQ(Canvas()->GetCurrentPage(), 0) << "the failing click stopped before the step";
  *fail = false;
  next->RaiseClick();
  host.Pump();
  EXPECT_EQ(Canvas()->GetCurrentPage(), 1);
  EXPECT_EQ(application->GetUnhandledCount(), before + 3);
}

TEST_F(OverlayTest, DrawProgressFollowsItsSwitchAndActivatesTheRingOnce) {
  Show();
  Xaml::CProgressRing* ring = control->GetPage().drawProgressRing.Get();
  Xaml::CFrameworkElement* element = control->GetPage().drawProgressElement.Get();
  int changes = 0;
  ring->RegisterPropertyChangedCallback(
      Xaml::CProgressRing::IsActiveProperty(),
      [&](Xaml::CDependencyObject*, const Xaml::CDependencyProperty*) { ++changes; });
  control->ShowDrawProgress(true);
  control->ShowDrawProgress(true);
  EXPECT_EQ(element->GetVisibility(), Xaml::Visibility::Visible);
  EXPECT_TRUE(ring->GetIsActive());
  EXPECT_EQ(changes, 1);
  // Suspending hides it.
  control->SetSuspended(true);
  EXPECT_EQ(element->GetVisibility(), Xaml::Visibility::Collapsed);
  EXPECT_FALSE(ring->GetIsActive());
  control->SetSuspended(false);
  control->SetEnableDrawProgress(false);
  control->ShowDrawProgress(true);
  EXPECT_EQ(element->GetVisibility(), Xaml::Visibility::Collapsed);
  EXPECT_EQ(changes, 2);
}

TEST_F(OverlayTest, NavigationButtonsHideWithTheOverlayOnlyWhenAutoHiding) {
  for (bool autoHide : {true, false}) {
    SCOPED_TRACE(autoHide);
    Show();
    Xaml::CButton* previous = control->GetPage().previousButton.Get();
    Xaml::CButton* next = control->GetPage().nextButton.Get();
    control->SetAutoHideNavigationButtons(autoHide);
    // At the top of the document only the next page is there to go to.
    control->SetEnableNavigationButtons(true);
    host.Advance(1000);
    host.Pump();
    EXPECT_FALSE(previous->GetIsEnabled());
    EXPECT_TRUE(next->GetIsEnabled());
    EXPECT_EQ(previous->GetVisibility(), Xaml::Visibility::Collapsed);
    EXPECT_EQ(next->GetVisibility(), Xaml::Visibility::Visible);
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_FALSE(control->GetIndicatorsShown());
    EXPECT_EQ(next->GetVisibility(), autoHide ? Xaml::Visibility::Collapsed : Xaml::Visibility::Visible);
    // Without a document every button goes, whatever the switch says.
    control->UpdateScrollIndicators(true);
    control->SetDocument(nullptr);
    host.Advance(1000);
    host.Pump();
    EXPECT_EQ(next->GetVisibility(), Xaml::Visibility::Collapsed);
    host.Release();
    control = nullptr;
    document.Reset();
    host.ClearEvents();
  }
}

}  // namespace
}  // namespace TQ::UWP::Testing
