/*
 * Maps points to positions through a set of control points, using one of two kinds of model.
 * BuildKrigingSystem stores the inverted kriging matrix and the weights folded from it; when the
 * inversion fails it stores an affine fit instead, or marks the model for a nearest-point search.
 * InterpolatePoint reads those flags to pick its path. The model does not hold the control points,
 * so the same lists in the same order must be passed when building and when interpolating.
 * FitAffine and ApplyAffine also work without a model.
 */
#include "engine/pdf/document/measure/geo_interpolation.h"

#include <cmath>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/graphics/geometry/geometry.h"

namespace TQ {
namespace PDF {

namespace {

constexpr double kSingularPivot = 1e-12;

// Clearing the vectors keeps a half-inverted matrix from being taken for a result. When FitAffine
// finds no plane to fit, `nearest` is set and `affine` is not used.
void BuildFallback(KrigingModel& model, const std::vector<tq_point>& points,
                   const std::vector<tq_point>& positions) {
  model.fallback = true;
  model.matrix.clear();
  model.lonWeights.clear();
  model.latWeights.clear();
  model.nearest = !FitAffine(points, positions, model.affine);
}

}  // namespace

bool FitAffine(const std::vector<tq_point>& points, const std::vector<tq_point>& positions, AffineFit& fit) {
  const size_t n = points.size();
  if (positions.size() != n) ThrowEngineError(ErrorInvalidFormat);
  if (n < 3) return false;
  // About the means, so that positions of millions of metres keep their digits.
  tq_point meanPoint(0, 0), meanPosition(0, 0);
  for (size_t i = 0; i < n; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(positions[i].x) ||
        !std::isfinite(positions[i].y))
      ThrowEngineError(ErrorInvalidFormat);
    // Dividing before adding keeps the running mean within the range of the input, where a plain
    // sum of large values could overflow.
    meanPoint = tq_point(meanPoint.x + points[i].x / n, meanPoint.y + points[i].y / n);
    meanPosition = tq_point(meanPosition.x + positions[i].x / n, meanPosition.y + positions[i].y / n);
  }
  // The normal equations of u, v and 1.
  std::vector<double> normal(9, 0.0);
  double rightX[3] = {0, 0, 0}, rightY[3] = {0, 0, 0};
  for (size_t i = 0; i < n; ++i) {
    const double row[3] = {points[i].x - meanPoint.x, points[i].y - meanPoint.y, 1};
    const double x = positions[i].x - meanPosition.x, y = positions[i].y - meanPosition.y;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) normal[r * 3 + c] += row[r] * row[c];
      rightX[r] += row[r] * x;
      rightY[r] += row[r] * y;
    }
  }
  // Points on one line make this matrix singular: for (0,0), (1,0), (2,0) the centred v is 0
  // throughout, so its row and column are zero and the pivot test refuses them.
  if (!InvertMatrixGaussJordan(normal, 3)) return false;
  double x[3], y[3];
  for (int r = 0; r < 3; ++r) {
    x[r] = normal[r * 3] * rightX[0] + normal[r * 3 + 1] * rightX[1] + normal[r * 3 + 2] * rightX[2];
    y[r] = normal[r * 3] * rightY[0] + normal[r * 3 + 1] * rightY[1] + normal[r * 3 + 2] * rightY[2];
  }
  fit.x[1] = x[0];
  fit.x[2] = x[1];
  // Moves the constant from the means back to plain coordinates. For (0,0), (1,0), (0,1) going to
  // x = 10, 12, 10 the slopes are 2 and 0, the means 1/3 and 32/3, and the constant is 32/3 - 2/3
  // = 10.
  fit.x[0] = meanPosition.x + x[2] - x[0] * meanPoint.x - x[1] * meanPoint.y;
  fit.y[1] = y[0];
  fit.y[2] = y[1];
  fit.y[0] = meanPosition.y + y[2] - y[0] * meanPoint.x - y[1] * meanPoint.y;
  return true;
}

