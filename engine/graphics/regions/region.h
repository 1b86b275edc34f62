#pragma once
// A counted list of quadrilaterals (text selections, highlight and hit areas).

#include <cstddef>
#include <cstdint>

#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {

struct tq_rect;
struct tq_matrix;

namespace Graphics {

class IRegion : public IRefObject {
 public:
  virtual uint32_t GetCount() const = 0;
  // Raises ErrorOutOfRange for an index at or past the count.
  virtual void GetAt(uint32_t index, tq_quad& quad) const = 0;
  virtual void Add(const tq_quad& quad) = 0;
  virtual void GetBounds(tq_rect& bounds) const = 0;
  // Index of the first quadrilateral holding the point, −1 when none.
  virtual int32_t HitTest(double x, double y) const = 0;
  virtual bool Contains(double x, double y) const = 0;
  // A new region (one reference) with copies of the quadrilaterals, mapped by the matrix when one
  // is given; dropDegenerate leaves out collapsed quadrilaterals and merges the rest.
  virtual IRegion* Clone(const tq_matrix* matrix, bool dropDegenerate) const = 0;
  // The region's own array, for direct reading and writing.
  virtual tq_array<tq_quad>& GetQuads() = 0;
  virtual bool IntersectsRect(const tq_rect& rect) const = 0;
  virtual bool IntersectsQuad(const tq_quad& quad) const = 0;
  // Appends copies of the other region's quadrilaterals in order; the region itself may be given.
  // A null region raises ErrorInvalidParam.
  virtual void AddRegion(IRegion* other) = 0;
  // Replaces the quadrilaterals by the line boxes of neighbouring ones (see MergeQuads).
  virtual void Merge(double distanceFactor) = 0;

 protected:
  ~IRegion() = default;
};

class IRegionEx : public IRegion {
 protected:
  ~IRegionEx() = default;
};

// Makes room for `count` quadrilaterals in a region's array. Without a grow step of its own the
// array grows by at least a quarter, so that a region built one quadrilateral at a time costs
// linear time however long it gets.
void ReserveQuads(tq_array<tq_quad>& quads, size_t count);

}  // namespace Graphics
}  // namespace TQ
