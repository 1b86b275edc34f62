#pragma once
// A media clip opened from an engine stream: which of its audio and video streams are read, how
// many of each it has, their formats, languages and sizes, the clip's duration, and single
// pictures grabbed from its video.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/media/media_reader.h"

namespace TQ {
class IStream;
namespace Graphics {
class IBitmapDataEx;
}
namespace Platform {
class IRandomAccessStream;
}

namespace OS {

// GetType answers 1. Stream indexes count per kind: audio stream 1 is the clip's second audio
// stream. Times are microseconds.
class IMediaSource : public IRefObject {
 public:
  // Not counted for the caller.
  virtual IStream* GetStream() = 0;
  // 0 when the clip gives no duration.
  virtual double GetDuration() = 0;
  // The chosen audio stream's format ("PCM", "AAC" ...; a subtype text for others); empty
  // without audio, never null.
  virtual const char16_t* GetAudioFormat() = 0;
  // Null when the stream names no language.
  virtual const char16_t* GetAudioLanguage() = 0;
  // The chosen audio stream's values, 0 where it does not tell; no audio raises ErrorInvalidUse.
  virtual uint32_t GetAudioBitsPerSample() = 0;
  virtual uint32_t GetAudioChannels() = 0;
  virtual uint32_t GetAudioBytesPerSecond() = 0;
  virtual uint32_t GetAudioSampleRate() = 0;
  virtual int32_t GetAudioStreamCount() = 0;
  // -1 for none.
  virtual int32_t GetAudioStream() = 0;
  // An index at or past the count raises ErrorOutOfRange.
  virtual void SelectAudioStream(int32_t index) = 0;
  virtual const char16_t* GetVideoFormat() = 0;
  virtual const char16_t* GetVideoLanguage() = 0;
  // The chosen video stream's values, 0 where it does not tell; no video raises ErrorInvalidUse.
  virtual void GetFrameSize(double* width, double* height) = 0;
  virtual double GetFrameRate() = 0;
  // Kilobits (1024 bits) per second.
  virtual uint32_t GetVideoBitrate() = 0;
  // A new 24-bit RGB bitmap of the chosen video stream's picture at `time`, at the decoded size;
  // null without video or when no picture can be decoded.
  virtual ISmartPtr<Graphics::IBitmapDataEx> GetFrame(double time) = 0;
  virtual int32_t GetVideoStreamCount() = 0;
  virtual int32_t GetVideoStream() = 0;
  virtual void SelectVideoStream(int32_t index) = 0;

 protected:
  ~IMediaSource() = default;
};

class CMediaSource final : public CRefCounter<IMediaSource> {
 public:
  CMediaSource();
  ~CMediaSource();

  // Resolves the stream, keeps the reader and the stream and chooses the streams; false (with a
  // level-2 log line) when the stream is no media.
  bool OpenStream(IStream* stream);
  // The platform reader over the stream's bytes from its start; none for no stream or bytes
  // that are no media.
  static Platform::CRuntimePtr<Platform::CMediaReader> ResolveStream(IStream* stream);
  // Counts the audio and video streams and chooses the ones the clip reads by default.
  void LoadStream();
  // The language of stream `index` of the reader; empty when it has none.
  WString GetStreamLanguage(uint32_t index) const;
  // The platform's view of the kept stream, made on first demand, for the platform to read the
  // clip again from.
  Platform::IRandomAccessStream* GetMediaSource();
  // The format name of a stream description: the names media players show, else the platform's
  // subtype text "{XXXXXXXX-0000-0010-8000-00AA00389B71}" of the container's tag.
  static WString SubtypeName(const Platform::MediaStreamInfo& info, bool video);

  IStream* GetStream() override { return m_stream.Get(); }
  double GetDuration() override;
  const char16_t* GetAudioFormat() override;
  const char16_t* GetAudioLanguage() override {
    return m_audioLanguage.empty() ? nullptr : m_audioLanguage.c_str();
  }
  uint32_t GetAudioBitsPerSample() override;
  uint32_t GetAudioChannels() override;
  uint32_t GetAudioBytesPerSecond() override;
  uint32_t GetAudioSampleRate() override;
  int32_t GetAudioStreamCount() override { return m_audioCount; }
  int32_t GetAudioStream() override { return m_audioIndex; }
  void SelectAudioStream(int32_t index) override;
  const char16_t* GetVideoFormat() override;
  const char16_t* GetVideoLanguage() override {
    return m_videoLanguage.empty() ? nullptr : m_videoLanguage.c_str();
  }
  void GetFrameSize(double* width, double* height) override;
  double GetFrameRate() override;
  uint32_t GetVideoBitrate() override;
  ISmartPtr<Graphics::IBitmapDataEx> GetFrame(double time) override;
  int32_t GetVideoStreamCount() override { return m_videoCount; }
  int32_t GetVideoStream() override { return m_videoIndex; }
  void SelectVideoStream(int32_t index) override;

  // Descriptions of the chosen streams (no media type when none was chosen).
  const Platform::MediaStreamInfo& GetAudioMediaType() const { return m_audioType; }
  const Platform::MediaStreamInfo& GetVideoMediaType() const { return m_videoType; }

 private:
  // Raises the platform's invalid-pointer error without a reader.
  Platform::CMediaReader* Reader() const;
  // The reader's stream number of the `index`-th stream of `kind`; -1 when there is none.
  int32_t StreamNumberOf(Platform::MediaMajorType kind, int32_t index) const;
  void Select(Platform::MediaMajorType kind, int32_t index);
  const Platform::MediaStreamInfo& Chosen(Platform::MediaMajorType kind) const;

  ISmartPtr<IStream> m_stream;
  Platform::CRuntimePtr<Platform::CMediaReader> m_reader;
  Platform::CRuntimePtr<Platform::IRandomAccessStream> m_mediaSource;
  Platform::MediaStreamInfo m_audioType;
  Platform::MediaStreamInfo m_videoType;
  int32_t m_audioIndex = -1;
  int32_t m_audioCount = 0;
  int32_t m_videoIndex = -1;
  int32_t m_videoCount = 0;
  // The reader's stream number of the chosen video stream.
  int32_t m_videoNumber = -1;
  WString m_audioFormat;
  WString m_videoFormat;
  WString m_audioLanguage;
  WString m_videoLanguage;
};

}  // namespace OS
}  // namespace TQ
