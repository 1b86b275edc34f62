// Pages built to be hard on the layout: very long words and paragraphs, very wide rows. What they
// must keep is what ordinary pages get: every fragment on a line in order, every cell where its
// row and column say.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/entity.h"
#include "engine/xhtml/html_provider.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/block.h"
#include "engine/xhtml/layout/line.h"
#include "engine/xhtml/layout/place_context.h"
#include "engine/xhtml/layout/table.h"
#include "engine/xhtml/layout/table_builder.h"
#include "tests/xhtml/layout/layout_test_support.h"

namespace TQ::XHTML {
namespace {

using Testing::AppendText;
using Testing::Narrow;
using Testing::RootStyle;

// The text of each line of the context's root block, in order.
std::vector<std::string> LineTexts(CXHTMLPlaceContext* context) {
  std::vector<std::string> out;
  CXHTMLVector& children = context->GetRootBlock()->GetChildren();
  for (size_t i = 0; i < children.Size(); ++i) {
    IHTMLObject* child = children.At(i);
    if (!child || child->GetLayoutKind() != LayoutLine) continue;
    auto* line = static_cast<CXHTMLLine*>(child);
    if (line->GetItems().Empty()) continue;
    std::string text;
    for (size_t k = 0; k < line->GetItems().Size(); ++k) {
      IHTMLObject* item = line->GetItems().At(k);
      if (item && item->GetLayoutKind() == LayoutTextItem)
        text += Narrow(static_cast<CXHTMLTextItem*>(item)->text);
    }
    out.push_back(text);
  }
  return out;
}

std::string Letters(size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += static_cast<char>('a' + i % 26);
  return out;
}

// Characters are 10 pt wide and the context 100 pt: ten to a line.
TEST(HostileLines, LongRunsBreakIntoFullLinesWithNothingLostOrReordered) {
  ISmartPtr<OS::CSysLocale> locale = MakeRef<OS::CSysLocale>();
  ISmartPtr<IStyle> root = RootStyle();
  std::string words;
  for (int i = 0; i < 3000; ++i) words += std::string(i % 2 ? "xyz" : "abcdefg") + (i % 7 ? " " : "  ");
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"one word of 20,000 letters", Letters(20000)},
      {"3,000 words and double spaces", words},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto context = MakeRef<CXHTMLPlaceContext>(100.0, root.Get(), nullptr);
    tq_vector<ISmartPtr<CContentFragment>> list;
    AppendText(list, std::u16string(c.text.begin(), c.text.end()), 10, root.Get());
    context->FlushFragments(locale.Get(), true, true, &list);
    EXPECT_TRUE(list.empty());
    const std::vector<std::string> lines = LineTexts(context.Get());
    // Rejoined at the breaks, the lines give the text back, with the spaces at breaks dropped.
    std::string joined;
    std::string expected;
    for (char ch : c.text)
      if (ch != ' ') expected += ch;
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_LE(lines[i].size(), 10u) << "line " << i;
      ASSERT_FALSE(lines[i].empty() || lines[i].front() == ' ' || lines[i].back() == ' ') << "line " << i;
      for (char ch : lines[i])
        if (ch != ' ') joined += ch;
    }
    EXPECT_EQ(joined, expected);
    if (c.text.find(' ') == std::string::npos) {
      EXPECT_EQ(lines.size(), c.text.size() / 10);
    }
  }
}

TEST(HostileLines, UnforcedFlushOfManyLinesKeepsTheUnfinishedTailInOrder) {
  ISmartPtr<OS::CSysLocale> locale = MakeRef<OS::CSysLocale>();
  ISmartPtr<IStyle> root = RootStyle();
  auto context = MakeRef<CXHTMLPlaceContext>(100.0, root.Get(), nullptr);
  tq_vector<ISmartPtr<CContentFragment>> list;
  // 500 words of four letters and a space: two to a line; the last line waits for more text.
  std::string text;
  for (int i = 0; i < 500; ++i) text += Letters(4 + i % 3).substr(i % 3) + " ";
  AppendText(list, std::u16string(text.begin(), text.end()), 10, root.Get());
  for (auto& fragment : list) context->AppendFragment(fragment.Get());
  context->FlushFragments(locale.Get(), false, true);
  const std::vector<std::string> lines = LineTexts(context.Get());
  ASSERT_GT(lines.size(), 200u);
  std::string placed;
  for (const std::string& line : lines) placed += line + " ";
  std::string pending;
  for (const auto& fragment : context->GetPending()) pending += Narrow(fragment->text);
  EXPECT_EQ(placed + pending, text);
  EXPECT_LE(pending.size(), 10u);
  EXPECT_NE(pending.front(), ' ');
}

