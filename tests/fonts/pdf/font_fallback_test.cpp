// Which program draws a font when the document's own cannot: programs under another key than the
// font says, unreadable programs, families the registry names but the system lacks, Type 0 fonts
// without a descendant, and non-embedded CID fonts drawn through a substitute's characters.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/fonts/pdf/composite_encoding.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/simple_encoding.h"
#include "tests/fonts/pdf/font_test_file.h"

namespace TQ::PDF {
namespace {

using Test::CFontFile;
using Test::TwoByteCode;

// Reads the file in binary, so no byte of a font is translated. A path that cannot be opened
// raises nothing and gives an empty string, which is why a test asserts that its programs are not
// empty.
std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Reads four bytes as a big-endian number, the order used in sfnt files: 00 01 02 03 gives
// 0x00010203. The cast to uint8_t comes first because char may be signed, and a byte such as F0
// would spread its sign over the upper bits. The caller must leave four bytes from the offset on.
uint32_t U32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
         uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}

// One table of an sfnt file, or empty.
std::string SfntTable(const std::string& font, const char* tag) {
  // An sfnt file starts with a 12-byte header whose bytes 4 and 5 count the tables. Records of 16
  // bytes follow, so record 2 starts at 12 + 32 = 44; within a record the tag is at 0, the table's
  // offset at 8 and its length at 12.
  const uint32_t count = uint32_t(uint8_t(font[4])) << 8 | uint8_t(font[5]);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t record = 12 + 16 * size_t(i);
    // The four bytes are compared with the whole tag, so a short tag must carry its blank: "CFF "
    // matches where "CFF" would not. The offset counts from the start of the file, not from the
    // directory.
    if (font.compare(record, 4, tag) == 0) return font.substr(U32(font, record + 8), U32(font, record + 12));
  }
  return {};
}

// Cuts each character to one char, which is enough for the ASCII names and texts compared here;
// U+4E2D would come out as the byte 2D.
std::string Narrow(const WString& wide) { return std::string(wide.begin(), wide.end()); }

std::string FamilyOf(IFontFile* program) {
  WString family;
  if (program) program->GetFamilyName(family);
  return Narrow(family);
}

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kNimbusType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const char* const kNimbusOpenType = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

