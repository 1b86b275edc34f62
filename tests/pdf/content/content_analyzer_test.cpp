// The content analyser: the box of what content paints, with clipping, optional content, forms,
// text and hostile content.
#include "engine/pdf/content/graphics/content_analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/cpu_time.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::MakePdf;
using Content::Test::OpenPdf;
using Content::Test::PageDictionary;
using Content::Test::StreamObject;

// A page of 300 × 300 with `content`, a form /Fm (object 5: BBox 0 0 50 50, Matrix moving it
// by 100 100, painting a rectangle 10 10 20 20), a hidden layer /Off and a shown layer /On
// (objects 6 and 7), an image /Im (8), a shading /Sh with a BBox (9) and Helvetica /F1.
std::unique_ptr<CDom> AnalyserFile(const std::string& content) {
  return OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[6 0 R 7 0 R]/D<</OFF[6 0 R]>>>>>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Resources<</XObject<</Fm 5 0 R/Im 8 0 R/Hid 10 0 R>>"
      "/Properties<</Off 6 0 R/On 7 0 R>>/ExtGState<</Round<</LJ 1>>>>/Shading<</Sh 9 0 R/Mesh 12 0 "
      "R>>/Font<</F1 11 0 R>>>>/Contents 4 0 "
      "R>>",
      StreamObject(content),
      StreamObject("0 g 10 10 20 20 re f",
                   "/Type/XObject/Subtype/Form/BBox[0 0 50 50]/Matrix[1 0 0 1 100 100]"),
      "<</Type/OCG/Name(Off)>>",
      "<</Type/OCG/Name(On)>>",
      StreamObject(std::string(4, '\x80'),
                   "/Type/XObject/Subtype/Image/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray"),
      "<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 1 0]/Function<</FunctionType 2/Domain[0 1]/N 1>>"
      "/BBox[0 0 10 20]>>",
      StreamObject("0 g 0 0 5 5 re f", "/Type/XObject/Subtype/Form/BBox[0 0 5 5]/OC 6 0 R"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
      StreamObject("",
                   "/ShadingType 4/ColorSpace/DeviceGray/BitsPerCoordinate 8/BitsPerComponent 8"
                   "/BitsPerFlag 8/Decode[0 1 0 1 0 1]/BBox[0 0 4 4]"),
  }));
}

std::string Box(const std::string& content, uint32_t flags) {
  auto dom = AnalyserFile(content);
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  auto analyser = MakeRef<CAnalizeState>(page->GetResources(false, false), flags);
  analyser->Analyze(page->GetContentStream(), tq_rect(0, 0, 300, 300));
  tq_rect box;
  if (!analyser->GetBBox(box)) return "nothing";
  char text[96];
  std::snprintf(text, sizeof text, "%g %g %g %g", box.x, box.y, box.width, box.height);
  return text;
}

