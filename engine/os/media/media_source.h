#pragma once
// A media clip opened from an engine stream: which of its audio and video streams are read, how
// many of each it has, their languages and the clip's duration.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/media/media_reader.h"

namespace TQ {
class IStream;

namespace OS {

class IMediaSource : public IRefObject {
 public:
  // Microseconds; 0 when the clip gives no duration.
  virtual double GetDuration() = 0;
  // Ordinal of the chosen stream among the clip's audio (video) streams; -1 for none.
  virtual int32_t GetAudioChoice() const = 0;
  virtual int32_t GetAudioCount() const = 0;
  virtual int32_t GetVideoChoice() const = 0;
  virtual int32_t GetVideoCount() const = 0;
  virtual const WString& GetAudioLanguage() const = 0;
  virtual const WString& GetVideoLanguage() const = 0;

 protected:
  ~IMediaSource() = default;
};

class CMediaSource final : public CRefCounter<IMediaSource> {
 public:
  CMediaSource() = default;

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

  double GetDuration() override;
  int32_t GetAudioChoice() const override { return m_audioChoice; }
  int32_t GetAudioCount() const override { return m_audioCount; }
  int32_t GetVideoChoice() const override { return m_videoChoice; }
  int32_t GetVideoCount() const override { return m_videoCount; }
  const WString& GetAudioLanguage() const override { return m_audioLanguage; }
  const WString& GetVideoLanguage() const override { return m_videoLanguage; }
  // Descriptions of the chosen streams (no media type when none was chosen).
  const Platform::MediaStreamInfo& GetAudioMediaType() const { return m_audioType; }
  const Platform::MediaStreamInfo& GetVideoMediaType() const { return m_videoType; }

 private:
  // Raises the platform's invalid-pointer error without a reader.
  Platform::CMediaReader* Reader() const;

  ISmartPtr<IStream> m_stream;
  Platform::CRuntimePtr<Platform::CMediaReader> m_reader;
  Platform::MediaStreamInfo m_audioType;
  Platform::MediaStreamInfo m_videoType;
  int32_t m_audioChoice = -1;
  int32_t m_audioCount = 0;
  int32_t m_videoChoice = -1;
  int32_t m_videoCount = 0;
  WString m_title;
  WString m_description;
  WString m_audioLanguage;
  WString m_videoLanguage;
};

}  // namespace OS
}  // namespace TQ
