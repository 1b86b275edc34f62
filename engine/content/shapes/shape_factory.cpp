#include "engine/content/shapes/shape_factory.h"

#include <new>
#include <utility>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/shapes/arc_shapes.h"
#include "engine/content/shapes/arrow_callout_shapes.h"
#include "engine/content/shapes/arrow_shapes.h"
#include "engine/content/shapes/balloon_shapes.h"
#include "engine/content/shapes/basic_shapes.h"
#include "engine/content/shapes/bent_arrow.h"
#include "engine/content/shapes/block_arrows.h"
#include "engine/content/shapes/cloud_shapes.h"
#include "engine/content/shapes/curved_arrow_shape.h"
#include "engine/content/shapes/decorative_shapes.h"
#include "engine/content/shapes/frame_shapes.h"
#include "engine/content/shapes/hollow_shapes.h"
#include "engine/content/shapes/legend_shape.h"
#include "engine/content/shapes/line_shapes.h"
#include "engine/content/shapes/moon_bevel_shapes.h"
#include "engine/content/shapes/polygon_shapes.h"
#include "engine/content/shapes/round_shapes.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/solid_shapes.h"
#include "engine/content/shapes/table_shape.h"
#include "engine/content/shapes/text_block_shape.h"
#include "engine/content/shapes/uturn_arrow_shape.h"
#include "engine/foundation/memory/memory.h"

namespace TQ {
namespace Content {
namespace {

// Carved from the content's arena (the shape's own release entry ends its life with the
// content); null when the arena has no memory left.
template <class T>
IShapeObject* Make(IRichContentEx* content, IRichGroupEx* group) {
  OS::IClusterHeap* arena = content->GetArena();
  void* memory = arena ? arena->Alloc(sizeof(T)) : nullptr;
  if (!memory) return nullptr;
  return new (memory) T(group);
}

using MakeShapeFunction = IShapeObject* (*)(IRichContentEx*, IRichGroupEx*);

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
    case ShapeLFigure:
      return Make<CShapeLFigure>;
    case ShapeHalfFrame:
      return Make<CShapeHalfFrame>;
    case ShapeCross:
      return Make<CShapeCross>;
    case ShapePlaque:
      return Make<CShapePlaque>;
    case ShapePartialCircle:
      return Make<CShapePartialCircle>;
    case ShapeTearDrop:
      return Make<CShapeTearDrop>;
    case ShapeBlockArc:
      return Make<CShapeBlockArc>;
    case ShapeCube:
      return Make<CShapeCube>;
    case ShapeCylinder:
      return Make<CShapeCylinder>;
    case ShapeBlockArrow:
      return Make<CShapeBlockArrow>;
    case ShapeLeftRightUpArrow:
      return Make<CShapeLeftRightUpArrow>;
    case ShapeQuadArrow:
      return Make<CShapeQuadArrow>;
    case ShapeHollowRect:
      return Make<CShapeHollowRect>;
    case ShapeHollowCircle:
      return Make<CShapeHollowCircle>;
    case ShapeBentArrow:
      return Make<CShapeBentArrow>;
    case ShapeTextBlock:
      return Make<CShapeTextBlock>;
    case ShapeTable:
      return Make<CShapeTable>;
    case ShapePentagon:
      return Make<CShapePentagon>;
    case ShapeChevron:
      return Make<CShapeChevron>;
    case ShapeNotchedArrow:
      return Make<CShapeNotchedArrow>;
    case ShapeStripedArrow:
      return Make<CShapeStripedArrow>;
    case ShapeArrowCallout:
      return Make<CShapeArrowCallout>;
    case ShapeLeftRightArrowCallout:
      return Make<CShapeLeftRightArrowCallout>;
    case ShapeQuadArrowCallout:
      return Make<CShapeQuadArrowCallout>;
    case ShapeCurvedArrow:
      return Make<CShapeCurvedArrow>;
    case ShapeMoon:
      return Make<CShapeMoon>;
    case ShapeBevel:
      return Make<CShapeBevel>;
    case ShapeUTurnArrow:
      return Make<CShapeUTurnArrow>;
    case ShapeRectCallout:
      return Make<CShapeRectCallout>;
    case ShapeCircleCallout:
      return Make<CShapeCircleCallout>;
    case ShapeCloud:
      return Make<CShapeCloud>;
    case ShapeBalloonLegend:
      return Make<CShapeBalloonLegend>;
    case ShapeFoldedCorner:
      return Make<CFoldedCorner>;
    case ShapeScroll:
      return Make<CShapeScroll>;
    case ShapeWave:
      return Make<CShapeWave>;
    case ShapeRibbon:
      return Make<CShapeRibbon>;
    case ShapeCloudBalloon:
      return Make<CShapeCloudBalloon>;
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
  return content ? make(content, group) : nullptr;
}

IShapeEx* GetShapeEx(IShapeObject* shape) { return dynamic_cast<IShapeEx*>(shape); }

}  // namespace Content
}  // namespace TQ