tq_point ApplyAffine(const AffineFit& fit, const tq_point& point) {
  return tq_point(fit.x[0] + fit.x[1] * point.x + fit.x[2] * point.y,
                  fit.y[0] + fit.y[1] * point.x + fit.y[2] * point.y);
}

void InitKrigingModel(KrigingModel& model) {
  model = KrigingModel{};
  model.variogramKind = 3;
  model.range = 1.0;
  model.nugget = 0.0;
  model.sill = 1.0;
}

// With nugget 0, sill 1 and range 1 this gives about 0.53 at h = 0.5 and 0.95 at h = 1. The range
// is a divisor and must not be 0.
double VariogramValue(const KrigingModel& model, double h) {
  // Zero even with a nugget: the jump at h = 0 is what lets kriging reproduce its control points.
  if (h == 0) return 0;
  return model.nugget + model.sill * (1 - std::exp(-3 * h * h / (model.range * model.range)));
}

// Each step moves the largest element outside the used rows and columns onto the diagonal and
// writes a column of the inverse over the matrix, so no second matrix is needed. The search for
// pivots is essential here, as the kriging matrix has a zero diagonal.
bool InvertMatrixGaussJordan(std::vector<double>& a, uint32_t n) {
  std::vector<uint32_t> pivotRow(n), pivotColumn(n);
  std::vector<bool> used(n, false);
  double largest = 0;
  for (double value : a) largest = std::fmax(largest, std::fabs(value));
  if (!(largest > 0) || !std::isfinite(largest)) return false;
  for (uint32_t step = 0; step < n; ++step) {
    double best = -1;
    uint32_t row = 0, column = 0;
    for (uint32_t i = 0; i < n; ++i) {
      if (used[i]) continue;
      for (uint32_t j = 0; j < n; ++j) {
        if (used[j]) continue;
        const double magnitude = std::fabs(a[i * n + j]);
        if (magnitude > best) {
          best = magnitude;
          row = i;
          column = j;
        }
      }
    }
    // The limit is relative to the largest input element, so the scale of the matrix does not
    // matter. `best` is still -1 when the free elements are NaN, and that is refused here too.
    if (!(best >= kSingularPivot * largest)) return false;
    used[column] = true;
    if (row != column) {
      for (uint32_t k = 0; k < n; ++k) std::swap(a[row * n + k], a[column * n + k]);
    }
    pivotRow[step] = row;
    pivotColumn[step] = column;
    const double inverse = 1 / a[column * n + column];
    // Set to 1 before the row is scaled, so that this place ends up as 1 / pivot, which is the
    // inverse's own element.
    a[column * n + column] = 1;
    for (uint32_t k = 0; k < n; ++k) a[column * n + k] *= inverse;
    for (uint32_t i = 0; i < n; ++i) {
      if (i == column) continue;
      const double factor = a[i * n + column];
      if (factor == 0) continue;
      a[i * n + column] = 0;
      for (uint32_t k = 0; k < n; ++k) a[i * n + k] -= a[column * n + k] * factor;
    }
  }
  // Undo the row swaps as column swaps, last first.
  for (uint32_t step = n; step-- > 0;) {
    if (pivotRow[step] == pivotColumn[step]) continue;
    for (uint32_t k = 0; k < n; ++k) std::swap(a[k * n + pivotRow[step]], a[k * n + pivotColumn[step]]);
  }
  for (double value : a) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

// Range, nugget and sill are read from the model, so they must be set before this call and left
// alone afterwards: the stored inverse holds for those values only.
void BuildKrigingSystem(KrigingModel& model, const std::vector<tq_point>& points,
                        const std::vector<tq_point>& positions) {
  const size_t count = points.size();
  if (count > kMaxControlPoints || positions.size() != count) ThrowEngineError(ErrorInvalidFormat);
  for (const tq_point& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) ThrowEngineError(ErrorInvalidFormat);
  }
  model.fallback = false;
  model.nearest = false;
  const uint32_t n = static_cast<uint32_t>(count);
  const uint32_t size = n + 1;
  model.matrix.assign(static_cast<size_t>(size) * size, 0.0);
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j)
      model.matrix[i * size + j] = VariogramValue(model, Graphics::PointDistance(points[i], points[j]));
    // The border of ones makes the weights of a point sum to 1. With one control point the matrix
    // is 0 1 / 1 0, and the result is that point's position wherever it is asked for.
    model.matrix[i * size + n] = 1;
    model.matrix[n * size + i] = 1;
  }
  model.matrix[n * size + n] = 0;
  if (n == 0 || !InvertMatrixGaussJordan(model.matrix, size)) {
    BuildFallback(model, points, positions);
    return;
  }
  model.lonWeights.assign(size, 0.0);
  model.latWeights.assign(size, 0.0);
  // Summing over the positions first makes a later interpolation one pass over n + 1 weights
  // instead of a full matrix product. Row n belongs to the multiplier, has no position and is left
  // out.
  for (uint32_t j = 0; j < size; ++j) {
    double lon = 0, lat = 0;
    for (uint32_t i = 0; i < n; ++i) {
      lon += model.matrix[i * size + j] * positions[i].x;
      lat += model.matrix[i * size + j] * positions[i].y;
    }
    model.lonWeights[j] = lon;
    model.latWeights[j] = lat;
  }
}

