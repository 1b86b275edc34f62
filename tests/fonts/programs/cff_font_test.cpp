// The CFF reader over programs written byte by byte (tests/fonts/programs/cff_builder.h): matrices,
// CID-keyed Font DICTs, subroutine bias, charsets, encodings, widths and seac, each compared with
// FreeType where FreeType reads it; and hostile programs, which must end quickly and quietly.

#include "engine/fonts/programs/cff_font.h"
#include "engine/fonts/programs/cff_subset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "engine/fonts/programs/font_factory_readers.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/temp_folder.h"
#include "tests/fonts/programs/cff_builder.h"
#include "tests/fonts/programs/freetype_compare.h"
#include "tests/fonts/programs/outline_recorder.h"
#include "tests/common/cpu_time.h"

namespace TQ::OutlineTests {
namespace {

// Opens the whole stream as one program: offset 0, length 0 and no replacement name. Bytes that
// cannot be read still give an object, whose IsValid() is false, so tests can query it without a
// null check.
ISmartPtr<IFontFile> OpenCff(const std::string& bytes) {
  ISmartPtr<IStream> stream = MemoryStreamOf(bytes);
  return OpenCFFFont(stream.Get(), 0, 0, nullptr);
}

// Draws one glyph and returns its normalised contours. Glyphs are built in em units and the
// recorder multiplies by `scale`: 1000 turns 0.1 em back into 100 font units, 1 leaves em values.
// The begin and end counts must both be 1, also for an empty glyph or one composed of two others.
Outline GlyphOutline(IFontFile* font, uint32_t glyph, double scale = 1000) {
  COutlineRecorder recorder(scale);
  EXPECT_TRUE(font->BuildGlyph(glyph, &recorder, 0));
  EXPECT_EQ(recorder.begins, 1);
  EXPECT_EQ(recorder.ends, 1);
  return Normalised(recorder.outline);
}

// A charset of format 2: glyphs 1 … count − 1 take consecutive SIDs (or CIDs) from `first`.
std::string RangeCharset(int first, int count) {
  // Glyph 0 has no charset entry and the range's count leaves out its first glyph, hence minus 2.
  // For 300 glyphs from 1000 the range stores 298 and covers 1000 to 1298, the last for glyph 299.
  // `count` must be at least 2.
  const int left = count - 2;
  return std::string{char(2), char(first >> 8), char(first & 0xFF), char(left >> 8), char(left & 0xFF)};
}

TEST(CffFont, FontMatrixScalesOutlinesAndAdvances) {
  CffLayout layout;
  // The square's width operand 300 is a difference from nominalWidthX: 400 + 300 = 700 units,
  // which is 0.7 em under the default matrix of 0.001 and 1.4 em under 0.002.
  layout.charstrings = {Op(14), Square(100, 100, 200, 300)};
  layout.font.privateExtra = Int5(400) + Op(21);  // nominalWidthX
  const std::string plain = BuildCff(layout);
  // Operator 12 7 is FontMatrix, six operands with the two scales in first and fourth place.
  layout.topExtra = Real("0.002") + Int5(0) + Int5(0) + Real("0.002") + Int5(0) + Int5(0) + Op2(7);
  const std::string doubled = BuildCff(layout);

  ISmartPtr<IFontFile> a = OpenCff(plain);
  ISmartPtr<IFontFile> b = OpenCff(doubled);
  ASSERT_TRUE(a->IsValid() && b->IsValid());
  EXPECT_EQ(a->GetFormat(), FontFormatCFF);
  const Outline small = GlyphOutline(a.Get(), 1);
  // Half the recorder scale cancels the doubled matrix: x = 100 gives 0.2 em, and 0.2 × 500 is 100
  // again, so both outlines must agree exactly.
  const Outline large = GlyphOutline(b.Get(), 1, 500);
  EXPECT_EQ(OutlineDistance(small, large), 0);
  EXPECT_DOUBLE_EQ(small[0].startX, 100);
  EXPECT_DOUBLE_EQ(a->GetAdvanceWidth(1), 0.7);
  EXPECT_DOUBLE_EQ(b->GetAdvanceWidth(1), 1.4);
  EXPECT_EQ(CompareWithFreeType(a.Get(), plain, "plain"), 0);
  EXPECT_EQ(CompareWithFreeType(b.Get(), doubled, "FontMatrix 0.002"), 0);
}

// Programs written by fontTools' fontBuilder (tests/fonts/programs/make_cff_fixtures.py).
class FontBuilderFixtures : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the script writes its files a single time and the tests
  // share the folder. `made` stays false if the folder or the script fails, and SetUp then skips
  // the tests instead of failing them.
  static void SetUpTestSuite() {
    folder = new Testing::CTempFolder("tq-cff");
    const std::string command = std::string("/usr/bin/python3 ") + TQ_SOURCE_DIR +
                                "/tests/fonts/programs/make_cff_fixtures.py " + folder->Path() +
                                " >/dev/null 2>&1";
    made = folder->Ok() && std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() { delete folder; }
  void SetUp() override {
    if (!made) GTEST_SKIP() << "fontTools is not available";
  }
  static std::string Bytes(const char* name) { return ReadFileBytes(folder->File(name)); }
  static Testing::CTempFolder* folder;
  static bool made;
};
Testing::CTempFolder* FontBuilderFixtures::folder = nullptr;
bool FontBuilderFixtures::made = false;

TEST_F(FontBuilderFixtures, FontMatrix0002DoublesTheOutlines) {
  const std::string bytes = Bytes("matrix_0002.cff");
  ISmartPtr<IFontFile> font = OpenCff(bytes);
  ASSERT_TRUE(font->IsValid());
  // Glyph 1 is a square of 101 units at x = 10: 0.02 to 0.222 em.
  const Outline outline = GlyphOutline(font.Get(), 1, 1);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_NEAR(outline[0].startX, 0.02, 1e-12);
  // The first segment ends at the right edge: (10 + 101) × 0.002 = 0.222.
  EXPECT_NEAR(outline[0].segments[0].points[0], 0.222, 1e-12);
  EXPECT_NEAR(font->GetAdvanceWidth(1), 1.002, 1e-12);
  WString name;
  font->GetFamilyName(name);
  EXPECT_EQ(name, u"Fixture Family");
  font->GetPostScriptName(name);
  EXPECT_EQ(name, u"Fixture");
  EXPECT_EQ(CompareWithFreeType(font.Get(), bytes, "matrix_0002.cff"), 0);
}

// A subset of an accented character made by endchar's accent arguments keeps its base and
// accent glyphs, renumbered with the rest, and draws as the source does.
TEST_F(FontBuilderFixtures, ASubsetKeepsTheBaseAndAccentOfAnAccentedCharacter) {
  const std::string bytes = Bytes("seac.cff");
  ISmartPtr<IFontFile> source = OpenCff(bytes);
  ASSERT_TRUE(source && source->IsValid());
  // SubsetCFF changes this list: glyph 3 is built from glyphs 1 and 2, so they are added and the
  // list comes back as 0, 1, 2, 3.
  tq_vector<uint16_t> kept = {0, 3};
  const tq_vector<uint8_t> subset =
      SubsetCFF(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), kept);
  ASSERT_FALSE(subset.empty());
  EXPECT_EQ(kept, (tq_vector<uint16_t>{0, 1, 2, 3}));
  ISmartPtr<IFontFile> written = OpenCff(std::string(subset.begin(), subset.end()));
  ASSERT_TRUE(written && written->GetGlyphCount() == 4);
  const Outline accented = GlyphOutline(source.Get(), 3);
  // Sizes are contour counts: the accented glyph has those of its base and its accent together.
  EXPECT_EQ(accented.size(), GlyphOutline(source.Get(), 1).size() + GlyphOutline(source.Get(), 2).size());
  // With all four glyphs kept, old and new numbers coincide, so `g` can index both fonts.
  for (uint32_t g = 1; g < 4; ++g)
    EXPECT_EQ(OutlineDistance(GlyphOutline(written.Get(), g), GlyphOutline(source.Get(), g)), 0) << g;
}

TEST_F(FontBuilderFixtures, PredefinedCharsetNamesTheFirst229Of300Glyphs) {
  // FreeType refuses a predefined charset shorter than the font; the reader names what it can.
  ISmartPtr<IFontFile> font = OpenCff(Bytes("isoadobe_300.cff"));
  ASSERT_TRUE(font->IsValid());
  EXPECT_EQ(font->GetGlyphCount(), 300);
  tq_set<AString> names;
  ASSERT_TRUE(font->GetGlyphNames(names));
  // ISOAdobe covers SIDs 0 to 228, which is .notdef and 228 names; glyphs 229 to 299 remain
  // without one.
  EXPECT_EQ(names.size(), 229u);
  EXPECT_EQ(font->GlyphIdFromName(0, "zcaron", nullptr), 228);
  // Glyph 0 is the answer for a name that is not found.
  EXPECT_EQ(font->GlyphIdFromName(0, "extra000", nullptr), 0);
  // A glyph without a name can still be drawn by its number.
  EXPECT_EQ(GlyphOutline(font.Get(), 299).size(), 1u);
}

TEST(CffFont, TheFactoryOpensABareProgramAsCff) {
  CffLayout layout;
  layout.charstrings = {Op(14), Square(0, 0, 10)};
  // The stream begins with the CFF header itself, with no OpenType table directory around it.
  ISmartPtr<IStream> holder = MemoryStreamOf(BuildCff(layout));
  ISmartPtr<IFontFile> font = CreateFontFile(holder, 0, nullptr, 1);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->GetFormat(), FontFormatCFF);
  EXPECT_EQ(font->GetGlyphCount(), 2);
}

