#include "engine/graphics/geometry/angles.h"

#include <cmath>
#include <numbers>

#include "engine/foundation/geometry/tq_point.h"

namespace TQ::Graphics {

namespace {
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
constexpr double kRadiansPerDegree = 0.017453292519943295;
}  // namespace

double LineAngle(const tq_point& p, const tq_point& q) {
  const double dx = q.x - p.x;
  const double dy = q.y - p.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len < 0.001) return 0;
  // Rounding can carry the ratio a hair past ±1, where acos has no value.
  const double k = std::fmax(-1.0, std::fmin(1.0, dx / len));
  const double angle = std::acos(k) * kDegreesPerRadian;
  return dy < 0 ? -angle : angle;
}

double VectorAngle(const tq_point& u, const tq_point& v) {
  const double lengths = u.Length() * v.Length();
  if (lengths == 0) return 0;
  const double k = (u.x * v.x + u.y * v.y) / lengths;
  if (k >= 1) return 0;
  if (k <= -1) return -180;
  return std::acos(k) * kDegreesPerRadian;
}

double VectorAngle360(const tq_point& u, const tq_point& v) {
  const double angle = VectorAngle(u, v);
  // Opposite vectors keep their −180 whatever the rounding left in the cross product.
  if (angle == -180) return angle;
  // A negative cross product means v lies clockwise of u: take the angle the long way round.
  return u.x * v.y - u.y * v.x < 0 ? 360 - angle : angle;
}

double NormalizeAngle360(double angle) {
  const double reduced = std::fmod(angle, 360.0);
  return reduced < 0 ? reduced + 360 : reduced;
}

double AddAngles360(double a, double b) {
  a = NormalizeAngle360(a);
  b = NormalizeAngle360(b);
  if (a > 180) a -= 360;
  if (b > 180) b -= 360;
  return NormalizeAngle360(a + b);
}

tq_point SnapSegmentAngle(const tq_point& start, const tq_point& end, double step) {
  if (!(step > 0)) return end;
  const tq_point vector = end - start;
  const double angle = VectorAngle360(tq_point(1, 0), vector);
  const double snapped = std::floor((angle + step / 2) / step) * step * kRadiansPerDegree;
  const tq_point direction(std::cos(snapped), std::sin(snapped));
  const double along = vector.x * direction.x + vector.y * direction.y;
  return start + direction * along;
}

}  // namespace TQ::Graphics
