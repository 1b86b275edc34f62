// Takes the input as a media file: opens it as a media source, reads every getter of its audio
// and video streams, switches to each stream and grabs pictures at its start and middle, then
// decodes each stream in order as playback does (pictures and sound converted, a seek between).
// Any
// engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/os/media/media_library.h"
#include "engine/os/media/media_source.h"
#include "engine/os/system_tools.h"
#include "fuzz/fuzz_step.h"
#include "platform/media/media_decoder.h"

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
  // Playback's route: every stream decoded in order, a bounded number of frames.
  Platform::IRandomAccessStream* media = source->GetMediaSource();
  for (uint32_t index = 0; media && index < 8; ++index) {
    Platform::HResult result = Platform::kOk;
    std::unique_ptr<Platform::CMediaDecoder> decoder(Platform::CMediaDecoder::Open(media, index, &result));
    if (!decoder) {
      if (result == Platform::kInvalidStreamNumber) continue;
      break;
    }
    Platform::MediaFrame picture;
    Platform::MediaSound sound;
    for (int frame = 0; frame < 64; ++frame) {
      if (frame == 32) decoder->Seek(static_cast<int64_t>(duration / 2));
      int64_t time = 0;
      if (decoder->Peek(&time) != Platform::kOk) break;
      decoder->Take();
      if (decoder->GetMajorType() == Platform::MediaMajorType::Video) {
        decoder->ConvertPicture(&picture);
      } else {
        decoder->ConvertSound(&sound);
      }
    }
  }
  return 0;
}
