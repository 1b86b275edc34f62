// Our stroker: caps, joins and dashes against oracles computed here.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/d2d/d2d1.h"
#include "platform/d2d/geometry_cairo.h"
#include "platform/d2d/geometry_clipper.h"
#include "platform/d2d/stroker.h"
#include "tests/platform/d2d/canvas.h"
#include "tests/platform/d2d/geometry_oracle.h"

namespace TQ::Platform::D2D {
namespace {

using Testing::AlphaImage;
using Testing::CoverageOracle;
using Testing::FillPolygons;
using Testing::Psnr;

StrokeShape Shape(CapKind start, CapKind end, CapKind dash, JoinKind join, double limit = 10,
                  std::vector<float> dashes = {}, double offset = 0) {
  StrokeShape shape;
  EXPECT_TRUE(MakeStrokeShape(start, end, dash, join, limit,
                              dashes.empty() ? DashKind::Solid : DashKind::Custom, dashes.data(),
                              dashes.size(), offset, shape));
  return shape;
}

PathData OpenPath(const std::vector<GeoPoint>& points, bool closed = false) {
  PathData d;
  PathFigure& f = d.figures.emplace_back();
  f.points.push_back(points[0]);
  for (size_t i = 1; i < points.size(); ++i) AddLine(f, points[i]);
  f.closed = closed;
  return d;
}

PolygonSet Stroke(const PathData& d, const StrokeShape& shape, double width, double tolerance = 0.05) {
  std::vector<Polyline> lines;
  FlattenPath(d, GeoMatrix{}, tolerance, lines);
  PolygonSet out;
  StrokePolylines(lines, shape, width, tolerance, out);
  return out;
}

// Round caps and joins make the stroke exactly the points within half the width of the path,
// whatever the turns: a distance oracle.
TEST(Stroker, RoundCapsAndJoinsMatchTheDistanceOracle) {
  StrokeShape round = Shape(CapKind::Round, CapKind::Round, CapKind::Round, JoinKind::Round);
  // A zig-zag with a sharp turn, a right angle, a turn back on itself, and a cubic.
  PathData d = OpenPath({{20, 20}, {140, 30}, {30, 60}, {90, 110}, {90, 70}, {90, 100}});
  PathFigure& f = d.figures[0];
  AddCubic(f, {150, 140}, {170, 10}, {180, 100});
  std::vector<Polyline> fine;
  FlattenPath(d, GeoMatrix{}, 0.005, fine);
  const std::vector<GeoPoint>& exact = fine[0].points;
  for (double width : {1.5, 9.0}) {
    SCOPED_TRACE(width);
    AlphaImage oracle = Testing::StrokeOracle(200, 150, exact, width);
    AlphaImage drawn = FillPolygons(Stroke(d, round, width), 200, 150);
    EXPECT_GE(Psnr(oracle, drawn), 35);
  }
}

// Runs of a row: each on and off run's start, walking from x0.
std::vector<int> RunStarts(const AlphaImage& image, int y, int x0, int x1) {
  std::vector<int> starts;
  bool on = false;
  for (int x = x0; x < x1; ++x) {
    bool now = image.At(x, y) >= 128;
    if (now != on) starts.push_back(x);
    on = now;
  }
  return starts;
}

TEST(Stroker, DashesCycleWithAlternatingRoles) {
  struct Case {
    std::vector<float> dashes;
    double offset;
    std::vector<double> first;    // the runs before the cycle, on first
    std::vector<double> lengths;  // then on, off, on, off … in pixels, cycled
  };
  // Width 2: [3] is 6 on, 6 off; [2 1 3] runs on 4, off 2, on 6, then off 4, on 2, off 6.
  const Case cases[] = {
      {{3}, 0, {}, {6, 6}},
      {{2, 1, 3}, 0, {}, {4, 2, 6, 4, 2, 6}},
      // An offset of one width starts half-way into the first dash.
      {{2, 1, 3}, 1, {2, 2, 6, 4, 2, 6}, {4, 2, 6, 4, 2, 6}},
  };
  StrokeShape flat;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lengths.size());
    StrokeShape shape =
        Shape(CapKind::Flat, CapKind::Flat, CapKind::Flat, JoinKind::Miter, 10, c.dashes, c.offset);
    AlphaImage drawn = FillPolygons(Stroke(OpenPath({{10, 10}, {190, 10}}), shape, 2), 200, 20);
    std::vector<int> starts = RunStarts(drawn, 9, 0, 200);
    // Expected edges from the pattern, cycled along the line.
    std::vector<double> runs = c.first;
    while (runs.size() < 100) runs.insert(runs.end(), c.lengths.begin(), c.lengths.end());
    std::vector<double> expected{10};
    for (double x = 10, i = 0; (x += runs[size_t(i)]) < 190; ++i) expected.push_back(x);
    if (expected.size() % 2) expected.push_back(190);
    ASSERT_EQ(starts.size(), expected.size());
    for (size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], expected[i], 1) << i;
  }
}

