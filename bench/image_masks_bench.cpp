// Large soft masks and resampling, each beside the simple case it should cost about as much as:
// - a page whose form draws a 2 × 2 image with a 34862 × 4332 1-bit soft mask 40 times (and
//   once) at about 147 × 18 pixels, at 72 dpi, against the same page with a mask of the drawn
//   size (targets: 40 draws within 2 s, one within 0.5 s);
// - the mask alone brought to 147 × 18 (ReadScaledMask), against reading a mask of that size;
// - Scale of an 8000² grey bitmap by 0.002, against one Resize of the same pixels (target: 2×);
// - ApplySoftMask of a 3 × 3 image with a 16000² mask, against one Resize of the mask to 3 × 3;
// - CombineWithMask of a 16000 × 1 image with a 1 × 16000 mask (target: 2 s and a byte budget),
//   and of 8000 × 1 with 1 × 8000, the largest within that budget.
// Run: image_masks_bench --benchmark_repetitions=3

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/resampled_bitmap_drawer.h"
#include "engine/graphics/resampling/resize_engine.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/make_pdf.h"

using namespace TQ;

namespace {

constexpr uint32_t kMaskWidth = 34862;
constexpr uint32_t kMaskHeight = 4332;

// 1-bit rows of scanned-text-like runs: a few hundred distinct rows, repeated.
std::string MaskRows(uint32_t width, uint32_t height) {
  const uint32_t rowBytes = (width + 7) / 8;
  std::mt19937 random(34);
  std::vector<std::string> rows(300, std::string(rowBytes, '\0'));
  for (std::string& row : rows) {
    for (uint32_t x = 0; x < width;) {
      const uint32_t run = 1 + random() % 40;
      if (random() % 3 == 0)
        for (uint32_t i = x; i < std::min(width, x + run); ++i)
          row[i / 8] |= static_cast<char>(0x80 >> (i % 8));
      x += run + random() % 60;
    }
  }
  std::string all;
  all.reserve(uint64_t{rowBytes} * height);
  for (uint32_t y = 0; y < height; ++y) all += rows[(y / 3) % rows.size()];
  return all;
}

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            data.size(), 6);
  out.resize(size);
  return out;
}

std::string Stream(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A page whose form draws the masked image `draws` times, each 147 × 18 points.
std::string MaskedImagePage(uint32_t maskWidth, uint32_t maskHeight, int draws) {
  std::string form;
  for (int i = 0; i < draws; ++i)
    form += "q 147 0 0 18 " + std::to_string(20 + (i % 3) * 180) + " " + std::to_string(20 + (i / 3) * 19) +
            " cm /Im Do Q\n";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /F 5 0 R >> >> "
      "/Contents 4 0 R >>",
      Stream("", "/F Do"),
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /Im 6 0 R >> >>",
             form),
      Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
             "/SMask 7 0 R",
             std::string("\x20\x40\x90\x20\x40\x90\x20\x40\x90\x20\x40\x90", 12)),
      Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(maskWidth) + " /Height " +
                 std::to_string(maskHeight) +
                 " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode",
             Deflate(MaskRows(maskWidth, maskHeight)))};
  return Testing::MakePdf(objects);
}

void RenderPage(benchmark::State& state, const std::string& file) {
  CApp::Instance()->GetSettings()->SetRenderOption1(0);
  for (auto _ : state) {
    // The document is opened afresh each time: nothing decoded stays from the last run.
    ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
    memory->Write(file.data(), static_cast<uint32_t>(file.size()));
    memory->Rewind();
    ISmartPtr<IStream> source(memory.Get());
    PDF::CDom dom;
    dom.Load(source);
    ISmartPtr<PDF::IPageEx> page = dom.GetDocProps()->GetPageTree()->GetPage(0);
    tq_matrix matrix;
    page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
    tq_rect box;
    page->GetPageBox(box);
    matrix.TransformRect(box);
    uint32_t width = 0, height = 0;
    PDF::BitmapExtent(box, width, height);
    ISmartPtr<Graphics::CD2DBitmapContext> context =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(width, height, 96.0, 96.0, false);
    context->SetQualityLevel(0);
    context->BeginDraw();
    context->Clear(PDF::OpaqueWhite(), true, 1.0);
    context->EndDraw();
    bool more = page->Draw(context.Get(), matrix, 0, 0);
    while (more) more = context->RenderStep(false);
    benchmark::DoNotOptimize(context->GetStatus());
  }
}

void BM_PageLargeMaskDrawnSmall40(benchmark::State& state) {
  static const std::string file = MaskedImagePage(kMaskWidth, kMaskHeight, 40);
  RenderPage(state, file);
}
BENCHMARK(BM_PageLargeMaskDrawnSmall40)->Unit(benchmark::kMillisecond);

void BM_PageLargeMaskDrawnSmall1(benchmark::State& state) {
  static const std::string file = MaskedImagePage(kMaskWidth, kMaskHeight, 1);
  RenderPage(state, file);
}
BENCHMARK(BM_PageLargeMaskDrawnSmall1)->Unit(benchmark::kMillisecond);

