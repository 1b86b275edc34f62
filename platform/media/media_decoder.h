#pragma once
// One stream of a media file decoded in order, a picture or a block of sound at a time: what
// single-frame grabs and playback both read through. The file is opened with the same guards as
// the reader (containers, no protocols, bounded streams and pictures).

#include <cstdint>
#include <vector>

#include "platform/media/media_reader.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace TQ::Platform {

class IRandomAccessStream;

// Sound as playback hands it on: signed 16-bit samples, channels interleaved.
struct MediaSound {
  int32_t sampleRate = 0, channels = 0;
  std::vector<int16_t> samples;
};

class CMediaDecoder final {
 public:
  // Returned by Peek once the stream has given its last frame.
  static constexpr HResult kEndOfStream = 1;

  // Opens stream `index` (a video or an audio stream) of the media in `stream`; none with the
  // reason in `result` (kInvalidStreamNumber for no such stream of those kinds).
  static CMediaDecoder* Open(IRandomAccessStream* stream, uint32_t index, HResult* result);
  ~CMediaDecoder();
  CMediaDecoder(const CMediaDecoder&) = delete;
  CMediaDecoder& operator=(const CMediaDecoder&) = delete;

  MediaMajorType GetMajorType() const { return m_kind; }
  // Moves to the key frame at or before `microseconds` (from the clip's start); frames before
  // it are decoded again by Peek. A clip that cannot seek starts again from its beginning.
  HResult Seek(int64_t microseconds);
  // Decodes the next frame unless one is waiting; its time in microseconds from the clip's start
  // (the time of the frame before it when the file gives none). kEndOfStream after the last.
  HResult Peek(int64_t* microseconds);
  // The waiting frame becomes the current one.
  void Take();
  bool HasCurrent() const;
  // The current picture in 8-bit RGB at its decoded size, checked against the bounds.
  HResult ConvertPicture(MediaFrame* frame);
  // The current sound block appended to `sound` (its rate and channels set on the first).
  HResult ConvertSound(MediaSound* sound);

 private:
  CMediaDecoder() = default;
  HResult Receive();

  MediaMajorType m_kind = MediaMajorType::Other;
  int m_index = -1;
  AVFormatContext* m_format = nullptr;
  AVCodecContext* m_codec = nullptr;
  AVPacket* m_packet = nullptr;
  AVFrame* m_pending = nullptr;
  AVFrame* m_current = nullptr;
  SwsContext* m_scale = nullptr;
  SwrContext* m_resample = nullptr;
  int m_resampleFormat = -1, m_resampleRate = 0, m_resampleChannels = 0;
  int m_resampleOutRate = 0, m_resampleOutChannels = 0;
  int64_t m_start = 0;
  int64_t m_lastTime = 0;
  int64_t m_pendingTime = 0;
  bool m_hasPending = false;
  bool m_hasCurrent = false;
  bool m_drained = false;
  bool m_ended = false;
};

}  // namespace TQ::Platform
