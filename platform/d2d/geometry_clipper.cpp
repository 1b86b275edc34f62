#include "platform/d2d/geometry_clipper.h"

#include <algorithm>
#include <cmath>
#include <polyclipping/clipper.hpp>

namespace TQ::Platform::D2D {

namespace {

constexpr double kScale = 512;

ClipperLib::Paths ToPaths(const PolygonSet& source) {
  PolygonSet s = source;
  ClipPolygonsToBox(s, kGeometryLimit);
  ClipperLib::Paths paths;
  paths.reserve(s.Count());
  for (size_t i = 0; i < s.Count(); ++i) {
    ClipperLib::Path& path = paths.emplace_back();
    path.reserve(s.ends[i] - s.Begin(i));
    for (uint32_t j = s.Begin(i); j < s.ends[i]; ++j)
      path.emplace_back(ClipperLib::cInt(std::llround(s.points[j].x * kScale)),
                        ClipperLib::cInt(std::llround(s.points[j].y * kScale)));
  }
  return paths;
}

void FromPaths(const ClipperLib::Paths& paths, PolygonSet& out) {
  out.Clear();
  for (const ClipperLib::Path& path : paths) {
    if (path.size() < 3) continue;
    for (const ClipperLib::IntPoint& p : path)
      out.points.push_back({double(p.X) / kScale, double(p.Y) / kScale});
    out.Close();
  }
}

ClipperLib::PolyFillType Fill(bool evenOdd) {
  return evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
}

bool Execute(const ClipperLib::Paths& a, bool aEvenOdd, const ClipperLib::Paths* b, bool bEvenOdd,
             ClipperLib::ClipType type, ClipperLib::Paths& result) {
  result.clear();
  if (a.empty() && (!b || b->empty())) return true;  // nothing in, nothing out
  try {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ClipperLib::ptSubject, true);
    if (b) clipper.AddPaths(*b, ClipperLib::ptClip, true);
    return clipper.Execute(type, result, Fill(aEvenOdd), Fill(b ? bEvenOdd : aEvenOdd));
  } catch (...) {
    // The library reports out-of-range coordinates by throwing; clipped input never is.
    return false;
  }
}

double Area(const ClipperLib::Paths& paths) {
  double area = 0;
  for (const ClipperLib::Path& p : paths) area += ClipperLib::Area(p);
  return area / (kScale * kScale);
}

ClipperLib::ClipType TypeOf(CombineKind kind) {
  switch (kind) {
    case CombineKind::Union:
      return ClipperLib::ctUnion;
    case CombineKind::Intersect:
      return ClipperLib::ctIntersection;
    case CombineKind::Xor:
      return ClipperLib::ctXor;
    case CombineKind::Exclude:
      break;
  }
  return ClipperLib::ctDifference;
}

}  // namespace

bool CombinePolygons(const PolygonSet& a, bool aEvenOdd, const PolygonSet& b, bool bEvenOdd, CombineKind kind,
                     PolygonSet& out) {
  ClipperLib::Paths pa = ToPaths(a), pb = ToPaths(b), result;
  if (!Execute(pa, aEvenOdd, &pb, bEvenOdd, TypeOf(kind), result)) return false;
  FromPaths(result, out);
  return true;
}

bool UnionPolygons(const PolygonSet& a, bool evenOdd, PolygonSet& out) {
  ClipperLib::Paths pa = ToPaths(a), result;
  if (!Execute(pa, evenOdd, nullptr, evenOdd, ClipperLib::ctUnion, result)) return false;
  FromPaths(result, out);
  return true;
}

double FillArea(const PolygonSet& a, bool evenOdd) {
  ClipperLib::Paths pa = ToPaths(a), result;
  if (!Execute(pa, evenOdd, nullptr, evenOdd, ClipperLib::ctUnion, result)) return 0;
  return Area(result);
}

GeoRelation RelatePolygons(const PolygonSet& a, bool aEvenOdd, const PolygonSet& b, bool bEvenOdd,
                           double tolerance) {
  ClipperLib::Paths pa = ToPaths(a), pb = ToPaths(b), result;
  if (!Execute(pa, aEvenOdd, nullptr, aEvenOdd, ClipperLib::ctUnion, result)) return GeoRelation::Unknown;
  double areaA = Area(result);
  if (!Execute(pb, bEvenOdd, nullptr, bEvenOdd, ClipperLib::ctUnion, result)) return GeoRelation::Unknown;
  double areaB = Area(result);
  double none = std::max(tolerance * tolerance, 1e-7 * std::min(areaA, areaB));
  if (areaA <= none || areaB <= none) return GeoRelation::Disjoint;
  if (!Execute(pa, aEvenOdd, &pb, bEvenOdd, ClipperLib::ctIntersection, result)) return GeoRelation::Unknown;
  if (Area(result) <= none) return GeoRelation::Disjoint;
  if (!Execute(pa, aEvenOdd, &pb, bEvenOdd, ClipperLib::ctDifference, result)) return GeoRelation::Unknown;
  if (Area(result) <= none) return GeoRelation::IsContained;
  if (!Execute(pb, bEvenOdd, &pa, aEvenOdd, ClipperLib::ctDifference, result)) return GeoRelation::Unknown;
  if (Area(result) <= none) return GeoRelation::Contains;
  return GeoRelation::Overlap;
}

}  // namespace TQ::Platform::D2D
