// The viewer's drawing: 100 pages of rectangles and text drawn through the viewer at 96 dpi
// (no page cache, the whole page in one Draw), beside pdftoppm and mutool drawing the same file
// at 96 dpi in the same run; scrolling back over 20 pages that the page cache holds, beside
// rendering them (pages of rectangles and pages of running text); and one Draw step of a page drawn block by block (step option 16). Targets of
// the issue: the viewer within 1.0× the faster peer, the cached scroll at most 5 % of rendering,
// a step under 30 ms. The figures are printed, not judged.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/viewer.h"
#include "tests/common/make_pdf.h"

using namespace TQ;

namespace {

constexpr uint32_t kPages = 100;

// A file of kPages letter pages, each with the content `content(i)` gives and font F in
// `baseFont`.
template <typename Content>
std::string PageFile(const char* baseFont, Content content) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (uint32_t i = 0; i < kPages; ++i) {
    const uint32_t page = 3 + 2 * i;
    kids += std::to_string(page) + " 0 R ";
    const std::string stream = content(i);
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                      std::to_string(page + 1) + " 0 R /Resources << /Font << /F " +
                      std::to_string(3 + 2 * kPages) + " 0 R >> >> >>");
    objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  objects.push_back(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + baseFont + " >>");
  return Testing::MakePdf(objects);
}

// Letter pages, each a grid of filled cells with a line of Helvetica text in every cell.
std::string Pages() {
  return PageFile("Helvetica", [](uint32_t i) {
    std::string content;
    for (int cell = 0; cell < 12; ++cell) {
      const int x = 40 + (cell % 3) * 180, y = 60 + (cell / 3) * 170;
      char buffer[200];
      std::snprintf(buffer, sizeof buffer,
                    "%.2f %.2f %.2f rg %d %d 160 150 re f BT 0 g /F 10 Tf %d %d Td (%u.%d) Tj ET\n",
                    (i * 37 + cell * 11) % 100 / 100.0, (cell * 23) % 100 / 100.0, (i * 7) % 100 / 100.0, x,
                    y, x + 6, y + 6, i + 1, cell);
      content += buffer;
    }
    return content;
  });
}

// Letter pages set as running text: 60 lines of about 90 characters of Times, what a page of a
// report or a paper asks of the renderer. Rectangles cost little to fill again; a page cache earns
// its place on pages like these.
std::string TextPages() {
  return PageFile("Times-Roman", [](uint32_t i) {
    static const char* const kWords[] = {"engine", "document", "page",    "render", "cache",  "scroll", "viewer",
                                         "font",   "glyph",    "stream",  "object", "content", "layout", "zoom"};
    std::string content = "BT /F 10 Tf 12 TL 54 740 Td\n";
    uint32_t word = i * 7;
    for (int line = 0; line < 60; ++line) {
      std::string text;
      while (text.size() < 90) {
        text += kWords[word++ % (sizeof kWords / sizeof *kWords)];
        text += ' ';
      }
      content += "(" + text + ") ' \n";
    }
    return content + "ET\n";
  });
}

const std::string& File() {
  static const std::string file = Pages();
  return file;
}

const std::string& TextFile() {
  static const std::string file = TextPages();
  return file;
}

struct CViewed {
  CViewed(uint32_t cacheMiB, uint32_t stepOption, uint32_t height, const std::string& file = File()) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(file.data(), static_cast<uint32_t>(file.size()));
    stream->Rewind();
    doc = PDF::CDoc::CreateNew();
    doc->Open(stream.Get());
    viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
    viewer = ISmartPtr<Viewer::CViewer>::Adopt(new Viewer::CViewer());
    Viewer::IViewerConfig* settings = viewer->GetConfig();
    settings->SetCacheSize(cacheMiB);
    settings->SetRenderOptionA(stepOption);
    settings->SetPageLayer(false);
    viewer->SetViewSize(816, height);
    viewer->AttachDocument(viewable.Get());
    target = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(816, height, 96, 96, false);
  }
  int DrawToEnd() {
    int calls = 1;
    for (bool more = viewer->Draw(target.Get(), true, nullptr); more; ++calls)
      more = viewer->Draw(target.Get(), false, nullptr);
    return calls;
  }
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<Viewer::IViewableDocument> viewable;
  ISmartPtr<Viewer::CViewer> viewer;
  ISmartPtr<Graphics::CD2DBitmapContext> target;
};

