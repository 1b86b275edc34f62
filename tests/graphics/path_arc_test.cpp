/*
 * Checks the points PathArcTo appends for a half circle, and what it does when a radius is zero or
 * NaN.
 */
#include "engine/graphics/geometry/path_arc.h"

#include <gtest/gtest.h>

#include <limits>

namespace TQ::Graphics {
namespace {

TEST(PathArcTo, AppendsTheArcPiecesToThePath) {
  tq_array<tq_point> path;
  path.Append({0, 0});
  EXPECT_TRUE(PathArcTo({0, 0}, {100, 0}, 50, 50, 0, false, true, path));
  // The start point and two pieces of three points each: 1 + 2 · 3 = 7. path[3] is where the
  // pieces join.
  ASSERT_EQ(path.Count(), 7u);
  EXPECT_NEAR(path[3].x, 50, 1e-9);
  EXPECT_NEAR(path[3].y, -50, 1e-9);
  EXPECT_NEAR(path[6].x, 100, 1e-9);
  EXPECT_NEAR(path[6].y, 0, 1e-9);
}

TEST(PathArcTo, DegenerateAndNonFiniteArcs) {
  tq_array<tq_point> path;
  EXPECT_TRUE(PathArcTo({0, 0}, {10, 0}, 0, 5, 0, false, false, path));
  ASSERT_EQ(path.Count(), 1u);
  EXPECT_EQ(path[0], tq_point(10, 0));
  EXPECT_TRUE(PathArcTo({0, 0}, {10, 0}, std::numeric_limits<double>::quiet_NaN(), 5, 0, false, false, path));
  // A NaN radius adds nothing yet still returns true.
  EXPECT_EQ(path.Count(), 1u);
}

}  // namespace
}  // namespace TQ::Graphics
