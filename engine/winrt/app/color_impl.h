/*
 * Defines one small class for each colour kind, told apart by the number GetKind returns. The
 * classes with components keep them in a byte array that has default values, and their
 * constructors go through the public setters, so the link between a component and its index is
 * written only in the accessors. There is no range check, since a uint8_t can hold nothing outside
 * 0 to 255.
 */
#pragma once
// The colour value classes: their components live in the object itself, as bytes in storage
// order; they stand for no engine object.

#include <cstdint>

namespace TQ::UWP::Impl {

class CColorNone {
 public:
  // Not virtual, and the classes share no base, so the kind can be asked only of an object whose
  // static type is known.
  int32_t GetKind() const noexcept { return 0; }
};

class CColorGray {
 public:
  CColorGray() = default;
  explicit CColorGray(uint8_t gray) { PutGray(gray); }
  int32_t GetKind() const noexcept { return 1; }
  uint8_t GetGray() const noexcept { return m_c[0]; }
  void PutGray(uint8_t v) noexcept { m_c[0] = v; }

 private:
  // The empty braces zero the byte, so a default gray reads 0 and not an indeterminate value.
  uint8_t m_c[1] = {};
};

class CColorRGB {
 public:
  CColorRGB() = default;
  CColorRGB(uint8_t r, uint8_t g, uint8_t b) {
    PutR(r);
    PutG(g);
    PutB(b);
  }
  int32_t GetKind() const noexcept { return 2; }
  uint8_t GetR() const noexcept { return m_c[0]; }
  uint8_t GetG() const noexcept { return m_c[1]; }
  uint8_t GetB() const noexcept { return m_c[2]; }
  void PutR(uint8_t v) noexcept { m_c[0] = v; }
  void PutG(uint8_t v) noexcept { m_c[1] = v; }
  void PutB(uint8_t v) noexcept { m_c[2] = v; }

 private:
  // CColorRGB(255, 128, 0) stores the bytes 255, 128, 0 in that order.
  uint8_t m_c[3] = {};
};

class CColorRGBA {
 public:
  // A default object is opaque black.
  CColorRGBA() = default;
  CColorRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    PutR(r);
    PutG(g);
    PutB(b);
    PutA(a);
  }
  int32_t GetKind() const noexcept { return 3; }
  uint8_t GetR() const noexcept { return m_c[0]; }
  uint8_t GetG() const noexcept { return m_c[1]; }
  uint8_t GetB() const noexcept { return m_c[2]; }
  uint8_t GetA() const noexcept { return m_c[3]; }
  void PutR(uint8_t v) noexcept { m_c[0] = v; }
  void PutG(uint8_t v) noexcept { m_c[1] = v; }
  void PutB(uint8_t v) noexcept { m_c[2] = v; }
  void PutA(uint8_t v) noexcept { m_c[3] = v; }

 private:
  // Written out because empty braces would zero the alpha byte as well.
  uint8_t m_c[4] = {0, 0, 0, 255};
};

class CColorCMYK {
 public:
  CColorCMYK() = default;
  CColorCMYK(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
    PutC(c);
    PutM(m);
    PutY(y);
    PutK(k);
  }
  int32_t GetKind() const noexcept { return 4; }
  uint8_t GetC() const noexcept { return m_c[0]; }
  uint8_t GetM() const noexcept { return m_c[1]; }
  uint8_t GetY() const noexcept { return m_c[2]; }
  uint8_t GetK() const noexcept { return m_c[3]; }
  void PutC(uint8_t v) noexcept { m_c[0] = v; }
  void PutM(uint8_t v) noexcept { m_c[1] = v; }
  void PutY(uint8_t v) noexcept { m_c[2] = v; }
  void PutK(uint8_t v) noexcept { m_c[3] = v; }

 private:
  uint8_t m_c[4] = {};
};

}  // namespace TQ::UWP::Impl
