#pragma once
// The public media service, clip streams and capture devices over the engine's media objects.
// The service points at the engine media service of the application factory (which lives as
// long as the application); clips and devices each hold their engine object counted.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"

namespace TQ::Media {
class IMedia;
class IClipStream;
class IMediaDeviceEx;
}  // namespace TQ::Media

namespace TQ::UWP {
class SequentialStream;
namespace Graphics {
class BitmapData;
}
}  // namespace TQ::UWP

namespace TQ::UWP::Media {

class ClipStream;
class Media;
class MediaDevice;
class Player;

namespace Impl {

// Behind TQ.UWP.Media.Media.
class CMediaService {
 public:
  explicit CMediaService(::TQ::Media::IMedia* media) noexcept : m_media(media) {}

  Platform::CRuntimePtr<Player> CreatePlayer();
  Platform::CRuntimePtr<ClipStream> CreateClipStream();
  // Null lists the devices afresh and gives the first; a device gives the one after it in the
  // list last made, null at its end or for a device not in it.
  Platform::CRuntimePtr<MediaDevice> GetNextDevice(MediaDevice* previous);
  // Lists the devices afresh: the one whose identifier is `id` exactly, else null. An empty id
  // raises ErrorInvalidParam.
  Platform::CRuntimePtr<MediaDevice> FindDevice(const Platform::HString& id);

 private:
  ::TQ::Media::IMedia* m_media;
};

// Behind TQ.UWP.Media.ClipStream. The members about the media raise ErrorInvalidUse while no clip
// is open, those about sound or pictures also when the clip has none.
class CClipStream {
 public:
  explicit CClipStream(ISmartPtr<::TQ::Media::IClipStream> clip) noexcept;
  ~CClipStream();

  ::TQ::Media::IClipStream* GetEngine() const noexcept { return m_clip.Get(); }

  // Null while no clip is open.
  Platform::CRuntimePtr<SequentialStream> GetStream();
  // A null or busy stream raises ErrorInvalidParam; bytes that are no media ErrorInvalidFormat.
  void Open(SequentialStream* stream);
  // Milliseconds.
  double GetDuration();
  // Empty without sound.
  Platform::HString GetAudioFormat();
  Platform::HString GetAudioLanguage();
  int32_t GetAudioBitsPerSample();
  int32_t GetAudioChannels();
  int32_t GetAudioBytesPerSecond();
  int32_t GetAudioSampleRate();
  int32_t GetAudioStreamCount();
  int32_t GetAudioStream();
  // An index at or past the count raises ErrorOutOfRange.
  void PutAudioStream(int32_t value);
  Platform::HString GetVideoFormat();
  Platform::HString GetVideoLanguage();
  int32_t GetVideoBitRate();
  // Pixels; (0, 0) when the clip does not tell.
  Graphics::tq_size GetFrameSize();
  double GetFrameRate();
  int32_t GetVideoStreamCount();
  int32_t GetVideoStream();
  void PutVideoStream(int32_t value);
  // The picture at `time` milliseconds; null when there is none. A time that is no finite number
  // raises ErrorInvalidParam.
  Platform::CRuntimePtr<Graphics::BitmapData> GetFrame(double time);

 private:
  ISmartPtr<::TQ::Media::IClipStream> m_clip;
};

// Behind TQ.UWP.Media.MediaDevice.
class CMediaDevice {
 public:
  explicit CMediaDevice(ISmartPtr<::TQ::Media::IMediaDeviceEx> device) noexcept;
  ~CMediaDevice();

  // The recording is started by an operation that holds the public device.
  void Attach(MediaDevice* self) noexcept { m_self = self; }
  ::TQ::Media::IMediaDeviceEx* GetEngine() const noexcept { return m_device.Get(); }

  Platform::HString GetId();
  Platform::HString GetName();
  // 0 sound, 1 video.
  int32_t GetKind();
  // 0 no recorder, 1 recorded, 2 paused, 3 recording.
  int32_t GetState();
  Platform::HString GetFileName();
  // An empty name raises ErrorInvalidParam; the recorder is let go.
  void PutFileName(const Platform::HString& value);
  // Milliseconds.
  double GetDuration();
  // Only once recorded, else ErrorInvalidUse.
  Platform::CRuntimePtr<SequentialStream> GetRecordedStream();
  // An operation on the thread pool that starts the recording, waits until it runs and gives the
  // platform capture that records; a start that fails, or a recording that does not begin, fails
  // the operation with its error. `audio` gives the sound of a video device.
  Platform::CRuntimePtr<Platform::IRuntimeObject> StartAsync(MediaDevice* audio);
  void Pause();
  bool Stop();

 private:
  ISmartPtr<::TQ::Media::IMediaDeviceEx> m_device;
  MediaDevice* m_self = nullptr;
};

// New public objects over the engine objects, taken over; null gives null.
Platform::CRuntimePtr<Media> WrapMedia(::TQ::Media::IMedia* media);
Platform::CRuntimePtr<ClipStream> WrapClipStream(ISmartPtr<::TQ::Media::IClipStream> clip);
Platform::CRuntimePtr<MediaDevice> WrapMediaDevice(ISmartPtr<::TQ::Media::IMediaDeviceEx> device);

// For the boundary sweep: the application's media service, an empty clip and a device that was
// never listed.
Platform::CRuntimePtr<Media> SampleMedia();
Platform::CRuntimePtr<ClipStream> SampleClipStream();
Platform::CRuntimePtr<MediaDevice> SampleMediaDevice();

}  // namespace Impl
}  // namespace TQ::UWP::Media