void BM_PageDeviceSizedMask40(benchmark::State& state) {
  static const std::string file = MaskedImagePage(147, 18, 40);
  RenderPage(state, file);
}
BENCHMARK(BM_PageDeviceSizedMask40)->Unit(benchmark::kMillisecond);

// A grey bitmap of rows made by `row`.
ISmartPtr<Graphics::CStreamBitmap> GreyBitmap(uint32_t width, uint32_t height, uint32_t format,
                                              const std::string& pixels) {
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
  return MakeRef<Graphics::CStreamBitmap>(rows.Get(), width, height, format);
}

std::string Noise(uint64_t bytes, uint32_t seed) {
  std::string out(bytes, '\0');
  for (char& c : out) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

void BM_ReadScaledMaskLarge(benchmark::State& state) {
  static const ISmartPtr<Graphics::CStreamBitmap> mask =
      GreyBitmap(kMaskWidth, kMaskHeight, Graphics::BitmapGray1, MaskRows(kMaskWidth, kMaskHeight));
  std::vector<uint8_t> strip, out;
  for (auto _ : state) {
    Graphics::ReadScaledMask(mask.Get(), 147, 18, 4, strip, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ReadScaledMaskLarge)->Unit(benchmark::kMillisecond);

void BM_ReadScaledMaskDeviceSized(benchmark::State& state) {
  static const ISmartPtr<Graphics::CStreamBitmap> mask =
      GreyBitmap(147, 18, Graphics::BitmapGray1, MaskRows(147, 18));
  std::vector<uint8_t> strip, out;
  for (auto _ : state) {
    Graphics::ReadScaledMask(mask.Get(), 147, 18, 4, strip, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ReadScaledMaskDeviceSized)->Unit(benchmark::kMillisecond);

const std::string& Grey8000() {
  static const std::string pixels = Noise(uint64_t{8000} * 8000, 25);
  return pixels;
}

void BM_ScaleGrey8000(benchmark::State& state) {
  ISmartPtr<Graphics::CStreamBitmap> bitmap = GreyBitmap(8000, 8000, Graphics::BitmapGray8, Grey8000());
  for (auto _ : state) benchmark::DoNotOptimize(bitmap->Scale(4, 0.002));
}
BENCHMARK(BM_ScaleGrey8000)->Unit(benchmark::kMillisecond);

void BM_ResizeGrey8000(benchmark::State& state) {
  const std::string& pixels = Grey8000();
  std::vector<uint8_t> out(16 * 16);
  Graphics::CResizeEngine engine(4);
  for (auto _ : state) {
    engine.Resize(false, reinterpret_cast<const uint8_t*>(pixels.data()), 8000, 8000, out.data(), 16, 16, 8);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ResizeGrey8000)->Unit(benchmark::kMillisecond);

const std::string& Grey16000() {
  static const std::string pixels = Noise(uint64_t{16000} * 16000, 26);
  return pixels;
}

void BM_ApplySoftMask16000(benchmark::State& state) {
  ISmartPtr<Graphics::CStreamBitmap> image = GreyBitmap(3, 3, Graphics::BitmapRGB, Noise(27, 1));
  ISmartPtr<Graphics::CStreamBitmap> mask = GreyBitmap(16000, 16000, Graphics::BitmapGray8, Grey16000());
  for (auto _ : state) benchmark::DoNotOptimize(image->ApplySoftMask(mask.Get()));
}
BENCHMARK(BM_ApplySoftMask16000)->Unit(benchmark::kMillisecond);

void BM_ResizeMask16000To3(benchmark::State& state) {
  const std::string& pixels = Grey16000();
  std::vector<uint8_t> out(9);
  Graphics::CResizeEngine engine(4);
  for (auto _ : state) {
    engine.Resize(false, reinterpret_cast<const uint8_t*>(pixels.data()), 16000, 16000, out.data(), 3, 3, 8);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ResizeMask16000To3)->Unit(benchmark::kMillisecond);

// The result's bytes are held to the pixel budget: 16000² of four bytes is refused before
// anything of that size is made, 8000² (256 MB, just within) is made.
void CombineRowWithColumn(benchmark::State& state, uint32_t size) {
  ISmartPtr<Graphics::CStreamBitmap> row =
      GreyBitmap(size, 1, Graphics::BitmapRGB, Noise(uint64_t{size} * 3, 2));
  ISmartPtr<Graphics::CStreamBitmap> column = GreyBitmap(1, size, Graphics::BitmapGray8, Noise(size, 3));
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(row->CombineWithMask(column.Get(), 4));
      state.counters["made"] = 1;
    } catch (const CException&) {
      state.counters["made"] = 0;
    }
  }
}

void BM_CombineRowWithColumn16000(benchmark::State& state) { CombineRowWithColumn(state, 16000); }
BENCHMARK(BM_CombineRowWithColumn16000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CombineRowWithColumn8000(benchmark::State& state) { CombineRowWithColumn(state, 8000); }
BENCHMARK(BM_CombineRowWithColumn8000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
