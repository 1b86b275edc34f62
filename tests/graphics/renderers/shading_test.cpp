// Shadings painted by sh and as shading patterns: gradients with and without Extend, radial
// gradients between two circles, function-based shadings sampled over their Domain, and the
// four mesh types, read back from the rendered page.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/graphics/renderers/paint_page.h"

namespace TQ::Graphics::Test {
namespace {

const Rgba kWhite = {255, 255, 255, 255};

// Zero bytes survive, since the string is built byte by byte and not from a C string. Values are
// meant to be 0 to 255.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// A mesh shading stream with 8-bit flags, coordinates and RGB components.
std::string Mesh(int type, const std::string& data, const std::string& extra = "") {
  // With 8-bit coordinates and a Decode of 0 to 255, a coordinate byte is the position in points:
  // 90 means 90. Colour bytes map to 0 to 1. A type 4 vertex is flag, x, y, r, g, b; type 5
  // vertices carry no flag. A patch has one flag, then 12 points (type 6) or 16 points (type 7),
  // then four corner colours.
  return PDF::Content::Test::StreamObject(
      data, "/ShadingType " + std::to_string(type) +
                "/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
                "/Decode[0 255 0 255 0 1 0 1 0 1]" +
                extra);
}

// Red to blue along x.
const char* kRedToBlue = "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";

// The position is in page points with y up, as in the shading's own coordinates.
struct Probe {
  double x, y;
  Rgba colour;
  int tolerance;
};

// The shading has to be object 5 because the resources name it so, and a shading that needs a
// function refers to object 6, the first entry of objects.
struct Case {
  const char* name;
  std::string shading;               // object 5
  std::vector<std::string> objects;  // objects 6 on
  std::vector<Probe> probes;
};

// Each shading painted by sh over a 100 × 100 page, and the same shading filling the page as a
// pattern: both paint the same colours.
TEST(Shadings, EveryTypePaintsItsColoursWhereItCovers) {
  // Expected colours follow from the geometry. The axial ramp runs from x = 20 to 80, so x = 50 is
  // halfway: (128, 0, 128). The radial one reaches halfway at radius 25, midway from 10 to 40. The
  // function case divides by the Matrix scale of 40: (60, 20) becomes (1.5, 0.5), halved to 0.75
  // red and 0.25 green, or (191, 64, 0). The triangle is probed at its centroid, where each corner
  // weighs a third: 85 per channel.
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
      // Added last so that the case's own objects keep their numbers from 6 on.
      objects.push_back("<</PatternType 2/Shading 5 0 R>>");
      // Numbering starts at 5, so the last object is 5 + size - 1: the pattern is object 6 when
      // the case has no extra objects and 7 when it brings a function.
      const std::string index = std::to_string(5 + objects.size() - 1);
      // Only the content stream differs between the two runs. The pattern fills the whole page,
      // yet the white probes must hold there too: where the shading does not reach, the fill
      // leaves the page as it was.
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
  // The Matrix shifts the axis from 0..40 to 50..90. So x = 70 is halfway through the ramp, while
  // 40 and 95 lie before and after it and stay white, as there is no Extend. Without the shift, x
  // = 70 would be white.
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
  // All four vertices are red, so interpolation cannot produce another colour. Any pixel that is
  // neither red nor white must come from blending at an edge.
  const std::string lattice =
      Mesh(5, Bytes({10, 10, 255, 0, 0, 90, 10, 255, 0, 0, 10, 90, 255, 0, 0, 90, 90, 255, 0, 0}),
           "/VerticesPerRow 2");
  for (bool asPattern : {false, true}) {
    // At 1.37 the edges at 10 and 90 points fall on pixel positions 13.7 and 123.3, inside pixels.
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
          // One level of rounding is allowed for red here, and likewise for white in the next
          // test.
          if (c.r >= 254 && c.g <= 1 && c.b <= 1) {
            ++red;
          } else if (c.r < 254 || c.g < 254 || c.b < 254) {
            ++blended;
          }
        }
      }
      EXPECT_EQ(blended, 0u);
      // The square runs from 10 to 90 points. At 1.37 its side is 109.6 pixels, so the count must
      // lie between 109² = 11881 and 111² = 12321: depending on how the edges fall on the grid, a
      // row or column more or less is accepted.
      const double side = 80 * scale;
      EXPECT_GE(red, static_cast<uint32_t>(std::floor(side) * std::floor(side)));
      EXPECT_LE(red, static_cast<uint32_t>((std::ceil(side) + 1) * (std::ceil(side) + 1)));
      // The count alone would accept a square that has moved. These probes, half a point inside
      // two opposite corners, pin its position.
      EXPECT_TRUE(Near(page.AtPoint(10.5, 10.5, scale), kRed, 1));
      EXPECT_TRUE(Near(page.AtPoint(89.5, 89.5, scale), kRed, 1));
    }
  }
}

// R, G, B of a binary PPM file; empty when it cannot be read.
std::string ReadPpm(const std::string& path, uint32_t& width, uint32_t& height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int top = 0;
  in >> magic >> width >> height >> top;
  // Drops the single whitespace byte that ends the header; the pixel data starts right after it.
  in.get();
  if (magic != "P6" || top != 255) return {};
  std::string pixels(size_t{width} * height * 3, '\0');
  in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  return in ? pixels : std::string();
}

