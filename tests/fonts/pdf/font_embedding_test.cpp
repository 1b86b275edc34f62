// Embedding fonts into their documents and the font builders: the Type 1 lengths, W runs, subset
// tags, the codes the builders hand out, width updates, the document's font walk, and the fonts
// the document makes (standard, simple, composite, from font packages).

#include "engine/fonts/pdf/font_embedding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_builders.h"
#include "engine/fonts/pdf/font_embedder.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/fonts/pdf/font_test_file.h"
#include "tests/fonts/pdf/outline_text.h"

namespace TQ::PDF {
namespace {

using Test::Decoded;
using Test::NameOf;

using Test::CFontFile;

// The tests read fonts installed on the system. The expected names and counts below, such as
// "DejaVu Sans" or the descent of 236, belong to these programs.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Holds more glyphs without a character than there are private-use codes, which the test of the
// private-use limit depends on.
const char* const kDroid = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// Opens face 0 of a font file through a copy in memory. The result can be null or a program that
// is not valid, so callers with doubts check both.
ISmartPtr<IFontFile> OpenProgram(const char* path) {
  const std::string bytes = CFontFile::ReadFile(path);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ISmartPtr<IStream> holder = stream;
  return CreateFontFile(holder, 0, nullptr, 1);
}

// W as (first CID, widths) runs.
std::vector<std::pair<uint32_t, std::vector<double>>> Runs(IArray* w) {
  std::vector<std::pair<uint32_t, std::vector<double>>> runs;
  // Reads W in its form "first CID, array of widths", two elements at a time: [65 [600 610] 80
  // [550]] gives the runs (65, {600, 610}) and (80, {550}). The form with two CIDs and one width
  // is not read as a run. A null W gives no runs, and a last element without a partner is ignored.
  for (uint32_t i = 0; w && i + 1 < w->GetCount(); i += 2) {
    std::vector<double> widths;
    IArray* run = w->GetArrayAt(i + 1);
    for (uint32_t j = 0; run && j < run->GetCount(); ++j) widths.push_back(run->GetNumericAt(j)->GetReal());
    runs.emplace_back(w->GetNumericAt(i)->GetUInt(), widths);
  }
  return runs;
}

// A document with one page showing `content` with the page's `resources` (objects from 10 on are
// the caller's).
CFontFile& PageDocument(CFontFile& file, const std::string& resources, const std::string& content) {
  // Objects 1 to 4 are taken by the catalog, the page tree, the page and its content. The file is
  // returned for chaining; the caller may add objects afterwards, before the document is opened.
  file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources +
                     " /Contents 4 0 R >>")
      .Stream(4, "", content);
  return file;
}

// A document without pages, long enough to be read.
CDom& OpenEmpty(CFontFile& file) {
  // Object 3 is used for the padding, so a test that calls this must keep that number free.
  // Objects it added before, such as a catalog of its own, stay in the document.
  file.Object(3, "<< /Padding (" + std::string(300, '.') + ") >>");
  return file.Open();
}

TEST(Type1Lengths, SplitTheProgramAtEexecAndTheZerosBeforeCleartomark) {
  struct Case {
    size_t size, eexec, cleartomark;  // positions; npos: absent
    size_t clear, binary, trailer;
  };
  const size_t none = std::string::npos;
  // The clear part ends after the character that follows eexec: 94 + 6 = 100. The trailer starts
  // 512 bytes before cleartomark, for the zeros: 900 - 512 = 388, so the binary part is 288 and
  // the trailer 612. With cleartomark at 400 that start would lie before the binary part, so the
  // part runs up to 400. In all four rows the three lengths add up to the size.
  const Case cases[] = {
      {1000, 94, 900, 100, 288, 612},   // eexec at 94 to 98 and a line feed
      {1000, 94, 400, 100, 300, 600},   // a binary part shorter than the zeros: kept whole
      {300, none, none, 300, 0, 0},     // no eexec: all clear text
      {1000, 94, none, 100, 388, 512},  // no cleartomark: the binary part runs to the end
  };
  for (const Case& c : cases) {
    // The filler holds neither marker, and replacing as many characters as the marker has keeps
    // the size, so the positions of the table are exact.
    std::string program(c.size, 'x');
    if (c.eexec != none) program.replace(c.eexec, 6, "eexec\n");
    if (c.cleartomark != none) program.replace(c.cleartomark, 11, "cleartomark");
    size_t clear = 0, binary = 0, trailer = 0;
    Type1Lengths(reinterpret_cast<const uint8_t*>(program.data()), program.size(), clear, binary, trailer);
    EXPECT_EQ(clear, c.clear) << c.cleartomark;
    EXPECT_EQ(binary, c.binary) << c.cleartomark;
    EXPECT_EQ(trailer, c.trailer) << c.cleartomark;
  }
}

TEST(WidthRuns, BreakAtGapsAndAfter8191Widths) {
  CFontFile file;
  CDom& dom = OpenEmpty(file);
  CWidthRuns runs(dom.GetObjectStorage());
  // 20000 consecutive CIDs fill two runs of 8191 and leave 20000 - 16382 = 3618 for a third. CID
  // 30000 does not follow 19999, so it opens a fourth run although there is room in the third.
  for (uint32_t cid = 0; cid < 20000; ++cid) runs.Add(cid, 500);
  runs.Add(30000, 250);
  // Finish closes the last run and hands over the array, so it comes after the last Add.
  const auto result = Runs(runs.Finish());
  ASSERT_EQ(result.size(), 4u);
  EXPECT_EQ(result[0].first, 0u);
  EXPECT_EQ(result[0].second.size(), 8191u);
  EXPECT_EQ(result[1].first, 8191u);
  EXPECT_EQ(result[1].second.size(), 8191u);
  EXPECT_EQ(result[2].first, 16382u);
  EXPECT_EQ(result[2].second.size(), 20000u - 16382u);
  EXPECT_EQ(result[3].first, 30000u);
  EXPECT_EQ(result[3].second, std::vector<double>{250});
}

TEST(SubsetTag, DependsOnlyOnItsSeed) {
  // The length is given because the seed holds a zero byte: five letters, the zero and one more
  // byte. Made from the pointer alone, both seeds would end at the zero and be equal.
  const AString a = SubsetTagFrom(std::string_view("Arial\0\5", 7));
  EXPECT_EQ(a, SubsetTagFrom(std::string_view("Arial\0\5", 7)));
  EXPECT_NE(a, SubsetTagFrom(std::string_view("Arial\0\6", 7)));
  ASSERT_EQ(a.size(), 7u);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(a[i] >= 'A' && a[i] <= 'Z') << a;
  EXPECT_EQ(a[6], '+');
}

// Readers hint fonts whose names start "DF" or "DLC", so no tag of ours has that shape; about one
// seed in 676 would otherwise draw one.
TEST(SubsetTag, NeverStartsLikeTheNamesReadersHint) {
  int redrawn = 0;
  // Enough seeds to meet the case: at one in 676, about 30 of the 20000 would start with DF if
  // nothing prevented it.
  for (int seed = 0; seed < 20000; ++seed) {
    const AString tag = SubsetTagFrom("DejaVuSans" + std::to_string(seed));
    ASSERT_EQ(tag.size(), 7u);
    EXPECT_NE(tag.compare(0, 2, "DF"), 0) << tag;
    EXPECT_NE(tag.compare(0, 3, "DLC"), 0) << tag;
    // Counts all tags that start with D. The rule excludes two beginnings, not the letter, so this
    // count must not be zero.
    redrawn += tag[0] == 'D';
  }
  EXPECT_GT(redrawn, 0) << "tags starting with D are still drawn";
}

TEST(ProgramCodes, SegmentWalkGivesWhatCodeLookupsGive) {
  for (const char* path : {kDejaVu, kDroid}) {
    ISmartPtr<IFontFile> program = OpenProgram(path);
    ASSERT_TRUE(program && program->IsValid()) << path;
    tq_vector<std::pair<uint16_t, uint16_t>> walked;
    GetProgramCodes(program.Get(), walked);
    std::map<uint16_t, uint16_t> looked;
    tq_vector<uint16_t> ranges;
    program->GetCodeRanges(ranges);
    for (size_t i = 0; i + 1 < ranges.size(); i += 2) {
      // The ranges are inclusive pairs. The counter is wider than 16 bits because a range may end
      // at 0xFFFF, where a 16-bit counter would wrap to 0 and the loop would not end.
      for (uint32_t c = ranges[i]; c <= ranges[i + 1]; ++c) {
        // Codes that lead to glyph 0 are left out, since 0 stands for a missing glyph. The map
        // sorts by code.
        if (uint16_t g = program->GlyphIdFromCode(c, false)) looked[uint16_t(c)] = g;
      }
    }
    const std::vector<std::pair<uint16_t, uint16_t>> fromSegments(walked.begin(), walked.end());
    const std::vector<std::pair<uint16_t, uint16_t>> byCode(looked.begin(), looked.end());
    // Compared as lists, not as sets: the walk must give the pairs in ascending order of code and
    // without duplicates.
    EXPECT_EQ(fromSegments, byCode) << path;
  }
}

// A composite DejaVuSans font of the document, not embedded.
CFont* CompositeDejaVu(CDom& dom, ISmartPtr<IFontFile>& program) {
  // The program goes back to the caller, who needs it to look up the glyph ids the test compares
  // with. In the call, the first flag asks for a composite font and the next one, here false,
  // would embed the program.
  program = OpenProgram(kDejaVu);
  return dom.CreateCIDFont(program.Get(), true, 0, nullptr, false, false, false);
}

TEST(CompositeFontBuilder, GivesGlyphsTheirOwnCodesCharactersOrPrivateCodes) {
  CFontFile file;
  CDom& dom = OpenEmpty(file);
  ISmartPtr<IFontFile> program;
  CFont* font = CompositeDejaVu(dom, program);
  ASSERT_TRUE(font);
  // Two glyphs no code reaches (alternates), and the glyphs of 'B' and 'C'.
  tq_vector<std::pair<uint16_t, uint16_t>> pairs;
  GetProgramCodes(program.Get(), pairs);
  std::set<uint16_t> reached;
  for (const auto& pair : pairs) reached.insert(pair.second);
  std::vector<uint16_t> unreached;
  // Starts at 1 because glyph 0 is the missing glyph. Three are needed: one to take the code of a
  // character, one for the first private code and one for the second.
  for (uint16_t g = 1; g < program->GetGlyphCount() && unreached.size() < 3; ++g) {
    if (!reached.count(g)) unreached.push_back(g);
  }
  ASSERT_EQ(unreached.size(), 3u);
  const uint16_t glyphB = program->GlyphIdFromCode('B', false);

  ISmartPtr<IFontBuilder> builder = font->CreateFontBuilder();
  // The composite builder gives no code for a character alone and answers 0; codes come from
  // AddGlyphs, which is told the glyph as well. The simple builder works the other way round.
  EXPECT_EQ(builder->AddChar(u'A'), 0u);
  struct Case {
    std::u16string unicodes;
    std::vector<uint16_t> glyphs;
    std::string codes;
  };
  // The rows build on each other and must keep their order, as one builder serves them all. The
  // first gives code 0041 to one alternate and E000 to the other, the second finds 0041 again, and
  // the third finds E000 and moves on to E001, which the repeated glyph then shares. The lengths
  // are explicit because the codes hold zero bytes.
  const Case cases[] = {
      // The same character drawn by two glyphs: the second gets a private code.
      {u"AA", {unreached[0], unreached[1]}, std::string("\x00\x41\xE0\x00", 4)},
      // Found again; a glyph with a code of its own keeps it whatever character is given.
      {u"AZ", {unreached[0], glyphB}, std::string("\x00\x41\x00\x42", 4)},
      // No character: the private code the glyph has, else the next one.
      {u"", {unreached[1], unreached[2], unreached[2]}, std::string("\xE0\x00\xE0\x01\xE0\x01", 6)},
  };
  for (const Case& c : cases) {
    // A fresh string for each row, so the comparison sees just the codes of this call, while the
    // builder remembers what it gave before.
    AString out;
    builder->AddGlyphs(c.unicodes.data(), static_cast<uint32_t>(c.unicodes.size()), c.glyphs.data(),
                       static_cast<uint32_t>(c.glyphs.size()), out);
    EXPECT_EQ(std::string(out), c.codes);
  }
}

TEST(CompositeFontBuilder, FinishWritesRunsOfWidthsAndAFullCIDToGIDMap) {
  CFontFile file;
  CDom& dom = OpenEmpty(file);
  ISmartPtr<IFontFile> program;
  CFont* font = CompositeDejaVu(dom, program);
  ASSERT_TRUE(font);
  ISmartPtr<IFontBuilder> builder = font->CreateFontBuilder();
  const std::u16string text = u"ABP";
  std::vector<uint16_t> glyphs;
  for (char16_t c : text) glyphs.push_back(program->GlyphIdFromCode(c, false));
  AString out;
  builder->AddGlyphs(text.data(), 3, glyphs.data(), 3, out);
  // False finishes the font without embedding a program: W and the CIDToGIDMap are written for the
  // glyphs added so far.
  builder->Finish(false);
  IDictionary* descendant = font->GetDescendant();
  const auto runs = Runs(descendant->GetArray("W"));
  // A and B are neighbours, 65 and 66, and share a run; P is 80 and starts another. Each character
  // is its own CID here.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, 65u);
  EXPECT_EQ(runs[0].second.size(), 2u);
  EXPECT_EQ(runs[1].first, 80u);
  // The program gives advances as fractions of the em, while W holds thousandths of it, hence the
  // factor.
  EXPECT_NEAR(runs[1].second[0], program->GetAdvanceWidth(glyphs[2]) * 1000, 1e-6);
  const std::string map = Decoded(descendant->GetStream("CIDToGIDMap"));
  // Two bytes for each of the 65536 CIDs, however few are used, so a CID finds its entry at twice
  // its own value.
  ASSERT_EQ(map.size(), 131072u);
  size_t nonZero = 0;
  for (size_t i = 0; i < map.size(); i += 2) nonZero += (map[i] || map[i + 1]) ? 1 : 0;
  // Just A, B and P have a glyph; the map that the font had for the rest of the program is
  // replaced.
  EXPECT_EQ(nonZero, 3u);
  // The entry of CID 0x42 lies at bytes 0x84 and 0x85, high byte first. The casts keep bytes above
  // 0x7F from being taken as negative.
  EXPECT_EQ(uint8_t(map[2 * 0x42]) << 8 | uint8_t(map[2 * 0x42 + 1]), glyphs[1]);
}

TEST(CompositeFontBuilder, AnEmbeddedSubsetDrawsEveryCodeWithItsOwnGlyph) {
  CFontFile file;
  CDom& dom = OpenEmpty(file);
  ISmartPtr<IFontFile> program;
  CFont* font = CompositeDejaVu(dom, program);
  ASSERT_TRUE(font);
  ISmartPtr<IFontBuilder> builder = font->CreateFontBuilder();
  // Accented letters are composites: their components come along under new ids.
  const std::u16string text = u"A\u00C5\u00E9z\u0416";
  std::vector<uint16_t> glyphs;
  for (char16_t c : text) glyphs.push_back(program->GlyphIdFromCode(c, false));
  AString codes;
  builder->AddGlyphs(text.data(), uint32_t(text.size()), glyphs.data(), uint32_t(glyphs.size()), codes);
  // True embeds the program cut down to the glyphs added, so the glyph ids of the subset are no
  // longer those of the source.
  builder->Finish(true);
  EXPECT_TRUE(font->IsEmbedded());
  EXPECT_TRUE(font->IsSubset());
  ISmartPtr<IFontFile> subset;
  font->GetFontFile(subset, false, true);
  ASSERT_TRUE(subset);
  EXPECT_EQ(font->GetProgramSource(), CFont::SourceEmbedded);
  // Five characters, their components and the missing glyph stay below 20; a higher count would
  // mean that the program was not cut down.
  EXPECT_LT(subset->GetGlyphCount(), 20);
  for (size_t i = 0; i < text.size(); ++i) {
    // The builder writes codes high byte first, while the encoding takes them with the first byte
    // in the low half. TwoByteCode makes the change.
    const uint32_t code =
        ::TQ::PDF::Test::TwoByteCode(uint8_t(codes[2 * i]) << 8 | uint8_t(codes[2 * i + 1]));
    const uint16_t glyph = font->GetEncoding()->GetGlyph(code);
    ASSERT_NE(glyph, 0) << i;
    // The outlines are compared because the ids differ between subset and source. The code goes
    // through the map of the written font, so a wrong entry there shows up as another shape.
    EXPECT_EQ(::TQ::PDF::Test::Outline(subset.Get(), glyph),
              ::TQ::PDF::Test::Outline(program.Get(), glyphs[i]))
        << i;
    EXPECT_NEAR(font->GetGlyphMetrics()->GetWidth(code), program->GetAdvanceWidth(glyphs[i]), 1e-3) << i;
  }
}

TEST(CompositeFontBuilder, RunsOutOfPrivateCodesWithoutFailing) {
  CFontFile file;
  CDom& dom = OpenEmpty(file);
  ISmartPtr<IFontFile> program;
  CFont* font = CompositeDejaVu(dom, program);
  ASSERT_TRUE(font);
  ISmartPtr<IFontBuilder> builder = font->CreateFontBuilder();
  std::vector<uint16_t> glyphs(65535);
  // Asks for every id from 1 to 65535, more than the program has and far more than the 6400 codes
  // of the private use area.
  for (uint32_t i = 0; i < glyphs.size(); ++i) glyphs[i] = uint16_t(i + 1);
  AString codes;
  builder->AddGlyphs(nullptr, 0, glyphs.data(), uint32_t(glyphs.size()), codes);
  // Every glyph still gets two bytes when no private code is left, so the text keeps its length
  // and the codes after that point stay in step.
  EXPECT_EQ(codes.size(), 2 * glyphs.size());
  builder->Finish(false);
  for (const auto& run : Runs(font->GetDescendant()->GetArray("W"))) EXPECT_LE(run.second.size(), 8191u);
}

TEST(SimpleFontBuilder, GivesWinAnsiCodes) {
  CFontFile file;
  CDom& dom = OpenEmpty(file);
  ISmartPtr<IFontFile> program = OpenProgram(kDejaVu);
  // False as the first flag makes a simple font with one-byte codes, whose builder differs from
  // the composite one in both calls tested here.
  CFont* font = dom.CreateCIDFont(program.Get(), false, 0, nullptr, false, false, false);
  ASSERT_TRUE(font);
  ISmartPtr<IFontBuilder> builder = font->CreateFontBuilder();
  // The result is the WinAnsi code: the same as the character for A, but 0x80 for the euro sign
  // and 149 for the bullet. A character outside WinAnsi gives 0.
  EXPECT_EQ(builder->AddChar(u'A'), 0x41u);
  EXPECT_EQ(builder->AddChar(u'\u20AC'), 0x80u);  // euro
  EXPECT_EQ(builder->AddChar(u'\u2022'), 149u);
  EXPECT_EQ(builder->AddChar(u'\u4E2D'), 0u);
  AString out;
  const uint16_t glyph = 5;
  // Glyph ids mean nothing to the simple builder: it adds no codes, even though A alone would have
  // one.
  builder->AddGlyphs(u"A", 1, &glyph, 1, out);
  EXPECT_TRUE(out.empty());
}

TEST(UpdateWidths, RebuildsOnlyLongWidthArraysOverSingleByteCodes) {
  std::string many;
  for (int i = 0; i < 300; ++i) many += " 500";
  struct Case {
    const char* range;
    const char* widths;
    bool result;
    size_t count;  // of the Widths afterwards
  };
  const std::string longWidths = "[" + many + "]";
  // Each entry of the list is four characters, a space and "500", so the first 4 * 256 characters
  // are exactly 256 widths, the most that one-byte codes can use.
  const std::string shortWidths = "[" + many.substr(0, 4 * 256) + "]";
  // 256 widths are left as they are. With 300 the array is rebuilt from FirstChar to LastChar,
  // provided the range makes sense: 65 to 66 leaves two widths. The refused rows are a start so
  // low that the number of codes does not fit 32 bits, a last code of 299, which is no single
  // byte, and a range that runs backwards. A refusal leaves all 300 widths.
  const Case cases[] = {
      {"/FirstChar 0 /LastChar 255", shortWidths.c_str(), true, 256},           // unchanged
      {"/FirstChar 65 /LastChar 66", longWidths.c_str(), true, 2},              // rebuilt
      {"/FirstChar -2147483648 /LastChar 66", longWidths.c_str(), false, 300},  // refused
      {"/FirstChar 0 /LastChar 299", longWidths.c_str(), false, 300},
      {"/FirstChar 66 /LastChar 65", longWidths.c_str(), false, 300},
  };
  for (const Case& c : cases) {
    CFontFile file;
    file.Object(
        10, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding ") +
                c.range + " /Widths " + c.widths + " >>");
    CFont* font = file.Font(10);
    // The keys are the glyphs in use, here the one of A. The check below keeps it from being 0,
    // since the missing glyph would not stand for A alone.
    FontGlyphMap used{{font->GetEncoding()->GetGlyph('A'), 0}};
    ASSERT_NE(used.begin()->first, 0);
    EXPECT_EQ(font->UpdateWidths(&used), c.result) << c.range;
    IArray* widths = file.Dictionary(10)->GetArray("Widths");
    ASSERT_TRUE(widths);
    EXPECT_EQ(widths->GetCount(), c.count) << c.range;
    // The two widths are those of codes 65 and 66: position 0 is FirstChar, not code 0.
    if (c.count == 2) {
      EXPECT_GT(widths->GetNumericAt(0)->GetReal(), 0);  // 'A' is shown
      EXPECT_EQ(widths->GetNumericAt(1)->GetReal(), 0);  // 'B' is not
    }
  }
}

TEST(UpdateWidths, TheWidthWalkKeepsTheWidthsAndMapOfTheCIDsShown) {
  std::string widths, map;
  // Width 500 + CID and glyph = CID, so every result can be traced to its CID: 0x41 is 65 and has
  // the width 565. The map is written high byte first and ends after 300 entries.
  for (int cid = 0; cid < 300; ++cid) {
    widths += " " + std::to_string(500 + cid);
    map += char(cid >> 8);
    map += char(cid & 0xFF);
  }
  CFontFile file;
  PageDocument(file, "<< /Font << /F1 10 0 R >> >>", "BT /F1 12 Tf <00410042> Tj ET");
  file.Object(
      10, "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts [11 0 R] >>");
  file.Object(11,
              "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /CIDSystemInfo << /Registry (Adobe) "
              "/Ordering (Identity) /Supplement 0 >> /DW 1000 /W [0 [" +
                  widths + "]] /CIDToGIDMap 12 0 R >>");
  file.FlateStream(12, "", map);
  CFont* font = file.Font(10);
  // Without a glyph list the font looks in the document for what is shown, here the codes 0041 and
  // 0042 in the content of the page.
  ASSERT_TRUE(font->UpdateWidths(nullptr));
  IDictionary* descendant = file.Dictionary(11);
  const auto runs = Runs(descendant->GetArray("W"));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].first, 0x41u);
  EXPECT_EQ(runs[0].second, (std::vector<double>{565, 566}));
  EXPECT_EQ(descendant->GetNumeric("DW")->GetReal(), 1000);  // W was not rebuilt by an embedding
  const std::string table = Decoded(descendant->GetStream("CIDToGIDMap"));
  // The map given had 600 bytes; the one written covers all 65536 CIDs, with zeros for those that
  // are not shown.
  ASSERT_EQ(table.size(), 131072u);
  size_t nonZero = 0;
  for (size_t i = 0; i < table.size(); i += 2) nonZero += (table[i] || table[i + 1]) ? 1 : 0;
  EXPECT_EQ(nonZero, 2u);
  EXPECT_EQ(uint8_t(table[2 * 0x42 + 1]), 0x42);
  // A short W is left alone.
  EXPECT_TRUE(font->UpdateWidths(nullptr));
  EXPECT_EQ(Runs(descendant->GetArray("W")).size(), 1u);
}

