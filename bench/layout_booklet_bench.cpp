// A booklet of 200 sheets over the 400 pages of the layout script's source, made by the booklet
// provider and drawn at 96 dpi through the layout viewable, each sheet into its own bitmap as the
// viewer's page cache draws it. bench/layout_booklet_compare.sh makes the source, composes the
// same sheets into a PDF with the script and times pdftoppm -r 96 on it beside this run
// (target: ours at most 1.0x).
// Usage: TQ_LAYOUT_SOURCE=pages400.pdf layout_booklet_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/providers/booklet_provider.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/doc.h"
#include "platform/wic/wic_bitmap.h"

namespace {

using namespace TQ;

ISmartPtr<PDF::CDoc> OpenSource() {
  const char* path = std::getenv("TQ_LAYOUT_SOURCE");
  if (!path) return nullptr;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

void BM_BookletSheetsAt96Dpi(benchmark::State& state) {
  ISmartPtr<PDF::CDoc> source = OpenSource();
  if (!source) {
    state.SkipWithError("TQ_LAYOUT_SOURCE names no PDF");
    return;
  }
  bool checked = false;
  for (auto _ : state) {
    auto layout = MakeRef<Layout::CLayoutDocument>();
    layout->SetSource(source.Get());
    auto made = ISmartPtr<Layout::IProvider>::Adopt(layout->CreateProvider(Layout::LayoutProviderBooklet));
    dynamic_cast<Layout::IBookletProvider*>(made.Get())->SetOrder(Layout::BookletSaddleStitch);
    if (made->InsertPages(0) != 200) {
      state.SkipWithError("the source does not make 200 sheets");
      return;
    }
    auto view = ISmartPtr<Viewer::IViewableDocument>::Adopt(layout->CreateViewable());
    for (uint32_t i = 0; i < view->GetPageCount(); ++i) {
      double w = 0, h = 0;
      view->GetPageBox(i, w, h);
      ISmartPtr<Graphics::CD2DBitmapContext> context =
          OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(
              static_cast<uint32_t>(std::ceil(w * 96 / 72)), static_cast<uint32_t>(std::ceil(h * 96 / 72)),
              96, 96, false);
      const ColorRecord white{ColorTagRGB8, {255, 255, 255}, 0};
      context->BeginDraw();
      context->Clear(white, true, 1);
      context->EndDraw();
      tq_matrix matrix;
      view->GetPageMatrix(i, matrix, 0, 96, 1, 0, 0);
      context->SetQualityLevel(0);
      for (bool more = view->DrawPage(i, context.Get(), matrix, 0, 0); more;)
        more = context->RenderStep(false);
      benchmark::DoNotOptimize(context->GetWICBitmap());
      if (i == 0 && !checked) {
        // The first sheet shows page 1 (grey) on its right: it must not stay the white it was
        // cleared with.
        TComPtr<IWICBitmapLock> lock;
        context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf());
        uint32_t size = 0, stride = 0;
        uint8_t* data = nullptr;
        lock->GetStride(&stride);
        lock->GetDataPointer(&size, &data);
        const uint8_t* middle = data + size_t(stride) * (size / stride / 2) + 4 * (stride / 4 * 3 / 4);
        if (middle[0] == 255 && middle[1] == 255 && middle[2] == 255) {
          state.SkipWithError("the first sheet stayed white");
          return;
        }
        checked = true;
      }
    }
  }
  state.counters["sheets"] = 200;
}
BENCHMARK(BM_BookletSheetsAt96Dpi)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
