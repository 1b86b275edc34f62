#include "engine/winrt/graphics/region.h"

#include "engine/foundation/errors.h"
#include "engine/graphics/matrix_impl.h"
#include "engine/graphics/regions/region.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP::Graphics {

Platform::CRuntimePtr<Region> Region::Wrap(ISmartPtr<::TQ::Graphics::IRegion> region) {
  if (!region) return nullptr;
  return Platform::NewRtObject<Region>(std::move(region));
}

Region::Region(ISmartPtr<::TQ::Graphics::IRegion> region) : m_region(std::move(region)) {}

Region::~Region() = default;

int32_t Region::GetCount() {
  return Platform::Guarded(this, [&] { return static_cast<int32_t>(m_region->GetCount()); });
}

tq_quad Region::GetQuad(uint32_t index) {
  return Platform::Guarded(this, [&] {
    if (index >= m_region->GetCount()) ThrowEngineError(ErrorOutOfRange);
    ::TQ::tq_quad quad{};
    m_region->GetAt(index, quad);
    return FromEngine(quad);
  });
}

void Region::AddQuad(tq_quad quad) {
  Platform::Guarded(this, [&] { m_region->Add(ToEngine(quad)); });
}

tq_rect Region::GetBounds() {
  return Platform::Guarded(this, [&] {
    if (m_region->GetCount() == 0) return tq_rect{};
    ::TQ::tq_rect bounds{};
    m_region->GetBounds(bounds);
    return FromEngine(bounds);
  });
}

int32_t Region::FindQuad(tq_point p) {
  return Platform::Guarded(this, [&] { return m_region->HitTest(p.x, p.y); });
}

bool Region::Contains(tq_point p) {
  return Platform::Guarded(this, [&] { return m_region->HitTest(p.x, p.y) >= 0; });
}

Platform::CRuntimePtr<Region> Region::Transform(tq_matrix m, bool clean) {
  return Platform::Guarded(this, [&] {
    // Cleaning (dropping collapsed quadrilaterals, merging the rest) is the clone's.
    auto copy = ISmartPtr<::TQ::Graphics::IRegion>::Adopt(m_region->Clone(nullptr, clean));
    if (!copy) ThrowEngineError(ErrorOutOfMemory);
    ::TQ::Graphics::CMatrixImpl().TransformQuadList(ToEngine(m), copy.Get());
    return Wrap(std::move(copy));
  });
}

}  // namespace TQ::UWP::Graphics
