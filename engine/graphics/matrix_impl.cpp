/*
 * Treats a matrix as six coefficients. The building operations each form an operand and pass it to
 * Combine, which multiplies it in on the side that the append flag picks. Mapping goes through
 * tq_point::Transform, and rectangles, quadrilaterals and regions are reduced to their points.
 */
#include "engine/graphics/matrix_impl.h"

#include <cmath>
#include <numbers>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/regions/region.h"

namespace TQ::Graphics {

namespace {

// An absolute bound that also covers the translation, so a shift of 0.000005 still counts as
// identity.
constexpr double kIdentityTolerance = 1e-5;
// Compared with the determinant, not with a coefficient: a uniform scale of 1e-11 has determinant
// 1e-22 and counts as singular.
constexpr double kSingular = 1e-20;

struct Coefs {
  double a, b, c, d, e, f;
};

// first × second: the product applies first, then second.
Coefs Product(const Coefs& x, const Coefs& y) {
  // Order matters: scaling by 2 and then translating by (10, 0) gives e = 10, while translating
  // first gives e = 20, because the scale then acts on the shift too.
  return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d,       x.c * y.a + x.d * y.c,
          x.c * y.b + x.d * y.d, x.e * y.a + x.f * y.c + y.e, x.e * y.b + x.f * y.d + y.f};
}

Coefs Of(const tq_matrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

void Store(tq_matrix& m, const Coefs& v) { m.a = v.a, m.b = v.b, m.c = v.c, m.d = v.d, m.e = v.e, m.f = v.f; }

// Both operands are read before m is written, so the operand may be m itself.
void Combine(tq_matrix& m, const Coefs& op, bool append) {
  const Coefs cur = Of(m);
  Store(m, append ? Product(cur, op) : Product(op, cur));
}

// std::fmin and std::fmax as far as numbers go (a NaN gives way to the other operand), without
// the library call, which text extraction would pay for every glyph's box.
double Least(double x, double y) { return y < x || x != x ? y : x; }
// When x is NaN the second test picks y; when only y is NaN both tests fail and x stays.
double Greatest(double x, double y) { return y > x || x != x ? y : x; }

// A NaN fails both comparisons, so it is near nothing.
bool Near(double v, double target) {
  const double diff = v - target;
  return diff > -kIdentityTolerance && diff < kIdentityTolerance;
}

}  // namespace

bool CMatrixImpl::IsIdentity(const tq_matrix& m) const {
  return Near(m.a, 1) && Near(m.b, 0) && Near(m.c, 0) && Near(m.d, 1) && Near(m.e, 0) && Near(m.f, 0);
}

void CMatrixImpl::SetIdentity(tq_matrix& m) const { Store(m, {1, 0, 0, 1, 0, 0}); }

void CMatrixImpl::Translate(tq_matrix& m, bool append, double tx, double ty) const {
  Combine(m, {1, 0, 0, 1, tx, ty}, append);
}

void CMatrixImpl::Scale(tq_matrix& m, bool append, double fx, double fy) const {
  Combine(m, {fx, 0, 0, fy, 0, 0}, append);
}

void CMatrixImpl::Rotate(tq_matrix& m, bool append, double degrees) const {
  // The negated angle and the signs in the operand cancel out to {cos, sin, -sin, cos} of the
  // given angle. For 90 degrees cr is 0 and sr is -1, so (1, 0) maps to (0, 1) up to rounding.
  const double r = -(degrees * std::numbers::pi / 180);
  const double cr = std::cos(r);
  const double sr = std::sin(r);
  Combine(m, {cr, -sr, sr, cr, 0, 0}, append);
}

void CMatrixImpl::Multiply(tq_matrix& m, const tq_matrix& other, bool append) const {
  Combine(m, Of(other), append);
}

bool CMatrixImpl::Invert(tq_matrix& m) const {
  const Coefs v = Of(m);
  const double det = v.a * v.d - v.b * v.c;
  // Also refuses a NaN determinant, which no inverse could come from.
  if (!(std::fabs(det) >= kSingular)) return false;
  // The last two terms undo the translation through the inverted linear part: a scale of 2 with e
  // = 10 has determinant 4 and yields e = -20 / 4 = -5, matching x / 2 - 5.
  Store(m, {v.d / det, -v.b / det, -v.c / det, v.a / det, (v.f * v.c - v.e * v.d) / det,
            -(v.f * v.a - v.e * v.b) / det});
  return true;
}

void CMatrixImpl::TransformPoint(const tq_matrix& m, tq_point& point) const {
  point.Transform(m.a, m.b, m.c, m.d, m.e, m.f);
}

void CMatrixImpl::TransformRect(const tq_matrix& m, tq_rect& rect) const {
  // A rotation or shear can make any corner the extreme one, so all four are mapped.
  tq_point corners[4] = {rect.TopLeft(), rect.TopRight(), rect.BottomLeft(), rect.BottomRight()};
  for (tq_point& p : corners) p.Transform(m.a, m.b, m.c, m.d, m.e, m.f);
  double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
  for (const tq_point& p : corners) {
    left = Least(left, p.x);
    right = Greatest(right, p.x);
    top = Least(top, p.y);
    bottom = Greatest(bottom, p.y);
  }
  // Rebuilt from width and height: a 2 by 1 box at the origin turned by 90 degrees becomes left
  // -1, top 0, width 1, height 2.
  rect = tq_rect(left, top, right - left, bottom - top);
}

void CMatrixImpl::TransformQuad(const tq_matrix& m, tq_quad& quad) const { TransformPoints(m, quad.p, 4); }

void CMatrixImpl::TransformQuadList(const tq_matrix& m, IRegion* region) const {
  if (!region) ThrowEngineError(ErrorInvalidParam);
  // A reference, so the region's own quadrilaterals change in place.
  tq_array<tq_quad>& quads = region->GetQuads();
  for (tq_quad& q : quads) TransformQuad(m, q);
}

void CMatrixImpl::TransformPoints(const tq_matrix& m, tq_point* points, uint32_t count) const {
  // Tested before the pointer, which lets an empty list come with a null array.
  if (count == 0) return;
  if (!points) ThrowEngineError(ErrorInvalidParam);
  for (uint32_t i = 0; i < count; ++i) points[i].Transform(m.a, m.b, m.c, m.d, m.e, m.f);
}

void CMatrixImpl::TransformVectors(const tq_matrix& m, tq_point* points, uint32_t count) const {
  if (!points) ThrowEngineError(ErrorInvalidParam);
  // Zero for e and f keeps directions and distances free of the shift.
  for (uint32_t i = 0; i < count; ++i) points[i].Transform(m.a, m.b, m.c, m.d, 0, 0);
}

void CMatrixImpl::TransformPointF(const tq_matrix& m, tq_point_f& point) const {
  // Worked out in double and narrowed to float only at the end.
  tq_point p(point.x, point.y);
  p.Transform(m.a, m.b, m.c, m.d, m.e, m.f);
  point.x = static_cast<float>(p.x);
  point.y = static_cast<float>(p.y);
}

bool CMatrixImpl::IsInvertible(const tq_matrix& m) const {
  return std::fabs(m.a * m.d - m.b * m.c) > kSingular;
}

double MatrixRotationAngle(const tq_matrix& m) {
  tq_point v(1, 0);
  // The translation is left out, so the vector becomes (a, b) and the angle depends on those two
  // alone.
  m.TransformVector(v);
  return VectorAngle360(tq_point(1, 0), v);
}

}  // namespace TQ::Graphics
