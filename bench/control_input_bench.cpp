// Input through the viewer control on a headless user-interface thread, at 96 dpi in an
// 800 x 1000 view, each input redrawn before the next:
// - a pinch through 20 scales from 1 to 4 over page 1 of TQ_CONTROL_BENCH_PAGE (the control
//   fixtures' rects.pdf), two fingers about the middle of the view;
// - 1,000 steps of a finger's pan down TQ_CONTROL_BENCH_FILE (text200.pdf), 20 DIPs a step;
// - input routing alone: pointer moves through the injector to the control over a fake document
//   (no picture to draw), timed per event.
// bench/control_input_compare.sh runs these beside mutool draw and pdftoppm.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "platform/xaml/input_injector.h"
#include "tests/viewer/vhost/fake_viewable.h"
#include "tests/winrt/support/ui_host.h"

using namespace TQ;

namespace {

constexpr int kScales = 20;
constexpr int kPanSteps = 1000;
constexpr float kPanStep = 20.0f;

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

struct Shown {
  UWP::Testing::CUiHost host{96.0f};
  UWP::PDFOrvaneControl* control = nullptr;
  Platform::CRuntimePtr<UWP::Viewer::ViewableDocument> document;

  explicit Shown(Platform::CRuntimePtr<UWP::Viewer::ViewableDocument> shown) : document(std::move(shown)) {
    control = host.Activate();
    host.Layout(800, 1000);
    control->SetDocument(document.Get());
    host.PumpUntilPicture();
    host.Pump();
  }
  ~Shown() {
    control->SetDocument(nullptr);
    document.Reset();
    host.Release();
  }
  Viewer::IViewerCanvasEx* Canvas() { return control->GetEngineViewer()->GetCanvas(); }
};

// The scale of step i of the pinch: 1 to 4 in equal ratios.
double PinchScale(int i) { return std::pow(4.0, static_cast<double>(i) / (kScales - 1)); }

void BM_PinchTwentyScales(benchmark::State& state) {
  Shown shown(UWP::Testing::OpenViewable(Env("TQ_CONTROL_BENCH_PAGE", "rects.pdf")));
  Platform::Xaml::CInputInjector input(shown.control);
  const float cx = 400, cy = 500, half = 50;
  for (auto _ : state) {
    state.PauseTiming();
    shown.Canvas()->SetZoom(1.0);
    shown.Canvas()->SetScrollPos(0, 0);
    shown.host.PumpUntilPicture();
    shown.host.Pump();
    state.ResumeTiming();
    input.TouchDown(1, cx - half, cy);
    input.TouchDown(2, cx + half, cy);
    for (int i = 1; i < kScales; ++i) {
      const float spread = static_cast<float>(half * PinchScale(i));
      input.TouchMove(1, cx - spread, cy);
      input.TouchMove(2, cx + spread, cy);
      shown.host.PumpUntilPicture();
    }
    const float spread = static_cast<float>(half * PinchScale(kScales - 1));
    input.TouchUp(1, cx - spread, cy);
    input.TouchUp(2, cx + spread, cy);
    shown.host.Pump();
  }
  state.counters["zoom"] = shown.Canvas()->GetZoom();
}
BENCHMARK(BM_PinchTwentyScales)->Unit(benchmark::kMillisecond);

void BM_PanThousandSteps(benchmark::State& state) {
  Shown shown(UWP::Testing::OpenViewable(Env("TQ_CONTROL_BENCH_FILE", "text200.pdf")));
  Platform::Xaml::CInputInjector input(shown.control);
  uint32_t lastY = 0;
  for (auto _ : state) {
    state.PauseTiming();
    shown.Canvas()->SetScrollPos(0, 0);
    shown.host.PumpUntilPicture();
    shown.host.Pump();
    state.ResumeTiming();
    // Strokes from the bottom of the view to its top, 40 steps each.
    float y = 900;
    input.TouchDown(1, 400, y);
    for (int step = 0; step < kPanSteps; ++step) {
      if (y - kPanStep < 100) {
        input.TouchUp(1, 400, y);
        y = 900;
        input.TouchDown(1, 400, y);
      }
      y -= kPanStep;
      input.TouchMove(1, 400, y);
      shown.host.PumpUntilPicture();
    }
    input.TouchUp(1, 400, y);
    shown.host.Pump();
    lastY = shown.Canvas()->GetScrollY();
  }
  state.counters["scrollY"] = lastY;
  // The redraws that moved the picture they had instead of drawing the view whole.
  if (auto* viewer = dynamic_cast<Viewer::CViewer*>(shown.control->GetEngineViewer()))
    state.counters["moved"] = viewer->GetMovedRedraws();
}
BENCHMARK(BM_PanThousandSteps)->Unit(benchmark::kMillisecond);

void BM_RoutePointerMove(benchmark::State& state) {
  ISmartPtr<Viewer::Testing::CFakeViewable> fake = ISmartPtr<Viewer::Testing::CFakeViewable>::Adopt(
      new Viewer::Testing::CFakeViewable(std::vector<std::pair<double, double>>(5, {600, 800}), 1));
  {
    Shown shown(UWP::Viewer::ViewableDocument::Wrap(fake.Get()));
    Platform::Xaml::CInputInjector input(shown.control);
    float x = 100;
    for (auto _ : state) {
      x = x > 700 ? 100 : x + 1;
      input.MouseMove(x, 300);
    }
    shown.host.Pump();
  }
}
BENCHMARK(BM_RoutePointerMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
