#pragma once
// Elliptical arcs as cubic Bezier curves, for the path builders of the drawing interface and the
// importers. Pieces are appended three points each (first control point, second control point, end
// point); the arc's start point is the caller's current point and is never written. A lone end
// point stands for a straight line.

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {

// The point of the ellipse at `angle` radians: (cx + rx·cos angle, cy + ry·sin angle).
tq_point EllipsePointAtAngle(const tq_point& centre, const tq_point& radii, double angle);

// The two control points of the cubic that approximates the arc of the ellipse between two of its
// points, at most a quarter turn apart.
void ArcAnglesFromPoints(const tq_point& start, const tq_point& end, const tq_point& centre,
                         const tq_point& radii, tq_point& control1, tq_point& control2);

// Appends the arc from `start` radians over `sweep` radians in pieces of at most a quarter turn. The
// angle increases when `direction` is set and the sweep is positive, or when it is clear and the sweep
// is negative. Sweeps of at most 0.01 radians append nothing, longer ones are limited to one turn, and
// a value that is not finite appends nothing.
void AppendEllipseArc(const tq_point& centre, const tq_point& radii, bool direction,
                      tq_array<tq_point>& output, double start, double sweep);

// Appends the arc from `start` to `end` given in end-point form: radii, the ellipse's rotation in
// degrees and the large-arc and sweep flags choose one of the four candidate arcs. Radii too small to
// join the points grow until they do. The last point appended is `end` itself. Equal points, a zero
// radius or a sweep of at most 0.01 radians append the end point alone; a value that is not finite
// appends nothing. Only the points this call appends are rotated.
void ArcToBeziers(const tq_point& start, const tq_point& end, bool largeArc, bool sweep, double rx, double ry,
                  double rotation, tq_array<tq_point>& output);

}  // namespace TQ