TEST(FontFallback, WindowsCJKFamiliesAreDrawnByAnInstalledFontOfTheirScript) {
  // The registry knows these names, but no such font is installed: the font service's stand-in
  // of the same design and script draws them. The character is U+4E2D (CJK in every collection).
  struct Case {
    const char* name;
    const char* ordering;
    const char* cmap;
    const char* family;
  } cases[] = {
      {"SimHei", "GB1", "UniGB-UCS2-H", "Noto Sans CJK SC"},
      {"MicrosoftYaHei", "GB1", "UniGB-UCS2-H", "Noto Sans CJK SC"},
      {"Batang", "Korea1", "UniKS-UCS2-H", "Noto Serif CJK KR"},
      {"Meiryo", "Japan1", "UniJIS-UCS2-H", "Noto Sans CJK JP"},
      {"MS-PGothic", "Japan1", "UniJIS-UCS2-H", "Noto Sans CJK JP"},
      {"PMingLiU", "CNS1", "UniCNS-UCS2-H", "Noto Serif CJK TC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFontFile file;
    // The descriptor names no font file, so the program cannot come from the document. The UCS2
    // CMaps take the character's own number as the code, which lets one code, 4E2D, serve all four
    // orderings.
    file.Object(3, std::string("<< /Type /Font /Subtype /Type0 /BaseFont /") + c.name + " /Encoding /" +
                       c.cmap + " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" +
                       c.name + " /CIDSystemInfo << /Registry (Adobe) /Ordering (" + c.ordering +
                       ") /Supplement 0 >> /FontDescriptor << /Type /FontDescriptor /FontName /" + c.name +
                       " /Flags 32 /StemV 80 >> >>] >>");
    CFont* font = file.Font(3);
    ISmartPtr<IFontFile> program;
    // The second argument allows fallbacks; the third, when set, makes the request refuse a
    // substitute the font already holds.
    font->GetFontFile(program, true, false);
    ASSERT_TRUE(program);
    EXPECT_EQ(font->GetProgramSource(), CFont::SourceSystem);
    EXPECT_EQ(FamilyOf(program.Get()), c.family);
    const uint16_t glyph = font->GetEncoding()->GetGlyph(TwoByteCode(0x4E2D));
    // Glyph 0 is the missing glyph. If neither the encoding nor the program found the character,
    // the equality below would still hold, so a real glyph is demanded first. The equality then
    // shows that the substitute was asked by character and not by CID.
    EXPECT_NE(glyph, 0);
    EXPECT_EQ(glyph, program->GlyphIdFromCode(0x4E2D, false));
  }
  // Simple fonts of such families fall back to the stand-in of the package.
  for (const char* name : {"Verdana", "Impact"}) {
    SCOPED_TRACE(name);
    CFontFile file;
    file.Object(3, std::string("<< /Type /Font /Subtype /TrueType /BaseFont /") + name +
                       " /Encoding /WinAnsiEncoding /FontDescriptor << /Flags 32 /StemV 80 >> >>");
    ISmartPtr<IFontFile> program;
    file.Font(3)->GetFontFile(program, true, false);
    ASSERT_TRUE(program);
    EXPECT_EQ(file.Font(3)->GetProgramSource(), CFont::SourceMultipleMaster);
    EXPECT_NE(file.Font(3)->GetEncoding()->GetGlyph('A'), 0);
  }
}

// Each case stores a valid program where the key, the stream's Subtype or the font's own Subtype
// does not fit it. The bytes decide: a TrueType file under FontFile3 /Type1C must still be
// reported as FontFormatTrueType.
TEST(FontFallback, ProgramsUnderAnotherKeyOrSubtypeAreReadByTheirContent) {
  const std::string trueType = FileBytes(kDejaVu);
  const std::string type1 = FileBytes(kNimbusType1);
  // The table by itself is a bare CFF program, the form a FontFile3 stream of Subtype Type1C
  // holds; with the OpenType wrapper around it, it would be recognised as another format.
  const std::string cff = SfntTable(FileBytes(kNimbusOpenType), "CFF ");
  ASSERT_FALSE(trueType.empty());
  ASSERT_FALSE(type1.empty());
  ASSERT_FALSE(cff.empty());
  struct Case {
    const char* what;
    bool composite;
    const char* subtype;  // of the font, or of the descendant for composite fonts
    const char* key;
    const char* streamSubtype;  // of the stream, or null
    const std::string* bytes;
    int32_t format;
  } cases[] = {
      {"CIDFontType0, FontFile3 /Type1C", true, "CIDFontType0", "FontFile3", "Type1C", &cff, FontFormatCFF},
      {"CIDFontType0, FontFile (Type 1)", true, "CIDFontType0", "FontFile", nullptr, &type1, FontFormatType1},
      {"CIDFontType0, FontFile3 /CIDFontType0C holding TrueType", true, "CIDFontType0", "FontFile3",
       "CIDFontType0C", &trueType, FontFormatTrueType},
      {"TrueType, FontFile3 /Type1C holding TrueType", false, "TrueType", "FontFile3", "Type1C", &trueType,
       FontFormatTrueType},
      {"Type1, FontFile2 holding CFF", false, "Type1", "FontFile2", nullptr, &cff, FontFormatCFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFontFile file;
    file.FlateStream(9, c.streamSubtype ? std::string("/Subtype /") + c.streamSubtype : std::string(),
                     *c.bytes);
    const std::string descriptor =
        std::string("<< /Type /FontDescriptor /FontName /Embedded /Flags 32 /") + c.key + " 9 0 R >>";
    if (c.composite) {
      file.Object(3, std::string("<< /Type /Font /Subtype /Type0 /BaseFont /Embedded /Encoding /Identity-H "
                                 "/DescendantFonts [<< /Type /Font /Subtype /") +
                         c.subtype +
                         " /BaseFont /Embedded /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                         "/Supplement 0 >> /FontDescriptor " +
                         descriptor + " >>] >>");
    } else {
      file.Object(3, std::string("<< /Type /Font /Subtype /") + c.subtype +
                         " /BaseFont /Embedded /FontDescriptor " + descriptor + " >>");
    }
    CFont* font = file.Font(3);
    ISmartPtr<IFontFile> program;
    // No fallbacks are allowed, and Embedded is no standard font name, so a program here has to
    // come from the stream; the source below confirms it.
    font->GetFontFile(program, false, true);
    ASSERT_TRUE(program);
    EXPECT_TRUE(program->IsValid());
    EXPECT_EQ(program->GetFormat(), c.format);
    EXPECT_EQ(font->GetProgramSource(), CFont::SourceEmbedded);
  }
}

TEST(FontFallback, AnUnreadableProgramGivesTheSameFallbackInEveryRequestOrder) {
  // Metrics and encodings ask without fallbacks, drawing with them: whichever comes first, a
  // request with fallbacks gets a valid stand-in, one without gets none.
  enum First { StrictFirst, FallbackFirst, MetricsFirst, EncodingFirst };
  // With an Encoding entry the codes have names at once; without one the program's own encoding is
  // wanted, and here that program cannot be read. With the four first requests this makes 2 x 4 =
  // 8 fonts.
  for (const char* encoding : {"/Encoding /WinAnsiEncoding", ""}) {
    for (First first : {StrictFirst, FallbackFirst, MetricsFirst, EncodingFirst}) {
      SCOPED_TRACE(std::string(encoding) + " order " + std::to_string(first));
      CFontFile file;
      file.Stream(9, "", "this is no font program at all")
          .Object(3,
                  std::string("<< /Type /Font /Subtype /Type1 /BaseFont /OrvaneBroken ") + encoding +
                      " /FontDescriptor << /Type /FontDescriptor /FontName /OrvaneBroken /Flags 32 /StemV 80 "
                      "/FontFile 9 0 R >> >>");
      CFont* font = file.Font(3);
      ISmartPtr<IFontFile> program;
      switch (first) {
        case StrictFirst:
          font->GetFontFile(program, false, true);
          break;
        case FallbackFirst:
          font->GetFontFile(program, true, false);
          break;
        // Neither this nor the encoding request hands out a program, but both may look for one
        // without fallbacks. A failure remembered from that search must not block the fallback
        // request that follows.
        case MetricsFirst:
          font->GetGlyphMetrics();
          break;
        case EncodingFirst:
          font->GetEncoding();
          break;
      }
      font->GetFontFile(program, true, false);
      ASSERT_TRUE(program);
      EXPECT_TRUE(program->IsValid());
      EXPECT_EQ(font->GetProgramSource(), CFont::SourceMultipleMaster);
      // The stand-in knows the standard names: "A" is drawn whatever encoding the font names.
      const uint16_t glyph = font->GetEncoding()->GetGlyph('A');
      EXPECT_NE(glyph, 0);
      EXPECT_EQ(glyph, program->GlyphIdFromName('A', "A", u"A"));
      font->GetFontFile(program, false, true);
      EXPECT_FALSE(program);
    }
  }
}

// Both fonts have Differences without a base encoding, a combination for which Helvetica gets no
// program from a strict request (see the standard font test in font_object_test.cpp). These two
// must get theirs, counted as standard.
TEST(FontFallback, SymbolAndZapfDingbatsWithDifferencesUseTheirPackagePrograms) {
  struct Case {
    const char* name;
    const char* glyph;
    const char* program;
  } cases[] = {{"Symbol", "alpha", "StandardSymbolsPS"}, {"ZapfDingbats", "a20", "D050000L"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFontFile file;
    file.Object(3, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + c.name +
                       " /Encoding << /Differences [97 /" + c.glyph + "] >> >>");
    CFont* font = file.Font(3);
    ISmartPtr<IFontFile> program;
    font->GetFontFile(program, false, true);
    ASSERT_TRUE(program);
    EXPECT_EQ(font->GetProgramSource(), CFont::SourceStandard);
    WString name;
    program->GetPostScriptName(name);
    EXPECT_EQ(Narrow(name), c.program);
    const uint16_t glyph = font->GetEncoding()->GetGlyph(97);
    EXPECT_NE(glyph, 0);
    EXPECT_EQ(glyph, program->GlyphIdFromName(97, c.glyph, nullptr));
  }
}

TEST(FontFallback, AType0FontWithoutDescendantKeepsTwoByteCodesAndItsToUnicode) {
  // The map sends 0041 to H and 0042 to i, not to the letters A and B of the same numbers. Reading
  // "Hi" below thus proves the map was used; codes taken as characters would give "AB".
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "2 beginbfchar <0041> <0048> <0042> <0069> endbfchar\nendcmap end end";
  // No key, an empty array, and an array that names object 3, which is the Type 0 font itself and
  // so no descendant.
  for (const char* descendants : {"", "/DescendantFonts []", "/DescendantFonts [3 0 R]"}) {
    SCOPED_TRACE(descendants);
    CFontFile file;
    file.Stream(9, "", toUnicode)
        .Object(
            3, std::string(
                   "<< /Type /Font /Subtype /Type0 /BaseFont /Lost /Encoding /Identity-H /ToUnicode 9 0 R ") +
                   descendants + " >>");
    CFont* font = file.Font(3);
    EXPECT_TRUE(font->IsComposite());
    EXPECT_EQ(font->GetDescendant(), nullptr);
    IFontEncoding* encoding = font->GetEncoding();
    const uint8_t bytes[] = {0x00, 0x41, 0x00, 0x42};
    WString text;
    uint32_t codes = 0;
    // NextCode returns the position after the code it read and null when no code is left, which
    // ends the loop. The four bytes 00 41 00 42 make two steps; a fallback to one-byte codes would
    // make four.
    for (const uint8_t* cursor = bytes; cursor;) {
      uint32_t code = 0;
      cursor = encoding->NextCode(cursor, bytes + sizeof bytes, code);
      if (!cursor) break;
      ++codes;
      encoding->GetUnicode(code, text, false);
    }
    EXPECT_EQ(codes, 2u);
    EXPECT_EQ(Narrow(text), "Hi");
    // Widths and a program request still answer.
    EXPECT_GE(font->GetGlyphMetrics()->GetWidth(TwoByteCode(0x41)), 0);
    ISmartPtr<IFontFile> program;
    font->GetFontFile(program, true, false);
  }
}

TEST(FontFallback, NonEmbeddedFontsReachTheSubstituteThroughCharactersAndItsAdvances) {
  // An Identity-H CIDFontType2 font whose CIDs mean nothing to the substitute: code 5 is "A"
  // through the ToUnicode map, and the substitute draws its own "A".
  CFontFile file;
  file.Stream(9, "",
              "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def\n"
              "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
              "1 beginbfchar <0005> <0041> endbfchar\nendcmap end end")
      .Object(3,
              "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H /ToUnicode 9 0 R "
              "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << "
              "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor << /FontName /Arial "
              "/Flags 32 >> >>] >>")
      // A simple font without Widths, of a name without standard metrics: the advances of the
      // installed font.
      .Object(4,
              "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding "
              "/FontDescriptor << /Flags 32 /StemV 80 >> >>");
  CFont* composite = file.Font(3);
  ISmartPtr<IFontFile> program;
  composite->GetFontFile(program, true, false);
  ASSERT_TRUE(program);
  ASSERT_EQ(FamilyOf(program.Get()), "Liberation Sans");
  const uint16_t a = program->GlyphIdFromCode('A', false);
  // Guards the next check: if the substitute's "A" happened to be glyph 5, passing the CID through
  // unchanged would look right.
  ASSERT_NE(a, 5);
  EXPECT_EQ(composite->GetEncoding()->GetGlyph(TwoByteCode(5)), a);

  // Without a font of its name, and with an embedded program that cannot be read, a composite
  // font is drawn by the Sans family, reached through the text too.
  for (const char* descriptor :
       {"<< /FontName /Orvanesque /Flags 4 >>", "<< /FontName /Orvanesque /Flags 4 /FontFile2 10 0 R >>"}) {
    SCOPED_TRACE(descriptor);
    CFontFile other;
    other.Stream(10, "", "no TrueType program")
        .Stream(9, "",
                "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def\n"
                "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                "1 beginbfchar <0005> <0041> endbfchar\nendcmap end end")
        .Object(3,
                std::string("<< /Type /Font /Subtype /Type0 /BaseFont /Orvanesque /Encoding /Identity-H "
                            "/ToUnicode 9 0 R /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 "
                            "/BaseFont /Orvanesque /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                            "/Supplement 0 >> /FontDescriptor ") +
                    descriptor + " >>] >>");
    CFont* standIn = other.Font(3);
    ISmartPtr<IFontFile> sans;
    standIn->GetFontFile(sans, true, false);
    ASSERT_TRUE(sans);
    EXPECT_EQ(standIn->GetProgramSource(), CFont::SourceSystem);
    EXPECT_EQ(FamilyOf(sans.Get()), "Liberation Sans");
    EXPECT_EQ(standIn->GetEncoding()->GetGlyph(TwoByteCode(5)), sans->GlyphIdFromCode('A', false));
  }

  CFont* simple = file.Font(4);
  // The metrics object is taken before the program is requested, and its width must still be that
  // of the program the font ends up with.
  IGlyphMetrics* metrics = simple->GetGlyphMetrics();
  simple->GetFontFile(program, true, false);
  ASSERT_TRUE(program);
  EXPECT_NEAR(metrics->GetWidth('A'), program->GetAdvanceWidth(simple->GetEncoding()->GetGlyph('A')), 1e-9);
  // DejaVu Sans advances "A" by 684 thousandths of the em. The check against a fixed number
  // catches the case where width and program agree on the wrong font.
  EXPECT_NEAR(metrics->GetWidth('A'), 0.684, 0.001);
}

// Renaming code 32 to .notdef must not cost it the advance and the text of a space. The first font
// takes its width from the standard metrics, the second from the installed DejaVu Sans: 278 and
// 318 thousandths. Neither has a Widths array.
TEST(FontFallback, Code32NamedNotdefKeepsTheWidthOfTheSpace) {
  struct Case {
    const char* font;
    double width;
  } cases[] = {
      {"/Subtype /Type1 /BaseFont /Helvetica", 0.278},
      {"/Subtype /TrueType /BaseFont /DejaVuSans /FontDescriptor << /Flags 32 >>", 0.318},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    CFontFile file;
    file.Object(3, std::string("<< /Type /Font ") + c.font +
                       " /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [32 /.notdef] >> >>");
    CFont* font = file.Font(3);
    EXPECT_NEAR(font->GetGlyphMetrics()->GetWidth(32), c.width, 0.001);
    WString text;
    font->GetEncoding()->GetUnicode(32, text, false);
    EXPECT_EQ(Narrow(text), " ");
  }
}

}  // namespace
}  // namespace TQ::PDF