TEST(Embed, AnEmbeddedFontIsLeftAndAStandardFontGetsItsType1ProgramWhole) {
  CFontFile file;
  PageDocument(file, "<< /Font << /F1 10 0 R /F2 11 0 R >> >>",
               "BT /F1 12 Tf (Hi) Tj /F2 12 Tf <0102> Tj ET");
  file.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  file.Object(11, "<< /Type /Font /Subtype /TrueType /BaseFont /Emb /FontDescriptor 12 0 R >>");
  file.Object(12, "<< /Type /FontDescriptor /FontName /Emb /Flags 32 /FontFile2 13 0 R >>");
  file.Stream(13, "", "not a font");
  CFont* embedded = file.Font(11);
  // The descriptor has a FontFile2, and that alone makes the font count as embedded, whatever the
  // stream holds. EmbedProgram reports false since it embedded nothing, while Embed reports
  // success because nothing is left to do.
  EXPECT_FALSE(embedded->EmbedProgram());
  EXPECT_TRUE(embedded->Embed(nullptr, nullptr, true));

  CFont* helvetica = file.Font(10);
  // Finds the glyphs used on the page by itself. A Type 1 program is not cut down to them, which
  // is why the name stays without a tag.
  ASSERT_TRUE(helvetica->EmbedUsedGlyphs());
  IDictionary* dict = file.Dictionary(10);
  // The whole program is embedded: the name claims no subset.
  const std::string baseFont = NameOf(dict, "BaseFont");
  EXPECT_EQ(baseFont, "Helvetica");
  IDictionary* descriptor = dict->GetDictionary("FontDescriptor");
  ASSERT_TRUE(descriptor);
  EXPECT_EQ(NameOf(descriptor, "FontName"), baseFont);
  IStreamObject* program = descriptor->GetStream("FontFile");
  ASSERT_TRUE(program);
  const std::string bytes = Decoded(program);
  const uint32_t l1 = program->GetNumeric("Length1")->GetUInt();
  const uint32_t l2 = program->GetNumeric("Length2")->GetUInt();
  const uint32_t l3 = program->GetNumeric("Length3")->GetUInt();
  // The three lengths must cover the stream without a gap or an overlap, as a reader uses them to
  // find the encrypted part.
  EXPECT_EQ(size_t(l1) + l2 + l3, bytes.size());
  // Length1 counts the character after eexec too, here a carriage return; the binary part starts
  // right behind it.
  EXPECT_EQ(bytes.substr(l1 - 6, 6), "eexec\r");
  // The trailer begins with the 512 zeros, so cleartomark stands that far behind the end of the
  // binary part.
  EXPECT_EQ(bytes.find("cleartomark"), size_t(l1) + l2 + 512);
  // The standard metrics the text was measured with stay, as Widths.
  IArray* widths = dict->GetArray("Widths");
  ASSERT_TRUE(widths);
  EXPECT_EQ(widths->GetCount(), 256u);
  // The array has an entry for each of the 256 codes, so the code is the index. 667 is the width
  // of A in the standard metrics of Helvetica.
  EXPECT_EQ(widths->GetNumericAt('A')->GetReal(), 667);
  // The font reads its program from the document now.
  EXPECT_TRUE(helvetica->IsEmbedded());
  EXPECT_FALSE(helvetica->IsSubset());
  ISmartPtr<IFontFile> reread;
  helvetica->GetFontFile(reread, false, true);
  ASSERT_TRUE(reread);
  EXPECT_EQ(helvetica->GetProgramSource(), CFont::SourceEmbedded);
}

