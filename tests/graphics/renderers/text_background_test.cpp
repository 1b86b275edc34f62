// The text-background modes of the PDF renderer: fills that meet the page's text are left out,
// or stroked as their outline, while fills away from text, strokes and the text itself are drawn;
// inside an annotation appearance the whole annotation rectangle counts as text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "tests/graphics/renderers/paint_page.h"

namespace TQ::Graphics::Test {
namespace {

const Rgba kWhite{255, 255, 255, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};

const std::string kFont = "<</Font<</F1 5 0 R>>>>";
const std::string kHelvetica = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>";

// A blue band under a line of black text, a red square away from it, and a band stroked green
// under the text: "B" asks for fill and stroke.
const std::string kPage =
    "0 0 1 rg 10 100 180 40 re f "
    "1 0 0 rg 10 10 40 40 re f "
    "0 0 1 rg 0 1 0 RG 4 w 120 60 70 70 re B "
    "0 g BT /F1 24 Tf 20 110 Td (Hello World) Tj ET";

// The darkest blue seen on a short row of pixels: where a thin outline crosses it.
int BluestOnRow(const CPaintPage& page, double x0, double x1, double y, double scale) {
  int best = 255;
  for (double x = x0; x <= x1; x += 0.5 / scale) {
    const Rgba p = page.AtPoint(x, y, scale);
    if (p.b > 200) best = std::min(best, p.r);
  }
  return best;
}

TEST(TextBackground, FillsUnderTextAreLeftOutOrOutlined) {
  const double scale = 2;
  struct Case {
    const char* name;
    uint32_t flags;
    Rgba bandInside;  // inside the blue band, off the glyphs
    bool bandOutlined;
    Rgba strokedInside;
  } cases[] = {
      {"plain", 0, kBlue, false, kBlue},
      {"hide", RenderFlagHideTextBackground, kWhite, false, kWhite},
      {"outline", RenderFlagOutlineTextBackground, kWhite, true, kWhite},
      {"both", RenderFlagHideTextBackground | RenderFlagOutlineTextBackground, kWhite, true, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPaintPage page(200, 200, kPage, kFont, {kHelvetica});
    page.Render(scale, c.flags);
    EXPECT_TRUE(Near(page.AtPoint(180, 135, scale), c.bandInside, 8));
    // The red square meets no text: always filled.
    EXPECT_TRUE(Near(page.AtPoint(30, 30, scale), kRed, 8));
    // The stroked square's stroke is kept whatever becomes of its fill.
    EXPECT_TRUE(Near(page.AtPoint(120, 95, scale), kGreen, 8));
    EXPECT_TRUE(Near(page.AtPoint(160, 80, scale), c.strokedInside, 8));
    // The text is drawn in every mode.
    int darkest = 255;
    for (double x = 20; x < 60; x += 0.5) darkest = std::min(darkest, page.AtPoint(x, 118, scale).r);
    EXPECT_LT(darkest, 64);
    // The outline of the left edge of the band: blue pixels near x = 10, none further in.
    const int edge = BluestOnRow(page, 9, 13, 120, scale);
    if (c.bandOutlined) {
      EXPECT_LT(edge, 64);
      EXPECT_TRUE(Near(page.AtPoint(15, 120, scale), kWhite, 8));
    } else if (c.bandInside.b == 255 && c.bandInside.r == 0) {
      EXPECT_TRUE(Near(page.AtPoint(15, 120, scale), kBlue, 8));
    } else {
      EXPECT_EQ(edge, 255);
    }
  }
}

TEST(TextBackground, PagesWithoutTextAndTextInFormsAreMeasured) {
  const double scale = 1;
  // No text at all: nothing is hidden.
  CPaintPage bare(100, 100, "0 0 1 rg 10 10 80 80 re f", "<<>>");
  bare.Render(scale, RenderFlagHideTextBackground);
  EXPECT_TRUE(Near(bare.AtPoint(50, 50, scale), kBlue, 8));
  // Text shown inside a form XObject hides the page fill under it.
  const std::string form = PDF::Content::Test::StreamObject(
      "BT /F1 30 Tf 10 40 Td (Text) Tj ET", "/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources" + kFont);
  CPaintPage nested(100, 100, "0 0 1 rg 0 30 100 40 re f /X Do", "<</XObject<</X 6 0 R>>/Font<</F1 5 0 R>>>>",
                    {kHelvetica, form});
  nested.Render(scale, RenderFlagHideTextBackground);
  EXPECT_TRUE(Near(nested.AtPoint(95, 65, scale), kWhite, 8));
  nested.Render(scale, 0);
  EXPECT_TRUE(Near(nested.AtPoint(95, 65, scale), kBlue, 8));
}

TEST(TextBackground, InsideAnAppearanceTheAnnotationRectangleCountsAsText) {
  const double scale = 1;
  // A square annotation whose appearance fills its box blue and strokes a red frame; the page
  // itself has no text. (The page entries follow the resources.)
  const std::string appearance = PDF::Content::Test::StreamObject(
      "0 0 1 rg 1 0 0 RG 2 w 0 0 40 40 re f 5 5 30 30 re S", "/Type/XObject/Subtype/Form/BBox[0 0 40 40]");
  const std::string square = "<</Type/Annot/Subtype/Square/Rect[30 30 70 70]/F 4/AP<</N 5 0 R>>>>";
  struct Case {
    uint32_t flags;
    Rgba centre;
  } cases[] = {{0, kBlue}, {RenderFlagHideTextBackground, kWhite}, {RenderFlagOutlineTextBackground, kWhite}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    CPaintPage page(100, 100, "0 1 0 rg 0 0 20 20 re f", "<<>>/Annots[6 0 R]", {appearance, square});
    page.Render(scale, c.flags, 0xFFFFFFFFu);
    EXPECT_TRUE(Near(page.AtPoint(50, 50, scale), c.centre, 8));
    EXPECT_TRUE(Near(page.AtPoint(50, 35.5, scale), kRed, 40)) << "the frame is stroked";
    EXPECT_TRUE(Near(page.AtPoint(10, 10, scale), kGreen, 8)) << "the page fill meets no text";
  }
}

}  // namespace
}  // namespace TQ::Graphics::Test
