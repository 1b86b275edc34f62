#pragma once
// Our stroker: turns flattened figures into the outline of their stroke. The outline is a set
// of positively wound pieces (edge bands, joins, caps) whose non-zero fill is the stroke; a
// union through the Clipper wrapper makes one clean outline of it where a geometry is wanted.

#include <cstddef>
#include <vector>

#include "platform/d2d/geometry_data.h"

namespace TQ::Platform::D2D {

// Values as the stroke style properties number them.
enum class CapKind : uint8_t { Flat = 0, Square = 1, Round = 2, Triangle = 3 };
enum class JoinKind : uint8_t { Miter = 0, Bevel = 1, Round = 2, MiterOrBevel = 3 };
enum class DashKind : uint8_t { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Custom = 5 };

struct StrokeShape {
  CapKind startCap = CapKind::Flat;
  CapKind endCap = CapKind::Flat;
  CapKind dashCap = CapKind::Flat;
  JoinKind join = JoinKind::Miter;
  double miterLimit = 10;
  // On and off lengths in stroke widths, an even count; empty for a solid stroke.
  std::vector<double> dashes;
  double dashOffset = 0;  // in stroke widths
};

// Checks and normalises a stroke style's values: false for a non-finite or negative value or a
// kind out of range. A miter limit below 1 counts as 1; a pattern of an odd count repeats once;
// a pattern without any length (custom [0 0], or an empty custom list) is solid.
bool MakeStrokeShape(CapKind startCap, CapKind endCap, CapKind dashCap, JoinKind join, double miterLimit,
                     DashKind dashKind, const float* dashes, size_t dashCount, double dashOffset,
                     StrokeShape& out);

// Appends the stroke outline of `lines` (already in the space the stroke is measured in) for a
// stroke of `width` (> 0) to `out`. Round parts are flattened within `tolerance`. False, with `out`
// as it was, when the outline would pass kMaxStrokeOutlinePoints points (a pen far wider than the
// tolerance turning a great many times): the caller reports it as out of memory.
constexpr size_t kMaxStrokeOutlinePoints = size_t{1} << 21;
bool StrokePolylines(const std::vector<Polyline>& lines, const StrokeShape& shape, double width,
                     double tolerance, PolygonSet& out);

// Whether cairo's own stroker draws the shape as we would: one cap for every end (not a
// triangle) and a join it knows.
bool CairoCanStroke(const StrokeShape& shape);

}  // namespace TQ::Platform::D2D
