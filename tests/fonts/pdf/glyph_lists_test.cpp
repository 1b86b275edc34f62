// The glyph lists, the Unicode of the built-in encodings, the glyph-name rules and the widths
// of the standard fonts.

#include "engine/fonts/pdf/glyph_lists.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/fonts/pdf/standard_font_metrics.h"
#include "engine/foundation/text/glyph_name_tables.h"
#include "tests/common/run_program.h"

namespace TQ::PDF {
namespace {

// Checks the engine's glyph lists, built-in encodings, glyph-name rules and standard font widths
// against outside references and against themselves. Table tests walk a whole array for order or
// for a search that finds each entry again, while rule tests run short lists of cases. Two tests
// start python3 as a peer, one with fontTools and one reading an installed metric file, and fail
// if it does not end with status 0. Hex turns UTF-16 text into the spaced form in which the
// expected texts are written.
std::string Hex(const char16_t* text) {
  std::string out;
  char buffer[8];
  // Works on UTF-16 units up to the closing zero, not on characters, so U+1F600 comes out as D83D
  // DE00. The buffer needs six bytes at most: a blank, four digits and the zero.
  for (const char16_t* p = text; *p; ++p) {
    snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(*p));
    out += buffer;
  }
  return out;
}

std::string Hex(const WString& text) { return Hex(text.c_str()); }

TEST(GlyphLists, EveryAdobeGlyphListEntryEqualsTheListOfFontTools) {
  // The peer prints one line per entry, the name and its code points, sorted by the bytes of the
  // name. The loop compares line by line, so the table must have that order as well as that
  // content.
  const Testing::ProgramResult peer = Testing::RunProgram(
      {"/usr/bin/python3", "-c",
       "from fontTools.agl import LEGACY_AGL2UV as m\n"
       "for n in sorted(m, key=lambda n: n.encode()): print(n, ' '.join('%04X' % u for u in m[n]))\n"},
      false);
  ASSERT_EQ(peer.status, 0);
  std::istringstream lines(peer.output);
  std::string line;
  uint32_t index = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(index, AdobeGlyphListSize);
    const GlyphListEntry& entry = AdobeGlyphList[index++];
    const std::string ours = std::string(entry.name) + " " + Hex(entry.text);
    // Ends at the first difference, because one entry too many or too few would shift each later
    // line.
    ASSERT_EQ(ours, line);
    EXPECT_EQ(FindAdobeGlyphText(entry.name), entry.text);
  }
  // Catches a table longer than the peer's list, which the loop cannot see.
  EXPECT_EQ(index, AdobeGlyphListSize);
}

TEST(GlyphLists, ZapfDingbatsListIsSortedAndSearchable) {
  for (uint32_t i = 0; i < ZapfDingbatsGlyphListSize; ++i) {
    if (i > 0) {
      // The std::string on the left makes this compare characters rather than addresses. Being
      // strict, it also fails on a name listed twice.
      EXPECT_LT(std::string(ZapfDingbatsGlyphList[i - 1].name), ZapfDingbatsGlyphList[i].name);
    }
    EXPECT_EQ(FindZapfDingbatsGlyphText(ZapfDingbatsGlyphList[i].name), ZapfDingbatsGlyphList[i].text);
  }
  EXPECT_EQ(Hex(FindZapfDingbatsGlyphText("a1")), "2701");
  EXPECT_EQ(Hex(FindZapfDingbatsGlyphText("a4")), "260E");
  EXPECT_EQ(FindZapfDingbatsGlyphText("space"), nullptr);
  EXPECT_EQ(FindAdobeGlyphText("a1"), nullptr);
}

