// The coverage rasterizer: exact areas against a sampled oracle, winding, clip windows, the
// colour it composes (and spans and masks composed straight into pixels), and strokes drawn
// through a render target against Cairo's.

#include "platform/d2d/coverage_rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/d2d/d2d1.h"
#include "platform/d2d/geometry_cairo.h"
#include "platform/d2d/pixel_compose.h"
#include "platform/d2d/stroker.h"
#include "tests/common/heap_peak.h"
#include "tests/platform/d2d/canvas.h"
#include "tests/platform/d2d/geometry_oracle.h"

namespace TQ::Platform::D2D {
namespace {

using Testing::AlphaImage;

PolygonSet Polygons(const std::vector<std::vector<GeoPoint>>& polygons) {
  PolygonSet set;
  for (const auto& polygon : polygons) {
    set.points.insert(set.points.end(), polygon.begin(), polygon.end());
    set.Close();
  }
  return set;
}

AlphaImage Rasterized(const PolygonSet& set, int width, int height, PixelWindow clip = {}) {
  if (clip.Empty()) clip = {0, 0, width, height};
  CoverageRasterizer rasterizer;
  AlphaImage image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
  if (rasterizer.Rasterize(set, clip) != CoverageRasterizer::kDone) return image;
  const PixelWindow& w = rasterizer.Window();
  for (int y = w.y0; y < w.y1; ++y) {
    for (int x = w.x0; x < w.x1; ++x) {
      image.alpha[size_t(y) * size_t(width) + size_t(x)] =
          uint8_t(std::lround(255 * rasterizer.Coverage(x - w.x0, y - w.y0)));
    }
  }
  return image;
}

// Point in polygon by winding number.
int Winding(const std::vector<GeoPoint>& polygon, double x, double y) {
  int winding = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const GeoPoint& a = polygon[i];
    const GeoPoint& b = polygon[(i + 1) % polygon.size()];
    const double side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
    if (a.y <= y && b.y > y && side > 0) ++winding;
    if (a.y > y && b.y <= y && side < 0) --winding;
  }
  return winding;
}

TEST(CoverageRasterizer, PixelsCoverTheirExactArea) {
  struct Probe {
    int x, y;
    double coverage;
  };
  struct Case {
    const char* name;
    std::vector<GeoPoint> polygon;
    std::vector<Probe> probes;
  } cases[] = {
      {"square on half pixels", {{2.5, 2.5}, {7.5, 2.5}, {7.5, 7.5}, {2.5, 7.5}},
       {{2, 4, 0.5}, {4, 2, 0.5}, {2, 2, 0.25}, {4, 4, 1}, {7, 7, 0.25}, {8, 4, 0}}},
      {"the same square turned the other way", {{2.5, 2.5}, {2.5, 7.5}, {7.5, 7.5}, {7.5, 2.5}},
       {{2, 4, 0.5}, {4, 4, 1}, {7, 7, 0.25}}},
      {"triangle halving pixels on its diagonal", {{0, 0}, {8, 0}, {0, 8}}, {{3, 4, 0.5}, {1, 1, 1}, {5, 5, 0}}},
      {"a sliver narrower than a pixel", {{1.25, 0}, {1.5, 0}, {1.5, 8}, {1.25, 8}}, {{1, 3, 0.25}, {0, 3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoverageRasterizer rasterizer;
    ASSERT_EQ(rasterizer.Rasterize(Polygons({c.polygon}), {0, 0, 10, 10}), CoverageRasterizer::kDone);
    const PixelWindow& w = rasterizer.Window();
    for (const Probe& p : c.probes) {
      SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
      EXPECT_NEAR(rasterizer.Coverage(p.x - w.x0, p.y - w.y0), p.coverage, 1e-4);
    }
  }
}

// Random star-shaped polygons of either direction match the oracle; where polygons overlap the
// non-zero rule holds: the same direction counts once, opposite directions cancel.
TEST(CoverageRasterizer, PolygonsMatchTheOracleAndOverlapsFollowNonZero) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::vector<GeoPoint> polygon;
    const int corners = 3 + round % 9;
    for (int i = 0; i < corners; ++i) {
      const double angle = (i + unit(random) * 0.9) * 2 * M_PI / corners, radius = 3 + 20 * unit(random);
      polygon.push_back({20.3 + radius * std::cos(angle), 19.7 + radius * std::sin(angle)});
    }
    if (round % 2) std::reverse(polygon.begin(), polygon.end());
    const AlphaImage oracle =
        Testing::CoverageOracle(40, 40, [&](double x, double y) { return Winding(polygon, x, y) != 0; });
    EXPECT_GT(Testing::Psnr(Rasterized(Polygons({polygon}), 40, 40), oracle), 40);
  }
  const std::vector<GeoPoint> a = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
  const std::vector<GeoPoint> b = {{6.5, 6.5}, {16.5, 6.5}, {16.5, 16.5}, {6.5, 16.5}};
  const std::vector<GeoPoint> reversed(b.rbegin(), b.rend());
  const AlphaImage same = Rasterized(Polygons({a, b}), 20, 20);
  const AlphaImage opposite = Rasterized(Polygons({a, reversed}), 20, 20);
  EXPECT_EQ(same.At(9, 9), 255);
  EXPECT_EQ(same.At(6, 9), 255);  // inside a, across b's edge: covered once
  EXPECT_EQ(opposite.At(9, 9), 0);
  EXPECT_EQ(opposite.At(6, 9), 128);  // the half beyond b's edge cancels
  EXPECT_EQ(opposite.At(4, 4), 255);
  EXPECT_EQ(opposite.At(14, 14), 255);
  // Pieces that share a partly covered pixel (the same edge at 12.5) cover its half once.
  const std::vector<GeoPoint> c = {{6, 6.5}, {12.5, 6.5}, {12.5, 16}, {6, 16}};
  const std::vector<GeoPoint> d = {{2, 2}, {12.5, 2}, {12.5, 12}, {2, 12}};
  const AlphaImage shared = Rasterized(Polygons({c, d, d}), 20, 20);
  EXPECT_EQ(shared.At(12, 9), 128);
  EXPECT_EQ(shared.At(12, 4), 128);
  EXPECT_EQ(shared.At(12, 14), 128);
}

// A scribble of thin strokes running up and down the window (an ECG trace, a dense plot) has
// millions of crossings with the sample lines: they are swept a line at a time, so memory grows
// with the edges, and crossing edges, which change their order from line to line, still give the
// oracle's coverage.
TEST(CoverageRasterizer, DenseScribblesMatchTheOracleInMemoryOfTheirEdges) {
  auto zigzag = [](int strokes, double width, double height) {
    std::vector<std::vector<GeoPoint>> polygons;
    for (int i = 0; i < strokes; ++i) {
      const double x0 = width * i / strokes, x1 = width * (i + 1) / strokes;
      const bool up = i % 2 == 0;
      const double ya = up ? 2 : height - 2, yb = up ? height - 2 : 2;
      std::vector<GeoPoint> piece = {{x0, ya}, {x1, yb}, {x1 + 0.4, yb}, {x0 + 0.4, ya}};
      // One orientation for all, as the pieces of a stroke's outline have.
      if (!up) std::reverse(piece.begin(), piece.end());
      polygons.push_back(piece);
    }
    return Polygons(polygons);
  };
  // Few strokes, checked against the oracle pixel by pixel.
  const PolygonSet few = zigzag(24, 40, 40);
  std::vector<std::vector<GeoPoint>> pieces;
  for (size_t i = 0; i < few.Count(); ++i)
    pieces.emplace_back(few.points.begin() + few.Begin(i), few.points.begin() + few.ends[i]);
  const AlphaImage oracle = Testing::CoverageOracle(40, 40, [&](double x, double y) {
    int winding = 0;
    for (const auto& piece : pieces) winding += Winding(piece, x, y);
    return winding != 0;
  });
  EXPECT_GT(Testing::Psnr(Rasterized(few, 40, 40), oracle), 40);
  // 4,000 strokes over 200 pixel rows: 16,000 edges, 50 million crossings.
  // What the rasterizer holds is bounded in every build; where the allocator counts, so is all it
  // allocated on the way.
  const PolygonSet many = zigzag(4000, 250, 200);
  CoverageRasterizer rasterizer;
  const int64_t peak = Testing::HeapPeak::Of([&] {
    EXPECT_EQ(rasterizer.Rasterize(many, {0, 0, 250, 200}), CoverageRasterizer::kDone);
  });
  EXPECT_LT(rasterizer.HeldBytes(), size_t{8} << 20);
  EXPECT_LT(peak, int64_t{8} << 20);
  EXPECT_GT(rasterizer.Coverage(125, 100), 0.99);
}

// Lines that cross the same upright edges as the line before replay its sums: the coverage of
// every cell is that of sweeping each line, bit for bit, for upright, slanted and mixed shapes,
// overlaps, fractional and whole-pixel edges, edges that begin and end inside a row, and clips.
TEST(CoverageRasterizer, ReplayedLinesGiveTheCoverageOfSweptLines) {
  std::mt19937 random(77);
  std::uniform_real_distribution<double> coordinate(-5, 70), size(0.2, 30), slant(-3, 3);
  std::uniform_int_distribution<int> kind(0, 3), count(1, 12);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::vector<GeoPoint>> polygons;
    for (int n = count(random); n > 0; --n) {
      double x = coordinate(random), y = coordinate(random), w = size(random), h = size(random);
      switch (kind(random)) {
        case 0:  // an upright rectangle at fractional places
          polygons.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
          break;
        case 1:  // on whole pixels and half pixels, wound the other way
          x = std::round(x * 2) / 2, y = std::round(y), w = std::round(w) + 1;
          polygons.push_back({{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}});
          break;
        case 2:  // slanted sides
          polygons.push_back(
              {{x, y}, {x + w, y}, {x + w + slant(random), y + h}, {x + slant(random), y + h}});
          break;
        default:  // a stepped outline: upright edges that begin and end inside rows
          polygons.push_back({{x, y},
                              {x + w, y},
                              {x + w, y + h / 3},
                              {x + w / 2, y + h / 3},
                              {x + w / 2, y + h},
                              {x, y + h}});
          break;
      }
    }
    const PolygonSet set = Polygons(polygons);
    const PixelWindow clip = round % 3 ? PixelWindow{0, 0, 64, 64} : PixelWindow{7, 3, 50, 41};
    CoverageRasterizer replayed, swept;
    swept.SetLineReplay(false);
    const auto a = replayed.Rasterize(set, clip), b = swept.Rasterize(set, clip);
    ASSERT_EQ(a, b);
    if (a != CoverageRasterizer::kDone) continue;
    const PixelWindow& w = replayed.Window();
    std::vector<uint8_t> bytesA(64 * 64, 0), bytesB(64 * 64, 0);
    replayed.WriteCoverage(bytesA.data(), 64);
    swept.WriteCoverage(bytesB.data(), 64);
    ASSERT_EQ(bytesA, bytesB) << "round " << round;
    for (int y = 0; y < w.y1 - w.y0; ++y)
      for (int x = 0; x < w.x1 - w.x0; ++x)
        ASSERT_EQ(replayed.Coverage(x, y), swept.Coverage(x, y))
            << "round " << round << " at " << x << ", " << y;
  }
}

// Crossings moved along their edges, and lines that keep the spans of the line before, give
// the coverage of placing every crossing from its edge and sweeping every line, up to float
// rounding: turned rectangles (whose order holds between joins and leaves), self-crossing stars
// and scribbles (whose order changes inside rows), holes wound either way, overlaps and clips.
TEST(CoverageRasterizer, MovedLinesGiveTheCoverageOfPlacedLines) {
  std::mt19937 random(83);
  std::uniform_real_distribution<double> coordinate(-6, 70), size(0.3, 40), unit(0, 1);
  std::uniform_int_distribution<int> kind(0, 4), count(1, 10), corners(3, 12);
  constexpr double kPi = 3.141592653589793;
  for (int round = 0; round < 500; ++round) {
    std::vector<std::vector<GeoPoint>> polygons;
    for (int n = count(random); n > 0; --n) {
      const double cx = coordinate(random), cy = coordinate(random), w = size(random), h = size(random);
      const double turn = unit(random) * 2 * kPi, c = std::cos(turn), s = std::sin(turn);
      const auto turned = [&](double x, double y) {
        return GeoPoint{cx + x * c - y * s, cy + x * s + y * c};
      };
      switch (kind(random)) {
        case 0:  // a turned rectangle
          polygons.push_back(
              {turned(-w / 2, -h / 2), turned(w / 2, -h / 2), turned(w / 2, h / 2), turned(-w / 2, h / 2)});
          break;
        case 1: {  // a self-crossing star
          const int points = corners(random) | 1;
          std::vector<GeoPoint> star;
          for (int i = 0; i < points; ++i) {
            const double a = 2 * kPi * ((i * (points / 2)) % points) / points;
            star.push_back(turned(w / 2 * std::cos(a), h / 2 * std::sin(a)));
          }
          polygons.push_back(star);
          break;
        }
        case 2: {  // a turned frame with a hole wound the other way or the same way
          polygons.push_back(
              {turned(-w / 2, -h / 2), turned(w / 2, -h / 2), turned(w / 2, h / 2), turned(-w / 2, h / 2)});
          std::vector<GeoPoint> hole = {turned(-w / 4, -h / 4), turned(w / 4, -h / 4), turned(w / 4, h / 4),
                                        turned(-w / 4, h / 4)};
          if (unit(random) < 0.7) std::reverse(hole.begin(), hole.end());
          polygons.push_back(hole);
          break;
        }
        case 3: {  // a scribble of random corners
          std::vector<GeoPoint> scribble;
          for (int i = corners(random); i > 0; --i)
            scribble.push_back(turned((unit(random) - 0.5) * w, (unit(random) - 0.5) * h));
          polygons.push_back(scribble);
          break;
        }
        default:  // a thin slanted sliver, as a stroke outline's piece
          polygons.push_back({turned(0, 0), turned(w, 0), turned(w, 0.4), turned(0, 0.4)});
          break;
      }
    }
    const PolygonSet set = Polygons(polygons);
    const PixelWindow clip = round % 3 ? PixelWindow{0, 0, 64, 64} : PixelWindow{7, 3, 50, 41};
    CoverageRasterizer moved, placed;
    placed.SetLineReplay(false);
    placed.SetMovedLines(false);
    const auto a = moved.Rasterize(set, clip), b = placed.Rasterize(set, clip);
    ASSERT_EQ(a, b);
    if (a != CoverageRasterizer::kDone) continue;
    const PixelWindow& w = moved.Window();
    for (int y = 0; y < w.y1 - w.y0; ++y)
      for (int x = 0; x < w.x1 - w.x0; ++x)
        ASSERT_NEAR(moved.Coverage(x, y), placed.Coverage(x, y), 1e-6)
            << "round " << round << " at " << x << ", " << y;
  }
}

// A clip window cuts the picture without changing what lies inside it, whatever the polygon
// does outside (edges left of it still cover the pixels to their right).
TEST(CoverageRasterizer, ClipWindowsKeepTheCoverageInside) {
  const PolygonSet set = Polygons({{{-20, 3.3}, {35.7, -10}, {30.2, 28.9}, {4.1, 33}}});
  const AlphaImage whole = Rasterized(set, 30, 30);
  const PixelWindow clip = {7, 5, 19, 22};
  const AlphaImage clipped = Rasterized(set, 30, 30, clip);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      const bool inside = x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1;
      ASSERT_NEAR(clipped.At(x, y), inside ? whole.At(x, y) : 0, 1) << x << "," << y;
    }
  }
  CoverageRasterizer rasterizer;
  EXPECT_EQ(rasterizer.Rasterize(set, {40, 40, 50, 50}), CoverageRasterizer::kNothing);
  PolygonSet huge = Polygons({{{0, 0}, {4000, 0}, {4000, 4000}}});
  EXPECT_EQ(rasterizer.Rasterize(huge, {0, 0, 4000, 4000}), CoverageRasterizer::kTooLarge);
  PolygonSet bad = Polygons({{{0, 0}, {NAN, 0}, {4, 4}}});
  EXPECT_EQ(rasterizer.Rasterize(bad, {0, 0, 10, 10}), CoverageRasterizer::kTooLarge);
  // Far corners and an edge whose slope overflows stay inside the window's cells.
  PolygonSet far = Polygons({{{-1e6, -1e6}, {1e6, 5}, {5, 5 + 1e-300}, {3, 1e6}}});
  ASSERT_EQ(rasterizer.Rasterize(far, {0, 0, 10, 10}), CoverageRasterizer::kDone);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const double c = rasterizer.Coverage(x, y);
      EXPECT_TRUE(c >= 0 && c <= 1) << x << "," << y;
    }
  }
  // Used before with other windows, and with a refused fill between, it starts clean.
  EXPECT_EQ(rasterizer.Rasterize(huge, {0, 0, 4000, 4000}), CoverageRasterizer::kTooLarge);
  ASSERT_EQ(rasterizer.Rasterize(set, {0, 0, 30, 30}), CoverageRasterizer::kDone);
  const PixelWindow& w = rasterizer.Window();
  for (int y = w.y0; y < w.y1; ++y) {
    for (int x = w.x0; x < w.x1; ++x) {
      ASSERT_NEAR(std::lround(255 * rasterizer.Coverage(x - w.x0, y - w.y0)), whole.At(x, y), 0)
          << x << "," << y;
    }
  }
}

