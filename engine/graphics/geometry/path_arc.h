#pragma once
// Elliptical arcs added to point paths of lines and cubic curves.

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ::Graphics {

// Appends the arc from `start` to `end` (end-point form: radii, rotation in degrees, large-arc and sweep
// flags) to the path as cubic pieces of three points each, or its end point alone for a degenerate
// arc; input that is not finite appends nothing. Always answers true.
bool PathArcTo(const tq_point& start, const tq_point& end, double rx, double ry, double rotation,
               bool largeArc, bool sweep, tq_array<tq_point>& path);

}  // namespace TQ::Graphics
