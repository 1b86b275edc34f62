#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_text.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/deflate_bytes.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::MakePdf;
using Content::Test::OpenPdf;
using Content::Test::PageDictionary;
using Content::Test::StreamObject;

// One page with the given page entries and content.
std::unique_ptr<CDom> OnePage(const std::string& pageEntries, const std::string& content = "") {
  return OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R" + pageEntries + "/Contents 4 0 R>>",
      StreamObject(content),
  }));
}

ISmartPtr<Graphics::IBitmapDataEx> RenderWhite(CPage* page, const tq_matrix* matrix, uint32_t flags = 0) {
  return ISmartPtr<Graphics::IBitmapDataEx>::Adopt(page->RenderToBitmapWhite(matrix, flags, 0));
}

TEST(PageRender, BitmapSizeFollowsThePageMatrix) {
  struct Case {
    const char* name;
    std::string entries;
    double dpi;
    uint32_t width, height;
  };
  const Case cases[] = {
      {"letter at 72 dpi", "/MediaBox[0 0 612 792]", 72, 612, 792},
      {"150 dpi", "/MediaBox[0 0 144 72]", 150, 300, 150},
      {"rotated a quarter turn", "/MediaBox[0 0 144 72]/Rotate 90", 72, 72, 144},
      {"rotated 270", "/MediaBox[0 0 144 72]/Rotate -90", 72, 72, 144},
      {"user unit 2", "/MediaBox[0 0 100 50]/UserUnit 2", 72, 200, 100},
      {"crop box", "/MediaBox[0 0 300 300]/CropBox[10 10 110 60]", 72, 100, 50},
      {"half pixels round", "/MediaBox[0 0 10.5 10.4]", 72, 11, 10},
      {"a media box without area is the default", "/MediaBox[0 0 0 0]", 72, 612, 792},
      {"a media box of one line as well", "/MediaBox[0 0 100 0]", 72, 612, 792},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDom> dom = OnePage(c.entries);
    CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
    tq_matrix matrix;
    page->GetPageMatrix(matrix, 0, c.dpi, 1, 0, 0);
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = RenderWhite(page, &matrix);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), c.width);
    EXPECT_EQ(bitmap->GetHeight(), c.height);
  }
}

TEST(PageRender, EmptyPageGivesItsBackgroundInTheAskedFormat) {
  std::unique_ptr<CDom> dom = OnePage("/MediaBox[0 0 20 10]");
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  ISmartPtr<Graphics::IBitmapDataEx> white = RenderWhite(page, nullptr);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->GetFormat(), Graphics::BitmapRGB);
  const uint8_t* row = white->GetRow(4);
  for (int i = 0; i < 20 * 3; ++i) EXPECT_EQ(row[i], 255) << i;
  white->GetRow(-1);
  EXPECT_EQ(page->GetLastRenderStatus(), 0);

  EXPECT_EQ(RenderWhite(page, nullptr, RenderFlagAlphaBitmap)->GetFormat(), Graphics::BitmapRGBA);
  // A background that is not opaque keeps the alpha.
  ColorRecord clear = ColorFromARGB(0x80102030u);
  ISmartPtr<Graphics::IBitmapDataEx> tinted =
      ISmartPtr<Graphics::IBitmapDataEx>::Adopt(page->RenderToBitmap(clear, nullptr, 0, 0));
  ASSERT_NE(tinted, nullptr);
  EXPECT_EQ(tinted->GetFormat(), Graphics::BitmapRGBA);
}

// The page's pixels come out as rows of red, green, blue from the top, and convert on from there.
TEST(PageRender, PixelsComeOutAsRowsOfRedGreenBlue) {
  // Red in the top left quarter, blue in the bottom right one, on white; 22 pixels a row, so
  // that rows are not made of whole groups of four or sixteen.
  std::unique_ptr<CDom> dom = OnePage("/MediaBox[0 0 22 10]", "1 0 0 rg 0 5 10 5 re f 0 0 1 rg 10 0 10 5 re f");
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  for (const bool convert : {false, true}) {
    SCOPED_TRACE(convert ? "converted to RGBA" : "as rendered");
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = RenderWhite(page, &matrix);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->GetFormat(), Graphics::BitmapRGB);
    if (convert) bitmap = bitmap->ConvertTo(Graphics::BitmapRGBA);
    const int bytes = convert ? 4 : 3;
    struct Probe {
      int x, y;
      uint8_t r, g, b;
    } probes[] = {{2, 2, 255, 0, 0},       {15, 2, 255, 255, 255}, {2, 7, 255, 255, 255},
                  {15, 7, 0, 0, 255},      {19, 9, 0, 0, 255},     {20, 9, 255, 255, 255},
                  {21, 0, 255, 255, 255},  {9, 2, 255, 0, 0},     {16, 7, 0, 0, 255}};
    for (const Probe& p : probes) {
      SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
      const uint8_t* pixel = bitmap->GetRow(p.y) + p.x * bytes;
      EXPECT_EQ(pixel[0], p.r);
      EXPECT_EQ(pixel[1], p.g);
      EXPECT_EQ(pixel[2], p.b);
      if (convert) {
        EXPECT_EQ(pixel[3], 255);
      }
    }
    bitmap->GetRow(-1);
  }
}

