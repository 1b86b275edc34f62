/*
 * Does the arithmetic of rectangles held as an origin and a size: building, comparing, combining,
 * fitting and converting them to corners. Operations on several edges read them through Left, Top,
 * Right and Bottom, then store the result as origin and size again through Set. Sizes may be
 * negative after plain setters, scaling or deflating, and only the forms that call Normalize turn
 * them positive. Bounding boxes grow through Extend, while Intersect first asks Intersects,
 * because GetOverlap alone does not tell whether the two meet.
 */
#include "engine/foundation/geometry/tq_rect.h"

#include <cmath>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"

namespace TQ {

namespace {

// Inside the closed interval between the bounds, or within the tolerance of either bound.
bool Between(double v, double bound1, double bound2) {
  // Sorting the bounds lets containment work for a rectangle with a negative size, whose Left() is
  // greater than its Right().
  const double lo = std::fmin(bound1, bound2);
  const double hi = std::fmax(bound1, bound2);
  return v > lo - tq_rect::kTolerance && v < hi + tq_rect::kTolerance;
}

bool NearlyZero(double v) { return v > -tq_rect::kTolerance && v < tq_rect::kTolerance; }

bool Close(double v1, double v2, double tolerance) {
  // Exact comparison needs its own branch: with a tolerance of 0 the strict test would reject even
  // equal values.
  return tolerance <= 0 ? v1 == v2 : std::fabs(v1 - v2) < tolerance;
}

}  // namespace

void tq_rect::Set(double px, double py, double w, double h) {
  x = px;
  y = py;
  width = w;
  height = h;
}

void tq_rect::Set(const tq_point& origin, const tq_size& size) {
  Set(origin.x, origin.y, size.width, size.height);
  Normalize();
}

void tq_rect::Set(const tq_point& origin, double w, double h) { Set(origin.x, origin.y, w, h); }

void tq_rect::Set(double px, double py, const tq_size& size) { Set(px, py, size.width, size.height); }

void tq_rect::SetCorners(const tq_point& first, const tq_point& second) {
  Set(first.x, first.y, second.x - first.x, second.y - first.y);
  // Corners may come in any order: (5, 5) and (2, 1) first give (5, 5, -3, -4), which becomes (2,
  // 1, 3, 4).
  Normalize();
}

void tq_rect::SetBounds(const tq_point* points, uint32_t count) {
  SetEmpty();
  if (!points || count == 0) return;
  // The box starts at the first point rather than at the zeros set above; otherwise (0, 0) would
  // be part of every result.
  Set(points[0].x, points[0].y, 0, 0);
  Extend(points + 1, count - 1);
}

void tq_rect::SetBounds(const tq_quad& quad) { SetBounds(quad.p, 4); }

void tq_rect::SetEmpty() { Set(0, 0, 0, 0); }

void tq_rect::Normalize() {
  // The covered area stays the same: x 10 with width -4 becomes x 6 with width 4.
  if (width < 0) {
    x += width;
    width = -width;
  }
  if (height < 0) {
    y += height;
    height = -height;
  }
}

bool tq_rect::operator==(const tq_rect& o) const {
  return x == o.x && y == o.y && width == o.width && height == o.height;
}

bool tq_rect::NearlyEqual(const tq_rect& o, double tolerance) const {
  return Close(x, o.x, tolerance) && Close(y, o.y, tolerance) && Close(width, o.width, tolerance) &&
         Close(height, o.height, tolerance);
}

bool tq_rect::NearlyEqualValues(const double (&v1)[6], const double (&v2)[6], double tolerance,
                                uint32_t flags) {
  for (int i = 0; i < 4; ++i) {
    if (!Close(v1[i], v2[i], tolerance)) return false;
  }
  if ((flags & 1) && !Close(v1[4], v2[4], tolerance)) return false;
  if ((flags & 2) && !Close(v1[5], v2[5], tolerance)) return false;
  return true;
}

// One thin side is enough to be empty. A clearly negative size, such as -5, does not count as
// empty.
bool tq_rect::IsEmpty() const { return NearlyZero(width) || NearlyZero(height); }

bool tq_rect::Contains(double px, double py) const {
  return Between(px, Left(), Right()) && Between(py, Top(), Bottom());
}

bool tq_rect::Contains(const tq_rect& o) const {
  return Between(o.Left(), Left(), Right()) && Between(o.Right(), Left(), Right()) &&
         Between(o.Top(), Top(), Bottom()) && Between(o.Bottom(), Top(), Bottom());
}

bool tq_rect::Intersects(const tq_rect& o) const {
  // Expects normalised rectangles: with a negative size the edges are reversed, and a real overlap
  // can be missed.
  return Left() <= o.Right() && o.Left() <= Right() && Top() <= o.Bottom() && o.Top() <= Bottom();
}

void tq_rect::Intersect(const tq_rect& o) {
  if (Intersects(o)) {
    *this = GetOverlap(o);
  } else {
    SetEmpty();
  }
}

tq_rect tq_rect::GetOverlap(const tq_rect& o) const {
  const double left = std::fmax(Left(), o.Left());
  const double top = std::fmax(Top(), o.Top());
  // For spans 0 to 2 and 5 to 8, left is 5 and the width 2 - 5 = -3, so callers check Intersects
  // first when they need a real overlap.
  return {left, top, std::fmin(Right(), o.Right()) - left, std::fmin(Bottom(), o.Bottom()) - top};
}

void tq_rect::Union(const tq_rect& o) {
  const double left = std::fmin(Left(), o.Left());
  const double top = std::fmin(Top(), o.Top());
  const double right = std::fmax(Right(), o.Right());
  const double bottom = std::fmax(Bottom(), o.Bottom());
  Set(left, top, right - left, bottom - top);
}

void tq_rect::UnionNonEmpty(const tq_rect& o) {
  // The zeros of an empty rectangle would otherwise pull the union towards (0, 0). Only this
  // rectangle is tested; an empty o still takes part in Union.
  if (IsEmpty()) {
    *this = o;
  } else {
    Union(o);
  }
}

void tq_rect::Extend(const tq_point* points, uint32_t count) {
  if (!points) return;
  // Starts from the present edges, so the rectangle never shrinks here, and with a count of 0 a
  // normalised one keeps its extent.
  double left = Left(), top = Top(), right = Right(), bottom = Bottom();
  for (uint32_t i = 0; i < count; ++i) {
    left = std::fmin(left, points[i].x);
    right = std::fmax(right, points[i].x);
    top = std::fmin(top, points[i].y);
    bottom = std::fmax(bottom, points[i].y);
  }
  Set(left, top, right - left, bottom - top);
}

bool tq_rect::OverlapExceeds(const tq_rect& o, double threshold) const {
  // The zero checks protect the divisions below. With a size of 10 by 10, an overlap of 6 by 5 and
  // a threshold of 0.5, the answer is false, as 0.5 is not above 0.5.
  if (!Intersects(o) || width == 0 || height == 0) return false;
  const tq_rect overlap = GetOverlap(o);
  return overlap.width / width > threshold && overlap.height / height > threshold;
}

void tq_rect::MoveInside(const tq_rect& outer) {
  if (width > outer.width) {
    x = outer.x;
    width = outer.width;
  }
  if (height > outer.height) {
    y = outer.y;
    height = outer.height;
  }
  // The size already fits, so the second shift on an axis cannot undo the first. With outer 0 to
  // 10, x 8 and width 5, the right edge 13 is too far and x becomes 5.
  if (x < outer.Left()) x = outer.Left();
  if (Right() > outer.Right()) x = outer.Right() - width;
  if (y < outer.Top()) y = outer.Top();
  if (Bottom() > outer.Bottom()) y = outer.Bottom() - height;
}

void tq_rect::ClampPoint(tq_point& p) const {
  p.x = std::fmin(std::fmax(p.x, Left()), Right());
  p.y = std::fmin(std::fmax(p.y, Top()), Bottom());
}

tq_point tq_rect::EdgeDistances(const tq_point& p) const {
  return {std::fmin(std::fabs(p.x - Left()), std::fabs(Right() - p.x)),
          std::fmin(std::fabs(p.y - Top()), std::fabs(Bottom() - p.y))};
}

// The origin moves out by dx, so the width needs twice that to move the right edge too: x 10,
// width 4 and dx 1 give 9 to 15.
void tq_rect::Inflate(double dx, double dy) { Set(x - dx, y - dy, width + 2 * dx, height + 2 * dy); }

// Taking off more than half a side leaves a negative size, which is not normalised here.
void tq_rect::Deflate(double dx, double dy) { Set(x + dx, y + dy, width - 2 * dx, height - 2 * dy); }

void tq_rect::InflateMargins(double left, double bottom, double right, double top) {
  Set(x - left, y - top, width + left + right, height + top + bottom);
}

void tq_rect::GetInsets(const tq_rect& inner, double& left, double& bottom, double& right,
                        double& top) const {
  left = inner.x - x;
  right = Right() - inner.Right();
  top = Bottom() - inner.Bottom();
  bottom = inner.y - y;
}

void tq_rect::Offset(double dx, double dy) {
  x += dx;
  y += dy;
}

void tq_rect::Scale(double fx, double fy) { Set(x * fx, y * fy, width * fx, height * fy); }

void tq_rect::SetLeft(double v) {
  // The width must be worked out before x changes, since Right() depends on x. From x 2 and width
  // 8, SetLeft(5) gives width 5 and keeps the right edge at 10.
  width = Right() - v;
  x = v;
}

void tq_rect::SetTop(double v) {
  height = Bottom() - v;
  y = v;
}

void tq_rect::Transform(const tq_matrix& m) { m.TransformRect(*this); }

void tq_rect::ToQuadPoints(tq_quad& quad, bool swapRows) const {
  const tq_point top[2] = {TopLeft(), TopRight()};
  const tq_point bottom[2] = {BottomLeft(), BottomRight()};
  const tq_point* first = swapRows ? bottom : top;
  const tq_point* second = swapRows ? top : bottom;
  quad.p[0] = first[0];
  quad.p[1] = first[1];
  quad.p[2] = second[0];
  quad.p[3] = second[1];
}

void tq_rect::ToPoints(tq_point (&points)[4], bool topFirst) const {
  tq_quad quad;
  // The two flags have opposite senses, hence the negation.
  ToQuadPoints(quad, !topFirst);
  for (int i = 0; i < 4; ++i) points[i] = quad.p[i];
}

}  // namespace TQ
