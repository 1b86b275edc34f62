#pragma once
// The cloud shape drawn on a design square of side 9.7 centred on (5, 5); the cloud shapes map
// that square onto their own box.

#include <cstddef>

#include "engine/foundation/geometry/tq_point.h"

namespace TQ {

inline constexpr size_t kCloudOutlinePointCount = 67;
inline constexpr size_t kCloudArcPointCount = 44;

// The closed outline: a start point followed by 22 cubic Bézier segments of three points each
// (first control point, second control point, end point).
extern const tq_point CloudOutlinePoints[kCloudOutlinePointCount];

// The inner edges of the bumps: 11 separate open cubic Bézier arcs of four points each (start,
// first control point, second control point, end point).
extern const tq_point CloudArcPoints[kCloudArcPointCount];

}  // namespace TQ
