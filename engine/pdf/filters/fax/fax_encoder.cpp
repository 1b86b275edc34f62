/*
 * Turns rows of packed pixels into two-dimensional fax codes by working on the positions where the
 * colour changes. Encode reads one row at a time, EncodeRow compares it with the row above and
 * picks a mode code for each step, and PutRun spells out run lengths where no other mode fits.
 * Codes gather in a 64-bit buffer, move as bytes into an output chunk and go from there to the
 * stream. Both row buffers hold the same number of stored bits, which the colour search relies on.
 */
#include "engine/pdf/filters/fax/fax_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/fax/fax_codes.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace Filters {

namespace {

bool Pixel(const uint8_t* row, int64_t storedBits, int64_t position) {
  return position < storedBits && (row[position >> 3] >> (7 - (position & 7))) & 1;
}

// The first position from `position` on whose pixel is `black`, or `columns`. Whole bytes and
// words of the other colour are skipped at once; pixels beyond the stored bits are white.
int64_t FindColor(const uint8_t* row, int64_t storedBits, int64_t position, int64_t columns, bool black) {
  if (position >= columns) return columns;
  if (position < storedBits) {
    // After the flip the wanted colour is 1.
    const uint8_t flip = black ? 0x00 : 0xFF;
    const uint64_t otherWord = black ? 0 : ~uint64_t{0};
    const auto endByte = static_cast<size_t>(storedBits >> 3);
    auto byte = static_cast<size_t>(position >> 3);
    // The mask drops the pixels before `position` in its byte: position 10 lies in byte 1 and
    // keeps the low six bits (0x3F).
    uint32_t bits = (row[byte] ^ flip) & (0xFFu >> (position & 7));
    for (;;) {
      if (bits) {
        const int64_t found = static_cast<int64_t>(byte) * 8 + std::countl_zero(static_cast<uint8_t>(bits));
        return std::min(found, columns);
      }
      if (++byte >= endByte) break;
      // Only words of a single colour are skipped, and these read the same in either byte order. A
      // mixed word falls back to the byte search, which finds the exact pixel.
      while (byte + 8 <= endByte) {
        uint64_t word;
        std::memcpy(&word, row + byte, 8);
        if (word != otherWord) break;
        byte += 8;
      }
      if (byte >= endByte) break;
      bits = row[byte] ^ flip;
    }
    // Nothing was found in the stored part. A search for white now ends at the first pixel beyond
    // it; a search for black has no match left.
    position = storedBits;
  }
  return black ? columns : std::min(position, columns);
}

}  // namespace

FaxEncoder::FaxEncoder(int32_t columns, int32_t rows) : m_columns(columns), m_rows(rows) {}

// Leaves at most 7 bits pending. Bits already written stay above them in the buffer, where the
// cast to a byte cuts them off.
void FaxEncoder::DrainBits() {
  while (m_bitCount >= 8) {
    if (m_outputFill == m_output.Count()) FlushOutput();
    m_bitCount -= 8;
    m_output[m_outputFill++] = static_cast<uint8_t>(m_bitBuffer >> m_bitCount);
  }
}

void FaxEncoder::FlushOutput() {
  if (m_outputFill) m_out->Write(m_output.Data(), m_outputFill);
  m_outputFill = 0;
}

void FaxEncoder::PutRun(int64_t run, bool black) {
  // 2623 is 2560 + 63, the longest run that one makeup and one terminating code can express. A run
  // of 5200 becomes 2560, 2560, 64 and terminating 16. The terminating code is written even for 0,
  // since it is what ends the run.
  while (run > 2623) {
    const FaxCode& code = FaxMakeupCode(black, 2560);
    PutBits(code.Bits, code.Length);
    run -= 2560;
  }
  if (run >= 64) {
    const FaxCode& code = FaxMakeupCode(black, static_cast<uint32_t>(run & ~int64_t{63}));
    PutBits(code.Bits, code.Length);
    run &= 63;
  }
  const FaxCode& code = FaxTerminatingCode(black, static_cast<uint32_t>(run));
  PutBits(code.Bits, code.Length);
}

