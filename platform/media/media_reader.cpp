/*
 * Opens a media clip over a platform stream, describes its streams and decodes single pictures.
 * OpenMediaFormat builds the byte I/O, puts limits on a new format context and opens the
 * container. CMediaReader::Open then probes the streams, copies what it needs into a reader and
 * closes the container again, so the getters answer from that copy. DecodeFrame uses no reader: it
 * opens a CMediaDecoder on the stream, seeks, and steps forward to the wanted picture. An opened
 * format and its I/O context are released together through CloseMediaFormat.
 */
#include "platform/media/media_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/media/media_api.h"
#include "platform/media/media_decoder.h"
#include "platform/media/media_format.h"
#include "platform/media/media_log.h"
#include "platform/media/stream_io.h"

namespace TQ::Platform {

const char kMediaContainers[] = "wav,mp3,mov,mp4,m4a,asf,avi,matroska,webm,ogg";

namespace {

// A clip names no other resource that may be opened: playlists, references and chained files
// are refused here whatever the demuxer asks for.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// Both limits matter: 16384 x 4096 is exactly kMaxFramePixels and passes, while 16384 x 8192 is
// refused although each side fits. A size of 0 passes, since a header may leave it unknown.
bool FrameSizeAccepted(const AVCodecParameters* codec) {
  if (codec->codec_type != AVMEDIA_TYPE_VIDEO) return true;
  if (codec->width < 0 || codec->height < 0) return false;
  if (codec->width > kMaxFrameSide || codec->height > kMaxFrameSide) return false;
  return int64_t{codec->width} * codec->height <= kMaxFramePixels;
}

// Runs once on what the header claims and again after probing, which can add streams or fill in
// their sizes.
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
  // The library reads this array by stream index, so it needs one entry for each stream known
  // before the call.
  std::vector<AVDictionary*> options(format->nb_streams, nullptr);
  for (AVDictionary*& dictionary : options) {
    Media()->av_dict_set_int(&dictionary, "max_pixels", kMaxFramePixels, 0);
    Media()->av_dict_set(&dictionary, "threads", "1", 0);
  }
  const int result = Media()->avformat_find_stream_info(format, options.empty() ? nullptr : options.data());
  // The call leaves the options it did not use in the dictionaries, so they are freed whether it
  // succeeded or not.
  for (AVDictionary*& dictionary : options) Media()->av_dict_free(&dictionary);
  return result < 0 ? kUnsupportedByteStream : kOk;
}

std::u16string Utf16Of(const char* text) {
  std::u16string result;
  if (!text) return result;
  // The cast stops a byte above 127 from being sign-extended: 0xE9 becomes U+00E9, not U+FFE9.
  for (; *text; ++text) result.push_back(static_cast<unsigned char>(*text));  // language codes are ASCII
  return result;
}

}  // namespace

// `result` must not be null here. It is set to the reason for the next possible failure before
// each group of steps, so an early return leaves the right code behind.
AVFormatContext* OpenMediaFormat(IRandomAccessStream* stream, HResult* result) {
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
  // With this flag the library leaves `pb` alone when it closes the format, so each path below
  // closes `io` itself.
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->io_open = RefuseOpen;
  format->max_streams = kMaxMediaStreams;
  format->probesize = 4 << 20;
  // Probing stops after 4 MiB of input or five seconds of media; AV_TIME_BASE is one second in
  // microseconds.
  format->max_analyze_duration = 5 * AV_TIME_BASE;
  // The context frees these strings with the library's allocator, so they have to be copies made
  // by it, not literals.
  format->format_whitelist = Media()->av_strdup(kMediaContainers);
  format->protocol_whitelist = Media()->av_strdup("");
  format->protocol_blacklist = Media()->av_strdup("ALL");
  // A null list would mean no restriction, so a failed copy ends the open. Freeing the context
  // also frees the copies that were made.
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
  // Checked before any caller goes on to decode, since probing already allocates frames of the
  // claimed size.
  if (!StreamsAccepted(format)) {
    Media()->avformat_close_input(&format);
    CloseStreamIo(io);
    return nullptr;
  }
  *result = kOk;
  return format;
}

