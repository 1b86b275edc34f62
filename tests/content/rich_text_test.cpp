// Rich text objects and their line layout, checked against HarfBuzz's shaper (hb-shape), ICU's
// bidi and line-break analysis (python3-icu) and fontTools.

#include "engine/content/text/rich_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/paths/path.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_layout.h"
#include "engine/content/text/text_region.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/fonts/pdf/font_test_file.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;
using ::TQ::Testing::RunProgram;

// Decodes UTF-8 by the lead byte of each sequence and yields UTF-16, the units in which the
// engine's texts count positions. The input has to be well formed: a stray continuation byte would
// be taken for the lead of a two-byte sequence. A sequence cut off at the end of the string yields
// what its bytes gave so far, since the inner loop also stops at the end.
std::u16string U16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length, and the mask on the next line strips its length bits. For
    // the dash E2 80 94 the length is 3, E2 & 0F is 2, and two shifts by six bits give 0x80 and
    // then 0x2014.
    const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    // Code points from 0x10000 up take two units. U+1F600 leaves 0xF600 after the subtraction: the
    // upper ten bits, 0x3D, make D83D and the lower ten, 0x200, make DE00.
    if (code >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return out;
}

std::string U8(std::u16string_view text) { return Utf16ToUtf8(text); }

// GetText gives null for a text that holds no runs. The marker keeps that state apart from an
// empty string in the comparisons.
std::string Text(IRichTextEx* text) {
  ISmartPtr<IStr> all = text->GetText();
  return all ? Utf16ToUtf8(all->GetText()) : "<null>";
}

// One glyph as hb-shape reports it. The advance is in font units, because hb-shape scales to the
// units per em when no font size is passed. Tests turn it into points with ax / upem * size.
struct PeerGlyph {
  uint32_t glyph;
  double ax;
};

// Where a font lies and how to scale its advances. The index picks the face inside a font
// collection, and a upem of 0 means that the units per em could not be read.
struct PeerFont {
  std::string file;
  int index = 0;
  double upem = 0;
};

// Asks fontconfig for the file that matches the pattern and fontTools for its units per em.
// fc-match answers with its closest match even if the family is not installed, so on a machine
// without the expected fonts the result is another font and not an error.
PeerFont FontOf(const std::string& pattern) {
  PeerFont font;
  // File and index are printed on lines of their own, so that getline reads a path with spaces in
  // one piece.
  std::istringstream in(RunProgram({"fc-match", "--format=%{file}\n%{index}\n", pattern}, false).output);
  std::string index;
  std::getline(in, font.file);
  std::getline(in, index);
  // std::stoi throws on an empty string, so a failed fc-match falls back to face 0 here and shows
  // up later as a upem of 0.
  font.index = index.empty() ? 0 : std::stoi(index);
  const std::string upem =
      RunProgram({"/usr/bin/python3", "-c",
                  "import sys\nfrom fontTools.ttLib import TTFont\n"
                  "print(TTFont(sys.argv[1], fontNumber=int(sys.argv[2]), lazy=True)['head'].unitsPerEm)",
                  font.file, std::to_string(font.index)},
                 false)
          .output;
  font.upem = upem.empty() ? 0 : std::stod(upem);
  return font;
}

