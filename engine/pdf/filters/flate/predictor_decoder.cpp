/*
 * Restores predictor-coded sample rows: source bytes pass through a read buffer into the current
 * row, which is decoded in place against the row before it and then gathered into chunks for the
 * output stream. Both row buffers begin with one pixel of zero bytes that decoding never writes,
 * so the first pixel finds its left neighbours without a special case. The constructor checks the
 * parameters and sizes the buffers; DecodeTo then calls DecodeRow until the source runs dry. The
 * read state is not reset, so a second DecodeTo after a complete one writes no rows.
 */
#include "engine/pdf/filters/flate/predictor_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace Filters {

namespace {

// Each value is a row's tag byte plus 10.
enum PngMethod : int32_t { PngNone = 10, PngSub = 11, PngUp = 12, PngAverage = 13, PngPaeth = 14 };

// Picks the neighbour nearest to a + b - c; ties prefer a, then b. With a = 10, b = 20, c = 12 the
// estimate is 18, the distances are 8, 2 and 6, and b is returned.
uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
  const int32_t pa = std::abs(int32_t{b} - c);
  const int32_t pb = std::abs(int32_t{a} - c);
  const int32_t pc = std::abs(int32_t{a} + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// `bit` counts from the top bit of data[0], and a value may cross bytes: 4 bits at bit 4 of 0xA7
// give 7.
uint32_t GetBits(const uint8_t* data, uint64_t bit, int32_t count) {
  uint32_t value = 0;
  for (int32_t k = 0; k < count; ++k, ++bit) {
    value = (value << 1) | ((data[bit >> 3] >> (7 - (bit & 7))) & 1u);
  }
  return value;
}

// Clears bits as well as setting them, because the target still holds the encoded sample;
// neighbouring bits are kept.
void SetBits(uint8_t* data, uint64_t bit, int32_t count, uint32_t value) {
  for (int32_t k = count - 1; k >= 0; --k, ++bit) {
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit & 7));
    if ((value >> k) & 1u) {
      data[bit >> 3] |= mask;
    } else {
      data[bit >> 3] &= static_cast<uint8_t>(~mask);
    }
  }
}

void MakeZeroRow(tq_array<uint8_t>& row, uint32_t length) {
  row.Resize(length, true);
  row.SetCount(length);
}

}  // namespace

uint32_t PredictorDecoder::RowBytes(int32_t columns, int32_t colors, int32_t bitsPerComponent) {
  if (bitsPerComponent < 1 || bitsPerComponent > 16 || colors < 1 || colors > 32 || columns < 1) {
    ThrowEngineError(ErrorInvalidFormat);
  }
  // The product can come close to 2^40, too much for a 32-bit size_t, hence the checked
  // multiplication.
  const size_t bits = CheckedMul(CheckedMul(static_cast<size_t>(columns), static_cast<size_t>(colors)),
                                 static_cast<size_t>(bitsPerComponent));
  // A partial byte counts as a whole one: 5 columns of one 1-bit component take 1 byte.
  const size_t bytes = (bits + 7) >> 3;
  if (bytes > kMaxRowBytes) ThrowEngineError(ErrorInvalidFormat);
  return static_cast<uint32_t>(bytes);
}

PredictorDecoder::PredictorDecoder(IStream* source, int32_t predictor, int32_t columns, int32_t colors,
                                   int32_t bitsPerComponent)
    : m_source(source),
      m_predictor(predictor),
      m_columns(columns),
      m_colors(colors),
      m_bitsPerComponent(bitsPerComponent) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  const uint32_t rowBytes = RowBytes(columns, colors, bitsPerComponent);
  // Rounded up, so never below 1: three 4-bit components are 12 bits and give 2.
  m_bytesPerPixel = static_cast<uint32_t>(bitsPerComponent * colors + 7) >> 3;
  m_rowLength = m_bytesPerPixel + rowBytes;
  MakeZeroRow(m_previous, m_rowLength);
  MakeZeroRow(m_current, m_rowLength);
  const uint64_t size = source->GetSize();
  // At least 1 even for an empty source, so that the read buffer always has room.
  const uint32_t readSize =
      static_cast<uint32_t>(std::max<uint64_t>(1, std::min<uint64_t>(StandardChunkSize(), size)));
  m_readBuffer.Resize(readSize, false);
  m_readBuffer.SetCount(readSize);
  m_source->Rewind();
}

uint32_t PredictorDecoder::ReadSource(uint8_t* target, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    if (m_readIndex == m_readCount) {
      if (m_sourceEnded) break;
      m_readIndex = 0;
      m_readCount = m_source->Read(m_readBuffer.Data(), m_readBuffer.Count());
      if (m_readCount == 0) {
        m_sourceEnded = true;
        break;
      }
    }
    const uint32_t n = std::min(count - done, m_readCount - m_readIndex);
    std::memcpy(target + done, m_readBuffer.Data() + m_readIndex, n);
    m_readIndex += n;
    done += n;
  }
  return done;
}