// A dash and its caps are one polygon: the rasterizer sweeps each dash once, and the caps still
// cover what they should.
TEST(Stroker, EachDashIsOnePolygonWithItsCaps) {
  struct Case {
    CapKind cap;
    double area;  // of one cap, width 2
  };
  const Case cases[] = {
      {CapKind::Flat, 0}, {CapKind::Square, 2}, {CapKind::Round, M_PI / 2}, {CapKind::Triangle, 1}};
  // A slanted line 178 long: dashes of 6 every 10, the first one from the start point.
  const double c = 0.8, s = 0.6;
  const PathData line = OpenPath({{12, 10}, {12 + 178 * c, 10 + 178 * s}});
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.cap));
    StrokeShape shape = Shape(CapKind::Flat, CapKind::Flat, k.cap, JoinKind::Miter, 10, {3, 2});
    PolygonSet outline = Stroke(line, shape, 2, 0.002);
    EXPECT_EQ(outline.Count(), 18u);
    // 18 dashes of 6 × 2; the start point's dash begins with the flat start cap.
    double area = 0;
    EXPECT_TRUE(FillArea(outline, false, area));
    EXPECT_NEAR(area, 18 * 12 + 35 * k.area, 0.5);
  }
}

TEST(Stroker, ZeroLengthDashesAreDotsOfTheDashCap) {
  struct Case {
    CapKind cap;
    double area;  // of one dot, width 4
  };
  const Case cases[] = {
      {CapKind::Flat, 0}, {CapKind::Square, 16}, {CapKind::Round, 4 * M_PI}, {CapKind::Triangle, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.cap));
    // Start and end caps differ from the dash cap: only the dash cap may show on the dots.
    StrokeShape shape = Shape(CapKind::Flat, CapKind::Flat, c.cap, JoinKind::Miter, 10, {0, 5});
    PolygonSet outline = Stroke(OpenPath({{12, 10}, {190, 10}}), shape, 4, 0.002);
    // Dots at 12 + 20k for k = 1 … 8 get the dash cap; the one on the start point gets the
    // start cap behind it and the dash cap ahead: half a dot.
    double area = 0;
    EXPECT_TRUE(FillArea(outline, false, area));
    EXPECT_NEAR(area, 8.5 * c.area, c.area * 0.1 + 0.01);
    AlphaImage drawn = FillPolygons(outline, 200, 20);
    if (c.area > 0) {
      EXPECT_GT(drawn.At(32, 9), 200);
      EXPECT_EQ(drawn.At(42, 9), 0);
    }
  }
}

TEST(Stroker, SharpCornerBevelsOrClipsItsMiter) {
  // A 20° corner at the origin, width 10: the miter would reach 5.76 half-widths out.
  double a = 10 * M_PI / 180;
  PathData d =
      OpenPath({{-100 * std::cos(a), -100 * std::sin(a)}, {0, 0}, {-100 * std::cos(a), 100 * std::sin(a)}});
  struct Case {
    JoinKind join;
    double limit;
    double reach;  // how far the join reaches beyond the vertex along the bisector
  };
  double h = 5;
  const Case cases[] = {
      {JoinKind::MiterOrBevel, 2, h * std::sin(a)},  // bevelled
      {JoinKind::Miter, 2, 2 * h},                   // clipped at two half-widths
      {JoinKind::Miter, 8, h / std::sin(a)},         // the whole miter
      {JoinKind::Bevel, 8, h * std::sin(a)},
      {JoinKind::Round, 8, h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.join) * 100 + int(c.limit));
    PolygonSet outline =
        Stroke(d, Shape(CapKind::Flat, CapKind::Flat, CapKind::Flat, c.join, c.limit), 2 * h);
    EXPECT_TRUE(PolygonsContain(outline, false, {c.reach - 0.1, 0}, 0));
    EXPECT_FALSE(PolygonsContain(outline, false, {c.reach + 0.1, 0}, 0));
    EXPECT_NEAR(PolygonBounds(outline).right, c.reach, 0.02);
  }
}

