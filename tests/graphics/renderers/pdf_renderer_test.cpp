// The PDF renderer drawing small pages into a memory bitmap context: fills, strokes, clips,
// colours, forms, the block schedule, status bits and hostile content, checked on the pixels.

#include "engine/graphics/renderers/pdf/pdf_renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/content_support.h"
#include "tests/common/cpu_time.h"

namespace TQ::Graphics {
namespace {

using PDF::Content::Test::MakePdf;
using PDF::Content::Test::OpenPdf;
using PDF::Content::Test::PageDictionary;
using PDF::Content::Test::StreamObject;

OS::ID2DLibrary* Library() { return OS::CSystemTools::Instance()->GetD2DLibrary(); }

// A one-page document: the content, the page's Resources entries, and further objects numbered
// from 5 (1 catalog, 2 pages, 3 page, 4 content).
struct TestPage {
  TestPage(const std::string& content, const std::string& resources = "",
           const std::vector<std::string>& extra = {}, const std::string& catalog = "") {
    std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R" + catalog + ">>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources<<" + resources + ">>/Contents 4 0 R>>",
        StreamObject(content),
    };
    objects.insert(objects.end(), extra.begin(), extra.end());
    dom = OpenPdf(MakePdf(objects));
    page = PageDictionary(*dom, 0);
    PDF::IDictionary* dictionary = page->GetDictionary("Resources");
    resources_ = PDF::GetContentResources(dictionary, page);
    operators = MakeRef<PDF::Content::CContentStream>(2u);
    operators->Parse(page->GetResolved("Contents"), dictionary);
  }

  std::unique_ptr<PDF::CDom> dom;
  PDF::IDictionary* page = nullptr;
  PDF::IResources* resources_ = nullptr;
  ISmartPtr<PDF::Content::CContentStream> operators;
};

struct Pixels {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgra;
  uint32_t status = 0;
  int steps = 0;

  // Red, green, blue of a pixel as 0xRRGGBB.
  uint32_t At(uint32_t x, uint32_t y) const {
    const uint8_t* p = &bgra[(y * width + x) * 4];
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  }
  // Pixels (x, y from the top) whose colour is `rgb` within the row range.
  int Count(uint32_t rgb) const {
    int n = 0;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) n += At(x, y) == rgb;
    }
    return n;
  }
};

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xFF0000;

// A bitmap context of the page at `scale` device pixels per unit (y up on the page, down on the
// bitmap), cleared to white, with a renderer of the page started in it at the quality level (and,
// unless 0, the work budget).
struct Drawing {
  Drawing(TestPage& page, double scale, int32_t level, uint32_t flags, uint64_t workBudget = 0) {
    const uint32_t side = static_cast<uint32_t>(100 * scale);
    context = Library()->CreateBitmapContext(side, side, 96, 96, false);
    if (!context || !context->GetD2DTarget()) {
      ADD_FAILURE() << "no bitmap context";
      return;
    }
    context->BeginDraw();
    ColorRecord white = {ColorTagRGB8, {255, 255, 255}, 0};
    context->Clear(white, true, 1.0);
    context->EndDraw();
    context->SetQualityLevel(level);
    if (workBudget) context->SetWorkBudget(workBudget);
    IRenderer* renderer = context->CreatePDFRenderer(page.operators.Get(), page.resources_, page.dom.get(),
                                                     nullptr, 0, nullptr);
    const tq_matrix matrix(scale, 0, 0, -scale, 0, side);
    const tq_rect clip(0, 0, 100, 100);
    steps = 1;
    more = context->StartRendering(renderer, &matrix, &clip, flags);
  }
  // One more block; false once the page is finished.
  bool Step() {
    if (more) {
      more = context->RenderStep(false);
      ++steps;
    }
    return more;
  }
  Pixels Finish() {
    while (Step()) {
    }
    Pixels result;
    result.steps = steps;
    result.status = context->GetStatus();
    uint32_t w = 0, h = 0;
    const uint8_t* bytes = context->LockPixels(w, h);
    if (bytes) result.bgra.assign(bytes, bytes + size_t{w} * h * 4);
    context->UnlockPixels();
    result.width = w;
    result.height = h;
    return result;
  }

  ISmartPtr<CD2DBitmapContext> context;
  bool more = false;
  int steps = 0;
};

Pixels Render(TestPage& page, double scale = 1, int32_t level = 0, uint32_t flags = 0) {
  Drawing drawing(page, scale, level, flags);
  if (!drawing.context) return {};
  return drawing.Finish();
}

Pixels Render(const std::string& content, const std::string& resources = "",
              const std::vector<std::string>& extra = {}, double scale = 1, int32_t level = 0,
              uint32_t flags = 0) {
  TestPage page(content, resources, extra);
  return Render(page, scale, level, flags);
}