void CloseMediaFormat(AVFormatContext*& format) {
  if (!format) return;
  // Closing frees the format and nulls the caller's pointer, so the I/O context is fetched first.
  // It goes last because closing may still use it.
  AVIOContext* io = format->pb;
  Media()->avformat_close_input(&format);
  CloseStreamIo(io);
}

namespace {

// An unknown rate such as 0/0 gives 0 instead of a division by zero; 30000/1001 gives about 29.97.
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
  // So far this is just the file's own default mark; Open settles the final choice once all
  // streams are known.
  info.selected = (s->disposition & AV_DISPOSITION_DEFAULT) != 0;
  if (const AVDictionaryEntry* language = Media()->av_dict_get(s->metadata, "language", nullptr, 0)) {
    info.language = Utf16Of(language->value);
  }
  info.codec = Media()->avcodec_get_name(codec->codec_id);
  info.codecTag = codec->codec_tag;
  // For audio the same field holds a sample format, and -1 means unknown, so the cast below is
  // valid for neither.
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
  AVFormatContext* format = OpenMediaFormat(stream, result);
  if (!format) return nullptr;
  CMediaReader* reader = nullptr;
  *result = kUnsupportedByteStream;
  if (FindStreamInfo(format) == kOk && StreamsAccepted(format)) {
    reader = NewRuntimeObject<CMediaReader>();
    *result = reader ? kOk : kOutOfMemory;
  }
  if (reader) {
    // Indexed by the value of MediaMajorType, hence three entries.
    bool defaultOf[3] = {false, false, false};
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      MediaStreamInfo info = InfoOf(format->streams[i]);
      if (info.selected) defaultOf[static_cast<int>(info.majorType)] = true;
      reader->m_streams.push_back(std::move(info));
    }
    // A kind whose streams are none marked default reads its first stream.
    for (MediaStreamInfo& info : reader->m_streams) {
      const int kind = static_cast<int>(info.majorType);
      // With video, audio, audio and the second audio marked default, the video is selected here
      // and the first audio stays unselected.
      if (!defaultOf[kind]) {
        info.selected = true;
        defaultOf[kind] = true;
      }
    }
    // The loop above handles Other like the remaining kinds and selects its first stream; that
    // choice is taken back here, as is a default mark from the file.
    for (MediaStreamInfo& info : reader->m_streams) {
      if (info.majorType == MediaMajorType::Other) info.selected = false;
    }
    // Kept in the library's microseconds, with -1 for unknown; GetDuration converts.
    reader->m_duration = format->duration == AV_NOPTS_VALUE ? -1 : format->duration;
    reader->m_container = format->iformat->name;
  }
  // Reached after failed probing as well. The reader holds copies, not pointers into the format.
  CloseMediaFormat(format);
  return reader;
}

uint32_t CMediaReader::AddRef() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t CMediaReader::Release() {
  // The acquire-release order lets the thread that drops the last reference see the other threads'
  // writes before it deletes the object.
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

HResult CMediaReader::DecodeFrame(IRandomAccessStream* stream, uint32_t index, uint64_t time,
                                  MediaFrame* frame) {
  if (!frame) return kInvalidPointer;
  HResult result = kOk;
  std::unique_ptr<CMediaDecoder> decoder(CMediaDecoder::Open(stream, index, &result));
  if (!decoder) return result;
  if (decoder->GetMajorType() != MediaMajorType::Video) return kInvalidStreamNumber;
  // 100-ns units to microseconds: 15000000 becomes 1500000. A tenth of the largest uint64_t is
  // about 1.8e18, so the signed value stays positive.
  const int64_t target = static_cast<int64_t>(std::min<uint64_t>(time / 10, uint64_t{INT64_MAX / 2}));
  result = decoder->Seek(target);
  if (Failed(result)) return result;
  // The first picture shown at or after the time; the last one when the clip ends before.
  for (;;) {
    int64_t at = 0;
    // Peek gives the next picture's time before Take makes it current. With pictures at 0, 40000
    // and 80000 and a target of 50000, all three are taken and the last is converted.
    result = decoder->Peek(&at);
    if (Failed(result)) return result;
    if (result == CMediaDecoder::kEndOfStream) break;
    decoder->Take();
    if (at >= target) break;
  }
  // The stream ended before a single picture was taken.
  if (!decoder->HasCurrent()) return kUnsupportedByteStream;
  return decoder->ConvertPicture(frame);
}

}  // namespace TQ::Platform
