// The Type 1 reader over programs assembled at test time by t1asm (binary, hexadecimal, .pfb and
// unencrypted charstrings), against FreeType where it reads them and against hand-computed values
// elsewhere; the URW fonts against t1disasm and FreeType's encodings; hostile programs.

#include "engine/fonts/programs/type1_font.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "engine/fonts/programs/font_factory_readers.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/temp_folder.h"
#include "tests/fonts/programs/freetype_compare.h"
#include "tests/fonts/programs/outline_recorder.h"
#include "tests/common/cpu_time.h"

namespace TQ::OutlineTests {
namespace {

// The parts of the font source that a test varies; a default value gives the font with eleven
// glyphs. extraGlyphCount has to equal the number of entries in extraGlyphs, because the count
// declared for the CharStrings dictionary is 11 plus that number.
struct Type1Options {
  std::string lenIV;  // a /lenIV line, or empty
  std::string encoding = "/Encoding StandardEncoding def";
  std::string extraGlyphs;  // more CharStrings entries
  int extraGlyphCount = 0;
};

// The disassembled text of a small Type 1 font: flex, hint replacement, seac, arithmetic and
// four-master blends (one of them of the width); .notdef is the third charstring.
std::string Type1Source(const Type1Options& options) {
  // The charstrings are in the notation that t1asm reads, one operator per line with its operands
  // before it. hsbw gives side bearing and advance, so A with "0 600 hsbw" advances 600 units, or
  // 0.6 em under the 0.001 matrix. Subrs 0 to 2 end, start and feed a flex, 3 only returns, and 4
  // holds the hint that hintrepl switches to.
  std::ostringstream s;
  // In flex, the seven rmoveto after "1 callsubr" are data and not moves: the first gives the
  // reference point (150, 0), the other six the control and end points of two curves. In blend,
  // "100 10 20 30 4 14 callothersubr" leaves one number, 100 plus three deltas, each scaled by a
  // master's weight; fitted does the same with its advance.
  s << "%!PS-AdobeFont-1.0: TestFont 001.000\n"
       "11 dict begin\n"
       "/FontInfo 2 dict dup begin\n/FamilyName (Test Family) readonly def\nend readonly def\n"
       "/FontName /TestFont def\n/PaintType 0 def\n/FontType 1 def\n"
       "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
    << options.encoding
    << "\n/FontBBox {-100 -200 900 800} readonly def\n"
       "currentdict end\ncurrentfile eexec\n"
       "dup /Private 8 dict dup begin\n"
       "/RD{string currentfile exch readstring pop}executeonly def\n"
       "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n"
       "/MinFeature{16 16}def\n/password 5839 def\n"
    << options.lenIV
    << "\n/Subrs 5 array\n"
       "dup 0 {\n\t3 0 callothersubr\n\tpop\n\tpop\n\tsetcurrentpoint\n\treturn\n\t} NP\n"
       "dup 1 {\n\t0 1 callothersubr\n\treturn\n\t} NP\n"
       "dup 2 {\n\t0 2 callothersubr\n\treturn\n\t} NP\n"
       "dup 3 {\n\treturn\n\t} NP\n"
       "dup 4 {\n\t0 20 hstem\n\treturn\n\t} NP\n"
       "ND\n"
    << "2 index /CharStrings " << 11 + options.extraGlyphCount << " dict dup begin\n"
    << "/A {\n\t0 600 hsbw\n\t0 0 rmoveto\n\t300 700 rlineto\n\t300 -700 "
       "rlineto\n\tclosepath\n\tendchar\n\t} ND\n"
       "/B {\n\t0 500 hsbw\n\t0 1000 rmoveto\n\t100 0 rlineto\n\tclosepath\n\tendchar\n\t} ND\n"
       "/.notdef {\n\t0 250 hsbw\n\tendchar\n\t} ND\n"
       // Base, accent and the seac glyph have side bearings of their own, and asb is not the
       // accent's: each of them moves a wrongly placed part.
       "/e {\n\t10 500 hsbw\n\t0 0 rmoveto\n\t100 0 rlineto\n\t0 100 rlineto\n\tclosepath\n\tendchar\n\t} "
       "ND\n"
       "/acute {\n\t40 300 hsbw\n\t0 500 rmoveto\n\t50 0 rlineto\n\t0 50 "
       "rlineto\n\tclosepath\n\tendchar\n\t} "
       "ND\n"
       "/eacute {\n\t30 500 hsbw\n\t25 100 200 101 194 seac\n\t} ND\n"
       "/flex {\n\t0 1000 hsbw\n\t0 0 rmoveto\n\t100 0 rlineto\n\t1 callsubr\n"
       "\t50 0 rmoveto\n\t2 callsubr\n\t50 20 rmoveto\n\t2 callsubr\n\t50 20 rmoveto\n\t2 callsubr\n"
       "\t50 0 rmoveto\n\t2 callsubr\n\t50 -20 rmoveto\n\t2 callsubr\n\t50 -20 rmoveto\n\t2 callsubr\n"
       "\t50 0 rmoveto\n\t2 callsubr\n\t50 450 0 0 callsubr\n\t0 100 rlineto\n\tclosepath\n\tendchar\n\t} "
       "ND\n"
       "/hintrepl {\n\t0 500 hsbw\n\t0 0 rmoveto\n\t100 0 rlineto\n\t4 1 3 callothersubr\n\tpop\n\tcallsubr\n"
       "\t0 100 rlineto\n\tclosepath\n\tendchar\n\t} ND\n"
       "/arith {\n\t0 500 hsbw\n\t10 20 add\n\t3 mul\n\t2 sub\n\t0 rmoveto\n\t100 4 div\n\t0 rlineto\n"
       "\t5 neg\n\tabs\n\t7 exch\n\trlineto\n\tclosepath\n\tendchar\n\t} ND\n"
       "/blend {\n\t0 500 hsbw\n\t100 10 20 30 4 14 callothersubr\n\tpop\n\t0 rmoveto\n\t50 0 rlineto\n"
       "\tclosepath\n\tendchar\n\t} ND\n"
       "/fitted {\n\t0 500 100 0 0 4 14 callothersubr\n\tpop\n\thsbw\n\t100 10 20 30 4 14 "
       "callothersubr\n\tpop\n"
       "\t0 rmoveto\n\t50 0 rlineto\n\tclosepath\n\tendchar\n\t} ND\n"
    << options.extraGlyphs
    << "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
       "mark currentfile closefile\n";
  return s.str();
}

// Assembles the source with t1asm (`flags` "-a" hexadecimal, "-b" .pfb) and returns the bytes.
std::string Assemble(const std::string& source, const char* flags) {
  Testing::CTempFolder folder("tq-type1");
  const std::string in = folder.Write("font.txt", source);
  const std::string out = folder.File("font.out");
  const std::string command = std::string("t1asm ") + flags + " " + in + " " + out + " 2>/dev/null";
  // A missing t1asm and a source that it rejects both end in a non-zero status and give an empty
  // string. SetUp turns that into a skip, and the hostile cases treat it as a failure.
  if (std::system(command.c_str()) != 0) return "";
  return ReadFileBytes(out);
}

// The .pfb bytes joined into one program, with CR LF after "eexec".
std::string RawBinaryWithCrLf(const std::string& pfb) {
  std::string out;
  size_t pos = 0;
  // A segment starts with 0x80, a type byte and a length of four bytes, low byte first. Type 3
  // marks the end and carries no length, so the loop stops there, as it does when fewer than six
  // bytes are left.
  while (pos + 6 <= pfb.size() && uint8_t(pfb[pos]) == 0x80 && pfb[pos + 1] != 3) {
    // The bytes go through uint8_t because a signed char would spread its sign bit over the higher
    // ones. The last one is widened to uint32_t before the shift, as it can reach bit 31. Length
    // bytes 10 02 00 00 (hexadecimal) give 0x210, or 528.
    const uint32_t size = uint8_t(pfb[pos + 2]) | (uint8_t(pfb[pos + 3]) << 8) |
                          (uint8_t(pfb[pos + 4]) << 16) | (uint32_t(uint8_t(pfb[pos + 5])) << 24);
    std::string segment = pfb.substr(pos + 6, size);
    // Only the first text segment, which ends in "eexec", has its line end replaced. The text
    // segment after the binary part has the same type 1, and out.empty() keeps it as it is.
    if (pfb[pos + 1] == 1 && out.empty()) {
      while (!segment.empty() && (segment.back() == '\n' || segment.back() == '\r')) segment.pop_back();
      segment += "\r\n";
    }
    out += segment;
    pos += 6 + size;
  }
  return out;
}

// Builds the reader directly instead of through CreateFontFile, so that a test can set the design
// weight and the slant. The slant is in degrees, and the nullptr stands where a replacement
// PostScript name can be given.
ISmartPtr<IFontFile> OpenType1(const std::string& bytes, double mmWeight = 0, double slant = 0) {
  ISmartPtr<IStream> stream = MemoryStreamOf(bytes);
  return ISmartPtr<IFontFile>::Adopt(new CType1Font(stream.Get(), nullptr, mmWeight, slant));
}

// Glyph 0 is the answer for .notdef, so a test that expects a real glyph has to check for a
// non-zero result.
uint32_t GlyphNamed(IFontFile* font, const char* name) { return font->GlyphIdFromName(0, name, nullptr); }

// Draws one glyph and checks that it is begun and ended exactly once, also when it is composed of
// two parts. Coordinates come out in thousandths of an em. A positive widthHint is a target
// advance in em, a negative one the width design value (-1.17 stands for 1170), and 0 asks for
// neither. The optional recorder is handed back with its counts of moves and closes.
Outline Draw(IFontFile* font, uint32_t glyph, double widthHint = 0, COutlineRecorder* out = nullptr) {
  COutlineRecorder recorder(1000);
  EXPECT_TRUE(font->BuildGlyph(glyph, &recorder, widthHint));
  EXPECT_EQ(recorder.begins, 1);
  EXPECT_EQ(recorder.ends, 1);
  if (out) *out = recorder;
  return Normalised(recorder.outline);
}

// Points are x, y pairs in drawing order: two numbers for a line, six for a cubic curve. A wrong
// count leaves this helper before the loop could read past the shorter list, but the calling test
// goes on.
void ExpectPoints(const Segment& segment, const std::vector<double>& expected) {
  ASSERT_EQ(segment.points.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(segment.points[i], expected[i], 1e-9) << i;
}

// Holds the assembled programs for the whole suite, so that t1asm runs three times and not before
// every test. The tests read these strings and make changed copies from Type1Source, so their
// order does not matter.
class Type1Fixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pfb = Assemble(Type1Source({}), "-b");
    pfa = Assemble(Type1Source({}), "-a");
    Type1Options unencrypted;
    // A lenIV of -1 says that the charstrings are not encrypted one by one; the eexec layer around
    // them stays.
    unencrypted.lenIV = "/lenIV -1 def";
    pfbNoLenIV = Assemble(Type1Source(unencrypted), "-b");
  }
  void SetUp() override {
    // Skipping here takes effect for each test of the fixture, before its body could open an empty
    // program.
    if (pfb.empty() || pfa.empty() || pfbNoLenIV.empty()) GTEST_SKIP() << "t1asm is not available";
  }
  static std::string pfb, pfa, pfbNoLenIV;
};
std::string Type1Fixture::pfb, Type1Fixture::pfa, Type1Fixture::pfbNoLenIV;

TEST_F(Type1Fixture, EveryFormGivesTheSameGlyphsAsFreeType) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {".pfb segments", pfb},
      {"hexadecimal eexec", pfa},
      {"binary eexec after CR LF", RawBinaryWithCrLf(pfb)},
      {"lenIV -1", pfbNoLenIV},
  };
  // The .pfb form is the yardstick for the other three, which have to give its outlines with a
  // distance of exactly 0.
  ISmartPtr<IFontFile> reference = OpenType1(pfb);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ISmartPtr<IStream> stream = MemoryStreamOf(c.bytes);
    // Going through the factory also checks that each form is recognised as Type 1 from its bytes
    // alone; the two raw forms have no segment header to show it.
    ISmartPtr<IFontFile> font = CreateFontFile(stream, 0, nullptr, 1);
    ASSERT_TRUE(font && font->IsValid());
    EXPECT_EQ(font->GetFormat(), FontFormatType1);
    ASSERT_EQ(font->GetGlyphCount(), 11);
    // .notdef was third: it is glyph 0 now and the first glyph took its place.
    EXPECT_EQ(GlyphNamed(font.Get(), ".notdef"), 0u);
    EXPECT_EQ(GlyphNamed(font.Get(), "A"), 2u);
    EXPECT_EQ(GlyphNamed(font.Get(), "B"), 1u);
    // Advances are in em: the 250 and 600 units of .notdef and A times the matrix's 0.001. They
    // also show that the widths moved along with the glyphs when .notdef became glyph 0.
    EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(0), 0.25);
    EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(2), 0.6);
    for (uint32_t g = 0; g < 11; ++g)
      EXPECT_EQ(OutlineDistance(Draw(font.Get(), g), Draw(reference.Get(), g)), 0) << "glyph " << g;
    // FreeType refuses the blend glyphs (the font is no multiple-master font); the other nine match.
    int compared = 0;
    EXPECT_EQ(CompareWithFreeType(font.Get(), c.bytes, c.what, &compared), 0);
    EXPECT_EQ(compared, 9);
  }
}

