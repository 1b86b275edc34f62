#pragma once
// Records sound, or video with sound, from capture devices into an engine memory stream. The
// capture runs on threads of its own; the recorder's state is kept under one lock, so that the
// capture's completions and the caller always see it whole.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/media/media_capture.h"

namespace TQ {
class IStream;
class RandomAccessStreamOverEngineStream;
namespace Media {
class IMediaDeviceEx;
}

namespace OS {

enum MediaRecorderState : int32_t {
  MediaRecorderIdle = 0,
  MediaRecorderRecorded = 1,
  MediaRecorderPaused = 2,
  MediaRecorderRecording = 3,
};

class IMediaRecorder : public IRefObject {
 public:
  virtual int32_t GetState() = 0;
  // Milliseconds: while recording the time so far, while paused the time before the pause,
  // once recorded the length of the finished file.
  virtual double GetDuration() = 0;
  // The finished recording with one new reference; only in state Recorded.
  virtual ISmartPtr<IStream> GetRecording() = 0;
  // Starts a new recording, or resumes a paused one; a new recording has not necessarily begun
  // when this returns.
  virtual bool StartRecording() = 0;
  virtual bool PauseRecording() = 0;
  // Ends the recording and waits for the file; true when a recording is available: at least one
  // packet was written. Otherwise (a stop right after the start, or during a pause that began at
  // once) false, and the state is Idle.
  virtual bool StopRecording() = 0;

 protected:
  ~IMediaRecorder() = default;
};

class CMediaRecorder final : public CRefCounter<IMediaRecorder> {
 public:
  // `device` is required; `soundDevice` supplies the sound of a video recording.
  CMediaRecorder(Media::IMediaDeviceEx* device, Media::IMediaDeviceEx* soundDevice);
  ~CMediaRecorder() override;

  int32_t GetState() override;
  double GetDuration() override;
  ISmartPtr<IStream> GetRecording() override;
  bool StartRecording() override;
  bool PauseRecording() override;
  bool StopRecording() override;

  // Waits until the last start has ended; true when the recording runs. A start that failed is
  // logged at level 2 and leaves the state and the recording as they were.
  bool WaitForStart();
  // Why the last start failed: the failing capture step's result code; 0 while none has failed.
  Platform::HResult GetStartError();
  // The capture that records, with a reference; null before a start and after the stop.
  Platform::CRuntimePtr<Platform::CMediaCapture> GetCapture();

 private:
  enum class Capture : int32_t { AudioAndVideo = 0, Audio = 1, Video = 2 };
  void SelectEncodingProfile();
  // Ends the start in progress: the state changes only when the recording runs; a failed start
  // keeps `error`.
  void EndStart(bool started, Platform::HResult error = Platform::kFail);

  std::mutex m_lock;
  std::condition_variable m_startEnded;
  int32_t m_state = MediaRecorderIdle;
  Platform::CRuntimePtr<Platform::CMediaCapture> m_capture;
  ISmartPtr<IStream> m_recordingStream;
  double m_recordedTime = 0;
  ISmartPtr<Media::IMediaDeviceEx> m_device;
  ISmartPtr<Media::IMediaDeviceEx> m_soundDevice;
  uint64_t m_stretchStart = 0;
  // The start in progress: its new stream (taken as the recording stream once the recording
  // runs), the adapter the capture writes through, and its operations.
  bool m_starting = false;
  bool m_started = false;
  Platform::HResult m_startError = 0;
  Capture m_captureKind = Capture::Audio;
  WString m_formatName;  // the device's, as it was when the start began
  ISmartPtr<IStream> m_newStream;
  Platform::CRuntimePtr<RandomAccessStreamOverEngineStream> m_adapter;
  Platform::CRuntimePtr<Platform::CaptureOperation> m_initOperation;
  Platform::CRuntimePtr<Platform::CaptureOperation> m_recordOperation;
};

}  // namespace OS
}  // namespace TQ
