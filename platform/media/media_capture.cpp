/*
 * Records a video input, an audio input or both into a caller's stream, and takes still pictures
 * as BMP files. Run wraps each request in an operation whose step holds m_stepLock, so steps on
 * one object do not overlap. Initialize opens the devices into a Session; StartRecording adds a
 * muxer and encoders and starts the thread that runs Loop. There a packet goes from Fetch through
 * Take, conversion and Encode to Drain, which hands it to the muxer. EndRecording joins that
 * thread before it frees what the thread uses. Photos read the device on the step's own thread and
 * are refused during a recording.
 */
#include "platform/media/media_capture.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "platform/com/random_access_stream.h"
#include "platform/media/capture_devices.h"
#include "platform/media/media_api.h"
#include "platform/media/media_log.h"
#include "platform/media/stream_io.h"
#include "platform/wic/wic_writers.h"

namespace TQ::Platform {

namespace {

using Clock = std::chrono::steady_clock;

// One opened device: its demuxer and the decoder of its stream.
struct Input {
  // Input holds bare pointers and has no destructor, so a copy shares them: the vector can
  // relocate its elements and SetPhotoSize can assign a reopened input. Just one of the copies may
  // be closed.
  AVFormatContext* format = nullptr;
  AVCodecContext* decoder = nullptr;
  int stream = -1;
  bool video = false;
  // Seconds of the device's clock at its first packet, and the pending packet.
  int64_t firstPts = AV_NOPTS_VALUE;
  AVPacket* packet = nullptr;
  // Set by Fetch when `packet` holds something Loop has not taken yet; until it is cleared, Fetch
  // must not read over that packet.
  bool pending = false;
  // Set at the end of the data or on a read error, and by StartRecording for an input that has no
  // encoder.
  bool ended = false;
  // When the pending packet is due, in seconds after firstPts.
  double time = 0;
  // The encoder side.
  AVCodecContext* encoder = nullptr;
  // Belongs to the output context and is freed with it, so CloseEncoder just drops the pointer.
  AVStream* out = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* converted = nullptr;
  // Counts in units of the encoder's time base: pictures for video, samples per channel for audio.
  // At 25 pictures a second 50 stands for two seconds; at 44100 Hz 44100 stands for one.
  int64_t nextPts = 0;