TEST(Stroker, EachEndKeepsItsOwnCap) {
  // Start square, end round on a horizontal segment from 20 to 80, width 10.
  PolygonSet outline = Stroke(OpenPath({{20, 20}, {80, 20}}),
                              Shape(CapKind::Square, CapKind::Triangle, CapKind::Flat, JoinKind::Miter), 10);
  EXPECT_TRUE(PolygonsContain(outline, false, {15.5, 16}, 0));  // square corner at the start
  EXPECT_TRUE(PolygonsContain(outline, false, {84.5, 20}, 0));  // triangle tip at the end
  EXPECT_FALSE(PolygonsContain(outline, false, {84, 16}, 0));   // but no square corner there
}

TEST(Stroker, ClosedFiguresJoinAtTheirStartAndDashesRunAcrossIt) {
  // A closed square stroked solid has no caps: its start corner is mitred like the others.
  PathData square = OpenPath({{20, 20}, {80, 20}, {80, 80}, {20, 80}}, true);
  PolygonSet solid =
      Stroke(square, Shape(CapKind::Round, CapKind::Round, CapKind::Round, JoinKind::Miter), 10);
  EXPECT_TRUE(PolygonsContain(solid, false, {15.5, 15.5}, 0));
  // Dashed with the pattern on at the start and the end (30 on, 10 off, 5 in at the start of
  // 240), the dash across the start is joined.
  StrokeShape dashed = Shape(CapKind::Flat, CapKind::Flat, CapKind::Flat, JoinKind::Miter, 10, {3, 1}, 0.5);
  PolygonSet across = Stroke(square, dashed, 10);
  EXPECT_TRUE(PolygonsContain(across, false, {15.5, 15.5}, 0));
  // Dashed so that the figure ends between dashes (25 on, 25 off over 240: the last 15 are off),
  // the dash it started with is still drawn, and the gap before the start stays empty.
  PolygonSet gapAtEnd =
      Stroke(square, Shape(CapKind::Flat, CapKind::Flat, CapKind::Flat, JoinKind::Miter, 10, {2.5f}, 0), 10);
  EXPECT_TRUE(PolygonsContain(gapAtEnd, false, {30, 20}, 0));
  EXPECT_FALSE(PolygonsContain(gapAtEnd, false, {20, 30}, 0));
}

TEST(Stroker, StrokeStyleValuesAreCheckedFirst) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> dashes;
    double offset;
    double limit;
    bool ok;
    size_t count;  // dash entries kept
  };
  const Case cases[] = {
      {{0, 0}, 0, 10, true, 0},  // nothing to dash: solid
      {{-1, 2}, 0, 10, false, 0}, {{nan}, 0, 10, false, 0}, {{2, 1}, nan, 10, false, 0},
      {{2, 1}, 0, nan, false, 0}, {{3}, 0, 10, true, 2},  // an odd pattern repeats
      {{2, 1, 3}, 0, 0, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dashes.size() * 10 + c.count);
    StrokeShape shape;
    EXPECT_EQ(MakeStrokeShape(CapKind::Flat, CapKind::Flat, CapKind::Flat, JoinKind::Miter, c.limit,
                              DashKind::Custom, c.dashes.data(), c.dashes.size(), c.offset, shape),
              c.ok);
    if (c.ok) {
      EXPECT_EQ(shape.dashes.size(), c.count);
      EXPECT_GE(shape.miterLimit, 1);
    }
  }
  StrokeShape shape;
  EXPECT_FALSE(MakeStrokeShape(CapKind(7), CapKind::Flat, CapKind::Flat, JoinKind::Miter, 1, DashKind::Solid,
                               nullptr, 0, 0, shape));
  // A pattern far finer than the figure is long is stroked solid rather than walked.
  StrokeShape fine = Shape(CapKind::Flat, CapKind::Flat, CapKind::Flat, JoinKind::Miter, 10, {1e-6f, 1e-6f});
  PolygonSet outline = Stroke(OpenPath({{0, 0}, {1e6, 0}}), fine, 2);
  EXPECT_LE(outline.Count(), 4u);
}

}  // namespace
}  // namespace TQ::Platform::D2D

