/*
 * Drives a capture through an asynchronous start, pauses and a stop, and hands out the result as
 * an engine stream. StartRecording prepares the stream and the adapter and begins initialization;
 * its completion picks a profile and starts recording, and that step's completion ends the start
 * in EndStart. The public operations that change the state first wait for a pending start. m_lock
 * guards the shared state but is released around waits, because the completion handlers take it
 * too.
 */
#include "engine/os/media/media_recorder.h"

#include <chrono>
#include <utility>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/media/media_device.h"
#include "engine/os/media/media_library.h"
#include "engine/os/media/media_source.h"
#include "engine/os/random_access_stream_over_engine_stream.h"
#include "engine/os/system_tools.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::OS {

namespace {

using Platform::CaptureOperation;
using Platform::CRuntimePtr;
using Platform::MediaEncodingProfile;

// The capture's steps end on their own; a day stands for "no time limit".
constexpr std::chrono::milliseconds kNoLimit = std::chrono::hours(24);

uint64_t Ticks() { return CSystemTools::Instance()->GetTickCount(); }

// Ignores ASCII case in `name` only, so `wanted` must be given in capitals: "aac" matches "AAC",
// while "AACX" does not, since both strings must end together. A null name matches nothing.
bool SameName(const char16_t* name, const char* wanted) {
  if (!name) return false;
  for (; *name && *wanted; ++name, ++wanted) {
    char16_t c = *name;
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != static_cast<unsigned char>(*wanted)) return false;
  }
  return !*name && !*wanted;
}

// Waits for a step of the capture; true when it completed.
bool Completed(CaptureOperation* operation) {
  return operation && operation->Wait(kNoLimit) == Platform::AsyncStatus::Completed;
}

// The result code a step ended with; a step that ended without one (cancelled) counts as failed.
Platform::HResult StepError(CaptureOperation* step) {
  const Platform::HResult error = step ? step->GetErrorCode() : 0;
  return error ? error : Platform::kFail;
}

// Lets the step go once it has ended, so that what it holds is released on this thread.
void Drop(CRuntimePtr<CaptureOperation>& operation) {
  if (operation) operation->Wait(kNoLimit);
  operation.Reset();
}

}  // namespace

CMediaRecorder::CMediaRecorder(Media::IMediaDeviceEx* device, Media::IMediaDeviceEx* soundDevice)
    : m_device(device), m_soundDevice(soundDevice) {}

CMediaRecorder::~CMediaRecorder() {
  // The completion handlers hold a bare `this`, so the start has to end before any member goes.
  // The adapter is closed last, once the capture has stopped writing through it.
  WaitForStart();
  if (m_capture) {
    auto stop = CRuntimePtr<CaptureOperation>::Adopt(m_capture->StopRecordAsync());
    Drop(stop);
  }
  Drop(m_initOperation);
  Drop(m_recordOperation);
  if (m_adapter) m_adapter->Close();
}

int32_t CMediaRecorder::GetState() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_state;
}

// Adds the running stretch to the finished ones: 5000 ms recorded before a pause and 2000 ms since
// the resume give 7000. During a new start the state has not changed yet, so the earlier value is
// still returned.
double CMediaRecorder::GetDuration() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_state == MediaRecorderRecording)
    return m_recordedTime + static_cast<double>(Ticks() - m_stretchStart);
  return m_recordedTime;
}

ISmartPtr<IStream> CMediaRecorder::GetRecording() {
  std::lock_guard<std::mutex> lock(m_lock);
  // While a new start is pending the state is still Recorded, so the previous recording can be
  // fetched until the new one runs.
  if (m_state != MediaRecorderRecorded) ThrowEngineError(ErrorInvalidParam);
  return m_recordingStream;
}

bool CMediaRecorder::WaitForStart() {
  std::unique_lock<std::mutex> lock(m_lock);
  // Returns at once when no start is pending. The result is that of the last start, so it stays
  // true after that recording has stopped.
  m_startEnded.wait(lock, [this] { return !m_starting; });
  return m_started;
}

Platform::HResult CMediaRecorder::GetStartError() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_startError;
}

CRuntimePtr<Platform::CMediaCapture> CMediaRecorder::GetCapture() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_capture;
}

