#pragma once
// Encodes bi-level rows with pure two-dimensional coding (each row against the one above) and
// closes the data with an end-of-block code.

#include <cstdint>

#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class IStream;

namespace Filters {

class FaxEncoder {
 public:
  // Rows of `columns` pixels in (columns + 7) / 8 bytes, a 1 bit being black.
  FaxEncoder(int32_t columns, int32_t rows);
  FaxEncoder(const FaxEncoder&) = delete;
  FaxEncoder& operator=(const FaxEncoder&) = delete;

  // Encodes every row of `in` (from its start) and writes the data to `out`. A last row that the
  // input ends in is completed with white. With rows < 1 only the end-of-block code is written;
  // columns < 1 with rows to encode raises ErrorInvalidParam.
  void Encode(IStream* in, IStream* out);

 private:
  void EncodeRow(const uint8_t* row, const uint8_t* reference);
  void PutRun(int64_t run, bool black);
  void PutBits(uint32_t bits, uint32_t length) {
    m_bitBuffer = (m_bitBuffer << length) | bits;
    m_bitCount += length;
    if (m_bitCount >= 32) DrainBits();
  }
  void DrainBits();
  void FlushOutput();

  int64_t m_columns;
  int32_t m_rows;
  // Bits of the stored part of a row; pixels beyond it are white.
  int64_t m_storedBits = 0;
  IStream* m_out = nullptr;
  tq_array<uint8_t> m_output;
  uint32_t m_outputFill = 0;
  uint64_t m_bitBuffer = 0;
  uint32_t m_bitCount = 0;
};

}  // namespace Filters
}  // namespace TQ
