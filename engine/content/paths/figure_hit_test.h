#pragma once
// Hit tests of one path figure against a page-space point or rectangle, with the matrix that maps
// the figure's coordinates to the page: what the object finder asks of a vector object's outline.

#include <cstdint>

#include "engine/content/shapes/polynomial.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace Content {

class IFigure;

// The closed flag, or a last segment ending less than 0.001 from the start in x and in y.
bool IsFigureClosed(IFigure* figure);
// The outline meets the page-space rectangle.
bool FigureIntersectsRect(IFigure* figure, const tq_matrix& matrix, const tq_rect& rect);
// The outline passes within `tolerance` page units of the page-space point.
bool FigureNearPoint(IFigure* figure, const tq_matrix& matrix, const tq_point& point, double tolerance);

// The cubic (p[0] to p[3]) meets the rectangle: a control point inside it or a crossing of an edge.
bool CubicIntersectsRect(const tq_point (&p)[4], const tq_rect& rect);
// The points where the cubic crosses the segment a1–a2.
void CubicLineIntersections(const tq_point (&p)[4], const tq_point& a1, const tq_point& a2,
                            tq_vector<tq_point>& crossings);
// The curve's nearest point to `point` lies within `tolerance`.
bool CubicNearPoint(const tq_point (&p)[4], const tq_point& point, double tolerance);
// The real roots of a·t³ + b·t² + c·t + d, of lower degree when the leading terms are negligible
// against the largest: the same for a curve of any size.
CRootList CurveRoots(double a, double b, double c, double d);

}  // namespace Content
}  // namespace TQ