bool CMediaRecorder::StartRecording() {
  WaitForStart();
  std::unique_lock<std::mutex> lock(m_lock);
  // A recorder that is already recording raises ErrorInvalidParam. Because the wait above comes
  // first, a second call made during a start is judged by how that start ended.
  if (m_state != MediaRecorderIdle && m_state != MediaRecorderRecorded && m_state != MediaRecorderPaused) {
    ThrowEngineError(ErrorInvalidParam);
  }
  // A separate sound device must be an audio device and is accepted only beside a video device.
  if (m_soundDevice && (m_soundDevice->IsVideoDevice() || !m_device->IsVideoDevice())) {
    ThrowEngineError(ErrorInvalidParam);
  }

  if (m_state == MediaRecorderPaused) {
    // A counted copy keeps the capture alive while the lock is released for the wait.
    const CRuntimePtr<Platform::CMediaCapture> capture = m_capture;
    lock.unlock();
    auto resume = CRuntimePtr<CaptureOperation>::Adopt(capture->ResumeRecordAsync());
    if (Completed(resume.Get())) {
      lock.lock();
      m_state = MediaRecorderRecording;
      // A new stretch begins here, so the time spent paused is not counted.
      m_stretchStart = Ticks();
    }
    return true;
  }

  // What an earlier start left behind goes first, on this thread.
  lock.unlock();
  Drop(m_initOperation);
  Drop(m_recordOperation);
  if (m_adapter) m_adapter->Close();
  m_adapter.Reset();
  m_newStream = nullptr;

  Platform::MediaCaptureSettings settings;
  if (m_device->IsVideoDevice()) {
    settings.videoDeviceId = m_device->GetDeviceId();
  } else {
    settings.audioDeviceId = m_device->GetDeviceId();
  }
  // A video device with a sound device fills both ids and gives AudioAndVideo; a video device
  // alone gives Video, an audio device alone Audio.
  if (m_soundDevice) settings.audioDeviceId = m_soundDevice->GetDeviceId();
  settings.mode = !settings.videoDeviceId.empty() && !settings.audioDeviceId.empty()
                      ? Platform::StreamingCaptureMode::AudioAndVideo
                  : !settings.videoDeviceId.empty() ? Platform::StreamingCaptureMode::Video
                                                    : Platform::StreamingCaptureMode::Audio;

  auto capture = CRuntimePtr<Platform::CMediaCapture>::Adopt(Platform::CMediaCapture::Create());
  if (!capture) Platform::ThrowRuntimeError(Platform::kOutOfMemory);
  // The stream the recording goes to, made here so that its references all change on this thread;
  // it becomes the recording stream only once the recording runs.
  ISmartPtr<IStream> stream(CApp::Instance()->GetFactory()->CreateMemoryStream());
  auto adapter = CRuntimePtr<RandomAccessStreamOverEngineStream>::Adopt(
      RandomAccessStreamOverEngineStream::Create(stream.Get()));

  // Everything the completion handlers read is stored before InitializeAsync, since they may run
  // on another thread. m_recordingStream and m_state are left alone, so a failed start keeps an
  // earlier recording.
  lock.lock();
  m_capture = capture;
  m_newStream = std::move(stream);
  m_adapter = adapter;
  // The cast relies on Capture numbering its values as StreamingCaptureMode does; change them
  // together.
  m_captureKind = static_cast<Capture>(settings.mode);
  m_formatName = m_device->GetFormatName();
  // From here each path has to reach EndStart, or WaitForStart would block for good.
  m_starting = true;
  m_started = false;
  m_startError = 0;
  lock.unlock();

  CaptureOperation* initialize = nullptr;
  try {
    initialize = capture->InitializeAsync(settings);
  } catch (...) {
    // No completion handler is set yet, so the start is ended here before the exception goes on to
    // the caller.
    EndStart(false);
    throw;
  }
  lock.lock();
  // Stored before the handler is set, so that the operation stays referenced and a later Drop can
  // wait for it.
  m_initOperation = CRuntimePtr<CaptureOperation>::Adopt(initialize);
  lock.unlock();
  // Success here does not end the start; it goes on in SelectEncodingProfile, whose record step
  // calls EndStart.
  initialize->SetCompleted([this](CaptureOperation* step, Platform::AsyncStatus status) {
    if (status != Platform::AsyncStatus::Completed) {
      EndStart(false, StepError(step));
      return;
    }
    try {
      SelectEncodingProfile();
    } catch (...) {
      // An exception from choosing the profile or starting the record step becomes the start
      // error, and the waiting callers are released.
      EndStart(false, Platform::CurrentExceptionResult());
    }
  });
  return true;
}