// The first table of a page with `rows`, gathered as the layouter gathers it.
struct TablePage {
  CHtmlDocument document;
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0);
  std::unique_ptr<CGumboProvider> provider;
  ISmartPtr<CTable> outer;
  CTable* table = nullptr;

  TablePage(const std::string& rows, const std::string& tableStyle) {
    const std::string html =
        "<html><head><style>td{padding:0;border:0;font-size:10pt}</style></head><body><table style=\"" +
        tableStyle + "\">" + rows + "</table></body></html>";
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(html.data(), static_cast<uint32_t>(html.size()));
    stream->Rewind();
    document.Parse(stream.Get());
    provider = std::make_unique<CGumboProvider>(document.GetRoot(), root.Get());
    ISmartPtr<CEntity> first, body;
    WString title;
    provider->CollectStylesheets(first, nullptr, body, title);
    outer = BuildTable(*provider, body.Get(), first.Get(),
                       {CImportProps::kDefaultMaxTableColumns, CImportProps::kDefaultMaxTableSlots});
    int32_t colspan = 0, rowspan = 0;
    CTCell* cell = CTable::GetAnchorCell(static_cast<CTRow*>(outer->GetRows().At(0))->GetSlots().At(0),
                                         colspan, rowspan);
    tq_vector<CEntity*> stack;
    for (IHTMLObject* node = cell->NextNode(stack); node && !table; node = cell->NextNode(stack))
      if (node->GetLayoutKind() == LayoutTable) table = static_cast<CTable*>(node);
  }
};

TEST(HostileTables, EveryCellOfAWideRowStartsWhereTheOneBeforeItEnds) {
  std::string cells;
  for (int c = 0; c < 3000; ++c) cells += "<td>" + Letters(1 + c % 5) + "</td>";
  struct Case {
    const char* name;
    const char* style;
  } cases[] = {
      {"separate borders with spacing", "border-spacing:3pt"},
      {"collapsed borders", "border-collapse:collapse;border:1pt solid black"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TablePage page("<tr>" + cells + "</tr><tr><td colspan=1000>x</td></tr>", c.style);
    ASSERT_NE(page.table, nullptr);
    CTable* table = page.table;
    table->ComputeColumns(600);
    table->FinishLayout(600, 0);
    ASSERT_EQ(table->GetColumnCount(), 3000u);
    CXHTMLVector& slots = static_cast<CTRow*>(table->GetRows().At(0))->GetSlots();
    const tq_vector<double>& lines = table->GetVerticalBorders();
    // Between two cells: the spacing, or in the collapsed model the grid line.
    tq_rect previous = table->GetCellRect(slots.At(0), 0, 0);
    tq_rect thousandth{0, 0, 0, 0};
    for (size_t col = 1; col < slots.Size(); ++col) {
      const tq_rect cell = table->GetCellRect(slots.At(col), static_cast<int32_t>(col), 0);
      const double gap = cell.x - (previous.x + previous.width);
      const double expected = col < lines.size() && !lines.empty() ? lines[col] : 3.0;
      ASSERT_NEAR(gap, expected, 1e-6) << "column " << col;
      previous = cell;
      if (col == 999) thousandth = cell;
    }
    // The spanning cell of the second row (its span cut to 1000) ends where the 1000th cell does.
    CXHTMLVector& second = static_cast<CTRow*>(table->GetRows().At(1))->GetSlots();
    const tq_rect span = table->GetCellRect(second.At(0), 0, 1);
    EXPECT_NEAR(span.x, table->GetCellRect(slots.At(0), 0, 0).x, 1e-6);
    EXPECT_NEAR(span.x + span.width, thousandth.x + thousandth.width, 1e-6);
  }
}

TEST(HostileTables, CellPlacesAskedBeforeTheRowsAreSizedFollowTheirSizes) {
  TablePage page("<tr><td>first</td><td>row</td></tr><tr><td>second</td><td>row</td></tr>", "width:300pt");
  ASSERT_NE(page.table, nullptr);
  CTable* table = page.table;
  table->ComputeColumns(600);
  CXHTMLVector& slots = static_cast<CTRow*>(table->GetRows().At(1))->GetSlots();
  const tq_rect before = table->GetCellRect(slots.At(1), 1, 1);
  // Content 50 pt high in the first row's first cell, as the walk leaves it.
  CXHTMLVector& first = static_cast<CTRow*>(table->GetRows().At(0))->GetSlots();
  auto* cell = static_cast<CTCell*>(first.At(0));
  const double width = table->GetSpanWidth(cell, 0);
  CXHTMLPlaceContext* context = cell->GetCellContext(width);
  ASSERT_NE(context, nullptr);
  auto tall = MakeRef<CXHTMLPlaceContext>(width, cell->GetStyle(), cell->GetCellEntity());
  context->AddContext(tall.Get(), nullptr, tq_size{width, 50});
  ISmartPtr<OS::CSysLocale> locale = MakeRef<OS::CSysLocale>();
  context->FlushFragments(locale.Get(), true, true);
  table->FinishLayout(600, 0);
  const tq_rect after = table->GetCellRect(slots.At(1), 1, 1);
  // The first row took the height of its content: the second row's cells move down with it.
  EXPECT_NEAR(after.y - before.y, 50, 1e-9);
  EXPECT_NEAR(after.y, table->GetRows().At(1)->GetBox()->y, 1e-9);
  EXPECT_NEAR(after.height, table->GetRows().At(1)->GetBox()->height, 1e-9);
}

}  // namespace
}  // namespace TQ::XHTML
