#pragma once
// The matrix tool: affine matrices computed by the engine's matrix service; every member takes
// its matrix by value and gives back a changed copy.

#include "engine/winrt/graphics/geometry_values.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/matrix.h"

namespace TQ::Graphics {
class IMatrixEx;
}

namespace TQ::UWP::Graphics {

class Region;

namespace Impl {

class CMatrix {
 public:
  // `service` belongs to the application's factory and outlives every tool.
  explicit CMatrix(const ::TQ::Graphics::IMatrixEx* service) : m_service(service) {}

  bool IsIdentity(const tq_matrix& m);
  tq_matrix Identity();
  // With `append` the new transform acts after m (m × T), else before it (T × m).
  tq_matrix Translate(const tq_matrix& m, double tx, double ty, bool append);
  tq_matrix Scale(const tq_matrix& m, double scaleX, double scaleY, bool append);
  tq_matrix Rotate(const tq_matrix& m, double degrees, bool append);
  tq_matrix Multiply(const tq_matrix& m, const tq_matrix& other, bool append);
  // A singular matrix comes back unchanged.
  tq_matrix Invert(const tq_matrix& m);
  tq_point TransformPoint(const tq_matrix& m, const tq_point& p);
  tq_rect TransformRect(const tq_matrix& m, const tq_rect& r);
  tq_quad TransformQuad(const tq_matrix& m, const tq_quad& q);
  // In place; a null region raises ErrorInvalidParam.
  void TransformRegion(const tq_matrix& m, Region* region);

 private:
  const ::TQ::Graphics::IMatrixEx* m_service;
};

// The application factory's tool, for the boundary sweep (a tool of its own).
Platform::CRuntimePtr<Matrix> SampleMatrix();

}  // namespace Impl
}  // namespace TQ::UWP::Graphics
