// The renderer's font part: which program a font is drawn from in each font mode, glyph
// geometries built once per program and glyph, outlines that fill by the non-zero rule, and the
// text format that needs a face.

#include "engine/graphics/renderers/pdf_fonts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "tests/common/engine_error.h"
#include "tests/fonts/pdf/font_test_file.h"

namespace TQ::Graphics {
namespace {

using Testing::ErrorOf;

TComPtr<ID2D1Factory> Factory() { return OS::CSystemTools::Instance()->GetD2DLibrary()->CreateFactory(); }

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 5: DejaVu Sans embedded as TrueType; 7: Helvetica, not embedded (a standard font's program
// stands in); 8: a symbolic TrueType that is not embedded and matches no font here.
struct Fonts {
  Fonts() {
    const std::string program = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    file.FlateStream(4, "", program)
        .Object(6,
                "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 0 1000 1000] "
                "/ItalicAngle 0 /Ascent 900 /Descent -200 /StemV 80 /FontFile2 4 0 R >>")
        .Object(5,
                "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding "
                "/FontDescriptor 6 0 R >>")
        .Object(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
        .Object(9,
                "<< /Type /FontDescriptor /FontName /NoSuchSymbols /Flags 4 /FontBBox [0 0 1000 1000] "
                "/ItalicAngle 0 /Ascent 800 /Descent -200 /StemV 80 >>")
        .Object(8, "<< /Type /Font /Subtype /TrueType /BaseFont /NoSuchSymbols /FontDescriptor 9 0 R >>")
        .Object(10, "<< /Type /Font /Subtype /Type42 /BaseFont /NoSuchSymbols /FontDescriptor 9 0 R >>");
  }
  PDF::Test::CFontFile file;
};

TEST(PDFFontsTest, EveryFontModeDrawsFromTheProgramTheFontHas) {
  Fonts fonts;
  struct Case {
    uint32_t font;
    const char* what;
    bool program;   // a program to draw from
    bool embedded;  // the font's own embedded program
  } cases[] = {
      {5, "embedded TrueType", true, true},
      {7, "standard font, not embedded", true, false},
      {8, "symbolic font: the Sans stand-in", true, false},
      {10, "a kind no reader knows, with no program anywhere", false, false},
  };
  for (const Case& c : cases) {
    PDF::CFont* font = fonts.file.Font(c.font);
    ASSERT_NE(font, nullptr);
    for (int32_t mode : {0, 1, 2}) {
      for (bool outlineWanted : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode) +
                     (outlineWanted ? ", outlines" : ""));
        CPDFFonts pdfFonts(mode);
        IDWriteFontFace* face = reinterpret_cast<IDWriteFontFace*>(&pdfFonts);
        ISmartPtr<IFontFile> program;
        // Without font faces every mode ends on outlines.
        EXPECT_EQ(pdfFonts.ChooseFace(font, outlineWanted, &face, program), 1);
        EXPECT_EQ(face, nullptr);
        ASSERT_EQ(static_cast<bool>(program), c.program);
        if (!program) continue;
        EXPECT_TRUE(program->IsValid());
        ISmartPtr<IFontFile> own;
        font->GetFontFile(own, false, true);
        EXPECT_EQ(program.Get() == own.Get() && font->IsEmbedded(), c.embedded);
      }
    }
  }
}

TEST(PDFFontsTest, AGlyphIsBuiltOnceAndUnknownGlyphsGiveEmptySlots) {
  Fonts fonts;
  ISmartPtr<IFontFile> program;
  fonts.file.Font(5)->GetFontFile(program, false, true);
  ASSERT_TRUE(program);
  CPDFFonts pdfFonts(0);
  EXPECT_EQ(ErrorOf([&] { pdfFonts.GetGlyphGeometry(program.Get(), 36, 0.7); }), ErrorInvalidUse)
      << "no factory yet";
  TComPtr<ID2D1Factory> factory = Factory();
  pdfFonts.SetFactory(factory.Get());

  TComPtr<ID2D1PathGeometry>& first = pdfFonts.GetGlyphGeometry(program.Get(), 36, 0.7);
  ASSERT_TRUE(first);
  ID2D1PathGeometry* geometry = first.Get();
  // The same glyph again, whatever size it is shown at, is the same geometry.
  EXPECT_EQ(pdfFonts.GetGlyphGeometry(program.Get(), 36, 0.7).Get(), geometry);
  EXPECT_EQ(pdfFonts.GetGlyphGeometry(program.Get(), 36, 12).Get(), geometry);
  D2DGlyphCache* cache = pdfFonts.FindGlyphCache(program.Get());
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetCount(), 1u);
  EXPECT_EQ(cache->GetType(), D2DGlyphCache::kKind);
  // 'A' in em units: inside its crossbar region, not beside it.
  D2D1_RECT_F bounds;
  ASSERT_EQ(geometry->GetBounds(nullptr, &bounds), S_OK);
  EXPECT_NEAR(bounds.top, 0, 0.01);
  EXPECT_NEAR(bounds.bottom, 0.729, 0.01);

  EXPECT_FALSE(pdfFonts.GetGlyphGeometry(program.Get(), 65000, 1)) << "past the last glyph";
  EXPECT_EQ(cache->GetCount(), 2u);
  EXPECT_FALSE(pdfFonts.GetGlyphGeometry(program.Get(), 65000, 1));
  EXPECT_EQ(cache->GetCount(), 2u) << "an empty glyph is not built again";
}

TEST(PDFFontsTest, OverlappingContoursFillByTheNonZeroRule) {
  TComPtr<ID2D1Factory> factory = Factory();
  ISmartPtr<D2DGlyphCache> cache = MakeRef<D2DGlyphCache>(factory.Get());
  // Two squares wound the same way overlap between 0.4 and 0.6; a third contour is left open.
  cache->BeginGlyph(7);
  for (double x : {0.0, 0.4}) {
    cache->MoveTo(x, x);
    cache->LineTo(x, x + 0.6);
    cache->LineTo(x + 0.6, x + 0.6);
    cache->LineTo(x + 0.6, x);
    cache->ClosePath();
  }
  cache->MoveTo(2, 0);
  cache->QuadTo(2.5, 1, 3, 0);
  cache->EndGlyph();
  TComPtr<ID2D1PathGeometry>* slot = cache->Find(7);
  ASSERT_TRUE(slot && *slot);
  struct Probe {
    float x, y;
    bool inside;
  } probes[] = {
      {0.5f, 0.5f, true}, {0.1f, 0.1f, true}, {0.9f, 0.9f, true}, {0.1f, 0.9f, false}, {2.5f, 0.2f, true}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    bool contains = false;
    ASSERT_EQ((*slot)->FillContainsPoint({p.x, p.y}, nullptr, &contains), S_OK);
    EXPECT_EQ(contains, p.inside);
  }
  EXPECT_EQ(cache->Find(8), nullptr);
}

TEST(PDFFontsTest, TextFormatsNeedAFaceWhichThisSystemDoesNotMake) {
  Fonts fonts;
  CPDFFonts pdfFonts(2);
  EXPECT_EQ(ErrorOf([&] { pdfFonts.GetTextFace(fonts.file.Font(5)); }), ErrorNotImplemented);
}

}  // namespace
}  // namespace TQ::Graphics