TEST(CffFont, WidthsComeFromTheWidthOperandOrTheDefault) {
  CffLayout layout;
  // Five ways to state a width: .notdef with endchar alone, a square without a width, one with
  // -50, endchar preceded by 25, and endchar alone again. Type 2 charstrings put the optional
  // width before the operands of the first stack-clearing operator, endchar included.
  layout.charstrings = {Op(14), Square(0, 0, 100), Square(0, 0, 100, -50), N(25) + Op(14), Op(14)};
  // Operator 20 is defaultWidthX (600), taken when a charstring has no width; operator 21 is
  // nominalWidthX (500), to which a stated width is added.
  layout.font.privateExtra = Int5(600) + Op(20) + Int5(500) + Op(21);
  ISmartPtr<IFontFile> font = OpenCff(BuildCff(layout));
  ASSERT_TRUE(font->IsValid());
  struct Case {
    uint32_t glyph;
    double advance;
  } cases[] = {{1, 0.6}, {2, 0.45}, {3, 0.525}, {4, 0.6}, {9, 0}};
  // Glyph 2 gives 500 - 50 = 450 and glyph 3 gives 500 + 25 = 525, divided by 1000. Glyph 9 lies
  // past the five glyphs and has advance 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.glyph);
    EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(c.glyph), c.advance);
  }
}

