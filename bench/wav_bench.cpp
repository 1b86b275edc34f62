// ConvertToPCM of a WAV file named by TQ_BENCH_WAV (wav_compare.sh makes 10 minutes of stereo MS
// ADPCM with sox and times sox's own decoding beside this), and GetFrame at 20 positions of the
// video named by TQ_BENCH_VIDEO (wav_compare.sh makes 1080p H.264 and times ffmpeg's grabs).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/media/av/wave_audio.h"
#include "engine/os/media/media_library.h"
#include "engine/os/media/media_source.h"
#include "engine/os/system_tools.h"

namespace {

using namespace TQ;

std::string ReadAll(const char* path) {
  std::string bytes;
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return bytes;
  char buffer[1 << 16];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

void BM_WavConvertToPCM(benchmark::State& state) {
  const std::string bytes = ReadAll(std::getenv("TQ_BENCH_WAV"));
  if (bytes.empty()) {
    state.SkipWithError("TQ_BENCH_WAV names no readable file");
    return;
  }
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  input->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  for (auto _ : state) {
    // Reading is part of the work sox does too: from the file's bytes to PCM samples.
    Media::WaveAudio wave;
    if (!wave.ReadRiff(input.Get())) {
      state.SkipWithError("not a readable WAV file");
      return;
    }
    if (wave.GetFormatTag() != Media::WaveFormatPCM) wave.ConvertToPCM();
    benchmark::DoNotOptimize(wave.GetData()->GetSize());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_WavConvertToPCM)->Unit(benchmark::kMillisecond);

// One iteration grabs the pictures at 20 positions spread over the clip, each read afresh from
// the clip's bytes as ffmpeg does from the file.
void BM_MediaGetFrame(benchmark::State& state) {
  const std::string bytes = ReadAll(std::getenv("TQ_BENCH_VIDEO"));
  if (bytes.empty()) {
    state.SkipWithError("TQ_BENCH_VIDEO names no readable file");
    return;
  }
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  input->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  OS::IMediaLibrary* library = OS::CSystemTools::Instance()->GetMediaLibrary();
  ISmartPtr<OS::CMediaSource> source = library ? library->CreateMediaSource(input.Get()) : nullptr;
  if (!source) {
    state.SkipWithError("not a readable media file");
    return;
  }
  const double duration = source->GetDuration();
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      ISmartPtr<Graphics::IBitmapDataEx> frame = source->GetFrame(duration * i / 20);
      if (!frame) {
        state.SkipWithError("no picture");
        return;
      }
      benchmark::DoNotOptimize(frame->GetWidth());
    }
  }
}
BENCHMARK(BM_MediaGetFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
