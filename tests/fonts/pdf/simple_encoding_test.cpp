// The encodings of simple fonts: built-in tables, Encoding names, Differences, the program's
// own encoding, ToUnicode and the reverse direction.

#include "engine/fonts/pdf/simple_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fonts/pdf/font_test_file.h"

namespace TQ::PDF {
namespace {

using Test::CFontFile;

// Writes each UTF-16 unit as four hex digits with one space between groups, so a character outside
// the basic plane shows as its two surrogates: U+1F600 becomes "D83D DE00". Empty text gives an
// empty string, which is how the tables below state that a code has no text.
std::string Units(const WString& text) {
  std::string out;
  // The longest piece is a space, four digits and the terminating zero, six bytes in all, because
  // a char16_t can't exceed FFFF.
  char buffer[8];
  for (char16_t unit : text) {
    snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(unit));
    out += buffer;
  }
  return out;
}

// One expected row. The text is in the form that Units produces, and an empty name or text is
// itself checked, as the sign that the code has none.
struct CodeCase {
  uint32_t code;
  const char* name;
  const char* text;
};

// Checks the name and the text of each code of the font in object 3 of `file`.
void ExpectCodes(CFontFile& file, std::initializer_list<CodeCase> cases) {
  // The cast is unchecked, so object 3 must be a font whose encoding really is a
  // CSimpleFontEncoding; the glyph names are read through that class.
  CSimpleFontEncoding* encoding = static_cast<CSimpleFontEncoding*>(file.Font(3)->GetEncoding());
  for (const CodeCase& c : cases) {
    // The trace prints the code in decimal, while many rows write it in hex: a failure at 0x80 is
    // reported as 128.
    SCOPED_TRACE(c.code);
    EXPECT_EQ(encoding->GetGlyphName(c.code), c.name);
    WString text;
    // The call must succeed even where the expected text is empty, as for 0x80 in plain Helvetica.
    // A false result is expected only for codes past 255, which have their own test.
    EXPECT_TRUE(encoding->GetUnicode(c.code, text, false));
    EXPECT_EQ(Units(text), c.text);
  }
}

TEST(SimpleEncoding, BaseEncodingsOfNonEmbeddedType1Fonts) {
  struct Case {
    const char* font;
    std::initializer_list<CodeCase> codes;
  };
  // Code 0x27 tells the tables apart: quotesingle under WinAnsiEncoding, quoteright under the
  // standard encoding. Helvetica without an Encoding entry, and with the number 5 as its Encoding,
  // must both give quoteright. Under WinAnsiEncoding 0xA0 is named space but reads as 00A0, so its
  // text can't be taken from the glyph name alone.
  const Case cases[] = {
      {"/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding",
       {{0x80, "Euro", "20AC"}, {0x27, "quotesingle", "0027"}, {0xA0, "space", "00A0"}, {0x41, "A", "0041"}}},
      {"/Type /Font /Subtype /Type1 /BaseFont /Helvetica",
       {{0x27, "quoteright", "2019"}, {0x80, "", ""}, {0xAE, "fi", "FB01"}}},
      {"/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /StandardEncoding",
       {{0x60, "quoteleft", "2018"}}},
      {"/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding",
       {{0x80, "Adieresis", "00C4"}}},
      {"/Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /MacExpertEncoding",
       {{0x27, "Acutesmall", "F7B4"}}},
      {"/Type /Font /Subtype /Type1 /BaseFont /Symbol",
       {{0x61, "alpha", "03B1"}, {0x60, "radicalex", "F8E5"}}},
      {"/Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats",
       {{0x21, "a1", "2701"}, {0x20, "space", "0020"}}},
      // Symbol and ZapfDingbats tables serve only Type 1 fonts of exactly those names.
      {"/Type /Font /Subtype /TrueType /BaseFont /Symbol", {{0x61, "a", "0061"}}},
      // An unknown base encoding keeps the defaults.
      {"/Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding /NoSuchEncoding", {{0x61, "alpha", "03B1"}}},
      {"/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 5", {{0x27, "quoteright", "2019"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    CFontFile file;
    file.Object(3, std::string("<< ") + c.font + " >>");
    ExpectCodes(file, c.codes);
  }
}

// A number in Differences sets the current code; each name takes that code and moves it up by one.
// With [39 /quoteright /uni20AC /u1F600] the names land on 39, 40 and 41, and 42 keeps asterisk
// from the base table. Name and text are replaced separately: uni20ac at 66 changes the name, yet
// the text stays 0042.
TEST(SimpleEncoding, DifferencesReplaceNamesAndTexts) {
  struct Case {
    const char* encoding;
    std::initializer_list<CodeCase> codes;
  };
  // 4294967296 is 2 to the power 32 and would turn into code 0 if cut to 32 bits, so its row
  // demands that 0 stays empty while the later 255 starts a valid run. In the row from 254, C and
  // D fall past 255 and must not wrap round to 0. After the string (x), 67 /D is no longer read
  // and 67 stays C.
  const Case cases[] = {
      {"<< /Differences [39 /quoteright /uni20AC /u1F600] >>",
       {{39, "quoteright", "2019"},
        {40, "uni20AC", "20AC"},
        {41, "u1F600", "D83D DE00"},
        {42, "asterisk", "002A"}}},
      // A name first: the array is ignored.
      {"<< /Differences [/A 65 /B] >>", {{65, "A", "0041"}}},
      // Names without text keep the table's text; lower-case hex and a suffix give none.
      {"<< /Differences [65 /uni0042 /uni20ac /a.sc] >>",
       {{65, "uni0042", "0042"}, {66, "uni20ac", "0042"}, {67, "a.sc", "0043"}}},
      {"<< /BaseEncoding /WinAnsiEncoding /Differences [128 /bullet] >>",
       {{128, "bullet", "2022"}, {0xA0, "space", "00A0"}}},
      // Codes are bytes: negative and huge numbers name no code, and the run stops at 255.
      {"<< /Differences [-5 /A /B 66 /C] >>", {{0, "", ""}, {66, "C", "0043"}}},
      {"<< /Differences [2147483647 /A] >>", {{0x41, "A", "0041"}, {0xFF, "", ""}}},
      {"<< /Differences [4294967296 /A 255 /B /C] >>", {{0, "", ""}, {255, "B", "0042"}}},
      {"<< /Differences [254 /A /B /C /D] >>", {{254, "A", "0041"}, {255, "B", "0042"}, {0, "", ""}}},
      // Another type ends the array.
      {"<< /Differences [65 /B (x) 67 /D] >>", {{65, "B", "0042"}, {67, "C", "0043"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    CFontFile file;
    file.Object(3, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding ") +
                       c.encoding + " >>");
    ExpectCodes(file, c.codes);
  }
}

// Numbered Type 3 glyph names give no character: the code reads as the Latin-1 character of its
// value, whatever the base encoding holds there (the standard encoding has none at 224). Other
// fonts keep the table's text.
TEST(SimpleEncoding, NumberedType3GlyphNamesReadAsTheirCodes) {
  struct Case {
    const char* subtype;
    const char* encoding;
    std::initializer_list<CodeCase> codes;
  };
  // The number in the name doesn't count, only the code: g233 at 65 reads as 0041, not 00E9. The
  // names a.b and cid carry no number, so they keep the Mac Roman texts 00B7 and 201A. The last
  // row repeats a224 at 224 in a Type 1 font, where the table's 2021 stands instead of 00E0.
  const Case cases[] = {
      {"Type3", "<< /Differences [224 /a224 65 /g233 /cid232 39 /g39 128 /a128] >>",
       {{224, "a224", "00E0"}, {65, "g233", "0041"}, {66, "cid232", "0042"}, {39, "g39", "0027"},
        {128, "a128", "0080"}}},
      {"Type3", "<< /BaseEncoding /MacRomanEncoding /Differences [224 /a224 225 /a.b 226 /cid] >>",
       {{224, "a224", "00E0"}, {225, "a.b", "00B7"}, {226, "cid", "201A"}}},
      {"Type1", "<< /BaseEncoding /MacRomanEncoding /Differences [224 /a224] >>", {{224, "a224", "2021"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    CFontFile file;
    // Both subtypes get the same entries, including those that just Type 3 fonts require, so the
    // rows differ by subtype and encoding alone.
    file.Object(3, std::string("<< /Type /Font /Subtype /") + c.subtype +
                       " /BaseFont /Helvetica /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << >> "
                       "/Encoding " + c.encoding + " >>");
    ExpectCodes(file, c.codes);
  }
}

TEST(SimpleEncoding, ZapfDingbatsNamesUseTheirOwnListFirst) {
  CFontFile file;
  file.Object(
      3,
      "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Encoding << /Differences [65 /a2 /A] >> >>");
  file.Object(4,
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /a2] >> >>");
  // The name a2 is found in the ZapfDingbats list and gives 2702. A is not in that list, so it
  // falls through to the ordinary glyph names and gives 0041.
  ExpectCodes(file, {{65, "a2", "2702"}, {66, "A", "0041"}});
  WString text;
  file.Font(4)->GetEncoding()->GetUnicode(65, text, false);
  EXPECT_EQ(Units(text), "0041");  // Helvetica keeps the table text of A
}

// Codes past one byte yield false, an empty name and glyph 0 rather than an out-of-range table
// read.
TEST(SimpleEncoding, CodesAbove255HaveNothing) {
  CFontFile file;
  file.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  CSimpleFontEncoding* encoding = static_cast<CSimpleFontEncoding*>(file.Font(3)->GetEncoding());
  WString text;
  EXPECT_FALSE(encoding->GetUnicode(300, text, false));
  EXPECT_EQ(encoding->GetGlyphName(300), "");
  EXPECT_EQ(encoding->GetGlyph(300), 0);
  const uint8_t bytes[] = {0x41, 0xFF};
  uint32_t code = 0;
  // NextCode takes one byte and returns the position after it, so a caller can loop by feeding the
  // result back in. At the end of the bytes it returns null, which ends such a loop.
  EXPECT_EQ(encoding->NextCode(bytes, bytes + 2, code), bytes + 1);
  EXPECT_EQ(code, 0x41u);
  EXPECT_EQ(encoding->NextCode(bytes + 1, bytes + 2, code), bytes + 2);
  EXPECT_EQ(code, 0xFFu);
  EXPECT_EQ(encoding->NextCode(bytes + 2, bytes + 2, code), nullptr);
}

TEST(SimpleEncoding, EncodeTextTakesTheFirstMatchingCodeNotTheLongest) {
  CFontFile file;
  file.Object(3,
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [174 "
              "/uni00660069] >> >>");
  IFontEncoding* encoding = file.Font(3)->GetEncoding();
  AString bytes;
  // Differences gives code 174 the two-unit text "fi", which would cover the whole input with one
  // byte. The search runs up from the low codes and meets 0x66 "f" first, so the result is the two
  // bytes for f and i.
  EXPECT_TRUE(encoding->EncodeText(u"fi", bytes, false));
  EXPECT_EQ(bytes, "fi");
  bytes.clear();
  // Empty text encodes successfully to nothing, whereas a single character without a code makes
  // the whole call fail, even after an "a" that can be encoded.
  EXPECT_TRUE(encoding->EncodeText(u"", bytes, false));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(encoding->EncodeText(u"a\u3042", bytes, false));

  // Starting from -1, a value that neither outcome produces, shows that FindCode really wrote the
  // count.
  int32_t byteCount = -1;
  EXPECT_EQ(encoding->FindCode(u'A', byteCount, false), 0x41u);
  EXPECT_EQ(byteCount, 1);
  // The first code whose text begins with the unit: 0x66 "f" before 0xAE "fi".
  EXPECT_EQ(encoding->FindCode(u'f', byteCount, true), 0x66u);
  // Zero is also a possible byte code, so the returned 0 can't signal failure by itself; the byte
  // count of 0 is what tells a caller that nothing was found.
  EXPECT_EQ(encoding->FindCode(0x3042, byteCount, false), 0u);
  EXPECT_EQ(byteCount, 0);
}

TEST(SimpleEncoding, SymbolicEmbeddedTrueTypeTextIsTheCodeItself) {
  CFontFile file;
  // Flags 4 marks the font as symbolic, and it has no Encoding entry. No glyph name is then
  // expected for either code, and the text is the code's own value, 0xE9 giving 00E9. That holds
  // outside FirstChar to LastChar too, since the range covers just 65.
  file.Object(3,
              "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FontDescriptor 4 0 R "
              "/FirstChar 65 /LastChar 65 /Widths [600] >>");
  file.Object(4, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 4 /FontFile2 5 0 R >>");
  // The embedded program is read from the system's font folder, so this test relies on DejaVu Sans
  // being installed at that path.
  file.Stream(5, "", CFontFile::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  ExpectCodes(file, {{0x41, "", "0041"}, {0xE9, "", "00E9"}});
}

TEST(SimpleEncoding, ToUnicodeTextComesFirstAndIsFiltered) {
  CFontFile file;
  file.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 4 0 R >>");
  file.Stream(4, "",
              "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
              "1 begincodespacerange <00> <FF> endcodespacerange\n"
              "5 beginbfchar\n<41> <0042>\n<42> <FB01>\n<43> <FB010066>\n<44> <06270644>\n<45> <00660069>\n"
              "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n");
  IFontEncoding* encoding = file.Font(3)->GetEncoding();
  struct Case {
    uint32_t code;
    bool raw;
    const char* text;
  };
  // The third argument of GetUnicode asks for the raw mapping. Without it, the ligature FB01 is
  // dropped from FB01 0066 but kept when it is the entire text, and 0627 0644 shrinks to 0627. The
  // plain pair 0066 0069 passes unchanged. Code 0x41 gives 0042, so the map wins over the glyph
  // name A.
  const Case cases[] = {
      {0x41, false, "0042"},     {0x42, false, "FB01"},      {0x42, true, "FB01"},
      {0x43, false, "0066"},     {0x43, true, "FB01 0066"},  {0x44, false, "0627"},
      {0x44, true, "0627 0644"}, {0x45, false, "0066 0069"}, {0x46, false, "0046"},  // not mapped: the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    WString text;
    EXPECT_TRUE(encoding->GetUnicode(c.code, text, c.raw));
    EXPECT_EQ(Units(text), c.text);
  }
}

TEST(SimpleEncoding, DamagedEntriesGiveEmptyResultsNotErrors) {
  // The damage is, in turn, a ToUnicode reference to an object that is never defined and a numeric
  // Encoding, a string as ToUnicode with empty Differences, and two embedded programs that aren't
  // fonts.
  const char* fonts[] = {
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 9 0 R /Encoding 5 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode (x) /Encoding << /Differences [] >> >>",
      "<< /Type /Font /Subtype /Type1 /FontDescriptor << /FontFile 4 0 R >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile3 4 0 R >> >>",
  };
  for (const char* font : fonts) {
    SCOPED_TRACE(font);
    CFontFile file;
    file.Object(3, font);
    // Stream 4 is added in each round, though just the last two dictionaries refer to it.
    file.Stream(4, "/Subtype /Type1C", "not a font program");
    IFontEncoding* encoding = file.Font(3)->GetEncoding();
    // The encoding object must exist whatever the damage. The results of the calls below are not
    // compared; reaching the end of the loop is the check.
    ASSERT_NE(encoding, nullptr);
    WString text;
    encoding->GetUnicode(0x41, text, false);
    encoding->GetGlyph(0x41);
    AString bytes;
    encoding->EncodeText(u"A", bytes, false);
  }
}

}  // namespace
}  // namespace TQ::PDF