  // Without the media libraries nothing was ever opened.
  void CloseEncoder() {
    if (!Media()) return;
    Media()->avcodec_free_context(&encoder);
    out = nullptr;
    Media()->sws_freeContext(scaler);
    scaler = nullptr;
    Media()->swr_free(&resampler);
    if (fifo) Media()->av_audio_fifo_free(fifo);
    fifo = nullptr;
    Media()->av_frame_free(&converted);
    nextPts = 0;
  }
  // Also works on an input that OpenInput left half open: the free functions accept null and clear
  // the pointer they free, so a second call does nothing more.
  void Close() {
    CloseEncoder();
    if (!Media()) return;
    Media()->av_packet_free(&packet);
    Media()->avcodec_free_context(&decoder);
    Media()->avformat_close_input(&format);
  }
};

struct Codecs {
  const char* muxer;
  const char* audio;
  const char* video;
};

// A null video name marks a profile that holds sound only. A value outside the enumerators gets
// the same codecs as Mp3.
Codecs CodecsOf(MediaEncodingProfile profile) {
  switch (profile) {
    case MediaEncodingProfile::Mp3:
      return {"mp3", "libmp3lame", nullptr};
    case MediaEncodingProfile::M4a:
      return {"ipod", "aac", nullptr};
    case MediaEncodingProfile::Wav:
      return {"wav", "pcm_s16le", nullptr};
    case MediaEncodingProfile::Wma:
      return {"asf", "wmav2", nullptr};
    case MediaEncodingProfile::Mp4:
      return {"mp4", "aac", "libx264"};
    case MediaEncodingProfile::Wmv:
      return {"asf", "wmav2", "wmv2"};
    case MediaEncodingProfile::Avi:
      return {"avi", "pcm_s16le", "rawvideo"};
  }
  return {"mp3", "libmp3lame", nullptr};
}

// `options` go to the device library's input (a frame size to open a camera at).
bool OpenInput(const std::u16string& id, bool video, Input& input, AVDictionary** options = nullptr) {
  // A false return can leave the format, decoder or packet allocated. The caller has to close the
  // input, as Session's destructor and SetPhotoSize do.
  if (!Media()) return false;
  CaptureSource source;
  // An audio identifier passed for the video input is refused just like an unknown one.
  if (!FindCaptureSource(id, source) || source.video != video) {
    Media()->av_log(nullptr, AV_LOG_ERROR, "Unknown capture device\n");
    return false;
  }
  Media()->avdevice_register_all();
  const AVInputFormat* format = Media()->av_find_input_format(source.format.c_str());
  if (!format) return false;
  input.video = video;
  if (Media()->avformat_open_input(&input.format, source.url.c_str(), format, options) < 0) return false;
  if (Media()->avformat_find_stream_info(input.format, nullptr) < 0) return false;
  const AVCodec* codec = nullptr;
  input.stream = Media()->av_find_best_stream(input.format, video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO,
                                              -1, -1, &codec, 0);
  if (input.stream < 0 || !codec) return false;
  input.decoder = Media()->avcodec_alloc_context3(codec);
  if (!input.decoder) return false;
  if (Media()->avcodec_parameters_to_context(input.decoder, input.format->streams[input.stream]->codecpar) <
      0)
    return false;
  // With frame threading a decoder hands out its pictures several packets late; one thread avoids
  // that delay.
  input.decoder->thread_count = 1;
  if (Media()->avcodec_open2(input.decoder, codec, nullptr) < 0) return false;
  input.packet = Media()->av_packet_alloc();
  return input.packet != nullptr;
}

// Takes the average rate, then the stream's base rate, then 25. The sign checks come before av_q2d
// so that it does not divide by zero. 30000/1001 (29.97) is kept, while a reported 1000/1 exceeds
// 120 and becomes 25.
AVRational FrameRateOf(const Input& input) {
  const AVStream* stream = input.format->streams[input.stream];
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 120) rate = {25, 1};
  return rate;
}

bool OpenVideoEncoder(AVFormatContext* output, const char* name, Input& input) {
  const AVCodec* codec = Media()->avcodec_find_encoder_by_name(name);
  // Null when the library was built without this encoder; the recording then fails to start.
  // Whatever is allocated below stays in `input` on failure and is freed by EndRecording.
  if (!codec) return false;
  AVCodecContext* encoder = input.encoder = Media()->avcodec_alloc_context3(codec);
  if (!encoder) return false;
  encoder->width = input.decoder->width;
  encoder->height = input.decoder->height;
  // The compressing encoders take 4:2:0 pictures of even sizes only: an odd frame is scaled to
  // the next even size.
  if (codec->id != AV_CODEC_ID_RAWVIDEO) {
    // A width of 641 becomes 642, while 640 stays. EncodeVideo scales each picture to this size.
    encoder->width += encoder->width & 1;
    encoder->height += encoder->height & 1;
  }
  encoder->framerate = FrameRateOf(input);
  // One tick is one picture, which lets EncodeVideo number its pictures 0, 1, 2 and so on.
  encoder->time_base = av_inv_q(encoder->framerate);
  encoder->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_NV12;
  if (codec->id == AV_CODEC_ID_RAWVIDEO) encoder->pix_fmt = AV_PIX_FMT_NV12;
  encoder->gop_size = 12;
  encoder->thread_count = 1;
  if (codec->id != AV_CODEC_ID_RAWVIDEO) encoder->bit_rate = 1000000;
  // Such containers keep the codec's setup data in their own header. The flag has to be set before
  // avcodec_open2, which produces that data, and avcodec_parameters_from_context then copies it to
  // the stream.
  if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  // Encoding runs on the same thread that reads the devices, so a slow preset would hold up
  // reading.
  if (codec->id == AV_CODEC_ID_H264) Media()->av_dict_set(&options, "preset", "ultrafast", 0);
  const int opened = Media()->avcodec_open2(encoder, codec, &options);
  // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
  // not the encoder opened.
  Media()->av_dict_free(&options);
  if (opened < 0) return false;
  input.out = Media()->avformat_new_stream(output, nullptr);
  if (!input.out || Media()->avcodec_parameters_from_context(input.out->codecpar, encoder) < 0) return false;
  input.out->time_base = encoder->time_base;
  input.converted = Media()->av_frame_alloc();
  if (!input.converted) return false;
  input.converted->format = encoder->pix_fmt;
  input.converted->width = encoder->width;
  input.converted->height = encoder->height;
  // This one buffer serves all pictures of the recording; EncodeVideo makes it writable before
  // each use.
  return Media()->av_frame_get_buffer(input.converted, 0) >= 0;
}

// Without a list the encoder gets the wanted rate, or 44100 if that is not positive. With a list,
// a wanted rate that is missing from it gives 44100 where listed and otherwise the first entry:
// 50000 against {48000, 44100, 32000} gives 44100. The list ends with a zero.
int SampleRateFor(const AVCodec* codec, int wanted) {
  if (!codec->supported_samplerates) return wanted > 0 ? wanted : 44100;
  int fallback = 0;
  for (const int* rate = codec->supported_samplerates; *rate; ++rate) {
    if (*rate == wanted) return wanted;
    if (*rate == 44100 || !fallback) fallback = *rate;
  }
  return fallback;
}

bool OpenAudioEncoder(AVFormatContext* output, const char* name, Input& input) {
  const AVCodec* codec = Media()->avcodec_find_encoder_by_name(name);
  if (!codec) return false;
  AVCodecContext* encoder = input.encoder = Media()->avcodec_alloc_context3(codec);
  if (!encoder) return false;
  AVChannelLayout in = {};
  // A device may report a channel count without an arrangement, which the resampler needs. The
  // default arrangement for that count is used, or mono when there is no count.
  if (input.decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
      input.decoder->ch_layout.nb_channels <= 0) {
    Media()->av_channel_layout_default(
        &in, input.decoder->ch_layout.nb_channels > 0 ? input.decoder->ch_layout.nb_channels : 1);
  } else if (Media()->av_channel_layout_copy(&in, &input.decoder->ch_layout) < 0) {
    return false;
  }
  // One channel stays mono and more are mixed to stereo, so a six-channel device is recorded with
  // two.
  Media()->av_channel_layout_default(&encoder->ch_layout, in.nb_channels > 1 ? 2 : 1);
  encoder->sample_rate = SampleRateFor(codec, input.decoder->sample_rate);
  encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  encoder->time_base = {1, encoder->sample_rate};
  encoder->thread_count = 1;
  if (codec->id != AV_CODEC_ID_PCM_S16LE) encoder->bit_rate = 128000;
  if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Failures are gathered in `ok` instead of returning at once, so that the uninit of `in` runs on
  // both paths.
  bool ok = Media()->avcodec_open2(encoder, codec, nullptr) >= 0;
  ok = ok && Media()->swr_alloc_set_opts2(&input.resampler, &encoder->ch_layout, encoder->sample_fmt,
                                          encoder->sample_rate, &in, input.decoder->sample_fmt,
                                          input.decoder->sample_rate, 0, nullptr) >= 0;
  Media()->av_channel_layout_uninit(&in);
  if (!ok || Media()->swr_init(input.resampler) < 0) return false;
  // 4096 samples is just the starting size; the queue grows when more is written. The frame gets
  // no buffer yet, since EncodeQueuedAudio allocates one for each count it sends.
  input.fifo = Media()->av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 4096);
  input.converted = Media()->av_frame_alloc();
  if (!input.fifo || !input.converted) return false;
  input.out = Media()->avformat_new_stream(output, nullptr);
  if (!input.out || Media()->avcodec_parameters_from_context(input.out->codecpar, encoder) < 0) return false;
  input.out->time_base = encoder->time_base;
  return true;
}

