// Tables: grid columns, alignment, merged cells over their spans, rows continuing on the next
// page, and deep nesting.

#include <gtest/gtest.h>

#include <string>

#include "tests/ooxml/docx/layout_docx.h"

namespace TQ {
namespace {

using Testing::CDocxBuilder;
using Testing::LayOut;
using Testing::Para;
using Testing::SectPr;

// The inset in points from a column's left edge to its text, expected where a table sets no cell
// margins of its own. The expected x positions below add it to the column edge.
constexpr double kCellMargin = 5.4;

// The content goes in as it is, so it must be complete block markup such as the result of Para.
// Without properties the tcPr element is left out altogether.
std::string Cell(const std::string& content, const std::string& tcPr = "") {
  return "<w:tc>" + (tcPr.empty() ? "" : "<w:tcPr>" + tcPr + "</w:tcPr>") + content + "</w:tc>";
}

// Writes the properties, the grid and then the rows, the order the format asks for. `rows` must
// hold whole w:tr elements.
std::string Table(const std::string& grid, const std::string& rows, const std::string& tblPr = "") {
  std::string out = "<w:tbl><w:tblPr>" + tblPr + "</w:tblPr><w:tblGrid>";
  out += grid + "</w:tblGrid>" + rows + "</w:tbl>";
  return out;
}

// Takes widths in points and writes twentieths, so 100 becomes 2000. A width of 0 stays 0 and
// leaves the column to be sized automatically.
std::string Grid(std::initializer_list<int> points) {
  std::string out;
  for (int p : points) out += "<w:gridCol w:w=\"" + std::to_string(p * 20) + "\"/>";
  return out;
}

TEST(DocxTables, GridColumnsAndAlignment) {
  // A content width of 400 pt.
  const std::string section = SectPr(544, 792, 72);
  struct Case {
    const char* name;
    std::string grid, tblPr;
    // Left edges of the three columns, measured from the left page margin and without the cell
    // inset.
    double x[3];
  };
  // The automatic columns halve what the fixed one leaves: (400 − 100) / 2 = 150, giving edges 0,
  // 100 and 250. A 300 pt table leaves 100 pt free, so centring shifts it by 50 and right
  // alignment by 100. The indent of 720 twentieths is 36 pt.
  const Case cases[] = {
      {"automatic columns share the rest", Grid({100, 0, 0}), "", {0, 100, 250}},
      {"centred", Grid({100, 100, 100}), "<w:jc w:val=\"center\"/>", {50, 150, 250}},
      {"right-aligned", Grid({100, 100, 100}), "<w:jc w:val=\"right\"/>", {100, 200, 300}},
      {"indented", Grid({100, 100, 100}), "<w:tblInd w:w=\"720\" w:type=\"dxa\"/>", {36, 136, 236}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDocxBuilder builder;
    const std::string row = "<w:tr>" + Cell(Para("a")) + Cell(Para("b")) + Cell(Para("c")) + "</w:tr>";
    const auto laid = LayOut(builder, Table(c.grid, row, c.tblPr) + section);
    ASSERT_EQ(laid.lines.size(), 3u);
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
      const auto* line = laid.Find(names[i]);
      ASSERT_NE(line, nullptr);
      // Text inside table cells is expected to carry area 3; the test of merged cells counts its
      // lines by the same value.
      EXPECT_EQ(line->area, 3);
      EXPECT_NEAR(line->x, 72 + c.x[i] + kCellMargin, 0.01) << names[i];
    }
  }
}

TEST(DocxTables, RowsTakeTheirTallestCellAndTablesAbsorbSpacing) {
  CDocxBuilder builder;
  // The second cell has three lines against one in the first, so the position of the next row
  // shows which cell set the height.
  const std::string row1 = "<w:tr>" + Cell(Para("short")) + Cell(Para("l1") + Para("l2") + Para("l3")) + "</w:tr>";
  const std::string row2 = "<w:tr>" + Cell(Para("next")) + Cell(Para("x")) + "</w:tr>";
  // The 480 twentieths after "before" are 24 pt. They must appear once, above the table, and not
  // again between the table and "after".
  const auto laid = LayOut(builder, Para("before", "<w:spacing w:after=\"480\"/>") +
                                        Table(Grid({200, 200}), row1 + row2) + Para("after") + SectPr());
  const auto* before = laid.Find("before");
  const auto* l1 = laid.Find("l1");
  const auto* l3 = laid.Find("l3");
  const auto* next = laid.Find("next");
  const auto* after = laid.Find("after");
  ASSERT_TRUE(before && l1 && l3 && next && after);
  EXPECT_NEAR(l1->y - (before->y + before->height), 24, 0.01) << "the table keeps the space after";
  EXPECT_NEAR(next->y, l3->y + l3->height, 0.01) << "the first row is as tall as its tallest cell";
  EXPECT_NEAR(after->y, next->y + next->height, 0.01) << "the paragraph after keeps only its own spacing";
}

TEST(DocxTables, MergedCellsArePlacedOverTheirSpans) {
  CDocxBuilder builder;
  // "restart" opens a vertical merge and a bare vMerge continues it in the rows below. "wide"
  // spans the first two grid columns, so "tall" lands in the third, at 72 + 200 + 5.4 = 277.4.
  const std::string rows =
      "<w:tr>" + Cell(Para("wide"), "<w:gridSpan w:val=\"2\"/>") + Cell(Para("tall"), "<w:vMerge w:val=\"restart\"/>") +
      "</w:tr><w:tr>" + Cell(Para("r2a")) + Cell(Para("r2b")) + Cell(Para(""), "<w:vMerge/>") + "</w:tr><w:tr>" +
      Cell(Para("r3a")) + Cell(Para("r3b")) + Cell(Para(""), "<w:vMerge/>") + "</w:tr>";
  const auto laid = LayOut(builder, Table(Grid({100, 100, 100}), rows) + SectPr());
  ASSERT_TRUE(laid.document);
  for (const char* text : {"wide", "tall", "r2a", "r2b", "r3a", "r3b"}) EXPECT_NE(laid.Find(text), nullptr) << text;
  EXPECT_NEAR(laid.Find("tall")->x, 72 + 200 + kCellMargin, 0.01);
  EXPECT_NEAR(laid.Find("r2b")->x, 72 + 100 + kCellMargin, 0.01);
  // The continuation places add no lines of their own.
  size_t cells = 0;
  // An empty paragraph normally takes a line, so the two continued cells would raise the count
  // from 6 to 8 if their content were laid out.
  for (const auto& line : laid.lines) cells += line.area == 3;
  EXPECT_EQ(cells, 6u);
  // A merged cell taller than its rows makes the last of them taller.
  CDocxBuilder tall;
  // The merged cell needs three lines while its two rows have one line each. The first row keeps
  // its single line and the last has to grow to two, which puts "below" right under "c".
  const std::string tallRows = "<w:tr>" + Cell(Para("a") + Para("b") + Para("c"), "<w:vMerge w:val=\"restart\"/>") +
                               Cell(Para("one")) + "</w:tr><w:tr>" + Cell(Para(""), "<w:vMerge/>") + Cell(Para("two")) +
                               "</w:tr>";
  const auto merged = LayOut(tall, Table(Grid({100, 100}), tallRows) + Para("below") + SectPr());
  ASSERT_TRUE(merged.Find("c") && merged.Find("below"));
  EXPECT_NEAR(merged.Find("below")->y, merged.Find("c")->y + merged.Find("c")->height, 0.01);
}

TEST(DocxTables, ARowTallerThanTheRestOfThePageContinuesOnTheNext) {
  CDocxBuilder builder;
  std::string many;
  for (int i = 0; i < 30; ++i) many += Para("cell" + std::to_string(i));
  const std::string rows = "<w:tr>" + Cell(Para("head")) + Cell(Para("head2")) + "</w:tr><w:tr>" + Cell(many) +
                           Cell(Para("side")) + "</w:tr>";
  // Pages with 200 pt of room: the second row does not fit on the first page.
  const auto laid = LayOut(builder, Para("lead") + Table(Grid({200, 200}), rows) + Para("after") + SectPr(612, 344, 72));
  ASSERT_TRUE(laid.document);
  ASSERT_GE(laid.Pages(), 3u);
  uint32_t seen = 0;
  for (int i = 0; i < 30; ++i) {
    const auto* line = laid.Find("cell" + std::to_string(i));
    ASSERT_NE(line, nullptr) << i;
    ++seen;
    EXPECT_GE(line->y, 72 - 0.01) << "nothing is placed above the area";
    // Each piece of the split row must lie wholly within the content area, from 72 to 344 − 72 =
    // 272 pt.
    EXPECT_LE(line->y + line->height, 344 - 72 + 0.01) << "nor below it";
  }
  EXPECT_EQ(seen, 30u);
  EXPECT_EQ(laid.Find("cell0")->page, 0u) << "the row starts where there is room";
  EXPECT_GT(laid.Find("cell29")->page, 0u);
  // Greater than the page minus one accepts the same page or a later one. The subtraction is
  // unsigned and relies on the expectation above that the page is not 0.
  EXPECT_GT(laid.Find("after")->page, laid.Find("cell29")->page - 1);
}

TEST(DocxTables, DeepNestingLaysOut) {
  CDocxBuilder builder;
  std::string nested = Para("core");
  // Builds from the inside out, each pass wrapping the result so far in one more table. The empty
  // paragraph after each table is needed because a cell has to end with a paragraph, not a table.
  for (int depth = 0; depth < 60; ++depth)
    nested = "<w:tbl><w:tblGrid><w:gridCol w:w=\"6000\"/></w:tblGrid><w:tr><w:tc>" + nested + "</w:tc></w:tr></w:tbl><w:p/>";
  const auto laid = LayOut(builder, nested + SectPr());
  ASSERT_TRUE(laid.document);
  // Only the presence of the innermost text is checked, not its position or the number of pages.
  EXPECT_NE(laid.Find("core"), nullptr);
}

}  // namespace
}  // namespace TQ
