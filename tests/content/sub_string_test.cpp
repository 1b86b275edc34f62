/*
 * Runs of text are built, edited, split and copied here, and their characters, codes and lengths
 * are compared with known values. The fixture makes two pages and takes a style and an arena from
 * the first, and the helpers build runs from these, while the second page is the target of copies.
 * The same operations are tried on plain text, two-byte glyph ids, XPS cluster strings and codes
 * of a PDF font. Positions and counts passed to the editing calls are in text units, whatever the
 * number of code bytes behind them.
 */
#include "engine/content/text/sub_string.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/xps/xps_font.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/fonts/pdf/font_test_file.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;

// The length comes from Count(), so the array needs no terminator.
std::string Utf8(const tq_array<char16_t>& chars) {
  return Utf16ToUtf8(std::u16string_view(chars.Data(), chars.Count()));
}
// Zero bytes are kept, so an expected value containing one must be built with an explicit length.
std::string Bytes(const tq_array<uint8_t>& codes) { return std::string(codes.begin(), codes.end()); }

// An XPS font part: the runs read only the codes written for it.
class CXPSFontPart final : public CRefCounter<XPS::CXPSFont> {
 public:
  int32_t GetType() const override { return kKind; }
  const char16_t* GetFontUri() override { return u"/Resources/font.odttf"; }
  // Leaves the caller without a stream, so there is no font program from which a run could derive
  // text for its codes.
  void GetData(ISmartPtr<IStream>& stream) override { stream.Reset(); }
};

class SubStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    page = holder.AddPage(612, 792, 0);
    page->GetRootCollection();
    other = holder.AddPage(612, 792, 0);
    other->GetRootCollection();
    style = AsTextStyle(page->CreateDefaultTextStyle());
    arena = page->GetArena();
  }
  // The length is found by scanning for the terminator, so a text with an embedded zero would be
  // cut there. Without a style argument the run takes the fixture's style; it starts with
  // adjustment 0 and no placement.
  CSubString* Run(const char16_t* text, CTextStyle* in = nullptr) {
    return CSubString::FromText(arena, in ? in : style, text,
                                static_cast<uint32_t>(std::u16string_view(text).size()), 0, false, nullptr);
  }
  // Makes a new style on each call, so attaching the XPS part leaves the fixture's shared style as
  // it was.
  CTextStyle* XPSStyle() {
    CTextStyle* xps = AsTextStyle(page->CreateDefaultTextStyle());
    ISmartPtr<IRefObject> tag = MakeRef<CXPSFontPart>();
    xps->AttachFontData(tag.Get());
    return xps;
  }

  // A document's fonts outlive the contents whose styles hold them.
  PDF::Test::CFontFile file;
  // Members are destroyed in reverse order: the page references go first, then the holder, then
  // the font file.
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  ISmartPtr<IRichContentEx> other;
  CTextStyle* style = nullptr;
  OS::IClusterHeap* arena = nullptr;
};

