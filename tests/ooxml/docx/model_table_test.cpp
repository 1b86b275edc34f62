// Table properties, row masks and table style sets: measures with their percentage mark, the
// words and element names read on few characters, conditional parts by type, and merges that
// leave the sets they read from as they were.

#include <gtest/gtest.h>

#include <string>

#include "engine/ooxml/docx/docx_properties.h"
#include "engine/ooxml/docx/docx_table_properties.h"
#include "tests/ooxml/docx/model_fixture.h"

namespace TQ::OOXML::DOCX {
namespace {

using namespace OOXML::Testing;

// Loads table properties from a tblPr around the inner XML. As with the other helpers, the element
// is gone when the result is used.
ISmartPtr<CTblProperties> TableOf(const std::string& inner) {
  CElement e(W("<w:tblPr>" + inner + "</w:tblPr>"));
  return CTblProperties::Load(e.Get());
}

TEST(DocxTableProperties, MeasuresAndChildren) {
  // One integer holds the measure: a percentage has kMeasurePercent added, dxa is the plain
  // number, and auto without a number is 0. A missing tblW gives kSignedNotGiven, so that 0
  // remains a real value.
  const struct {
    const char* xml;
    int32_t width;
  } widths[] = {
      {"<w:tblW w:w=\"5000\" w:type=\"pct\"/>", 5000 + kMeasurePercent},
      {"<w:tblW w:w=\"2880\" w:type=\"dxa\"/>", 2880},
      {"<w:tblW w:type=\"auto\"/>", 0},
      {"", kSignedNotGiven},
  };
  for (const auto& c : widths) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(TableOf(c.xml)->GetWidth(), c.width);
  }
  // "start" and "end" count as left and right, whatever the direction of the text.
  const struct {
    const char* val;
    int32_t jc;
  } jcs[] = {{"right", TableRight},   {"end", TableRight}, {"start", TableLeft},
             {"center", TableCenter}, {"left", TableLeft}, {"", TableLeft}};
  for (const auto& c : jcs)
    EXPECT_EQ(TableOf(std::string("<w:jc w:val=\"") + c.val + "\"/>")->GetJustification(), c.jc);
  // Without val the table's justification stays not given. A paragraph's jc in the same state is
  // read as left.
  EXPECT_EQ(TableOf("<w:jc/>")->GetJustification(), kNotGiven);