TEST(Embed, ATrueTypeSubsetIsTaggedOnceByItsGlyphs) {
  struct Case {
    const char* baseFont;
    const char* text;
    bool tagged;  // already
  };
  const Case cases[] = {
      {"Arial", "AV", false}, {"Arial", "AV", false}, {"Arial", "AW", false}, {"ABCDEF+Arial", "AV", true}};
  // Holds the name together with the text. The two rows with "AV" must fall together into one
  // entry, which they do only if their tags are equal.
  std::set<std::string> tags;
  for (const Case& c : cases) {
    // A new document for each row, so an equal tag cannot come from something the first document
    // remembers.
    CFontFile file;
    PageDocument(file, "<< /Font << /F1 10 0 R >> >>", std::string("BT /F1 12 Tf (") + c.text + ") Tj ET");
    file.Object(10, std::string("<< /Type /Font /Subtype /TrueType /BaseFont /") + c.baseFont +
                        " /Encoding /WinAnsiEncoding /FirstChar 65 /LastChar 87 /Widths [" +
                        std::string(23 * 4, ' ').replace(0, 3, "667") + "] /FontDescriptor 11 0 R >>");
    file.Object(11, std::string("<< /Type /FontDescriptor /FontName /") + c.baseFont +
                        " /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 >>");
    CFont* font = file.Font(10);
    ASSERT_TRUE(font->EmbedUsedGlyphs()) << c.baseFont;
    const std::string name = NameOf(file.Dictionary(10), "BaseFont");
    if (c.tagged) {
      // A name that has a tag already keeps it and does not get a second one in front.
      EXPECT_EQ(name, c.baseFont);
    } else {
      // Six letters, a plus sign and the five letters of Arial.
      ASSERT_EQ(name.size(), 12u) << name;
      EXPECT_EQ(name.substr(6), "+Arial");
      tags.insert(name + c.text);
    }
    IDictionary* descriptor = file.Dictionary(10)->GetDictionary("FontDescriptor");
    // BaseFont and FontName must agree, so the tag goes into both.
    EXPECT_EQ(NameOf(descriptor, "FontName"), name);
    IStreamObject* program = descriptor->GetStream("FontFile2");
    ASSERT_TRUE(program);
    // Length1 is the length of the program before compression, not of the stream as stored.
    EXPECT_EQ(program->GetNumeric("Length1")->GetUInt(), Decoded(program).size());
    // The descriptor the font shared is left as it was.
    EXPECT_FALSE(file.Dictionary(11)->Get("FontFile2"));
  }
  // The same glyphs give the same tag; others another.
  EXPECT_EQ(tags.size(), 2u);
}

