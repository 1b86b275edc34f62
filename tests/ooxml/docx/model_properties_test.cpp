// Paragraph and run properties read from pPr and rPr: on/off values, units, the words read on
// few characters, merge chains, deep clones, comparison, default tab stops and the values a
// run's text style takes.

#include <gtest/gtest.h>

#include <string>

#include "engine/ooxml/docx/docx_properties.h"
#include "tests/ooxml/docx/model_fixture.h"

namespace TQ::OOXML::DOCX {
namespace {

using namespace OOXML::Testing;

// Wraps the inner XML in an rPr element and loads run properties from it. The parsed element is a
// local that is gone on return, so values read from the result later, strings included, must not
// depend on it.
ISmartPtr<CRunProperties> RunOf(const std::string& inner) {
  CElement e(W("<w:rPr>" + inner + "</w:rPr>"));
  return CRunProperties::Load(e.Get());
}

// The same for pPr. An empty inner string still gives a properties object, one with nothing set,
// which the tests use for the missing-element cases.
ISmartPtr<CParagraphProperties> ParaOf(const std::string& inner) {
  CElement e(W("<w:pPr>" + inner + "</w:pPr>"));
  return CParagraphProperties::Load(e.Get());
}

TEST(DocxRunProperties, OnOffValues) {
  const struct {
    const char* xml;
    // Three states: on, off, and no value because the element is absent. Comparing whole optionals
    // keeps "off" and "absent" apart, which a plain bool test would not.
    std::optional<bool> bold;
  } cases[] = {
      {"<w:b/>", true},
      {"<w:b w:val=\"0\"/>", false},
      {"<w:b w:val=\"false\"/>", false},
      {"<w:b w:val=\"on\"/>", true},
      {"<w:b w:val=\"1\"/>", true},
      {"<w:b w:val=\"\"/>", false},
      {"<w:bCs/>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(RunOf(c.xml)->GetBold(), c.bold);
  }
  // Puts names that share a beginning side by side (b and bCs above, i and iCs, cs and caps) with
  // different values, so reading one as the other shows up as a wrong flag.
  auto r = RunOf(
      "<w:bCs/><w:i w:val=\"true\"/><w:iCs w:val=\"0\"/><w:cs/><w:caps/><w:smallCaps/><w:vanish/>"
      "<w:strike w:val=\"off\"/><w:dstrike/>");
  EXPECT_TRUE(*r->GetBoldComplex());
  EXPECT_TRUE(*r->GetItalic());
  EXPECT_FALSE(*r->GetItalicComplex());
  EXPECT_TRUE(*r->GetComplexScript() && *r->GetCaps() && *r->GetSmallCaps() && *r->GetVanish());
  EXPECT_FALSE(*r->GetStrike());
  EXPECT_TRUE(*r->GetDoubleStrike());
}

TEST(DocxRunProperties, SizesPositionsAndStyleValues) {
  // The values are in the units of the format: half-points for sz, szCs and position, twentieths
  // of a point for spacing, percent for w.
  auto r = RunOf(
      "<w:sz w:val=\"21\"/><w:szCs w:val=\"30\"/><w:position w:val=\"-6\"/><w:spacing w:val=\"40\"/>"
      "<w:w w:val=\"80\"/><w:rStyle w:val=\"Emph\"/>");
  // 21 half-points are 10.5 points. An odd number is used so that an integer division, giving 10,
  // would fail.
  EXPECT_DOUBLE_EQ(r->GetSize(), 10.5);
  EXPECT_DOUBLE_EQ(r->GetComplexSize(0), 15);
  EXPECT_DOUBLE_EQ(r->GetPosition(0), -3);
  // 40 twentieths of a point are 2 points, whereas position -6 above is in half-points and gives
  // -3.
  EXPECT_DOUBLE_EQ(r->GetSpacing(0), 2);
  EXPECT_EQ(*r->GetScale(), 80);
  EXPECT_EQ(U16(r->GetStyle()), u"Emph");
  // Without sz the size is 12 points, a default that the style cases below also build on.
  EXPECT_DOUBLE_EQ(RunOf("")->GetSize(), 12);
  // An element without its val counts as not given, not as 0.
  EXPECT_FALSE(RunOf("<w:position/>")->GetPositionHalfPoints());

  const struct {
    const char* xml;
    // Sizes are in points and a negative shift raises the text. Superscript without sz gives 12 ×
    // 0.65 = 7.8; subscript at sz 20 gives 10 × 0.65 = 6.5. Position has the opposite sign: -6
    // half-points lowers by 3 points and so gives a shift of +3, with the size unchanged.
    double size, shift, scale;
  } styles[] = {
      {"<w:vertAlign w:val=\"superscript\"/>", 7.8, -3.9, 100},
      {"<w:vertAlign w:val=\"subscript\"/><w:sz w:val=\"20\"/>", 6.5, 1.3, 100},
      {"<w:position w:val=\"-6\"/>", 12, 3, 100},
      {"<w:position w:val=\"6\"/><w:w w:val=\"50\"/>", 12, -3, 50},
  };
  for (const auto& c : styles) {
    SCOPED_TRACE(c.xml);
    const TextStyleValues v = RunOf(c.xml)->GetTextStyleValues(0.2);
    // The sizes come from products such as 12 × 0.65 that have no exact binary form, hence a
    // tolerance here and an exact comparison for the scale.
    EXPECT_NEAR(v.Size, c.size, 1e-9);
    EXPECT_NEAR(v.BaselineShift, c.shift, 1e-9);
    EXPECT_DOUBLE_EQ(v.HorizontalScale, c.scale);
  }
  // Spacing is given against the scaled width.
  EXPECT_DOUBLE_EQ(
      *RunOf("<w:spacing w:val=\"20\"/><w:w w:val=\"50\"/>")->GetTextStyleValues(0.2).CharSpacing, 2);
  // At 50 percent, 1 point of spacing becomes 1 / 0.5 = 2 above. At 0 percent that division has no
  // usable result, so the spacing is left empty rather than infinite.
  EXPECT_FALSE(RunOf("<w:spacing w:val=\"20\"/><w:w w:val=\"0\"/>")->GetTextStyleValues(0.2).CharSpacing);
}

TEST(DocxRunProperties, UnderlineWordsAndDecoration) {
  // Many of the words share beginnings (dash, dashLong, dashLongHeavy, dashedHeavy) or differ in
  // order (dotDash, dashDotHeavy), so a shortcut in the reading has to tell all of these apart. A
  // word that is not known gives a single underline, not none.
  const struct {
    const char16_t* word;
    int32_t value;
  } words[] = {
      {u"none", UnderlineNone},
      {u"single", UnderlineSingle},
      {u"thick", UnderlineThick},
      {u"double", UnderlineDouble},
      {u"words", UnderlineWords},
      {u"dotted", UnderlineDotted},
      {u"dottedHeavy", UnderlineDottedHeavy},
      {u"dash", UnderlineDash},
      {u"dashedHeavy", UnderlineDashedHeavy},
      {u"dashLong", UnderlineDashLong},
      {u"dashLongHeavy", UnderlineDashLongHeavy},
      {u"dotDash", UnderlineDotDash},
      {u"dashDotHeavy", UnderlineDashDotHeavy},
      {u"dotDotDash", UnderlineDotDotDash},
      {u"dashDotDotHeavy", UnderlineDashDotDotHeavy},
      {u"wave", UnderlineWave},
      {u"wavyHeavy", UnderlineWavyHeavy},
      {u"wavyDouble", UnderlineWavyDouble},
      {u"bogus", UnderlineSingle},
  };
  // Streams do not print char16_t text, so a failure shows the length of the word as a hint to the
  // row.
  for (const auto& w : words) EXPECT_EQ(UnderlineOf(w.word), w.value) << std::u16string(w.word).size();

  // The colour hangs on the underline word: without val neither the underline nor its colour is
  // taken, though the colour attribute is there.
  auto bare = RunOf("<w:u w:color=\"FF0000\"/>");
  EXPECT_FALSE(bare->GetUnderline());
  EXPECT_FALSE(bare->GetUnderlineColorValue());
  auto colored = RunOf("<w:u w:val=\"double\" w:color=\"FF0000\"/>");
  EXPECT_EQ(colored->GetUnderlineColor().Red, 255);
  EXPECT_TRUE(colored->HasDecoration(false));
  // "none" given explicitly for both underline and highlight is no decoration, even with the
  // argument that lets hyperlinks count.
  EXPECT_FALSE(RunOf("<w:u w:val=\"none\"/><w:highlight w:val=\"none\"/>")->HasDecoration(true));
  EXPECT_TRUE(RunOf("<w:highlight w:val=\"yellow\"/>")->HasDecoration(false));
  // The argument of HasDecoration decides whether a hyperlink alone counts as decoration;
  // underline and highlight above count without it.
  auto linked = RunOf("");
  linked->SetHyperlink(MakeRef<CHyperlink>(u"_Top", true).Get());
  EXPECT_TRUE(linked->HasDecoration(true));
  EXPECT_FALSE(linked->HasDecoration(false));
}

TEST(DocxRunProperties, MergeCloneAndCompare) {
  auto base = RunOf(
      "<w:sz w:val=\"24\"/><w:b/><w:rFonts w:ascii=\"Carlito\" w:hAnsi=\"Carlito\"/>"
      "<w:color w:val=\"112233\"/>");
  // Turns bold off explicitly and names one of the two fonts, so the merge has to tell "given as
  // off" from "not given" and to go into the fonts attribute by attribute.
  auto over = RunOf("<w:b w:val=\"0\"/><w:rFonts w:hAnsi=\"Caladea\"/><w:rStyle w:val=\"Strong\"/>");
  auto merged = base->Clone();
  // With false the run style id stays behind; the same merge with true further down brings it
  // over.
  merged->Merge(*over, false);
  EXPECT_FALSE(*merged->GetBold());
  // The source has no sz, so the 24 of the base stays.
  EXPECT_EQ(*merged->GetSizeHalfPoints(), 24);
  EXPECT_EQ(U16(merged->GetRunFonts()->GetHighAnsi()), u"Caladea");
  EXPECT_EQ(U16(merged->GetRunFonts()->GetAscii()), u"Carlito");
  EXPECT_EQ(merged->GetStyle(), nullptr);
  merged->Merge(*over, true);
  EXPECT_EQ(U16(merged->GetStyle()), u"Strong");
  // The clone's fonts are its own: the base is unchanged.
  EXPECT_EQ(U16(base->GetRunFonts()->GetHighAnsi()), u"Carlito");
  EXPECT_TRUE(*base->GetBold());

  // Equal values with different hyperlinks are equal; a colour or size difference is not.
  auto a = base->Clone(), b = base->Clone();
  a->SetHyperlink(MakeRef<CHyperlink>(u"rId1", false).Get());
  EXPECT_TRUE(a->Equals(b.Get()));
  EXPECT_TRUE(a->Equals(a.Get()));
  EXPECT_FALSE(a->Equals(nullptr));
  // Differs from the base colour in the last hex digit, 33 against 34, so the comparison has to
  // look at the whole colour value.
  b->Merge(*RunOf("<w:color w:val=\"112234\"/>"), false);
  EXPECT_FALSE(a->Equals(b.Get()));
  // Size, bold and colour match here; the fonts are missing on one side, and that alone makes the
  // two unequal.
  EXPECT_FALSE(base->Equals(RunOf("<w:sz w:val=\"24\"/><w:b/><w:color w:val=\"112233\"/>").Get()));

  // The variant has small caps switched off and a reduced size, here 24 half-points down to 20.
  // Without sz the 12 point default is the start, which gives the same 20.
  auto small = RunOf("<w:smallCaps/><w:sz w:val=\"24\"/>")->GetSmallCapsVariant();
  EXPECT_FALSE(small->GetSmallCaps());
  EXPECT_EQ(*small->GetSizeHalfPoints(), 20);
  EXPECT_EQ(*RunOf("<w:smallCaps/>")->GetSmallCapsVariant()->GetSizeHalfPoints(), 20);
  // The lowest int32_t comes back as itself: reducing it must stop at the end of the range, since
  // signed overflow is undefined.
  EXPECT_EQ(*RunOf("<w:sz w:val=\"-2147483648\"/>")->GetSmallCapsVariant()->GetSizeHalfPoints(), INT32_MIN);
}

TEST(DocxParagraphProperties, ReadsChildrenOnTheirFirstCharacters) {
  // Children with like beginnings stand together: pStyle, pageBreakBefore and pBdr; keepNext and
  // keepLines; spacing, shd and sectPr. contextualSpacing comes last, so a reader that stops at
  // sectPr would miss it.
  auto p = ParaOf(
      "<w:pStyle w:val=\"Heading1\"/><w:keepNext/><w:keepLines w:val=\"0\"/><w:pageBreakBefore/>"
      "<w:widowControl w:val=\"off\"/><w:jc w:val=\"both\"/><w:textAlignment w:val=\"center\"/>"
      "<w:spacing w:after=\"120\"/><w:ind w:left=\"720\"/><w:pBdr><w:top w:val=\"single\"/></w:pBdr>"
      "<w:shd w:val=\"clear\" w:fill=\"FF0000\"/><w:numPr><w:numId w:val=\"3\"/></w:numPr>"
      "<w:rPr><w:b/></w:rPr><w:sectPr/><w:contextualSpacing/>");
  EXPECT_EQ(U16(p->GetStyle()), u"Heading1");
  EXPECT_TRUE(*p->GetKeepNext());
  EXPECT_TRUE(*p->GetContextualSpacing());
  EXPECT_FALSE(*p->GetKeepLines());
  EXPECT_TRUE(*p->GetPageBreakBefore());
  EXPECT_FALSE(*p->GetWidowControl());
  EXPECT_EQ(*p->GetJustification(), JustifyBoth);
  EXPECT_EQ(*p->GetTextAlignment(), AlignCenter);
  // 120 twentieths of a point are 6 points; the left indent of 720 below is 36 by the same rule.
  EXPECT_DOUBLE_EQ(p->GetSpacing()->GetSpaceAfter(0), 6);
  EXPECT_DOUBLE_EQ(p->GetIndentation()->GetLeftIndent(0), 36);
  EXPECT_TRUE(p->GetBorders()->GetTop());
  EXPECT_EQ(p->GetShading()->GetFill().Red, 255);
  EXPECT_EQ(*p->GetNumbering()->GetNumId(), 3);
  EXPECT_TRUE(*p->GetRunProperties()->GetBold());

  // Words outside the known set fall back: "justify" is not "both" and becomes left, and a
  // textAlignment without val is baseline. The row with textDirection expects a baseline alignment
  // as well, although it has no textAlignment.
  const struct {
    const char* xml;
    int32_t jc, align;
  } words[] = {
      {"<w:jc w:val=\"center\"/><w:textAlignment w:val=\"bottom\"/>", JustifyCenter, AlignBottom},
      {"<w:jc w:val=\"end\"/><w:textAlignment/>", JustifyEnd, AlignBaseline},
      {"<w:jc w:val=\"justify\"/><w:textDirection w:val=\"tbRl\"/>", JustifyLeft, AlignBaseline},
      {"<w:jc/><w:textAlignment w:val=\"auto\"/>", JustifyLeft, AlignAuto},
  };
  for (const auto& c : words) {
    SCOPED_TRACE(c.xml);
    auto q = ParaOf(c.xml);
    EXPECT_EQ(*q->GetJustification(), c.jc);
    EXPECT_EQ(*q->GetTextAlignment(), c.align);
  }
  // An empty tabs element leaves no tab list at all, so a null check is enough to see that a
  // paragraph has no stops of its own.
  EXPECT_FALSE(ParaOf("<w:tabs/>")->GetTabs());
  EXPECT_FALSE(ParaOf("")->GetKeepNext());
  // Switched off is still a given value, unlike the missing keepNext in the line before; in a
  // merge it can therefore turn the flag off.
  EXPECT_FALSE(*ParaOf("<w:contextualSpacing w:val=\"0\"/>")->GetContextualSpacing());
}

TEST(DocxParagraphProperties, MergeKeepsWhatTheSourceLeavesOut) {
  auto base = ParaOf(
      "<w:spacing w:before=\"240\" w:after=\"120\"/><w:jc w:val=\"left\"/>"
      "<w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs>");
  // Gives after but not before, so the spacing has to merge by attribute instead of being replaced
  // as a whole.
  auto over = ParaOf(
      "<w:jc w:val=\"center\"/><w:spacing w:after=\"0\"/><w:pStyle w:val=\"Quote\"/>"
      "<w:tabs><w:tab w:val=\"right\" w:pos=\"9000\"/></w:tabs>");
  auto merged = base->Clone();
  EXPECT_TRUE(merged->Equals(base.Get()));
  merged->Merge(*over, false);
  EXPECT_EQ(*merged->GetJustification(), JustifyCenter);
  EXPECT_DOUBLE_EQ(merged->GetSpacing()->GetSpaceBefore(0), 12);
  // The after of 0 is a given value and replaces 120. The argument -1 differs from 0, so a value
  // lost in the merge could not pass for it.
  EXPECT_DOUBLE_EQ(merged->GetSpacing()->GetSpaceAfter(-1), 0);
  // Tab lists are joined: 720 from the base and 9000 from the source.
  EXPECT_EQ(merged->GetTabs()->GetCount(), 2u);
  EXPECT_EQ(merged->GetStyle(), nullptr);
  merged->Merge(*over, true);
  EXPECT_EQ(U16(merged->GetStyle()), u"Quote");
  // Neither the clone's source nor the merged one changed.
  EXPECT_DOUBLE_EQ(base->GetSpacing()->GetSpaceAfter(0), 6);
  EXPECT_EQ(base->GetTabs()->GetCount(), 1u);
  EXPECT_FALSE(merged->Equals(base.Get()));
  // Contextual spacing merges, copies and compares like the other flags.
  auto contextual = base->Clone();
  contextual->Merge(*ParaOf("<w:contextualSpacing/>"), false);
  // Reads the flag from a clone of the merged object, so one line covers both the merge and the
  // copy.
  EXPECT_TRUE(*contextual->Clone()->GetContextualSpacing());
  EXPECT_FALSE(contextual->Equals(base.Get()));
  // Numbering is not compared.
  auto numbered = base->Clone();
  numbered->Merge(*ParaOf("<w:numPr><w:numId w:val=\"2\"/></w:numPr>"), false);
  EXPECT_TRUE(numbered->Equals(base.Get()));
  // Spacing and justification match; the tab list that the other side lacks makes the difference.
  EXPECT_FALSE(
      base->Equals(ParaOf("<w:spacing w:before=\"240\" w:after=\"120\"/><w:jc w:val=\"left\"/>").Get()));
}

TEST(DocxParagraphProperties, DefaultTabStopsWhenTheOwnOnesAllClear) {
  // The list exists but holds just a clear entry, so nothing usable is left and the default stops
  // step in.
  auto cleared = ParaOf("<w:tabs><w:tab w:val=\"clear\" w:pos=\"720\"/></w:tabs>");
  ISmartPtr<CTabStops> stops = cleared->GetTabStops(100, 35.4);
  ASSERT_EQ(stops->GetCount(), 2u);  // 35.4 and 70.8; 106.2 + 1 is past the width
  // 35.4 points × 20 = 708 twentieths, and the second stop at 70.8 gives 1416.
  EXPECT_EQ(stops->GetAt(0)->GetPositionTwips(), 708);
  EXPECT_EQ(stops->GetAt(1)->GetPositionTwips(), 1416);
  EXPECT_EQ(*stops->GetAt(0)->GetAlignment(), TabLeft);
  EXPECT_FALSE(stops->GetAt(0)->GetLeader());
  // Made once, with the first request's arguments.
  EXPECT_EQ(cleared->GetTabStops(1000, 10).Get(), stops.Get());
  auto own = ParaOf("<w:tabs><w:tab w:val=\"right\" w:pos=\"9000\"/></w:tabs>");
  // A stop that does not clear keeps the paragraph's own list in use, returned as the same object
  // without default stops added to it.
  EXPECT_EQ(own->GetTabStops(1000, 36).Get(), own->GetTabs().Get());
  // A distance of 0 would never get past the width; it gives an empty list instead of an endless
  // loop.
  EXPECT_EQ(ParaOf("")->GetTabStops(1000, 0)->GetCount(), 0u);
  // 1e300 / 1e-300 is beyond the range of double, so the number of stops cannot come from the
  // quotient alone; the limit of 4096 keeps the list finite.
  EXPECT_LE(ParaOf("")->GetTabStops(1e300, 1e-300)->GetCount(), 4096u);
}

}  // namespace
}  // namespace TQ::OOXML::DOCX