// Photos.

using PhotoSize = CMediaCapture::PhotoSize;

// A picture has at most this many pixels (as a scanned page): its conversion and file are made
// in memory.
constexpr uint64_t kPhotoPixelBudget = uint64_t{1} << 28;
// A device that gives no whole picture in this many packets, or this long, gives none.
constexpr int kMostPhotoPackets = 300;
constexpr std::chrono::seconds kPhotoTimeLimit{10};

// Searching backwards from position 0 tests for a prefix, so the library's combined name
// "video4linux2,v4l2" matches too. Sources of other formats are not queried with the ioctls below.
bool IsVideo4Linux(const CaptureSource& source) { return source.format.rfind("video4linux2", 0) == 0; }

// Several pixel formats often offer the same size; it is listed once, where it first appeared.
void AddSize(std::vector<PhotoSize>& sizes, uint32_t width, uint32_t height) {
  for (const PhotoSize& size : sizes)
    if (size.width == width && size.height == height) return;
  sizes.push_back({width, height});
}

// The frame sizes of every capture format a V4L2 device lists; a range counts as its largest size.
void ListDeviceFrameSizes(const std::string& path, std::vector<PhotoSize>& sizes) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  // The driver ends each enumeration with an error, which is the normal way out of both loops. The
  // limits of 64 and 256 bound a driver that does not.
  for (uint32_t f = 0; f < 64; ++f) {
    v4l2_fmtdesc format = {};
    format.index = f;
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (::ioctl(fd, VIDIOC_ENUM_FMT, &format) < 0) break;
    for (uint32_t n = 0; n < 256; ++n) {
      v4l2_frmsizeenum size = {};
      size.index = n;
      size.pixel_format = format.pixelformat;
      if (::ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
      // A range is described completely by its first entry, so there is nothing more to ask for
      // this format. A range from 48x32 to 1920x1080 adds 1920x1080.
      if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
        AddSize(sizes, size.stepwise.max_width, size.stepwise.max_height);
        break;
      }
      AddSize(sizes, size.discrete.width, size.discrete.height);
    }
  }
  ::close(fd);
}

