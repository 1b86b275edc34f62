#pragma once
// The numeric type codes of shapes: what a shape group stores under "T" and what a shape's
// GetType answers. Each code names one shape class built on one interface and base template.

#include <cstdint>

namespace TQ {
namespace Content {

enum ShapeTypeCode : int32_t {
  ShapeLine = 1,
  ShapeArc = 2,
  ShapeCurve = 3,
  ShapeElbow = 4,
  ShapeTextBlock = 50,
  ShapeCircle = 51,
  ShapeRect = 52,
  ShapeTriangle = 53,
  ShapeRhombus = 54,
  ShapeTrapezoid = 55,
  ShapeParallelogram = 56,
  ShapeRegularPentagon = 57,
  ShapeHexagon = 58,
  ShapeOctagon = 59,
  ShapeLFigure = 60,
  ShapeHalfFrame = 61,
  ShapePartialCircle = 62,
  ShapeTearDrop = 63,
  ShapeHollowRect = 64,
  ShapeHollowCircle = 65,
  ShapeBlockArc = 66,
  ShapeCross = 67,
  ShapePlaque = 68,
  ShapeCube = 69,
  ShapeCylinder = 70,
  ShapeMoon = 71,
  ShapeBevel = 72,
  ShapeCloud = 73,
  ShapeBlockArrow = 91,
  ShapeBentArrow = 92,
  ShapeLeftRightUpArrow = 93,
  ShapeQuadArrow = 94,
  ShapeUTurnArrow = 95,
  ShapeStripedArrow = 96,
  ShapeNotchedArrow = 97,
  ShapePentagon = 98,
  ShapeChevron = 99,
  ShapeArrowCallout = 100,
  ShapeLeftRightArrowCallout = 101,
  ShapeQuadArrowCallout = 102,
  ShapeCurvedArrow = 103,
  ShapeRectCallout = 104,
  ShapeCircleCallout = 105,
  ShapeBalloonLegend = 106,
  ShapeCloudBalloon = 107,
  ShapeFoldedCorner = 108,
  ShapeWave = 109,
  ShapeScroll = 110,
  ShapeRibbon = 111,
  ShapeTable = 200,
};

// Which template a shape class is built on: the box-based one or the bare base (lines, curves).
enum class ShapeBase : uint8_t { Base, Box };

struct CShapeTypeInfo {
  ShapeTypeCode code;
  const char* className;
  const char* interfaceName;
  ShapeBase base;
};

// The row of a code, or null for a value that has no shape class.
const CShapeTypeInfo* FindShapeType(int32_t code);
// All rows, in ascending code order.
const CShapeTypeInfo* ShapeTypes(uint32_t& count);

}  // namespace Content
}  // namespace TQ
