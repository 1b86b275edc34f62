#pragma once
// Inside the geometry stand-in: what its geometries and stroke styles hold, for the operations
// and the Cairo bridge. Foreign objects (not made by the stand-in) give null.

#include <vector>

#include "platform/d2d/d2d_geometry.h"
#include "platform/d2d/geometry_data.h"
#include "platform/d2d/stroker.h"

namespace TQ::Platform::D2D {

// The figures of a geometry in its own coordinates, with `evenOdd` from its fill mode. Null for a
// foreign geometry and for a path geometry whose sink is not closed yet.
const PathData* GeometryData(ID2D1Geometry* geometry);
// Whether every coordinate of the figures is a finite number.
bool GeometryIsFinite(ID2D1Geometry* geometry);
// Whether the geometry is one of the stand-in's path geometries.
bool IsStandInPathGeometry(ID2D1Geometry* geometry);
// The source (not referenced: the geometry holds it) and the transform of one of the stand-in's
// transformed geometries; false for any other geometry.
bool TransformedGeometryParts(ID2D1Geometry* geometry, ID2D1Geometry*& source, D2D1_MATRIX_3X2_F& transform);
// The sources and fill mode of one of the stand-in's geometry groups; null for any other geometry.
const std::vector<TComPtr<ID2D1Geometry>>* GeometryGroupSources(ID2D1Geometry* geometry,
                                                                D2D1_FILL_MODE& fillMode);

// The checked shape of a stroke style; null for a foreign one. A null style strokes as the
// default shape (flat caps, clipped miter joins at limit 10, solid).
const StrokeShape* StrokeShapeOf(ID2D1StrokeStyle* style);
const StrokeShape& DefaultStrokeShape();

inline GeoMatrix ToGeoMatrix(const D2D1_MATRIX_3X2_F& m) {
  return {m._11, m._12, m._21, m._22, m._31, m._32};
}

}  // namespace TQ::Platform::D2D