// The input's next whole picture. A packet that does not decode is skipped; at the device's end
// the picture the decoder still holds is the last one.
bool ReadPicture(Input& input, AVFrame* frame) {
  // What an earlier packet left in the decoder is older than the picture asked for.
  while (Media()->avcodec_receive_frame(input.decoder, frame) >= 0) Media()->av_frame_unref(frame);
  const Clock::time_point giveUp = Clock::now() + kPhotoTimeLimit;
  for (int packets = 0; packets < kMostPhotoPackets && Clock::now() < giveUp; ++packets) {
    // av_read_frame overwrites the packet without releasing it, so the earlier content is let go
    // first.
    Media()->av_packet_unref(input.packet);
    if (Media()->av_read_frame(input.format, input.packet) < 0) {
      // A null packet makes the decoder give up the pictures it still holds.
      const bool held = Media()->avcodec_send_packet(input.decoder, nullptr) >= 0 &&
                        Media()->avcodec_receive_frame(input.decoder, frame) >= 0;
      // After draining, a decoder refuses packets until it is flushed; without this a later photo
      // could not decode anything.
      Media()->avcodec_flush_buffers(input.decoder);
      return held;
    }
    if (input.packet->stream_index != input.stream) continue;
    if (Media()->avcodec_send_packet(input.decoder, input.packet) < 0) continue;
    // A failure here usually means that the decoder wants more data before it can give a picture,
    // so the next packet is read.
    if (Media()->avcodec_receive_frame(input.decoder, frame) >= 0) return true;
  }
  return false;
}

// The picture as a 24-bit BMP file, through the imaging stand-in's writer.
bool EncodePhoto(const AVFrame* frame, std::vector<uint8_t>& bmp) {
  // The product is taken in 64 bits, because 65536 x 65536 would not fit in 32. The limit also
  // bounds the width, so the stride computed below still fits an int.
  if (frame->width <= 0 || frame->height <= 0 ||
      uint64_t(frame->width) * uint64_t(frame->height) > kPhotoPixelBudget)
    return false;
  const auto width = static_cast<uint32_t>(frame->width), height = static_cast<uint32_t>(frame->height);
  SwsContext* scaler = Media()->sws_getCachedContext(
      nullptr, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
      frame->height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!scaler) return false;
  // Rounds the row up to a multiple of 32 bytes: 641 pixels take 1923 bytes and get a stride of
  // 1952.
  const uint32_t stride = (width * 3 + 31) & ~31u;
  std::vector<uint8_t> pixels;
  try {
    // The buffer can reach hundreds of megabytes, so a failed allocation is an expected outcome
    // and ends as a photo that was not taken.
    pixels.resize(size_t{stride} * height);
  } catch (const std::bad_alloc&) {
    Media()->sws_freeContext(scaler);
    return false;
  }
  uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(stride), 0, 0, 0};
  const int rows =
      Media()->sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
  Media()->sws_freeContext(scaler);
  if (rows != frame->height) return false;
  Wic::EncodeFrame picture;
  picture.width = width;
  picture.height = height;
  picture.format = GUID_WICPixelFormat24bppBGR;
  picture.stride = stride;
  // The frame only points into `pixels`, which therefore has to live until EncodeFrames returns.
  picture.pixels = pixels.data();
  return SUCCEEDED(Wic::EncodeFrames(Wic::EncodeContainer::Bmp, &picture, 1, bmp));
}

}  // namespace

// The state between Initialize and Stop. While Loop runs, the encoders, the muxer, `packets` and
// `failed` are the thread's to change, and steps steer it through `paused` and `stop`.
struct CMediaCapture::Session {
  std::vector<Input> inputs;
  AVFormatContext* output = nullptr;
  AVIOContext* io = nullptr;
  std::thread thread;
  std::atomic<bool> paused{false};
  std::atomic<bool> stop{false};
  bool failed = false;  // written by the thread, read after joining it
  bool recording = false;
  // Packets the muxer took; a recording without any holds no media.
  uint64_t packets = 0;

  ~Session() {
    // The recording ends first, because its thread still decodes with the inputs closed on the
    // next line.
    EndRecording();
    for (Input& input : inputs) input.Close();
  }

  // Writes the encoder's packets; false on a failed write.
  bool Drain(Input& input) {
    AVPacket* packet = Media()->av_packet_alloc();
    if (!packet) return false;
    bool ok = true;
    // A negative result ends the loop both when the encoder wants more input and when it is fully
    // drained, so neither counts as an error.
    while (Media()->avcodec_receive_packet(input.encoder, packet) >= 0) {
      // avformat_write_header may have replaced the stream's time base. From 1/25 to 1/12800, a
      // timestamp of 3 becomes 1536.
      Media()->av_packet_rescale_ts(packet, input.encoder->time_base, input.out->time_base);
      packet->stream_index = input.out->index;
      // The muxer takes over the packet's data and leaves the packet blank, even on failure, so
      // the loop can use it again. After a failed write the loop still empties the encoder, and
      // `ok` stays false.
      if (Media()->av_interleaved_write_frame(output, packet) < 0) {
        ok = false;
      } else {
        ++packets;
      }
    }
    Media()->av_packet_free(&packet);
    return ok;
  }

