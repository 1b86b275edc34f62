// Shadings painted by sh and as shading patterns: gradients with and without Extend, radial
// gradients between two circles, function-based shadings sampled over their Domain, and the
// four mesh types, read back from the rendered page.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/graphics/renderers/paint_page.h"

namespace TQ::Graphics::Test {
namespace {

const Rgba kWhite = {255, 255, 255, 255};

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// A mesh shading stream with 8-bit flags, coordinates and RGB components.
std::string Mesh(int type, const std::string& data, const std::string& extra = "") {
  return PDF::Content::Test::StreamObject(
      data, "/ShadingType " + std::to_string(type) +
                "/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
                "/Decode[0 255 0 255 0 1 0 1 0 1]" +
                extra);
}

// Red to blue along x.
const char* kRedToBlue = "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";

struct Probe {
  double x, y;
  Rgba colour;
  int tolerance;
};

struct Case {
  const char* name;
  std::string shading;               // object 5
  std::vector<std::string> objects;  // objects 6 on
  std::vector<Probe> probes;
};

// Each shading painted by sh over a 100 × 100 page, and the same shading filling the page as a
// pattern: both paint the same colours.
TEST(Shadings, EveryTypePaintsItsColoursWhereItCovers) {
  const Case cases[] = {
      {"axial without Extend",
       std::string("<</ShadingType 2/ColorSpace/DeviceRGB/Coords[20 0 80 0]") + kRedToBlue + "/Extend[false false]>>",
       {},
       {{10, 50, kWhite, 2}, {21, 50, {250, 0, 5, 255}, 12}, {50, 50, {128, 0, 128, 255}, 12}, {90, 50, kWhite, 2}}},
      {"axial extended",
       std::string("<</ShadingType 2/ColorSpace/DeviceRGB/Coords[20 0 80 0]") + kRedToBlue + "/Extend[true true]>>",
       {},
       {{5, 50, {255, 0, 0, 255}, 2}, {95, 50, {0, 0, 255, 255}, 2}}},
      {"radial from a circle of radius 10",
       std::string("<</ShadingType 3/ColorSpace/DeviceRGB/Coords[50 50 10 50 50 40]") + kRedToBlue + ">>",
       {},
       {{50, 50, kWhite, 2}, {61, 50, {245, 0, 10, 255}, 15}, {50, 75, {128, 0, 128, 255}, 15}, {95, 50, kWhite, 2}}},
      {"radial extended both ways",
       std::string("<</ShadingType 3/ColorSpace/DeviceRGB/Coords[50 50 10 50 50 40]") + kRedToBlue +
           "/Extend[true true]>>",
       {},
       {{50, 50, {255, 0, 0, 255}, 2}, {98, 98, {0, 0, 255, 255}, 2}}},
      {"function of x and y over its Domain, placed by Matrix",
       "<</ShadingType 1/ColorSpace/DeviceRGB/Domain[0 2 0 2]/Matrix[40 0 0 40 0 0]/Function 6 0 R>>",
       {PDF::Content::Test::StreamObject("{2 div exch 2 div exch 0}",
                                         "/FunctionType 4/Domain[0 2 0 2]/Range[0 1 0 1 0 1]")},
       {{60, 20, {191, 64, 0, 255}, 8}, {20, 60, {64, 191, 0, 255}, 8}, {90, 90, kWhite, 2}}},
      {"free-form triangle",
       Mesh(4, Bytes({0, 10, 10, 255, 0, 0, 0, 90, 10, 0, 255, 0, 0, 50, 90, 0, 0, 255})),
       {},
       {{50, 36.7, {85, 85, 85, 255}, 10}, {14, 12, {235, 15, 5, 255}, 25}, {5, 90, kWhite, 2}}},
      {"lattice of two triangles",
       Mesh(5, Bytes({10, 10, 255, 0, 0, 90, 10, 0, 255, 0, 10, 90, 0, 0, 255, 90, 90, 255, 0, 0}),
            "/VerticesPerRow 2"),
       {},
       {{50, 50, {0, 128, 128, 255}, 12}, {12, 12, {245, 5, 5, 255}, 20}, {5, 50, kWhite, 2}}},
      {"Coons patch",
       Mesh(6, Bytes({0,  10, 10, 37, 10, 63, 10, 90, 10, 90, 37, 90, 63, 90, 90, 63, 90, 37,
                      90, 10, 90, 10, 63, 10, 37, 255, 0,  0,  0,  255, 0,  0,  0,  255, 255, 255, 255})),
       {},
       {{50, 50, {128, 128, 128, 255}, 12}, {12, 12, {245, 10, 10, 255}, 20}, {88, 12, {10, 245, 10, 255}, 20},
        {88, 88, {10, 10, 245, 255}, 20}, {95, 50, kWhite, 2}}},
      {"tensor patch",
       Mesh(7, Bytes({0,  10, 10, 37, 10, 63, 10, 90, 10, 90, 37, 90, 63, 90, 90, 63, 90, 37, 90, 10,
                      90, 10, 63, 10, 37, 37, 37, 63, 37, 63, 63, 37, 63, 255, 0,  0,  0,  255, 0,
                      0,  0,  255, 255, 255, 255})),
       {},
       {{50, 50, {128, 128, 128, 255}, 12}, {12, 12, {245, 10, 10, 255}, 20}, {88, 88, {10, 10, 245, 255}, 20}}},
  };
  for (const Case& c : cases) {
    for (bool asPattern : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (asPattern ? " as a pattern" : " by sh"));
      std::vector<std::string> objects = {c.shading};
      objects.insert(objects.end(), c.objects.begin(), c.objects.end());
      objects.push_back("<</PatternType 2/Shading 5 0 R>>");
      const std::string index = std::to_string(5 + objects.size() - 1);
      CPaintPage page(100, 100, asPattern ? "/Pattern cs /P scn 0 0 100 100 re f" : "/Sh sh",
                      "<</Shading<</Sh 5 0 R>>/Pattern<</P " + index + " 0 R>>>>", objects);
      page.Render();
      for (const Probe& p : c.probes) {
        SCOPED_TRACE("at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
        EXPECT_TRUE(Near(page.AtPoint(p.x, p.y), p.colour, p.tolerance));
      }
    }
  }
}

// A pattern's Matrix places the shading on the page, at any resolution.
TEST(Shadings, PatternMatrixPlacesTheGradient) {
  for (double scale : {1.0, 2.5}) {
    SCOPED_TRACE(scale);
    CPaintPage page(100, 20, "/Pattern cs /P scn 0 0 100 20 re f", "<</Pattern<</P 5 0 R>>>>",
                    {std::string("<</PatternType 2/Matrix[1 0 0 1 50 0]/Shading<</ShadingType 2/ColorSpace/DeviceRGB"
                                 "/Coords[0 0 40 0]") +
                     kRedToBlue + ">>>>"});
    page.Render(scale);
    EXPECT_TRUE(Near(page.AtPoint(40, 10, scale), kWhite, 2));
    EXPECT_TRUE(Near(page.AtPoint(70, 10, scale), {128, 0, 128, 255}, 12));
    EXPECT_TRUE(Near(page.AtPoint(95, 10, scale), kWhite, 2));
  }
}

// A mesh is drawn on the device's own pixel grid: at a scale that puts its edges between pixel
// edges, every pixel is the mesh's colour or the page's, never a blend of the two, and the
// mesh still covers its whole square.
TEST(Shadings, MeshEdgesStaySharpAtFractionalPositions) {
  const Rgba kRed = {255, 0, 0, 255};
  const std::string lattice =
      Mesh(5, Bytes({10, 10, 255, 0, 0, 90, 10, 255, 0, 0, 10, 90, 255, 0, 0, 90, 90, 255, 0, 0}),
           "/VerticesPerRow 2");
  for (bool asPattern : {false, true}) {
    for (double scale : {1.37, 2.5}) {
      SCOPED_TRACE(std::string(asPattern ? "as a pattern" : "by sh") + " at " + std::to_string(scale));
      CPaintPage page(100, 100, asPattern ? "/Pattern cs /P scn 0 0 100 100 re f" : "/Sh sh",
                      "<</Shading<</Sh 5 0 R>>/Pattern<</P 6 0 R>>>>",
                      {lattice, "<</PatternType 2/Shading 5 0 R>>"});
      page.Render(scale);
      uint32_t blended = 0, red = 0;
      for (uint32_t y = 0; y < page.PixelHeight(); ++y) {
        for (uint32_t x = 0; x < page.PixelWidth(); ++x) {
          const Rgba c = page.At(x, y);
          if (c.r >= 254 && c.g <= 1 && c.b <= 1) {
            ++red;
          } else if (c.r < 254 || c.g < 254 || c.b < 254) {
            ++blended;
          }
        }
      }
      EXPECT_EQ(blended, 0u);
      const double side = 80 * scale;
      EXPECT_GE(red, static_cast<uint32_t>(std::floor(side) * std::floor(side)));
      EXPECT_LE(red, static_cast<uint32_t>((std::ceil(side) + 1) * (std::ceil(side) + 1)));
      EXPECT_TRUE(Near(page.AtPoint(10.5, 10.5, scale), kRed, 1));
      EXPECT_TRUE(Near(page.AtPoint(89.5, 89.5, scale), kRed, 1));
    }
  }
}

// Shadings that cannot be painted paint nothing and stop nothing: the square after them is drawn.
TEST(Shadings, BrokenShadingsPaintNothingAndTheRestOfThePageIsDrawn) {
  const char* shadings[] = {
      "<</ShadingType 9/ColorSpace/DeviceRGB>>",
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0]/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>>>",
      "<</ShadingType 1/ColorSpace/DeviceRGB>>",
      "<</ShadingType 3/ColorSpace/DeviceRGB/Coords[0 0 -5 10 10 5]/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>>>",
      "<</ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 7/BitsPerComponent 8/BitsPerFlag 8/Length 3>>stream\nabc\nendstream",
      "<</ShadingType 6/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8/Decode[0 1]/Length 3>>stream\nabc\nendstream",
      "<</ShadingType 5/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/VerticesPerRow 0/Decode[0 255 0 255 0 1 0 1 0 1]/Length 3>>stream\nabc\nendstream",
  };
  for (const char* shading : shadings) {
    SCOPED_TRACE(shading);
    CPaintPage page(40, 20, "/Sh sh 1 0 0 rg 20 0 20 20 re f", "<</Shading<</Sh 5 0 R>>>>", {shading});
    page.Render();
    EXPECT_TRUE(Near(page.AtPoint(10, 10), kWhite, 2));
    EXPECT_TRUE(Near(page.AtPoint(30, 10), {255, 0, 0, 255}, 2));
  }
}

}  // namespace
}  // namespace TQ::Graphics::Test
