/*
 * Hands the arc to ArcToBeziers, which takes the two flags ahead of the radii, unlike the
 * parameter order here.
 */
#include "engine/graphics/geometry/path_arc.h"

#include "engine/fonts/programs/elliptical_arc.h"

namespace TQ::Graphics {

bool PathArcTo(const tq_point& start, const tq_point& end, double rx, double ry, double rotation,
               bool largeArc, bool sweep, tq_array<tq_point>& path) {
  ArcToBeziers(start, end, largeArc, sweep, rx, ry, rotation, path);
  return true;
}

}  // namespace TQ::Graphics