  bool Encode(Input& input, AVFrame* frame) {
    // A null frame tells the encoder that no more will come, and Drain then fetches what it held
    // back. Draining after each frame keeps the encoder's output from filling up and blocking the
    // next send.
    if (Media()->avcodec_send_frame(input.encoder, frame) < 0) return false;
    return Drain(input);
  }

  bool EncodeVideo(Input& input, const AVFrame* frame) {
    // The same context comes back while sizes and formats stay equal; if the device changes its
    // picture size midway, a new one replaces it.
    input.scaler = Media()->sws_getCachedContext(
        input.scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        input.encoder->width, input.encoder->height, input.encoder->pix_fmt, SWS_BILINEAR, nullptr, nullptr,
        nullptr);
    // The encoder may still refer to the picture sent before. Without this call sws_scale would
    // write over a picture that is still being encoded.
    if (!input.scaler || Media()->av_frame_make_writable(input.converted) < 0) return false;
    Media()->sws_scale(input.scaler, frame->data, frame->linesize, 0, frame->height, input.converted->data,
                       input.converted->linesize);
    // The timestamp counts recorded pictures, not device time, so a pause leaves no gap: after 50
    // pictures and a pause the next one is number 50.
    input.converted->pts = input.nextPts++;
    return Encode(input, input.converted);
  }