TEST_F(Type1Fixture, ProcedureNamesComeFromThePrivateDict) {
  // The same font with the procedures named -| |- | instead of RD ND NP.
  std::string source = Type1Source({});
  // The search goes on behind the inserted text, so what has just been put in is not matched
  // again.
  auto replaceAll = [&](const std::string& from, const std::string& to) {
    for (size_t at = source.find(from); at != std::string::npos; at = source.find(from, at + to.size()))
      source.replace(at, from.size(), to);
  };
  // RD appears by name only in its definition, since the source writes charstrings in braces. ND
  // and NP also follow closing braces, so they need the further replacements below.
  replaceAll("/RD{", "/-|{");
  replaceAll("/ND{", "/|-{");
  replaceAll("/NP{", "/|{");
  replaceAll("} ND", "} |-");
  replaceAll("} NP", "} |");
  // The ND that ends the Subrs array stands on a line of its own without a brace, so the
  // replacement of "} ND" does not reach it.
  replaceAll("\nND\n", "\n|-\n");
  const std::string bytes = Assemble(source, "-b");
  ISmartPtr<IFontFile> font = OpenType1(bytes);
  ISmartPtr<IFontFile> reference = OpenType1(pfb);
  ASSERT_TRUE(font->IsValid());
  ASSERT_EQ(font->GetGlyphCount(), reference->GetGlyphCount());
  for (uint32_t g = 0; g < font->GetGlyphCount(); ++g)
    EXPECT_EQ(OutlineDistance(Draw(font.Get(), g), Draw(reference.Get(), g)), 0) << "glyph " << g;
  EXPECT_EQ(CompareWithFreeType(font.Get(), bytes, "-| |- |"), 0);
}