TEST(CoverageRasterizer, ComposesSourceOverPremultipliedPixels) {
  // White opaque, transparent, and half-transparent black pixels under a half-covered pixel of
  // red at alpha 0.5 (so 0.25 of red over each).
  const uint32_t under[] = {0xFFFFFFFFu, 0x00000000u, 0x80000000u};
  const uint32_t expected[] = {0xFFFFBFBFu, 0x40400000u, 0xA0400000u};
  CoverageRasterizer rasterizer;
  ASSERT_EQ(rasterizer.Rasterize(Polygons({{{0, 0}, {3, 0}, {3, 0.5}, {0, 0.5}}}), {0, 0, 3, 1}),
            CoverageRasterizer::kDone);
  uint32_t pixels[3] = {under[0], under[1], under[2]};
  rasterizer.Compose(reinterpret_cast<uint8_t*>(pixels), sizeof pixels, 1, 0, 0, 0.5);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    for (int shift : {0, 8, 16, 24}) {
      EXPECT_NEAR(int((pixels[i] >> shift) & 0xFF), int((expected[i] >> shift) & 0xFF), 1) << shift;
    }
  }
}

// A stroke's outline filled with exact areas is the set of points within half the width of the
// path (round caps, curves joined round inside): thin strokes keep their weight, wide ones their
// shape through a loop and a cusp, where the curve turns tighter than the pen is wide.
TEST(CoverageRasterizer, StrokeOutlinesCoverTheirExactArea) {
  PathData d;
  PathFigure& f = d.figures.emplace_back();
  f.points.push_back({15, 60});
  AddCubic(f, {95, 5}, {20, 5}, {80, 62});     // a loop
  AddCubic(f, {140, 5}, {100, 5}, {150, 62});  // a cusp
  AddCubic(f, {160, 20}, {175, 60}, {185, 25});
  std::vector<Polyline> fine;
  FlattenPath(d, GeoMatrix{}, 0.002, fine);
  const std::vector<GeoPoint> exact = fine[0].points;
  StrokeShape round;
  ASSERT_TRUE(MakeStrokeShape(CapKind::Round, CapKind::Round, CapKind::Round, JoinKind::Round, 10,
                              DashKind::Solid, nullptr, 0, 0, round));
  for (double width : {0.6, 1.5, 12.0}) {
    SCOPED_TRACE(width);
    AlphaImage oracle = Testing::StrokeOracle(200, 70, exact, width);
    std::vector<Polyline> lines;
    FlattenPath(d, GeoMatrix{}, 0.1, lines);
    PolygonSet outline;
    StrokePolylines(lines, round, width, 0.1, outline);
    EXPECT_GE(Testing::Psnr(oracle, Rasterized(outline, 200, 70)), 42);
    // Every piece winds positively, so that any non-zero fill of them is their union.
    for (size_t i = 0; i < outline.Count(); ++i) {
      double area = 0;
      for (uint32_t k = outline.Begin(i); k < outline.ends[i]; ++k) {
        const GeoPoint& a = outline.points[k];
        const GeoPoint& b = outline.points[k + 1 < outline.ends[i] ? k + 1 : outline.Begin(i)];
        area += a.x * b.y - b.x * a.y;
      }
      EXPECT_GT(area, 0) << i;
    }
  }
}