TEST(CffFont, CidKeyedGlyphsUseTheFontDictOfTheirFdSelectRange) {
  CffLayout layout;
  layout.cid = true;
  // FDSelect format 3: glyphs 0–99 use Font DICT 0, 100–299 Font DICT 1, sentinel 300.
  layout.fdSelect = std::string{3, 0, 2, 0, 0, 0, 0, 100, 1, 1, 44};
  CffFontDictLayout fd0, fd1;
  // Both Font DICTs have a subroutine 0 that draws the same shape from a different origin, (0, 0)
  // or (500, 500), so the start point tells whose subroutine ran.
  fd0.subrs = {N(0) + N(0) + Op(21) + N(100) + Op(6) + N(100) + Op(7) + Op(11)};
  fd1.subrs = {N(500) + N(500) + Op(21) + N(100) + Op(6) + N(100) + Op(7) + Op(11)};
  fd0.privateExtra = Int5(300) + Op(21);
  fd1.privateExtra = Int5(700) + Op(21);
  layout.fontDicts = {fd0, fd1};
  // All 300 charstrings are the same bytes. -107 plus the bias 107 calls local subroutine 0; the
  // 100 below it stays on the stack and becomes the width operand at the subroutine's rmoveto.
  // Glyph 50 thus gets 300 + 100 = 400 units and glyph 150 gets 700 + 100 = 800.
  for (int g = 0; g < 300; ++g) layout.charstrings.push_back(N(100) + N(-107) + Op(10) + Op(14));
  layout.charset = RangeCharset(1000, 300);  // glyph g has CID 999 + g
  const std::string bytes = BuildCff(layout);
  ISmartPtr<IFontFile> font = OpenCff(bytes);
  ASSERT_TRUE(font->IsValid());
  EXPECT_EQ(font->GetGlyphCount(), 300);

  EXPECT_DOUBLE_EQ(GlyphOutline(font.Get(), 50)[0].startX, 0);
  EXPECT_DOUBLE_EQ(GlyphOutline(font.Get(), 150)[0].startX, 500);
  // 299 is the last glyph below the sentinel 300 (1 × 256 + 44), so it still belongs to the second
  // range.
  EXPECT_DOUBLE_EQ(GlyphOutline(font.Get(), 299)[0].startX, 500);
  EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(50), 0.4);
  EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(150), 0.8);

  // For a CID-keyed program the code is a CID: 1149 - 999 = 150. CID 5 is not in the charset and
  // gives glyph 0.
  EXPECT_EQ(font->GlyphIdFromCode(1000, false), 1);
  EXPECT_EQ(font->GlyphIdFromCode(1149, false), 150);
  EXPECT_EQ(font->GlyphIdFromCode(5, false), 0);
  EXPECT_EQ(font->GlyphIdFromCode(9000, false), 9000);  // not below CIDCount (8720)
  // CID-keyed programs have no glyph names, so a name finds glyph 0, and the name set and the
  // built-in encoding are refused.
  EXPECT_EQ(font->GlyphIdFromName(65, "A", nullptr), 0);
  tq_set<AString> names;
  EXPECT_FALSE(font->GetGlyphNames(names));
  AString encoding[256];
  EXPECT_FALSE(font->GetBuiltinEncoding(encoding));
  // FreeType numbers the glyphs of a bare CID-keyed program by CID: compare with CID = glyph.
  layout.charset = RangeCharset(1, 300);
  const std::string identity = BuildCff(layout);
  ISmartPtr<IFontFile> same = OpenCff(identity);
  EXPECT_EQ(CompareWithFreeType(same.Get(), identity, "CID-keyed"), 0);
}

TEST(CffFont, FontDictMatrixFollowsTheTopDictMatrix) {
  CffLayout layout;
  layout.cid = true;
  // FDSelect format 0 is the format byte and then one Font DICT index per glyph, here 0 for both
  // glyphs.
  layout.fdSelect = std::string{0, 0, 0};
  // An identity matrix in the Top DICT replaces the default of 0.001, leaving the scaling to the
  // Font DICT. If the Font DICT's matrix were ignored, x = 100 would come out as 100 em instead of
  // 0.1.
  layout.topExtra = Int5(1) + Int5(0) + Int5(0) + Int5(1) + Int5(0) + Int5(0) + Op2(7);
  CffFontDictLayout fd;
  fd.topExtra = Real("0.001") + Int5(0) + Int5(0) + Real("0.001") + Int5(0) + Int5(0) + Op2(7);
  layout.fontDicts = {fd};
  layout.charstrings = {Op(14), Square(100, 0, 200)};
  layout.charset = RangeCharset(1, 2);
  ISmartPtr<IFontFile> font = OpenCff(BuildCff(layout));
  ASSERT_TRUE(font->IsValid());
  // The identity of the Top DICT after 0.001: 200 units are 0.2 em, not 200 em.
  const Outline outline = GlyphOutline(font.Get(), 1, 1);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_NEAR(outline[0].startX, 0.1, 1e-12);
  EXPECT_NEAR(outline[0].segments[0].points[0], 0.3, 1e-12);
}

