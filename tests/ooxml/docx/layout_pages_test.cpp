// Pages and sections: breaks, widow control, keep-with-next, columns, page geometry, the page
// cap, and which markup brings text into the layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/content/model/rich_content.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "tests/ooxml/docx/layout_docx.h"

namespace TQ {
namespace {

using Testing::CDocxBuilder;
using Testing::LayOut;
using Testing::Para;
using Testing::SectPr;

std::string Lines(int count, const std::string& word) {
  std::string out;
  for (int i = 0; i < count; ++i) out += Para(word + std::to_string(i));
  return out;
}

// A paragraph of `count` lines: each word takes a line of a 60 pt column.
std::string Tall(int count, const std::string& pPr = "") {
  std::string text;
  for (int i = 0; i < count; ++i) text += "wwww ";
  return Para(text, pPr);
}

tq_rect PageBox(const Testing::LaidOut& laid, uint32_t page) {
  tq_rect box{};
  laid.document->GetPageProvider()->GetPageContent(page)->GetPageBox(box);
  return box;
}

uint32_t PageOf(const Testing::LaidOut& laid, const std::string& words) {
  const auto* line = laid.Find(words);
  return line ? line->page : 9999;
}

TEST(DocxPages, BreaksStartPagesWithoutEmptyOnes) {
  CDocxBuilder builder;
  const std::string body = Para("one") +
                           "<w:p><w:r><w:t>two</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r>"
                           "<w:r><w:t>three</w:t></w:r></w:p>" +
                           // A page break before the first paragraph of a page adds no page.
                           Para("four", "<w:pageBreakBefore/>") + Para("five") + SectPr();
  const auto laid = LayOut(builder, body);
  ASSERT_TRUE(laid.document);
  EXPECT_EQ(laid.Pages(), 3u);
  EXPECT_EQ(PageOf(laid, "two"), 0u);
  EXPECT_EQ(PageOf(laid, "three"), 1u);
  EXPECT_EQ(PageOf(laid, "four"), 2u);

  CDocxBuilder first;
  const auto top = LayOut(first, Para("lead", "<w:pageBreakBefore/>") + SectPr());
  EXPECT_EQ(top.Pages(), 1u);
}

TEST(DocxPages, WidowControlAndKeepWithNext) {
  // Pages of 60 × 120 pt content hold 8 lines of 13.8 pt.
  const std::string section = SectPr(180, 264, 72);
  struct Case {
    const char* name;
    int fillers;
    int lines;
    std::string pPr;
    uint32_t firstLinePage;
  };
  const Case cases[] = {
      // Six lines of room taken by 6 one-line paragraphs: a 3-line paragraph moves as a whole.
      {"3 lines, 2 of room", 6, 3, "", 1},
      // 7 taken, 6-line paragraph: at least two lines go on, so it starts on the next page.
      {"6 lines, 1 of room", 7, 6, "", 1},
      // 4 taken: 4 of 6 lines fit and two are left for the next page.
      {"6 lines, 4 of room", 4, 6, "", 0},
      {"widow control off", 7, 3, "<w:widowControl w:val=\"0\"/>", 0},
      {"keep lines", 4, 6, "<w:keepLines/>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDocxBuilder builder;
    const auto laid = LayOut(builder, Lines(c.fillers, "f") + Tall(c.lines, c.pPr) + section);
    ASSERT_TRUE(laid.document);
    uint32_t first = 99, last = 0, onFirst = 0;
    for (const auto& line : laid.lines) {
      if (Utf16ToUtf8<std::string>(std::u16string_view(line.words)) != "wwww") continue;
      first = std::min(first, line.page);
      last = std::max(last, line.page);
      onFirst += line.page == 0;
    }
    EXPECT_EQ(first, c.firstLinePage);
    if (c.lines == 6 && c.firstLinePage == 0) EXPECT_EQ(onFirst, 4u) << "two lines go to the next page";
    (void)last;
  }
  // A heading kept with the next paragraph moves with it when that one does not start here.
  CDocxBuilder builder;
  const auto laid =
      LayOut(builder, Lines(7, "f") + Para("H", "<w:keepNext/>") + Tall(3) + section);
  EXPECT_EQ(PageOf(laid, "H"), 1u);
  CDocxBuilder loose;
  EXPECT_EQ(PageOf(LayOut(loose, Lines(7, "f") + Para("H") + Tall(3) + section), "H"), 0u);
}

TEST(DocxPages, ColumnsAndColumnBreaks) {
  CDocxBuilder builder;
  const std::string cols = "<w:cols w:num=\"2\" w:space=\"720\"/>";
  const std::string body = Para("left") + "<w:p><w:r><w:br w:type=\"column\"/></w:r></w:p>" + Para("right") +
                           SectPr(612, 792, 72, cols);
  const auto laid = LayOut(builder, body);
  ASSERT_TRUE(laid.document);
  ASSERT_NE(laid.Find("right"), nullptr);
  EXPECT_EQ(laid.Find("right")->page, 0u);
  // Two columns of (468 − 36) / 2 = 216 pt: the second starts at 72 + 216 + 36.
  EXPECT_NEAR(laid.Find("left")->x, 72, 0.01);
  EXPECT_NEAR(laid.Find("right")->x, 324, 0.01);
}

TEST(DocxPages, SectionsGiveTheirPageSizes) {
  CDocxBuilder builder;
  // The paragraph holding a section's properties belongs to it, text and all.
  const std::string body =
      Para("first") + "<w:p><w:pPr>" + SectPr() + "</w:pPr><w:r><w:t>closing</w:t></w:r></w:p>" + Para("second") +
      "<w:p><w:pPr>" + SectPr(612, 792, 72, "<w:type w:val=\"continuous\"/>") + "</w:pPr></w:p>" + Para("third") +
      SectPr(792, 612);
  const auto laid = LayOut(builder, body);
  ASSERT_TRUE(laid.document);
  // The second section starts continuously below the first; the third on a landscape page.
  ASSERT_EQ(laid.Pages(), 2u);
  EXPECT_EQ(PageOf(laid, "closing"), 0u);
  EXPECT_EQ(PageOf(laid, "second"), 0u);
  EXPECT_GT(laid.Find("second")->y, laid.Find("closing")->y);
  EXPECT_EQ(PageOf(laid, "third"), 1u);
  EXPECT_EQ(PageBox(laid, 0).width, 612);
  EXPECT_EQ(PageBox(laid, 1).width, 792);
  EXPECT_EQ(PageBox(laid, 1).height, 612);

  // Without pgSz and pgMar: Letter with 1-inch margins.
  CDocxBuilder bare;
  const auto defaults = LayOut(bare, Para("text") + "<w:sectPr/>");
  ASSERT_TRUE(defaults.document);
  EXPECT_EQ(PageBox(defaults, 0).width, 612);
  EXPECT_EQ(PageBox(defaults, 0).height, 792);
  EXPECT_NEAR(defaults.lines[0].x, 72, 0.01);
  EXPECT_NEAR(defaults.lines[0].y, 72, 0.01);

  // Sections no wider than 1 pt make no document.
  CDocxBuilder narrow;
  EXPECT_FALSE(LayOut(narrow, Para("text") + "<w:sectPr><w:pgSz w:w=\"0\" w:h=\"0\"/></w:sectPr>").document);
}

TEST(DocxPages, ProgressOnHostileGeometryAndThePageCap) {
  // Margins leaving no room, a negative top margin and a picture taller than the page still
  // lay every line out, each page taking at least one.
  CDocxBuilder builder;
  const std::string tight =
      "<w:sectPr><w:pgSz w:w=\"2000\" w:h=\"1000\"/><w:pgMar w:top=\"-900\" w:bottom=\"900\" w:left=\"900\" "
      "w:right=\"900\"/></w:sectPr>";
  const auto laid = LayOut(builder, Lines(5, "x") + tight);
  ASSERT_TRUE(laid.document);
  EXPECT_EQ(laid.lines.size(), 5u);
  EXPECT_LE(laid.Pages(), 5u);

  CDocxBuilder many;
  const auto capped = LayOut(many, Lines(30, "p") + SectPr(180, 150, 36), 4);
  ASSERT_TRUE(capped.document);
  EXPECT_EQ(capped.Pages(), 4u);
}

TEST(DocxPages, ContentControlsInsertionsAndDeletions) {
  CDocxBuilder builder;
  const std::string body =
      "<w:sdt><w:sdtPr/><w:sdtContent>" + Para("controlled") + "</w:sdtContent></w:sdt>"
      "<w:p><w:r><w:t xml:space=\"preserve\">kept </w:t></w:r>"
      "<w:ins w:id=\"1\"><w:r><w:t xml:space=\"preserve\">inserted </w:t></w:r></w:ins>"
      "<w:del w:id=\"2\"><w:r><w:delText>deleted</w:delText></w:r></w:del>"
      "<w:moveFrom w:id=\"3\"><w:r><w:t>moved</w:t></w:r></w:moveFrom>"
      "<w:smartTag><w:r><w:t xml:space=\"preserve\">tagged </w:t></w:r></w:smartTag>"
      "<w:fldSimple w:instr=\" REF x \"><w:r><w:t>field</w:t></w:r></w:fldSimple></w:p>" +
      SectPr();
  const auto laid = LayOut(builder, body);
  ASSERT_TRUE(laid.document);
  const auto words = laid.Words();
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], "controlled");
  EXPECT_EQ(words[1], "kept inserted tagged field");
}

}  // namespace
}  // namespace TQ
