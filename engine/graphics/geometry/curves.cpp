/*
 * Splits cubic Bezier curves and turns cubics and elliptical arcs into points. The functions keep
 * no state; FlattenCubicBezier overwrites the array it is given, whose length sets the resolution,
 * while ArcToPoints appends to it.
 */
#include "engine/graphics/geometry/curves.h"

#include <cmath>

namespace TQ::Graphics {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kMaxSteps = 1 << 20;

tq_point Lerp(const tq_point& a, const tq_point& b, double t) { return a + (b - a) * t; }

}  // namespace

void SplitCubicBezier(const tq_point& p0, const tq_point& p1, const tq_point& p2, const tq_point& p3,
                      double t, tq_point (&out)[7]) {
  // One coordinate at t = 0.5: 0, 0, 8, 8 gives 0, 4, 8, then 2, 6, then 4, so out holds 0, 0, 2,
  // 4, 6, 8, 8.
  const tq_point p01 = Lerp(p0, p1, t);
  const tq_point p12 = Lerp(p1, p2, t);
  const tq_point p23 = Lerp(p2, p3, t);
  const tq_point p012 = Lerp(p01, p12, t);
  const tq_point p123 = Lerp(p12, p23, t);
  out[0] = p0;
  out[1] = p01;
  out[2] = p012;
  out[3] = Lerp(p012, p123, t);
  out[4] = p123;
  out[5] = p23;
  out[6] = p3;
}

void FlattenCubicBezier(const tq_point& p0, const tq_point& p1, const tq_point& p2, const tq_point& p3,
                        tq_array<tq_point>& points) {
  if (points.Count() < 2) {
    points.Resize(2, false);
    points.SetCount(2);
  }
  const uint32_t n = points.Count();
  // Forward differences of the cubic's polynomial form.
  const tq_point a = p3 - p0 + (p1 - p2) * 3;
  const tq_point b = (p0 + p2) * 3 - p1 * 6;
  const tq_point c = (p1 - p0) * 3;
  const double h = 1.0 / (n - 1);
  const double h2 = h * h;
  const double h3 = h2 * h;
  tq_point value = p0;
  // The differences at t = 0 for step h. With a = 8, b = c = 0, p0 = 0 and n = 3 they are 1, 6 and
  // 6, so the values run 0, 1 and end at p3 = 8.
  tq_point first = a * h3 + b * h2 + c * h;
  tq_point second = a * (6 * h3) + b * (2 * h2);
  const tq_point third = a * (6 * h3);
  for (uint32_t i = 0; i + 1 < n; ++i) {
    points[i] = value;
    // The order matters: each sum takes the next difference before that one advances.
    value += first;
    first += second;
    second += third;
  }
  points[n - 1] = p3;
}

uint32_t ArcToPoints(const tq_point& centre, double rx, double ry, double start, double sweep, double step,
                     tq_array<tq_point>& points) {
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(rx) || !std::isfinite(ry) ||
      !std::isfinite(start) || !std::isfinite(sweep) || !std::isfinite(step) || step <= 0)
    return 0;
  // More than a turn draws nothing new, and would ask for unbounded points.
  sweep = std::fmax(-360.0, std::fmin(360.0, sweep));
  const double direction = sweep < 0 ? -1 : 1;
  const double count = std::ceil(std::fabs(sweep) / step);
  // A step so fine that one turn needs over a million points is no arc a caller can use.
  if (count > kMaxSteps) return 0;
  const auto steps = static_cast<uint32_t>(count);
  const auto at = [&](double degrees) {
    const double radians = degrees * kRadiansPerDegree;
    return tq_point(centre.x + rx * std::cos(radians), centre.y + ry * std::sin(radians));
  };
  // Angles come from i, not from a running sum, so rounding does not build up. A sweep of 100 with
  // step 30 gives 0, 30, 60, 90 and then 100; a sweep of 0 gives one point.
  for (uint32_t i = 0; i < steps; ++i) points.Append(at(start + direction * step * i));
  points.Append(at(start + sweep));
  return steps + 1;
}

}  // namespace TQ::Graphics
