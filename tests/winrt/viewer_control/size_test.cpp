// Sizes and resolution: the pixel size of the surface for a DIP size at a display DPI, the
// engine viewer's resolution and layout after a DPI change, and what design mode leaves out.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/viewer_control/viewport.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/ui_services.h"
#include "platform/xaml/package_uri.h"
#include "tests/viewer/vhost/fake_viewable.h"
#include "tests/winrt/support/ui_host.h"

namespace TQ::UWP::Testing {
namespace {

// Lays out a control with a six-page document at a chosen display DPI and compares three results:
// the viewport's surface in pixels, the engine viewer's view in pixels and the resolution in its
// configuration. Construction activates the control and attaches the document; destruction
// detaches it while the control still exists, then drops the wrapper and releases the control.
// Tests keep the host in an inner block, so that the count of live runtime objects after it is
// taken when everything has gone. The design-mode, overlay and activation tests use CUiHost
// directly, because they need no document, one with more pages, or an activation that fails.
struct Host {
  // Adopt takes over the reference that `new` gives, so the fake is not counted twice. The wrapper
  // is what the control takes; the fake stays at hand for comparing with the engine's document.
  explicit Host(float dpi) : ui(dpi) {
    control = ui.Activate();
    fake = ISmartPtr<TQ::Viewer::Testing::CFakeViewable>::Adopt(new TQ::Viewer::Testing::CFakeViewable(
        {{300, 200}, {300, 200}, {300, 200}, {300, 200}, {300, 200}, {300, 200}}, 1));
    document = Viewer::ViewableDocument::Wrap(fake.Get());
    control->SetDocument(document.Get());
  }
  ~Host() {
    control->SetDocument(nullptr);
    document.Reset();
    ui.Release();
  }
  Viewer::CViewport* Viewport() { return control->GetViewport(); }
  TQ::Viewer::IViewer* Engine() { return control->GetEngineViewer(); }

