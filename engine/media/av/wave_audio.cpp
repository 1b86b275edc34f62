/*
 * Reads a RIFF/WAVE stream into a format, its extra bytes and a private copy of the samples,
 * converts those samples to integer PCM and writes them out again. ReadRiff walks the chunks and
 * lets ReadFormatChunk accept or refuse the format; ConvertToPCM then picks a converter by format
 * tag. The converters work on m_data and m_format together, so the two must describe each other at
 * every step. WriteRiff derives block size and byte rate anew and writes a plain 16-byte format,
 * without the extra bytes.
 */
#include "engine/media/av/wave_audio.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/buffered_writer.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace Media {

// WaveFormat is read and written as raw memory, and ConvertFloat copies whole samples in and out
// of the buffer, while RIFF stores its numbers low byte first.
static_assert(std::endian::native == std::endian::little, "wave fields are stored as they stand in memory");

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
// The high half is widened before the shift; as a promoted int, a value from 0x8000 up would not
// fit. Building from bytes also allows unaligned pointers.
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The tail of every KSDATAFORMAT_SUBTYPE GUID after its leading 16-bit format tag.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The GUID is 16 bytes: a 2-byte tag, then the fixed tail. The answer 0 for anything else is a tag
// that UsableFormat refuses.
uint16_t SubFormatTag(const uint8_t* guid) {
  if (std::memcmp(guid + 2, kSubFormatTail, sizeof kSubFormatTail) != 0) return 0;
  const uint16_t tag = U16(guid);
  return tag == WaveFormatPCM || tag == WaveFormatFloat || tag == WaveFormatALaw || tag == WaveFormatMuLaw
             ? tag
             : 0;
}

// The ADPCM fields that a decoder divides by or indexes with: channels, whole block headers
// and at least one coefficient pair.
bool UsableADPCM(const WaveFormat& format, const tq_array<uint8_t>& extra) {
  // Each channel's block header takes 7 bytes: one predictor index, then a 16-bit step and two
  // 16-bit samples. Stereo blocks thus need at least 14.
  if (format.channels == 0 || format.blockAlign < 7u * format.channels) return false;
  if (extra.Count() < 5) return false;
  const uint32_t pairs = U16(extra.Data() + 2);
  // Two 16-bit fields come before the pairs, and each pair takes 4 bytes: 7 pairs need (7 + 1) * 4
  // = 32.
  return pairs > 0 && extra.Count() >= (pairs + 1) * 4;
}

bool UsableFormat(const WaveFormat& format, const tq_array<uint8_t>& extra) {
  if (format.bitsPerSample > 63) return false;
  switch (format.formatTag) {
    case WaveFormatPCM:
    case WaveFormatALaw:
    case WaveFormatMuLaw:
      return true;
    case WaveFormatFloat:
      // Only singles: reading wider or narrower samples as 32-bit floats would misread them
      // or run past the data.
      return format.bitsPerSample == 32;
    case WaveFormatADPCM:
      return UsableADPCM(format, extra);
    default:
      return false;
  }
}

// Samples per channel that `bytes` of a short last block hold.
uint32_t ShortBlockSamples(uint64_t bytes, uint32_t channels) {
  // Needs `bytes` >= 7 * `channels`, or the unsigned subtraction wraps. Each byte after the
  // headers holds two codes, and the headers themselves give 2 samples per channel: 256 mono bytes
  // make 2 * 249 + 2 = 500. The division drops an incomplete last frame.
  return static_cast<uint32_t>(2 * (bytes - 7ull * channels) / channels + 2);
}

// Step factors in 1/256, indexed by the raw nibble: 230 shrinks the step to about 0.9 of itself,
// 768 triples it.
constexpr int32_t kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                     768, 614, 512, 409, 307, 230, 230, 230};

// Decoder state of one channel. The coefficients are in 1/256; sample1 is the latest sample and
// sample2 the one before it.
struct AdpcmChannel {
  int32_t coef1;
  int32_t coef2;
  int32_t delta;
  int32_t sample1;
  int32_t sample2;
};