TEST(Embed, AFaceOfACollectionIsEmbeddedAsAFontOfItsOwn) {
  CFontFile file;
  file.Object(10,
              "<< /Type /Font /Subtype /Type0 /BaseFont /NotoSansCJKjp-Regular /Encoding /Identity-H "
              "/DescendantFonts [11 0 R] >>");
  file.Object(11,
              "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /NotoSansCJKjp-Regular /CIDSystemInfo "
              "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 12 0 R >>");
  file.Object(
      12, "<< /Type /FontDescriptor /FontName /NotoSansCJKjp-Regular /Flags 32 /FontBBox [0 0 1000 1000] >>");
  ISmartPtr<IFontFile> program = OpenProgram("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  ASSERT_TRUE(program && program->IsValid());
  // Makes sure that the installed file is a collection; with a single font in it the test would
  // show nothing.
  ASSERT_GT(static_cast<CTrueTypeFont*>(program.Get())->GetFaceCount(), 1u);
  CFont* font = file.Font(10);
  // Sets the program by hand, so the test does not depend on which font the application would
  // choose for this name.
  font->SetFontFile(program.Get());
  ASSERT_TRUE(font->EmbedProgram());
  IStreamObject* stream = file.Dictionary(11)->GetDictionary("FontDescriptor")->GetStream("FontFile3");
  ASSERT_TRUE(stream);
  EXPECT_EQ(NameOf(stream, "Subtype"), "OpenType");
  const std::string bytes = Decoded(stream);
  // OTTO is the signature of a single OpenType font with CFF outlines. A collection copied as it
  // stands would begin with ttcf, which a FontFile3 of subtype OpenType cannot hold.
  EXPECT_EQ(bytes.substr(0, 4), "OTTO");
  EXPECT_FALSE(font->EmbedProgram());  // embedded now
}

TEST(Embed, AMultipleMasterSubstituteIsConvertedToTrueType) {
  CFontFile file;
  PageDocument(file, "<< /Font << /F1 10 0 R >> >>", "BT /F1 12 Tf (AV) Tj ET");
  file.Object(10,
              "<< /Type /Font /Subtype /Type1 /BaseFont /FooBarUnknown /Encoding /WinAnsiEncoding "
              "/FontDescriptor 11 0 R >>");
  file.Object(11,
              "<< /Type /FontDescriptor /FontName /FooBarUnknown /Flags 32 /FontBBox [0 0 1000 1000] "
              "/StemV 80 /ItalicAngle 0 >>");
  CFont* font = file.Font(10);
  ISmartPtr<IFontFile> substitute;
  font->GetFontFile(substitute, true, false);
  // The name is unknown, so the font is drawn with a multiple master program set to its width and
  // weight. Such a program must be turned into another form before it is embedded.
  ASSERT_TRUE(substitute && substitute->IsMultipleMaster());
  // Taken before embedding, because the font reads its widths from the new Widths array
  // afterwards.
  const double widthA = font->GetGlyphMetrics()->GetWidth('A');
  ASSERT_TRUE(font->EmbedUsedGlyphs());
  IDictionary* dict = file.Dictionary(10);
  // The dictionary changes with the program: TrueType outlines need the subtype TrueType and a
  // FontFile2, and the kind of the open font object follows. The prefix mm goes into both names.
  EXPECT_EQ(NameOf(dict, "Subtype"), "TrueType");
  EXPECT_EQ(NameOf(dict, "BaseFont"), "mmFooBarUnknown");
  EXPECT_EQ(font->GetKind(), FontKindTrueType);
  IArray* widths = dict->GetArray("Widths");
  ASSERT_TRUE(widths);
  EXPECT_EQ(widths->GetCount(), 256u);
  // The widths of the text must stay as they were measured with the substitute, now in thousandths
  // of the em and indexed by code.
  EXPECT_NEAR(widths->GetNumericAt('A')->GetReal(), widthA * 1000, 1e-6);
  IDictionary* descriptor = dict->GetDictionary("FontDescriptor");
  EXPECT_EQ(NameOf(descriptor, "FontName"), "mmFooBarUnknown");
  ASSERT_TRUE(descriptor->GetStream("FontFile2"));
  // Read back, the embedded program draws the text.
  ISmartPtr<IFontFile> embedded;
  font->GetFontFile(embedded, false, true);
  ASSERT_TRUE(embedded);
  EXPECT_EQ(embedded->GetFormat(), FontFormatTrueType);
  EXPECT_NE(font->GetEncoding()->GetGlyph('A'), 0);
}

TEST(WriteAsTrueType, AType1ProgramIsWrittenWithItsCharacters) {
  CFontFile file;
  file.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  CFont* font = file.Font(10);
  ISmartPtr<IFontFile> source;
  font->GetFontFile(source, true, false);
  ASSERT_TRUE(source);
  // Gives a complete font file in a stream. The document keeps the font as it was, so the source
  // can still be compared below.
  ISmartPtr<IStream> written = font->WriteAsTrueType();
  ASSERT_TRUE(written);
  ISmartPtr<IStream> holder = written;
  ISmartPtr<IFontFile> program = CreateFontFile(holder, 0, nullptr, 1);
  ASSERT_TRUE(program && program->IsValid());
  EXPECT_EQ(program->GetFormat(), FontFormatTrueType);
  for (char16_t c : std::u16string(u"AVz\u00E9")) {
    const uint16_t glyph = program->GlyphIdFromCode(c, false);
    ASSERT_NE(glyph, 0) << int(c);
    // The written font is asked by Unicode character, the source by its one-byte code. For these
    // four characters both numbers are equal, and 0xE9 is the WinAnsi code of é.
    const uint16_t sourceGlyph = font->GetEncoding()->GetGlyph(c == u'\u00E9' ? 0xE9 : c);
    EXPECT_NEAR(program->GetAdvanceWidth(glyph), source->GetAdvanceWidth(sourceGlyph), 0.001) << int(c);
  }
}

TEST(Embed, AStandInForACIDFontIsEmbeddedOnlyWhereItsGlyphsCanBeNamedByCID) {
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def 1 begincodespacerange "
      "<0000> <ffff> endcodespacerange 2 beginbfchar <0001> <0041> <0002> <0042> endbfchar endcmap "
      "CMapName currentdict /CMap defineresource pop end end";
  CFontFile file;
  PageDocument(file, "<< /Font << /F1 10 0 R /F2 20 0 R >> >>",
               "BT /F1 12 Tf <00010002> Tj /F2 12 Tf <3042> Tj ET");
  file.Object(10,
              "<< /Type /Font /Subtype /Type0 /BaseFont /NoSuchCIDFont /Encoding /Identity-H "
              "/DescendantFonts [11 0 R] /ToUnicode 12 0 R >>");
  file.Object(
      11,
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /NoSuchCIDFont /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 13 0 R /DW 1000 >>");
  file.Stream(12, "", toUnicode);
  file.Object(13, "<< /Type /FontDescriptor /FontName /NoSuchCIDFont /Flags 32 /FontBBox [0 0 1000 1000] >>");
  // CIDs of a character collection in a CFF-keyed font: a stand-in has CIDs of its own.
  file.Object(20,
              "<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /UniJIS-UTF16-H "
              "/DescendantFonts [21 0 R] >>");
  file.Object(21,
              "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Mincho /CIDSystemInfo << /Registry (Adobe) "
              "/Ordering (Japan1) /Supplement 6 >> /FontDescriptor 22 0 R >>");
  file.Object(22, "<< /Type /FontDescriptor /FontName /Mincho /Flags 4 /FontBBox [0 0 1000 1000] >>");

  CFont* mincho = file.Font(20);
  ISmartPtr<IFontFile> standIn;
  mincho->GetFontFile(standIn, true, false);
  ASSERT_TRUE(standIn);
  EXPECT_FALSE(mincho->EmbedUsedGlyphs());
  EXPECT_FALSE(mincho->IsEmbedded());

  CFont* font = file.Font(10);
  ISmartPtr<IFontFile> substitute;
  font->GetFontFile(substitute, true, false);
  ASSERT_TRUE(substitute && font->IsSubstituted());
  const uint32_t codes[] = {::TQ::PDF::Test::TwoByteCode(1), ::TQ::PDF::Test::TwoByteCode(2)};
  std::string before[2];
  for (int i = 0; i < 2; ++i) {
    const uint16_t glyph = font->GetEncoding()->GetGlyph(codes[i]);
    ASSERT_NE(glyph, 0);
    // Kept before embedding, since the same codes lead to other glyph ids afterwards and only the
    // shapes can be compared.
    before[i] = ::TQ::PDF::Test::Outline(substitute.Get(), glyph);
  }
  ASSERT_TRUE(font->EmbedUsedGlyphs());
  ASSERT_TRUE(font->IsEmbedded());
  ISmartPtr<IFontFile> embedded;
  font->GetFontFile(embedded, false, true);
  ASSERT_TRUE(embedded);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(::TQ::PDF::Test::Outline(embedded.Get(), font->GetEncoding()->GetGlyph(codes[i])), before[i])
        << i;
}

TEST(Embed, AStandInWithoutAnEncodingIsWrittenWithTheNamesItDrewTheCodesWith) {
  // Codes of the standard encoding that WinAnsi gives other characters (ae, oslash, fi), and
  // one both share.
  CFontFile file;
  PageDocument(file, "<< /Font << /F1 10 0 R >> >>", "BT /F1 12 Tf <61f1f9ae> Tj ET");
  file.Object(
      10, "<< /Type /Font /Subtype /TrueType /BaseFont /ArialMT /FirstChar 32 /LastChar 255 /Widths [" + [] {
        std::string widths;
        // 224 widths for the codes 32 to 255, to match FirstChar and LastChar.
        for (int i = 32; i <= 255; ++i) widths += "556 ";
        return widths;
      }() + "] /FontDescriptor 11 0 R >>");
  file.Object(11,
              "<< /Type /FontDescriptor /FontName /ArialMT /Flags 32 /FontBBox [-665 -325 2000 1006] "
              "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>");
  CFont* font = file.Font(10);
  ISmartPtr<IFontFile> standIn;
  font->GetFontFile(standIn, true, false);
  ASSERT_TRUE(standIn && font->IsSubstituted());
  // In the standard encoding 0xF1 is ae, 0xF9 oslash and 0xAE fi; WinAnsi has ñ, ù and the
  // registered sign there. Only the letter a has the same code in both.
  const std::map<uint32_t, std::string> names = {{0x61, "a"}, {0xF1, "ae"}, {0xF9, "oslash"}, {0xAE, "fi"}};
  std::map<uint32_t, std::string> before;
  for (const auto& [code, name] : names)
    before[code] = ::TQ::PDF::Test::Outline(standIn.Get(), font->GetEncoding()->GetGlyph(code));
  // The font must get an Encoding when it is embedded: without one, the codes would be read
  // through the new program and could draw other glyphs.
  ASSERT_TRUE(font->EmbedUsedGlyphs());

  // The written encoding read as every reader reads it: WinAnsi and the differences from it.
  IDictionary* encoding = file.Dictionary(10)->GetDictionary("Encoding");
  ASSERT_TRUE(encoding);
  EXPECT_EQ(NameOf(encoding, "BaseEncoding"), "WinAnsiEncoding");
  std::map<uint32_t, std::string> differences;
  IArray* list = encoding->GetArray("Differences");
  ASSERT_TRUE(list);
  // Differences is a list in which a number sets the current code and each name after it takes
  // that code and moves on by one: [241 /ae /x] names 241 and 242.
  uint32_t next = 0;
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    IObject* item = list->GetResolvedAt(i);
    if (item->GetType() == ObjectNumeric) {
      next = static_cast<INumeric*>(item)->GetUInt();
    } else {
      differences[next++] = static_cast<IName*>(item)->GetValue();
    }
  }
  // The letter a is the same in WinAnsi, so it must not be listed as a difference.
  EXPECT_EQ(differences.count(0x61), 0u);
  ISmartPtr<IFontFile> embedded;
  font->GetFontFile(embedded, false, true);
  ASSERT_TRUE(embedded);
  for (const auto& [code, name] : names) {
    SCOPED_TRACE(name);
    // A code that is not listed gives an empty name here and fails the comparison.
    if (code != 0x61) EXPECT_EQ(differences[code], name);
    EXPECT_EQ(::TQ::PDF::Test::Outline(embedded.Get(), font->GetEncoding()->GetGlyph(code)), before[code]);
  }
}

TEST(Embed, AnIdentityStandInDrawsAndReadsItsCIDsAsCharactersNotThroughTheMissingProgramsMap) {
  // The CIDToGIDMap names glyphs of the absent program: 'U' (CID 0x55) as glyph 56, 'e' with
  // caron (CID 0x11B) as glyph 700.
  std::string map(131072, '\0');
  // Entries are two bytes, high byte first. 56 fits the low byte; 700 is 0x02BC and is split into
  // 0x02 and 0xBC, at the offsets 566 and 567 of CID 0x11B.
  map[2 * 0x55 + 1] = 56;
  map[2 * 0x11B] = 700 >> 8;
  map[2 * 0x11B + 1] = static_cast<char>(700 & 0xFF);
  CFontFile file;
  PageDocument(file, "<< /Font << /F1 10 0 R >> >>", "BT /F1 12 Tf <0055011b> Tj ET");
  file.Object(10,
              "<< /Type /Font /Subtype /Type0 /BaseFont /TimesNewRomanPS-BoldMT /Encoding /Identity-H "
              "/DescendantFonts [11 0 R] >>");
  file.Object(11,
              "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /TimesNewRomanPS-BoldMT /CIDSystemInfo "
              "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /CIDToGIDMap 12 0 R /DW 600 "
              "/FontDescriptor 13 0 R >>");
  file.FlateStream(12, "", map);
  file.Object(13,
              "<< /Type /FontDescriptor /FontName /TimesNewRomanPS-BoldMT /Flags 34 "
              "/FontBBox [-558 -328 2000 1056] /ItalicAngle 0 /Ascent 891 /Descent -216 /StemV 136 >>");
  CFont* font = file.Font(10);
  ISmartPtr<IFontFile> standIn;
  font->GetFontFile(standIn, true, false);
  ASSERT_TRUE(standIn && font->IsSubstituted());
  const struct {
    uint32_t cid;
    const char16_t* text;
  } cases[] = {{0x55, u"U"}, {0x11B, u"\u011B"}};
  std::string before[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const uint32_t code = ::TQ::PDF::Test::TwoByteCode(cases[i].cid);
    const uint16_t glyph = font->GetEncoding()->GetGlyph(code);
    EXPECT_EQ(glyph, standIn->GlyphIdFromCode(cases[i].text[0], false));
    WString text;
    EXPECT_TRUE(font->GetEncoding()->GetUnicode(code, text, false));
    EXPECT_EQ(text, WString(cases[i].text));
    before[i] = ::TQ::PDF::Test::Outline(standIn.Get(), glyph);
    // An empty outline would compare equal to any other empty one, and the check after embedding
    // would then prove nothing.
    ASSERT_FALSE(before[i].empty());
  }
  // Embedding replaces the old CIDToGIDMap. From here on the CIDs go through the map written for
  // the new program, and must draw the same shapes.
  ASSERT_TRUE(font->EmbedUsedGlyphs());
  ISmartPtr<IFontFile> embedded;
  font->GetFontFile(embedded, false, true);
  ASSERT_TRUE(embedded);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const uint32_t code = ::TQ::PDF::Test::TwoByteCode(cases[i].cid);
    EXPECT_EQ(::TQ::PDF::Test::Outline(embedded.Get(), font->GetEncoding()->GetGlyph(code)), before[i]);
    // The characters stay readable once the glyphs are the document's own.
    WString text;
    EXPECT_TRUE(font->GetEncoding()->GetUnicode(code, text, false));
    EXPECT_EQ(text, WString(cases[i].text));
  }
}

