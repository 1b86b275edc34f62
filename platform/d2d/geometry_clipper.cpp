/*
 * Runs boolean operations and area measurements on polygon sets by rounding them to an integer
 * grid, handing them to the clipper module and scaling the result back. The public functions
 * convert their inputs with ToGrid and go through Execute, the one place that calls the module.
 * Results come back as polygons through FromGrid or as a plain area, and a failed Execute surfaces
 * as false or GeoRelation::Unknown.
 */
#include "platform/d2d/geometry_clipper.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/clipper_binding.h"

namespace TQ::Platform::D2D {

namespace {

// Grid steps per unit: 1.5 becomes 768, and rounding moves a coordinate by at most 1/1024 of a
// unit.
constexpr double kScale = 512;

// Clipper's own numbers for the operations and the fill rules.
enum ClipOperation : int { kIntersection = 0, kUnion = 1, kDifference = 2, kXor = 3 };
constexpr int kEvenOddFill = 0;
constexpr int kNonZeroFill = 1;

// Polygons on the integer grid, laid out as the module takes them; an operation's result also
// carries its area.
struct GridPolygons {
  // x and y alternate, polygons back to back; `counts` holds points per polygon, not numbers.
  std::vector<int64_t> xy;
  std::vector<uint32_t> counts;
  double area = 0;
  // Borrows the vectors' storage, so the view is good only while they live unchanged.
  TQClipperPolygons View() const { return {xy.data(), counts.data(), uint32_t(counts.size())}; }
  bool Empty() const { return counts.empty(); }
};

GridPolygons ToGrid(const PolygonSet& source) {
  PolygonSet s = source;
  // Cuts in place, hence the copy, and before rounding, so that the scaled coordinates stay
  // bounded.
  ClipPolygonsToBox(s, kGeometryLimit);
  GridPolygons grid;
  grid.counts.reserve(s.Count());
  grid.xy.reserve(2 * s.points.size());
  for (size_t i = 0; i < s.Count(); ++i) {
    grid.counts.push_back(s.ends[i] - s.Begin(i));
    for (uint32_t j = s.Begin(i); j < s.ends[i]; ++j) {
      grid.xy.push_back(int64_t(std::llround(s.points[j].x * kScale)));
      grid.xy.push_back(int64_t(std::llround(s.points[j].y * kScale)));
    }
  }
  return grid;
}

void FromGrid(const GridPolygons& grid, PolygonSet& out) {
  out.Clear();
  const int64_t* xy = grid.xy.data();
  for (uint32_t count : grid.counts) {
    if (count >= 3) {
      for (uint32_t j = 0; j < count; ++j)
        out.points.push_back({double(xy[2 * j]) / kScale, double(xy[2 * j + 1]) / kScale});
      out.Close();
    }
    // Dropped polygons are stepped over too, or the later ones would read the wrong points.
    xy += 2 * size_t(count);
  }
}

int Fill(bool evenOdd) { return evenOdd ? kEvenOddFill : kNonZeroFill; }

bool Execute(const GridPolygons& a, bool aEvenOdd, const GridPolygons* b, bool bEvenOdd, int operation,
             GridPolygons& result) {
  // RelatePolygons reuses one result for several operations, so the last one's data must go first.
  result.xy.clear();
  result.counts.clear();
  result.area = 0;
  if (a.Empty() && (!b || b->Empty())) return true;  // nothing in, nothing out
  if (a.xy.size() / 2 + (b ? b->xy.size() / 2 : 0) > kMaxClippedPoints) return false;
  const ClipperModule* module = GetClipperModule();
  if (!module) return false;
  const TQClipperPolygons subject = a.View();
  TQClipperPolygons clip{};
  if (b) clip = b->View();
  TQClipperResult made{};
  if (!module->execute(operation, &subject, Fill(aEvenOdd), b ? &clip : nullptr, Fill(b ? bEvenOdd : aEvenOdd),
                       &made))
    return false;
  // The copies can throw when memory runs out; the module's result is released on that path too.
  try {
    result.counts.assign(made.counts, made.counts + made.polygonCount);
    result.xy.assign(made.xy, made.xy + 2 * made.pointCount);
  } catch (...) {
    module->release(&made);
    throw;
  }
  result.area = made.area;
  module->release(&made);
  return true;
}

// The area of an operation's result, in units squared.
double Area(const GridPolygons& result) { return result.area / (kScale * kScale); }

int OperationOf(CombineKind kind) {
  switch (kind) {
    case CombineKind::Union:
      return kUnion;
    case CombineKind::Intersect:
      return kIntersection;
    case CombineKind::Xor:
      return kXor;
    case CombineKind::Exclude:
      break;
  }
  return kDifference;
}

}  // namespace

// `out` is written only after success, and may be one of the inputs, since both are already copied
// to the grid.
bool CombinePolygons(const PolygonSet& a, bool aEvenOdd, const PolygonSet& b, bool bEvenOdd, CombineKind kind,
                     PolygonSet& out) {
  GridPolygons pa = ToGrid(a), pb = ToGrid(b), result;
  if (!Execute(pa, aEvenOdd, &pb, bEvenOdd, OperationOf(kind), result)) return false;
  FromGrid(result, out);
  return true;
}

bool UnionPolygons(const PolygonSet& a, bool evenOdd, PolygonSet& out) {
  GridPolygons pa = ToGrid(a), result;
  if (!Execute(pa, evenOdd, nullptr, evenOdd, kUnion, result)) return false;
  FromGrid(result, out);
  return true;
}

// The union with nothing applies the fill rule: two coincident unit squares wound alike measure 1
// non-zero, 0 even-odd.
bool FillArea(const PolygonSet& a, bool evenOdd, double& area) {
  area = 0;
  GridPolygons pa = ToGrid(a), result;
  if (!Execute(pa, evenOdd, nullptr, evenOdd, kUnion, result)) return false;
  area = Area(result);
  return true;
}

GeoRelation RelatePolygons(const PolygonSet& a, bool aEvenOdd, const PolygonSet& b, bool bEvenOdd,
                           double tolerance) {
  GridPolygons pa = ToGrid(a), pb = ToGrid(b), result;
  if (!Execute(pa, aEvenOdd, nullptr, aEvenOdd, kUnion, result)) return GeoRelation::Unknown;
  double areaA = Area(result);
  if (!Execute(pb, bEvenOdd, nullptr, bEvenOdd, kUnion, result)) return GeoRelation::Unknown;
  double areaB = Area(result);
  // Areas up to this count as nothing: with tolerance 0.1 and a smaller area of 100 it is 0.01; at
  // 4,000,000 the relative part wins with 0.4.
  double none = std::max(tolerance * tolerance, 1e-7 * std::min(areaA, areaB));
  if (areaA <= none || areaB <= none) return GeoRelation::Disjoint;
  if (!Execute(pa, aEvenOdd, &pb, bEvenOdd, kIntersection, result)) return GeoRelation::Unknown;
  if (Area(result) <= none) return GeoRelation::Disjoint;
  if (!Execute(pa, aEvenOdd, &pb, bEvenOdd, kDifference, result)) return GeoRelation::Unknown;
  // Tested before Contains, so equal shapes give IsContained.
  if (Area(result) <= none) return GeoRelation::IsContained;
  if (!Execute(pb, bEvenOdd, &pa, aEvenOdd, kDifference, result)) return GeoRelation::Unknown;
  if (Area(result) <= none) return GeoRelation::Contains;
  return GeoRelation::Overlap;
}

}  // namespace TQ::Platform::D2D