TEST(ContentAnalyzerTest, BoxesOfPathsClipsImagesShadingsAndForms) {
  struct Case {
    const char* name;
    std::string content;
    uint32_t flags;
    const char* box;  // x y width height
  };
  const Case cases[] = {
      {"fill", "0 0 m 100 0 l 100 50 l f", 0, "0 0 100 50"},
      {"stroke", "10 w 20 20 m 120 20 l 120 70 l S", 0, "15 15 110 60"},
      // A stroke under a non-uniform matrix reaches as far as the longer axis stretches it.
      {"stroke stretched", "q 1 0 0 3 0 0 cm 2 w 10 10 m 20 10 l S Q", 0, "9 27 12 6"},
      {"curve control points count", "0 50 m 50 150 60 30 80 50 c f", 0, "0 30 80 120"},
      {"clip", "0 0 50 50 re W n 20 20 100 100 re f", 0, "20 20 30 30"},
      {"clip ignored", "0 0 50 50 re W n 20 20 100 100 re f", 2, "20 20 100 100"},
      {"clip ends with its Q", "q 0 0 50 50 re W n Q 20 20 100 100 re f", 0, "20 20 100 100"},
      {"n paints nothing", "0 0 50 50 re n", 0, "nothing"},
      {"image", "q 40 0 0 20 5 6 cm /Im Do Q", 0, "5 6 40 20"},
      {"inline image", "q 40 0 0 20 5 6 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q", 0, "5 6 40 20"},
      {"shading by its BBox", "q 2 0 0 2 10 10 cm /Sh sh Q", 0, "10 10 20 40"},
      {"mesh shading by its BBox", "q 2 0 0 2 10 10 cm /Mesh sh Q", 0, "10 10 8 8"},
      {"form by its box", "/Fm Do", 0, "100 100 50 50"},
      {"form by its content", "/Fm Do", 1, "110 110 20 20"},
      {"nothing painted", "q 1 0 0 1 5 5 cm Q", 0, "nothing"},
      {"clipped to the page", "-50 -50 100 100 re f", 0, "0 0 50 50"},
      {"not clipped with form content", "-50 -50 100 100 re f", 1, "-50 -50 100 100"},
      // A Q without its q is ignored, and the base state stays for what follows.
      {"extra Q first", "Q Q 2 0 0 2 0 0 cm 1 1 5 5 re f", 0, "2 2 10 10"},
      {"extra Q inside", "q Q Q 1 1 5 5 re f", 0, "1 1 5 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Box(c.content, c.flags), c.box);
  }
}

TEST(ContentAnalyzerTest, MiterJoinsAndSquareCapsReachBeyondHalfTheWidth) {
  struct Case {
    const char* name;
    std::string content;
    double right, bottom;  // x + width and y of the box
  };
  // The join at 200 100 is 16.7 degrees: its miter (6.88 half widths) passes a limit of 10,
  // not one of 5.
  const Case cases[] = {
      {"miter", "10 w 100 100 m 200 100 l 100 130 l S", 234.067, 95.0},
      {"miter beyond the limit", "10 w 5 M 100 100 m 200 100 l 100 130 l S", 205, 95},
      {"miter from a graphics state", "/Round gs 10 w 100 100 m 200 100 l 100 130 l S", 205, 95},
      {"round join", "10 w 1 j 100 100 m 200 100 l 100 130 l S", 205, 95},
      // A square cap on a diagonal line: its corner lies half a width along and across.
      {"square cap", "10 w 2 J 100 100 m 200 200 l S", 207.07, 92.93},
      {"butt cap", "10 w 100 100 m 200 200 l S", 205, 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double x, y, w, h;
    ASSERT_EQ(std::sscanf(Box(c.content, 0).c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h), 4);
    EXPECT_NEAR(x + w, c.right, 0.01);
    EXPECT_NEAR(y, c.bottom, 0.01);
  }
}

TEST(ContentAnalyzerTest, OptionalContentHidesWhatItsFlagsAsk) {
  const std::string hiddenText = "/OC /Off BDC 10 10 20 20 re f EMC /OC /On BDC 50 50 10 10 re f EMC";
  struct Case {
    const char* name;
    std::string content;
    uint32_t flags;
    const char* box;
  };
  const Case cases[] = {
      {"flags 0 count everything", hiddenText, 0, "10 10 50 50"},
      {"hidden layer with 0x01", hiddenText, 1, "50 50 10 10"},
      {"hidden layer with 0x02", hiddenText, 2, "50 50 10 10"},
      {"every layer with 0x04", hiddenText, 4, "nothing"},
      {"nested marks stay hidden", "/OC /Off BDC /P BMC EMC 1 1 2 2 re f EMC 5 5 1 1 re f", 1, "5 5 1 1"},
      {"XObject in a hidden layer", "/Hid Do 50 50 1 1 re f", 1, "50 50 1 1"},
      {"XObject in a hidden layer, flags 0", "/Hid Do 50 50 1 1 re f", 0, "0 0 51 51"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Box(c.content, c.flags), c.box);
  }
}

TEST(ContentAnalyzerTest, TextCountsItsGlyphCellsByRenderMode) {
  // Helvetica: "H" is 0.722 em wide; its descent is about -0.2 em. At 100 points: 72.2 wide.
  struct Case {
    const char* name;
    std::string content;
    bool painted;
  };
  const Case cases[] = {
      {"fill", "BT /F1 100 Tf 10 100 Td (H) Tj ET", true},
      {"invisible", "BT 3 Tr /F1 100 Tf 10 100 Td (H) Tj ET", false},
      {"clip only", "BT 7 Tr /F1 100 Tf 10 100 Td (H) Tj ET 0 0 300 300 re f", true},
      {"in a hidden layer, TJ", "/OC /Off BDC BT /F1 100 Tf 10 100 Td [(H)] TJ ET EMC", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string box = Box(c.content, 0);
    EXPECT_EQ(box != "nothing", c.painted) << box;
  }
  double x, y, w, h;
  ASSERT_EQ(
      std::sscanf(Box("BT /F1 100 Tf 10 100 Td (HH) Tj ET", 0).c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h),
      4);
  EXPECT_NEAR(x, 10, 1e-6);
  EXPECT_NEAR(w, 144.4, 0.5);
  EXPECT_LT(y, 100 - 15);
  EXPECT_NEAR(h, 100, 1e-6);
  // Render mode 7 clips nothing: the rectangle after it counts whole.
  EXPECT_EQ(Box("BT 7 Tr /F1 100 Tf 10 100 Td (H) Tj ET 0 0 300 300 re f", 0), "0 0 300 300");
  // Hidden with 0x01: the TJ inside the hidden layer adds nothing.
  EXPECT_EQ(Box("/OC /Off BDC BT /F1 100 Tf 10 100 Td [(H)] TJ ET EMC", 1), "nothing");
  // Horizontal scaling narrows the cells as it narrows the advance.
  ASSERT_EQ(std::sscanf(Box("BT /F1 100 Tf 50 Tz 10 100 Td (HH) Tj ET", 0).c_str(), "%lf %lf %lf %lf", &x, &y,
                        &w, &h),
            4);
  EXPECT_NEAR(w, 72.2, 0.5);
}

TEST(ContentAnalyzerTest, HostileContentEndsQuicklyWithAFiniteBox) {
  // Form 5 starts a chain of 10,000 forms (9 on) that each draw the next twice; 6 draws itself;
  // 7 and 8 draw each other.
  const uint32_t chain = 10000;
  std::vector<std::string> objects = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources<</XObject<</F 5 0 R/Self 6 0 R/A 7 0 R>>>>"
      "/Contents 4 0 R>>",
      StreamObject("0 0 0 0 0 0 cm 5 5 10 10 re f 1e30 0 0 1e30 0 0 cm 1 1 m 2 2 l S /F Do /Self Do /A Do"),
      StreamObject("/N Do", "/Type/XObject/Subtype/Form/BBox[0 0 9 9]/Resources<</XObject<</N 9 0 R>>>>"),
      StreamObject("/Self Do 2 2 1 1 re f",
                   "/Type/XObject/Subtype/Form/BBox[0 0 9 9]/Resources<</XObject<</Self 6 0 R>>>>"),
      StreamObject("/B Do", "/Type/XObject/Subtype/Form/BBox[0 0 9 9]/Resources<</XObject<</B 8 0 R>>>>"),
      StreamObject("/A Do 3 3 1 1 re f",
                   "/Type/XObject/Subtype/Form/BBox[0 0 9 9]/Resources<</XObject<</A 7 0 R>>>>"),
  };
  for (uint32_t i = 0; i < chain; ++i) {
    objects.push_back(StreamObject(i + 1 < chain ? "/N Do /N Do" : "4 4 1 1 re f",
                                   "/Type/XObject/Subtype/Form/BBox[0 0 9 9]/Resources<</XObject<</N " +
                                       std::to_string(10 + i) + " 0 R>>>>"));
  }
  auto dom = OpenPdf(MakePdf(objects));
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  for (uint32_t flags : {0u, 1u, 3u}) {
    SCOPED_TRACE(flags);
    tq_rect box;
    bool painted = false;
    const double seconds = Testing::CpuSeconds([&] {
      auto analyser = MakeRef<CAnalizeState>(page->GetResources(false, false), flags);
      analyser->Analyze(page->GetContentStream(), tq_rect(0, 0, 100, 100));
      painted = analyser->GetBBox(box);
    });
    EXPECT_LT(seconds, 2.0 * Testing::kSanitizerSlowdown);
    ASSERT_TRUE(painted);
    for (double v : {box.x, box.y, box.width, box.height}) EXPECT_TRUE(std::isfinite(v));
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
