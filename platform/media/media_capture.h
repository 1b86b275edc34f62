#pragma once
// The platform's media capture: records from capture devices (see capture_devices.h) into a
// platform random-access stream, encoded with one of the fixed encoding profiles. Frames are
// taken in real time on a thread of the capture's own; every step completes asynchronously.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/async_operation.h"
#include "platform/runtime_object.h"

namespace TQ::Platform {

class IRandomAccessStream;

enum class StreamingCaptureMode : int32_t { AudioAndVideo = 0, Audio = 1, Video = 2 };

struct MediaCaptureSettings {
  std::u16string videoDeviceId;
  std::u16string audioDeviceId;
  StreamingCaptureMode mode = StreamingCaptureMode::AudioAndVideo;
};

// Containers with their codecs: MP3; M4A with AAC; WAV with 16-bit PCM; WMA (ASF with WMA 2);
// MP4 with H.264 and AAC; WMV (ASF with WMV 8 and WMA 2, the video codec the system can encode);
// AVI with raw NV12 video and 16-bit PCM.
enum class MediaEncodingProfile : int32_t { Mp3, M4a, Wav, Wma, Mp4, Wmv, Avi };

using CaptureOperation = CAsyncOperation<bool>;

class CMediaCapture final : public IRuntimeObject {
 public:
  // A new capture with one reference; none when it cannot be made.
  static CMediaCapture* Create() noexcept;

  uint32_t AddRef() override;
  uint32_t Release() override;
  HResult GetRuntimeClassName(const char16_t** name) override;
  HResult GetTrustLevel(TrustLevel* level) override;

  // Each returns the started operation with one reference; a failed step ends it in the error
  // state. Pause keeps the devices open and drops their frames until resumed.
  CaptureOperation* InitializeAsync(const MediaCaptureSettings& settings);
  CaptureOperation* StartRecordToStreamAsync(MediaEncodingProfile profile, IRandomAccessStream* stream);
  CaptureOperation* PauseRecordAsync();
  CaptureOperation* ResumeRecordAsync();
  // Ends the recording: the encoders are drained and the file is finished; the stream is let go
  // before the operation completes. It fails when no packet was written (a stop right after the
  // start, or during a pause that began at once): such a file holds no media.
  CaptureOperation* StopRecordAsync();

  // Percent, 0..100; the capture records at full level.
  void SetAudioVolume(double percent);
  double GetAudioVolume() const;

  // Photos. The frame sizes the initialised video device can take pictures at, as it lists them
  // (a generated source: the one size it makes); empty before initialisation or without video.
  struct PhotoSize {
    uint32_t width = 0;
    uint32_t height = 0;
  };
  std::vector<PhotoSize> GetAvailablePhotoSizes();
  // Photos are taken at `size`, one of the listed ones: a device running at another size is
  // opened again at it. Fails while recording.
  CaptureOperation* SetPhotoSizeAsync(PhotoSize size);
  // The device's next picture, converted to 24-bit colour and written to the stream (from where
  // it stands) as a BMP file. Fails without an initialised video device, while recording, for a
  // picture past the pixel budget, and when the device gives no picture within a few hundred
  // packets (a source that ends or breaks before its first whole frame).
  CaptureOperation* CapturePhotoToStreamAsync(IRandomAccessStream* stream);

  struct Session;

 private:
  template <class T, class... Args>
  friend T* NewRuntimeObject(Args&&... args) noexcept;
  template <class T>
  friend void DeleteRuntimeObject(T* object) noexcept;
  CMediaCapture();
  ~CMediaCapture();
  // Runs `step` on the pool with a reference to the capture, its steps one at a time.
  CaptureOperation* Run(std::function<bool(CMediaCapture*)> step);
  bool Initialize(const MediaCaptureSettings& settings);
  bool StartRecording(MediaEncodingProfile profile, IRandomAccessStream* stream);
  bool Pause();
  bool Resume();
  bool Stop();
  bool SetPhotoSize(PhotoSize size);
  bool CapturePhoto(IRandomAccessStream* stream);

  std::atomic<uint32_t> m_count{1};
  std::atomic<double> m_volume{100.0};
  std::mutex m_stepLock;
  std::unique_ptr<Session> m_session;
  // The video device of the session, for opening it again at another photo size.
  std::u16string m_videoDeviceId;
};

}  // namespace TQ::Platform
