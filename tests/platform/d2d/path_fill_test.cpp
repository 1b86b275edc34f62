// Path geometries filled through the targets (polygon, star under both fill rules, ellipse, cubic
// blob) against supersampled coverage computed here, at two scales and under a rotation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/platform/d2d/canvas.h"

namespace TQ::Platform::Test {
namespace {

struct Pt {
  double x, y;
};
using Outline = std::vector<Pt>;  // closed polygon

// 16 × 16 samples a pixel; each sample row finds its crossings with the outline's edges.
std::vector<double> Coverage(const Outline& outline, bool evenOdd, uint32_t width, uint32_t height) {
  std::vector<double> alpha(size_t{width} * height, 0);
  for (uint32_t row = 0; row < height * 16; ++row) {
    double y = (row + 0.5) / 16;
    std::vector<std::pair<double, int>> crossings;
    for (size_t i = 0; i < outline.size(); ++i) {
      Pt a = outline[i], b = outline[(i + 1) % outline.size()];
      if ((a.y <= y) == (b.y <= y)) continue;
      // From the nearer end: from a far one the crossing would be lost in rounding.
      const Pt& near = std::fabs(y - a.y) <= std::fabs(y - b.y) ? a : b;
      const Pt& other = &near == &a ? b : a;
      double x = near.x + (y - near.y) * (other.x - near.x) / (other.y - near.y);
      crossings.push_back({x, b.y > a.y ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end());
    for (uint32_t column = 0; column < width * 16; ++column) {
      double x = (column + 0.5) / 16;
      int winding = 0, count = 0;
      for (const auto& [cx, direction] : crossings) {
        if (cx > x) break;
        winding += direction;
        ++count;
      }
      if (evenOdd ? (count & 1) : winding != 0) alpha[size_t{row / 16} * width + column / 16] += 255.0 / 256;
    }
  }
  return alpha;
}

Pt Apply(const D2D1_MATRIX_3X2_F& m, Pt p) {
  return {p.x * m._11 + p.y * m._21 + m._31, p.x * m._12 + p.y * m._22 + m._32};
}

struct Shape {
  const char* name;
  std::vector<Pt> corners;                  // straight edges
  std::vector<D2D1_BEZIER_SEGMENT> curves;  // or cubic segments from corners[0]
  D2D1_ELLIPSE ellipse = {{0, 0}, 0, 0};    // or an ellipse
  bool evenOdd = false;
};

// The shape's outline in its own coordinates, curves flattened finely.
Outline OutlineOf(const Shape& shape) {
  Outline outline;
  if (shape.ellipse.radiusX > 0) {
    for (int i = 0; i < 2000; ++i) {
      double a = 2 * M_PI * i / 2000;
      outline.push_back({shape.ellipse.point.x + shape.ellipse.radiusX * std::cos(a),
                         shape.ellipse.point.y + shape.ellipse.radiusY * std::sin(a)});
    }
    return outline;
  }
  outline.push_back(shape.corners[0]);
  if (shape.curves.empty()) {
    outline.insert(outline.end(), shape.corners.begin() + 1, shape.corners.end());
    return outline;
  }
  Pt p0 = shape.corners[0];
  for (const auto& c : shape.curves) {
    Pt p1 = {c.point1.x, c.point1.y}, p2 = {c.point2.x, c.point2.y}, p3 = {c.point3.x, c.point3.y};
    for (int i = 1; i <= 200; ++i) {
      double t = i / 200.0, u = 1 - t;
      outline.push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                         u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
    p0 = p3;
  }
  return outline;
}

TComPtr<ID2D1Geometry> GeometryOf(ID2D1Factory* factory, const Shape& shape) {
  if (shape.ellipse.radiusX > 0) {
    TComPtr<ID2D1EllipseGeometry> ellipse;
    if (FAILED(factory->CreateEllipseGeometry(shape.ellipse, ellipse.ReleaseAndGetAddressOf())))
      return nullptr;
    return TComPtr<ID2D1Geometry>(ellipse.Get());
  }
  TComPtr<ID2D1PathGeometry> path;
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(factory->CreatePathGeometry(path.ReleaseAndGetAddressOf())) ||
      FAILED(path->Open(sink.ReleaseAndGetAddressOf()))) {
    return nullptr;
  }
  sink->SetFillMode(shape.evenOdd ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING);
  auto point = [](Pt p) { return D2D1_POINT_2F{static_cast<float>(p.x), static_cast<float>(p.y)}; };
  sink->BeginFigure(point(shape.corners[0]), D2D1_FIGURE_BEGIN_FILLED);
  for (size_t i = 1; i < shape.corners.size(); ++i) sink->AddLine(point(shape.corners[i]));
  if (!shape.curves.empty())
    sink->AddBeziers(shape.curves.data(), static_cast<uint32_t>(shape.curves.size()));
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  if (FAILED(sink->Close())) return nullptr;
  return TComPtr<ID2D1Geometry>(path.Get());
}

std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  shapes.push_back({"polygon", {{2, 3}, {38, 6}, {30, 20}, {41, 37}, {9, 30}}, {}});
  // A five-pointed star drawn in one stroke: its centre is inside with non-zero, outside with even-odd.
  std::vector<Pt> star;
  for (int i = 0; i < 5; ++i) {
    double a = -M_PI / 2 + i * 4 * M_PI / 5;
    star.push_back({21 + 19 * std::cos(a), 21 + 19 * std::sin(a)});
  }
  shapes.push_back({"star non-zero", star, {}});
  shapes.push_back({"star even-odd", star, {}, {{0, 0}, 0, 0}, true});
  Shape ellipse{"ellipse", {}, {}};
  ellipse.ellipse = {{21, 20}, 17.3f, 11.6f};
  shapes.push_back(ellipse);
  shapes.push_back(
      {"cubic blob",
       {{5, 20}},
       {{{5, 0}, {30, -2}, {36, 14}}, {{42, 30}, {20, 44}, {12, 36}}, {{6, 31}, {5, 27}, {5, 20}}}});
  // Far beyond the target, up to the end of the float range: the part inside is the strip between
  // the diagonal and a line beside it.
  for (float far : {1e5f, 1e6f, 3e7f, 1e12f, 3.4e38f})
    shapes.push_back({"far triangle", {{0, 0.3}, {far, far}, {0, 30}}, {}});
  return shapes;
}

TEST(DrawingFill, PathsMatchTheCoverageOracleAtScalesAndUnderRotation) {
  const D2D1_MATRIX_3X2_F worlds[] = {
      D2D1::IdentityMatrix(),
      D2D1::Matrix3x2F(3.7f, 0, 0, 3.7f, -60, -50),
      D2D1::Multiply(D2D1::RotationMatrix(30, {21, 21}), D2D1::TranslationMatrix(2, 1)),
  };
  for (const Shape& shape : Shapes()) {
    for (const D2D1_MATRIX_3X2_F& world : worlds) {
      SCOPED_TRACE(testing::Message()
                   << shape.name << " " << (shape.corners.size() > 1 ? shape.corners[1].x : 0) << " scale "
                   << world._11);
      Canvas canvas(48, 48);
      auto brush = canvas.Brush(0, 0, 0);
      TComPtr<ID2D1Geometry> geometry = GeometryOf(canvas.factory.Get(), shape);
      ASSERT_TRUE(geometry);
      canvas.target->BeginDraw();
      canvas.target->SetTransform(world);
      canvas.target->FillGeometry(geometry.Get(), brush.Get());
      ASSERT_EQ(S_OK, canvas.target->EndDraw());
      Outline outline = OutlineOf(shape);
      for (Pt& p : outline) p = Apply(world, p);
      EXPECT_GE(Psnr(canvas.Alpha(), Coverage(outline, shape.evenOdd, 48, 48)), 40.0);
    }
  }
}

}  // namespace
}  // namespace TQ::Platform::Test