void FaxEncoder::EncodeRow(const uint8_t* row, const uint8_t* reference) {
  static constexpr FaxMode kVertical[] = {FaxModeVL3, FaxModeVL2, FaxModeVL1, FaxModeV0,
                                          FaxModeVR1, FaxModeVR2, FaxModeVR3};
  const int64_t columns = m_columns;
  const int64_t stored = m_storedBits;
  // a0 starts on an imaginary white pixel before the row.
  int64_t a0 = 0;
  bool start = true;
  bool color = false;
  while (a0 < columns) {
    const int64_t a1 = FindColor(row, stored, a0, columns, !color);
    // b1: the first change beyond a0 on the reference row to the colour opposite a0's.
    const int64_t from = start ? 0 : a0 + 1;
    const bool referenceAtA0 = start ? false : Pixel(reference, stored, a0);
    int64_t b1;
    // If the reference already has the current colour at a0, the next opposite pixel is the
    // change. Otherwise the rest of that opposite run must be passed first, or b1 would land
    // inside it.
    if (referenceAtA0 == color) {
      b1 = FindColor(reference, stored, from, columns, !color);
    } else {
      b1 = FindColor(reference, stored, FindColor(reference, stored, from, columns, color), columns, !color);
    }
    const int64_t b2 = FindColor(reference, stored, b1, columns, color);
    // The reference run b1 to b2 ends before this row changes, so a0 moves on while the colour
    // stays.
    if (b2 < a1) {
      const FaxCode code = FaxModeCode(FaxModePass);
      PutBits(code.Bits, code.Length);
      a0 = b2;
    } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
      // The offset -3 to 3 maps to index 0 to 6: a1 = 10 and b1 = 12 give index 1, VL2.
      const FaxCode code = FaxModeCode(kVertical[a1 - b1 + 3]);
      PutBits(code.Bits, code.Length);
      a0 = a1;
      color = !color;
    } else {
      const int64_t a2 = FindColor(row, stored, a1, columns, color);
      const FaxCode code = FaxModeCode(FaxModeHorizontal);
      PutBits(code.Bits, code.Length);
      // Two runs are written, so the colour after them is the one before them and is not flipped.
      PutRun(a1 - (start ? 0 : a0), color);
      PutRun(a2 - a1, !color);
      a0 = a2;
    }
    start = false;
  }
}

void FaxEncoder::Encode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  in->Rewind();
  m_out = out;
  const uint32_t chunk = StandardChunkSize();
  m_output.Resize(chunk, false);
  m_output.SetCount(chunk);
  m_outputFill = 0;
  m_bitBuffer = 0;
  m_bitCount = 0;

  const uint64_t size = in->GetSize();
  if (m_rows > 0 && size > 0) {
    if (m_columns < 1) ThrowEngineError(ErrorInvalidParam);
    const uint64_t rowBytes = (static_cast<uint64_t>(m_columns) + 7) / 8;
    // A row is never held in more bytes than the input has: what an image narrower than its
    // column count leaves out is white.
    const uint64_t stored = std::min(rowBytes, size);
    if (stored > UINT32_MAX / 2) ThrowEngineError(ErrorOutOfMemory);
    m_storedBits = static_cast<int64_t>(stored * 8);
    tq_array<uint8_t> row;
    tq_array<uint8_t> reference;
    row.Resize(static_cast<uint32_t>(stored), true);
    reference.Resize(static_cast<uint32_t>(stored), true);
    for (;;) {
      uint64_t got = 0;
      while (got < stored) {
        const uint32_t n = in->Read(row.Data() + got, static_cast<uint32_t>(stored - got));
        if (n == 0) break;
        got += n;
      }
      if (got == 0) break;
      if (got < stored) std::memset(row.Data() + got, 0, static_cast<size_t>(stored - got));
      EncodeRow(row.Data(), reference.Data());
      // The row just coded becomes the reference for the next one; the older buffer is overwritten
      // by the next read.
      std::swap(row, reference);
      if (got < stored) break;
    }
  }
  // End of block: two end-of-line codes, then the last byte filled with 0 bits.
  PutBits(kFaxEndOfLine.Bits, kFaxEndOfLine.Length);
  PutBits(kFaxEndOfLine.Bits, kFaxEndOfLine.Length);
  DrainBits();
  // Fewer than 8 bits remain here. With 3 left, the shift by 5 moves them to the top of the last
  // byte.
  if (m_bitCount) {
    if (m_outputFill == m_output.Count()) FlushOutput();
    m_output[m_outputFill++] = static_cast<uint8_t>(m_bitBuffer << (8 - m_bitCount));
    m_bitCount = 0;
  }
  FlushOutput();
  m_out = nullptr;
}

}  // namespace Filters
}  // namespace TQ
