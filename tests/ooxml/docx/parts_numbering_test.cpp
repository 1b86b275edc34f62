// Numbering read from numbering parts written here: labels of every format, the counters of a
// list (deeper levels restart, every "%n" takes its level's number), lists shared and lists of
// their own, overrides, and numbering-style links that loop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ooxml/docx/docx_numbering.h"
#include "engine/ooxml/docx/docx_properties.h"
#include "engine/ooxml/package_entries.h"
#include "tests/ooxml/docx/model_fixture.h"
#include "tests/ooxml/office_package_maker.h"

namespace TQ::OOXML::DOCX {
namespace {

using OOXML::Testing::CElement;
using OOXML::Testing::W;

// Keeps ASCII and writes any other UTF-16 unit as "U+" and its decimal value, so the bullet 0x2022
// becomes "U+8226" and expected labels stay plain text.
std::string Narrow(const WString& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out += "U+" + std::to_string(c);
    }
  }
  return out;
}

// A negative start leaves w:start out, while 0 is written as a real start value. An empty format
// leaves w:numFmt out, but w:lvlText is written even when empty. `more` is raw XML placed last in
// the level.
std::string Lvl(int ilvl, const std::string& format, const std::string& text, int start = -1,
                const std::string& more = {}) {
  std::string lvl = "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\">";
  if (start >= 0) lvl += "<w:start w:val=\"" + std::to_string(start) + "\"/>";
  if (!format.empty()) lvl += "<w:numFmt w:val=\"" + format + "\"/>";
  lvl += "<w:lvlText w:val=\"" + text + "\"/>" + more + "</w:lvl>";
  return lvl;
}

// `levels` is inserted as raw XML, so a definition can also consist of a w:numStyleLink and no
// levels at all.
std::string Abstract(int id, const std::string& levels) {
  return "<w:abstractNum w:abstractNumId=\"" + std::to_string(id) + "\">" + levels + "</w:abstractNum>";
}

// `id` is the number that GetLevel is asked with; `abstractId` names the definition behind it. The
// tests mostly use different values for the two, so mixing them up changes the labels.
std::string Num(int id, int abstractId, const std::string& overrides = {}) {
  return "<w:num w:numId=\"" + std::to_string(id) + "\"><w:abstractNumId w:val=\"" +
         std::to_string(abstractId) + "\"/>" + overrides + "</w:num>";
}

// The numbering of a root element (and of a styles root for numbering styles).
struct CNumbering {
  // Members are built in the order they are declared, so both roots are parsed before the body
  // loads the numbering from them.
  explicit CNumbering(const std::string& body, const std::string& styles = "<w:styles/>")
      : root(W("<w:numbering>" + body + "</w:numbering>")), stylesRoot(W(styles)) {
    numbering.LoadRoot(root.Get(), stylesRoot.Get());
  }
  // The labels of (numId, ilvl) asked in turn; "null" where there is no level.
  std::vector<std::string> Labels(const std::vector<std::pair<int, int>>& asks) {
    std::vector<std::string> labels;
    // Asking for a label also moves the list on: one pair asked three times gives "1.", "2.",
    // "3.". The order of the asks is therefore part of the test's input.
    for (const auto& [numId, ilvl] : asks) {
      ISmartPtr<CNumberingLevelStyle> level = numbering.GetLevel(numId, ilvl);
      if (!level) {
        // A missing level still takes a place in the result, so every label stays at the index of
        // its ask.
        labels.push_back("null");
        continue;
      }
      WString label;
      level->GetLabelText(label);
      labels.push_back(Narrow(label));
    }
    return labels;
  }
  CElement root;
  CElement stylesRoot;
  CNumStyles numbering;
};