TEST(PageRender, DrawNeedsADrawingContextAndSkipsAnEmptyPage) {
  std::unique_ptr<CDom> dom = OnePage("/MediaBox[0 0 20 10]");
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  const tq_matrix identity;
  EXPECT_EQ(Testing::ErrorOf([&] { page->Draw(nullptr, identity, 0, 0); }), ErrorInvalidUse);

  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(20, 10, 96, 96, false);
  // Nothing to draw: no renderer is made and nothing is left to step.
  EXPECT_FALSE(page->DrawPage(context.Get(), identity, 0, 0));
  EXPECT_FALSE(page->DrawPageMarked(context.Get(), identity, 0, 0));
  EXPECT_FALSE(context->RenderStep(false));
}

// The status the page keeps is the clear's with the drawing's ORed in: an image whose data is
// damaged is skipped, the rest of the page drawn, and the page tells of it.
TEST(PageRender, LastRenderStatusTellsWhatTheDrawingFound) {
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 20 20]/Resources<</XObject<</Im 5 0 R>>>>/Contents 4 0 R>>",
      StreamObject("q 20 0 0 20 0 0 cm /Im Do Q 0 g 0 0 5 5 re f"),
      StreamObject("not flate data",
                   "/Type/XObject/Subtype/Image/Width 4/Height 4/ColorSpace/DeviceRGB/BitsPerComponent 7"
                   "/Filter/FlateDecode"),
  }));
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = RenderWhite(page, &matrix);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_NE(page->GetLastRenderStatus() & Graphics::DrawStatusImage, 0);
  // The square after the image is drawn: bottom-left corner, black.
  const uint8_t* row = bitmap->GetRow(18);
  EXPECT_LT(row[3], 64);
  bitmap->GetRow(-1);
}

// The page holds its resource set, which is bound to a Resources dictionary parsed before the
// page's own: closing the document after a drawing must not reach either once it is gone (the
// sanitizer build reports such a late use).
TEST(PageRender, DocumentClosesCleanlyAfterItsPageWasDrawn) {
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 20 20]/Resources<</ExtGState<</G<</CA 1>>>>>>/Contents 4 0 R>>",
      StreamObject("/G gs 0 g 0 0 5 5 re f"),
  }));
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  ASSERT_NE(RenderWhite(page, nullptr), nullptr);
  ASSERT_NE(page->GetResources(false, false), nullptr);
  dom.reset();
}

// A syntax error ends the reading of the content, not the page: what came before is drawn and
// its text extracted, and the status tells that the content was not read whole. An operator
// inside an array only ends the array: what follows is drawn too (the red square).
TEST(PageRender, ContentCutByASyntaxErrorIsDrawnAndReadUpToIt) {
  const std::string before = "0 g 0 0 5 5 re f BT /F1 12 Tf 0 8 Td (Potato) Tj ET ";
  const struct {
    const char* fault;
    bool drawnAfter;
  } cases[] = {{"[ /oops", false}, {"BT [(a) Tj (b)] TJ ET 1 0 0 rg 0 0 20 20 re f", true}, {"<< /A 1", false}};
  for (const auto& [fault, drawnAfter] : cases) {
    SCOPED_TRACE(fault);
    std::unique_ptr<CDom> dom = OnePage(
        "/MediaBox[0 0 60 20]/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>",
        before + fault);
    CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
    Content::IContentStream* content = page->GetContentStream();
    EXPECT_FALSE(content->IsValid());
    EXPECT_GE(content->GetOperators()->Count(), 8u);
    tq_matrix matrix;
    page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = RenderWhite(page, &matrix);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(page->GetLastRenderStatus() & Graphics::DrawStatusContent, 0);
    const uint8_t* row = bitmap->GetRow(18);
    if (drawnAfter) {
      EXPECT_GT(row[3], 192);  // the red square over it
    } else {
      EXPECT_LT(row[3], 64);  // the square, black
    }
    bitmap->GetRow(-1);
    const WString text = GetRefStringText(page->ExtractText(TextOptions{0}).Get());
    EXPECT_NE(text.find(u"Potato"), WString::npos);
  }
}

