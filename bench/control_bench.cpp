// The viewer control on a headless user-interface thread over a file of 200 text pages (the
// control fixtures' text200.pdf, named by TQ_CONTROL_BENCH_FILE): its first finished picture in an
// 800 x 1000 view at 96 dpi, and a redraw after scrolling by one screen, back and forth over pages
// the page cache holds. Target of the issue: the scroll redraw at most 0.3x the first picture.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "tests/winrt/support/ui_host.h"

using namespace TQ;

namespace {

std::string File() {
  const char* path = std::getenv("TQ_CONTROL_BENCH_FILE");
  return path ? path : "text200.pdf";
}

void BM_FirstPicture(benchmark::State& state) {
  for (auto _ : state) {
    UWP::Testing::CUiHost host(96.0f);
    UWP::PDFOrvaneControl* control = host.Activate();
    Platform::CRuntimePtr<UWP::Viewer::ViewableDocument> document = UWP::Testing::OpenViewable(File());
    host.Layout(800, 1000);
    control->SetDocument(document.Get());
    if (!host.PumpUntilPicture()) state.SkipWithError("no picture");
    control->SetDocument(nullptr);
  }
}
BENCHMARK(BM_FirstPicture)->Unit(benchmark::kMillisecond);

void BM_ScrollOneScreen(benchmark::State& state) {
  UWP::Testing::CUiHost host(96.0f);
  UWP::PDFOrvaneControl* control = host.Activate();
  Platform::CRuntimePtr<UWP::Viewer::ViewableDocument> document = UWP::Testing::OpenViewable(File());
  host.Layout(800, 1000);
  control->SetDocument(document.Get());
  host.PumpUntilPicture();
  host.Pump();
  Viewer::IViewer* viewer = control->GetEngineViewer();
  Viewer::IViewerCanvasEx* canvas = viewer->GetCanvas();
  const uint32_t screen = viewer->GetViewHeight();
  // Both screens once, so that their pages are in the cache.
  canvas->SetScrollY(screen);
  host.PumpUntilPicture();
  bool down = false;
  for (auto _ : state) {
    canvas->SetScrollY(down ? screen : 0);
    down = !down;
    if (!host.PumpUntilPicture()) state.SkipWithError("no picture");
  }
  control->SetDocument(nullptr);
}
BENCHMARK(BM_ScrollOneScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
