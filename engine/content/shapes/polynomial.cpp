#include "engine/content/shapes/polynomial.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/foundation/errors.h"

namespace TQ {
namespace Content {
namespace {

constexpr double kNegligibleTerm = 1e-6;
constexpr double kZeroDiscriminant = 1e-6;
constexpr double kQuadraticMerge = 0.001;
constexpr int kPolishSteps = 3;

// Coefficients c0 to c3 of a quadratic or cubic, kept in registers while polishing.
struct Terms {
  double c0, c1, c2, c3;

  explicit Terms(const Polynomial& c) : c0(c[0]), c1(c[1]), c2(c[2]), c3(c.size() > 3 ? c[3] : 0) {}
  double Value(double t) const { return ((c3 * t + c2) * t + c1) * t + c0; }
  double Slope(double t) const { return (3 * c3 * t + 2 * c2) * t + c1; }
  // What rounding alone makes of the value at t: below it, no step can do better.
  double Noise(double t) const {
    const double a = std::fabs(t);
    return 4 * std::numeric_limits<double>::epsilon() *
           (((std::fabs(c3) * a + std::fabs(c2)) * a + std::fabs(c1)) * a + std::fabs(c0));
  }
};

// The closed forms lose digits to cancellation, and more so when the leading coefficient is
// small against the others: a few Newton steps on the polynomial as given win them back. A step
// is kept only when it brings the value closer to zero, so a root at a flat spot stays put.
double Polish(const Terms& c, double t) {
  double value = c.Value(t);
  if (std::fabs(value) <= c.Noise(t)) return t;
  for (int step = 0; step < kPolishSteps && value != 0; ++step) {
    const double slope = c.Slope(t);
    if (slope == 0) break;
    const double delta = value / slope;
    const double next = t - delta;
    if (!std::isfinite(next)) break;
    // A step in the last digits can only be right; it ends the polishing.
    if (std::fabs(delta) <= 1e-15 * std::max(1.0, std::fabs(t))) return next;
    const double nextValue = c.Value(next);
    if (!(std::fabs(nextValue) < std::fabs(value))) break;
    t = next;
    value = nextValue;
  }
  return t;
}

}  // namespace

Polynomial PolynomialFromTerms(const double* first, const double* last) {
  Polynomial result;
  if (!first || !last || last <= first) return result;
  result.assign(std::reverse_iterator<const double*>(last), std::reverse_iterator<const double*>(first));
  while (!result.empty() && !(std::fabs(result.back()) > kNegligibleTerm)) result.pop_back();
  return result;
}

CRootList CubicRoots(const Polynomial& c) {
  if (c.size() != 4) ThrowEngineError(ErrorInvalidUse);
  const double a = c[3];
  const double inverse = 1 / a;
  const double f = c[2] * inverse, g = c[1] * inverse, k = c[0] * inverse;
  constexpr double kThird = 1.0 / 3, kTwentySeventh = 1.0 / 27;
  const double p = g - f * f * kThird;
  const double q = (2 * f * f * f) * kTwentySeventh - f * g * kThird + k;
  const double h = q / 2, s = f * kThird;
  const double discriminant = p * p * p * kTwentySeventh + h * h;
  double raw[3];
  int count = 0;
  if (discriminant < 0) {
    // Three real roots. Near zero the discriminant still separates them: taking the double
    // root's form there would drop one of three distinct roots.
    // The angle whose cosine is -h / r³ (h² - discriminant = r⁶); the polishing below wins
    // back what acos loses near its ends.
    const double r = std::sqrt(-p * kThird);
    const double theta = std::acos(std::clamp(-h / (r * r * r), -1.0, 1.0));
    // theta / 3 lies in [0, 60] degrees: its sine follows from its cosine.
    const double m = std::cos(theta * kThird), n = std::sqrt(std::max(0.0, 1 - m * m));
    const double root3 = std::sqrt(3.0);
    raw[count++] = 2 * r * m - s;
    raw[count++] = -(root3 * n + m) * r - s;
    raw[count++] = -(m - root3 * n) * r - s;
  } else if (discriminant <= kZeroDiscriminant) {
    const double u = -std::cbrt(h);
    raw[count++] = 2 * u - s;
    raw[count++] = -u - s;
  } else {
    // The two cube roots multiply to -p/3: the one without cancellation gives the other.
    const double root = std::sqrt(discriminant);
    const double first = std::cbrt(h > 0 ? -h - root : root - h);
    raw[count++] = (first != 0 ? first - p * kThird / first : 0) - s;
  }
  const Terms terms(c);
  CRootList roots;
  for (int i = 0; i < count; ++i) roots.Add(Polish(terms, raw[i]));
  return roots;
}

CRootList PolynomialRoots(const Polynomial& c) {
  CRootList roots;
  switch (c.size()) {
    case 2:
      if (c[1] != 0) roots.Add(-c[0] / c[1]);
      break;
    case 3: {
      const double b = c[1] / c[2];
      const double d = b * b - 4 * c[0] / c[2];
      if (std::fabs(d) < kQuadraticMerge) {
        roots.Add(-b / 2);
      } else if (d > 0) {
        // The merged root above stays the vertex; these two lose digits to cancellation when
        // the leading coefficient is small and win them back on the polynomial itself.
        const Terms terms(c);
        const double root = std::sqrt(d);
        roots.Add(Polish(terms, (root - b) / 2));
        roots.Add(Polish(terms, (-b - root) / 2));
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