// Decodes one 4-bit code as prediction plus code times step. The sample uses the step from before
// this call; the adapted one serves the next code. With step 16, coefficients 256 and 0, sample1
// 100 and nibble 1, the result is 100 + 16 = 116; the new step, 230 * 16 / 256 = 14, is raised to
// 16.
inline int16_t DecodeNibble(AdpcmChannel& ch, uint32_t nibble) {
  const int32_t step = ch.delta;
  // Hostile blocks keep the largest code for long: the step is held where the products below
  // stay inside 32 bits.
  const int64_t adapted = (static_cast<int64_t>(kAdaptation[nibble]) * step) >> 8;
  // Without the lower bound a small step would shrink to 0 and stay there. The bound also lifts a
  // negative step taken from a block header.
  ch.delta =
      static_cast<int32_t>(std::clamp<int64_t>(adapted, 16, std::numeric_limits<int32_t>::max() / 768));
  const int64_t predicted =
      (static_cast<int64_t>(ch.sample1) * ch.coef1 + static_cast<int64_t>(ch.sample2) * ch.coef2) >> 8;
  // Sign-extends the nibble: 7 stays 7, 8 becomes -8 and 15 becomes -1.
  const int32_t code = static_cast<int32_t>(nibble) - static_cast<int32_t>((nibble & 8) << 1);
  const int64_t value = std::clamp<int64_t>(predicted + static_cast<int64_t>(code) * step, -32768, 32767);
  ch.sample2 = ch.sample1;
  ch.sample1 = static_cast<int32_t>(value);
  return static_cast<int16_t>(value);
}

}  // namespace

// The XOR restores the inverted even bits. Segment 0 is linear; higher ones add the implied
// leading bit and double with each segment. The 8 places the result mid-interval. A set top bit
// means positive here: 0xD5 gives 8, 0x55 gives -8 and 0xAA gives 32256.
int16_t ALawToLinear(uint8_t code) {
  code ^= 0x55;
  int32_t t = (code & 0x0F) << 4;
  const int32_t segment = (code & 0x70) >> 4;
  if (segment == 0) {
    t += 8;
  } else {
    t = (t + 0x108) << (segment - 1);
  }
  return static_cast<int16_t>((code & 0x80) ? t : -t);
}

// Codes are stored complemented. The bias 0x84 is added before the shift and taken off after it,
// and a set top bit means negative, the reverse of A-law: 0xFF gives 0, 0x80 gives 32124 and 0x00
// gives -32124.
int16_t MuLawToLinear(uint8_t code) {
  code = static_cast<uint8_t>(~code);
  int32_t t = ((code & 0x0F) << 3) + 0x84;
  t <<= (code & 0x70) >> 4;
  return static_cast<int16_t>((code & 0x80) ? 0x84 - t : t - 0x84);
}

void WaveAudio::Init() {
  m_format = WaveFormat{};
  m_extra.Clear();
  m_data = nullptr;
}

// Unlike Init this keeps m_format, so the format getters still answer the old values afterwards.
void WaveAudio::Reset() {
  m_data = nullptr;
  m_extra.Clear();
}

void WaveAudio::SetDataStream(ISequentialStream* stream) {
  m_data = ISmartPtr<IStream>(dynamic_cast<IStream*>(stream));
}

bool WaveAudio::ReadFormatChunk(IStream* stream, uint32_t size) {
  if (size < sizeof(WaveFormat)) return false;
  if (stream->Read(&m_format, sizeof m_format) != sizeof m_format) return false;
  m_extra.Clear();
  uint16_t extraSize = 0;
  // The extra size field exists from 18 bytes up; for PCM, whatever follows the 16 bytes is
  // ignored.
  if (size >= sizeof(WaveFormat) + 2 && m_format.formatTag != WaveFormatPCM) {
    uint8_t field[2];
    if (stream->Read(field, 2) != 2) return false;
    extraSize = U16(field);
    // A size field larger than its chunk is taken as far as the chunk goes.
    const uint32_t count = std::min<uint32_t>(extraSize, size - sizeof(WaveFormat) - 2);
    if (count) {
      m_extra.Resize(count, true);
      m_extra.SetCount(count);
      if (stream->Read(m_extra.Data(), count) != count) return false;
    }
  }
  // The 22 extra bytes are 6 bytes of other fields and the 16-byte GUID. The count is checked as
  // well, since a cut chunk may hold fewer than its size field claims. The tag is replaced, so
  // later code sees the plain format.
  if (m_format.formatTag == WaveFormatExtensible && extraSize == 22 && m_extra.Count() >= 22)
    m_format.formatTag = SubFormatTag(m_extra.Data() + 6);
  return UsableFormat(m_format, m_extra);
}

