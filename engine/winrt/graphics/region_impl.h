#pragma once
// The public region: an ordered list of quadrilaterals over one counted engine region.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/region.h"

namespace TQ::Graphics {
class IRegion;
}

namespace TQ::UWP::Graphics {

// A new public region over `region`, taken over; null gives null.
Platform::CRuntimePtr<Region> WrapRegion(ISmartPtr<::TQ::Graphics::IRegion> region);
// The engine region behind a public region, no reference added; null for null.
::TQ::Graphics::IRegion* EngineRegionOf(Region* region);

namespace Impl {

class CRegion {
 public:
  explicit CRegion(ISmartPtr<::TQ::Graphics::IRegion> region);
  ~CRegion();

  int32_t GetCount() const;
  // ErrorOutOfRange at or past Count.
  tq_quad GetQuad(uint32_t index);
  void AddQuad(const tq_quad& quad);
  // (0, 0, 0, 0) when empty.
  tq_rect GetBounds() const;
  // The first quadrilateral holding `p` (edges within 0.001 count as inside), or -1.
  int32_t FindQuad(const tq_point& p);
  bool Contains(const tq_point& p);
  // A new region: a copy, with `clean` also without degenerate quadrilaterals and with the rest
  // merged, then mapped by `m`. This region stays as it is.
  Platform::CRuntimePtr<Region> Transform(const tq_matrix& m, bool clean);

  ::TQ::Graphics::IRegion* GetEngineRegion() const noexcept { return m_region.Get(); }

 private:
  ISmartPtr<::TQ::Graphics::IRegion> m_region;
};

// An empty region of the application's factory, for the boundary sweep.
Platform::CRuntimePtr<Region> SampleRegion();

}  // namespace Impl
}  // namespace TQ::UWP::Graphics