// Shapes the text with hb-shape and reads the glyphs from its JSON in the order printed. That
// order is visual, left to right, for right-to-left runs too, and the bidi comparison relies on
// it.
std::vector<PeerGlyph> HbShape(const PeerFont& font, const std::string& text,
                               const std::vector<std::string>& options) {
  // Without glyph names the "g" field is a number, which the expression further down needs in
  // order to match. File and face index come from FontOf, so that the chosen face of a collection
  // is the one shaped.
  std::vector<std::string> args{"hb-shape", "--font-file=" + font.file,
                                "--face-index=" + std::to_string(font.index), "--no-glyph-names",
                                "--output-format=json"};
  args.insert(args.end(), options.begin(), options.end());
  // Everything after the double dash is text, so a string that begins with a hyphen is not read as
  // an option.
  args.push_back("--");
  args.push_back(text);
  const std::string out = RunProgram(args, false).output;
  std::vector<PeerGlyph> glyphs;
  // The pattern expects the fields g, cl, dx, dy and ax in this order, with whole numbers. Output
  // of another form matches nothing and gives an empty list, which then differs from the glyphs a
  // caller expects.
  const std::regex item("\\{\"g\":(\\d+),\"cl\":\\d+,\"dx\":-?\\d+,\"dy\":-?\\d+,\"ax\":(-?\\d+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), item); it != std::sregex_iterator(); ++it)
    glyphs.push_back({static_cast<uint32_t>(std::stoul((*it)[1])), std::stod((*it)[2])});
  return glyphs;
}

// Gives each test a page of 612 by 792 with helpers to add texts and styles and to lay a text out.
// Texts and styles are made through the current page and belong with it: a style of another
// content is refused by SetStyle.
class RichTexts : public ::testing::Test {
 protected:
  void SetUp() override { Open(0); }
  // Replaces the page and its root collection. A test that needs other format flags, or an empty
  // page for each case, calls it again and from then on has to make its texts and styles anew.
  void Open(uint32_t flags) {
    page = holder.AddPage(612, 792, flags);
    root = page->GetRootCollection();
  }
  // Adds the text at the end of the root, so the root's order is the order in which a test made
  // its texts.
  CRichText* NewText() { return AsRichText(root->CreateObject(root->GetCount(), RichObjectText)); }
  CTextStyle* NewStyle(const char16_t* family, double size, int32_t weight = 400) {
    CTextStyle* style = AsTextStyle(page->CreateTextStyle(nullptr));
    style->SetFontByName(family, size, weight, false, 5);
    return style;
  }
  // Lays the text out in a context of its own and returns the lines, which outlive that context.
  // With close set, the last line also gets a line-end item after its glyphs: five units give six
  // items, and without it five.
  RCLineList Lines(CRichText* text, bool close = true) {
    RCLineList lines;
    RCTextLayoutContext context;
    // The list passed here receives the lines. Contexts that are meant for measuring pass null in
    // its place and call MeasureRuns.
    context.Init(page.Get(), nullptr, &lines);
    context.LayoutText(text, close);
    return lines;
  }

  // Members are destroyed in reverse order, so the page is released before the holder that made
  // it. The root is a plain pointer into the page and is valid only as long as the page is.
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IRichCollectionEx* root = nullptr;
};

// One text is carried through appends, insertions, restyling and deletion, so each expectation
// depends on the state that the steps before it left. A step added in the middle shifts the
// indices of those after it.
TEST_F(RichTexts, RunsAppendedAndInsertedMakeTheTextAndItsStyles) {
  CRichText* text = NewText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetType(), RichObjectText);
  EXPECT_EQ(text->GetText(), nullptr);
  EXPECT_EQ(text->GetLength(), 0u);
  // The rectangle starts with ones, so the zeros expected below prove that GetBounds wrote its
  // result for an empty text and did not merely return.
  tq_rect bounds{1, 1, 1, 1};
  text->GetBounds(tq_matrix(), bounds);
  EXPECT_EQ(bounds.width, 0);
  EXPECT_EQ(bounds.height, 0);
  CTextStyle* a = NewStyle(u"DejaVu Sans", 10);
  CTextStyle* b = NewStyle(u"DejaVu Serif", 14);
  // The returned run is kept as the place to link after. The last argument of AppendText names the
  // run that the new one follows, and null means the end of the chain.
  ISubText* first = text->AppendText(a, u"Hello", 5, 0, nullptr);
  text->AppendText(b, u" world", 6, 0, nullptr);
  // Linking after the first run keeps the run that followed it.
  text->AppendText(a, u",", 1, 0, first);
  EXPECT_EQ(Text(text), "Hello, world");
  EXPECT_EQ(text->GetFirstRun(), first);
  EXPECT_EQ(text->GetLength(), 12u);
  // The text now consists of "Hello" (units 0 to 4), the comma (5) and " world" (6 to 11). Unit 12
  // equals the length and is already out of range for a style query.
  EXPECT_EQ(text->GetStyleAt(5), a);
  EXPECT_EQ(text->GetStyleAt(6), b);
  EXPECT_EQ(text->GetLastStyle(), b);
  EXPECT_EQ(ErrorOf([&] { text->GetStyleAt(12); }), ErrorOutOfRange);
  text->GetBounds(tq_matrix(), bounds);
  EXPECT_GT(bounds.width, 50);
  EXPECT_GT(bounds.height, 10);
  // The line end is in the text bounds only.
  tq_rect closed{};
  text->GetTextBounds(closed);
  // The line-end cell is a fifth of an em wide in the style of the last run: 0.2 * 14 = 2.8
  // points.
  EXPECT_NEAR(closed.width - bounds.width, 0.2 * 14, 1e-6);

  // The cases build on one another. After ">" the text has 13 units, so index 13 is its end, which
  // is a valid place to insert. CR LF goes in as one break at 6, and index 7 then lies right
  // behind that break.
  struct Case {
    uint32_t index;
    const char16_t* insert;
    const char* expected;
  } cases[] = {
      {0, u">", ">Hello, world"},
      {13, u"!", ">Hello, world!"},
      {6, u"\r\n", ">Hello\n, world!"},
      {7, u"\n", ">Hello\n\n, world!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    text->InsertText(c.index, c.insert, nullptr);
    EXPECT_EQ(Text(text), c.expected);
  }
  // These calls have to fail before they change anything. The text comparison after the next
  // deletion would show any trace of them.
  EXPECT_EQ(ErrorOf([&] { text->InsertText(0, u"", nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { text->InsertText(0, nullptr, nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { text->InsertText(99, u"x", nullptr); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { text->DeleteText(0, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { text->DeleteText(99, 1); }), ErrorOutOfRange);
  // Styles belong to the content that created them, so one from a second page is refused even for
  // a valid range.
  ISmartPtr<IRichContentEx> other = holder.AddPage(10, 10, 0);
  CTextStyle* foreign = AsTextStyle(other->CreateTextStyle(nullptr));
  EXPECT_EQ(ErrorOf([&] { text->SetStyle(0, 1, foreign); }), ErrorInvalidParam);
  // The two breaks are units 6 and 7, one unit each, although the first was inserted as CR LF.
  text->DeleteText(6, 2);
  EXPECT_EQ(Text(text), ">Hello, world!");
  // The arguments are a start and a count: units 1 to 5, the word "Hello", change their style. The
  // run has to be split on both sides, and the checks at 0 and 6 look at the neighbours that must
  // keep the old style.
  text->SetStyle(1, 5, b);
  EXPECT_EQ(text->GetStyleAt(0), a);
  EXPECT_EQ(text->GetStyleAt(1), b);
  EXPECT_EQ(text->GetStyleAt(5), b);
  EXPECT_EQ(text->GetStyleAt(6), a);
  EXPECT_EQ(Text(text), ">Hello, world!");
  // Deleting everything keeps the last style for the next insertion.
  text->DeleteText(0, 100);
  // The count of 100 went past the 14 units that were left and was cut down to them. A start
  // beyond the end is an error, as shown above, while a count beyond it is not.
  EXPECT_EQ(text->GetText(), nullptr);
  EXPECT_EQ(text->GetLastStyle(), b);
  text->InsertText(0, u"again", nullptr);
  EXPECT_EQ(text->GetStyleAt(0), b);
}

TEST_F(RichTexts, InsertingAtTheStartMovesTheAnchorToTheNewHead) {
  CRichText* text = NewText();
  CTextStyle* a = NewStyle(u"DejaVu Sans", 10);
  CTextStyle* b = NewStyle(u"DejaVu Sans", 20);
  // The matrix is a pure translation, so its e and f are the x and y of the anchor.
  const tq_matrix anchor(1, 0, 0, 1, 100, 200);
  text->AppendCodesAndText(a, nullptr, 0, u"tail", 4, &anchor);
  // The different style gives the inserted text a run of its own. The test needs that to see the
  // anchor move from one run to another.
  text->InsertText(0, u"head ", b);
  tq_matrix placement;
  auto* head = static_cast<CSubString*>(text->GetFirstRun());
  ASSERT_TRUE(head->GetPlacement(placement));
  EXPECT_EQ(placement.e, 100);
  // The old head has to give its placement up. If both runs kept it, the second would start again
  // at x = 100 and lie over the first.
  EXPECT_FALSE(head->GetNextRun()->GetPlacement(placement));
  tq_rect bounds{};
  text->GetBounds(tq_matrix(), bounds);
  EXPECT_NEAR(bounds.x, 100, 1e-9);
  // Deleting the head keeps the anchor, and so does deleting everything.
  text->DeleteText(0, 5);
  ASSERT_TRUE(static_cast<CSubString*>(text->GetFirstRun())->GetPlacement(placement));
  EXPECT_EQ(placement.f, 200);
  text->DeleteText(0, 4);
  EXPECT_EQ(text->GetFirstRun(), nullptr);
  // With no runs left there is no run to hold the placement, so the text itself has to remember it
  // for the next insertion.
  text->GetTextMatrix(placement);
  EXPECT_EQ(placement.e, 100);
  // An empty text's text bounds are the line-end cell at its anchor.
  tq_rect cell{};
  text->GetTextBounds(cell);
  EXPECT_NEAR(cell.x, 100, 1e-9);
  // The cell takes its width from the remembered last style, the 10 point one of "tail", and not
  // from the 20 point style of the deleted head.
  EXPECT_NEAR(cell.width, 0.2 * 10, 1e-9);
  text->GetBounds(tq_matrix(), cell);
  EXPECT_EQ(cell.width, 0);
  text->InsertText(0, u"new", nullptr);
  ASSERT_TRUE(static_cast<CSubString*>(text->GetFirstRun())->GetPlacement(placement));
  EXPECT_EQ(placement.e, 100);
}

// Appending run by run builds long chains in one pass (the converters' way), and edits that
// take runs out of the chain in between leave later appends at its true end.
TEST_F(RichTexts, AppendingRunsBuildsLongChainsInOrder) {
  CRichText* text = NewText();
  CTextStyle* style = NewStyle(u"DejaVu Sans", 10);
  // The number makes the way the end is found matter: walking the chain from its head for each
  // append would take about 100000 * 100000 / 2 = 5 billion steps.
  constexpr uint32_t kRuns = 100000;
  // The three ways to append take turns, so each of them has to continue the chain where another
  // one left it. Text units are lower-case and codes upper-case letters, which keeps one from
  // passing for the other.
  for (uint32_t i = 0; i < kRuns; ++i) {
    const char16_t unit = static_cast<char16_t>(u'a' + i % 26);
    const uint8_t code = static_cast<uint8_t>('A' + i % 26);
    if (i % 3 == 0)
      text->AppendText(style, &unit, 1, 0, nullptr);
    else if (i % 3 == 1)
      text->AppendCodesAndText(style, nullptr, 0, &unit, 1, nullptr);
    else
      text->AppendCodes(style, &code, 1, 0, nullptr);
  }
  uint32_t runs = 0;
  // A single flag collects the comparisons, so a broken chain gives one failure and not up to
  // 100000 of them.
  bool ordered = true;
  for (auto* run = static_cast<CSubString*>(text->GetFirstRun()); run; run = run->GetNextRun(), ++runs) {
    const uint32_t i = runs;
    if (i % 3 == 2) {
      const tq_array<uint8_t>& codes = run->GetStoredCodes();
      ordered = ordered && codes.Count() == 1 && codes[0] == 'A' + i % 26;
    } else {
      const tq_array<char16_t>& chars = run->GetCharacters(false);
      ordered = ordered && chars.Count() == 1 && chars[0] == u'a' + i % 26;
    }
  }
  EXPECT_EQ(runs, kRuns);
  EXPECT_TRUE(ordered);

  // Deleting the end, everything, or a line break added after the last run, then appending.
  CRichText* small = NewText();
  small->AppendText(style, u"ab", 2, 0, nullptr);
  small->AppendText(style, u"c", 1, 0, nullptr);
  // This removes the run "c", which was the end of the chain. The next append has to link after
  // "ab" and not after the removed run.
  small->DeleteText(2, 1);
  small->AppendText(style, u"d", 1, 0, nullptr);
  EXPECT_EQ(Text(small), "abd");
  // The break is added through the run "d" and not through the text. The append that follows must
  // still land behind the break.
  small->GetFirstRun()->GetNext()->AddLineBreakAfter(page->GetArena(), nullptr);
  small->AppendText(style, u"e", 1, 0, nullptr);
  EXPECT_EQ(Text(small), "abd\ne");
  small->DeleteText(0, small->GetLength());
  small->AppendText(style, u"f", 1, 0, nullptr);
  EXPECT_EQ(Text(small), "f");
}

// Glyph ids and pen positions of unshaped runs equal HarfBuzz's without kerning and ligatures,
// with character and word spacing, horizontal scaling and rise applied on top.
TEST_F(RichTexts, LatinGreekAndCjkAdvancesEqualHbShape) {
  // Sizes and spacings are in points and tz is a percentage. The cases vary the script, the signs
  // of spacing and rise, the scaling and the weight. The weighted case passes its variation to
  // hb-shape as well, so that both sides use the same instance of the font.
  struct Case {
    const char16_t* family;
    const char* pattern;
    const char* text;
    double size, tc, tw, tz, rise;
    int32_t weight;
    std::vector<std::string> variations;
  } cases[] = {
      {u"DejaVu Sans", "DejaVu Sans", "Hello, World — fine", 12, 0, 0, 100, 0, 400, {}},
      {u"DejaVu Sans", "DejaVu Sans", "Καλημέρα κόσμε", 9.5, 0.7, 2.5, 80, 3, 400, {}},
      {u"Liberation Serif", "Liberation Serif", "Typed text, spaced", 11, -0.3, 1, 130, -2, 400, {}},
      {u"Noto Sans CJK JP", "Noto Sans CJK JP", "日本語のテキスト、漢字", 14, 1, 0, 100, 0, 400, {}},
      {u"Inter", "Inter:bold", "Heavy Weight", 10, 0, 0, 100, 0, 700, {"--variations=wght=700"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PeerFont font = FontOf(c.pattern);
    ASSERT_GT(font.upem, 0);
    // The page is opened without the shaping flag, so the engine applies neither kerning nor
    // ligatures, and hb-shape has to leave them out too.
    std::vector<std::string> options{"--features=-kern,-liga"};
    options.insert(options.end(), c.variations.begin(), c.variations.end());
    const std::vector<PeerGlyph> peer = HbShape(font, c.text, options);
    const std::u16string units = U16(c.text);
    // The loop below pairs glyph i with unit i. This holds only with one glyph for each unit, so a
    // ligature or a surrogate pair in a test string would stop the case here.
    ASSERT_EQ(peer.size(), units.size());
    CTextStyle* style = NewStyle(c.family, c.size, c.weight);
    style->SetCharSpacing(c.tc);
    style->SetWordSpacing(c.tw);
    style->SetHorizontalScaling(c.tz);
    style->SetRise(c.rise);
    CRichText* text = NewText();
    text->AppendText(style, units.data(), static_cast<uint32_t>(units.size()), 0, nullptr);
    RCLineList lines = Lines(text);
    ASSERT_EQ(lines.size(), 1u);
    const auto& items = lines[0]->GetItems();
    // One item for each unit and one for the line end, since Lines closes the text by default.
    ASSERT_EQ(items.size(), units.size() + 1);
    double x = 0;
    const float tc = static_cast<float>(c.tc), tw = static_cast<float>(c.tw), tz = static_cast<float>(c.tz);
    const float size = static_cast<float>(c.size), rise = static_cast<float>(c.rise);
    for (size_t i = 0; i < units.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(items[i].glyphId, peer[i].glyph);
      // The rise leaves the item's own y on the baseline. It shows in the cell instead, which is
      // checked after the loop.
      EXPECT_NEAR(items[i].y, 0, 1e-9);
      // The cell is as wide as the glyph's advance. HarfBuzz rounds the advances of a variable
      // instance to whole font units.
      const double cell = items[i].quad[1].x - items[i].quad[0].x;
      if (c.variations.empty()) {
        EXPECT_NEAR(items[i].x, x, 1e-3);
        // The cell covers the advance with horizontal scaling but without any spacing. An advance
        // of half an em at size 9.5 and 80 percent gives 0.5 * 9.5 * 0.8 = 3.8.
        EXPECT_NEAR(cell, peer[i].ax / font.upem * size * tz / 100, 1e-3);
      } else {
        // Rounding is off by at most half a font unit for each glyph, and the errors can add up
        // along the line, so the tolerance grows with the index.
        EXPECT_NEAR(items[i].x, x, (i + 1) * 0.5 * size / font.upem);
        // Dividing the size and the scaling out again gives font units. Rounded to whole ones they
        // must equal HarfBuzz's advance exactly.
        EXPECT_EQ(std::lround(cell / (size * tz / 100) * font.upem), std::lround(peer[i].ax));
      }
      // Spacing is added before the scaling, and word spacing applies to spaces only. With the
      // values of the Greek case, a glyph half an em wide moves the pen by (0.7 + 4.75) * 0.8 =
      // 4.36, and a space of that width by (2.5 + 0.7 + 4.75) * 0.8 = 6.36.
      x += ((units[i] == u' ' ? tw : 0) + tc + peer[i].ax / font.upem * size) * tz / 100;
    }
    // Corners 0 and 2 lie opposite each other, so the minimum and maximum of their y give the
    // cell's extent whichever way it is turned. The cell must be one font size high and contain
    // the line y = rise.
    const double top = std::min(items[0].quad[0].y, items[0].quad[2].y);
    const double bottom = std::max(items[0].quad[0].y, items[0].quad[2].y);
    EXPECT_NEAR(bottom - top, size, 1e-3);
    EXPECT_GT(bottom, rise);
    EXPECT_LT(top, rise);
  }
}

// The visual glyph order of shaped lines, as HarfBuzz gives it for each bidi run.
TEST_F(RichTexts, ShapedArabicHebrewAndMixedLinesFollowHbShapeRunByRun) {
  // Shaping is a property of the content, so the page made by SetUp is replaced by one that
  // shapes.
  Open(RichFormatShapeText);
  const PeerFont font = FontOf("DejaVu Sans");
  // One stretch of a single direction. The stretches are listed in logical order, which is also
  // their order from left to right in these left-to-right paragraphs. Joining the glyphs of
  // separately shaped runs therefore gives the visual order of the whole line.
  struct Run {
    const char* text;
    const char* direction;
  };
  struct Case {
    const char* name;
    std::vector<Run> runs;
  } cases[] = {
      {"Arabic", {{"مرحبا بالعالم", "rtl"}}},
      {"Hebrew", {{"שלום עולם", "rtl"}}},
      {"mixed", {{"abc ", "ltr"}, {"שלום", "rtl"}, {" def", "ltr"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string all;
    std::vector<uint32_t> expected;
    for (const Run& run : c.runs) {
      all += run.text;
      for (const PeerGlyph& g : HbShape(font, run.text, {std::string("--direction=") + run.direction}))
        expected.push_back(g.glyph);
    }
    const std::u16string units = U16(all);
    CRichText* text = NewText();
    text->AppendText(NewStyle(u"DejaVu Sans", 12), units.data(), static_cast<uint32_t>(units.size()), 0,
                     nullptr);
    RCLineList lines = Lines(text);
    ASSERT_EQ(lines.size(), 1u);
    // The position comes first in the pair, so sorting orders the glyphs from left to right.
    std::vector<std::pair<double, uint32_t>> shown;
    std::u16string logical;
    for (const RCLineItem& item : lines[0]->GetItems()) {
      logical += std::u16string(item.text.data(), item.text.size());
      // Items without a glyph add their text to the logical string but have no place in the visual
      // order.
      if (item.glyphId != kNoGlyph) shown.push_back({item.x, item.glyphId});
    }
    // The collected text stays in logical order.
    EXPECT_EQ(U8(logical), all);
    std::stable_sort(shown.begin(), shown.end());
    std::vector<uint32_t> got;
    for (const auto& s : shown) got.push_back(s.second);
    EXPECT_EQ(got, expected);
  }
}

// The bidi levels of the text service equal ICU's.
TEST(RichTextBidi, LevelsEqualIcuBidi) {
  // The strings cover opposite directions, digits inside Arabic, brackets, an explicit embedding
  // and neutral punctuation. Each is analysed with both base directions, since the level of
  // neutral characters depends on it.
  const char* texts[] = {"abc שלום def", "مرحبا 123 بالعالم", "(שלום) world!", "x \u202Bembedded\u202C y",
                         "עברית, English, عربي"};
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  for (const char* utf8 : texts) {
    for (int rtl = 0; rtl < 2; ++rtl) {
      SCOPED_TRACE(std::string(utf8) + (rtl ? " rtl" : " ltr"));
      const std::u16string text = U16(utf8);
      tq_vector<uint8_t> levels;
      library->AnalyzeBidi(text.data(), static_cast<int32_t>(text.size()), rtl != 0, levels);
      // ICU's UnicodeString counts UTF-16 units, so its indices are those of the engine's levels.
      // The base direction is passed as paragraph level 0 or 1.
      const std::string peer = RunProgram({"/usr/bin/python3", "-c",
                                           "import sys, icu\n"
                                           "t = icu.UnicodeString(sys.argv[1])\n"
                                           "b = icu.Bidi()\n"
                                           "b.setPara(t, int(sys.argv[2]))\n"
                                           "print(' '.join(str(b.getLevelAt(i)) for i in range(t.length())))",
                                           utf8, std::to_string(rtl)},
                                          false)
                                   .output;
      std::istringstream in(peer);
      std::vector<int> expected;
      for (int level; in >> level;) expected.push_back(level);
      // If the script prints nothing, the expected list is empty and the test stops here, before
      // the loop can read past its end.
      ASSERT_EQ(expected.size(), levels.size());
      for (size_t i = 0; i < levels.size(); ++i) {
        // Embedding controls are removed by the algorithm: they have no level of their own.
        if ((text[i] >= 0x202A && text[i] <= 0x202E) || (text[i] >= 0x2066 && text[i] <= 0x2069)) continue;
        EXPECT_EQ(levels[i], expected[i]) << "unit " << i;
      }
    }
  }
}

// Lines take their item storage from lines released before them: a layout over reused storage,
// of a longer or a shorter text, gives exactly what a layout over fresh storage gives.
TEST_F(RichTexts, LinesOverReusedItemStorageEqualFreshOnes) {
  // Writes the lines as text, so that two layouts can be compared as strings and a failure shows
  // the item that differs. Each unit is narrowed to one char, which is enough because the texts of
  // this test are plain ASCII.
  auto dump = [](const RCLineList& lines) {
    std::ostringstream out;
    for (const auto& line : lines) {
      out << "line " << line->GetFirstUnit() << '+' << line->GetUnitCount() << ':';
      for (const RCLineItem& item : line->GetItems()) {
        out << ' ' << std::string(item.text.begin(), item.text.end()) << '/' << item.firstUnit << '/'
            << item.glyphId << '/' << item.x << ',' << item.y << '/' << item.quad[2].x;
      }
      out << '\n';
    }
    return out.str();
  };
  CTextStyle* style = NewStyle(u"DejaVu Sans", 10);
  CRichText* longText = NewText();
  std::u16string paragraphs;
  // Paragraph k has 20 + 7k letters, from 20 to 293. Storage handed from line to line is therefore
  // sometimes too short and sometimes longer than needed, and left-over items would show in the
  // dump.
  for (int k = 0; k < 40; ++k) paragraphs += std::u16string(20 + 7 * k, u'a' + k % 26) + u"\n";
  longText->InsertText(0, paragraphs.c_str(), style);
  CRichText* shortText = NewText();
  shortText->InsertText(0, u"xy\nz", style);
  // The list that Lines returns lives until the end of the statement. Its lines are then released,
  // and the layout on the next line can take over their storage.
  const std::string shortFresh = dump(Lines(shortText));
  const std::string longFirst = dump(Lines(longText));
  {
    // The short text's lines take the long text's storage and keep it while the long text is
    // laid out again over other storage.
    RCLineList kept = Lines(shortText);
    EXPECT_EQ(dump(kept), shortFresh);
    EXPECT_EQ(dump(Lines(longText)), longFirst);
  }
  // The kept lines have been released by now, so these last two layouts draw on the storage of
  // long and short lines alike.
  EXPECT_EQ(dump(Lines(longText)), longFirst);
  EXPECT_EQ(dump(Lines(shortText)), shortFresh);
}

}  // namespace
}  // namespace TQ::Content

namespace TQ::Content {
namespace {

// The positions where ICU allows a line to break (before the unit at the position).
std::set<size_t> IcuLineBreaks(const std::string& utf8) {
  // The locale is fixed, so the result does not depend on the machine's settings. Positions are
  // UTF-16 units. If the script fails the set stays empty, and the check of each wrapped line's
  // start then fails too.
  const std::string out = RunProgram({"/usr/bin/python3", "-c",
                                      "import sys, icu\n"
                                      "b = icu.BreakIterator.createLineInstance(icu.Locale('en'))\n"
                                      "b.setText(icu.UnicodeString(sys.argv[1]))\n"
                                      "print(' '.join(str(p) for p in b))",
                                      utf8},
                                     false)
                              .output;
  std::set<size_t> breaks;
  std::istringstream in(out);
  for (size_t p; in >> p;) breaks.insert(p);
  return breaks;
}

// Every line that Format's wrapping makes ends at an ICU break opportunity, fits the width unless
// it is one overlong word, and could not have taken the next word.
TEST_F(RichTexts, WrappedLinesBreakWhereIcuAllowsFitAndAreFull) {
  // The widths are small enough for several lines each. The cases include a word wider than its
  // line, Japanese text that breaks without spaces, and hyphens and a dash as further places to
  // break.
  struct Case {
    const char16_t* family;
    const char* text;
    double width;
  } cases[] = {
      {u"DejaVu Sans",
       "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs. "
       "Sphinx of black quartz, judge my vow — well-known, state-of-the-art text wraps here.",
       120},
      {u"DejaVu Serif", "A supercalifragilisticexpialidocious word, then short ones follow it.", 60},
      {u"Noto Sans CJK JP", "日本語の文章は単語の間に空白がありませんが、行は文字の間で折り返されます。", 90},
      {u"DejaVu Sans", "Καλημέρα κόσμε, ένα κείμενο με λέξεις που αναδιπλώνονται σε γραμμές.", 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::u16string units = U16(c.text);
    CTextStyle* style = NewStyle(c.family, 10);
    CRichText* text = NewText();
    text->InsertText(0, std::u16string(units).c_str(), style);
    // The advances the layout uses, whose exactness the shaping comparison proves.
    tq_vector<RCCharRecord> records;
    RCTextLayoutContext measure;
    measure.Init(page.Get(), nullptr, nullptr);
    // Measuring has to come before Format, which adds breaks to the text. There is one record for
    // each unit of the unwrapped text, so the records can be indexed with positions of the
    // original string.
    measure.MeasureRuns(static_cast<CSubString*>(text->GetFirstRun()), records);
    ASSERT_EQ(records.size(), units.size());
    ASSERT_TRUE(text->Format(TextFormatHardWraps, c.width, 1));
    const std::u16string wrapped = U16(Text(text));
    // Map the inserted breaks back to positions of the original text.
    std::vector<size_t> starts{0};
    for (size_t i = 0, j = 0; j < wrapped.size(); ++j) {
      // Wrapping inserts a break and keeps the spaces before it. Where the wrapped text has a
      // break and the original does not, i stays in place and is the start of a new line: in "abc
      // \ndef" the break stands against the "d", so the second line starts at 4.
      if (wrapped[j] == u'\n' && (i >= units.size() || units[i] != u'\n')) {
        starts.push_back(i);
        continue;
      }
      ASSERT_EQ(wrapped[j], units[i]);
      ++i;
    }
    // The end of the text closes the list, so line k runs from entry k to entry k + 1. More than
    // three entries mean at least three lines, and with fewer the case would prove little.
    starts.push_back(units.size());
    ASSERT_GT(starts.size(), 3u);
    const std::set<size_t> breaks = IcuLineBreaks(c.text);
    // UTF-16 positions of ICU's boundaries are what the engine counts in (all BMP here).
    auto lineWidth = [&](size_t from, size_t to) {
      while (to > from && units[to - 1] == u' ') --to;
      // Spaces at the end of a line have just been taken off, because they may hang over the edge
      // without making the line too wide.
      double w = 0;
      for (size_t k = from; k < to; ++k) w += records[k].advance;
      return w;
    };
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
      const size_t from = starts[k], to = starts[k + 1];
      SCOPED_TRACE(U8(units.substr(from, to - from)));
      // The first line starts at 0 without any break before it, so there is nothing to look up for
      // it.
      if (k > 0) EXPECT_TRUE(breaks.count(from)) << "break at " << from;
      const double w = lineWidth(from, to);
      // One word: no opportunity before the spaces that end the line.
      size_t end = to;
      while (end > from && units[end - 1] == u' ') --end;
      // Stays true if ICU allows no break inside the line before its closing spaces. Such a line
      // cannot be made shorter and may exceed the width, which is why the check below leaves it
      // out.
      bool oneWord = true;
      for (size_t p = from + 1; p < end; ++p) oneWord &= !breaks.count(p);
      if (!oneWord) EXPECT_LT(w, c.width);
      // The last line has no next word to take, so it may be as short as it likes.
      if (k + 2 < starts.size()) {
        // Looks for the first opportunity after the line's end, which is where the next word would
        // end. The line with that word added has to reach the width, or the break came too early.
        size_t next = to + 1;
        while (next < units.size() && !breaks.count(next)) ++next;
        EXPECT_GE(lineWidth(from, next), c.width) << "the next word would have fitted";
      }
    }
  }
}

// Wrapping into a width of six letters of a monospaced font, as the resulting text.
TEST_F(RichTexts, WrappingTreatsNoBreakSpacesTrailingBreaksAndCrLfAsOneWordOrOneBreak) {
  struct Case {
    const char* name;
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {"a space between words", u"abc def", u"abc \ndef"},
      {"a no-break space glues", u"ab cd\u00A0ef", u"ab \ncd\u00A0ef"},
      {"an overlong word stays whole", u"abcdefghij kl", u"abcdefghij \nkl"},
      {"a trailing break adds no line", u"abc def\n", u"abc \ndef\n"},
      {"CR LF is one break", u"ab\r\ncd ef gh", u"ab\ncd ef \ngh"},
      {"spaces before a hard break", u"abc    \nde", u"abc    \nde"},
      {"a hyphen is an opportunity", u"ab-cdefg", u"ab-\ncdefg"},
  };
  CTextStyle* style = NewStyle(u"DejaVu Sans Mono", 10);
  tq_vector<RCCharRecord> records;
  {
    CRichText* probe = NewText();
    probe->InsertText(0, u"a", style);
    RCTextLayoutContext measure;
    measure.Init(page.Get(), nullptr, nullptr);
    measure.MeasureRuns(static_cast<CSubString*>(probe->GetFirstRun()), records);
  }
  ASSERT_EQ(records.size(), 1u);
  // Half a letter of room keeps rounding from deciding whether six letters fit. Seven do not: "abc
  // def" wraps, while "abc    " before a hard break passes because its trailing spaces do not
  // count.
  const double width = 6.5 * records[0].advance;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRichText* text = NewText();
    text->InsertText(0, c.text, style);
    text->Format(TextFormatHardWraps, width, 1);
    EXPECT_EQ(U8(U16(Text(text))), U8(c.expected));
    // Wrapping what is wrapped changes nothing.
    text->Format(TextFormatHardWraps, width, 1);
    EXPECT_EQ(U8(U16(Text(text))), U8(c.expected));
  }
}

}  // namespace
}  // namespace TQ::Content

namespace TQ::Content {
namespace {

// Adds an undo stack that records the edits of the page's texts. The stack is a member of the
// derived class and is therefore destroyed before the page in the base class.
class RichTextUndo : public RichTexts {
 protected:
  void SetUp() override {
    RichTexts::SetUp();
    // At most 1000 records are kept, and older ones are dropped. The typing test depends on this
    // number.
    stack.SetLimit(1000);
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    page->SetUndoStack(&stack);
  }
  void TearDown() override {
    // Detaches the page while the stack still exists, so that the page is not left pointing to a
    // destroyed stack. A test may already have released the page, hence the check.
    if (page) page->SetUndoStack(nullptr);
  }

  Viewer::CUndoStack stack{nullptr};
};

// Runs as values: text, style, adjustment and placement of each.
std::string RunsOf(CRichText* text) {
  std::string out;
  for (auto* run = static_cast<CSubString*>(text->GetFirstRun()); run; run = run->GetNextRun()) {
    WString units;
    run->GetText(units);
    tq_matrix placement;
    // The placement is written only for a run that has one, so an anchor that is lost or moved to
    // another run changes the string. Styles appear by font size alone, so styles that a test
    // wants to tell apart need different sizes.
    const bool placed = run->GetPlacement(placement);
    out += "[" + Utf16ToUtf8(std::u16string_view(units.data(), units.size())) + "|" +
           std::to_string(run->GetTextStyle()->GetFontSize()) + "|" + std::to_string(run->GetAdjustment()) +
           (placed ? "|" + std::to_string(placement.e) + "," + std::to_string(placement.f) : "") + "]";
  }
  return out;
}

TEST_F(RichTextUndo, EachEditIsOneRecordAndUndoRestoresTheRunsStyleAndAnchor) {
  CRichText* text = NewText();
  CTextStyle* a = NewStyle(u"DejaVu Sans", 10);
  CTextStyle* b = NewStyle(u"DejaVu Serif", 16);
  text->InsertText(0, u"First words of a paragraph that wraps", a);
  // The state after the first insertion is the starting point. Entry k of the list is the text
  // before step k, counted from zero.
  std::vector<std::string> states{RunsOf(text)};
  std::vector<uint32_t> marks{stack.GetUndoCount()};
  // Performs one named edit, checks that it added exactly one record however many runs it touched,
  // and stores the resulting state for the way back.
  auto step = [&](const char* name, const std::function<void()>& edit) {
    SCOPED_TRACE(name);
    edit();
    EXPECT_EQ(stack.GetUndoCount(), marks.back() + 1);
    EXPECT_TRUE(page->IsModified());
    states.push_back(RunsOf(text));
    marks.push_back(stack.GetUndoCount());
  };
  step("insert", [&] { text->InsertText(6, u"bold ", b); });
  step("delete", [&] { text->DeleteText(0, 3); });
  step("restyle", [&] { text->SetStyle(2, 10, b); });
  step("line break", [&] { text->InsertLineBreak(8); });
  // Wrapping with centred line positions is one edit, placements and adjustments included.
  step("format", [&] { text->Format(TextFormatHardWraps | TextFormatPlaceLines, 90, 2); });
  step("cells", [&] { text->SpreadInCells(12, 1); });
  // The last style is saved while the text still has runs, because the string of runs cannot show
  // the style that an empty text remembers.
  ITextStyle* last = text->GetLastStyle();
  step("delete all", [&] { text->DeleteText(0, text->GetLength()); });
  // The style of an empty text is part of its state.
  step("empty restyle", [&] { text->SetStyle(0, 0, a); });
  // Eight steps make nine states, so k runs from 7 down to 0 and each undo must give the state
  // before its step. States 7 and 8 are both empty strings, so the comparisons of the last style
  // below are what tests the empty restyle.
  for (size_t k = states.size() - 1; k-- > 0;) {
    ASSERT_TRUE(stack.Undo());
    EXPECT_EQ(RunsOf(text), states[k]) << "state " << k;
  }
  while (stack.Redo()) {
  }
  EXPECT_EQ(RunsOf(text), states.back());
  EXPECT_EQ(text->GetLastStyle(), a);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(text->GetLastStyle(), last);
}

// Typing into a long text keeps a few units per record, not copies of the text. What the arena
// and the heap keep is counted in every build; where the allocator counts, so is the peak.
TEST_F(RichTextUndo, TypingTenThousandCharactersKeepsArenaAndRecordsUnderSixteenMegabytes) {
  CRichText* text = NewText();
  std::u16string start;
  for (int i = 0; i < 2000; ++i) start.push_back(static_cast<char16_t>(u'a' + i % 26));
  text->InsertText(0, start.c_str(), NewStyle(u"DejaVu Sans", 10));
  // The page hands out its arena through an interface. The cast reaches the concrete heap, which
  // can tell how many bytes it has reserved.
  auto* arena = dynamic_cast<OS::CClusterHeap*>(page->GetArena());
  ASSERT_NE(arena, nullptr);
  const size_t arenaBefore = arena->GetReservedBytes();
  const int64_t heapBefore = Testing::HeapPeak::InUse();
  const int64_t peak = Testing::HeapPeak::Of([&] {
    for (uint32_t i = 0; i < 10000; ++i) {
      const char16_t typed[2] = {static_cast<char16_t>(u'A' + i % 26), 0};
      // The position stays near the middle and shifts by up to six units, so the typing splits and
      // extends runs inside the text and is not plain appending at the end.
      text->InsertText(text->GetLength() / 2 + i % 7, typed, nullptr);
    }
  });
  const int64_t kept = Testing::HeapPeak::InUse() - heapBefore;
  const int64_t arenaGrowth = static_cast<int64_t>(arena->GetReservedBytes() - arenaBefore);
  // The larger of peak and remaining heap is used, so the limit also holds something where no peak
  // is counted. If each of the 1000 records copied the text, 11000 to 12000 units of two bytes
  // would need about 23 million bytes, well over the limit of 16777216.
  EXPECT_LT(std::max(peak, kept) + arenaGrowth, 16 << 20)
      << "heap peak " << peak << " kept " << kept << " arena " << arenaGrowth;
  EXPECT_EQ(text->GetLength(), 12000u);
  // Of the 10000 insertions the stack keeps the newest 1000. Undoing those takes the 12000 units
  // back to 11000 and no further.
  EXPECT_EQ(stack.GetUndoCount(), 1000u);
  while (stack.Undo()) {
  }
  EXPECT_EQ(text->GetLength(), 11000u);
}

TEST_F(RichTextUndo, ARefusedEditRecordsNothing) {
  CRichText* text = NewText();
  text->InsertText(0, u"abc", nullptr);
  // The count is taken after the insertion, which is itself a record. The refused calls below must
  // add none to it.
  const uint32_t count = stack.GetUndoCount();
  EXPECT_EQ(ErrorOf([&] { text->Format(TextFormatHardWraps, 0, 1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { text->Format(0x10, 10, 1); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] { text->SetStyle(0, 1, nullptr); }), ErrorInvalidParam);
  // Index 3 is the end of "abc". It is a valid place to insert but not to delete, as no unit
  // starts there.
  EXPECT_EQ(ErrorOf([&] { text->DeleteText(3, 1); }), ErrorOutOfRange);
  EXPECT_EQ(stack.GetUndoCount(), count);
  EXPECT_EQ(Text(text), "abc");
}

// Copies into another content share one copy of each shared style, and stay valid after their
// source and its undo stack are gone.
TEST_F(RichTextUndo, ClonesShareOneStyleCopyAndOutliveTheirSource) {
  CTextStyle* style = NewStyle(u"DejaVu Sans", 9);
  // A thousand texts that share one style make a copy per text easy to see: the set of styles
  // collected below would then hold up to 1000 entries.
  for (int i = 0; i < 1000; ++i) NewText()->InsertText(0, u"shared", style);
  ISmartPtr<IRichContentEx> target = holder.AddPage(612, 792, 0);
  IRichCollectionEx* targetRoot = target->GetRootCollection();
  targetRoot->InsertCollection(0, root);
  ASSERT_EQ(targetRoot->GetCount(), 1000u);
  std::set<CTextStyle*> styles;
  for (uint32_t i = 0; i < 1000; ++i) {
    CRichText* copy = AsRichText(targetRoot->GetAt(i));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Text(copy), "shared");
    // Only the address of the style goes into the set, so its final size is the number of
    // different style objects among the copies.
    styles.insert(static_cast<CSubString*>(copy->GetFirstRun())->GetTextStyle());
  }
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_NE(*styles.begin(), style);
  EXPECT_EQ((*styles.begin())->GetContent(), target.Get());
  // The source and the stack go; the copies and the source's texts stay editable.
  CRichText* kept = AsRichText(root->GetAt(0));
  // The page is detached first, then the limit of 0 empties the stack. The edit that follows runs
  // without any recording.
  page->SetUndoStack(nullptr);
  stack.SetLimit(0);
  kept->InsertText(0, u"still ", nullptr);
  EXPECT_EQ(Text(kept), "still shared");
  // Releases the source page. Its root and the text kept from it must not be used after this, and
  // the work goes on with the copies in the target.
  page = nullptr;
  CRichText* copy = AsRichText(targetRoot->GetAt(5));
  // The target's own stack records an edit, then goes while the target is still attached to it.
  auto targetStack = std::make_unique<Viewer::CUndoStack>(nullptr);
  targetStack->SetLimit(10);
  targetStack->SetRecording(Viewer::UndoRecordRichContent, true);
  target->SetUndoStack(targetStack.get());
  copy->InsertText(6, u" text", nullptr);
  EXPECT_EQ(targetStack->GetUndoCount(), 1u);
  targetStack.reset();
  copy->SetStyle(0, 3, target->CreateTextStyle(nullptr));
  copy->DeleteText(0, 1);
  EXPECT_EQ(Text(copy), "hared text");
}

}  // namespace
}  // namespace TQ::Content

namespace TQ::Content {
namespace {

// A document's expansion of the page-number macro U+E001 (the page index plus one).
class PageNumbers final : public IAutoText {
 public:
  // Builds the expansion from the pattern and hands it over with SetResult. If the flag is set it
  // returns false without a result, which lets a test see what a text shows after a failed
  // expansion.
  bool ExpandAutoText(IAutoTextMacro* macro) override {
    if (fail) return false;
    std::u16string out;
    for (const char16_t* p = macro->GetPattern(); *p; ++p) {
      if (*p == 0xE001) {
        // Page indices start at 0, so index 4 gives "5" and index 11 gives the two digits of "12".
        for (char c : std::to_string(macro->GetPageIndex() + 1)) out.push_back(static_cast<char16_t>(c));
      } else {
        out.push_back(*p);
      }
    }
    macro->SetResult(out.c_str());
    return true;
  }
  bool fail = false;
};

TEST_F(RichTexts, AutoTextsKeepTheirPatternAndShowTheExpandedTextAligned) {
  CRichText* text = NewText();
  text->InsertText(0, u"placeholder", NewStyle(u"DejaVu Sans", 10));
  // A plain text also hands out a pattern object, with a null pattern. Alignment can be set only
  // once a pattern is there, which the error below shows.
  IAutoTextPattern* pattern = text->GetAutoTextPattern();
  ASSERT_NE(pattern, nullptr);
  EXPECT_FALSE(text->IsAutoText());
  EXPECT_EQ(pattern->GetPattern(), nullptr);
  EXPECT_EQ(ErrorOf([&] { pattern->SetAlign(2); }), ErrorInvalidUse);
  pattern->SetPattern(u"Page \xE001\nof many");
  EXPECT_TRUE(text->IsAutoText());
  EXPECT_EQ(GetRefStringText(text->GetMarkInfo()->GetTag().Get()), u"tqautotext");
  EXPECT_EQ(pattern->GetAlign(), 1);
  // While the pattern is set, the text refuses a new tag and new styles. Both calls must leave it
  // as it is.
  EXPECT_EQ(ErrorOf([&] { text->SetMarkTag(u"Span"); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { text->SetStyle(0, 2, NewStyle(u"DejaVu Sans", 20)); }), ErrorInvalidUse);

  PageNumbers numbers;
  ASSERT_TRUE(text->UpdateAutoText(&numbers, 4));
  // The break of the result becomes a space.
  EXPECT_EQ(Text(text), "Page 5 of many");
  tq_rect left{};
  text->GetBounds(tq_matrix(), left);
  EXPECT_NEAR(left.x, 0, 1e-9);
  pattern->SetAlign(3);
  ASSERT_TRUE(text->UpdateAutoText(&numbers, 11));
  EXPECT_EQ(Text(text), "Page 12 of many");
  tq_rect right{};
  text->GetBounds(tq_matrix(), right);
  // With alignment 3 the text ends at its origin and extends to the left, so its right edge is at
  // 0, where alignment 1 had put its left edge.
  EXPECT_NEAR(right.x + right.width, 0, 1e-3);
  // The content's update reaches texts inside groups.
  auto* group = root->CreateObject(0, RichObjectGroup);
  CRichText* inner = AsRichText(GetChildCollection(group)->CreateObject(0, RichObjectText));
  inner->GetAutoTextPattern()->SetPattern(u"\xE001");
  EXPECT_TRUE(page->UpdateAutoText(&numbers, 0));
  EXPECT_EQ(Text(inner), "1");
  // A failed expansion leaves one space in the text's style.
  numbers.fail = true;
  EXPECT_FALSE(text->UpdateAutoText(&numbers, 1));
  EXPECT_EQ(Text(text), " ");
  // An empty pattern turns the text back into plain text.
  pattern->SetPattern(u"");
  EXPECT_FALSE(text->IsAutoText());
  EXPECT_EQ(pattern->GetPattern(), nullptr);
  EXPECT_FALSE(text->UpdateAutoText(&numbers, 1));
}

TEST_F(RichTexts, TheCollectionsTextAndQuadsComeFromTheTextsBelowIt) {
  CRichText* a = NewText();
  a->InsertText(0, u"Alpha", NewStyle(u"DejaVu Sans", 10));
  auto* group = root->CreateObject(root->GetCount(), RichObjectGroup);
  // The group doubles its content and moves it by 50 and 60. The second text therefore lies below
  // the first, and its quads can be told from untransformed ones.
  group->SetMatrix(tq_matrix(2, 0, 0, 2, 50, 60));
  CRichText* b = AsRichText(GetChildCollection(group)->CreateObject(0, RichObjectText));
  b->InsertText(0, u"Beta", nullptr);
  ISmartPtr<Graphics::IRegion> quads(CApp::Instance()->GetFactory()->CreateRegion().Get());
  WString all;
  root->ExtractText(quads.Get(), tq_matrix(), all);
  // The group's text stands lower down: a line of its own.
  EXPECT_EQ(Utf16ToUtf8(std::u16string_view(all.data(), all.size())), "Alpha\nBeta");
  // Five letters, the break between the lines and four letters make ten quads. The break has one
  // of its own here, so the "B" is at index 6.
  ASSERT_EQ(quads->GetCount(), 10u);
  // The group's matrix applies to the quads of the text inside it.
  ISmartPtr<ITextRegionEx> local = b->CreateTextRegionLocal();
  tq_quad inside, placed;
  local->GetCharQuad(0, inside);
  quads->GetAt(6, placed);
  EXPECT_NEAR(placed.p[0].x, 2 * inside.p[0].x + 50, 1e-6);
  EXPECT_NEAR(placed.p[0].y, 2 * inside.p[0].y + 60, 1e-6);
}

// The plain text of a collection keeps words and lines apart where the runs' places show them:
// a run set off by more than a tenth of an em (the word gap of a font without an average
// width) starts a new word, a run on another baseline or after a line break a new line, and
// kerning-sized moves or runs that follow on join.
TEST_F(RichTexts, TheCollectionsTextBreaksWordsAndLinesWhereTheRunsStand) {
  // At size 10 the tenth of an em is 1 point. An adjustment of -90 opens a gap of 0.9 and joins,
  // while -300 opens 3 points and starts a word. "ab" is about 12.5 wide, so a placement at 12.5
  // follows on, one at 40 leaves a gap, and one at 2 falls back behind the end and starts a line.
  struct Case {
    const char* name;
    float adjustment;  // thousandths of an em before the second run; positive moves back
    double dx, dy;     // or the second run's placement relative to the first's, in points
    bool placed;
    bool lineBreak;  // a line break run between the two
    const char* expected;
  } cases[] = {
      {"following on", 0, 0, 0, false, false, "abcd"},
      {"kerned", 40, 0, 0, false, false, "abcd"},
      {"tight gap", -90, 0, 0, false, false, "abcd"},
      {"word gap", -300, 0, 0, false, false, "ab cd"},
      {"placed after a gap", 0, 40, 0, true, false, "ab cd"},
      {"placed right after", 0, 12.5, 0, true, false, "abcd"},
      {"placed on the next line", 0, 0, 14, true, false, "ab\ncd"},
      {"placed back left on the line", 0, 2, 0, true, false, "ab\ncd"},
      {"after a line break", 0, 0, 0, false, true, "ab\ncd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh page for each case, because ExtractText gathers the text of the whole root and would
    // include the cases before.
    Open(0);
    CTextStyle* style = NewStyle(u"DejaVu Sans", 10);
    CRichText* text = NewText();
    const tq_matrix start(1, 0, 0, 1, 100, 200);
    text->AppendCodesAndText(style, nullptr, 0, u"ab", 2, &start);
    if (c.lineBreak) text->AppendText(style, u"\n", 1, 0, nullptr);
    if (c.placed) {
      const tq_matrix at(1, 0, 0, 1, 100 + c.dx, 200 + c.dy);
      text->AppendCodesAndText(style, nullptr, 0, u"cd", 2, &at);
    } else {
      text->AppendText(style, u"cd", 2, c.adjustment, nullptr);
    }
    ISmartPtr<Graphics::IRegion> quads(CApp::Instance()->GetFactory()->CreateRegion().Get());
    WString all;
    root->ExtractText(quads.Get(), tq_matrix(), all);
    EXPECT_EQ(Utf16ToUtf8(std::u16string_view(all.data(), all.size())), c.expected);
    // Still one quad per unit of the text.
    EXPECT_EQ(quads->GetCount(), all.size());
    // The text's own plain text stays as it was.
    EXPECT_EQ(text->CreateTextRegionLocal()->GetRegion()->GetCount(), 4u);
  }
}

// Sizes of 0 and spacing at such sizes give finite bounds and no NaN anywhere.
TEST_F(RichTexts, ZeroFontSizesGiveFiniteLayouts) {
  CTextStyle* style = NewStyle(u"DejaVu Sans", 0);
  style->SetCharSpacing(3);
  CRichText* text = NewText();
  text->InsertText(0, u"zero size text", style);
  const uint32_t indices[] = {2, 5};
  text->InsertSpacing(indices, 2, true, 12);
  // Adjustments are in thousandths of an em. Turning 12 points into that unit would divide by the
  // font size of 0, so the adjustment has to stay 0.
  EXPECT_EQ(static_cast<CSubString*>(text->GetFirstRun())->GetNextRun()->GetAdjustment(), 0.0f);
  EXPECT_TRUE(text->Format(TextFormatHardWraps | TextFormatPlaceLines, 30, 2));
  text->SpreadInCells(5, 1);
  tq_rect bounds{};
  text->GetTextBounds(bounds);
  EXPECT_TRUE(std::isfinite(bounds.x) && std::isfinite(bounds.width) && std::isfinite(bounds.height));
  for (auto* run = static_cast<CSubString*>(text->GetFirstRun()); run; run = run->GetNextRun())
    EXPECT_TRUE(std::isfinite(run->GetAdjustment()));
}

}  // namespace
}  // namespace TQ::Content

namespace TQ::Content {
namespace {

TEST_F(RichTexts, FormatJoinsPlacesAndAlignsLines) {
  CTextStyle* mono = NewStyle(u"DejaVu Sans Mono", 10);
  // A break becomes a space unless a space already stands beside it. In the third text the first
  // break disappears next to the space, and the two breaks before "three" give two spaces.
  struct Join {
    const char16_t* text;
    const char* joined;
  } joins[] = {
      {u"one\ntwo", "one two"},
      {u"one \ntwo", "one two"},
      {u"one\n two\n\nthree", "one two  three"},
  };
  for (const Join& c : joins) {
    SCOPED_TRACE(c.joined);
    CRichText* text = NewText();
    text->InsertText(0, c.text, mono);
    // Joining needs no width, so 0 is accepted here, and the call returns false although it
    // changed the text. Wrapping and placing refuse a width that is not positive.
    EXPECT_FALSE(text->Format(TextFormatJoinLines, 0, 1));
    EXPECT_EQ(Text(text), c.joined);
  }
  // Fitting line heights alone wraps nothing.
  CRichText* text = NewText();
  text->InsertText(0, u"a long line that would wrap at any small width", mono);
  EXPECT_TRUE(text->Format(TextFormatFitLineHeights, 10, 1));
  EXPECT_EQ(Lines(text).size(), 1u);
  EXPECT_EQ(ErrorOf([&] { text->Format(TextFormatPlaceLines, -1, 1); }), ErrorInvalidParam);

  // Centred lines move right by half their free width; placing them left again removes the
  // positions and adjustments.
  CRichText* centred = NewText();
  centred->InsertText(0, u"abc defgh ij", mono);
  // Measures one letter before Format splits the text into lines. In a monospaced font one advance
  // is enough to work out the width of each line.
  const double advance = [&] {
    tq_vector<RCCharRecord> records;
    RCTextLayoutContext measure;
    measure.Init(page.Get(), nullptr, nullptr);
    measure.MeasureRuns(static_cast<CSubString*>(centred->GetFirstRun()), records);
    return records[0].advance;
  }();
  const double width = 6.5 * advance;
  ASSERT_TRUE(centred->Format(TextFormatHardWraps | TextFormatPlaceLines, width, 2));
  EXPECT_EQ(Text(centred), "abc \ndefgh \nij");
  RCLineList lines = Lines(centred);
  ASSERT_EQ(lines.size(), 3u);
  // Letters per line without the closing space. At a width of 6.5 letters the free space of the
  // lines is 3.5, 1.5 and 4.5 letters, so they start at 1.75, 0.75 and 2.25 letters.
  const size_t widths[] = {3, 5, 2};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(lines[k]->GetItems()[0].x, (width - widths[k] * advance) / 2, 1e-3);
  }
  EXPECT_GT(lines[1]->GetItems()[0].y, lines[0]->GetItems()[0].y);
  // Without the wrapping flag the breaks from before stay where they are, and the width serves the
  // alignment only.
  ASSERT_TRUE(centred->Format(TextFormatPlaceLines, width, 1));
  for (auto* run = static_cast<CSubString*>(centred->GetFirstRun()); run; run = run->GetNextRun()) {
    tq_matrix placement;
    EXPECT_FALSE(run->GetPlacement(placement));
    EXPECT_EQ(run->GetAdjustment(), 0.0f);
  }
  EXPECT_NEAR(Lines(centred)[1]->GetItems()[0].x, 0, 1e-9);
}

TEST_F(RichTexts, CellsSpreadEveryCharacterIntoItsOwnCell) {
  CRichText* text = NewText();
  text->InsertText(0, u"iWm", NewStyle(u"DejaVu Sans", 10));
  // The result is the total width: three cells of 12 and the two gaps of 2 between them, 40 in
  // all.
  EXPECT_NEAR(text->SpreadInCells(12, 2), 3 * 12 + 2 * 2, 1e-9);
  RCLineList lines = Lines(text);
  ASSERT_EQ(lines.size(), 1u);
  // Each character is centred in its cell: cell k spans [14k, 14k + 12].
  for (size_t k = 0; k < 3; ++k) {
    const RCLineItem& item = lines[0]->GetItems()[k];
    const double centre = (item.quad[0].x + item.quad[1].x) / 2;
    EXPECT_NEAR(centre, 14.0 * k + 6, 1e-3) << k;
  }
  CRichText* empty = NewText();
  // No cells also means no gaps. Cells times width plus one gap fewer than cells would give -2
  // here, so an empty text needs its own answer of 0.
  EXPECT_EQ(empty->SpreadInCells(12, 2), 0);
}

}  // namespace
}  // namespace TQ::Content

namespace TQ::Content {
namespace {

// Underlines run 0.125 em below the baseline and strike-outs 0.25 em above it, over the
// decorated units only, one segment per line.
TEST_F(RichTexts, DecorationsFollowTheDecoratedUnitsOnEachLine) {
  CRichText* text = NewText();
  text->InsertText(0, u"under lined\nsecond line", NewStyle(u"DejaVu Sans", 10));
  ISmartPtr<ITextRegionEx> region = text->CreateTextRegionLocal();
  tq_quad u, d, s;
  region->GetCharQuad(0, u);
  region->GetCharQuad(10, d);
  // The break has no quad in this region. "under lined" takes quads 0 to 10, so quad 11 is the "s"
  // of the second line, although that letter is unit 12 of the text.
  region->GetCharQuad(11, s);
  // The end is exclusive, and 22 is the eleven characters of each line without the break between
  // them. y grows downwards: at size 10 the underline lies at 0.125 * 10 = 1.25 and the strike-out
  // at -0.25 * 10 = -2.5.
  struct Case {
    const char* name;
    bool underline;
    uint32_t first, end;
    uint32_t figures;
    double y;
  } cases[] = {
      {"underline of the first line", true, 0, 11, 1, 1.25},
      {"strike-out of both lines", false, 0, 22, 2, -2.5},
      {"nothing decorated", true, 30, 40, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own path, so the figure count is that of a single call. A range behind
    // the text adds no figure and returns false.
    IPath* path = page->CreatePath();
    const bool added = c.underline ? path->AddTextUnderline(text, c.first, c.end)
                                   : path->AddTextStrikeout(text, c.first, c.end);
    EXPECT_EQ(added, c.figures > 0);
    ASSERT_EQ(path->GetFigureCount(), c.figures);
    if (!c.figures) continue;
    IFigure* figure = path->GetFigure(0);
    tq_point start;
    figure->GetStartPoint(start);
    EXPECT_NEAR(start.x, u.p[0].x, 1e-6);
    EXPECT_NEAR(start.y, c.y, 1e-6);
    tq_rect box{};
    path->GetBounds(box);
    // With one figure the right edge of the box must be the right edge of the last decorated
    // letter. With two figures the left edge is compared with the start of the second line.
    EXPECT_NEAR(box.x + (c.figures == 1 ? box.width : 0), c.figures == 1 ? d.p[1].x : s.p[0].x, 1e-3);
  }
  EXPECT_EQ(ErrorOf([&] { page->CreatePath()->AddTextUnderline(nullptr, 0, 1); }), ErrorInvalidParam);
}

}  // namespace
}  // namespace TQ::Content

namespace TQ::Content {
namespace {

// Runs of a glyph-indexed font stream hold glyph indices and advance by them.
TEST_F(RichTexts, GlyphIndexedRunsPlaceTheirGlyphsAtTheirAdvances) {
  const PeerFont font = FontOf("DejaVu Sans");
  const std::vector<PeerGlyph> peer = HbShape(font, "Glyphs", {"--features=-kern,-liga"});
  ASSERT_EQ(peer.size(), 6u);
  // The stream is built from the very file that hb-shape read, so the glyph indices of one side
  // are valid on the other.
  ISmartPtr<IRichFontStream> stream =
      page->CreateFontStream(Testing::StreamOf(Testing::ReadFileBytes(font.file)).Get(), 400, false, 5);
  stream->SetGlyphIndexed(true);
  CTextStyle* style = AsTextStyle(page->CreateTextStyle(nullptr));
  style->SetFontData(stream.Get());
  style->SetFontSize(20);
  ASSERT_TRUE(style->IsGlyphIndexed());
  std::u16string glyphs;
  // The units passed to the text are glyph indices and not characters. The cast loses nothing,
  // because glyph indices in such fonts have 16 bits.
  for (const PeerGlyph& g : peer) glyphs.push_back(static_cast<char16_t>(g.glyph));
  CRichText* text = NewText();
  text->AppendText(style, glyphs.data(), static_cast<uint32_t>(glyphs.size()), 0, nullptr);
  RCLineList lines = Lines(text);
  ASSERT_EQ(lines.size(), 1u);
  double x = 0;
  for (size_t i = 0; i < peer.size(); ++i) {
    SCOPED_TRACE(i);
    const RCLineItem& item = lines[0]->GetItems()[i];
    EXPECT_TRUE(item.glyph);
    EXPECT_EQ(item.glyphId, peer[i].glyph);
    EXPECT_NEAR(item.x, x, 1e-3);
    // The advance goes from font units to the size of 20. No spacing is set and kerning is off on
    // both sides, so the positions are plain sums of the advances.
    x += peer[i].ax * 20 / font.upem;
  }
}

// Long texts: wrapping with aligned lines and spreading into cells end in bounded work.
TEST_F(RichTexts, LongTextsWrapAndSpreadInOnePass) {
  std::u16string paragraph;
  while (paragraph.size() < 60000) paragraph += u"words of a long paragraph ";
  CRichText* text = NewText();
  text->InsertText(0, paragraph.c_str(), NewStyle(u"DejaVu Sans", 10));
  ASSERT_TRUE(text->Format(TextFormatHardWraps | TextFormatPlaceLines, 200, 3));
  const std::string wrapped = Text(text);
  // More than 1000 breaks in about 60000 units mean lines of 60 units or fewer on average, so the
  // text was wrapped from start to end.
  EXPECT_GT(std::count(wrapped.begin(), wrapped.end(), '\n'), 1000);
  CRichText* cells = NewText();
  cells->InsertText(0, paragraph.substr(0, 20000).c_str(), nullptr);
  EXPECT_NEAR(cells->SpreadInCells(10, 0), 200000, 1e-6);
  uint32_t runs = 0;
  for (ISubText* run = cells->GetFirstRun(); run; run = run->GetNext()) ++runs;
  // Each character stands in a run of its own so that it can have its own adjustment. The single
  // inserted run becomes 20000.
  EXPECT_EQ(runs, 20000u);
}

}  // namespace
}  // namespace TQ::Content

namespace TQ::Content {
namespace {

TEST_F(RichTexts, PlacedRunsJoinTheLineOnlyNearItsBaseline) {
  CTextStyle* style = NewStyle(u"DejaVu Sans", 10);
  // The distance is measured against the font size of 10. A shift of 5 keeps the second run on the
  // line and one of 10 starts a new line, so the limit lies somewhere between half an em and a
  // whole one.
  struct Case {
    const char* name;
    double shift;
    size_t lines;
  } cases[] = {{"half the size", 5, 1}, {"the whole size", 10, 2}, {"back on the baseline", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRichText* text = NewText();
    const tq_matrix first(1, 0, 0, 1, 0, 100), second(1, 0, 0, 1, 40, 100 + c.shift);
    text->AppendCodesAndText(style, nullptr, 0, u"left", 4, &first);
    text->AppendCodesAndText(style, nullptr, 0, u"right", 5, &second);
    RCLineList lines = Lines(text);
    ASSERT_EQ(lines.size(), c.lines);
    // The second run starts at its own placement either way.
    const RCLineItem& r = lines.back()->GetItems()[c.lines == 1 ? 4 : 0];
    // On a shared line the four letters of "left" come first, so the "r" is item 4. On a line of
    // its own it is item 0.
    EXPECT_EQ(r.text, u"r");
    EXPECT_NEAR(r.x, 40, 1e-9);
    EXPECT_NEAR(r.y, 100 + c.shift, 1e-9);
  }
}

TEST_F(RichTexts, RightToLeftParagraphsEndTheirLinesWithNegativeCells) {
  CTextStyle* style = NewStyle(u"DejaVu Sans", 10);
  // The direction is set before the text is inserted, and the whole paragraph is then laid out
  // from right to left.
  style->SetRightToLeft(true);
  CRichText* text = NewText();
  text->InsertText(0, u"\u05E9\u05DC\u05D5\u05DD\n\u05E2\u05D5\u05DC\u05DD", style);
  RCLineList lines = Lines(text);
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    const RCLineItem& end = line->GetItems().back();
    // The last item of a line is its end. It holds the break on the first line and no text on the
    // last one.
    EXPECT_TRUE(end.text.empty() || end.text == u"\n");
    // In a right-to-left line the text goes on to the left, so the end cell extends that way and
    // its second corner lies left of its first.
    EXPECT_LT(end.quad[1].x, end.quad[0].x);
  }
  // Four letters and the break come before the second line, so the break counts as a unit of the
  // first.
  EXPECT_EQ(lines[1]->GetFirstUnit(), 5u);
}

}  // namespace
}  // namespace TQ::Content

namespace TQ::Content {
namespace {

// Runs of a PDF font advance by the font's widths and show the text of their codes.
TEST(RichTextPDFFonts, CodesAdvanceByTheWidthsWithSpacingAndShowTheirText) {
  // The document's fonts outlive the contents whose styles hold them.
  PDF::Test::CFontFile file;
  // The array must have one entry for each code from 32 to 66, in order, since a width is found by
  // its distance from FirstChar. Codes that the test does not use get 0.
  std::string widths;
  for (int code = 32; code <= 66; ++code)
    widths += code == 32 ? "250 " : code == 65 ? "600 " : code == 66 ? "400 " : "0 ";
  file.Object(3,
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
              "/FirstChar 32 /LastChar 66 /Widths [" +
                  widths + "] >>");
  PDF::CFont* font = file.Font(3);
  ASSERT_NE(font, nullptr);
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page = holder.AddPage(612, 792, 0);
  IRichCollectionEx* root = page->GetRootCollection();
  CTextStyle* style = AsTextStyle(page->CreateDefaultTextStyle());
  style->AttachFontData(static_cast<PDF::IFontEx*>(font));
  style->SetFontSize(10);
  style->SetCharSpacing(1);
  style->SetWordSpacing(2);
  CRichText* text = AsRichText(root->CreateObject(0, RichObjectText));
  // These are character codes, not text. The text that LayoutText returns further down has been
  // derived from them through the font's encoding.
  text->AppendCodes(style, reinterpret_cast<const uint8_t*>("A BA"), 4, 0, nullptr);
  RCLineList lines;
  RCTextLayoutContext layout;
  layout.Init(page.Get(), nullptr, &lines);
  EXPECT_EQ(Utf16ToUtf8(std::u16string_view(layout.LayoutText(text, true))), "A BA");
  ASSERT_EQ(lines.size(), 1u);
  // Widths are thousandths of an em: "A" moves by 6 + 1 = 7, the space by 2.5 + 1 + 2 = 5.5 and
  // "B" by 4 + 1 = 5. The glyphs therefore start at 0, 7, 12.5 and 17.5, and the last "A" ends at
  // 24.5.
  const double x[] = {0, 7, 12.5, 17.5};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(lines[0]->GetItems()[i].x, x[i], 1e-9) << i;
  tq_vector<RCCharRecord> records;
  RCTextLayoutContext measure;
  measure.Init(page.Get(), nullptr, nullptr);
  measure.MeasureRuns(static_cast<CSubString*>(text->GetFirstRun()), records);
  ASSERT_EQ(records.size(), 4u);
  // Measuring without lines takes another path than the layout above, and both have to agree on
  // the same advances.
  const double advances[] = {7, 5.5, 5, 7};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(records[i].advance, advances[i], 1e-9) << i;
  // The end cell of the line follows the last glyph.
  EXPECT_NEAR(lines[0]->GetItems().back().x, 24.5, 1e-9);
}

}  // namespace
}  // namespace TQ::Content

namespace TQ::Content {
namespace {

// A Type 3 glyph's cell is the font's FontBBox through its FontMatrix; it advances by its width.
TEST(RichTextPDFFonts, Type3GlyphCellsAreTheFontBoxThroughTheFontMatrix) {
  // Declared before the holder and the page, so that the font is destroyed after the style that is
  // attached to it.
  PDF::Test::CFontFile file;
  file.Object(3,
              "<< /Type /Font /Subtype /Type3 /FontBBox [0 -100 500 700] /FontMatrix [0.002 0 0 0.002 0 0] "
              "/CharProcs << /a 4 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
              "/LastChar 97 /Widths [400] /Resources << >> >>");
  // The painted rectangle is 400 by 600 units and thus smaller than the font's box. A cell taken
  // from the painted shape would be 8 by 12 at size 10, not 10 by 16.
  file.Stream(4, "", "400 0 0 -100 500 700 d1 0 0 400 600 re f");
  PDF::CFont* font = file.Font(3);
  ASSERT_NE(font, nullptr);
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page = holder.AddPage(612, 792, 0);
  CTextStyle* style = AsTextStyle(page->CreateDefaultTextStyle());
  style->AttachFontData(static_cast<PDF::IFontEx*>(font));
  style->SetFontSize(10);
  CRichText* text = AsRichText(page->GetRootCollection()->CreateObject(0, RichObjectText));
  text->AppendCodes(style, reinterpret_cast<const uint8_t*>("aa"), 2, 0, nullptr);
  RCLineList lines;
  RCTextLayoutContext layout;
  layout.Init(page.Get(), nullptr, &lines);
  layout.LayoutText(text, false);
  ASSERT_EQ(lines.size(), 1u);
  // The text was laid out without closing it, so there is no line-end item and the two glyphs are
  // the whole line.
  ASSERT_EQ(lines[0]->GetItems().size(), 2u);
  // 400 glyph units at 0.002 are 0.8 em: 8 at size 10; the box spans 0 .. 10 by -2 .. 14.
  const RCLineItem& second = lines[0]->GetItems()[1];
  EXPECT_NEAR(second.x, 8, 1e-9);
  EXPECT_NEAR(second.quad[0].x, 8, 1e-6);
  // The cell is 500 * 0.002 * 10 = 10 wide and starts at 8. As the advance is only 8, neighbouring
  // cells overlap by 2.
  EXPECT_NEAR(second.quad[1].x, 18, 1e-6);
  EXPECT_NEAR(second.quad[0].y, -2, 1e-6);
  EXPECT_NEAR(second.quad[2].y, 14, 1e-6);
}

}  // namespace
}  // namespace TQ::Content
