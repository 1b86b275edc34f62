#include "engine/pdf/filters/flate/lzw_filter.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/byte_chunk_reader.h"
#include "engine/pdf/filters/decode_sink.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/flate/predictor_decoder.h"

namespace TQ {
namespace Filters {

namespace {

constexpr uint32_t kClearCode = 256;
constexpr uint32_t kEndCode = 257;
constexpr uint32_t kFirstEntry = 258;
// Codes are at most 12 bits; the table takes one entry more, which no code can name, before it
// starts afresh.
constexpr uint32_t kTableSize = 4097;
constexpr uint32_t kReadBlock = 1u << 20;

class LzwDecoder {
 public:
  LzwDecoder(IStream* source, int32_t earlyChange)
      : m_reader(source, ReadBlockSize(source)), m_earlyChange(earlyChange) {
    for (uint32_t i = 0; i < 256; ++i) m_lastByte[i] = static_cast<uint8_t>(i);
    Reset();
  }

  void DecodeTo(CDecodeSink& sink) {
    for (;;) {
      uint32_t code = ReadCode();
      while (code == kClearCode) {
        Reset();
        code = ReadCode();
      }
      if (code == kEndCode) return;
      if (m_nextCode >= kTableSize) Reset();

      uint32_t length;
      uint8_t* target;
      if (code < 256) {
        length = 1;
        target = sink.Reserve(1);
        target[0] = static_cast<uint8_t>(code);
      } else if (code < m_nextCode) {
        length = m_length[code];
        target = sink.Reserve(length);
        Spell(code, length, target);
      } else if (code == m_nextCode) {
        // The code being defined by this very step: the previous string and its own first byte.
        length = m_previousLength + 1;
        target = sink.Reserve(length);
        if (m_previousLength) Spell(m_previousCode, m_previousLength, target);
        target[length - 1] = m_newChar;
      } else {
        return;
      }
      m_newChar = target[0];
      sink.Commit(length);

      if (m_first) {
        m_first = false;
      } else {
        m_length[m_nextCode] = static_cast<uint16_t>(m_previousLength + 1);
        m_prefix[m_nextCode] = static_cast<uint16_t>(m_previousCode);
        m_lastByte[m_nextCode] = m_newChar;
        ++m_nextCode;
        const int64_t threshold = int64_t{m_nextCode} + m_earlyChange;
        if (threshold == 512) {
          m_codeLength = 10;
        } else if (threshold == 1024) {
          m_codeLength = 11;
        } else if (threshold == 2048) {
          m_codeLength = 12;
        }
      }
      m_previousCode = code;
      m_previousLength = length;
    }
  }

 private:
  static uint32_t ReadBlockSize(IStream* source) {
    return static_cast<uint32_t>(std::min<uint64_t>(source->GetSize(), kReadBlock));
  }

  void Reset() {
    m_nextCode = kFirstEntry;
    m_codeLength = 9;
    m_previousLength = 0;
    m_first = true;
  }

  // The next code; the end code once the input is used up (bits of an incomplete code are dropped).
  uint32_t ReadCode() {
    while (m_bits < m_codeLength) {
      if (m_cursor == m_end) {
        uint32_t count;
        if (!m_reader.Next(m_cursor, count)) return kEndCode;
        m_end = m_cursor + count;
      }
      // Whole bytes while they fit: a 64-bit accumulator takes 7 at a time.
      while (m_bits <= 56 && m_cursor != m_end) {
        m_accumulator |= uint64_t{*m_cursor++} << (56 - m_bits);
        m_bits += 8;
      }
    }
    const auto code = static_cast<uint32_t>(m_accumulator >> (64 - m_codeLength));
    m_accumulator <<= m_codeLength;
    m_bits -= m_codeLength;
    return code;
  }

  // Writes the `length` bytes of table entry `code` to `target`, last byte first. The walk is
  // bounded by the length, so a table that damaged data made inconsistent cannot loop.
  void Spell(uint32_t code, uint32_t length, uint8_t* target) const {
    uint8_t* p = target + length;
    while (p != target) {
      *--p = m_lastByte[code];
      code = m_prefix[code];
    }
  }

  CByteChunkReader m_reader;
  const uint8_t* m_cursor = nullptr;
  const uint8_t* m_end = nullptr;
  uint64_t m_accumulator = 0;
  uint32_t m_bits = 0;
  int64_t m_earlyChange;
  uint32_t m_codeLength = 9;
  uint32_t m_nextCode = kFirstEntry;
  bool m_first = true;
  uint32_t m_previousCode = 0;
  uint32_t m_previousLength = 0;
  uint8_t m_newChar = 0;
  uint16_t m_length[kTableSize] = {};
  uint16_t m_prefix[kTableSize] = {};
  uint8_t m_lastByte[kTableSize] = {};
};

void DecodeLzw(IStream* in, IStream* out, int32_t earlyChange) {
  // A sequence is at most one byte longer than the table has entries; every one of them must fit
  // into one output chunk.
  CDecodeSink sink(out, std::max<uint32_t>(StandardChunkSize(), 2 * kTableSize), GetDecodeLimit());
  LzwDecoder decoder(in, earlyChange);
  decoder.DecodeTo(sink);
  sink.Flush();
}

}  // namespace

void CLZWFilter::Decode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  if (in->GetSize() == 0) return;
  const int32_t predictor = GetIntParam("Predictor", 1);
  in->Rewind();
  const int32_t earlyChange = GetIntParam("EarlyChange", 1);
  if (predictor == 1) {
    DecodeLzw(in, out, earlyChange);
    return;
  }
  const int32_t bitsPerComponent = GetIntParam("BitsPerComponent", 8);
  const int32_t colors = GetIntParam("Colors", 1);
  const int32_t columns = GetIntParam("Columns", 1);
  PredictorDecoder::RowBytes(columns, colors, bitsPerComponent);
  ISmartPtr<CSmartStream> expanded = CSmartStream::CreateScratch();
  DecodeLzw(in, expanded.Get(), earlyChange);
  PredictorDecoder decoder(expanded.Get(), predictor, columns, colors, bitsPerComponent);
  decoder.DecodeTo(out);
}

}  // namespace Filters
}  // namespace TQ
