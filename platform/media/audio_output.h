#pragma once
// Where played sound goes: the system's sound server or sound card through the media library's
// output devices ("pulse", then "alsa"), or, where neither opens (a machine without sound), a
// sink that takes the sound as fast as the player hands it on, that is at the pace of the
// player's clock.

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVFormatContext;
struct AVPacket;

namespace TQ::Platform {

class CAudioOutput final {
 public:
  // The first output device that opens for signed 16-bit interleaved sound of this rate and
  // channel count; none when none opens.
  static std::unique_ptr<CAudioOutput> OpenDevice(int32_t sampleRate, int32_t channels);
  static std::unique_ptr<CAudioOutput> OpenSink(int32_t sampleRate, int32_t channels);
  ~CAudioOutput();
  CAudioOutput(const CAudioOutput&) = delete;
  CAudioOutput& operator=(const CAudioOutput&) = delete;

  // `frames` frames of interleaved samples. A device that fails a write is closed, and the
  // output counts on as a sink.
  void Write(const int16_t* samples, size_t frames);
  // "pulse", "alsa" or "sink".
  const char* GetName() const { return m_name; }
  int32_t GetSampleRate() const { return m_rate; }
  int32_t GetChannels() const { return m_channels; }
  // Frames taken so far.
  uint64_t GetFrameCount() const { return m_frames; }

 private:
  CAudioOutput(const char* name, int32_t sampleRate, int32_t channels)
      : m_name(name), m_rate(sampleRate), m_channels(channels) {}
  void CloseDevice();

  const char* m_name;
  int32_t m_rate;
  int32_t m_channels;
  uint64_t m_frames = 0;
  AVFormatContext* m_device = nullptr;
  AVPacket* m_packet = nullptr;
};

}  // namespace TQ::Platform
