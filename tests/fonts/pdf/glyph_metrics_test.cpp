// Glyph metrics of simple and composite fonts: standard widths, Widths, W and W2, vertical
// writing and the descent ratio.

#include "engine/fonts/pdf/glyph_metrics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/fonts/pdf/composite_encoding.h"
#include "engine/fonts/pdf/standard_font_metrics.h"
#include "tests/fonts/pdf/font_test_file.h"
#include "tests/common/cpu_time.h"

namespace TQ::PDF {
namespace {

using Test::CFontFile;
using Test::TwoByteCode;

// Builds a font dictionary as text for each case, loads it from a small document and compares the
// metrics the engine reads from it with expected numbers. Widths in the dictionaries are mostly
// thousandths while the metrics return fractions of an em, so 500 is checked as 0.5. Simple fonts
// are asked by the code itself, composite ones by TwoByteCode, which puts the first byte lowest.
// Objects must be written before the first call of Font, which opens the document.
struct WidthCase {
  uint32_t code;
  double width;
};

void ExpectWidths(IGlyphMetrics* metrics, std::initializer_list<WidthCase> cases) {
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_NEAR(metrics->GetWidth(c.code), c.width, 1e-9);
  }
}

TEST(SimpleGlyphMetrics, WidthsOfSimpleFonts) {
  struct Case {
    const char* font;
    // The array behind each list lives as long as `cases`, since it is initialized in place there;
    // a copy of a Case must not outlive it.
    std::initializer_list<WidthCase> widths;
  };
  // Codes above 255 have width 0 and do not get MissingWidth, as code 300 shows. With FirstChar 65
  // and LastChar 66, code 0x41 takes 100 and 0x42 takes 200; the surplus 300 is ignored and 0x43
  // keeps Helvetica's 0.722. An entry that is no number gives 0. FirstChar 4294967296 would become
  // 0 if cut to 32 bits and then give code 0 the width 0.1. For Type 3 the FontMatrix scales
  // instead of 1/1000: 500 times 0.01 is 5.
  const Case cases[] = {
      // Standard fonts without Widths: the published widths by glyph name, MissingWidth for
      // codes whose name the font lacks.
      {"/Subtype /Type1 /BaseFont /Helvetica /FontDescriptor << /MissingWidth 333 >>",
       {{0x41, 0.667}, {0, 0.333}, {0x80, 0.333}, {300, 0}}},
      {"/Subtype /Type1 /BaseFont /Times-Roman", {{0x41, 0.722}, {0x20, 0.25}, {0, 0}}},
      {"/Subtype /Type1 /BaseFont /ABCDEF+Helvetica-Bold", {{0x41, 0.722}}},
      {"/Subtype /TrueType /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding", {{0x80, 0.556}}},
      {"/Subtype /Type1 /BaseFont /Symbol", {{0x61, 0.631}}},
      {"/Subtype /Type1 /BaseFont /ZapfDingbats", {{0x21, 0.974}}},
      // Widths override the table from FirstChar to LastChar only.
      {"/Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 66 /Widths [100 200 300]",
       {{0x41, 0.1}, {0x42, 0.2}, {0x43, 0.722}, {0x40, 1.015}}},
      // Without LastChar the array is not read.
      {"/Subtype /Type1 /BaseFont /Foo /FirstChar 65 /Widths [100] /FontDescriptor << /MissingWidth 50 >>",
       {{0x41, 0.05}, {0x42, 0.05}}},
      {"/Subtype /Type1 /BaseFont /Foo /FirstChar 65 /LastChar 67 /Widths [100 (x) 300]",
       {{0x41, 0.1}, {0x42, 0}, {0x43, 0.3}, {0x44, 0}}},
      {"/Subtype /Type1 /BaseFont /Foo /LastChar 1 /Widths [100 200 300]", {{0, 0.1}, {1, 0.2}, {2, 0}}},
      {"/Subtype /Type1 /BaseFont /Foo /FirstChar 254 /LastChar 400 /Widths [1 2 3 4]",
       {{254, 0.001}, {255, 0.002}}},
      // FirstChar names a byte: negative and huge values leave the widths unread.
      {"/Subtype /Type1 /BaseFont /Foo /FirstChar -10 /LastChar 100 /Widths [100 200 300 400 500 600 700 800 "
       "900 "
       "1000 1100 1200]",
       {{0, 0}, {1, 0}}},
      {"/Subtype /Type1 /BaseFont /Foo /FirstChar 2147483648 /LastChar 2147483650 /Widths [100 200]",
       {{0, 0}}},
      {"/Subtype /Type1 /BaseFont /Foo /FirstChar 4294967296 /LastChar 1 /Widths [100 200]", {{0, 0}}},
      {"/Subtype /Type1 /BaseFont /Foo /FirstChar 65 /LastChar -1 /Widths [100 200]", {{65, 0}}},
      // Type 3 widths are in glyph space.
      {"/Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 65 /LastChar 65 /Widths [500] "
       "/CharProcs << >> /Encoding << /Differences [65 /a] >>",
       {{65, 5.0}}},
      {"/Subtype /Type3 /FirstChar 65 /LastChar 65 /Widths [0.5] /CharProcs << >>", {{65, 0.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    CFontFile file;
    file.Object(3, std::string("<< /Type /Font ") + c.font + " >>");
    IGlyphMetrics* metrics = file.Font(3)->GetGlyphMetrics();
    EXPECT_FALSE(metrics->IsVertical());
    ExpectWidths(metrics, c.widths);
    // Start at 1 so that a call that leaves them alone fails: simple fonts have to set both to 0.
    double vx = 1, vy = 1;
    metrics->GetPositionVector(0x41, vx, vy);
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vy, 0);
  }
}

TEST(SimpleGlyphMetrics, EveryCourierCodeWithAGlyphIsSixTenths) {
  for (const char* face :
       {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "CourierNew,Bold"}) {
    SCOPED_TRACE(face);
    CFontFile file;
    file.Object(3, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + face +
                       " /Encoding /WinAnsiEncoding >>");
    IGlyphMetrics* metrics = file.Font(3)->GetGlyphMetrics();
    // WinAnsiEncoding as PDF uses it gives its unused codes above 0x20 the bullet, so the loop
    // needs no exceptions.
    for (uint32_t code = 0x20; code < 256; ++code) EXPECT_DOUBLE_EQ(metrics->GetWidth(code), 0.6) << code;
    EXPECT_NEAR(metrics->GetAverageWidth(), 0.6, 1e-9);
  }
}

TEST(SimpleGlyphMetrics, AverageOfThePositiveWidths) {
  CFontFile file;
  // Zero and negative widths do not count: the average is (100 + 300) / 2 = 200, or 0.2, not 395 /
  // 4.
  file.Object(
      3, "<< /Type /Font /Subtype /Type1 /BaseFont /Foo /FirstChar 0 /LastChar 3 /Widths [0 100 300 -5] >>");
  file.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Foo >>");
  EXPECT_NEAR(file.Font(3)->GetGlyphMetrics()->GetAverageWidth(), 0.2, 1e-12);
  // Without widths the stand-in's advances count.
  EXPECT_GT(file.Font(4)->GetGlyphMetrics()->GetAverageWidth(), 0.3);
}

TEST(GlyphMetrics, DescentRatio) {
  struct Case {
    const char* font;
    double ratio;
  };
  // The ratio is minus the size of the descent over ascent plus that size, so a positive Descent
  // of 200 with Ascent 800 gives -200 / 1000 = -0.2. With Ascent 0 the result is Descent in ems,
  // not the -1 this formula would give. A value the descriptor lacks comes from the standard
  // metrics: Helvetica with Descent -300 keeps the ascent 0.718.
  const Case cases[] = {
      {"/Subtype /Type1 /BaseFont /Foo /FontDescriptor << /Ascent 0 /Descent -200 >>", -0.2},
      {"/Subtype /Type1 /BaseFont /Foo /FontDescriptor << /Ascent 800 /Descent 200 >>", -0.2},
      {"/Subtype /Type1 /BaseFont /Helvetica", -0.207 / (0.718 + 0.207)},
      {"/Subtype /Type1 /BaseFont /Helvetica /FontDescriptor << /Descent -300 >>", -0.3 / (0.718 + 0.3)},
      {"/Subtype /Type1 /BaseFont /Foo", 0},
      {"/Subtype /Type1 /BaseFont /Foo /FontDescriptor << /Ascent 50 /Descent 0 >>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    CFontFile file;
    file.Object(3, std::string("<< /Type /Font ") + c.font + " >>");
    EXPECT_NEAR(file.Font(3)->GetGlyphMetrics()->GetDescentRatio(), c.ratio, 1e-9);
  }
}

// A Type 0 font over Identity-H (or the given encoding) with the descendant entries given.
std::string CompositeFont(const std::string& descendant, const char* encoding = "/Identity-H") {
  return std::string("<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding ") + encoding +
         " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo "
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> " +
         descendant + " >>] >>";
}

TEST(CompositeGlyphMetrics, HorizontalWidthsFromWAndDW) {
  struct Case {
    const char* descendant;
    std::initializer_list<WidthCase> widths;  // by CID
  };
  // W mixes two forms: 1 [500 600] gives CIDs 1 and 2 their own widths, and 10 20 1000 gives one
  // width to CIDs 10 to 20. Other CIDs take DW, or 1000 without it. A width that is no number and
  // a range that runs backwards are skipped and reading goes on, so CID 7 still gets 200. In the
  // last case CID 65535 takes the sixth number of the list from 65530, giving 0.006, and the rest
  // fall away.
  const Case cases[] = {
      {"/W [1 [500 600] 10 20 1000]",
       {{1, 0.5}, {2, 0.6}, {3, 1.0}, {10, 1.0}, {20, 1.0}, {21, 1.0}, {0, 1.0}}},
      {"/DW 800 /W [1 [500 600] 10 20 1000]", {{3, 0.8}, {15, 1.0}, {9, 0.8}}},
      {"/DW 800 /W [1 [500 (x) 700] 5 4 300 6 6 (y) 7 7 200]",
       {{1, 0.5}, {2, 0.8}, {3, 0.7}, {5, 0.8}, {6, 0.8}, {7, 0.2}}},
      // Reading stops at the first element that is no CID, or a range without its width.
      {"/DW 800 /W [1 [500] /X 2 [600]]", {{1, 0.5}, {2, 0.8}}},
      {"/DW 800 /W [1 [500] 2 3]", {{1, 0.5}, {2, 0.8}}},
      // CIDs are 16-bit: ranges clamp to 0 to 65,535.
      {"/W [0 4294967295 700]", {{0, 0.7}, {0xFFFF, 0.7}}},
      {"/W [-5 2 700 65530 [1 2 3 4 5 6 7 8 9 10]]", {{0, 0.7}, {2, 0.7}, {3, 1.0}, {65535, 0.006}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descendant);
    CFontFile file;
    file.Object(3, CompositeFont(c.descendant));
    IGlyphMetrics* metrics = file.Font(3)->GetGlyphMetrics();
    EXPECT_FALSE(metrics->IsVertical());
    for (const WidthCase& w : c.widths) {
      SCOPED_TRACE(w.code);
      // `code` holds a CID here, the same number as the code under Identity-H; CID 10 is asked for
      // as 0x0A00.
      EXPECT_NEAR(metrics->GetWidth(TwoByteCode(w.code)), w.width, 1e-9);
    }
  }
}

TEST(CompositeGlyphMetrics, VerticalWriting) {
  struct Case {
    const char* encoding;
    const char* descendant;
    uint32_t cid;
    double advance, vx, vy;
  };
  // DW2 holds the y of the origin and the advance, 880 and -1000 by default; W2 holds the advance,
  // then x and y of the origin. Without W2 the x is half the horizontal width: 600 gives 0.3.
  // Under UniJIS-UCS2-V `cid` is really a code: 0x3042 leads to CID 843, the one W names.
  const Case cases[] = {
      {"/Identity-V", "", 5, -1.0, 0.5, 0.88},
      {"/UniJIS-UCS2-V", "/W [843 [600]]", 0x3042, -1.0, 0.3, 0.88},
      {"/Identity-V", "/DW 600 /W [5 [800]]", 5, -1.0, 0.4, 0.88},
      {"/Identity-V", "/DW2 [900 -800]", 5, -0.8, 0.5, 0.9},
      {"/Identity-V", "/DW2 [900 -800] /W2 [5 [-700 300 850] 10 12 -600 250 800]", 5, -0.7, 0.3, 0.85},
      {"/Identity-V", "/DW2 [900 -800] /W2 [5 [-700 300 850] 10 12 -600 250 800]", 11, -0.6, 0.25, 0.8},
      {"/Identity-V", "/DW2 [900 -800] /W2 [5 [-700 300 850] 10 12 -600 250 800]", 6, -0.8, 0.5, 0.9},
      {"/Identity-V", "/W2 [0 4294967295 -600 250 800]", 65535, -0.6, 0.25, 0.8},
      // Horizontal writing reads neither W2 nor DW2.
      {"/Identity-H", "/DW2 [900 -800] /W2 [5 [-700 300 850]]", 5, 1.0, 0.5, 0.88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + " " + c.descendant + " " + std::to_string(c.cid));
    CFontFile file;
    file.Object(3, CompositeFont(c.descendant, c.encoding));
    IGlyphMetrics* metrics = file.Font(3)->GetGlyphMetrics();
    EXPECT_EQ(metrics->IsVertical(), std::string(c.encoding).back() == 'V');
    EXPECT_NEAR(metrics->GetWidth(TwoByteCode(c.cid)), c.advance, 1e-9);
    double vx = 0, vy = 0;
    metrics->GetPositionVector(TwoByteCode(c.cid), vx, vy);
    EXPECT_NEAR(vx, c.vx, 1e-9);
    EXPECT_NEAR(vy, c.vy, 1e-9);
  }
}

TEST(CompositeGlyphMetrics, HostileWidthArraysEndQuickly) {
  std::string many = "/W [";
  // Filling the full range each time would mean 20,000 times 65,536, or about 1.3 billion, writes.
  for (int i = 0; i < 20000; ++i) many += "0 4294967295 1000 ";
  many += "]";
  const std::string fonts[] = {CompositeFont("/W [0 4294967295 1000]"),
                               CompositeFont("/W2 [0 4294967295 -1000 500 880]", "/Identity-V"),
                               CompositeFont(many),
                               CompositeFont("/W 5 /W2 (x) /DW2 /X /DW (y)", "/Identity-V")};
  for (const std::string& font : fonts) {
    CFontFile file;
    file.Object(3, font);
    // Started before Font, so that opening the document and reading the arrays count too.
    const TQ::Testing::TimeBound start;
    IGlyphMetrics* metrics = file.Font(3)->GetGlyphMetrics();
    metrics->GetWidth(TwoByteCode(0xFFFF));
    metrics->GetAverageWidth();
    EXPECT_TRUE(start.Within(5)) << start.Describe();
  }
}

TEST(CompositeGlyphMetrics, AverageOfTheFirstPositiveWidths) {
  CFontFile file;
  // DW 0 keeps the other CIDs out of the average, leaving (100 + 300) / 2 = 200.
  file.Object(3, CompositeFont("/DW 0 /W [8224 [100 300] 8226 8226 -5]"));
  // Codes count from 32 up in the code form (first byte lowest): code 0x2020 is CID 0x2020 and
  // code 0x2120 CID 0x2021; CID 0x2022 is negative and counts not.
  EXPECT_NEAR(file.Font(3)->GetGlyphMetrics()->GetAverageWidth(), 0.2, 1e-12);
  // Vertical advances are negative here, -1.0 by default, so no positive width is left to average.
  CFontFile vertical;
  vertical.Object(3, CompositeFont("", "/Identity-V"));
  EXPECT_EQ(vertical.Font(3)->GetGlyphMetrics()->GetAverageWidth(), 0);
}

}  // namespace
}  // namespace TQ::PDF
