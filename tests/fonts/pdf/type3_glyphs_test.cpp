/*
 * Builds tiny PDF files in memory around a Type 3 font dictionary and checks the font program
 * object the engine gives for it. GlyphsOf asks the font for its program and narrows it to the
 * Type 3 interface, through which the tests look up glyph procedures by character code and query
 * the general font-file answers. A code reaches its procedure in two steps, from code to glyph
 * name by /Encoding and from name to stream by /CharProcs, and a miss at either step gives null.
 */
#include "engine/fonts/pdf/type3_glyphs.h"

#include <gtest/gtest.h>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/streams/memory_stream.h"
#include "tests/fonts/pdf/font_test_file.h"

namespace TQ::PDF {
namespace {

using Test::CFontFile;

// The cast gives null when the program is of another kind, so a caller asserts the result before
// using it.
ISmartPtr<IType3Glyphs> GlyphsOf(CFont* font) {
  ISmartPtr<IFontFile> program;
  font->GetFontFile(program, false, true);
  return ISmartPtr<IType3Glyphs>(dynamic_cast<IType3Glyphs*>(program.Get()));
}

TEST(Type3Glyphs, GlyphProceduresFollowTheEncodingsGlyphNames) {
  CFontFile file;
  file.Stream(20, "", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f")
      .Stream(21, "", "500 0 d0")
      .Object(22, "<< /Type /Font /Subtype /Type3 /Name /Shapes /FontMatrix [0.001 0 0 0.001 0 0] "
                  "/CharProcs << /square 20 0 R /C 21 0 R /notastream 5 >> "
                  "/Encoding << /Differences [65 /square 68 /notastream] >> >>");
  CFont* font = file.Font(22);
  ISmartPtr<IType3Glyphs> glyphs = GlyphsOf(font);
  ASSERT_TRUE(glyphs);
  struct Case {
    uint32_t code;
    uint32_t procedure;  // object number, 0 for none
  } cases[] = {
      {65, 20},  // Differences: /square
      {66, 0},   // StandardEncoding "B": CharProcs has no /B
      {67, 21},  // StandardEncoding "C"
      {68, 0},   // an entry that is no stream
      {256, 0},  // beyond one byte
      {0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    IStreamObject* procedure = glyphs->GetCharProc(c.code);
    if (c.procedure == 0) {
      EXPECT_EQ(procedure, nullptr);
    } else {
      // Compares pointers: the procedure has to be the very stream object the file holds, not an
      // equal copy.
      EXPECT_EQ(procedure, file.Dictionary(c.procedure));
    }
  }
}

TEST(Type3Glyphs, AnswerAsAProgramWithoutOutlines) {
  CFontFile file;
  file.Object(22, "<< /Type /Font /Subtype /Type3 /Name /Shapes /CharProcs << >> >>");
  CFont* font = file.Font(22);
  ISmartPtr<IType3Glyphs> glyphs = GlyphsOf(font);
  ASSERT_TRUE(glyphs);
  EXPECT_EQ(font->GetProgramFormat(), FontFormatType3);
  EXPECT_EQ(glyphs->GetFormat(), FontFormatType3);
  EXPECT_EQ(glyphs->GetGlyphCount(), 256);
  EXPECT_TRUE(glyphs->IsValid());
  EXPECT_TRUE(glyphs->IsEmbedded());
  EXPECT_FALSE(glyphs->IsMultipleMaster());
  WString name;
  glyphs->GetFamilyName(name);
  EXPECT_EQ(name, WString(u"Shapes"));
  glyphs->GetPostScriptName(name);
  EXPECT_EQ(name, WString(u"Shapes"));
  EXPECT_EQ(glyphs->GlyphIdFromName(65, "A", u"A"), 0);
  EXPECT_EQ(glyphs->GlyphIdFromCode(65, true), 0);
  // There is no outline to draw, so a null recorder is enough and the answer is false.
  EXPECT_FALSE(glyphs->BuildGlyph(0, nullptr, 0));
  EXPECT_EQ(glyphs->GetAdvanceWidth(1), 0);
  EXPECT_EQ(glyphs->GetWeight(), 400);
  EXPECT_EQ(glyphs->GetWidthClass(), 5);
  EXPECT_DOUBLE_EQ(glyphs->GetLineGap(), 0.1);
  EXPECT_DOUBLE_EQ(glyphs->GetLineHeight(12), 12);
  // The writers only release what they are given.
  ISmartPtr<IStream> holder(CMemoryStream::Create());
  glyphs->CopyFontProgram(holder);
  EXPECT_FALSE(holder);
  EXPECT_EQ(glyphs->GetStream(), nullptr);
}

TEST(Type3Glyphs, CharProcsThatIsANumberGivesNoProcedures) {
  CFontFile file;
  file.Object(22, "<< /Type /Font /Subtype /Type3 /CharProcs 5 /Encoding << /Differences [65 /square] >> "
                  "/FirstChar 65 /LastChar 65 /Widths [1000] >>");
  CFont* font = file.Font(22);
  EXPECT_EQ(font->GetNameText(), WString(u"PDF"));
  ISmartPtr<IType3Glyphs> glyphs = GlyphsOf(font);
  ASSERT_TRUE(glyphs);
  // Code 65 does have the name "square", but the number 5 has no entries to search for it, so the
  // lookup ends in null.
  EXPECT_EQ(glyphs->GetCharProc(65), nullptr);
}

// A held program stays usable after its font object was dropped from the dictionary.
TEST(Type3Glyphs, OutliveTheirFontObject) {
  CFontFile file;
  file.Stream(20, "", "0 0 d0")
      .Object(22, "<< /Type /Font /Subtype /Type3 /CharProcs << /square 20 0 R >> "
                  "/Encoding << /Differences [65 /square] >> >>");
  ISmartPtr<IType3Glyphs> glyphs = GlyphsOf(file.Font(22));
  // The program was fetched before this detaches the font object, so the lookup below rests on
  // what the program itself still holds.
  file.Dictionary(22)->SetDocObject(nullptr);
  EXPECT_EQ(glyphs->GetCharProc(65), file.Dictionary(20));
}

}  // namespace
}  // namespace TQ::PDF