// Through the bridge: strokes and fills drawn onto a plain Cairo surface, as the targets draw.
namespace TQ::Platform::D2D {
namespace {

struct Canvas {
  cairo_surface_t* surface;
  cairo_t* cr;
  Canvas(int w, int h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h)), cr(cairo_create(surface)) {}
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  AlphaImage Read() { return Testing::ReadAlpha(surface); }
};

TComPtr<ID2D1PathGeometry> PolylineGeometry(const std::vector<D2D1_POINT_2F>& points, bool closed = false,
                                            D2D1_PATH_SEGMENT flags = D2D1_PATH_SEGMENT_NONE) {
  TComPtr<ID2D1PathGeometry> path;
  EXPECT_EQ(CreatePathGeometry(nullptr, path.ReleaseAndGetAddressOf()), S_OK);
  TComPtr<ID2D1GeometrySink> sink;
  EXPECT_EQ(path->Open(sink.ReleaseAndGetAddressOf()), S_OK);
  sink->SetSegmentFlags(flags);
  sink->BeginFigure(points[0], D2D1_FIGURE_BEGIN_HOLLOW);
  sink->AddLines(points.data() + 1, uint32_t(points.size() - 1));
  sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
  EXPECT_EQ(sink->Close(), S_OK);
  return path;
}

TComPtr<ID2D1StrokeStyle> Style(D2D1_CAP_STYLE cap, D2D1_CAP_STYLE dashCap, D2D1_LINE_JOIN join,
                                const std::vector<float>& dashes = {}) {
  TComPtr<ID2D1StrokeStyle> style;
  EXPECT_EQ(CreateStrokeStyle(
                nullptr,
                D2D1::StrokeStyleProperties(cap, cap, dashCap, join, 2,
                                            dashes.empty() ? D2D1_DASH_STYLE_SOLID : D2D1_DASH_STYLE_CUSTOM),
                dashes.data(), uint32_t(dashes.size()), style.ReleaseAndGetAddressOf()),
            S_OK);
  return style;
}

// Cairo's stroker where it draws the style, ours where it cannot (a forced round join is not
// Cairo's): both give the exact round stroke.
TEST(StrokeBridge, RoundStrokesMatchTheDistanceOracleOnBothRoutes) {
  std::vector<D2D1_POINT_2F> points = {{20, 20}, {140, 30}, {30, 60}, {90, 110}, {90, 70}, {180, 100}};
  std::vector<GeoPoint> exact;
  for (auto p : points) exact.push_back({p.x, p.y});
  const double width = 7;
  AlphaImage oracle = CoverageOracle(200, 130, [&](double x, double y) {
    if (x < 5 || y < 5 || x > 195 || y > 125) return false;
    return Testing::PolylineDistance({x, y}, exact) <= width / 2;
  });
  for (D2D1_PATH_SEGMENT flags : {D2D1_PATH_SEGMENT_NONE, D2D1_PATH_SEGMENT_FORCE_ROUND_LINE_JOIN}) {
    SCOPED_TRACE(flags);
    Canvas canvas(200, 130);
    TComPtr<ID2D1StrokeStyle> round = Style(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND);
    ASSERT_TRUE(StrokeGeometry(canvas.cr, PolylineGeometry(points, false, flags).Get(),
                               D2D1::IdentityMatrix(), float(width), round.Get()));
    EXPECT_GE(Psnr(oracle, canvas.Read()), 35);
    EXPECT_EQ(cairo_status(canvas.cr), CAIRO_STATUS_SUCCESS);
  }
}

TEST(StrokeBridge, DashesOnBothRoutes) {
  // Width 2 under a scale of 2: [2 1 3] runs on 8, off 4, on 12, off 8, on 4, off 12 pixels.
  std::vector<double> cycle = {8, 4, 12, 8, 4, 12};
  // Miter-or-bevel is Cairo's join; a clipped miter is only ours.
  for (D2D1_LINE_JOIN join : {D2D1_LINE_JOIN_MITER_OR_BEVEL, D2D1_LINE_JOIN_MITER}) {
    SCOPED_TRACE(join);
    Canvas canvas(200, 20);
    TComPtr<ID2D1StrokeStyle> style = Style(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, join, {2, 1, 3});
    ASSERT_TRUE(StrokeGeometry(canvas.cr, PolylineGeometry({{5, 5}, {95, 5}}).Get(), D2D1::ScaleMatrix(2, 2),
                               2, style.Get()));
    std::vector<int> starts = RunStarts(canvas.Read(), 10, 0, 200);
    std::vector<double> expected{10};
    for (double x = 10, i = 0; (x += cycle[size_t(i) % 6]) < 190; ++i) expected.push_back(x);
    if (expected.size() % 2) expected.push_back(190);
    ASSERT_EQ(starts.size(), expected.size());
    for (size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], expected[i], 1) << i;
  }
}

