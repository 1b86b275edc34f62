/*
 * Reads one video or audio stream of a container through FFmpeg and converts its frames for
 * display or playback. Open builds the container, codec, packet and two frames; Peek then has
 * Receive fill the pending frame, Take moves it into the current frame, and the Convert methods
 * read only that current frame. So a caller can look at a frame's time before giving up the one it
 * holds. Seek empties both frames and clears the end-of-stream flags, after which Peek must run
 * again before Take has anything to move.
 */
#include "platform/media/media_decoder.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "platform/media/media_api.h"
#include "platform/media/media_format.h"

namespace TQ::Platform {

namespace {

constexpr int kMaxSoundChannels = 64;

// The line size is compared with zero only, since FFmpeg allows negative strides for pictures
// stored bottom up. The sides are multiplied as 64-bit values so the pixel count cannot wrap
// before it is compared.
bool PictureAccepted(const AVFrame* frame) {
  if (frame->width <= 0 || frame->height <= 0 || !frame->data[0] || frame->linesize[0] == 0) return false;
  if (frame->width > kMaxFrameSide || frame->height > kMaxFrameSide) return false;
  return int64_t{frame->width} * frame->height <= kMaxFramePixels;
}

bool SoundAccepted(const AVFrame* frame) {
  return frame->nb_samples > 0 && frame->sample_rate > 0 && frame->ch_layout.nb_channels > 0 &&
         frame->ch_layout.nb_channels <= kMaxSoundChannels && frame->data[0];
}

}  // namespace

// The result is set to the failure of the coming step before that step runs, so each early return
// already carries its reason. The unique_ptr destroys a half-built decoder on those returns; the
// caller owns the object only after the final release.
CMediaDecoder* CMediaDecoder::Open(IRandomAccessStream* stream, uint32_t index, HResult* result) {
  HResult ignored = kOk;
  if (!result) result = &ignored;
  std::unique_ptr<CMediaDecoder> decoder(new (std::nothrow) CMediaDecoder());
  if (!decoder) {
    *result = kOutOfMemory;
    return nullptr;
  }
  decoder->m_format = OpenMediaFormat(stream, result);
  if (!decoder->m_format) return nullptr;
  const AVFormatContext* format = decoder->m_format;
  *result = kInvalidStreamNumber;
  if (index >= format->nb_streams) return nullptr;
  const AVStream* s = format->streams[index];
  const AVMediaType type = s->codecpar->codec_type;
  if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) return nullptr;
  decoder->m_kind = type == AVMEDIA_TYPE_VIDEO ? MediaMajorType::Video : MediaMajorType::Audio;
  decoder->m_index = static_cast<int>(index);

  *result = kUnsupportedByteStream;
  const AVCodec* codec = Media()->avcodec_find_decoder(s->codecpar->codec_id);
  if (!codec) return nullptr;
  *result = kOutOfMemory;
  decoder->m_codec = Media()->avcodec_alloc_context3(codec);
  decoder->m_packet = Media()->av_packet_alloc();
  decoder->m_pending = Media()->av_frame_alloc();
  decoder->m_current = Media()->av_frame_alloc();
  if (!decoder->m_codec || !decoder->m_packet || !decoder->m_pending || !decoder->m_current) return nullptr;
  *result = kUnsupportedByteStream;
  if (Media()->avcodec_parameters_to_context(decoder->m_codec, s->codecpar) < 0) return nullptr;
  // The decoder needs the stream's time base to interpret packet timestamps, which are plain tick
  // counts.
  decoder->m_codec->pkt_timebase = s->time_base;
  AVDictionary* options = nullptr;
  Media()->av_dict_set_int(&options, "max_pixels", kMaxFramePixels, 0);
  Media()->av_dict_set(&options, "threads", "auto", 0);
  const int opened = Media()->avcodec_open2(decoder->m_codec, codec, &options);
  // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
  // not opening succeeded.
  Media()->av_dict_free(&options);
  if (opened < 0) return nullptr;
  // Times count from the clip's first timestamp, as players show them.
  decoder->m_start = format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time;
  *result = kOk;
  return decoder.release();
}

// Also runs for a decoder that Open abandoned halfway, hence the test of each pointer. The codec
// goes before the container it was set up from.
CMediaDecoder::~CMediaDecoder() {
  if (!Media()) return;
  if (m_resample) Media()->swr_free(&m_resample);
  if (m_scale) Media()->sws_freeContext(m_scale);
  if (m_current) Media()->av_frame_free(&m_current);
  if (m_pending) Media()->av_frame_free(&m_pending);
  if (m_packet) Media()->av_packet_free(&m_packet);
  if (m_codec) Media()->avcodec_free_context(&m_codec);
  CloseMediaFormat(m_format);
}