// Spans of coverage (four pixels at a time where the processor allows) compose exactly as pixel
// by pixel, and pixels as the premultiplied source-over formula, rounded channel by channel.
TEST(PixelCompose, SpansMatchPixelsAndPixelsMatchTheFormula) {
  std::mt19937 random(7);
  auto byte = [&] { return uint32_t(random() % 256); };
  const double colours[][4] = {{0, 0, 0, 1}, {1, 0.5, 0.25, 1}, {0.2, 0.9, 0.4, 0.6}, {1, 1, 1, 0.01}};
  for (const auto& c : colours) {
    SCOPED_TRACE(c[3]);
    const OverComposer source(c[0], c[1], c[2], c[3]);
    const uint32_t s[4] = {uint32_t(std::lround(c[2] * c[3] * 255)), uint32_t(std::lround(c[1] * c[3] * 255)),
                           uint32_t(std::lround(c[0] * c[3] * 255)), uint32_t(std::lround(c[3] * 255))};
    // 61 pixels: whole groups of four and a tail; runs of empty and full coverage among the rest.
    std::vector<uint32_t> pixels(61);
    std::vector<uint8_t> coverage(61);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint32_t alpha = byte();
      auto channel = [&] { return alpha ? byte() % (alpha + 1) : 0; };
      pixels[i] = channel() | channel() << 8 | channel() << 16 | alpha << 24;
      coverage[i] = uint8_t(i < 8 ? 0 : i < 16 ? 255 : i % 5 == 0 ? 0 : byte());
    }
    std::vector<uint32_t> spans = pixels, single = pixels;
    source.PutSpan(spans.data(), coverage.data(), int(spans.size()));
    for (size_t i = 0; i < single.size(); ++i) {
      if (coverage[i]) source.Put(single[i], coverage[i]);
    }
    EXPECT_EQ(spans, single);
    for (size_t i = 0; i < pixels.size(); ++i) {
      SCOPED_TRACE(i);
      const double cov = coverage[i];
      const double keep = 255 - std::round(s[3] * cov / 255);
      for (int k = 0; k < 4; ++k) {
        const double under = (pixels[i] >> (8 * k)) & 0xFF;
        const double expected = std::min(255.0, std::round(s[k] * cov / 255) + std::round(under * keep / 255));
        EXPECT_EQ(double((single[i] >> (8 * k)) & 0xFF), expected) << k;
      }
    }
  }
}

