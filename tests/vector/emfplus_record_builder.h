#pragma once
// Builds EMF+ records byte by byte for the reader tests.

#include <cstdint>
#include <cstring>
#include <vector>

namespace TQ::Testing {

class CEMFPlusBytes {
 public:
  CEMFPlusBytes& U8(uint8_t v) {
    m_bytes.push_back(v);
    return *this;
  }
  CEMFPlusBytes& U16(uint16_t v) { return Raw(&v, 2); }
  CEMFPlusBytes& I16(int16_t v) { return Raw(&v, 2); }
  CEMFPlusBytes& U32(uint32_t v) { return Raw(&v, 4); }
  CEMFPlusBytes& F32(float v) { return Raw(&v, 4); }
  CEMFPlusBytes& Bytes(const std::vector<uint8_t>& b) {
    m_bytes.insert(m_bytes.end(), b.begin(), b.end());
    return *this;
  }
  CEMFPlusBytes& Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    m_bytes.insert(m_bytes.end(), b, b + n);
    return *this;
  }
  const std::vector<uint8_t>& Data() const { return m_bytes; }
  size_t Size() const { return m_bytes.size(); }

 private:
  std::vector<uint8_t> m_bytes;
};

// One record: header with Size = 12 + payload (or `size` when given), DataSize = payload.
inline std::vector<uint8_t> EMFPlusRecord(uint16_t type, uint16_t flags, const std::vector<uint8_t>& payload,
                                          int64_t size = -1) {
  CEMFPlusBytes b;
  b.U16(type)
      .U16(flags)
      .U32(size >= 0 ? uint32_t(size) : uint32_t(12 + payload.size()))
      .U32(uint32_t(payload.size()));
  b.Bytes(payload);
  return b.Data();
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An Object record's flags: id in the low byte, type in bits 8 to 14.
constexpr uint16_t ObjectFlags(uint32_t type, uint32_t id) { return uint16_t((type << 8) | id); }

}  // namespace TQ::Testing
