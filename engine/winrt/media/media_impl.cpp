/*
 * Passes calls on the public media service, clips and capture devices to the engine objects behind
 * them, and turns results back into platform strings, signed numbers or new wrappers. The service
 * makes players and clips and walks or searches the device list; a device found twice gets two
 * public objects over engine devices. A recording begins with StartAsync, which does its work in
 * an operation, and its bytes come from GetRecordedStream once the device reports the recorded
 * state. Arguments are checked before the engine sees them, and a bad one leaves as an engine
 * error.
 */
#include "engine/winrt/media/media_impl.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/media/av/clip_stream.h"
#include "engine/media/av/media.h"
#include "engine/media/av/player.h"
#include "engine/os/media/media_device.h"
#include "engine/os/media/media_recorder.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/media/player_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/async_operation.h"
#include "platform/media/media_capture.h"
#include "platform/rt/boundary_guard.h"
#include "tq/uwp/media/clip_stream.h"
#include "tq/uwp/media/media.h"
#include "tq/uwp/media/media_device.h"
#include "tq/uwp/media/player.h"

namespace TQ::UWP::Media::Impl {

using Platform::CRuntimePtr;
using Platform::HString;

namespace {

// A null engine text becomes the empty string, so a caller cannot tell a text that is absent from
// one that is empty.
HString TextOf(const char16_t* text) { return text ? HString(text) : HString(); }

// The engine counts unsigned and the public members are signed: values up to 2147483647 pass
// unchanged, while 4294967295 would come out as -1.
int32_t Int(uint32_t value) { return static_cast<int32_t>(value); }

// Null stays null, so that a caller sees the absence of a stream at once instead of getting a
// wrapper over nothing.
CRuntimePtr<SequentialStream> StreamOver(ISmartPtr<IStream> stream) {
  return stream ? SequentialStream::Create(std::move(stream)) : nullptr;
}

}  // namespace

// The local reference keeps the engine player alive until WrapPlayer has counted its own; it goes
// at the end of the method and leaves the wrapper as holder.
CRuntimePtr<Player> CMediaService::CreatePlayer() {
  ISmartPtr<::TQ::Media::IPlayer> player = m_media->CreatePlayer();
  return WrapPlayer(player.Get());
}

CRuntimePtr<ClipStream> CMediaService::CreateClipStream() {
  return WrapClipStream(m_media->CreateClipStream());
}

// Only the engine device behind `previous` sets the position, so another wrapper of the same
// device serves as well. A full walk starts with null and passes each result back in until null
// comes.
CRuntimePtr<MediaDevice> CMediaService::GetNextDevice(MediaDevice* previous) {
  return WrapMediaDevice(
      m_media->NextDevice(previous ? previous->GetImplementation()->GetEngine() : nullptr));
}

CRuntimePtr<MediaDevice> CMediaService::FindDevice(const HString& id) {
  if (id.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // The first step lists the devices afresh.
  for (ISmartPtr<::TQ::Media::IMediaDeviceEx> device = m_media->NextDevice(nullptr); device;
       device = m_media->NextDevice(device.Get())) {
    // The whole identifier must match, case included. The move empties `device`, which is why the
    // method has to return here and not step on.
    if (std::u16string_view(device->GetId()) == id.View()) return WrapMediaDevice(std::move(device));
  }
  return nullptr;
}

CClipStream::CClipStream(ISmartPtr<::TQ::Media::IClipStream> clip) noexcept : m_clip(std::move(clip)) {}

// The header only declares the engine clip class; releasing the last reference needs its full
// definition, which is included here.
CClipStream::~CClipStream() = default;

CRuntimePtr<SequentialStream> CClipStream::GetStream() { return StreamOver(m_clip->GetStream()); }

void CClipStream::Open(SequentialStream* stream) {
  // The order matters: the null test must come before the two calls on the stream, and `||` stops
  // at the first that fails.
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  m_clip->Open(stream->GetEngineStream());
}

double CClipStream::GetDuration() { return m_clip->GetDuration(); }
HString CClipStream::GetAudioFormat() { return TextOf(m_clip->GetAudioFormat()); }
HString CClipStream::GetAudioLanguage() { return TextOf(m_clip->GetAudioLanguage()); }
int32_t CClipStream::GetAudioBitsPerSample() { return Int(m_clip->GetAudioBitsPerSample()); }
int32_t CClipStream::GetAudioChannels() { return Int(m_clip->GetAudioChannels()); }
int32_t CClipStream::GetAudioBytesPerSecond() { return Int(m_clip->GetAudioBytesPerSecond()); }
int32_t CClipStream::GetAudioSampleRate() { return Int(m_clip->GetAudioSampleRate()); }
int32_t CClipStream::GetAudioStreamCount() { return m_clip->GetAudioStreamCount(); }
int32_t CClipStream::GetAudioStream() { return m_clip->GetAudioStream(); }
// The index is not tested here; its range is left to the engine clip.
void CClipStream::PutAudioStream(int32_t value) { m_clip->SelectAudioStream(value); }
HString CClipStream::GetVideoFormat() { return TextOf(m_clip->GetVideoFormat()); }
HString CClipStream::GetVideoLanguage() { return TextOf(m_clip->GetVideoLanguage()); }
int32_t CClipStream::GetVideoBitRate() { return Int(m_clip->GetVideoBitrate()); }

Graphics::tq_size CClipStream::GetFrameSize() {
  // Both start at zero, so an engine that writes no size yields (0, 0) and not random values.
  double width = 0, height = 0;
  m_clip->GetFrameSize(&width, &height);
  return Graphics::tq_size{width, height};
}

double CClipStream::GetFrameRate() { return m_clip->GetFrameRate(); }
int32_t CClipStream::GetVideoStreamCount() { return m_clip->GetVideoStreamCount(); }
int32_t CClipStream::GetVideoStream() { return m_clip->GetVideoStream(); }
void CClipStream::PutVideoStream(int32_t value) { m_clip->SelectVideoStream(value); }

CRuntimePtr<Graphics::BitmapData> CClipStream::GetFrame(double time) {
  // NaN compares false with every number, so a later range test could let it through. Negative
  // times are finite and go on to the engine.
  if (!std::isfinite(time)) ThrowEngineError(ErrorInvalidParam);
  return Graphics::WrapBitmap(m_clip->GetFrame(time));
}

CMediaDevice::CMediaDevice(ISmartPtr<::TQ::Media::IMediaDeviceEx> device) noexcept
    : m_device(std::move(device)) {}

CMediaDevice::~CMediaDevice() = default;

HString CMediaDevice::GetId() { return TextOf(m_device->GetId()); }
HString CMediaDevice::GetName() { return TextOf(m_device->GetName()); }
int32_t CMediaDevice::GetKind() { return m_device->GetKind(); }
int32_t CMediaDevice::GetState() { return m_device->GetState(); }
// The public file name is the format text of the engine device; the setter writes the same text,
// so the pair must stay on it together.
HString CMediaDevice::GetFileName() { return TextOf(m_device->GetFormat()); }

void CMediaDevice::PutFileName(const HString& value) {
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_device->SetFormat(value.Data());
}

double CMediaDevice::GetDuration() { return m_device->GetDuration(); }

// A paused or running recording raises here too, since only the recorded state passes. A recorded
// device without a result gives null through StreamOver.
CRuntimePtr<SequentialStream> CMediaDevice::GetRecordedStream() {
  if (m_device->GetState() != OS::MediaRecorderRecorded) ThrowEngineError(ErrorInvalidUse);
  return StreamOver(m_device->GetResult());
}

// Attach must have set m_self before, because the work takes its device from there. Errors of the
// recording itself reach the caller through the operation, not from this call.
CRuntimePtr<Platform::IRuntimeObject> CMediaDevice::StartAsync(MediaDevice* audio) {
  using Capture = CRuntimePtr<Platform::CMediaCapture>;
  using Operation = Platform::CAsyncOperation<Capture>;
  // The work holds the public devices (counted atomically), never engine references of its own:
  // engine counts change on the app's thread only.
  CRuntimePtr<MediaDevice> device(m_self);
  CRuntimePtr<MediaDevice> sound(audio);
  // The work copies both references, so the devices stay alive while it may still run, even when
  // the caller has dropped its own. `sound` is null without `audio`, and the engine is then
  // started with null.
  auto operation = CRuntimePtr<Operation>::Adopt(Operation::Start([device, sound]() -> Capture {
    return Platform::Guarded(nullptr, [&]() -> Capture {
      ::TQ::Media::IMediaDeviceEx* engine = device->GetImplementation()->GetEngine();
      // A false answer from the engine means no recording was started, so there is nothing to wait
      // for below.
      if (!engine->Start(sound ? sound->GetImplementation()->GetEngine() : nullptr))
        ThrowEngineError(ErrorNotImplemented);
      // The recorder that can be waited on is reached through the engine's own device class; a
      // device of another class ends in ErrorNotImplemented.
      auto* ours = dynamic_cast<::TQ::Media::CMediaDevice*>(engine);
      OS::CMediaRecorder* recorder = ours ? ours->Recorder() : nullptr;
      if (!recorder) ThrowEngineError(ErrorNotImplemented);
      // A start that fails ends the wait as well: the operation fails with the capture's error.
      if (!recorder->WaitForStart()) {
        // A zero error code would read as success, so kFail takes its place and the operation
        // fails in either case.
        const Platform::HResult error = recorder->GetStartError();
        Platform::ThrowRuntimeError(error ? error : Platform::kFail);
      }
      // Read only after the wait has succeeded, so the capture handed out is one that already
      // records.
      return recorder->GetCapture();
    });
  }));
  if (!operation) ThrowEngineError(ErrorOutOfMemory);
  // The caller gets the operation as a plain runtime object with a count of its own; the adopted
  // reference ends with this method.
  return CRuntimePtr<Platform::IRuntimeObject>(static_cast<Platform::IRuntimeObject*>(operation.Get()));
}

void CMediaDevice::Pause() { m_device->Pause(); }

bool CMediaDevice::Stop() { return m_device->Stop(); }

CRuntimePtr<Media> WrapMedia(::TQ::Media::IMedia* media) {
  if (!media) return nullptr;
  return Media::FromImpl(std::make_unique<CMediaService>(media));
}

CRuntimePtr<ClipStream> WrapClipStream(ISmartPtr<::TQ::Media::IClipStream> clip) {
  if (!clip) return nullptr;
  return ClipStream::FromImpl(std::make_unique<CClipStream>(std::move(clip)));
}

CRuntimePtr<MediaDevice> WrapMediaDevice(ISmartPtr<::TQ::Media::IMediaDeviceEx> device) {
  if (!device) return nullptr;
  return MediaDevice::FromImpl(std::make_unique<CMediaDevice>(std::move(device)));
}

CRuntimePtr<Media> SampleMedia() { return WrapMedia(CApp::Instance()->GetFactory()->GetMedia()); }

CRuntimePtr<ClipStream> SampleClipStream() {
  return WrapClipStream(MakeRef<::TQ::Media::CMediaClipStream>());
}

// Made directly and not through the service, so it is in no device list and GetNextDevice gives
// null after it.
CRuntimePtr<MediaDevice> SampleMediaDevice() {
  return WrapMediaDevice(MakeRef<::TQ::Media::CMediaDevice>(WString(u"Sample"), WString(u"sample:none"),
                                                            ::TQ::Media::MediaDeviceAudio));
}

}  // namespace TQ::UWP::Media::Impl
