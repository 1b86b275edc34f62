#pragma once
// The filter functions of the image resampler. A filter answers the weight of a source sample at
// distance x (in source pixels after scaling) from the centre of a destination sample; its width is
// the radius of its support at scale 1.

#include <cstdint>
#include <memory>

namespace TQ::Graphics {

class CGenericResizeFilter {
 public:
  explicit CGenericResizeFilter(float width) : m_width(width) {}
  virtual ~CGenericResizeFilter() = default;

  float GetWidth() const { return m_width; }
  virtual float Filter(float x) const = 0;

 protected:
  float m_width;
};

// Kind 1.
class CBoxFilter final : public CGenericResizeFilter {
 public:
  CBoxFilter() : CGenericResizeFilter(0.5f) {}
  float Filter(float x) const override;
};

// Kind 2: the tent.
class CLinearFilter : public CGenericResizeFilter {
 public:
  CLinearFilter() : CGenericResizeFilter(1.0f) {}
  float Filter(float x) const override;
};

// Kind 3 and every unknown kind: the same tent.
class CBilinearFilter final : public CLinearFilter {};

// Kind 4: the cubic with B = C = 1/3.
class CBicubicFilter final : public CGenericResizeFilter {
 public:
  CBicubicFilter() : CGenericResizeFilter(2.0f) {}
  float Filter(float x) const override;
};

// Kind 5.
class CBlackmanFilter final : public CGenericResizeFilter {
 public:
  CBlackmanFilter() : CGenericResizeFilter(1.0f) {}
  float Filter(float x) const override;
};

// Kind 6; also the resampler's built-in filter.
class CCatmullRomFilter final : public CGenericResizeFilter {
 public:
  CCatmullRomFilter() : CGenericResizeFilter(2.0f) {}
  float Filter(float x) const override;
};

// Kind 7.
class CLanczos3Filter final : public CGenericResizeFilter {
 public:
  CLanczos3Filter() : CGenericResizeFilter(3.0f) {}
  float Filter(float x) const override;
};

// Kind 8: no cut-off of its own, the window bounds it.
class CGaussFilter final : public CGenericResizeFilter {
 public:
  CGaussFilter() : CGenericResizeFilter(0.5f) {}
  float Filter(float x) const override;
};

// Kind 9: the cubic B-spline.
class CBSplineFilter final : public CGenericResizeFilter {
 public:
  CBSplineFilter() : CGenericResizeFilter(2.0f) {}
  float Filter(float x) const override;
};

// The filter of a kind number; kinds outside 1-9 give the bilinear filter.
std::unique_ptr<CGenericResizeFilter> CreateResizeFilter(int32_t kind);

}  // namespace TQ::Graphics
