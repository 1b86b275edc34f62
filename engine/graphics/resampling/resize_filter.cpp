/*
 * Computes the resampling kernels, which turn a source sample's distance from a destination centre
 * into a weight, and picks one by kind number. A kernel need not add up to 1, because the weight
 * table's users divide by the sum of the weights.
 */
#include "engine/graphics/resampling/resize_filter.h"

#include <cmath>

namespace TQ::Graphics {

namespace {

constexpr float kPi = 3.1415927f;

float Sinc(float t) {
  // The quotient would be 0/0 at zero; 1 is its limit there.
  if (t == 0) return 1;
  return std::sin(kPi * t) / (kPi * t);
}

}  // namespace

float CBoxFilter::Filter(float x) const { return std::fabs(x) <= m_width ? 1.0f : 0.0f; }

float CLinearFilter::Filter(float x) const {
  const float a = std::fabs(x);
  return a < m_width ? m_width - a : 0.0f;
}

float CBicubicFilter::Filter(float x) const {
  constexpr float P0 = 0.8888889f, P2 = -2.0f, P3 = 1.1666666f;
  constexpr float Q0 = 1.7777778f, Q1 = -3.3333333f, Q2 = 2.0f, Q3 = -0.38888887f;
  const float a = std::fabs(x);
  // The two pieces meet at a = 1 with about 0.0556, and the outer one falls to 0 at a = 2.
  if (a < 1) return P0 + x * x * (P2 + P3 * a);
  if (a < 2) return Q0 + a * (Q1 + a * (Q2 + Q3 * a));
  return 0;
}

float CBlackmanFilter::Filter(float x) const {
  if (std::fabs(x) > m_width) return 0;
  // t runs from -0.5 to 0.5, so the window is 1 at the centre and 0.42 - 0.5 + 0.08 = 0 at the
  // edges.
  const float t = x / (2 * m_width);
  return 0.42f + 0.5f * std::cos(6.2831855f * t) + 0.08f * std::cos(12.566371f * t);
}

float CCatmullRomFilter::Filter(float x) const {
  if (x < -2) return 0;
  // The outer pieces are negative: x = -1.5 gives -0.125 / 2 = -0.0625.
  if (x < -1) return (4 + x * (8 + x * (5 + x))) / 2;
  if (x < 0) return (2 - x * x * (5 + 3 * x)) / 2;
  if (x < 1) return (2 + x * x * (3 * x - 5)) / 2;
  if (x < 2) return (4 + x * ((5 - x) * x - 8)) / 2;
  return 0;
}

float CLanczos3Filter::Filter(float x) const {
  const float a = std::fabs(x);
  if (a >= m_width) return 0;
  return Sinc(a) * Sinc(a / m_width);
}

float CGaussFilter::Filter(float x) const {
  const double d = x;
  // The width sets the rate of decay here, not a radius: at x = 1 the weight is still 2^-0.05,
  // about 0.97.
  return static_cast<float>(std::pow(2.0, -(double{m_width} * 0.1 * d * d)));
}

float CBSplineFilter::Filter(float x) const {
  const float a = std::fabs(x);
  if (a < 1) return (4 + x * x * (3 * a - 6)) / 6;
  if (a < 2) {
    const float t = 2 - a;
    return t * t * t / 6;
  }
  return 0;
}

std::unique_ptr<CGenericResizeFilter> CreateResizeFilter(int32_t kind) {
  switch (kind) {
    case 1:
      return std::make_unique<CBoxFilter>();
    case 2:
      return std::make_unique<CLinearFilter>();
    case 4:
      return std::make_unique<CBicubicFilter>();
    case 5:
      return std::make_unique<CBlackmanFilter>();
    case 6:
      return std::make_unique<CCatmullRomFilter>();
    case 7:
      return std::make_unique<CLanczos3Filter>();
    case 8:
      return std::make_unique<CGaussFilter>();
    case 9:
      return std::make_unique<CBSplineFilter>();
    default:
      return std::make_unique<CBilinearFilter>();
  }
}

}  // namespace TQ::Graphics
