#pragma once
// Geometry on points, segments and quadrilaterals shared by regions, text selection and hit tests.
// Quadrilateral perimeters run p[0], p[1], p[3], p[2].

#include "engine/foundation/tq_array.h"
#include "engine/foundation/tq_quad.h"

namespace TQ {

struct tq_point;

namespace Graphics {

// True when the point lies inside the quadrilateral or on its perimeter: the cross products of each
// perimeter edge with the vector from its start to the point, those below 0.001 in magnitude counted
// as zero, are not all zero and share one sign. A NaN anywhere gives false.
bool PointInQuad(const tq_quad& quad, const tq_point& point);

// True when segment a1–a2 meets segment b1–b2, ends included. Segments whose direction determinant
// is below 1e-5 in magnitude count as parallel and never meet.
bool SegmentsIntersect(const tq_point& a1, const tq_point& a2, const tq_point& b1, const tq_point& b2);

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