TEST(GlyphLists, BuiltInEncodingsHaveTheTextOfTheirGlyphNames) {
  namespace T = GlyphNameEncodingTables;
  struct Case {
    const char* const* names;
    const char16_t* const* texts;
    uint8_t code;
    const char* name;
    const char* text;
  };
  // The text belongs to the code, not just to the name: in WinAnsi both 0x20 and 0xA0 are named
  // space, yet 0xA0 has the text 00A0.
  const Case cases[] = {
      {T::WinAnsiEncodingNames, WinAnsiEncodingUnicode, 0x80, "Euro", "20AC"},
      {T::WinAnsiEncodingNames, WinAnsiEncodingUnicode, 0x27, "quotesingle", "0027"},
      {T::WinAnsiEncodingNames, WinAnsiEncodingUnicode, 0xA0, "space", "00A0"},
      {T::WinAnsiEncodingNames, WinAnsiEncodingUnicode, 0x20, "space", "0020"},
      {T::StandardEncodingNames, StandardEncodingUnicode, 0x27, "quoteright", "2019"},
      {T::StandardEncodingNames, StandardEncodingUnicode, 0xAE, "fi", "FB01"},
      {T::StandardEncodingNames, StandardEncodingUnicode, 0x80, ".notdef", ""},
      {T::MacRomanEncodingNames, MacRomanEncodingUnicode, 0xCA, "space", "0020"},
      {T::SymbolEncodingNames, SymbolEncodingUnicode, 0x61, "alpha", "03B1"},
      {T::SymbolEncodingNames, SymbolEncodingUnicode, 0x60, "radicalex", "F8E5"},
      {T::MacExpertEncodingNames, MacExpertEncodingUnicode, 0x27, "Acutesmall", "F7B4"},
      {T::ZapfDingbatsEncodingNames, ZapfDingbatsEncodingUnicode, 0x21, "a1", "2701"},
      {T::ZapfDingbatsEncodingNames, ZapfDingbatsEncodingUnicode, 0x20, "space", "0020"},
      {T::ZapfDingbatsEncodingNames, ZapfDingbatsEncodingUnicode, 0xAC, "a120", "2460"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.names[c.code], c.name);
    EXPECT_EQ(Hex(c.texts[c.code]), c.text);
  }
  // The shared ".notdef" of undefined codes is no character in any table.
  const char* const* names[] = {T::StandardEncodingNames, T::MacRomanEncodingNames,
                                T::WinAnsiEncodingNames,  T::MacExpertEncodingNames,
                                T::SymbolEncodingNames,   T::ZapfDingbatsEncodingNames};
  const char16_t* const* texts[] = {StandardEncodingUnicode, MacRomanEncodingUnicode,
                                    WinAnsiEncodingUnicode,  MacExpertEncodingUnicode,
                                    SymbolEncodingUnicode,   ZapfDingbatsEncodingUnicode};
  for (int t = 0; t < 6; ++t) {
    for (int code = 0; code < 256; ++code) {
      // Tested both ways: a named code must have text and an undefined one must have none. An
      // undefined code still needs a pointer to a zero unit, because the first unit is read
      // without a null check.
      EXPECT_EQ(names[t][code] == T::NotdefGlyphName, texts[t][code][0] == 0) << t << " " << code;
    }
  }
}

