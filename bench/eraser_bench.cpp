// The eraser tool across one Ink annotation of 2,000 strokes (ten columns of 200 ten-point waves
// over a letter page): each timed iteration is one pointer move of the gesture through the
// viewer, which cuts what the eraser passes over. Every 40 moves the tool is given the
// annotation afresh (untimed), so that the moves keep meeting whole strokes. Target of the issue:
// each move under 5 ms median. The figures are printed, not judged.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/classes/live_ink.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/tools/tool_eraser.h"
#include "engine/viewer/viewer.h"
#include "tests/common/make_pdf.h"

using namespace TQ;

namespace {

std::string InkList(int strokes) {
  std::string list;
  for (int i = 0; i < strokes; ++i) {
    const double x = 40 + (i / 200) * 55, y = 40 + (i % 200) * 3.6;
    list += "[";
    for (int k = 0; k < 10; ++k)
      list += std::to_string(x + k * 5) + " " + std::to_string(y + (k % 2) * 2) + " ";
    list += "]";
  }
  return list;
}

void BM_EraserMoveAcrossInk(benchmark::State& state) {
  const int strokes = static_cast<int>(state.range(0));
  const std::string file = Testing::MakePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
       "<< /Type /Annot /Subtype /Ink /Rect [30 30 600 770] /C [0 0 1] /BS << /W 1 >> /InkList [" +
           InkList(strokes) + "] >>"});
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(file.data(), static_cast<uint32_t>(file.size()));
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
  auto viewer = ISmartPtr<Viewer::CViewer>::Adopt(new Viewer::CViewer());
  viewer->SetViewSize(816, 1056);
  viewer->AttachDocument(viewable.Get());
  viewer->SetToolMode(Viewer::tool_mode_eraser);
  auto* eraser = dynamic_cast<Viewer::CToolEraser*>(viewer->GetTool());
  ISmartPtr<PDF::IPageEx> page = doc->GetPages()->GetPage(0);
  ISmartPtr<PDF::IAnnotsEx> annots = ISmartPtr<PDF::IAnnotsEx>::Adopt(page->GetAnnots());
  ISmartPtr<PDF::IAnnot> ink = annots->GetAnnot(0);
  Viewer::IViewerCanvasEx* canvas = viewer->GetCanvas();
  tq_rect rect;
  canvas->GetPageRect(0, rect);
  const tq_point origin = canvas->GetViewOrigin();
  const int32_t left = int32_t(origin.x + rect.x), top = int32_t(origin.y + rect.y);
  int moves = 0;
  const auto start = [&] {
    eraser->Reset();
    eraser->SetPage(0);
    eraser->AddInkAnnotation(ink.Get());
    viewer->OnPointer(left + 60, top + 60, Viewer::PointerPress);
    moves = 0;
  };
  start();
  for (auto _ : state) {
    if (moves == 40) {
      state.PauseTiming();
      start();
      state.ResumeTiming();
    }
    // Down the page and across the columns, 18 pixels a move.
    ++moves;
    viewer->OnPointer(left + 60 + moves * 16, top + 60 + moves * 24, Viewer::PointerMove);
  }
  // Cuts leave more strokes than there were: the moves erased.
  state.counters["strokes"] = strokes;
  state.counters["after"] = eraser->GetLiveInk(0) ? eraser->GetLiveInk(0)->GetStrokeCount() : 0;
  eraser->Reset();
  viewer->AttachDocument(nullptr);
}
BENCHMARK(BM_EraserMoveAcrossInk)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