TEST(StrokeBridge, SharpCornerJoinsOnBothRoutes) {
  // A 20° corner at (150, 50), width 10: bevelled it ends within a pixel of the vertex, clipped
  // at limit 2 it reaches 10 pixels on, and the whole miter 28.8.
  double a = 10 * M_PI / 180;
  auto corner = PolylineGeometry({{float(150 - 100 * std::cos(a)), float(50 - 100 * std::sin(a))},
                                  {150, 50},
                                  {float(150 - 100 * std::cos(a)), float(50 + 100 * std::sin(a))}});
  struct Case {
    D2D1_LINE_JOIN join;
    float limit;
    int covered;  // a column just inside the join's reach, and one past it
    int empty;
  };
  const Case cases[] = {
      {D2D1_LINE_JOIN_MITER_OR_BEVEL, 2, 149, 152},  // Cairo's miter falls back to a bevel
      {D2D1_LINE_JOIN_MITER, 2, 158, 161},           // ours clips it
      {D2D1_LINE_JOIN_MITER_OR_BEVEL, 8, 170, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.join * 100 + int(c.limit));
    TComPtr<ID2D1StrokeStyle> style;
    ASSERT_EQ(CreateStrokeStyle(nullptr,
                                D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                                            D2D1_CAP_STYLE_FLAT, c.join, c.limit),
                                nullptr, 0, style.ReleaseAndGetAddressOf()),
              S_OK);
    Canvas canvas(200, 100);
    ASSERT_TRUE(StrokeGeometry(canvas.cr, corner.Get(), D2D1::IdentityMatrix(), 10, style.Get()));
    AlphaImage drawn = canvas.Read();
    EXPECT_GT(drawn.At(c.covered, 49) + drawn.At(c.covered, 50), 400);
    EXPECT_EQ(drawn.At(c.empty, 49) + drawn.At(c.empty, 50), 0);
  }
}

TEST(StrokeBridge, WidthZeroIsOneDevicePixel) {
  Canvas canvas(100, 40);
  // At scale 4, y = 5.075 lands at 20.3 device pixels: the pixel's worth of ink spreads over two rows.
  ASSERT_TRUE(StrokeGeometry(canvas.cr, PolylineGeometry({{2.5f, 5.075f}, {22.5f, 5.075f}}).Get(),
                             D2D1::ScaleMatrix(4, 4), 0, nullptr));
  AlphaImage drawn = canvas.Read();
  for (int x = 20; x < 80; x += 7) {
    SCOPED_TRACE(x);
    int column = 0;
    for (int y = 0; y < 40; ++y) column += drawn.At(x, y);
    EXPECT_NEAR(column, 255, 3);
  }
  // Under a non-uniform scale a hairline still is one pixel across, in either direction.
  Canvas other(100, 100);
  ASSERT_TRUE(StrokeGeometry(other.cr, PolylineGeometry({{10, 10}, {10, 40}, {40, 40}}).Get(),
                             D2D1::ScaleMatrix(1, 2), 0, nullptr));
  EXPECT_NEAR(other.Read().Coverage(), 30 * 2 + 30, 3);
}