// Large page content is drawn from parts read as the drawing goes (and is not kept with the
// page): the pixels and the status are those of the content parsed whole. The parts' edges fall
// inside saved states, clips, text objects, paths and forms, and late in the content a syntax
// error ends it.
TEST(PageRender, LargeContentDrawnInPartsMatchesTheWholeParse) {
  std::string content = "1 j 0.3 w ";
  uint32_t seed = 7;
  const auto coordinate = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return std::to_string((seed >> 8) % 10000 / 100.0).substr(0, 5);
  };
  for (int block = 0; block < 900; ++block) {
    if (block % 9 == 0) content += "q 0.9 0 0 0.9 4 6 cm ";
    if (block % 9 == 2) content += coordinate() + " " + coordinate() + " 40 30 re W n ";
    if (block % 9 == 8) content += "Q ";
    if (block % 13 == 5) content += "BT /F1 9 Tf " + coordinate() + " " + coordinate() + " Td (Part) Tj ";
    if (block % 13 == 6) content += "(ed) Tj ET ";
    if (block % 17 == 3) content += "/Fm Do ";
    content += std::to_string(block % 5 / 5.0) + " 0.2 0.6 RG " + coordinate() + " " + coordinate() + " m ";
    for (int i = 0; i < 80; ++i) content += coordinate() + " " + coordinate() + " l ";
    content += block % 4 == 0 ? "h f\n" : "S\n";
  }
  const std::string packed = Testing::DeflateBytes(content);
  ASSERT_GT(packed.size(), 256u << 10);
  const struct {
    const char* name;
    std::string packed;
    bool cut;
  } cases[] = {
      {"whole content", packed, false},
      {"content ending in a syntax error",
       Testing::DeflateBytes(content + "0 g 0 0 9 9 re f [ /oops 1 0 0 rg 0 0 99 99 re f"), true},
      // The content stream is also a form the content draws early on: reading it whole for the
      // form leaves the parts to come as they were.
      {"content drawing itself as a form",
       Testing::DeflateBytes("q 0.5 0 0 0.5 0 0 cm /Self Do Q " + content), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources<</XObject<</Fm 5 0 R/Self 4 0 R>>"
        "/Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>/Contents 4 0 R>>",
        StreamObject(c.packed, "/Filter/FlateDecode/Type/XObject/Subtype/Form/BBox[0 0 100 100]"),
        StreamObject("0 0 1 rg 0 0 m 30 10 l 10 30 l f", "/Type/XObject/Subtype/Form/BBox[0 0 40 40]"),
    }));
    CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
    tq_matrix matrix;
    page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
    ISmartPtr<Graphics::IBitmapDataEx> inParts = RenderWhite(page, &matrix);
    const int32_t partsStatus = page->GetLastRenderStatus();
    EXPECT_FALSE(page->HoldsParsedContent());
    ASSERT_GT(page->GetContentStream()->GetOperators()->Count(),
              4 * Content::CStreamedContent::kPartOperators);
    ISmartPtr<Graphics::IBitmapDataEx> whole = RenderWhite(page, &matrix);
    EXPECT_EQ(partsStatus, page->GetLastRenderStatus());
    EXPECT_EQ((partsStatus & Graphics::DrawStatusContent) != 0, c.cut);
    ASSERT_NE(inParts, nullptr);
    ASSERT_NE(whole, nullptr);
    int differing = 0, inked = 0;
    for (int y = 0; y < 100; ++y) {
      const std::string a(reinterpret_cast<const char*>(inParts->GetRow(y)), 300);
      const std::string b(reinterpret_cast<const char*>(whole->GetRow(y)), 300);
      differing += a != b;
      for (char v : b) inked += static_cast<uint8_t>(v) < 128;
    }
    inParts->GetRow(-1);
    whole->GetRow(-1);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, 3000);
  }
}

