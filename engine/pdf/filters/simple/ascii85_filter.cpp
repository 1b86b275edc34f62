/*
 * Turns base-85 text into bytes: input arrives in chunks, digits gather into a 32-bit word, and
 * full or partial words go to a sink bounded by the decode limit. The group state lives outside
 * the chunk loop, so a group or the end marker may straddle two chunks.
 */
#include "engine/pdf/filters/simple/ascii85_filter.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/byte_chunk_reader.h"
#include "engine/pdf/filters/decode_sink.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace Filters {

namespace {

constexpr uint32_t kPowers[5] = {85u * 85 * 85 * 85, 85u * 85 * 85, 85u * 85, 85u, 1u};

bool IsSkipped(uint8_t c) {
  return c == 0x00 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20 || c == 0x7F;
}

void PutWord(CDecodeSink& sink, uint32_t value, uint32_t bytes) {
  // High byte first; a partial group passes fewer than 4 and so drops the low bytes.
  for (uint32_t i = 0; i < bytes; ++i) sink.Put(static_cast<uint8_t>(value >> (24 - 8 * i)));
}

}  // namespace

void CASCII85Filter::Decode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  in->Rewind();
  const uint32_t chunk = StandardChunkSize();
  CByteChunkReader reader(in, chunk);
  CDecodeSink sink(out, chunk, GetDecodeLimit());
  // Values wrap modulo 2^32, as a group above "s8W-!" does.
  uint32_t value = 0;
  uint32_t digits = 0;
  // A "~" was read: the next byte decides whether the data ends.
  bool tilde = false;
  const uint8_t* data;
  uint32_t count;
  while (reader.Next(data, count)) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t c = data[i];
      if (tilde) {
        if (c == '>') {
          sink.Flush();
          return;
        }
        tilde = false;
      }
      if (c >= '!' && c <= 'u') {
        // The first digit of a group weighs 85^4, the fifth 1.
        value += static_cast<uint32_t>(c - '!') * kPowers[digits];
        if (++digits == 5) {
          PutWord(sink, value, 4);
          value = 0;
          digits = 0;
        }
      } else if (IsSkipped(c)) {
        continue;
      } else if (c == 'z') {
        if (digits != 0) sink.Fail(ErrorInvalidFormat);
        PutWord(sink, 0, 4);
      } else if (c == '~') {
        if (digits > 0) {
          // Rounding the missing digits up restores the bytes the partial group encodes.
          value += kPowers[digits - 1];
          // n digits give n - 1 bytes, so a lone digit gives none. For "9`" the digits 24 and 63
          // sum to 1291504875, whose top byte is 0x4C; adding 85^3 makes 1292119000, top byte
          // 0x4D, the byte encoded.
          PutWord(sink, value, digits - 1);
          value = 0;
          digits = 0;
        }
        tilde = true;
      } else {
        sink.Fail(ErrorInvalidFormat);
      }
    }
  }
  sink.Flush();
}

}  // namespace Filters
}  // namespace TQ