TEST(CffFont, SubroutineIndexesAreBiased) {
  CffLayout layout;
  for (int i = 0; i < 10; ++i)
    layout.font.subrs.push_back(N(10 * i) + N(0) + Op(21) + N(50) + Op(6) + Op(11));
  for (int i = 0; i < 5; ++i)
    layout.globalSubrs.push_back(N(0) + N(20 * i) + Op(21) + N(50) + Op(7) + Op(11));
  // An INDEX of fewer than 1240 subroutines has bias 107, so -107 calls number 0, -98 number 9
  // and, with callgsubr (29), -105 number 2. The last glyph asks for -1 and then 117, one before
  // and one past the ten that exist; both calls are skipped and endchar still ends the glyph.
  layout.charstrings = {Op(14), N(-107) + Op(10) + Op(14), N(-98) + Op(10) + Op(14),
                        N(-105) + Op(29) + Op(14), N(-108) + Op(10) + N(10) + Op(10) + Op(14)};
  const std::string bytes = BuildCff(layout);
  ISmartPtr<IFontFile> font = OpenCff(bytes);
  ASSERT_TRUE(font->IsValid());
  EXPECT_DOUBLE_EQ(GlyphOutline(font.Get(), 1)[0].startX, 0);   // local subroutine 0
  EXPECT_DOUBLE_EQ(GlyphOutline(font.Get(), 2)[0].startX, 90);  // local subroutine 9
  EXPECT_DOUBLE_EQ(GlyphOutline(font.Get(), 3)[0].startY, 40);  // global subroutine 2
  EXPECT_TRUE(GlyphOutline(font.Get(), 4).empty());             // outside the INDEX: skipped
  EXPECT_EQ(CompareWithFreeType(font.Get(), bytes, "subroutines"), 0);
}

TEST(CffFont, PredefinedCharsetNamesOnlyItsOwnGlyphs) {
  CffLayout layout;
  // With no charset in the layout the Top DICT gets no charset entry, which means ISOAdobe, where
  // glyph number and SID are the same.
  for (int g = 0; g < 300; ++g) layout.charstrings.push_back(Op(14));
  ISmartPtr<IFontFile> font = OpenCff(BuildCff(layout));
  ASSERT_TRUE(font->IsValid());
  tq_set<AString> names;
  ASSERT_TRUE(font->GetGlyphNames(names));
  EXPECT_EQ(names.size(), 229u);
  EXPECT_EQ(font->GlyphIdFromName(0, "space", nullptr), 1);
  EXPECT_EQ(font->GlyphIdFromName(0, "zcaron", nullptr), 228);
  EXPECT_EQ(font->GlyphIdFromName(0, "nosuchglyph", nullptr), 0);
  // In a name-keyed program this lookup takes the code as the glyph number. Going through the
  // encoding would give "A", glyph 34.
  EXPECT_EQ(font->GlyphIdFromCode(65, false), 65);
}

TEST(CffFont, CustomCharsetAndEncodingWithSupplements) {
  CffLayout layout;
  // The first string of the font's own String INDEX is SID 391, so the charset bytes 1, 0x87 (256
  // + 135 = 391) mean "alpha" and 1, 0x88 mean "beta".
  layout.strings = {"alpha", "beta"};
  layout.charstrings = {Op(14), Op(14), Op(14), Op(14)};
  // Format 0: glyph 1 "A" (SID 34), 2 "alpha" (391), 3 "beta" (392).
  layout.charset = std::string{0, 0, 34, 1, char(0x87), 1, char(0x88)};
  // Format 0 with supplements: codes 65, 97, 98 for glyphs 1–3, and code 200 → "beta".
  layout.encoding = std::string{char(0x80), 3, 65, 97, 98, 1, char(200), 1, char(0x88)};
  ISmartPtr<IFontFile> font = OpenCff(BuildCff(layout));
  ASSERT_TRUE(font->IsValid());
  EXPECT_EQ(font->GlyphIdFromName(0, "alpha", nullptr), 2);
  EXPECT_EQ(font->GlyphIdFromName(0, "beta", nullptr), 3);
  AString names[256];
  // The high bit of the encoding's format byte announces supplements after the code list. A
  // supplement pairs a code with a SID, which lets "beta" answer to both 98 and 200; a code in
  // neither list reads .notdef.
  ASSERT_TRUE(font->GetBuiltinEncoding(names));
  EXPECT_EQ(names[65], "A");
  EXPECT_EQ(names[97], "alpha");
  EXPECT_EQ(names[98], "beta");
  EXPECT_EQ(names[200], "beta");
  EXPECT_EQ(names[66], ".notdef");
}

