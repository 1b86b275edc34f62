#pragma once
// The geometry stand-in's own model of a path: figures of lines and cubics in double precision,
// flattened to polylines for stroking, combining and measuring. Quadratics and arcs become
// cubics when they are added, so every consumer sees only the two segment kinds.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TQ::Platform::D2D {

struct GeoPoint {
  double x = 0;
  double y = 0;
};

// Affine map: x' = m11·x + m21·y + dx, y' = m12·x + m22·y + dy.
struct GeoMatrix {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  GeoPoint Map(GeoPoint p) const { return {m11 * p.x + m21 * p.y + dx, m12 * p.x + m22 * p.y + dy}; }
  bool IsIdentity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
  bool IsFinite() const;
  // The largest factor by which the map stretches a length.
  double MaxScale() const;
  // this, then `next`.
  GeoMatrix Then(const GeoMatrix& next) const;
};

// Segment flags, as the sink's segment flags give them.
constexpr uint8_t kSegmentUnstroked = 1;
constexpr uint8_t kSegmentRoundJoin = 2;

struct PathFigure {
  // points[0] is the start; each line adds one point, each cubic three.
  std::vector<GeoPoint> points;
  // Per segment: 1 for a line, 3 for a cubic, in the low bits; segment flags shifted by 4.
  std::vector<uint8_t> segments;
  bool filled = true;
  bool closed = false;

  static uint8_t Kind(uint8_t segment) { return segment & 0x0F; }
  static uint8_t Flags(uint8_t segment) { return segment >> 4; }
};

struct PathData {
  std::vector<PathFigure> figures;
  bool evenOdd = true;

  bool IsEmpty() const;
  void Transform(const GeoMatrix& m);
  void Append(const PathData& other);
};

// Helpers that build figures.
void AddLine(PathFigure& f, GeoPoint p, uint8_t flags = 0);
void AddCubic(PathFigure& f, GeoPoint c1, GeoPoint c2, GeoPoint p, uint8_t flags = 0);
void AddQuadratic(PathFigure& f, GeoPoint c, GeoPoint p, uint8_t flags = 0);
// An elliptical arc from the figure's last point to `p`: radii, x-axis rotation in degrees,
// clockwise (in y-down device terms) or counter-clockwise, large or small. Radii too small to
// reach are scaled up; a zero radius gives a line.
void AddArc(PathFigure& f, GeoPoint p, double rx, double ry, double rotationDegrees, bool clockwise,
            bool large, uint8_t flags = 0);
// Whole closed figures.
void AddRectangleFigure(PathData& d, double left, double top, double right, double bottom);
void AddEllipseFigure(PathData& d, double cx, double cy, double rx, double ry);
void AddRoundedRectangleFigure(PathData& d, double left, double top, double right, double bottom, double rx,
                               double ry);

// One flattened figure. `corner[i]` marks a vertex where two segments meet (the stroke joins
// there); the other vertices lie inside a flattened curve. `stroked[i]` is the edge from point i
// to i + 1 (for a closed figure, the last edge returns to point 0). `roundJoin[i]` forces a
// round join at vertex i.
struct Polyline {
  std::vector<GeoPoint> points;
  std::vector<uint8_t> corner;
  std::vector<uint8_t> stroked;
  std::vector<uint8_t> roundJoin;
  bool closed = false;
  bool filled = true;
};

// Flattens every figure through `m` so that no chord strays more than `tolerance` from its curve,
// one polyline per figure with points in `out`, which it replaces (reusing the storage it holds).
void FlattenPath(const PathData& d, const GeoMatrix& m, double tolerance, std::vector<Polyline>& out);

// Closed polygons, stored end to end.
struct PolygonSet {
  std::vector<GeoPoint> points;
  std::vector<uint32_t> ends;  // one past each polygon's last point

  size_t Count() const { return ends.size(); }
  uint32_t Begin(size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
  void Close() {
    if (ends.empty() ? !points.empty() : ends.back() != points.size())
      ends.push_back(uint32_t(points.size()));
  }
  void Clear() {
    points.clear();
    ends.clear();
  }
};

// The fill area of flattened figures (open figures close implicitly; hollow ones are left out).
void PolylinesToPolygons(const std::vector<Polyline>& lines, PolygonSet& out);

struct GeoBounds {
  double left, top, right, bottom;  // left > right when empty
  bool IsEmpty() const { return left > right; }
};
GeoBounds EmptyBounds();
void ExtendBounds(GeoBounds& b, GeoPoint p);
// The tight bounds of the path through `m` (curve extremes, not control points).
GeoBounds PathBounds(const PathData& d, const GeoMatrix& m);
GeoBounds PolygonBounds(const PolygonSet& s);

// Keeps only what lies in the square ±limit: each polygon is clipped to it. Winding numbers of
// points inside the square are unchanged, so fills and stroke outlines look the same there.
void ClipPolygonsToBox(PolygonSet& s, double limit);
// The same against the box [left, right] × [top, bottom].
void ClipPolygonsToRect(PolygonSet& s, double left, double top, double right, double bottom);

// Whether `p` is inside the polygons under the fill rule, or within `tolerance` of an edge.
bool PolygonsContain(const PolygonSet& s, bool evenOdd, GeoPoint p, double tolerance);

}  // namespace TQ::Platform::D2D