bool PredictorDecoder::DecodeRow() {
  int32_t method = PngNone;
  if (m_predictor > 9) {
    uint8_t tag;
    if (ReadSource(&tag, 1) == 0) return false;
    // The row's own tag chooses the method, whichever value above 9 m_predictor has: tag 2 gives
    // 12, PngUp.
    method = tag + 10;
  }
  const uint32_t bpp = m_bytesPerPixel;
  const uint32_t dataLength = m_rowLength - bpp;
  uint8_t* row = m_current.Data();
  const uint8_t* above = m_previous.Data();
  const uint32_t got = ReadSource(row + bpp, dataLength);
  // A tag with no data after it does not make a row.
  if (got == 0) return false;
  // A row cut short keeps the bytes of the row above where its own are missing.
  if (got < dataLength) std::memcpy(row + bpp + got, above + bpp + got, dataLength - got);

  if (m_predictor > 9) {
    // Bytes from `end` on were copied from a row already restored and must not be filtered again.
    const uint32_t end = bpp + got;
    switch (method) {
      case PngSub:
        // Ascending order matters: row[i - bpp] has to be restored already. With bpp 1, the bytes
        // 5, 3, 2 become 5, 8, 10.
        for (uint32_t i = bpp; i < end; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
        break;
      case PngUp:
        for (uint32_t i = bpp; i < end; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
        break;
      case PngAverage:
        for (uint32_t i = bpp; i < end; ++i) {
          // The sum needs more than 8 bits before it is halved: 200 and 101 average to 150, while
          // a sum wrapped to 45 would give 22.
          row[i] = static_cast<uint8_t>(row[i] + ((uint32_t{row[i - bpp]} + above[i]) >> 1));
        }
        break;
      case PngPaeth:
        for (uint32_t i = bpp; i < end; ++i) {
          row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - bpp], above[i], above[i - bpp]));
        }
        break;
      default:  // None, and tags that name no method: the bytes as they are
        break;
    }
  } else if (m_predictor == 2) {
    IntegrateTiffRow();
  }
  return true;
}

void PredictorDecoder::IntegrateTiffRow() {
  uint8_t* row = m_current.Data();
  const uint32_t bpp = m_bytesPerPixel;
  if (m_bitsPerComponent == 8) {
    const uint32_t colors = static_cast<uint32_t>(m_colors);
    // At 8 bits m_bytesPerPixel equals the number of colors, so the first pixel adds the zero
    // prefix.
    for (uint32_t i = bpp; i < m_rowLength; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - colors]);
    return;
  }
  if (m_bitsPerComponent == 16) {
    const uint32_t step = 2 * static_cast<uint32_t>(m_colors);
    // Samples are big-endian and added whole, so that the low byte carries into the high one:
    // 0x00FF + 0x0001 gives 0x0100.
    for (uint32_t i = bpp; i + 1 < m_rowLength; i += 2) {
      const uint32_t sum =
          ((uint32_t{row[i]} << 8) | row[i + 1]) + ((uint32_t{row[i - step]} << 8) | row[i + 1 - step]);
      row[i] = static_cast<uint8_t>(sum >> 8);
      row[i + 1] = static_cast<uint8_t>(sum);
    }
    return;
  }
  // Other widths: packed samples, most significant bit first; each component adds the value
  // of the same component one pixel to the left. Padding bits at the row's end stay as read.
  uint8_t* data = row + bpp;
  const int32_t bits = m_bitsPerComponent;
  const uint32_t mask = (1u << bits) - 1;
  // One running value per component; the size matches the limit of 32 colors in RowBytes.
  uint32_t left[32] = {};
  uint64_t bit = 0;
  for (int32_t x = 0; x < m_columns; ++x) {
    for (int32_t k = 0; k < m_colors; ++k, bit += static_cast<uint64_t>(bits)) {
      // The mask wraps the sum to the sample width: at 4 bits, 12 + 7 = 19 is stored as 3.
      const uint32_t value = (GetBits(data, bit, bits) + left[k]) & mask;
      SetBits(data, bit, bits, value);
      left[k] = value;
    }
  }
}

void PredictorDecoder::DecodeTo(IStream* out) {
  if (!out) ThrowEngineError(ErrorInvalidParam);
  const uint64_t chunkSize = std::max<uint64_t>(1024, uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 8);
  tq_array<uint8_t> chunk;
  chunk.Resize(static_cast<uint32_t>(std::min<uint64_t>(chunkSize, UINT32_MAX / 2)), false);
  const uint32_t chunkCapacity = chunk.Capacity();

  // Room for the whole output at once, so that a memory stream does not grow row by row; what
  // is left unused is cut off at the end. Existing bytes beyond the output stay.
  const uint64_t originalSize = out->GetSize();
  const uint64_t start = out->GetPosition();
  const uint64_t room = CheckedAdd(start, m_source->GetSize());
  if (room > originalSize) out->SetSize(room);
  // With an original size and start of 100 and a 50-byte source, the stream is grown to 150; if 45
  // bytes are written, it is cut to 145.
  auto trim = [&] {
    const uint64_t end = std::max(originalSize, out->GetPosition());
    if (out->GetSize() > end) out->SetSize(end);
  };

  try {
    uint32_t fill = 0;
    const uint32_t bpp = m_bytesPerPixel;
    while (DecodeRow()) {
      const uint8_t* bytes = m_current.Data() + bpp;
      uint32_t left = m_rowLength - bpp;
      while (left) {
        // A row may span chunks. A full chunk is written at once, so there is always room here and
        // `n` is never 0.
        const uint32_t n = std::min(left, chunkCapacity - fill);
        std::memcpy(chunk.Data() + fill, bytes, n);
        fill += n;
        bytes += n;
        left -= n;
        if (fill == chunkCapacity) {
          out->Write(chunk.Data(), fill);
          fill = 0;
        }
      }
      // The restored row becomes the row above; the older buffer can be reused because DecodeRow
      // fills everything after its prefix.
      std::swap(m_previous, m_current);
    }
    // Has to come before trim, which takes the end of the output from the stream position.
    if (fill) out->Write(chunk.Data(), fill);
  } catch (...) {
    // A failure while trimming is swallowed so that the original exception is the one rethrown.
    try {
      trim();
    } catch (...) {
    }
    throw;
  }
  trim();
}

}  // namespace Filters
}  // namespace TQ
