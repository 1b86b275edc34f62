#pragma once
// Decodes bi-level images coded with one-dimensional Modified Huffman, two-dimensional Modified
// READ (mixed with one-dimensional rows) or pure two-dimensional coding. Rows are decoded as
// lists of colour changes, not pixel by pixel.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/tq_array.h"
#include "engine/pdf/filters/byte_chunk_reader.h"

namespace TQ {

class IStream;

namespace Filters {

class CDecodeSink;

// The widest row the decoder takes; wider Columns are clamped to it.
constexpr int64_t kMaxFaxColumns = 2147483645;

struct FaxDecodeParams {
  int32_t K = 0;  // < 0 two-dimensional only, 0 one-dimensional, > 0 mixed with a tag bit per row
  bool EndOfLine = false;
  bool EncodedByteAlign = false;
  int32_t Columns = 1728;
  int32_t Rows = 0;
  bool EndOfBlock = true;
  bool BlackIs1 = false;
  // The most rows to write (the image's height where the caller knows it); 0 for no limit.
  int64_t MaxRows = 0;
};

class FaxDecoder {
 public:
  // Reads `source` from its current position. Columns are clamped to 1 .. 2147483645.
  FaxDecoder(IStream* source, const FaxDecodeParams& params);
  // Reads `size` bytes at `data`, which must outlive the decoder.
  FaxDecoder(const uint8_t* data, size_t size, const FaxDecodeParams& params);
  FaxDecoder(const FaxDecoder&) = delete;
  FaxDecoder& operator=(const FaxDecoder&) = delete;

  // Writes the rows, each Columns pixels packed most significant bit first and padded to a byte:
  // white is 1 and black 0, or the other way round with BlackIs1 (padding included). Damaged rows
  // are written as far as they decode; decoding ends at the end of the data, at an end-of-block
  // code, at a two-dimensional code not in the table, after Rows rows without EndOfBlock, or
  // after MaxRows rows.
  void DecodeTo(CDecodeSink& sink);
  // Decodes the rows as DecodeTo does without writing them. True when they ended as the
  // parameters say (after MaxRows rows, after Rows rows without EndOfBlock, or at an end-of-block
  // code) with every row whole; false, as soon as it shows, when the data runs out first or
  // holds a damaged row or a code not in the tables.
  bool Skip();
  // The bytes of the data read so far, a byte begun counting whole.
  uint64_t BytesRead() const { return (m_loaded * 8 - m_bits + 7) / 8; }

 private:
  // Bit input, most significant bit first. Look returns the next n (<= 32) bits, zero-filled
  // past the end of the data, or -1 when no bit is left.
  int64_t Look(uint32_t n) {
    if (m_bits < n) Refill();
    if (m_bits == 0) return -1;
    return static_cast<int64_t>(m_accumulator >> (64 - n));
  }
  void Eat(uint32_t n) {
    if (n > m_bits) n = m_bits;
    m_accumulator = n == 64 ? 0 : m_accumulator << n;
    m_bits -= n;
  }
  void Refill();
  // Sets up the change lists for `dataBytes` bytes of data.
  void Prepare(uint64_t dataBytes);
  // Decodes the rows, writing them to `sink` unless it is null.
  void Decode(CDecodeSink* sink);
  void AlignToByte() { Eat(m_bits % 8); }
  bool AtEnd() { return Look(1) < 0; }

  // A run of makeup codes and a terminating code; -1 at the end of the data. A code not in the
  // table consumes one bit and ends the run with 1 more pixel.
  int64_t ReadRun(bool black);

  // Decode one row into m_coding; the end of the data (or, in a two-dimensional row, a mode code
  // not in the table) completes the row with white and sets m_eof.
  void DecodeRow2D();
  void DecodeRow1D();
  // Appends a colour change at `position`; a change at the position of the one before cancels it.
  void AddChange(int64_t position);
  // Ends a row that the data could not complete: the rest of the row is white.
  void CompleteRowWhite(int64_t position);
  // Skips to the next end-of-line code after a damaged row; false when the data ends first.
  bool Resynchronise();
  // Reads what follows a row: fill bits, end-of-line and end-of-block codes, the next row's tag
  // bit. After the `last` row wanted nothing is searched for, and no tag bit is read that no
  // end-of-line code announced.
  void EndRow(bool last);
  void WriteRow(CDecodeSink& sink);
  void PrepareReferenceLine();

  CByteChunkReader m_reader;
  const uint8_t* m_cursor = nullptr;
  const uint8_t* m_end = nullptr;
  bool m_sourceDone = false;
  uint64_t m_accumulator = 0;
  uint32_t m_bits = 0;
  // Bytes moved into the accumulator.
  uint64_t m_loaded = 0;

  FaxDecodeParams m_params;
  int64_t m_columns;
  // Upper bound for the changes of one row: every change costs at least one bit of input.
  uint64_t m_maxChanges;
  tq_array<int32_t> m_coding;
  tq_array<int32_t> m_reference;
  uint32_t m_codingCount = 0;
  uint32_t m_referenceCount = 0;
  // The parameter, or true once the data began with an end-of-line code.
  bool m_endOfLine = false;
  bool m_nextLine2D = false;
  bool m_err = false;
  bool m_eof = false;
  bool m_dropRow = false;
  // A row was damaged, held a code not in the tables, or the data ran out inside one.
  bool m_damaged = false;
  // The rows ended as the parameters say.
  bool m_closed = false;
  int64_t m_row = 0;
};

// Finds where fax data that starts at `data` ends: decodes the rows `params` ask for without
// writing them and sets `end` to the bytes they and the codes that close them take (see
// FaxDecoder::Skip, FaxDecoder::BytesRead). False when the rows do not end as the parameters
// say, when MaxRows is not set, or when Columns × MaxRows is beyond the pixel limit (no work is
// done for an image too large to be decoded).
bool FindFaxEnd(const uint8_t* data, size_t size, const FaxDecodeParams& params, size_t& end);

}  // namespace Filters
}  // namespace TQ