TEST(WriteAsTrueType, AnEmbeddedCompositeFontIsWrittenWithTheCharactersOfItsCodes) {
  // A Droid font made with its program embedded, shown with CJK text, saved and read again.
  CFontFile file;
  PageDocument(file, "<< >>", "BT /F1 12 Tf <4E2D658765E5672C8A9E> Tj ET");
  CDom& dom = file.Open();
  ISmartPtr<IFontFile> program = OpenProgram(kDroid);
  // The flag after the nullptr embeds the program in the new font. The codes on the page are
  // two-byte characters, as such a font uses the character as CID.
  CFont* made = dom.CreateCIDFont(program.Get(), true, 0, nullptr, true, false, false);
  ASSERT_TRUE(made);
  IObjectFactory* factory = dom.GetObjectStorage();
  IDictionary* fonts = factory->CreateDictionary(nullptr, false);
  fonts->Set("F1", factory->CreateReference(made->GetDictionary()));
  IDictionary* resources = factory->CreateDictionary(nullptr, false);
  resources->Set("Font", fonts);
  // The page was written with empty resources, because the font exists only once the document is
  // open; it is put in here, before saving.
  file.Dictionary(3)->Set("Resources", resources);
  ISmartPtr<IStream> saved = CMemoryStream::Create();
  dom.Save(saved, true);
  // Saving leaves the position behind the last byte, so the stream goes back to its start before
  // it is loaded.
  saved->Rewind();
  CDom reopened;
  reopened.Load(saved);
  const auto& pages = reopened.GetDocProps()->GetPageTree()->GetPageDictionaries();
  ASSERT_EQ(pages.size(), 1u);
  IDictionary* pageAgain = pages[0];
  CFont* font = CFont::FromDictionary(
      pageAgain->GetDictionary("Resources")->GetDictionary("Font")->GetDictionary("F1"));
  ASSERT_TRUE(font && font->IsEmbedded());

  // Character to glyph as the encoding reports it; the loop below finds the same map the long way,
  // by asking for the glyph of every CID.
  FontGlyphMap expected;
  font->GetEncoding()->BuildUnicodeGlyphMap(expected);
  // The ToUnicode map is the identity: every code that reaches a glyph keeps its character,
  // the font's own characters (CJK ideographs among them) and the private-use codes of the
  // glyphs no character reaches.
  std::map<uint32_t, uint16_t> reached;
  // The CID is used as the character, which holds here because ToUnicode is the identity. The
  // counter is 32 bits wide so that it can pass 0xFFFF and end the loop.
  for (uint32_t cid = 0; cid <= 0xFFFF; ++cid) {
    if (const uint16_t glyph = font->GetEncoding()->GetGlyph(::TQ::PDF::Test::TwoByteCode(cid)))
      reached[cid] = glyph;
  }
  EXPECT_GT(reached.size(), 34000u);
  const std::map<uint32_t, uint16_t> built(expected.begin(), expected.end());
  EXPECT_EQ(built, reached);
  for (char16_t c : std::u16string(u"\u4E2D\u6587\u65E5\u672C\u8A9E\u3042")) {
    const auto found = reached.find(c);
    ASSERT_NE(found, reached.end()) << int(c);
    // The embedded program kept its glyph ids: a character leads to the same id in the saved
    // document as in the font file it was made from.
    EXPECT_EQ(found->second, program->GlyphIdFromCode(c, false)) << int(c);
  }

  ISmartPtr<IStream> written = font->WriteAsTrueType();
  ASSERT_TRUE(written);
  ISmartPtr<IStream> holder = written;
  ISmartPtr<IFontFile> converted = CreateFontFile(holder, 0, nullptr, 1);
  ASSERT_TRUE(converted && converted->IsValid());
  // fontTools reads the written cmap as the map: the same codes on the same glyphs, no others.
  written->Rewind();
  // The stream was just read as a font, so it is rewound above before its bytes are copied to a
  // file for the script.
  std::string bytes(static_cast<size_t>(written->GetSize()), '\0');
  written->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  std::string lines;
  for (const auto& [unicode, glyph] : reached)
    lines += std::to_string(unicode) + " " + std::to_string(glyph) + "\n";
  Testing::CTempFolder folder("tq-write-as-ttf");
  ASSERT_TRUE(folder.Ok());
  // The script gets the font, its glyph count and a text file with one line "character glyph" for
  // each pair. A status other than 0 fails the test and shows the output of the script.
  const auto check = Testing::RunProgram(
      {"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/tests/fonts/programs/check_written_font.py", "cmap",
       folder.Write("written.ttf", bytes), std::to_string(converted->GetGlyphCount()),
       folder.Write("map.txt", lines)});
  EXPECT_EQ(check.status, 0) << check.output;
}

