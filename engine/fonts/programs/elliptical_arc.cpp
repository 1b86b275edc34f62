#include "engine/fonts/programs/elliptical_arc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/foundation/geometry/tq_matrix.h"

namespace TQ {

namespace {

constexpr double kMinSweep = 0.01;
constexpr double kQuarterTurn = std::numbers::pi / 2;
constexpr double kFullTurn = 2 * std::numbers::pi;

bool IsFinite(const tq_point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Signed angle from u to v; 0 for vectors too short to have a direction.
double AngleBetween(const tq_point& u, const tq_point& v) {
  const double lengths = std::hypot(u.x, u.y) * std::hypot(v.x, v.y);
  if (!(lengths >= 0.000001)) return 0;
  const double angle = std::acos(std::clamp((u.x * v.x + u.y * v.y) / lengths, -1.0, 1.0));
  return u.x * v.y - u.y * v.x < 0 ? -angle : angle;
}

}  // namespace

tq_point EllipsePointAtAngle(const tq_point& centre, const tq_point& radii, double angle) {
  return {centre.x + radii.x * std::cos(angle), centre.y + radii.y * std::sin(angle)};
}

void ArcAnglesFromPoints(const tq_point& start, const tq_point& end, const tq_point& centre,
                         const tq_point& radii, tq_point& control1, tq_point& control2) {
  // Both points on the unit circle, where the classic quarter-circle factor applies.
  const double ax = (start.x - centre.x) / radii.x;
  const double ay = (start.y - centre.y) / radii.y;
  const double bx = (end.x - centre.x) / radii.x;
  const double by = (end.y - centre.y) / radii.y;
  const double q1 = ax * ax + ay * ay;
  const double q2 = q1 + ax * bx + ay * by;
  const double cross = ax * by - bx * ay;
  double k = 4.0 / 3.0 * (std::sqrt(2 * q1 * q2) - q2);
  if (cross != 0) k /= cross;
  control1 = {centre.x + (ax - k * ay) * radii.x, centre.y + (ay + k * ax) * radii.y};
  control2 = {centre.x + (bx + k * by) * radii.x, centre.y + (by - k * bx) * radii.y};
}

void AppendEllipseArc(const tq_point& centre, const tq_point& radii, bool direction,
                      tq_array<tq_point>& output, double start, double sweep) {
  if (!IsFinite(centre) || !IsFinite(radii) || !std::isfinite(start) || !std::isfinite(sweep)) return;
  // Imported files may carry sweeps of many turns; beyond one the arc only retraces itself.
  double remaining = std::min(std::fabs(sweep), kFullTurn);
  if (remaining <= kMinSweep) return;
  const bool forwards = direction == (sweep > 0);
  double angle = start;
  tq_point current = EllipsePointAtAngle(centre, radii, angle);
  while (remaining > kMinSweep) {
    // A remainder too short for a piece of its own goes into this one, so that the arc ends at
    // its sweep rather than a sliver short of it.
    double step = std::min(remaining, kQuarterTurn);
    if (remaining - step <= kMinSweep) step = remaining;
    angle += forwards ? step : -step;
    const tq_point next = EllipsePointAtAngle(centre, radii, angle);
    tq_point control1;
    tq_point control2;
    ArcAnglesFromPoints(current, next, centre, radii, control1, control2);
    output.Append(control1);
    output.Append(control2);
    output.Append(next);
    current = next;
    remaining -= step;
  }
}

void ArcToBeziers(const tq_point& start, const tq_point& end, bool largeArc, bool sweep, double rx, double ry,
                  double rotation, tq_array<tq_point>& output) {
  if (!IsFinite(start) || !IsFinite(end) || !std::isfinite(rx) || !std::isfinite(ry) ||
      !std::isfinite(rotation))
    return;
  if (start == end || rx == 0 || ry == 0) {
    output.Append(end);
    return;
  }
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  const double phi = rotation * std::numbers::pi / 180;
  const double cosPhi = std::cos(phi);
  const double sinPhi = std::sin(phi);
  const double dx = (start.x - end.x) / 2;
  const double dy = (start.y - end.y) / 2;
  const double x1 = cosPhi * dx + sinPhi * dy;
  const double y1 = cosPhi * dy - sinPhi * dx;

  // Radii whose squares overflow describe an arc indistinguishable from the chord.
  if (!std::isfinite(rx * rx * ry * ry)) {
    output.Append(end);
    return;
  }
  double factor = 0;
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  } else {
    const double w = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    factor = std::sqrt(std::max(0.0, (rx * rx * ry * ry - w) / w));
  }
  tq_point centreOffset{factor * rx * y1 / ry, -factor * ry * x1 / rx};
  if (largeArc == sweep) centreOffset = centreOffset * -1;
  const tq_point centre{cosPhi * centreOffset.x - sinPhi * centreOffset.y + (start.x + end.x) / 2,
                        sinPhi * centreOffset.x + cosPhi * centreOffset.y + (start.y + end.y) / 2};

  const tq_point u{(x1 - centreOffset.x) / rx, (y1 - centreOffset.y) / ry};
  const tq_point v{(-x1 - centreOffset.x) / rx, (-y1 - centreOffset.y) / ry};
  const double theta = AngleBetween({1, 0}, u);
  double delta = AngleBetween(u, v);
  if (sweep && delta < 0) delta += kFullTurn;
  if (!sweep && delta > 0) delta -= kFullTurn;

  // Radii near the limits of a double can overflow on the way; such an arc degrades to a line.
  if (!IsFinite(centre) || !std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(theta) ||
      !std::isfinite(delta)) {
    output.Append(end);
    return;
  }
  const uint32_t first = output.Count();
  AppendEllipseArc(centre, {rx, ry}, true, output, theta, delta);
  // A sweep too short for a piece is the chord to the eye, however long: radii of thousands
  // joining points a few units apart are how some drawings write straight edges.
  if (output.Count() == first) {
    output.Append(end);
    return;
  }
  if (rotation != 0) {
    tq_matrix turn;
    turn.RotateAround(rotation, centre, true);
    turn.TransformPoints(&output[first], output.Count() - first);
  }
  // The pieces end at the centre's angle for the end point; the end point itself is exact.
  output[output.Count() - 1] = end;
}

}  // namespace TQ
