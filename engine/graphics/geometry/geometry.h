#pragma once
// Geometry on points, segments and quadrilaterals shared by regions, text selection and hit tests.
// Quadrilateral perimeters run p[0], p[1], p[3], p[2].

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {

struct tq_rect;

namespace Graphics {

class IPointsArray;

// Degenerate input (zero-length segments, zero radii) follows the formulas; the limits are 0.001
// for lengths and crossings and 1e-5 for parallel directions.

double PointDistance(const tq_point& a, const tq_point& b);
// To the nearest point of segment a–b.
double DistancePointToSegment(const tq_point& p, const tq_point& a, const tq_point& b);
// The orthogonal projection of p on the line through a and b (a itself when a = b).
tq_point ProjectPointOnLine(const tq_point& p, const tq_point& a, const tq_point& b);
// The vector divided by its length; a zero vector stays.
tq_point NormalizeVector(const tq_point& v);
// (p.y − q.y) / (p.x − q.x), infinite for a vertical line.
double LineSlope(const tq_point& p, const tq_point& q);

// Where p lies against the line from a to b: 8 on the negative side of the cross product of b − a
// and p − a, 16 on the positive side; on the line 4 when p is below both ends in x or in y, 2 when
// above both, else 1 (between the ends).
int32_t PointSideOfLine(const tq_point& a, const tq_point& b, const tq_point& p);
// The side of the rectangle a point faces: 8 the side at y, 2 at x + width, 4 at y + height, 1 at x.
int32_t RectSideOfPoint(const tq_rect& rect, const tq_point& p);
// The projection of p on the line of the side it faces.
tq_point NearestPointOnRectBorder(const tq_rect& rect, const tq_point& p);

// True when the point lies inside the quadrilateral or on its perimeter: the cross products of each
// perimeter edge with the vector from its start to the point, those below 0.001 in magnitude counted
// as zero, are not all zero and share one sign. A NaN anywhere gives false.
bool PointInQuad(const tq_quad& quad, const tq_point& point);

// True when segment a1–a2 meets segment b1–b2, ends included. Segments whose direction determinant
// is below 1e-5 in magnitude count as parallel and never meet.
bool SegmentsIntersect(const tq_point& a1, const tq_point& a2, const tq_point& b1, const tq_point& b2);
// Any edge of the closed polygon crossed.
bool SegmentIntersectsPolygon(const tq_point& a, const tq_point& b, const tq_point* points, uint32_t count);
// Any perimeter edge crossed, or a inside the quadrilateral.
bool SegmentIntersectsQuad(const tq_point& a, const tq_point& b, const tq_quad& quad);
// Clips segment a–b to the convex quadrilateral: false when it misses; appends the entry point when
// the segment starts outside and the exit point when it ends outside.
bool ClipSegmentToQuad(const tq_point& a, const tq_point& b, const tq_quad& quad, tq_array<tq_point>& points);
// Appends the points where segment a–b meets the circle; a segment shorter than sqrt(0.001) adds
// nothing. Returns how many were appended.
uint32_t SegmentCircleIntersections(const tq_point& a, const tq_point& b, const tq_point& centre,
                                    double radius, tq_array<tq_point>& points);
// The two meeting points of two circles; false when they do not meet (or share their centre).
bool CircleIntersections(const tq_point& c1, double r1, const tq_point& c2, double r2, tq_point& first,
                         tq_point& second);
// The band of `width` around segment a–b: p[0], p[1] at +width/2 along (−dy, dx), p[2], p[3] at
// −width/2, so that points inside lie on the negative side of each perimeter edge.
tq_quad SegmentToQuad(const tq_point& a, const tq_point& b, double width);

bool PointInCircle(const tq_point& centre, double radius, const tq_point& p);
// x²/rx² + y²/ry² ≤ 1 about the origin, or about `centre`.
bool PointInEllipse(double rx, double ry, const tq_point& p);
bool PointInEllipseAt(const tq_point& centre, double rx, double ry, const tq_point& p);
// Even-odd crossing count over the closed polygon.
bool PointInPolygon(const tq_point* points, uint32_t count, const tq_point& p);
// Non-zero winding, counted by quadrant changes.
bool PointInPointList(IPointsArray& points, const tq_point& p);

// Whether the points, first to last without a closing pair, turn positively (sum of
// x₁·y₂ − y₁·x₂ at least 0); fewer than two points are positive.
bool IsPositiveOrientation(const tq_point* points, uint32_t count);
// Half the magnitude of the same sum.
double PolygonArea(const tq_point* points, uint32_t count);
// The middles of p[0]–p[2] and p[1]–p[3]: the ends of a text box's base line.
void QuadDiagonalMidpoints(const tq_quad& quad, tq_point& first, tq_point& second);

// How MergeQuads joins neighbouring quadrilaterals into line boxes.
struct MergeParams {
  // Mirrors y in the working frame, for quadrilaterals whose p[0]–p[1] edge has the smaller y.
  bool flip;
  // A neighbour joins when its gap is at most its height times this factor.
  double distanceFactor;
  // Largest difference of line angles, in degrees, for a neighbour to join.
  double angleTolerance;
};

MergeParams RegionMergeParams(bool flip, double distanceFactor);

// Replaces the content of output by the line boxes of input: runs of neighbouring quadrilaterals on
// one line, in input order, become one box each. input and output may be the same array.
void MergeQuads(const MergeParams& params, const tq_array<tq_quad>& input, tq_array<tq_quad>& output);

}  // namespace Graphics
}  // namespace TQ
