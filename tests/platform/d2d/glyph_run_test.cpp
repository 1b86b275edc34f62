// Runs of glyph outlines (a winding group of transformed path geometries in a plain colour) are
// drawn from cached coverage masks; what they draw must match the outlines filled one by one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/platform/d2d/canvas.h"

namespace TQ::Platform::Test {
namespace {

// A glyph-like outline in em units, y up: a square ring (the hole runs the other way) with a
// curved tail; `solid` leaves the hole out. With `evenOdd` the hole runs the outer square's way and
// only the even-odd rule keeps it open.
TComPtr<ID2D1PathGeometry> Outline(ID2D1Factory* factory, bool solid = false, bool evenOdd = false) {
  TComPtr<ID2D1PathGeometry> path;
  EXPECT_EQ(S_OK, factory->CreatePathGeometry(path.ReleaseAndGetAddressOf()));
  TComPtr<ID2D1GeometrySink> sink;
  EXPECT_EQ(S_OK, path->Open(sink.ReleaseAndGetAddressOf()));
  sink->SetFillMode(evenOdd ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING);
  sink->BeginFigure({0.05f, 0}, D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLine({0.6f, 0});
  sink->AddLine({0.6f, 0.7f});
  sink->AddLine({0.05f, 0.7f});
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  if (!solid) {
    sink->BeginFigure({0.2f, 0.15f}, D2D1_FIGURE_BEGIN_FILLED);
    if (evenOdd) {
      sink->AddLine({0.45f, 0.15f});
      sink->AddLine({0.45f, 0.55f});
      sink->AddLine({0.2f, 0.55f});
    } else {
      sink->AddLine({0.2f, 0.55f});
      sink->AddLine({0.45f, 0.55f});
      sink->AddLine({0.45f, 0.15f});
    }
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  }
  sink->BeginFigure({0.6f, 0.1f}, D2D1_FIGURE_BEGIN_FILLED);
  sink->AddBezier({{0.8f, -0.1f}, {0.9f, 0.2f}, {0.7f, 0.35f}});
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  EXPECT_EQ(S_OK, sink->Close());
  return path;
}

std::vector<TComPtr<ID2D1Geometry>> Place(ID2D1Factory* factory, ID2D1Geometry* outline,
                                          const std::vector<D2D1_MATRIX_3X2_F>& matrices) {
  std::vector<TComPtr<ID2D1Geometry>> placed;
  for (const D2D1_MATRIX_3X2_F& m : matrices) {
    TComPtr<ID2D1TransformedGeometry> g;
    EXPECT_EQ(S_OK, factory->CreateTransformedGeometry(outline, &m, g.ReleaseAndGetAddressOf()));
    placed.emplace_back(g.Get());
  }
  return placed;
}

// The alpha of the glyphs drawn as one run, or one outline after the other.
std::vector<uint8_t> Draw(const std::vector<D2D1_MATRIX_3X2_F>& matrices, bool asRun,
                          const D2D1_RECT_F* clip = nullptr, bool solid = false, bool evenOdd = false) {
  Canvas canvas(200, 120);
  TComPtr<ID2D1PathGeometry> outline = Outline(canvas.factory.Get(), solid, evenOdd);
  std::vector<TComPtr<ID2D1Geometry>> placed = Place(canvas.factory.Get(), outline.Get(), matrices);
  TComPtr<ID2D1SolidColorBrush> brush = canvas.Brush(0, 0, 0);
  canvas.target->BeginDraw();
  if (clip) canvas.target->PushAxisAlignedClip(*clip, D2D1_ANTIALIAS_MODE_ALIASED);
  if (asRun) {
    TComPtr<ID2D1GeometryGroup> group;
    EXPECT_EQ(S_OK, canvas.factory->CreateGeometryGroup(D2D1_FILL_MODE_WINDING,
                                                        reinterpret_cast<ID2D1Geometry**>(placed.data()),
                                                        static_cast<uint32_t>(placed.size()),
                                                        group.ReleaseAndGetAddressOf()));
    canvas.target->FillGeometry(group.Get(), brush.Get());
  } else {
    for (const TComPtr<ID2D1Geometry>& g : placed) canvas.target->FillGeometry(g.Get(), brush.Get());
  }
  if (clip) canvas.target->PopAxisAlignedClip();
  EXPECT_EQ(S_OK, canvas.target->EndDraw());
  return canvas.Alpha();
}

double Sum(const std::vector<uint8_t>& a) {
  double s = 0;
  for (uint8_t v : a) s += v;
  return s;
}

// A line of glyphs at fractional positions, as text places them (y flipped).
std::vector<D2D1_MATRIX_3X2_F> Line(float size, int count, float advance, float x, float y, bool flip = true) {
  std::vector<D2D1_MATRIX_3X2_F> matrices;
  for (int i = 0; i < count; ++i)
    matrices.push_back({size, 0, 0, flip ? -size : size, x + i * advance, y + 0.37f * i});
  return matrices;
}

TEST(GlyphRun, DrawsWhatTheOutlinesFillOneByOne) {
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  struct Case {
    const char* name;
    std::vector<D2D1_MATRIX_3X2_F> matrices;
  } cases[] = {
      {"small text", Line(11.3f, 14, 12.37f, 3.3f, 40.6f)},
      {"large text", Line(52.9f, 3, 61.1f, 2.8f, 100.2f)},
      {"upright, not flipped", Line(17.2f, 8, 21.6f, 5.1f, 20.9f, false)},
      {"far apart", {{9, 0, 0, -9, 1.6f, 12.2f}, {9, 0, 0, -9, 186.4f, 115.7f}}},
      // Turned glyphs are filled as paths.
      {"rotated", {{20 * c, 20 * s, -20 * s, 20 * c, 60.5f, 30.2f}, {20 * c, 20 * s, -20 * s, 20 * c, 120.2f, 60.9f}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<uint8_t> run = Draw(k.matrices, true);
    const std::vector<uint8_t> paths = Draw(k.matrices, false);
    ASSERT_GT(Sum(paths), 0);
    // Positions are kept to an eighth of a pixel along the line (a quarter across it): edges may
    // differ a little, never more. Quarters along the line stay under 39 dB.
    int worst = 0;
    for (size_t i = 0; i < run.size(); ++i) worst = std::max(worst, std::abs(run[i] - paths[i]));
    EXPECT_LE(worst, 80);
    EXPECT_NEAR(Sum(run) / Sum(paths), 1.0, 0.01);
    std::vector<double> reference(paths.begin(), paths.end());
    EXPECT_GE(Psnr(run, reference), 40.0);
  }
}

// Masks outlive the target that made them and are found by what an outline holds: another page
// drawing the same glyphs gets the same pixels, and a different outline (even one built where the
// first one's memory was) never gets the first one's masks.
TEST(GlyphRun, MasksFollowTheOutlineAcrossTargets) {
  const std::vector<D2D1_MATRIX_3X2_F> line = Line(11.3f, 14, 12.37f, 3.3f, 40.6f);
  const std::vector<uint8_t> ring = Draw(line, true);
  const std::vector<uint8_t> solidRun = Draw(line, true, nullptr, true);
  const std::vector<uint8_t> solidPaths = Draw(line, false, nullptr, true);
  EXPECT_GT(Sum(solidRun), Sum(ring) * 1.1);
  EXPECT_NEAR(Sum(solidRun) / Sum(solidPaths), 1.0, 0.01);
  std::vector<double> reference(solidPaths.begin(), solidPaths.end());
  EXPECT_GE(Psnr(solidRun, reference), 40.0);
  EXPECT_EQ(Draw(line, true), ring);
}

// An even-odd outline's masks are filled by Cairo rather than the coverage rasterizer, into the
// same store: its hole stays open and the run matches the outlines filled one by one.
TEST(GlyphRun, EvenOddOutlinesKeepTheirHoles) {
  const std::vector<D2D1_MATRIX_3X2_F> line = Line(11.3f, 14, 12.37f, 3.3f, 40.6f);
  const std::vector<uint8_t> run = Draw(line, true, nullptr, false, true);
  const std::vector<uint8_t> paths = Draw(line, false, nullptr, false, true);
  const std::vector<uint8_t> solid = Draw(line, true, nullptr, true);
  ASSERT_GT(Sum(paths), 0);
  EXPECT_LT(Sum(run), Sum(solid) * 0.9);
  EXPECT_NEAR(Sum(run) / Sum(paths), 1.0, 0.01);
  std::vector<double> reference(paths.begin(), paths.end());
  EXPECT_GE(Psnr(run, reference), 40.0);
  // Drawn again from the stored masks.
  EXPECT_EQ(Draw(line, true, nullptr, false, true), run);
}

TEST(GlyphRun, StaysInsideTheClip) {
  const std::vector<D2D1_MATRIX_3X2_F> line = Line(11.3f, 14, 12.37f, 3.3f, 40.6f);
  const D2D1_RECT_F clip = {0, 0, 90, 120};
  const std::vector<uint8_t> clipped = Draw(line, true, &clip);
  const std::vector<uint8_t> whole = Draw(line, true);
  for (uint32_t y = 0; y < 120; ++y) {
    for (uint32_t x = 0; x < 200; ++x) {
      const size_t i = size_t{y} * 200 + x;
      ASSERT_EQ(clipped[i], x < 90 ? whole[i] : 0) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace TQ::Platform::Test