// Every page once, shown alone in a page-sized view: 100 renders at 96 dpi.
void BM_ViewerDrawsEveryPage(benchmark::State& state) {
  CViewed viewed(0, 0, 1056);
  viewed.viewer->GetCanvas()->SetZoom(1);
  for (auto _ : state) {
    for (uint32_t page = 0; page < kPages; ++page) {
      viewed.viewer->ShowPage(static_cast<int32_t>(page), false);
      viewed.DrawToEnd();
    }
  }
}
BENCHMARK(BM_ViewerDrawsEveryPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// With VIEWER_BENCH_FRAME=BASE set, writes the file as BASE.pdf and the view of page 42 as drawn by
// the first benchmark as BASE.ppm, and prints the page's rectangle in the view, so that the frame can
// be held against a peer's rendering of the page: the timed pages must really be drawn.
void WriteFrame(const char* base) {
  const std::string pdf = std::string(base) + ".pdf", ppm = std::string(base) + ".ppm";
  std::FILE* file = std::fopen(pdf.c_str(), "wb");
  if (!file) return;
  std::fwrite(File().data(), 1, File().size(), file);
  std::fclose(file);
  CViewed viewed(0, 0, 1056);
  viewed.viewer->GetCanvas()->SetZoom(1);
  viewed.viewer->ShowPage(41, false);
  viewed.DrawToEnd();
  tq_rect r;
  viewed.viewer->GetCanvas()->GetPageRect(41, r);
  const tq_point origin = viewed.viewer->GetCanvas()->GetViewOrigin();
  std::printf("page 42 at %g %g %g %g in the view\n", r.x + origin.x, r.y + origin.y, r.width, r.height);
  uint32_t w = 0, h = 0;
  const uint8_t* bgra = viewed.target->LockPixels(w, h);
  file = bgra ? std::fopen(ppm.c_str(), "wb") : nullptr;
  if (file) {
    std::fprintf(file, "P6\n%u %u\n255\n", w, h);
    for (uint64_t i = 0; i < uint64_t{w} * h; ++i) {
      const uint8_t rgb[3] = {bgra[i * 4 + 2], bgra[i * 4 + 1], bgra[i * 4]};
      std::fwrite(rgb, 1, 3, file);
    }
    std::fclose(file);
  }
  viewed.target->UnlockPixels();
}

void Peer(benchmark::State& state, const char* command) {
  char path[] = "/tmp/viewer-bench-XXXXXX.pdf";
  const int fd = mkstemps(path, 4);
  if (fd < 0 || write(fd, File().data(), File().size()) != static_cast<ssize_t>(File().size())) {
    state.SkipWithError("cannot write the file");
    return;
  }
  close(fd);
  char line[512];
  std::snprintf(line, sizeof line, command, path);
  for (auto _ : state) {
    if (std::system(line) != 0) state.SkipWithError("the peer failed");
  }
  unlink(path);
}
void BM_PdftoppmDrawsEveryPage(benchmark::State& state) {
  Peer(state,
       "pdftoppm -r 96 %s /dev/shm/viewer-bench-peer >/dev/null 2>&1; rm -f /dev/shm/viewer-bench-peer*");
}
BENCHMARK(BM_PdftoppmDrawsEveryPage)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_MutoolDrawsEveryPage(benchmark::State& state) {
  Peer(state,
       "mutool draw -q -r 96 -o /dev/shm/viewer-bench-peer-%%d.ppm %s >/dev/null 2>&1; "
       "rm -f /dev/shm/viewer-bench-peer*");
}
BENCHMARK(BM_MutoolDrawsEveryPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// Twenty pages rendered into the page cache, then the view scrolled back over them: every frame
// comes from the cache. Beside it the same frames rendered, for the rectangle pages and for the
// pages of running text.
void ScrollBack(benchmark::State& state, uint32_t cacheMiB, const std::string& file = File()) {
  CViewed viewed(cacheMiB, 0, 1056, file);
  Viewer::IViewerCanvasEx* canvas = viewed.viewer->GetCanvas();
  canvas->SetZoom(1);
  for (uint32_t page = 0; page < 20; ++page) {
    canvas->ScrollToPagePoint(static_cast<int32_t>(page), tq_point(0, 0));
    viewed.DrawToEnd();
  }
  for (auto _ : state) {
    for (int32_t page = 19; page >= 0; --page) {
      canvas->ScrollToPagePoint(page, tq_point(0, 0));
      viewed.DrawToEnd();
    }
  }
}
void BM_ScrollBackOverCachedPages(benchmark::State& state) { ScrollBack(state, 1024); }
BENCHMARK(BM_ScrollBackOverCachedPages)->Unit(benchmark::kMillisecond);
void BM_ScrollBackRendering(benchmark::State& state) { ScrollBack(state, 0); }
BENCHMARK(BM_ScrollBackRendering)->Unit(benchmark::kMillisecond);
void BM_ScrollBackOverCachedTextPages(benchmark::State& state) { ScrollBack(state, 1024, TextFile()); }
BENCHMARK(BM_ScrollBackOverCachedTextPages)->Unit(benchmark::kMillisecond);
void BM_ScrollBackRenderingTextPages(benchmark::State& state) { ScrollBack(state, 0, TextFile()); }
BENCHMARK(BM_ScrollBackRenderingTextPages)->Unit(benchmark::kMillisecond);

// One Draw step of the progressive pass.
void BM_DrawStepWithOption16(benchmark::State& state) {
  CViewed viewed(0, 16, 1056);
  viewed.viewer->GetCanvas()->SetZoom(1);
  for (auto _ : state) {
    viewed.viewer->Draw(viewed.target.Get(), true, nullptr);
  }
}
BENCHMARK(BM_DrawStepWithOption16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (const char* base = std::getenv("VIEWER_BENCH_FRAME")) WriteFrame(base);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
