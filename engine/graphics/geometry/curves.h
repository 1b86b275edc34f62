#pragma once
// Cubic Bezier curves and elliptical arcs as points, for hit tests and the shapes of annotations.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ::Graphics {

// De Casteljau at t: out[0..3] is the first part of the curve, out[3..6] the second.
void SplitCubicBezier(const tq_point& p0, const tq_point& p1, const tq_point& p2, const tq_point& p3,
                      double t, tq_point (&out)[7]);

// Fills the list's points (its count, at least 2) along the curve at equal parameter steps; the
// first is p0, the last exactly p3.
void FlattenCubicBezier(const tq_point& p0, const tq_point& p1, const tq_point& p2, const tq_point& p3,
                        tq_array<tq_point>& points);

// Appends the points of an elliptical arc from `start` degrees over `sweep` degrees, every `step`
// degrees in the sweep's direction and last exactly at start + sweep: 1 + ceil(|sweep| / step)
// points (cx + rx·cos a, cy + ry·sin a). The sweep is limited to one turn; a step that is not
// positive or so small that the arc would need more than 2^20 points, or any value that is not
// finite, adds nothing. Returns the number appended.
uint32_t ArcToPoints(const tq_point& centre, double rx, double ry, double start, double sweep, double step,
                     tq_array<tq_point>& points);

}  // namespace TQ::Graphics
