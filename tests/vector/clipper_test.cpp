// The polygon clipping wrapper and the region outlines built on it.

#include "engine/vector/common/clipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/vector/emfplus/gdiplus_region.h"

namespace TQ {
namespace {

using Clipper::CClipper;

// Adds no line back to the start, as the clipper closes the figure itself. The kind, 0 or 1, puts
// the square on one of the two sides of the operation.
void Square(CClipper& c, double x, double y, double side, uint32_t kind) {
  c.MoveTo({x, y}, kind);
  c.LineTo({x + side, y});
  c.LineTo({x + side, y + side});
  c.LineTo({x, y + side});
}

// Sums the cross products of neighbouring points, with the modulus joining the last point to the
// first. The absolute value makes the result independent of direction.
double Area(const tq_point* p, uint32_t n) {
  double a = 0;
  for (uint32_t i = 0; i < n; ++i) a += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
  return std::fabs(a) / 2;
}

TEST(Clipper, OperationsRoundingAndRefusals) {
  CClipper c(1000000, 0.01);
  Square(c, 0, 0, 10, 0);
  Square(c, 5, 5, 10, 1);
  // Operation 0 intersects: the squares overlap from 5 to 10 on both axes, which gives the area of
  // 25 below.
  ASSERT_TRUE(c.Execute(0, 0, 0));
  ASSERT_EQ(c.GetPathCount(), 1u);
  ASSERT_EQ(c.GetPointCount(0), 4u);
  tq_point p[4];
  c.GetPath(0, p);
  EXPECT_DOUBLE_EQ(Area(p, 4), 25);
  // An index past the last path gives 0 points instead of an error.
  EXPECT_EQ(c.GetPointCount(5), 0u);

  // Half units round away from zero on the grid.
  CClipper r(1000000, 0.01);
  // With 1000000 grid steps to the unit, these are 1.5 and -2.5 steps, which become 2 and -3.
  r.MoveTo({0.0000015, -0.0000025}, 0);
  r.LineTo({1, 0});
  r.LineTo({1, 1});
  ASSERT_TRUE(r.Execute(1, 0, 0));
  ASSERT_EQ(r.GetPathCount(), 1u);
  tq_point q[3];
  r.GetPath(0, q);
  bool found = false;
  for (const tq_point& v : q) found |= v.x == 0.000002 && v.y == -0.000003;
  EXPECT_TRUE(found);

  struct Case {
    const char* name;
    double x;
    int32_t type;
  } refused[] = {
      {"coordinate beyond the grid", 1e13, 0},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
      {"unknown operation", 1, 4},
  };
  for (const Case& k : refused) {
    SCOPED_TRACE(k.name);
    CClipper f(1000000, 0.01);
    Square(f, k.x, 0, 10, 0);
    Square(f, 0, 0, 10, 1);
    EXPECT_FALSE(f.Execute(k.type, 0, 0));
    // A refused run leaves no paths, so a caller that overlooks the result finds nothing to draw.
    EXPECT_EQ(f.GetPathCount(), 0u);
  }
  // A curve with a non-finite control point ends after its bounded subdivision.
  CClipper nan(1000000, 0.01);
  nan.MoveTo({0, 0}, 0);
  const double inf = std::numeric_limits<double>::infinity();
  const tq_point bad[3] = {{inf, 0}, {0, 1}, {1, 1}};
  nan.CurveTo(bad);
  EXPECT_FALSE(nan.Execute(1, 0, 0));
  // A straight curve adds its end point only.
  CClipper line(1000000, 0.01);
  line.MoveTo({0, 0}, 0);
  const tq_point straight[3] = {{1, 0}, {2, 0}, {3, 0}};
  line.CurveTo(straight);
  line.LineTo({3, 3});
  ASSERT_TRUE(line.Execute(1, 0, 0));
  EXPECT_EQ(line.GetPointCount(0), 3u);
}

TEST(GDIPlusRegion, CombinedOutlinesComeFromTheClipper) {
  auto a = MakeRef<PDF::CRectRegion>(tq_rect(0, 0, 10, 10), nullptr);
  auto b = MakeRef<PDF::CRectRegion>(tq_rect(5, 5, 10, 10), nullptr);
  auto far = MakeRef<PDF::CRectRegion>(tq_rect(50, 50, 10, 10), nullptr);
  auto empty = MakeRef<PDF::CEmptyRegion>();
  const tq_rect bounds(0, 0, 100, 100);
  // Both squares have area 100 and share 25, so union gives 175, xor 150 and exclude 75. Disjoint
  // operands of an intersection still yield one figure, with area 0, so the figure count alone
  // does not show that a result is empty.
  struct Case {
    const char* name;
    uint32_t mode;
    PDF::CGDIPlusRegion* left;
    PDF::CGDIPlusRegion* right;
    uint32_t polygons;
    double area;
  } cases[] = {
      {"intersect", 1, a.Get(), b.Get(), 1, 25},
      {"union", 2, a.Get(), b.Get(), 1, 175},
      {"union of disjoint squares", 2, a.Get(), far.Get(), 2, 200},
      {"xor", 3, a.Get(), b.Get(), 2, 150},
      {"exclude", 4, a.Get(), b.Get(), 1, 75},
      {"complement: R minus L", 5, far.Get(), b.Get(), 1, 100},
      {"intersect of disjoint squares: degenerate", 1, a.Get(), far.Get(), 1, 0},
      {"union with an empty side: no clipping", 2, empty.Get(), b.Get(), 1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PDF::CCombineRegion node(c.mode, c.left, c.right, nullptr);
    PDF::CPathDataT out;
    node.GetPath(out, bounds, nullptr);
    uint32_t figures = 0;
    double area = 0;
    // A close flag ends a figure, and start then moves to the point after it. Areas are added
    // without sign, which suits these cases because the two xor pieces lie side by side and
    // neither is a hole.
    for (uint32_t i = 0, start = 0; i < out.Count(); ++i) {
      if (out.Types()[i] & PDF::kPathPointClose) {
        ++figures;
        area += Area(out.Points() + start, i + 1 - start);
        start = i + 1;
      }
    }
    EXPECT_EQ(figures, c.polygons);
    EXPECT_NEAR(area, c.area, 1e-6);
  }
  // Exclude leaves one L of six points.
  PDF::CCombineRegion l(4, a.Get(), b.Get(), nullptr);
  PDF::CPathDataT out;
  l.GetPath(out, bounds, nullptr);
  EXPECT_EQ(out.Count(), 6u);
}

}  // namespace
}  // namespace TQ
