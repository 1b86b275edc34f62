#pragma once
// Bounded big-endian reads from the bytes of a font program or one of its tables. Every read
// checks its range against the view; callers test Has before reading what they need.

#include <cstdint>

namespace TQ {

struct FontBytes {
  const uint8_t* data = nullptr;
  uint32_t length = 0;

  bool Empty() const { return length == 0; }
  // True when count bytes from offset lie inside the view (computed without overflow).
  bool Has(uint64_t offset, uint64_t count) const { return offset <= length && count <= length - offset; }
  uint8_t U8(uint64_t o) const { return Has(o, 1) ? data[o] : 0; }
  uint16_t U16(uint64_t o) const { return Has(o, 2) ? static_cast<uint16_t>(data[o] << 8 | data[o + 1]) : 0; }
  int16_t S16(uint64_t o) const { return static_cast<int16_t>(U16(o)); }
  uint32_t U32(uint64_t o) const {
    return Has(o, 4) ? (uint32_t{data[o]} << 24 | uint32_t{data[o + 1]} << 16 | uint32_t{data[o + 2]} << 8 |
                        data[o + 3])
                     : 0;
  }
  int32_t S32(uint64_t o) const { return static_cast<int32_t>(U32(o)); }
  // The bytes from offset on, cut to count (and to the view).
  FontBytes Sub(uint64_t offset, uint64_t count = UINT32_MAX) const {
    if (offset >= length) return {};
    const uint64_t rest = length - offset;
    return {data + offset, static_cast<uint32_t>(count < rest ? count : rest)};
  }
};

constexpr uint32_t FontTag(char a, char b, char c, char d) {
  return uint32_t{uint8_t(a)} << 24 | uint32_t{uint8_t(b)} << 16 | uint32_t{uint8_t(c)} << 8 | uint8_t(d);
}

}  // namespace TQ