bool WaveAudio::ReadRiff(ISequentialStream* sequential) {
  auto* stream = dynamic_cast<IStream*>(sequential);
  if (!stream) return false;
  const uint64_t size = stream->GetSize();
  // 36 bytes are the 12-byte RIFF header, an 8-byte chunk header and the smallest format body of
  // 16.
  if (size < 36) return false;
  stream->Rewind();
  uint8_t header[12];
  if (stream->Read(header, 12) != 12) return false;
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return false;
  bool haveFormat = false;
  bool haveData = false;
  // The position is computed from chunk lengths and sought each time, so it does not matter how
  // much of a chunk was read. A 5-byte chunk at 12 puts the next one at 12 + 8 + 5 + 1 = 26. The
  // loop condition also keeps the remaining length below from wrapping.
  for (uint64_t position = 12; position + 8 <= size;) {
    stream->Seek(position, SeekFromStart);
    uint8_t chunk[8];
    if (stream->Read(chunk, 8) != 8) break;
    // A chunk never runs past the stream: a size field claiming more is cut to what is there.
    const uint64_t length = std::min<uint64_t>(U32(chunk + 4), size - position - 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (!ReadFormatChunk(stream, static_cast<uint32_t>(length))) return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The samples are copied, so the wave no longer depends on the source stream and can be
      // converted in place.
      ISmartPtr<CSmartStream> data = CSmartStream::Create();
      if (stream->CopyTo(data.Get(), length) != length) return false;
      data->Rewind();
      m_data = ISmartPtr<IStream>(data.Get());
      haveData = true;
    }
    // The two chunks may come in either order; anything after the second is not looked at.
    if (haveFormat && haveData) return true;
    // Chunks of odd size are followed by a pad byte.
    position += 8 + length + (length & 1);
  }
  return false;
}

bool WaveAudio::WriteRiff(ISequentialStream* sequential) {
  auto* stream = dynamic_cast<IStream*>(sequential);
  if (!stream) return false;
  const uint64_t dataSize = m_data ? m_data->GetSize() : 0;
  const uint64_t pad = dataSize & 1;
  // The RIFF size counts everything after its own first 8 bytes, hence 44 - 8 = 36. Five data
  // bytes give a RIFF size of 42 and a data size of 5, as the pad byte counts in the first alone.
  if (dataSize + pad + 36 > std::numeric_limits<uint32_t>::max()) return false;
  // Recomputed because the setters and converters may have left them behind: 2 channels of 16 bits
  // give 4, and at 44100 Hz 176400 bytes per second.
  m_format.blockAlign =
      static_cast<uint16_t>(static_cast<uint32_t>(m_format.channels) * m_format.bitsPerSample / 8);
  m_format.avgBytesPerSec = m_format.blockAlign * m_format.sampleRate;
  uint8_t header[44];
  std::memcpy(header, "RIFF", 4);
  PutU32(header + 4, static_cast<uint32_t>(dataSize + pad + 36));
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutU32(header + 16, 16);
  std::memcpy(header + 20, &m_format, 16);
  std::memcpy(header + 36, "data", 4);
  PutU32(header + 40, static_cast<uint32_t>(dataSize));
  // From here on a short write raises instead of answering false, and part of the file may already
  // be in the stream.
  if (stream->Write(header, sizeof header) != sizeof header) ThrowEngineError(ErrorOutOfSpace);
  if (m_data) {
    m_data->Rewind();
    if (m_data->CopyTo(stream, dataSize) != dataSize) ThrowEngineError(ErrorOutOfSpace);
  }
  if (pad) {
    const uint8_t zero = 0;
    if (stream->Write(&zero, 1) != 1) ThrowEngineError(ErrorOutOfSpace);
  }
  return true;
}

void WaveAudio::ConvertToPCM() {
  switch (m_format.formatTag) {
    case WaveFormatADPCM:
      ConvertADPCM();
      break;
    case WaveFormatFloat:
      ConvertFloat();
      break;
    case WaveFormatALaw:
    case WaveFormatMuLaw:
      ConvertG711();
      break;
    default:
      ThrowEngineError(ErrorInvalidUse);
  }
  // Set after the converter returns, so an exception leaves the old tag in place.
  m_format.formatTag = WaveFormatPCM;
}

