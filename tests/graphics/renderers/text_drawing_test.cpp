// Text drawn by the PDF renderer into a memory bitmap context: every embedded font kind, the
// render modes with the text clip, the spacing operators, Type 3 glyph procedures and
// substituted fonts, compared with pdftoppm's and mutool's pages of the same files
// (tests/graphics/renderers/make_text_fixtures.py); and the failures a page must survive: a font
// without any program, a Type 3 glyph that shows its own font, a megabyte-long string.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/resources.h"
#include "tests/common/cpu_time.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/graphics/renderers/paint_page.h"
#include "tests/pdf/content/content_support.h"

namespace TQ::Graphics {
namespace {

using PDF::Content::Test::MakePdf;
using PDF::Content::Test::OpenPdf;
using PDF::Content::Test::PageDictionary;
using PDF::Content::Test::StreamObject;

std::string FixtureDir() {
  if (const char* dir = std::getenv("TQ_TEXT_FIXTURES")) return dir;
  return TQ_TEXT_FIXTURE_DIR;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Grey pixels, one byte each, rows from the top.
struct Grey {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> v;
  uint8_t At(uint32_t x, uint32_t y) const { return v[size_t{y} * width + x]; }
};

struct Rendered {
  Grey grey;
  uint32_t status = 0;
  int steps = 0;
};

// The first page of a PDF file (given as bytes) drawn over white at `dpi`, block by block at
// the quality level.
Rendered RenderOurs(const std::string& pdf, double dpi, int32_t level = 0, uint32_t flags = 0,
                    int32_t fontMode = -1) {
  Rendered out;
  std::unique_ptr<PDF::CDom> dom = OpenPdf(pdf);
  PDF::IDictionary* page = PageDictionary(*dom, 0);
  if (!page) {
    ADD_FAILURE() << "no page";
    return out;
  }
  PDF::IArray* box = page->GetArray("MediaBox");
  const double width = box ? box->GetNumericAt(2)->GetReal() : 612;
  const double height = box ? box->GetNumericAt(3)->GetReal() : 792;
  const double scale = dpi / 72;
  const uint32_t w = static_cast<uint32_t>(std::ceil(width * scale - 0.01));
  const uint32_t h = static_cast<uint32_t>(std::ceil(height * scale - 0.01));
  PDF::IDictionary* dictionary = page->GetDictionary("Resources");
  PDF::IResources* resources = PDF::GetContentResources(dictionary, page);
  ISmartPtr<PDF::Content::CContentStream> operators = MakeRef<PDF::Content::CContentStream>(2u);
  operators->Parse(page->GetResolved("Contents"), dictionary);

  ISmartPtr<CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
  if (!context || !context->GetD2DTarget()) {
    ADD_FAILURE() << "no bitmap context";
    return out;
  }
  context->BeginDraw();
  const ColorRecord white = {ColorTagRGB8, {255, 255, 255}, 0};
  context->Clear(white, true, 1.0);
  context->EndDraw();
  context->SetQualityLevel(level);
  if (fontMode >= 0) context->SetFontMode(fontMode);
  IRenderer* renderer =
      context->CreatePDFRenderer(operators.Get(), resources, dom.get(), nullptr, 0, nullptr);
  const tq_matrix matrix(scale, 0, 0, -scale, 0, height * scale);
  const tq_rect clip(0, 0, width, height);
  out.steps = 1;
  for (bool more = context->StartRendering(renderer, &matrix, &clip, flags); more;
       more = context->RenderStep(false))
    ++out.steps;
  out.status = context->GetStatus();
  uint32_t pw = 0, ph = 0;
  const uint8_t* bytes = context->LockPixels(pw, ph);
  out.grey.width = pw;
  out.grey.height = ph;
  if (bytes) {
    for (size_t i = 0; i < size_t{pw} * ph; ++i) {
      const uint8_t* p = bytes + i * 4;
      out.grey.v.push_back(static_cast<uint8_t>((p[2] * 299 + p[1] * 587 + p[0] * 114 + 500) / 1000));
    }
  }
  context->UnlockPixels();
  return out;
}

// A binary PGM (P5, 8 bits) as grey pixels; empty when it is not one.
Grey ReadPgm(const std::string& path) {
  Grey g;
  const std::string data = ReadFile(path);
  std::istringstream in(data);
  std::string magic;
  uint32_t maxValue = 0;
  in >> magic >> g.width >> g.height >> maxValue;
  if (magic != "P5" || maxValue != 255) return {};
  in.get();
  const size_t at = static_cast<size_t>(in.tellg());
  if (data.size() < at + size_t{g.width} * g.height) return {};
  g.v.assign(data.begin() + at, data.begin() + at + size_t{g.width} * g.height);
  return g;
}

// The peers' pages of a file at `dpi`; empty when the peer is missing.
Grey RenderPdftoppm(const std::string& path, double dpi, const Testing::CTempFolder& folder) {
  const std::string prefix = folder.File("poppler");
  Testing::RunProgram(
      {"pdftoppm", "-r", std::to_string(static_cast<int>(dpi)), "-gray", "-singlefile", path, prefix});
  return ReadPgm(prefix + ".pgm");
}

Grey RenderMutool(const std::string& path, double dpi, const Testing::CTempFolder& folder) {
  const std::string out = folder.File("mupdf.pgm");
  Testing::RunProgram({"mutool", "draw", "-q", "-r", std::to_string(static_cast<int>(dpi)), "-c", "gray",
                       "-o", out, path, "1"});
  return ReadPgm(out);
}

struct Agreement {
  double psnr = 0;
  // The share of pixels that differ by more than the fuzz.
  double differing = 1;
};

// Over the area both pages share.
Agreement Compare(const Grey& a, const Grey& b, double fuzz) {
  Agreement r;
  const uint32_t w = std::min(a.width, b.width), h = std::min(a.height, b.height);
  if (w == 0 || h == 0) return r;
  double squares = 0;
  uint64_t off = 0;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const double d = double(a.At(x, y)) - b.At(x, y);
      squares += d * d;
      off += std::fabs(d) > fuzz * 255;
    }
  }
  const double mse = squares / (double(w) * h);
  r.psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
  r.differing = double(off) / (double(w) * h);
  return r;
}

// Pixels darker than mid grey.
uint64_t Ink(const Grey& g) {
  return static_cast<uint64_t>(std::count_if(g.v.begin(), g.v.end(), [](uint8_t v) { return v < 128; }));
}

TEST(TextDrawingTest, FontKindsAndTextOperatorsAgreeWithThePeers) {
  // Floors at 72 and 150 dpi; the substitutes of fonts that are not embedded only have to stay
  // within a wider band (the peers substitute other fonts).
  struct Case {
    const char* name;
    double psnr72, psnr150, bound, fuzz;
  } cases[] = {
      {"truetype", 24, 26, 0.01, 0.25},     {"type1c", 24, 26, 0.01, 0.25},
      {"cidtype0c", 24, 26, 0.01, 0.25},    {"type1", 24, 26, 0.01, 0.25},
      {"cidtype2", 24, 26, 0.01, 0.25},     {"identity_v", 24, 26, 0.01, 0.25},
      {"render_modes", 24, 26, 0.01, 0.25}, {"spacing", 24, 26, 0.01, 0.25},
      {"type3", 24, 26, 0.01, 0.25},        {"overlap", 24, 26, 0.01, 0.25},
      {"standard14", 0, 0, 0.03, 0.30},
  };
  Testing::CTempFolder folder("text_drawing");
  ASSERT_TRUE(folder.Ok());
  for (const Case& c : cases) {
    const std::string path = FixtureDir() + "/" + c.name + ".pdf";
    const std::string pdf = ReadFile(path);
    ASSERT_FALSE(pdf.empty()) << path;
    for (double dpi : {72.0, 150.0}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(dpi)) + " dpi");
      Rendered ours = RenderOurs(pdf, dpi);
      EXPECT_EQ(ours.status, 0u);
      const Grey poppler = RenderPdftoppm(path, dpi, folder);
      const Grey mupdf = RenderMutool(path, dpi, folder);
      ASSERT_FALSE(poppler.v.empty());
      ASSERT_FALSE(mupdf.v.empty());
      // Blank output would pass a loose comparison: the page must carry the ink the peers show.
      EXPECT_GE(Ink(ours.grey), Ink(mupdf) / 2);
      const double floor = dpi < 100 ? c.psnr72 : c.psnr150;
      const Agreement peers = Compare(poppler, mupdf, c.fuzz);
      const Agreement withPoppler = Compare(ours.grey, poppler, c.fuzz);
      const Agreement withMupdf = Compare(ours.grey, mupdf, c.fuzz);
      const double psnr = std::max(withPoppler.psnr, withMupdf.psnr);
      const double differing = std::min(withPoppler.differing, withMupdf.differing);
      EXPECT_TRUE(psnr >= floor || psnr >= peers.psnr - 1.5)
          << "PSNR " << withPoppler.psnr << " / " << withMupdf.psnr << ", peers " << peers.psnr;
      EXPECT_LE(differing, std::max(c.bound, 1.5 * peers.differing))
          << "differing " << withPoppler.differing << " / " << withMupdf.differing << ", peers "
          << peers.differing;
    }
  }
}

