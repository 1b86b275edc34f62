// Tiling patterns: coloured and uncoloured cells, small cells through the tile brush and large
// ones drawn one by one, rotated and inside forms, the period of the cells on the device, and
// patterns that are broken, huge or reach themselves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/graphics/renderers/paint_page.h"

namespace TQ::Graphics::Test {
namespace {

// Probes that expect white land in the unpainted part of a cell. They catch a pattern that floods
// its cell, as the blue and red probes catch one that paints nothing.
const Rgba kWhite = {255, 255, 255, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kRed = {255, 0, 0, 255};

// A tiling pattern of `step` units whose cell paints `content`.
std::string Pattern(double step, const std::string& content, int paintType = 1, const std::string& extra = "") {
  // std::to_string writes six decimals, so 10 becomes "10.000000" and the smallest step used here,
  // 0.001, is still "0.001000". A step under half a millionth would be written as zero.
  const std::string s = std::to_string(step);
  // BBox and both steps share one size, so neighbouring cells meet without gap or overlap. The
  // empty Resources entry is added only when `extra` has none, which keeps the key from appearing
  // twice in the dictionary.
  return PDF::Content::Test::StreamObject(content, "/PatternType 1/PaintType " + std::to_string(paintType) +
                                                       "/TilingType 1/BBox[0 0 " + s + " " + s + "]/XStep " + s +
                                                       "/YStep " + s +
                                                       (extra.find("/Resources") == std::string::npos ? "/Resources<<>>" : "") +
                                                       extra);
}

// The point is in page units, so one list of probes serves both scales.
struct Probe {
  double x, y;
  Rgba colour;
};

// In a 10-unit cell whose square covers 0 to 5, the point (52.5, 32.5) lies 2.5 into its cell both
// ways and is blue. (57.5, 37.5) lies 7.5 into it and stays white, and (7.5, 2.5) misses in x
// alone. The rotation sends (x, y) to (-y, x), so the square moves to x -5 to 0, which repeats at
// 5 to 10: there (7.5, 2.5) is blue and (2.5, 2.5) white.
TEST(TilingPatterns, CellsRepeatOverTheFill) {
  struct Case {
    const char* name;
    std::string content;
    std::string resources;
    // Later strings are numbered on from there: the second one is the form that /F names as object
    // 6.
    std::vector<std::string> objects;  // object 5 is the pattern
    std::vector<Probe> probes;
  } cases[] = {
      {"coloured 10-unit cells (tile brush)", "/Pattern cs /P scn 0 0 100 100 re f", "<</Pattern<</P 5 0 R>>>>",
       {Pattern(10, "0 0 1 rg 0 0 5 5 re f")},
       {{2.5, 2.5, kBlue}, {7.5, 7.5, kWhite}, {52.5, 32.5, kBlue}, {57.5, 37.5, kWhite}, {7.5, 2.5, kWhite}}},
      {"coloured 80-unit cells (drawn one by one)", "/Pattern cs /P scn 0 0 100 100 re f", "<</Pattern<</P 5 0 R>>>>",
       {Pattern(80, "0 0 1 rg 0 0 40 40 re f")},
       {{20, 20, kBlue}, {60, 60, kWhite}, {90, 90, kBlue}, {60, 20, kWhite}}},
      {"uncoloured cells in the current colour", "/CP cs 1 0 0 /P scn 0 0 100 100 re f",
       "<</Pattern<</P 5 0 R>>/ColorSpace<</CP[/Pattern/DeviceRGB]>>>>", {Pattern(10, "0 0 5 5 re f", 2)},
       {{2.5, 2.5, kRed}, {7.5, 7.5, kWhite}, {92.5, 42.5, kRed}}},
      {"uncoloured large cells", "/CP cs 1 0 0 /P scn 0 0 100 100 re f",
       "<</Pattern<</P 5 0 R>>/ColorSpace<</CP[/Pattern/DeviceRGB]>>>>", {Pattern(70, "0 0 35 35 re f", 2)},
       {{10, 10, kRed}, {50, 50, kWhite}, {80, 80, kRed}}},
      // The cell's own strokes take the pattern's colour too, not the outer stroke colour.
      {"uncoloured cells stroking in the fill colour", "/CP cs 1 0 0 /P scn 0 0 100 100 re f",
       "<</Pattern<</P 5 0 R>>/ColorSpace<</CP[/Pattern/DeviceRGB]>>>>", {Pattern(10, "0 5 m 10 5 l 4 w S", 2)},
       {{2.5, 5, kRed}, {52.5, 45, kRed}, {2.5, 9.5, kWhite}}},
      {"uncoloured large cells stroking in the fill colour", "/CP cs 1 0 0 /P scn 0 0 100 100 re f",
       "<</Pattern<</P 5 0 R>>/ColorSpace<</CP[/Pattern/DeviceRGB]>>>>", {Pattern(70, "0 35 m 70 35 l 10 w S", 2)},
       {{20, 35, kRed}, {20, 50, kWhite}}},
      {"uncoloured cells filling in the stroke colour", "/CP CS 0 0 1 /P SCN 20 w 0 50 m 100 50 l S",
       "<</Pattern<</P 5 0 R>>/ColorSpace<</CP[/Pattern/DeviceRGB]>>>>", {Pattern(10, "0 0 5 5 re f", 2)},
       {{2.5, 42.5, kBlue}, {52.5, 52.5, kBlue}, {7.5, 47.5, kWhite}, {52.5, 80, kWhite}}},
      {"rotated a quarter turn", "/Pattern cs /P scn 0 0 100 100 re f", "<</Pattern<</P 5 0 R>>>>",
       {Pattern(10, "0 0 1 rg 0 0 5 5 re f", 1, "/Matrix[0 1 -1 0 0 0]")},
       {{7.5, 2.5, kBlue}, {2.5, 2.5, kWhite}, {57.5, 32.5, kBlue}}},
      {"in a form moved by 3 units", "/F Do", "<</XObject<</F 6 0 R>>>>",
       {Pattern(10, "0 0 1 rg 0 0 5 5 re f"),
        PDF::Content::Test::StreamObject("/Pattern cs /P scn 0 0 100 100 re f",
                                         "/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Matrix[1 0 0 1 3 0]"
                                         "/Resources<</Pattern<</P 5 0 R>>>>")},
       {{5.5, 2.5, kBlue}, {1.5, 2.5, kWhite}, {55.5, 42.5, kBlue}}},
      {"large cells in a form", "/F Do", "<</XObject<</F 6 0 R>>>>",
       {Pattern(80, "0 0 1 rg 0 0 40 40 re f"),
        PDF::Content::Test::StreamObject("/Pattern cs /P scn 0 0 100 100 re f",
                                         "/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Matrix[1 0 0 1 3 0]"
                                         "/Resources<</Pattern<</P 5 0 R>>>>")},
       {{20, 20, kBlue}, {1.5, 20, kWhite}, {93, 90, kBlue}}},
  };
  for (const Case& c : cases) {
    for (double scale : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
      CPaintPage page(100, 100, c.content, c.resources, c.objects);
      page.Render(scale);
      for (const Probe& p : c.probes) {
        SCOPED_TRACE("at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
        // No probe lies closer than 1.5 units to an edge of ink, so blended edge pixels stay out
        // of the comparison.
        EXPECT_TRUE(Near(page.AtPoint(p.x, p.y, scale), p.colour, 8));
      }
    }
  }
}

// A 10-unit uncoloured cell holding one bar: at R dpi the bars repeat every 10·R/72 pixels.
TEST(TilingPatterns, BarsRepeatAtTheCellPeriodOnTheDevice) {
  // At 150 dpi the period is 20.83 pixels, not a whole number, so a renderer that rounds its cell
  // to whole pixels shows up there.
  for (double dpi : {72.0, 150.0, 300.0}) {
    SCOPED_TRACE(dpi);
    const double scale = dpi / 72;
    CPaintPage page(200, 20, "/CP cs 0 0 0 /P scn 0 0 200 20 re f",
                    "<</Pattern<</P 5 0 R>>/ColorSpace<</CP[/Pattern/DeviceRGB]>>>>",
                    {Pattern(10, "0 0 2 10 re f", 2)});
    page.Render(scale);
    // The centre of ink of each bar along the middle row.
    const uint32_t y = page.PixelHeight() / 2;
    const double period = 10 * scale;
    std::vector<double> centres;
    // Only cells that end before the right border are measured; one that ends exactly on it is
    // left out.
    for (int k = 0; (k + 1) * period < page.PixelWidth(); ++k) {
      double ink = 0, moment = 0;
      // Both ends are cut to whole pixels by the same expression, so one window ends where the
      // next begins and no pixel counts twice.
      for (uint32_t x = static_cast<uint32_t>(k * period); x < static_cast<uint32_t>((k + 1) * period); ++x) {
        // The bars are black on white, so 255 less the green channel is 0 on bare paper and 255
        // under full ink. A blended pixel counts by its share, which gives the centre to a
        // fraction of a pixel.
        const double v = 255 - page.At(x, y).g;
        ink += v;
        moment += v * (x + 0.5);
      }
      // Stops before a bar without ink leads to a division by zero.
      ASSERT_GT(ink, 0) << "bar " << k;
      centres.push_back(moment / ink);
    }
    // With too few bars the loop below would pass while checking next to nothing.
    ASSERT_GE(centres.size(), 10u);
    for (size_t k = 1; k < centres.size(); ++k) {
      SCOPED_TRACE(k);
      // Distances run from the first bar, not the neighbour, so a small error in each cell adds
      // up. A period of 21 instead of 20.83 pixels would be 1.5 pixels off by the tenth bar.
      EXPECT_NEAR(centres[k] - centres[0], k * period, 0.5);
    }
  }
}

// Patterns that cannot be tiled paint nothing, quickly, and the square after them is drawn.
TEST(TilingPatterns, BrokenHugeAndCyclicPatternsEndAndTheRestIsDrawn) {
  struct Case {
    const char* name;
    std::string fill;
    // The first string is object 5, the pattern /P. In the cycle the second is object 6, so /P
    // paints with /Q and /Q with /P again. The XStep 0 pattern is written out because Pattern
    // gives both steps one value.
    std::vector<std::string> objects;
  } cases[] = {
      {"XStep 0", "0 0 20 20 re f",
       {PDF::Content::Test::StreamObject("0 0 1 rg 0 0 5 5 re f",
                                         "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 0/YStep 100")}},
      {"singular Matrix", "0 0 20 20 re f", {Pattern(10, "0 0 1 rg 0 0 5 5 re f", 1, "/Matrix[0 0 0 0 0 0]")}},
      {"65-unit cells over a 2e6-unit rectangle", "-1000000 -1000000 2000000 2000000 re f",
       {Pattern(65, "0 0 1 rg 0 0 5 5 re f")}},
      {"tiny cells over a 2e6-unit rectangle", "-1000000 -1000000 2000000 2000000 re f",
       {Pattern(0.001, "0 0 1 rg 0 0 .0005 .0005 re f")}},
      {"P1 -> P2 -> P1", "0 0 20 20 re f",
       {Pattern(10, "/Pattern cs /Q scn 0 0 10 10 re f", 1, "/Resources<</Pattern<</Q 6 0 R>>>>"),
        Pattern(70, "/Pattern cs /P scn 0 0 70 70 re f", 1, "/Resources<</Pattern<</P 5 0 R>>>>")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The q and Q keep the pattern colour inside the first fill. The red square is painted last
    // and covers the right half of the page, so it appears only if the content after the pattern
    // still runs.
    CPaintPage page(40, 20, "q /Pattern cs /P scn " + c.fill + " Q 1 0 0 rg 20 0 20 20 re f", "<</Pattern<</P 5 0 R>>>>",
                    c.objects);
    page.Render(2);
    // The 65-unit cells number about 30,769 each way over that rectangle, some 947 million in all,
    // and the tiny ones far more. Visiting them one by one would break this bound.
    EXPECT_LT(page.Seconds(), 2.0);
    EXPECT_TRUE(Near(page.AtPoint(30, 10, 2), kRed, 3));
  }
}

}  // namespace
}  // namespace TQ::Graphics::Test