// The page drawn by mutool and pdftoppm at 150 dpi (empty when a peer is missing or fails).
std::vector<std::string> PeerPixels(const Testing::CTempFolder& folder, const std::string& pdf) {
  std::vector<std::string> images;
  // The output names are built from the name of the PDF, so pictures of before.pdf and after.pdf
  // do not overwrite each other in the same folder.
  const std::string mutool = folder.File(pdf + ".mu.ppm");
  const std::string stem = folder.File(pdf + ".pp");
  const auto mu = Testing::RunProgram({"mutool", "draw", "-q", "-r", "150", "-o", mutool, folder.File(pdf)});
  // With -singlefile the picture is named after the stem without a page number, so it is found as
  // the stem plus .ppm.
  const auto pp = Testing::RunProgram({"pdftoppm", "-r", "150", "-singlefile", folder.File(pdf), stem});
  // The result has two entries in a fixed order, mutool first. A failed run leaves an empty string
  // in its place, so the index still tells the renderer.
  images.push_back(mu.status == 0 ? CFontFile::ReadFile(mutool.c_str()) : std::string());
  images.push_back(pp.status == 0 ? CFontFile::ReadFile((stem + ".ppm").c_str()) : std::string());
  return images;
}

TEST(Embed, WidthsEqualToTheFontsOwnLeaveAnEmbeddedFontDrawnAsBefore) {
  // DejaVuSans embedded whole, with Widths that are its own advances; written again as a subset
  // with those widths, it draws the same pixels in both peers (bearings kept, advances unchanged).
  const std::string ttf = CFontFile::ReadFile(kDejaVu);
  ISmartPtr<IFontFile> source = OpenProgram(kDejaVu);
  std::string widths;
  for (uint32_t code = 32; code <= 126; ++code) {
    char text[32];
    // Six decimals, because the advances are not whole thousandths of the em; rounded to integers
    // they would no longer equal the widths of the program, and glyphs could move.
    std::snprintf(text, sizeof text, " %.6f",
                  source->GetAdvanceWidth(source->GlyphIdFromCode(code, false)) * 1000);
    widths += text;
  }
  CFontFile file;
  PageDocument(file, "<< /Font << /F1 10 0 R >> >>", "BT /F1 36 Tf 20 80 Td (ABBA Wavy bumps) Tj ET");
  file.Object(
      10,
      "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding /FirstChar 32 "
      "/LastChar 126 /Widths [" +
          widths + "] /FontDescriptor 11 0 R >>");
  file.Object(11,
              "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
              "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 12 0 R >>");
  file.FlateStream(12, "/Length1 " + std::to_string(ttf.size()), ttf);
  CDom& dom = file.Open();
  Testing::CTempFolder folder("embed-widths");
  ASSERT_TRUE(folder.Ok());
  // Writes the document in its present state under the given name. It is called once before and
  // once after the font is changed.
  auto save = [&](const std::string& name) {
    ISmartPtr<IStream> out = CMemoryStream::Create();
    dom.Save(out, true);
    out->Rewind();
    std::string bytes(size_t(out->GetSize()), '\0');
    out->Read(bytes.data(), uint32_t(bytes.size()));
    folder.Write(name, bytes);
  };
  save("before.pdf");

  CFont* font = CFont::FromDictionary(dom.GetDocProps()
                                          ->GetPageTree()
                                          ->GetPageDictionaries()[0]
                                          ->GetDictionary("Resources")
                                          ->GetDictionary("Font")
                                          ->GetDictionary("F1"));
  ASSERT_TRUE(font && font->IsEmbedded());
  FontWidthMap glyphWidths;
  // The widths go by glyph, not by code. They are collected while the font still has its whole
  // program, and handed to Embed together with the glyphs to keep.
  font->GetEncoding()->CollectGlyphWidths(glyphWidths, font->GetGlyphMetrics());
  FontGlyphMap used;
  for (char c : std::string("ABBA Wavy bumps")) {
    // The code goes through the encoding to a glyph id of the whole program. The cast keeps a char
    // from turning into a negative code.
    const uint16_t glyph = font->GetEncoding()->GetGlyph(uint8_t(c));
    used[glyph] = glyph;
  }
  // The font is embedded already, and yet its program is written anew, because the call names
  // glyphs and widths. Without them Embed leaves an embedded font alone.
  ASSERT_TRUE(font->Embed(&used, &glyphWidths, true));
  IStreamObject* program = font->GetDescriptor()->GetStream("FontFile2");
  ASSERT_TRUE(program);
  EXPECT_LT(Decoded(program).size(), ttf.size() / 4);  // a subset now
  save("after.pdf");

  const auto before = PeerPixels(folder, "before.pdf");
  const auto after = PeerPixels(folder, "after.pdf");
  for (int i = 0; i < 2; ++i) {
    // A missing renderer fails the test here; two empty pictures would otherwise be equal.
    ASSERT_FALSE(before[i].empty()) << (i ? "pdftoppm" : "mutool");
    // Compared as a plain condition, so a failure prints the name of the renderer and not the
    // bytes of two pictures.
    EXPECT_TRUE(before[i] == after[i]) << (i ? "pdftoppm" : "mutool");
  }
}

