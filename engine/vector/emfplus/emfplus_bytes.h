#pragma once
// Little-endian fields of EMF+ records, read by copy: records sit at any address inside a
// metafile or a join buffer.

#include <cstdint>
#include <cstring>

#include "engine/foundation/errors.h"

namespace TQ::GDIPlus {

inline uint16_t ReadU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline int16_t ReadI16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline int32_t ReadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline float ReadF32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// A read position inside one object: every field is checked against the end first.
class CEMFPlusCursor {
 public:
  CEMFPlusCursor(const uint8_t* p, const uint8_t* end) : m_p(p), m_end(end) {}
  uint64_t Left() const { return uint64_t(m_end - m_p); }
  void Need(uint64_t n) const {
    if (n > Left()) ThrowEngineError(ErrorInvalidFormat);
  }
  const uint8_t* Take(uint64_t n) {
    Need(n);
    const uint8_t* at = m_p;
    m_p += n;
    return at;
  }
  uint32_t U32() { return ReadU32(Take(4)); }
  int32_t I32() { return ReadI32(Take(4)); }
  float F32() { return ReadF32(Take(4)); }
  const uint8_t* Position() const { return m_p; }
  const uint8_t* End() const { return m_end; }
  void MoveTo(const uint8_t* p) { m_p = p; }

 private:
  const uint8_t* m_p;
  const uint8_t* m_end;
};

}  // namespace TQ::GDIPlus