TEST_F(Type1Fixture, FlexIsTwoCurvesWithoutMoves) {
  ISmartPtr<IFontFile> font = OpenType1(pfb);
  COutlineRecorder recorder;
  const Outline outline = Draw(font.Get(), GlyphNamed(font.Get(), "flex"), 0, &recorder);
  // Of the eight rmoveto in the charstring only the first may reach the recorder. If a flex move
  // came through as well, the contour would fall apart into several.
  EXPECT_EQ(recorder.moves, 1);
  ASSERT_EQ(outline.size(), 1u);
  std::string kinds;
  for (const Segment& s : outline[0].segments) kinds += s.kind;
  EXPECT_EQ(kinds, "LCCL");
  // Each point adds its offset to the one before, starting at the reference point: (150, 0) + (50,
  // 20) = (200, 20), then (250, 40) and (300, 40). The reference point itself is not part of the
  // curve.
  ExpectPoints(outline[0].segments[1], {200, 20, 250, 40, 300, 40});
  ExpectPoints(outline[0].segments[2], {350, 20, 400, 0, 450, 0});
}

TEST_F(Type1Fixture, SeacDrawsBaseAndShiftedAccentInOneGlyph) {
  ISmartPtr<IFontFile> font = OpenType1(pfb);
  COutlineRecorder recorder;
  const Outline outline = Draw(font.Get(), GlyphNamed(font.Get(), "eacute"), 0, &recorder);
  ASSERT_EQ(outline.size(), 2u);
  EXPECT_EQ(recorder.closes, 2);
  // The base keeps its own side bearing (10); the accent's origin is adx − asb + the seac
  // glyph's side bearing (100 − 25 + 30), and its own side bearing (40) follows.
  EXPECT_DOUBLE_EQ(outline[0].startX, 10);
  EXPECT_DOUBLE_EQ(outline[1].startX, 145);
  // The height is ady plus the accent's own first move: 200 + 500. Codes 101 and 194 of the seac
  // are e and acute in StandardEncoding.
  EXPECT_DOUBLE_EQ(outline[1].startY, 700);
  EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(GlyphNamed(font.Get(), "eacute")), 0.5);
}