TEST(DocxNumbering, LabelsOfOneLevelByFormat) {
  const struct {
    const char* name;
    std::string level;
    std::vector<std::string> labels;
  } cases[] = {
      {"decimal from 1", Lvl(0, "decimal", "%1.", 1), {"1.", "2.", "3."}},
      {"decimal without start", Lvl(0, "decimal", "(%1)"), {"(1)", "(2)"}},
      {"decimal from 0", Lvl(0, "decimal", "%1", 0), {"0", "1"}},
      {"lowerLetter from 27", Lvl(0, "lowerLetter", "%1)", 27), {"a)", "b)"}},
      {"upperLetter", Lvl(0, "upperLetter", "%1", 26), {"Z", "A"}},
      {"upperRoman from 4", Lvl(0, "upperRoman", "%1.", 4), {"IV.", "V."}},
      {"lowerRoman", Lvl(0, "lowerRoman", "%1", 9), {"ix", "x"}},
      {"an unknown word counts as decimal", Lvl(0, "ordinal", "%1", 3), {"3", "4"}},
      {"bullet with an empty text", Lvl(0, "bullet", ""), {"U+8226", "U+8226"}},
      {"bullet with a letter", Lvl(0, "bullet", "o"), {"o", "o"}},
      {"none keeps its text", Lvl(0, "none", "%1"), {"%1", "%1"}},
      {"no format keeps its text", Lvl(0, "", "%1"), {"%1"}},
      {"no placeholder", Lvl(0, "decimal", "-"), {"-", "-"}},
      {"a placeholder without digit", Lvl(0, "decimal", "%x"), {"%x"}},
      {"no lvlText", "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl>", {"", ""}},
  };
  // Some rules behind these cases: a missing start counts from 1; letters begin again after 26, so
  // 26 gives "Z" and 27 gives "a"; a bullet with empty text falls back to the character 0x2022;
  // "none" or no format leaves "%1" unreplaced.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counters live in the numbering object, so each case builds its own and starts afresh.
    CNumbering n(Abstract(1, c.level) + Num(5, 1));
    // The parentheses make as many copies of (5, 0) as there are expected labels, so the length of
    // that list sets how often the level is asked.
    std::vector<std::pair<int, int>> asks(c.labels.size(), {5, 0});
    EXPECT_EQ(n.Labels(asks), c.labels);
  }
}

TEST(DocxNumbering, DeeperLevelsRestartAndEveryPlaceholderTakesItsLevel) {
  // Levels are numbered from 0 in w:ilvl but from 1 in "%n" and w:lvlRestart, so "%2" stands for
  // the count of level 1.
  const std::string levels =
      Lvl(0, "decimal", "%1.", 1) + Lvl(1, "lowerLetter", "%1.%2.", 1) + Lvl(2, "lowerRoman", "%1.%2.%3", 1);
  const struct {
    const char* name;
    std::string levels;
    std::vector<std::pair<int, int>> asks;
    std::vector<std::string> labels;
  } cases[] = {
      {"three levels",
       levels,
       {{7, 0}, {7, 1}, {7, 2}, {7, 2}, {7, 1}, {7, 2}, {7, 0}, {7, 1}},
       {"1.", "1.a.", "1.a.i", "1.a.ii", "1.b.", "1.b.i", "2.", "2.a."}},
      // A level asked before its parent was used shows the parent's first number.
      {"deeper first", levels, {{7, 1}, {7, 0}, {7, 1}}, {"1.a.", "1.", "1.a."}},
      {"lvlRestart 0 never restarts",
       Lvl(0, "decimal", "%1.", 1) + Lvl(1, "decimal", "%1.%2", 1, "<w:lvlRestart w:val=\"0\"/>"),
       {{7, 0}, {7, 1}, {7, 0}, {7, 1}},
       {"1.", "1.1", "2.", "2.2"}},
      {"lvlRestart 1 restarts after level 1 only",
       Lvl(0, "decimal", "%1", 1) + Lvl(1, "decimal", "%2", 1) +
           Lvl(2, "decimal", "%3", 1, "<w:lvlRestart w:val=\"1\"/>"),
       {{7, 2}, {7, 1}, {7, 2}, {7, 0}, {7, 2}},
       {"1", "1", "2", "1", "1"}},
      {"a level without its own format numbers in decimal for others",
       Lvl(0, "", "x", 3) + Lvl(1, "upperLetter", "%1-%2", 1),
       {{7, 1}, {7, 1}},
       {"3-A", "3-B"}},
  };
  // In the first case, "1.b." starts level 2 over at "i", and "2." starts level 1 over at "a".
  // With lvlRestart 1, level 2 goes on from "1" to "2" after level 1 was used and returns to "1"
  // only once level 0 was. In the last case level 0 is never asked, so its start value 3 shows
  // both times.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CNumbering n(Abstract(1, c.levels) + Num(7, 1));
    EXPECT_EQ(n.Labels(c.asks), c.labels);
  }
}

