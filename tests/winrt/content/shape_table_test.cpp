// The table shape through the public classes: counts and resizing, cells, columns and rows,
// spans, border lines and the whole-table operations; wrappers of deleted parts; the cell
// budget.

#include "tq/uwp/content/shape_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/winrt/content/table_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "tests/winrt/content/shape_test_page.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/content/border_line.h"
#include "tq/uwp/content/char_style.h"
#include "tq/uwp/content/margins.h"
#include "tq/uwp/content/shape_rect.h"
#include "tq/uwp/content/table_cell.h"
#include "tq/uwp/content/table_col.h"
#include "tq/uwp/content/table_row.h"
#include "tq/uwp/content/table_span.h"
#include "tq/uwp/content/text_block.h"

namespace TQ::UWP::Testing {
namespace {

using namespace Platform;
using namespace TQ::UWP::Content;

// The record starts zeroed, so only the tag and the three components need setting. ColorToWinRT
// turns it into the public colour object that the border and fill calls take.
CRuntimePtr<tq_color> Rgb(uint8_t r, uint8_t g, uint8_t b) {
  ColorRecord record{};
  record.tag = ColorTagRGB8;
  record.data[0] = r, record.data[1] = g, record.data[2] = b;
  return Helpers::ColorToWinRT(record);
}

// The order of the members matters: the table's initializer calls page.Make, so the page has to be
// built first. On the way out the table wrapper goes before the page it was made on. The
// constructor body resizes afterwards, columns before rows, so CTable(4, 3) is four columns by
// three rows.
struct CTable {
  CShapeTestPage page;
  CRuntimePtr<ShapeTable> table = page.Make<ShapeTable>(200);
  explicit CTable(int32_t columns = 3, int32_t rows = 3) { table->Resize(columns, rows); }
};

// Writes the spans as text so that one comparison checks their number, order and corners. The
// order is first column, first row, last column, last row: "(2,0,3,0)" is columns 2 to 3 of row 0,
// and a table without spans gives an empty string.
std::string Spans(ShapeTable* table) {
  // The wrapper is fetched anew for each call, so the helper also works after a deletion, which
  // makes older wrappers raise.
  CRuntimePtr<TableSpan> spans = table->GetSpans();
  std::string out;
  for (int32_t i = 0; i < spans->GetCount(); ++i)
    out += "(" + std::to_string(spans->GetFirstColumn(i)) + "," + std::to_string(spans->GetFirstRow(i)) +
           "," + std::to_string(spans->GetLastColumn(i)) + "," + std::to_string(spans->GetLastRow(i)) + ")";
  return out;
}

TEST(ShapeTable, ResizeAndIndexChecks) {
  CTable t;
  EXPECT_EQ(t.table->GetColumnCount(), 3);
  EXPECT_EQ(t.table->GetRowCount(), 3);
  // Each call is kept as a function so that ResultOf can run it later and turn what it raises into
  // a result to compare.
  struct Bad {
    const char* what;
    std::function<void()> call;
    EngineErrorCode code;
  };
  // The table is 3 x 3, so the valid indexes are 0 to 2 and 3 is the first one past the end. The
  // cells of a row are counted by columns and those of a column by rows; both bounds are 3 here.
  const Bad bad[] = {
      {"cell past the columns", [&] { t.table->GetCell(3, 0); }, ErrorOutOfRange},
      {"negative cell", [&] { t.table->GetCell(-1, 0); }, ErrorOutOfRange},
      {"column past the end", [&] { t.table->GetColumn(3); }, ErrorOutOfRange},
      {"row past the end", [&] { t.table->GetRow(3); }, ErrorOutOfRange},
      {"delete a missing column", [&] { t.table->DeleteColumn(5); }, ErrorOutOfRange},
      {"delete a negative row", [&] { t.table->DeleteRow(-1); }, ErrorOutOfRange},
      {"row cell past the end", [&] { t.table->GetRow(0)->GetCell(3); }, ErrorOutOfRange},
      {"column cell past the end", [&] { t.table->GetColumn(0)->GetCell(3); }, ErrorOutOfRange},
  };
  for (const Bad& b : bad) EXPECT_EQ(ResultOf(b.call), Boundary(b.code)) << b.what;
  // Resize does not refuse sizes below one but raises them to one: (0, -4) gives a 1 x 1 table.
  t.table->Resize(0, -4);
  EXPECT_EQ(t.table->GetColumnCount(), 1);
  EXPECT_EQ(t.table->GetRowCount(), 1);
  // Index 0 is in range here, so the error is ErrorInvalidUse and not ErrorOutOfRange: a table
  // keeps at least one column and one row. The counts read afterwards show that the refused calls
  // changed nothing.
  EXPECT_EQ(ResultOf([&] { t.table->DeleteColumn(0); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { t.table->DeleteRow(0); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(t.table->GetColumnCount(), 1);
  EXPECT_EQ(t.table->GetRowCount(), 1);
}

TEST(ShapeTable, InsertCopiesTheSourceAndSettingsAreClamped) {
  CTable t(2, 2);
  CRuntimePtr<TableCol> first = t.table->GetColumn(0);
  // Pairs of the value put and the value read back. A small positive setting is raised to 5, a
  // negative one stops at -100, and 0 is kept as it is. The loop leaves the column at 40, which
  // the insertion below relies on.
  const std::pair<int32_t, int32_t> settings[] = {{3, 5}, {-150, -100}, {0, 0}, {40, 40}};
  for (const auto& [put, want] : settings) {
    first->PutSizeSetting(put);
    EXPECT_EQ(first->GetSizeSetting(), want) << put;
  }
  // Index 99 is past the end and is still accepted, unlike in GetColumn. The template column has
  // the setting 40 by now, so reading 5 shows that the setting passed in wins over the one of the
  // template.
  CRuntimePtr<TableCol> added = t.table->InsertColumn(99, 2, first.Get());
  EXPECT_EQ(t.table->GetColumnCount(), 3);
  EXPECT_EQ(added->GetSizeSetting(), 5);  // the width setting given, clamped
  EXPECT_EQ(added->GetCellCount(), 2);
  // A null template is allowed. The setting -7 lies within the limits and is kept, and the new row
  // has three cells because the column was inserted before it.
  CRuntimePtr<TableRow> row = t.table->InsertRow(0, -7, nullptr);
  EXPECT_EQ(row->GetSizeSetting(), -7);
  EXPECT_EQ(row->GetCellCount(), 3);
  EXPECT_EQ(t.table->GetRowCount(), 3);
  // A column of another table is no template for this one.
  CTable other(1, 1);
  // The temporary column wrapper lives until the end of the full expression, so its raw pointer is
  // valid during the call.
  EXPECT_EQ(ResultOf([&] { t.table->InsertColumn(0, 0, other.table->GetColumn(0).Get()); }),
            Boundary(ErrorInvalidParam));
}

TEST(ShapeTable, SpansMoveWithInsertionsAndCoverCells) {
  CTable t(4, 3);
  CRuntimePtr<TableSpan> spans = t.table->GetSpans();
  // Four ways to be out of range in a table of four columns: a span of a single cell, a last
  // column before the first, a last column of 4 where 3 is the highest, and a negative first
  // column.
  EXPECT_EQ(ResultOf([&] { spans->Add(0, 0, 0, 0); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { spans->Add(2, 0, 1, 0); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { spans->Add(0, 0, 4, 0); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { spans->Add(-1, 0, 1, 0); }), Boundary(ErrorOutOfRange));
  spans->Add(0, 0, 1, 0);
  // Both spans would hold cell (1,0). The corners are in range, so an overlap is reported as
  // ErrorInvalidParam.
  EXPECT_EQ(ResultOf([&] { spans->Add(1, 0, 2, 1); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { spans->GetFirstRow(1); }), Boundary(ErrorOutOfRange));
  // Remove passes over an index that names no span, while the getters raise for one.
  spans->Remove(0);
  spans->Remove(5);  // nothing
  spans->Remove(-1);
  EXPECT_EQ(spans->GetCount(), 0);

  // Covered cells lose their text blocks while the span lasts; all come back empty.
  t.table->GetCell(1, 1)->GetTextBlock()->PutText(HString(u"covered"));
  spans->Add(0, 0, 1, 1);
  // The first cell of a span, here (0,0), keeps its text block; the other three cells of the 2 x 2
  // area have none.
  EXPECT_TRUE(t.table->GetCell(0, 0)->GetTextBlock());
  // The first element names the pair type, which lets the others be written as plain braces.
  for (auto [c, r] : {std::pair{1, 0}, {0, 1}, {1, 1}})
    EXPECT_FALSE(t.table->GetCell(c, r)->GetTextBlock()) << c << r;
  spans->Remove(0);
  for (auto [c, r] : {std::pair{1, 0}, {0, 1}, {1, 1}}) {
    // Cell (1,1) held "covered" before the span was added. A length of 0 shows that it gets a new
    // block and not its old text.
    CRuntimePtr<TextBlock> block = t.table->GetCell(c, r)->GetTextBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->GetTextLength(), 0);
  }

  // Columns 1 to 2 of row 0. A column inserted at 0 lies before the span and moves it to columns 2
  // to 3.
  spans->Add(1, 0, 2, 0);
  t.table->InsertColumn(0, 0, nullptr);
  EXPECT_EQ(Spans(t.table.Get()), "(2,0,3,0)");
  // Index 3 falls between the two columns of the span, which is then removed rather than widened.
  t.table->InsertColumn(3, 0, nullptr);  // splits it
  EXPECT_EQ(Spans(t.table.Get()), "");
  // The wrapper taken at the start still works, since the insertions freed no cells. The span is
  // column 0, rows 1 to 2, and the row inserted at 0 moves it to rows 2 to 3.
  spans->Add(0, 1, 0, 2);
  t.table->InsertRow(0, 0, nullptr);
  EXPECT_EQ(Spans(t.table.Get()), "(0,2,0,3)");
  // Row 2 is now the first row of the span. The rest of the span is not kept as a smaller one.
  t.table->DeleteRow(2);  // removes the span holding it
  EXPECT_EQ(Spans(t.table.Get()), "");
}

TEST(ShapeTable, BordersBySideCode) {
  CTable t(2, 3);
  EXPECT_FALSE(t.table->CreateBorderLine(nullptr, nullptr));  // no colour, no line
  CRuntimePtr<BorderLine> line = t.table->CreateBorderLine(nullptr, Rgb(200, 0, 0).Get());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->GetMode(), 1);
  // Compares the engine lines behind the wrappers, since two wrappers can stand for one line. A
  // null on either side counts as different.
  auto same = [](BorderLine* a, BorderLine* b) {
    return a && b && a->GetImplementation()->GetLine() == b->GetImplementation()->GetLine();
  };
  // Side codes are not a free mask: 5 would be sides 1 and 4 together, but the call is ignored
  // without an error and the four sides stay empty.
  t.table->SetBorder(line.Get(), 5);  // no such side code
  for (int32_t side : {1, 2, 4, 8}) EXPECT_FALSE(t.table->GetBorder(side)) << side;
  t.table->SetBorder(line.Get(), 2);
  EXPECT_TRUE(same(t.table->GetBorder(2).Get(), line.Get()));
  EXPECT_FALSE(t.table->GetBorder(1));
  // 15 sets the four outer sides in one call. It names no single side, so GetBorder(15) has no
  // line to give, and the rows keep their own, still empty, borders.
  t.table->SetBorder(line.Get(), 15);
  for (int32_t side : {1, 2, 4, 8}) EXPECT_TRUE(same(t.table->GetBorder(side).Get(), line.Get())) << side;
  EXPECT_FALSE(t.table->GetBorder(15));
  EXPECT_FALSE(t.table->GetRow(0)->GetBorder());
  // 16 is every row, 32 every column.
  t.table->SetBorder(line.Get(), 16);
  for (int32_t r = 0; r < 3; ++r) EXPECT_TRUE(same(t.table->GetRow(r)->GetBorder().Get(), line.Get())) << r;
  EXPECT_FALSE(t.table->GetColumn(0)->GetBorder());
  t.table->SetBorder(line.Get(), 32);
  for (int32_t c = 0; c < 2; ++c)
    EXPECT_TRUE(same(t.table->GetColumn(c)->GetBorder().Get(), line.Get())) << c;
  // Clears the border of this one row.
  t.table->GetRow(1)->PutBorder(nullptr);
  EXPECT_FALSE(t.table->GetRow(1)->GetBorder());
  // 63 is 15 + 16 + 32, the sides, the rows and the columns together. With a null line it clears
  // them; one side and one column are read as samples.
  t.table->SetBorder(nullptr, 63);
  EXPECT_FALSE(t.table->GetBorder(4));
  EXPECT_FALSE(t.table->GetColumn(1)->GetBorder());
  // A line made by another content's table refers to that content's pen.
  CTable other(1, 1);
  CRuntimePtr<BorderLine> foreign = other.table->CreateBorderLine(nullptr, Rgb(0, 0, 0).Get());
  EXPECT_EQ(ResultOf([&] { t.table->SetBorder(foreign.Get(), 1); }), Boundary(ErrorInvalidParam));
  line->PutMode(7);
  EXPECT_EQ(line->GetMode(), 7);
}

TEST(ShapeTable, WholeTableRowAndColumnTextOperationsPassOverCoveredCells) {
  CTable t(3, 3);
  // The span takes the text blocks from (1,0), (0,1) and (1,1). Each operation below that runs
  // over the table, row 0 or 1, or column 0 or 1 meets such a cell and has to pass over it.
  t.table->GetSpans()->Add(0, 0, 1, 1);
  CRuntimePtr<Margins> margins = t.table->GetCell(2, 2)->GetTextBlock()->GetMargins();
  // The mask 15 puts 7 on all four sides, and the whole table then takes these margins.
  margins->SetMargin(15, 7);
  t.table->SetCellMargins(margins.Get());
  EXPECT_EQ(t.table->GetCell(0, 0)->GetTextBlock()->GetMargins()->GetMargin(1), 7);
  EXPECT_EQ(ResultOf([&] { t.table->SetCellMargins(nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { t.table->GetRow(0)->SetMargins(nullptr); }), Boundary(ErrorInvalidParam));
  CRuntimePtr<Margins> fresh = t.table->GetCell(2, 0)->GetTextBlock()->GetMargins();
  // The arguments go to sides 1, 2, 4 and 8 in that order. Cell (2,0) now differs from the others,
  // which still have 7.
  t.table->GetCell(2, 0)->GetTextBlock()->SetMargins(1, 2, 3, 4);
  CRuntimePtr<Margins> own = t.table->GetCell(2, 0)->GetTextBlock()->GetMargins();
  // The only cell of row 1 with a text block is (2,1), and the only one of column 1 is (1,2). They
  // read 3 on side 4 and 4 on side 8, while (0,2), in neither, still reads 7.
  t.table->GetRow(1)->SetMargins(own.Get());
  t.table->GetColumn(1)->SetMargins(own.Get());
  EXPECT_EQ(t.table->GetCell(2, 1)->GetTextBlock()->GetMargins()->GetMargin(4), 3);
  EXPECT_EQ(t.table->GetCell(1, 2)->GetTextBlock()->GetMargins()->GetMargin(8), 4);
  EXPECT_EQ(t.table->GetCell(0, 2)->GetTextBlock()->GetMargins()->GetMargin(8), 7);
  // The style is cloned first so that the tag is put on a separate style and not on the one the
  // cell already uses.
  CRuntimePtr<CharStyle> style = t.table->GetCell(2, 2)->GetTextBlock()->GetCharStyle(0)->Clone();
  style->PutTag(42);
  t.table->SetCellCharStyle(style.Get());
  t.table->GetRow(2)->SetCharStyle(style.Get());
  t.table->GetColumn(0)->SetCharStyle(style.Get());
  // Cell (2,0) is neither in row 2 nor in column 0, so its tag can only come from the call for the
  // whole table.
  EXPECT_EQ(t.table->GetCell(2, 0)->GetTextBlock()->GetCharStyle(0)->GetTag(), 42);
  // Fills are not read back: the test is that none of these calls raises, including a null colour
  // for a column and a colour for the covered cell (1,1).
  t.table->SetCellFillColor(Rgb(1, 2, 3).Get());
  t.table->GetRow(0)->SetFillColor(Rgb(4, 5, 6).Get());
  t.table->GetColumn(2)->SetFillColor(nullptr);
  t.table->GetCell(1, 1)->SetFillColor(Rgb(7, 8, 9).Get());
  EXPECT_TRUE(t.table->Update());
}

// Deleting a column or a row, or shrinking the table, frees cells: every older wrapper of the
// content raises ErrorInvalidUse (checked under the address sanitizer: no freed read), while
// the table wrapper that made the call goes on.
TEST(ShapeLifetime, WrappersOfDeletedTablePartsRaiseInvalidUse) {
  struct Case {
    const char* what;
    std::function<void(ShapeTable*)> remove;
  };
  const Case cases[] = {
      {"delete column", [](ShapeTable* t) { t->DeleteColumn(1); }},
      {"delete row", [](ShapeTable* t) { t->DeleteRow(1); }},
      {"shrink", [](ShapeTable* t) { t->Resize(1, 1); }},
  };
  // Each case starts from a new table, since the removal makes the wrappers of the case before it
  // useless.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTable t(3, 3);
    CRuntimePtr<TableCol> column = t.table->GetColumn(1);
    CRuntimePtr<TableRow> row = t.table->GetRow(1);
    CRuntimePtr<TableCell> cell = t.table->GetCell(1, 1);
    CRuntimePtr<TextBlock> block = cell->GetTextBlock();
    CRuntimePtr<TableSpan> spans = t.table->GetSpans();
    // A second wrapper over the same engine shape. It raises as well, so what goes on working is
    // the wrapper that made the call, not the shape as such.
    CRuntimePtr<ShapeTable> other = RtAs<ShapeTable>(t.page.Wrap(t.table->GetImplementation()->GetShape()));
    c.remove(t.table.Get());
    // The wrappers raise even where their own part is still there: deleting column 1 leaves row 1
    // in the table, but the old row wrapper is refused too.
    EXPECT_EQ(ResultOf([&] { column->GetExtent(); }), Boundary(ErrorInvalidUse));
    EXPECT_EQ(ResultOf([&] { row->GetCellCount(); }), Boundary(ErrorInvalidUse));
    EXPECT_EQ(ResultOf([&] { cell->GetTextBlock(); }), Boundary(ErrorInvalidUse));
    EXPECT_EQ(ResultOf([&] { block->PutText(HString(u"x")); }), Boundary(ErrorInvalidUse));
    EXPECT_EQ(ResultOf([&] { spans->GetCount(); }), Boundary(ErrorInvalidUse));
    EXPECT_EQ(ResultOf([&] { other->GetRowCount(); }), Boundary(ErrorInvalidUse));
    // An outdated template is reported as ErrorInvalidUse, before it could count as a column of
    // another table.
    EXPECT_EQ(ResultOf([&] { t.table->InsertColumn(0, 0, column.Get()); }), Boundary(ErrorInvalidUse));
    // The cases leave 3, 2 and 1 rows, so only the lower bound is common to them.
    EXPECT_GE(t.table->GetRowCount(), 1);
    EXPECT_TRUE(t.table->GetCell(0, 0)->GetTextBlock());
  }
  // Growing the table frees nothing: old wrappers stay valid.
  CTable t(2, 2);
  CRuntimePtr<TableCell> cell = t.table->GetCell(1, 1);
  t.table->Resize(3, 4);
  EXPECT_TRUE(cell->GetTextBlock());
}

// 10^4 x 10^4 cells is past the budget: refused before anything is allocated, and the table
// keeps its cells. Growth one row or column at a time meets the same bound.
TEST(ShapeTable, CellBudgetRefusesHugeTables) {
  CTable t(2, 2);
  // The time limit backs up the error code: a table that first built its cells and then gave up
  // would be likely to run past it.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ResultOf([&] { t.table->Resize(10000, 10000); }), Boundary(ErrorInvalidParam));
  // The product is close to 2^62 and does not fit 32 bits, so a cell count computed in 32 bits
  // could wrap round and pass the check.
  EXPECT_EQ(ResultOf([&] { t.table->Resize(INT32_MAX, INT32_MAX); }), Boundary(ErrorInvalidParam));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(t.table->GetColumnCount(), 2);
  EXPECT_EQ(t.table->GetRowCount(), 2);
  // 128 x 256 is 32768 cells and is accepted. One more row would make 32896 and one more column
  // 33024, and both are refused, so the bound lies between.
  t.table->Resize(128, 1);
  t.table->Resize(128, 256);
  EXPECT_EQ(ResultOf([&] { t.table->InsertRow(0, 0, nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { t.table->InsertColumn(0, 0, nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(t.table->GetRowCount(), 256);
}

}  // namespace
}  // namespace TQ::UWP::Testing