TEST(TextDrawingTest, OverlappingContoursOfAGlyphFillAndClipByTheNonZeroRule) {
  // The glyph's two squares overlap between (400, 300) and (600, 500) in glyph units: at 120 pt
  // from (40, 40) that is the square from (88, 76) to (112, 100) in page space. The same text
  // 200 units higher is a clip that a blue fill shows through.
  Rendered ours = RenderOurs(ReadFile(FixtureDir() + "/overlap.pdf"), 72);
  ASSERT_EQ(ours.grey.height, 400u);
  const uint32_t h = ours.grey.height;
  EXPECT_LT(ours.grey.At(100, h - 88), 64) << "the overlap is ink, not a hole";
  EXPECT_LT(ours.grey.At(60, h - 60), 64);
  EXPECT_LT(ours.grey.At(100, h - 288), 64) << "the overlap is inside the clip";
  EXPECT_LT(ours.grey.At(60, h - 260), 64);
  EXPECT_EQ(ours.grey.At(20, h - 300), 255) << "outside the glyphs the fill is clipped away";
}

// A one-page document with the content and resources given, and more objects from number 5.
std::string OnePage(const std::string& content, const std::string& resources,
                    const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources<<" + resources + ">>/Contents 4 0 R>>",
      StreamObject(content),
  };
  objects.insert(objects.end(), extra.begin(), extra.end());
  return MakePdf(objects);
}

