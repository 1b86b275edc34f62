// The snapshot tool's CreateBitmap of whole pages at 96 dpi (zoom 1) through the viewer, beside
// pdftoppm -r 96 drawing the same pages in the same run: 20 letter pages of filled rectangles,
// stroked lines, a linear gradient and Helvetica text. Target of the issue: CreateBitmap at most
// 1.0x pdftoppm. The figures are printed, not judged (bench/viewer_snapshot_compare.sh judges).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/tools/tool_snapshot.h"
#include "engine/viewer/viewer.h"
#include "tests/common/make_pdf.h"

using namespace TQ;

namespace {

// The count drives three things that must agree: the page objects written, /Count in the page
// tree, and the pages each snapshot iteration draws.
constexpr uint32_t kPages = 20;

// Relies on MakePdf numbering the objects from 1 in vector order: catalog 1, page tree 2, font 3,
// gradient 4. Each page then takes two numbers, so page i is object 5 + 2i and its content the
// next one. For i = 19 these are 43 and 44. Inserting an object before the pages shifts every
// reference written here as a literal.
std::string Pages() {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 40 572 240] /Function "
      "<< /FunctionType 2 /Domain [0 1] /C0 [0.1 0.3 0.9] /C1 [0.95 0.85 0.2] "
      "/N 1 >> >>"};
  std::string kids;
  for (uint32_t i = 0; i < kPages; ++i) {
    const uint32_t page = 5 + 2 * i;
    kids += std::to_string(page) + " 0 R ";
    // The q and Q pair confines the clip to the gradient; without it the cells, which start at y =
    // 260, would fall outside the clipped band of y 40 to 240.
    std::string content = "q 40 40 532 200 re W n /Sh sh Q\n";
    for (int cell = 0; cell < 12; ++cell) {
      const int x = 40 + (cell % 3) * 180, y = 260 + (cell / 4) * 160;
      char buffer[300];
      // The remainder by 100 keeps each colour component between 0.00 and 0.99, within the range
      // that rg accepts. For i = 3 and cell = 2 the red is (111 + 22) % 100 / 100 = 0.33.
      std::snprintf(buffer, sizeof buffer,
                    "%.2f %.2f %.2f rg %d %d 160 140 re f 0 0 0.5 RG 2 w %d %d m %d %d l S "
                    "BT 0 g /F 10 Tf %d %d Td (Page %u cell %d) Tj ET\n",
                    (i * 37 + cell * 11) % 100 / 100.0, (cell * 23) % 100 / 100.0, (i * 7) % 100 / 100.0, x,
                    y, x, y, x + 160, y + 140, x + 6, y + 6, i + 1, cell);
      content += buffer;
    }
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                      std::to_string(page + 1) +
                      " 0 R /Resources << /Font << /F 3 0 R >> /Shading << /Sh 4 0 R >> >> >>");
    // The length covers the content with its final newline, so endstream starts a line of its own.
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "endstream");
  }
  // Slot 1 was held by an empty string so that the page tree keeps number 2; its kids are known
  // only after the loop.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  return Testing::MakePdf(objects);
}

// Built once, on the first call, so both benchmarks get the same bytes. Each calls it before its
// timed loop, which keeps the building out of the figures.
const std::string& File() {
  static const std::string file = Pages();
  return file;
}

void BM_SnapshotCreatesEveryPageBitmap(benchmark::State& state) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(File().data(), static_cast<uint32_t>(File().size()));
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  ISmartPtr<Viewer::IViewableDocument> viewable =
      ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
  ISmartPtr<Viewer::CViewer> viewer = ISmartPtr<Viewer::CViewer>::Adopt(new Viewer::CViewer());
  // A letter page at 96 dpi: 612 * 96 / 72 = 816 and 792 * 96 / 72 = 1056.
  viewer->SetViewSize(816, 1056);
  viewer->AttachDocument(viewable.Get());
  viewer->GetCanvas()->SetZoom(1);
  viewer->SetToolMode(Viewer::tool_mode_snapshot);
  auto* tool = dynamic_cast<Viewer::CToolSnapshot*>(viewer->GetTool());
  if (!tool) {
    state.SkipWithError("no snapshot tool");
    return;
  }
  uint64_t pixels = 0;
  for (auto _ : state) {
    for (uint32_t page = 0; page < kPages; ++page) {
      tool->SetPage(static_cast<int32_t>(page));
      // The rectangle equals the MediaBox in points, so the crop takes the whole page.
      tool->SetCropRect({0, 0, 612, 792});
      ISmartPtr<Graphics::IBitmapDataEx> bitmap = tool->CreateBitmap();
      if (!bitmap) {
        state.SkipWithError("no bitmap");
        break;
      }
      // One factor is widened first so that the product is formed in 64 bits.
      pixels += uint64_t{bitmap->GetWidth()} * bitmap->GetHeight();
    }
  }
  // kAvgIterations divides the total by the iteration count. With bitmaps of 816 by 1056, 20 pages
  // give 17,233,920 pixels however many iterations run.
  state.counters["pixels"] =
      benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kAvgIterations);
  // Detaches while the document and its view still exist; the locals are destroyed only
  // afterwards, in reverse order of declaration.
  viewer->AttachDocument(nullptr);
}
BENCHMARK(BM_SnapshotCreatesEveryPageBitmap)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PdftoppmDrawsEveryPage(benchmark::State& state) {
  char path[] = "/tmp/snapshot-bench-XXXXXX.pdf";
  // mkstemps replaces the six X's in place, hence the writable array; 4 is the length of the
  // ".pdf" suffix it must leave alone.
  const int fd = mkstemps(path, 4);
  if (fd < 0 || write(fd, File().data(), File().size()) != static_cast<ssize_t>(File().size())) {
    state.SkipWithError("cannot write the file");
    return;
  }
  close(fd);
  // The process id keeps the output of runs going on at the same time apart.
  const std::string out = "/dev/shm/snapshot-bench-peer-" + std::to_string(getpid());
  // The images are removed within each timed command, so they do not pile up; the time therefore
  // includes starting the shell and the removal as well as the drawing.
  const std::string line =
      "pdftoppm -r 96 " + std::string(path) + " " + out + " >/dev/null 2>&1; rm -f " + out + "*";
  for (auto _ : state) {
    if (std::system(line.c_str()) != 0) state.SkipWithError("the peer failed");
  }
  unlink(path);
}
BENCHMARK(BM_PdftoppmDrawsEveryPage)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
