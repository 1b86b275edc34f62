// The imaging library on a 4000 x 3000 photo: decoding JPEG, PNG and Deflate TIFF files, a JPEG
// turned into a BMP file, encoding PNG and JPEG at quality 90, and reducing one megapixel to 256
// dithered colours. The files come
// from bench/imaging_compare.sh through TQ_IMAGING_DIR (photo.jpg, photo.png, photo.tif, photo.rgb);
// it sets the same work against the netpbm and libjpeg tools and ImageMagick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"

namespace {

using namespace TQ;

constexpr uint32_t kWidth = 4000;
constexpr uint32_t kHeight = 3000;

std::string Read(const char* name) {
  const char* dir = std::getenv("TQ_IMAGING_DIR");
  if (!dir) return {};
  std::ifstream in(std::string(dir) + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Graphics::CWICLibrary& Library() {
  static Graphics::CWICLibrary library;
  return library;
}

// The file read straight into a memory stream of its size, so that nothing else holds its bytes.
ISmartPtr<CMemoryStream> FileStream(const char* name) {
  const char* dir = std::getenv("TQ_IMAGING_DIR");
  if (!dir) return nullptr;
  std::ifstream in(std::string(dir) + "/" + name, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  if (size <= 0) return nullptr;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->SetSize(static_cast<uint64_t>(size));
  uint64_t room = 0;
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(stream->GetBuffer(room, 0)), size)) return nullptr;
  return stream;
}

// Runs `step` once outside the timing; an engine error there skips the benchmark.
template <class F>
bool Runs(benchmark::State& state, F&& step) {
  try {
    step();
    return true;
  } catch (const IException& e) {
    state.SkipWithError(EngineErrorText(e.GetCode()));
    return false;
  }
}

// Budgets of the decodes: the default one, under which a decoded photo stays in memory; the
// largest, as a host with memory to spare sets it; and the smallest, under which a bitmap past
// 8 MB keeps its pixels in a temporary file.
enum class Budget { Default, Largest, Smallest };

// Sets the cache fraction of a budget for its lifetime.
struct CBudgetScope {
  explicit CBudgetScope(Budget budget) : fraction(OS::CMemory::Instance().GetCacheFraction()) {
    if (budget != Budget::Default)
      OS::CMemory::Instance().SetCacheFraction(budget == Budget::Largest ? 1024 : 1);
  }
  ~CBudgetScope() { OS::CMemory::Instance().SetCacheFraction(fraction); }
  uint32_t fraction;
};

void Decode(benchmark::State& state, const char* name, Budget budget = Budget::Default) {
  ISmartPtr<CMemoryStream> stream = FileStream(name);
  if (!stream) return state.SkipWithError("set TQ_IMAGING_DIR (bench/imaging_compare.sh)");
  CBudgetScope scope(budget);
  auto step = [&] {
    stream->Rewind();
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = Library().DecodeStream(stream.Get(), nullptr);
    benchmark::DoNotOptimize(bitmap.Get());
  };
  if (!Runs(state, step)) return;
  for (auto _ : state) step();
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

// Only reads the file into memory: the baseline of a decode's peak memory.
void BM_ReadPngFile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FileStream("photo.png").Get());
}

void BM_DecodeJpeg90(benchmark::State& state) { Decode(state, "photo.jpg"); }
void BM_DecodePng(benchmark::State& state) { Decode(state, "photo.png"); }
void BM_DecodeDeflateTiff(benchmark::State& state) { Decode(state, "photo.tif"); }
void BM_DecodeJpeg90InMemory(benchmark::State& state) { Decode(state, "photo.jpg", Budget::Largest); }
void BM_DecodePngInMemory(benchmark::State& state) { Decode(state, "photo.png", Budget::Largest); }
void BM_DecodeDeflateTiffInMemory(benchmark::State& state) { Decode(state, "photo.tif", Budget::Largest); }
void BM_DecodeJpeg90Filed(benchmark::State& state) { Decode(state, "photo.jpg", Budget::Smallest); }
void BM_DecodePngFiled(benchmark::State& state) { Decode(state, "photo.png", Budget::Smallest); }

// What `orvane transcode photo.jpg out.bmp` does: the JPEG decoded and written as a BMP file in
// memory, under the default budget (djpeg -bmp is the peer).
void BM_JpegToBmp(benchmark::State& state) {
  ISmartPtr<CMemoryStream> stream = FileStream("photo.jpg");
  if (!stream) return state.SkipWithError("set TQ_IMAGING_DIR (bench/imaging_compare.sh)");
  uint64_t bytes = 0;
  auto step = [&] {
    stream->Rewind();
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = Library().DecodeStream(stream.Get(), nullptr);
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    bytes = Library().EncodeBitmap(bitmap.Get(), out.Get(), OS::ImageFileBMP, 0);
    benchmark::DoNotOptimize(out.Get());
  };
  if (!Runs(state, step)) return;
  for (auto _ : state) step();
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

// The photo as an R, G, B engine bitmap of `width` x `height` (its top left corner).
ISmartPtr<Graphics::CStreamBitmap> Photo(uint32_t width, uint32_t height) {
  const std::string raw = Read("photo.rgb");
  if (raw.size() != uint64_t{kWidth} * kHeight * 3) return nullptr;
  ISmartPtr<Graphics::CStreamBitmap> bitmap =
      Graphics::CStreamBitmap::CreateEmpty(width, height, Graphics::BitmapRGB);
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(bitmap->GetRow(static_cast<int32_t>(y)), raw.data() + uint64_t{y} * kWidth * 3,
                size_t{width} * 3);
    bitmap->PutRow(y);
  }
  bitmap->GetRow(-1);
  return bitmap;
}

void Encode(benchmark::State& state, int32_t type) {
  ISmartPtr<Graphics::CStreamBitmap> bitmap = Photo(kWidth, kHeight);
  if (!bitmap) return state.SkipWithError("set TQ_IMAGING_DIR (bench/imaging_compare.sh)");
  uint64_t bytes = 0;
  for (auto _ : state) {
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    bytes = Library().EncodeBitmap(bitmap.Get(), out.Get(), type, 90);
    benchmark::DoNotOptimize(out.Get());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void BM_EncodePng(benchmark::State& state) { Encode(state, OS::ImageFilePNG); }
void BM_EncodeJpeg90(benchmark::State& state) { Encode(state, OS::ImageFileJPEG); }

// One megapixel to an 8-bit palette with dithering, through the engine's conversion.
void BM_Quantize256(benchmark::State& state) {
  ISmartPtr<Graphics::CStreamBitmap> bitmap = Photo(1000, 1000);
  if (!bitmap) return state.SkipWithError("set TQ_IMAGING_DIR (bench/imaging_compare.sh)");
  auto step = [&] {
    ISmartPtr<Graphics::IBitmapDataEx> indexed = bitmap->ConvertTo(Graphics::BitmapIndexed8);
    benchmark::DoNotOptimize(indexed.Get());
  };
  if (!Runs(state, step)) return;
  for (auto _ : state) step();
  state.SetItemsProcessed(state.iterations() * int64_t{1000} * 1000);
}

BENCHMARK(BM_ReadPngFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDeflateTiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg90InMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePngInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDeflateTiffInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg90Filed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePngFiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegToBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeJpeg90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quantize256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