void WaveAudio::ConvertADPCM() {
  // Checked again because the setters can change the format after reading; the division by
  // blockAlign and the coefficient reads rely on it.
  if (!UsableADPCM(m_format, m_extra)) ThrowEngineError(ErrorInvalidFormat);
  const uint32_t channels = m_format.channels;
  const uint32_t blockAlign = m_format.blockAlign;
  const uint32_t perBlock = U16(m_extra.Data());
  const uint32_t pairs = U16(m_extra.Data() + 2);
  const uint8_t* coefficients = m_extra.Data() + 4;

  const uint64_t size = m_data ? m_data->GetSize() : 0;
  const uint64_t rest = size % blockAlign;
  uint64_t perChannel = size / blockAlign * perBlock;
  // A short last block counts if it holds its headers. With mono blocks of 256 bytes and 500
  // samples, 600 bytes give 2 * 500 + (2 * 81 + 2) = 1164.
  if (rest >= 7ull * channels) perChannel += std::min(ShortBlockSamples(rest, channels), perBlock);
  uint64_t due = perChannel * channels;

  ISmartPtr<CSmartStream> output = CSmartStream::Create();
  tq_array<uint8_t> block;
  block.Resize(blockAlign, false);
  block.SetCount(blockAlign);
  tq_array<int16_t> samples;
  tq_array<AdpcmChannel> state;
  state.Resize(channels, true);
  if (m_data) m_data->Rewind();
  while (due > 0 && m_data) {
    const uint32_t got = m_data->Read(block.Data(), blockAlign);
    if (got < 7 * channels) break;
    // A block never gives more samples than its bytes hold, whatever the format claims.
    const uint32_t count = std::min(ShortBlockSamples(got, channels), perBlock);
    const uint8_t* p = block.Data();
    // Header fields are grouped by kind, not by channel. In stereo the predictors are at 0 and 1,
    // steps at 2 and 4, sample1 at 6 and 8, sample2 at 10 and 12, and codes start at 14. A
    // predictor beyond the table falls back to pair 0 rather than reading past the extra bytes.
    for (uint32_t c = 0; c < channels; ++c) {
      const uint32_t predictor = p[c] < pairs ? p[c] : 0;
      state[c].coef1 = I16(coefficients + 4 * predictor);
      state[c].coef2 = I16(coefficients + 4 * predictor + 2);
      state[c].delta = I16(p + channels + 2 * c);
      state[c].sample1 = I16(p + 3 * channels + 2 * c);
      state[c].sample2 = I16(p + 5 * channels + 2 * c);
    }
    samples.Resize(count * channels, false);
    samples.SetCount(count * channels);
    int16_t* out = samples.Data();
    uint32_t produced = 0;
    // sample2 is the older of the two, so it goes out first for every channel.
    for (uint32_t c = 0; c < channels && count > 0; ++c)
      out[produced++] = static_cast<int16_t>(state[c].sample2);
    for (uint32_t c = 0; c < channels && count > 1; ++c)
      out[produced++] = static_cast<int16_t>(state[c].sample1);
    const uint8_t* nibbles = p + 7 * channels;
    const uint32_t codes = count > 2 ? (count - 2) * channels : 0;
    // Codes alternate between channels, high nibble first. For stereo each byte is thus one frame,
    // which saves the modulo and parity test of the general loop.
    if (channels == 2) {
      for (uint32_t k = 0; k < codes; k += 2) {
        const uint8_t byte = nibbles[k >> 1];
        out[produced++] = DecodeNibble(state[0], byte >> 4);
        out[produced++] = DecodeNibble(state[1], byte & 0x0F);
      }
    } else {
      for (uint32_t k = 0; k < codes; ++k) {
        const uint8_t byte = nibbles[k >> 1];
        out[produced++] = DecodeNibble(state[k % channels], (k & 1) ? byte & 0x0F : byte >> 4);
      }
    }
    const uint32_t keep = static_cast<uint32_t>(std::min<uint64_t>(produced, due));
    if (output->Write(out, keep * 2) != keep * 2) ThrowEngineError(ErrorOutOfSpace);
    due -= keep;
    if (got < blockAlign) break;
  }
  output->Rewind();
  m_data = ISmartPtr<IStream>(output.Get());
  // `coefficients` points into m_extra, so this has to wait until decoding is over.
  m_extra.Clear();
  m_format.bitsPerSample = 16;
  m_format.blockAlign = static_cast<uint16_t>(channels * 2);
}

