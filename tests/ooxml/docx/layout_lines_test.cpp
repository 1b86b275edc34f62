// Line breaking, alignment, tabs and vertical spacing of laid-out paragraphs, read from the lines
// the layouter places.

#include <gtest/gtest.h>

#include <string>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "tests/ooxml/docx/layout_docx.h"

namespace TQ {
namespace {

using Testing::CDocxBuilder;
using Testing::LayOut;
using Testing::Para;
using Testing::SectPr;

constexpr double kLeft = 72;
constexpr double kWidth = 612 - 2 * 72;

// The advance of `text` in the tests' font (Liberation Serif, 12 pt).
double Advance(const std::u16string& text, double size = 12) {
  ISmartPtr<Graphics::IFontMetrics> font = Graphics::CreateFontMetrics(u"Liberation Serif", 0x508);
  double sum = 0;
  for (char16_t c : text) sum += font->GetAdvance(c, false) * size;
  return sum;
}

TEST(DocxLines, WrapAtBlanksAndCutAWordLongerThanTheLine) {
  CDocxBuilder builder;
  std::string words;
  for (int i = 0; i < 40; ++i) words += "alpha beta ";
  const std::string longWord(400, 'm');
  const auto laid = LayOut(builder, Para(words) + Para(longWord) + SectPr());
  ASSERT_TRUE(laid.document);
  const auto lines = laid.Words();
  ASSERT_GE(lines.size(), 4u);
  // Every wrapped line ends on a whole word and stays within the column.
  for (const auto& line : laid.lines) EXPECT_LE(line.width, kWidth + 0.01);
  EXPECT_EQ(lines[0].substr(0, 11), "alpha beta ");
  const std::string last = lines[0].substr(lines[0].rfind(' ') + 1);
  EXPECT_TRUE(last == "alpha" || last == "beta") << lines[0];
  // The long word is cut where the line is full and goes on on the next line.
  size_t cut = 0;
  for (const auto& line : lines)
    if (line.find_first_not_of('m') == std::string::npos) cut += line.size();
  EXPECT_EQ(cut, longWord.size());
  const double m = Advance(u"m");
  const auto* first = laid.Find(std::string(static_cast<size_t>(kWidth / m), 'm'));
  ASSERT_NE(first, nullptr) << "the first piece holds as many letters as fit";
}

TEST(DocxLines, AlignmentIgnoresTrailingBlanksAndJustifyLeavesTheLastLine) {
  struct Case {
    const char* jc;
    double expectedX;  // of "word" (its width w) alone on its line
  };
  const double w = Advance(u"word");
  const Case cases[] = {{"left", kLeft}, {"center", kLeft + (kWidth - w) / 2}, {"right", kLeft + kWidth - w}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jc);
    CDocxBuilder builder;
    const auto laid =
        LayOut(builder, Para("word   ", std::string("<w:jc w:val=\"") + c.jc + "\"/>") + SectPr());
    ASSERT_EQ(laid.lines.size(), 1u);
    EXPECT_NEAR(laid.lines[0].x, c.expectedX, 0.01);
    EXPECT_NEAR(laid.lines[0].width, w, 0.01);
  }
  CDocxBuilder builder;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "ab cd ";
  const auto laid = LayOut(builder, Para(text + "end", "<w:jc w:val=\"both\"/>") + SectPr());
  ASSERT_GE(laid.lines.size(), 2u);
  EXPECT_NEAR(laid.lines[0].width, kWidth, 0.05) << "a justified line fills the column";
  EXPECT_LT(laid.lines.back().width, kWidth - 20) << "the last line stays left-aligned";
  EXPECT_NEAR(laid.lines.back().x, kLeft, 0.01);
}

TEST(DocxLines, TabStopsPlaceTextAndLeaders) {
  const double word = Advance(u"fifty");
  CDocxBuilder builder;
  const std::string body =
      "<w:p><w:pPr><w:tabs><w:tab w:val=\"right\" w:pos=\"6000\"/></w:tabs></w:pPr>"
      "<w:r><w:tab/><w:t>fifty</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:tabs><w:tab w:val=\"decimal\" w:pos=\"2880\"/></w:tabs></w:pPr>"
      "<w:r><w:tab/><w:t>12.5</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:leader=\"dot\" w:pos=\"4320\"/></w:tabs></w:pPr>"
      "<w:r><w:t>A</w:t><w:tab/><w:t>B</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>x</w:t><w:tab/><w:t>y</w:t></w:r></w:p>" +
      SectPr();
  const auto laid = LayOut(builder, body);
  ASSERT_EQ(laid.lines.size(), 4u);
  // A right stop at 300 pt: the word ends just before it.
  EXPECT_NEAR(laid.lines[0].x + laid.lines[0].width, kLeft + 300 - 0.01, 0.02);
  EXPECT_NEAR(laid.lines[0].width - (300 - 0.01 - word), word, 0.02);
  // A decimal stop at 144 pt: the decimal point sits on it.
  EXPECT_NEAR(laid.lines[1].x + laid.lines[1].width - Advance(u".5"), kLeft + 144, 0.02);
  // The dot leader fills the tab up to 216 pt, where "B" starts.
  EXPECT_NEAR(laid.lines[2].x + laid.lines[2].width - Advance(u"B"), kLeft + 216, 0.02);
  // Without stops the default stop applies: 35.4 pt, as the package has no settings part.
  EXPECT_NEAR(laid.lines[3].x + laid.lines[3].width - Advance(u"y"), kLeft + 35.4, 0.02);
  // A stop that leaves no room for the text after it still lets every line take something.
  CDocxBuilder crowded;
  const auto squeezed = LayOut(crowded,
                               "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"9000\"/></w:tabs></w:pPr>"
                               "<w:r><w:t>Name</w:t><w:tab/><w:t>12.50</w:t></w:r></w:p>" +
                                   SectPr());
  ASSERT_TRUE(squeezed.document);
  std::string all;
  for (const auto& line : squeezed.Words())
    for (char c : line)
      if (c != ' ') all += c;
  EXPECT_EQ(all, "Name12.50");
  ISmartPtr<IStr> text = laid.document->GetText(0, 0);
  ASSERT_TRUE(text);
  EXPECT_NE(std::u16string_view(text->GetText()).find(u"A....."), std::u16string_view::npos);
}

TEST(DocxLines, ParagraphSpacingAndLineRules) {
  struct Case {
    const char* name;
    std::string first, second;
    double gap;  // from the first line's top to the second's, beyond the first line's advance
  };
  const Case spacing[] = {
      {"after 12, before 6", "<w:spacing w:after=\"240\"/>", "<w:spacing w:before=\"120\"/>", 12},
      {"after 6, before 12", "<w:spacing w:after=\"120\"/>", "<w:spacing w:before=\"240\"/>", 12},
      {"none", "", "", 0},
  };
  for (const Case& c : spacing) {
    SCOPED_TRACE(c.name);
    CDocxBuilder builder;
    const auto laid = LayOut(builder, Para("one", c.first) + Para("two", c.second) + SectPr());
    ASSERT_EQ(laid.lines.size(), 2u);
    EXPECT_NEAR(laid.lines[1].y - laid.lines[0].y - laid.lines[0].height, c.gap, 0.01);
  }
  // 20 pt text: exact 10 pt lines stay 10 pt, at least 10 pt keeps the natural height.
  const std::string big = "<w:r><w:rPr><w:sz w:val=\"40\"/></w:rPr><w:t>Big</w:t></w:r>";
  struct Rule {
    const char* rule;
    bool exact;
  };
  for (const Rule& r : {Rule{"exact", true}, Rule{"atLeast", false}}) {
    SCOPED_TRACE(r.rule);
    CDocxBuilder builder;
    const std::string pPr =
        std::string("<w:pPr><w:spacing w:line=\"200\" w:lineRule=\"") + r.rule + "\"/></w:pPr>";
    const auto laid = LayOut(builder, "<w:p>" + pPr + big + "</w:p><w:p>" + pPr + big + "</w:p>" + SectPr());
    ASSERT_EQ(laid.lines.size(), 2u);
    const double step = laid.lines[1].y - laid.lines[0].y;
    if (r.exact)
      EXPECT_NEAR(step, 10, 0.01);
    else
      EXPECT_GT(step, 20);
  }
  // An empty paragraph still takes one line of its mark's size.
  CDocxBuilder builder;
  const auto laid = LayOut(builder, Para("") + Para("after") + SectPr());
  ASSERT_EQ(laid.lines.size(), 2u);
  EXPECT_NEAR(laid.lines[1].y - laid.lines[0].y, laid.lines[1].height, 0.01);
}

TEST(DocxLines, ParagraphBordersTakeRoomAndJoinTheirNeighbours) {
  const std::string borders =
      "<w:pBdr><w:top w:val=\"single\" w:sz=\"8\" w:space=\"4\"/><w:bottom w:val=\"double\" w:sz=\"16\" "
      "w:space=\"2\"/><w:left w:val=\"dashed\" w:sz=\"4\" w:space=\"1\"/></w:pBdr><w:shd w:val=\"clear\" "
      "w:fill=\"FFEE00\"/>";
  CDocxBuilder builder;
  const auto laid = LayOut(builder, Para("a", borders) + Para("b", borders) + Para("c") + SectPr());
  const auto *a = laid.Find("a"), *b = laid.Find("b"), *c = laid.Find("c");
  ASSERT_TRUE(a && b && c);
  // Top border room: space 4 + width 1.
  EXPECT_NEAR(a->y, 72 + 5, 0.01);
  // Joined: no bottom border under a, no top border over b.
  EXPECT_NEAR(b->y, a->y + a->height, 0.01);
  // Below b: space 2 + width 2.
  EXPECT_NEAR(c->y, b->y + b->height + 4, 0.01);
  // The shading goes beneath the text; the borders are lines of their own.
  Content::IRichCollectionEx* root = laid.document->GetPageProvider()->GetPageContent(0)->GetRootCollection();
  ASSERT_GE(root->GetCount(), 6u);
  EXPECT_EQ(root->GetAt(0)->GetType(), Content::RichObjectVector);
}

}  // namespace
}  // namespace TQ
