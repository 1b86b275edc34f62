#pragma once
// Undoes the TIFF (2) and PNG (10 and above) predictors on decompressed sample rows.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class IStream;

namespace Filters {

class PredictorDecoder {
 public:
  // Rows longer than this are refused: no image row comes near it, and the row buffers and a
  // padded last row would otherwise follow whatever a file says.
  static constexpr uint32_t kMaxRowBytes = 64u << 20;

  // The bytes of one encoded row without its tag byte. Values outside 1 <= bitsPerComponent <=
  // 16, 1 <= colors <= 32, columns >= 1, or a row above kMaxRowBytes raise ErrorInvalidFormat.
  static uint32_t RowBytes(int32_t columns, int32_t colors, int32_t bitsPerComponent);

  // Reads `source` (counted while the decoder lives) from position 0. Parameters as RowBytes.
  PredictorDecoder(IStream* source, int32_t predictor, int32_t columns, int32_t colors,
                   int32_t bitsPerComponent);
  PredictorDecoder(const PredictorDecoder&) = delete;
  PredictorDecoder& operator=(const PredictorDecoder&) = delete;

  // Writes every restored row to `out` at its position. A truncated last row is written at
  // full length, its missing bytes taken from the row above.
  void DecodeTo(IStream* out);

 private:
  // Decodes the next row into m_current; false when no row is left.
  bool DecodeRow();
  void IntegrateTiffRow();
  // Up to `count` source bytes; fewer only at the end of the source.
  uint32_t ReadSource(uint8_t* target, uint32_t count);

  ISmartPtr<IStream> m_source;
  int32_t m_predictor;
  int32_t m_columns;
  int32_t m_colors;
  int32_t m_bitsPerComponent;
  uint32_t m_bytesPerPixel;
  uint32_t m_rowLength;  // the zero prefix of m_bytesPerPixel bytes and the row's bytes
  tq_array<uint8_t> m_previous;
  tq_array<uint8_t> m_current;
  tq_array<uint8_t> m_readBuffer;
  uint32_t m_readIndex = 0;
  uint32_t m_readCount = 0;
  bool m_sourceEnded = false;
};

}  // namespace Filters
}  // namespace TQ