// Content of one large Flate stream whose part edge falls at every operator of a construct: the
// pixels and status drawn part by part are those of the content parsed whole.
TEST(PageRender, ConstructsAcrossAPartEdgeDrawAsTheWholeParse) {
  // Bytes stored without compression, so that a short content reaches the size read in parts.
  const auto stored = [](const std::string& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), 0);
    out.resize(size);
    return out;
  };
  std::string pad;
  while (pad.size() < (300u << 10)) pad += "%" + std::string(98, 'p') + "\n";
  std::string gray;
  for (int i = 0; i < 16; ++i) gray += static_cast<char>(16 + i * 14);
  const std::string tail = " 0 0.6 0 rg 70 70 20 20 re f";
  struct Case {
    const char* name;
    std::string construct;
    // Operators in the construct: the edge falls before each of them and after the last.
    int operators;
    // Whether the content is faulty (-1: either way, as long as both readings agree).
    int faulty;
    // Bytes cut from the end of the stream (damaged data).
    size_t cut = 0;
    // Whether red content drawn under hidden optional content covers the lower left.
    bool hides = false;
  };
  const Case cases[] = {
      {"operands, a dash and a text array",
       "0.2 0.4 0.8 rg 10 10 30 20 re f [3 2] 0 d 4 w 0 0 m 90 50 l S "
       "BT /F1 20 Tf 5 60 Td [(Pot) 300 (ato)] TJ ET" + tail,
       16, 0},
      {"inline images",
       "q 40 0 0 30 10 10 cm BI /W 4 /H 4 /BPC 8 /CS /G ID " + gray + " EI Q "
       "q 30 0 0 30 55 10 cm BI /W 2 /H 2 /BPC 8 /CS /RGB /F /AHx ID 00ff00ff0000 0000ffffffff> EI Q" + tail,
       11, 0},
      {"nested saved states, text objects and a text clip",
       "q 0.5 0 0 0.5 0 0 cm q 1 0 0 rg BT /F1 30 Tf 10 100 Td (Parts) Tj 0 -40 Td 2 Tr (drawn) Tj ET Q "
       "0 0 m 180 180 l S Q BT 7 Tr /F1 40 Tf 5 20 Td (Clip) Tj ET 0 0 1 rg 0 0 100 100 re f" + tail,
       29, 0},
      {"hidden and nested marked content",
       "/OC /Hid BDC 1 0 0 rg 0 0 100 50 re f /Span BMC 0 0 50 100 re f EMC EMC "
       "/P <</MCID 0>> BDC 0 0 1 rg 50 50 20 20 re f EMC" + tail,
       17, 0, 0, true},
      {"the end inside the operands of an operator", "0 0 1 rg 10 10 50 50 re f 0 1 0 rg 20 20 30", 4, -1},
      {"the end inside a string", "0 0 1 rg 10 10 50 50 re f BT /F1 12 Tf (unterminated", 5, 1},
      {"the end after an operator", "0 0 1 rg 10 10 50 50 re f", 3, 0},
      {"damaged data", "0 0 1 rg 10 10 50 50 re f" + tail + tail, 9, -1, 30},
  };
  for (const Case& c : cases) {
    for (int before = 0; before <= c.operators; ++before) {
      SCOPED_TRACE(std::string(c.name) + ", operators before the edge: " + std::to_string(before));
      std::string content = pad;
      for (uint32_t i = before; i < Content::CStreamedContent::kPartOperators; ++i) content += "1 w\n";
      content += c.construct;
      std::string packed = stored(content);
      packed.resize(packed.size() - c.cut);
      std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
          "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[5 0 R]/D<</OFF[5 0 R]>>>>>>",
          "<</Type/Pages/Kids[3 0 R]/Count 1>>",
          "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources<</Properties<</Hid 5 0 R>>"
          "/Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>/Contents 4 0 R>>",
          StreamObject(packed, "/Filter/FlateDecode"),
          "<</Type/OCG/Name(Hidden)>>",
      }));
      CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
      tq_matrix matrix;
      page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
      ISmartPtr<Graphics::IBitmapDataEx> inParts = RenderWhite(page, &matrix);
      const int32_t partsStatus = page->GetLastRenderStatus();
      ASSERT_FALSE(page->HoldsParsedContent());
      // Parsed whole now, the page draws from what it holds.
      ASSERT_NE(page->GetContentStream(), nullptr);
      ISmartPtr<Graphics::IBitmapDataEx> whole = RenderWhite(page, &matrix);
      EXPECT_EQ(partsStatus, page->GetLastRenderStatus());
      if (c.faulty >= 0) EXPECT_EQ((partsStatus & Graphics::DrawStatusContent) != 0, c.faulty == 1);
      ASSERT_NE(inParts, nullptr);
      ASSERT_NE(whole, nullptr);
      int differing = 0, inked = 0;
      for (int y = 0; y < 100; ++y) {
        differing += std::memcmp(inParts->GetRow(y), whole->GetRow(y), 300) != 0;
        for (int x = 0; x < 300; ++x) inked += whole->GetRow(y)[x] < 128;
      }
      if (c.hides) EXPECT_EQ(whole->GetRow(75)[25 * 3 + 1], 255);
      inParts->GetRow(-1);
      whole->GetRow(-1);
      EXPECT_EQ(differing, 0);
      EXPECT_GT(inked, 100);
    }
  }
}