  // Declared first and so destroyed last, after the document and the fake.
  CUiHost ui;
  PDFOrvaneControl* control;
  ISmartPtr<TQ::Viewer::Testing::CFakeViewable> fake;
  Platform::CRuntimePtr<Viewer::ViewableDocument> document;
};

// Pixels are DIPs times DPI over 96, rounded to the nearest whole number. The view and the surface
// are listed apart because a view too large for a surface still gets its size.
TEST(ControlSizeTest, SurfaceAndViewPixelsFollowDpiTimesSize) {
  struct Case {
    float dpi;
    double width, height;
    int32_t surfaceWidth, surfaceHeight;  // 0: no surface
    uint32_t viewWidth, viewHeight;
    uint32_t resolution;
  };
  // At 144 dpi the factor is 1.5: 400 x 300 gives 600 x 450, and 10001 gives 15001.5, rounded to
  // 15002. At 134.4 dpi it is 1.4, giving 560 x 420, while the resolution is rounded up to 135.
  // With 12000 the view becomes 18000 wide, past the limit, and only the surface is left out. Rows
  // with an empty size keep the resolution at 96.
  const Case cases[] = {
      {144.0f, 400, 300, 600, 450, 600, 450, 144},
      {134.4f, 400, 300, 560, 420, 560, 420, 135},
      {144.0f, 0.3, 300, 0, 0, 0, 0, 96},  // 0.45 pixels round to 0: nothing is made
      {96.0f, 0, 300, 0, 0, 0, 0, 96},     // 0 stays 0
      {144.0f, 10001, 100, 15002, 150, 15002, 150, 144},
      {144.0f, 12000, 100, 0, 0, 18000, 150, 144},  // beyond 16384 pixels: no surface
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << c.width << " x " << c.height);
    {
      Host host(c.dpi);
      host.ui.Layout(c.width, c.height);
      // Runs the work queued by the layout before anything is read.
      host.ui.Pump();
      EXPECT_EQ(host.Viewport()->GetSurfaceWidth(), c.surfaceWidth);
      EXPECT_EQ(host.Viewport()->GetSurfaceHeight(), c.surfaceHeight);
      EXPECT_EQ(host.Engine()->GetViewWidth(), c.viewWidth);
      EXPECT_EQ(host.Engine()->GetViewHeight(), c.viewHeight);
      EXPECT_EQ(host.Engine()->GetConfig()->GetResolution(), c.resolution);
    }
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
  }
}

// Checks that a smaller view leaves the surface alone and that a larger one replaces it.
TEST(ControlSizeTest, At96DpiTheSurfaceNeverShrinks) {
  {
    Host host(96.0f);
    host.ui.Layout(500, 400);
    // Read rather than assumed: at 96 dpi the surface may be made larger than the view.
    const int32_t w = host.Viewport()->GetSurfaceWidth(), h = host.Viewport()->GetSurfaceHeight();
    EXPECT_GE(w, 500);
    EXPECT_GE(h, 400);
    host.ui.Layout(300, 200);
    EXPECT_EQ(host.Viewport()->GetSurfaceWidth(), w);
    // Only the surface is kept; the engine's view follows the layout down to 300.
    EXPECT_EQ(host.Engine()->GetViewWidth(), 300u);
    // A view larger than the surface rebuilds it at exactly that size.
    host.ui.Layout(w + 10.0, 100);
    EXPECT_EQ(host.Viewport()->GetSurfaceWidth(), w + 10);
    // The width alone outgrew the surface, yet the height falls as well, from at least 400 to 100:
    // a rebuild takes both sides from the view.
    EXPECT_EQ(host.Viewport()->GetSurfaceHeight(), 100);
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

TEST(ControlSizeTest, DpiChangeLaysOutAgainAtTheSamePageAndResizeAloneDoesNot) {
  {
    Host host(96.0f);
    host.ui.Layout(400, 300);
    host.ui.Pump();
    // Page numbers count from 0, so 3 is the fourth of the six pages, well away from the first
    // page that a layout from the start would show.
    host.Engine()->ShowPage(3, false);
    host.ui.Pump();
    ASSERT_EQ(host.Engine()->GetCanvas()->GetCurrentPage(), 3);
    host.ui.ClearEvents();
    // Same DPI, new size: the view follows, the resolution stays.
    host.ui.Layout(420, 300);
    EXPECT_EQ(host.Engine()->GetConfig()->GetResolution(), 96u);
    EXPECT_EQ(host.Engine()->GetCanvas()->GetCurrentPage(), 3);
    // The window moves to a display of 144 dpi and gets its new size there: the resolution
    // follows and the document is laid out again from page 4.
    host.ui.SetDpi(144.0f);
    host.ui.Layout(430, 300);
    host.ui.Pump();
    EXPECT_EQ(host.Engine()->GetConfig()->GetResolution(), 144u);
    EXPECT_EQ(host.Engine()->GetCanvas()->GetCurrentPage(), 3);
    // 430 DIPs times 1.5 are 645 pixels.
    EXPECT_EQ(host.Engine()->GetViewWidth(), 645u);
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

// Runs each bad size after a good one, so that a surface exists which could be lost.
TEST(ControlSizeTest, HostileViewSizesMakeNoSurfaceAndKeepTheOldOne) {
  {
    Host host(96.0f);
    host.ui.Layout(300, 200);
    host.ui.Pump();
    const int32_t w = host.Viewport()->GetSurfaceWidth();
    ASSERT_GT(w, 0);
    // Comparisons with NaN are false, so a plain test against an upper limit does not catch it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1e6 is finite but far beyond the 16384-pixel limit; the others are not a number, negative or
    // infinite. The mixed pairs show that one bad side is enough.
    const double huge[][2] = {
        {1e6, 1e6}, {nan, nan}, {nan, 300}, {-5, 300}, {std::numeric_limits<double>::infinity(), 10}};
    for (const auto& size : huge) {
      SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
      host.ui.Layout(size[0], size[1]);
      host.ui.Pump();
      // Still the width made for 300 x 200. It is checked after every size, so the failing one is
      // named by the trace.
      EXPECT_EQ(host.Viewport()->GetSurfaceWidth(), w);
    }
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

TEST(ControlSizeTest, HundredThousandInvalidationsInOnePumpGiveOneRedraw) {
  {
    Host host(96.0f);
    host.ui.Layout(300, 200);
    ASSERT_TRUE(host.ui.PumpUntilPicture());
    host.ui.Pump();
    // Drops the events of the first picture, which would otherwise be counted below.
    host.ui.ClearEvents();
    // Nothing is pumped inside the loop, so all the requests meet in one queue. The fake draws its
    // pages in one step, hence one 259 for the one 260.
    for (int i = 0; i < 100000; ++i) host.Engine()->Refresh(false, false);
    host.ui.Pump();
    EXPECT_EQ(host.ui.Count(259), 1u);
    EXPECT_EQ(host.ui.Count(260), 1u);
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

// The loop does not pump either, so redraws that outlived their document would pile up and show in
// the queue count at the end.
TEST(ControlSizeTest, DocumentSetAndClearedTenThousandTimes) {
  {
    Host host(96.0f);
    host.ui.Layout(300, 200);
    for (int i = 0; i < 10000; ++i) {
      host.control->SetDocument(nullptr);
      host.control->SetDocument(host.document.Get());
    }
    ASSERT_TRUE(host.ui.PumpUntilPicture());
    // The engine holds the fake itself, not the wrapper given to the control.
    EXPECT_EQ(host.Engine()->GetDocument().Get(), host.fake.Get());
    EXPECT_EQ(host.Viewport()->GetQueuedCount(), 0u);
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

TEST(ControlDesignModeTest, MakesNoEngineObjectsAndAnswersFromItsFields) {
  // Set before the host and the control are made.
  Platform::SetDesignModeEnabled(true);
  {
    CUiHost host;
    PDFOrvaneControl* control = host.Activate();
    EXPECT_TRUE(control->IsDesignMode());
    EXPECT_EQ(control->GetViewport(), nullptr);
    EXPECT_EQ(control->GetEngineViewer(), nullptr);
    EXPECT_FALSE(control->GetCanvas());
    EXPECT_FALSE(control->GetConfig());
    EXPECT_FALSE(control->GetApplication());
    EXPECT_FALSE(control->GetClipboardObject());
    control->SetToolMode(66);
    EXPECT_EQ(control->GetToolMode(), 66);
    control->SetSuspended(true);
    EXPECT_TRUE(control->GetSuspended());
    host.Layout(400, 300);
    // Nothing ran, so the layout of a design-mode control queued no work.
    EXPECT_EQ(host.Pump(), 0u);
  }
  // No fixture resets this switch here, and later tests need it off.
  Platform::SetDesignModeEnabled(false);
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

TEST(ControlOverlayTest, PageIndicatorAndZoomTextFollowTheViewer) {
  {
    CUiHost ui(96.0f);
    PDFOrvaneControl* control = ui.Activate();
    // 250 pages give a three-digit count and allow page numbers of one, two and three digits.
    std::vector<std::pair<double, double>> pages(250, {300, 200});
    auto fake = ISmartPtr<TQ::Viewer::Testing::CFakeViewable>::Adopt(
        new TQ::Viewer::Testing::CFakeViewable(pages, 1));
    Platform::CRuntimePtr<Viewer::ViewableDocument> document = Viewer::ViewableDocument::Wrap(fake.Get());
    ui.Layout(400, 300);
    const CControlPage& page = control->GetPage();
    // Without a document the indicator shows 0 of 0.
    control->GetEngineViewer()->ShowPage(0, false);
    ui.Pump();
    EXPECT_EQ(page.pageNumberText->GetText(), u"0");
    EXPECT_EQ(page.pageCountText->GetText(), u"0");
    control->SetDocument(document.Get());
    ui.Pump();
    struct Case {
      int32_t page;
      const char16_t* number;
      double numberSize;
    };
    // The font shrinks with the digits: one digit 20, two 18, three 16. Going from 99 back to 10
    // (shown as 100, then 11) checks that it grows again too. The index counts from 0, the text
    // from 1.
    for (const Case c : {Case{8, u"9", 20}, Case{99, u"100", 16}, Case{10, u"11", 18}}) {
      SCOPED_TRACE(c.page);
      control->GetEngineViewer()->ShowPage(c.page, false);
      ui.Pump();
      EXPECT_EQ(page.pageNumberText->GetText(), c.number);
      EXPECT_EQ(page.pageNumberText->GetDouble(Platform::Xaml::CTextBlock::FontSizeProperty()), c.numberSize);
      EXPECT_EQ(page.pageCountText->GetText(), u"250");
      EXPECT_EQ(page.pageCountText->GetDouble(Platform::Xaml::CTextBlock::FontSizeProperty()), 16);
    }
    // The percentage is cut, not rounded: 0.999 gives 99%, where rounding would give 100%.
    for (const auto& [zoom, text] : {std::pair<double, const char16_t*>{1.5, u"150%"}, {0.999, u"99%"}}) {
      control->GetEngineViewer()->GetCanvas()->SetZoom(zoom);
      ui.Pump();
      EXPECT_EQ(page.zoomText->GetText(), text);
    }
    control->SetDocument(nullptr);
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

TEST(ControlActivationTest, AMissingPageReachesTheActivatingCallerWithItsPlatformError) {
  {
    CUiHost host;
    // Kept to show at the end that the failed activation did not move the package location.
    const std::string before = Platform::Xaml::GetInstalledLocation();
    setenv("TQ_PACKAGE_FOLDER", "/nonexistent-package-folder", 1);
    Platform::HResult result = 0;
    try {
      host.Activate();
    } catch (const Platform::CRuntimeException& e) {
      result = e.GetResult();
    }
    // Undone before the checks, so that later activations find their pages again and the location
    // can be compared with `before`.
    unsetenv("TQ_PACKAGE_FOLDER");
    // 0x80070002 is the platform's code for a file not found.
    EXPECT_EQ(result, static_cast<Platform::HResult>(0x80070002u));
    // The host keeps no half-made control after the failure.
    EXPECT_FALSE(host.control);
    EXPECT_EQ(Platform::Xaml::GetInstalledLocation(), before);
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

}  // namespace
}  // namespace TQ::UWP::Testing
