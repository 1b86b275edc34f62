/*
 * Turns pairs of hex digits into bytes, using a 256-entry table that classes each input byte as a
 * digit value, skipped or a stop. A high half waits outside the chunk loop, so a pair may straddle
 * chunks.
 */
#include "engine/pdf/filters/simple/ascii_hex_filter.h"

#include <array>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/byte_chunk_reader.h"
#include "engine/pdf/filters/decode_sink.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace Filters {

namespace {

// Both marks lie above 15, so one comparison with 16 tells digits from the rest.
constexpr uint8_t kSkip = 0x10;
constexpr uint8_t kStop = 0x20;

constexpr std::array<uint8_t, 256> MakeHexClasses() {
  std::array<uint8_t, 256> classes{};
  // Stop is the default and must be filled in first; the later loops overwrite it for blanks and
  // digits.
  for (auto& c : classes) c = kStop;
  for (int c : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20}) classes[c] = kSkip;
  for (int c = 0; c < 10; ++c) classes['0' + c] = static_cast<uint8_t>(c);
  for (int c = 0; c < 6; ++c) {
    classes['A' + c] = static_cast<uint8_t>(10 + c);
    classes['a' + c] = static_cast<uint8_t>(10 + c);
  }
  return classes;
}

constexpr std::array<uint8_t, 256> kHexClasses = MakeHexClasses();

}  // namespace

void CASCIIHexFilter::Decode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  in->Rewind();
  const uint32_t chunk = StandardChunkSize();
  CByteChunkReader reader(in, chunk);
  CDecodeSink sink(out, chunk, GetDecodeLimit());
  // The high half of a byte waiting for its low half, or -1.
  int32_t high = -1;
  const uint8_t* data;
  uint32_t count;
  bool done = false;
  // Testing done first avoids reading another chunk after a stop byte.
  while (!done && reader.Next(data, count)) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t value = kHexClasses[data[i]];
      if (value < 16) {
        if (high < 0) {
          high = value << 4;
        } else {
          sink.Put(static_cast<uint8_t>(high | value));
          high = -1;
        }
      } else if (value == kStop) {
        done = true;
        break;
      }
    }
  }
  // An odd last digit counts as a high half with a zero low half: "7" gives 0x70.
  if (high >= 0) sink.Put(static_cast<uint8_t>(high));
  sink.Flush();
}

}  // namespace Filters
}  // namespace TQ
