// Decoding time of the DCT, JPX and JBIG2 filters, counted in bytes of decoded output. The data
// comes from the folder named by TQ_BENCH_IMAGES, as image_filters_compare.sh makes it (the same
// files it hands to djpeg, opj_decompress and jbig2dec). Without it, the JPEG and JPEG 2000
// images are made here by the filters' own encoders and the JBIG2 benchmarks are skipped.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/filters/jbig2/jbig2_filter.h"
#include "engine/pdf/filters/jpeg/dct_filter.h"
#include "engine/pdf/filters/jpx/jpx_filter.h"
#include "engine/pdf/filters/params/filter_params.h"

using namespace TQ;
using namespace TQ::Filters;

namespace {

ISmartPtr<CMemoryStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
  if (!bytes.empty()) s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  s->Rewind();
  return s;
}

std::string Contents(IStream* s) {
  std::string bytes(s->GetSize(), '\0');
  s->Rewind();
  if (!bytes.empty()) s->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

const char* DataFolder() { return std::getenv("TQ_BENCH_IMAGES"); }

constexpr int kWidth = 1240;
constexpr int kHeight = 1754;

// Smooth shading with some texture: what a photograph costs a codec, roughly.
std::string Photo() {
  std::string rgb(size_t{kWidth} * kHeight * 3, '\0');
  size_t i = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double t = std::sin(x * 0.013) * std::cos(y * 0.011);
      rgb[i++] = static_cast<char>(128 + 100 * t);
      rgb[i++] = static_cast<char>((x + y) / 12 % 256);
      rgb[i++] = static_cast<char>(128 + 60 * std::sin((x ^ y) * 0.05));
    }
  }
  return rgb;
}

template <class Filter>
std::string EncodeOwn(CFilterParams& params) {
  const std::string rgb = Photo();
  params.SetInt(AString("Width"), kWidth);
  params.SetInt(AString("Height"), kHeight);
  params.SetInt(AString("Components"), 3);
  Filter filter;
  filter.SetParams(&params);
  ISmartPtr<CMemoryStream> in = StreamOf(rgb);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  filter.Encode(in.Get(), out.Get());
  return Contents(out.Get());
}

std::string ImageData(const char* file) {
  if (const char* folder = DataFolder()) return ReadFile(std::string(folder) + "/" + file);
  CFilterParams params;
  if (std::string(file) == "photo.jp2") {
    params.SetInt(AString("Quality"), 80);
    return EncodeOwn<CJPXFilter>(params);
  }
  params.SetInt(AString("Quality"), 85);
  return EncodeOwn<CDCTFilter>(params);
}

// A filter made on the stack ends with its scope; the engine's own callers use the factory.
// The output stream is rewound, not made anew, for each run: the decoder is measured, not the
// first touch of fresh pages, which on a virtual machine can cost as much as the decoding (the
// peer tools write into the page cache instead).
template <class Filter>
void DecodeLoop(benchmark::State& state, const std::string& data, IFilterParams* params = nullptr) {
  if (data.empty()) {
    state.SkipWithError("no input data");
    return;
  }
  ISmartPtr<CMemoryStream> in = StreamOf(data);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  uint64_t produced = 0;
  for (auto _ : state) {
    out->Rewind();
    Filter filter;
    filter.SetParams(params);
    filter.Decode(in.Get(), out.Get());
    produced = out->GetSize();
    benchmark::DoNotOptimize(produced);
  }
  state.SetBytesProcessed(static_cast<int64_t>(produced * state.iterations()));
}

void DctDecodeBaseline(benchmark::State& state) { DecodeLoop<CDCTFilter>(state, ImageData("photo.jpg")); }

void DctDecodeProgressive(benchmark::State& state) {
  // Without the tools' files there is no progressive image: the engine only writes baseline.
  if (!DataFolder()) {
    state.SkipWithError("set TQ_BENCH_IMAGES (image_filters_compare.sh does)");
    return;
  }
  DecodeLoop<CDCTFilter>(state, ImageData("photo-progressive.jpg"));
}

void JpxDecode(benchmark::State& state) { DecodeLoop<CJPXFilter>(state, ImageData("photo.jp2")); }

class CGlobalsParams : public CFilterParams {
 public:
  explicit CGlobalsParams(std::string globals) : m_globals(std::move(globals)) {}
  ISmartPtr<IStream> GetStreamValue(const AString& name) override {
    if (m_globals.empty() || name != AString("JBIG2Globals")) return nullptr;
    return ISmartPtr<IStream>(StreamOf(m_globals));
  }

 private:
  std::string m_globals;
};

// The JBIG2 fixture kinds, as the compare script extracts them.
const char* const kJbig2Kinds[] = {
    "composite-and-xnor-text", "halftone", "mmr", "p32-eof", "refine", "symbol"};

void Jbig2Decode(benchmark::State& state) {
  const char* folder = DataFolder();
  if (!folder) {
    state.SkipWithError("set TQ_BENCH_IMAGES (image_filters_compare.sh does)");
    return;
  }
  const std::string base = std::string(folder) + "/" + kJbig2Kinds[state.range(0)];
  state.SetLabel(kJbig2Kinds[state.range(0)]);
  CGlobalsParams params(ReadFile(base + ".globals.jb2"));
  DecodeLoop<CJbig2Filter>(state, ReadFile(base + ".jb2"), &params);
}

}  // namespace

BENCHMARK(DctDecodeBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(DctDecodeProgressive)->Unit(benchmark::kMillisecond);
BENCHMARK(JpxDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(Jbig2Decode)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
