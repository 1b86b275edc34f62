// Line assembly over pages written in the test: reading order, merged baselines, regrouping,
// right-to-left runs and the rebuilt separators.

#include "engine/pdf/content/text/text_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/cpu_time.h"
#include "tests/pdf/content/text/text_test_file.h"

namespace TQ::PDF::Content {
namespace {

using Test::CTextPage;

std::u16string RegionText(CTextPage& page, uint32_t flags) {
  ISmartPtr<::TQ::Content::CTextRegion> region = page.Regions(flags);
  EXPECT_EQ(region->GetRegion()->GetCount(), region->GetLength());
  const WString& text = region->GetTextValue();
  return std::u16string(text.begin(), text.end());
}

TEST(TextLines, ReadingOrderAndBaselines) {
  struct Case {
    const char* name;
    const char* content;
    uint32_t flags;
    std::u16string expected;
  };
  const Case cases[] = {
      {"runs drawn right part first", "150 700 Td (World) Tj -78 0 Td (Hello ) Tj", 0x3500,
       u"Hello World\r\n"},
      {"runs drawn right part first, no regrouping", "150 700 Td (World) Tj -78 0 Td (Hello ) Tj", 0x2500,
       u"World Hello \r\n"},
      {"superscript within half a line merges",
       "72 700 Td (Hello) Tj 0 -50 Td (World) Tj /F1 6 Tf 27.336 53 Td (2) Tj", 0x2400,
       u"Hello2\r\nWorld\r\n"},
      {"superscript above half a line stays apart",
       "72 700 Td (Hello) Tj 0 -50 Td (World) Tj /F1 6 Tf 27.336 62 Td (2) Tj", 0x2400,
       u"2\r\nHello\r\nWorld\r\n"},
      {"lines sorted top to bottom", "72 600 Td (Low) Tj 0 100 Td (High) Tj", 0x2400, u"High\r\nLow\r\n"},
      {"0x1000 alone makes the page one line", "200 700 Td (B) Tj -100 -50 Td (A) Tj", 0x1000, u"AB"},
      {"one character is never regrouped", "72 700 Td (x) Tj", 0x1500, u"x\r\n"},
      {"regrouping decides word gaps again", "200 700 Td (two) Tj -128 0 Td (one) Tj", 0x1300, u"one\ttwo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(std::string("BT /F1 12 Tf ") + c.content + " ET");
    EXPECT_EQ(RegionText(page, c.flags), c.expected);
  }
}

// Runs drawn at a quarter turn, on a page turned to show them upright or on an upright page:
// each run is a line of its own, in order across its direction.
TEST(TextLines, QuarterTurnedRunsKeepTheirLines) {
  struct Case {
    const char* name;
    const char* content;
    const char* page;
  };
  const Case cases[] = {
      {"page turned a quarter", "0 1 -1 0 100 72 Tm (First line here) Tj 0 1 -1 0 120 72 Tm (Second line) Tj",
       "/Rotate 90"},
      {"upright page", "0 1 -1 0 100 72 Tm (First line here) Tj 0 1 -1 0 120 72 Tm (Second line) Tj", ""},
      {"running down", "0 -1 1 0 120 700 Tm (First line here) Tj 0 -1 1 0 100 700 Tm (Second line) Tj", ""},
      {"second line drawn first",
       "0 1 -1 0 120 72 Tm (Second line) Tj 0 1 -1 0 100 72 Tm (First line here) Tj", "/Rotate 90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(std::string("BT /F1 12 Tf ") + c.content + " ET", {}, {}, c.page);
    EXPECT_EQ(page.Text(0x1003500), u"First line here\r\nSecond line\r\n\r\n");
  }
}

// Runs drawn over one another on one baseline (a stamp, a run drawn twice to look bold) stay
// whole, each a line of its own; a jump back to the left clear of the line is a new word.
TEST(TextLines, OverlappingRunsAreNeverInterleaved) {
  struct Case {
    const char* name;
    const char* content;
    uint32_t flags;
    std::u16string expected;
  };
  const Case cases[] = {
      {"stamp over a run", "72 700 Td (Original page) Tj ET BT /F1 12 Tf 100 700 Td (Stamp text) Tj",
       0x1003500, u"Original page\r\nStamp text\r\n\r\n"},
      {"a run drawn twice", "72 700 Td (Potato) Tj ET BT /F1 12 Tf 72.3 700 Td (Potato) Tj", 0x1003500,
       u"Potato\r\nPotato\r\n\r\n"},
      {"a stamp within one text object", "72 700 Td (Original page) Tj 28 0 Td (Stamp text) Tj", 0x3500,
       u"Original page\r\nStamp text\r\n"},
      {"a jump back clear of the line", "150 700 Td (World) Tj -78 0 Td (Hello) Tj", 0x2500,
       u"World Hello\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(std::string("BT /F1 12 Tf ") + c.content + " ET");
    if (c.flags & 0x1000000) {
      EXPECT_EQ(page.Text(c.flags), c.expected);
    } else {
      EXPECT_EQ(RegionText(page, c.flags), c.expected);
    }
  }
}

TEST(TextLines, RightToLeftRunsAreReversedWithTheirQuads) {
  // Alef, space, lam, space: stored and drawn in logical order, left to right.
  CTextPage page("BT /F2 12 Tf 72 700 Td <0627002006440020> Tj /F1 12 Tf ( ok) Tj ET");
  ISmartPtr<::TQ::Content::CTextRegion> logical = page.Regions(0x1000);
  ISmartPtr<::TQ::Content::CTextRegion> region = page.Regions(0x5000);
  const WString& text = region->GetTextValue();
  // The space between the two letters turns with them; the one after the last letter does not.
  EXPECT_EQ(std::u16string(text.begin(), text.end()), u"\u0644 \u0627  ok");
  tq_quad first, lastLetter;
  region->GetCharQuad(0, first);
  logical->GetCharQuad(2, lastLetter);
  EXPECT_EQ(first.p[0].x, lastLetter.p[0].x);
  // Without regrouping the reversal is not done.
  EXPECT_EQ(page.Text(0x4000).find(u"\u0644 \u0627"), std::u16string::npos);
}

TEST(TextLines, RebuiltTextEndsWithALineSeparator) {
  CTextPage page("BT /F1 12 Tf 72 700 Td (One) Tj 0 -20 Td (Two) Tj ET");
  EXPECT_EQ(RegionText(page, 0x2400), u"One\r\nTwo\r\n");
  EXPECT_EQ(RegionText(page, 0x2440), u"One\rTwo\r");
  // The plain text path adds its own closing separator after the rebuilt lines.
  EXPECT_EQ(page.Text(0x3500), u"One\r\nTwo\r\n\r\n");
}

TEST(TextLines, LongLineIsAssembledPromptly) {
  // 200,000 glyphs in words of five, on one line drawn as one string.
  std::string content = "BT /F1 4 Tf 0 400 Td (";
  for (int k = 0; k < 40000; ++k) content += "abcd ";
  content += ") Tj ET";
  // A page wide enough for the whole line: text beyond the page is left out.
  CTextPage page(content, {}, {}, "/MediaBox [0 0 500000 792]");
  uint32_t length = 0;
  const double seconds = Testing::CpuSeconds([&] { length = page.Regions(0x3500)->GetLength(); });
  EXPECT_GE(length, 200000u);
  EXPECT_LT(seconds, 5 * Testing::kSanitizerSlowdown);
}

TEST(TextLines, ManyLinesUnderATallOneAreMergedPromptly) {
  // 50,000 short lines 0.6 apart (never within half a line of each other), all within reach of
  // one tall line. Every short line stands on the tall glyph, so none is taken into its line.
  std::string content = "BT /F1 1000 Tf 0 0 Td (X) Tj /F1 1 Tf 0.6 TL 300 0 Td";
  for (int k = 0; k < 50000; ++k) content += " (a)'";
  content += " ET";
  CTextPage page(content, {}, {}, "/MediaBox [0 -40000 1000 1000]");
  uint32_t length = 0;
  const double seconds = Testing::CpuSeconds([&] { length = page.Regions(0x2400)->GetLength(); });
  EXPECT_EQ(length, 3u * 50001);
  EXPECT_LT(seconds, 5 * Testing::kSanitizerSlowdown);
}

}  // namespace
}  // namespace TQ::PDF::Content
