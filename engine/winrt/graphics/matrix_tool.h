#pragma once
// The matrix tool: affine matrices computed by the engine's matrix service; every member takes
// its matrix by value and gives back a changed copy.

#include "engine/winrt/graphics/geometry_values.h"
#include "platform/rt/rt_object.h"

namespace TQ::Graphics {
class IMatrixEx;
}

namespace TQ::UWP::Graphics {

class Region;

class Matrix final : public Platform::CRtObject {
 public:
  // `service` belongs to the application's factory and outlives every tool. Tools live as long
  // as the factory that hands them out: they leave the count of live objects.
  explicit Matrix(const ::TQ::Graphics::IMatrixEx* service) : m_service(service) { LeaveLiveCount(); }

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Graphics.Matrix"; }

  bool IsIdentity(tq_matrix m);
  tq_matrix Identity();
  // With `append` the new transform acts after m (m × T), else before it (T × m).
  tq_matrix Translate(tq_matrix m, double tx, double ty, bool append);
  tq_matrix Scale(tq_matrix m, double scaleX, double scaleY, bool append);
  tq_matrix Rotate(tq_matrix m, double degrees, bool append);
  tq_matrix Multiply(tq_matrix m, tq_matrix other, bool append);
  // A singular matrix comes back unchanged.
  tq_matrix Invert(tq_matrix m);
  tq_point TransformPoint(tq_matrix m, tq_point p);
  tq_rect TransformRect(tq_matrix m, tq_rect r);
  tq_quad TransformQuad(tq_matrix m, tq_quad q);
  // In place; a null region raises ErrorInvalidParam.
  void TransformRegion(tq_matrix m, Region* region);

 private:
  const ::TQ::Graphics::IMatrixEx* m_service;
};

}  // namespace TQ::UWP::Graphics
