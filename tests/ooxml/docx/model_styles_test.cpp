// Settings, styles and theme of small packages written here: default tab stops and flags, style
// chains (a loop, a missing parent, inheritance without own properties), defaults and default
// styles, table styles in and out of tables, numbering levels, theme fonts, relationship targets
// and pictures.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/content/model/shared_bitmap.h"
#include "engine/foundation/errors.h"
#include "engine/ooxml/docx/docx_properties.h"
#include "engine/ooxml/docx/docx_styles.h"
#include "engine/ooxml/docx/docx_table_properties.h"
#include "tests/common/engine_error.h"
#include "tests/ooxml/docx/model_fixture.h"

namespace TQ::OOXML::DOCX {
namespace {

using TQ::Testing::ErrorOf;
using namespace OOXML::Testing;

// Used as the target of the package's root relationship and as the part whose relationships lead
// to styles, settings, theme and pictures. The path of the .rels part in CWordPackage is written
// out by hand and has to follow this name.
constexpr char kMain[] = "word/document.xml";

// Makes a whole part out of a body. The body goes in as it is, so it must be well-formed and use
// the w or a prefix. The theme is passed complete and is not wrapped.
std::string Wrap(const char* root, const std::string& body) {
  return std::string("<w:") + root + " " + kW + " xmlns:a=\"urn:a\">" + body + "</w:" + root + ">";
}

// A package whose main part has the given styles, settings and theme parts (empty: none).
class CWordPackage {
 public:
  // An empty string leaves out both the relationship and the part, so no relationship points at
  // nothing. The ids rS, rT and rH are taken; relationships in extra need others, and their parts
  // are added through Part.
  CWordPackage(const std::string& styles, const std::string& settings = "", const std::string& theme = "",
               const std::string& extra = "") {
    std::string rels;
    if (!styles.empty()) rels += Rel("rS", "styles", "styles.xml");
    if (!settings.empty()) rels += Rel("rT", "settings", "settings.xml");
    if (!theme.empty()) rels += Rel("rH", "theme", "theme/theme1.xml");
    rels += extra;
    CTestPackage files;
    files.Part("_rels/.rels", Rels(Rel("rId1", "officeDocument", kMain)))
        .Part(kMain, Wrap("document", "<w:body/>"))
        .Part("word/_rels/document.xml.rels", Rels(rels));
    if (!styles.empty()) files.Part("word/styles.xml", Wrap("styles", styles));
    if (!settings.empty()) files.Part("word/settings.xml", Wrap("settings", settings));
    if (!theme.empty()) files.Part("word/theme/theme1.xml", theme);
    m_files = files;
  }
  // Call before Load, which opens the files collected up to then.
  CWordPackage& Part(const std::string& name, const std::string& data) {
    m_files.Part(name, data);
    return *this;
  }
  // Opens the package and builds the model in the order it depends on: the settings are loaded
  // first because the styles are given a pointer to them, and the defaults are read before any
  // style is asked for. The reference belongs to this object and ends with it.
  CStyles& Load() {
    m_package = m_files.Open();
    m_settings = std::make_unique<CDocSettings>(m_package.get(), kMain);
    m_settings->Load();
    m_styles = std::make_unique<CStyles>(m_package.get(), kMain, m_settings.get());
    m_styles->LoadDefaults();
    return *m_styles;
  }
  // Valid after Load; before that there is no settings object behind the pointer.
  CDocSettings& Settings() { return *m_settings; }

