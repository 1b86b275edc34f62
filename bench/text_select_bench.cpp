// Selecting all text of a 3,000-glyph page with the text selection tool (the page's text read,
// its character boxes taken, a drag from corner to corner and the selected text copied) beside
// `pdftotext -layout` of the same page.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/tools/tool_text_select.h"
#include "engine/viewer/viewer.h"
#include "tests/common/make_pdf.h"

using namespace TQ;

namespace {

// Two identical pages of 60 lines of 50 Helvetica characters; the drags alternate between them
// so that every one reads its page's text afresh.
std::string Pages() {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"};
  std::string content = "BT /F 9 Tf 11 TL 40 750 Td\n";
  static const char* const kWords[] = {"select", "text", "page", "glyph", "line", "word", "range", "copy"};
  uint32_t word = 0;
  for (int line = 0; line < 60; ++line) {
    std::string text;
    while (text.size() < 50) {
      text += kWords[word++ % 8];
      text += ' ';
    }
    text.resize(50);
    content += "(" + text + ") '\n";
  }
  content += "ET\n";
  for (int page = 0; page < 2; ++page) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                      std::to_string(4 + 2 * page) + " 0 R /Resources << /Font << /F 7 0 R >> >> >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "endstream");
  }
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return Testing::MakePdf(objects);
}

// The pages written once for the peer, removed when the program ends.
struct CPageFile {
  CPageFile() : path("/tmp/tq_text_select_bench_" + std::to_string(getpid()) + ".pdf") {
    const std::string bytes = Pages();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  ~CPageFile() { std::remove(path.c_str()); }
  std::string path;
};

const std::string& File() {
  static const CPageFile file;
  return file.path;
}

void BM_SelectAllTextOfAPage(benchmark::State& state) {
  const std::string bytes = Pages();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  doc->Open(stream.Get());
  ISmartPtr<Viewer::IViewableDocument> viewable =
      ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
  ISmartPtr<Viewer::CViewer> viewer = MakeRef<Viewer::CViewer>();
  viewer->SetViewSize(2000, 2400);
  viewer->AttachDocument(viewable.Get());
  viewer->GetCanvas()->SetZoom(1);
  viewer->SetToolMode(Viewer::tool_mode_select_text);
  auto* tool = dynamic_cast<Viewer::CToolTextSelect*>(viewer->GetTool());
  Viewer::IViewerCanvasEx* canvas = viewer->GetCanvas();
  const tq_point origin = canvas->GetViewOrigin();
  int32_t page = 0;
  size_t selected = 0;
  for (auto _ : state) {
    tq_point a, b;
    canvas->PageToView(page, {36, 30}, a);
    canvas->PageToView(page, {580, 760}, b);
    const int32_t x0 = int32_t(a.x + origin.x), y0 = int32_t(a.y + origin.y);
    const int32_t x1 = int32_t(b.x + origin.x), y1 = int32_t(b.y + origin.y);
    viewer->OnPointer(x0, y0, Viewer::PointerPress);
    viewer->OnPointer(x1, y1, Viewer::PointerMove);
    viewer->OnPointer(x1, y1, Viewer::PointerRelease);
    ISmartPtr<IStr> text = tool ? tool->GetSelectedText() : nullptr;
    selected = text ? text->GetView().size() : 0;
    benchmark::DoNotOptimize(selected);
    page = 1 - page;
  }
  state.counters["characters"] = double(selected);
  viewer->AttachDocument(nullptr);
}
BENCHMARK(BM_SelectAllTextOfAPage)->Unit(benchmark::kMillisecond);

// The peer, started as a process on the written page: what a user waits for from it.
void BM_PdftotextLayoutOfThePage(benchmark::State& state) {
  File();
  const std::string command = "pdftotext -layout -f 1 -l 1 " + File() + " /dev/null";
  for (auto _ : state) {
    const int status = std::system(command.c_str());
    if (status != 0) state.SkipWithError("pdftotext failed");
  }
}
BENCHMARK(BM_PdftotextLayoutOfThePage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
