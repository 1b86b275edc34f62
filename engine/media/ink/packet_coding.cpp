/*
 * Converts signed 32-bit values to and from bits, either at one fixed width or with a prefix code
 * whose length grows with the magnitude. An optional predictor sits between the values and the
 * bits: encoders store its residuals, decoders feed residuals back through it. Both sides must
 * start with equal predictor state and handle values in the same order, because each residual
 * depends on the two values before it. Decoders stop at the count or at the end of the data, and
 * leave the input on a byte boundary.
 */
#include "engine/media/ink/packet_coding.h"

#include <algorithm>
#include <bit>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream_iterator.h"
#include "engine/xhtml/richtext/bit_reader.h"
#include "engine/xhtml/richtext/bit_writer.h"

namespace TQ {
namespace ISF {

namespace {

// One row per table, one column per bucket; an entry is the width of the field after the prefix,
// sign bit included. Shorter rows are padded with zeros, so kTableCounts must match the number of
// entries in use.
constexpr uint8_t kTableBits[kPrefixTableCount][10] = {
    {0, 1, 2, 4, 6, 8, 12, 16, 24, 32}, {0, 1, 1, 2, 4, 8, 12, 16, 24, 32}, {0, 1, 1, 1, 2, 4, 8, 14, 22, 32},
    {0, 2, 2, 3, 5, 8, 12, 16, 24, 32}, {0, 3, 4, 5, 8, 12, 16, 24, 32},    {0, 4, 6, 8, 12, 16, 24, 32},
    {0, 6, 8, 12, 16, 24, 32},          {0, 7, 8, 12, 16, 24, 32}};
constexpr uint32_t kTableCounts[kPrefixTableCount] = {10, 10, 10, 10, 9, 8, 7, 7};

// Arithmetic goes through uint32_t because signed overflow is undefined, while unsigned sums wrap.
uint32_t Wrap(int32_t v) { return static_cast<uint32_t>(v); }
int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

// Leaves the iterator on a byte boundary however the decoder ends.
class CFinishBits {
 public:
  explicit CFinishBits(CBitReader& reader) : m_reader(reader) {}
  ~CFinishBits() { m_reader.SkipPartialByte(); }
  CFinishBits(const CFinishBits&) = delete;
  CFinishBits& operator=(const CFinishBits&) = delete;