// A mask composes only where it lies inside the target's clip, and says where it drew.
TEST(PixelCompose, MasksStayInsideTheClip) {
  std::vector<uint32_t> pixels(8 * 6, 0xFFFFFFFFu);
  DirectPixels target;
  target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
  target.stride = 8 * 4;
  target.clip = {2, 1, 6, 5};
  const std::vector<uint8_t> mask(4 * 4, 255);
  // Placed at (4, 3): its right and bottom halves lie outside the clip.
  const PixelWindow drawn = ComposeMask(target, mask.data(), 4, 4, 4, 4, 3, 0, 0, 0, 1);
  EXPECT_EQ(drawn.x0, 4);
  EXPECT_EQ(drawn.y0, 3);
  EXPECT_EQ(drawn.x1, 6);
  EXPECT_EQ(drawn.y1, 5);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 4 && x < 6 && y >= 3 && y < 5;
      EXPECT_EQ(pixels[size_t(y) * 8 + size_t(x)], inside ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
    }
  }
  // A target clipped to nothing is left alone.
  target.clip = {};
  EXPECT_TRUE(ComposeMask(target, mask.data(), 4, 4, 4, 4, 3, 0, 0, 0, 1).Empty());
}

// Thin curves stroked through a render target, clipped to a rectangle and inside a layer, come
// out as Cairo strokes them.
TEST(CoverageRasterizer, StrokesThroughATargetMatchCairo) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> u(10, 190);
  std::vector<TComPtr<ID2D1PathGeometry>> paths;
  for (int i = 0; i < 40; ++i) {
    TComPtr<ID2D1PathGeometry> path;
    ASSERT_EQ(CreatePathGeometry(nullptr, path.ReleaseAndGetAddressOf()), S_OK);
    TComPtr<ID2D1GeometrySink> sink;
    path->Open(sink.ReleaseAndGetAddressOf());
    const float x = u(random), y = u(random);
    sink->BeginFigure({x, y}, D2D1_FIGURE_BEGIN_HOLLOW);
    sink->AddLine({x + u(random) / 8, y + u(random) / 8});
    sink->AddBezier({{x + 9, y - 15}, {x - 12, y + 4}, {x + 5, y + 20}});
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    sink->Close();
    paths.push_back(path);
  }
  for (const bool layer : {false, true}) {
    SCOPED_TRACE(layer ? "in a layer" : "on the target");
    Platform::Test::Canvas canvas(200, 200);
    canvas.target->BeginDraw();
    canvas.target->Clear(D2D1::ColorF(1, 1, 1));
    canvas.target->PushAxisAlignedClip({20, 15, 170, 180}, D2D1_ANTIALIAS_MODE_ALIASED);
    if (layer) canvas.target->PushLayer(D2D1::LayerParameters(D2D1::InfiniteRect(), nullptr,
                                                              D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                                              D2D1::IdentityMatrix(), 0.5f),
                                        nullptr);
    TComPtr<ID2D1SolidColorBrush> brush = canvas.Brush(0.2f, 0.1f, 0.6f, 0.9f);
    for (const auto& path : paths) canvas.target->DrawGeometry(path.Get(), brush.Get(), 0.7f, nullptr);
    if (layer) canvas.target->PopLayer();
    canvas.target->PopAxisAlignedClip();
    ASSERT_EQ(canvas.target->EndDraw(), S_OK);

    // The same strokes by Cairo on a surface of the same pixels.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_rectangle(cr, 20, 15, 150, 165);
    cairo_clip(cr);
    if (layer) cairo_push_group(cr);
    cairo_set_source_rgba(cr, 0.2, 0.1, 0.6, 0.9);
    for (const auto& path : paths) StrokeGeometry(cr, path.Get(), D2D1::IdentityMatrix(), 0.7f, nullptr);
    if (layer) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, 0.5);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const std::vector<uint8_t> ours = canvas.Pixels();
    const uint8_t* theirs = cairo_image_surface_get_data(surface);
    std::vector<double> reference(ours.size());
    for (size_t i = 0; i < ours.size(); ++i) reference[i] = theirs[i];
    EXPECT_GT(Platform::Test::Psnr(ours, reference), 34);
    // Nothing outside the clip.
    EXPECT_EQ(canvas.At(ours, 10, 100, 0), 255);
    EXPECT_EQ(canvas.At(ours, 180, 100, 0), 255);
    cairo_surface_destroy(surface);
  }
}

