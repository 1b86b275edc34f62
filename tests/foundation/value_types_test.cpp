/*
 * Checks the point, rectangle, matrix and quad value types, mostly through tables whose expected
 * numbers can be worked out by hand. Many of the operations change the object in place, so a test
 * often runs a chain of calls on one variable and each expectation starts from the result before
 * it. Coordinates grow to the right and downwards, and a rectangle's bottom is y plus height.
 * Where angles are involved, results are compared within a tiny tolerance rather than exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/regions/region_impl.h"

namespace TQ {
namespace {

constexpr double kEps = 1e-9;

// Compares field by field within kEps, so rounding from a rotation passes and a failure names the
// field that is off.
void ExpectRect(const tq_rect& r, const tq_rect& want) {
  EXPECT_NEAR(r.x, want.x, kEps);
  EXPECT_NEAR(r.y, want.y, kEps);
  EXPECT_NEAR(r.width, want.width, kEps);
  EXPECT_NEAR(r.height, want.height, kEps);
}

TEST(Point, ArithmeticLengthAndTransform) {
  tq_point p(3, -4);
  EXPECT_EQ(p.Length(), 5);
  EXPECT_EQ(p.Distance({0, 0}), 5);
  EXPECT_EQ(p + tq_point(1, 1), tq_point(4, -3));
  EXPECT_EQ(p - tq_point(1, 1), tq_point(2, -5));
  EXPECT_EQ(p * 2, tq_point(6, -8));
  // Point comparison does not use the coarse tolerance of the rectangle tests: a difference of
  // 0.0000001 already makes two points unequal.
  EXPECT_TRUE(p != tq_point(3, -4.0000001));
  // Abs changes p itself, and the transform below starts from (3, 4).
  p.Abs();
  EXPECT_EQ(p, tq_point(3, 4));
  p.Transform(1, 2, 3, 4, 5, 6);  // (1·3 + 3·4 + 5, 2·3 + 4·4 + 6)
  EXPECT_EQ(p, tq_point(20, 28));
}

// One thin side is enough to make a rectangle empty, and thin is judged by magnitude: a height of
// -0.0009 counts as zero, while a width of -0.002 does not. Containment widens the box outwards by
// a tolerance of about 0.001, so 10.0009 is inside an edge at 10 and 10.0011 is not.
TEST(Rect, EmptinessAndContainmentUseTheTolerance) {
  struct Case {
    tq_rect r;
    bool empty;
  } empties[] = {
      {{0, 0, 0.0005, 5}, true},  {{0, 0, 0.002, 5}, false}, {{0, 0, 5, -0.0009}, true},
      {{0, 0, -0.002, 5}, false}, {{0, 0, 0, 0}, true},
  };
  for (const Case& c : empties) {
    SCOPED_TRACE(testing::Message() << c.r.width << "x" << c.r.height);
    EXPECT_EQ(c.r.IsEmpty(), c.empty);
  }

  const tq_rect box(0, 0, 10, 10);
  struct PointCase {
    tq_point p;
    bool inside;
  } points[] = {
      {{10.0009, 5}, true}, {{10.0011, 5}, false}, {{-0.0009, 0}, true}, {{-0.0011, 0}, false},
      {{5, 10}, true},      {{5, 10.0011}, false}, {{0, 0}, true},
  };
  for (const PointCase& c : points) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(box.Contains(c.p), c.inside);
  }
  EXPECT_TRUE(box.Contains(tq_rect(0, 0, 10.0009, 10)));
  EXPECT_FALSE(box.Contains(tq_rect(0, 0, 10.0011, 10)));
  EXPECT_FALSE(box.Contains(tq_rect(-1, 2, 3, 3)));
}

TEST(Rect, IntersectOverlapAndUnion) {
  const tq_rect a(0, 0, 10, 10);
  // Touching edges count as intersecting, with a width of 0. The two results differ only when the
  // rectangles are apart: Intersect resets to all zeros, while GetOverlap keeps the raw
  // difference. For the row at x 12 the larger left edge is 12 and the smaller right edge 10,
  // hence the width of -2.
  struct Case {
    const char* name;
    tq_rect b;
    bool intersects;
    tq_rect intersect;
    tq_rect overlap;
  } cases[] = {
      {"overlapping", {5, 5, 10, 10}, true, {5, 5, 5, 5}, {5, 5, 5, 5}},
      {"shared edge", {10, 2, 5, 3}, true, {10, 2, 0, 3}, {10, 2, 0, 3}},
      {"apart", {12, 0, 3, 10}, false, {0, 0, 0, 0}, {12, 0, -2, 10}},
      {"inside", {2, 3, 1, 1}, true, {2, 3, 1, 1}, {2, 3, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(a.Intersects(c.b), c.intersects);
    tq_rect r = a;
    r.Intersect(c.b);
    EXPECT_EQ(r, c.intersect);
    EXPECT_EQ(a.GetOverlap(c.b), c.overlap);
  }

  // Union treats the empty rectangle as the point (100, 100): the left edge is 1 and the right
  // edge 100, so the width is 99, and the height is 100 - 2 = 98. UnionNonEmpty leaves the empty
  // operand out.
  const tq_rect empty(100, 100, 0, 0);
  tq_rect plain = empty;
  plain.Union(tq_rect(1, 2, 3, 4));
  EXPECT_EQ(plain, tq_rect(1, 2, 99, 98));  // keeps the empty one's origin
  tq_rect aware = empty;
  aware.UnionNonEmpty(tq_rect(1, 2, 3, 4));
  EXPECT_EQ(aware, tq_rect(1, 2, 3, 4));
  tq_rect both(0, 0, 1, 1);
  both.UnionNonEmpty(tq_rect(2, 3, 1, 1));
  EXPECT_EQ(both, tq_rect(0, 0, 3, 4));
}

TEST(Rect, SettersNormaliseWhereTheyShould) {
  tq_rect r;
  r.SetCorners({10, 10}, {0, 0});
  EXPECT_EQ(r, tq_rect(0, 0, 10, 10));
  // Given as a tq_size, negative extents move the origin: 5 - 2 = 3 and 5 - 3 = 2, with positive
  // sides. The overload taking two numbers does no such thing, so callers can end up with negative
  // sides there.
  r.Set(tq_point(5, 5), tq_size(-2, -3));
  EXPECT_EQ(r, tq_rect(3, 2, 2, 3));
  r.Set(tq_point(5, 5), -2, -3);  // stored as given
  EXPECT_EQ(r, tq_rect(5, 5, -2, -3));

  const tq_point pts[] = {{3, 1}, {-1, 4}, {2, -2}};
  // The x values run from -1 to 3 and the y values from -2 to 4, which gives a size of 4 by 6. A
  // null array or a count of 0 resets the rectangle instead of leaving it as it was.
  r.SetBounds(pts, 3);
  EXPECT_EQ(r, tq_rect(-1, -2, 4, 6));
  r.SetBounds(nullptr, 5);
  EXPECT_EQ(r, tq_rect(0, 0, 0, 0));
  // Set to something other than zero first, so that the reset by the empty point list can be seen.
  r.Set(1, 1, 1, 1);
  r.SetBounds(pts, 0);
  EXPECT_EQ(r, tq_rect(0, 0, 0, 0));

  tq_quad q;
  tq_rect(1, 2, 3, 4).ToQuadPoints(q, false);
  EXPECT_EQ(q.GetBounds(), tq_rect(1, 2, 3, 4));

  r.Set(0, 0, 2, 2);
  const tq_point more[] = {{5, -1}};
  // Extend keeps the area already covered: x grows to 0..5 and y to -1..2.
  r.Extend(more, 1);
  EXPECT_EQ(r, tq_rect(0, -1, 5, 3));

  // Each setter moves one edge and holds the opposite one. The right edge stays at 12 when the
  // left moves to 4, so the width becomes 8; the bottom stays at 13 when the top moves to 1, so
  // the height becomes 12.
  r.Set(2, 3, 10, 10);
  r.SetLeft(4);
  r.SetTop(1);
  EXPECT_EQ(r, tq_rect(4, 1, 8, 12));
  r.SetRight(5);
  r.SetBottom(2);
  EXPECT_EQ(r, tq_rect(4, 1, 1, 1));
}

TEST(Rect, NearlyEqualAndTheSixValueForm) {
  const tq_rect a(1, 2, 3, 4);
  EXPECT_TRUE(a.NearlyEqual(tq_rect(1.0004, 2, 3, 4), 0.001));
  EXPECT_FALSE(a.NearlyEqual(tq_rect(1.002, 2, 3, 4), 0.001));
  // A tolerance of 0 demands equality, and a negative one still accepts identical rectangles.
  EXPECT_FALSE(a.NearlyEqual(tq_rect(1.0000001, 2, 3, 4), 0));
  EXPECT_TRUE(a.NearlyEqual(a, -1));

  // The last argument decides which of the two final values take part. With 0 their differences of
  // 1 and 2 are ignored, with 1 the fifth value counts but not the sixth, and with 3 the sixth
  // counts as well.
  const double m1[6] = {1, 0, 0, 1, 10, 20};
  const double m2[6] = {1, 0, 0, 1, 11, 22};
  const double m3[6] = {1, 0, 0, 1, 10, 22};
  EXPECT_TRUE(tq_rect::NearlyEqualValues(m1, m2, 0.1, 0));
  EXPECT_FALSE(tq_rect::NearlyEqualValues(m1, m2, 0.1, 1));
  EXPECT_TRUE(tq_rect::NearlyEqualValues(m1, m3, 0.1, 1));
  EXPECT_FALSE(tq_rect::NearlyEqualValues(m1, m3, 0.1, 3));
}

TEST(Rect, PlacementHelpers) {
  const tq_rect outer(0, 0, 100, 50);
  // A rectangle that fits keeps its size and is shifted just far enough: 100 - 20 = 80 and 50 - 20
  // = 30 in the second row. One that is too large in both directions takes over the outer
  // rectangle exactly.
  struct Case {
    const char* name;
    tq_rect r;
    tq_rect want;
  } moves[] = {
      {"inside stays", {10, 10, 20, 20}, {10, 10, 20, 20}},
      {"past the right and bottom", {90, 45, 20, 20}, {80, 30, 20, 20}},
      {"before the left and top", {-5, -5, 20, 20}, {0, 0, 20, 20}},
      {"too large", {-10, 10, 200, 60}, {0, 0, 100, 50}},
  };
  for (const Case& c : moves) {
    SCOPED_TRACE(c.name);
    tq_rect r = c.r;
    r.MoveInside(outer);
    EXPECT_EQ(r, c.want);
  }

  tq_point p(-3, 70);
  outer.ClampPoint(p);
  EXPECT_EQ(p, tq_point(0, 50));
  // Distances go to the nearest edge on each axis and carry no sign, so a point 4 to the left of
  // the rectangle reports 4.
  EXPECT_EQ(outer.EdgeDistances({10, 45}), tq_point(10, 5));
  EXPECT_EQ(outer.EdgeDistances({-4, 60}), tq_point(4, 10));

  // The first pair shares 60 by 50, which is 0.6 of the 5000 area, and the second 40 by 50, which
  // is 0.4. Without any overlap the answer is false even for a threshold of -1, and a rectangle
  // with no area of its own also gives false.
  EXPECT_TRUE(outer.OverlapExceeds(tq_rect(40, 0, 100, 50), 0.5));
  EXPECT_FALSE(outer.OverlapExceeds(tq_rect(60, 0, 100, 50), 0.5));
  EXPECT_FALSE(outer.OverlapExceeds(tq_rect(200, 0, 10, 10), -1));
  EXPECT_FALSE(tq_rect(0, 0, 0, 10).OverlapExceeds(tq_rect(0, 0, 10, 10), 0.5));
}

TEST(Rect, InflateMarginsInsetsAndScale) {
  tq_rect r(10, 10, 20, 20);
  // Inflate adds the amount on both sides, so the width grows by 2 * 2 and the height by 2 * 3.
  // Deflate with the same amounts undoes it.
  r.Inflate(2, 3);
  EXPECT_EQ(r, tq_rect(8, 7, 24, 26));
  r.Deflate(2, 3);
  EXPECT_EQ(r, tq_rect(10, 10, 20, 20));
  r.InflateMargins(1, 2, 3, 4);  // left, bottom, right, top
  EXPECT_EQ(r, tq_rect(9, 6, 24, 26));

  double left, bottom, right, top;
  // Insets are the gaps between the outer and the inner edges: the inner right edge is 10 + 50 =
  // 60, which leaves 40, and its bottom is 20 + 60 = 80, which leaves 20.
  tq_rect(0, 0, 100, 100).GetInsets(tq_rect(10, 20, 50, 60), left, bottom, right, top);
  EXPECT_EQ(left, 10);
  EXPECT_EQ(right, 40);
  EXPECT_EQ(top, 20);
  EXPECT_EQ(bottom, 20);

  r.Set(1, 2, 3, 4);
  // Scaling applies to the origin as well as the size, so the rectangle also moves away from (0,
  // 0).
  r.Scale(2, 3);
  EXPECT_EQ(r, tq_rect(2, 6, 6, 12));
  r.Offset(-2, 1);
  EXPECT_EQ(r, tq_rect(0, 7, 6, 12));
  EXPECT_EQ(r.Center(), tq_point(3, 13));
  EXPECT_EQ(r.Area(), 72);
  EXPECT_EQ(r.BottomRight(), tq_point(6, 19));
}

TEST(Rect, CornerOrders) {
  const tq_rect r(1, 2, 3, 4);
  const tq_point top0(1, 2), top1(4, 2), bottom0(1, 6), bottom1(4, 6);
  // The flag has opposite meanings in the two functions: ToQuadPoints puts the top row first when
  // it is false, ToPoints when it is true. Within a row the left corner comes first.
  struct Case {
    bool flag;
    tq_point quad[4];
    tq_point points[4];
  } cases[] = {
      {false, {top0, top1, bottom0, bottom1}, {bottom0, bottom1, top0, top1}},
      {true, {bottom0, bottom1, top0, top1}, {top0, top1, bottom0, bottom1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    tq_quad q;
    r.ToQuadPoints(q, c.flag);
    tq_point pts[4];
    r.ToPoints(pts, c.flag);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(q.p[i], c.quad[i]) << i;
      EXPECT_EQ(pts[i], c.points[i]) << i;
    }
  }

  auto list = MakeRef<Graphics::CRegion>();
  tq_quad old;
  tq_rect(50, 50, 1, 1).ToQuadPoints(old, false);
  list->Add(old);
  // Two old entries make sure that the list is emptied first; appending, or replacing a single
  // entry, would leave a count other than 1.
  list->Add(old);
  ISmartPtr<Graphics::IRegion> same = RectToQuadList(r, list.Get());
  EXPECT_EQ(same.Get(), list.Get());
  ASSERT_EQ(list->GetCount(), 1u);
  tq_quad q;
  list->GetAt(0, q);
  EXPECT_EQ(q.p[0], top0);
  EXPECT_EQ(q.p[1], top1);
  EXPECT_EQ(q.p[2], bottom0);
  EXPECT_EQ(q.p[3], bottom1);

  // Without a list the factory makes a new region that holds just the rectangle.
  ISmartPtr<Graphics::IRegion> fresh = RectToQuadList(r, nullptr);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->GetType(), 7);
  ASSERT_EQ(fresh->GetCount(), 1u);
  fresh->GetAt(0, q);
  EXPECT_EQ(q.p[0], top0);
  EXPECT_EQ(q.p[3], bottom1);
}

TEST(Matrix, AppendFlagAndBuilders) {
  // Appending applies the scale after the translation, (1 + 5) * 2 = 12. Prepending applies it to
  // the input first, 1 * 2 + 5 = 7.
  struct Case {
    bool appendScale;
    double wantX;
  } cases[] = {{true, 12}, {false, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appendScale);
    tq_matrix m;
    m.Translate(5, 0, true);
    m.Scale(2, 2, c.appendScale);
    tq_point p(1, 0);
    m.TransformPoint(p);
    EXPECT_NEAR(p.x, c.wantX, kEps);
    EXPECT_NEAR(p.y, 0, kEps);
  }

  // Rotating and scaling about a centre keep the centre in place.
  const tq_point centre(10, 20);
  tq_matrix rot;
  rot.RotateAround(90, centre, true);
  tq_point p = centre;
  rot.TransformPoint(p);
  EXPECT_NEAR(p.x, 10, kEps);
  EXPECT_NEAR(p.y, 20, kEps);
  // A point one unit to the right of the centre ends up one unit below it, so a positive angle
  // turns the x axis towards y.
  p = tq_point(11, 20);
  rot.TransformPoint(p);
  EXPECT_NEAR(p.x, 10, kEps);
  EXPECT_NEAR(p.y, 21, kEps);

  // Only the offset from the centre is scaled: (1, 1) becomes (2, 3), which gives (12, 23).
  const tq_matrix sc = tq_matrix::MakeScaleAround(2, 3, centre);
  p = tq_point(11, 21);
  sc.TransformPoint(p);
  EXPECT_NEAR(p.x, 12, kEps);
  EXPECT_NEAR(p.y, 23, kEps);

  // The centre operation combines like the others: prepended, it acts on the input first.
  tq_matrix m = tq_matrix::MakeTranslate(100, 0);
  // The scale takes 11 to 12 and the translation then adds 100. Appended, it would act on 111 and
  // give 212.
  m.ScaleAround(2, 2, centre, false);
  p = tq_point(11, 20);
  m.TransformPoint(p);
  EXPECT_NEAR(p.x, 112, kEps);

  // The matrix on the left acts first: 1 * 2 + 1 = 3. The other order would give 4.
  const tq_matrix prod = tq_matrix::MakeScale(2, 2).Multiplied(tq_matrix::MakeTranslate(1, 1));
  p = tq_point(1, 1);
  prod.TransformPoint(p);
  EXPECT_EQ(p, tq_point(3, 3));

  const double v[6] = {1, 2, 3, 4, 5, 6};
  tq_matrix fromArray(v);
  double back[6];
  fromArray.GetValues(back);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], v[i]);
  fromArray.SetIdentity();
  EXPECT_TRUE(fromArray.IsIdentity());
  EXPECT_EQ(fromArray.GetService(), tq_matrix().GetService());
  // The service is the one the application's factory holds.
  EXPECT_EQ(fromArray.GetService(), CApp::Instance()->GetFactory()->GetMatrixService());
}

TEST(Matrix, ScalesAndOrientationTests) {
  // IsRotated follows the direction of the x axis, so an x flip counts and a y flip does not.
  // IsRightAngleRotation is much stricter and looks at both axes: a tilt of 0.00001, about 0.0006
  // degrees, still passes, while 0.0005, about 0.03 degrees, fails although IsRotated remains
  // false.
  struct Case {
    const char* name;
    tq_matrix m;
    bool rotated, rightAngle, upsideDown;
  } cases[] = {
      {"identity", {1, 0, 0, 1, 0, 0}, false, true, false},
      {"scaled", {2, 0, 0, 3, 9, 9}, false, true, false},
      {"tiny tilt", {1, 0.00001, 0, 1, 0, 0}, false, true, false},
      {"small tilt", {1, 0.0005, 0, 1, 0, 0}, false, false, false},
      {"y flip", {1, 0, 0, -1, 0, 0}, false, true, true},
      // A skew keeps the x axis but tilts the y axis: rectangles become parallelograms.
      {"skew", {30, 0, 10, 30, 0, 0}, false, false, false},
      {"tiny skew", {1, 0, 0.00001, 1, 0, 0}, false, true, false},
      {"x flip", {-1, 0, 0, 1, 0, 0}, true, true, false},
      {"30 degrees", {}, true, false, false},
      {"90 degrees", {}, true, true, false},
      {"180 degrees", {}, true, true, true},
      {"270 degrees", {}, true, true, false},
      {"-0.0001 degrees", {}, false, true, false},
      // A tilt counts the same on either side of a right angle.
      {"0.0005 degrees", {}, false, true, false},
      {"-0.0005 degrees", {}, false, true, false},
      {"90.0005 degrees", {}, true, true, false},
      {"89.9995 degrees", {}, true, true, false},
      {"0.002 degrees", {}, false, false, false},
      {"-0.002 degrees", {}, false, false, false},
  };
  // Runs parallel to the cases by index, so a row added there needs its angle here at the same
  // place. Zero means that the row's own matrix is used; the rows with empty braces start from the
  // default matrix and are scaled and rotated in the loop.
  const double rotations[] = {0,   0,   0,       0,      0,       0,       0,       0,     30,    90,
                              180, 270, -0.0001, 0.0005, -0.0005, 90.0005, 89.9995, 0.002, -0.002};
  int i = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (rotations[i] != 0) {
      c.m.Scale(1.5, 1.5, true);
      c.m.Rotate(rotations[i], true);
    }
    ++i;
    EXPECT_EQ(c.m.IsRotated(), c.rotated);
    EXPECT_EQ(c.m.IsRightAngleRotation(), c.rightAngle);
    EXPECT_EQ(c.m.IsUpsideDown(), c.upsideDown);
  }

  // The x scale is the length of (3, 4), which is 5, and the y scale the length of (0, 2).
  // ScaleLength uses the larger one here, 0.5 * 5 = 2.5.
  const tq_matrix m(3, 4, 0, 2, 7, 7);
  EXPECT_NEAR(m.GetScaleX(), 5, kEps);
  EXPECT_NEAR(m.GetScaleY(), 2, kEps);
  EXPECT_NEAR(m.GetMaxScale(), 5, kEps);
  EXPECT_NEAR(m.ScaleLength(0.5), 2.5, kEps);
}

TEST(Matrix, RectTransformIsTheBoundingBox) {
  tq_rect r(0, 0, 2, 1);
  tq_matrix m;
  // The rotation maps the corners to x from -1 to 0 and y from 0 to 2, and the translation moves x
  // to 9..10. Width and height therefore change places.
  m.Rotate(90, true);
  m.Translate(10, 0, true);
  r.Transform(m);
  ExpectRect(r, {9, 0, 1, 2});
}

TEST(ShapeRotation, PicksTheEdgeThatIsThere) {
  // The angle of the line from p1 to p2 is used when those points are distinct, and p3 then plays
  // no part. If they lie within the tolerance of each other, the direction towards p3 is used less
  // 90 degrees: from (2, 2) to (2, 6) is 90, giving 0, and to (6, 2) is 0, giving -90. With all
  // three together the result is 0.
  struct Case {
    const char* name;
    tq_point p1, p2, p3;
    double want;
  } cases[] = {
      {"all coincide", {1, 1}, {1.0005, 1}, {1, 0.9995}, 0},
      {"first edge", {0, 0}, {0, 5}, {7, 7}, 90},
      {"first edge below", {0, 0}, {1, -1}, {7, 7}, -45},
      {"only the second edge", {2, 2}, {2.0005, 2}, {2, 6}, 0},
      {"second edge along x", {2, 2}, {2, 2}, {6, 2}, -90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(ShapeRotationAngle(c.p1, c.p2, c.p3), c.want, 1e-9);
  }
}

}  // namespace
}  // namespace TQ
