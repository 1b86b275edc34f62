#include "engine/pdf/content/xobjects/sample_reducer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

namespace {

// The set bits of each byte value.
constexpr auto kOnes = [] {
  std::array<uint8_t, 256> ones{};
  for (uint32_t v = 0; v < 256; ++v) ones[v] = static_cast<uint8_t>(__builtin_popcount(v));
  return ones;
}();

// Adds the byte samples of each box of `fx` pixels of a row of C-sample pixels to its sums.
template <uint32_t C>
void SumBoxes(const uint8_t* row, uint32_t width, uint32_t fx, uint64_t* sums) {
  for (uint32_t x = 0; x < width; x += fx, sums += C) {
    const uint32_t n = std::min(width - x, fx);
    uint32_t box[C] = {};
    const uint8_t* p = row + uint64_t{x} * C;
    for (uint32_t i = 0; i < n; ++i, p += C)
      for (uint32_t k = 0; k < C; ++k) box[k] += p[k];
    for (uint32_t k = 0; k < C; ++k) sums[k] += box[k];
  }
}

// Adds each box of `fx` samples of a row of one-sample pixels to its sum.
template <class T>
void SumGreyBoxes(const T* row, uint32_t width, uint32_t fx, uint64_t* sums) {
  for (uint32_t x = 0, ox = 0; x < width; x += fx, ++ox) {
    const uint32_t end = std::min(width, x + fx);
    uint64_t s = 0;
    for (uint32_t i = x; i < end; ++i) s += row[i];
    sums[ox] += s;
  }
}

// The same for pixels of C samples, C known here.
template <uint32_t C, class T>
void SumFixedPixelBoxes(const T* row, uint32_t width, uint32_t fx, uint64_t* sums) {
  for (uint32_t x = 0; x < width; x += fx, sums += C) {
    const uint32_t n = std::min(width - x, fx);
    uint64_t box[C] = {};
    const T* p = row + uint64_t{x} * C;
    for (uint32_t i = 0; i < n; ++i, p += C)
      for (uint32_t k = 0; k < C; ++k) box[k] += p[k];
    for (uint32_t k = 0; k < C; ++k) sums[k] += box[k];
  }
}

// The same for pixels of `c` samples.
template <class T>
void SumPixelBoxes(const T* row, uint32_t width, uint32_t c, uint32_t fx, uint64_t* sums) {
  for (uint32_t x = 0, ox = 0; x < width; x += fx, ++ox) {
    const uint32_t end = std::min(width, x + fx);
    uint64_t* box = sums + uint64_t{ox} * c;
    const T* p = row + uint64_t{x} * c;
    for (uint32_t i = x; i < end; ++i)
      for (uint32_t k = 0; k < c; ++k) box[k] += *p++;
  }
}

}  // namespace

