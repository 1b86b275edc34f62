#pragma once
// Small pieces the geometric kinds (lines, polygons, polylines, text markup, carets, ink) share
// while they read their points and draw: colours as the builder takes them, point pairs read
// from number arrays, direction angles and bounding boxes kept inside the float range.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
namespace PDF {

class IArray;
class IDictionary;
class IObjectFactory;
struct AppearanceBuilder;

namespace ShapeDrawing {

// A packed colour as the builder takes it; false for no colour or an unusable one.
bool BuilderColour(const ColorRecord* colour, ColorRecord& out);
// Entry `index` of `array` when it is a number.
bool NumberAt(IArray* array, uint32_t index, double& value);
// The points of a flat x y x y ... array: a trailing odd number is dropped; with `zeroMissing`
// an entry that is no number reads 0, otherwise a pair with such an entry is left out.
void ReadPoints(IArray* array, tq_vector<tq_point>& points, bool zeroMissing);
// Replaces the content of `array` with the coordinates of `points`.
void WritePoints(IObjectFactory* factory, IArray* array, const tq_point* points, size_t count);
// Direction of the vector in degrees, 0 to 360, turning from the x axis toward the y axis; 0
// for a zero vector.
double Direction(double dx, double dy);
// The bounds of `points` grown by `margin` on every side; false without points or when one of
// them is not finite.
bool Bounds(const tq_vector<tq_point>& points, double margin, tq_rect& bounds);
// The rectangle with every value clamped to the float range an appearance's numbers are kept in.
tq_rect ClampToFloat(const tq_rect& rect);
// Opacity for stroking and filling, stroke colour, width and, for dashed borders, the dash of
// the annotation's border; false when there is nothing to stroke with (no colour, width 0).
bool SetUpStroke(AppearanceBuilder& builder, IDictionary* annot, const ColorRecord* colour, double width);

}  // namespace ShapeDrawing
}  // namespace PDF
}  // namespace TQ
