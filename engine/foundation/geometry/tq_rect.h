#pragma once
// The engine's rectangle: an origin and a size in doubles. Left is x, right x + width, top y and
// bottom y + height, whichever way the caller's y axis points. Width and height may be negative
// until the rectangle is normalised. Trivial like tq_point: `tq_rect r{}` is all zeros.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"

namespace TQ {

struct tq_quad;
struct tq_matrix;

struct tq_rect {
  double x;
  double y;
  double width;
  double height;

  // Below this magnitude a width or height counts as zero; containment tests allow this much
  // beyond the edges.
  static constexpr double kTolerance = 0.001;

  tq_rect() = default;
  constexpr tq_rect(double px, double py, double w, double h) : x(px), y(py), width(w), height(h) {}

  void Set(double px, double py, double w, double h);
  // The point-and-size form is the only one that normalises.
  void Set(const tq_point& origin, const tq_size& size);
  void Set(const tq_point& origin, double w, double h);
  void Set(double px, double py, const tq_size& size);
  // Size = second − first, then normalised.
  void SetCorners(const tq_point& first, const tq_point& second);
  // The bounding box of the points; all zeros without points.
  void SetBounds(const tq_point* points, uint32_t count);
  void SetBounds(const tq_quad& quad);
  void SetEmpty();
  void Normalize();

  bool operator==(const tq_rect& o) const;
  bool operator!=(const tq_rect& o) const { return !(*this == o); }
  // Every value differs by less than the tolerance; a tolerance of 0 or less compares exactly.
  bool NearlyEqual(const tq_rect& o, double tolerance) const;
  // Compares six values (a matrix's coefficients, for one): the first four always, the fifth when
  // bit 0 of flags is set, the sixth when bit 1 is set.
  static bool NearlyEqualValues(const double (&v1)[6], const double (&v2)[6], double tolerance,
                                uint32_t flags);

  bool IsEmpty() const;
  bool Contains(const tq_point& p) const { return Contains(p.x, p.y); }
  bool Contains(double px, double py) const;
  bool Contains(const tq_rect& o) const;
  // True when the two overlap or touch; no tolerance.
  bool Intersects(const tq_rect& o) const;
  // Becomes the overlap of the two, or all zeros when they do not intersect.
  void Intersect(const tq_rect& o);
  // The overlap as plain arithmetic: negative sizes when the two are apart.
  tq_rect GetOverlap(const tq_rect& o) const;
  void Union(const tq_rect& o);
  // As Union, but an empty rectangle simply takes the other's values.
  void UnionNonEmpty(const tq_rect& o);
  void Extend(const tq_point* points, uint32_t count);
  // True when the overlap covers more than the threshold of this width and of this height.
  bool OverlapExceeds(const tq_rect& o, double threshold) const;
  // Shrinks to the outer rectangle where larger, then shifts to lie inside it.
  void MoveInside(const tq_rect& outer);
  void ClampPoint(tq_point& p) const;
  // The distances from the point to the nearer vertical edge (x) and the nearer horizontal edge (y).
  tq_point EdgeDistances(const tq_point& p) const;

  void Inflate(double dx, double dy);
  void Deflate(double dx, double dy);
  void InflateMargins(double left, double bottom, double right, double top);
  void GetInsets(const tq_rect& inner, double& left, double& bottom, double& right, double& top) const;
  void Offset(double dx, double dy);
  void Scale(double factor) { Scale(factor, factor); }
  void Scale(double fx, double fy);

  double Left() const { return x; }
  double Top() const { return y; }
  double Right() const { return x + width; }
  double Bottom() const { return y + height; }
  // Moves the edge and keeps the opposite one.
  void SetLeft(double v);
  void SetTop(double v);
  void SetRight(double v) { width = v - x; }
  void SetBottom(double v) { height = v - y; }

  tq_point TopLeft() const { return {x, y}; }
  tq_point TopRight() const { return {x + width, y}; }
  tq_point BottomLeft() const { return {x, y + height}; }
  tq_point BottomRight() const { return {x + width, y + height}; }
  tq_point Center() const { return {x + width / 2, y + height / 2}; }
  tq_size Size() const { return {width, height}; }
  double Area() const { return width * height; }

  // Becomes the bounding box of its four transformed corners.
  void Transform(const tq_matrix& m);

  // (x, y), (x + w, y), (x, y + h), (x + w, y + h); swapRows puts the y + h row first.
  void ToQuadPoints(tq_quad& quad, bool swapRows) const;
  // With topFirst the order of ToQuadPoints; without it the y + h row comes first.
  void ToPoints(tq_point (&points)[4], bool topFirst) const;
};

}  // namespace TQ
