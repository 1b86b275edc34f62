#include "platform/media/media_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/media/media_api.h"
#include "platform/media/media_log.h"
#include "platform/media/stream_io.h"

namespace TQ::Platform {

const char kMediaContainers[] = "wav,mp3,mov,mp4,m4a,asf,avi,matroska,webm,ogg";

namespace {

// A clip names no other resource that may be opened: playlists, references and chained files
// are refused here whatever the demuxer asks for.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

bool FrameSizeAccepted(const AVCodecParameters* codec) {
  if (codec->codec_type != AVMEDIA_TYPE_VIDEO) return true;
  if (codec->width < 0 || codec->height < 0) return false;
  if (codec->width > kMaxFrameSide || codec->height > kMaxFrameSide) return false;
  return int64_t{codec->width} * codec->height <= kMaxFramePixels;
}

bool StreamsAccepted(const AVFormatContext* format) {
  if (format->nb_streams > kMaxMediaStreams) return false;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (!FrameSizeAccepted(format->streams[i]->codecpar)) {
      Media()->av_log(nullptr, AV_LOG_ERROR, "Frame of %dx%d refused\n", format->streams[i]->codecpar->width,
                      format->streams[i]->codecpar->height);
      return false;
    }
  }
  return true;
}

// Probing decodes a few frames of each stream: one thread each, frames bounded.
HResult FindStreamInfo(AVFormatContext* format) {
  std::vector<AVDictionary*> options(format->nb_streams, nullptr);
  for (AVDictionary*& dictionary : options) {
    Media()->av_dict_set_int(&dictionary, "max_pixels", kMaxFramePixels, 0);
    Media()->av_dict_set(&dictionary, "threads", "1", 0);
  }
  const int result = Media()->avformat_find_stream_info(format, options.empty() ? nullptr : options.data());
  for (AVDictionary*& dictionary : options) Media()->av_dict_free(&dictionary);
  return result < 0 ? kUnsupportedByteStream : kOk;
}

std::u16string Utf16Of(const char* text) {
  std::u16string result;
  if (!text) return result;
  for (; *text; ++text) result.push_back(static_cast<unsigned char>(*text));  // language codes are ASCII
  return result;
}

}  // namespace

namespace {

// The container over `stream`, header read, with the guards above; none when the bytes are no
// accepted media (the reason in `result`). Close it with CloseFormat.
AVFormatContext* OpenFormat(IRandomAccessStream* stream, HResult* result) {
  *result = kInvalidPointer;
  if (!stream) return nullptr;
  *result = kUnsupportedByteStream;
  if (!Media()) return nullptr;
  InitMediaLog();
  *result = kOutOfMemory;
  AVIOContext* io = OpenStreamIo(stream, false);
  if (!io) return nullptr;
  AVFormatContext* format = Media()->avformat_alloc_context();
  if (!format) {
    CloseStreamIo(io);
    return nullptr;
  }
  format->pb = io;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->io_open = RefuseOpen;
  format->max_streams = kMaxMediaStreams;
  format->probesize = 4 << 20;
  format->max_analyze_duration = 5 * AV_TIME_BASE;
  format->format_whitelist = Media()->av_strdup(kMediaContainers);
  format->protocol_whitelist = Media()->av_strdup("");
  format->protocol_blacklist = Media()->av_strdup("ALL");
  if (!format->format_whitelist || !format->protocol_whitelist || !format->protocol_blacklist) {
    Media()->avformat_free_context(format);
    CloseStreamIo(io);
    return nullptr;
  }
  *result = kUnsupportedByteStream;
  if (Media()->avformat_open_input(&format, "", nullptr, nullptr) < 0) {
    // The context is freed by the failed open.
    CloseStreamIo(io);
    return nullptr;
  }
  if (!StreamsAccepted(format)) {
    Media()->avformat_close_input(&format);
    CloseStreamIo(io);
    return nullptr;
  }
  *result = kOk;
  return format;
}

void CloseFormat(AVFormatContext*& format) {
  if (!format) return;
  AVIOContext* io = format->pb;
  Media()->avformat_close_input(&format);
  CloseStreamIo(io);
}

double RatioOf(AVRational r) { return r.num > 0 && r.den > 0 ? static_cast<double>(r.num) / r.den : 0; }

int32_t BitsPerSampleOf(const AVCodecParameters* codec) {
  if (codec->bits_per_coded_sample > 0) return codec->bits_per_coded_sample;
  if (codec->bits_per_raw_sample > 0) return codec->bits_per_raw_sample;
  return 0;
}

MediaStreamInfo InfoOf(const AVStream* s) {
  MediaStreamInfo info;
  const AVCodecParameters* codec = s->codecpar;
  if (codec->codec_type == AVMEDIA_TYPE_AUDIO) info.majorType = MediaMajorType::Audio;
  if (codec->codec_type == AVMEDIA_TYPE_VIDEO) info.majorType = MediaMajorType::Video;
  info.selected = (s->disposition & AV_DISPOSITION_DEFAULT) != 0;
  if (const AVDictionaryEntry* language = Media()->av_dict_get(s->metadata, "language", nullptr, 0)) {
    info.language = Utf16Of(language->value);
  }
  info.codec = Media()->avcodec_get_name(codec->codec_id);
  info.codecTag = codec->codec_tag;
  if (codec->codec_type == AVMEDIA_TYPE_VIDEO && codec->format >= 0) {
    if (const char* name = Media()->av_get_pix_fmt_name(static_cast<AVPixelFormat>(codec->format)))
      info.pixelFormat = name;
  }
  info.width = codec->width;
  info.height = codec->height;
  info.sampleRate = codec->sample_rate;
  info.channels = codec->ch_layout.nb_channels;
  info.bitsPerSample = BitsPerSampleOf(codec);
  info.bitRate = codec->bit_rate > 0 ? codec->bit_rate : 0;
  const double average = RatioOf(s->avg_frame_rate);
  info.frameRate = average > 0 ? average : RatioOf(s->r_frame_rate);
  return info;
}

}  // namespace