TEST(StrokeBridge, FarVerticesAndBadValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A triangle with a vertex 10⁹ pixels away: within the picture, its edges still point there.
  TComPtr<ID2D1PathGeometry> far;
  ASSERT_EQ(CreatePathGeometry(nullptr, far.ReleaseAndGetAddressOf()), S_OK);
  {
    TComPtr<ID2D1GeometrySink> sink;
    ASSERT_EQ(far->Open(sink.ReleaseAndGetAddressOf()), S_OK);
    D2D1_POINT_2F rest[] = {{1e9f, 50}, {10, 90}};
    sink->BeginFigure({10, 10}, D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLines(rest, 2);
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    ASSERT_EQ(sink->Close(), S_OK);
  }
  auto inside = [](double x, double y) {
    // Left of the far vertex, the triangle is the wedge between its two long edges.
    double t = (x - 10) / (1e9 - 10);
    return x >= 10 && y >= 10 + 40 * t && y <= 90 - 40 * t;
  };
  Canvas canvas(100, 100);
  cairo_fill_rule_t rule;
  ASSERT_TRUE(AppendGeometryPath(canvas.cr, far.Get(), D2D1::IdentityMatrix(), &rule));
  cairo_set_fill_rule(canvas.cr, rule);
  cairo_fill(canvas.cr);
  EXPECT_GE(Psnr(CoverageOracle(100, 100, inside), canvas.Read()), 40);

  // Bad values draw nothing and leave Cairo working.
  TComPtr<ID2D1PathGeometry> nanPath = PolylineGeometry({{0, 0}, {nan, 4}, {9, 9}});
  TComPtr<ID2D1PathGeometry> line = PolylineGeometry({{10, 10}, {90, 90}});
  TComPtr<ID2D1StrokeStyle> zeroDashes =
      Style(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER, {0, 0});
  Canvas bad(100, 100);
  EXPECT_FALSE(StrokeGeometry(bad.cr, nanPath.Get(), D2D1::IdentityMatrix(), 2, nullptr));
  EXPECT_FALSE(AppendGeometryPath(bad.cr, nanPath.Get(), D2D1::IdentityMatrix(), &rule));
  EXPECT_FALSE(StrokeGeometry(bad.cr, line.Get(), D2D1::IdentityMatrix(), nan, nullptr));
  EXPECT_FALSE(StrokeGeometry(bad.cr, line.Get(), D2D1::IdentityMatrix(), -1, nullptr));
  EXPECT_FALSE(StrokeGeometry(bad.cr, line.Get(), {0, 0, 0, 0, 0, 0}, 1, nullptr));
  EXPECT_EQ(bad.Read().Coverage(), 0);
  // Dashes [0 0] stroke solid; a stroke 10⁹ pixels long is cut to the guard band.
  EXPECT_TRUE(StrokeGeometry(bad.cr, line.Get(), D2D1::IdentityMatrix(), 2, zeroDashes.Get()));
  EXPECT_TRUE(StrokeGeometry(bad.cr, PolylineGeometry({{50, 5}, {1e9f, 5}}).Get(), D2D1::IdentityMatrix(), 2,
                             zeroDashes.Get()));
  AlphaImage after = bad.Read();
  EXPECT_NEAR(after.Coverage(), 80 * std::sqrt(2.0) * 2 + 50 * 2, 6);
  EXPECT_EQ(cairo_status(bad.cr), CAIRO_STATUS_SUCCESS);
}

}  // namespace
}  // namespace TQ::Platform::D2D

// Strokes whose outline would pass the stroker's limit: a pen far wider than the page turning a
// thousand times is drawn with its round parts flattened more coarsely; one with more pieces than
// the limit holds fails the pass. Neither ends it with success and no pixels.
namespace TQ::Platform::D2D {
namespace {

TEST(StrokeBridge, StrokesPastTheOutlineLimitDrawOrFailThePass) {
  struct Case {
    const char* name;
    int segments;
    float width;
    D2D1_CAP_STYLE cap;
    D2D1_LINE_JOIN join;
    HRESULT ended;
  } cases[] = {
      {"a wide round pen", 500, 1e6f, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, S_OK},
      {"too many pieces", 300000, 2, D2D1_CAP_STYLE_TRIANGLE, D2D1_LINE_JOIN_BEVEL, E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<D2D1_POINT_2F> points;
    for (int i = 0; i <= c.segments; ++i)
      points.push_back({10 + 80.0f * i / c.segments, 40.0f + 20 * (i % 2)});
    Platform::Test::Canvas canvas(100, 100);
    canvas.target->BeginDraw();
    canvas.target->DrawGeometry(PolylineGeometry(points).Get(), canvas.Brush(0, 0, 0).Get(), c.width,
                                Style(c.cap, c.cap, c.join).Get());
    EXPECT_EQ(canvas.target->EndDraw(), c.ended);
    if (c.ended == S_OK) {
      const std::vector<uint8_t> alpha = canvas.Alpha();
      EXPECT_EQ(alpha[50 * 100 + 50], 255);
      EXPECT_EQ(alpha[0], 255);
    }
  }
}

}  // namespace
}  // namespace TQ::Platform::D2D
