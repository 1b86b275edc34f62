#pragma once
// Real roots of polynomials of degree one to three, with their coefficients in ascending powers
// (c0 + c1·t + c2·t² + c3·t³): what intersects straight lines with cubic curves.

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace Content {

using Polynomial = tq_vector<double>;

// The coefficients from `first` to `last` given highest power first, reversed into ascending
// order, without the leading terms whose magnitude is not above 1e-6.
Polynomial PolynomialFromTerms(const double* first, const double* last);

// The real roots of a polynomial of two to four coefficients (none for other counts), in the
// order the closed forms give them; a repeated root is listed once.
tq_vector<double> PolynomialRoots(const Polynomial& polynomial);

// The cubic case of PolynomialRoots; ErrorInvalidUse unless there are exactly four coefficients.
tq_vector<double> CubicRoots(const Polynomial& polynomial);

}  // namespace Content
}  // namespace TQ