  // Encodes whole encoder frames from the queue; with `last`, also what is left.
  bool EncodeQueuedAudio(Input& input, bool last) {
    AVCodecContext* encoder = input.encoder;
    // Encoders with a fixed frame size need exactly that many samples, except that some accept a
    // shorter last frame. With 2500 samples queued and a size of 1024, two frames go out and 452
    // samples wait; a call with `last` sends those too if the encoder allows it.
    const bool anySize =
        encoder->frame_size <= 0 || (encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    // PCM encoders report a size of 0 and are fed in pieces of up to 1024 samples.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    const bool smallLast = anySize || (encoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    while (Media()->av_audio_fifo_size(input.fifo) >= frameSize ||
           (last && smallLast && Media()->av_audio_fifo_size(input.fifo) > 0)) {
      const int count = std::min(frameSize, Media()->av_audio_fifo_size(input.fifo));
      AVFrame* frame = input.converted;
      // The encoder may still hold the previous buffer, so the frame lets go of it and gets a new
      // one. This also resets the fields, which is why they are all set again.
      Media()->av_frame_unref(frame);
      frame->nb_samples = count;
      frame->format = encoder->sample_fmt;
      frame->sample_rate = encoder->sample_rate;
      if (Media()->av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout) < 0) return false;
      if (Media()->av_frame_get_buffer(frame, 0) < 0) return false;
      if (Media()->av_audio_fifo_read(input.fifo, reinterpret_cast<void**>(frame->data), count) != count)
        return false;
      frame->pts = input.nextPts;
      input.nextPts += count;
      if (!Encode(input, frame)) return false;
    }
    return true;
  }

  bool EncodeAudio(Input& input, const AVFrame* frame) {
    // An upper bound that includes samples the resampler kept from earlier calls. The one added
    // below keeps the allocation above zero samples when the bound is 0.
    const int room = Media()->swr_get_out_samples(input.resampler, frame->nb_samples);
    if (room < 0) return false;
    uint8_t** samples = nullptr;
    if (Media()->av_samples_alloc_array_and_samples(&samples, nullptr, input.encoder->ch_layout.nb_channels,
                                                    room + 1, input.encoder->sample_fmt, 0) < 0) {
      return false;
    }
    const int count =
        Media()->swr_convert(input.resampler, samples, room + 1,
                             const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    // `count` may be smaller than the room, even 0 when the resampler holds the sound back for the
    // next call, so just `count` samples are queued.
    const bool ok = count >= 0 && Media()->av_audio_fifo_write(input.fifo, reinterpret_cast<void**>(samples),
                                                               count) == count;
    // samples[0] is the single block behind all planes and `samples` the array of pointers to it.
    // The block goes first because it is reached through the array.
    Media()->av_freep(&samples[0]);
    Media()->av_freep(&samples);
    return ok && EncodeQueuedAudio(input, false);
  }

  // Decodes one packet; its frames are recorded unless the capture is paused.
  bool Take(Input& input) {
    if (Media()->avcodec_send_packet(input.decoder, input.packet) < 0)
      return true;  // a damaged frame is skipped
    AVFrame* frame = Media()->av_frame_alloc();
    if (!frame) return false;
    bool ok = true;
    while (ok && Media()->avcodec_receive_frame(input.decoder, frame) >= 0) {
      // Packets are read and decoded during a pause as well. The decoder keeps the pictures later
      // ones depend on, and after a resume the recording goes on with current frames instead of a
      // backlog.
      if (!paused.load()) ok = input.video ? EncodeVideo(input, frame) : EncodeAudio(input, frame);
      Media()->av_frame_unref(frame);
    }
    Media()->av_frame_free(&frame);
    return ok;
  }

  // Reads the next packet of an input and the device time it belongs at.
  void Fetch(Input& input) {
    while (!input.pending && !input.ended) {
      Media()->av_packet_unref(input.packet);
      if (Media()->av_read_frame(input.format, input.packet) < 0) {
        input.ended = true;
        return;
      }
      if (input.packet->stream_index != input.stream) continue;
      // A packet without a presentation time uses its decoding time; with neither, it keeps the
      // time of the packet before it.
      const int64_t pts = input.packet->pts != AV_NOPTS_VALUE ? input.packet->pts : input.packet->dts;
      if (pts != AV_NOPTS_VALUE && input.firstPts == AV_NOPTS_VALUE) input.firstPts = pts;
      // With a time base of 1/1000000, a first packet at 5000000 and this one at 5040000, the time
      // is 0.04 seconds.
      input.time = pts == AV_NOPTS_VALUE
                       ? input.time
                       : (pts - input.firstPts) * av_q2d(input.format->streams[input.stream]->time_base);
      input.pending = true;
    }
  }

  // Takes the devices' packets in time order, each no earlier than its moment.
  void Loop() {
    const Clock::time_point start = Clock::now();
    bool ok = true;
    while (ok && !stop.load()) {
      Input* next = nullptr;
      // Each input holds at most one packet, and the earliest of them is taken. On a tie the first
      // input wins, which is the video one when both are open.
      for (Input& input : inputs) {
        Fetch(input);
        if (input.pending && (!next || input.time < next->time)) next = &input;
      }
      if (!next) break;  // every device has ended
      // Holds a source that delivers faster than real time to its own clock: a packet at 0.04
      // seconds is taken no earlier than 40 ms after the start.
      const auto due =
          start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(next->time));
      while (!stop.load() && Clock::now() < due) {
        // Sleeping in slices of at most 10 ms lets a stop be noticed soon, even when the next
        // packet is due much later.
        std::this_thread::sleep_for(
            std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(10)));
      }
      if (stop.load()) break;
      ok = Take(*next);
      next->pending = false;
    }
    // The encoders still hold data when the loop ends. Queued samples have to go in before the
    // null frame, since an encoder takes no more input after it, and the trailer follows once
    // every encoder is drained.
    for (Input& input : inputs) {
      if (!input.encoder) continue;
      if (ok && !input.video) ok = EncodeQueuedAudio(input, true);
      if (ok) ok = Encode(input, nullptr);
    }
    if (ok) ok = Media()->av_write_trailer(output) >= 0;
    failed = !ok;
  }

  // Stops the thread and lets the stream go; true when a complete file with at least one
  // packet was written.
  bool EndRecording() {
    // StartRecording also calls this for a start that failed; there is no thread to join then, and
    // with no packets counted the result is false.
    if (!recording) return false;
    stop.store(true);
    if (thread.joinable()) thread.join();
    const bool ok = !failed && packets > 0;
    recording = false;
    // Only the encoding side is closed. The decoders stay open, so a start that failed can be
    // tried again on the same session.
    for (Input& input : inputs) input.CloseEncoder();
    // The I/O context belongs to the session, so it is detached before the muxer is freed and
    // released separately afterwards.
    if (output) output->pb = nullptr;
    Media()->avformat_free_context(output);
    output = nullptr;
    CloseStreamIo(io);
    return ok;
  }
};

CMediaCapture::CMediaCapture() = default;
// Defined here because deleting the Session needs its complete type.
CMediaCapture::~CMediaCapture() = default;

CMediaCapture* CMediaCapture::Create() noexcept {
  InitMediaLog();
  return NewRuntimeObject<CMediaCapture>();
}

uint32_t CMediaCapture::AddRef() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t CMediaCapture::Release() {
  // The release half publishes this thread's work on the object and the acquire half lets the last
  // holder see all of it before deleting. AddRef needs no such order, since its caller already
  // holds a reference.
  const uint32_t n = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) DeleteRuntimeObject(this);
  return n;
}

HResult CMediaCapture::GetRuntimeClassName(const char16_t** name) {
  if (!name) return kInvalidPointer;
  *name = u"TQ.MediaCapture";
  return kOk;
}

HResult CMediaCapture::GetTrustLevel(TrustLevel* level) {
  if (!level) return kInvalidPointer;
  *level = BaseTrust;
  return kOk;
}