TEST(CffFont, PredefinedEncodingsNameTheirCodes) {
  CffLayout layout;
  // The program holds .notdef alone, so the names checked below come from the predefined encoding
  // tables and do not depend on which glyphs exist.
  layout.charstrings = {Op(14)};
  ISmartPtr<IFontFile> standard = OpenCff(BuildCff(layout));
  CffLayout expert = layout;
  // Values 0 and 1 of the Encoding entry (operator 16) are not offsets but select the Standard and
  // the Expert encoding.
  expert.topExtra = Int5(1) + Op(16);
  ISmartPtr<IFontFile> expertFont = OpenCff(BuildCff(expert));
  AString names[256];
  ASSERT_TRUE(standard->GetBuiltinEncoding(names));
  EXPECT_EQ(names[65], "A");
  EXPECT_EQ(names[0xE1], "AE");
  EXPECT_EQ(names[128], ".notdef");
  // The same array is filled again, so the old entries must be overwritten: code 65 turns from "A"
  // into "asuperior".
  ASSERT_TRUE(expertFont->GetBuiltinEncoding(names));
  EXPECT_EQ(names[33], "exclamsmall");
  EXPECT_EQ(names[0x56], "ff");
  EXPECT_EQ(names[255], "Ydieresissmall");
  EXPECT_EQ(names[65], "asuperior");
}

TEST(CffFont, SeacDrawsBaseAndAccentInOneGlyph) {
  CffLayout layout;
  // ISOAdobe order: glyph 69 is "e" (SID 70), glyph 124 "acute" (SID 125).
  for (int g = 0; g < 229; ++g) layout.charstrings.push_back(Op(14));
  // Without a charset entry the glyph number is the SID, so "e" goes to glyph 70 and "acute" to
  // glyph 125.
  layout.charstrings[70] = Square(0, 0, 100);    // "e"
  layout.charstrings[125] = Square(0, 500, 50);  // "acute"
  // endchar with four operands composes a glyph: accent offset (300, 200), then the base and
  // accent as StandardEncoding codes, 101 for "e" and 194 for "acute". The accent square starts at
  // (0, 500) and so lands at (300, 700).
  layout.charstrings[1] = N(300) + N(200) + N(101) + N(194) + Op(14);
  const std::string bytes = BuildCff(layout);
  ISmartPtr<IFontFile> font = OpenCff(bytes);
  ASSERT_TRUE(font->IsValid());
  const Outline accented = GlyphOutline(font.Get(), 1);
  ASSERT_EQ(accented.size(), 2u);
  EXPECT_DOUBLE_EQ(accented[0].startX, 0);
  EXPECT_DOUBLE_EQ(accented[1].startX, 300);
  EXPECT_DOUBLE_EQ(accented[1].startY, 700);
  EXPECT_EQ(CompareWithFreeType(font.Get(), bytes, "seac"), 0);
}

TEST(CffFont, SeacInsideABaseGlyphIsNotFollowed) {
  CffLayout layout;
  for (int g = 0; g < 229; ++g) layout.charstrings.push_back(Op(14));
  // "e" (glyph 70) is itself a seac of "e" and "e": drawing it must not recurse.
  layout.charstrings[70] = N(10) + N(10) + N(101) + N(101) + Op(14);
  ISmartPtr<IFontFile> font = OpenCff(BuildCff(layout));
  COutlineRecorder recorder;
  // The call still succeeds and reports a single glyph, although both parts of it point back to
  // glyph 70.
  EXPECT_TRUE(font->BuildGlyph(70, &recorder, 0));
  EXPECT_EQ(recorder.begins, 1);
}

TEST(CffFont, CharstringType1UsesHsbwWidths) {
  CffLayout layout;
  // Operator 12 6 is CharstringType; the value 1 makes the reader take the charstrings as Type 1
  // code, where 13 is hsbw and 9 is closepath.
  layout.topExtra = Int5(1) + Op2(6);
  layout.charstrings = {N(0) + N(250) + Op(13) + Op(14),
                        N(50) + N(600) + Op(13) + N(0) + N(100) + Op(21) + N(100) + Op(6) + Op(9) + Op(14)};
  ISmartPtr<IFontFile> font = OpenCff(BuildCff(layout));
  ASSERT_TRUE(font->IsValid());
  // hsbw gives the side bearing 50 and the full width 600; nothing is added from the Private DICT.
  // The side bearing also sets the starting x, so the path begins at 50 after a move of 0.
  EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(1), 0.6);
  COutlineRecorder recorder(1000);
  font->BuildGlyph(1, &recorder, 0);
  ASSERT_EQ(recorder.outline.size(), 1u);
  EXPECT_DOUBLE_EQ(recorder.outline[0].startX, 50);
  // closepath closes the contour and the endchar after it must not close it again.
  EXPECT_EQ(recorder.closes, 1);
}

TEST(CffFont, ProgramBytesAreWrittenAsRead) {
  CffLayout layout;
  layout.name = "Embedded";
  layout.charstrings = {Op(14), Square(0, 0, 10)};
  const std::string cff = BuildCff(layout);
  // The program lies inside a longer stream, at offset 4 with its exact length, so a writer that
  // ignored either would copy some of "head" or "tail".
  ISmartPtr<IStream> stream = MemoryStreamOf("head" + cff + "tail");
  ISmartPtr<IFontFile> font = OpenCFFFont(stream.Get(), 4, static_cast<uint32_t>(cff.size()), nullptr);
  ASSERT_TRUE(font->IsValid());
  WString name;
  font->GetPostScriptName(name);
  EXPECT_EQ(name, u"Embedded");
  for (int writer = 0; writer < 2; ++writer) {
    ISmartPtr<IStream> holder = MemoryStreamOf("");
    // The writers take the stream over and leave `holder` null. This second reference keeps the
    // stream alive so that its bytes can be read afterwards.
    ISmartPtr<IStream> target = holder;
    if (writer == 0)
      font->CopyFontProgram(holder);
    else
      font->WriteFontProgram(holder, nullptr, nullptr);
    EXPECT_FALSE(holder);
    uint64_t size = 0;
    const uint8_t* bytes = target->GetBuffer(size, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), cff);
  }
  // Conversion writes a TrueType file and takes the stream over.
  ISmartPtr<IStream> holder = MemoryStreamOf("");
  ISmartPtr<IStream> converted = holder;
  font->WriteTrueType(holder, nullptr, nullptr);
  EXPECT_FALSE(holder);
  uint64_t size = 0;
  const uint8_t* bytes = converted->GetBuffer(size, 0);
  ASSERT_GE(size, 4u);
  // The length is given because the TrueType version tag 0, 1, 0, 0 contains zero bytes, at which
  // a plain C string would end.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), std::string("\0\1\0\0", 4));

  // A name passed when opening takes the place of the program's own name, "Embedded".
  ISmartPtr<IFontFile> renamed = OpenCFFFont(stream.Get(), 4, static_cast<uint32_t>(cff.size()), u"Other");
  renamed->GetFamilyName(name);
  EXPECT_EQ(name, u"Other");
}

