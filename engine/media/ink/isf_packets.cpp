/*
 * Turns an array of 32-bit ink values into one compressed packet array and back. The first byte
 * names the coding: its top two bits select packing or prefix codes, and the low five hold the
 * width or the table index. Compression works out the packing width first, measures second
 * differences to pick a prefix table, and falls back to packing when the result grows too long.
 * Decompression dispatches on that byte, so both directions must agree on its layout.
 */
#include "engine/media/ink/isf_packets.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream_iterator.h"
#include "engine/media/ink/packet_coding.h"

namespace TQ {
namespace ISF {

namespace {

constexpr uint8_t kCodingMask = 0xC0;
constexpr uint8_t kCodingPacked = 0x00;
constexpr uint8_t kCodingPrefix = 0x80;
constexpr uint8_t kPredicted = 0x20;

// The table whose code lengths suit residuals of this mean square.
uint32_t ChoosePrefixTable(double meanSquare) {
  if (meanSquare > 36) return 7;
  if (meanSquare > 16) return 6;
  if (meanSquare > 9) return 5;
  if (meanSquare > 4) return 4;
  if (meanSquare > 1) return 3;
  return 2;
}

void WritePacked(const int32_t* values, uint32_t count, tq_array<uint8_t>& bytes, uint8_t header) {
  bytes.Append(header);
  PackValues(header & 31, values, count, nullptr, bytes);
}

}  // namespace

uint32_t ReadUnsigned(CStreamIterator& input) {
  uint32_t value = 0;
  for (uint32_t shift = 0;; shift += 7) {
    const uint8_t byte = input.ReadByte();
    // Bytes past the fifth are still consumed, so the stream ends up after the integer; the guard
    // also avoids a shift of 32 or more, which is undefined. 0xAC 0x02 reads as 0x2C + (2 << 7) =
    // 300.
    if (shift < 32) value |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return value;
  }
}

int32_t ReadSigned(CStreamIterator& input) {
  const uint32_t raw = ReadUnsigned(input);
  const uint32_t magnitude = raw >> 1;
  return static_cast<int32_t>((raw & 1) ? 0u - magnitude : magnitude);
}

void WriteUnsigned(tq_array<uint8_t>& bytes, uint32_t value) {
  while (value >= 0x80) {
    bytes.Append(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  bytes.Append(static_cast<uint8_t>(value));
}

void WriteSigned(tq_array<uint8_t>& bytes, int32_t value) {
  // 2|v| + 1 for a negative value: the magnitude 2^31 needs 33 bits, written as 32 plus the
  // group that holds the top bit.
  const uint64_t magnitude = Magnitude(value);
  uint64_t raw = (magnitude << 1) | (value < 0 ? 1 : 0);
  while (raw >= 0x80) {
    bytes.Append(static_cast<uint8_t>(raw | 0x80));
    raw >>= 7;
  }
  bytes.Append(static_cast<uint8_t>(raw));
}

bool ISFDecompressPackets(CStreamIterator& input, uint32_t count, tq_array<int32_t>& out) {
  const uint8_t header = input.ReadByte();
  switch (header & kCodingMask) {
    case kCodingPacked: {
      if (!(header & kPredicted)) {
        UnpackValues(header & 31, input, nullptr, out, count);
        return true;
      }
      if (count < 2) return false;
      CPacketPredictor predictor;
      const int32_t first = ReadSigned(input);
      const int32_t second = ReadSigned(input);
      // These two pass through the predictor as residuals to prime it: stored 10 and -8 restore 10
      // and 12, and a packed 0 after them gives 14.
      out.Append(predictor.Inverse(first, 0));
      out.Append(predictor.Inverse(second, 0));
      UnpackValues(header & 31, input, &predictor, out, count - 2);
      return true;
    }
    case kCodingPrefix: {
      if ((header & 31) >= kPrefixTableCount) return false;
      CPrefixCodeTable table;
      table.Init(header & 31);
      CPacketPredictor predictor;
      DecodePrefixValues(table, &predictor, input, out, count);
      return true;
    }
    default:
      return false;
  }
}

void ISFCompressPackets(const int32_t* values, uint32_t count, tq_array<uint8_t>& bytes, uint8_t algorithm) {
  if (algorithm != kPacketsAutomatic) {
    WritePacked(values, count, bytes, algorithm & 31);
    return;
  }
  const uint8_t packedHeader = ChoosePackingWidth(values, count, false);
  if (count < 3) {
    WritePacked(values, count, bytes, packedHeader);
    return;
  }
  CPacketPredictor predictor;
  int32_t overflow = 0;
  double squares = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const double residual = predictor.Forward(values[i], overflow);
    if (i >= 2) squares += residual * residual;
  }
  // With 101 values whose counted residuals are all 5 or -5, squares is 99 * 25 = 2475 and
  // 0.205625 * 2475 / 100 is about 5.09, so table 4 is chosen. Tables 0 and 1 are never picked
  // here, though the reader accepts them.
  const uint32_t index = ChoosePrefixTable(0.205625 * squares / (count - 1));
  const uint32_t start = bytes.Count();
  bytes.Append(static_cast<uint8_t>(kCodingPrefix | index));
  CPrefixCodeTable table;
  table.Init(index);
  // A fresh predictor is needed: the decoder starts from zero too, and the measuring one already
  // holds the last values.
  CPacketPredictor coder;
  EncodePrefixValues(table, &coder, values, count, bytes);
  // Beyond four bytes a value bit packing is never longer: it is cut back and used instead.
  if ((bytes.Count() - start - 1) / 4 > count) {
    bytes.SetCount(start);
    WritePacked(values, count, bytes, packedHeader);
  }
}

}  // namespace ISF
}  // namespace TQ