HResult CMediaDecoder::Seek(int64_t microseconds) {
  const AVStream* s = m_format->streams[m_index];
  // The upper bound leaves headroom for adding the start time to very large requests; negative
  // ones become the clip's start.
  const int64_t clamped = std::clamp<int64_t>(microseconds, 0, INT64_MAX / 4);
  const int64_t target = Media()->av_rescale_q(m_start + clamped, AVRational{1, AV_TIME_BASE}, s->time_base);
  if (Media()->av_seek_frame(m_format, m_index, target, AVSEEK_FLAG_BACKWARD) < 0) {
    // Not seekable that way: from the first frame.
    Media()->av_seek_frame(m_format, m_index, INT64_MIN / 2, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
  }
  // Frames buffered from the old position must not appear after the seek. The flush also takes the
  // codec out of draining, without which a decoder that had reached its end would accept no more
  // packets.
  Media()->avcodec_flush_buffers(m_codec);
  Media()->av_frame_unref(m_pending);
  Media()->av_frame_unref(m_current);
  m_hasPending = m_hasCurrent = m_drained = m_ended = false;
  m_lastTime = 0;
  return kOk;
}

// Alternates between asking the codec for a frame and feeding it a packet until an acceptable
// frame lies in the pending frame. Rejected frames are skipped within the loop, so the caller sees
// either a usable frame, the end or an out-of-memory result.
HResult CMediaDecoder::Receive() {
  for (;;) {
    const int received = Media()->avcodec_receive_frame(m_codec, m_pending);
    if (received >= 0) {
      const bool accepted =
          m_kind == MediaMajorType::Video ? PictureAccepted(m_pending) : SoundAccepted(m_pending);
      if (!accepted) {
        // A damaged frame costs itself only.
        Media()->av_frame_unref(m_pending);
        continue;
      }
      return kOk;
    }
    // EAGAIN means the codec wants more input, which can be met only before draining. Every other
    // failure, including the codec's own end marker, ends the stream until the next Seek.
    if (received != AVERROR(EAGAIN) || m_drained) {
      m_ended = true;
      return kEndOfStream;
    }
    const int read = Media()->av_read_frame(m_format, m_packet);
    if (read < 0) {
      // The end of the file: the frames the decoder still holds.
      m_drained = true;
      // A null packet starts draining: the codec then hands out the frames it delayed, for
      // instance for reordering, before reporting its end.
      Media()->avcodec_send_packet(m_codec, nullptr);
      continue;
    }
    // Packets of the container's other streams are read too, and dropped here.
    if (m_packet->stream_index == m_index) {
      // A damaged packet costs its own frames only.
      const int sent = Media()->avcodec_send_packet(m_codec, m_packet);
      if (sent == AVERROR(ENOMEM)) {
        Media()->av_packet_unref(m_packet);
        return kOutOfMemory;
      }
    }
    Media()->av_packet_unref(m_packet);
  }
}

HResult CMediaDecoder::Peek(int64_t* microseconds) {
  if (!m_hasPending) {
    if (m_ended) return kEndOfStream;
    const HResult result = Receive();
    if (result != kOk) return result;
    m_hasPending = true;
    const int64_t stamp = m_pending->best_effort_timestamp;
    if (stamp != AV_NOPTS_VALUE) {
      const AVStream* s = m_format->streams[m_index];
      // With a 1/90000 time base, stamp 180000 becomes 2000000 microseconds; if the clip starts at
      // 500000, the frame's time is 1500000.
      m_lastTime = Media()->av_rescale_q(stamp, s->time_base, AVRational{1, AV_TIME_BASE}) - m_start;
    }
    m_pendingTime = m_lastTime;
  }
  if (microseconds) *microseconds = m_pendingTime;
  return kOk;
}

void CMediaDecoder::Take() {
  if (!m_hasPending) return;
  // av_frame_move_ref overwrites its target without releasing it, so the old current frame is let
  // go first. The move leaves the pending frame blank for the next Receive.
  Media()->av_frame_unref(m_current);
  Media()->av_frame_move_ref(m_current, m_pending);
  m_hasPending = false;
  m_hasCurrent = true;
}

bool CMediaDecoder::HasCurrent() const { return m_hasCurrent; }

HResult CMediaDecoder::ConvertPicture(MediaFrame* frame) {
  if (!frame) return kInvalidPointer;
  if (!m_hasCurrent || m_kind != MediaMajorType::Video || !PictureAccepted(m_current))
    return kUnsupportedByteStream;
  const AVFrame* shown = m_current;
  // Returns the same scaler while size and format are unchanged, otherwise frees it and makes
  // another, so the member must always take the returned pointer.
  m_scale = Media()->sws_getCachedContext(
      m_scale, shown->width, shown->height, static_cast<AVPixelFormat>(shown->format), shown->width,
      shown->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!m_scale) return kUnsupportedByteStream;
  frame->width = shown->width;
  frame->height = shown->height;
  // Rows are packed at three bytes a pixel without padding: a 1920 by 1080 picture has a stride of
  // 5760 and takes 6220800 bytes.
  frame->stride = static_cast<uint32_t>(shown->width) * 3;
  try {
    frame->pixels.assign(static_cast<size_t>(frame->stride) * static_cast<size_t>(shown->height), 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  uint8_t* planes[4] = {frame->pixels.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {static_cast<int>(frame->stride), 0, 0, 0};
  if (Media()->sws_scale(m_scale, shown->data, shown->linesize, 0, shown->height, planes, strides) !=
      shown->height)
    return kUnsupportedByteStream;
  return kOk;
}

HResult CMediaDecoder::ConvertSound(MediaSound* sound) {
  if (!sound) return kInvalidPointer;
  if (!m_hasCurrent || m_kind != MediaMajorType::Audio || !SoundAccepted(m_current))
    return kUnsupportedByteStream;
  const AVFrame* block = m_current;
  // Zero channels marks a fresh sound, which adopts this block's rate and channel count.
  if (sound->channels == 0) {
    sound->sampleRate = block->sample_rate;
    sound->channels = block->ch_layout.nb_channels;
  }
  // The output keeps the first block's rate and channels; a block that differs is converted to
  // them, so interleaving never changes within one sound. The converter is kept while its input
  // stays the same, so that resampling runs on across blocks.
  const bool same = m_resample && m_resampleFormat == block->format && m_resampleRate == block->sample_rate &&
                    m_resampleChannels == block->ch_layout.nb_channels &&
                    m_resampleOutRate == sound->sampleRate && m_resampleOutChannels == sound->channels;
  if (!same) {
    if (m_resample) Media()->swr_free(&m_resample);
    AVChannelLayout out{};
    Media()->av_channel_layout_default(&out, sound->channels);
    const int made = Media()->swr_alloc_set_opts2(&m_resample, &out, AV_SAMPLE_FMT_S16, sound->sampleRate,
                                                  const_cast<AVChannelLayout*>(&block->ch_layout),
                                                  static_cast<AVSampleFormat>(block->format),
                                                  block->sample_rate, 0, nullptr);
    Media()->av_channel_layout_uninit(&out);
    if (made < 0 || Media()->swr_init(m_resample) < 0) {
      if (m_resample) Media()->swr_free(&m_resample);
      return kUnsupportedByteStream;
    }
    // Recorded only once the converter is ready; after a failure the pointer is null, so the next
    // block builds a new one.
    m_resampleFormat = block->format;
    m_resampleRate = block->sample_rate;
    m_resampleChannels = block->ch_layout.nb_channels;
    m_resampleOutRate = sound->sampleRate;
    m_resampleOutChannels = sound->channels;
  }
  // An upper bound in samples per channel that includes what the converter still holds from
  // earlier blocks. The buffer is grown to it, then cut to the real count: with 2000 values
  // before, 940 converted samples and two channels, 3880 remain.
  const int room = Media()->swr_get_out_samples(m_resample, block->nb_samples);
  if (room <= 0) return kUnsupportedByteStream;
  const size_t before = sound->samples.size();
  try {
    sound->samples.resize(before + static_cast<size_t>(room) * static_cast<size_t>(sound->channels));
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(sound->samples.data() + before)};
  // extended_data reaches every plane even when planar sound has more channels than the frame's
  // fixed data array has entries.
  const int converted = Media()->swr_convert(
      m_resample, planes, room, const_cast<const uint8_t**>(block->extended_data), block->nb_samples);
  if (converted < 0) {
    sound->samples.resize(before);
    return kUnsupportedByteStream;
  }
  sound->samples.resize(before + static_cast<size_t>(converted) * static_cast<size_t>(sound->channels));
  return kOk;
}

}  // namespace TQ::Platform
