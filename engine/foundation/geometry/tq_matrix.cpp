#include "engine/foundation/geometry/tq_matrix.h"

#include <cmath>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/matrix_impl.h"

namespace TQ {

Graphics::IMatrixEx* tq_matrix::FetchService() {
  // The service keeps no state: the one the application's factory holds serves every matrix,
  // and it lives as long as the process.
  static Graphics::IMatrixEx* const service = CApp::Instance()->GetFactory()->GetMatrixService();
  return service;
}

tq_matrix tq_matrix::MakeScaleAround(double fx, double fy, const tq_point& centre) {
  tq_matrix m;
  m.ScaleAround(fx, fy, centre, true);
  return m;
}

void tq_matrix::RotateAround(double degrees, const tq_point& centre, bool append) {
  tq_matrix op;
  op.Translate(-centre.x, -centre.y, true);
  op.Rotate(degrees, true);
  op.Translate(centre.x, centre.y, true);
  Multiply(op, append);
}

void tq_matrix::ScaleAround(double fx, double fy, const tq_point& centre, bool append) {
  tq_matrix op;
  op.Translate(-centre.x, -centre.y, true);
  op.Scale(fx, fy, true);
  op.Translate(centre.x, centre.y, true);
  Multiply(op, append);
}

tq_matrix tq_matrix::Multiplied(const tq_matrix& other) const {
  tq_matrix product(*this);
  product.Multiply(other, true);
  return product;
}

bool tq_matrix::GetInverse(tq_matrix& inverse) const {
  inverse = *this;
  return inverse.Invert();
}

double tq_matrix::GetScaleX() const {
  tq_point v(1, 0);
  TransformVector(v);
  return v.Length();
}

double tq_matrix::GetScaleY() const {
  tq_point v(0, 1);
  TransformVector(v);
  return v.Length();
}

double tq_matrix::GetMaxScale() const { return std::fmax(GetScaleX(), GetScaleY()); }

bool tq_matrix::IsRotated() const {
  tq_point v(1, 0);
  TransformVector(v);
  return !(v.x > 0 && std::fabs(v.y) < 0.001);
}

bool tq_matrix::IsRightAngleRotation() const {
  // Measured round the circle: 89.9999 is as close to a right angle as 0.0001.
  auto rightAngle = [](double angle) {
    const double r = std::fmod(angle + 360, 90);
    return r < 0.001 || 90 - r < 0.001;
  };
  // Both axes must land on axes: a skew keeps (1, 0) where it was but tilts (0, 1), and a
  // rectangle under it is no longer one.
  tq_point up(0, 1);
  TransformVector(up);
  return rightAngle(Graphics::MatrixRotationAngle(*this)) &&
         rightAngle(Graphics::VectorAngle360(tq_point(1, 0), up));
}

bool tq_matrix::IsUpsideDown() const {
  const tq_point up(0, 1);
  tq_point v = up;
  TransformVector(v);
  const double angle = std::fmod(Graphics::VectorAngle360(up, v) + 360, 360);
  return std::trunc(angle) == 180;
}

bool IsFinite(const tq_matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

}  // namespace TQ