 private:
  CBitReader& m_reader;
};

// One code without the escape; false for an over-long run. `escape` tells that the run was the
// escape's.
bool ReadPlainCode(const CPrefixCodeTable& table, CBitReader& reader, int32_t& value, bool& escape) {
  uint32_t ones = 0;
  while (reader.ReadBit()) ++ones;
  escape = ones == table.count;
  if (ones == 0) {
    value = 0;
    return true;
  }
  if (ones >= table.count) return false;
  const uint32_t field = reader.ReadBits(table.bits[ones]);
  const uint32_t magnitude = table.bases[ones] + (field >> 1);
  value = Signed((field & 1) ? 0u - magnitude : magnitude);
  return true;
}

}  // namespace

int32_t CPacketPredictor::Forward(int32_t value, int32_t& overflow) {
  // From a zero state, 10, 20, 32 give 10, 0 and 32 - 40 + 10 = 2. Inverse undoes this exactly
  // even when the sums wrap.
  const uint32_t residual = Wrap(value) - 2u * Wrap(m_previous) + Wrap(m_before);
  overflow = 0;
  m_before = m_previous;
  m_previous = value;
  return Signed(residual);
}

int32_t CPacketPredictor::Inverse(int32_t residual, int32_t overflow) {
  uint32_t r = Wrap(residual);
  if (overflow & 1) r = 0u - r;
  const int32_t value = Signed(r + 2u * Wrap(m_previous) - Wrap(m_before));
  m_before = m_previous;
  m_previous = value;
  return value;
}

uint8_t ChoosePackingWidth(const int32_t* values, uint32_t count, bool tryPredictor) {
  if (count == 0) return 0;
  uint32_t largest = 0;
  for (uint32_t i = 0; i < count; ++i) largest = std::max(largest, Magnitude(values[i]));
  uint32_t fit = largest;
  bool predicted = false;
  if (tryPredictor && count >= 3) {
    CPacketPredictor predictor;
    int32_t overflow = 0;
    // The first two values only prime the predictor; the predicted packing stores them outside the
    // packed bits, so they don't count towards the width.
    predictor.Forward(values[0], overflow);
    predictor.Forward(values[1], overflow);
    uint32_t residuals = 0;
    for (uint32_t i = 2; i < count; ++i)
      residuals = std::max(residuals, Magnitude(predictor.Forward(values[i], overflow)));
    if ((residuals >> 1) < largest) {
      predicted = true;
      fit = residuals;
    }
  }
  // One bit more for the sign: a largest magnitude of 5 needs 3 + 1 = 4 bits. A magnitude of 2^31
  // would give 33, which is capped at 32, and 32 & 31 becomes the code 0.
  const uint32_t width = static_cast<uint32_t>(std::bit_width(fit)) + 1;
  return static_cast<uint8_t>(std::min(width, 32u) & 31) | (predicted ? 0x20 : 0);
}

void PackValues(uint8_t widthCode, const int32_t* values, uint32_t count, CPacketPredictor* predictor,
                tq_array<uint8_t>& bytes) {
  const uint32_t width = (widthCode & 31) == 0 ? 32 : (widthCode & 31);
  CBitPacker packer(bytes);
  int32_t overflow = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t v = predictor ? predictor->Forward(values[i], overflow) : values[i];
    packer.WriteBits(Wrap(v), width);
  }
}

void UnpackValues(uint8_t widthCode, CStreamIterator& input, CPacketPredictor* predictor,
                  tq_array<int32_t>& out, uint32_t count) {
  const uint32_t width = (widthCode & 31) == 0 ? 32 : (widthCode & 31);
  CBitReader reader;
  reader.Init(&input);
  CFinishBits finish(reader);
  if (reader.AtEnd()) return;
  for (uint32_t n = 0; n < count && !reader.AtEnd(); ++n) {
    uint32_t bits = reader.ReadBits(width);
    // Sign extension: at width 5 the bits 10110 (22) have the top bit set and become -10. Width 32
    // needs none, and shifting by 32 would be undefined.
    if (width < 32 && (bits >> (width - 1)) & 1) bits |= ~((1u << width) - 1);
    out.Append(predictor ? predictor->Inverse(Signed(bits), 0) : Signed(bits));
  }
}

void CPrefixCodeTable::Init(uint32_t index) {
  if (index >= kPrefixTableCount) ThrowEngineError(ErrorInvalidParam);
  bits = kTableBits[index];
  count = kTableCounts[index];
  bases[0] = 0;
  bases[1] = 1;
  // A field of b bits has b - 1 for the offset, so a bucket spans 2^(b - 1) magnitudes. Table 4,
  // with widths 3, 4, 5, gets the bases 1, 5, 13, 29.
  for (uint32_t k = 1; k + 1 < count; ++k) bases[k + 1] = bases[k] + (1u << (bits[k] - 1));
}

void EncodePrefixValue(const CPrefixCodeTable& table, int32_t value, int32_t overflow, CBitPacker& packer) {
  if (value == 0) {
    packer.WriteBits(0, 1);
    return;
  }
  if (overflow != 0) {
    packer.WriteBits(((1u << table.count) - 1) << 1, table.count + 1);
    EncodePrefixValue(table, overflow, 0, packer);
    EncodePrefixValue(table, value, 0, packer);
    return;
  }
  const uint32_t magnitude = Magnitude(value);
  uint32_t bucket = 1;
  while (bucket + 1 < table.count && table.bases[bucket + 1] <= magnitude) ++bucket;
  packer.WriteBits(((1u << bucket) - 1) << 1, bucket + 1);
  // In table 4, -7 falls in bucket 2 (base 5): prefix 110, then (2 << 1) | 1 = 5 in 4 bits. For
  // magnitude 2^31 the field still fits in 32 bits, as the base is at least 1.
  const uint32_t field = ((magnitude - table.bases[bucket]) << 1) | (value < 0 ? 1 : 0);
  packer.WriteBits(field, table.bits[bucket]);
}

void EncodePrefixValues(const CPrefixCodeTable& table, CPacketPredictor* predictor, const int32_t* values,
                        uint32_t count, tq_array<uint8_t>& bytes) {
  CBitPacker packer(bytes);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t overflow = 0;
    const int32_t v = predictor ? predictor->Forward(values[i], overflow) : values[i];
    EncodePrefixValue(table, v, overflow, packer);
  }
}

bool DecodePrefixValue(const CPrefixCodeTable& table, CBitReader& reader, int32_t& value, int32_t& overflow) {
  overflow = 0;
  bool escape = false;
  int32_t read = value;
  if (ReadPlainCode(table, reader, read, escape)) {
    value = read;
    return true;
  }
  if (!escape) return false;
  // The escape: the overflow word, then the value; an over-long run in either reads as 0.
  int32_t parts[2] = {0, 0};
  for (int32_t& part : parts) {
    bool nested = false;
    if (!ReadPlainCode(table, reader, part, nested)) {
      if (nested) ThrowEngineError(ErrorInvalidFormat);
      part = 0;
    }
  }
  overflow = parts[0];
  value = parts[1];
  return true;
}

void DecodePrefixValues(const CPrefixCodeTable& table, CPacketPredictor* predictor, CStreamIterator& input,
                        tq_array<int32_t>& out, uint32_t count) {
  CBitReader reader;
  reader.Init(&input);
  CFinishBits finish(reader);
  if (reader.AtEnd()) return;
  // Kept across iterations: a failed code leaves it alone, so the same residual is applied again.
  int32_t value = 0;
  int32_t overflow = 0;
  for (uint32_t n = 0; n < count && !reader.AtEnd(); ++n) {
    DecodePrefixValue(table, reader, value, overflow);
    out.Append(predictor ? predictor->Inverse(value, overflow) : value);
  }
}

}  // namespace ISF
}  // namespace TQ