TEST_F(Type1Fixture, SeacUnderATranslatedFontMatrixIsFreeTypesOutline) {
  // (adx, ady) is a vector: the matrix's translation moves the accent once, with the base.
  std::string source = Type1Source({});
  const std::string matrix = "/FontMatrix [0.001 0 0 0.001 0 0]";
  // The translation is 100 units to the right and 50 up. Were adx and ady transformed as a point,
  // the accent would get it twice and stand 100 units too far right, with the base still in place.
  source.replace(source.find(matrix), matrix.size(), "/FontMatrix [0.001 0 0 0.001 0.1 0.05]");
  const std::string bytes = Assemble(source, "-b");
  ISmartPtr<IFontFile> font = OpenType1(bytes);
  FreeTypeLibrary ft;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                               FT_Long(bytes.size()), 0, &face),
            0);
  // The two parts are also compared on their own, so a difference in eacute alone points to the
  // placing of the accent and not to the matrix.
  for (const char* name : {"eacute", "e", "acute"}) {
    SCOPED_TRACE(name);
    const FT_UInt index = FT_Get_Name_Index(face, const_cast<char*>(name));
    ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    Outline theirs;
    const FT_Outline_Funcs funcs = {FtMove, FtLine, FtConic, FtCubic, 0, 0};
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &theirs);
    const Outline ours = Draw(font.Get(), GlyphNamed(font.Get(), name));
    ASSERT_EQ(ours.size(), theirs.size());
    // With FT_LOAD_NO_SCALE FreeType gives whole font units, so half a unit is the rounding that a
    // correct outline may show.
    EXPECT_LE(OutlineDistance(Normalised(ours), Normalised(theirs)), 0.5);
  }
  FT_Done_Face(face);
}

TEST_F(Type1Fixture, WidthFittingMovesBaseAndAccentOfASeacGlyphAlike) {
  // eacute keeps its advance of 500 whatever the design: a target of 600 centres it 50 units to
  // the right, both parts with it.
  ISmartPtr<IFontFile> plain = OpenType1(pfb);
  // The weight opens the program as a multiple-master font, which is what makes a target width
  // count. Half of the missing 600 - 500 units goes to the left side.
  ISmartPtr<IFontFile> fitted = OpenType1(pfb, 330);
  const Outline unfitted = Draw(plain.Get(), GlyphNamed(plain.Get(), "eacute"));
  const Outline centred = Draw(fitted.Get(), GlyphNamed(fitted.Get(), "eacute"), 0.6);
  ASSERT_EQ(unfitted.size(), 2u);
  ASSERT_EQ(centred.size(), 2u);
  for (size_t part = 0; part < 2; ++part) {
    SCOPED_TRACE(part);
    EXPECT_NEAR(centred[part].startX, unfitted[part].startX + 50, 1e-9);
    EXPECT_NEAR(centred[part].startY, unfitted[part].startY, 1e-9);
  }
}

