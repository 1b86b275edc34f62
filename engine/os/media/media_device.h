#pragma once
// A capture device as the media layer describes it: name, identifier, kind and the format name
// that chooses how a recording from it is encoded; and the recording it drives.
//
// The device holds its recorder counted. The recorder it makes is made over copies of the two
// devices' descriptions, not over the devices themselves, so that no device is held by the
// recorder it holds: a recorder handed out (GetRecorder) outlives its device safely, and a
// device that goes frees its recorder.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
namespace OS {
class CMediaRecorder;
}

namespace Media {

enum MediaDeviceKind : uint8_t { MediaDeviceAudio = 0, MediaDeviceVideo = 1 };

class IMediaDeviceEx : public IRefObject {
 public:
  virtual const char16_t* GetName() const = 0;
  // Never none.
  virtual const char16_t* GetDeviceId() const = 0;
  // Non-zero for a video capture device.
  virtual int32_t IsVideoDevice() const = 0;
  // Empty until one is set.
  virtual const char16_t* GetFormatName() const = 0;
  // An empty or missing name raises ErrorInvalidParam.
  virtual void SetFormatName(const char16_t* name) = 0;

  // The identifier given to the platform's capture.
  virtual const char16_t* GetId() const = 0;
  // MediaDeviceAudio or MediaDeviceVideo.
  virtual int32_t GetKind() const = 0;
  // The recorder's state (OS::MediaRecorderState); idle without a recorder.
  virtual int32_t GetState() = 0;
  virtual const char16_t* GetFormat() const = 0;
  // As SetFormatName; the recorder is let go, so the next start records in the new format.
  virtual void SetFormat(const char16_t* format) = 0;
  // Milliseconds recorded; 0 without a recorder.
  virtual double GetDuration() = 0;
  // The finished recording; ErrorInvalidUse unless a recording is finished.
  virtual ISmartPtr<IStream> GetResult() = 0;
  // Starts (or resumes) recording, with the sound of `sound` for a video device. Only while idle
  // or finished; a second device must be an audio device given to a video device; both else raise
  // ErrorInvalidUse. False when no recorder can be made.
  virtual bool Start(IMediaDeviceEx* sound) = 0;
  // Only while recording or paused, else ErrorInvalidUse.
  virtual bool Pause() = 0;
  // True at once for a finished recording; false for a device that never recorded.
  virtual bool Stop() = 0;
  // With a reference; none before the first start.
  virtual ISmartPtr<OS::CMediaRecorder> GetRecorder() = 0;

 protected:
  ~IMediaDeviceEx() = default;
};

class CMediaDevice final : public CRefCounter<IMediaDeviceEx> {
 public:
  CMediaDevice(const WString& name, const WString& id, uint8_t kind);
  ~CMediaDevice() override;

  const char16_t* GetName() const override { return m_name.c_str(); }
  const char16_t* GetDeviceId() const override { return m_id.c_str(); }
  int32_t IsVideoDevice() const override { return m_kind == MediaDeviceVideo ? 1 : 0; }
  const char16_t* GetFormatName() const override { return m_format.c_str(); }
  void SetFormatName(const char16_t* name) override { SetFormat(name); }

  const char16_t* GetId() const override { return m_id.c_str(); }
  int32_t GetKind() const override { return m_kind; }
  int32_t GetState() override;
  const char16_t* GetFormat() const override { return m_format.c_str(); }
  void SetFormat(const char16_t* format) override;
  double GetDuration() override;
  ISmartPtr<IStream> GetResult() override;
  bool Start(IMediaDeviceEx* sound) override;
  bool Pause() override;
  bool Stop() override;
  ISmartPtr<OS::CMediaRecorder> GetRecorder() override;
  // The same without a reference, for callers on other threads: engine counts change on the
  // thread that owns the device only.
  OS::CMediaRecorder* Recorder() const { return m_recorder.Get(); }

 private:
  WString m_name;
  WString m_id;
  WString m_format;
  uint8_t m_kind;
  ISmartPtr<OS::CMediaRecorder> m_recorder;
};

}  // namespace Media
}  // namespace TQ
