#include "engine/content/shapes/shape_factory.h"

#include <new>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/arc_shapes.h"
#include "engine/content/shapes/basic_shapes.h"
#include "engine/content/shapes/line_shapes.h"
#include "engine/content/shapes/polygon_shapes.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/foundation/memory/memory.h"

namespace TQ {
namespace Content {
namespace {

// Carved from the content's arena; null when the arena has no memory left.
template <class T>
IShapeObject* Make(OS::IClusterHeap* arena, IRichGroupEx* group) {
  void* memory = arena->Alloc(sizeof(T));
  if (!memory) return nullptr;
  return new (memory) T(group);
}

using MakeShapeFunction = IShapeObject* (*)(OS::IClusterHeap*, IRichGroupEx*);

// The classes built so far; the other codes of the table keep their stored children.
MakeShapeFunction FindMaker(int32_t code) {
  switch (code) {
    case ShapeLine:
      return Make<CShapeLine>;
    case ShapeArc:
      return Make<CShapeArc>;
    case ShapeCurve:
      return Make<CShapeCurve>;
    case ShapeElbow:
      return Make<CShapeElbow>;
    case ShapeCircle:
      return Make<CShapeCircle>;
    case ShapeRect:
      return Make<CShapeRect>;
    case ShapeTriangle:
      return Make<CShapeTriangle>;
    case ShapeRhombus:
      return Make<CShapeRhombus>;
    case ShapeTrapezoid:
      return Make<CShapeTrapezoid>;
    case ShapeParallelogram:
      return Make<CShapeParallelogram>;
    case ShapeRegularPentagon:
      return Make<CShapeRegularPentagon>;
    case ShapeHexagon:
      return Make<CShapeHexagon>;
    case ShapeOctagon:
      return Make<CShapeOctagon>;
    default:
      return nullptr;
  }
}

}  // namespace

bool IsShapeTypeBuilt(int32_t shapeType) { return FindShapeType(shapeType) && FindMaker(shapeType); }

IShapeObject* ShapeFactory(IRichGroupEx* group, int32_t shapeType) {
  if (!group || !FindShapeType(shapeType)) return nullptr;
  const MakeShapeFunction make = FindMaker(shapeType);
  if (!make) return nullptr;
  IRichCollectionEx* children = group->GetChildren();
  IRichContentEx* content = children ? children->GetContent() : nullptr;
  OS::IClusterHeap* arena = content ? content->GetArena() : nullptr;
  return arena ? make(arena, group) : nullptr;
}

IShapeEx* GetShapeEx(IShapeObject* shape) { return dynamic_cast<IShapeEx*>(shape); }

}  // namespace Content
}  // namespace TQ
