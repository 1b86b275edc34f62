// The stand-in's geometries: sinks, arcs, bounds, containment, combining, comparing and widening,
// checked against areas and shapes computed here.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "platform/d2d/d2d1.h"
#include "platform/d2d/geometry_cairo.h"

namespace TQ::Platform::D2D {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Runs the whole life of a path: create, open, let `fill` draw, close. The sink's drawing calls
// return nothing, so a mistake made in `fill` shows up only in the result of Close, which is
// compared with `expectedClose`. The path is returned even when that result is a failure, so a
// caller can go on to question a spoiled path. The checks are EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
TComPtr<ID2D1PathGeometry> MakePath(const std::function<void(ID2D1GeometrySink*)>& fill,
                                    HRESULT expectedClose = S_OK) {
  TComPtr<ID2D1PathGeometry> path;
  EXPECT_EQ(CreatePathGeometry(nullptr, path.ReleaseAndGetAddressOf()), S_OK);
  TComPtr<ID2D1GeometrySink> sink;
  EXPECT_EQ(path->Open(sink.ReleaseAndGetAddressOf()), S_OK);
  fill(sink.Get());
  EXPECT_EQ(sink->Close(), expectedClose);
  return path;
}

// Takes a centre and two radii, not a box. The result is handed back as the base interface so that
// tables can hold it beside other kinds of shape.
TComPtr<ID2D1Geometry> Ellipse(float cx, float cy, float rx, float ry) {
  TComPtr<ID2D1EllipseGeometry> e;
  EXPECT_EQ(CreateEllipseGeometry(nullptr, {{cx, cy}, rx, ry}, e.ReleaseAndGetAddressOf()), S_OK);
  return TComPtr<ID2D1Geometry>(e);
}

// Takes left, top, right and bottom edges, so the third and fourth numbers are coordinates rather
// than a width and height.
TComPtr<ID2D1Geometry> Rectangle(float l, float t, float r, float b) {
  TComPtr<ID2D1RectangleGeometry> g;
  EXPECT_EQ(CreateRectangleGeometry(nullptr, {l, t, r, b}, g.ReleaseAndGetAddressOf()), S_OK);
  return TComPtr<ID2D1Geometry>(g);
}

// Measures under an optional world transform with curves flattened to within 0.01. The start value
// of -1 is no possible area, so a result that was never written fails the caller's comparison
// instead of passing for an empty shape.
double Area(ID2D1Geometry* g, const D2D1_MATRIX_3X2_F* m = nullptr) {
  float area = -1;
  EXPECT_EQ(g->ComputeArea(m, 0.01f, &area), S_OK);
  return area;
}

// Covers the order in which sink calls are allowed. An error inside a figure is remembered and
// reported once, by Close, and from then on the path refuses questions.
TEST(GeometrySink, MisuseIsReportedByClose) {
  struct Case {
    const char* name;
    std::function<void(ID2D1GeometrySink*)> calls;
    HRESULT close;
  };
  const Case cases[] = {
      {"well formed",
       [](ID2D1GeometrySink* s) {
         s->SetFillMode(D2D1_FILL_MODE_WINDING);
         s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
         s->AddLine({10, 0});
         s->EndFigure(D2D1_FIGURE_END_CLOSED);
       },
       S_OK},
      {"segment outside a figure",
       [](ID2D1GeometrySink* s) {
         s->AddLine({1, 1});
       },
       D2DERR_WRONG_STATE},
      {"figure begun twice",
       [](ID2D1GeometrySink* s) {
         s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
         s->BeginFigure({1, 1}, D2D1_FIGURE_BEGIN_FILLED);
       },
       D2DERR_WRONG_STATE},
      {"figure left open",
       [](ID2D1GeometrySink* s) {
         s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
       },
       D2DERR_WRONG_STATE},
      {"end without a figure", [](ID2D1GeometrySink* s) { s->EndFigure(D2D1_FIGURE_END_OPEN); },
       D2DERR_WRONG_STATE},
      {"null segments",
       [](ID2D1GeometrySink* s) {
         s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
         // A null array with a non-zero count is a bad argument rather than a bad order of calls.
         // The figure around it is properly begun and ended, so E_INVALIDARG can come only from
         // this call.
         s->AddBeziers(nullptr, 2);
         s->EndFigure(D2D1_FIGURE_END_OPEN);
       },
       E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TComPtr<ID2D1PathGeometry> path = MakePath(c.calls, c.close);
    D2D1_RECT_F bounds;
    // Questions that need the finished outline all depend on the close result: D2DERR_WRONG_STATE
    // comes back here even for the row whose Close gave E_INVALIDARG.
    uint32_t figures = 0;
    // A spoiled path answers nothing; a good one answers.
    EXPECT_EQ(path->GetBounds(nullptr, &bounds), SUCCEEDED(c.close) ? S_OK : D2DERR_WRONG_STATE);
    EXPECT_EQ(path->GetFigureCount(&figures), SUCCEEDED(c.close) ? S_OK : D2DERR_WRONG_STATE);
  }

  // Open once only; the sink refuses everything after Close.
  TComPtr<ID2D1PathGeometry> path;
  ASSERT_EQ(CreatePathGeometry(nullptr, path.ReleaseAndGetAddressOf()), S_OK);
  TComPtr<ID2D1GeometrySink> sink, second;
  ASSERT_EQ(path->Open(sink.ReleaseAndGetAddressOf()), S_OK);
  D2D1_RECT_F bounds;
  EXPECT_EQ(path->GetBounds(nullptr, &bounds), D2DERR_WRONG_STATE);  // still open
  // A path gives out one sink in its life, so a second Open fails while the first sink is still in
  // use.
  EXPECT_EQ(path->Open(second.ReleaseAndGetAddressOf()), D2DERR_WRONG_STATE);
  EXPECT_EQ(sink->Close(), S_OK);
  // This call has no result of its own, so the refusal is observed through the second Close, which
  // must not report success again.
  sink->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
  EXPECT_EQ(sink->Close(), D2DERR_WRONG_STATE);

  // The fault hook makes Close fail as the platform's would.
  InjectStandInFault(StandInCall::CloseSink, E_OUTOFMEMORY);
  // The fault is tied to closing a sink, so the create and open steps inside MakePath still
  // succeed and only Close returns the injected code. An empty path would otherwise close with
  // S_OK.
  MakePath([](ID2D1GeometrySink*) {}, E_OUTOFMEMORY);
  InjectStandInFault(StandInCall::CreateGeometry, E_OUTOFMEMORY);
  TComPtr<ID2D1PathGeometry> refused;
  EXPECT_EQ(CreatePathGeometry(nullptr, refused.ReleaseAndGetAddressOf()), E_OUTOFMEMORY);
  // A failed creation must leave the caller's pointer empty, not pointing at a half-made object.
  EXPECT_FALSE(refused);
}

// Two circles of radius 10 pass through both end points, and each gives a short and a long arc.
// Sweep and size together pick one of the four, and each row pairs a point inside the wanted
// figure with one outside it.
TEST(Geometry, ArcsTakeTheirSweepAndSize) {
  // From (10, 0) to (0, 10) with radius 10: the centre is (0, 0) or (10, 10).
  struct Case {
    D2D1_SWEEP_DIRECTION sweep;
    D2D1_ARC_SIZE size;
    D2D1_POINT_2F inside, outside;
    double area;  // of the figure closed by the chord
  };
  // A quarter disc of radius 10 has area 25π, about 78.5; taking off the triangle of area 50
  // between the chord and the centre leaves about 28.5. The large arcs enclose the rest of the
  // disc, about 285.6.
  double segment = 25 * kPi - 50;  // the small piece between chord and arc
  // The y axis points down, so clockwise from (10, 0) to (0, 10) is the short way round (0, 0).
  // That arc crosses the diagonal at about (7.07, 7.07) and the chord crosses it at (5, 5), so
  // (6.5, 6.5) is inside and (4, 4) is not. The short counter-clockwise arc is its mirror image
  // across the chord, crossing the diagonal at about (2.93, 2.93).
  const Case cases[] = {
      {D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL, {6.5, 6.5}, {4, 4}, segment},
      {D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE, D2D1_ARC_SIZE_SMALL, {3.5, 3.5}, {6, 6}, segment},
      {D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_LARGE, {10, 10}, {0, 0}, 100 * kPi - segment},
      {D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE, D2D1_ARC_SIZE_LARGE, {0, 0}, {10, 10}, 100 * kPi - segment},
  };
  for (const Case& c : cases) {
    // Both enumerations have the values 0 and 1, so the four rows get distinct trace numbers from
    // 0 to 3.
    SCOPED_TRACE(c.sweep * 2 + c.size);
    TComPtr<ID2D1PathGeometry> path = MakePath([&](ID2D1GeometrySink* s) {
      s->BeginFigure({10, 0}, D2D1_FIGURE_BEGIN_FILLED);
      s->AddArc({{0, 10}, {10, 10}, 0, c.sweep, c.size});
      s->EndFigure(D2D1_FIGURE_END_CLOSED);
    });
    // Both flags start at the opposite of the expected answer, so a call that writes nothing
    // cannot pass.
    bool inside = false, outside = true;
    EXPECT_EQ(path->FillContainsPoint(c.inside, nullptr, 0.01f, &inside), S_OK);
    EXPECT_EQ(path->FillContainsPoint(c.outside, nullptr, 0.01f, &outside), S_OK);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outside);
    EXPECT_NEAR(Area(path.Get()), c.area, c.area * 0.005);
  }
  // Radii too small to reach are scaled up: a half circle over the chord.
  TComPtr<ID2D1PathGeometry> half = MakePath([](ID2D1GeometrySink* s) {
    s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
    s->AddArc({{20, 0}, {1, 1}, 0, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL});
    s->EndFigure(D2D1_FIGURE_END_CLOSED);
  });
  // The chord is 20 long, so the radii of 1 grow to 10, the smallest that reach, and the area is
  // half of 100π, about 157.
  EXPECT_NEAR(Area(half.Get()), 50 * kPi, 50 * kPi * 0.002);
}

TEST(Geometry, BoundsAreTightAndEmptyIsInverted) {
  const float inf = std::numeric_limits<float>::infinity();
  // Used only on the empty shape. Turning an infinite box corner by corner would subtract infinity
  // from infinity and give NaN, so an empty result has to stay inverted without going through the
  // matrix.
  D2D1_MATRIX_3X2_F rotate = D2D1::RotationMatrix(45);
  D2D1_MATRIX_3X2_F shift = D2D1::TranslationMatrix(5, -5);
  TComPtr<ID2D1Geometry> ellipse = Ellipse(50, 40, 30, 10);
  TComPtr<ID2D1Geometry> empty = MakePath([](ID2D1GeometrySink*) {});
  TComPtr<ID2D1Geometry> quad = MakePath([](ID2D1GeometrySink* s) {
    // A hollow, open figure has no fill, yet its outline still counts towards the bounds.
    s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_HOLLOW);
    s->AddQuadraticBezier({{10, 20}, {20, 0}});  // peaks at y = 10, not at the control point
    s->EndFigure(D2D1_FIGURE_END_OPEN);
  });
  TComPtr<ID2D1TransformedGeometry> moved;
  ASSERT_EQ(CreateTransformedGeometry(nullptr, ellipse.Get(), shift, moved.ReleaseAndGetAddressOf()), S_OK);
  // Half the extent of an ellipse turned by an angle is the root of rx²cos² + ry²sin². At 45
  // degrees both squares are one half, so the extent is √500, about 22.36, along both axes.
  // Turning the box of the unrotated ellipse instead would give 28.28, which the tolerance
  // rejects.
  double r45 = std::sqrt((30.0 * 30 + 10.0 * 10) / 2);
  D2D1_MATRIX_3X2_F aboutCentre = D2D1::RotationMatrix(45, {50, 40});
  // The table holds bare pointers; the smart pointers declared above it own the shapes and must
  // outlive the loop.
  struct Case {
    const char* name;
    ID2D1Geometry* geometry;
    const D2D1_MATRIX_3X2_F* world;
    D2D1_RECT_F expected;
  };
  const Case cases[] = {
      {"ellipse", ellipse.Get(), nullptr, {20, 30, 80, 50}},
      {"rotated ellipse",
       ellipse.Get(),
       &aboutCentre,
       {float(50 - r45), float(40 - r45), float(50 + r45), float(40 + r45)}},
      {"quadratic", quad.Get(), nullptr, {0, 0, 20, 10}},
      {"transformed", moved.Get(), nullptr, {25, 25, 85, 45}},
      {"empty", empty.Get(), &rotate, {inf, inf, -inf, -inf}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D2D1_RECT_F b;
    ASSERT_EQ(c.geometry->GetBounds(c.world, &b), S_OK);
    // Infinite edges are compared exactly, because the difference of two equal infinities is NaN
    // and a nearness check would fail on it.
    if (std::isinf(c.expected.left)) {
      EXPECT_TRUE(b.left == inf && b.top == inf && b.right == -inf && b.bottom == -inf);
      continue;
    }
    EXPECT_NEAR(b.left, c.expected.left, 0.01);
    EXPECT_NEAR(b.top, c.expected.top, 0.01);
    EXPECT_NEAR(b.right, c.expected.right, 0.01);
    EXPECT_NEAR(b.bottom, c.expected.bottom, 0.01);
  }
  // Widened by 4 with square caps, the open quadratic grows by 2 at the sides and at its ends.
  TComPtr<ID2D1StrokeStyle> square;
  ASSERT_EQ(
      CreateStrokeStyle(nullptr, D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_SQUARE, D2D1_CAP_STYLE_SQUARE),
                        nullptr, 0, square.ReleaseAndGetAddressOf()),
      S_OK);
  D2D1_RECT_F w;
  ASSERT_EQ(quad->GetWidenedBounds(4, square.Get(), nullptr, 0.01f, &w), S_OK);
  // The curve leaves (0, 0) along (0.447, 0.894). A square cap corner therefore lies 2 × 0.447 + 2
  // × 0.894, about 2.68, to the left and as far above. A flat cap would reach only 1.79 to the
  // left, so the limit of -1.9 proves that the cap was applied.
  EXPECT_LT(w.left, -1.9);
  EXPECT_NEAR(w.bottom, 12, 0.05);
  EXPECT_GT(w.top, -3);
}

