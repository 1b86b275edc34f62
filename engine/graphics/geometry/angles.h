#pragma once
// Angles of vectors and lines in degrees. Angles turn from the x axis towards the y axis.

namespace TQ {

struct tq_point;

namespace Graphics {

// The direction of the vector from p to q: 0 to 180, negated when the vector points below the x
// axis; 0 when the vector is shorter than 0.001.
double LineAngle(const tq_point& p, const tq_point& q);

// The unsigned angle between u and v, 0 to 180; exactly opposite vectors give −180 and a zero
// vector gives 0.
double VectorAngle(const tq_point& u, const tq_point& v);

// The angle turning u onto v, 0 to 360 (exactly opposite vectors give −180, as VectorAngle).
double VectorAngle360(const tq_point& u, const tq_point& v);

// The angle reduced to 0 up to 360.
double NormalizeAngle360(double angle);

// The sum of two angles, each first taken to -180..180, reduced to 0 up to 360.
double AddAngles360(double a, double b);

// The end of a segment moved so that the segment's direction is a multiple of `step` degrees (the
// nearest one): the projection of `end` on the line through `start` at that angle. A step that is
// not positive leaves the end.
tq_point SnapSegmentAngle(const tq_point& start, const tq_point& end, double step);

}  // namespace Graphics
}  // namespace TQ