CMediaReader* CMediaReader::Open(IRandomAccessStream* stream, HResult* result) {
  HResult ignored = kOk;
  if (!result) result = &ignored;
  AVFormatContext* format = OpenFormat(stream, result);
  if (!format) return nullptr;
  CMediaReader* reader = nullptr;
  *result = kUnsupportedByteStream;
  if (FindStreamInfo(format) == kOk && StreamsAccepted(format)) {
    reader = NewRuntimeObject<CMediaReader>();
    *result = reader ? kOk : kOutOfMemory;
  }
  if (reader) {
    bool defaultOf[3] = {false, false, false};
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      MediaStreamInfo info = InfoOf(format->streams[i]);
      if (info.selected) defaultOf[static_cast<int>(info.majorType)] = true;
      reader->m_streams.push_back(std::move(info));
    }
    // A kind whose streams are none marked default reads its first stream.
    for (MediaStreamInfo& info : reader->m_streams) {
      const int kind = static_cast<int>(info.majorType);
      if (!defaultOf[kind]) {
        info.selected = true;
        defaultOf[kind] = true;
      }
    }
    for (MediaStreamInfo& info : reader->m_streams) {
      if (info.majorType == MediaMajorType::Other) info.selected = false;
    }
    reader->m_duration = format->duration == AV_NOPTS_VALUE ? -1 : format->duration;
    reader->m_container = format->iformat->name;
  }
  CloseFormat(format);
  return reader;
}

uint32_t CMediaReader::AddRef() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t CMediaReader::Release() {
  const uint32_t n = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) DeleteRuntimeObject(this);
  return n;
}

HResult CMediaReader::GetRuntimeClassName(const char16_t** name) {
  if (!name) return kInvalidPointer;
  *name = u"TQ.MediaReader";
  return kOk;
}

HResult CMediaReader::GetTrustLevel(TrustLevel* level) {
  if (!level) return kInvalidPointer;
  *level = BaseTrust;
  return kOk;
}

HResult CMediaReader::GetStreamInfo(uint32_t index, MediaStreamInfo* info) const {
  if (!info) return kInvalidPointer;
  if (index >= m_streams.size()) return kInvalidStreamNumber;
  *info = m_streams[index];
  return kOk;
}

HResult CMediaReader::GetDuration(uint64_t* duration) const {
  if (!duration) return kInvalidPointer;
  if (m_duration < 0) return kFail;
  *duration = static_cast<uint64_t>(m_duration) * 10;
  return kOk;
}

}  // namespace TQ::Platform