void WaveAudio::ConvertFloat() {
  if (m_format.bitsPerSample != 32) ThrowEngineError(ErrorInvalidFormat);
  if (!m_data) return;
  auto convert = [](uint8_t* bytes, uint64_t count) {
    for (uint64_t i = 0; i + 4 <= count; i += 4) {
      float value;
      std::memcpy(&value, bytes + i, 4);
      // Maps -1..1 to the full 32-bit range: 0.5 becomes 1073741824. 1.0 lands one past the
      // maximum and is clamped, since casting an out-of-range float or a NaN to int is undefined.
      const float scaled = value * 2147483648.0f;
      int32_t sample;
      if (std::isnan(scaled)) {
        sample = 0;
      } else if (scaled >= 2147483648.0f) {
        sample = std::numeric_limits<int32_t>::max();
      } else if (scaled <= -2147483648.0f) {
        sample = std::numeric_limits<int32_t>::min();
      } else {
        sample = static_cast<int32_t>(scaled);
      }
      std::memcpy(bytes + i, &sample, 4);
    }
  };
  const uint64_t size = m_data->GetSize();
  uint64_t available = 0;
  // The direct path needs the whole data in one buffer. Samples keep their 4 bytes, so both paths
  // convert in place and the block size stays right.
  if (uint8_t* bytes = m_data->GetBuffer(available, 0); bytes && available >= size) {
    convert(bytes, size);
  } else {
    // Data kept outside memory: block by block, each written back over itself.
    tq_array<uint8_t> buffer;
    buffer.Resize(1 << 16, false);
    buffer.SetCount(1 << 16);
    for (uint64_t at = 0; at + 4 <= size;) {
      m_data->Seek(at, SeekFromStart);
      // Rounded down to whole floats: after a read of 10 bytes, 8 are converted and the other 2
      // are read again next time.
      const uint32_t got = m_data->Read(buffer.Data(), buffer.Count()) & ~3u;
      if (got == 0) break;
      convert(buffer.Data(), got);
      m_data->Seek(at, SeekFromStart);
      if (m_data->Write(buffer.Data(), got) != got) ThrowEngineError(ErrorOutOfSpace);
      at += got;
    }
  }
  m_data->Rewind();
}

void WaveAudio::ConvertG711() {
  const bool alaw = m_format.formatTag == WaveFormatALaw;
  int16_t table[256];
  for (uint32_t i = 0; i < 256; ++i)
    table[i] = alaw ? ALawToLinear(static_cast<uint8_t>(i)) : MuLawToLinear(static_cast<uint8_t>(i));
  ISmartPtr<CSmartStream> output = CSmartStream::Create();
  if (m_data) {
    const uint64_t size = m_data->GetSize();
    const uint64_t limit = std::max<uint64_t>(32768, 256ull * OS::CMemory::Instance().GetCacheBudget());
    tq_array<uint8_t> window;
    // Small data gets a window of its own size, larger data one of `limit`; at least 1 byte is
    // kept for empty data.
    const uint32_t windowSize = static_cast<uint32_t>(std::max<uint64_t>(1, std::min(size, limit)));
    window.Resize(windowSize, false);
    window.SetCount(windowSize);
    CBufferedWriter writer(output.Get());
    m_data->Rewind();
    for (uint32_t got; (got = m_data->Read(window.Data(), window.Count())) > 0;) {
      for (uint32_t i = 0; i < got; ++i) writer.PutInt16(static_cast<uint16_t>(table[window[i]]));
    }
    // Buffered samples must reach `output` before it is rewound and becomes the new data.
    writer.Flush();
  }
  output->Rewind();
  m_data = ISmartPtr<IStream>(output.Get());
  m_format.bitsPerSample = 16;
  m_format.blockAlign = static_cast<uint16_t>(m_format.channels * 2);
}

}  // namespace Media
}  // namespace TQ