TEST_F(Type1Fixture, HintReplacementAndArithmeticKeepTheOutline) {
  ISmartPtr<IFontFile> font = OpenType1(pfb);
  const Outline hint = Draw(font.Get(), GlyphNamed(font.Get(), "hintrepl"));
  ASSERT_EQ(hint.size(), 1u);
  // Just the two rlineto remain. "4 1 3 callothersubr" leaves a subroutine number for callsubr,
  // and whether 3 or 4 is called, it adds no segment and must leave no operand behind for the next
  // rlineto.
  EXPECT_EQ(hint[0].segments.size(), 2u);
  const Outline arith = Draw(font.Get(), GlyphNamed(font.Get(), "arith"));
  ASSERT_EQ(arith.size(), 1u);
  EXPECT_DOUBLE_EQ(arith[0].startX, 88);         // (10 + 20) × 3 − 2
  ExpectPoints(arith[0].segments[0], {113, 0});  // 100 / 4
  ExpectPoints(arith[0].segments[1], {120, 5});  // 7 exch |−5|
}

TEST_F(Type1Fixture, FourMasterBlendGivesTheHandComputedPoint) {
  // Weight 330 and width 1170 in the ranges 50–1450: g = 0.2, h = 0.8, master weights
  // (0.16, 0.04, 0.64, 0.16); 100 + 10 × w[3] + 20 × w[2] + 30 × w[1] = 115.6.
  ISmartPtr<IFontFile> font = OpenType1(pfb, 330);
  EXPECT_TRUE(font->IsMultipleMaster());
  // The negative hint sets the width design value directly, without fitting or centring: h = (1170
  // - 50) / 1400 = 0.8. The weight gives g = (330 - 50) / 1400 = 0.2.
  const Outline outline = Draw(font.Get(), GlyphNamed(font.Get(), "blend"), -1.17);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_NEAR(outline[0].startX, 115.6, 1e-9);
}

TEST_F(Type1Fixture, AdobeSerifMMHasItsOwnDesignRanges) {
  std::string source = Type1Source({});
  // The font name is what selects the ranges, and 19 is the length of the text replaced. With the
  // ranges 50–1450 of other fonts the same design would give about 111.3 and not 115, so the check
  // below tells the two apart.
  source.replace(source.find("/FontName /TestFont"), 19, "/FontName /AdobeSerifMM");
  ISmartPtr<IFontFile> font = OpenType1(Assemble(source, "-b"), 450);
  ASSERT_TRUE(font->IsValid());
  // Weight 450 in 110–790 and width 500 in 100–900: g = h = 0.5, every master weighs 0.25.
  const Outline outline = Draw(font.Get(), GlyphNamed(font.Get(), "blend"), -0.5);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_NEAR(outline[0].startX, 115, 1e-9);
}

TEST_F(Type1Fixture, TargetWidthsFitTheWidthDesignValueAndCentreTheGlyph) {
  ISmartPtr<IFontFile> font = OpenType1(pfb, 330);
  // "fitted" blends its advance 500 + 100 × g·h (g = 0.2): a target of 510 needs h = 0.5, which
  // gives master weights (0.4, 0.1, 0.4, 0.1) and the point 100 + 10 × 0.1 + 20 × 0.4 + 30 × 0.1.
  Outline outline = Draw(font.Get(), GlyphNamed(font.Get(), "fitted"), 0.51);
  ASSERT_EQ(outline.size(), 1u);
  // 100 + 1 + 8 + 3. The advance reaches the target by itself here, so nothing is left to centre
  // and no shift is added.
  EXPECT_NEAR(outline[0].startX, 112, 1e-9);
  // "blend" keeps its advance of 500 whatever the design: a target of 600 takes width design 600
  // (h = 550 / 1400) and centres the glyph 50 units to the right.
  const double h = 550.0 / 1400, g = 0.2;
  // The sum comes to about 110.71, so the glyph is expected to start near 160.71 after centring.
  // The weights are g·h for the first delta, (1 - g)·h for the second and g·(1 - h) for the third.
  const double blended = 100 + 10 * g * h + 20 * (1 - g) * h + 30 * g * (1 - h);
  outline = Draw(font.Get(), GlyphNamed(font.Get(), "blend"), 0.6);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_NEAR(outline[0].startX, blended + 50, 1e-9);
}