 private:
  // The order matters on destruction, which runs backwards: styles go first, then the settings and
  // the package they were given as raw pointers.
  CTestPackage m_files;
  std::unique_ptr<OPC::Package> m_package;
  std::unique_ptr<CDocSettings> m_settings;
  std::unique_ptr<CStyles> m_styles;
};

// The attributes are appended right behind the closing quote of styleId, so a caller's text has to
// start with a space.
std::string Style(const std::string& type, const std::string& id, const std::string& inner,
                  const std::string& attributes = "") {
  return "<w:style w:type=\"" + type + "\" w:styleId=\"" + id + "\"" + attributes + ">" + inner +
         "</w:style>";
}

TEST(DocxSettings, DefaultTabStopAndFlags) {
  const struct {
    const char* settings;
    // In points: 720 twentieths are 36. The values 0 and 99, like a missing element or a missing
    // val, give the fallback of 35.4.
    double tab;
    bool evenOdd;
  } cases[] = {
      {"<w:defaultTabStop w:val=\"720\"/>", 36, false},
      {"<w:defaultTabStop w:val=\"0\"/><w:evenAndOddHeaders/>", 35.4, true},
      {"<w:defaultTabStop w:val=\"99\"/><w:evenAndOddHeaders w:val=\"1\"/>", 35.4, true},
      {"<w:evenAndOddHeaders w:val=\"false\"/>", 35.4, false},
      {"<w:defaultTabStop/><w:evenAndOddHeaders w:val=\"true\"/>", 35.4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    // The empty docDefaults makes sure that a styles part exists, so the rows differ in their
    // settings alone.
    CWordPackage package("<w:docDefaults/>", c.settings);
    package.Load();
    EXPECT_TRUE(package.Settings().HasSettingsPart());
    EXPECT_DOUBLE_EQ(package.Settings().defaultTabStop, c.tab);
    EXPECT_EQ(package.Settings().GetEvenAndOddHeaders(), c.evenOdd);
  }
  // Without a settings or styles part: empty settings, no styles, empty defaults.
  CWordPackage bare("");
  CStyles& styles = bare.Load();
  EXPECT_FALSE(bare.Settings().HasSettingsPart());
  EXPECT_DOUBLE_EQ(bare.Settings().defaultTabStop, 35.4);
  EXPECT_FALSE(bare.Settings().GetMirrorMargins());
  EXPECT_FALSE(styles.FindStyle(u"Normal"));
  // Even with no styles part and no paragraph, resolving returns an object, and its size is the 12
  // points of empty run properties.
  EXPECT_DOUBLE_EQ(styles.ResolveRun(nullptr, nullptr)->GetSize(), 12);
}

TEST(DocxStyles, ChainsEndAtLoopsAndMissingParents) {
  // A and B name each other as parent, Self names itself, Orphan a style that does not exist.
  // Child reaches Base through Bare, which has no properties of its own.
  CWordPackage package(
      Style("paragraph", "A", "<w:basedOn w:val=\"B\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr>") +
      Style("paragraph", "B", "<w:basedOn w:val=\"A\"/><w:pPr><w:keepNext/></w:pPr>") +
      Style("paragraph", "Orphan", "<w:basedOn w:val=\"Nobody\"/><w:pPr><w:jc w:val=\"right\"/></w:pPr>") +
      Style("paragraph", "Base",
            "<w:pPr><w:spacing w:after=\"200\"/></w:pPr><w:rPr><w:sz w:val=\"30\"/></w:rPr>") +
      Style("paragraph", "Bare", "<w:basedOn w:val=\"Base\"/>") +
      Style("paragraph", "Child", "<w:basedOn w:val=\"Bare\"/><w:pPr><w:jc w:val=\"both\"/></w:pPr>") +
      Style("paragraph", "Self", "<w:basedOn w:val=\"Self\"/><w:pPr><w:jc w:val=\"end\"/></w:pPr>") +
      Style("character", "Char", "<w:rPr><w:b/></w:rPr>") +
      Style("paragraph", "OnChar", "<w:basedOn w:val=\"Char\"/><w:pPr><w:jc w:val=\"left\"/></w:pPr>"));
  CStyles& styles = package.Load();

  // A is centred by itself and takes keepNext from B. B's parent is A again, and the walk has to
  // end there; without that check it would not return.
  auto a = styles.GetStyleParagraphProperties(u"A");
  ASSERT_TRUE(a);
  EXPECT_EQ(*a->GetJustification(), JustifyCenter);
  EXPECT_TRUE(*a->GetKeepNext());
  // An unknown parent just ends the chain, so the style keeps what it says itself.
  EXPECT_EQ(*styles.GetStyleParagraphProperties(u"Orphan")->GetJustification(), JustifyRight);
  EXPECT_EQ(*styles.GetStyleParagraphProperties(u"Self")->GetJustification(), JustifyEnd);
  // A style without pPr shares its parent's resolved object.
  EXPECT_EQ(styles.GetStyleParagraphProperties(u"Bare").Get(),
            styles.GetStyleParagraphProperties(u"Base").Get());
  auto child = styles.GetStyleParagraphProperties(u"Child");
  EXPECT_EQ(*child->GetJustification(), JustifyBoth);
  // 200 twentieths are 10 points, from Base two levels up, while the justification is Child's own.
  EXPECT_DOUBLE_EQ(child->GetSpacing()->GetSpaceAfter(0), 10);
  // Neither Child nor Bare has run properties, so the 30 half-points have come all the way from
  // Base.
  EXPECT_EQ(*styles.GetStyleRunProperties(u"Child")->GetSizeHalfPoints(), 30);
  EXPECT_FALSE(styles.GetStyleParagraphProperties(u"Nobody"));
  // A character style in a paragraph chain adds nothing to the paragraph but stays an error
  // when asked for directly.
  EXPECT_EQ(*styles.GetStyleParagraphProperties(u"OnChar")->GetJustification(), JustifyLeft);
  // Goes to the style itself through FindStyle, not through the chain, and so meets the error that
  // the chain passes over.
  EXPECT_EQ(ErrorOf([&] { styles.FindStyle(u"Char")->GetParagraphProperties(); }), ErrorInvalidUse);
}

TEST(DocxStyles, DefaultsDefaultStylesAndDirectFormatting) {
  // Holds two default paragraph styles and two styles with the id Heading1. The two clashes are
  // settled in opposite ways: the first default is kept, but the last style of an id replaces the
  // earlier one.
  CWordPackage package(
      "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/><w:rFonts w:asciiTheme=\"minorHAnsi\"/>"
      "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/></w:pPr></w:pPrDefault>"
      "</w:docDefaults><w:latentStyles/>" +
      Style("paragraph", "Normal", "<w:pPr><w:jc w:val=\"both\"/></w:pPr>", " w:default=\"1\"") +
      Style("paragraph", "Second", "<w:pPr><w:jc w:val=\"center\"/></w:pPr>", " w:default=\"1\"") +
      Style("paragraph", "Heading1",
            "<w:basedOn w:val=\"Normal\"/><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr>") +
      Style("paragraph", "Heading1", "<w:basedOn w:val=\"Normal\"/><w:rPr><w:i/></w:rPr>") +
      Style("character", "DefChar", "<w:rPr><w:color w:val=\"FF0000\"/></w:rPr>", " w:default=\"on\"") +
      Style("character", "Strong", "<w:rPr><w:b/><w:sz w:val=\"40\"/></w:rPr>"));
  CStyles& styles = package.Load();
  EXPECT_EQ(styles.GetDefaultStyleId(StyleParagraph), u"Normal");
  // The default mark is an on/off value like others, so "on" works as "1" does.
  EXPECT_EQ(styles.GetDefaultStyleId(StyleCharacter), u"DefChar");

  // The later Heading1 replaced the earlier one.
  auto heading = styles.FindStyle(u"Heading1");
  EXPECT_TRUE(*heading->GetRunProperties()->GetItalic());
  EXPECT_FALSE(heading->GetRunProperties()->GetBold());

  // With no direct properties the result is the document defaults with Normal on top: justified by
  // the style, and 160 / 20 = 8 points after from the defaults.
  auto plain = styles.ResolveParagraph(nullptr);
  EXPECT_EQ(*plain->GetJustification(), JustifyBoth);
  EXPECT_DOUBLE_EQ(plain->GetSpacing()->GetSpaceAfter(0), 8);
  // Gives the space before but not the space after, so that the two have to come from different
  // layers of the result.
  CElement direct(W("<w:pPr><w:pStyle w:val=\"Heading1\"/><w:spacing w:before=\"120\"/></w:pPr>"));
  auto p = CParagraphProperties::Load(direct.Get());
  auto resolved = styles.ResolveParagraph(p.Get());
  // The style id stays on the resolved paragraph. ResolveRun is given that paragraph below and
  // finds Heading1 through it.
  EXPECT_EQ(U16(resolved->GetStyle()), u"Heading1");
  // 120 / 20 = 6 from the direct formatting, while the 8 points after still come from the
  // defaults: spacing is merged by attribute.
  EXPECT_DOUBLE_EQ(resolved->GetSpacing()->GetSpaceBefore(0), 6);
  EXPECT_DOUBLE_EQ(resolved->GetSpacing()->GetSpaceAfter(0), 8);
  // Resolving hands out new objects: the cached style result is unchanged.
  EXPECT_FALSE(styles.GetStyleParagraphProperties(u"Heading1")->GetSpacing());

  // Runs: defaults, then (without direct formatting) the default character style, then the
  // paragraph style, then the run style and the direct formatting.
  auto bare = styles.ResolveRun(nullptr, resolved.Get());
  // 22 is from the document defaults. The 32 of the replaced Heading1 must not appear, since the
  // later one gives no size.
  EXPECT_EQ(*bare->GetSizeHalfPoints(), 22);
  EXPECT_TRUE(*bare->GetItalic());
  // The red is DefChar's, applied because this run has no direct formatting; the run below has
  // some and therefore gets no colour.
  EXPECT_EQ(bare->GetColor().Red, 255);
  CElement runXml(W("<w:rPr><w:rStyle w:val=\"Strong\"/><w:sz w:val=\"18\"/></w:rPr>"));
  auto run = styles.ResolveRun(CRunProperties::Load(runXml.Get()).Get(), resolved.Get());
  // Three layers give a size, 22 in the defaults, 40 in Strong and 18 directly, and the last one
  // wins.
  EXPECT_EQ(*run->GetSizeHalfPoints(), 18);
  EXPECT_TRUE(*run->GetBold());
  EXPECT_FALSE(run->GetColorValue());
  EXPECT_EQ(U16(run->GetStyle()), u"Strong");
}

// Stands in for the numbering part. Each request gets the same indents and the paragraph style
// ListPara, and is recorded so that a test can see which level was asked for.
class CLevels final : public INumberingLevels {
 public:
  ISmartPtr<CParagraphProperties> GetLevelParagraphProperties(int32_t numId, int32_t level,
                                                              const char16_t** style) override {
    // Packs both numbers into one, so numId 2 at level 1 reads 21. That is unambiguous as long as
    // the level stays below 10.
    asked = numId * 10 + level;
    *style = u"ListPara";
    CElement e(W("<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>"));
    return CParagraphProperties::Load(e.Get());
  }
  // No request with an id and level of 0 or more can give -1, so it stands for "not asked".
  int32_t asked = -1;
};

TEST(DocxStyles, TableStylesAndNumberingLevels) {
  // The justifications tell the sources apart: both from Normal, right from Quote, center from
  // Grid. Plain has no paragraph properties, and NoSet has nothing but a parent.
  CWordPackage package(
      Style("paragraph", "Normal", "<w:pPr><w:jc w:val=\"both\"/></w:pPr>", " w:default=\"1\"") +
      Style("paragraph", "Quote", "<w:pPr><w:jc w:val=\"right\"/></w:pPr>") +
      Style("paragraph", "ListPara", "<w:pPr><w:keepLines/></w:pPr>") +
      Style("paragraph", "Listed", "<w:pPr><w:numPr><w:numId w:val=\"4\"/></w:numPr></w:pPr>") +
      Style("table", "Grid",
            "<w:pPr><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:sz w:val=\"16\"/></w:rPr>"
            "<w:tblPr><w:tblW w:w=\"3000\"/></w:tblPr>"
            "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr>") +
      Style("table", "Banded", "<w:basedOn w:val=\"Grid\"/><w:tblPr><w:jc w:val=\"right\"/></w:tblPr>") +
      Style("table", "Plain", "<w:tblPr><w:tblW w:w=\"100\"/></w:tblPr>") +
      Style("table", "NoSet", "<w:basedOn w:val=\"Grid\"/>"));
  CStyles& styles = package.Load();
  CLevels levels;
  // Must come before the numbered paragraphs are resolved, as the indents of a level are fetched
  // through this pointer.
  styles.SetNumbering(&levels);

  CElement quoteXml(W("<w:pPr><w:pStyle w:val=\"Quote\"/></w:pPr>"));
  auto quote = CParagraphProperties::Load(quoteXml.Get());
  auto banded = styles.GetStyleTableStyle(u"Banded");
  ASSERT_TRUE(banded);
  // Banded gives just a justification of its own; the width of 3000 and the first-row part are
  // inherited from Grid.
  EXPECT_EQ(banded->GetTableProperties()->GetWidth(), 3000);
  EXPECT_EQ(banded->GetTableProperties()->GetJustification(), TableRight);
  EXPECT_TRUE(banded->GetPart(PartFirstRow));
  // Unlike the paragraph style Bare, which shares its parent's result, a table style without table
  // content of its own gives null, although its parent Grid has a set.
  EXPECT_FALSE(styles.GetStyleTableStyle(u"NoSet"));

  CElement tblPr(W("<w:tblPr><w:tblStyle w:val=\"Grid\"/><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr>"));
  auto table = styles.ResolveTable(CTblProperties::Load(tblPr.Get()).Get());
  // The percentage mark is added to the number, so one integer carries both the 5000 and its unit.
  EXPECT_EQ(table->GetTableProperties()->GetWidth(), 5000 + kMeasurePercent);
  // Direct table properties go into a new set; the style's own set, which other tables use too,
  // still has 3000.
  EXPECT_EQ(styles.GetStyleTableStyle(u"Grid")->GetTableProperties()->GetWidth(), 3000);

  // Inside a table whose style has whole-table paragraph properties, pStyle is not applied.
  styles.PushTableStyle(table.Get());
  auto inTable = styles.ResolveParagraph(quote.Get());
  // Center is Grid's. Quote would have given right and Normal both.
  EXPECT_EQ(*inTable->GetJustification(), JustifyCenter);
  // The run size also comes from the table style, 16 half-points from Grid's rPr.
  EXPECT_EQ(*styles.ResolveRun(nullptr, inTable.Get())->GetSizeHalfPoints(), 16);
  // Combines pStyle, numbering and direct spacing inside the table, to show that numbering and
  // direct formatting still apply where pStyle does not.
  CElement numbered(
      W("<w:pPr><w:pStyle w:val=\"Quote\"/><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"2\"/>"
        "</w:numPr><w:spacing w:after=\"0\"/></w:pPr>"));
  auto listed = styles.ResolveParagraph(CParagraphProperties::Load(numbered.Get()).Get());
  // numId 2 and ilvl 1 make 2 × 10 + 1.
  EXPECT_EQ(levels.asked, 21);
  // A hanging indent is a negative first-line indent: 360 / 20 = 18 points to the left.
  EXPECT_DOUBLE_EQ(listed->GetIndentation()->GetFirstLineIndent(), -18);
  // keepLines is from ListPara, the style the numbering level named, not the one in pStyle.
  EXPECT_TRUE(*listed->GetKeepLines());
  EXPECT_DOUBLE_EQ(listed->GetSpacing()->GetSpaceAfter(-1), 0);
  // A null push takes the current table off the stack. Leaving it out would keep Grid's formatting
  // on the paragraphs that follow.
  styles.PushTableStyle(nullptr);

  // In a table whose style has none, pStyle applies as outside tables.
  CElement plainXml(W("<w:tblPr><w:tblStyle w:val=\"Plain\"/></w:tblPr>"));
  auto plain = styles.ResolveTable(CTblProperties::Load(plainXml.Get()).Get());
  styles.PushTableStyle(plain.Get());
  EXPECT_EQ(*styles.ResolveParagraph(quote.Get())->GetJustification(), JustifyRight);
  styles.PushTableStyle(nullptr);
  styles.PushTableStyle(nullptr);  // an empty stack stays empty
  EXPECT_EQ(*styles.ResolveParagraph(quote.Get())->GetJustification(), JustifyRight);

  // A numbering a style gives is found on the resolved paragraph.
  levels.asked = -1;
  // Has no numPr of its own; the numId 4 is in the style Listed.
  CElement listedXml(W("<w:pPr><w:pStyle w:val=\"Listed\"/></w:pPr>"));
  auto fromStyle = styles.ResolveParagraph(CParagraphProperties::Load(listedXml.Get()).Get());
  // 4 × 10 + 0: without an ilvl the level is 0.
  EXPECT_EQ(levels.asked, 40);
  EXPECT_DOUBLE_EQ(fromStyle->GetIndentation()->GetLeftIndent(0), 36);
}

TEST(DocxStyles, ThemeFontsAndScripts) {
  // The major font is Caladea and the minor one Carlito, so the name in a result shows which of
  // the two was looked up.
  const std::string theme =
      "<a:theme xmlns:a=\"urn:a\"><a:themeElements><a:clrScheme/><a:fontScheme>"
      "<a:majorFont><a:latin typeface=\"Caladea\"/></a:majorFont>"
      "<a:minorFont><a:latin typeface=\"Carlito\"/><a:ea typeface=\"\"/></a:minorFont>"
      "</a:fontScheme></a:themeElements></a:theme>";
  CWordPackage package("<w:docDefaults/>", "", theme);
  CStyles& styles = package.Load();
  // The script picks the font attribute and cs picks the bold flag: with cs on, bCs gives 700
  // although b is off, and b alone leaves 400. A font named directly wins over a theme reference,
  // and an unknown theme word or script number ends at Arial. Style 2 goes with italic.
  const struct {
    const char* rPr;
    int32_t script;
    const char16_t* name;
    int32_t weight, style;
  } cases[] = {
      {"<w:rFonts w:asciiTheme=\"minorHAnsi\"/>", ScriptAscii, u"Carlito", 400, 0},
      {"<w:rFonts w:hAnsiTheme=\"majorHAnsi\"/><w:b/>", ScriptHighAnsi, u"Caladea", 700, 0},
      {"<w:rFonts w:eastAsiaTheme=\"minorEastAsia\"/>", ScriptEastAsian, u"Carlito", 400, 0},
      {"<w:rFonts w:asciiTheme=\"minorHAnsi\" w:ascii=\"DejaVu Sans\"/><w:i/>", ScriptAscii, u"DejaVu Sans",
       400, 2},
      {"<w:rFonts w:cs=\"Liberation Serif\"/><w:cs/><w:bCs/><w:b w:val=\"0\"/>", ScriptComplex,
       u"Liberation Serif", 700, 0},
      {"<w:rFonts w:ascii=\"X\"/><w:cs/><w:b/>", 7, u"Arial", 400, 0},
      {"<w:rFonts w:asciiTheme=\"other\"/>", ScriptAscii, u"Arial", 400, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rPr);
    CElement e(W(std::string("<w:rPr>") + c.rPr + "</w:rPr>"));
    const FontRequest request = styles.GetFontRequest(CRunProperties::Load(e.Get()).Get(), c.script);
    EXPECT_EQ(request.Name, c.name);
    EXPECT_EQ(request.Weight, c.weight);
    EXPECT_EQ(request.Style, c.style);
  }
  // Without run properties there is still a usable request, so callers get a font name in this
  // case too.
  EXPECT_EQ(styles.GetFontRequest(nullptr, 0).Name, u"Arial");
}

// A 1x1 PNG.
const std::string kPng(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xde\0\0\0\x0cIDATx\x9c"
    "c\xf8\xcf\xc0\0\0\x03\x01\x01\0\xc9\xfe\x92\xef\0\0\0\0IEND\xae\x42\x60\x82",
    69);

TEST(DocxStyles, PicturesAndTargetsOfTheMainPart) {
  // Four kinds of target: a real picture, a part with other content, a target outside the package,
  // and an external hyperlink, marked by the last argument.
  CWordPackage package("<w:docDefaults/>", "", "",
                       Rel("rP", "image", "media/a.png") + Rel("rX", "image", "media/x.png") +
                           Rel("rF", "image", "file:///etc/passwd") +
                           Rel("rL", "hyperlink", "http://127.0.0.1:9/", true));
  package.Part("word/media/a.png", kPng).Part("word/media/x.png", "not a picture");
  CStyles& styles = package.Load();
  auto picture = styles.GetImage(u"rP");
  // Stops the test here on null, since the lines below use the pointer.
  ASSERT_TRUE(picture);
  uint32_t width = 0, height = 0;
  picture->GetSize(width, height);
  EXPECT_EQ(width, 1u);
  // Asking again returns the same object, so a picture used in many places is held once.
  EXPECT_EQ(styles.GetImage(u"rP").Get(), picture.Get());
  // Data that is no picture gives null instead of an error, so one bad image does not end the
  // reading of a document.
  EXPECT_FALSE(styles.GetImage(u"rX"));
  // The relationship exists, but its target names a file outside the package, and that yields no
  // picture.
  EXPECT_FALSE(styles.GetImage(u"rF"));
  EXPECT_FALSE(styles.GetImage(u"rNone"));
  // The target is handed out as text, unchanged. An unknown id gives an empty string, so no error
  // has to be caught.
  EXPECT_EQ(styles.GetRelationshipTarget(u"rL"), u"http://127.0.0.1:9/");
  EXPECT_TRUE(styles.GetRelationshipTarget(u"rNone").empty());
}

}  // namespace
}  // namespace TQ::OOXML::DOCX
