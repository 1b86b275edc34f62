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

}  // namespace Graphics
}  // namespace TQ