TComPtr<ID2D1PathGeometry> Figures(const std::vector<std::vector<D2D1_POINT_2F>>& figures, bool closed) {
  TComPtr<ID2D1PathGeometry> path;
  EXPECT_EQ(CreatePathGeometry(nullptr, path.ReleaseAndGetAddressOf()), S_OK);
  TComPtr<ID2D1GeometrySink> sink;
  EXPECT_EQ(path->Open(sink.ReleaseAndGetAddressOf()), S_OK);
  for (const auto& points : figures) {
    sink->BeginFigure(points[0], D2D1_FIGURE_BEGIN_HOLLOW);
    sink->AddLines(points.data() + 1, uint32_t(points.size() - 1));
    sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
  }
  EXPECT_EQ(sink->Close(), S_OK);
  return path;
}

TComPtr<ID2D1StrokeStyle> RoundPen() {
  TComPtr<ID2D1StrokeStyle> style;
  EXPECT_EQ(CreateStrokeStyle(nullptr,
                              D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                          D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND),
                              nullptr, 0, style.ReleaseAndGetAddressOf()),
            S_OK);
  return style;
}

struct StrokeCase {
  const char* name;
  std::vector<std::vector<D2D1_POINT_2F>> figures;
  bool closed;
  float width;
};

const StrokeCase kOverlappingStrokes[] = {
    {"a self-crossing polyline",
     {{{10.2f, 10.7f}, {90.4f, 50.1f}, {15.6f, 55.3f}, {85.1f, 12.2f}, {50.3f, 58.9f}}},
     false,
     3.3f},
    {"a line retraced", {{{12.3f, 20.2f}, {88.1f, 41.7f}, {12.3f, 20.2f}, {88.1f, 41.7f}}}, false, 2.6f},
    {"adjacent rectangles",
     {{{10.5f, 10.3f}, {50.5f, 10.3f}, {50.5f, 50.3f}, {10.5f, 50.3f}},
      {{50.5f, 10.3f}, {90.5f, 10.3f}, {90.5f, 50.3f}, {50.5f, 50.3f}}},
     true,
     1.4f},
};

