// Ink Serialized Format throughput: images of smooth pen strokes and of scattered points written
// and read, in points per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/media/ink/ink_image.h"

namespace {

using namespace TQ;

// 200 strokes of 500 points: handwriting-like curves, or points anywhere in the 32-bit range.
ISmartPtr<ISF::CInkImage> MakeImage(bool smooth) {
  // The fixed seed gives the same points in each run, so that figures from different runs compare;
  // the output of mt19937 is laid down by the standard.
  std::mt19937 random(98);
  ISmartPtr<ISF::CInkImage> image = ISF::CreateInkImage(nullptr);
  for (int s = 0; s < 200; ++s) {
    ISmartPtr<ISF::CInkSegment> stroke = image->InsertSegment(-1);
    tq_vector<tq_point>& points = *stroke->GetPoints();
    for (int i = 0; i < 500; ++i) {
      // Stroke 2, point 9, smooth: x = 2000 + 270 + round(200 · sin 1) = 2438 and y = round(300 ·
      // cos(9/7)) = 84. Neighbouring points stay close together, while scattered ones may lie the
      // whole 32-bit range apart.
      if (smooth)
        points.push_back(
            {1000.0 * s + 30 * i + std::round(200 * std::sin(i / 9.0)), std::round(300 * std::cos(i / 7.0))});
      else
        points.push_back({static_cast<double>(static_cast<int32_t>(random())),
                          static_cast<double>(static_cast<int32_t>(random()))});
    }
  }
  return image;
}

void Encode(benchmark::State& state) {
  ISmartPtr<ISF::CInkImage> image = MakeImage(state.range(0) != 0);
  for (auto _ : state) {
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    image->Save(out.Get());
    benchmark::DoNotOptimize(out->GetSize());
  }
  // 200 · 500 repeats the loop bounds of MakeImage and must change with them, or the points per
  // second come out wrong.
  state.SetItemsProcessed(state.iterations() * 200 * 500);
}

void Decode(benchmark::State& state) {
  ISmartPtr<ISF::CInkImage> image = MakeImage(state.range(0) != 0);
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  // Saved once, ahead of the timed loop, so that the writing does not count towards the reading.
  image->Save(data.Get());
  for (auto _ : state) {
    ISmartPtr<ISF::CInkImage> back = ISF::CreateInkImage(data.Get());
    benchmark::DoNotOptimize(back->GetSegmentCount());
  }
  state.SetItemsProcessed(state.iterations() * 200 * 500);
  // Bytes are those of the saved form, not of the points in memory.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data->GetSize()));
}

}  // namespace

// Argument 1 takes the smooth strokes, 0 the scattered points.
BENCHMARK(Encode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