// Stitched gradients whose shading Domain is not 0 to 1, with an Encode that runs past a
// subfunction's Domain (a flat part, then a ramp) and one that runs backwards: drawn as both
// peers draw them (PSNR of at least 30 dB against each).
TEST(Shadings, StitchedGradientsMapTheirDomainAndEncodeAsThePeersDo) {
  // With N 1 the function is a straight blend from C0 at input 0 to C1 at input 1, whatever its
  // Domain. The Domain only limits which inputs get through.
  auto exponential = [](const char* c0, const char* c1, const char* domain = "0 1") {
    return std::string("<</FunctionType 2/Domain[") + domain + "]/C0[" + c0 + "]/C1[" + c1 + "]/N 1>>";
  };
  // The Bounds cut the Domain into thirds, so the colours change segment at y = 33.3 and 66.7. The
  // first subfunction has a Domain far wider than its Encode of 0 to 1, but must still run the
  // full way from blue to yellow; scaling by its Domain would leave that third almost entirely
  // blue.
  const std::string a =
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 0 100]/Domain[0 161.39935]"
      "/Extend[true true]/Function<</FunctionType 3/Domain[0 161.39935]"
      "/Bounds[53.79977 107.59956]/Encode[0 1 0 1 0 1]/Functions[" +
      exponential("0 0 1", "1 1 0", "0 161.39935") + exponential("1 1 0", "1 0.5 0") +
      exponential("1 0.5 0", "1 0 0") + "]>>>>";
  // The first Encode maps 10..15 to -1..1. Inputs below 0 are clipped to the subfunction's Domain,
  // so the colour stays blue up to 12.5 (x = 112.5) and then ramps to red at 15 (x = 125). The
  // last Encode runs from 1 to 0: yellow at 22 (x = 160), magenta at 30.
  const std::string b =
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[100 0 200 0]/Domain[10 30]"
      "/Extend[true true]/Function<</FunctionType 3/Domain[10 30]/Bounds[15 22]"
      "/Encode[-1 1 0 1 1 0]/Functions[" +
      exponential("0 0 1", "1 0 0") + exponential("1 0 0", "1 1 0") + exponential("1 0 1", "1 1 0") + "]>>>>";
  // Both gradients extend, so each is clipped to its own half. The q and Q around them keep the
  // first clip from also limiting the second.
  CPaintPage page(200, 100, "q 0 0 100 100 re W n /A sh Q q 100 0 100 100 re W n /B sh Q",
                  "<</Shading<</A 5 0 R/B 6 0 R>>>>", {a, b});
  page.Render();
  // One pixel per point, which is what the peers produce at 72 dpi, so pixels can be compared one
  // to one.
  ASSERT_EQ(page.PixelWidth(), 200u);
  Testing::CTempFolder folder("tq-stitched");
  ASSERT_TRUE(folder.Ok());
  const std::string pdf = folder.Write("page.pdf", page.File());
  // mutool is given the full output name, pdftoppm a prefix to which it adds ".ppm". Either way
  // the file is named after the program, which the loop uses to find it.
  const std::vector<std::vector<std::string>> peers = {
      {"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", folder.File("mutool.ppm"), pdf, "1"},
      {"pdftoppm", "-r", "72", "-singlefile", pdf, folder.File("pdftoppm")},
  };
  for (const auto& command : peers) {
    SCOPED_TRACE(command[0]);
    // Both programs must be installed: a peer that fails to run fails the test, and the assertion
    // ends it before the next peer is tried.
    ASSERT_EQ(Testing::RunProgram(command).status, 0);
    uint32_t width = 0, height = 0;
    const std::string peer = ReadPpm(folder.File(command[0] + ".ppm"), width, height);
    // Size and content are asserted before the pixel loop, which indexes our page and the peer's
    // buffer with the same x and y.
    ASSERT_EQ(width, 200u);
    ASSERT_EQ(height, 100u);
    ASSERT_FALSE(peer.empty());
    double squares = 0;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const Rgba ours = page.At(x, y);
        const uint8_t* theirs = reinterpret_cast<const uint8_t*>(peer.data()) + (size_t{y} * width + x) * 3;
        const int mine[3] = {ours.r, ours.g, ours.b};
        for (int c = 0; c < 3; ++c) squares += double(mine[c] - theirs[c]) * (mine[c] - theirs[c]);
      }
    }
    const double mse = squares / (3.0 * width * height);
    const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    // 30 dB allows a mean squared error of about 65, or a typical difference of 8 levels per
    // channel. That leaves room for rounding and sampling but not for a segment mapped the wrong
    // way.
    EXPECT_GE(psnr, 30) << "mean squared error " << mse;
  }
}

// Shadings that cannot be painted paint nothing and stop nothing: the square after them is drawn.
TEST(Shadings, BrokenShadingsPaintNothingAndTheRestOfThePageIsDrawn) {
  // In order: an unknown type, too few Coords, a missing Function, a negative radius, a coordinate
  // size of 7 bits, a Decode with only one pair, and a lattice with 0 vertices per row.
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
    // The shading is painted before the red square, so an error that ended the content stream
    // would leave the right half white. The left half shows whether the shading painted anything.
    CPaintPage page(40, 20, "/Sh sh 1 0 0 rg 20 0 20 20 re f", "<</Shading<</Sh 5 0 R>>>>", {shading});
    page.Render();
    EXPECT_TRUE(Near(page.AtPoint(10, 10), kWhite, 2));
    EXPECT_TRUE(Near(page.AtPoint(30, 10), {255, 0, 0, 255}, 2));
  }
}

}  // namespace
}  // namespace TQ::Graphics::Test