  auto t = TableOf(
      "<w:tblStyle w:val=\"Grid\"/><w:tblInd w:w=\"-108\" w:type=\"dxa\"/>"
      "<w:tblCellSpacing w:w=\"20\"/><w:tblCellMar><w:left w:w=\"108\"/></w:tblCellMar>"
      "<w:tblLook w:val=\"04A0\"/><w:tblStyleRowBandSize w:val=\"2\"/>"
      "<w:tblStyleColBandSize w:val=\"3\"/><w:tblBorders><w:insideH w:val=\"single\"/></w:tblBorders>"
      "<w:tblLayout w:type=\"fixed\"/>");
  EXPECT_EQ(U16(t->GetTableStyle()), u"Grid");
  // A negative indent is a real value, so code must test for the marker and not for a number below
  // 0.
  EXPECT_EQ(t->GetIndent(), -108);
  EXPECT_EQ(t->GetCellSpacing(), 20);
  ASSERT_TRUE(t->GetCellMargins());
  EXPECT_FALSE(t->GetCellMargins()->GetLeft());
  // The number in val is not taken over: the look is 0 here. That still differs from kNotGiven,
  // which a missing tblLook gives at the end of this test.
  EXPECT_EQ(t->GetLook(), 0);
  EXPECT_EQ(t->GetRowBandSize(), 2);
  EXPECT_EQ(t->GetColumnBandSize(), 3);
  // The inside horizontal border is reached through GetBetween of the borders object.
  EXPECT_TRUE(t->GetBorders()->GetBetween());
  EXPECT_EQ(TableOf("")->GetLook(), kNotGiven);
}

TEST(DocxTableProperties, RowMasksFromOnAttributes) {
  // Each named attribute that is on adds its bit, and several are combined with or. An attribute
  // that is off, an unknown one, and the digit string in val add nothing.
  const struct {
    const char* attributes;
    uint32_t mask;
  } cases[] = {
      {"w:firstRow=\"1\"", MaskFirstRow},
      {"w:evenVBand=\"1\"", MaskEvenVBand},
      {"w:oddHBand=\"true\" w:oddVBand=\"on\"", MaskOddHBand | MaskOddVBand},
      {"w:lastRowLastColumn=\"1\" w:firstRowFirstColumn=\"1\"",
       MaskLastRowLastColumn | MaskFirstRowFirstColumn},
      {"w:lastColumn=\"1\" w:firstColumn=\"0\"", MaskLastColumn},
      {"w:val=\"100000000000\" w:bogus=\"1\"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    CElement e(W(std::string("<w:trPr ") + c.attributes + "/>"));
    EXPECT_EQ(CTblRowProperties::Load(e.Get())->GetMask(), c.mask);
  }
  // kTableStyleParts stands for "no conditional part". wholeTable maps to it as well, so the
  // result has to be checked before it is used to pick a part.
  const struct {
    const char16_t* type;
    uint32_t part;
  } types[] = {
      {u"band1Vert", PartBand1Vert},     {u"band2Vert", PartBand2Vert}, {u"band1Horz", PartBand1Horz},
      {u"band2Horz", PartBand2Horz},     {u"firstRow", PartFirstRow},   {u"lastRow", PartLastRow},
      {u"firstCol", PartFirstCol},       {u"lastCol", PartLastCol},     {u"nwCell", PartNwCell},
      {u"neCell", PartNeCell},           {u"swCell", PartSwCell},       {u"seCell", PartSeCell},
      {u"wholeTable", kTableStyleParts}, {u"", kTableStyleParts}};
  for (const auto& c : types) EXPECT_EQ(TableStylePartOf(c.type), c.part) << std::u16string(c.type).size();
}

// Builds a set straight from a style element, without a package: each child goes to the setter for
// its name and other children are passed over. No parent is looked up, so a test has to merge the
// parent itself.
ISmartPtr<CTableStyleSet> SetOf(const std::string& style) {
  CElement e(W(style));
  ISmartPtr<CTableStyleSet> set = MakeRef<CTableStyleSet>();
  for (XML::Node* c = XML::XmlFirstChildElement(e.Get()); c; c = XML::XmlNextSiblingElement(c)) {
    const std::u16string name = c->GetLocalName();
    if (name == u"tblPr") set->SetTableProperties(c);
    if (name == u"tblStylePr") set->AddConditionalPart(c);
    if (name == u"trPr") set->SetWholeTableRowMask(c);
  }
  return set;
}

TEST(DocxTableStyleSet, ConditionalPartsMergeAndDirectProperties) {
  auto parent = SetOf(
      "<w:style><w:tblPr><w:tblW w:w=\"4000\"/><w:jc w:val=\"center\"/></w:tblPr>"
      "<w:tblStylePr w:type=\"lastRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr>"
      "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:i/></w:rPr></w:tblStylePr></w:style>");
  auto child = SetOf(
      "<w:style><w:tblStylePr w:type=\"firstRow\"><w:rPr><w:sz w:val=\"30\"/></w:rPr>"
      "<w:trPr w:firstRow=\"1\"/></w:tblStylePr>"
      "<w:tblStylePr w:type=\"wholeTable\"><w:rPr><w:caps/></w:rPr></w:tblStylePr></w:style>");
  // A tblStylePr of type wholeTable is not kept as a conditional part, so its caps do not turn up
  // here.
  EXPECT_FALSE(child->GetPart(PartWholeTable));
  EXPECT_EQ(child->GetPart(PartFirstRow)->RowMask->GetMask(), MaskFirstRow);

  // Starts from an empty set and merges the parent before the child. The order decides which one
  // wins where both give a value, and the empty start keeps the two sources unchanged.
  auto resolved = MakeRef<CTableStyleSet>();
  resolved->Merge(*parent);
  resolved->Merge(*child);
  ASSERT_TRUE(resolved->GetPart(PartLastRow));
  EXPECT_TRUE(*resolved->GetPart(PartLastRow)->RunProperties->GetBold());
  auto firstRow = resolved->GetPart(PartFirstRow)->RunProperties;
  // Both sets have a firstRow part, and these are merged property by property: italic from the
  // parent, 30 half-points from the child.
  EXPECT_TRUE(*firstRow->GetItalic());
  EXPECT_EQ(*firstRow->GetSizeHalfPoints(), 30);
  EXPECT_FALSE(resolved->GetPart(PartFirstRow)->RowMask);  // row masks are not merged
  // The parent's part is unchanged.
  EXPECT_FALSE(parent->GetPart(PartFirstRow)->RunProperties->GetSizeHalfPoints());

  // Two tables of one style: direct properties of the first stay out of the second.
  auto first = MakeRef<CTableStyleSet>();
  first->Merge(*resolved);
  // Changes the width alone. The centring that first has below still comes from the parent through
  // resolved.
  first->ApplyTableProperties(TableOf("<w:tblW w:w=\"9000\"/>").Get());
  auto second = MakeRef<CTableStyleSet>();
  second->Merge(*resolved);
  // Null means that the table has no direct properties; the 4000 of the style stays.
  second->ApplyTableProperties(nullptr);
  EXPECT_EQ(first->GetTableProperties()->GetWidth(), 9000);
  EXPECT_EQ(first->GetTableProperties()->GetJustification(), TableCenter);
  EXPECT_EQ(second->GetTableProperties()->GetWidth(), 4000);
  // The 9000 must not travel back through resolved to the parent, which would happen if merged
  // sets shared one properties object.
  EXPECT_EQ(parent->GetTableProperties()->GetWidth(), 4000);

  auto bare = MakeRef<CTableStyleSet>();
  // Even on an empty set this leaves a properties object behind, with its width not given, so code
  // after it can read the properties without a null check.
  bare->ApplyTableProperties(nullptr);
  ASSERT_TRUE(bare->GetTableProperties());
  EXPECT_EQ(bare->GetTableProperties()->GetWidth(), kSignedNotGiven);
  EXPECT_EQ(bare->GetWholeTableParagraphProperties(), nullptr);
  auto paragraph = MakeRef<CParagraphProperties>();
  bare->SetWholeTableFormatting(paragraph.Get(), nullptr);
  // Compares pointers: the set hands back the very object it was given, not a copy of it.
  EXPECT_EQ(bare->GetWholeTableParagraphProperties(), paragraph.Get());
}

}  // namespace
}  // namespace TQ::OOXML::DOCX
