// Value objects of word-processing formatting read from small elements: colours and theme
// colour words, highlight, borders, shading mixes, indentation and spacing units, tab stop order,
// run font slots, and what merge and comparison keep.

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/ooxml/docx/docx_values.h"
#include "tests/common/engine_error.h"
#include "tests/ooxml/docx/model_fixture.h"

namespace TQ::OOXML::DOCX {
namespace {

using TQ::Testing::ErrorOf;
using namespace OOXML::Testing;

// Parses one element and reads it into a default WordColor, so anything ReadColor leaves alone
// shows up as the default. The mode picks which attribute carries the colour: w:val by default, or
// w:color.
WordColor ColorOf(const std::string& xml, ColorAttribute mode = ColorFromVal) {
  CElement e(W(xml));
  WordColor c;
  ReadColor(e.Get(), c, mode);
  return c;
}

// Hex text and theme word are read independently and must give the same result in either attribute
// order. Text too short or not hexadecimal does not fail: "12" fills red with 0x12 and leaves the
// rest zero, "zz" gives black, and both still count as RGB. With no attributes the colour stays at
// its default.
TEST(DocxValues, ReadsColoursAndThemeKinds) {
  const struct {
    const char* xml;
    WordColor color;
  } cases[] = {
      {"<w:color w:val=\"FF0000\"/>", {255, 0, 0, ColorRgb}},
      {"<w:color w:val=\"auto\"/>", {0, 0, 0, ColorAuto}},
      {"<w:color w:val=\"2E74B5\" w:themeColor=\"accent1\"/>", {46, 116, 181, ColorAccent1}},
      {"<w:color w:themeColor=\"accent1\" w:val=\"2E74B5\"/>", {46, 116, 181, ColorAccent1}},
      // A theme colour keeps its kind over "auto".
      {"<w:color w:themeColor=\"text2\" w:val=\"auto\"/>", {0, 0, 0, ColorText2}},
      {"<w:color w:val=\"12\"/>", {0x12, 0, 0, ColorRgb}},
      {"<w:color w:val=\"zz\"/>", {0, 0, 0, ColorRgb}},
      {"<w:color/>", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(ColorOf(c.xml).Value(), c.color.Value());
  }
  // On an underline w:val names the line style and the colour sits in w:color. With ColorFromVal
  // the word "single" is read instead, so the green must not appear.
  EXPECT_EQ(ColorOf("<w:u w:val=\"single\" w:color=\"00FF00\"/>", ColorFromColor).Value(),
            (WordColor{0, 255, 0, ColorRgb}).Value());
  EXPECT_FALSE(ColorOf("<w:u w:val=\"single\" w:color=\"00FF00\"/>", ColorFromVal).Value() ==
               (WordColor{0, 255, 0, ColorRgb}).Value());

  // The kinds are written as plain numbers, so renumbering them makes this table fail. Accents
  // start at 2, which puts accent6 at 7; words outside the set, such as accent7 or an empty one,
  // give 1 and not an error.
  const struct {
    const char16_t* word;
    uint8_t kind;
  } words[] = {{u"accent1", 2},
               {u"accent6", 7},
               {u"background1", 8},
               {u"background2", 9},
               {u"dark1", 10},
               {u"dark2", 11},
               {u"followedHyperlink", 12},
               {u"hyperlink", 13},
               {u"light1", 14},
               {u"light2", 15},
               {u"text1", 16},
               {u"text2", 17},
               {u"accent7", 1},
               {u"none", 1},
               {u"", 1}};
  // The failure message gives the length of the word, not its text.
  for (const auto& w : words) EXPECT_EQ(ThemeColorKind(w.word), w.kind) << std::u16string(w.word).size();
}

// Highlight words map to fixed RGB values, and an incomplete word such as "dark" still reads as
// RGB black. Only "none" among these rows gives the automatic kind, so black and no highlight stay
// distinct although both have zero channels.
TEST(DocxValues, ReadsHighlightWordsOnTheirFewCharacters) {
  const struct {
    const char* val;
    WordColor color;
  } cases[] = {
      {"darkGreen", {0, 100, 0, ColorRgb}},    {"darkGray", {169, 169, 169, ColorRgb}},
      {"darkYellow", {204, 204, 0, ColorRgb}}, {"blue", {0, 0, 255, ColorRgb}},
      {"black", {0, 0, 0, ColorRgb}},          {"lightGray", {211, 211, 211, ColorRgb}},
      {"yellow", {255, 255, 0, ColorRgb}},     {"dark", {0, 0, 0, ColorRgb}},
      {"none", {0, 0, 0, ColorAuto}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.val);
    CElement e(W(std::string("<w:highlight w:val=\"") + c.val + "\"/>"));
    WordColor color;
    ReadHighlight(e.Get(), color);
    EXPECT_EQ(color.Value(), c.color.Value());
  }
  CElement bare(W("<w:highlight/>"));
  // The start value is deliberately not the default: if ReadHighlight reset the colour when w:val
  // is absent, 1, 2, 3 would be lost. The caller's colour has to survive an element without a
  // value.
  WordColor kept{1, 2, 3, ColorRgb};
  ReadHighlight(bare.Get(), kept);
  EXPECT_EQ(kept.Value(), (WordColor{1, 2, 3, ColorRgb}).Value());
}

TEST(DocxValues, BordersReadMergeAndCompare) {
  CElement e(
      W("<w:pBdr><w:top w:val=\"double\" w:sz=\"4\" w:space=\"1\" w:color=\"0000FF\"/>"
        "<w:start w:val=\"single\"/><w:between w:val=\"nil\"/></w:pBdr>"));
  auto borders = MakeRef<CBorders>(e.Get());
  ASSERT_TRUE(borders->GetTop());
  EXPECT_EQ(*borders->GetTop()->GetStyle(), BorderDouble);
  // w:sz counts eighths of a point, so 4 gives 0.5 and the 12 merged further down gives 1.5.
  // w:space is already in points and is not scaled.
  EXPECT_DOUBLE_EQ(borders->GetTop()->GetWidth(0), 0.5);
  EXPECT_DOUBLE_EQ(borders->GetTop()->GetSpace(), 1);
  EXPECT_EQ(borders->GetTop()->GetColor().Blue, 255);
  // "nil" yields a border object whose style is none, which differs from a side that was not given
  // at all and returns null.
  EXPECT_EQ(*borders->GetBetween()->GetStyle(), BorderNone);
  EXPECT_FALSE(borders->GetLeft());  // start is not read

  // This top border has a size but no style, so the merge has to work attribute by attribute: the
  // width becomes 1.5 while "double" stays. Left is missing from the target and is taken over
  // whole.
  CElement more(W("<w:pBdr><w:top w:sz=\"12\"/><w:left w:val=\"wave\"/></w:pBdr>"));
  auto source = MakeRef<CBorders>(more.Get());
  // The copy needs border objects of its own. If it shared them with the first set, the merge into
  // the copy would change the width there too.
  auto copy = MakeRef<CBorders>(*borders);
  EXPECT_TRUE(copy->Equals(borders.Get()));
  copy->Merge(*source);
  EXPECT_DOUBLE_EQ(copy->GetTop()->GetWidth(0), 1.5);
  EXPECT_EQ(*copy->GetTop()->GetStyle(), BorderDouble);
  EXPECT_EQ(*copy->GetLeft()->GetStyle(), BorderWave);
  EXPECT_FALSE(copy->Equals(borders.Get()));
  // The merge changed neither the source nor the set it was copied from.
  EXPECT_DOUBLE_EQ(borders->GetTop()->GetWidth(0), 0.5);
  EXPECT_FALSE(borders->GetLeft());

  // Table borders reuse the paragraph names: insideH comes back from GetBetween and insideV from
  // GetBar. A style word that is not known, here "bogus", reads as a single line and not as no
  // border.
  CElement table(W("<w:tblBorders><w:insideH w:val=\"dotted\"/><w:insideV w:val=\"bogus\"/></w:tblBorders>"));
  auto tb = MakeRef<CTableBorders>(table.Get());
  EXPECT_EQ(*tb->GetBetween()->GetStyle(), BorderDotted);
  EXPECT_EQ(*tb->GetBar()->GetStyle(), BorderSingle);
}

// Percentages and named patterns share one number: 0 is clear, 25 is pct25, 100 is solid, and the
// named patterns here lie above 100. The effective colour mixes w:color over w:fill by that share:
// a quarter of black on white leaves 255 * 0.75 = 191.25, cut to 191. horzCross mixes half and
// half, 127.5 cut to 127, even though HasShading is false for it.
TEST(DocxValues, ShadingPatternsAndTheirMixedColour) {
  const struct {
    const char* xml;
    int32_t pattern;
    bool has;
    WordColor effective;
  } cases[] = {
      {"<w:shd w:val=\"pct25\" w:color=\"000000\" w:fill=\"FFFFFF\"/>", 25, true, {191, 191, 191, 0}},
      {"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFC000\"/>", 0, true, {255, 192, 0, 0}},
      {"<w:shd w:val=\"solid\" w:color=\"102030\" w:fill=\"FFFFFF\"/>", 100, true, {16, 32, 48, 0}},
      {"<w:shd w:val=\"nil\"/>", 101, false, {0, 0, 0, 0}},
      {"<w:shd w:val=\"horzCross\" w:color=\"000000\" w:fill=\"FFFFFF\"/>", 103, false, {127, 127, 127, 0}},
      {"<w:shd w:val=\"thinDiagStripe\"/>", 112, false, {0, 0, 0, 0}},
      {"<w:shd w:val=\"thinHorzCross\"/>", 109, false, {0, 0, 0, 0}},
      {"<w:shd w:val=\"diagStripe\"/>", 106, false, {0, 0, 0, 0}},
      {"<w:shd w:val=\"reverseDiagStripe\"/>", 107, false, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    CElement e(W(c.xml));
    auto s = MakeRef<CShading>(e.Get());
    EXPECT_EQ(*s->GetPattern(), c.pattern);
    EXPECT_EQ(s->HasShading(), c.has);
    // For these four stripe and cross patterns only the number and HasShading are checked; the
    // zero colours in their rows are not compared.
    if (c.pattern != 112 && c.pattern != 109 && c.pattern != 106 && c.pattern != 107)
      EXPECT_EQ(s->GetEffectiveColor().Value(), c.effective.Value());
  }
  CElement theme(W("<w:shd w:val=\"clear\" w:themeFill=\"accent2\" w:fill=\"ED7D31\"/>"));
  auto s = MakeRef<CShading>(theme.Get());
  // The fill keeps its hex channels and takes kind 3, that of accent2, from the theme word.
  EXPECT_EQ(s->GetFill().Value(), (WordColor{0xED, 0x7D, 0x31, 3}).Value());
  // Shading built without an element has no pattern at all, which is not the same as pattern 0 for
  // "clear".
  EXPECT_FALSE(MakeRef<CShading>()->GetPattern());
}

TEST(DocxValues, IndentationUnitsAndMerge) {
  const struct {
    const char* xml;
    double firstLine, left, right;
  } cases[] = {
      {"<w:ind w:firstLine=\"720\"/>", 36, -1, -1},
      {"<w:ind w:hanging=\"360\" w:left=\"720\"/>", -18, 36, -1},
      {"<w:ind w:hangingChars=\"100\" w:hanging=\"360\"/>", -12, -1, -1},
      {"<w:ind w:start=\"100\" w:end=\"-200\"/>", 0, 5, -10},
      {"<w:ind w:leftChars=\"200\" w:left=\"720\" w:rightChars=\"50\"/>", 0, 24, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    CElement e(W(c.xml));
    auto ind = MakeRef<CIndentation>(e.Get());
    EXPECT_DOUBLE_EQ(ind->GetFirstLineIndent(), c.firstLine);
    EXPECT_DOUBLE_EQ(ind->GetLeftIndent(-1), c.left);
    EXPECT_DOUBLE_EQ(ind->GetRightIndent(-1), c.right);
  }
  // The source sets both leftChars and left, the target only left. After the merge neither 1440
  // nor 720 twips is left in the target, and the indent is 100 hundredths of 12 points.
  CElement chars(W("<w:ind w:leftChars=\"100\" w:left=\"720\"/>")), twips(W("<w:ind w:left=\"1440\"/>"));
  auto target = MakeRef<CIndentation>(twips.Get());
  target->Merge(*MakeRef<CIndentation>(chars.Get()));
  EXPECT_DOUBLE_EQ(target->GetLeftIndent(0), 12);
  EXPECT_FALSE(target->GetLeftValue());
  // Twips over chars keep the chars, which win on reading.
  auto back = MakeRef<CIndentation>(*target);
  back->Merge(*MakeRef<CIndentation>(twips.Get()));
  EXPECT_DOUBLE_EQ(back->GetLeftIndent(0), 12);
  // Both objects now resolve to 12 points, yet they differ: Equals looks at more than the
  // resulting left indent.
  EXPECT_FALSE(back->Equals(*target));
}

// The rule decides the unit of w:line. With "auto", or with no rule, it counts 240ths of a line,
// so 360 gives 1.5 lines; with "exact" and "atLeast" it counts twips, so 300 gives 15 points.
// Automatic spacing after hides the given 200 twips and the fallback comes back. Without w:line
// the spacing is one line.
TEST(DocxValues, LineSpacingRulesAndSpaceBeforeAfter) {
  const struct {
    const char* xml;
    double line, before, after;
  } cases[] = {
      {"<w:spacing w:line=\"360\" w:lineRule=\"auto\"/>", 1.5, -1, -1},
      {"<w:spacing w:line=\"240\" w:lineRule=\"exact\"/>", 12, -1, -1},
      {"<w:spacing w:line=\"300\" w:lineRule=\"atLeast\" w:before=\"120\" w:after=\"200\"/>", 15, 6, 10},
      {"<w:spacing w:line=\"480\"/>", 2, -1, -1},
      {"<w:spacing w:beforeLines=\"100\" w:before=\"240\" w:afterAutospacing=\"1\" w:after=\"200\"/>", 1, 12,
       -1},
      {"<w:spacing/>", 1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    CElement e(W(c.xml));
    // Spacing is created through Load, while the other value objects in these tests take the
    // element in their constructor.
    auto s = CLineSpacing::Load(e.Get());
    EXPECT_DOUBLE_EQ(s->GetLine(), c.line);
    EXPECT_DOUBLE_EQ(s->GetSpaceBefore(-1), c.before);
    EXPECT_DOUBLE_EQ(s->GetSpaceAfter(-1), c.after);
  }
  CElement a(W("<w:spacing w:before=\"240\" w:beforeLines=\"50\" w:line=\"360\"/>"));
  CElement b(W("<w:spacing w:beforeAutospacing=\"on\" w:lineRule=\"exact\" w:line=\"280\"/>"));
  auto t = CLineSpacing::Load(a.Get());
  // Rule and line value must move together: 280 under "exact" is 14 points, but under the target's
  // earlier rule it would be about 1.17 lines. Turning on automatic spacing before also drops the
  // beforeLines value the target had.
  t->Merge(*CLineSpacing::Load(b.Get()));
  EXPECT_TRUE(*t->GetBeforeAutospacing());
  EXPECT_FALSE(t->GetBeforeLines());
  EXPECT_DOUBLE_EQ(t->GetLine(), 14);
  EXPECT_TRUE(t->Equals(*MakeRef<CLineSpacing>(*t)));
}

TEST(DocxValues, TabStopsStayInOrderAndClearStopsAreSkipped) {
  CElement e(
      W("<w:tabs><w:tab w:val=\"right\" w:pos=\"4320\" w:leader=\"dot\"/>"
        "<w:tab w:val=\"left\" w:pos=\"720\"/><w:tab w:val=\"clear\" w:pos=\"1440\"/>"
        "<w:tab w:val=\"center\" w:pos=\"4320\"/><w:tab w:val=\"decimal\" w:pos=\"2880\"/></w:tabs>"));
  auto tabs = MakeRef<CTabStops>(e.Get());
  // Five tabs give four stops because two share position 4320. The clear stop at 1440 is kept and
  // counted; it is passed over only when searching.
  ASSERT_EQ(tabs->GetCount(), 4u);
  const int32_t positions[] = {720, 1440, 2880, 4320};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(tabs->GetAt(i)->GetPositionTwips(), positions[i]);
  // The later stop at 4320 replaced the first, leader and all.
  EXPECT_EQ(*tabs->GetAt(3)->GetAlignment(), TabCenter);
  EXPECT_FALSE(tabs->GetAt(3)->GetLeader());
  EXPECT_EQ(*tabs->GetAt(2)->GetAlignment(), TabDecimal);
  EXPECT_EQ(ErrorOf([&] { tabs->GetAt(4); }), ErrorOutOfRange);
  // FindNext takes points and looks strictly beyond them: 36 points are 720 twips, so the stop at
  // 720 itself does not qualify.
  EXPECT_EQ(tabs->FindNext(36)->GetPositionTwips(), 2880);  // past 720, the clear stop skipped
  EXPECT_EQ(tabs->FindNext(0)->GetPositionTwips(), 720);
  // 216 points are exactly 4320 twips, the last stop, so nothing follows.
  EXPECT_FALSE(tabs->FindNext(216));
  // This many points fit no integer count of twips; the answer must still be null and not a stop
  // found through an overflowed position.
  EXPECT_FALSE(tabs->FindNext(1e300));
  EXPECT_FALSE(tabs->AllCleared());
  // An empty list counts as all cleared.
  EXPECT_TRUE(MakeRef<CTabStops>()->AllCleared());

  CElement more(
      W("<w:tabs><w:tab w:val=\"left\" w:pos=\"100\"/><w:tab w:val=\"right\" w:pos=\"720\"/></w:tabs>"));
  auto merged = MakeRef<CTabStops>(*tabs);
  merged->Merge(*MakeRef<CTabStops>(more.Get()));
  // 100 is new and 720 replaces the stop already there, so four become five, with the replaced
  // stop now at index 1.
  EXPECT_EQ(merged->GetCount(), 5u);
  EXPECT_EQ(*merged->GetAt(1)->GetAlignment(), TabRight);
  EXPECT_FALSE(merged->Equals(*tabs));
  EXPECT_TRUE(tabs->Equals(*MakeRef<CTabStops>(*tabs)));
}

// Each slot can hold an explicit name or a theme word, and the explicit name wins: ascii gives
// Carlito and its theme getter returns null. A slot with only a theme word does the reverse, as
// hAnsi shows.
TEST(DocxValues, RunFontSlotsPreferExplicitNames) {
  CElement e(
      W("<w:rFonts w:asciiTheme=\"minorHAnsi\" w:ascii=\"Carlito\" w:hAnsiTheme=\"majorHAnsi\" "
        "w:cs=\"DejaVu Sans\" w:eastAsiaTheme=\"minorEastAsia\" w:cstheme=\"minorBidi\" w:hint=\"x\"/>"));
  auto fonts = MakeRef<CRunFonts>(e.Get());
  EXPECT_EQ(U16(fonts->GetAscii()), u"Carlito");
  EXPECT_EQ(fonts->GetAsciiTheme(), nullptr);
  EXPECT_EQ(U16(fonts->GetHighAnsiTheme()), u"majorHAnsi");
  EXPECT_EQ(fonts->GetHighAnsi(), nullptr);
  EXPECT_EQ(U16(fonts->GetComplexScript()), u"DejaVu Sans");
  EXPECT_EQ(U16(fonts->GetEastAsiaTheme()), u"minorEastAsia");

  CElement over(W("<w:rFonts w:hAnsi=\"Caladea\"/>"));
  auto merged = MakeRef<CRunFonts>(*fonts);
  merged->Merge(*MakeRef<CRunFonts>(over.Get()));
  // The explicit name from the source displaces the theme word in this slot, and slots the source
  // does not mention keep their value.
  EXPECT_EQ(U16(merged->GetHighAnsi()), u"Caladea");
  EXPECT_EQ(U16(merged->GetAscii()), u"Carlito");
  EXPECT_FALSE(merged->Equals(*fonts));
  // Only the high ANSI slot is compared.
  CElement other(W("<w:rFonts w:ascii=\"Other\" w:hAnsiTheme=\"majorHAnsi\"/>"));
  EXPECT_TRUE(fonts->Equals(*MakeRef<CRunFonts>(other.Get())));
}

// An anchor takes precedence over a relationship id: with both present the id reads as null, so a
// caller sees one kind of target only.
TEST(DocxValues, HyperlinksAndNumberingReferences) {
  CElement anchor(W("<w:hyperlink w:anchor=\"_Toc1\" r:id=\"rId4\" xmlns:r=\"urn:r\"/>"));
  CElement external(W("<w:hyperlink r:id=\"rId4\" xmlns:r=\"urn:r\"/>"));
  EXPECT_EQ(U16(MakeRef<CHyperlink>(anchor.Get())->GetAnchor()), u"_Toc1");
  EXPECT_EQ(MakeRef<CHyperlink>(anchor.Get())->GetRelationshipId(), nullptr);
  EXPECT_EQ(U16(MakeRef<CHyperlink>(external.Get())->GetRelationshipId()), u"rId4");

  CElement num(W("<w:numPr><w:ilvl w:val=\"2\"/><w:numId/></w:numPr>"));
  auto n = MakeRef<CNumberingProperties>(num.Get());
  EXPECT_EQ(*n->GetLevel(), 2);
  // A numId element without a value reads as 0, whereas a missing element leaves the number unset,
  // as the level-only case below shows.
  EXPECT_EQ(*n->GetNumId(), 0);
  CElement levelOnly(W("<w:numPr><w:ilvl w:val=\"1\"/></w:numPr>"));
  auto m = MakeRef<CNumberingProperties>(levelOnly.Get());
  // Merging empty properties must neither clear the level nor turn the unset number into 0.
  m->Merge(*MakeRef<CNumberingProperties>());
  EXPECT_EQ(*m->GetLevel(), 1);
  EXPECT_FALSE(m->GetNumId());
}

}  // namespace
}  // namespace TQ::OOXML::DOCX
