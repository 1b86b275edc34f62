#include "engine/graphics/angles.h"

#include <cmath>
#include <numbers>

#include "engine/foundation/tq_point.h"

namespace TQ::Graphics {

namespace {
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
}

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

}  // namespace TQ::Graphics
