#pragma once
// Box reduction of image samples as they are decoded: an image drawn much smaller than its own
// size is brought down to a few times its drawn size without its full raster ever being held.
// Each output pixel is the mean of a factorX × factorY box of source pixels (fewer at the right
// and bottom edges); samples of any depth come out as bytes (v × 255 / (2^bits − 1) averaged,
// 16-bit samples by their value / 257).

#include <cstdint>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PDF {

class CSampleReducer {
 public:
  // Rows of `width` pixels of `components` samples of `bits` bits (1, 2, 4, 8 or 16), each row
  // starting on a byte, `height` of them. Factors of 0 count as 1; other sizes and depths raise
  // ErrorInvalidParam.
  CSampleReducer(uint32_t width, uint32_t height, uint32_t components, uint32_t bits, uint32_t factorX,
                 uint32_t factorY);

  // The reduced size: the source size divided by the factor, rounded up.
  static uint32_t ReducedSize(uint32_t size, uint32_t factor) {
    return factor <= 1 ? size : static_cast<uint32_t>((uint64_t{size} + factor - 1) / factor);
  }
  uint32_t OutWidth() const { return m_outWidth; }
  uint32_t OutHeight() const { return m_outHeight; }

  // Takes the next `count` bytes of source rows (any split); bytes past the last row are ignored.
  void Put(const uint8_t* bytes, uint64_t count);
  // The reduced rows of the source rows taken so far (a box cut short by the end of the data
  // averages the rows it has), the rows after them zero: OutWidth × components bytes a row.
  ISmartPtr<CMemoryStream> Finish();

 private:
  void AddRow(const uint8_t* row);
  void EmitRow();

  uint32_t m_width, m_height, m_components, m_bits, m_fx, m_fy;
  uint32_t m_outWidth, m_outHeight;
  uint64_t m_rowBytes;
  std::vector<uint8_t> m_row;  // a source row being assembled
  uint64_t m_rowFill = 0;
  uint32_t m_sourceRow = 0;  // source rows taken whole
  uint32_t m_boxRows = 0;    // rows in the current box row
  std::vector<uint64_t> m_sums;
  // Byte samples of the current box row summed down each column, folded into boxes once per box
  // row: the per-row work is then one add a sample, which the compiler vectorises.
  std::vector<uint32_t> m_columns;
  std::vector<uint32_t> m_levels;  // the byte level of each sample value below 8 bits
  std::vector<uint8_t> m_outRow;
  ISmartPtr<CMemoryStream> m_out;
};

// A write-only stream that feeds what a decoder writes into a CSampleReducer, so that the
// decoded rows are reduced as they come. It takes the decoders' habits: sizing ahead of the
// writes, cutting back to the position and rewinding afterwards. Reading, and writing anywhere
// but after the bytes already written, raise ErrorInvalidUse.
class CReducingStream final : public CRefCounter<IStream> {
 public:
  explicit CReducingStream(CSampleReducer& reducer) : m_reducer(reducer) {}

  int32_t GetType() const override { return 0; }
  uint64_t GetSize() override { return m_size > m_written ? m_size : m_written; }
  void Rewind() override { Seek(0, SeekFromStart); }
  uint32_t Read(void*, uint32_t) override { ThrowEngineError(ErrorInvalidUse); }
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint64_t GetPosition() override { return m_position; }
  void Seek(const uint64_t& offset, int32_t mode) override;
  void SetSize(const uint64_t& size) override { m_size = size; }
  uint64_t CopyTo(IStream*, uint64_t) override { ThrowEngineError(ErrorInvalidUse); }
  uint8_t* GetBuffer(uint64_t& count, const uint64_t&) override {
    count = 0;
    return nullptr;
  }

 private:
  CSampleReducer& m_reducer;
  uint64_t m_position = 0;
  uint64_t m_written = 0;
  uint64_t m_size = 0;
};

}  // namespace PDF
}  // namespace TQ