// Written as TrueType, a multiple-master program draws and advances its glyphs at the widths
// of the width map; any other program ignores the map.
TEST_F(Type1Fixture, ConversionUsesTheWidthMapOfMultipleMasterPrograms) {
  auto convert = [](IFontFile* font, const FontWidthMap& widths) {
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    // WriteTrueType takes over the stream reference it is given and empties it. The second
    // reference in out keeps the stream alive, so that its buffer can be read afterwards.
    ISmartPtr<IStream> holder = out;
    font->WriteTrueType(holder, &widths, nullptr);
    uint64_t size = 0;
    const uint8_t* bytes = out->GetBuffer(size, 0);
    return std::string(reinterpret_cast<const char*>(bytes), size);
  };
  const double h = 550.0 / 1400, g = 0.2;
  const double blended = 100 + 10 * g * h + 20 * (1 - g) * h + 30 * g * (1 - h);
  // Weight 330 opens the program as multiple-master and the map applies; weight 0 leaves it an
  // ordinary program, whose converted glyph must stay where it was.
  for (double weight : {330.0, 0.0}) {
    SCOPED_TRACE(weight);
    ISmartPtr<IFontFile> font = OpenType1(pfb, weight);
    const uint32_t blend = GlyphNamed(font.Get(), "blend");
    const double programAdvance = font->GetAdvanceWidth(blend);
    const Outline plain = Draw(font.Get(), blend);
    // The map goes from glyph number to advance in em. The converted font is asked for the same
    // number below, so conversion has to keep the glyph order.
    ISmartPtr<IStream> stream = MemoryStreamOf(convert(font.Get(), {{uint16_t(blend), 0.6}}));
    ISmartPtr<IFontFile> converted = CreateFontFile(stream, 0, nullptr, 1);
    ASSERT_TRUE(converted && converted->IsValid());
    const Outline outline = Draw(converted.Get(), blend);
    ASSERT_EQ(outline.size(), 1u);
    if (weight > 0) {
      // TrueType stores whole units, so a point may move by up to half a unit; the unrounded value
      // is about 160.71.
      EXPECT_NEAR(outline[0].startX, blended + 50, 0.5);
      EXPECT_DOUBLE_EQ(converted->GetAdvanceWidth(blend), 0.6);
    } else {
      EXPECT_NEAR(outline[0].startX, plain[0].startX, 0.5);
      // The advance is the program's own, rounded to a thousandth of an em, and not the 0.6 of the
      // map.
      EXPECT_DOUBLE_EQ(converted->GetAdvanceWidth(blend), std::round(programAdvance * 1000) / 1000);
    }
  }
}

// B starts at (0, 1000), so its start x is the shear times 1000: tan 10° gives about 176.3. The
// tangent of 30° is 0.577 and is held to 0.3, and -45 leans to the same side as a positive angle.
// The height must not change.
TEST_F(Type1Fixture, SlantShearsUpToThreeTenths) {
  struct Case {
    double angle;
    double x;
  } cases[] = {{0, 0}, {10, 1000 * std::tan(10 * M_PI / 180)}, {30, 300}, {-45, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    ISmartPtr<IFontFile> font = OpenType1(pfb, 0, c.angle);
    const Outline outline = Draw(font.Get(), GlyphNamed(font.Get(), "B"));
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_NEAR(outline[0].startX, c.x, 1e-9);
    EXPECT_NEAR(outline[0].startY, 1000, 1e-9);
  }
}

TEST_F(Type1Fixture, NamesBoxAndProgramBytes) {
  ISmartPtr<IFontFile> font = OpenType1(pfb);
  WString name;
  font->GetPostScriptName(name);
  EXPECT_EQ(name, u"TestFont");
  // The family name also comes from /FontName: the source's /FamilyName is "Test Family", with a
  // space.
  font->GetFamilyName(name);
  EXPECT_EQ(name, u"TestFont");
  // /FontBBox {-100 -200 900 800} times 0.001, as a corner and a size: the width is 900 + 100
  // units. The ascent and descent checked below equal the top and bottom of this box.
  const tq_rect box = font->GetBBox();
  EXPECT_DOUBLE_EQ(box.x, -0.1);
  EXPECT_DOUBLE_EQ(box.y, -0.2);
  EXPECT_DOUBLE_EQ(box.width, 1.0);
  EXPECT_DOUBLE_EQ(box.height, 1.0);
  EXPECT_DOUBLE_EQ(font->GetAscent(), 0.8);
  EXPECT_DOUBLE_EQ(font->GetDescent(), -0.2);
  EXPECT_DOUBLE_EQ(font->GetLineGap(), 0.1);
  AString encoding[256];
  // A program that names StandardEncoding reports no encoding of its own; an array of its own
  // makes the call succeed.
  EXPECT_FALSE(font->GetBuiltinEncoding(encoding));
  tq_set<AString> names;
  EXPECT_TRUE(font->GetGlyphNames(names));
  EXPECT_EQ(names.size(), 11u);

  ISmartPtr<IStream> holder = MemoryStreamOf("");
  // CopyFontProgram empties the reference it gets, so the second one is needed to read the result.
  ISmartPtr<IStream> target = holder;
  font->CopyFontProgram(holder);
  EXPECT_FALSE(holder);
  uint64_t size = 0;
  const uint8_t* bytes = target->GetBuffer(size, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), pfb);  // as read, not decrypted
  // Conversion writes a TrueType file and takes the stream over.
  holder = MemoryStreamOf("");
  target = holder;
  font->WriteTrueType(holder, nullptr, nullptr);
  EXPECT_FALSE(holder);
  bytes = target->GetBuffer(size, 0);
  ASSERT_GE(size, 4u);
  // The version number that starts a TrueType file. The explicit length matters because the
  // literal contains zero bytes and would otherwise end at the first.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), std::string("\0\1\0\0", 4));

  ISmartPtr<IStream> stream = MemoryStreamOf(pfb);
  ISmartPtr<IFontFile> renamed = ISmartPtr<IFontFile>::Adopt(new CType1Font(stream.Get(), u"Other", 0, 0));
  renamed->GetPostScriptName(name);
  EXPECT_EQ(name, u"Other");
}

