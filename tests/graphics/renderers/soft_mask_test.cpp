// Soft masks of graphics-state dictionaries (luminosity and alpha, transfer functions, backdrops,
// /None) and transparency groups composited once, read back from the rendered page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/graphics/renderers/paint_page.h"

namespace TQ::Graphics::Test {
namespace {

const Rgba kWhite = {255, 255, 255, 255};
const Rgba kRed = {255, 0, 0, 255};

std::string Form(const std::string& content, const std::string& entries = "/Group<</S/Transparency>>",
                 const std::string& box = "[0 0 100 20]") {
  return PDF::Content::Test::StreamObject(content, "/Type/XObject/Subtype/Form/BBox" + box + entries);
}

// A red page-wide fill under a mask whose group (object 5) paints the left half.
TEST(SoftMasks, MaskLetsThroughWhereItsGroupSays) {
  struct Case {
    const char* name;
    std::string mask;       // the SMask entry
    std::string group;      // object 5
    std::string gs;         // what the page applies before the fill
    Rgba left, right;
  } cases[] = {
      {"luminosity of white", "<</S/Luminosity/G 5 0 R>>", Form("1 g 0 0 50 20 re f"), "/M gs", kRed, kWhite},
      {"luminosity through an inverting transfer function",
       "<</S/Luminosity/G 5 0 R/TR<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>>>",
       Form("1 g 0 0 50 20 re f"), "/M gs", kWhite, kRed},
      {"luminosity on a white backdrop", "<</S/Luminosity/G 5 0 R/BC[1]>>", Form("0 g 0 0 50 20 re f"),
       "/M gs", kWhite, kRed},
      {"half-grey luminosity",
       "<</S/Luminosity/G 5 0 R>>",
       Form(".5 g 0 0 50 20 re f"),
       "/M gs",
       {255, 128, 128, 255},
       kWhite},
      {"alpha of an opaque blue", "<</S/Alpha/G 5 0 R>>", Form("0 0 1 rg 0 0 50 20 re f"), "/M gs", kRed,
       kWhite},
      {"alpha through an inverting transfer function",
       "<</S/Alpha/G 5 0 R/TR<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>>>",
       Form("0 0 1 rg 0 0 50 20 re f"), "/M gs", kWhite, kRed},
      {"luminosity of a group smaller than the fill: black outside its box", "<</S/Luminosity/G 5 0 R>>",
       Form("1 g 0 0 100 20 re f", "/Group<</S/Transparency>>", "[0 0 50 20]"), "/M gs", kRed, kWhite},
      {"alpha of a group smaller than the fill: transparent outside its box", "<</S/Alpha/G 5 0 R>>",
       Form("0 0 1 rg 0 0 100 20 re f", "/Group<</S/Transparency>>", "[0 0 50 20]"), "/M gs", kRed, kWhite},
      {"cleared by /None", "<</S/Luminosity/G 5 0 R>>", Form("1 g 0 0 50 20 re f"), "/M gs /N gs", kRed,
       kRed},
      // Outside its box the mask takes the backdrop as it is: the transfer function applies to
      // what the group painted.
      {"luminosity through a transfer function, outside the box",
       "<</S/Luminosity/G 5 0 R/TR<</FunctionType 2/Domain[0 1]/C0[.75]/C1[.75]/N 1>>>>",
       Form("1 g 0 0 50 20 re f", "/Group<</S/Transparency>>", "[0 0 50 20]"),
       "/M gs",
       {255, 64, 64, 255},
       kWhite},
      {"a grey backdrop through a transfer function, outside the box",
       "<</S/Luminosity/G 5 0 R/BC[.5]/TR<</FunctionType 2/Domain[0 1]/C0[0]/C1[.5]/N 1>>>>",
       Form("1 g 0 0 50 20 re f", "/Group<</S/Transparency/CS/DeviceGray>>", "[0 0 50 20]"),
       "/M gs",
       {255, 128, 128, 255},
       {255, 128, 128, 255}},
      {"alpha through a transfer function, outside the box",
       "<</S/Alpha/G 5 0 R/TR<</FunctionType 2/Domain[0 1]/C0[.75]/C1[.75]/N 1>>>>",
       Form("0 0 1 rg 0 0 50 20 re f", "/Group<</S/Transparency>>", "[0 0 50 20]"),
       "/M gs",
       {255, 64, 64, 255},
       kWhite},
  };
  for (const Case& c : cases) {
    for (double scale : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
      CPaintPage page(100, 20, c.gs + " 1 0 0 rg 0 0 100 20 re f",
                      "<</ExtGState<</M<</SMask " + c.mask + ">>/N<</SMask/None>>>>>>", {c.group});
      page.Render(scale);
      EXPECT_TRUE(Near(page.AtPoint(25, 10, scale), c.left, 3));
      EXPECT_TRUE(Near(page.AtPoint(75, 10, scale), c.right, 3));
      // The edge sits where the group's does, to the device pixel.
      EXPECT_TRUE(Near(page.AtPoint(49.5, 10, scale), c.left, 3));
      EXPECT_TRUE(Near(page.AtPoint(50.6, 10, scale), c.right, 3));
    }
  }
}

// Painting under a half-grey mask: each painted object takes the mask once, inside what it covers
// and nowhere else, including the stroke of a path that is filled and stroked.
TEST(SoftMasks, EachPaintTakesTheMaskOnceWhereItPaints) {
  const Rgba half = {255, 128, 128, 255};
  struct Case {
    const char* name;
    std::string content;  // after /M gs
    double inside, outside;
  } cases[] = {
      {"fill of a part of the page", "1 0 0 rg 30 0 40 20 re f", 50, 10},
      {"stroke", "1 0 0 RG 8 w 30 10 m 70 10 l S", 50, 10},
      {"stroke of B over an empty fill", "1 0 0 RG 0 0 1 rg 8 w 30 10 m 70 10 l B", 50, 10},
      {"shading inside its box", "/S sh", 50, 10},
  };
  for (const Case& c : cases) {
    for (double scale : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
      CPaintPage page(100, 20, "/M gs " + c.content,
                      "<</ExtGState<</M<</SMask<</S/Luminosity/G 5 0 R>>>>>>/Shading<</S<</ShadingType 2"
                      "/ColorSpace/DeviceRGB/Coords[0 0 100 0]/BBox[30 0 70 20]/Function<</FunctionType 2"
                      "/Domain[0 1]/C0[1 0 0]/C1[1 0 0]/N 1>>>>>>>>",
                      {Form(".5 g 0 0 100 20 re f")});
      page.Render(scale);
      EXPECT_TRUE(Near(page.AtPoint(c.inside, 10, scale), half, 3));
      EXPECT_TRUE(Near(page.AtPoint(c.outside, 10, scale), kWhite, 3));
    }
  }
}

// Masks that cannot be made leave the page drawn and say so in the status.
TEST(SoftMasks, BrokenMasksSetTheMaskStatusAndPaintOn) {
  for (const char* mask : {"<</S/Luminosity>>", "<</S/Luminosity/G 6 0 R>>", "<</S/Alpha/G 5 0 R>>"}) {
    SCOPED_TRACE(mask);
    CPaintPage page(100, 20, "/M gs 1 0 0 rg 0 0 100 20 re f", std::string("<</ExtGState<</M<</SMask ") + mask + ">>>>>>",
                    {"<</Type/XObject/Subtype/Form/BBox[0 0 100 20]>>", "42"});
    page.Render();
    EXPECT_NE(page.Status() & DrawStatusMask, 0u);
    EXPECT_TRUE(Near(page.AtPoint(75, 10), kRed, 3));
  }
}

// An image under a mask that lets nothing through is masked away entirely, which the status
// tells; under a mask that lets some of it through, it is drawn without the bit.
TEST(SoftMasks, ImagesMaskedAwayEntirelySetTheMaskStatus) {
  const std::string image = PDF::Content::Test::StreamObject(
      "\xFF\x00\x00", "/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8");
  for (const char* group : {"", "1 g 0 0 50 20 re f"}) {
    SCOPED_TRACE(group);
    CPaintPage page(100, 20, "/M gs 100 0 0 20 0 0 cm /Im Do",
                    "<</ExtGState<</M<</SMask<</S/Luminosity/G 6 0 R>>>>>>/XObject<</Im 5 0 R>>>>",
                    {image, Form(group)});
    page.Render();
    EXPECT_EQ((page.Status() & DrawStatusMask) != 0, *group == 0);
    EXPECT_TRUE(Near(page.AtPoint(75, 10), kWhite, 3));
  }
}

// A mask group that applies its own mask again is drawn once: the page finishes.
TEST(SoftMasks, GroupSettingItsOwnMaskEnds) {
  CPaintPage page(100, 20, "/M gs 1 0 0 rg 0 0 100 20 re f", "<</ExtGState<</M 6 0 R>>>>",
                  {Form("/M gs 1 g 0 0 50 20 re f", "/Group<</S/Transparency>>/Resources<</ExtGState<</M 6 0 R>>>>"),
                   "<</SMask<</S/Luminosity/G 5 0 R>>>>"});
  page.Render();
  EXPECT_LT(page.Seconds(), 2.0);
  EXPECT_TRUE(Near(page.AtPoint(25, 10), kRed, 3));
  EXPECT_TRUE(Near(page.AtPoint(75, 10), kWhite, 3));
}

// A transparency group painted at half opacity: its two overlapping squares are composited as
// one, so the overlap is no darker than the rest; a mask applies to the group as a whole.
TEST(TransparencyGroups, GroupIsCompositedOnceWithItsOpacityAndMask) {
  const std::string squares = "1 0 0 rg 0 0 60 20 re f 40 0 60 20 re f";
  {
    CPaintPage page(100, 20, "/A gs /F Do", "<</ExtGState<</A<</ca .5>>>>/XObject<</F 5 0 R>>>>", {Form(squares)});
    page.Render();
    for (double x : {20.0, 50.0, 80.0}) {
      SCOPED_TRACE(x);
      EXPECT_TRUE(Near(page.AtPoint(x, 10), {255, 128, 128, 255}, 3));
    }
  }
  {
    CPaintPage page(100, 20, "/M gs /F Do", "<</ExtGState<</M<</SMask<</S/Luminosity/G 6 0 R>>>>>>/XObject<</F 5 0 R>>>>",
                    {Form(squares), Form(".5 g 0 0 100 20 re f")});
    page.Render();
    for (double x : {20.0, 50.0, 80.0}) {
      SCOPED_TRACE(x);
      EXPECT_TRUE(Near(page.AtPoint(x, 10), {255, 128, 128, 255}, 3));
    }
  }
}

// Under a blend mode the group is blended as one layer onto the backdrop.
TEST(TransparencyGroups, GroupUnderMultiplyBlendsOnce) {
  CPaintPage page(100, 20, "0 1 1 rg 0 0 100 20 re f /B gs /F Do",
                  "<</ExtGState<</B<</BM/Multiply>>>>/XObject<</F 5 0 R>>>>",
                  {Form(".5 .5 .5 rg 0 0 60 20 re f 40 0 60 20 re f")});
  page.Render();
  for (double x : {20.0, 50.0, 80.0}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(Near(page.AtPoint(x, 10), {0, 128, 128, 255}, 3));
  }
}

// A group that draws itself is drawn once.
TEST(TransparencyGroups, SelfReferenceEnds) {
  CPaintPage page(100, 20, "/A gs /F Do", "<</ExtGState<</A<</ca .5>>>>/XObject<</F 5 0 R>>>>",
                  {Form("/F Do 1 0 0 rg 0 0 50 20 re f", "/Group<</S/Transparency>>/Resources<</XObject<</F 5 0 R>>>>")});
  page.Render();
  EXPECT_LT(page.Seconds(), 2.0);
  EXPECT_TRUE(Near(page.AtPoint(25, 10), {255, 128, 128, 255}, 3));
}

// A rectangle edge halfway across pixel column 50: inside a group's layer or a mask's group the
// fill or clip covers that column in part; on the page the edge snaps to a pixel edge.
TEST(TransparencyGroups, RectangleEdgesInsidePixelsAreCoveredInPartInGroups) {
  struct Case {
    const char* name;
    std::string content;
    std::string resources;
    std::vector<std::string> objects;
    Rgba edge;
  } cases[] = {
      {"page fill snaps", "1 0 0 rg 0 0 50.5 20 re f", "<<>>", {}, kRed},
      {"fill in a group at half opacity", "/A gs /F Do", "<</ExtGState<</A<</ca .5>>>>/XObject<</F 5 0 R>>>>",
       {Form("1 0 0 rg 0 0 50.5 20 re f")}, {255, 191, 191, 255}},
      {"fill in a luminosity mask's group", "/M gs 1 0 0 rg 0 0 100 20 re f",
       "<</ExtGState<</M<</SMask<</S/Luminosity/G 5 0 R>>>>>>>>", {Form("1 g 0 0 50.5 20 re f")},
       {255, 128, 128, 255}},
      {"clip in a luminosity mask's group", "/M gs 1 0 0 rg 0 0 100 20 re f",
       "<</ExtGState<</M<</SMask<</S/Luminosity/G 5 0 R>>>>>>>>", {Form("0 0 50.5 20 re W n 1 g 0 0 100 20 re f")},
       {255, 128, 128, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPaintPage page(100, 20, c.content, c.resources, c.objects);
    page.Render();
    EXPECT_TRUE(Near(page.AtPoint(50.5, 10), c.edge, 8));
    EXPECT_TRUE(Near(page.AtPoint(51.5, 10), kWhite, 3));
  }
}

}  // namespace
}  // namespace TQ::Graphics::Test