TEST(TextDrawingTest, TextThatCannotBeDrawnIsReportedAndTheRestOfThePageIsDrawn) {
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> objects;
    uint32_t status;
  } cases[] = {
      {"a font of a kind no reader knows, with no installed font of its name",
       "BT /F1 20 Tf 10 50 Td (ABC) Tj ET 60 10 30 30 re f",
       {"<</Type/Font/Subtype/Type42/BaseFont/NoSuchSymbols/FontDescriptor 6 0 R>>",
        "<</Type/FontDescriptor/FontName/NoSuchSymbols/Flags 4/FontBBox[0 0 1000 1000]/ItalicAngle 0/Ascent "
        "800"
        "/Descent -200/StemV 80>>"},
       DrawStatusFont},
      {"a Type 3 glyph that shows its own font",
       "BT /F1 20 Tf 10 50 Td (AA) Tj ET 60 10 30 30 re f",
       {"<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]"
        "/CharProcs<</a 6 0 R>>/Encoding<</Differences[65/a]>>/FirstChar 65/LastChar 65/Widths[1000]"
        "/Resources<</Font<</F1 5 0 R>>>>>>",
        StreamObject("1000 0 0 0 1000 1000 d1 0 0 500 500 re f BT /F1 1000 Tf (AAAA) Tj ET")},
       0},
      {"a Type 3 font without CharProcs",
       "BT /F1 20 Tf 10 50 Td (A) Tj ET 60 10 30 30 re f",
       {"<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]"
        "/Encoding<</Differences[65/a]>>/FirstChar 65/LastChar 65/Widths[1000]>>"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rendered ours = RenderOurs(OnePage(c.content, "/Font<</F1 5 0 R>>", c.objects), 72);
    ASSERT_EQ(ours.grey.width, 100u);
    EXPECT_EQ(ours.status & DrawStatusFont, c.status);
    EXPECT_LT(ours.grey.At(75, 75), 64) << "the rectangle after the text is drawn";
  }
}

// Drawn through installed faces, characters the font's face lacks (a snowman, an emoji) come
// from an installed face that has them, as the text layout picks it by its character set.
TEST(TextDrawingTest, CharactersTheFaceLacksAreDrawnFromAnInstalledFaceThatHasThem) {
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def 1 begincodespacerange "
      "<0000> <FFFF> endcodespacerange 2 beginbfchar <0001> <0041> <0002> <2603> endbfchar endcmap CMapName "
      "currentdict /CMap defineresource pop end end";
  const std::vector<std::string> objects = {
      "<</Type/Font/Subtype/Type0/BaseFont/Arial/Encoding/Identity-H/DescendantFonts[6 0 R]/ToUnicode 7 0 "
      "R>>",
      "<</Type/Font/Subtype/CIDFontType2/BaseFont/Arial/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
      "/Supplement 0>>/FontDescriptor 8 0 R/DW 1000>>",
      StreamObject(toUnicode),
      "<</Type/FontDescriptor/FontName/Arial/Flags 32/FontBBox[0 0 1000 1000]/ItalicAngle 0/Ascent 900"
      "/Descent -200/CapHeight 700/StemV 80>>"};
  // The letter, then the snowman 40 units to its right.
  const std::string pdf =
      OnePage("BT /F1 30 Tf 5 40 Td <0001> Tj 40 0 Td <0002> Tj ET", "/Font<</F1 5 0 R>>", objects);
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Rendered ours = RenderOurs(pdf, 72, 0, 0, mode);
    ASSERT_EQ(ours.grey.width, 100u);
    int ink = 0;
    for (uint32_t y = 20; y < 70; ++y)
      for (uint32_t x = 45; x < 80; ++x) ink += ours.grey.At(x, y) < 128;
    EXPECT_GT(ink, 20) << "the snowman is drawn";
    EXPECT_EQ(ours.status & DrawStatusFont, 0u);
  }
}

