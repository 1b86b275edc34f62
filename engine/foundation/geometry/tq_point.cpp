/*
 * Measures lengths and distances and works out a shape's rotation, treating points that nearly
 * coincide as one.
 */
#include "engine/foundation/geometry/tq_point.h"

#include <cmath>

#include "engine/graphics/geometry/angles.h"

namespace TQ {

namespace {
constexpr double kCoincide = 0.001;

bool Coincide(const tq_point& p, const tq_point& q) {
  return std::fabs(p.x - q.x) < kCoincide && std::fabs(p.y - q.y) < kCoincide;
}
}  // namespace

void tq_point::Abs() {
  x = std::fabs(x);
  y = std::fabs(y);
}

double tq_point::Length() const { return std::sqrt(x * x + y * y); }

double tq_point::Distance(const tq_point& o) const { return (o - *this).Length(); }

double ShapeRotationAngle(const tq_point& p1, const tq_point& p2, const tq_point& p3) {
  // No direction can be taken from p1 to a p2 on the same spot, so p3 stands in, a quarter turn
  // away.
  if (Coincide(p1, p2)) {
    if (Coincide(p1, p3)) return 0;
    return Graphics::LineAngle(p1, p3) - 90;
  }
  return Graphics::LineAngle(p1, p2);
}

}  // namespace TQ
