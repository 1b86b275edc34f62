#pragma once
// The shapes of shape groups as the rich content sees them: the object that keeps a shape's
// parameters in its group's "tqshape" properties and regenerates the group's drawing, and the
// factory that makes one for a shape type.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"

namespace TQ {
namespace Content {

class IRichGroupEx;

class IShapeObject {
 public:
  // Reads the parameters from the group's "tqshape" properties.
  virtual void Load() = 0;
  // Regenerates the group's children from the parameters.
  virtual int32_t Build() = 0;
  // Points in the group's own space.
  virtual bool HitTestPoint(const tq_matrix& matrix, const tq_point& point, double tolerance) = 0;
  virtual bool HitTestQuad(const tq_matrix& matrix, const tq_point (&quad)[4]) = 0;

 protected:
  ~IShapeObject() = default;
};

// The shape of a type code bound to the group, or null for a code the factory does not know.
IShapeObject* ShapeFactory(IRichGroupEx* group, int32_t shapeType);

}  // namespace Content
}  // namespace TQ