namespace TQ::Platform {
namespace {

// Owns what one frame grab opens, whatever way the grab ends.
struct FrameGrab {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* shown = nullptr;
  SwsContext* scale = nullptr;
  ~FrameGrab() {
    if (scale) Media()->sws_freeContext(scale);
    if (shown) Media()->av_frame_free(&shown);
    if (frame) Media()->av_frame_free(&frame);
    if (packet) Media()->av_packet_free(&packet);
    if (codec) Media()->avcodec_free_context(&codec);
    CloseFormat(format);
  }
};

HResult OpenDecoder(FrameGrab& grab, const AVStream* s) {
  const AVCodec* decoder = Media()->avcodec_find_decoder(s->codecpar->codec_id);
  if (!decoder) return kUnsupportedByteStream;
  grab.codec = Media()->avcodec_alloc_context3(decoder);
  if (!grab.codec) return kOutOfMemory;
  if (Media()->avcodec_parameters_to_context(grab.codec, s->codecpar) < 0) return kUnsupportedByteStream;
  grab.codec->pkt_timebase = s->time_base;
  AVDictionary* options = nullptr;
  Media()->av_dict_set_int(&options, "max_pixels", kMaxFramePixels, 0);
  Media()->av_dict_set(&options, "threads", "auto", 0);
  const int opened = Media()->avcodec_open2(grab.codec, decoder, &options);
  Media()->av_dict_free(&options);
  return opened < 0 ? kUnsupportedByteStream : kOk;
}

// Takes the decoder's pictures; true once one at or after `target` (stream time) is kept.
bool TakeFrames(FrameGrab& grab, int64_t target) {
  while (Media()->avcodec_receive_frame(grab.codec, grab.frame) >= 0) {
    const int64_t time = grab.frame->best_effort_timestamp;
    Media()->av_frame_unref(grab.shown);
    Media()->av_frame_move_ref(grab.shown, grab.frame);
    if (time == AV_NOPTS_VALUE || time >= target) return true;
  }
  return false;
}

bool FrameSizeAccepted(const AVFrame* frame) {
  if (frame->width <= 0 || frame->height <= 0 || !frame->data[0] || frame->linesize[0] == 0) return false;
  if (frame->width > kMaxFrameSide || frame->height > kMaxFrameSide) return false;
  return int64_t{frame->width} * frame->height <= kMaxFramePixels;
}

}  // namespace

HResult CMediaReader::DecodeFrame(IRandomAccessStream* stream, uint32_t index, uint64_t time,
                                  MediaFrame* frame) {
  if (!frame) return kInvalidPointer;
  FrameGrab grab;
  HResult result = kOk;
  grab.format = OpenFormat(stream, &result);
  if (!grab.format) return result;
  if (index >= grab.format->nb_streams) return kInvalidStreamNumber;
  const AVStream* s = grab.format->streams[index];
  if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return kInvalidStreamNumber;
  result = OpenDecoder(grab, s);
  if (Failed(result)) return result;
  grab.packet = Media()->av_packet_alloc();
  grab.frame = Media()->av_frame_alloc();
  grab.shown = Media()->av_frame_alloc();
  if (!grab.packet || !grab.frame || !grab.shown) return kOutOfMemory;

  // Times count from the clip's first timestamp, as players show them.
  const int64_t start = grab.format->start_time == AV_NOPTS_VALUE ? 0 : grab.format->start_time;
  const int64_t microseconds = static_cast<int64_t>(std::min<uint64_t>(time / 10, uint64_t{INT64_MAX / 2}));
  const int64_t target =
      Media()->av_rescale_q(start + microseconds, AVRational{1, AV_TIME_BASE}, s->time_base);
  // A clip that cannot seek is decoded from its start.
  Media()->av_seek_frame(grab.format, static_cast<int>(index), target, AVSEEK_FLAG_BACKWARD);

  bool found = false;
  while (!found) {
    const int read = Media()->av_read_frame(grab.format, grab.packet);
    if (read < 0) break;
    if (grab.packet->stream_index == static_cast<int>(index)) {
      // A damaged packet costs its own picture only.
      const int sent = Media()->avcodec_send_packet(grab.codec, grab.packet);
      if (sent == AVERROR(ENOMEM)) {
        Media()->av_packet_unref(grab.packet);
        return kOutOfMemory;
      }
      found = TakeFrames(grab, target);
    }
    Media()->av_packet_unref(grab.packet);
  }
  if (!found) {
    // The clip ended first: the pictures the decoder still holds, the last of them shown.
    Media()->avcodec_send_packet(grab.codec, nullptr);
    TakeFrames(grab, target);
  }
  const AVFrame* shown = grab.shown;
  if (!FrameSizeAccepted(shown)) return kUnsupportedByteStream;
  grab.scale = Media()->sws_getCachedContext(
      nullptr, shown->width, shown->height, static_cast<AVPixelFormat>(shown->format), shown->width,
      shown->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!grab.scale) return kUnsupportedByteStream;
  frame->width = shown->width;
  frame->height = shown->height;
  frame->stride = static_cast<uint32_t>(shown->width) * 3;
  try {
    frame->pixels.assign(static_cast<size_t>(frame->stride) * static_cast<size_t>(shown->height), 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  uint8_t* planes[4] = {frame->pixels.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {static_cast<int>(frame->stride), 0, 0, 0};
  if (Media()->sws_scale(grab.scale, shown->data, shown->linesize, 0, shown->height, planes, strides) !=
      shown->height) {
    return kUnsupportedByteStream;
  }
  return kOk;
}

}  // namespace TQ::Platform
