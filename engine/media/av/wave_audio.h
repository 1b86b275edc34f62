#pragma once
// The WAV codec: a wave format with its sample bytes, read from a RIFF/WAVE stream, converted
// from compressed or floating-point samples to integer PCM, and written as RIFF/WAVE again.
// A plain record on the caller's stack: Init first, Reset (or the destructor) at the end.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {
class ISequentialStream;
class IStream;
namespace Media {

enum WaveFormatTag : uint16_t {
  WaveFormatPCM = 1,
  WaveFormatADPCM = 2,
  WaveFormatFloat = 3,
  WaveFormatALaw = 6,
  WaveFormatMuLaw = 7,
  WaveFormatExtensible = 0xFFFE,
};

// The body of a "fmt " chunk, field for field: sixteen bytes written as they stand.
struct WaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t sampleRate;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
};
static_assert(sizeof(WaveFormat) == 16, "the wave format is the sixteen bytes of a fmt chunk");

class WaveAudio {
 public:
  WaveAudio() { Init(); }
  ~WaveAudio() { Reset(); }
  WaveAudio(const WaveAudio&) = delete;
  WaveAudio& operator=(const WaveAudio&) = delete;

  void Init();
  void Reset();

  // True when a RIFF/WAVE stream with a usable "fmt " chunk and a "data" chunk was read; false
  // for anything else (also for a stream that is no full IStream). Never raises for a bad file.
  bool ReadRiff(ISequentialStream* stream);
  // Writes a canonical 44-byte header and the data. False, writing nothing, when the stream is
  // no full IStream or the data does not fit the 32-bit RIFF size.
  bool WriteRiff(ISequentialStream* stream);
  // ADPCM, IEEE float, A-law and mu-law to integer PCM. Other tags raise ErrorInvalidUse; a
  // format whose fields cannot be decoded (no channels, blocks shorter than their headers,
  // floats of other than 32 bits) raises ErrorInvalidFormat. The data is unchanged on error.
  void ConvertToPCM();

  uint16_t GetFormatTag() const { return m_format.formatTag; }
  void SetFormatTag(uint16_t tag) { m_format.formatTag = tag; }
  uint16_t GetChannels() const { return m_format.channels; }
  void SetChannels(uint16_t channels) { m_format.channels = channels; }
  uint32_t GetSampleRate() const { return m_format.sampleRate; }
  void SetSampleRate(uint32_t rate) { m_format.sampleRate = rate; }
  uint16_t GetBitsPerSample() const { return m_format.bitsPerSample; }
  void SetBitsPerSample(uint16_t bits) { m_format.bitsPerSample = bits; }
  uint16_t GetBlockAlign() const { return m_format.blockAlign; }
  uint32_t GetAvgBytesPerSec() const { return m_format.avgBytesPerSec; }
  const WaveFormat& GetFormat() const { return m_format; }
  const tq_array<uint8_t>& GetExtraBytes() const { return m_extra; }
  // The sample bytes; null when there are none.
  IStream* GetData() const { return m_data.Get(); }
  // Holds `stream` (counted) in place of the old data; a stream that is no full IStream leaves
  // the data empty.
  void SetDataStream(ISequentialStream* stream);

 private:
  bool ReadFormatChunk(IStream* stream, uint32_t size);
  void ConvertADPCM();
  void ConvertFloat();
  void ConvertG711();

  WaveFormat m_format{};
  tq_array<uint8_t> m_extra;
  ISmartPtr<IStream> m_data;
};

// The 16-bit sample of one G.711 byte.
int16_t ALawToLinear(uint8_t code);
int16_t MuLawToLinear(uint8_t code);

}  // namespace Media
}  // namespace TQ
