#pragma once
// Interpolation between the control points of a geospatial measure. Three or more control points
// that do not lie on one line are fitted by least squares with an affine map, as GIS readers take
// the same points; ordinary kriging with a Gaussian variogram over the local points (the owner's
// rectangle is the unit square) reproduces every control point exactly and serves fewer points,
// or callers that ask for it. Control points that make the kriging system singular (coincident or
// nearly so) are fitted by the affine map instead, or by the nearest control point when fewer
// than three distinct points are left.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_point.h"

namespace TQ {
namespace PDF {

// x = x[0] + x[1] u + x[2] v, and the same for y.
struct AffineFit {
  double x[3] = {0, 0, 0};
  double y[3] = {0, 0, 0};
};

// The least-squares affine map from `points` to `positions`; false when fewer than three of the
// points are apart from one line. ErrorInvalidFormat for a point or position that is not finite.
bool FitAffine(const std::vector<tq_point>& points, const std::vector<tq_point>& positions, AffineFit& fit);
tq_point ApplyAffine(const AffineFit& fit, const tq_point& point);

// The kriging system of one set of control points.
struct KrigingModel {
  // The inverse of the (n+1) x (n+1) kriging matrix, row by row; empty when the fallback fit
  // is used.
  std::vector<double> matrix;
  int32_t variogramKind = 3;
  double range = 1.0;
  double nugget = 0.0;
  double sill = 1.0;
  // Folded with the control positions: longitude = sum of lonWeights[j] * b[j], the same for
  // latitude, where b is the right-hand side of a point.
  std::vector<double> lonWeights;
  std::vector<double> latWeights;
  // The fallback: an affine map, or the nearest control point when `nearest` is set.
  bool fallback = false;
  bool nearest = false;
  AffineFit affine;
};

// More control points than this are refused (ErrorInvalidFormat): the system grows as n² in
// memory and n³ in time, and n comes from the file.
constexpr uint32_t kMaxControlPoints = 1024;

void InitKrigingModel(KrigingModel& model);
double VariogramValue(const KrigingModel& model, double h);

// Builds the inverse of the kriging system over `points` (or the fallback fit) and folds it with
// the control positions (x = longitude, y = latitude). ErrorInvalidFormat for more than
// kMaxControlPoints points or a point that is not finite.
void BuildKrigingSystem(KrigingModel& model, const std::vector<tq_point>& points,
                        const std::vector<tq_point>& positions);
// The n + 1 weights of `point` (the last is the Lagrange multiplier); empty for the fallback.
void KrigingWeights(const KrigingModel& model, std::vector<double>& weights,
                    const std::vector<tq_point>& points, const tq_point& point);
// The geographic position of `point` by a built model.
tq_point InterpolatePoint(const KrigingModel& model, const std::vector<tq_point>& points,
                          const std::vector<tq_point>& positions, const tq_point& point);

// Inverts the n x n matrix in place by Gauss-Jordan elimination with full pivoting; false when
// a pivot falls below 1e-12 of the largest element (the matrix is then left undefined).
bool InvertMatrixGaussJordan(std::vector<double>& matrix, uint32_t n);

}  // namespace PDF
}  // namespace TQ
