#pragma once
// The engine's 2D affine matrix value: six coefficients and the matrix service that computes with
// them. A point (x, y) maps to (a·x + c·y + e, b·x + d·y + f); A × B applies A first, then B.
// Every modifying operation takes an append flag: set, the new transformation applies after the
// matrix (this = this × M); clear, before it (this = M × this).

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/graphics/matrix.h"

namespace TQ {

struct tq_rect;
struct tq_quad;

struct tq_matrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;

  tq_matrix() : m_service(FetchService()) {}
  tq_matrix(double ma, double mb, double mc, double md, double me, double mf)
      : a(ma), b(mb), c(mc), d(md), e(me), f(mf), m_service(FetchService()) {}
  explicit tq_matrix(const double (&v)[6]) : tq_matrix(v[0], v[1], v[2], v[3], v[4], v[5]) {}
  tq_matrix(const tq_matrix& o) : tq_matrix(o.a, o.b, o.c, o.d, o.e, o.f) {}
  tq_matrix& operator=(const tq_matrix& o) {
    a = o.a, b = o.b, c = o.c, d = o.d, e = o.e, f = o.f;
    return *this;
  }

  static tq_matrix MakeScale(double fx, double fy) { return {fx, 0, 0, fy, 0, 0}; }
  static tq_matrix MakeTranslate(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  // Scales by (fx, fy) about the centre.
  static tq_matrix MakeScaleAround(double fx, double fy, const tq_point& centre);

  Graphics::IMatrixEx* GetService() const { return m_service; }
  void GetValues(double (&v)[6]) const { v[0] = a, v[1] = b, v[2] = c, v[3] = d, v[4] = e, v[5] = f; }

  void SetIdentity() { m_service->SetIdentity(*this); }
  void Translate(double dx, double dy, bool append) { m_service->Translate(*this, append, dx, dy); }
  void Scale(double fx, double fy, bool append) { m_service->Scale(*this, append, fx, fy); }
  void Rotate(double degrees, bool append) { m_service->Rotate(*this, append, degrees); }
  // M = T(−centre) × R × T(centre).
  void RotateAround(double degrees, const tq_point& centre, bool append);
  // M = T(−centre) × S × T(centre).
  void ScaleAround(double fx, double fy, const tq_point& centre, bool append);
  void Multiply(const tq_matrix& other, bool append) { m_service->Multiply(*this, other, append); }
  // this × other.
  tq_matrix Multiplied(const tq_matrix& other) const;
  // False, with the matrix unchanged, when it is not invertible.
  bool Invert() { return m_service->Invert(*this); }
  // Inverts a copy into inverse (which holds the unchanged copy when the result is false).
  bool GetInverse(tq_matrix& inverse) const;
  bool IsIdentity() const { return m_service->IsIdentity(*this); }
  bool IsInvertible() const { return m_service->IsInvertible(*this); }

  void TransformPoint(tq_point& p) const { m_service->TransformPoint(*this, p); }
  void TransformPoints(tq_point* points, uint32_t count) const {
    m_service->TransformPoints(*this, points, count);
  }
  void TransformPointF(tq_point_f& p) const { m_service->TransformPointF(*this, p); }
  void TransformVector(tq_point& v) const { m_service->TransformVectors(*this, &v, 1); }
  void TransformVectors(tq_point* vectors, uint32_t count) const {
    m_service->TransformVectors(*this, vectors, count);
  }
  void TransformRect(tq_rect& r) const { m_service->TransformRect(*this, r); }
  void TransformQuad(tq_quad& q) const { m_service->TransformQuad(*this, q); }
  void TransformQuadList(Graphics::IRegion* list) const { m_service->TransformQuadList(*this, list); }

  // The lengths of the mapped unit vectors (1, 0) and (0, 1), and the larger of the two.
  double GetScaleX() const;
  double GetScaleY() const;
  double GetMaxScale() const;
  // A length as the matrix scales it (by the maximum scale).
  double ScaleLength(double length) const { return length * GetMaxScale(); }

  // False only when (1, 0) maps to a vector pointing along the positive x axis.
  bool IsRotated() const;
  // The rotation is a multiple of 90 degrees (0.001 degrees either way) and there is no skew:
  // both axes map onto axes.
  bool IsRightAngleRotation() const;
  // (0, 1) is turned by 180 whole degrees.
  bool IsUpsideDown() const;

 private:
  static Graphics::IMatrixEx* FetchService();

  Graphics::IMatrixEx* m_service;
};

// Whether every coefficient is a finite number.
bool IsFinite(const tq_matrix& m);

}  // namespace TQ
