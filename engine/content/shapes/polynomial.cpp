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

// Two doubles in one register: a value and its rounding noise are worked out side by side.
using DoublePair = double __attribute__((vector_size(16)));

constexpr double kNoiseUnits = 4 * std::numeric_limits<double>::epsilon();

// Coefficients c0 to c3 of a quadratic or cubic, kept in registers while polishing, each beside
// its magnitude in units of the rounding noise.
struct Terms {
  double c0, c1, c2, c3;
  DoublePair k0, k1, k2, k3;

  explicit Terms(const Polynomial& c)
      : c0(c[0]), c1(c[1]), c2(c[2]), c3(c.size() > 3 ? c[3] : 0),
        k0{c0, kNoiseUnits * std::fabs(c0)}, k1{c1, kNoiseUnits * std::fabs(c1)},
        k2{c2, kNoiseUnits * std::fabs(c2)}, k3{c3, kNoiseUnits * std::fabs(c3)} {}
  // Pairwise (c0 + c1·t) + t²·(c2 + c3·t): a shorter chain of dependent steps than nesting.
  double Value(double t) const { return (c0 + c1 * t) + (t * t) * (c2 + c3 * t); }
  double Slope(double t) const { return (3 * c3 * t + 2 * c2) * t + c1; }
  // The value at t and what rounding alone makes of it (the same sum over the magnitudes):
  // below that, no step can do better.
  bool Settled(double t, double* value) const {
    const DoublePair x = {t, std::fabs(t)};
    const DoublePair sum = (k0 + k1 * x) + (x * x) * (k2 + k3 * x);
    *value = sum[0];
    return std::fabs(sum[0]) <= sum[1];
  }
};

// The closed forms lose digits to cancellation, and more so when the leading coefficient is
// small against the others: a few Newton steps on the polynomial as given win them back. A step
// is kept only when it brings the value closer to zero, so a root at a flat spot stays put.
double Polish(const Terms& c, double t, double value) {
  for (int step = 0; step < kPolishSteps; ++step) {
    const double slope = c.Slope(t);
    if (slope == 0) break;
    const double delta = value / slope;
    const double next = t - delta;
    if (!std::isfinite(next)) break;
    // Near a simple root a small step squares the error: it can only be right, and it ends the
    // polishing. (At a flat spot the slope is small and the step is not.)
    if (std::fabs(delta) <= 1e-9 * std::max(1.0, std::fabs(t))) return next;
    const double nextValue = c.Value(next);
    if (!(std::fabs(nextValue) < std::fabs(value))) break;
    t = next;
    value = nextValue;
    if (value == 0) break;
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
  // Up to three roots in scalars (a short array here would go through memory); the ones a
  // branch does not give repeat the first.
  double x0, x1, x2;
  int count;
  if (discriminant < 0) {
    // Three real roots. Near zero the discriminant still separates them: taking the double
    // root's form there would drop one of three distinct roots.
    // The angle whose cosine is -h / r³ (h² - discriminant = r⁶); the polishing below wins
    // back what acos loses near its ends.
    const double r = std::sqrt(-p * kThird);
    const double theta = std::acos(std::clamp(-h / (r * r * r), -1.0, 1.0));
    // theta / 3 lies in [0, 60] degrees: its sine follows from its cosine.
    const double m = std::cos(theta * kThird), n = std::sqrt(std::max(0.0, 1 - m * m));
    constexpr double kRoot3 = 1.7320508075688772935;
    x0 = 2 * r * m - s;
    x1 = -(kRoot3 * n + m) * r - s;
    x2 = -(m - kRoot3 * n) * r - s;
    count = 3;
  } else if (discriminant <= kZeroDiscriminant) {
    const double u = -std::cbrt(h);
    x0 = 2 * u - s;
    x1 = x2 = -u - s;
    count = 2;
  } else {
    // The two cube roots multiply to -p/3: the one without cancellation gives the other.
    const double root = std::sqrt(discriminant);
    const double first = std::cbrt(h > 0 ? -h - root : root - h);
    x0 = x1 = x2 = (first != 0 ? first - p * kThird / first : 0) - s;
    count = 1;
  }
  // Nearly every root the closed forms give is already as good as rounding allows: that test,
  // made for all three before any branch, leaves the Newton steps to the few that need them.
  const Terms terms(c);
  double v0, v1, v2;
  const bool s0 = terms.Settled(x0, &v0), s1 = terms.Settled(x1, &v1), s2 = terms.Settled(x2, &v2);
  if (!(s0 & s1 & s2)) {
    if (!s0) x0 = Polish(terms, x0, v0);
    if (!s1) x1 = Polish(terms, x1, v1);
    if (!s2) x2 = Polish(terms, x2, v2);
  }
  CRootList roots;
  roots.Add(x0);
  if (count > 1) roots.Add(x1);
  if (count > 2) roots.Add(x2);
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
        for (const double r : {(root - b) / 2, (-b - root) / 2}) {
          double value;
          roots.Add(terms.Settled(r, &value) ? r : Polish(terms, r, value));
        }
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