// Second half of the start, run from the initialization's completion. It copies what it needs
// under the lock and calls the capture without it.
void CMediaRecorder::SelectEncodingProfile() {
  CRuntimePtr<Platform::CMediaCapture> capture;
  CRuntimePtr<RandomAccessStreamOverEngineStream> adapter;
  Capture kind;
  WString formatName;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    capture = m_capture;
    adapter = m_adapter;
    kind = m_captureKind;
    formatName = m_formatName;
  }
  // Skipped for a picture-only capture, which has no sound to set.
  if (kind != Capture::Video) capture->SetAudioVolume(100);
  const char16_t* format = formatName.c_str();
  MediaEncodingProfile profile;
  if (kind == Capture::Audio) {
    // Unknown or null format names fall to the last choice: "pcm" gives Wav, while "FLAC" gives
    // Mp3. Video works alike, with Mp4 as the fallback.
    profile = SameName(format, "AAC")    ? MediaEncodingProfile::M4a
              : SameName(format, "PCM")  ? MediaEncodingProfile::Wav
              : SameName(format, "WMA9") ? MediaEncodingProfile::Wma
                                         : MediaEncodingProfile::Mp3;
  } else {
    profile = SameName(format, "NV12")   ? MediaEncodingProfile::Avi
              : SameName(format, "WVC1") ? MediaEncodingProfile::Wmv
                                         : MediaEncodingProfile::Mp4;
  }
  CaptureOperation* record = capture->StartRecordToStreamAsync(profile, adapter.Get());
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_recordOperation = CRuntimePtr<CaptureOperation>::Adopt(record);
  }
  // The lock is already released, because EndStart takes it. StepError yields kFail even for a
  // completed step without a code, but EndStart ignores the error when the start succeeded.
  record->SetCompleted([this](CaptureOperation* step, Platform::AsyncStatus status) {
    EndStart(status == Platform::AsyncStatus::Completed, StepError(step));
  });
}

void CMediaRecorder::EndStart(bool started, Platform::HResult error) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!started) m_startError = error;
    if (started) {
      // Swapped, not copied: the streams' counts change only on the caller's thread.
      std::swap(m_recordingStream, m_newStream);
      m_state = MediaRecorderRecording;
      m_recordedTime = 0;
      m_stretchStart = Ticks();
    }
    m_started = started;
    // Cleared under the same lock as the result, so a woken waiter sees both together.
    m_starting = false;
  }
  if (!started) {
    Log::ILog* log = Log::CLog::Instance();
    if (log && log->IsLevel(2))
      LogLine(log) << "TQ: "
                   << "Media recording did not start\n";
  }
  m_startEnded.notify_all();
}

bool CMediaRecorder::PauseRecording() {
  WaitForStart();
  CRuntimePtr<Platform::CMediaCapture> capture;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state != MediaRecorderRecording) ThrowEngineError(ErrorInvalidParam);
    capture = m_capture;
  }
  // The capture answers a pause at once: frames stop being recorded from here.
  auto pause = CRuntimePtr<CaptureOperation>::Adopt(capture->PauseRecordAsync());
  if (Completed(pause.Get())) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_state = MediaRecorderPaused;
    // Closes the current stretch: 3000 ms from before plus a stretch of 2000 ms makes 5000, which
    // GetDuration reports until the resume.
    m_recordedTime += static_cast<double>(Ticks() - m_stretchStart);
  }
  return true;
}

// Stops the capture, lets go of everything that writes to the stream, and only then looks at its
// contents. The state changes at the end, to Recorded if the stop completed and the stream has
// bytes, otherwise to Idle.
bool CMediaRecorder::StopRecording() {
  WaitForStart();
  CRuntimePtr<Platform::CMediaCapture> capture;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state != MediaRecorderRecording && m_state != MediaRecorderPaused)
      ThrowEngineError(ErrorInvalidParam);
    capture = m_capture;
  }
  auto stop = CRuntimePtr<CaptureOperation>::Adopt(capture->StopRecordAsync());
  const bool finished = Completed(stop.Get());
  stop.Reset();
  // The capture has let the stream go: the adapter and the start's steps go too, so that the
  // recording stream is this thread's alone.
  Drop(m_initOperation);
  Drop(m_recordOperation);
  if (m_adapter) m_adapter->Close();
  m_adapter.Reset();
  m_newStream = nullptr;

  double measured = 0;
  ISmartPtr<IStream> recording;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    measured = m_recordedTime;
    // When paused, the last stretch is already in m_recordedTime and adding it again would count
    // it twice.
    if (m_state == MediaRecorderRecording) measured += static_cast<double>(Ticks() - m_stretchStart);
    recording = m_recordingStream;
  }
  bool recorded = false;
  if (finished && recording && recording->GetSize() > 0) {
    recorded = true;
    recording->Rewind();
    // The file's own length when it can be read back; a recording that cannot be is kept all the
    // same, with the time measured while it ran.
    if (IMediaLibrary* library = CSystemTools::Instance()->GetMediaLibrary()) {
      if (ISmartPtr<CMediaSource> source = library->CreateMediaSource(recording.Get())) {
        // Durations here are milliseconds, so the source's value is taken as microseconds: 5000000
        // becomes 5000.
        measured = source->GetDuration() / 1000;
      }
    }
    // Reading the length may have moved the position, and GetRecording hands out this same stream,
    // so it is put back to the start.
    recording->Rewind();
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_state = recorded ? MediaRecorderRecorded : MediaRecorderIdle;
    m_recordedTime = measured;
    // Without a capture, the destructor does not stop it a second time.
    m_capture.Reset();
  }
  return recorded;
}

}  // namespace TQ::OS
