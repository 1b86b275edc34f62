/*
 * Creates media sessions, sources and recorders, lists the capture devices and passes the media
 * services' messages to the engine log. What it creates is handed out as counted references; the
 * library itself keeps none of them.
 */
#include "engine/os/media/media_library.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/media/media_device.h"
#include "engine/os/media/media_recorder.h"
#include "engine/os/media/media_session.h"
#include "engine/os/media/media_source.h"
#include "platform/media/capture_devices.h"
#include "platform/media/media_log.h"

namespace TQ::OS {

namespace {

// The media services' errors at level 2, their warnings at level 3.
void WriteMediaLog(bool severe, const char* line) {
  // Looked up anew for each message, so a message that comes while there is no log is dropped.
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(severe ? 2 : 3))
    LogLine(log) << "TQ: "
                 << "Media: " << line << "\n";
}

}  // namespace

CMediaLibrary::CMediaLibrary() { Platform::SetMediaLogSink(WriteMediaLog); }

CMediaLibrary::~CMediaLibrary() { Platform::SetMediaLogSink(nullptr); }

ISmartPtr<IMediaSession> CMediaLibrary::CreateMediaSession() { return MakeRef<CMediaSession>(); }

ISmartPtr<CMediaSource> CMediaLibrary::CreateMediaSource(IStream* stream) {
  auto source = MakeRef<CMediaSource>();
  // A source that refuses the stream is released here, and the caller gets null.
  if (!source->OpenStream(stream)) return nullptr;
  return source;
}

ISmartPtr<CMediaRecorder> CMediaLibrary::CreateMediaRecorder(Media::IMediaDeviceEx* device,
                                                             Media::IMediaDeviceEx* soundDevice) {
  // Whether the two devices fit together is checked later, in StartRecording.
  if (!device) ThrowEngineError(ErrorInvalidParam);
  return MakeRef<CMediaRecorder>(device, soundDevice);
}

void CMediaLibrary::EnumerateCaptureDevices(std::vector<ISmartPtr<Media::CMediaDevice>>& devices) {
  // With two cameras and one microphone this appends three entries, the microphone last.
  for (const bool video : {true, false}) {
    std::vector<Platform::CaptureDevice> found;
    Platform::EnumerateCaptureDevices(video, found);
    for (const Platform::CaptureDevice& device : found) {
      devices.push_back(MakeRef<Media::CMediaDevice>(
          WString(device.name.begin(), device.name.end()), WString(device.id.begin(), device.id.end()),
          video ? Media::MediaDeviceVideo : Media::MediaDeviceAudio));
    }
  }
}

}  // namespace TQ::OS
