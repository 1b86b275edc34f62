// The control's redraw: invalidations coalesce into one redraw, each draw call raises 259 and
// each finished picture one 260, continuations of an older picture draw nothing, a suspended
// control draws nothing, a lost device costs one rebuild, a failing draw leaves no surface open,
// and a pan that reuses the picture on the surface shows what a whole redraw shows. Each test ends
// with no runtime object alive.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/winrt/image_context/image_context.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/viewer_control/viewport.h"
#include "platform/d2d/stand_in_hooks.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/input_injector.h"
#include "tests/viewer/vhost/fake_viewable.h"
#include "tests/viewer/vhost/viewer_host.h"
#include "tests/winrt/support/ui_host.h"

namespace TQ::UWP::Testing {
namespace {

constexpr HRESULT kDeviceRemoved = static_cast<HRESULT>(0x887A0005u);

class RedrawTest : public ::testing::Test {
 protected:
  // One page of 300 × 200 points drawn in `blocks` steps, in a view larger than the page. Without
  // the page cache every picture is drawn block by block.
  void Show(uint32_t blocks, bool cache = true) {
    control = host.Activate();
    if (!cache) control->GetEngineViewer()->GetConfig()->SetCacheSize(0);
    fake = ISmartPtr<TQ::Viewer::Testing::CFakeViewable>::Adopt(
        new TQ::Viewer::Testing::CFakeViewable({{300, 200}}, blocks));
    document = Viewer::ViewableDocument::Wrap(fake.Get());
    control->SetDocument(document.Get());
    host.Layout(600, 500);
    ASSERT_TRUE(host.PumpUntilPicture());
    host.Pump();
    host.ClearEvents();
  }
  Viewer::CViewport* Viewport() { return control->GetViewport(); }
  void Invalidate() { control->GetEngineViewer()->Refresh(false, false); }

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

TEST_F(RedrawTest, EachDrawCallRaises259AndThePicture260Once) {
  // How many draw calls the engine viewer needs for this picture, drawn as the control draws.
  int calls = 0;
  {
    TQ::Viewer::Testing::CViewerHost engine(600, 500);
    engine.viewer->GetConfig()->SetPageLayer(true);
    engine.viewer->GetConfig()->SetCacheSize(0);
    auto same = ISmartPtr<TQ::Viewer::Testing::CFakeViewable>::Adopt(
        new TQ::Viewer::Testing::CFakeViewable({{300, 200}}, 3));
    engine.viewer->AttachDocument(same.Get());
    engine.DrawAll();
    engine.viewer->Refresh(false, false);
    calls = engine.DrawAll();
    engine.viewer->AttachDocument(nullptr);
  }
  ASSERT_GE(calls, 3);
  Show(3, false);
  Invalidate();
  ASSERT_TRUE(host.PumpUntilPicture());
  host.Pump();
  EXPECT_EQ(host.Count(259), static_cast<size_t>(calls));
  EXPECT_EQ(host.Count(260), 1u);
  EXPECT_EQ(host.events.back(), 260);
  EXPECT_EQ(Viewport()->GetQueuedCount(), 0u);
}

TEST_F(RedrawTest, HundredInvalidationsQueueOneRedraw) {
  Show(1);
  for (int i = 0; i < 100; ++i) Invalidate();
  EXPECT_EQ(Viewport()->GetQueuedCount(), 1u);
  EXPECT_TRUE(Viewport()->IsPending());
  host.Pump();
  EXPECT_EQ(host.Count(4), 100u);
  EXPECT_EQ(host.Count(259), 1u);
  EXPECT_EQ(host.Count(260), 1u);
  EXPECT_FALSE(Viewport()->IsPending());
}

TEST_F(RedrawTest, NewerPictureVoidsOlderContinuations) {
  Show(4, false);
  Invalidate();
  // The first block of the picture; its continuation waits at idle priority.
  ASSERT_TRUE(Platform::CCoreDispatcher::GetForCurrentThread()->RunOne());
  const uint32_t first = Viewport()->GetRequestCounter();
  EXPECT_EQ(host.Count(259), 1u);
  EXPECT_EQ(Viewport()->GetQueuedCount(), 1u);
  // A new picture starts before the continuation runs: the continuation of `first` finds a newer
  // counter and draws nothing, the new picture's own continuations finish it.
  Invalidate();
  host.Pump();
  EXPECT_NE(Viewport()->GetRequestCounter(), first);
  EXPECT_EQ(host.Count(260), 1u);
  EXPECT_GE(host.Count(259), 3u);
  const size_t before = host.events.size();
  Viewport()->Redraw(first);
  EXPECT_EQ(host.events.size(), before);
}

TEST_F(RedrawTest, SuspendedControlQueuesAndDrawsNothing) {
  Show(1);
  control->SetSuspended(true);
  Invalidate();
  EXPECT_EQ(Viewport()->GetQueuedCount(), 0u);
  Viewport()->Redraw(0);
  host.Pump();
  EXPECT_EQ(host.Count(259), 0u);
  EXPECT_EQ(host.Count(4), 1u);
  // Nothing redraws by itself when the suspension ends: the next invalidation does.
  control->SetSuspended(false);
  host.Pump();
  EXPECT_EQ(host.Count(259), 0u);
  Invalidate();
  host.Pump();
  EXPECT_EQ(host.Count(260), 1u);
}

TEST_F(RedrawTest, OneDeviceLossRebuildsTheSurfaceAndFinishes) {
  Show(1);
  Graphics::CImageContext* before = Viewport()->GetSurface();
  host.Surface()->FailNextBeginDraw(kDeviceRemoved);
  Invalidate();
  host.Pump();
  EXPECT_EQ(host.Count(260), 1u);
  EXPECT_NE(Viewport()->GetSurface(), before);
  EXPECT_EQ(Viewport()->GetSurfaceWidth(), 600);
}

TEST_F(RedrawTest, SecondDeviceLossGivesNoFinishedPicture) {
  Show(1);
  host.Surface()->FailNextBeginDraw(kDeviceRemoved);
  // The rebuilt surface cannot make its device resources either.
  Platform::InjectStandInFault(Platform::StandInCall::CreateD2DDevice, kDeviceRemoved, 1);
  Invalidate();
  host.Pump();
  Platform::ClearStandInFaults();
  EXPECT_EQ(host.Count(259), 0u);
  EXPECT_EQ(host.Count(260), 0u);
  EXPECT_FALSE(Viewport()->IsPending());
}

TEST_F(RedrawTest, FailingDrawLeavesNoSurfaceOpen) {
  Show(1);
  host.onEvent = [](int32_t kind) {
    if (kind == 259) throw std::runtime_error("application handler failed");
  };
  Invalidate();
  host.Pump();
  host.onEvent = nullptr;
  EXPECT_EQ(host.Count(260), 0u);
  ASSERT_NE(Viewport()->GetSurface(), nullptr);
  EXPECT_FALSE(Viewport()->GetSurface()->IsOpen());
  EXPECT_FALSE(host.Surface()->IsDrawing());
  // The lock was left: the next picture opens the surface again and finishes.
  Invalidate();
  host.Pump();
  EXPECT_EQ(host.Count(260), 1u);
}

TEST_F(RedrawTest, RedrawQueuedWhenTheControlGoesDoesNothing) {
  Show(1);
  Invalidate();
  EXPECT_EQ(Viewport()->GetQueuedCount(), 1u);
  control->SetDocument(nullptr);
  control = nullptr;
  host.control.Reset();
  // The viewport went with the control and took its queued redraw along.
  EXPECT_EQ(host.Pump(), 0u);
}

// A finger's pan and scroll positions set on the canvas, each drawn as it comes: the moved
// pictures on the surface equal a whole redraw of the same view.
TEST(RedrawPan, MovedPicturesEqualAWholeRedraw) {
  {
    CUiHost host;
    PDFOrvaneControl* control = host.Activate();
    Platform::CRuntimePtr<Viewer::ViewableDocument> document =
        OpenViewable(std::string(TQ_CONTROL_FIXTURE_DIR) + "/text200.pdf");
    control->SetDocument(document.Get());
    host.Layout(640, 480);
    ASSERT_TRUE(host.PumpUntilPicture());
    host.Pump();
    auto* viewer = dynamic_cast<TQ::Viewer::CViewer*>(control->GetEngineViewer());
    ASSERT_NE(viewer, nullptr);
    TQ::Viewer::IViewerCanvasEx* canvas = viewer->GetCanvas();
    canvas->SetZoom(1.5);
    ASSERT_TRUE(host.PumpUntilPicture());
    const auto expectAWholeRedrawGivesTheSame = [&] {
      host.Pump();
      const Platform::Xaml::CSurfaceSnapshot moved = host.Snapshot();
      const uint32_t before = viewer->GetMovedRedraws();
      viewer->Refresh(false, false);
      ASSERT_TRUE(host.PumpUntilPicture());
      host.Pump();
      ASSERT_EQ(viewer->GetMovedRedraws(), before);
      const Platform::Xaml::CSurfaceSnapshot whole = host.Snapshot();
      ASSERT_EQ(moved.pixels.size(), whole.pixels.size());
      size_t differing = 0;
      for (size_t i = 0; i < moved.pixels.size(); ++i) differing += moved.pixels[i] != whole.pixels[i];
      EXPECT_EQ(differing, 0u);
    };
    {
      Platform::Xaml::CInputInjector input(control);
      input.TouchDown(1, 300, 400);
      for (float y = 380; y > 100; y -= 35) {
        input.TouchMove(1, 300 - (400 - y) / 7, y);
        ASSERT_TRUE(host.PumpUntilPicture());
      }
      input.TouchUp(1, 260, 120);
    }
    EXPECT_EQ(viewer->GetMovedRedraws(), 8u);
    expectAWholeRedrawGivesTheSame();
    for (const auto& [dx, dy] : {std::pair<int32_t, int32_t>{13, 170}, {-40, 3}, {-30, -11}}) {
      canvas->SetScrollPos(canvas->GetScrollX() + dx, canvas->GetScrollY() + dy);
      ASSERT_TRUE(host.PumpUntilPicture());
    }
    EXPECT_EQ(viewer->GetMovedRedraws(), 11u);
    expectAWholeRedrawGivesTheSame();
    control->SetDocument(nullptr);
    document.Reset();
    host.Release();
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

}  // namespace
}  // namespace TQ::UWP::Testing
