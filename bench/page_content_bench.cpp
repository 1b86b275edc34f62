// The page-content tool on a page of 10,000 filled rectangles: each frame of dragging one of them
// (the page comes from the tool's one cached bitmap, the frame is drawn over it), and the save
// after the edit beside qpdf rewriting the same file. Targets of the issue: a move frame under
// 16 ms median, the save at most 1.0x qpdf. The figures are printed, not judged.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/tools/tool_page_content.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_event.h"
#include "tests/common/make_pdf.h"

using namespace TQ;

namespace {

constexpr int kObjects = 10000;

// A letter page of a 100 × 100 grid of filled cells in changing colours.
const std::string& File() {
  static const std::string file = [] {
    std::string content;
    content.reserve(kObjects * 40);
    for (int i = 0; i < kObjects; ++i) {
      char buffer[96];
      const int x = 6 + (i % 100) * 6, y = 6 + (i / 100) * 7.8;
      std::snprintf(buffer, sizeof buffer, "%.2f %.2f %.2f rg %d %d 5 6 re f\n", (i % 7) / 7.0,
                    (i % 11) / 11.0, (i % 13) / 13.0, x, y);
      content += buffer;
    }
    return Testing::MakePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    });
  }();
  return file;
}

struct CEdited {
  CEdited() {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(File().data(), static_cast<uint32_t>(File().size()));
    stream->Rewind();
    doc = PDF::CDoc::CreateNew();
    doc->Open(stream.Get());
    viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
    viewer = ISmartPtr<Viewer::CViewer>::Adopt(new Viewer::CViewer());
    viewer->GetConfig()->SetCacheSize(256);
    viewer->SetViewSize(816, 1056);
    viewer->AttachDocument(viewable.Get());
    viewer->GetCanvas()->SetZoom(1);
    target = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(816, 1056, 96, 96, false);
    viewer->SetToolMode(Viewer::tool_mode_page_content);
    tool = dynamic_cast<Viewer::CToolPageContent*>(viewer->GetTool());
    tool->GetTracker()->SetFlags(7);
    tool->SetPage(0);
    DrawToEnd();
    // The cell at the page's centre, clicked to select it.
    tq_rect r;
    viewer->GetCanvas()->GetPageRect(0, r);
    const tq_point o = viewer->GetCanvas()->GetViewOrigin();
    x = int32_t(r.x + o.x + (6 + 50 * 6 + 2.5) * 96 / 72);
    y = int32_t(r.y + o.y + (792 - (6 + 50 * 7.8 + 3)) * 96 / 72);
    viewer->OnPointer(x, y, Viewer::PointerPress);
    viewer->OnPointer(x, y, Viewer::PointerRelease);
    DrawToEnd();
  }
  void DrawToEnd() {
    for (bool more = viewer->Draw(target.Get(), true, nullptr); more;)
      more = viewer->Draw(target.Get(), false, nullptr);
  }
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<Viewer::IViewableDocument> viewable;
  ISmartPtr<Viewer::CViewer> viewer;
  ISmartPtr<Graphics::CD2DBitmapContext> target;
  Viewer::CToolPageContent* tool = nullptr;
  int32_t x = 0, y = 0;
};

// One move of the pointer and the frame it asks for, while one selected cell is dragged.
void BM_DragFrameOnTenThousandObjects(benchmark::State& state) {
  CEdited edited;
  if (edited.tool->GetSelectedCount() != 1) {
    state.SkipWithError("nothing selected");
    return;
  }
  edited.viewer->OnPointer(edited.x, edited.y, Viewer::PointerPress);
  std::vector<double> frames;
  int32_t step = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ++step;
    edited.viewer->OnPointer(edited.x + (step % 200), edited.y + (step % 50), Viewer::PointerMove);
    edited.DrawToEnd();
    frames.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["cached"] = edited.tool->HasPageBitmap() ? 1 : 0;
  edited.viewer->OnPointer(edited.x + 40, edited.y, Viewer::PointerRelease);
  std::sort(frames.begin(), frames.end());
  state.counters["median_ms"] = frames.empty() ? 0 : frames[frames.size() / 2];
}
BENCHMARK(BM_DragFrameOnTenThousandObjects)->Unit(benchmark::kMillisecond)->Iterations(200);

// A frame that draws the page layer again (the viewer's pass, then the edited page from the
// tool's bitmap) while the cell is held.
void BM_PageLayerFrameFromTheBitmap(benchmark::State& state) {
  CEdited edited;
  edited.viewer->OnPointer(edited.x, edited.y, Viewer::PointerPress);
  edited.viewer->OnPointer(edited.x + 30, edited.y, Viewer::PointerMove);
  for (auto _ : state) {
    edited.viewer->Refresh(false, false);
    edited.DrawToEnd();
  }
  state.counters["cached"] = edited.tool->HasPageBitmap() ? 1 : 0;
  edited.viewer->OnPointer(edited.x + 30, edited.y, Viewer::PointerRelease);
}
BENCHMARK(BM_PageLayerFrameFromTheBitmap)->Unit(benchmark::kMillisecond)->Iterations(50);

// The save after a move of one cell: the page's content is written anew.
void BM_SaveAfterTheEdit(benchmark::State& state) {
  CEdited edited;
  int32_t step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++step;
    edited.viewer->OnPointer(edited.x, edited.y, Viewer::PointerPress);
    edited.viewer->OnPointer(edited.x + 20 + step % 2, edited.y, Viewer::PointerMove);
    edited.viewer->OnPointer(edited.x + 20 + step % 2, edited.y, Viewer::PointerRelease);
    edited.x += 20 + step % 2;
    edited.DrawToEnd();
    state.ResumeTiming();
    edited.doc->SaveFile(u"/dev/shm/page-content-bench-out.pdf");
  }
  unlink("/dev/shm/page-content-bench-out.pdf");
}
BENCHMARK(BM_SaveAfterTheEdit)->Unit(benchmark::kMillisecond)->Iterations(10);

// qpdf rewriting the same file, process start included.
void BM_QpdfRewritesTheFile(benchmark::State& state) {
  const char* path = "/dev/shm/page-content-bench-in.pdf";
  std::FILE* file = std::fopen(path, "wb");
  if (!file || std::fwrite(File().data(), 1, File().size(), file) != File().size()) {
    state.SkipWithError("cannot write the file");
    if (file) std::fclose(file);
    return;
  }
  std::fclose(file);
  for (auto _ : state) {
    if (std::system("qpdf /dev/shm/page-content-bench-in.pdf /dev/shm/page-content-bench-qpdf.pdf") != 0)
      state.SkipWithError("qpdf failed");
  }
  unlink(path);
  unlink("/dev/shm/page-content-bench-qpdf.pdf");
}
BENCHMARK(BM_QpdfRewritesTheFile)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
