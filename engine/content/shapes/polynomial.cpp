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
constexpr double kNoiseUnits = 4 * std::numeric_limits<double>::epsilon();
// How much larger than a root (or than 1, for roots below 1) the terms it is the difference of
// may be before the digits their cancellation loses are worth winning back.
constexpr double kCancellation = 16;

// Coefficients c0 to c3 of a quadratic or cubic (c3 = 0 for the quadratic), as given.
struct Terms {
  double c0, c1, c2, c3;

  // Pairwise (c0 + c1·t) + t²·(c2 + c3·t): a shorter chain of dependent steps than nesting.
  double Value(double t) const { return (c0 + c1 * t) + (t * t) * (c2 + c3 * t); }
  double Slope(double t) const { return (3 * c3 * t + 2 * c2) * t + c1; }
  // What rounding alone makes of Value at t (the same sum over the magnitudes): a value below
  // it is as close to zero as any step can bring it.
  double Noise(double t) const {
    const double a = std::fabs(t);
    return kNoiseUnits *
           ((std::fabs(c0) + std::fabs(c1) * a) + (a * a) * (std::fabs(c2) + std::fabs(c3) * a));
  }
};

// A few Newton steps on the polynomial as given win back what the closed forms lost. A step is
// kept only when it brings the value closer to zero, so a root at a flat spot stays put. Out of
// line: the closed forms rarely need it, and their own code stays short.
[[gnu::noinline]] double Polish(const Terms& c, double t) {
  double value = c.Value(t);
  if (!(std::fabs(value) > c.Noise(t))) return t;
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

// A closed form gives root t as a sum of terms, each rounded to a few units of its own size, so t
// is off by a few units of `scale`, the terms' total magnitude: nothing against t itself unless
// the terms cancel, as they do when the leading coefficient is small against the others. Only
// then is the polishing worth its cost; it is measured against 1 for roots below 1, the curve
// parameters callers compare. (Two tests in place of max(1, |t|), which would branch on every
// root.)
inline double Settle(const Terms& c, double t, double scale) {
  if (__builtin_expect(scale > kCancellation, 0) && std::fabs(t) * kCancellation < scale) return Polish(c, t);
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
  const Terms terms{c[0], c[1], c[2], c[3]};
  const double inverse = 1 / terms.c3;
  const double f = terms.c2 * inverse, g = terms.c1 * inverse, k = terms.c0 * inverse;
  constexpr double kThird = 1.0 / 3, kTwentySeventh = 1.0 / 27;
  const double p = g - f * f * kThird;
  const double q = (2 * f * f * f) * kTwentySeventh - f * g * kThird + k;
  const double h = q / 2, s = f * kThird;
  const double discriminant = p * p * p * kTwentySeventh + h * h;
  CRootList roots;
  if (discriminant < 0) {
    // Three real roots. Near zero the discriminant still separates them: taking the double
    // root's form there would drop one of three distinct roots.
    // The angle whose cosine is -h / r³ (h² - discriminant = r⁶).
    const double r = std::sqrt(-p * kThird);
    const double theta = std::acos(std::clamp(-h / (r * r * r), -1.0, 1.0));
    // theta / 3 lies in [0, 60] degrees: its sine follows from its cosine.
    const double m = std::cos(theta * kThird), n = std::sqrt(std::max(0.0, 1 - m * m));
    constexpr double kRoot3 = 1.7320508075688772935;
    const double scale = 2 * r + std::fabs(s);
    roots.Add(Settle(terms, 2 * r * m - s, scale));
    roots.Add(Settle(terms, -(kRoot3 * n + m) * r - s, scale));
    roots.Add(Settle(terms, -(m - kRoot3 * n) * r - s, scale));
  } else if (discriminant <= kZeroDiscriminant) {
    // Exact only for a zero discriminant; the rest of the band leans on the polishing.
    const double u = -std::cbrt(h);
    roots.Add(Polish(terms, 2 * u - s));
    roots.Add(Polish(terms, -u - s));
  } else {
    // The two cube roots multiply to -p/3: the one without cancellation gives the other. It is
    // at least the cube root of sqrt(1e-6), never zero.
    const double first = std::cbrt(-(h + std::copysign(std::sqrt(discriminant), h)));
    const double second = p * kThird / first;
    roots.Add(Settle(terms, (first - second) - s, std::fabs(first) + std::fabs(second) + std::fabs(s)));
  }
  return roots;
}

CRootList PolynomialRoots(const Polynomial& c) {
  CRootList roots;
  switch (c.size()) {
    case 2:
      if (c[1] != 0) roots.Add(-c[0] / c[1]);
      return roots;
    case 3: {
      const double b = c[1] / c[2];
      const double d = b * b - 4 * c[0] / c[2];
      if (std::fabs(d) < kQuadraticMerge) {
        roots.Add(-b / 2);
      } else if (d > 0) {
        // The merged root above stays the vertex; the two below lose digits to cancellation
        // when the leading coefficient is small and win them back on the polynomial itself.
        const Terms terms{c[0], c[1], c[2], 0};
        const double root = std::sqrt(d), scale = (root + std::fabs(b)) / 2;
        roots.Add(Settle(terms, (root - b) / 2, scale));
        roots.Add(Settle(terms, (-b - root) / 2, scale));
      }
      return roots;
    }
    case 4:
      return CubicRoots(c);
    default:
      return roots;
  }
}

}  // namespace Content
}  // namespace TQ
