#pragma once
// PDF arrays that stand for geometric values and colours (MediaBox, Rect, Matrix, QuadPoints,
// C ...) read into the engine's value types and written back. Reading takes every element that
// is a number (through references) by its value and anything else, or a missing element, as 0;
// writing makes inline numbers in new arrays.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
namespace Graphics {
class IRegion;
}
namespace PDF {

class IArray;
class IDictionary;
class IObjectFactory;

// [x1 y1 x2 y2], normalised; a null array gives the zero rectangle.
void ArrayToRect(IArray* array, tq_rect& rect);
tq_rect RectFromArray(IArray* array);
// The first min(count, 6) coefficients; the rest stay. A null array gives the identity.
void ArrayToMatrix(IArray* array, tq_matrix& matrix);
// Twelve numbers: the 3 × 3 part row by row, then the translation. The first min(count, 12)
// entries; the rest stay. A null array gives the identity.
void ArrayToMatrix3D(IArray* array, double (&matrix)[12]);
// Pairs into `points` up to `capacity`; an odd last element is ignored. Returns the count.
uint32_t ArrayToPoints(IArray* array, tq_point* points, uint32_t capacity);
// A new quadrilateral list with one quadrilateral per complete group of eight; null for a
// null array.
ISmartPtr<Graphics::IRegion> ArrayToQuadPoints(IArray* array);

// [x y x+width y+height], not normalised.
IArray* RectToArray(IObjectFactory* factory, const tq_rect& rect);
IArray* RectToArrayAlt(const tq_rect& rect, IObjectFactory* factory);
IArray* MatrixToArray(IObjectFactory* factory, const tq_matrix& matrix);
IArray* Matrix3DToArray(IObjectFactory* factory, const double (&matrix)[12]);
// Appends x and y of every point to `array`, or to a new array when it is null.
IArray* PointsToArray(IObjectFactory* factory, const tq_point* points, uint32_t count, IArray* array);
IArray* QuadPointsToArray(Graphics::IRegion* list, IObjectFactory* factory);
// Appends the colour's components (bytes as fractions of 255) to `array`, or to a new array;
// the alpha of RGBA colours is dropped; other models append nothing.
IArray* ColorToArray(IObjectFactory* factory, const ColorRecord& color, IArray* array);

// A widget annotation whose field is a radio button or check box: the field's state flag is
// set. Other annotations are left alone.
void SetWidgetButtonFlag(IDictionary* annotation);

}  // namespace PDF
}  // namespace TQ
