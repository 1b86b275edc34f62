#pragma once
// Real roots of polynomials of degree one to three, with their coefficients in ascending powers
// (c0 + c1·t + c2·t² + c3·t³): what intersects straight lines with cubic curves.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace Content {

using Polynomial = tq_vector<double>;

// At most three real roots, kept in place: solving allocates nothing.
class CRootList {
 public:
  uint32_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  const double* begin() const { return m_roots; }
  const double* end() const { return m_roots + m_count; }
  double operator[](uint32_t index) const { return m_roots[index]; }
  // Appends a finite root unless it is one already listed: two closer than 1e-7 (relative
  // beyond 1) are one root that the closed forms gave twice.
  void Add(double root) {
    if (!std::isfinite(root) || m_count == 3) return;
    for (uint32_t i = 0; i < m_count; ++i) {
      const double scale = std::max({1.0, std::fabs(m_roots[i]), std::fabs(root)});
      if (std::fabs(m_roots[i] - root) <= 1e-7 * scale) return;
    }
    m_roots[m_count++] = root;
  }

 private:
  double m_roots[3] = {};
  uint32_t m_count = 0;
};

// The coefficients from `first` to `last` given highest power first, reversed into ascending
// order, without the leading terms whose magnitude is not above 1e-6.
Polynomial PolynomialFromTerms(const double* first, const double* last);

// The real roots of a polynomial of two to four coefficients (none for other counts), in the
// order the closed forms give them; a repeated root is listed once.
CRootList PolynomialRoots(const Polynomial& polynomial);

// The cubic case of PolynomialRoots; ErrorInvalidUse unless there are exactly four coefficients.
CRootList CubicRoots(const Polynomial& polynomial);

}  // namespace Content
}  // namespace TQ
