// Layout documents in process: a booklet of the 400-page file that make_layout_fixtures.py writes
// (200 sheets, two pages each) drawn at 96 dpi through the layout viewable, and a package of
// 2,000 layout pages opened and loaded. bench/layout_compare.sh runs them beside `pdftoppm -r 96`
// of the script's expected sheets and `unzip -p` with `xmllint --noout` of the package's parts
// (target: at most 1.0x each).
// Usage: layout_bench PAGES400.PDF [benchmark options]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/package.h"
#include "engine/layout/placeholder.h"
#include "engine/layout/providers/provider.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/objects/dom/doc.h"

namespace {

using namespace TQ;

// Path of the source PDF. main sets it before the benchmarks run, and OpenSource reads it.
std::string g_source;

ISmartPtr<PDF::CDoc> OpenSource() {
  std::ifstream in(g_source, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string bytes = all.str();
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position behind the last byte, so the stream goes back to its start before
  // the document is opened from it.
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

// Opening the source and making the booklet happen before the loop; what is timed is the page
// lookup, the matrix and the drawing of the sheets.
void BM_Booklet200SheetsAt96Dpi(benchmark::State& state) {
  ISmartPtr<PDF::CDoc> pdf = OpenSource();
  auto layout = MakeRef<Layout::CLayoutDocument>();
  layout->SetSource(pdf.Get());
  auto booklet = ISmartPtr<Layout::IProvider>::Adopt(layout->CreateProvider(Layout::LayoutProviderBooklet));
  booklet->InsertPages(0);
  for (auto _ : state) {
    for (uint32_t i = 0; i < layout->GetPageCount(); ++i) {
      Layout::IPageEx* page = layout->GetPage(i);
      tq_matrix matrix;
      page->GetPageMatrix(matrix, 0, 96, 1, 0, 0);
      ISmartPtr<Graphics::IBitmapDataEx> bitmap = page->RenderToBitmap(PDF::OpaqueWhite(), &matrix, 0, 0);
      benchmark::DoNotOptimize(bitmap.Get());
    }
  }
  state.counters["sheets"] = layout->GetPageCount();
}
// One iteration is already a pass over all the sheets, so the library is kept from repeating it to
// settle the time.
BENCHMARK(BM_Booklet200SheetsAt96Dpi)->Unit(benchmark::kMillisecond)->Iterations(1);

// The saved package as bytes, filled by MakePackage and then shared by the later calls of the
// benchmark.
std::string g_package;

void MakePackage() {
  ISmartPtr<PDF::CDoc> pdf = OpenSource();
  auto layout = MakeRef<Layout::CLayoutDocument>();
  layout->SetSource(pdf.Get());
  for (uint32_t i = 0; i < 2000; ++i) {
    // A4 landscape in points.
    Layout::IPageEx* page = layout->AddPage(841.9, 595.3);
    for (uint32_t j = 0; j < 2; ++j) {
      Layout::IPlaceholderEx* ph = page->AddPlaceholder();
      // Two source pages in sequence per layout page, starting over after 200 of them: i = 199
      // takes pages 398 and 399, i = 200 takes 0 and 1. The 4,000 placeholders thus use each of
      // the 400 pages ten times, and a source with fewer pages would not fit these indexes.
      ph->SetPageIndex(static_cast<int32_t>((2 * i + j) % 400));
      // 420.95 is half of 841.9: j = 0 covers the left half of the page, j = 1 the right.
      ph->SetRect({420.95 * j, 0, 420.95, 595.3});
      // 0.70711 is about 1/√2, the step from one A size to the next: a page of 595.3 × 841.9
      // becomes about 420.9 × 595.3, the size of the placeholder.
      ph->SetMatrix(tq_matrix(0.70711, 0, 0, 0.70711, 0.5 * j, 0));
    }
  }
  auto package = ISmartPtr<Layout::IPackage>::Adopt(layout->CreatePackage());
  package->SaveSource();
  package->SaveLayout();
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  package->Save(out.Get());
  // The string has to have its full size before the read, which copies straight into its buffer.
  g_package.resize(static_cast<size_t>(out->GetSize()));
  out->Rewind();
  out->Read(g_package.data(), static_cast<uint32_t>(g_package.size()));
  // With the variable set, the same bytes also go to a file, so that other tools can be timed on
  // the package measured here.
  if (const char* path = std::getenv("TQ_LAYOUT_BENCH_PACKAGE"))
    std::ofstream(path, std::ios::binary) << g_package;
}

void BM_Open2000PagePackage(benchmark::State& state) {
  // The library may call this function several times while it looks for an iteration count. The
  // check keeps the costly building to the first call, and it stays outside the timed loop in any
  // case.
  if (g_package.empty()) MakePackage();
  for (auto _ : state) {
    // A new stream and a new layout document per iteration, so nothing loaded earlier is reused;
    // copying the package into the stream is part of the time.
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(g_package.data(), static_cast<uint32_t>(g_package.size()));
    stream->Rewind();
    auto layout = MakeRef<Layout::CLayoutDocument>();
    auto package = ISmartPtr<Layout::IPackage>::Adopt(layout->CreatePackage());
    package->Open(stream.Get());
    // Source first, then layout, the order in which MakePackage saved them; the source is attached
    // to the document before its pages are loaded.
    ISmartPtr<IBaseDocument> source = package->LoadSource();
    layout->SetSource(source.Get());
    package->LoadLayout();
    benchmark::DoNotOptimize(layout->GetPageCount());
  }
}
BENCHMARK(BM_Open2000PagePackage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: layout_bench PAGES400.PDF [benchmark options]\n");
    return 2;
  }
  g_source = argv[1];
  // Takes the PDF path out of the arguments so that the library sees just its own options. The
  // program name moves up one place and the array then starts there: {layout_bench, a.pdf, --opt}
  // with argc 3 becomes {layout_bench, --opt} with argc 2. The path has to be saved before this
  // overwrites it.
  argv[1] = argv[0];
  --argc;
  ++argv;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
