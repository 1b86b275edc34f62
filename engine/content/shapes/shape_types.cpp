/*
 * Holds the constant table that ties a numeric shape code to its class name, interface name and
 * base template, and answers lookups in it. One function finds the row of a code by binary search,
 * the other hands out the whole table with its length for a caller that walks it. Both return
 * pointers into the same static array, so a caller frees nothing and may keep a row for the life
 * of the program.
 */
#include "engine/content/shapes/shape_types.h"

#include <algorithm>
#include <iterator>

namespace TQ {
namespace Content {
namespace {

// The rows must stay in ascending code order, because FindShapeType halves its way through them; a
// row out of place could make its own code, or a neighbour's, come back as null. The codes have
// gaps (4 to 50, 73 to 91, 111 to 200), so a row's position can't be worked out from its code.
constexpr CShapeTypeInfo kShapeTypes[] = {
    {ShapeLine, "CShapeLine", "IShapeLine", ShapeBase::Base},
    {ShapeArc, "CShapeArc", "IShapeArc", ShapeBase::Box},
    {ShapeCurve, "CShapeCurve", "IShapeCurve", ShapeBase::Base},
    {ShapeElbow, "CShapeElbow", "IShapeElbow", ShapeBase::Box},
    {ShapeTextBlock, "CShapeTextBlock", "IClosedShape", ShapeBase::Box},
    {ShapeCircle, "CShapeCircle", "IClosedShape", ShapeBase::Box},
    {ShapeRect, "CShapeRect", "IShapeRect", ShapeBase::Box},
    {ShapeTriangle, "CShapeTriangle", "IShapeTriangle", ShapeBase::Box},
    {ShapeRhombus, "CShapeRhombus", "IClosedShape", ShapeBase::Box},
    {ShapeTrapezoid, "CShapeTrapezoid", "IShapeTrapezoid", ShapeBase::Box},
    {ShapeParallelogram, "CShapeParallelogram", "IShapeParallelogram", ShapeBase::Box},
    {ShapeRegularPentagon, "CShapeRegularPentagon", "IClosedShape", ShapeBase::Box},
    {ShapeHexagon, "CShapeHexagon", "IShapeHexagon", ShapeBase::Box},
    {ShapeOctagon, "CShapeOctagon", "IShapeOctagon", ShapeBase::Box},
    {ShapeLFigure, "CShapeLFigure", "IShapeLFigure", ShapeBase::Box},
    {ShapeHalfFrame, "CShapeHalfFrame", "IShapeHalfFrame", ShapeBase::Box},
    {ShapePartialCircle, "CShapePartialCircle", "IShapePartialCircle", ShapeBase::Box},
    {ShapeTearDrop, "CShapeTearDrop", "IShapeTearDrop", ShapeBase::Box},
    {ShapeHollowRect, "CShapeHollowRect", "IShapeHollowRect", ShapeBase::Box},
    {ShapeHollowCircle, "CShapeHollowCircle", "IShapeHollowCircle", ShapeBase::Box},
    {ShapeBlockArc, "CShapeBlockArc", "IShapeBlockArc", ShapeBase::Box},
    {ShapeCross, "CShapeCross", "IShapeCross", ShapeBase::Box},
    {ShapePlaque, "CShapePlaque", "IShapePlaque", ShapeBase::Box},
    {ShapeCube, "CShapeCube", "IShapeCube", ShapeBase::Box},
    {ShapeCylinder, "CShapeCylinder", "IShapeCylinder", ShapeBase::Box},
    {ShapeMoon, "CShapeMoon", "IShapeMoon", ShapeBase::Box},
    {ShapeBevel, "CShapeBevel", "IShapeBevel", ShapeBase::Box},
    {ShapeCloud, "CShapeCloud", "IClosedShape", ShapeBase::Box},
    {ShapeBlockArrow, "CShapeBlockArrow", "IShapeBlockArrow", ShapeBase::Box},
    {ShapeBentArrow, "CShapeBentArrow", "IShapeBentArrow", ShapeBase::Box},
    {ShapeLeftRightUpArrow, "CShapeLeftRightUpArrow", "IShapeLRUArrow", ShapeBase::Box},
    {ShapeQuadArrow, "CShapeQuadArrow", "IShapeQuadArrow", ShapeBase::Box},
    {ShapeUTurnArrow, "CShapeUTurnArrow", "IShapeUTurnArrow", ShapeBase::Box},
    {ShapeStripedArrow, "CShapeStripedArrow", "IShapeStripedArrow", ShapeBase::Box},
    {ShapeNotchedArrow, "CShapeNotchedArrow", "IShapeNotchedArrow", ShapeBase::Box},
    {ShapePentagon, "CShapePentagon", "IShapePentagonArrow", ShapeBase::Box},
    {ShapeChevron, "CShapeChevron", "IShapeChevronArrow", ShapeBase::Box},
    {ShapeArrowCallout, "CShapeArrowCallout", "IShapeCalloutArrow", ShapeBase::Box},
    {ShapeLeftRightArrowCallout, "CShapeLeftRightArrowCallout", "IShapeCalloutLRArrow", ShapeBase::Box},
    {ShapeQuadArrowCallout, "CShapeQuadArrowCallout", "IShapeCalloutQuadArrow", ShapeBase::Box},
    {ShapeCurvedArrow, "CShapeCurvedArrow", "IShapeCurvedArrow", ShapeBase::Box},
    {ShapeRectCallout, "CShapeRectCallout", "IRectBalloon", ShapeBase::Box},
    {ShapeCircleCallout, "CShapeCircleCallout", "IBalloonCallout", ShapeBase::Box},
    {ShapeBalloonLegend, "CShapeBalloonLegend", "IBalloonLegend", ShapeBase::Box},
    {ShapeCloudBalloon, "CShapeCloudBalloon", "ICloudBalloon", ShapeBase::Box},
    {ShapeFoldedCorner, "CFoldedCorner", "IFoldedCorner", ShapeBase::Box},
    {ShapeWave, "CShapeWave", "IWave", ShapeBase::Box},
    {ShapeScroll, "CShapeScroll", "IScroll", ShapeBase::Box},
    {ShapeRibbon, "CShapeRibbon", "IRibbon", ShapeBase::Box},
    {ShapeTable, "CShapeTable", "IShapeTable", ShapeBase::Box},
};

}  // namespace

// Accepts any integer, negative ones included, so a number need not be checked before it is asked
// about.
const CShapeTypeInfo* FindShapeType(int32_t code) {
  const CShapeTypeInfo* end = std::end(kShapeTypes);
  // lower_bound gives the first row whose code is not below the one asked for, which need not be a
  // match: 5 lands on the row of 50, and 201 lands on end.
  const CShapeTypeInfo* row =
      std::lower_bound(std::begin(kShapeTypes), end, code,
                       [](const CShapeTypeInfo& info, int32_t c) { return info.code < c; });
  // The end test comes first because end must not be read. For 5 the row of 50 fails the
  // comparison and the answer is null.
  return row != end && row->code == code ? row : nullptr;
}

// The count is taken from the array itself, so a new row needs no second edit here.
const CShapeTypeInfo* ShapeTypes(uint32_t& count) {
  count = static_cast<uint32_t>(std::size(kShapeTypes));
  return kShapeTypes;
}

}  // namespace Content
}  // namespace TQ