TEST_F(Type1Fixture, CustomEncodingKeepsOnlyCodes0To255) {
  Type1Options options;
  options.encoding =
      "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
      "dup 65 /A put\ndup 66 /B put\ndup -1 /A put\ndup 2147483647 /A put\ndup 256 /B put\n"
      "readonly def";
  const std::string bytes = Assemble(Type1Source(options), "-b");
  ISmartPtr<IFontFile> font = OpenType1(bytes);
  ASSERT_TRUE(font->IsValid());
  AString names[256];
  ASSERT_TRUE(font->GetBuiltinEncoding(names));
  EXPECT_EQ(names[65], "A");
  EXPECT_EQ(names[66], "B");
  // Codes 0 and 255 are where bad codes would land if they were cut to a byte: 256 would put B at
  // 0, and -1 and 2147483647 would put A at 255. Both must still hold the .notdef of the initial
  // loop.
  EXPECT_EQ(names[0], ".notdef");
  EXPECT_EQ(names[255], ".notdef");
}

TEST_F(Type1Fixture, HostileProgramsEndQuicklyAndQuietly) {
  Type1Options selfSeac;
  selfSeac.extraGlyphs = "/ring {\n\t0 500 hsbw\n\t0 0 202 202 seac\n\t} ND\n";  // 202 is "ring"
  selfSeac.extraGlyphCount = 1;
  Type1Options manyOperands;
  std::string many;
  // Type 1 allows 24 operands on the stack, so the reader meets far more than a valid charstring
  // can push.
  for (int i = 0; i < 100000; ++i) many += "1 ";
  manyOperands.extraGlyphs = "/many {\n\t0 500 hsbw\n\t" + many + "\n\trlineto\n\tendchar\n\t} ND\n";
  manyOperands.extraGlyphCount = 1;
  Type1Options selfSubr;
  selfSubr.extraGlyphs = "/loop {\n\t0 500 hsbw\n\t3 callsubr\n\tendchar\n\t} ND\n";
  selfSubr.extraGlyphCount = 1;
  std::string selfCalling = Type1Source(selfSubr);
  // Subroutine 3 loses its return and calls itself without end; the added glyph loop is the way
  // in. The 15 characters replaced are the header of the entry and its return.
  selfCalling.replace(selfCalling.find("dup 3 {\n\treturn"), 15, "dup 3 {\n\t3 callsubr");

  std::string plain = RawBinaryWithCrLf(pfb);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"seac naming its own glyph", Assemble(Type1Source(selfSeac), "-b")},
      {"100,000 operands", Assemble(Type1Source(manyOperands), "-b")},
      {"a subroutine calling itself", Assemble(selfCalling, "-b")},
      {"no eexec", "%!PS-AdobeFont-1.0: X\n/FontName /X def\n/CharStrings 1 dict\n"},
      {"cut in the encrypted part", plain.substr(0, plain.size() / 2)},
      {"eexec at the end", "%!\n/FontName /X def\ncurrentfile eexec"},
      {"huge counts and lengths",
       "/FontName /X def\neexec\r\n" + std::string(8, 'A') +
           "/Subrs 1e30 array dup 0 99999999999 RD x /CharStrings 1e30 /a 4000000000 RD "},
      {"segment lengths past the end", std::string("\x80\x01\xff\xff\xff\x7f%!eexec", 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty program means that t1asm failed, and the case would then pass without testing what
    // it names.
    ASSERT_FALSE(c.bytes.empty());
    const TQ::Testing::TimeBound start;
    // The measured block covers opening, drawing and releasing the font. Validity is not asked
    // for, since a broken program may have no glyphs; the glyph loop then simply does not run.
    const int64_t peak = Testing::HeapPeak::Of([&] {
      ISmartPtr<IFontFile> font = OpenType1(c.bytes);
      for (uint32_t g = 0; g < font->GetGlyphCount(); ++g) {
        COutlineRecorder recorder;
        font->BuildGlyph(g, &recorder, 0);
        // A refused glyph may not begin at all, but a seac that names itself must not begin a
        // second glyph inside the first.
        EXPECT_LE(recorder.begins, 1);
        font->GetAdvanceWidth(g);
      }
    });
    EXPECT_TRUE(start.Within(1)) << start.Describe();
    // 100 MiB, far below what the declared counts and lengths would take if memory were reserved
    // for them unchecked.
    EXPECT_LT(peak, int64_t(100) << 20);
  }
}

