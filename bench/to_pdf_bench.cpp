// Documents of other kinds combined into a new PDF document and saved, in process: the frames
// of a multi-page TIFF (decoded as the image document reads them, encoded with Flate or, with
// the raster options' JPEG switch for grey on, as JPEG at quality 50), and a layout of 200 pages
// that each place one page of a 200-page PDF, and the pages of a 1,000-page plain-text document
// laid out beforehand (its rate in pages a second). bench/to_pdf_compare.sh makes the TIFF (its path
// in TQ_BENCH_TIFF) and times `orvane to-pdf` beside tiff2pdf and qpdf on the same files.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/documents/image_document.h"
#include "engine/documents/rich_text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/placeholder.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/pages/raster_options.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/xhtml/import_props.h"
#include "tests/common/make_pdf.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

// Times three kinds of source document going through one path: each is combined into a fresh PDF
// document, which is then saved to memory. CombineAndSave is that shared path, and the benchmarks
// differ in what they prepare and in how much of it is timed. The TIFF and layout runs rebuild
// their source in every iteration, while the text run lays its document out once beforehand. This
// count sizes both the generated source PDF and the layout that places its pages, so the two stay
// in step.
constexpr int kLayoutPages = 200;

// Writing leaves the position at the end, so the stream is rewound before a reader gets it. The
// size is passed as 32 bits, so the bytes must number less than 4 GiB.
ISmartPtr<CMemoryStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

// Starts from a new target each time, so no pages or options carry over between iterations. The
// result is dropped on return, and its release counts towards the time.
void CombineAndSave(IBaseDocument* source, bool jpeg) {
  ISmartPtr<CDoc> target = CDoc::CreateNew();
  // The options belong to the target document and are set before combining begins. The switch
  // covers colour as well as grey, and turns the ratio check off.
  if (jpeg) {
    IRasterOptions* options = target->GetDom().GetDocProps()->GetRasterOptions();
    options->SetJpegForGrey(true);
    options->SetJpegForColour(true);
    options->SetRatioCheck(false);
  }
  // The three combine calls form a bracket around the page transfer, and saving comes only after
  // it is closed.
  target->BeginCombine(source, 0x3F);
  target->CombineAllPages(0, 0x1FFFFFFF, nullptr);
  target->EndCombine();
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  target->Save(out.Get());
  benchmark::DoNotOptimize(out->GetSize());
}

void BM_TiffPages(benchmark::State& state) {
  const char* path = std::getenv("TQ_BENCH_TIFF");
  // An unset variable becomes an empty path, which fails to open and takes the same skip as a
  // missing file.
  std::ifstream in(path ? path : "", std::ios::binary);
  if (!in) {
    state.SkipWithError("TQ_BENCH_TIFF names no file (bench/to_pdf_compare.sh makes one)");
    return;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  IAppFactory* factory = CApp::Instance()->GetFactory();
  for (auto _ : state) {
    // Loading is inside the loop, so reading the image counts along with encoding and saving. Only
    // the file read above is left out.
    ISmartPtr<Graphics::IBitmapDataEx> image = factory->LoadImage(StreamOf(bytes).Get());
    ISmartPtr<IImageDocument> document = factory->CreateImageDocument();
    document->SetImage(image.Get(), 300);
    CombineAndSave(document.Get(), state.range(0) != 0);
  }
}
// Registers two runs, jpeg:0 and jpeg:1, which the body tells apart through range(0). Each does a
// single iteration.
BENCHMARK(BM_TiffPages)->Arg(0)->Arg(1)->ArgName("jpeg")->Unit(benchmark::kMillisecond)->Iterations(1);

std::string SourcePdf() {
  // Objects are numbered by position, starting at 1, so the empty second entry holds the place of
  // object 2, the page tree, until the list of kids is known.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int p = 0; p < kLayoutPages; ++p) {
    // Each page takes two numbers, itself and then its content: page 0 is object 4 with content 5,
    // and page 199 is object 402 with content 403. Another object put before the pages would shift
    // the 4.
    const int page = 4 + 2 * p;
    kids += std::to_string(page) + " 0 R ";
    const std::string text =
        "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(p + 1) + ") Tj ET 0.5 g 72 72 200 200 re f";
    objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) +
                      " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    // Length counts the text alone, not the line break before endstream.
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  // The MediaBox sits on the tree node, and the pages inherit it.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kLayoutPages) +
               " /MediaBox [0 0 595 842] >>";
  return Testing::MakePdf(objects);
}

void BM_LayoutPages(benchmark::State& state) {
  const std::string bytes = SourcePdf();
  for (auto _ : state) {
    // Opening the source and building the layout are part of the measured time; only generating
    // the PDF bytes is not.
    ISmartPtr<CDoc> source = CDoc::CreateNew();
    source->Open(StreamOf(bytes).Get());
    auto layout = MakeRef<Layout::CLayoutDocument>();
    layout->SetSource(source.Get());
    for (int p = 0; p < kLayoutPages; ++p) {
      // Page and placeholder have the 595 by 842 size of the source's MediaBox, so each source
      // page fills its layout page.
      Layout::IPlaceholderEx* placeholder = layout->AddPage(595, 842)->AddPlaceholder();
      placeholder->SetPageIndex(p);
      placeholder->SetRect({0, 0, 595, 842});
    }
    CombineAndSave(layout.Get(), false);
  }
}
BENCHMARK(BM_LayoutPages)->Unit(benchmark::kMillisecond);

constexpr uint32_t kTextPages = 1000;

void BM_TextPages(benchmark::State& state) {
  auto document = MakeRef<XHTML::CRichTextDocument>();
  document->SetPageLayout(XHTML::PageLayout{36, 36, 36, 36, 595.3, 841.9}, -1);
  document->GetSettings().SetMaxPages(kTextPages);
  std::string text;
  // Writes 10,000 paragraphs of 90 words, ten for each wanted page, with the page limit already
  // set before loading.
  for (uint32_t paragraph = 0; paragraph < kTextPages * 10; ++paragraph) {
    for (int word = 0; word < 90; ++word) text += "word" + std::to_string(word % 17) + " ";
    text += "\n\n";
  }
  document->LoadText(StreamOf(text).Get(), 65001, XHTML::ImportWrap);
  // Stops a run over too little text from passing as the 1,000-page case.
  if (document->GetPageCount() < kTextPages) {
    state.SkipWithError("the text gave fewer pages than wanted");
    return;
  }
  for (auto _ : state) CombineAndSave(document.Get(), false);
  // The counter is multiplied by the iterations and divided by the time: 1,000 pages over 3
  // iterations in 1.5 seconds would show 2,000 pages/s.
  state.counters["pages/s"] =
      benchmark::Counter(document->GetPageCount(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TextPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
