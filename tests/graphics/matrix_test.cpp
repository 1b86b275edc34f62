/*
 * Checks the matrix arithmetic, partly through tq_matrix's own methods and partly through
 * CMatrixImpl, whose calls take the matrix as an argument. Points are row vectors: x' = a·x + c·y
 * + e and y' = b·x + d·y + f, so an appended operation acts after those already in the matrix.
 * Most tests run a table of cases with expected values worked out by hand, while the rectangle
 * bounds are compared with a second computation made in the test. The last tests cover the angle
 * helpers, whose results at a half turn and for tiny vectors are special.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/matrix_impl.h"
#include "engine/graphics/regions/region_impl.h"
#include "tests/common/engine_error.h"

namespace TQ::Graphics {
namespace {

// Absolute tolerance; it suits the small values compared here and would mean nothing for the huge
// ones in the bounds test, which compares exactly.
constexpr double kEps = 1e-9;

// Compares in the order a to f. The list may hold at most six values, since got has no more; a
// shorter list checks just the leading coefficients.
void ExpectCoefs(const tq_matrix& m, std::initializer_list<double> want) {
  const double got[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  int i = 0;
  for (double w : want) {
    EXPECT_NEAR(got[i], w, kEps) << "coefficient " << i;
    ++i;
  }
}

using ::TQ::Testing::ErrorOf;

// The limit of 1e-5 is itself outside: a coefficient off by 0.9e-5 passes, one off by 1e-5 does
// not. Deviations are not added up, as the case with two coefficients off by 0.9e-5 is still an
// identity.
TEST(MatrixService, IdentityToleranceIsStrict) {
  const CMatrixImpl service;
  struct Case {
    tq_matrix m;
    bool identity;
  } cases[] = {
      {{1, 0, 0, 1, 0, 0}, true},     {{1, 0.9e-5, 0, 1, 0, 0}, true},
      {{1, 1e-5, 0, 1, 0, 0}, false}, {{1 - 0.9e-5, 0, 0, 1, 0, -0.9e-5}, true},
      {{1, 0, 0, 1, 0, 1e-5}, false}, {{1, 0, 0, 1 + 2e-5, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m.a << " " << c.m.b << " " << c.m.d << " " << c.m.f);
    EXPECT_EQ(service.IsIdentity(c.m), c.identity);
  }
}

TEST(MatrixService, InvertGivesTheInverseOrLeavesASingularMatrixAlone) {
  tq_matrix m(2, 0, 0, 4, 10, 20);
  EXPECT_TRUE(m.IsInvertible());
  ASSERT_TRUE(m.Invert());
  // The translation is undone after the scale: -10 / 2 = -5 and -20 / 4 = -5.
  ExpectCoefs(m, {0.5, 0, 0, 0.25, -5, -5});

  // A rotated, sheared matrix times its inverse is the identity.
  tq_matrix r(1.5, 0.5, -0.25, 2, 7, -3);
  r.Rotate(33, true);
  tq_matrix inverse;
  ASSERT_TRUE(r.GetInverse(inverse));
  // IsIdentity has a tolerance, which absorbs the rounding of the sine, the cosine and the
  // division.
  EXPECT_TRUE(r.Multiplied(inverse).IsIdentity());

  // The third matrix has a determinant of 1e-21, not zero, yet counts as singular; the fourth has
  // a NaN determinant, which must not slip through a comparison.
  for (tq_matrix singular : {tq_matrix(0, 0, 0, 1, 5, 5), tq_matrix(2, 0, 0, 0, 0, 0),
                             tq_matrix(1e-11, 0, 0, 1e-10, 3, 4), tq_matrix(NAN, 0, 0, 1, 0, 0)}) {
    SCOPED_TRACE(singular.a);
    const tq_matrix before = singular;
    EXPECT_FALSE(singular.IsInvertible());
    EXPECT_FALSE(singular.Invert());
    const double b[6] = {before.a, before.b, before.c, before.d, before.e, before.f};
    const double a[6] = {singular.a, singular.b, singular.c, singular.d, singular.e, singular.f};
    // Compares bytes because NaN is unequal to itself, so EXPECT_EQ on the coefficients would fail
    // for an untouched NaN.
    EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
  }
}

TEST(MatrixService, AppendFlagDecidesTheOrder) {
  const tq_point one(1, 1);
  struct Case {
    bool append;
    tq_point want;
  } cases[] = {{true, {22, 2}}, {false, {12, 2}}};
  // Appending moves and then scales: (1 + 10) · 2 = 22. Prepending puts the scale first: 1 · 2 +
  // 10 = 12. y is 2 both ways.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.append);
    tq_matrix m;
    m.Translate(10, 0, c.append);
    m.Scale(2, 2, c.append);
    tq_point p = one;
    m.TransformPoint(p);
    EXPECT_NEAR(p.x, c.want.x, kEps);
    EXPECT_NEAR(p.y, c.want.y, kEps);
  }
}

// The argument is the object being changed, so the product has to be complete before a coefficient
// is overwritten. For example e = 5·1 + 6·3 + 5 = 28, which needs the old a, c and e. Both orders
// give the same square.
TEST(MatrixService, MultiplyBySelfSquares) {
  tq_matrix m(1, 2, 3, 4, 5, 6);
  m.Multiply(m, true);
  // (1,2,3,4,5,6) × (1,2,3,4,5,6)
  ExpectCoefs(m, {7, 10, 15, 22, 28, 40});
  tq_matrix n(1, 2, 3, 4, 5, 6);
  n.Multiply(n, false);
  ExpectCoefs(n, {7, 10, 15, 22, 28, 40});
}

TEST(MatrixService, RotationTurnsXTowardsY) {
  tq_matrix m;
  m.Rotate(90, true);
  tq_point p(1, 0);
  m.TransformPoint(p);
  EXPECT_NEAR(p.x, 0, kEps);
  EXPECT_NEAR(p.y, 1, kEps);
}

TEST(MatrixService, RectBecomesTheBoundsOfItsMappedCorners) {
  tq_matrix m;
  m.Rotate(45, true);
  tq_rect r(0, 0, 1, 1);
  m.TransformRect(r);
  // The unit square's corners land on (0, 0), (√0.5, √0.5), (-√0.5, √0.5) and (0, √2), hence the
  // left side at -√0.5 and both sizes √2.
  EXPECT_NEAR(r.x, -std::sqrt(0.5), kEps);
  EXPECT_NEAR(r.y, 0, kEps);
  EXPECT_NEAR(r.width, std::sqrt(2.0), kEps);
  EXPECT_NEAR(r.height, std::sqrt(2.0), kEps);

  // A mirroring matrix still gives a non-negative size.
  tq_rect s(1, 2, 3, 4);
  tq_matrix::MakeScale(-1, -2).TransformRect(s);
  // x runs from 1 to 4 and becomes -4 to -1; y runs from 2 to 6 and becomes -12 to -4.
  EXPECT_EQ(s, tq_rect(-4, -12, 3, 8));
}

TEST(MatrixService, RectBoundsTakeMinimaAndMaximaAsTheLibraryDoes) {
  // The bounds are the library's fmin and fmax of the mapped corners, NaN corners giving way to
  // the others, over matrices that turn, mirror and slant and rects with infinite or NaN sides.
  const double nan = std::nan(""), inf = INFINITY;
  // The 1e308 matrix overflows to infinity for ordinary rectangles, and the difference of two
  // equal infinities is NaN, so an expected size can be NaN without a NaN in the input.
  const tq_matrix matrices[] = {{12, 0, 0, -12, 72, 700}, {0.8, 0.6, -0.6, 0.8, -3, 5}, {-2, 0, 1.5, 3, 0, 0},
                                {1, 0, 0, 1, nan, 0},     {0, 1e308, -1e308, 0, 1, 2},  {1, 0, 0, 1, 0, 0}};
  const tq_rect rects[] = {{0, -0.2, 0.6, 1}, {-5, 3, -2, -7}, {1, 2, inf, 4}, {nan, 1, 2, 3}, {0, 0, 0, 0}};
  for (const tq_matrix& m : matrices) {
    for (const tq_rect& r : rects) {
      tq_point corners[4] = {r.TopLeft(), r.TopRight(), r.BottomLeft(), r.BottomRight()};
      m.TransformPoints(corners, 4);
      double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
      for (const tq_point& p : corners) {
        // fmin and fmax return the other argument when one is NaN, so a NaN first corner is
        // replaced by the next usable one.
        left = std::fmin(left, p.x);
        right = std::fmax(right, p.x);
        top = std::fmin(top, p.y);
        bottom = std::fmax(bottom, p.y);
      }
      tq_rect bounds = r;
      m.TransformRect(bounds);
      SCOPED_TRACE(::testing::Message() << m.a << " " << m.e << " / " << r.x << " " << r.width);
      const double expected[] = {left, top, right - left, bottom - top};
      const double got[] = {bounds.x, bounds.y, bounds.width, bounds.height};
      for (int i = 0; i < 4; ++i) {
        if (std::isnan(expected[i])) {
          EXPECT_TRUE(std::isnan(got[i])) << i;
        } else {
          // Equality is exact: TransformRect has to round just as TransformPoints followed by a
          // subtraction does.
          EXPECT_EQ(got[i], expected[i]) << i;
        }
      }
    }
  }
}

TEST(MatrixService, PointsVectorsAndSinglePrecision) {
  const tq_matrix m(2, 0, 0, 3, 10, 20);
  tq_point pts[2] = {{1, 1}, {-1, 2}};
  m.TransformPoints(pts, 2);
  EXPECT_EQ(pts[0], tq_point(12, 23));
  EXPECT_EQ(pts[1], tq_point(8, 26));
  tq_point vec[1] = {{1, 1}};
  m.TransformVectors(vec, 1);
  // Vectors take the linear part alone; the translation (10, 20) that moved the points is left
  // out.
  EXPECT_EQ(vec[0], tq_point(2, 3));
  tq_point_f pf{0.5f, -1.0f};
  m.TransformPointF(pf);
  EXPECT_EQ(pf.x, 11.0f);
  EXPECT_EQ(pf.y, 17.0f);
}

// The two array calls differ on purpose in this test: a null array with a count of 0 is accepted
// for points but refused for vectors.
TEST(MatrixService, NullArraysAndListsAreRefused) {
  const CMatrixImpl service;
  const tq_matrix m;
  EXPECT_EQ(ErrorOf([&] { service.TransformPoints(m, nullptr, 0); }), 0);
  EXPECT_EQ(ErrorOf([&] { service.TransformPoints(m, nullptr, 3); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { service.TransformVectors(m, nullptr, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { service.TransformQuadList(m, nullptr); }), ErrorInvalidParam);
}

TEST(MatrixService, QuadListMapsEveryQuadrilateral) {
  auto list = MakeRef<CRegion>();
  tq_quad q1, q2;
  tq_rect(0, 0, 1, 1).ToQuadPoints(q1, false);
  tq_rect(5, 5, 2, 2).ToQuadPoints(q2, false);
  list->Add(q1);
  list->Add(q2);
  tq_matrix::MakeTranslate(10, 100).TransformQuadList(list.Get());
  ASSERT_EQ(list->GetCount(), 2u);
  tq_quad out;
  list->GetAt(1, out);
  EXPECT_EQ(out.p[0], tq_point(15, 105));
  // Corners are stored row by row, not round the perimeter: p[3] is the one opposite p[0], here
  // (7, 7) before the move, and p[2] lies below p[0].
  EXPECT_EQ(out.p[3], tq_point(17, 107));
  list->GetAt(0, out);
  EXPECT_EQ(out.p[2], tq_point(10, 101));
}

// Results run from 0 up to 360, so -90 reads as 270, except that a half turn gives -180. The scale
// by 3 must not affect the angle, and the zero matrix, which has no direction, gives 0.
TEST(MatrixService, RotationAngleOfAMatrix) {
  struct Case {
    double degrees;
    double want;
  } cases[] = {
      {0, 0}, {30, 30}, {90, 90}, {180, -180}, {-180, -180}, {270, 270}, {-90, 270}, {300, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    tq_matrix m;
    m.Scale(3, 3, true);
    m.Rotate(c.degrees, true);
    EXPECT_NEAR(MatrixRotationAngle(m), c.want, 1e-9);
  }
  EXPECT_EQ(MatrixRotationAngle(tq_matrix(0, 0, 0, 0, 0, 0)), 0);
}

// The last case points along 45 degrees, but its differences of 0.0005 are treated as zero and the
// angle is 0.
TEST(Angles, LineAngleIsSignedByTheYDirection) {
  struct Case {
    tq_point from, to;
    double want;
  } cases[] = {
      {{0, 0}, {1, 0}, 0},    {{0, 0}, {0, 2}, 90},   {{1, 1}, {0, 1}, 180},
      {{0, 0}, {0, -1}, -90}, {{0, 0}, {1, -1}, -45}, {{5, 5}, {5.0005, 5.0005}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y);
    EXPECT_NEAR(LineAngle(c.from, c.to), c.want, 1e-9);
  }
}

// A quarter turn back is 270, not -90. Opposite vectors give -180, and a zero vector gives 0.
TEST(Angles, VectorAngle360RunsFromTheFirstVectorToTheSecond) {
  struct Case {
    tq_point u, v;
    double want;
  } cases[] = {
      {{1, 0}, {0, 1}, 90},  {{1, 0}, {0, -1}, 270},  {{0, 1}, {1, 0}, 270}, {{0, 1}, {-1, 0}, 90},
      {{1, 1}, {-1, 1}, 90}, {{1, 0}, {-2, 0}, -180}, {{0, 0}, {1, 1}, 0},   {{2, 0}, {3, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u.x << "," << c.u.y << " -> " << c.v.x << "," << c.v.y);
    EXPECT_NEAR(VectorAngle360(c.u, c.v), c.want, 1e-9);
  }
}

}  // namespace
}  // namespace TQ::Graphics
