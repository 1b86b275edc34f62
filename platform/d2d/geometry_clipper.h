#pragma once
// The geometry stand-in's area work: unions, the four combine modes, areas and relations of
// flattened shapes, on Clipper's integer grid (2⁹ steps per unit). Inputs are cut to ±2²⁰
// first, which keeps every scaled coordinate in Clipper's fast 64-bit range.

#include "platform/d2d/geometry_data.h"

namespace TQ::Platform::D2D {

// Values as the combine modes number them.
enum class CombineKind : uint8_t { Union = 0, Intersect = 1, Xor = 2, Exclude = 3 };
// Values as geometry relations number them.
enum class GeoRelation : uint8_t { Unknown = 0, Disjoint = 1, IsContained = 2, Contains = 3, Overlap = 4 };

constexpr double kGeometryLimit = double(1 << 20);
// The most points one operation hands the library, its inputs together. Its time grows much
// faster than the points where edges cross one another a lot (a flattened curve folded over
// itself: 16,384 points take a tenth of a second, 98,000 take minutes); more are refused.
constexpr size_t kMaxClippedPoints = size_t{1} << 14;

// The fill of `a` combined with the fill of `b`: simple, non-overlapping polygons, outer ones
// wound positively and holes negatively (fill either way). False when the library refuses, or
// the inputs pass kMaxClippedPoints.
bool CombinePolygons(const PolygonSet& a, bool aEvenOdd, const PolygonSet& b, bool bEvenOdd, CombineKind kind,
                     PolygonSet& out);
// The fill of `a` alone, made clean.
bool UnionPolygons(const PolygonSet& a, bool evenOdd, PolygonSet& out);
// The area covered by the fill; false when the library refuses.
bool FillArea(const PolygonSet& a, bool evenOdd, double& area);
// How the fill of `a` relates to the fill of `b`; differences below `tolerance`² count as none.
GeoRelation RelatePolygons(const PolygonSet& a, bool aEvenOdd, const PolygonSet& b, bool bEvenOdd,
                           double tolerance);

}  // namespace TQ::Platform::D2D
