#include "engine/content/shapes/shape_factory.h"

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/table_shape.h"
#include "engine/content/shapes/text_block_shape.h"

namespace TQ {
namespace Content {

IShapeObject* ShapeFactory(IRichGroupEx* group, int32_t shapeType) {
  // Every code has its row; codes whose class has not landed make no shape, and such a group
  // keeps the children it was stored with.
  if (!group || !FindShapeType(shapeType)) return nullptr;
  OS::IClusterHeap* arena = group->GetChildren()->GetContent()->GetArena();
  switch (shapeType) {
    case ShapeTextBlock:
      return new (arena) CShapeTextBlock(group);
    case ShapeTable:
      return new (arena) CShapeTable(group);
    default:
      return nullptr;
  }
}

IShapeEx* GetShapeEx(IShapeObject* shape) { return dynamic_cast<IShapeEx*>(shape); }

}  // namespace Content
}  // namespace TQ