// Strokes whose pieces overlap (every join, a line drawn twice, two figures sharing an edge)
// drawn through a target in a plain colour cover the pen's sweep once: the 16 × 16 sampled union,
// on the whole target and under whole-pixel clips.
TEST(CoverageRasterizer, OverlappingStrokesThroughATargetMatchTheOracle) {
  const PixelWindow clips[] = {{}, {0, 0, 100, 64}, {7, 4, 61, 47}};
  for (const StrokeCase& c : kOverlappingStrokes) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<GeoPoint>> lines;
    for (const auto& figure : c.figures) {
      std::vector<GeoPoint>& line = lines.emplace_back();
      for (D2D1_POINT_2F p : figure) line.push_back({p.x, p.y});
      if (c.closed) line.push_back(line.front());
    }
    for (const PixelWindow& clip : clips) {
      SCOPED_TRACE(clip.x1);
      const AlphaImage oracle = Testing::CoverageOracle(100, 64, [&](double x, double y) {
        if (!clip.Empty() && (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1)) return false;
        for (const auto& line : lines)
          if (Testing::PolylineDistance({x, y}, line) <= c.width / 2) return true;
        return false;
      });
      Platform::Test::Canvas canvas(100, 64);
      canvas.target->BeginDraw();
      if (!clip.Empty())
        canvas.target->PushAxisAlignedClip({float(clip.x0), float(clip.y0), float(clip.x1), float(clip.y1)},
                                           D2D1_ANTIALIAS_MODE_ALIASED);
      canvas.target->DrawGeometry(Figures(c.figures, c.closed).Get(), canvas.Brush(0, 0, 0).Get(), c.width,
                                  RoundPen().Get());
      if (!clip.Empty()) canvas.target->PopAxisAlignedClip();
      ASSERT_EQ(canvas.target->EndDraw(), S_OK);
      const AlphaImage drawn{100, 64, canvas.Alpha()};
      // The ink agrees within 2 levels a touched pixel (over-inking shows here); single pixels
      // differ by the flattening of the round joins.
      double ink = 0;
      int touched = 0;
      for (size_t i = 0; i < drawn.alpha.size(); ++i) {
        ink += int(drawn.alpha[i]) - int(oracle.alpha[i]);
        touched += drawn.alpha[i] || oracle.alpha[i];
      }
      EXPECT_LE(std::fabs(ink) / touched, 2.0);
      EXPECT_GE(Testing::Psnr(drawn, oracle), 45);
    }
  }
}

