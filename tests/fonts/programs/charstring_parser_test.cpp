// The Type 2 interpreter on single charstrings: stem counting for hintmask, the width operand,
// the flex family, arithmetic and the limits that end a glyph; with FreeType as the peer for the
// drawing operators.

#include "engine/fonts/programs/charstring_parser.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/fonts/programs/font_factory_readers.h"
#include "tests/fonts/programs/cff_builder.h"
#include "tests/fonts/programs/freetype_compare.h"
#include "tests/fonts/programs/outline_recorder.h"

namespace TQ::OutlineTests {
namespace {

const double Identity[6] = {1, 0, 0, 1, 0, 0};

Outline RunType2(const std::string& charstring, COutlineRecorder* out = nullptr) {
  COutlineRecorder recorder;
  CType2CharstringParser parser(&recorder, Identity, nullptr, nullptr);
  parser.Run(reinterpret_cast<const uint8_t*>(charstring.data()), static_cast<uint32_t>(charstring.size()));
  if (out) *out = recorder;
  return recorder.outline;
}

double Type2Width(const std::string& charstring, double defaultWidth, double nominalWidth) {
  CType2CharstringParser parser(nullptr, Identity, nullptr, nullptr);
  parser.SetWidthDefaults(defaultWidth, nominalWidth);
  parser.Run(reinterpret_cast<const uint8_t*>(charstring.data()), static_cast<uint32_t>(charstring.size()));
  return parser.GetWidth();
}

// The drawing operators of Type 2, one glyph each, as FreeType draws them.
TEST(Type2Charstrings, DrawingOperatorsMatchFreeType) {
  const std::string move = N(100) + N(100) + Op(21);
  const std::vector<std::string> glyphs = {
      Op(14),
      // hintmask after 3 hstem pairs and 6 implicit vstem operands: 6 stems, one mask byte.
      N(640) + N(0) + N(20) + N(100) + N(20) + N(200) + N(20) + Op(1) + N(10) + N(20) + N(100) + N(20) +
          N(200) + N(20) + Op(19) + char(0xFF) + move + N(50) + Op(6) + N(50) + Op(7) + Op(14),
      // Nine stems: cntrmask and hintmask are followed by two mask bytes.
      N(0) + N(20) + N(40) + N(20) + N(80) + N(20) + N(120) + N(20) + N(160) + N(20) + Op(18) + N(0) + N(20) +
          N(40) + N(20) + N(80) + N(20) + N(120) + N(20) + Op(23) + Op(20) + char(0xFF) + char(0xC0) + move +
          Op(19) + char(0x0F) + char(0x80) + N(30) + N(40) + Op(5) + Op(14),
      move + N(10) + N(20) + N(30) + N(40) + Op(5) + N(10) + N(20) + N(30) + Op(6) + N(15) + N(25) + Op(7) +
          Op(14),
      move + N(10) + N(20) + N(30) + N(40) + N(50) + N(60) + Op(8) + N(10) + N(20) + N(30) + N(40) + N(5) +
          Op(30) + N(10) + N(20) + N(30) + N(40) + N(10) + N(20) + N(30) + N(40) + Op(31) + Op(14),
      move + N(5) + N(10) + N(20) + N(30) + N(40) + N(10) + N(20) + N(30) + N(40) + Op(26) + N(7) + N(10) +
          N(20) + N(30) + N(40) + Op(27) + Op(14),
      move + N(10) + N(20) + N(30) + N(40) + N(50) + N(60) + N(70) + N(80) + Op(24) + N(10) + N(20) + N(30) +
          N(40) + N(50) + N(60) + N(70) + N(80) + N(5) + N(6) + Op(25) + Op(14),
      // hflex comes back to the height it started at.
      move + N(50) + N(50) + N(20) + N(50) + N(50) + N(50) + N(50) + Op2(34) + N(0) + N(-50) + Op(5) + Op(14),
      move + N(50) + N(10) + N(50) + N(20) + N(50) + N(0) + N(50) + N(0) + N(50) + N(-20) + N(50) + N(-10) +
          N(50) + Op2(35) + Op(14),
      move + N(50) + N(10) + N(50) + N(20) + N(50) + N(50) + N(50) + N(-5) + N(50) + Op2(36) + Op(14),
      move + N(50) + N(10) + N(50) + N(20) + N(50) + N(0) + N(50) + N(0) + N(50) + N(-20) + N(40) + Op2(37) +
          N(10) + N(10) + N(10) + N(10) + N(10) + N(50) + N(10) + N(50) + N(10) + N(50) + N(-45) + Op2(37) +
          Op(14),
      // Arithmetic: (3 + 4) × 5 − 6 = 29, 100 / 4 = 25, ifelse, exch, neg, abs.
      N(3) + N(4) + Op2(10) + N(5) + Op2(24) + N(6) + Op2(11) + N(100) + N(4) + Op2(12) + Op(21) + N(7) +
          N(8) + N(1) + N(2) + Op2(22) + N(9) + Op2(28) + Op2(14) + Op2(9) + Op(5) + Op(14),
  };
  CffLayout layout;
  layout.charstrings = glyphs;
  const std::string bytes = BuildCff(layout);
  ISmartPtr<IStream> stream = MemoryStreamOf(bytes);
  ISmartPtr<IFontFile> font = OpenCFFFont(stream.Get(), 0, 0, nullptr);
  ASSERT_TRUE(font->IsValid());
  int compared = 0;
  EXPECT_EQ(CompareWithFreeType(font.Get(), bytes, "Type 2 operators", &compared), 0);
  EXPECT_EQ(compared, static_cast<int>(glyphs.size()));

  // The hintmask glyph: its width operand is taken, and the mask byte is skipped.
  COutlineRecorder recorder;
  const Outline hinted = RunType2(glyphs[1], &recorder);
  ASSERT_EQ(hinted.size(), 1u);
  EXPECT_EQ(hinted[0].startX, 100);
  EXPECT_EQ(hinted[0].segments.size(), 2u);
  EXPECT_EQ(Type2Width(glyphs[1], 0, 0), 640);
  // hflex: the second curve ends at the starting height.
  const Outline hflex = RunType2(glyphs[7]);
  EXPECT_EQ(hflex[0].segments[1].points[5], 100);
  const Outline arithmetic = RunType2(glyphs[11]);
  EXPECT_EQ(arithmetic[0].startX, 29);
  EXPECT_EQ(arithmetic[0].startY, 25);
  EXPECT_EQ(arithmetic[0].segments[0].points, (std::vector<double>{38, 32}));
}

TEST(Type2Charstrings, WidthIsTheExtraOperandOfTheFirstStackClearingOperator) {
  struct Case {
    const char* what;
    std::string charstring;
    double width;
  } cases[] = {
      {"none", N(10) + N(10) + Op(21) + Op(14), 500},
      {"before rmoveto", N(-20) + N(10) + N(10) + Op(21) + Op(14), 580},
      {"before hmoveto", N(30) + N(10) + Op(22) + Op(14), 630},
      {"before hstem", N(40) + N(0) + N(10) + Op(1) + Op(14), 640},
      {"before hintmask", N(50) + N(0) + N(10) + Op(19) + char(0x80) + Op(14), 650},
      {"endchar alone", N(60) + Op(14), 660},
      {"after the first clearing operator", N(0) + N(0) + Op(21) + N(70) + Op(14), 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Type2Width(c.charstring, 500, 600), c.width);
  }
}

TEST(Type2Charstrings, FileValuesBecomeIntegersBySaturation) {
  struct Case {
    double value;
    int32_t integer;
  } cases[] = {{2.9, 2},
               {-2.9, -2},
               {1e30, INT32_MAX},
               {-1e30, INT32_MIN},
               {NAN, INT32_MIN},
               {INFINITY, INT32_MAX},
               {2147483647.5, INT32_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(SaturateToInt32(c.value), c.integer);
  }
  // Squaring past the double range gives 0, not infinity.
  std::string charstring = N(0) + N(0) + Op(21) + N(30000);
  for (int i = 0; i < 9; ++i) charstring += Op2(27) + Op2(24);
  const Outline outline = RunType2(charstring + N(5) + Op(5) + Op(14));
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_EQ(outline[0].segments[0].points, (std::vector<double>{0, 5}));
}

TEST(Type2Charstrings, RandomIsNeverZero) {
  // random, then 0 eq: a draw of 0 would add a line.
  std::string charstring = N(0) + N(0) + Op(21);
  for (int i = 0; i < 2000; ++i) charstring += Op2(23) + N(0) + Op2(15) + N(0) + Op(5);
  COutlineRecorder recorder;
  const Outline outline = RunType2(charstring + Op(14), &recorder);
  ASSERT_EQ(outline.size(), 1u);
  for (const Segment& s : outline[0].segments) EXPECT_EQ(s.points[0], 0);
  // The values themselves lie in (0, 1].
  for (int i = 0; i < 2000; ++i) {
    const Outline drawn = RunType2(N(0) + N(0) + Op(21) + Op2(23) + N(0) + Op(5) + Op(14));
    const double v = drawn[0].segments[0].points[0];
    ASSERT_GT(v, 0);
    ASSERT_LE(v, 1);
  }
}

TEST(Type2Charstrings, LimitsEndTheGlyphAsAnUnknownOperatorDoes) {
  struct Subrs final : IPSSubrs {
    std::string body;
    bool GetSubr(int32_t, bool, const uint8_t*& data, uint32_t& length) override {
      data = reinterpret_cast<const uint8_t*>(body.data());
      length = static_cast<uint32_t>(body.size());
      return true;
    }
  } subrs;
  // Every subroutine draws a line and calls itself: ten levels draw ten lines, then the glyph ends.
  subrs.body = N(1) + N(0) + Op(5) + N(0) + Op(10);
  COutlineRecorder recorder;
  CType2CharstringParser parser(&recorder, Identity, nullptr, &subrs);
  const std::string charstring = N(0) + N(0) + Op(21) + N(0) + Op(10) + N(0) + N(5) + Op(5) + Op(14);
  parser.Run(reinterpret_cast<const uint8_t*>(charstring.data()), static_cast<uint32_t>(charstring.size()));
  ASSERT_EQ(recorder.outline.size(), 1u);
  EXPECT_EQ(recorder.outline[0].segments.size(), 10u);

  // The 49th operand ends the glyph before the line.
  std::string operands;
  for (int i = 0; i < 49; ++i) operands += N(1);
  EXPECT_EQ(RunType2(N(0) + N(0) + Op(21) + operands + Op(5) + Op(14))[0].segments.size(), 0u);
  std::string fits;
  for (int i = 0; i < 48; ++i) fits += N(1);
  EXPECT_EQ(RunType2(N(0) + N(0) + Op(21) + fits + Op(5) + Op(14))[0].segments.size(), 24u);

  // Operands cut by the end, and an unknown operator, end the glyph quietly.
  EXPECT_EQ(
      RunType2(N(0) + N(0) + Op(21) + N(5) + N(5) + Op(5) + std::string(1, char(28)))[0].segments.size(), 1u);
  EXPECT_EQ(RunType2(N(0) + N(0) + Op(21) + Op(2) + N(5) + N(5) + Op(5))[0].segments.size(), 0u);
}

}  // namespace
}  // namespace TQ::OutlineTests
