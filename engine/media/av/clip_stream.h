#pragma once
// A media clip over an engine stream: the media source's streams and picture in milliseconds.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
namespace Graphics {
class IBitmapDataEx;
}
namespace OS {
class IMediaSource;
}
namespace Media {

// GetType answers 1. The getters raise ErrorInvalidUse until the clip is open.
class IClipStream : public IRefObject {
 public:
  // Null when not open.
  virtual ISmartPtr<IStream> GetStream() = 0;
  // No stream raises ErrorInvalidParam, no media library ErrorNotImplemented, bytes that are no
  // media or a clip without duration ErrorInvalidFormat.
  virtual void Open(IStream* stream) = 0;
  // Milliseconds.
  virtual double GetDuration() = 0;
  virtual const char16_t* GetAudioFormat() = 0;
  virtual const char16_t* GetAudioLanguage() = 0;
  virtual uint32_t GetAudioBitsPerSample() = 0;
  virtual uint32_t GetAudioChannels() = 0;
  virtual uint32_t GetAudioBytesPerSecond() = 0;
  virtual uint32_t GetAudioSampleRate() = 0;
  virtual int32_t GetAudioStreamCount() = 0;
  virtual int32_t GetAudioStream() = 0;
  virtual void SelectAudioStream(int32_t index) = 0;
  virtual const char16_t* GetVideoFormat() = 0;
  virtual const char16_t* GetVideoLanguage() = 0;
  virtual uint32_t GetVideoBitrate() = 0;
  virtual void GetFrameSize(double* width, double* height) = 0;
  virtual double GetFrameRate() = 0;
  // The picture at `time` milliseconds; null when the clip has none.
  virtual ISmartPtr<Graphics::IBitmapDataEx> GetFrame(double time) = 0;
  virtual int32_t GetVideoStreamCount() = 0;
  virtual int32_t GetVideoStream() = 0;
  virtual void SelectVideoStream(int32_t index) = 0;

 protected:
  ~IClipStream() = default;
};

class CMediaClipStream final : public CRefCounter<IClipStream> {
 public:
  CMediaClipStream();
  ~CMediaClipStream();

  // The source the clip reads; null until it is open.
  OS::IMediaSource* GetMediaSource() const { return m_source.Get(); }

  ISmartPtr<IStream> GetStream() override;
  void Open(IStream* stream) override;
  double GetDuration() override;
  const char16_t* GetAudioFormat() override;
  const char16_t* GetAudioLanguage() override;
  uint32_t GetAudioBitsPerSample() override;
  uint32_t GetAudioChannels() override;
  uint32_t GetAudioBytesPerSecond() override;
  uint32_t GetAudioSampleRate() override;
  int32_t GetAudioStreamCount() override;
  int32_t GetAudioStream() override;
  void SelectAudioStream(int32_t index) override;
  const char16_t* GetVideoFormat() override;
  const char16_t* GetVideoLanguage() override;
  uint32_t GetVideoBitrate() override;
  void GetFrameSize(double* width, double* height) override;
  double GetFrameRate() override;
  ISmartPtr<Graphics::IBitmapDataEx> GetFrame(double time) override;
  int32_t GetVideoStreamCount() override;
  int32_t GetVideoStream() override;
  void SelectVideoStream(int32_t index) override;

 private:
  // The open source; ErrorInvalidUse when there is none.
  OS::IMediaSource* Source() const;

  ISmartPtr<OS::IMediaSource> m_source;
};

}  // namespace Media
}  // namespace TQ
