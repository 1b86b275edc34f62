#include "engine/winrt/graphics/matrix_tool_impl.h"

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/matrix.h"
#include "engine/winrt/graphics/region_impl.h"

namespace TQ::UWP::Graphics::Impl {

bool CMatrix::IsIdentity(const tq_matrix& m) { return m_service->IsIdentity(ToEngine(m)); }

tq_matrix CMatrix::Identity() {
  ::TQ::tq_matrix r = ToEngine(tq_matrix{});
  m_service->SetIdentity(r);
  return FromEngine(r);
}

tq_matrix CMatrix::Translate(const tq_matrix& m, double tx, double ty, bool append) {
  ::TQ::tq_matrix r = ToEngine(m);
  m_service->Translate(r, append, tx, ty);
  return FromEngine(r);
}

tq_matrix CMatrix::Scale(const tq_matrix& m, double scaleX, double scaleY, bool append) {
  ::TQ::tq_matrix r = ToEngine(m);
  m_service->Scale(r, append, scaleX, scaleY);
  return FromEngine(r);
}

tq_matrix CMatrix::Rotate(const tq_matrix& m, double degrees, bool append) {
  ::TQ::tq_matrix r = ToEngine(m);
  m_service->Rotate(r, append, degrees);
  return FromEngine(r);
}

tq_matrix CMatrix::Multiply(const tq_matrix& m, const tq_matrix& other, bool append) {
  ::TQ::tq_matrix r = ToEngine(m);
  m_service->Multiply(r, ToEngine(other), append);
  return FromEngine(r);
}

tq_matrix CMatrix::Invert(const tq_matrix& m) {
  ::TQ::tq_matrix r = ToEngine(m);
  m_service->Invert(r);
  return FromEngine(r);
}

tq_point CMatrix::TransformPoint(const tq_matrix& m, const tq_point& p) {
  ::TQ::tq_point r = ToEngine(p);
  m_service->TransformPoint(ToEngine(m), r);
  return FromEngine(r);
}

tq_rect CMatrix::TransformRect(const tq_matrix& m, const tq_rect& rect) {
  ::TQ::tq_rect r = ToEngine(rect);
  m_service->TransformRect(ToEngine(m), r);
  return FromEngine(r);
}

tq_quad CMatrix::TransformQuad(const tq_matrix& m, const tq_quad& q) {
  ::TQ::tq_quad r = ToEngine(q);
  m_service->TransformQuad(ToEngine(m), r);
  return FromEngine(r);
}

void CMatrix::TransformRegion(const tq_matrix& m, Region* region) {
  if (!region) ThrowEngineError(ErrorInvalidParam);
  m_service->TransformQuadList(ToEngine(m), EngineRegionOf(region));
}

Platform::CRuntimePtr<Matrix> SampleMatrix() {
  return Matrix::FromImpl(std::make_unique<CMatrix>(CApp::Instance()->GetFactory()->GetMatrixService()));
}

}  // namespace TQ::UWP::Graphics::Impl
