// The extractors over pages written in the test: decoding through encodings and ToUnicode maps,
// the separators the geometry decides, duplicates, ligatures, quads, forms and hostile content.

#include "engine/pdf/content/text/text_extractor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/model/content_stream.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/pdf/content/content_support.h"
#include "tests/pdf/content/text/text_test_file.h"

namespace TQ::PDF::Content {
namespace {

using ::TQ::PDF::Test::CTextPage;
using ::TQ::PDF::Test::QuadIsFinite;
using ::TQ::Testing::ErrorOf;
using ::TQ::Testing::HeapPeak;

std::u16string AsText(const WString& text) { return std::u16string(text.begin(), text.end()); }

TEST(TextExtractor, DecodesStringsThroughEncodingsAndToUnicode) {
  CTextPage page(
      "BT /F1 12 Tf 72 700 Td (Hello) Tj [(W) 120 (orld)] TJ /F2 12 Tf <004100420043> Tj /F4 10 Tf (ab) Tj "
      "/G1 gs (X) Tj /Missing 12 Tf (lost) Tj ET");
  // The ExtGState's font stands in after gs; a missing font shows nothing.
  EXPECT_EQ(page.Text(0), u"HelloWorldABCabX");
}

TEST(TextExtractor, GeometryStartsAndEndsWithALineSeparator) {
  CTextPage page("BT /F1 12 Tf 72 700 Td (Hello) Tj ET");
  EXPECT_EQ(page.Text(0x500), u"\r\nHello\r\n");
}

TEST(TextExtractor, SeparatorsFollowTheGlyphGeometry) {
  struct Case {
    const char* name;
    const char* content;
    uint32_t flags;
    std::u16string expected;
  };
  const Case cases[] = {
      {"wide gap gives a tab", "(Hello) Tj 200 0 Td (World) Tj", 0x300, u" Hello\tWorld "},
      {"wide gap without tabs is a word gap", "(Hello) Tj 200 0 Td (World) Tj", 0x100, u" Hello World "},
      {"small gap is a word gap", "(Hello) Tj 32.336 0 Td (World) Tj", 0x100, u" Hello World "},
      {"touching strings stay one word", "(Hello) Tj 27.336 0 Td (World) Tj", 0x100, u" HelloWorld "},
      {"an eighth of the size stays in the word", "[(x) -125 (;)] TJ", 0x100, u" x; "},
      {"a sixth of the size is a word gap", "[(x) -170 (y)] TJ", 0x100, u" x y "},
      {"no second space", "(Hello ) Tj 200 0 Td (World) Tj", 0x100, u" Hello World "},
      {"line above starts a new line", "(Hello) Tj 0 -20 Td (World) Tj", 0x400, u"\r\nHello\r\nWorld\r\n"},
      {"bare carriage return", "(Hello) Tj 0 -20 Td (World) Tj", 0x440, u"\rHello\rWorld\r"},
      {"a quarter turn breaks the line", "(Hello) Tj 0 1 -1 0 99.336 700 Tm (World) Tj", 0x500,
       u"\r\nHello\r\nWorld\r\n"},
      {"character spacing tests every glyph", "1 Tc (Hi) Tj 20 Tc (Hi) Tj", 0x100, u" HiH i "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(std::string("BT /F1 12 Tf 72 700 Td ") + c.content + " ET");
    EXPECT_EQ(page.Text(c.flags), c.expected);
  }
}

TEST(TextExtractor, DuplicatedGlyphsAreDroppedWith0x800) {
  CTextPage page("BT /F1 12 Tf 72 700 Td (Hello) Tj ET BT /F1 12 Tf 72.2 700 Td (Hello) Tj ET");
  // Without 0x800 the copy drawn over the first is a line of its own.
  EXPECT_EQ(page.Text(0x500), u"\r\nHello\r\nHello\r\n");
  // Quad mode: the first glyph gets no separator.
  EXPECT_EQ(page.Text(0xD00), u"Hello\r\n");
  // Moved by a whole glyph, the copy is text of its own.
  CTextPage apart("BT /F1 12 Tf 72 700 Td (Hello) Tj ET BT /F1 12 Tf 72 680 Td (Hello) Tj ET");
  EXPECT_EQ(apart.Text(0xD00), u"Hello\r\nHello\r\n");
}

TEST(TextExtractor, LigaturesAreExpandedOrComposed) {
  CTextPage page("BT /F1 12 Tf 72 700 Td (\226) Tj /F2 12 Tf <0061> Tj ET");
  EXPECT_EQ(page.Text(0), u"\uFB01fi");
  EXPECT_EQ(page.Text(0x1000000), u"fifi");
  EXPECT_EQ(page.Text(0x20), u"\uFB01\uFB01");
}

// A code that a symbolic Type 1 program names outside the glyph lists (the bzip2 manual's
// "arrowhookright" at code 45 of CMMI10 on page 26, the tail of a hooked arrow) reads as the
// character of its code, as pdftotext and the text of rich content read it, in both walks.
TEST(TextExtractor, CodesOfSymbolicType1FontsWithoutTextReadAsTheirOwnCharacters) {
  const char* manual = "/usr/share/doc/bzip2/manual.pdf.gz";
  if (!std::filesystem::exists(manual)) GTEST_SKIP() << "no bzip2 manual";
  std::unique_ptr<CDom> dom = Content::Test::OpenPdf(Testing::RunProgram({"gunzip", "-c", manual}, false).output);
  CPage* page = CPage::FromDictionary(dom->GetDocProps()->GetPageTree()->GetPageDictionaries().at(25));
  for (uint32_t flags : {0u, 0x1000500u}) {
    SCOPED_TRACE(flags);
    ISmartPtr<IStr> text = page->ExtractText(TextOptions{flags});
    const WString value = GetRefStringText(text.Get());
    EXPECT_NE(std::u16string(value.begin(), value.end()).find(u"pretty\u2190-"), std::u16string::npos);
  }
}

TEST(TextExtractor, QuadModeGivesOneQuadPerCharacter) {
  // 0062 has no Unicode text: a "?" with its quad. The ligature expands to two characters, the
  // second with a zero-width quad at the trailing edge of the first.
  CTextPage page("BT /F2 12 Tf 72 700 Td <00410062> Tj /F1 12 Tf 0 -20 Td (H\226) Tj ET");
  ISmartPtr<::TQ::Content::CTextRegion> region = page.Regions(0x1000D00);
  EXPECT_EQ(AsText(region->GetTextValue()), u"A?\r\nHfi");
  ASSERT_EQ(region->GetRegion()->GetCount(), region->GetLength());
  tq_quad a, question, f, i;
  region->GetCharQuad(0, a);
  region->GetCharQuad(1, question);
  region->GetCharQuad(5, f);
  region->GetCharQuad(6, i);
  // The composite font's width of 600: 7.2 units at 12 points.
  EXPECT_NEAR(a.p[1].x - a.p[0].x, 7.2, 1e-6);
  EXPECT_NEAR(question.p[0].x, 79.2, 1e-6);
  EXPECT_NEAR(i.p[0].x, f.p[1].x, 1e-9);
  EXPECT_NEAR(i.p[1].x, i.p[0].x, 1e-9);
}

TEST(TextExtractor, QuadsFollowTheFontWidthsAndTheMatrices) {
  // Helvetica: H 722, i 222; Type 3 glyphs are their d1 box through FontMatrix; forms add their
  // Matrix and the cm in force.
  CTextPage page("BT /F1 12 Tf 72 700 Td (Hi) Tj /F4 10 Tf 100 0 Td (a) Tj ET q 1 0 0 1 100 0 cm /X1 Do Q",
                 "/X1 20 0 R",
                 {"stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Matrix [1 0 0 1 0 -100] "
                  "/Resources << /Font << /F1 6 0 R >> >>|BT /F1 12 Tf 0 700 Td (D) Tj ET"});
  ISmartPtr<::TQ::Content::CTextRegion> region = page.Regions(0x800);
  ASSERT_EQ(AsText(region->GetTextValue()), u"HiaD");
  tq_quad h, i, a, d;
  region->GetCharQuad(0, h);
  region->GetCharQuad(1, i);
  region->GetCharQuad(2, a);
  region->GetCharQuad(3, d);
  EXPECT_NEAR(h.p[1].x - h.p[0].x, 8.664, 1e-6);
  EXPECT_NEAR(i.p[0].x, 80.664, 1e-6);
  EXPECT_NEAR(i.p[1].x - i.p[0].x, 2.664, 1e-6);
  // Corner 0 is the upper left: the rows are swapped.
  EXPECT_GT(h.p[0].y, h.p[2].y);
  EXPECT_NEAR(h.p[0].y - h.p[2].y, 12, 1e-6);
  EXPECT_NEAR(a.p[0].x, 172, 1e-6);
  EXPECT_NEAR(a.p[1].x - a.p[0].x, 6, 1e-6);
  EXPECT_NEAR(a.p[2].y, 698, 1e-6);
  EXPECT_NEAR(a.p[0].y, 707, 1e-6);
  EXPECT_NEAR(d.p[0].x, 100, 1e-6);
  EXPECT_NEAR(d.p[0].y - d.p[2].y, 12, 1e-6);
  EXPECT_LT(d.p[2].y, 600);
  EXPECT_GT(d.p[0].y, 600);
}

// Type 3 glyphs: the quad is the glyph's d1 box, else the font's box, else the advance; word
// gaps and lines follow the advances whatever the boxes say.
TEST(TextExtractor, Type3QuadsFollowTheGlyphBoxAndGapsTheAdvances) {
  struct Case {
    const char* name;
    const char* fontBox;
    const char* procedure;
    bool letterProcs;  // false: the letters have no CharProc
  };
  const Case cases[] = {
      {"font box without area, d1 box", "[0 0 0 0]", "500 0 0 0 450 700 d1 0 0 450 700 re f", true},
      {"font box wider than the advances", "[0 -200 2000 800]", "500 0 0 0 450 700 d1 0 0 450 700 re f", true},
      {"no box at all", "[0 0 0 0]", "500 0 d0 0 0 450 700 re f", true},
      {"d0 under a font box wider than the advances", "[-1000 -200 2000 900]", "500 0 d0 0 0 450 700 re f", true},
      {"no CharProcs under a font box wider than the advances", "[-1000 -200 2000 900]", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string widths = "250";
    for (int code = 33; code <= 119; ++code) widths += code >= 97 ? " 500" : " 0";
    const std::string font =
        std::string("<< /Type /Font /Subtype /Type3 /FontBBox ") + c.fontBox +
        " /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /space 23 0 R " +
        (c.letterProcs ? "/a 22 0 R /b 22 0 R /c 22 0 R /d 22 0 R /e 22 0 R /h 22 0 R /i 22 0 R /l 22 0 R "
                         "/n 22 0 R /o 22 0 R /r 22 0 R /s 22 0 R /w 22 0 R "
                       : "") +
        ">> /Encoding << /Differences [32 /space 97 /a /b /c /d /e 104 /h /i 108 /l 110 /n /o 114 "
        "/r /s 119 /w] >> /FirstChar 32 /LastChar 119 /Widths [" +
        widths + "] /Resources << >> >>";
    CTextPage page(
        "/X1 Do", "/X1 20 0 R",
        {"stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /T 21 0 R "
         ">> >>|BT /T 12 Tf 72 700 Td [(hello) -333 (world)] TJ 0 -20 Td [(second) -333 (line)] TJ ET",
         font, std::string("stream:|") + c.procedure, "stream:|250 0 d0"});
    EXPECT_EQ(page.Text(0x1003500), u"hello world\r\nsecond line\r\n\r\n");
    ISmartPtr<::TQ::Content::CTextRegion> region = page.Regions(0x800);
    ASSERT_GE(region->GetLength(), 20u);
    for (uint32_t k = 0; k < region->GetLength(); ++k) {
      tq_quad q;
      region->GetCharQuad(k, q);
      double area = 0;
      for (int i = 0; i < 4; ++i) {
        // Corners run 0, 1, 3, 2 around the quad.
        static const int kRound[4] = {0, 1, 3, 2};
        const tq_point& p = q.p[kRound[i]];
        const tq_point& n = q.p[kRound[(i + 1) % 4]];
        area += p.x * n.y - n.x * p.y;
      }
      EXPECT_GT(std::fabs(area), 0) << "character " << k;
    }
  }
}

TEST(TextExtractor, VerticalTextRunsDownTheColumn) {
  CTextPage page("BT /F3 20 Tf 100 700 Td <00410042> Tj ET");
  ISmartPtr<::TQ::Content::CTextRegion> region = page.Regions(0x800);
  ASSERT_EQ(AsText(region->GetTextValue()), u"AB");
  tq_quad a, b;
  region->GetCharQuad(0, a);
  region->GetCharQuad(1, b);
  const tq_point ca = ::TQ::PDF::Test::QuadCentre(a), cb = ::TQ::PDF::Test::QuadCentre(b);
  EXPECT_NEAR(ca.x, cb.x, 1e-6);
  EXPECT_NEAR(ca.y - cb.y, 20, 1e-6);
  // Centred on the pen: half the glyph's width either side.
  EXPECT_NEAR(ca.x, 100, 1e-6);
  EXPECT_EQ(page.Text(0x500), u"\r\nAB\r\n");
}

TEST(TextExtractor, RotatedPageKeepsPageSpaceQuadsAndOneLine) {
  const char* content = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET";
  CTextPage upright(content);
  CTextPage turned(content, {}, {}, "/Rotate 90");
  EXPECT_EQ(turned.Text(0x500), u"\r\nHello\r\n");
  ISmartPtr<::TQ::Content::CTextRegion> a = upright.Regions(0x800), b = turned.Regions(0x800);
  ASSERT_EQ(a->GetLength(), b->GetLength());
  for (uint32_t k = 0; k < a->GetLength(); ++k) {
    tq_quad qa, qb;
    a->GetCharQuad(k, qa);
    b->GetCharQuad(k, qb);
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(qa.p[c].x, qb.p[c].x, 1e-6);
      EXPECT_NEAR(qa.p[c].y, qb.p[c].y, 1e-6);
    }
  }
}

TEST(TextExtractor, InvisibleTextGoesOnlyWith0x10) {
  CTextPage page("BT /F1 12 Tf 72 700 Td (Seen) Tj 3 Tr 0 -20 Td (Hidden) Tj ET");
  EXPECT_EQ(page.Text(0x500), u"\r\nSeen\r\nHidden\r\n");
  EXPECT_EQ(page.Text(0x510), u"\r\nSeen\r\n");
}

TEST(TextExtractor, ExtraRestoreBeforeTextIsIgnored) {
  CTextPage page("Q Q q Q Q BT /F1 12 Tf 72 700 Td (Hello) Tj ET Q");
  EXPECT_EQ(page.Text(0), u"Hello");
  EXPECT_EQ(page.Text(0x500), u"\r\nHello\r\n");
  // The bottom level keeps its font after the extra Q.
  CTextPage inside("BT /F1 12 Tf 72 700 Td Q (Hello) Tj ET");
  EXPECT_EQ(inside.Text(0), u"Hello");
  EXPECT_EQ(inside.Text(0x500), u"\r\nHello\r\n");
}

TEST(TextExtractor, FormThatDrawsItselfIsWalkedOnce) {
  CTextPage page(
      "/X1 Do /X1 Do", "/X1 20 0 R",
      {"stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> "
       "/XObject << /X1 20 0 R >> >>|BT /F1 12 Tf 72 700 Td (Self) Tj ET /X1 Do"});
  // Drawn twice by the page, but never from inside itself; the mark is gone after each walk.
  EXPECT_EQ(page.Text(0), u"SelfSelf");
  EXPECT_EQ(page.Text(0x500), u"\r\nSelf\r\nSelf\r\n");
}

TEST(TextExtractor, DeepFormNestingStopsAtTheSharedLimit) {
  // 10,000 forms, each drawing the next; the first three show text.
  std::vector<std::string> forms;
  const uint32_t count = 10000;
  for (uint32_t k = 0; k < count; ++k) {
    const std::string next = k + 1 < count ? "/X " + std::to_string(21 + k) + " 0 R" : "";
    const std::string text = k < 3 ? "BT /F1 12 Tf 72 700 Td (L" + std::to_string(k) + ") Tj ET " : "";
    forms.push_back(
        "stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> "
        "/XObject << " +
        next + " >> >>|" + text + "/X Do");
  }
  CTextPage page("/X Do", "/X 20 0 R", forms);
  const TQ::Testing::TimeBound start;
  EXPECT_EQ(page.Text(0), u"L0L1L2");
  EXPECT_EQ(page.Text(0x500), u"\r\nL0\r\nL1\r\nL2\r\n");
  EXPECT_TRUE(start.Within(20)) << start.Describe();
}

// Forms that each draw the next ten times, eight deep (10^8 walks asked for), and a million q
// in a row: the walk ends promptly and small, with text from the forms it did walk.
TEST(TextExtractor, FormFanOutAndDeepSavesStayBounded) {
  std::vector<std::string> forms;
  const uint32_t levels = 8;
  for (uint32_t k = 0; k < levels; ++k) {
    const std::string next = k + 1 < levels ? "/X " + std::to_string(21 + k) + " 0 R" : "";
    std::string draws;
    for (int d = 0; d < 10 && k + 1 < levels; ++d) draws += " /X Do";
    forms.push_back(
        "stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> "
        "/XObject << " +
        next + " >> >>|BT /F1 12 Tf 72 700 Td (F) Tj ET" + draws);
  }
  CTextPage fan("/X Do", "/X 20 0 R", forms);
  std::string saves;
  saves.reserve(3u << 20);
  for (int k = 0; k < 1000000; ++k) saves += "q ";
  CTextPage deep(saves + "BT /F1 12 Tf 72 700 Td (Deep) Tj ET");
  for (uint32_t flags : {0x1003500u, 0u}) {
    SCOPED_TRACE(flags);
    std::u16string fanned, saved;
    int64_t peak = 0;
    const double seconds = Testing::CpuSeconds([&] {
      fanned = fan.Text(flags);
      peak = HeapPeak::Of([&] { saved = deep.Text(flags); });
    });
    EXPECT_NE(fanned.find(u"F"), std::u16string::npos);
    EXPECT_NE(saved.find(u"Deep"), std::u16string::npos);
    EXPECT_LT(seconds, 4 * Testing::kSanitizerSlowdown);
    if (HeapPeak::Available()) {
      EXPECT_LT(peak, int64_t{64} << 20);
    }
  }
}

TEST(TextExtractor, DegenerateGeometryKeepsTheTextWithPointQuads) {
  struct Case {
    const char* name;
    std::string content;
    std::u16string text;
    bool matrix;
  };
  const std::string big = "1000000000000000000000000000000";
  const Case cases[] = {
      {"collapsed cm", "0 0 0 0 0 0 cm BT /F1 12 Tf 72 700 Td (AB) Tj ET", u"AB", true},
      {"Tz 0", "BT /F1 12 Tf 0 Tz 72 700 Td (AB) Tj ET", u"AB", true},
      {"size 0", "BT /F1 0 Tf 72 700 Td (AB) Tj ET", u"AB", true},
      // Placed far beyond the page, the text is left out; the walk still ends cleanly.
      {"huge Tm", "BT /F1 12 Tf " + big + " 0 0 " + big + " " + big + " " + big + " Tm (AB) Tj ET", u"",
       false},
      {"Type 3 FontMatrix of zeros", "BT /F4 12 Tf 72 700 Td (ab) Tj ET", u"ab", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(
        c.content, {}, {}, {},
        c.name == std::string("Type 3 FontMatrix of zeros") ? "[0 0 0 0 0 0]" : "[0.001 0 0 0.001 0 0]");
    for (uint32_t flags : {0x1007F00u, 0x800u}) {
      SCOPED_TRACE(flags);
      ISmartPtr<::TQ::Content::CTextRegion> region = page.Regions(flags);
      EXPECT_NE(AsText(region->GetTextValue()).find(c.text), std::u16string::npos);
      ASSERT_EQ(region->GetRegion()->GetCount(), region->GetLength());
      for (uint32_t k = 0; k < region->GetLength(); ++k) {
        tq_quad q;
        region->GetCharQuad(k, q);
        EXPECT_TRUE(QuadIsFinite(q));
      }
      if (c.matrix) {
        // A point at the glyph origin.
        tq_quad q;
        region->GetCharQuad(0, q);
        EXPECT_EQ(q.GetBounds().width, 0);
        EXPECT_EQ(q.GetBounds().height, 0);
      }
    }
    EXPECT_NE(page.Text(0x500).find(c.text), std::u16string::npos);
  }
}

// What the page does not show is left out: text beyond the crop box, and text in optional
// content that is off, marked in the content or on a form.
TEST(TextExtractor, TextThePageDoesNotShowIsLeftOut) {
  const std::string off = "<< /Type /OCG /Name (Off) >>";
  const std::string on = "<< /Type /OCG /Name (On) >>";
  struct Case {
    const char* name;
    std::string content;
    std::string pageEntries;
  };
  const Case cases[] = {
      {"beyond the crop box", "BT /F1 12 Tf 72 700 Td (Shown) Tj 0 -400 Td (Hidden) Tj ET",
       "/CropBox [0 500 612 792]"},
      {"beyond the media box", "BT /F1 12 Tf 72 700 Td (Shown) Tj 700 0 Td (Hidden) Tj ET", ""},
      {"marked content that is off",
       "/OC /Off BDC BT /F1 12 Tf 72 600 Td (Hidden) Tj ET /Span BMC EMC EMC /OC /On BDC BT /F1 12 Tf 72 700 "
       "Td "
       "(Shown) Tj ET EMC",
       ""},
      {"a form that is off", "/X1 Do BT /F1 12 Tf 72 700 Td (Shown) Tj ET", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(
        c.content, "/X1 22 0 R",
        {off, on,
         "stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /OC 20 0 R /Resources << /Font << /F1 "
         "6 0 R >> >>|BT /F1 12 Tf 72 600 Td (Hidden) Tj ET"},
        c.pageEntries, "[0.001 0 0 0.001 0 0]",
        "/OCProperties << /OCGs [20 0 R 21 0 R] /D << /OFF [20 0 R] >> >>");
    for (uint32_t flags : {0x1003500u, 0x500u}) {
      SCOPED_TRACE(flags);
      const std::u16string text = page.Text(flags);
      EXPECT_NE(text.find(u"Shown"), std::u16string::npos);
      EXPECT_EQ(text.find(u"Hidden"), std::u16string::npos);
    }
    EXPECT_EQ(AsText(page.Regions(0x800)->GetTextValue()), u"Shown");
  }
}

TEST(TextExtractor, LongStringEndsPromptly) {
  // One string of a million glyphs, in letters that never repeat side by side and in one letter
  // throughout: every glyph gets a quad, is tested against the earlier ones and the whole line is
  // regrouped, within a bounded time and heap.
  struct Case {
    const char* name;
    uint32_t flags;
    bool mixed;
  };
  const Case cases[] = {
      {"one letter, everything on", 0x1007F00, false},
      {"mixed letters, everything on", 0x1007F00, true},
      {"mixed letters, regrouped lines", 0x1003500, true},
  };
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content = "BT /F1 12 Tf 72 700 Td (";
    for (size_t k = 0; k < (size_t{1} << 20); ++k) content += c.mixed ? alphabet[k % alphabet.size()] : 'a';
    content += ") Tj ET";
    // A page wide enough for the whole line: text beyond the page is left out.
    CTextPage page(content, {}, {}, "/MediaBox [0 0 100000000 792]");
    uint32_t length = 0, quads = 0;
    int64_t peak = 0;
    const double seconds = Testing::CpuSeconds([&] {
      peak = HeapPeak::Of([&] {
        ISmartPtr<::TQ::Content::CTextRegion> region = page.Regions(c.flags);
        length = region->GetLength();
        quads = region->GetRegion()->GetCount();
      });
    });
    // Generous: a release build takes about a second.
    EXPECT_LT(seconds, 10 * Testing::kSanitizerSlowdown);
    EXPECT_GE(length, 1u << 20);
    EXPECT_EQ(quads, length);
    EXPECT_LT(peak, int64_t{256} << 20);
  }
}

TEST(TextExtractor, RangeLimitsTheDeliveredGlyphs) {
  CTextPage page("BT /F1 12 Tf 72 700 Td (Hello) Tj (World) Tj ET");
  CTextGeometryExtractor extractor(0);
  EXPECT_EQ(ErrorOf([&] { extractor.SetRange(5, 2, true); }), ErrorInvalidParam);
  ISmartPtr<Graphics::IRegionEx> sink = CApp::Instance()->GetFactory()->CreateRegion();
  extractor.SetRange(0, 7, true);
  tq_matrix identity;
  extractor.BeginPage(sink.Get(), page.Page()->GetContentStream()->GetOperators(),
                      page.Page()->GetResources(false, false), identity);
  EXPECT_EQ(AsText(extractor.GetOutput()), u"HelloWo");
  EXPECT_EQ(sink->GetCount(), 7u);
}

}  // namespace
}  // namespace TQ::PDF::Content
