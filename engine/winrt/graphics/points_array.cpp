#include "engine/winrt/graphics/points_array.h"

#include "engine/foundation/errors.h"
#include "engine/graphics/geometry/points_array.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP::Graphics {

PointsArray::PointsArray(::TQ::Graphics::IPointsArray* points, IRefObject* owner)
    : m_points(points), m_owner(owner) {
  if (!m_points) ThrowEngineError(ErrorInvalidParam);
}

PointsArray::~PointsArray() = default;

uint32_t PointsArray::GetCount() {
  return Platform::Guarded(this, [&] { return m_points->GetCount(); });
}

tq_point PointsArray::GetPoint(uint32_t index) {
  return Platform::Guarded(this, [&] {
    if (index >= m_points->GetCount()) ThrowEngineError(ErrorOutOfRange);
    ::TQ::tq_point p{};
    m_points->GetPoint(index, p);
    return FromEngine(p);
  });
}

void PointsArray::SetPoint(uint32_t index, tq_point p) {
  Platform::Guarded(this, [&] {
    if (index >= m_points->GetCount()) ThrowEngineError(ErrorOutOfRange);
    m_points->SetPoint(index, ToEngine(p));
  });
}

void PointsArray::InsertPoint(uint32_t index, tq_point p) {
  Platform::Guarded(this, [&] {
    if (index > m_points->GetCount()) ThrowEngineError(ErrorOutOfRange);
    m_points->InsertPoint(index, ToEngine(p));
  });
}

void PointsArray::RemovePoint(uint32_t index) {
  Platform::Guarded(this, [&] {
    if (index >= m_points->GetCount()) ThrowEngineError(ErrorOutOfRange);
    m_points->RemovePoint(index);
  });
}

}  // namespace TQ::UWP::Graphics
