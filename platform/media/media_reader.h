#pragma once
// The platform's source reader: a media file read from a platform random-access stream, with the
// description of its streams. Media comes from documents and is not trusted: only the containers
// below are recognised, nothing the file names is ever opened (no protocols, no nested files,
// playlists or concatenation lists), and stream counts and frame sizes are bounded before
// anything is decoded.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime_object.h"

namespace TQ::Platform {

class IRandomAccessStream;

// WAV, MP3, MPEG-4 (M4A), ASF (WMA, WMV), AVI, Matroska (WebM) and Ogg.
extern const char kMediaContainers[];
constexpr uint32_t kMaxMediaStreams = 64;
// Largest frame side, and largest frame area, that a clip may claim.
constexpr int32_t kMaxFrameSide = 16384;
constexpr int64_t kMaxFramePixels = int64_t{8192} * 8192;

// The stream index is past the last stream.
constexpr HResult kInvalidStreamNumber = static_cast<HResult>(0xC00D36B3u);
// The bytes are no media the reader accepts.
constexpr HResult kUnsupportedByteStream = static_cast<HResult>(0xC00D36C4u);

enum class MediaMajorType : int32_t { Other = 0, Audio = 1, Video = 2 };

struct MediaStreamInfo {
  MediaMajorType majorType = MediaMajorType::Other;
  // Read by default: the stream the file marks as default for its kind, else the first of its kind.
  bool selected = false;
  std::u16string language;  // as the file gives it, e.g. "eng"; empty when none
  std::string codec;        // the codec's short name, e.g. "h264"
  uint32_t codecTag = 0;    // the container's tag for the codec (FourCC or format tag); 0 when none
  std::string pixelFormat;  // a video stream's decoded pixel layout, e.g. "yuv420p"; empty when unknown
  int32_t width = 0, height = 0;
  int32_t sampleRate = 0, channels = 0;
  int32_t bitsPerSample = 0;  // 0 when the stream does not tell
  int64_t bitRate = 0;        // bits per second; 0 when the stream does not tell
  double frameRate = 0;       // frames per second; 0 when the stream does not tell
};

// One decoded picture in 8-bit R, G, B order, rows of `stride` bytes.
struct MediaFrame {
  int32_t width = 0, height = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> pixels;
};

class CMediaReader final : public IRuntimeObject {
 public:
  // Reads the container header and the stream descriptions; a new reader with one reference, or
  // none with the reason in `result` (kUnsupportedByteStream for bytes that are no accepted media).
  // The stream is read on the calling thread and no longer used once Open has returned.
  static CMediaReader* Open(IRandomAccessStream* stream, HResult* result);

  uint32_t AddRef() override;
  uint32_t Release() override;
  HResult GetRuntimeClassName(const char16_t** name) override;
  HResult GetTrustLevel(TrustLevel* level) override;

  // kInvalidStreamNumber past the last stream.
  HResult GetStreamInfo(uint32_t index, MediaStreamInfo* info) const;
  // The presentation duration in 100-ns units; kFail when the file gives none.
  HResult GetDuration(uint64_t* duration) const;
  // The picture of video stream `index` shown at `time` (100-ns units from the clip's start), or
  // the last one when the clip ends before; the container is read afresh from `stream`. The
  // picture's size is the decoded one, whatever the container claims, and bounded like a stream's.
  // kInvalidStreamNumber for no video stream at `index`, kUnsupportedByteStream when no picture
  // can be decoded.
  static HResult DecodeFrame(IRandomAccessStream* stream, uint32_t index, uint64_t time, MediaFrame* frame);
  // The container's short name, e.g. "wav".
  const std::string& GetContainer() const { return m_container; }

 private:
  template <class T, class... Args>
  friend T* NewRuntimeObject(Args&&... args) noexcept;
  template <class T>
  friend void DeleteRuntimeObject(T* object) noexcept;
  CMediaReader() = default;
  ~CMediaReader() = default;

  std::atomic<uint32_t> m_count{1};
  std::vector<MediaStreamInfo> m_streams;
  int64_t m_duration = -1;
  std::string m_container;
};

}  // namespace TQ::Platform