// Every fast path of the target gives the pixels of the general route it shortens: plain-colour
// strokes (a brush of one colour that is not a solid-colour brush takes Cairo's route), on the
// whole target and under whole-pixel clips, and glyph runs (an opaque opacity brush takes the
// path fill).
TEST(CoverageRasterizer, FastPathsDrawAsTheGeneralRoute) {
  const D2D1_RECT_F clips[] = {{-1e9f, -1e9f, 1e9f, 1e9f}, {0, 0, 100, 64}, {7, 4, 61, 47}};
  const D2D1_COLOR_F colour = {0.7f, 0.2f, 0.1f, 0.8f};
  for (const StrokeCase& c : kOverlappingStrokes) {
    SCOPED_TRACE(c.name);
    for (const D2D1_RECT_F& clip : clips) {
      SCOPED_TRACE(clip.right);
      std::vector<uint8_t> pictures[2];
      for (int route = 0; route < 2; ++route) {
        Platform::Test::Canvas canvas(100, 64);
        TComPtr<ID2D1Brush> brush;
        if (route == 0) {
          brush = canvas.Brush(colour.r, colour.g, colour.b, colour.a);
        } else {
          const D2D1_GRADIENT_STOP stops[] = {{0, colour}, {1, colour}};
          TComPtr<ID2D1GradientStopCollection> collection;
          ASSERT_EQ(
              canvas.target->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
                                                          collection.ReleaseAndGetAddressOf()),
              S_OK);
          TComPtr<ID2D1LinearGradientBrush> gradient;
          ASSERT_EQ(canvas.target->CreateLinearGradientBrush(
                        D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES{{0, 0}, {100, 0}}, nullptr, collection.Get(),
                        gradient.ReleaseAndGetAddressOf()),
                    S_OK);
          brush = gradient;
        }
        canvas.target->BeginDraw();
        canvas.target->Clear(D2D1::ColorF(0.2f, 0.5f, 0.9f, 1));
        canvas.target->PushAxisAlignedClip(clip, D2D1_ANTIALIAS_MODE_ALIASED);
        canvas.target->DrawGeometry(Figures(c.figures, c.closed).Get(), brush.Get(), c.width,
                                    RoundPen().Get());
        canvas.target->DrawGeometry(Figures(c.figures, c.closed).Get(), brush.Get(), 0.6f, nullptr);
        canvas.target->PopAxisAlignedClip();
        ASSERT_EQ(canvas.target->EndDraw(), S_OK);
        pictures[route] = canvas.Pixels();
      }
      std::vector<double> general(pictures[1].begin(), pictures[1].end());
      EXPECT_GE(Platform::Test::Psnr(pictures[0], general), 40);
    }
  }
}