// The right-most column with ink, or -1.
int RightmostInk(const Grey& g) {
  for (int x = static_cast<int>(g.width) - 1; x >= 0; --x) {
    for (uint32_t y = 0; y < g.height; ++y) {
      if (g.At(static_cast<uint32_t>(x), y) < 128) return x;
    }
  }
  return -1;
}

TEST(TextDrawingTest, UprightBaselinesLandOnWholePixelRowsOnlyWhenDrawnIntoPixels) {
  // The page is 100 units high at 72 dpi: a baseline at y lies on device row 100 - y, and a row
  // with a fraction is taken upwards, so 40.3 and 40.6 draw as 41 does and 40 does not.
  const std::string dejavu = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(dejavu.empty());
  struct Font {
    const char* name;
    std::string resources;
    std::vector<std::string> objects;
  };
  const Font fonts[] = {
      {"a substituted standard font", "/Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>", {}},
      {"an embedded TrueType program",
       "/Font<</F1 5 0 R>>",
       {"<</Type/Font/Subtype/TrueType/BaseFont/DejaVuSans/FirstChar 32/LastChar 126/Widths[" +
            [] {
              std::string widths;
              for (int i = 32; i <= 126; ++i) widths += "600 ";
              return widths;
            }() +
            "]/Encoding/WinAnsiEncoding/FontDescriptor 6 0 R>>",
        "<</Type/FontDescriptor/FontName/DejaVuSans/Flags 32/FontBBox[-1021 -463 1793 1232]/ItalicAngle 0"
        "/Ascent 928/Descent -236/CapHeight 729/StemV 80/FontFile2 7 0 R>>",
        StreamObject(dejavu, "/Length1 " + std::to_string(dejavu.size()))}},
  };
  // Filled text goes through glyph runs; fill and stroke (mode 2) through the glyph outlines.
  const char* mode = "0 Tr";
  auto page = [&mode](const Font& font, const char* y, const char* matrix = "1 0 0 1 0 0") {
    return OnePage(
        std::string("q ") + matrix + " cm BT /F1 18 Tf " + mode + " 6 " + y + " Td (Hxg 01) Tj ET Q",
        font.resources, font.objects);
  };
  for (const Font& font : fonts)
    for (const char* drawn : {"0 Tr", "2 Tr"}) {
      mode = drawn;
      SCOPED_TRACE(std::string(font.name) + ", " + drawn);
      const Rendered whole = RenderOurs(page(font, "41"), 72);
      ASSERT_GT(Ink(whole.grey), 50u);
      EXPECT_EQ(whole.status, 0u);
      for (const char* y : {"40.3", "40.6", "40.999"}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(Compare(RenderOurs(page(font, y), 72).grey, whole.grey, 0).differing, 0.0);
      }
      EXPECT_GT(Compare(RenderOurs(page(font, "40"), 72).grey, whole.grey, 0).differing, 0.0);
      // Under a scale the row is still a device row, taken the same way.
      EXPECT_EQ(Compare(RenderOurs(page(font, "20.2", "1 0 0 2 0 0"), 72).grey,
                        RenderOurs(page(font, "20.5", "1 0 0 2 0 0"), 72).grey, 0)
                    .differing,
                0.0);
      // A print keeps the text where the page puts it.
      EXPECT_GT(Compare(RenderOurs(page(font, "40.6"), 72, 0, RenderFlagPrint).grey,
                        RenderOurs(page(font, "41"), 72, 0, RenderFlagPrint).grey, 0)
                    .differing,
                0.0);
    }
}