TEST(CffFont, ProgramsThatCannotBeReadAreInvalid) {
  CffLayout layout;
  layout.charstrings = {Op(14), Square(0, 0, 10)};
  std::string cff2 = BuildCff(layout);
  // The first header byte is the major version; 2 is not read by this reader.
  cff2[0] = 2;
  const std::string good = BuildCff(layout);
  CffLayout empty;
  // Puts six Private DICT bytes after the CharStrings INDEX, which has no glyphs. In the plain
  // empty layout that INDEX is the end of the program, so the two cases meet different data behind
  // it.
  empty.font.privateExtra = Int5(500) + Op(20);
  // The cut at 30 bytes falls in the Top DICT INDEX: the header takes 4 bytes and the Name INDEX
  // of "TestCFF" 18, so that INDEX starts at byte 22.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 4)},
      {"CFF2", cff2},
      {"cut in the Top DICT", good.substr(0, 30)},
      {"no CharStrings", BuildCff(CffLayout{})},
      {"an empty CharStrings INDEX before more data", BuildCff(empty)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ISmartPtr<IFontFile> font = OpenCff(c.bytes);
    EXPECT_FALSE(font->IsValid());
    COutlineRecorder recorder;
    // Drawing from an unreadable program has to fail before the recorder is told that a glyph
    // begins.
    EXPECT_FALSE(font->BuildGlyph(1, &recorder, 0));
    EXPECT_EQ(recorder.begins, 0);
  }
}

// Hostile programs: each opens and draws every glyph within a second and 100 MB, quietly.
TEST(CffFont, UnknownDictOperatorsAreSkippedAndEmptyCharstringsTakeTheDefaultWidth) {
  // A reserved byte (22) before the width entries of the Private DICT: the entries after it
  // still count.
  CffLayout layout;
  // The operand 5 has to be dropped together with the reserved operator. Left on the stack, it
  // would stand before the 300 that belongs to defaultWidthX.
  layout.font.privateExtra = N(5) + Op(22) + N(300) + Op(20) + N(100) + Op(21);
  // The middle charstring has no bytes at all, not even endchar; the last one states the width 50
  // before its rmoveto, so its advance is 100 + 50 = 150 units.
  layout.charstrings = {Op(14), "", N(50) + N(0) + N(0) + Op(21) + Op(14)};
  ISmartPtr<IFontFile> font = OpenCff(BuildCff(layout));
  ASSERT_TRUE(font && font->IsValid());
  EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(0), 0.3);   // endchar without a width: defaultWidthX
  EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(1), 0.3);   // an empty charstring too
  EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(2), 0.15);  // nominalWidthX + 50
}

TEST(CffFont, CIDsTheCharsetNamesAboveCIDCountStillMap) {
  CffLayout layout;
  layout.cid = true;
  // CIDCount is 10 while the charset gives glyph 2 the CID 0xEA60, 60000; the charset entry has to
  // win.
  layout.cidCount = 10;
  layout.fdSelect = std::string{0, 0, 0, 0};
  layout.fontDicts = {CffFontDictLayout{}};
  layout.charstrings = {Op(14), Square(0, 0, 10), Square(0, 0, 20)};
  layout.charset = std::string{0, 0, 5, char(0xEA), char(0x60)};  // format 0: CIDs 5 and 60000
  ISmartPtr<IFontFile> font = OpenCff(BuildCff(layout));
  ASSERT_TRUE(font && font->IsValid());
  EXPECT_EQ(font->GlyphIdFromCode(5, false), 1);
  EXPECT_EQ(font->GlyphIdFromCode(60000, false), 2);
  // 59999 is not in the charset and gives glyph 0. It is above CIDCount but below the highest CID
  // in use, unlike 9000 in the CID-keyed test above, which is beyond all its charset's CIDs and
  // comes back unchanged.
  EXPECT_EQ(font->GlyphIdFromCode(59999, false), 0);
}

