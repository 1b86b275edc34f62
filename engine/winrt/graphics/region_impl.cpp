#include "engine/winrt/graphics/region_impl.h"

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/matrix_impl.h"
#include "engine/graphics/regions/region.h"

namespace TQ::UWP::Graphics {

Platform::CRuntimePtr<Region> WrapRegion(ISmartPtr<::TQ::Graphics::IRegion> region) {
  if (!region) return nullptr;
  return Region::FromImpl(std::make_unique<Impl::CRegion>(std::move(region)));
}

::TQ::Graphics::IRegion* EngineRegionOf(Region* region) {
  return region ? region->GetImplementation()->GetEngineRegion() : nullptr;
}

namespace Impl {

CRegion::CRegion(ISmartPtr<::TQ::Graphics::IRegion> region) : m_region(std::move(region)) {}

CRegion::~CRegion() = default;

int32_t CRegion::GetCount() const { return static_cast<int32_t>(m_region->GetCount()); }

tq_quad CRegion::GetQuad(uint32_t index) {
  if (index >= m_region->GetCount()) ThrowEngineError(ErrorOutOfRange);
  ::TQ::tq_quad quad{};
  m_region->GetAt(index, quad);
  return FromEngine(quad);
}

void CRegion::AddQuad(const tq_quad& quad) { m_region->Add(ToEngine(quad)); }

tq_rect CRegion::GetBounds() const {
  if (m_region->GetCount() == 0) return tq_rect{};
  ::TQ::tq_rect bounds{};
  m_region->GetBounds(bounds);
  return FromEngine(bounds);
}

int32_t CRegion::FindQuad(const tq_point& p) { return m_region->HitTest(p.x, p.y); }

bool CRegion::Contains(const tq_point& p) { return m_region->HitTest(p.x, p.y) >= 0; }

Platform::CRuntimePtr<Region> CRegion::Transform(const tq_matrix& m, bool clean) {
  // Cleaning (dropping collapsed quadrilaterals, merging the rest) is the clone's.
  auto copy = ISmartPtr<::TQ::Graphics::IRegion>::Adopt(m_region->Clone(nullptr, clean));
  if (!copy) ThrowEngineError(ErrorOutOfMemory);
  ::TQ::Graphics::CMatrixImpl().TransformQuadList(ToEngine(m), copy.Get());
  return WrapRegion(std::move(copy));
}

Platform::CRuntimePtr<Region> SampleRegion() {
  return WrapRegion(ISmartPtr<::TQ::Graphics::IRegion>(CApp::Instance()->GetFactory()->CreateRegion().Get()));
}

}  // namespace Impl
}  // namespace TQ::UWP::Graphics
