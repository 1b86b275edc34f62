#include "engine/content/shapes/shape_factory.h"

#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

IShapeObject* ShapeFactory(IRichGroupEx*, int32_t shapeType) {
  // Every code has its row, but no figure class has landed: a shape group keeps the children it
  // was stored with and no shape is made.
  if (!FindShapeType(shapeType)) return nullptr;
  return nullptr;
}

IShapeEx* GetShapeEx(IShapeObject* shape) { return dynamic_cast<IShapeEx*>(shape); }

}  // namespace Content
}  // namespace TQ
