#pragma once
// The one implementation of the matrix service.

#include "engine/graphics/matrix.h"

namespace TQ {

struct tq_matrix;

namespace Graphics {

class CMatrixImpl final : public IMatrixEx {
 public:
  constexpr CMatrixImpl() = default;

  bool IsIdentity(const tq_matrix& m) const override;
  void SetIdentity(tq_matrix& m) const override;
  void Translate(tq_matrix& m, bool append, double tx, double ty) const override;
  void Scale(tq_matrix& m, bool append, double fx, double fy) const override;
  void Rotate(tq_matrix& m, bool append, double degrees) const override;
  void Multiply(tq_matrix& m, const tq_matrix& other, bool append) const override;
  bool Invert(tq_matrix& m) const override;
  void TransformPoint(const tq_matrix& m, tq_point& point) const override;
  void TransformRect(const tq_matrix& m, tq_rect& rect) const override;
  void TransformQuad(const tq_matrix& m, tq_quad& quad) const override;
  void TransformQuadList(const tq_matrix& m, IRegion* region) const override;
  void TransformPoints(const tq_matrix& m, tq_point* points, uint32_t count) const override;
  void TransformVectors(const tq_matrix& m, tq_point* points, uint32_t count) const override;
  void TransformPointF(const tq_matrix& m, tq_point_f& point) const override;
  bool IsInvertible(const tq_matrix& m) const override;
};

// The rotation of the matrix in degrees: the angle from (1, 0) to its mapped vector, 0 to 360,
// except that a mapping onto exactly (−1, 0) gives −180. Callers add 360 and reduce before
// comparing.
double MatrixRotationAngle(const tq_matrix& m);

}  // namespace Graphics
}  // namespace TQ
