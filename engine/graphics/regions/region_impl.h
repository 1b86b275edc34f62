/*
 * Keeps a region's quadrilaterals in one growable array behind a reference count; queries read
 * that array directly, and GetQuads hands out the array itself, so a caller's changes show in the
 * next query.
 */
#pragma once
// The one implementation of regions.

#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/graphics/regions/region.h"

namespace TQ::Graphics {

class CRegion final : public CRefCounter<IRegionEx> {
 public:
  static constexpr int32_t kType = 7;

  // An empty region with one reference.
  CRegion() = default;

  int32_t GetType() const override { return kType; }

  uint32_t GetCount() const override { return m_quads.Count(); }
  void GetAt(uint32_t index, tq_quad& quad) const override;
  void Add(const tq_quad& quad) override {
    // Reserving when the array is full lets the quarter growth rule apply before Append would have
    // to grow it.
    if (m_quads.Count() == m_quads.Capacity()) ReserveQuads(m_quads, size_t{m_quads.Count()} + 1);
    m_quads.Append(quad);
  }
  void GetBounds(tq_rect& bounds) const override;
  int32_t HitTest(double x, double y) const override;
  bool Contains(double x, double y) const override { return HitTest(x, y) != -1; }
  IRegion* Clone(const tq_matrix* matrix, bool dropDegenerate) const override;
  tq_array<tq_quad>& GetQuads() override { return m_quads; }
  bool IntersectsRect(const tq_rect& rect) const override;
  bool IntersectsQuad(const tq_quad& quad) const override;
  void AddRegion(IRegion* other) override;
  void Merge(double distanceFactor) override;

 private:
  // Private, so a region cannot live on the stack or be deleted directly.
  ~CRegion() override = default;

  tq_array<tq_quad> m_quads;
};

}  // namespace TQ::Graphics