CSampleReducer::CSampleReducer(uint32_t width, uint32_t height, uint32_t components, uint32_t bits,
                               uint32_t factorX, uint32_t factorY)
    : m_width(width),
      m_height(height),
      m_components(components),
      m_bits(bits),
      m_fx(std::max<uint32_t>(1, factorX)),
      m_fy(std::max<uint32_t>(1, factorY)) {
  if (width == 0 || height == 0 || components == 0 || components > 32 ||
      (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
    ThrowEngineError(ErrorInvalidParam);
  m_outWidth = ReducedSize(width, m_fx);
  m_outHeight = ReducedSize(height, m_fy);
  m_rowBytes = (uint64_t{width} * components * bits + 7) / 8;
  m_row.resize(m_rowBytes);
  m_sums.assign(uint64_t{m_outWidth} * components, 0);
  m_outRow.resize(uint64_t{m_outWidth} * components);
  // A column sum holds up to 255 x factorY.
  if (bits == 8 && m_fy > 1 && m_fy <= (1u << 24)) m_columns.assign(uint64_t{width} * components, 0);
  if (bits < 8) {
    const uint32_t top = (1u << bits) - 1;
    for (uint32_t v = 0; v <= top; ++v) m_levels.push_back(v * 255 / top);
  }
  m_out = CMemoryStream::Create();
  m_out->SetSize(uint64_t{m_outWidth} * components * m_outHeight);
  m_out->Rewind();
}

void CSampleReducer::Put(const uint8_t* bytes, uint64_t count) {
  while (count && m_sourceRow < m_height) {
    if (m_rowFill == 0 && count >= m_rowBytes) {
      // Whole rows straight from the caller's bytes.
      AddRow(bytes);
      bytes += m_rowBytes;
      count -= m_rowBytes;
      continue;
    }
    const uint64_t n = std::min(count, m_rowBytes - m_rowFill);
    std::memcpy(m_row.data() + m_rowFill, bytes, n);
    m_rowFill += n;
    bytes += n;
    count -= n;
    if (m_rowFill == m_rowBytes) {
      m_rowFill = 0;
      AddRow(m_row.data());
    }
  }
}

void CSampleReducer::AddRow(const uint8_t* row) {
  if (m_bits == 8 && m_fx == 1 && m_fy == 1) {
    // Boxes of one sample (a JPEG the codec reduced all the way): each row is its own mean.
    m_out->Write(row, static_cast<uint32_t>(m_rowBytes));
    ++m_sourceRow;
    return;
  }
  uint64_t* sums = m_sums.data();
  const uint32_t fx = m_fx, c = m_components, w = m_width;
  if (!m_columns.empty()) {
    uint32_t* columns = m_columns.data();
    const size_t n = m_columns.size();
    for (size_t i = 0; i < n; ++i) columns[i] += row[i];
  } else if (m_bits == 8) {
    if (c == 1) {
      SumGreyBoxes(row, w, fx, sums);
    } else if (c == 3) {
      SumBoxes<3>(row, w, fx, sums);
    } else if (c == 4) {
      SumBoxes<4>(row, w, fx, sums);
    } else {
      SumPixelBoxes(row, w, c, fx, sums);
    }
  } else if (m_bits == 1 && c == 1) {
    // One-bit rows are counted a byte at a time: the set bits of each box.
    const uint64_t whole = w / 8;
    if (fx == 8) {
      // A box a byte: the most common reduction of a scan drawn at screen size.
      for (uint64_t i = 0; i < whole; ++i) sums[i] += kOnes[row[i]];
    } else if (fx >= 8 && fx % 8 == 0) {
      const uint64_t bytesPerBox = fx / 8;
      for (uint64_t i = 0, ox = 0; i < whole; i += bytesPerBox, ++ox) {
        const uint64_t end = std::min(whole, i + bytesPerBox);
        uint32_t ones = 0;
        for (uint64_t k = i; k < end; ++k) ones += kOnes[row[k]];
        sums[ox] += ones;
      }
    } else if (8 % fx == 0) {
      // Boxes of 1, 2 or 4 bits: each byte holds whole boxes, counted through the table.
      const uint32_t perByte = 8 / fx, mask = (1u << fx) - 1;
      for (uint64_t i = 0; i < whole; ++i) {
        const uint32_t b = row[i];
        if (b == 0) continue;
        uint64_t* box = sums + i * perByte;
        for (uint32_t j = 0; j < perByte; ++j) box[j] += kOnes[(b >> (8 - fx * (j + 1))) & mask];
      }
    } else {
      for (uint64_t i = 0; i < whole; ++i) {
        const uint32_t b = row[i];
        if (b == 0) continue;
        for (uint32_t k = 0; k < 8; ++k) sums[(i * 8 + k) / fx] += (b >> (7 - k)) & 1;
      }
    }
    for (uint64_t x = whole * 8; x < w; ++x) sums[x / fx] += (row[x >> 3] >> (7 - (x & 7))) & 1;
  } else if (m_bits == 16) {
    for (uint32_t x = 0; x < w; ++x) {
      uint64_t* box = sums + uint64_t{x / fx} * c;
      const uint8_t* p = row + uint64_t{x} * c * 2;
      for (uint32_t k = 0; k < c; ++k, p += 2) box[k] += (uint32_t{p[0]} << 8) | p[1];
    }
  } else {
    const uint32_t bits = m_bits, mask = (1u << bits) - 1;
    const uint32_t* levels = m_levels.data();
    uint64_t index = 0;
    for (uint32_t x = 0; x < w; ++x) {
      uint64_t* box = sums + uint64_t{x / fx} * c;
      for (uint32_t k = 0; k < c; ++k, ++index) {
        const uint64_t bit = index * bits;
        box[k] += levels[(row[bit >> 3] >> (8 - bits - (bit & 7))) & mask];
      }
    }
  }
  ++m_sourceRow;
  if (++m_boxRows == m_fy || m_sourceRow == m_height) EmitRow();
}

void CSampleReducer::EmitRow() {
  if (m_boxRows == 0) return;
  const uint32_t fx = m_fx, c = m_components, w = m_width;
  if (!m_columns.empty()) {
    if (c == 1)
      SumGreyBoxes(m_columns.data(), w, fx, m_sums.data());
    else if (c == 3)
      SumFixedPixelBoxes<3>(m_columns.data(), w, fx, m_sums.data());
    else if (c == 4)
      SumFixedPixelBoxes<4>(m_columns.data(), w, fx, m_sums.data());
    else
      SumPixelBoxes(m_columns.data(), w, c, fx, m_sums.data());
    std::fill(m_columns.begin(), m_columns.end(), 0);
  }
  // 1-bit sums count set bits, 16-bit ones values up to 65535: both scale to bytes here.
  const uint64_t scale = m_bits == 1 && c == 1 ? 255 : 1;
  const uint64_t divisor = m_bits == 16 ? 257 : 1;
  uint8_t* out = m_outRow.data();
  // Every box but the last of a row has the same size: its means are divided through a
  // reciprocal, corrected to the exact quotient (a mean is at most 255, so the product is off by
  // less than one), which spares a division a sample.
  const uint64_t fullPixels = uint64_t{fx} * m_boxRows * divisor;
  const double reciprocal = 1.0 / static_cast<double>(fullPixels);
  for (uint32_t ox = 0; ox < m_outWidth; ++ox) {
    const uint64_t pixels = uint64_t{std::min(fx, w - ox * fx)} * m_boxRows * divisor;
    const uint64_t* sums = m_sums.data() + uint64_t{ox} * c;
    if (pixels == fullPixels) {
      for (uint32_t k = 0; k < c; ++k) {
        const uint64_t n = sums[k] * scale + pixels / 2;
        uint64_t q = static_cast<uint64_t>(static_cast<double>(n) * reciprocal);
        if (q * pixels > n) --q;
        if ((q + 1) * pixels <= n) ++q;
        *out++ = static_cast<uint8_t>(q);
      }
    } else {
      for (uint32_t k = 0; k < c; ++k) *out++ = static_cast<uint8_t>((sums[k] * scale + pixels / 2) / pixels);
    }
  }
  m_out->Write(m_outRow.data(), static_cast<uint32_t>(m_outRow.size()));
  std::fill(m_sums.begin(), m_sums.end(), 0);
  m_boxRows = 0;
}

ISmartPtr<CMemoryStream> CSampleReducer::Finish() {
  // A row cut short reads as zero bytes past its end, as whole data padded would.
  if (m_rowFill && m_sourceRow < m_height) {
    std::memset(m_row.data() + m_rowFill, 0, m_rowBytes - m_rowFill);
    m_rowFill = 0;
    AddRow(m_row.data());
  }
  EmitRow();
  // Rows the data did not reach read as zero, as in a whole image padded to its size.
  const uint64_t size = uint64_t{m_outWidth} * m_components * m_outHeight;
  const uint64_t written = m_out->GetPosition();
  uint64_t available = 0;
  if (written < size) std::memset(m_out->GetBuffer(available, 0) + written, 0, size - written);
  m_out->Rewind();
  return m_out;
}

uint32_t CReducingStream::Write(const void* buffer, uint32_t count) {
  if (m_position != m_written) ThrowEngineError(ErrorInvalidUse);
  m_reducer.Put(static_cast<const uint8_t*>(buffer), count);
  m_written += count;
  m_position = m_written;
  return count;
}

void CReducingStream::Seek(const uint64_t& offset, int32_t mode) {
  m_position = SeekTargetPosition(m_position, GetSize(), offset, mode);
}

}  // namespace PDF
}  // namespace TQ