TEST(FontEmbedder, FindsFontsOfFormsAndSkipsWhatTheApplicationSupplies) {
  CFontFile file;
  PageDocument(file, "<< /Font << /F1 10 0 R >> /XObject << /X1 11 0 R >> >>",
               "BT /F1 12 Tf (Hi) Tj ET /X1 Do");
  file.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  file.Stream(11, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /F2 12 0 R >> >>",
              "BT /F2 10 Tf (In form) Tj ET");
  file.Object(12, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
  CDom& dom = file.Open();

  // Without the option, fonts the application has stay as they are, and that is success; a
  // font marked for embedding is embedded all the same.
  file.Font(12)->ForceEmbedding();
  {
    CFontEmbedder embedder(&dom);
    // Helvetica is one of the fonts the application supplies, so it is passed over without turning
    // the result to false, while the marked Courier is embedded.
    EXPECT_TRUE(embedder.RunWithOption(false));
  }
  EXPECT_FALSE(file.Font(10)->IsEmbedded());
  EXPECT_TRUE(file.Font(12)->IsEmbedded());
  {
    CFontEmbedder embedder(&dom);
    // A second walk over the same document: Courier is embedded already and is no obstacle, and
    // Helvetica now gets its program.
    EXPECT_TRUE(embedder.RunWithOption(true));
  }
  EXPECT_TRUE(file.Font(10)->IsEmbedded());
  // A Type 1 program is embedded whole and claims no subset.
  EXPECT_FALSE(file.Font(10)->IsSubset());
}

TEST(FontEmbedder, AFontThatCannotBeEmbeddedFailsTheWalkOnly) {
  CFontFile file;
  PageDocument(file, "<< /Font << /F1 10 0 R /F2 11 0 R >> >>", "BT /F1 12 Tf <0041> Tj /F2 12 Tf (b) Tj ET");
  // A CID font with CFF outlines drawn by a TrueType stand-in: that program cannot be its FontFile.
  file.Object(10,
              "<< /Type /Font /Subtype /Type0 /BaseFont /NoSuchFontAnywhere /Encoding /Identity-H "
              "/DescendantFonts [12 0 R] >>");
  file.Object(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
  file.Object(12,
              "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /NoSuchFontAnywhere /CIDSystemInfo "
              "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 13 0 R >>");
  file.Object(
      13, "<< /Type /FontDescriptor /FontName /NoSuchFontAnywhere /Flags 32 /FontBBox [0 0 1000 1000] >>");
  CFontEmbedder embedder(&file.Open());
  // One font fails, so the result is false, but the walk goes on: Times-Roman is named after the
  // failing font and is embedded all the same.
  EXPECT_FALSE(embedder.RunWithOption(true));
  EXPECT_TRUE(file.Font(11)->IsEmbedded());
  EXPECT_FALSE(file.Font(10)->IsEmbedded());
}

TEST(CreateStandardFont, StandardNamesRecordsAndTheArialFallback) {
  CFontFile file;
  CDom& dom = OpenEmpty(file);
  struct Case {
    const char16_t* family;
    int32_t weight, italic;
    const char* baseFont;
  };
  // Weight and slant choose the name within the family: 700 is bold, and a slant other than 0
  // gives the oblique form. The family Times-Roman turns into Times-Bold, so the style is not
  // simply added to the name.
  const Case cases[] = {
      {u"Helvetica", 700, 2, "Helvetica-BoldOblique"},
      {u"Helvetica", 400, 0, "Helvetica"},
      {u"Courier", 400, 2, "Courier-Oblique"},
      {u"Times-Roman", 700, 0, "Times-Bold"},
  };
  for (const Case& c : cases) {
    CFont* font = dom.CreateStandardFont(c.family, 5, c.weight, c.italic, false, false, false, true);
    ASSERT_TRUE(font) << c.baseFont;
    EXPECT_EQ(NameOf(font->GetDictionary(), "BaseFont"), c.baseFont);
    EXPECT_EQ(NameOf(font->GetDictionary(), "Subtype"), "Type1");
    // A standard font carries no descriptor, as readers know its metrics.
    EXPECT_FALSE(font->GetDictionary()->Get("FontDescriptor"));
    // The second call with the same values gives the same font object, not another copy in the
    // document.
    EXPECT_EQ(dom.CreateStandardFont(c.family, 5, c.weight, c.italic, false, false, false, true), font);
  }
  EXPECT_FALSE(dom.CreateStandardFont(u"NoSuchFamilyAnywhere", 0, 400, 0, false, false, false, true));
  // The only change from the call before is the second flag, which allows a fallback: the unknown
  // family then gives a font in place of null.
  CFont* fallback = dom.CreateStandardFont(u"NoSuchFamilyAnywhere", 0, 400, 0, false, true, false, true);
  ASSERT_TRUE(fallback);
  ISmartPtr<IFontFile> program;
  fallback->GetFontFile(program, false, false);
  ASSERT_TRUE(program);
  WString family;
  program->GetFamilyName(family);
  // The fallback is Arial, for which the test system has Liberation Sans. It is a TrueType font of
  // the system and not one of the standard fonts.
  EXPECT_EQ(family, u"Liberation Sans");
  EXPECT_EQ(NameOf(fallback->GetDictionary(), "Subtype"), "TrueType");
}

TEST(CreateStandardFont, TheFormsDefaultFontsComeFirst) {
  CFontFile file;
  file.Object(
      1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /DR << /Font << /Helv 10 0 R /Emb 11 0 R >> >> >> >>");
  file.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  file.Object(
      11,
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
      "/FontDescriptor << /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontFile 12 0 R >> >>");
  file.Stream(12, "", "not a program");
  CDom& dom = OpenEmpty(file);
  // The form's Helvetica is the application's Arial, regular and upright.
  CFont* font = dom.CreateStandardFont(u"Arial", 5, 400, 0, false, false, false, false);
  ASSERT_TRUE(font);
  // The result is the very dictionary of the form and no new font. The second Helvetica of the
  // form has a program of its own and is not the one taken.
  EXPECT_EQ(font->GetDictionary(), file.Dictionary(10));
}

TEST(CreateCIDFont, CompositeUnicodeAndGlyphIndexedFonts) {
  CFontFile file;
  CDom& dom = OpenEmpty(file);
  ISmartPtr<IFontFile> program = OpenProgram(kDejaVu);
  // The flags say, in this order: composite, then after the nullptr embedded, indexed by glyph,
  // and recorded for later calls. The calls below change one or two of them at a time.
  CFont* font = dom.CreateCIDFont(program.Get(), true, 0, nullptr, false, false, false);
  ASSERT_TRUE(font);
  IDictionary* dict = font->GetDictionary();
  EXPECT_EQ(NameOf(dict, "Subtype"), "Type0");
  EXPECT_EQ(NameOf(dict, "Encoding"), "Identity-H");
  EXPECT_EQ(NameOf(dict, "BaseFont"), "DejaVuSans");  // not embedded: no tag
  const std::string toUnicode = Decoded(dict->GetStream("ToUnicode"));
  EXPECT_EQ(toUnicode.size(), 348u);
  // One range maps every two-byte code to the character of the same number, which is possible
  // because CIDs are characters in this font. The text is fixed, so its length is too.
  EXPECT_NE(toUnicode.find("<0000> <ffff> <0000>\nendbfrange\n"), std::string::npos);
  IDictionary* descendant = font->GetDescendant();
  EXPECT_EQ(NameOf(descendant, "Subtype"), "CIDFontType2");
  const std::string map = Decoded(descendant->GetStream("CIDToGIDMap"));
  ASSERT_EQ(map.size(), 131072u);
  // The entry at twice the character holds its glyph, high byte first, the same glyph that the
  // program gives for the character.
  EXPECT_EQ(uint8_t(map[2 * 'A']) << 8 | uint8_t(map[2 * 'A' + 1]), program->GlyphIdFromCode('A', false));
  for (const auto& run : Runs(descendant->GetArray("W"))) EXPECT_LE(run.second.size(), 8191u);
  // The default width is that of glyph 0, so a CID without an entry in W is as wide as the missing
  // glyph that it draws.
  EXPECT_NEAR(descendant->GetNumeric("DW")->GetReal(), program->GetAdvanceWidth(0) * 1000, 1e-6);
  // The text reads back through the fixed ToUnicode map.
  WString text;
  EXPECT_TRUE(font->GetEncoding()->GetUnicode(::TQ::PDF::Test::TwoByteCode(0x4E), text, false));
  EXPECT_EQ(text, u"N");

  CFont* byGlyph = dom.CreateCIDFont(program.Get(), true, 0, nullptr, false, true, false);
  ASSERT_TRUE(byGlyph);
  // With glyph ids as codes the number of a code says nothing about its character, so the identity
  // ToUnicode must not be written.
  EXPECT_FALSE(byGlyph->GetDictionary()->Get("ToUnicode"));
  const auto runs = Runs(byGlyph->GetDescendant()->GetArray("W"));
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].first, 0u);
  size_t widths = 0;
  for (const auto& run : runs) widths += run.second.size();
  // W starts at CID 0 and has a width for every glyph of the program, split into as many runs as
  // needed.
  EXPECT_EQ(widths, program->GetGlyphCount());

  CFont* simple = dom.CreateCIDFont(program.Get(), false, 0, nullptr, true, false, false);
  ASSERT_TRUE(simple);
  EXPECT_EQ(NameOf(simple->GetDictionary(), "BaseFont"), "DejaVuSans");  // never tagged
  EXPECT_EQ(NameOf(simple->GetDictionary(), "Encoding"), "WinAnsiEncoding");
  // 224 is the number of codes from 32 to 255.
  EXPECT_EQ(simple->GetDictionary()->GetArray("Widths")->GetCount(), 224u);
  // The descent lies below the baseline in both descriptors (DejaVu Sans: 236 units of 1000).
  for (IDictionary* owner : {descendant, simple->GetDictionary()}) {
    IDictionary* descriptor = owner->GetDictionary("FontDescriptor");
    ASSERT_TRUE(descriptor && descriptor->GetNumeric("Descent"));
    EXPECT_NEAR(descriptor->GetNumeric("Descent")->GetReal(), -236, 0.5);
  }

  // An embedded composite font is tagged, at random: two fonts of one program differ.
  std::set<std::string> names;
  for (int i = 0; i < 2; ++i) {
    CFont* embedded = dom.CreateCIDFont(program.Get(), true, 0, nullptr, true, false, false);
    ASSERT_TRUE(embedded);
    const std::string name = NameOf(embedded->GetDictionary(), "BaseFont");
    // Six letters, a plus sign and the ten letters of DejaVuSans.
    EXPECT_EQ(name.size(), 17u) << name;
    EXPECT_EQ(name.substr(6), "+DejaVuSans");
    names.insert(name);
    EXPECT_TRUE(embedded->IsEmbedded());
    IStreamObject* file2 = embedded->GetDescriptor()->GetStream("FontFile2");
    ASSERT_TRUE(file2);
    EXPECT_EQ(file2->GetNumeric("Length1")->GetUInt(), Decoded(file2).size());
  }
  // This differs from the tag made when used glyphs are embedded, which follows from its seed and
  // repeats for the same glyphs.
  EXPECT_EQ(names.size(), 2u);

  // Records give the same font for the same program and kind.
  CFont* recorded = dom.CreateCIDFont(program.Get(), true, 0, nullptr, false, false, true);
  EXPECT_EQ(dom.CreateCIDFont(program.Get(), true, 0, nullptr, false, false, true), recorded);
}

TEST(CreateCIDFont, UnreachedGlyphsTakePrivateUseCodesUpToF8FFOnly) {
  CFontFile file;
  CDom& dom = OpenEmpty(file);
  ISmartPtr<IFontFile> program = OpenProgram(kDroid);
  ASSERT_TRUE(program && program->IsValid());
  CFont* font = dom.CreateCIDFont(program.Get(), true, 0, nullptr, false, false, false);
  ASSERT_TRUE(font);
  const std::string map = Decoded(font->GetDescendant()->GetStream("CIDToGIDMap"));
  ASSERT_EQ(map.size(), 131072u);
  // Reads the map as a reader does: two bytes at twice the CID, high byte first, made unsigned
  // before they are joined.
  auto entry = [&](uint32_t c) { return uint16_t(uint8_t(map[2 * c]) << 8 | uint8_t(map[2 * c + 1])); };
  // More glyphs than private codes: the whole area is used, and nothing above it is claimed.
  for (uint32_t c = 0xE000; c <= 0xF8FF; ++c) ASSERT_NE(entry(c), 0) << std::hex << c;
  // Above the area an entry may come only from the character map of the program. A glyph placed
  // here would take the code of a real character, such as the compatibility ideographs from F900
  // on.
  for (uint32_t c = 0xF900; c <= 0xFFFF; ++c)
    ASSERT_EQ(entry(c), program->GlyphIdFromCode(c, false)) << std::hex << c;
}

TEST(MergeDeltaFont, AFirstPackageIsReadOnceAndFoundByItsFamily) {
  CFontFile file;
  CDom& dom = OpenEmpty(file);
  const std::string bytes = CFontFile::ReadFile(kDejaVu);
  DeltaFontMerge first;
  // The key is what marks a package as read. The second merge uses the same one.
  first.fontKey = "key";
  dom.MergeDeltaFont(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), 0, first);
  EXPECT_EQ(first.familyName, u"DejaVu Sans");
  DeltaFontMerge again;
  again.fontKey = "key";
  dom.MergeDeltaFont(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), 0, again);
  // The family name is filled in only when a package is read, so an empty one shows that the
  // second call left early.
  EXPECT_TRUE(again.familyName.empty());
  // Finds the merged font by the family name that the merge reported. Its program came with the
  // document's package, so it is marked for embedding and is embedded at once.
  CFont* font = dom.CreateStandardFont(u"DejaVu Sans", 0, 400, 0, true, false, true, false);
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->IsEmbeddingForced());
  EXPECT_TRUE(font->IsEmbedded());
}

}  // namespace
}  // namespace TQ::PDF
