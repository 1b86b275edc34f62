#pragma once
// The viewer's shape tool edits simple figures as shapes: this tells which simple shape, if any,
// a path figure draws.

#include <cstdint>

namespace TQ {
namespace Content {
class IFigure;
}
namespace Viewer {

enum FigureShape : int32_t {
  FigureShapeNone = 0,
  FigureShapeLine = 1,
  FigureShapeArc = 2,
  FigureShapeRectangle = 3,
  FigureShapeEllipse = 4,
  FigureShapePolyline = 5,
  FigureShapePolygon = 6,
  FigureShapeOther = 7,
};

int32_t FigureShapeKind(Content::IFigure* figure);

}  // namespace Viewer
}  // namespace TQ