// The charstrings t1disasm lists: name → hsbw width (-1 without one), and the count that the
// CharStrings dictionary declares.
std::map<std::string, double> DisassembledWidths(const std::string& path, long& declared) {
  // An empty result tells the caller that nothing could be read. Otherwise the size is compared
  // with declared, which stays at -1 when the text has no CharStrings line.
  std::map<std::string, double> widths;
  declared = -1;
  FILE* pipe = popen(("t1disasm " + path + " 2>/dev/null").c_str(), "r");
  if (!pipe) return widths;
  std::string text, current;
  char line[4096];
  bool inCharStrings = false;
  while (fgets(line, sizeof(line), pipe)) {
    text = line;
    const size_t at = text.find("/CharStrings ");
    if (!inCharStrings && at != std::string::npos) {
      inCharStrings = true;
      // 13 is the length of "/CharStrings " with its space, so the number starts right behind it.
      // Only the first such line counts.
      declared = std::strtol(text.c_str() + at + 13, nullptr, 10);
    }
    if (!inCharStrings) continue;
    if (text[0] == '/' && text.find(" {") != std::string::npos) {
      // The name lies between the slash and the " {": in "/A {" the brace part is found at 2,
      // which leaves one character, "A".
      current = text.substr(1, text.find(" {") - 1);
      widths[current] = -1;
    } else if (!current.empty() && widths[current] < 0 && text.find(" hsbw") != std::string::npos) {
      double sbx = 0, wx = 0;
      // Both operands must be plain numbers directly before hsbw, as in "0 600 hsbw". A width
      // computed by other operators is not matched and stays at -1.
      if (sscanf(text.c_str(), " %lf %lf hsbw", &sbx, &wx) == 2) widths[current] = wx;
    }
  }
  pclose(pipe);
  return widths;
}

TEST(Type1Urw, CharstringsNamesAndWidthsMatchT1disasm) {
  const char* const dir = "/usr/share/fonts/type1/urw-base35";
  int fonts = 0;
  std::error_code error;
  // With the error code a missing folder gives an empty loop and no exception; the count of fonts
  // at the end then fails the test.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().extension() != ".t1") continue;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    long declared = -1;
    std::map<std::string, double> widths = DisassembledWidths(path, declared);
    if (widths.empty()) GTEST_SKIP() << "t1disasm is not available";
    if (static_cast<long>(widths.size()) != declared) {
      // t1disasm loses its way in the binary section of two of the .t1 files (its output turns
      // to binary half-way; FreeType reads them whole); the .pfb made from the same file reads
      // whole and stands in for it.
      const std::string pfb = "/usr/share/fonts/X11/Type1/" + entry.path().stem().string() + ".pfb";
      widths = DisassembledWidths(pfb, declared);
      ASSERT_EQ(static_cast<long>(widths.size()), declared) << pfb;
    }
    ++fonts;
    ISmartPtr<IFontFile> font = OpenType1(ReadFileBytes(path));
    ASSERT_TRUE(font->IsValid());
    EXPECT_EQ(font->GetGlyphCount(), widths.size());
    tq_set<AString> names;
    font->GetGlyphNames(names);
    EXPECT_EQ(names.size(), widths.size());
    for (const auto& [name, width] : widths) {
      const uint32_t glyph = GlyphNamed(font.Get(), name.c_str());
      // An unknown name would also come back as glyph 0, so 0 is accepted for .notdef alone.
      EXPECT_TRUE(glyph != 0 || name == ".notdef") << name;
      EXPECT_NEAR(font->GetAdvanceWidth(glyph) * 1000, width, 1e-9) << name;
    }
  }
  EXPECT_EQ(fonts, 35);
}

TEST(Type1Urw, BuiltinEncodingsMatchFreeType) {
  struct Case {
    const char* file;
    bool builtin;
  } cases[] = {{"StandardSymbolsPS.t1", true}, {"D050000L.t1", true}, {"NimbusSans-Regular.t1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string("/usr/share/fonts/type1/urw-base35/") + c.file;
    const std::string bytes = ReadFileBytes(path);
    ISmartPtr<IFontFile> font = OpenType1(bytes);
    AString names[256];
    ASSERT_EQ(font->GetBuiltinEncoding(names), c.builtin);
    if (!c.builtin) continue;
    FreeTypeLibrary ft;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                 FT_Long(bytes.size()), 0, &face),
              0);
    // The custom charmap is the encoding written in the font program, the same one that
    // GetBuiltinEncoding returns.
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_ADOBE_CUSTOM), 0);
    int mapped = 0;
    for (uint32_t code = 0; code < 256; ++code) {
      const FT_UInt glyph = FT_Get_Char_Index(face, code);
      if (glyph == 0) {
        // FreeType gives 0 both for an unassigned code and for a name without a charstring. The
        // reader may still report such a name, provided that it has no glyph for it.
        EXPECT_TRUE(names[code] == ".notdef" || GlyphNamed(font.Get(), names[code].c_str()) == 0) << code;
        continue;
      }
      char name[64] = {};
      FT_Get_Glyph_Name(face, glyph, name, sizeof(name));
      EXPECT_EQ(names[code], name) << code;
      // Equal numbers are expected because both readers keep the order of the charstrings and put
      // .notdef at 0.
      EXPECT_EQ(GlyphNamed(font.Get(), name), glyph) << code;
      ++mapped;
    }
    // Without a lower bound, a charmap that maps nothing would pass the loop above.
    EXPECT_GT(mapped, 150);
    FT_Done_Face(face);
  }
}

}  // namespace
}  // namespace TQ::OutlineTests