TEST(Geometry, KindsFillAsTheirShapes) {
  TComPtr<ID2D1RoundedRectangleGeometry> rounded, clamped;
  ASSERT_EQ(
      CreateRoundedRectangleGeometry(nullptr, {{0, 0, 100, 50}, 10, 5}, rounded.ReleaseAndGetAddressOf()),
      S_OK);
  ASSERT_EQ(
      CreateRoundedRectangleGeometry(nullptr, {{0, 0, 100, 50}, 80, 80}, clamped.ReleaseAndGetAddressOf()),
      S_OK);
  TComPtr<ID2D1Geometry> a = Rectangle(0, 0, 20, 20), b = Rectangle(10, 10, 30, 30);
  // The squares share a 10 by 10 corner. The alternate rule drops it from both, leaving 600 of
  // 800, while winding counts it once, leaving 700.
  ID2D1Geometry* pair[] = {a.Get(), b.Get()};
  TComPtr<ID2D1GeometryGroup> alternate, winding;
  ASSERT_EQ(
      CreateGeometryGroup(nullptr, D2D1_FILL_MODE_ALTERNATE, pair, 2, alternate.ReleaseAndGetAddressOf()),
      S_OK);
  ASSERT_EQ(CreateGeometryGroup(nullptr, D2D1_FILL_MODE_WINDING, pair, 2, winding.ReleaseAndGetAddressOf()),
            S_OK);
  // Two figures wound the same way, one inside the other.
  auto nested = [](D2D1_FILL_MODE mode) {
    return MakePath([mode](ID2D1GeometrySink* s) {
      s->SetFillMode(mode);
      // BeginFigure supplies the first corner, so three more points complete each square. The
      // inner square is covered twice in the same direction: an even count opens a hole under the
      // alternate rule, while a winding number of 2 is still filled.
      D2D1_POINT_2F outer[] = {{40, 0}, {40, 40}, {0, 40}}, inner[] = {{30, 10}, {30, 30}, {10, 30}};
      s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
      s->AddLines(outer, 3);
      s->EndFigure(D2D1_FIGURE_END_CLOSED);
      s->BeginFigure({10, 10}, D2D1_FIGURE_BEGIN_FILLED);
      s->AddLines(inner, 3);
      s->EndFigure(D2D1_FIGURE_END_OPEN);  // filled figures close for filling
    });
  };
  TComPtr<ID2D1PathGeometry> nestedAlternate = nested(D2D1_FILL_MODE_ALTERNATE);
  TComPtr<ID2D1PathGeometry> nestedWinding = nested(D2D1_FILL_MODE_WINDING);
  D2D1_MATRIX_3X2_F doubled = D2D1::ScaleMatrix(2, 2);
  TComPtr<ID2D1Geometry> ellipse = Ellipse(0, 0, 10, 5);
  struct Case {
    const char* name;
    ID2D1Geometry* geometry;
    const D2D1_MATRIX_3X2_F* world;
    double area;
  };
  // Each rounded corner loses (1 - π/4)·rx·ry, so four lose (4 - π)·rx·ry: about 43 for radii 10
  // and 5. Radii of 80 shrink to 50 and 25, half of each side, which turns the rectangle into an
  // ellipse of area about 3927. Doubling both axes multiplies an area by 4.
  const Case cases[] = {
      {"rounded rectangle", rounded.Get(), nullptr, 5000 - (4 - kPi) * 50},
      {"radii clamped to half the sides", clamped.Get(), nullptr, 5000 - (4 - kPi) * 50 * 25},
      {"group, alternate", alternate.Get(), nullptr, 800 - 200},
      {"group, winding", winding.Get(), nullptr, 800 - 100},
      {"nested, alternate", nestedAlternate.Get(), nullptr, 1600 - 400},
      {"nested, winding", nestedWinding.Get(), nullptr, 1600},
      {"ellipse under a world transform", ellipse.Get(), &doubled, 4 * 50 * kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(Area(c.geometry, c.world), c.area, c.area * 0.002);
  }
  bool contains = true;
  ASSERT_EQ(nestedAlternate->FillContainsPoint({20, 20}, nullptr, &contains), S_OK);
  EXPECT_FALSE(contains);
  ASSERT_EQ(nestedWinding->FillContainsPoint({20, 20}, nullptr, &contains), S_OK);
  EXPECT_TRUE(contains);
  // A point missing the fill by less than the tolerance is inside.
  ASSERT_EQ(a->FillContainsPoint({20.2f, 5}, nullptr, 0.25f, &contains), S_OK);
  EXPECT_TRUE(contains);
  ASSERT_EQ(a->FillContainsPoint({20.2f, 5}, nullptr, 0.1f, &contains), S_OK);
  EXPECT_FALSE(contains);
  // The stroke of width 4 around the square holds points two units off its edge.
  ASSERT_EQ(a->StrokeContainsPoint({21.8f, 10}, 4, nullptr, nullptr, 0.01f, &contains), S_OK);
  EXPECT_TRUE(contains);
  // The stroke is a band reaching 2 units to either side of the outline. The centre of the square
  // is filled but lies 10 units from any edge, so it is not in the stroke.
  ASSERT_EQ(a->StrokeContainsPoint({10, 10}, 4, nullptr, nullptr, 0.01f, &contains), S_OK);
  EXPECT_FALSE(contains);
}

// Area shared by two circles of radius `r` whose centres are `d` apart, found as two equal
// circular segments. It holds for `d` from 0 to 2r; beyond that the arc cosine has no value. With
// r = 40 and d = 30 it gives about 3796 - 1112 = 2684.
double LensArea(double r, double d) {
  return 2 * r * r * std::acos(d / (2 * r)) - d / 2 * std::sqrt(4 * r * r - d * d);
}

TEST(Geometry, CombineModesOfTwoCircles) {
  const double r = 40, d = 30;
  TComPtr<ID2D1Geometry> left = Ellipse(60, 60, 40, 40);
  // The second circle comes through the input transform.
  TComPtr<ID2D1Geometry> right = Ellipse(0, 0, 40, 40);
  D2D1_MATRIX_3X2_F place = D2D1::TranslationMatrix(90, 60);
  double lens = LensArea(r, d), disc = kPi * r * r;
  struct Case {
    D2D1_COMBINE_MODE mode;
    double area;
  };
  // With discs of about 5027 and a lens of 2684, the rows expect about 7369, 2684, 4685 and 2342.
  // Exclude keeps the left circle minus the right one, so the order of the operands matters there
  // in principle.
  const Case cases[] = {
      {D2D1_COMBINE_MODE_UNION, 2 * disc - lens},
      {D2D1_COMBINE_MODE_INTERSECT, lens},
      {D2D1_COMBINE_MODE_XOR, 2 * disc - 2 * lens},
      {D2D1_COMBINE_MODE_EXCLUDE, disc - lens},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TComPtr<ID2D1PathGeometry> result;
    ASSERT_EQ(CreatePathGeometry(nullptr, result.ReleaseAndGetAddressOf()), S_OK);
    TComPtr<ID2D1GeometrySink> sink;
    ASSERT_EQ(result->Open(sink.ReleaseAndGetAddressOf()), S_OK);
    // The matrix moves only the argument, putting its centre at (90, 60), 30 from the left circle.
    // The combine leaves the sink open, which is why the Close after it still succeeds.
    ASSERT_EQ(left->CombineWithGeometry(right.Get(), c.mode, &place, 0.05f, sink.Get()), S_OK);
    ASSERT_EQ(sink->Close(), S_OK);
    EXPECT_NEAR(Area(result.Get()), c.area, c.area * 0.005);
  }
}

TEST(Geometry, CompareWithGeometryOnPairs) {
  TComPtr<ID2D1Geometry> big = Ellipse(50, 50, 40, 40), small = Ellipse(50, 50, 10, 10);
  TComPtr<ID2D1Geometry> square = Rectangle(0, 0, 30, 30), far = Rectangle(200, 200, 220, 220);
  TComPtr<ID2D1Geometry> empty = MakePath([](ID2D1GeometrySink*) {});
  D2D1_MATRIX_3X2_F away = D2D1::TranslationMatrix(300, 0);
  D2D1_MATRIX_3X2_F touching = D2D1::TranslationMatrix(30, 0);
  struct Case {
    const char* name;
    ID2D1Geometry* a;
    ID2D1Geometry* b;
    const D2D1_MATRIX_3X2_F* m;
    D2D1_GEOMETRY_RELATION relation;
  };
  // The relation is read from the first shape's side, and the matrix moves only the second. Three
  // rows settle edge cases: sharing just the line x = 30 is disjoint, equal shapes count as
  // contained, and an empty shape is disjoint rather than contained.
  const Case cases[] = {
      {"contains", big.Get(), small.Get(), nullptr, D2D1_GEOMETRY_RELATION_CONTAINS},
      {"is contained", small.Get(), big.Get(), nullptr, D2D1_GEOMETRY_RELATION_IS_CONTAINED},
      {"overlap", big.Get(), square.Get(), nullptr, D2D1_GEOMETRY_RELATION_OVERLAP},
      {"disjoint", square.Get(), far.Get(), nullptr, D2D1_GEOMETRY_RELATION_DISJOINT},
      {"moved away by the input transform", big.Get(), small.Get(), &away, D2D1_GEOMETRY_RELATION_DISJOINT},
      {"edges touching only", square.Get(), square.Get(), &touching, D2D1_GEOMETRY_RELATION_DISJOINT},
      {"equal", square.Get(), square.Get(), nullptr, D2D1_GEOMETRY_RELATION_IS_CONTAINED},
      {"empty", empty.Get(), square.Get(), nullptr, D2D1_GEOMETRY_RELATION_DISJOINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D2D1_GEOMETRY_RELATION relation = D2D1_GEOMETRY_RELATION_UNKNOWN;
    ASSERT_EQ(c.a->CompareWithGeometry(c.b, c.m, &relation), S_OK);
    EXPECT_EQ(relation, c.relation);
  }
}

TEST(Geometry, WidenedAreasOfASegmentAndARing) {
  TComPtr<ID2D1Geometry> segment = MakePath([](ID2D1GeometrySink* s) {
    s->BeginFigure({10, 10}, D2D1_FIGURE_BEGIN_HOLLOW);
    s->AddLine({110, 10});
    s->EndFigure(D2D1_FIGURE_END_OPEN);
  });
  TComPtr<ID2D1Geometry> ring = Ellipse(100, 100, 60, 60);
  D2D1_MATRIX_3X2_F twice = D2D1::ScaleMatrix(2, 2);
  struct Case {
    const char* name;
    ID2D1Geometry* geometry;
    D2D1_CAP_STYLE cap;
    const D2D1_MATRIX_3X2_F* world;
    double area;
  };
  // The pen of width 8 reaches 4 to each side. Over the two ends, square caps add 8 × 8, round
  // caps a whole disc of radius 4, and triangle caps two triangles of area 16. The ring lies
  // between radii 56 and 64, which is exactly 2π·60·8. Under the doubling matrix its area grows
  // fourfold; a pen left at width 8 would only double it.
  const Case cases[] = {
      {"flat", segment.Get(), D2D1_CAP_STYLE_FLAT, nullptr, 100 * 8},
      {"square", segment.Get(), D2D1_CAP_STYLE_SQUARE, nullptr, 108 * 8},
      {"round", segment.Get(), D2D1_CAP_STYLE_ROUND, nullptr, 100 * 8 + kPi * 16},
      {"triangle", segment.Get(), D2D1_CAP_STYLE_TRIANGLE, nullptr, 100 * 8 + 2 * 16},
      {"ring", ring.Get(), D2D1_CAP_STYLE_FLAT, nullptr, 2 * kPi * 60 * 8},
      {"ring, the pen scaled with it", ring.Get(), D2D1_CAP_STYLE_FLAT, &twice, 4 * 2 * kPi * 60 * 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TComPtr<ID2D1StrokeStyle> style;
    ASSERT_EQ(CreateStrokeStyle(nullptr, D2D1::StrokeStyleProperties(c.cap, c.cap, c.cap), nullptr, 0,
                                style.ReleaseAndGetAddressOf()),
              S_OK);
    TComPtr<ID2D1PathGeometry> widened;
    ASSERT_EQ(CreatePathGeometry(nullptr, widened.ReleaseAndGetAddressOf()), S_OK);
    TComPtr<ID2D1GeometrySink> sink;
    ASSERT_EQ(widened->Open(sink.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(c.geometry->Widen(8, style.Get(), c.world, sink.Get()), S_OK);
    ASSERT_EQ(sink->Close(), S_OK);
    EXPECT_NEAR(Area(widened.Get()), c.area, c.area * 0.01);
  }
}

// A stroke of thousands of pieces is handed out unmerged: the same area under the non-zero rule.
TEST(Geometry, WideningThousandsOfPiecesKeepsTheirArea) {
  TComPtr<ID2D1Geometry> zigzag = MakePath([](ID2D1GeometrySink* s) {
    s->BeginFigure({0, 10}, D2D1_FIGURE_BEGIN_HOLLOW);
    // The height alternates between 10.2 at odd steps and 10 at even ones, so every point is a
    // real corner and no run of segments is straight.
    for (int i = 1; i <= 6000; ++i) s->AddLine({float(i), 10 + (i % 2) * 0.2f});
    s->EndFigure(D2D1_FIGURE_END_OPEN);
  });
  TComPtr<ID2D1PathGeometry> widened;
  ASSERT_EQ(CreatePathGeometry(nullptr, widened.ReleaseAndGetAddressOf()), S_OK);
  TComPtr<ID2D1GeometrySink> sink;
  ASSERT_EQ(widened->Open(sink.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(zigzag->Widen(2, nullptr, nullptr, sink.Get()), S_OK);
  ASSERT_EQ(sink->Close(), S_OK);
  // The pen reaches 1 to each side of the line. At x = 3000.5 the line is at 10.1, so 9.2 is about
  // 0.88 away, and (1, 10.9) is 0.7 above a corner. These points sit near joins or edges, where
  // overlapping pieces must not cancel each other.
  for (const D2D1_POINT_2F& p : {D2D1_POINT_2F{2500, 10.1f}, D2D1_POINT_2F{3000.5f, 9.2f}, D2D1_POINT_2F{1, 10.9f}}) {
    bool contains = false;
    ASSERT_EQ(widened->FillContainsPoint(p, nullptr, &contains), S_OK);
    EXPECT_TRUE(contains) << p.x << "," << p.y;
  }
  // The first two points lie at least 2.3 from the line, well past the pen's reach of 1, and the
  // third is beyond the end of the path at x = 6000.
  for (const D2D1_POINT_2F& p : {D2D1_POINT_2F{2500, 13}, D2D1_POINT_2F{3000, 7.5f}, D2D1_POINT_2F{7000, 10}}) {
    bool contains = true;
    ASSERT_EQ(widened->FillContainsPoint(p, nullptr, &contains), S_OK);
    EXPECT_FALSE(contains) << p.x << "," << p.y;
  }
}

// The clipping library's time grows much faster than the points where edges cross a lot: past
// its limit, the area and the combine fail, the relation is unknown and a widening hands out its
// pieces, at once. Below the limit the same calls answer.
TEST(Geometry, ShapesPastTheClipperLimitAreRefusedAtOnce) {
  // A closed star polygon whose edges cross nearly all the others.
  auto star = [](int points) {
    return MakePath([points](ID2D1GeometrySink* s) {
      // Each step advances by just under half a turn, so edges pass close to the centre. For 401
      // points the step is 199, which shares no factor with 401, so every point is visited once;
      // an odd count divisible by 3 would revisit a third of them. The product is taken before the
      // remainder and reaches 799,960,000 for 40,001 points, which fits an int, but counts above
      // about 65,000 would overflow.
      auto at = [points](int i) {
        const double turn = 2 * kPi * (i * (points / 2 - 1) % points) / points;
        return D2D1_POINT_2F{float(100 + 90 * std::cos(turn)), float(100 + 90 * std::sin(turn))};
      };
      s->BeginFigure(at(0), D2D1_FIGURE_BEGIN_FILLED);
      for (int i = 1; i < points; ++i) s->AddLine(at(i));
      s->EndFigure(D2D1_FIGURE_END_CLOSED);
    });
  };
  TComPtr<ID2D1Geometry> circle = Ellipse(100, 100, 50, 50);
  for (const auto& [points, refused] : {std::pair{40'001, true}, std::pair{401, false}}) {
    SCOPED_TRACE(points);
    TComPtr<ID2D1Geometry> shape = star(points);
    float area = -1;
    EXPECT_EQ(shape->ComputeArea(nullptr, 0.01f, &area), refused ? E_FAIL : S_OK);
    D2D1_GEOMETRY_RELATION relation = D2D1_GEOMETRY_RELATION_UNKNOWN;
    // Unlike the area and the combine, the comparison succeeds even when refused. A caller has to
    // look at the relation, not the result code, to notice that there was no answer.
    EXPECT_EQ(shape->CompareWithGeometry(circle.Get(), nullptr, 0.01f, &relation), S_OK);
    EXPECT_EQ(relation == D2D1_GEOMETRY_RELATION_UNKNOWN, refused);
    TComPtr<ID2D1PathGeometry> combined;
    ASSERT_EQ(CreatePathGeometry(nullptr, combined.ReleaseAndGetAddressOf()), S_OK);
    TComPtr<ID2D1GeometrySink> sink;
    ASSERT_EQ(combined->Open(sink.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(shape->CombineWithGeometry(circle.Get(), D2D1_COMBINE_MODE_UNION, nullptr, 0.01f, sink.Get()),
              refused ? E_FAIL : S_OK);
    // A refused combine must not spoil the sink it was given, so closing it succeeds in both rows.
    ASSERT_EQ(sink->Close(), S_OK);
    TComPtr<ID2D1PathGeometry> widened;
    ASSERT_EQ(CreatePathGeometry(nullptr, widened.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(widened->Open(sink.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(shape->Widen(1, nullptr, nullptr, sink.Get()), S_OK);
    ASSERT_EQ(sink->Close(), S_OK);
    // The outline of an edge crossing the middle holds the point on that edge.
    bool contains = false;
    // (190, 100) is the star's first corner, so it lies on the stroked line itself whatever the
    // number of points.
    ASSERT_EQ(widened->FillContainsPoint({190, 100}, nullptr, &contains), S_OK);
    EXPECT_TRUE(contains);
  }
}

// A pen far wider than the tolerance, turning at thousands of round joins, would need hundreds of
// millions of outline points: the stroke fails as out of memory instead of taking them.
TEST(Geometry, StrokesTooLargeToOutlineFailCleanly) {
  TComPtr<ID2D1Geometry> zigzag = MakePath([](ID2D1GeometrySink* s) {
    s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_HOLLOW);
    // The height alternates between 0 and 1, so the path turns a right angle at each of its 4,999
    // inner corners and needs a join there.
    for (int i = 1; i <= 5000; ++i) s->AddLine({float(i), float(i % 2)});
    s->EndFigure(D2D1_FIGURE_END_OPEN);
  });
  TComPtr<ID2D1StrokeStyle> round;
  ASSERT_EQ(CreateStrokeStyle(nullptr,
                              D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                          D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND),
                              nullptr, 0, round.ReleaseAndGetAddressOf()),
            S_OK);
  D2D1_RECT_F bounds{};
  // The pen's radius is 500,000. Keeping chords within 0.001 of such a circle takes about 50,000
  // of them for a full turn, and that cost is repeated along thousands of joins.
  EXPECT_EQ(zigzag->GetWidenedBounds(1e6f, round.Get(), nullptr, 1e-3f, &bounds), E_OUTOFMEMORY);
  bool contains = true;
  EXPECT_EQ(zigzag->StrokeContainsPoint({5, 5}, 1e6f, round.Get(), nullptr, 1e-3f, &contains), E_OUTOFMEMORY);
  // The same path with an ordinary pen strokes as usual.
  EXPECT_EQ(zigzag->GetWidenedBounds(2, round.Get(), nullptr, 0.25f, &bounds), S_OK);
  // The last point is at x = 5000 and the round cap of radius 1 reaches 5001. The allowance equals
  // the flattening tolerance, since chords may fall short of the true arc.
  EXPECT_NEAR(bounds.right, 5001, 0.25);
}

TEST(Geometry, BadValuesMakeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TComPtr<ID2D1EllipseGeometry> e;
  EXPECT_EQ(CreateEllipseGeometry(nullptr, {{0, 0}, -1, 2}, e.ReleaseAndGetAddressOf()), E_INVALIDARG);
  EXPECT_EQ(CreateEllipseGeometry(nullptr, {{nan, 0}, 1, 2}, e.ReleaseAndGetAddressOf()), E_INVALIDARG);
  // Checked after two failures in a row: neither may leave an object behind.
  EXPECT_FALSE(e);
  TComPtr<ID2D1RectangleGeometry> r;
  EXPECT_EQ(CreateRectangleGeometry(nullptr, {0, 0, nan, 1}, r.ReleaseAndGetAddressOf()), E_INVALIDARG);
  TComPtr<ID2D1RoundedRectangleGeometry> rr;
  EXPECT_EQ(CreateRoundedRectangleGeometry(nullptr, {{0, 0, 5, 5}, -1, 1}, rr.ReleaseAndGetAddressOf()),
            E_INVALIDARG);
  TComPtr<ID2D1Geometry> square = Rectangle(0, 0, 10, 10);
  TComPtr<ID2D1TransformedGeometry> t;
  // The determinant is 1·4 - 2·2 = 0, so this matrix flattens the plane onto a line and cannot be
  // inverted.
  EXPECT_EQ(CreateTransformedGeometry(nullptr, square.Get(), {1, 2, 2, 4, 0, 0}, t.ReleaseAndGetAddressOf()),
            E_INVALIDARG);
  ID2D1Geometry* none[] = {nullptr};
  TComPtr<ID2D1GeometryGroup> g;
  EXPECT_EQ(CreateGeometryGroup(nullptr, D2D1_FILL_MODE_WINDING, none, 1, g.ReleaseAndGetAddressOf()),
            E_INVALIDARG);

  struct Dashes {
    std::vector<float> values;
    HRESULT result;
  };
  // Dashes that are all zero are accepted, while a negative or NaN length is refused. An odd list
  // is accepted too and must read back as three values, not doubled into an even cycle.
  const Dashes dashes[] = {{{0, 0}, S_OK}, {{-1, 2}, E_INVALIDARG}, {{nan}, E_INVALIDARG}, {{2, 1, 3}, S_OK}};
  for (const Dashes& c : dashes) {
    SCOPED_TRACE(c.values.size());
    TComPtr<ID2D1StrokeStyle> style;
    EXPECT_EQ(CreateStrokeStyle(
                  nullptr,
                  D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                              D2D1_LINE_JOIN_MITER, 10, D2D1_DASH_STYLE_CUSTOM),
                  c.values.data(), uint32_t(c.values.size()), style.ReleaseAndGetAddressOf()),
              c.result);
    if (SUCCEEDED(c.result)) {
      // The style reads back as given.
      EXPECT_EQ(style->GetDashesCount(), c.values.size());
      EXPECT_EQ(style->GetDashStyle(), D2D1_DASH_STYLE_CUSTOM);
    }
  }
  // Questions with bad numbers are refused, not answered with garbage.
  D2D1_RECT_F b;
  D2D1_MATRIX_3X2_F nanMatrix = {nan, 0, 0, 1, 0, 0};
  // The two refusals differ: a NaN in the matrix is reported as a bad number, a NaN stroke width
  // as an invalid argument.
  EXPECT_EQ(square->GetBounds(&nanMatrix, &b), D2DERR_BAD_NUMBER);
  EXPECT_EQ(square->GetWidenedBounds(nan, nullptr, nullptr, &b), E_INVALIDARG);
  // A NaN coordinate does not make Close fail, since MakePath expects S_OK here; it is reported
  // only when the area is asked for.
  TComPtr<ID2D1Geometry> nanPath = MakePath([nan](ID2D1GeometrySink* s) {
    s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
    s->AddLine({nan, 3});
    s->EndFigure(D2D1_FIGURE_END_CLOSED);
  });
  float area = 0;
  EXPECT_EQ(nanPath->ComputeArea(nullptr, &area), D2DERR_BAD_NUMBER);
}

}  // namespace
}  // namespace TQ::Platform::D2D