// Each text goes in twice, once when a run is built and once by insertion between "x" and "y". A
// CR LF pair counts as one line end and a lone CR as another, so CR CR LF gives two line feeds. LF
// CR also gives two, because the pair is joined in one order only.
TEST_F(SubStrings, LineEndsBecomeLineFeedsOnBuildingAndInserting) {
  struct Case {
    const char16_t* text;
    const char* stored;
  } cases[] = {
      {u"a\r\nb", "a\nb"}, {u"a\rb", "a\nb"}, {u"\r\r\n", "\n\n"}, {u"end\r", "end\n"}, {u"\n\r", "\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    CSubString* run = Run(c.text);
    EXPECT_EQ(Utf8(run->GetCharacters(true)), c.stored);
    CSubString* into = Run(u"xy");
    into->Insert(c.text, static_cast<uint32_t>(std::u16string_view(c.text).size()), 1);
    EXPECT_EQ(Utf8(into->GetCharacters(true)), std::string("x") + c.stored + "y");
  }
  // Position 4 lies past the end of three units, and null text with a length of 1 is refused even
  // at a valid position. Both refusals must leave the text as it was.
  CSubString* run = Run(u"abc");
  EXPECT_EQ(ErrorOf([&] { run->Insert(u"z", 1, 4); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { run->Insert(nullptr, 1, 0); }), ErrorInvalidParam);
  EXPECT_EQ(Utf8(run->GetCharacters(true)), "abc");
}

TEST_F(SubStrings, SplittingAndLineBreaksKeepTheChainInOrder) {
  CSubString* head = Run(u"hello world");
  CSubString* tail = Run(u"!");
  head->SetNext(tail);
  // The new run goes between head and tail rather than at the end of the chain, and takes the
  // style of the run it was cut from.
  CSubString* second = head->Split(5, arena);
  EXPECT_EQ(Utf8(head->GetCharacters(true)), "hello");
  EXPECT_EQ(Utf8(second->GetCharacters(true)), " world");
  EXPECT_EQ(head->GetNextRun(), second);
  EXPECT_EQ(second->GetNextRun(), tail);
  EXPECT_EQ(second->GetTextStyle(), style);
  ISubText* lineBreak = head->AddLineBreakAfter(arena, nullptr);
  EXPECT_EQ(Utf8(static_cast<CSubString*>(lineBreak)->GetCharacters(true)), "\n");
  EXPECT_EQ(head->GetNext(), lineBreak);
  // The former successor follows the new line break.
  EXPECT_EQ(lineBreak->GetNext(), second);
  // The head is down to the five units of "hello", so 6 is out of range although the text had
  // eleven units before the split.
  EXPECT_EQ(ErrorOf([&] { head->Split(6, arena); }), ErrorOutOfRange);
}

TEST_F(SubStrings, RemovingAWholeRunKeepsTheHeadsAnchorOnly) {
  tq_matrix placement(1, 0, 0, 1, 40, 700);
  for (bool isHead : {true, false}) {
    SCOPED_TRACE(isHead);
    CSubString* run = CSubString::FromText(arena, style, u"line\n", 5, 120, false, &placement);
    CSubString* next = CSubString::FromText(arena, style, u"next", 4, 80, false, nullptr);
    run->SetNext(next);
    // Emptying a head run keeps its placement and both adjustments, 120 and 80. Emptying any other
    // run drops its placement and sets its own adjustment and that of the following run to 0.
    EXPECT_EQ(run->RemoveUnits(0, 5, isHead), 5u);
    EXPECT_EQ(run->GetLength(), 0u);
    tq_matrix out;
    EXPECT_EQ(run->GetPlacement(out), isHead);
    EXPECT_EQ(run->GetAdjustment(), isHead ? 120.0f : 0.0f);
    EXPECT_EQ(next->GetAdjustment(), isHead ? 80.0f : 0.0f);
  }
  CSubString* run = Run(u"abcdef");
  // The count is cut to what is left: from position 2 of six units at most four can go, and the
  // return value reports that number.
  EXPECT_EQ(run->RemoveUnits(2, 100, false), 4u);
  EXPECT_EQ(Utf8(run->GetCharacters(true)), "ab");
  EXPECT_EQ(run->RemoveUnits(1, 1, false), 1u);
  EXPECT_EQ(Utf8(run->GetCharacters(true)), "a");
  // One unit is left by now, so a start of 2 is refused, whereas a count that is too large is
  // merely shortened.
  EXPECT_EQ(ErrorOf([&] { run->RemoveUnits(2, 1, false); }), ErrorOutOfRange);
}

TEST_F(SubStrings, GlyphIndexedRunsKeepTheirUnitsAsTwoByteCodes) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ISmartPtr<CMemoryStream> data = MakeRef<CMemoryStream>();
  data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end, so the stream is rewound before the font is read from
  // it.
  data->Seek(0, SeekFromStart);
  ISmartPtr<IRichFontStream> stream = page->CreateFontStream(data.Get(), 400, false, 5);
  stream->SetGlyphIndexed(true);
  CTextStyle* glyphs = AsTextStyle(page->CreateDefaultTextStyle());
  glyphs->SetFontData(stream.Get());
  const char16_t ids[] = {0x0102, 0x0D0A, 0x0044};  // no line-end normalising of glyph ids
  CSubString* run = CSubString::FromText(arena, glyphs, ids, 3, 0, false, nullptr);
  // Ids are stored high byte first, so 0x0102 becomes 01 02. The length 6 is explicit because the
  // zero byte of 0x0044 would otherwise end the expected string.
  EXPECT_EQ(Bytes(run->GetCodes()), std::string("\x01\x02\x0D\x0A\x00\x44", 6));
  EXPECT_EQ(run->GetLength(), 3u);
  // Position 1 means one glyph id, so the codes are cut at byte 2 and no id is torn apart.
  CSubString* second = run->Split(1, arena);
  EXPECT_EQ(Bytes(run->GetCodes()), std::string("\x01\x02", 2));
  EXPECT_EQ(Bytes(second->GetCodes()), std::string("\x0D\x0A\x00\x44", 4));
  EXPECT_EQ(second->RemoveUnits(1, 1, false), 1u);
  EXPECT_EQ(Bytes(second->GetCodes()), std::string("\x0D\x0A", 2));
}

// The prefix (units:glyphs) opens a cluster whose length is the larger of the two counts.
// "(1:3)1;2;3;4" over "ab" has 3 + 1 = 4 units, and the two glyphs without a character show as
// "?". An entry without a prefix counts as one to one, and so does (0:0).
TEST_F(SubStrings, XPSClustersCountUnitsAndGlyphsAndCapHugeCounts) {
  CTextStyle* xps = XPSStyle();
  struct Case {
    const char* codes;
    const char16_t* text;
    uint32_t length;
    const char* shown;
  } cases[] = {
      {"(2:1)12;34", u"abc", 3, "abc"},
      {"(1:3)1;2;3;4", u"ab", 4, "a??b"},
      {"1;2;3", u"xyz", 3, "xyz"},
      {"(0:0)7", u"q", 1, "q"},
      // A cluster claiming far more glyphs than there are entries counts the entries present.
      {"(1:1000000000)5", u"a", 1, "a"},
      {"(1:1000000000)5;6;(2)7", u"abc", 4, "a?bc"},
      // Units after the last cluster still count.
      {"1", u"abc", 3, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes);
    const std::u16string_view text(c.text);
    CSubString* run = CSubString::FromCodesAndText(arena, xps, reinterpret_cast<const uint8_t*>(c.codes),
                                                   static_cast<uint32_t>(std::strlen(c.codes)), text.data(),
                                                   static_cast<uint32_t>(text.size()), nullptr);
    // The bound covers both the length and the text, so a loop that ran through a claimed billion
    // glyphs would show up here. In "(1:1000000000)5;6;(2)7" the claim ends at the next prefix:
    // two units for the first cluster and two for the second make 4.
    const TQ::Testing::TimeBound start;
    EXPECT_EQ(run->GetLength(), c.length);
    WString shown;
    run->GetText(shown);
    EXPECT_EQ(Utf16ToUtf8(shown), c.shown);
    EXPECT_TRUE(start.Within(1)) << start.Describe();
  }
  // Inserting types one "?" glyph entry per unit at the cluster boundary; splitting drops the
  // trailing separator.
  const char* codes = "(2:1)12;34";
  CSubString* run = CSubString::FromCodesAndText(arena, xps, reinterpret_cast<const uint8_t*>(codes), 10,
                                                 u"abc", 3, nullptr);
  // Unit 2 is the boundary behind the (2:1) cluster, so both new entries fall between "12" and
  // "34".
  run->Insert(u"XY", 2, 2);
  EXPECT_EQ(Bytes(run->GetCodes()), "(2:1)12;?;?;34");
  EXPECT_EQ(Utf8(run->GetCharacters(false)), "abXYc");
  EXPECT_EQ(run->GetLength(), 5u);
  CSubString* second = run->Split(2, arena);
  EXPECT_EQ(Bytes(run->GetCodes()), "(2:1)12");
  EXPECT_EQ(Bytes(second->GetCodes()), "?;?;34");
  // The second run holds the three units "XYc", so position 9 is out of range.
  EXPECT_EQ(ErrorOf([&] { second->Insert(u"z", 1, 9); }), ErrorOutOfRange);
  // Without a font program no glyph reads back: each unit derives as "?".
  EXPECT_EQ(
      Utf8(CSubString::FromCodes(arena, xps, reinterpret_cast<const uint8_t*>("(2:1)1;2"), 8, 0, nullptr)
               ->GetCharacters(true)),
      "???");
}

TEST_F(SubStrings, PDFFontRunsConvertThroughTheEncoderAndKeepLigatureCodesWhole) {
  // Object 3 names stream 4 as its ToUnicode map, so both have to be added before the font is
  // loaded.
  file.Object(3,
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
              "/ToUnicode 4 0 R >>");
  file.Stream(4, "",
              "1 begincodespacerange <00> <FF> endcodespacerange\n"
              "3 beginbfchar\n<01> <00660069>\n<41> <0041>\n<42> <0042>\nendbfchar\n");
  PDF::CFont* font = file.Font(3);
  ASSERT_NE(font, nullptr);
  CTextStyle* pdf = AsTextStyle(page->CreateDefaultTextStyle());
  pdf->AttachFontData(static_cast<PDF::IFontEx*>(font));
  ASSERT_TRUE(pdf->IsPDFFont());
  // Codes as read: one code for the two units "fi", and a code without text.
  CSubString* run = CSubString::FromCodes(arena, pdf,
                                          reinterpret_cast<const uint8_t*>("A\x01"
                                                                           "B\x07"),
                                          4, 0, nullptr);
  // Four codes give five units: 01 maps to the pair "fi", and 07, which is not in the map, reads
  // as "?".
  EXPECT_EQ(Utf8(run->GetCharacters(true)), "AfiB?");
  EXPECT_EQ(run->GetLength(), 5u);
  // Position 2 falls inside the pair "fi", whose single code cannot be divided. Code 01 stays
  // whole in the first run, whose text ends at "f", and the second run's codes start with "B".
  CSubString* second = run->Split(2, arena);
  EXPECT_EQ(Bytes(run->GetCodes()), "A\x01");
  EXPECT_EQ(Utf8(run->GetCharacters(false)), "Af");
  EXPECT_EQ(Bytes(second->GetCodes()), "B\x07");
  // Typed text gets its codes from the encoder, "?" standing for what it cannot encode.
  CSubString* typed = Run(u"AB\u65E5", pdf);
  EXPECT_EQ(Bytes(typed->GetCodes()), "AB?");
  typed->Insert(u"B", 1, 0);
  EXPECT_EQ(Bytes(typed->GetCodes()), "BAB?");
}

TEST_F(SubStrings, CopiesTakeTheirStyleIntoTheTargetOnce) {
  tq_matrix placement(2, 0, 0, 2, 10, 20);
  CSubString* run = CSubString::FromText(arena, style, u"copy me", 7, 250, false, &placement);
  CSubString* again = Run(u"and me");
  CSubString* copy = run->CopyTo(other.Get());
  // The second copy has to find the style made for the first one in the target, so both end up
  // with the same pointer.
  CSubString* copy2 = again->CopyTo(other.Get());
  EXPECT_EQ(copy->GetTextStyle()->GetContent(), other.Get());
  EXPECT_EQ(copy->GetTextStyle(), copy2->GetTextStyle());
  EXPECT_EQ(Utf8(copy->GetCharacters(true)), "copy me");
  EXPECT_EQ(copy->GetAdjustment(), 250.0f);
  tq_matrix out;
  ASSERT_TRUE(copy->GetPlacement(out));
  EXPECT_EQ(out.e, 10);
  EXPECT_EQ(copy->GetNext(), nullptr);
  // A copy within the run's own page keeps the very same style, as nothing has to be moved to
  // another content.
  EXPECT_EQ(run->CopyTo(page.Get())->GetTextStyle(), style);
  // The copy's style belongs to the other page, and a run refuses a style from a content that is
  // not its own.
  EXPECT_EQ(ErrorOf([&] { run->SetTextStyle(copy->GetTextStyle()); }), ErrorInvalidParam);
}

}  // namespace
}  // namespace TQ::Content
