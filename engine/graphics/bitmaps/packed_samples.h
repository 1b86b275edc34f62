#pragma once
// Samples of bitmap rows packed most significant bits first (1, 2 and 4 bits; 8 bits a byte),
// and colour bytes weighted by alpha.

#include <cstdint>

namespace TQ {
namespace Graphics {

// A colour byte times an 8-bit alpha (or mask value), rounded: full alpha keeps the byte, so
// opaque white stays 255.
inline uint8_t MultiplyByAlpha(uint32_t colour, uint32_t alpha) {
  return static_cast<uint8_t>((colour * alpha + 127) / 255);
}

inline uint32_t PackedSample(const uint8_t* row, uint64_t x, uint32_t bits) {
  switch (bits) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2:
      return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4:
      return (x & 1) ? row[x >> 1] & 0xF : row[x >> 1] >> 4;
    default:
      return row[x];
  }
}

inline void PutPackedSample(uint8_t* row, uint64_t x, uint32_t bits, uint32_t value) {
  switch (bits) {
    case 1: {
      const int shift = 7 - static_cast<int>(x & 7);
      row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1 << shift)) | ((value & 1) << shift));
      break;
    }
    case 2: {
      const int shift = 6 - 2 * static_cast<int>(x & 3);
      row[x >> 2] = static_cast<uint8_t>((row[x >> 2] & ~(3 << shift)) | ((value & 3) << shift));
      break;
    }
    case 4:
      row[x >> 1] = (x & 1) ? static_cast<uint8_t>((row[x >> 1] & 0xF0) | (value & 0xF))
                            : static_cast<uint8_t>((row[x >> 1] & 0x0F) | ((value & 0xF) << 4));
      break;
    default:
      row[x] = static_cast<uint8_t>(value);
  }
}

// Grey of an RGB triple with the video weights.
inline uint8_t Luma(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint8_t>(0.299 * r + 0.587 * g + 0.114 * b);
}

}  // namespace Graphics
}  // namespace TQ