CaptureOperation* CMediaCapture::Run(std::function<bool(CMediaCapture*)> step) {
  CRuntimePtr<CMediaCapture> self(this);
  CaptureOperation* operation = CaptureOperation::Start([self, step = std::move(step)] {
    std::lock_guard<std::mutex> lock(self->m_stepLock);
    // Whatever made a step return false, the operation fails with kFail, so a call in the wrong
    // state and a broken device look alike to the caller.
    if (!step(self.Get())) ThrowRuntimeError(kFail);
    return true;
  });
  if (!operation) ThrowRuntimeError(kOutOfMemory);
  return operation;
}

CaptureOperation* CMediaCapture::InitializeAsync(const MediaCaptureSettings& settings) {
  // The settings are captured by value, because the caller's object may be gone when the step
  // runs.
  return Run([settings](CMediaCapture* capture) { return capture->Initialize(settings); });
}

CaptureOperation* CMediaCapture::StartRecordToStreamAsync(MediaEncodingProfile profile,
                                                          IRandomAccessStream* stream) {
  // Checked here, so that a null stream throws from the call itself and not from the operation.
  if (!stream) ThrowRuntimeError(kInvalidPointer);
  CRuntimePtr<IRandomAccessStream> held(stream);
  return Run(
      [profile, held](CMediaCapture* capture) { return capture->StartRecording(profile, held.Get()); });
}

CaptureOperation* CMediaCapture::PauseRecordAsync() {
  return Run([](CMediaCapture* capture) { return capture->Pause(); });
}

CaptureOperation* CMediaCapture::ResumeRecordAsync() {
  return Run([](CMediaCapture* capture) { return capture->Resume(); });
}

CaptureOperation* CMediaCapture::StopRecordAsync() {
  return Run([](CMediaCapture* capture) { return capture->Stop(); });
}