// The colour of one pixel of a page drawn at 72 dpi with blending, counted from the top left.
struct Rgb {
  uint8_t r, g, b;
};
Rgb PixelAt(CPage* page, int x, int y, uint32_t* status = nullptr) {
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = RenderWhite(page, &matrix, Graphics::RenderFlagBlend);
  const uint8_t* pixel = bitmap->GetRow(y) + x * 3;
  const Rgb out{pixel[0], pixel[1], pixel[2]};
  bitmap->GetRow(-1);
  if (status) *status = static_cast<uint32_t>(page->GetLastRenderStatus());
  return out;
}

// W marks the path for clipping wherever it comes in the path: the next painting operator clips
// with the whole path.
TEST(PageRender, ClipMarkedBeforeThePathIsBuiltClipsWithTheWholePath) {
  struct Case {
    const char* content;
  };
  const Case cases[] = {
      {"W 10 10 m 20 10 l 20 20 l 10 20 l h n 0 g 0 0 40 40 re f"},
      {"W* 10 10 m 20 10 l 20 20 l 10 20 l h n 0 g 0 0 40 40 re f"},
      {"10 10 m 20 10 l W 20 20 l 10 20 l h n 0 g 0 0 40 40 re f"},
      {"10 10 10 10 re W n 0 g 0 0 40 40 re f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    std::unique_ptr<CDom> dom = OnePage("/MediaBox[0 0 40 40]", c.content);
    CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
    EXPECT_EQ(PixelAt(page, 15, 25).r, 0);    // inside the square: black
    EXPECT_EQ(PixelAt(page, 5, 35).r, 255);   // outside, below left: white
    EXPECT_EQ(PixelAt(page, 35, 5).r, 255);   // outside, above right: white
    EXPECT_EQ(PixelAt(page, 18, 12).r, 255);  // above the square (y down): white
  }
}

// A blend mode given as an array is its first known mode, for the page's blending as for the
// state: red under blue multiplies to black, and nothing tells of a mode left out.
TEST(PageRender, BlendModeArraysTakeTheirFirstKnownMode) {
  struct Case {
    const char* mode;
    Rgb expected;
  };
  const Case cases[] = {
      {"/Multiply", {0, 0, 0}},
      {"[/Multiply]", {0, 0, 0}},
      {"[/NoSuchMode /Multiply /Screen]", {0, 0, 0}},
      {"[/Compatible /Multiply]", {0, 0, 255}},
      {"[/Screen]", {255, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::unique_ptr<CDom> dom =
        OnePage(std::string("/MediaBox[0 0 20 20]/Resources<</ExtGState<</G<</BM ") + c.mode + ">>>>>>",
                "1 0 0 rg 0 0 20 20 re f /G gs 0 0 1 rg 0 0 20 20 re f");
    CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
    uint32_t status = 0;
    const Rgb pixel = PixelAt(page, 10, 10, &status);
    EXPECT_EQ(status & Graphics::DrawStatusBlend, 0u);
    EXPECT_NEAR(pixel.r, c.expected.r, 2);
    EXPECT_NEAR(pixel.g, c.expected.g, 2);
    EXPECT_NEAR(pixel.b, c.expected.b, 2);
  }
}

// Contents that is no stream (nor an array of streams) draws a blank page, without an error.
TEST(PageRender, ContentsThatIsNoStreamDrawsBlank) {
  for (const char* contents : {"(0 g 0 0 20 20 re f)", "(<< /A [)", "7", "<</Length 3>>"}) {
    SCOPED_TRACE(contents);
    std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        std::string("<</Type/Page/Parent 2 0 R/MediaBox[0 0 20 20]/Contents ") + contents + ">>",
    }));
    CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
    uint32_t status = 1;
    const Rgb pixel = PixelAt(page, 10, 10, &status);
    EXPECT_EQ(pixel.r + pixel.g + pixel.b, 3 * 255);
    EXPECT_EQ(status, 0u);
  }
}

