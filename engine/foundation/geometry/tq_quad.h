#pragma once
// A quadrilateral: four corners in the order point 1 to point 4. One made from a rectangle runs
// (x, y), (x + w, y), (x, y + h), (x + w, y + h), so its perimeter is p[0], p[1], p[3], p[2].

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {

struct tq_rect;

namespace Graphics {
class IRegion;
}

struct tq_quad {
  tq_point p[4];

  tq_rect GetBounds() const;
};

static_assert(sizeof(tq_quad) == 64, "quadrilateral lists store 64-byte elements");

// Replaces the content of list with the one quadrilateral of the rectangle, (x, y), (x + w, y),
// (x, y + h), (x + w, y + h). Without a list a new one is made. Returns the list.
ISmartPtr<Graphics::IRegion> RectToQuadList(const tq_rect& rect, Graphics::IRegion* list);

}  // namespace TQ