void CMediaCapture::SetAudioVolume(double percent) {
  // Limits the value to 0 through 100: -5 is stored as 0 and 150 as 100.
  m_volume.store(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

double CMediaCapture::GetAudioVolume() const { return m_volume.load(); }

bool CMediaCapture::Initialize(const MediaCaptureSettings& settings) {
  // One session at a time: a second Initialize is refused until Stop has dropped the first.
  if (m_session) return false;
  auto session = std::make_unique<Session>();
  // Each test excludes just the opposite kind, so a mode that is neither Audio nor Video opens
  // both devices.
  const bool video = settings.mode != StreamingCaptureMode::Audio;
  const bool audio = settings.mode != StreamingCaptureMode::Video;
  if (video) {
    session->inputs.emplace_back();
    // On failure the local session is destroyed, which closes whatever was opened. m_session is
    // still null, so Initialize can be called again.
    if (!OpenInput(settings.videoDeviceId, true, session->inputs.back())) return false;
  }
  if (audio) {
    session->inputs.emplace_back();
    if (!OpenInput(settings.audioDeviceId, false, session->inputs.back())) return false;
  }
  m_session = std::move(session);
  m_videoDeviceId = video ? settings.videoDeviceId : std::u16string();
  return true;
}

bool CMediaCapture::StartRecording(MediaEncodingProfile profile, IRandomAccessStream* stream) {
  Session* session = m_session.get();
  if (!session || session->recording) return false;
  const Codecs codecs = CodecsOf(profile);
  // Media() cannot be null here: a session exists only after OpenInput succeeded at least once.
  Media()->avformat_alloc_output_context2(&session->output, nullptr, codecs.muxer, nullptr);
  session->io = OpenStreamIo(stream, true);
  bool ok = session->output && session->io;
  if (ok) {
    session->output->pb = session->io;
    // Tells the library that the I/O context is the caller's to close.
    session->output->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  for (Input& input : session->inputs) {
    if (!ok) break;
    // A profile without video records the sound only.
    if (input.video && !codecs.video) continue;
    ok = input.video ? OpenVideoEncoder(session->output, codecs.video, input)
                     : OpenAudioEncoder(session->output, codecs.audio, input);
  }
  // A session with just a video input and a sound-only profile ends up without a stream and is
  // refused here.
  ok = ok && session->output->nb_streams > 0 && Media()->avformat_write_header(session->output, nullptr) >= 0;
  // Set before the outcome is checked, because EndRecording does nothing without it and the failed
  // start would keep its muxer and encoders.
  session->recording = true;
  if (!ok) {
    session->EndRecording();
    return false;
  }
  // Inputs without an encoder are not read.
  for (Input& input : session->inputs) {
    // Otherwise Loop would pass this input's packets to Take, which would encode with a null
    // encoder.
    if (!input.encoder) input.ended = true;
  }
  session->stop.store(false);
  session->paused.store(false);
  session->failed = false;
  session->packets = 0;
  try {
    // The thread gets a bare pointer; that holds because EndRecording, which the Session's
    // destructor also calls, joins it first.
    session->thread = std::thread([session] { session->Loop(); });
  } catch (...) {
    session->EndRecording();
    return false;
  }
  return true;
}

bool CMediaCapture::Pause() {
  if (!m_session || !m_session->recording) return false;
  m_session->paused.store(true);
  return true;
}

bool CMediaCapture::Resume() {
  if (!m_session || !m_session->recording) return false;
  m_session->paused.store(false);
  return true;
}

bool CMediaCapture::Stop() {
  if (!m_session) return false;
  // Even when nothing was being recorded, and the result is false, the reset below closes the
  // devices; Initialize is needed before the next use.
  const bool ok = m_session->EndRecording();
  m_session.reset();
  return ok;
}

namespace {

// The decoder is null after SetPhotoSize could not open the camera again, and such an input counts
// as no video input.
Input* VideoInputOf(CMediaCapture::Session& session) {
  for (Input& input : session.inputs)
    if (input.video && input.decoder) return &input;
  return nullptr;
}

}  // namespace

std::vector<CMediaCapture::PhotoSize> CMediaCapture::GetAvailablePhotoSizes() {
  // This runs on the caller's thread and not through Run, so it takes the lock itself and waits
  // for a running step.
  std::lock_guard<std::mutex> lock(m_stepLock);
  std::vector<PhotoSize> sizes;
  Input* video = m_session ? VideoInputOf(*m_session) : nullptr;
  if (!video) return sizes;
  CaptureSource source;
  if (FindCaptureSource(m_videoDeviceId, source) && IsVideo4Linux(source))
    ListDeviceFrameSizes(source.url, sizes);
  // A generated source, or a device that lists nothing, makes pictures of the size it opened at.
  if (sizes.empty() && video->decoder->width > 0 && video->decoder->height > 0)
    sizes.push_back(
        {static_cast<uint32_t>(video->decoder->width), static_cast<uint32_t>(video->decoder->height)});
  return sizes;
}

CaptureOperation* CMediaCapture::SetPhotoSizeAsync(PhotoSize size) {
  return Run([size](CMediaCapture* capture) { return capture->SetPhotoSize(size); });
}

CaptureOperation* CMediaCapture::CapturePhotoToStreamAsync(IRandomAccessStream* stream) {
  if (!stream) ThrowRuntimeError(kInvalidPointer);
  CRuntimePtr<IRandomAccessStream> held(stream);
  return Run([held](CMediaCapture* capture) { return capture->CapturePhoto(held.Get()); });
}

bool CMediaCapture::SetPhotoSize(PhotoSize size) {
  Session* session = m_session.get();
  if (!session || session->recording) return false;
  Input* video = VideoInputOf(*session);
  if (!video) return false;
  // A size already in use needs no reopening. For a source that is not a V4L2 device this is the
  // one size that succeeds.
  if (video->decoder->width == static_cast<int>(size.width) &&
      video->decoder->height == static_cast<int>(size.height))
    return true;
  CaptureSource source;
  // Checked before the camera is closed, so a refusal here leaves the open input untouched.
  if (!FindCaptureSource(m_videoDeviceId, source) || !IsVideo4Linux(source)) return false;
  // A camera streams to one opener at a time: it is closed before it opens at the new size, and
  // opened again at its own size when the new one is refused.
  video->Close();
  AVDictionary* options = nullptr;
  // The library expects the form "1280x720".
  const std::string text = std::to_string(size.width) + "x" + std::to_string(size.height);
  Media()->av_dict_set(&options, "video_size", text.c_str(), 0);
  Input reopened;
  bool ok = OpenInput(m_videoDeviceId, true, reopened, &options);
  Media()->av_dict_free(&options);
  if (!ok) {
    // Closing and resetting removes what the failed attempt left before the camera is opened at
    // its own size. `ok` stays false even if that works, so the caller learns that the size was
    // refused. If it fails too, an empty input takes the old one's place.
    reopened.Close();
    reopened = Input();
    if (!OpenInput(m_videoDeviceId, true, reopened)) reopened.Close();
  }
  *video = reopened;
  // The session's input now owns the pointers copied from `reopened`, which must not be closed
  // here.
  return ok;
}

bool CMediaCapture::CapturePhoto(IRandomAccessStream* stream) {
  Session* session = m_session.get();
  // The demuxer and decoder are used directly below, so the recording thread must not be using
  // them.
  if (!session || session->recording) return false;
  Input* video = VideoInputOf(*session);
  if (!video) return false;
  AVFrame* frame = Media()->av_frame_alloc();
  if (!frame) return false;
  std::vector<uint8_t> bmp;
  // The whole file is made in memory first, so a photo that fails to be read or encoded writes
  // nothing to the stream.
  const bool taken = ReadPicture(*video, frame) && EncodePhoto(frame, bmp);
  Media()->av_frame_free(&frame);
  return taken && WriteToStream(stream, bmp.data(), bmp.size());
}

}  // namespace TQ::Platform