void KrigingWeights(const KrigingModel& model, std::vector<double>& weights,
                    const std::vector<tq_point>& points, const tq_point& point) {
  weights.clear();
  if (model.fallback) return;
  const size_t n = points.size();
  const size_t size = n + 1;
  // Catches a list of another length than the one the model was built with.
  if (model.matrix.size() != size * size) ThrowEngineError(ErrorInvalidUse);
  std::vector<double> b(size);
  for (size_t i = 0; i < n; ++i) b[i] = VariogramValue(model, Graphics::PointDistance(point, points[i]));
  b[n] = 1;
  weights.assign(size, 0.0);
  for (size_t i = 0; i < size; ++i) {
    double sum = 0;
    for (size_t j = 0; j < size; ++j) sum += model.matrix[i * size + j] * b[j];
    weights[i] = sum;
  }
}

tq_point InterpolatePoint(const KrigingModel& model, const std::vector<tq_point>& points,
                          const std::vector<tq_point>& positions, const tq_point& point) {
  const size_t n = points.size();
  if (n == 0) return tq_point(0, 0);
  if (model.fallback) {
    if (!model.nearest) return ApplyAffine(model.affine, point);
    size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < n; ++i) {
      const double d = Graphics::PointDistance(point, points[i]);
      // The strict comparison keeps the first of several equally near points.
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return positions[best];
  }
  if (model.lonWeights.size() != n + 1) ThrowEngineError(ErrorInvalidUse);
  // A control point maps to its own position, without the rounding of the sums.
  for (size_t j = 0; j < n; ++j) {
    if (points[j] == point) return positions[j];
  }
  // The last element of the right-hand side is 1, so the last weights enter unscaled.
  double lon = model.lonWeights[n];
  double lat = model.latWeights[n];
  // The variogram takes the squared distance: no root needed per control point.
  const double scale = -3 / (model.range * model.range);
  for (size_t j = 0; j < n; ++j) {
    const double dx = point.x - points[j].x, dy = point.y - points[j].y;
    // The same formula as VariogramValue, whose case h = 0 is covered by the early return above.
    // The two must be changed together.
    const double g = model.nugget + model.sill * (1 - std::exp(scale * (dx * dx + dy * dy)));
    lon += model.lonWeights[j] * g;
    lat += model.latWeights[j] * g;
  }
  return tq_point(lon, lat);
}

}  // namespace PDF
}  // namespace TQ
