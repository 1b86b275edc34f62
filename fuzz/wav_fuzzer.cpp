// Takes the input as a RIFF/WAVE file: reads it, converts it to integer PCM and writes it again,
// then reads the written file back. Any engine error is an acceptable answer; a crash, hang,
// sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/media/av/wave_audio.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using TQ::Fuzz::Step;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  input->Write(data, static_cast<uint32_t>(size));
  input->Rewind();
  Media::WaveAudio wave;
  if (!wave.ReadRiff(input.Get())) return 0;
  Step([&] { wave.ConvertToPCM(); });
  ISmartPtr<CMemoryStream> output = CMemoryStream::Create();
  Step([&] {
    if (!wave.WriteRiff(output.Get())) return;
    Media::WaveAudio back;
    back.ReadRiff(output.Get());
  });
  return 0;
}
