/*
 * Drives one recording on a capture device by checking the recorder's state before passing each
 * request on. The state is not stored here: it is asked of the recorder, and a device without one
 * counts as idle. Start creates the recorder when there is none, and SetFormat drops it.
 */
#include "engine/os/media/media_device.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/media/media_library.h"
#include "engine/os/media/media_recorder.h"
#include "engine/os/system_tools.h"

namespace TQ::Media {

namespace {

// What a recorder needs of a device, in a device of its own that holds no recorder.
ISmartPtr<IMediaDeviceEx> DescriptionOf(IMediaDeviceEx* device) {
  // Null passes through, which is how a recording without a separate sound device reaches the
  // library.
  if (!device) return nullptr;
  auto copy = MakeRef<CMediaDevice>(WString(device->GetName()), WString(device->GetDeviceId()),
                                    device->IsVideoDevice() ? MediaDeviceVideo : MediaDeviceAudio);
  // SetFormatName raises an error on an empty name, so a device with no format set must skip it.
  if (*device->GetFormatName()) copy->SetFormatName(device->GetFormatName());
  return copy;
}

}  // namespace

CMediaDevice::CMediaDevice(const WString& name, const WString& id, uint8_t kind)
    : m_name(name), m_id(id), m_kind(kind) {}

// Defined here because releasing m_recorder needs the full CMediaRecorder type, which the header
// only declares.
CMediaDevice::~CMediaDevice() = default;

void CMediaDevice::SetFormat(const char16_t* format) {
  if (!format || !*format) ThrowEngineError(ErrorInvalidParam);
  m_format = format;
  // From here the device reports idle, and a finished recording is no longer available through
  // GetResult. A caller that holds the recorder from GetRecorder still keeps it.
  m_recorder = nullptr;
}

int32_t CMediaDevice::GetState() { return m_recorder ? m_recorder->GetState() : OS::MediaRecorderIdle; }

double CMediaDevice::GetDuration() { return m_recorder ? m_recorder->GetDuration() : 0.0; }

ISmartPtr<IStream> CMediaDevice::GetResult() {
  // The check also guards the pointer: without a recorder the state is idle, so the call below
  // never meets null.
  if (GetState() != OS::MediaRecorderRecorded) ThrowEngineError(ErrorInvalidUse);
  return m_recorder->GetRecording();
}

bool CMediaDevice::Start(IMediaDeviceEx* sound) {
  const int32_t state = GetState();
  if (state != OS::MediaRecorderIdle && state != OS::MediaRecorderRecorded) ThrowEngineError(ErrorInvalidUse);
  if (sound && (m_kind != MediaDeviceVideo || sound->IsVideoDevice())) ThrowEngineError(ErrorInvalidUse);
  // A finished recorder is used again. The format and the sound device are therefore fixed when
  // the recorder is made, and `sound` has no effect on a later start until SetFormat has dropped
  // the recorder.
  if (!m_recorder) {
    OS::IMediaLibrary* library = OS::CSystemTools::Instance()->GetMediaLibrary();
    if (!library) return false;
    m_recorder = library->CreateMediaRecorder(DescriptionOf(this).Get(), DescriptionOf(sound).Get());
    if (!m_recorder) return false;
  }
  return m_recorder->StartRecording();
}

bool CMediaDevice::Pause() {
  const int32_t state = GetState();
  // Idle is refused here, so m_recorder is set below.
  if (state != OS::MediaRecorderRecording && state != OS::MediaRecorderPaused)
    ThrowEngineError(ErrorInvalidUse);
  return m_recorder->PauseRecording();
}

bool CMediaDevice::Stop() {
  const int32_t state = GetState();
  if (state == OS::MediaRecorderRecorded) return true;
  // Nothing was recorded to stop.
  if (state == OS::MediaRecorderIdle) return false;
  // The two states handled above are the ones that need no stop; any other comes from an existing
  // recorder.
  return m_recorder->StopRecording();
}

ISmartPtr<OS::CMediaRecorder> CMediaDevice::GetRecorder() { return m_recorder; }

}  // namespace TQ::Media