TEST(CffFont, HostileProgramsEndQuicklyAndQuietly) {
  std::vector<std::pair<const char*, std::string>> cases;
  {
    // A Private DICT that names itself.
    CffLayout layout;
    layout.charstrings = {Op(14), Square(0, 0, 10)};
    CffLayout self = layout;
    // Eleven bytes is the size of this entry itself: two five-byte integers and the operator. The
    // offset is still unknown here and is written as 0.
    self.font.privateExtra = Int5(11) + Int5(0) + Op(18);
    std::string selfBytes = BuildCff(self);
    // The Private DICT is the first thing at its offset: point its own Private entry there.
    const std::string marker = Int5(11) + Int5(0) + Op(18);
    const size_t privateStart = selfBytes.rfind(marker);
    // The replacement has the same length because DICT integers take five bytes whatever their
    // value, so the offsets already written stay right.
    selfBytes.replace(privateStart, marker.size(),
                      Int5(11) + Int5(static_cast<int64_t>(privateStart)) + Op(18));
    cases.push_back({"Private DICT naming itself", selfBytes});
  }
  {
    // Each subroutine calls the next 100 times, exactly as deep as calls may go (ten levels, the
    // last one a leaf): the depth limit never stops it, only the operator budget does.
    CffLayout layout;
    // Global subroutine `level` calls `level` + 1 a hundred times, less the bias of 107. Run in
    // full, the leaf at level 9 would be reached 100 to the 9th power, or 10 to the 18th, times.
    for (int level = 0; level < 10; ++level) {
      std::string subr;
      if (level < 9) {
        for (int k = 0; k < 100; ++k) subr += N(level + 1 - 107) + Op(29);
      }
      layout.globalSubrs.push_back(subr + N(1) + N(1) + Op(5) + Op(11));
    }
    layout.charstrings = {Op(14), N(0) + N(0) + Op(21) + N(-107) + Op(29) + Op(14)};
    cases.push_back({"subroutine tree", BuildCff(layout)});
  }
  {
    CffLayout layout;
    std::string many;
    // One byte per operand, each the number 1. Type 2 allows 48 operands on the stack, so the
    // reader meets far more than it has to hold before rlineto arrives.
    for (int i = 0; i < 100000; ++i) many += char(139 + 1);
    layout.charstrings = {Op(14), many + Op(5) + Op(14)};
    cases.push_back({"100,000 operands", BuildCff(layout)});
  }
  {
    CffLayout layout;
    layout.cid = true;
    layout.cidCount = 1;
    layout.topExtra = Real("1E30") + Op2(34);
    layout.fdSelect = std::string{0, 0, 0};
    layout.fontDicts = {CffFontDictLayout{}};
    layout.charstrings = {Op(14), Op(14)};
    layout.charset = RangeCharset(60000, 2);
    cases.push_back({"CIDCount 1e30", BuildCff(layout)});
  }
  {
    // callsubr of an index near 1e30 (repeated squaring), and of what squaring past the double
    // range and subtracting leaves (an overflow gives 0, never infinity or NaN).
    CffLayout layout;
    layout.font.subrs = {N(5) + N(5) + Op(5) + Op(11)};
    std::string big = N(30000);
    // 12 27 is dup and 12 24 is mul, so each round squares the top of the stack. Six rounds raise
    // 30000 to its 64th power, which a double can still hold; the nine rounds below go past its
    // range.
    for (int i = 0; i < 6; ++i) big += Op2(27) + Op2(24);
    std::string nan = N(30000);
    for (int i = 0; i < 9; ++i) nan += Op2(27) + Op2(24);
    // dup and sub subtract the value from itself. That is 0 for a finite number but would be NaN
    // for infinity, and the result then serves as a subroutine number.
    nan += Op2(27) + Op2(11);
    layout.charstrings = {Op(14), N(0) + N(0) + Op(21) + big + Op(10) + Op(14),
                          N(0) + N(0) + Op(21) + nan + Op(10) + Op(14)};
    cases.push_back({"callsubr of 1e30 and NaN", BuildCff(layout)});
  }
  {
    CffLayout layout;
    layout.cid = true;
    // The header announces 65535 ranges but the bytes of one follow, so reading must stop at the
    // end of the data instead of trusting the count.
    layout.fdSelect = std::string{3, char(0xFF), char(0xFF), 0, 0, 7};  // ranges past the end
    layout.fontDicts = {CffFontDictLayout{}};
    layout.charstrings = {Op(14), Square(0, 0, 10)};
    layout.charset = std::string{0, 0, 1};
    cases.push_back({"FDSelect ranges past the end", BuildCff(layout)});
  }
  for (const auto& entry : cases) {
    const char* what = entry.first;
    const std::string& bytes = entry.second;
    SCOPED_TRACE(what);
    const TQ::Testing::TimeBound start;
    // The font is opened, drawn and released inside the measured function, so parsing counts
    // towards the time and the peak as well as drawing.
    const int64_t peak = Testing::HeapPeak::Of([&] {
      ISmartPtr<IFontFile> font = OpenCff(bytes);
      for (uint32_t g = 0; g < font->GetGlyphCount(); ++g) {
        COutlineRecorder recorder;
        font->BuildGlyph(g, &recorder, 0);
        font->GetAdvanceWidth(g);
      }
      font->GlyphIdFromCode(7, false);
    });
    EXPECT_TRUE(start.Within(1)) << start.Describe();
    // The bound is 100 × 2^20 = 104,857,600 bytes.
    EXPECT_LT(peak, int64_t(100) << 20);
  }
}

