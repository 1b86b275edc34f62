#include "engine/content/paths/shape_factory.h"

namespace TQ {
namespace Content {

// No shape type is known yet: shape groups keep their drawing as it was loaded.
IShapeObject* ShapeFactory(IRichGroupEx*, int32_t) { return nullptr; }

}  // namespace Content
}  // namespace TQ
