#pragma once
// Points and sizes: the plain double-precision values every subsystem measures with.

namespace TQ {

// The value types are trivial so that engine arrays can hold and zero them as raw memory: a
// default-constructed value is uninitialised, `tq_point p{}` is zero.
struct tq_point {
  double x;
  double y;

  tq_point() = default;
  constexpr tq_point(double px, double py) : x(px), y(py) {}

  void Set(double px, double py) {
    x = px;
    y = py;
  }

  tq_point operator+(const tq_point& o) const { return {x + o.x, y + o.y}; }
  tq_point operator-(const tq_point& o) const { return {x - o.x, y - o.y}; }
  tq_point& operator+=(const tq_point& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  tq_point operator*(double factor) const { return {x * factor, y * factor}; }

  // Exact comparison of both coordinates.
  bool operator==(const tq_point& o) const { return x == o.x && y == o.y; }
  bool operator!=(const tq_point& o) const { return !(*this == o); }

  // Makes both coordinates non-negative (their magnitudes).
  void Abs();
  double Length() const;
  double Distance(const tq_point& o) const;

  // Maps the point by the matrix (a, b, c, d, e, f): (a·x + c·y + e, b·x + d·y + f).
  void Transform(double a, double b, double c, double d, double e, double f) {
    const double nx = a * x + c * y + e;
    y = b * x + d * y + f;
    x = nx;
  }
};

// A point in single precision, as some drawing back ends keep them.
struct tq_point_f {
  float x;
  float y;
};

struct tq_size {
  double width;
  double height;

  tq_size() = default;
  constexpr tq_size(double w, double h) : width(w), height(h) {}
};

// The rotation of a shape given by its origin p1 and the ends p2 and p3 of its two edges, in
// degrees: the direction of p1→p2, or that of p1→p3 less 90 when p2 sits on p1; 0 when all three
// points coincide.
double ShapeRotationAngle(const tq_point& p1, const tq_point& p2, const tq_point& p3);

}  // namespace TQ