// The count belongs to the definition, so instance 2 continues where instance 1 stopped. A start
// override separates it: instance 2 then gives "1." and "1.1." while instance 1 goes on to "3.".
// An overriding level without a format takes decimal from the definition, which turns "(%1)" from
// 5 into "(5)" and "(6)".
TEST(DocxNumbering, InstancesShareTheirDefinitionsCountUnlessTheyOverrideIt) {
  const std::string definition = Abstract(1, Lvl(0, "decimal", "%1.", 1) + Lvl(1, "decimal", "%1.%2.", 1));
  const struct {
    const char* name;
    std::string nums;
    std::vector<std::pair<int, int>> asks;
    std::vector<std::string> labels;
  } cases[] = {
      {"two instances without overrides continue one count",
       Num(1, 1) + Num(2, 1),
       {{1, 0}, {2, 0}, {1, 0}, {2, 1}},
       {"1.", "2.", "3.", "3.1."}},
      {"a start override begins a list of its own",
       Num(1, 1) + Num(2, 1, "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride>"),
       {{1, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 0}},
       {"1.", "2.", "1.", "1.1.", "3."}},
      {"a level override is completed from the definition",
       Num(3, 1, "<w:lvlOverride w:ilvl=\"0\">" + Lvl(0, "", "(%1)", 5) + "</w:lvlOverride>"),
       {{3, 0}, {3, 1}, {3, 0}},
       {"(5)", "5.1.", "(6)"}},
      {"unknown ids", Num(1, 9), {{1, 0}, {4, 0}, {1, -1}, {1, 16}}, {"null", "null", "null", "null"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CNumbering n(definition + c.nums);
    EXPECT_EQ(n.Labels(c.asks), c.labels);
  }
}

TEST(DocxNumbering, LevelsReadTheirPropertiesAndFillGaps) {
  // Level 2 is written before level 0 and level 1 is left out, so levels must be placed by their
  // w:ilvl and not by their position in the XML.
  CNumbering n(Abstract(1, Lvl(2, "decimal", "%3", 1) +
                               Lvl(0, "bullet", "o", -1,
                                   "<w:suff w:val=\"space\"/><w:pStyle w:val=\"List\"/>"
                                   "<w:pPr><w:ind w:left=\"720\"/></w:pPr><w:rPr><w:b/></w:rPr>")) +
               "<w:abstractNum w:abstractNumId=\"2\">" +
               Lvl(0, "decimal", "%1", 1, "<w:suff w:val=\"nothing\"/>") + Lvl(20, "decimal", "%1", 1) +
               "</w:abstractNum>" + Num(1, 1) + Num(2, 2));
  // The gap below the highest level is filled with an empty level, not null: it has neither text
  // nor format, and its suffix has the default value.
  ISmartPtr<CNumberingLevelStyle> gap = n.numbering.GetLevel(1, 1);
  ASSERT_TRUE(gap);
  EXPECT_FALSE(gap->GetLevelText());
  EXPECT_FALSE(gap->GetNumberFormat());
  // The suffix reads 2 where no w:suff is written, 1 for "space" and 0 for "nothing".
  EXPECT_EQ(gap->GetSuffixOrTab(), 2);
  ISmartPtr<CNumberingLevelStyle> first = n.numbering.GetLevel(1, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetLevel(), 0);
  EXPECT_EQ(first->GetSuffixOrTab(), 1);
  EXPECT_EQ(std::u16string(first->GetParagraphStyle()), u"List");
  EXPECT_EQ(first->GetNumberFormat(), NumberFormatBullet);
  ASSERT_TRUE(first->GetParagraphProperties());
  ASSERT_TRUE(first->GetRunProperties());
  // The property is dereferenced because it may be absent; a w:b without a value counts as true.
  EXPECT_TRUE(*first->GetRunProperties()->GetBold());
  EXPECT_EQ(first, n.numbering.GetLevel(1, 0));
  EXPECT_EQ(n.numbering.GetLevel(2, 0)->GetSuffixOrTab(), 0);
  // A level past the sixteenth is dropped.
  EXPECT_FALSE(n.numbering.GetLevel(2, 1));
}

TEST(DocxNumbering, NumberingStyleLinksAreFollowedAndTheirLoopsEnd) {
  const std::string styles =
      "<w:styles>"
      "<w:style w:type=\"numbering\" w:styleId=\"Outline\"><w:pPr><w:numPr><w:numId "
      "w:val=\"3\"/></w:numPr></w:pPr>"
      "</w:style>"
      "<w:style w:type=\"numbering\" w:styleId=\"Loop\"><w:pPr><w:numPr><w:numId "
      "w:val=\"4\"/></w:numPr></w:pPr>"
      "</w:style></w:styles>";
  // Instance 1 uses definition 1, whose style Outline names instance 3 and so definition 2. Both
  // instances end at the same levels.
  CNumbering n(Abstract(1, "<w:numStyleLink w:val=\"Outline\"/>") +
                   Abstract(2, Lvl(0, "upperRoman", "%1.", 2)) +
                   Abstract(3, "<w:numStyleLink w:val=\"Loop\"/>") + Num(1, 1) + Num(3, 2) + Num(4, 3),
               styles);
  // Instances 1 and 3 share one count, which starts at 2 and moves on with each ask, whichever of
  // them is asked.
  EXPECT_EQ(n.Labels({{1, 0}, {3, 0}, {1, 0}}), (std::vector<std::string>{"II.", "III.", "IV."}));
  // Definition 3 links, through its style, to instance 4, which names definition 3 again.
  EXPECT_EQ(n.Labels({{4, 0}}), (std::vector<std::string>{"null"}));
}

TEST(DocxNumbering, ThePackagesNumberingPartIsReadThroughTheMainPart) {
  const std::string kNs = OOXML::Testing::kW;
  ::TQ::Testing::COfficePackageMaker maker;
  // Here the XML comes from a package, so it declares its namespace, and the part is found through
  // the main part's relationship of type "numbering". Definition id 0 is a valid id.
  maker.Main("word/document.xml", "<w:document " + kNs + "/>", ::TQ::Testing::kWordMainType)
      .Part("word/numbering.xml", "<w:numbering " + kNs + ">" + Abstract(0, Lvl(0, "decimal", "%1)", 1)) +
                                      Num(1, 0) + "</w:numbering>")
      .Rel("word/document.xml", "rNum", "numbering", "numbering.xml");
  ISmartPtr<IPackage> package = maker.Open();
  auto* entry = dynamic_cast<CWordProcessing*>(package->GetPackageInfo().Get());
  ASSERT_TRUE(entry);
  CNumStyles numbering;
  numbering.Load(entry);
  ISmartPtr<CNumberingLevelStyle> level = numbering.GetLevel(1, 0);
  ASSERT_TRUE(level);
  WString label;
  level->GetLabelText(label);
  EXPECT_EQ(Narrow(label), "1)");
  // A package without numbering has none.
  ::TQ::Testing::COfficePackageMaker bare;
  bare.Main("word/document.xml", "<w:document " + kNs + "/>", ::TQ::Testing::kWordMainType);
  ISmartPtr<IPackage> other = bare.Open();
  CNumStyles none;
  // Loading without a numbering part throws nothing; the object just has no levels.
  none.Load(dynamic_cast<CPackageContent*>(other->GetPackageInfo().Get()));
  EXPECT_FALSE(none.GetLevel(1, 0));
}

}  // namespace
}  // namespace TQ::OOXML::DOCX
