// Takes the input as a media file: opens it as a media source, reads every getter of its audio
// and video streams, switches to each stream and grabs pictures at its start and middle. Any
// engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/os/media/media_library.h"
#include "engine/os/media/media_source.h"
#include "engine/os/system_tools.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using TQ::Fuzz::Step;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  OS::IMediaLibrary* library = OS::CSystemTools::Instance()->GetMediaLibrary();
  if (!library) return 0;
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  input->Write(data, static_cast<uint32_t>(size));
  ISmartPtr<OS::CMediaSource> source = library->CreateMediaSource(input.Get());
  if (!source) return 0;
  const double duration = source->GetDuration();
  for (int32_t i = 0; i < source->GetAudioStreamCount() && i < 4; ++i) {
    Step([&] {
      source->SelectAudioStream(i);
      source->GetAudioFormat();
      source->GetAudioLanguage();
      source->GetAudioBitsPerSample();
      source->GetAudioChannels();
      source->GetAudioBytesPerSecond();
      source->GetAudioSampleRate();
    });
  }
  for (int32_t i = 0; i < source->GetVideoStreamCount() && i < 4; ++i) {
    Step([&] {
      source->SelectVideoStream(i);
      source->GetVideoFormat();
      double width = 0, height = 0;
      source->GetFrameSize(&width, &height);
      source->GetFrameRate();
      source->GetVideoBitrate();
      for (double time : {0.0, duration / 2}) {
        if (ISmartPtr<Graphics::IBitmapDataEx> frame = source->GetFrame(time)) frame->GetWidth();
      }
    });
  }
  return 0;
}