TEST(PDFRendererTest, FillsAreSnappedRectanglesOrGeometriesAndFollowTheWindingRule) {
  // A rectangle of fractional device extent covers whole pixels, aliased: nothing is grey.
  Pixels rect = Render("0 0 m 10.3 0 l 10.3 10.6 l 0 10.6 l h f", "", {}, 2);
  EXPECT_EQ(rect.At(0, 199), kBlack);
  EXPECT_EQ(rect.At(20, 179), kBlack) << "the fractional edge is snapped outward";
  EXPECT_EQ(rect.At(21, 199), kWhite);
  EXPECT_EQ(rect.Count(kBlack) + rect.Count(kWhite), 200 * 200) << "aliased: no partly covered pixel";

  struct Case {
    const char* content;
    uint32_t centre;  // at (50, 50)
    uint32_t ring;    // at (25, 50)
  } cases[] = {
      // Two squares wound the same way: non-zero fills the hole, even-odd leaves it.
      {"10 10 80 80 re 30 30 40 40 re f", kBlack, kBlack},
      {"10 10 80 80 re 30 30 40 40 re f*", kWhite, kBlack},
      {"1 0 0 rg 10 10 80 80 re 30 30 40 40 re B*", kWhite, kRed},
      // Not closed by h, a fill still closes the figure.
      {"10 10 m 90 10 l 90 90 l 10 90 l f", kBlack, kBlack},
      // A rotated square is a geometry: its centre is filled, the corner of its box is not.
      {"1 0 0 rg 0.866 0.5 -0.5 0.866 50 50 cm -20 -20 40 40 re f", kRed, kWhite},
      // So is a skewed one: at (25, 50) lies its box but not the parallelogram.
      {"1 0 0 rg 1 0 1 1 0 0 cm -20 40 40 20 re f", kRed, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Pixels p = Render(c.content);
    EXPECT_EQ(p.At(50, 50), c.centre);
    EXPECT_EQ(p.At(25, 50), c.ring);
  }
}

TEST(PDFRendererTest, BezierShorthandsTakeTheirControlPointsFromTheEnds) {
  // v: the first control point is the current point; y: the second is the end point. Each curve
  // closed against its chord bulges by a known amount.
  struct Case {
    const char* content;
    uint32_t x, y;  // a pixel inside the bulge
  } cases[] = {
      {"10 10 m 10 90 90 90 v h f", 25, 50},  // bulge toward (10, 90): top left
      {"10 10 m 10 90 90 90 y h f", 25, 50},
      {"10 10 m 90 10 90 90 v h f", 50, 75},  // bulge toward (90, 10): bottom right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(Render(c.content).At(c.x, c.y), kBlack);
  }
  // The two shorthands differ on an asymmetric curve: v's bulge sits near the end, y's near the
  // start.
  Pixels v = Render("0 0 m 100 100 100 0 v h f");
  Pixels y = Render("0 0 m 100 100 100 0 y h f");
  EXPECT_NE(v.Count(kBlack), 0);
  EXPECT_NE(v.bgra, y.bgra);
}

TEST(PDFRendererTest, ClipsLimitPaintingAndEndWithTheirSaveLevel) {
  struct Case {
    const char* content;
    uint32_t inside;   // (50, 50)
    uint32_t outside;  // (10, 50)
    uint32_t later;    // (90, 10): painted after the clip's save level ended, when there is one
  } cases[] = {
      {"40 40 20 20 re W n 1 0 0 rg 0 0 100 100 re f", kRed, kWhite, kWhite},
      // W* with a hole: the centre is cut out.
      {"5 5 90 90 re 30 30 40 40 re W* n 1 0 0 rg 0 0 100 100 re f", kWhite, kRed, kRed},
      // A W that follows a finished path does nothing.
      {"40 40 20 20 re W n W n 1 0 0 rg 0 0 100 100 re f", kRed, kWhite, kWhite},
      // W then f paints the clip's own shape, clipped to itself.
      {"1 0 0 rg 40 40 20 20 re W f 0 0 100 100 re f", kRed, kWhite, kWhite},
      // Q pops the clip.
      {"q 40 40 20 20 re W n Q 1 0 0 rg 0 0 100 100 re f", kRed, kRed, kRed},
      // A clip of a triangle (a geometry, not a rectangle).
      {"q 0 0 m 70 0 l 0 70 l h W n 1 0 0 rg 0 0 100 100 re f Q", kWhite, kRed, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Pixels p = Render(c.content);
    EXPECT_EQ(p.At(50, 50), c.inside);
    EXPECT_EQ(p.At(10, 50), c.outside);
    EXPECT_EQ(p.At(90, 10), c.later);
  }
  // A rectangle clip of fractional device extent (20.4 to 60.4 on both axes) lets through every
  // pixel it touches, whole.
  Pixels clipped = Render("10.2 10.2 20 20 re W n 1 0 0 rg 0 0 100 100 re f", "", {}, 2);
  EXPECT_EQ(clipped.Count(kRed), 41 * 41);
  EXPECT_EQ(clipped.Count(kRed) + clipped.Count(kWhite), 200 * 200);
}

TEST(PDFRendererTest, StrokesFollowWidthCapsJoinsAndDashes) {
  struct Case {
    const char* content;
    std::vector<std::pair<uint32_t, uint32_t>> black;
    std::vector<std::pair<uint32_t, uint32_t>> white;
  } cases[] = {
      // Width 10 horizontal line from x 20 to 80 at y 50: butt caps end at the points.
      {"10 w 20 50 m 80 50 l S", {{21, 50}, {78, 46}, {50, 54}}, {{17, 50}, {83, 50}, {50, 40}}},
      // Square caps reach half the width beyond.
      {"10 w 2 J 20 50 m 80 50 l S", {{17, 50}, {83, 50}}, {{12, 50}, {88, 50}}},
      // Round caps reach past the end on the axis but not at the corner.
      {"10 w 1 J 20 50 m 80 50 l S", {{16, 50}}, {{16, 46}}},
      // Dashes [10 10]: on from 20 to 30, off to 40, on again.
      {"4 w [10 10] 0 d 20 50 m 80 50 l S", {{25, 50}, {45, 50}}, {{35, 50}, {55, 50}}},
      // An odd array repeats whole: [10] is 10 on, 10 off.
      {"4 w [10] 0 d 20 50 m 80 50 l S", {{25, 50}, {45, 50}}, {{35, 50}}},
      // All-zero dashes stroke solid.
      {"4 w [0 0] 0 d 20 50 m 80 50 l S", {{25, 50}, {35, 50}}, {}},
      // A miter join at a right angle fills the outer corner; a bevel cuts it.
      {"10 w 0 j 20 20 m 80 20 l 80 80 l S", {{84, 16}}, {}},
      {"10 w 2 j 20 20 m 80 20 l 80 80 l S", {}, {{84, 16}}},
      // A hairline is one device pixel wide.
      {"0 w 20 50.5 m 80 50.5 l S", {{50, 51}}, {{50, 53}, {50, 49}}},
      // A stroked rectangle.
      {"2 w 20 20 60 60 re S", {{20, 50}, {80, 50}, {50, 20}}, {{50, 50}}},
      // s closes the figure before stroking.
      {"4 w 20 20 m 80 20 l 80 80 l s", {{50, 50}}, {{20, 50}}},
      // After h a line starts again from the start of the closed subpath.
      {"4 w 20 20 m 80 20 l 80 80 l h 20 80 l S", {{50, 50}, {20, 50}}, {{50, 80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Pixels p = Render(c.content);
    for (auto [x, y] : c.black) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      // Device y runs down from the top: page y 50 is row 50 of 100, y 20 is row 80.
      EXPECT_EQ(p.At(x, 100 - y), kBlack);
    }
    for (auto [x, y] : c.white) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(p.At(x, 100 - y), kWhite);
    }
  }
}

TEST(PDFRendererTest, ColourOperatorsSetTheSpaceAndTheComponents) {
  struct Case {
    const char* content;
    uint32_t expected;
    int tolerance = 3;  // colour management may move a channel by a step or two
  } cases[] = {
      {"0.5 g", 0x808080},
      {"1 0 0 rg", kRed},
      // Process colours go through the output profile when colour management is on.
      {"0 0 1 0 k", 0xFFF200, 16},
      {"/DeviceRGB cs 0 1 0 sc", 0x00FF00},
      {"/DeviceRGB cs 0 0 1 scn", 0x0000FF},
      {"/CS0 cs 1 0 0 sc", kRed},
      // Stroke colours do not touch the fill.
      {"1 0 0 RG 0 0 1 K", kBlack},
      // A colour space set by name from the resources, then a device operator switches back.
      {"/CS0 cs 0 g", kBlack},
      // Inside a glyph procedure made uncoloured by d1, colours are ignored.
      {"0 0 0 0 0 0 d1 1 0 0 rg", kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Pixels p = Render(std::string(c.content) + " 0 0 100 100 re f", "/ColorSpace<</CS0[/ICCBased 5 0 R]>>",
                      {StreamObject("", "/N 3/Alternate/DeviceRGB")});
    const uint32_t got = p.At(50, 50);
    for (int shift : {0, 8, 16}) {
      const int a = (got >> shift) & 0xFF, b = (c.expected >> shift) & 0xFF;
      EXPECT_NEAR(a, b, c.tolerance) << std::hex << got;
    }
  }
}

TEST(PDFRendererTest, FormsDrawOnceThroughCyclesAndClipToTheirBox) {
  const std::string resources = "/XObject<</A 5 0 R/B 6 0 R/C 7 0 R>>";
  const std::vector<std::string> forms = {
      // A invokes itself.
      StreamObject("1 0 0 rg 0 0 10 10 re f /A Do", "/Subtype/Form/BBox[0 0 100 100]"),
      // B invokes C, which invokes B.
      StreamObject("0 0 1 rg 20 0 10 10 re f /C Do", "/Subtype/Form/BBox[0 0 100 100]/Resources<</XObject<</C 7 0 R>>>>"),
      StreamObject("0 1 0 rg 40 0 10 10 re f /B Do", "/Subtype/Form/BBox[0 0 100 100]/Resources<</XObject<</B 6 0 R>>>>"),
  };
  Pixels p = Render("/A Do /B Do", resources, forms);
  EXPECT_EQ(p.At(5, 95), kRed);
  EXPECT_EQ(p.At(25, 95), 0x0000FFu);
  EXPECT_EQ(p.At(45, 95), 0x00FF00u);
  // A form drawn twice in a row from the page is drawn both times, each under its own matrix.
  Pixels twice = Render("/A Do 1 0 0 1 50 50 cm /A Do", resources, forms);
  EXPECT_EQ(twice.At(5, 95), kRed);
  EXPECT_EQ(twice.At(55, 45), kRed);

  // Matrix and BBox: the form's square is moved, and the part outside the box is cut off.
  Pixels boxed = Render("/F Do 0 0 1 rg 90 90 10 10 re f", "/XObject<</F 5 0 R>>",
                        {StreamObject("1 0 0 rg 0 0 40 40 re f", "/Subtype/Form/BBox[0 0 20 20]/Matrix[1 0 0 1 30 30]")});
  EXPECT_EQ(boxed.At(40, 60), kRed);
  EXPECT_EQ(boxed.At(60, 40), kWhite) << "outside the box";
  EXPECT_EQ(boxed.At(95, 5), 0x0000FFu) << "the page goes on after the form, unclipped";
}

TEST(PDFRendererTest, HiddenOptionalContentIsSkippedToItsOwnEnd) {
  TestPage page(
      "/OC /Off BDC /Tag BMC 1 0 0 rg 0 0 50 50 re f EMC 0 0 1 rg 0 50 50 50 re f EMC "
      "0 1 0 rg 50 0 50 50 re f /OC /On BDC 50 50 50 50 re f EMC /F Do",
      "/Properties<</On 5 0 R/Off 6 0 R>>/XObject<</F 7 0 R>>",
      {"<</Type/OCG/Name(On)>>", "<</Type/OCG/Name(Off)>>",
       StreamObject("1 0 0 rg 0 0 100 100 re f", "/Subtype/Form/BBox[0 0 100 100]/OC 6 0 R")},
      "/OCProperties<</OCGs[5 0 R 6 0 R]/D<</OFF[6 0 R]>>>>");
  Pixels p = Render(page);
  EXPECT_EQ(p.At(25, 75), kWhite) << "inside the hidden group";
  EXPECT_EQ(p.At(25, 25), kWhite) << "after the nested EMC, still hidden";
  EXPECT_EQ(p.At(75, 75), 0x00FF00u) << "after the group's own EMC";
  EXPECT_EQ(p.At(75, 25), 0x00FF00u) << "a visible group";
  EXPECT_EQ(p.Count(kRed), 0) << "a form of a hidden group";
}

TEST(PDFRendererTest, TheBlockBudgetSplitsThePageWithoutChangingPixels) {
  // 10,000 operators of small squares.
  std::string content;
  for (int i = 0; i < 2000; ++i) {
    content += "q " + std::to_string(i % 50 * 2) + " " + std::to_string(i / 50 * 2) + " 1 1 re f Q ";
    content += i % 2 ? "1 0 0 rg " : "0 0 1 rg ";
  }
  TestPage page(content);
  ASSERT_EQ(page.operators->GetOperators()->Count(), 10000u);
  Pixels whole = Render(page, 1, 0);
  Pixels blocks = Render(page, 1, 12);
  EXPECT_EQ(whole.steps, 1);
  EXPECT_EQ(blocks.steps, 3) << "4,096 operators a block";
  EXPECT_EQ(whole.bgra, blocks.bgra);
  EXPECT_EQ(Render(page, 1, 18).steps, 1);

  // A form met in a block runs within that block and its budget; clips and nesting survive the
  // passes between blocks.
  std::string nested = "q 10 10 80 80 re W n /F Do Q";
  TestPage clipped(nested, "/XObject<</F 5 0 R>>",
                   {StreamObject("q 20 20 60 60 re W n " + content + " Q", "/Subtype/Form/BBox[0 0 100 100]")});
  Pixels one = Render(clipped, 1, 0);
  Pixels many = Render(clipped, 1, 12);
  EXPECT_EQ(many.steps, 3);
  EXPECT_EQ(one.bgra, many.bgra);
  EXPECT_EQ(one.At(15, 85), kWhite) << "outside the inner clip";
}

TEST(PDFRendererTest, AFormSuspendedInOneRendererIsDrawnByAnother) {
  // The form outlasts one block at level 12, so the first renderer is inside it when the second
  // one, on another bitmap, meets it.
  std::string squares;
  for (int i = 0; i < 3000; ++i) squares += "0 0 50 50 re f ";
  TestPage page("/F Do 0 0 1 rg 90 90 10 10 re f", "/XObject<</F 5 0 R>>",
                {StreamObject("1 0 0 rg " + squares, "/Subtype/Form/BBox[0 0 100 100]")});
  Drawing first(page, 1, 12, 0);
  ASSERT_TRUE(first.more);
  Pixels second = Drawing(page, 1, 12, 0).Finish();
  Pixels firstPixels = first.Finish();
  for (const Pixels* p : {&firstPixels, &second}) {
    EXPECT_EQ(p->At(25, 75), kRed);
    EXPECT_EQ(p->At(95, 5), 0x0000FFu);
  }
}

TEST(PDFRendererTest, ABrokenImageLosesOnlyItself) {
  Pixels p = Render("q 50 0 0 50 0 0 cm /Im Do Q 1 0 0 rg 60 60 10 10 re f", "/XObject<</Im 5 0 R>>",
                    {StreamObject("not deflated data",
                                  "/Subtype/Image/Width 4/Height 4/ColorSpace/DeviceGray/BitsPerComponent 8"
                                  "/Filter/DCTDecode")});
  EXPECT_TRUE(p.status & DrawStatusImage) << p.status;
  EXPECT_EQ(p.At(25, 75), kWhite);
  // The same image with good data is drawn.
  Pixels good = Render("q 50 0 0 50 0 0 cm /Im Do Q", "/XObject<</Im 5 0 R>>",
                    {StreamObject(std::string(16, '\0'),
                                  "/Subtype/Image/Width 4/Height 4/ColorSpace/DeviceGray/BitsPerComponent 8")});
  EXPECT_EQ(good.At(25, 75), kBlack);
  EXPECT_EQ(p.At(65, 35), kRed);
}

// A tint transform that cannot be evaluated (here: tints up to 0.5 run the program out of
// operands) paints the alternate space's zero in fills, image samples and shading stops alike;
// the tints it can evaluate keep their colour and the rest of the page is drawn.
TEST(PDFRendererTest, TintsThatCannotBeEvaluatedPaintTheAlternatesZero) {
  Pixels p = Render(
      "/CS0 cs 0.2 scn 0 80 20 20 re f 0.9 scn 20 80 20 20 re f q 40 0 0 20 0 50 cm /Im Do Q "
      "q 0 0 100 40 re W n /Sh sh Q 0 1 0 rg 80 80 20 20 re f",
      "/ColorSpace<</CS0 5 0 R>>/XObject<</Im 7 0 R>>/Shading<</Sh 8 0 R>>",
      {"[/Separation/Spot/DeviceRGB 6 0 R]",
       StreamObject("{ dup 0.5 gt { pop 1 0 0 } { add } ifelse }",
                    "/FunctionType 4/Domain[0 1]/Range[0 1 0 1 0 1]"),
       StreamObject("\x33\xE6", "/Subtype/Image/Width 2/Height 1/ColorSpace 5 0 R/BitsPerComponent 8"),
       "<</ShadingType 2/ColorSpace 5 0 R/Coords[0 0 100 0]/Extend[true true]"
       "/Function<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>>>"});
  EXPECT_EQ(p.At(10, 10), kBlack);
  EXPECT_EQ(p.At(30, 10), kRed);
  EXPECT_EQ(p.At(10, 40), kBlack);
  EXPECT_EQ(p.At(30, 40), kRed);
  EXPECT_EQ(p.At(2, 80), kBlack);
  EXPECT_GE(p.At(98, 80) >> 16, 0xC0u);
  EXPECT_EQ(p.At(90, 10), 0x00FF00u);
  EXPECT_EQ(p.status, uint32_t{DrawStatusFunction});
}

// A function that cannot be built or evaluated is reported in the status word; the shading it
// belongs to is left out, and the rest of the page is drawn.
TEST(PDFRendererTest, FunctionsThatFailSetTheirStatusBit) {
  const std::string content = "q 0 0 50 100 re W n /Sh sh Q 0 1 0 rg 60 0 40 100 re f";
  struct Case {
    const char* name;
    const char* function;
    uint32_t status;
    bool painted;
  } cases[] = {
      {"a function that can be evaluated", "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>", 0,
       true},
      {"an unknown function type", "<</FunctionType 7/Domain[0 1]>>", DrawStatusFunction, false},
      {"a stitching function without subfunctions",
       "<</FunctionType 3/Domain[0 1]/Functions[]/Bounds[]/Encode[]>>", DrawStatusFunction, true},
      // Fewer outputs than the colour space has components: no (v, 0, 0) ramp.
      {"one output for three components", "<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>",
       DrawStatusFunction, false},
      {"C0 and C1 of different sizes", "<</FunctionType 2/Domain[0 1]/C0[0 0 1]/C1[1]/N 1>>",
       DrawStatusFunction, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pixels p = Render(content, "/Shading<</Sh 5 0 R>>",
                      {std::string("<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 50 0]/Extend[true true]"
                                   "/Function ") +
                       c.function + ">>"});
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.At(25, 50) != 0xFFFFFFu, c.painted) << std::hex << p.At(25, 50);
    EXPECT_EQ(p.At(80, 50), 0x00FF00u);
  }
}

// A stitching function whose first subfunction is readable but not valid (C1 a string) loses that
// segment only: the valid segments after it paint their own colours, not black.
TEST(PDFRendererTest, AnInvalidFirstStitchingSegmentFailsAlone) {
  const std::string segment = "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 1 0]/N 1>>";
  Pixels p = Render("/Sh sh", "/Shading<</Sh 5 0 R>>",
                    {"<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Extend[true true]"
                     "/Function<</FunctionType 3/Domain[0 1]/Bounds[0.33 0.66]/Encode[0 1 0 1 0 1]/Functions["
                     "<</FunctionType 2/Domain[0 1]/C0[0 0 1]/C1(x)/N 1>> " +
                     segment + " " + segment + "]>>>>"});
  EXPECT_EQ(p.status, uint32_t{DrawStatusFunction});
  for (int x : {40, 60, 75, 95}) {
    SCOPED_TRACE(x);
    const uint32_t colour = p.At(x, 50);
    const double t =
        (x + 0.5) / 100 < 0.66 ? ((x + 0.5) / 100 - 0.33) / 0.33 : ((x + 0.5) / 100 - 0.66) / 0.34;
    EXPECT_NEAR(static_cast<int>(colour >> 16), 255 * (1 - t), 12);
    EXPECT_NEAR(static_cast<int>((colour >> 8) & 0xFF), 255 * t, 12);
    EXPECT_EQ(colour & 0xFF, 0u);
  }
}

// A JPEG whose dictionary states another size is drawn at the JPEG's own, over the image's
// square: black on the left, white on the right.
TEST(PDFRendererTest, AJpegOfAnotherSizeThanItsDictionaryFillsItsSquare) {
  std::string grey(16, '\0');
  for (int y = 0; y < 2; ++y)
    for (int x = 4; x < 8; ++x) grey[y * 8 + x] = '\xFF';
  ISmartPtr<IStream> jpeg = CMemoryStream::Create();
  Filters::JpegCodec::Encode(PDF::Content::Test::BytesStream(grey).Get(), jpeg.Get(), 95, 1, 8, 2);
  Pixels p = Render("q 100 0 0 100 0 0 cm /Im Do Q", "/XObject<</Im 5 0 R>>",
                    {StreamObject(PDF::Content::Test::StreamBytes(jpeg.Get()),
                                  "/Subtype/Image/Width 3/Height 3/ColorSpace/DeviceGray/BitsPerComponent 8"
                                  "/Filter/DCTDecode")});
  EXPECT_EQ(p.status & DrawStatusImage, 0u) << p.status;
  EXPECT_LE(p.At(20, 20) & 0xFF, 12u);
  EXPECT_LE(p.At(20, 80) & 0xFF, 12u);
  EXPECT_GE(p.At(80, 20) & 0xFF, 243u);
  EXPECT_GE(p.At(80, 80) & 0xFF, 243u);
}

TEST(PDFRendererTest, TheBlenderComposesBlendModesOverTheWholePage) {
  const std::string resources = "/ExtGState<</M<</BM/Multiply>>>>";
  const std::string content = "1 0 0 rg 0 0 60 60 re f /M gs 1 1 0 rg 40 40 60 60 re f";
  // Multiply of yellow over red keeps red; over white, yellow.
  Pixels blended = Render(content, resources, {}, 1, 12, RenderFlagBlend);
  EXPECT_EQ(blended.status, 0u);
  EXPECT_EQ(blended.steps, 1) << "the blender draws the page in one block";
  EXPECT_EQ(blended.At(50, 50), kRed);
  EXPECT_EQ(blended.At(80, 20), 0xFFFF00u);
  EXPECT_EQ(blended.At(20, 80), kRed);
  // Without the blender the yellow is simply painted over, and the page says so.
  Pixels plain = Render(content, resources);
  EXPECT_EQ(plain.At(50, 50), 0xFFFF00u);
  EXPECT_EQ(plain.status, static_cast<uint32_t>(DrawStatusBlend));
}

// Each object under a blend mode is composed before the next one is painted, all of what it
// painted: a square cap or an image reaches beyond the path's points, and a blue rectangle over
// that part multiplies with it (black) instead of covering it (blue).
TEST(PDFRendererTest, EveryPaintedPixelBlendsBeforeTheNextObject) {
  const std::string resources = "/ExtGState<</M<</BM/Multiply>>>>/XObject<</Im 5 0 R>>";
  const std::vector<std::string> image = {
      StreamObject(std::string("\xFF\x00\x00", 3), "/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8")};
  const std::string blue = " 0 0 1 rg 74 30 10 40 re f";
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"stroke with square caps", "/M gs 1 0 0 RG 20 w 2 J 30 50 m 70 50 l S" + blue},
      {"image", "/M gs q 50 0 0 20 30 40 cm /Im Do Q" + blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pixels p = Render(c.content, resources, image, 1, 12, RenderFlagBlend);
    EXPECT_EQ(p.status, 0u);
    EXPECT_EQ(p.At(50, 50), kRed);
    EXPECT_EQ(p.At(77, 50), kBlack);
    EXPECT_EQ(p.At(82, 50), 0x0000FFu);
    EXPECT_EQ(p.At(77, 65), 0x0000FFu);
  }
}

TEST(PDFRendererTest, ALongStringWeighsOnTheBudgetAndEndsItsBlock) {
  // One Tj of 1 MB counts as 65,537 operators: the block ends right after it, and the rest of
  // the page comes in the next one.
  const TQ::Testing::TimeBound start;
  const std::string text(1 << 20, 'a');
  Pixels p = Render("BT /F0 12 Tf (" + text + ") Tj ET 0 0 10 10 re f", "", {}, 1, 12);
  EXPECT_EQ(p.steps, 2);
  EXPECT_EQ(p.At(5, 95), kBlack);
  EXPECT_TRUE(start.Within(2)) << start.Describe();
}

TEST(PDFRendererTest, BlendModesWithoutBlenderSetTheStatusOrAreSkipped) {
  const std::string resources = "/ExtGState<</M<</BM/Multiply>>/N<</BM/Normal>>/H<</BM[/Foo/Hue]>>>>";
  // Without the blender a blend mode is drawn as Normal and reported.
  Pixels plain = Render("/M gs 1 0 0 rg 0 0 50 50 re f", resources);
  EXPECT_EQ(plain.status, static_cast<uint32_t>(DrawStatusBlend));
  EXPECT_EQ(plain.At(25, 75), kRed);
  // Skipping blend modes: the shape under Multiply is left out, the next one under Normal drawn.
  Pixels skipped = Render("/M gs 1 0 0 rg 0 0 50 50 re f /N gs 50 50 50 50 re f", resources, {}, 1, 0,
                          RenderFlagSkipBlendModes);
  EXPECT_EQ(skipped.At(25, 75), kWhite);
  EXPECT_EQ(skipped.At(75, 25), kRed);
  // Back to Normal inside a form counts too.
  Pixels form = Render("/F Do", resources + "/XObject<</F 5 0 R>>",
                       {StreamObject("/M gs /N gs 1 0 0 rg 0 0 50 50 re f",
                                     "/Subtype/Form/BBox[0 0 100 100]/Resources<<" + resources + ">>")},
                       1, 0, RenderFlagSkipBlendModes);
  EXPECT_EQ(form.At(25, 75), kRed);
  // Q brings back the Normal of the saved state.
  Pixels restored = Render("q /H gs Q 1 0 0 rg 0 0 50 50 re f", resources, {}, 1, 0, RenderFlagSkipBlendModes);
  EXPECT_EQ(restored.At(25, 75), kRed);
  // Normal content reports nothing.
  EXPECT_EQ(Render("/N gs 0 0 50 50 re f", resources).status, 0u);
}

TEST(PDFRendererTest, GraphicsStateDictionariesSetLinesAndOpacity) {
  const std::string resources =
      "/ExtGState<</W<</LW 4/LC 2/D[[10 10]0]>>/A<</ca 0.5>>/Bad 5 0 R>>";
  // Dashes 20–30 and 40–50, each with square caps of half the width 4.
  Pixels lines = Render("/W gs 20 50 m 80 50 l S", resources, {StreamObject("", "")});
  EXPECT_EQ(lines.At(18, 50), kBlack) << "square cap";
  EXPECT_EQ(lines.At(16, 50), kWhite);
  EXPECT_EQ(lines.At(25, 51), kBlack);
  EXPECT_EQ(lines.At(35, 50), kWhite) << "dash gap";
  Pixels half = Render("/A gs 0 0 100 100 re f", resources);
  EXPECT_NEAR(static_cast<int>(half.At(50, 50) & 0xFF), 128, 2);
  // A graphics state that is not a dictionary, or a missing one, changes nothing.
  EXPECT_EQ(Render("/Bad gs /None gs 0 0 100 100 re f", resources, {StreamObject("", "")}).At(50, 50), kBlack);
}

TEST(PDFRendererTest, HostileNestingAndHugeMatricesStayBounded) {
  const TQ::Testing::TimeBound start;
  // 10^5 nested saves, each with a clip, then a fill; all restored.
  std::string deep;
  deep.reserve(100000 * 3);
  for (int i = 0; i < 100000; ++i) deep += "q\n";
  deep += "1 0 0 rg 0 0 100 100 re f\n";
  for (int i = 0; i < 100000; ++i) deep += "Q\n";
  deep += "0 0 1 rg 0 0 10 10 re f";
  Pixels d = Render(deep);
  EXPECT_EQ(d.At(50, 50), kRed);
  EXPECT_EQ(d.At(5, 95), 0x0000FFu);

  // A cm of 1e38 (twice: the product leaves the float range) is passed over; Q restores.
  Pixels huge = Render("q 1e38 0 0 1e38 0 0 cm 1e38 0 0 1e38 0 0 cm 0 0 1 1 re f Q 1 0 0 rg 0 0 10 10 re f");
  EXPECT_EQ(huge.At(5, 95), kRed);
  // A singular cm draws nothing and does not stop the page.
  Pixels flat = Render("q 0 0 0 0 0 0 cm 0 0 100 100 re f Q 1 0 0 rg 0 0 10 10 re f");
  EXPECT_EQ(flat.At(5, 95), kRed);
  EXPECT_EQ(flat.At(50, 50), kWhite);
  EXPECT_TRUE(start.Within(20)) << start.Describe();
}

// Forms that each draw the next one twice fan out past any depth limit (30 levels: 2^30 fills).
// The page's work budget ends them: the rest of the page is left out and the status says so,
// while a page of the same shape within the budget draws whole.
TEST(PDFRendererTest, ContentThatFansOutEndsAtThePagesWorkBudget) {
  // Object `first` onwards.
  const auto fanOut = [](int levels, int first = 5) {
    std::vector<std::string> forms;
    for (int i = 0; i < levels; ++i) {
      forms.push_back(StreamObject("/N Do /N Do", "/Subtype/Form/BBox[0 0 100 100]/Resources<</XObject<</N " +
                                                      std::to_string(first + 1 + i) + " 0 R>>>>"));
    }
    forms.push_back(StreamObject("0 0 1 rg 0 0 5 5 re f", "/Subtype/Form/BBox[0 0 100 100]"));
    return forms;
  };
  // Room for about a thousand forms: 8 levels enter 511.
  const uint64_t small = kContentEntryWork << 10;
  struct Case {
    int levels;
    uint64_t budget;  // 0: the default
    uint32_t status;
  } cases[] = {
      {8, 0, 0},
      {8, small, 0},
      {30, small, DrawStatusBudget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.levels << " levels, budget " << c.budget);
    TestPage page("/N Do 0 1 0 rg 60 60 30 30 re f", "/XObject<</N 5 0 R>>", fanOut(c.levels));
    Drawing drawing(page, 1, 0, 0, c.budget);
    Pixels p = drawing.Finish();
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.At(2, 97), 0x0000FFu) << "the forms drawn before the budget ran out stay";
    EXPECT_EQ(p.At(75, 25), c.status ? kWhite : 0x00FF00u);
  }
  // The renderers of tiling cells (and of mask groups) spend the same budget.
  std::vector<std::string> objects = {
      StreamObject("/N Do",
                   "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 100 100]/XStep 100/YStep 100"
                   "/Resources<</XObject<</N 6 0 R>>>>")};
  for (std::string& form : fanOut(30, 6)) objects.push_back(std::move(form));
  TestPage page("/Pattern cs /P scn 0 0 100 100 re f", "/Pattern<</P 5 0 R>>", objects);
  Drawing drawing(page, 1, 0, 0, small);
  EXPECT_EQ(drawing.Finish().status, uint32_t{DrawStatusBudget});
}

TEST(PDFRendererTest, MissingResourcesDrawNothingAndNamedOperatorsWithoutAnyFail) {
  // Unknown names draw nothing and the page goes on.
  for (const char* op : {"/Nope Do", "/Nope gs", "/Nope cs", "/P0 scn", "/Nope sh", "/Nope 12 Tf"}) {
    SCOPED_TRACE(op);
    Pixels p;
    EXPECT_EQ(Testing::ErrorOf([&] { p = Render(std::string(op) + " 1 0 0 rg 0 0 10 10 re f"); }), 0);
    if (!p.bgra.empty()) {
      EXPECT_EQ(p.At(5, 95), kRed);
    }
  }
  // Without any resources at all, a named operator is a format error.
  ISmartPtr<CD2DBitmapContext> context = Library()->CreateBitmapContext(10, 10, 96, 96, false);
  ASSERT_TRUE(context);
  ISmartPtr<PDF::Content::CContentStream> content = PDF::Content::Test::ParseContent("/X Do");
  IRenderer* renderer = context->CreatePDFRenderer(content.Get(), nullptr, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(Testing::ErrorOf([&] { context->StartRendering(renderer, nullptr, nullptr, 0); }),
            ErrorInvalidFormat);
}

}  // namespace
}  // namespace TQ::Graphics
