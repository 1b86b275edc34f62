#pragma once
// The public colour values: runtime classes that carry a colour's model and its components as
// bytes, handed to and taken from applications.

#include <cstdint>

#include "platform/rt/rt_object.h"

namespace TQ::UWP {

class tq_color : public Platform::CRtObject {
 public:
  // 0 none, 1 gray, 2 RGB, 3 RGBA, 4 CMYK.
  virtual int32_t GetKind() const noexcept = 0;
};

class tq_color_n final : public tq_color {
 public:
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.tq_color_n"; }
  int32_t GetKind() const noexcept override { return 0; }
};

class tq_color_i_g final : public tq_color {
 public:
  explicit tq_color_i_g(uint8_t gray) : m_gray(gray) {}
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.tq_color_i_g"; }
  int32_t GetKind() const noexcept override { return 1; }
  uint8_t GetGray() const noexcept { return m_gray; }
  void SetGray(uint8_t gray) noexcept { m_gray = gray; }

 private:
  uint8_t m_gray;
};

class tq_color_i_rgb final : public tq_color {
 public:
  tq_color_i_rgb(uint8_t r, uint8_t g, uint8_t b) : m_r(r), m_g(g), m_b(b) {}
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.tq_color_i_rgb"; }
  int32_t GetKind() const noexcept override { return 2; }
  uint8_t GetR() const noexcept { return m_r; }
  uint8_t GetG() const noexcept { return m_g; }
  uint8_t GetB() const noexcept { return m_b; }
  void SetR(uint8_t v) noexcept { m_r = v; }
  void SetG(uint8_t v) noexcept { m_g = v; }
  void SetB(uint8_t v) noexcept { m_b = v; }

 private:
  uint8_t m_r, m_g, m_b;
};

class tq_color_i_rgba final : public tq_color {
 public:
  tq_color_i_rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : m_r(r), m_g(g), m_b(b), m_a(a) {}
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.tq_color_i_rgba"; }
  int32_t GetKind() const noexcept override { return 3; }
  uint8_t GetR() const noexcept { return m_r; }
  uint8_t GetG() const noexcept { return m_g; }
  uint8_t GetB() const noexcept { return m_b; }
  uint8_t GetA() const noexcept { return m_a; }
  void SetR(uint8_t v) noexcept { m_r = v; }
  void SetG(uint8_t v) noexcept { m_g = v; }
  void SetB(uint8_t v) noexcept { m_b = v; }
  void SetA(uint8_t v) noexcept { m_a = v; }

 private:
  uint8_t m_r, m_g, m_b, m_a;
};

class tq_color_i_cmyk final : public tq_color {
 public:
  tq_color_i_cmyk(uint8_t c, uint8_t m, uint8_t y, uint8_t k) : m_c(c), m_m(m), m_y(y), m_k(k) {}
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.tq_color_i_cmyk"; }
  int32_t GetKind() const noexcept override { return 4; }
  uint8_t GetC() const noexcept { return m_c; }
  uint8_t GetM() const noexcept { return m_m; }
  uint8_t GetY() const noexcept { return m_y; }
  uint8_t GetK() const noexcept { return m_k; }
  void SetC(uint8_t v) noexcept { m_c = v; }
  void SetM(uint8_t v) noexcept { m_m = v; }
  void SetY(uint8_t v) noexcept { m_y = v; }
  void SetK(uint8_t v) noexcept { m_k = v; }

 private:
  uint8_t m_c, m_m, m_y, m_k;
};

// The public quadrilateral: the x and y of four corners, in the corner order of tq_quad.
struct Quad {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0, X4 = 0, Y4 = 0;
  friend bool operator==(const Quad&, const Quad&) = default;
};

}  // namespace TQ::UWP
