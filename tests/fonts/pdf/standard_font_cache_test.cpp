/*
 * Checks which font program a dictionary receives when it embeds none, and when two dictionaries
 * receive the same one. Each test builds small PDF files, fetches programs through GetFontFile and
 * compares their pointers to see whether they are shared. The content is then checked against a
 * program built directly from the package's stream, by glyph index or name and by outline.
 */
#include "engine/fonts/pdf/standard_font_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/programs/type1_font.h"
#include "engine/foundation/app/app.h"
#include "tests/fonts/pdf/font_test_file.h"
#include "tests/fonts/pdf/outline_text.h"

namespace TQ::PDF {
namespace {

using Test::CFontFile;
using Test::Outline;

// The package's program of `name` made on its own, as a font without the document's cache
// would make it.
ISmartPtr<IFontFile> PackageProgram(const char16_t* name, const char16_t* nameOverride = nullptr,
                                    double weight = 0) {
  ISmartPtr<IStream> stream;
  CApp::Instance()->GetStdFontStream(stream, name);
  // An unknown name gives a null result, so callers assert on it before use.
  if (!stream) return nullptr;
  return ISmartPtr<IFontFile>::Adopt(new CType1Font(stream.Get(), nameOverride, weight, 0));
}

TEST(StandardFontCache, FontDictionariesOfOneDocumentShareTheProgramOfTheirName) {
  CFontFile file;
  file.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>")
      .Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>")
      .Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  CFontFile other;
  other.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  // The pointers are held until the test ends, so the addresses compared below belong to live
  // programs and can't match merely because memory was reused.
  ISmartPtr<IFontFile> times[2];
  ISmartPtr<IFontFile> helvetica;
  ISmartPtr<IFontFile> elsewhere;
  file.Font(3)->GetFontFile(times[0], true, false);
  // Object 4 differs from object 3 in its Encoding, and this call swaps the two flags; neither may
  // lead to a second program.
  file.Font(4)->GetFontFile(times[1], false, true);
  file.Font(5)->GetFontFile(helvetica, true, false);
  other.Font(3)->GetFontFile(elsewhere, true, false);
  ASSERT_TRUE(times[0] && helvetica && elsewhere);
  EXPECT_EQ(times[1], times[0]);
  EXPECT_NE(helvetica, times[0]);
  EXPECT_NE(elsewhere, times[0]) << "each document has its own";
  for (uint32_t object : {3u, 4u}) EXPECT_EQ(file.Font(object)->GetProgramSource(), CFont::SourceStandard);

  // Text drawn through either dictionary has the glyphs of the package's program.
  ISmartPtr<IFontFile> expected = PackageProgram(u"Times-Roman");
  ASSERT_TRUE(expected);
  struct Glyph {
    uint8_t code;
    const char* name;
  } glyphs[] = {{'A', "A"}, {'g', "g"}, {'7', "seven"}};
  for (uint32_t object : {3u, 4u}) {
    for (const Glyph& g : glyphs) {
      SCOPED_TRACE(std::to_string(object) + " " + g.name);
      const uint16_t glyph = file.Font(object)->GetEncoding()->GetGlyph(g.code);
      // Glyph 0 is the missing glyph, so equal outlines for it would prove nothing about the
      // letter.
      ASSERT_NE(glyph, 0);
      EXPECT_EQ(glyph, expected->GlyphIdFromName(g.code, g.name, nullptr));
      EXPECT_EQ(Outline(times[0].Get(), glyph), Outline(expected.Get(), glyph));
    }
  }
}

// Neither name is a standard font, so a substitute is made. Flags 34 is 2 for serif plus 32 for
// nonsymbolic, which matches the Serif program used for the expected outlines.
TEST(StandardFontCache, StandInsShareTheirBytesButEveryWeightIsAProgramOfItsOwn) {
  CFontFile file;
  file.Object(3,
              "<< /Type /Font /Subtype /TrueType /BaseFont /OrvaneSerifLight /Encoding /WinAnsiEncoding "
              "/FontDescriptor << /Flags 34 /StemV 80 >> >>")
      .Object(4,
              "<< /Type /Font /Subtype /TrueType /BaseFont /OrvaneSerifHeavy /Encoding /WinAnsiEncoding "
              "/FontDescriptor << /Flags 34 /StemV 140 >> >>");
  struct Case {
    uint32_t object;
    // The expected weight is twice the StemV of the descriptor: 80 gives 160 and 140 gives 280.
    double weight;
  } cases[] = {{3, 2 * 80}, {4, 2 * 140}};
  ISmartPtr<IFontFile> programs[2];
  for (size_t i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.object);
    CFont* font = file.Font(c.object);
    font->GetFontFile(programs[i], true, false);
    ASSERT_TRUE(programs[i]);
    EXPECT_EQ(font->GetProgramSource(), CFont::SourceMultipleMaster);
    WString name;
    programs[i]->GetPostScriptName(name);
    // The substitute carries the requested name behind "mm", for example mmOrvaneSerifLight, and
    // the comparison program is built with the same override.
    EXPECT_EQ(name, u"mm" + font->GetNameText());
    const WString override = u"mm" + font->GetNameText();
    ISmartPtr<IFontFile> expected = PackageProgram(u"Serif", override.c_str(), c.weight);
    ASSERT_TRUE(expected);
    const uint16_t glyph = programs[i]->GlyphIdFromName(65, "A", u"A");
    ASSERT_NE(glyph, 0);
    EXPECT_EQ(Outline(programs[i].Get(), glyph, 0.7), Outline(expected.Get(), glyph, 0.7));
  }
  // Both programs are still held here, so different pointers mean two separate objects, one for
  // each weight.
  EXPECT_NE(programs[0], programs[1]);
}

}  // namespace
}  // namespace TQ::PDF
