#include "engine/winrt/graphics/matrix_tool.h"

#include "engine/foundation/errors.h"
#include "engine/graphics/matrix.h"
#include "engine/winrt/graphics/region.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP::Graphics {

bool Matrix::IsIdentity(tq_matrix m) {
  return Platform::Guarded(this, [&] { return m_service->IsIdentity(ToEngine(m)); });
}

tq_matrix Matrix::Identity() {
  return Platform::Guarded(this, [&] {
    ::TQ::tq_matrix r = ToEngine(tq_matrix{});
    m_service->SetIdentity(r);
    return FromEngine(r);
  });
}

tq_matrix Matrix::Translate(tq_matrix m, double tx, double ty, bool append) {
  return Platform::Guarded(this, [&] {
    ::TQ::tq_matrix r = ToEngine(m);
    m_service->Translate(r, append, tx, ty);
    return FromEngine(r);
  });
}

tq_matrix Matrix::Scale(tq_matrix m, double scaleX, double scaleY, bool append) {
  return Platform::Guarded(this, [&] {
    ::TQ::tq_matrix r = ToEngine(m);
    m_service->Scale(r, append, scaleX, scaleY);
    return FromEngine(r);
  });
}

tq_matrix Matrix::Rotate(tq_matrix m, double degrees, bool append) {
  return Platform::Guarded(this, [&] {
    ::TQ::tq_matrix r = ToEngine(m);
    m_service->Rotate(r, append, degrees);
    return FromEngine(r);
  });
}

tq_matrix Matrix::Multiply(tq_matrix m, tq_matrix other, bool append) {
  return Platform::Guarded(this, [&] {
    ::TQ::tq_matrix r = ToEngine(m);
    m_service->Multiply(r, ToEngine(other), append);
    return FromEngine(r);
  });
}

tq_matrix Matrix::Invert(tq_matrix m) {
  return Platform::Guarded(this, [&] {
    ::TQ::tq_matrix r = ToEngine(m);
    m_service->Invert(r);
    return FromEngine(r);
  });
}

tq_point Matrix::TransformPoint(tq_matrix m, tq_point p) {
  return Platform::Guarded(this, [&] {
    ::TQ::tq_point r = ToEngine(p);
    m_service->TransformPoint(ToEngine(m), r);
    return FromEngine(r);
  });
}

tq_rect Matrix::TransformRect(tq_matrix m, tq_rect rect) {
  return Platform::Guarded(this, [&] {
    ::TQ::tq_rect r = ToEngine(rect);
    m_service->TransformRect(ToEngine(m), r);
    return FromEngine(r);
  });
}

tq_quad Matrix::TransformQuad(tq_matrix m, tq_quad q) {
  return Platform::Guarded(this, [&] {
    ::TQ::tq_quad r = ToEngine(q);
    m_service->TransformQuad(ToEngine(m), r);
    return FromEngine(r);
  });
}

void Matrix::TransformRegion(tq_matrix m, Region* region) {
  Platform::Guarded(this, [&] {
    if (!region) ThrowEngineError(ErrorInvalidParam);
    m_service->TransformQuadList(ToEngine(m), region->GetEngineRegion());
  });
}

}  // namespace TQ::UWP::Graphics