TEST(GlyphLists, GlyphNameRules) {
  struct Case {
    const char* name;
    bool components;
    bool zapf;
    const char* text;  // null: no text
  };
  // After uni come groups of four digits, and one bad group rejects the whole name, so uni0041D800
  // does not even give 0041. After u come four to six digits up to 10FFFF, without surrogates;
  // 1F600 less 10000 is F600, which splits into D83D and DE00. With components, the part from the
  // period on is dropped and the rest split at underscores, unknown parts being skipped:
  // f_nosuch_i.alt gives 0066 0069.
  const Case cases[] = {
      {"quoteright", false, false, "2019"},
      {"uni20AC", false, false, "20AC"},
      {"uni20ac", false, false, nullptr},  // lower-case digits are no hex here
      {"uni0041D800", false, false, nullptr},
      {"uni00410042", false, false, "0041 0042"},
      {"uni004", false, false, nullptr},
      {"u1F600", false, false, "D83D DE00"},
      {"u0041", false, false, "0041"},
      {"uD800", false, false, nullptr},
      {"u110000", false, false, nullptr},
      {"u123", false, false, nullptr},
      {"u1234567", false, false, nullptr},
      {"a1", false, true, "2701"},
      {"a1", false, false, nullptr},
      {"space", false, true, "0020"},
      {"a.sc", false, false, nullptr},
      {"a.sc", true, false, "0061"},
      {"f_f_i", true, false, "0066 0066 0069"},
      {"f_f_i", false, false, nullptr},
      {"f_nosuch_i.alt", true, false, "0066 0069"},
      {".notdef", true, false, nullptr},
      {"", false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with one letter because the functions append; substr(1) below takes it off again, so
    // a rejected name must have added nothing.
    WString text = u"x";
    const bool found = c.components ? AppendGlyphNameComponentsText(c.name, c.zapf, text)
                                    : AppendGlyphNameText(c.name, c.zapf, text);
    EXPECT_EQ(found, c.text != nullptr);
    EXPECT_EQ(Hex(text.substr(1)), c.text ? c.text : "");
  }
}

TEST(StandardFontMetrics, PublishedWidthsAndAliases) {
  struct Case {
    const char* font;
    const char* glyph;
    int32_t width;
  };
  // Widths are in thousandths of an em. Aliases lead to the widths of the standard face, and -1
  // marks a glyph the face lacks.
  const Case cases[] = {
      {"Helvetica", "A", 667},          {"Arial", "A", 667},
      {"Times-Roman", "A", 722},        {"Times", "A", 722},
      {"TimesNewRoman,Bold", "A", 722}, {"Helvetica-Bold", "A", 722},
      {"Symbol", "alpha", 631},         {"ZapfDingbats", "a1", 974},
      {"Helvetica", ".notdef", -1},     {"Helvetica", "nosuchglyph", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.glyph);
    const StandardFontMetrics* metrics = FindStandardFontMetrics(c.font);
    ASSERT_NE(metrics, nullptr);
    EXPECT_EQ(FindStandardGlyphWidth(*metrics->widths, c.glyph), c.width);
  }
  for (const char* name : {"Helvetica ", "helvetica", "Arial,Black", "", "ZapfDingbats,Bold"}) {
    EXPECT_EQ(FindStandardFontMetrics(name), nullptr) << name;
  }
  for (uint32_t i = 1; i < StandardFontMetricsCount; ++i) {
    EXPECT_LT(std::string(StandardFontMetricsTable[i - 1].name), StandardFontMetricsTable[i].name);
  }
  // Every Courier glyph is 0.6 em wide, in all four styles.
  for (const char* face : {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}) {
    const StandardFontWidths& widths = *FindStandardFontMetrics(face)->widths;
    // Pins the number of glyphs, so the loop below cannot pass by running over an empty table.
    EXPECT_EQ(widths.count, 229u);
    for (uint32_t i = 0; i < widths.count; ++i)
      EXPECT_EQ(widths.widths[i].width, 600) << widths.widths[i].name;
  }
}

TEST(StandardFontMetrics, WidthsAgreeWithTheInstalledFontMetricFiles) {
  // The URW faces the package ships for the standard names carry the same advance widths for
  // the glyphs of Latin text.
  const Testing::ProgramResult peer = Testing::RunProgram(
      {"/usr/bin/python3", "-c",
       "import re\n"
       "a=open('/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm').read()\n"
       "for m in re.finditer(r'WX (\\d+) ; N (A|a|space|comma|W) ;', a): print(m.group(2), m.group(1))\n"},
      false);
  ASSERT_EQ(peer.status, 0);
  std::istringstream lines(peer.output);
  std::string glyph;
  int32_t width = 0;
  int count = 0;
  while (lines >> glyph >> width) {
    EXPECT_EQ(FindStandardGlyphWidth(*FindStandardFontMetrics("Helvetica")->widths, glyph), width) << glyph;
    ++count;
  }
  // One match for each of the five names in the pattern; without this, output with no match at all
  // would pass.
  EXPECT_EQ(count, 5);
}

}  // namespace
}  // namespace TQ::PDF