// A form's BBox clips where it lies: a fill beyond it stops at its edge, to the pixel.
TEST(PageRender, FormsClipAtTheirBoxAsItStands) {
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 40 40]/Resources<</XObject<</F 5 0 R>>>>/Contents 4 0 R>>",
      StreamObject("/F Do"),
      StreamObject("0 g 0 0 40 40 re f", "/Type/XObject/Subtype/Form/BBox[0 0 10 10]"),
  }));
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  EXPECT_EQ(PixelAt(page, 9, 35).r, 0);     // inside the box
  EXPECT_EQ(PixelAt(page, 10, 35).r, 255);  // the first pixel to its right
  EXPECT_EQ(PixelAt(page, 5, 29).r, 255);   // the first pixel above it
}

// A font with no glyph for any code of the text draws nothing, and the status tells of it.
TEST(PageRender, TextWhoseFontHasNoGlyphForItSetsTheFontBit) {
  struct Case {
    const char* text;
    bool flagged;
  };
  const Case cases[] = {{"(Potato)", false}, {"(\\001\\002\\003)", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<CDom> dom = OnePage(
        "/MediaBox[0 0 100 20]/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>",
        std::string("BT /F1 12 Tf 2 5 Td ") + c.text + " Tj ET");
    CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
    uint32_t status = 0;
    PixelAt(page, 0, 0, &status);
    EXPECT_EQ((status & Graphics::DrawStatusFont) != 0, c.flagged);
  }
}

// A JPEG 2000 image whose channel definitions name an opacity channel: red at half opacity,
// 8 by 8 (made by the JPEG 2000 reference encoder from an RGBA picture). Without SMaskInData the
// opacity is not the image's: it paints opaque red, and the fourth channel is no colour.
TEST(PageRender, JpxOpacityChannelsAreNoColour) {
  const std::string jpx =
      "0000000c6a5020200d0a870a00000014667479706a703220000000006a7032200000004f6a7032680000001669686472"
      "00000008000000080004070700000000000f636f6c720100000000001000000022636465660004000000000001000100"
      "000002000200000003000300010000000000a46a703263ff4fff51003200000000000800000008000000000000000000"
      "0000080000000800000000000000000004070101070101070101070101ff52000c00000001010004040001ff5c000440"
      "40ff640025000143726561746564206279204f70656e4a5045472076657273696f6e20322e352e30ff90000a00000000"
      "00290001ff93cfb438115054a36e52840000000184847f80df802814005caf8780ffd9";
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 20 20]/Resources<</XObject<</I 5 0 R>>>>/Contents 4 0 R>>",
      StreamObject("0 0 1 rg 0 0 20 20 re f q 20 0 0 20 0 0 cm /I Do Q"),
      StreamObject(jpx + ">", "/Type/XObject/Subtype/Image/Width 8/Height 8/Filter[/AHx/JPXDecode]"),
  }));
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  uint32_t status = 1;
  const Rgb pixel = PixelAt(page, 10, 10, &status);
  EXPECT_EQ(status, 0u);
  EXPECT_GT(pixel.r, 250);
  EXPECT_LT(pixel.g, 5);
  EXPECT_LT(pixel.b, 5);
}

TEST(PageRender, OversizedBitmapsAreRefusedBeforeAllocation) {
  std::unique_ptr<CDom> dom = OnePage("/MediaBox[0 0 14400 14400]");
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 7200, 1, 0, 0);
  EXPECT_EQ(Testing::ErrorOf([&] { RenderWhite(page, &matrix); }), ErrorOutOfMemory);
  const tq_matrix huge(1e300, 0, 0, 1e300, 0, 0);
  EXPECT_EQ(Testing::ErrorOf([&] { RenderWhite(page, &huge); }), ErrorOutOfMemory);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