TEST(TextDrawingTest, PatternFilledTextKeepsItsPlaceForTheTextAfterIt) {
  // Cells of 80 units are drawn one by one, each between a save and a restore of the state;
  // the string after the pattern-filled one still starts where that one ends.
  const std::string font = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>";
  const std::string pattern =
      StreamObject("0 0 1 rg 0 0 80 80 re f",
                   "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 80 80]/XStep 80/YStep 80/Resources<<>>");
  const std::string resources = "/Font<</F1 5 0 R>>/Pattern<</P 6 0 R>>";
  Rendered patterned = RenderOurs(
      OnePage("/Pattern cs /P scn BT /F1 30 Tf 2 40 Td (AB) Tj 0 g (CD) Tj ET", resources, {font, pattern}),
      72);
  Rendered plain =
      RenderOurs(OnePage("BT /F1 30 Tf 2 40 Td (AB) Tj 0 g (CD) Tj ET", resources, {font, pattern}), 72);
  ASSERT_EQ(patterned.grey.width, 100u);
  EXPECT_EQ(patterned.status, 0u);
  EXPECT_GT(RightmostInk(plain.grey), 60);
  EXPECT_EQ(RightmostInk(patterned.grey), RightmostInk(plain.grey));
  // The pattern's blue, in grey, fills the first glyphs.
  uint64_t blue = 0;
  for (uint8_t v : patterned.grey.v) blue += v > 20 && v < 60;
  EXPECT_GT(blue, 50u);
}

TEST(TextDrawingTest, SubstitutesImitateTheBoldAndItalicStylesOfTheirName) {
  // No installed font has these names: the substitute is the regular sans program, thickened
  // for ",Bold" and slanted for ",Italic".
  auto draw = [](const std::string& name) {
    const std::string font =
        "<</Type/Font/Subtype/TrueType/BaseFont/" + name + "/Encoding/WinAnsiEncoding/FontDescriptor 6 0 R>>";
    const std::string descriptor = "<</Type/FontDescriptor/FontName/" + name +
                                   "/Flags 32/FontBBox[0 -200 1000 900]/ItalicAngle 0/Ascent 900/Descent -200"
                                   "/StemV 80>>";
    return RenderOurs(OnePage("BT /F1 40 Tf 2 40 Td (Hml) Tj ET", "/Font<</F1 5 0 R>>", {font, descriptor}),
                      72);
  };
  Rendered regular = draw("NoSuchSans");
  Rendered bold = draw("NoSuchSans,Bold");
  Rendered italic = draw("NoSuchSans,Italic");
  ASSERT_GT(Ink(regular.grey), 100u);
  EXPECT_GT(Ink(bold.grey), Ink(regular.grey) * 11 / 10);
  EXPECT_GT(RightmostInk(italic.grey), RightmostInk(regular.grey) + 2);
  EXPECT_EQ(regular.status | bold.status | italic.status, 0u);
}

