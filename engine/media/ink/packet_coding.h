#pragma once
// The coding of ink packet values (the X and Y coordinates of a stroke, one array of signed
// 32-bit integers each): a second-difference predictor, bit packing at one width for a whole
// array, and a prefix code with eight constant tables for residuals of varying size. The array
// format around them (the algorithm byte, the choice between the codings) is the ISF codec's.

#include <cstdint>

#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class CBitPacker;
class CBitReader;
class CStreamIterator;

namespace ISF {

// Second differences: a smooth run of coordinates becomes a run of small residuals. Sums and
// doublings wrap modulo 2^32.
class CPacketPredictor {
 public:
  // The residual of `value`; `overflow` is always 0.
  int32_t Forward(int32_t value, int32_t& overflow);
  // The value restored from a residual; an odd overflow word negates the residual first.
  int32_t Inverse(int32_t residual, int32_t overflow);

 private:
  int32_t m_previous = 0;
  int32_t m_before = 0;
};

// The magnitude of v as an unsigned number (2^31 for the most negative value).
inline uint32_t Magnitude(int32_t v) {
  return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// Width code (bits 4-0, 0 meaning 32) of the narrowest packing of `values`, with 0x20 added
// when packing the predictor's residuals is narrower.
uint8_t ChoosePackingWidth(const int32_t* values, uint32_t count, bool tryPredictor);
// Appends the low bits of each value (of its residual when a predictor is given), starting on
// a new byte.
void PackValues(uint8_t widthCode, const int32_t* values, uint32_t count, CPacketPredictor* predictor,
                tq_array<uint8_t>& bytes);
// Appends up to `count` sign-extended values; stops early at the end of the data and leaves the
// iterator on the byte after the last one read from.
void UnpackValues(uint8_t widthCode, CStreamIterator& input, CPacketPredictor* predictor,
                  tq_array<int32_t>& out, uint32_t count);

constexpr uint32_t kPrefixTableCount = 8;

class CPrefixCodeTable {
 public:
  // Index 0 to 7; others raise ErrorInvalidParam.
  void Init(uint32_t index);

  const uint8_t* bits = nullptr;  // bits of the field after each bucket's prefix
  uint32_t count = 0;             // buckets, the last one open up to 2^31
  uint32_t bases[10] = {};        // smallest magnitude of each bucket
};

// One code: the bucket's run of one bits, a 0 bit and the field (offset and sign). A non-zero
// overflow word writes the escape form.
void EncodePrefixValue(const CPrefixCodeTable& table, int32_t value, int32_t overflow, CBitPacker& packer);
void EncodePrefixValues(const CPrefixCodeTable& table, CPacketPredictor* predictor, const int32_t* values,
                        uint32_t count, tq_array<uint8_t>& bytes);
// Reads one code. False for a run of one bits longer than the escape's (the value is left as it
// was). An escape inside an escape raises ErrorInvalidFormat: writers never nest them.
bool DecodePrefixValue(const CPrefixCodeTable& table, CBitReader& reader, int32_t& value, int32_t& overflow);
// Appends up to `count` values; a failed code repeats the previous value.
void DecodePrefixValues(const CPrefixCodeTable& table, CPacketPredictor* predictor, CStreamIterator& input,
                        tq_array<int32_t>& out, uint32_t count);

}  // namespace ISF
}  // namespace TQ
