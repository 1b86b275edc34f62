/*
 * Keeps quadrilaterals in an array that Add extends and GetAt reads, while the geometric queries
 * give fixed answers of no hit and empty bounds whatever the list holds.
 */
#pragma once
// A bare quadrilateral list for tests: only the array and its count do anything.

#include "engine/foundation/errors.h"
#include "engine/foundation/ref_object.h"
#include "engine/foundation/tq_rect.h"
#include "engine/graphics/region.h"

namespace TQ::Testing {

class CQuadListStub final : public CRefCounter<Graphics::IRegionEx> {
 public:
  uint32_t GetCount() const override { return m_quads.Count(); }
  void GetAt(uint32_t index, tq_quad& quad) const override {
    // The index is unsigned, so this one test is enough; index == count is already refused.
    if (index >= m_quads.Count()) ThrowEngineError(ErrorOutOfRange);
    quad = m_quads[index];
  }
  void Add(const tq_quad& quad) override { m_quads.Append(quad); }
  void GetBounds(tq_rect& bounds) const override { bounds.SetEmpty(); }
  int32_t HitTest(double, double) const override { return -1; }
  bool Contains(double, double) const override { return false; }
  // There is no copy to hand out, so callers get null.
  Graphics::IRegion* Clone(const tq_matrix*, bool) const override { return nullptr; }
  // The live array, not a copy: changes made through it show in GetCount and GetAt.
  tq_array<tq_quad>& GetQuads() override { return m_quads; }
  bool IntersectsRect(const tq_rect&) const override { return false; }
  bool IntersectsQuad(const tq_quad&) const override { return false; }
  void AddRegion(Graphics::IRegion*) override {}
  void Merge(double) override {}

 private:
  tq_array<tq_quad> m_quads;
};

}  // namespace TQ::Testing
