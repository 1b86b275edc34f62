/*
 * Plays interleaved 16-bit samples through an FFmpeg output device, or just counts them when there
 * is none. OpenDevice tries PulseAudio and then ALSA, and writes the stream header before any
 * samples. Write sends each block with a timestamp taken from the running frame count. When a
 * write fails, CloseDevice turns the object into a sink that keeps counting, so its position still
 * advances.
 */
#include "platform/media/audio_output.h"

#include <unistd.h>

#include <mutex>
#include <new>

#include "platform/media/media_api.h"
#include "platform/media/media_log.h"

namespace TQ::Platform {

namespace {

constexpr int32_t kMaxChannels = 64;

bool FormatAccepted(int32_t sampleRate, int32_t channels) {
  return sampleRate > 0 && sampleRate <= 768000 && channels > 0 && channels <= kMaxChannels;
}

}  // namespace

std::unique_ptr<CAudioOutput> CAudioOutput::OpenSink(int32_t sampleRate, int32_t channels) {
  if (!FormatAccepted(sampleRate, channels)) return nullptr;
  return std::unique_ptr<CAudioOutput>(new (std::nothrow) CAudioOutput("sink", sampleRate, channels));
}

std::unique_ptr<CAudioOutput> CAudioOutput::OpenDevice(int32_t sampleRate, int32_t channels) {
  // Media() is tested here because the calls below use its result unchecked.
  if (!FormatAccepted(sampleRate, channels) || !Media()) return nullptr;
  InitMediaLog();
  static std::once_flag devices;
  std::call_once(devices, [] { Media()->avdevice_register_all(); });
  for (const char* name : {"pulse", "alsa"}) {
    // Without sound card nodes the sound card library has nothing to open (and says so loudly).
    if (name[0] == 'a' && access("/dev/snd", F_OK) != 0) continue;
    std::unique_ptr<CAudioOutput> output(new (std::nothrow) CAudioOutput(name, sampleRate, channels));
    if (!output) return nullptr;
    if (Media()->avformat_alloc_output_context2(&output->m_device, nullptr, name, nullptr) < 0 ||
        !output->m_device)
      continue;
    AVStream* stream = Media()->avformat_new_stream(output->m_device, nullptr);
    output->m_packet = Media()->av_packet_alloc();
    if (!stream || !output->m_packet) continue;
    AVCodecParameters* codec = stream->codecpar;
    codec->codec_type = AVMEDIA_TYPE_AUDIO;
    codec->codec_id = AV_CODEC_ID_PCM_S16LE;
    codec->format = AV_SAMPLE_FMT_S16;
    codec->sample_rate = sampleRate;
    Media()->av_channel_layout_default(&codec->ch_layout, channels);
    // One tick per frame is a request; writing the header may change the time base, so Write
    // rescales its timestamps.
    stream->time_base = AVRational{1, sampleRate};
    if (Media()->avformat_write_header(output->m_device, nullptr) < 0) {
      // Not written: nothing to end with a trailer.
      Media()->av_packet_free(&output->m_packet);
      Media()->avformat_free_context(output->m_device);
      // Cleared so that the destructor's CloseDevice does not write a trailer or free the context
      // again.
      output->m_device = nullptr;
      continue;
    }
    return output;
  }
  return nullptr;
}

CAudioOutput::~CAudioOutput() { CloseDevice(); }

// Can be called repeatedly: m_device is reset here and av_packet_free resets m_packet. The trailer
// must go out before its context is freed.
void CAudioOutput::CloseDevice() {
  if (m_device) {
    Media()->av_write_trailer(m_device);
    Media()->avformat_free_context(m_device);
    m_device = nullptr;
  }
  if (m_packet) Media()->av_packet_free(&m_packet);
  if (m_name[0] != 's') m_name = "sink";
}

void CAudioOutput::Write(const int16_t* samples, size_t frames) {
  if (!samples || frames == 0) return;
  if (m_device) {
    const size_t bytes = frames * static_cast<size_t>(m_channels) * sizeof(int16_t);
    // The packet's size is an int, so a larger block closes the device. 48000 stereo frames take
    // 192000 bytes.
    if (bytes > static_cast<size_t>(INT32_MAX)) {
      CloseDevice();
    } else {
      m_packet->data = reinterpret_cast<uint8_t*>(const_cast<int16_t*>(samples));
      m_packet->size = static_cast<int>(bytes);
      m_packet->pts = m_packet->dts = static_cast<int64_t>(m_frames);
      m_packet->duration = static_cast<int64_t>(frames);
      m_packet->stream_index = 0;
      // With a time base of 1/1000000, for example, frame 48000 at 48000 Hz becomes 1000000.
      Media()->av_packet_rescale_ts(m_packet, AVRational{1, m_rate}, m_device->streams[0]->time_base);
      // The packet does not own the samples: the device copies them.
      const int written = Media()->av_interleaved_write_frame(m_device, m_packet);
      // The samples belong to the caller, so the reused packet must not keep pointing at them.
      m_packet->data = nullptr;
      m_packet->size = 0;
      if (written < 0) CloseDevice();
    }
  }
  m_frames += frames;
}

}  // namespace TQ::Platform
