#pragma once
// The engine's door to the media services: media sources over engine streams, recorders from
// capture devices, and the list of capture devices. The system services own the one library.

#include <vector>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
namespace Media {
class CMediaDevice;
class IMediaDeviceEx;
}  // namespace Media

namespace OS {

class CMediaRecorder;
class CMediaSource;
class IMediaSession;

class IMediaLibrary {
 public:
  // A new, closed media session for playback.
  virtual ISmartPtr<IMediaSession> CreateMediaSession() = 0;
  // A source opened over the stream; none for no stream or bytes that are no media it accepts.
  virtual ISmartPtr<CMediaSource> CreateMediaSource(IStream* stream) = 0;
  // A recorder from `device`, with the sound of `soundDevice` when given; no device raises
  // ErrorInvalidParam.
  virtual ISmartPtr<CMediaRecorder> CreateMediaRecorder(Media::IMediaDeviceEx* device,
                                                        Media::IMediaDeviceEx* soundDevice) = 0;
  // Appends the video capture devices, then the audio ones; the list is not emptied first.
  virtual void EnumerateCaptureDevices(std::vector<ISmartPtr<Media::CMediaDevice>>& devices) = 0;

 protected:
  ~IMediaLibrary() = default;
};

class CMediaLibrary final : public IMediaLibrary {
 public:
  // Takes the media services' messages into the engine log while it lives.
  CMediaLibrary();
  ~CMediaLibrary();
  CMediaLibrary(const CMediaLibrary&) = delete;
  CMediaLibrary& operator=(const CMediaLibrary&) = delete;

  ISmartPtr<IMediaSession> CreateMediaSession() override;
  ISmartPtr<CMediaSource> CreateMediaSource(IStream* stream) override;
  ISmartPtr<CMediaRecorder> CreateMediaRecorder(Media::IMediaDeviceEx* device,
                                                Media::IMediaDeviceEx* soundDevice) override;
  void EnumerateCaptureDevices(std::vector<ISmartPtr<Media::CMediaDevice>>& devices) override;
};

}  // namespace OS
}  // namespace TQ
