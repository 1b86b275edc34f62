// Scrolling the control's canvas page by page over a file of 200 text pages (the control
// fixtures' text200.pdf, named by TQ_CONTROL_BENCH_FILE) through the runtime canvas's SetScrollY,
// each picture finished before the next step, in an 800 x 1000 view at 96 dpi without a page
// cache. bench/canvas_scroll_compare.sh sets it beside `mutool draw` of the pages shown.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer/viewer_canvas.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "tests/winrt/support/ui_host.h"

using namespace TQ;

namespace {

std::string File() {
  const char* path = std::getenv("TQ_CONTROL_BENCH_FILE");
  return path ? path : "text200.pdf";
}

void BM_ScrollPageByPage(benchmark::State& state) {
  UWP::Testing::CUiHost host(96.0f);
  UWP::PDFOrvaneControl* control = host.Activate();
  Platform::CRuntimePtr<UWP::Viewer::ViewableDocument> document = UWP::Testing::OpenViewable(File());
  host.Layout(800, 1000);
  control->SetDocument(document.Get());
  host.PumpUntilPicture();
  host.Pump();
  Platform::CRuntimePtr<UWP::Viewer::ViewerCanvas> canvas =
      Platform::RtAs<UWP::Viewer::ViewerCanvas>(control->GetCanvas());
  const int32_t pages = document->GetPageCount();
  int64_t shown = 0;
  for (auto _ : state) {
    for (int32_t page = 0; page < pages; ++page) {
      canvas->SetScrollY(static_cast<int32_t>(canvas->GetPageRect(page).y));
      // The first step back to the top has nothing to redraw when the view is already there.
      if (!host.PumpUntilPicture() && page != 0) state.SkipWithError("no picture");
      host.Pump();
      ++shown;
    }
  }
  state.SetItemsProcessed(shown);
  canvas.Reset();
  control->SetDocument(nullptr);
}
BENCHMARK(BM_ScrollPageByPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