// The 'CFF ' table of an OpenType file.
std::string CffTableOf(const std::string& file) {
  // Big-endian, as OpenType stores its numbers. The casts to uint8_t keep bytes from 0x80 up from
  // being extended as negative chars.
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(file[at])) << 24 | uint32_t(uint8_t(file[at + 1])) << 16 |
           uint32_t(uint8_t(file[at + 2])) << 8 | uint8_t(file[at + 3]);
  };
  const uint32_t tables = uint8_t(file[4]) << 8 | uint8_t(file[5]);
  for (uint32_t i = 0; i < tables; ++i) {
    // Table records start at byte 12 and take 16 bytes: tag, checksum, offset at +8 and length at
    // +12. A file without the table gives an empty string, which the caller checks for.
    if (file.compare(12 + 16 * i, 4, "CFF ") == 0) return file.substr(u32(12 + 16 * i + 8), u32(12 + 16 * i + 12));
  }
  return {};
}

// A subset draws each kept glyph as the program it was made from draws it, with subroutine calls
// written out, for the program as it is and for damaged copies of it: those give such a subset
// or none, never other outlines.
TEST(CffSubset, KeptGlyphsDrawAsInTheProgramTheyComeFromEvenWhenItIsDamaged) {
  const std::string program = CffTableOf(ReadFileBytes("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"));
  ASSERT_FALSE(program.empty());
  // The same list goes into each SubsetCFF call, which may add the parts of accented glyphs to it.
  // The comparisons below therefore use its state after the call.
  tq_vector<uint16_t> kept = {0, 36, 37, 68, 200};
  // Unlike GlyphOutline, this expects nothing of BuildGlyph: a damaged glyph may fail, and what
  // counts is that source and subset give the same result and the same outline.
  auto outline = [](IFontFile* font, uint32_t glyph) {
    COutlineRecorder recorder(1000);
    const bool built = font->BuildGlyph(glyph, &recorder, 0);
    return std::make_pair(built, Normalised(recorder.outline));
  };
  std::vector<std::string> programs = {program};
  // Prefixes of the program, from 64 bytes up in steps of a fortieth of its size, so that cuts
  // fall in many different structures.
  for (size_t cut = 64; cut < program.size(); cut += program.size() / 40) programs.push_back(program.substr(0, cut));
  // A fixed seed gives the same damage on every run, so the index traced for a failure leads back
  // to the same bytes.
  std::mt19937 random(77);
  for (int round = 0; round < 60; ++round) {
    std::string bytes = program;
    for (int k = 0; k < 6; ++k) bytes[random() % bytes.size()] = char(random());
    programs.push_back(bytes);
  }
  int subsets = 0;
  for (size_t p = 0; p < programs.size(); ++p) {
    SCOPED_TRACE(p);
    const std::string& bytes = programs[p];
    const tq_vector<uint8_t> subset =
        SubsetCFF(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), kept);
    // Index 0 is the undamaged program. It must give a subset, and its names can be checked in
    // full; the damaged copies after it have to pass the drawing comparison alone.
    if (p == 0) {
      ASSERT_FALSE(subset.empty());
      EXPECT_LT(subset.size(), program.size() / 5);
      // The subset's strings name its glyphs and font as the source's do.
      ISmartPtr<IFontFile> source = OpenCff(bytes);
      ISmartPtr<IFontFile> written = OpenCff(std::string(subset.begin(), subset.end()));
      WString family, writtenFamily;
      source->GetFamilyName(family);
      written->GetFamilyName(writtenFamily);
      EXPECT_FALSE(family.empty());
      EXPECT_EQ(writtenFamily, family);
      tq_set<AString> names, writtenNames;
      source->GetGlyphNames(names);
      written->GetGlyphNames(writtenNames);
      EXPECT_EQ(writtenNames.size(), kept.size());
      for (const AString& name : names) {
        // A glyph's number in the subset is its position in `kept`: source glyph 68 stands fourth
        // and becomes glyph 3. Names of glyphs that were not kept are passed over.
        const auto at =
            std::find(kept.begin(), kept.end(), source->GlyphIdFromName(0, name.c_str(), nullptr));
        if (at != kept.end())
          EXPECT_EQ(written->GlyphIdFromName(0, name.c_str(), nullptr), at - kept.begin()) << name;
      }
    }
    // No subset is a valid answer for a damaged program.
    if (subset.empty()) continue;
    ++subsets;
    ISmartPtr<IFontFile> source = OpenCff(bytes);
    ISmartPtr<IFontFile> written = OpenCff(std::string(subset.begin(), subset.end()));
    ASSERT_TRUE(source && written);
    ASSERT_EQ(written->GetGlyphCount(), kept.size());
    for (uint32_t k = 0; k < kept.size(); ++k) {
      const auto ours = outline(written.Get(), k);
      const auto theirs = outline(source.Get(), kept[k]);
      // Success must match too: a glyph the source cannot draw may not start to draw in the
      // subset.
      EXPECT_EQ(ours.first, theirs.first) << "glyph " << kept[k];
      EXPECT_EQ(OutlineDistance(ours.second, theirs.second), 0) << "glyph " << kept[k];
      EXPECT_EQ(written->GetAdvanceWidth(k), source->GetAdvanceWidth(kept[k])) << "glyph " << kept[k];
    }
  }
  // More than one, so at least one damaged copy also gave a subset and the comparison above ran on
  // more than the intact program.
  EXPECT_GT(subsets, 1);
}

}  // namespace
}  // namespace TQ::OutlineTests
