#pragma once
// The public region: an ordered list of quadrilaterals over one counted engine region.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "platform/rt/rt_object.h"

namespace TQ::Graphics {
class IRegion;
}

namespace TQ::UWP::Graphics {

class Region final : public Platform::CRtObject {
 public:
  // Takes over `region`; null gives null.
  static Platform::CRuntimePtr<Region> Wrap(ISmartPtr<::TQ::Graphics::IRegion> region);
  explicit Region(ISmartPtr<::TQ::Graphics::IRegion> region);
  ~Region() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Graphics.Region"; }

  int32_t GetCount();
  // ErrorOutOfRange at or past Count.
  tq_quad GetQuad(uint32_t index);
  void AddQuad(tq_quad quad);
  // (0, 0, 0, 0) when empty.
  tq_rect GetBounds();
  // The first quadrilateral holding `p` (edges within 0.001 count as inside), or -1.
  int32_t FindQuad(tq_point p);
  bool Contains(tq_point p);
  // A new region: a copy, with `clean` also without degenerate quadrilaterals and with the rest
  // merged, then mapped by `m`. This region stays as it is.
  Platform::CRuntimePtr<Region> Transform(tq_matrix m, bool clean);

  ::TQ::Graphics::IRegion* GetEngineRegion() const noexcept { return m_region.Get(); }

 private:
  ISmartPtr<::TQ::Graphics::IRegion> m_region;
};

}  // namespace TQ::UWP::Graphics