// On a page with blend modes every text operator composes only the box of what it painted:
// glyphs (filled or stroked wide) anywhere on the line, and in strings after moves, all reach
// the page as they do where no blend mode is used.
TEST(TextDrawingTest, TextUnderBlendModesReachesThePageWhole) {
  const std::string font = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>";
  const std::string states = "/ExtGState<</M<</BM/Multiply>>/N<</BM/Normal>>>>";
  const std::string text =
      "BT /F1 14 Tf 3 80 Td (Wide Mg) Tj 0 -30 Td [(AV) -900 (jq)] TJ 1 Tr 2.5 w 0 -30 Td (Hx) Tj ET";
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      {"under Normal, the page blending elsewhere", "/M gs 0 0 0 0 re f /N gs " + text},
      {"under Multiply over white", "/M gs " + text},
  };
  const Rendered plain = RenderOurs(OnePage(text, "/Font<</F1 5 0 R>>", {font}), 96, 0, RenderFlagBlend);
  ASSERT_GT(Ink(plain.grey), 300u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rendered blended =
        RenderOurs(OnePage(c.content, "/Font<</F1 5 0 R>>" + states, {font}), 96, 0, RenderFlagBlend);
    ASSERT_EQ(blended.grey.v.size(), plain.grey.v.size());
    int worst = 0;
    for (size_t i = 0; i < plain.grey.v.size(); ++i)
      worst = std::max(worst, std::abs(int(blended.grey.v[i]) - int(plain.grey.v[i])));
    EXPECT_LE(worst, 2);
  }
}

TEST(TextDrawingTest, AMegabyteStringEndsItsBlockAndFinishesQuickly) {
  // A million codes of a Type 1 standard font, most of them far off the page, at the smallest
  // block size; the rectangle after the string is drawn in a later block.
  const std::string text(1 << 20, 'A');
  const std::string pdf =
      OnePage("BT /F1 12 Tf 10 50 Td (" + text + ") Tj ET 60 10 30 30 re f", "/Font<</F1 5 0 R>>",
              {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"});
  Rendered ours;
  const double seconds = Testing::CpuSeconds([&] { ours = RenderOurs(pdf, 72, 12); });
  EXPECT_LT(seconds, 2.0 * Testing::kSanitizerSlowdown);
  EXPECT_GE(ours.steps, 2) << "the string's weight ends the block";
  EXPECT_LT(ours.grey.At(75, 75), 64);
  EXPECT_LT(ours.grey.At(12, 47), 128) << "the first glyphs are drawn";
}

// A glyph of a Type 3 font that declares no colour of its own (d1) paints in the text's fill
// colour under the fill mode, its strokes too; its own colour operators change nothing.
TEST(TextDrawingTest, UncolouredType3GlyphsPaintInTheFillColour) {
  const std::string font =
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]"
      "/CharProcs<</a 6 0 R>>/Encoding<</Type/Encoding/Differences[97/a]>>/FirstChar 97/LastChar 97"
      "/Widths[1000]>>";
  const std::string glyph = PDF::Content::Test::StreamObject(
      "1000 0 0 0 1000 1000 d1 0 1 0 RG 0 1 0 rg 100 w 0 375 m 750 375 l S 0 600 750 300 re f");
  Graphics::Test::CPaintPage page(30, 30, "1 0 0 rg 0 0 1 RG BT /F 20 Tf 0 Tr 5 5 Td (a) Tj ET",
                                  "<</Font<</F 5 0 R>>>>", {font, glyph});
  page.Render(1);
  ASSERT_EQ(page.PixelWidth(), 30u);
  const Graphics::Test::Rgba red = {255, 0, 0, 255};
  EXPECT_TRUE(Graphics::Test::Near(page.AtPoint(12, 12.5), red, 40)) << "the stroke";
  EXPECT_TRUE(Graphics::Test::Near(page.AtPoint(12, 23), red, 40)) << "the fill";
}

}  // namespace
}  // namespace TQ::Graphics
