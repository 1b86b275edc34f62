/*
 * Opens a media clip by having the platform reader parse an engine stream, then answers questions
 * about it from stored descriptions. OpenStream comes first: it keeps the reader and the stream,
 * and LoadStream walks the reader's streams to count them and take the defaults. The value getters
 * read the chosen descriptions, which Select replaces. GetFrame works apart from the reader: it
 * decodes from a second adapter over the kept stream, whose position it moves.
 */
#include "engine/os/media/media_source.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/os/media/media_library.h"
#include "engine/os/random_access_stream_over_engine_stream.h"
#include "engine/os/system_tools.h"

namespace TQ::OS {

namespace {

Log::ILog* LogAt(int32_t level) {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(level) ? log : nullptr;
}

struct NamedCodec {
  const char* codec;
  const char16_t* name;
};

// The platform reader's codec names, as players name the formats.
constexpr NamedCodec kAudioNames[] = {
    {"pcm_s16le", u"PCM"},
    {"pcm_s16be", u"PCM"},
    {"pcm_s24le", u"PCM"},
    {"pcm_s24be", u"PCM"},
    {"pcm_s32le", u"PCM"},
    {"pcm_s32be", u"PCM"},
    {"pcm_u8", u"PCM"},
    {"pcm_s8", u"PCM"},
    {"pcm_f32le", u"Float"},
    {"pcm_f32be", u"Float"},
    {"pcm_f64le", u"Float"},
    {"pcm_f64be", u"Float"},
    {"adpcm_ms", u"ADPCM"},
    {"pcm_alaw", u"ALAW"},
    {"pcm_mulaw", u"MULAW"},
    {"dts", u"DTS"},
    {"mp1", u"MPEG"},
    {"mp2", u"MPEG"},
    {"mp3", u"MP3"},
    {"wmav1", u"WMA8"},
    {"wmav2", u"WMA8"},
    {"wmapro", u"WMA9"},
    {"wmalossless", u"WMAudioLossless"},
    {"aac", u"AAC"},
    {"alac", u"ALAC"},
    {"opus", u"OPUS"},
    {"amr_nb", u"AMRNB"},
    {"amr_wb", u"AMRWB"},
    {"flac", u"FLAC"},
    {"ac3", u"AC3"},
    {"eac3", u"EAC3"},
    {"vorbis", u"Vorbis"},
};
constexpr NamedCodec kVideoNames[] = {
    {"h264", u"H264"},        {"mjpeg", u"MJPG"}, {"mpeg1video", u"MPEG1"},
    {"mpeg2video", u"MPEG2"}, {"wmv3", u"WMV3"},  {"vc1", u"WVC1"},
    {"h263", u"H263"},        {"hevc", u"HEVC"},  {"vp9", u"VP9"},
};
// Uncompressed pictures are named by their layout.
constexpr NamedCodec kRawVideoNames[] = {
    {"bgra", u"ARGB32"}, {"yuv420p", u"IYUV"}, {"nv12", u"NV12"}, {"yuyv422", u"YUY2"},
    {"bgr24", u"RGB24"}, {"bgr0", u"RGB32"},   {"gray", u"L8"},   {"gray16le", u"L16"},
};

// Compares exactly, case included; null tells SubtypeName to build the identifier text instead.
template <size_t N>
const char16_t* NameIn(const NamedCodec (&table)[N], const std::string& codec) {
  for (const NamedCodec& entry : table) {
    if (codec == entry.codec) return entry.name;
  }
  return nullptr;
}

}  // namespace

CMediaSource::CMediaSource() = default;
CMediaSource::~CMediaSource() = default;

Platform::CRuntimePtr<Platform::CMediaReader> CMediaSource::ResolveStream(IStream* stream) {
  // Either lack gives the same null reader, and the stream is then not rewound.
  if (!CSystemTools::Instance()->GetMediaLibrary() || !stream) return nullptr;
  // Media bytes are read from the start whatever the caller read before.
  stream->Rewind();
  // Create hands over one reference and Adopt takes it without adding another; a failed creation
  // throws, so the adapter is never null here.
  const auto adapter = Platform::CRuntimePtr<RandomAccessStreamOverEngineStream>::Adopt(
      RandomAccessStreamOverEngineStream::Create(stream));
  Platform::HResult result = Platform::kOk;
  auto reader = Platform::CRuntimePtr<Platform::CMediaReader>::Adopt(
      Platform::CMediaReader::Open(adapter.Get(), &result));
  // The reader is done with the bytes; the adapter lets the stream go.
  adapter->Close();
  return reader;
}

bool CMediaSource::OpenStream(IStream* stream) {
  m_reader = ResolveStream(stream);
  if (!m_reader) {
    if (Log::ILog* log = LogAt(2)) {
      LogLine line(log);
      line << "TQ: "
           << "Invalid media stream: ";
      log->WriteUInt64(stream ? stream->GetSize() : 0);
      line << "\n";
    }
    return false;
  }
  // The adapter ResolveStream used has already let go, so this hold is what keeps the bytes for
  // GetMediaSource and GetFrame.
  m_stream = ISmartPtr<IStream>(stream);
  LoadStream();
  return true;
}

Platform::CMediaReader* CMediaSource::Reader() const {
  if (!m_reader) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  return m_reader.Get();
}

// Two numberings run side by side: i counts the reader's streams of every kind, the counts those
// of one kind. On a first load with a selected video, an unselected audio and a selected audio,
// video gets index 0 and number 0, audio gets index 1, and the counts end at 1 and 2.
void CMediaSource::LoadStream() {
  Platform::CMediaReader* reader = Reader();
  m_audioCount = 0;
  m_videoCount = 0;
  for (uint32_t i = 0;; ++i) {
    Platform::MediaStreamInfo info;
    // Past the last stream, or on any other failure, the walk ends: a stream the reader cannot
    // describe is not asked for again.
    if (Platform::Failed(reader->GetStreamInfo(i, &info))) break;
    if (info.majorType == Platform::MediaMajorType::Video) {
      // The first selected stream wins; later ones are only counted.
      if (info.selected && m_videoIndex < 0) {
        m_videoIndex = m_videoCount;
        // DecodeFrame takes the reader's number, not the per-kind index.
        m_videoNumber = static_cast<int32_t>(i);
        m_videoType = info;
        m_videoLanguage = GetStreamLanguage(i);
      }
      ++m_videoCount;
    } else if (info.majorType == Platform::MediaMajorType::Audio) {
      if (info.selected && m_audioIndex < 0) {
        m_audioIndex = m_audioCount;
        m_audioType = info;
        m_audioLanguage = GetStreamLanguage(i);
      }
      ++m_audioCount;
    }
  }
  if (Log::ILog* log = LogAt(4)) {
    LogLine line(log);
    line << "TQ: "
         << "Load media stream: ";
    const double duration = GetDuration();
    log->WriteDouble(duration);
    line << ", audio: " << m_audioCount << ", video: " << m_videoCount << "\n";
  }
}

// A failed lookup reads as no language. The characters are copied one by one, with no text
// conversion.
WString CMediaSource::GetStreamLanguage(uint32_t index) const {
  Platform::MediaStreamInfo info;
  if (Platform::Failed(Reader()->GetStreamInfo(index, &info))) return WString();
  return WString(info.language.begin(), info.language.end());
}

double CMediaSource::GetDuration() {
  uint64_t duration = 0;
  if (Platform::Failed(Reader()->GetDuration(&duration))) return 0;
  return static_cast<double>(duration) / 10;
}

// The result is borrowed from m_mediaSource, and stays null until OpenStream has kept a stream.
Platform::IRandomAccessStream* CMediaSource::GetMediaSource() {
  if (!m_mediaSource && m_stream) {
    m_mediaSource = Platform::CRuntimePtr<Platform::IRandomAccessStream>::Adopt(
        RandomAccessStreamOverEngineStream::Create(m_stream.Get()));
  }
  return m_mediaSource.Get();
}

// The codec "rawvideo" says nothing of the layout, so the pixel format picks the name: nv12 gives
// NV12. An audio codec outside the table with tag 0x12 gives
// {00000012-0000-0010-8000-00AA00389B71}.
WString CMediaSource::SubtypeName(const Platform::MediaStreamInfo& info, bool video) {
  const char16_t* name = nullptr;
  if (video) {
    name =
        info.codec == "rawvideo" ? NameIn(kRawVideoNames, info.pixelFormat) : NameIn(kVideoNames, info.codec);
  } else {
    name = NameIn(kAudioNames, info.codec);
  }
  if (name) return WString(name);
  // Formats without a name of their own are told by the platform's subtype identifier, whose
  // first field is the container's FourCC or format tag.
  char text[40];
  // The text is 38 characters and its end mark, which fits the 40 bytes.
  std::snprintf(text, sizeof text, "{%08X-0000-0010-8000-00AA00389B71}",
                static_cast<unsigned>(info.codecTag));
  return WString(text, text + std::strlen(text));
}

// The reference is to a member that Select overwrites, so callers read it at once and do not keep
// it.
const Platform::MediaStreamInfo& CMediaSource::Chosen(Platform::MediaMajorType kind) const {
  const bool video = kind == Platform::MediaMajorType::Video;
  if ((video ? m_videoIndex : m_audioIndex) < 0) ThrowEngineError(ErrorInvalidUse);
  return video ? m_videoType : m_audioType;
}

// Built on first use. SubtypeName never gives an empty text, so empty means not built yet or no
// audio; the pointer is good until Select clears the name.
const char16_t* CMediaSource::GetAudioFormat() {
  if (m_audioFormat.empty() && m_audioIndex >= 0) m_audioFormat = SubtypeName(m_audioType, false);
  return m_audioFormat.c_str();
}

const char16_t* CMediaSource::GetVideoFormat() {
  if (m_videoFormat.empty() && m_videoIndex >= 0) m_videoFormat = SubtypeName(m_videoType, true);
  return m_videoFormat.c_str();
}

// Negative values become 0 before the cast; -1 would otherwise turn into 4294967295.
uint32_t CMediaSource::GetAudioBitsPerSample() {
  return static_cast<uint32_t>(std::max(Chosen(Platform::MediaMajorType::Audio).bitsPerSample, 0));
}

uint32_t CMediaSource::GetAudioChannels() {
  return static_cast<uint32_t>(std::max(Chosen(Platform::MediaMajorType::Audio).channels, 0));
}

uint32_t CMediaSource::GetAudioSampleRate() {
  return static_cast<uint32_t>(std::max(Chosen(Platform::MediaMajorType::Audio).sampleRate, 0));
}

uint32_t CMediaSource::GetAudioBytesPerSecond() {
  const Platform::MediaStreamInfo& info = Chosen(Platform::MediaMajorType::Audio);
  // A stated 128000 bits per second gives 16000. With a rate of 0, 44100 Hz, 2 channels and 16
  // bits give 176400; that product is taken in 64 bits from its first factor on.
  int64_t bytes = info.bitRate / 8;
  // Plain samples tell their rate by their layout.
  if (bytes == 0)
    bytes = int64_t{std::max(info.sampleRate, 0)} * std::max(info.channels, 0) *
            std::max(info.bitsPerSample, 0) / 8;
  // A rate too large for the result is capped, not wrapped.
  return static_cast<uint32_t>(std::min<int64_t>(bytes, UINT32_MAX));
}

// Either pointer may be null, but a missing video raises even when both are.
void CMediaSource::GetFrameSize(double* width, double* height) {
  const Platform::MediaStreamInfo& info = Chosen(Platform::MediaMajorType::Video);
  if (width) *width = std::max(info.width, 0);
  if (height) *height = std::max(info.height, 0);
}

double CMediaSource::GetFrameRate() { return Chosen(Platform::MediaMajorType::Video).frameRate; }

// 2,500,000 bits per second gives 2441; a rate from 0 to 1023 gives 0.
uint32_t CMediaSource::GetVideoBitrate() {
  return static_cast<uint32_t>(
      std::min<int64_t>(Chosen(Platform::MediaMajorType::Video).bitRate >> 10, UINT32_MAX));
}

// Walks the reader's list again on each call. With video, audio, audio, audio index 1 passes over
// number 1 and returns 2.
int32_t CMediaSource::StreamNumberOf(Platform::MediaMajorType kind, int32_t index) const {
  int32_t seen = 0;
  for (uint32_t i = 0;; ++i) {
    Platform::MediaStreamInfo info;
    if (Platform::Failed(Reader()->GetStreamInfo(i, &info))) return -1;
    if (info.majorType != kind) continue;
    if (seen++ == index) return static_cast<int32_t>(i);
  }
}

// The choice lives in these members alone; the reader is not told of it. Both range checks come
// before any member changes, so a refused index leaves the old choice whole.
void CMediaSource::Select(Platform::MediaMajorType kind, int32_t index) {
  const bool video = kind == Platform::MediaMajorType::Video;
  if (index < 0 || index >= (video ? m_videoCount : m_audioCount)) ThrowEngineError(ErrorOutOfRange);
  // Choosing the current stream again keeps its built format name, and pointers to it, valid.
  if (index == (video ? m_videoIndex : m_audioIndex)) return;
  const int32_t number = StreamNumberOf(kind, index);
  if (number < 0) ThrowEngineError(ErrorOutOfRange);
  Platform::MediaStreamInfo info;
  Reader()->GetStreamInfo(static_cast<uint32_t>(number), &info);
  if (video) {
    m_videoIndex = index;
    m_videoNumber = number;
    m_videoType = info;
    m_videoLanguage = GetStreamLanguage(static_cast<uint32_t>(number));
    // Emptied so that the next GetVideoFormat builds the name from the new description.
    m_videoFormat.clear();
  } else {
    m_audioIndex = index;
    m_audioType = info;
    m_audioLanguage = GetStreamLanguage(static_cast<uint32_t>(number));
    m_audioFormat.clear();
  }
}

void CMediaSource::SelectAudioStream(int32_t index) { Select(Platform::MediaMajorType::Audio, index); }

void CMediaSource::SelectVideoStream(int32_t index) { Select(Platform::MediaMajorType::Video, index); }

ISmartPtr<Graphics::IBitmapDataEx> CMediaSource::GetFrame(double time) {
  if (m_videoNumber < 0 || !m_stream) return nullptr;
  Platform::IRandomAccessStream* source = GetMediaSource();
  if (!source) return nullptr;
  // The adapter shares the engine stream's position, which an earlier decode or another user of
  // the stream may have moved.
  source->Seek(0);
  // 1,500,000 microseconds become 15,000,000 ticks; a negative time, or one that is no number,
  // means the start.
  const double ticks = time > 0 ? time * 10 : 0;
  Platform::MediaFrame frame;
  // 1.8e19 lies just under 2 to the 64th, about 1.845e19, so the cast stays within uint64_t;
  // larger times are capped.
  if (Platform::Failed(Platform::CMediaReader::DecodeFrame(
          source, static_cast<uint32_t>(m_videoNumber),
          ticks < 1.8e19 ? static_cast<uint64_t>(ticks) : UINT64_MAX, &frame))) {
    return nullptr;
  }
  CApp* app = CApp::Instance();
  // The bitmap comes from the application's factory, so without an application the decoded picture
  // is dropped.
  if (!app) return nullptr;
  // 24-bit RGB at the picture's own size: rows of width x 3 bytes, as the decoder packed them.
  return app->GetFactory()->CreateBitmap(static_cast<uint32_t>(frame.width),
                                         static_cast<uint32_t>(frame.height), 1080, frame.pixels.data());
}

}  // namespace TQ::OS