// One pass that clips, unclips, nests clips and layers between strokes: each stroke straight into
// the pixels keeps to the clip in force when it is drawn, as the general route does, and the
// clears of the whole target (white, then nothing) match the general route's pixels too.
TEST(CoverageRasterizer, FastPathsFollowEveryClipChangeOfAPass) {
  const D2D1_COLOR_F colour = {0.1f, 0.3f, 0.8f, 0.9f};
  const StrokeCase& c = kOverlappingStrokes[0];
  std::vector<uint8_t> pictures[2][2];
  for (int route = 0; route < 2; ++route) {
    for (const bool white : {true, false}) {
      Platform::Test::Canvas canvas(100, 64);
      TComPtr<ID2D1Brush> brush;
      if (route == 0) {
        brush = canvas.Brush(colour.r, colour.g, colour.b, colour.a);
      } else {
        const D2D1_GRADIENT_STOP stops[] = {{0, colour}, {1, colour}};
        TComPtr<ID2D1GradientStopCollection> collection;
        ASSERT_EQ(canvas.target->CreateGradientStopCollection(
                      stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, collection.ReleaseAndGetAddressOf()),
                  S_OK);
        TComPtr<ID2D1LinearGradientBrush> gradient;
        ASSERT_EQ(canvas.target->CreateLinearGradientBrush(
                      D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES{{0, 0}, {100, 0}}, nullptr, collection.Get(),
                      gradient.ReleaseAndGetAddressOf()),
                  S_OK);
        brush = gradient;
      }
      TComPtr<ID2D1Geometry> figures = Figures(c.figures, c.closed);
      auto stroke = [&] {
        canvas.target->DrawGeometry(figures.Get(), brush.Get(), c.width, RoundPen().Get());
      };
      canvas.target->BeginDraw();
      canvas.target->Clear(white ? D2D1::ColorF(1, 1, 1, 1) : D2D1::ColorF(0, 0, 0, 0));
      canvas.target->PushAxisAlignedClip({5, 5, 40, 30}, D2D1_ANTIALIAS_MODE_ALIASED);
      stroke();
      canvas.target->PopAxisAlignedClip();
      canvas.target->PushAxisAlignedClip({50, 8, 95, 60}, D2D1_ANTIALIAS_MODE_ALIASED);
      stroke();
      canvas.target->PushAxisAlignedClip({60, 30, 80, 50}, D2D1_ANTIALIAS_MODE_ALIASED);
      canvas.target->Clear(D2D1::ColorF(1, 1, 1, 1));
      stroke();
      canvas.target->PopAxisAlignedClip();
      canvas.target->PopAxisAlignedClip();
      canvas.target->PushLayer(D2D1::LayerParameters(D2D1_RECT_F{20, 35, 45, 62}), nullptr);
      stroke();
      canvas.target->PopLayer();
      canvas.target->PushAxisAlignedClip({0, 0, 12, 64}, D2D1_ANTIALIAS_MODE_ALIASED);
      stroke();
      canvas.target->PopAxisAlignedClip();
      ASSERT_EQ(canvas.target->EndDraw(), S_OK);
      pictures[route][white ? 0 : 1] = canvas.Pixels();
    }
  }
  for (int clear = 0; clear < 2; ++clear) {
    SCOPED_TRACE(clear == 0 ? "on white" : "on nothing");
    std::vector<double> general(pictures[1][clear].begin(), pictures[1][clear].end());
    EXPECT_GE(Platform::Test::Psnr(pictures[0][clear], general), 40);
  }
}

}  // namespace
}  // namespace TQ::Platform::D2D
