#include "engine/content/shapes/polynomial.h"

#include <cmath>

#include "engine/foundation/errors.h"

namespace TQ {
namespace Content {
namespace {

constexpr double kNegligibleTerm = 1e-6;
constexpr double kZeroDiscriminant = 1e-6;
constexpr double kQuadraticMerge = 0.001;
constexpr int kPolishSteps = 3;

double Evaluate(const Polynomial& c, double t) {
  double value = 0;
  for (size_t i = c.size(); i-- > 0;) value = value * t + c[i];
  return value;
}

double Derivative(const Polynomial& c, double t) {
  double value = 0;
  for (size_t i = c.size(); i-- > 1;) value = value * t + c[i] * static_cast<double>(i);
  return value;
}

// The closed forms lose digits to cancellation, and more so when the leading coefficient is
// small against the others: a few Newton steps on the polynomial as given win them back. A step
// is kept only when it brings the value closer to zero, so a root at a flat spot stays put.
double Polish(const Polynomial& c, double t) {
  double value = Evaluate(c, t);
  for (int step = 0; step < kPolishSteps && value != 0; ++step) {
    const double slope = Derivative(c, t);
    if (slope == 0 || !std::isfinite(slope)) break;
    const double next = t - value / slope;
    const double nextValue = Evaluate(c, next);
    if (!std::isfinite(next) || !(std::fabs(nextValue) < std::fabs(value))) break;
    t = next;
    value = nextValue;
  }
  return t;
}

// Two roots closer than this are one root found twice (the closed forms of a double or triple
// root give copies that differ in their last digits).
bool SameRoot(double a, double b) {
  return std::fabs(a - b) <= 1e-7 * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
}

void AddRoot(tq_vector<double>& roots, double root) {
  if (!std::isfinite(root)) return;
  for (double known : roots)
    if (SameRoot(known, root)) return;
  roots.push_back(root);
}

}  // namespace

Polynomial PolynomialFromTerms(const double* first, const double* last) {
  Polynomial result;
  if (!first || !last || last <= first) return result;
  result.assign(std::reverse_iterator<const double*>(last), std::reverse_iterator<const double*>(first));
  while (!result.empty() && !(std::fabs(result.back()) > kNegligibleTerm)) result.pop_back();
  return result;
}

tq_vector<double> CubicRoots(const Polynomial& c) {
  if (c.size() != 4) ThrowEngineError(ErrorInvalidUse);
  const double a = c[3];
  const double f = c[2] / a, g = c[1] / a, k = c[0] / a;
  const double p = (3 * g - f * f) / 3;
  const double q = (2 * f * f * f - 9 * f * g + 27 * k) / 27;
  const double discriminant = p * p * p / 27 + q * q / 4;
  const double h = q / 2, s = f / 3;
  double raw[3];
  int count = 0;
  if (discriminant < 0) {
    // Three real roots. Near zero the discriminant still separates them: taking the double
    // root's form there would drop one of three distinct roots.
    const double theta = std::atan2(std::sqrt(-discriminant), -h);
    const double r = std::sqrt(-p / 3);
    const double m = std::cos(theta / 3), n = std::sin(theta / 3);
    const double root3 = std::sqrt(3.0);
    raw[count++] = 2 * r * m - s;
    raw[count++] = -(root3 * n + m) * r - s;
    raw[count++] = -(m - root3 * n) * r - s;
  } else if (discriminant <= kZeroDiscriminant) {
    const double u = -std::cbrt(h);
    raw[count++] = 2 * u - s;
    raw[count++] = -u - s;
  } else {
    const double root = std::sqrt(discriminant);
    raw[count++] = std::cbrt(root - h) + std::cbrt(-h - root) - s;
  }
  tq_vector<double> roots;
  roots.reserve(3);
  for (int i = 0; i < count; ++i) AddRoot(roots, Polish(c, raw[i]));
  return roots;
}

tq_vector<double> PolynomialRoots(const Polynomial& c) {
  tq_vector<double> roots;
  switch (c.size()) {
    case 2:
      if (c[1] != 0) AddRoot(roots, -c[0] / c[1]);
      break;
    case 3: {
      const double b = c[1] / c[2];
      const double d = b * b - 4 * c[0] / c[2];
      if (std::fabs(d) < kQuadraticMerge) {
        AddRoot(roots, -b / 2);
      } else if (d > 0) {
        // The merged root above stays the vertex; these two lose digits to cancellation when
        // the leading coefficient is small and win them back on the polynomial itself.
        AddRoot(roots, Polish(c, (std::sqrt(d) - b) / 2));
        AddRoot(roots, Polish(c, (-b - std::sqrt(d)) / 2));
      }
      break;
    }
    case 4:
      roots = CubicRoots(c);
      break;
    default:
      break;
  }
  return roots;
}

}  // namespace Content
}  // namespace TQ
