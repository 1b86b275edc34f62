/*
 * Builds tables from small HTML pages and checks the grid, column widths, row heights, collapsed
 * borders and painted output against worked values. Page parses the markup and builds the tables;
 * Columns wraps a Page and also works out the widths, after which a test calls FinishLayout and
 * then Paint on the same table. Grid and CellWords turn a built table into one string, so a case
 * can state its whole expected result as a literal. The two tests of border merging at the end use
 * no page and pass hand-made segments straight to the merge.
 */
#include "engine/xhtml/layout/table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/os/sys_locale.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/entity.h"
#include "engine/xhtml/html_provider.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/block.h"
#include "engine/xhtml/layout/place_context.h"
#include "engine/xhtml/layout/table_builder.h"
#include "engine/xhtml/style.h"
#include "engine/xhtml/xhtml_style.h"
#include "tests/common/log_capture.h"

namespace TQ::XHTML {
namespace {

// Takes the length from the string itself, so the text need not end in a zero, and gives UTF-8
// that compares with the plain literals of the cases.
std::string Narrow(const WString& text) {
  return Utf16ToUtf8<std::string>(std::u16string_view(text.data(), text.size()));
}

// A page parsed and walked into its document root, as the layouter builds it.
struct Page {
  // Members are destroyed in reverse order, so the table and the provider go before the style and
  // the parsed document they were built from. Keep the document first.
  CHtmlDocument document;
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0);
  std::unique_ptr<CGumboProvider> provider;
  ISmartPtr<CTable> table;

  // The limits default to the import's own values, so only the tests of cutting need to pass small
  // ones.
  explicit Page(const std::string& html,
                const TableGridLimits& limits = {CImportProps::kDefaultMaxTableColumns,
                                                 CImportProps::kDefaultMaxTableSlots}) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(html.data(), static_cast<uint32_t>(html.size()));
    // Writing leaves the stream at its end; without the rewind the parser would start there and
    // find no markup.
    stream->Rewind();
    document.Parse(stream.Get());
    provider = std::make_unique<CGumboProvider>(document.GetRoot(), root.Get());
    ISmartPtr<CEntity> first, body;
    WString title;
    // Fills first and body, which BuildTable takes as its entities below, so this call has to come
    // before it. The title is required by the call but not used.
    provider->CollectStylesheets(first, nullptr, body, title);
    table = BuildTable(*provider, body.Get(), first.Get(), limits);
  }

  // The document root's one cell.
  CTCell* RootCell() const {
    // GetAnchorCell needs somewhere to write the spans; they are dropped here because only the
    // cell is wanted.
    int32_t colspan = 0, rowspan = 0;
    return CTable::GetAnchorCell(static_cast<CTRow*>(table->GetRows().At(0))->GetSlots().At(0), colspan,
                                 rowspan);
  }
  // The n-th table among the root cell's content.
  CTable* Nested(size_t n = 0) const {
    // The stack holds the state of one walk between calls of NextNode, so every walk starts with a
    // new, empty one.
    tq_vector<CEntity*> stack;
    CTCell* cell = RootCell();
    // The count n goes down only at tables, because the kind is tested first: Nested(1) passes the
    // first table, taking n from 1 to 0, and returns the second. Tables inside a nested table are
    // not counted, as the walk hands out a table as a single node. With too few tables the result
    // is null.
    for (IHTMLObject* node = cell->NextNode(stack); node; node = cell->NextNode(stack))
      if (node->GetLayoutKind() == LayoutTable && n-- == 0) return static_cast<CTable*>(node);
    return nullptr;
  }
};

// Each row's slots: the id of the cell at each column with the span position of a reference
// ("A1,2"), "-" for an empty slot; rows separated by " | ".
std::string Grid(CTable* table) {
  std::string out;
  CXHTMLVector& rows = table->GetRows();
  for (size_t r = 0; r < rows.Size(); ++r) {
    if (r) out += " | ";
    CXHTMLVector& slots = static_cast<CTRow*>(rows.At(r))->GetSlots();
    for (size_t c = 0; c < slots.Size(); ++c) {
      if (c) out += " ";
      IHTMLObject* slot = slots.At(c);
      if (!slot) {
        out += "-";
      } else if (slot->GetLayoutKind() == LayoutTableCell) {
        out += Narrow(static_cast<CTCell*>(slot)->GetCellEntity()->GetAttributeText(u"id"));
      } else {
        // A spanning cell is stored as references in all its slots, the first one too, while a
        // cell without spans sits in its slot directly. So colspan=2 on A prints "A1,1 A2,1", a
        // plain cell prints "A". The column comes before the row and both count from 1.
        auto* ref = static_cast<CTCellRef*>(slot);
        out += Narrow(ref->GetCell()->GetCellEntity()->GetAttributeText(u"id")) +
               std::to_string(ref->column) + "," + std::to_string(ref->row);
      }
    }
  }
  return out;
}

// Each case pairs the rows of one table with the grid they must give. End tags are mostly left
// out, since the HTML parser closes cells and rows by itself. The last table is checked apart from
// the list because its anchor's span is read as well as its grid.
TEST(TableGrid, SpansPlaceReferencesAndKeepSlotsInTheirColumns) {
  struct Case {
    const char* rows;
    const char* grid;
  };
  const Case cases[] = {
      // rowspan=3 reaches into the next two rows and pushes their cells one column right.
      {"<tr><td id=A rowspan=3>a<td id=B>b<tr><td id=C>c<tr><td id=D>d", "A1,1 B | A1,2 C | A1,3 D"},
      // A span ending in the row above between two that go on: the new row's cell takes the
      // free middle column, and the span on the right stays in its own column.
      {"<tr><td id=X rowspan=2><td id=Y><td id=Z rowspan=2><tr><td id=W>", "X1,1 Y Z1,1 | X1,2 W Z1,2"},
      // A row whose cells end before a span from above that goes on: an empty slot keeps the gap.
      {"<tr><td id=A><td id=B><td id=C rowspan=2><tr>", "A B C1,1 | - - C1,2"},
      {"<tr><td id=A colspan=2><td id=B><tr><td id=C><td id=D><td id=E>", "A1,1 A2,1 B | C D E"},
      // A later row with more cells than the first widens the table; the first is padded.
      {"<tr><td id=A><tr><td id=B><td id=C><td id=D>", "A - - | B C D"},
      // A first row without cells leaves nothing behind.
      {"<tr></tr><tr><td id=A><td id=B>", "A B"},
      // A span reaching past the last row ends there.
      {"<tr><td id=A rowspan=9><td id=B><tr><td id=C>", "A1,1 B | A1,2 C"},
  };
  for (const Case& c : cases) {
    // All cases run through the same assertions, so a failure needs the markup printed with it to
    // show which case it belongs to.
    SCOPED_TRACE(c.rows);
    Page page(std::string("<html><body><table>") + c.rows + "</table></body></html>");
    CTable* table = page.Nested();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Grid(table), c.grid);
  }
  // A wider cell of the next row takes the column of a span from above: the span ends there, so
  // its rows and heights are those of its anchor row alone.
  Page page(
      "<html><body><table><tr><td id=A><td id=B rowspan=3><tr><td id=C colspan=2><tr><td id=D></table>");
  CTable* blocked = page.Nested();
  ASSERT_NE(blocked, nullptr);
  // C covers columns 1 and 2 of the second row and so ends B after one row. B does not come back
  // in the third row, where an empty slot follows D.
  EXPECT_EQ(Grid(blocked), "A B1,1 | C1,1 C2,1 | D -");
  int32_t colspan = 0, rowspan = 0;
  // The slot still holds a reference, as B1,1 shows, but the span read through it has shrunk from
  // the 3 in the markup to 1.
  CTable::GetAnchorCell(static_cast<CTRow*>(blocked->GetRows().At(0))->GetSlots().At(1), colspan, rowspan);
  EXPECT_EQ(rowspan, 1);
}

TEST(TableGrid, SpanAttributesReadAsHtmlIntegersAndAreClamped) {
  struct Case {
    const char* colspan;
    int32_t columns;
  };
  // Leading spaces and a plus sign are passed over and text after the digits is ignored, so " 3x"
  // gives 3. Text without a number, zero and negative values fall back to 1. Large values stop at
  // kMaxColspan, even the last one, which is too big for 64 bits.
  const Case cases[] = {{"0", 1},
                        {"", 1},
                        {"abc", 1},
                        {"-2", 1},
                        {" 3x", 3},
                        {"+2", 2},
                        {"5000", kMaxColspan},
                        {"99999999999999999999", kMaxColspan}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colspan);
    // The value is quoted so that the empty text and the leading space of " 3x" reach the
    // attribute unchanged.
    Page page(std::string("<html><body><table><tr><td colspan=\"") + c.colspan +
              "\">x</table></body></html>");
    CTable* table = page.Nested();
    ASSERT_NE(table, nullptr);
    // The one cell is all the table has, so its colspan is also the number of columns.
    EXPECT_EQ(table->GetColumnCount(), static_cast<size_t>(c.columns));
    CXHTMLVector& slots = static_cast<CTRow*>(table->GetRows().At(0))->GetSlots();
    int32_t colspan = 0, rowspan = 0;
    ASSERT_NE(CTable::GetAnchorCell(slots.At(0), colspan, rowspan), nullptr);
    EXPECT_EQ(colspan, c.columns);
    EXPECT_EQ(rowspan, 1);
  }
  // A huge rowspan is taken as the clamp and then ends at the table's last row.
  Page page("<html><body><table><tr><td rowspan=99999999999>a<td>b<tr><td>c</table></body></html>");
  CXHTMLVector& last = static_cast<CTRow*>(page.Nested()->GetRows().At(1))->GetSlots();
  // The span of the first cell takes column 0 of the second row and pushes c into the next one.
  // The kind is asserted because the lines below cast the slot to a reference.
  ASSERT_EQ(last.At(0)->GetLayoutKind(), LayoutTableCellRef);
  // The reference carries the final span, 2 rows, and its own place in it, which is row 2 counted
  // from 1.
  EXPECT_EQ(static_cast<CTCellRef*>(last.At(0))->rowspan, 2);
  EXPECT_EQ(static_cast<CTCellRef*>(last.At(0))->row, 2);
}

// The words of every cell in grid order, a nested table's in brackets.
std::string CellWords(CTable* table) {
  std::string out;
  CXHTMLVector& rows = table->GetRows();
  for (size_t r = 0; r < rows.Size(); ++r) {
    CXHTMLVector& slots = static_cast<CTRow*>(rows.At(r))->GetSlots();
    for (size_t c = 0; c < slots.Size(); ++c) {
      int32_t colspan = 0, rowspan = 0;
      CTCell* cell = CTable::GetAnchorCell(slots.At(c), colspan, rowspan);
      // Only the first slot of a span gives its cell; the other slots of the span and empty ones
      // give null. So the grid "A1,1 B | A1,2 C" yields "a b c " with a once, not again in the
      // second row.
      if (!cell) continue;
      tq_vector<CEntity*> stack;
      for (IHTMLObject* node = cell->NextNode(stack); node; node = cell->NextNode(stack)) {
        if (node->GetLayoutKind() == LayoutTable) {
          // Each word and each closing bracket is followed by a space, so a nested table with the
          // one word n reads "[n ] ". Expected strings must carry these spaces.
          out += "[" + CellWords(static_cast<CTable*>(node)) + "] ";
        } else if (node->GetLayoutKind() == LayoutEntity &&
                   static_cast<CEntity*>(node)->GetKind() == KindText) {
          out += Narrow(static_cast<CEntity*>(node)->GetText()) + " ";
        }
      }
    }
  }
  return out;
}

TEST(TableGrid, AGridPastItsLimitsIsCutWithWhatItHolds) {
  Testing::CLogCapture capture("tq-table-cut-log", 2);
  // Without a log to read, the expected messages cannot be checked, so the test is skipped rather
  // than failed.
  if (!capture.Ok()) GTEST_SKIP() << "the process logger cannot write here";
  struct Case {
    const char* what;
    const char* rows;
    // The column limit comes first, then the slot limit. Slots are rows times columns, empty ones
    // included, so a table of mostly empty rows can reach it too.
    TableGridLimits limits;
    const char* grid;
    const char* words;
    // The one line logged, empty for none.
    const char* logged;
  };
  // With {4, 5}, two rows of two columns take 4 slots and a third row would make 6, so the third
  // row is left out whole. With {4, 4}, three rows of one column take 3 and a second column would
  // make 6, so only the cell d is dropped. With {3, 6}, two rows of three columns use exactly 6,
  // which is still allowed and logs nothing.
  const Case cases[] = {
      {"cells past the columns",
       "<tr><td id=A>a<td id=B>b<td id=C>c<td id=D>d<td id=E>e</td><td id=F>f",
       {3, 100},
       "A B C",
       "a b c ",
       "table cut to 3 columns and 1 rows"},
      // The next row starts again at the first column.
      {"a row after a cut one",
       "<tr><td id=A>a<td id=B>b<td id=C>c<tr><td id=D>d<td id=E>e",
       {2, 100},
       "A B | D E",
       "a b d e ",
       "table cut to 2 columns and 2 rows"},
      {"a span reaching past the columns",
       "<tr><td id=A>a<td id=B colspan=5>b<td id=C>c",
       {3, 100},
       "A B1,1 B2,1",
       "a b ",
       "table cut to 3 columns and 1 rows"},
      {"a span from above keeps its columns",
       "<tr><td id=A rowspan=2>a<td id=B>b<tr><td id=C>c<td id=D>d",
       {2, 100},
       "A1,1 B | A1,2 C",
       "a b c ",
       "table cut to 2 columns and 2 rows"},
      {"rows past the slots",
       "<tr><td id=A>a<td id=B>b<tr><td id=C>c<tr><td id=D>d<td id=E>e",
       {4, 5},
       "A B | C -",
       "a b c ",
       "table cut to 2 columns and 2 rows"},
      // With three rows a second column would take the grid past its slots.
      {"a wider row past the slots",
       "<tr><td id=A>a<tr><td id=B>b<tr><td id=C>c<td id=D>d",
       {4, 4},
       "A | B | C",
       "a b c ",
       "table cut to 1 columns and 3 rows"},
      {"empty rows take slots",
       "<tr><td id=A>a<tr></tr><tr></tr><tr><td id=B>b",
       {4, 2},
       "A | -",
       "a ",
       "table cut to 1 columns and 2 rows"},
      {"a table nested in a left-out cell goes with it",
       "<tr><td id=A>a<td id=B>b<table><tr><td>n</table><td id=C>c<table><tr><td>m</table>",
       {2, 100},
       "A B",
       "a b [n ] ",
       "table cut to 2 columns and 1 rows"},
      {"a nested table takes the same limits",
       "<tr><td id=A>a<table><tr><td>n<td>o<td>p</table>",
       {2, 100},
       "A",
       "a [n o ] ",
       "table cut to 2 columns and 1 rows"},
      {"a table at its limits",
       "<tr><td id=A>a<td id=B colspan=2>b<tr><td id=C>c<td id=D>d<td id=E>e",
       {3, 6},
       "A B1,1 B2,1 | C D E",
       "a b c d e ",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Called for its effect alone: it takes out the lines logged before this case, so that the
    // later call gives only those of this page.
    capture.Lines();
    Page page(std::string("<html><body><table>") + c.rows + "</table><p>after</p></body></html>", c.limits);
    CTable* table = page.Nested();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Grid(table), c.grid);
    EXPECT_EQ(CellWords(table), c.words);
    // What follows the table is still there.
    EXPECT_NE(CellWords(page.table.Get()).find("after"), std::string::npos);
    const std::string lines = capture.Lines();
    const size_t first = lines.find("table cut to");
    if (!*c.logged) {
      EXPECT_EQ(first, std::string::npos) << lines;
      continue;
    }
    EXPECT_EQ(first, lines.find(c.logged)) << lines;
    EXPECT_EQ(lines.find("table cut to", first + 1), std::string::npos) << lines;
  }
}

TEST(TableGrid, RowGroupsAndHeaderCellsSetTheRowsGroupMode) {
  Page page(
      "<html><body><table><thead><tr><td>h</thead><tfoot><tr><td>f</tfoot>"
      "<tbody><tr><td>b<tr><th>t<td>u</tbody></table></body></html>");
  CTable* table = page.Nested();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetRows().Size(), 4u);
  // Rows stay in source order, the foot second and not moved to the end. A thead row has mode 1, a
  // tfoot row 2 and a plain body row 0. The last row is in the body too, but its th cell gives it
  // mode 1, the same as a head row, although a td follows.
  const int32_t modes[] = {1, 2, 0, 1};
  for (size_t r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(static_cast<CTRow*>(table->GetRows().At(r))->groupMode, modes[r]);
  }
}

TEST(TableGrid, DocumentRootHoldsTheBodyAndItsTablesInOneCell) {
  Page page(
      "<html><body><p>before</p><table><tr><td>in<table><tr><td>deep</table></table>after</body></html>");
  ASSERT_TRUE(page.table->IsDocumentTable());
  ASSERT_EQ(page.table->GetRows().Size(), 1u);
  CTCell* cell = page.RootCell();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->GetCellEntity()->GetKind(), KindBody);
  // Content in walk order, nested tables in place of their elements.
  std::string walk;
  tq_vector<CEntity*> stack;
  for (IHTMLObject* node = cell->NextNode(stack); node; node = cell->NextNode(stack)) {
    // A table is not an entity, so it has to be handled before the cast to CEntity below. The walk
    // does not enter it, which is why no tr, td or "in" shows up in the expected string.
    if (node->GetLayoutKind() == LayoutTable) {
      walk += "[table] ";
      CTable* outer = static_cast<CTable*>(node);
      int32_t colspan = 0, rowspan = 0;
      CTCell* inner = CTable::GetAnchorCell(static_cast<CTRow*>(outer->GetRows().At(0))->GetSlots().At(0),
                                            colspan, rowspan);
      ASSERT_NE(inner, nullptr);
      // "deep" is not counted here, as it belongs to the cell of the inner table.
      EXPECT_EQ(inner->GetNodeCount(), 2u);  // "in" and the inner table
      continue;
    }
    auto* entity = static_cast<CEntity*>(node);
    if (entity->GetKind() == KindText) {
      walk += "'" + Narrow(entity->GetText()) + "' ";
    } else {
      // An element comes up twice in the walk, when it opens and when it closes. After the opening
      // call it lies on top of the stack, after the closing call it has been taken off. So p gives
      // "<p", then the text, then ">p".
      const bool start = !stack.empty() && stack.back() == entity;
      walk += std::string(start ? "<" : ">") + entity->GetTagName().c_str() + " ";
    }
  }
  EXPECT_EQ(walk, "<p 'before' >p [table] 'after' ");
}

TEST(TableGrid, DeepNestingEndsCleanly) {
  // Far past the provider's cap of open elements: the tables it still hands out open nest, the
  // rest come flattened, and gathering them takes no stack per level.
  std::string html = "<html><body>";
  // No tag is missing here, so the depth found later is set by the provider's cap and not by how
  // the parser mends the markup.
  for (int i = 0; i < 500; ++i) html += "<table><tr><td>";
  html += "x";
  for (int i = 0; i < 500; ++i) html += "</td></tr></table>";
  html += "</body></html>";
  Page page(html);
  size_t depth = 0;
  // Goes down one table per round in a loop, not by recursion, and counts each table that has
  // rows.
  for (CTable* table = page.Nested(); table; ++depth) {
    int32_t colspan = 0, rowspan = 0;
    if (table->GetRows().Empty()) break;
    CTCell* cell = CTable::GetAnchorCell(static_cast<CTRow*>(table->GetRows().At(0))->GetSlots().At(0),
                                         colspan, rowspan);
    CTable* inner = nullptr;
    tq_vector<CEntity*> stack;
    // The cell may be null, and then the walk is not started; the step expression runs only after
    // a first node, so it never meets a null cell. The walk goes on to the end, so of several
    // tables in a cell the last one is followed.
    for (IHTMLObject* node = cell ? cell->NextNode(stack) : nullptr; node; node = cell->NextNode(stack))
      if (node->GetLayoutKind() == LayoutTable) inner = static_cast<CTable*>(node);
    // With no inner table this becomes null. The loop still adds one to depth for the table just
    // read and then ends.
    table = inner;
  }
  EXPECT_GT(depth, 64u) << depth;
  // The markup nests 500 tables. More than 64 of them must still be found inside one another, but
  // no more than the provider keeps open at once.
  EXPECT_LE(depth, CBaseHTMLProvider::kMaxOpenEntities);
}

// Needs the core layout's relative offsets.
TEST(TableGrid, OddMarkupLaysOutAndPaintsWithinTheGrid) {
  // These mix implied rows, spans far beyond the grid, tables without cells, captions, nesting and
  // collapsed borders. Nothing exact is expected of them, only that the grid stays even and that
  // painting comes to an end.
  const char* tables[] = {
      "<table><td>x",
      "<table><tr><td colspan=1000 rowspan=65534>a<td>b<tr><td colspan=3>c",
      "<table><tr><th rowspan=0>a<td rowspan=2 colspan=2>b<tr><td>c<td>d<td>e<td>f",
      "<table><caption>t</caption><colgroup><col></colgroup><tr><td>a</table>",
      "<table><tr><td>a<table><tr><td rowspan=5>b</table>c<td>d</table>",
      "<table><thead><tr><td>a<tbody><tr><td>b<tfoot><tr><td colspan=2>c</table>",
      "<table style='border-collapse:collapse;border:2pt solid'><tr><td rowspan=2 style='border:1pt solid'>a"
      "<td>b<td rowspan=3>c<tr><td colspan=2>d<tr><td>e</table>",
      "<table></table>",
      "<table><tr></tr><tr></tr></table>",
  };
  for (const char* markup : tables) {
    SCOPED_TRACE(markup);
    Page page(std::string("<html><body>") + markup + "</body></html>");
    CTable* table = page.Nested();
    ASSERT_NE(table, nullptr);
    // Short rows must be padded with empty slots up to the table's column count, so that a column
    // index valid for one row is valid for every row.
    for (size_t r = 0; r < table->GetRows().Size(); ++r)
      EXPECT_EQ(static_cast<CTRow*>(table->GetRows().At(r))->GetSlots().Size(), table->GetColumnCount()) << r;
    table->ComputeColumns(400);
    const tq_rect rect = table->FinishLayout(400, 0);
    EXPECT_GE(rect.width, 0);
    Content::CRCHolder holder;
    ISmartPtr<Content::IRichContentEx> content = holder.AddPage(612, 792, 0);
    double breakY = 0;
    // Starts as OutputPartial so that the loop below paints at least once.
    int32_t state = OutputPartial;
    // Four calls are the most. If Paint kept giving OutputPartial the loop would still end, and
    // the check below would fail instead of the test hanging.
    for (int pages = 0; pages < 4 && state == OutputPartial; ++pages)
      state = table->Paint(content->GetRootCollection(), tq_rect(0, 0, 500, 700), nullptr, breakY, nullptr);
    EXPECT_EQ(state, OutputDone);
  }
}

// Column widths of the first table of `html` laid out in a container.
struct Columns {
  // Keep page declared before table: members are initialised in the order of their declaration,
  // and table is a plain pointer taken from page.
  Page page;
  CTable* table;
  tq_rect rect{0, 0, 0, 0};
  // The style sheet sets cell padding, cell borders and spacing to zero, so the widths a case
  // expects are those of the columns alone. A style attribute on the table or a cell wins over it,
  // which is how tests bring spacing or padding back. The 10 pt font makes 0.8 em equal to 8 pt.
  Columns(const std::string& rows, const std::string& tableStyle, double container = 600)
      : page(
            "<html><head><style>td{padding:0;border:0;font-size:10pt} table{border-spacing:0}</style></head>"
            "<body><table style=\"" +
            tableStyle + "\">" + rows + "</table></body></html>"),
        table(page.Nested()) {
    // The column widths are worked out first, since the table width that ComputeSize puts into
    // rect follows from them.
    table->ComputeColumns(container);
    table->ComputeSize(rect);
  }
  std::string Widths() const {
    std::string out;
    for (size_t c = 0; c < table->GetColumnCount(); ++c) {
      char text[32];
      // The %g format drops trailing zeros and keeps six significant digits, so 100 prints as
      // "100", 145.5 as "145.5", and tiny rounding differences do not show.
      snprintf(text, sizeof text, "%s%g", c ? " " : "", table->GetColumnWidth(c));
      out += text;
    }
    return out;
  }
};

TEST(TableColumns, WidthsShareTheTableByWidthsFractionsAndText) {
  // The texts are one character shorter than their names say for a30 and a90. The weighing counts
  // 29 and 89 characters as 30 and 90, which splits 400 pt into exactly 100 and 300.
  const std::string a30(29, 'a');
  const std::string a90(89, 'a');
  const std::string a60(60, 'a');
  struct Case {
    const char* name;
    std::string rows;
    std::string style;
    const char* widths;
    double tableWidth;
  };
  // Columns with a width take it first and the others share the rest: in 300 pt, 50% takes 150 and
  // two automatic columns get 75 each. The capped word "ab" gets 2 × 8 = 16 pt and leaves 384. If
  // the given widths use up the table, it grows instead of shrinking them, as in 300 + 150 + 1 =
  // 451 for a table of 400 pt.
  const Case cases[] = {
      {"three automatic columns", "<tr><td><td><td>", "width:300pt", "100 100 100", 300},
      {"a percentage and two automatic", "<tr><td style='width:50%'><td><td>", "width:300pt", "150 75 75",
       300},
      {"fixed layout shares equally whatever the text", "<tr><td>" + a30 + "<td>" + a90,
       "width:400pt;table-layout:fixed", "200 200", 400},
      {"automatic layout weighs the text", "<tr><td>" + a30 + "<td>" + a90, "width:400pt", "100 300", 400},
      // With more than one row a column of one short word is capped at 0.8 em per character.
      {"a short word is capped", "<tr><td>ab<td>" + a60 + "<tr><td>ab<td>" + a60, "width:400pt", "16 384",
       400},
      {"fixed widths over the table are kept", "<tr><td style='width:200pt'><td style='width:250pt'>",
       "width:300pt", "200 250", 450},
      // A fixed layout takes the first row's widths; an automatic one the widest of every row.
      {"fixed layout: the first row's widths decide",
       "<tr><td style='width:100pt'><td style='width:150pt'><td><tr><td style='width:300pt'><td><td>",
       "width:400pt;table-layout:fixed", "100 150 150", 400},
      {"automatic layout: later rows widen columns",
       "<tr><td style='width:100pt'><td style='width:150pt'><td><tr><td style='width:300pt'><td><td>",
       "width:400pt", "300 150 1", 451},
      // Fixed columns past the table leave the automatic ones a floor of 1 pt, equal or weighted.
      {"fixed columns past the table leave 1 pt", "<tr><td style='width:250pt'><td style='width:200pt'><td>",
       "width:400pt;table-layout:fixed", "250 200 1", 451},
      {"weighted columns past the table keep 1 pt each", "<tr><td style='width:500pt'>x<td>aa<td>bbbb",
       "width:400pt", "500 1 1", 502},
      // A width on a cell spanning two columns sets no column's width.
      {"a spanning cell's width is not a column's", "<tr><td colspan=2 style='width:250pt'><tr><td><td>",
       "width:300pt", "150 150", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The default container of 600 pt is wider than any table here, so the widths follow from the
    // table's own style.
    Columns columns(c.rows, c.style);
    ASSERT_NE(columns.table, nullptr);
    EXPECT_EQ(columns.Widths(), c.widths);
    EXPECT_NEAR(columns.rect.width, c.tableWidth, 0.001);
  }
}

TEST(TableCells, ACellOfNoContentWidthStillGetsItsContext) {
  Columns columns("<tr><td>a", "width:300pt");
  // A cell without spans sits in its slot itself, so the slot can be cast directly without
  // GetAnchorCell.
  CTCell* cell = static_cast<CTCell*>(static_cast<CTRow*>(columns.table->GetRows().At(0))->GetSlots().At(0));
  // A negative width gives no context, while zero is a valid width and gives one.
  EXPECT_EQ(cell->GetCellContext(-1), nullptr);
  CXHTMLPlaceContext* context = cell->GetCellContext(0);
  ASSERT_NE(context, nullptr);
  // The context is made once and kept: a later call with another width returns the same object.
  EXPECT_EQ(cell->GetCellContext(100), context);
}

TEST(TableColumns, CellPaddingAndSpacingStayInsideTheGivenWidth) {
  // 300 pt less 4 × 6 pt spacing and 3 × 10 pt padding leaves 246 pt of content: 82 a column.
  Columns columns("<tr><td style='padding:0 5pt'><td style='padding:0 5pt'><td style='padding:0 5pt'>",
                  "width:300pt;border-spacing:6pt");
  EXPECT_EQ(columns.Widths(), "82 82 82");
  EXPECT_NEAR(columns.rect.width, 300, 0.001);
  CXHTMLVector& slots = static_cast<CTRow*>(columns.table->GetRows().At(0))->GetSlots();
  EXPECT_NEAR(columns.table->GetSpanWidth(slots.At(1), 1), 82, 0.001);
  // The cell's rect includes its padding, 82 + 2 × 5 = 92, which GetSpanWidth leaves out. Its x
  // lies past the outer spacing, the first cell and the spacing between them, at 104.
  const tq_rect cell = columns.table->GetCellRect(slots.At(1), 1, 0);
  EXPECT_NEAR(cell.x, 6 + 92 + 6, 0.001);
  EXPECT_NEAR(cell.width, 92, 0.001);
}

TEST(TableRows, PercentageHeightIsOfTheInnerWidth) {
  Columns columns("<tr><td style='height:10%'>a<tr><td style='height:12pt'>b", "width:300pt");
  columns.table->FinishLayout(600, 0);
  // 10% of the table's width of 300 pt gives 30, whatever the height of the text or the table.
  EXPECT_NEAR(columns.table->GetRows().At(0)->GetBox()->height, 30, 0.001);
  EXPECT_NEAR(columns.table->GetRows().At(1)->GetBox()->y, 30, 0.001);
  EXPECT_NEAR(columns.table->GetRows().At(1)->GetBox()->height, 12, 0.001);
  // With no spacing the second row starts where the first ends, and the table is the sum of both,
  // 30 + 12.
  EXPECT_NEAR(columns.table->GetBox()->height, 42, 0.001);
}

// Needs the place contexts of the core layout.
TEST(TableRows, TallRowspanContentGrowsTheSpansLastRow) {
  Columns columns("<tr><td id=A rowspan=2><td style='height:20pt'><tr><td style='height:20pt'>",
                  "width:300pt");
  CTable* table = columns.table;
  CXHTMLVector& slots = static_cast<CTRow*>(table->GetRows().At(0))->GetSlots();
  int32_t colspan = 0, rowspan = 0;
  CTCell* cell = CTable::GetAnchorCell(slots.At(0), colspan, rowspan);
  ASSERT_EQ(rowspan, 2);
  const double width = table->GetSpanWidth(slots.At(0), 0);
  CXHTMLPlaceContext* context = cell->GetCellContext(width);
  ASSERT_NE(context, nullptr);
  // No text walk runs in this test, so the cell gets its content by hand: a context without text,
  // entered with a height of 120 pt.
  ISmartPtr<CXHTMLPlaceContext> tall =
      MakeRef<CXHTMLPlaceContext>(width, cell->GetStyle(), cell->GetCellEntity());
  context->AddContext(tall.Get(), nullptr, tq_size{width, 120});
  // The walk flushes a cell's last line before the table is finished.
  ISmartPtr<OS::CSysLocale> locale = MakeRef<OS::CSysLocale>();
  context->FlushFragments(locale.Get(), true, true);
  table->FinishLayout(600, 0);
  // The spanning content needs 120 pt and the two rows give only 20 + 20. The first row keeps its
  // 20 and the last row of the span takes all that is missing, so it grows to 100.
  EXPECT_NEAR(table->GetRows().At(0)->GetBox()->height, 20, 0.001);
  EXPECT_NEAR(table->GetRows().At(1)->GetBox()->height, 100, 0.001);
}

// Needs the core layout's relative offsets and the box painter.
TEST(TablePaint, RowsSplitOverPagesRepeatNothingAndLoseNothing) {
  Columns columns(
      "<tr><td style='height:100pt'>a<tr><td style='height:100pt'>b<tr><td style='height:100pt'>c",
      "width:300pt");
  CTable* table = columns.table;
  table->FinishLayout(600, 0);
  Content::CRCHolder holder;
  const tq_rect page(0, 0, 500, 250);
  // The third row starts on the first page and ends on the second.
  ISmartPtr<Content::IRichContentEx> first = holder.AddPage(612, 792, 0);
  double breakY = 0;
  table->SetOrigin(tq_point{0, 0});
  EXPECT_EQ(table->Paint(first->GetRootCollection(), page, nullptr, breakY, nullptr), OutputPartial);
  // The page ends at 250, inside the third row, which covers 200 to 300. The break is put at the
  // top of that row, not at the page's edge.
  EXPECT_NEAR(breakY, 200, 0.001);
  // One element for each cell, the third row's included, although that row is not finished on this
  // page.
  EXPECT_EQ(first->GetRootCollection()->GetCount(), 3u);
  ISmartPtr<Content::IRichContentEx> second = holder.AddPage(612, 792, 0);
  breakY = 0;
  // Moves the table up by the break position, so that the third row starts at the top of the
  // second page.
  table->SetOrigin(tq_point{0, -200});
  EXPECT_EQ(table->Paint(second->GetRootCollection(), page, nullptr, breakY, nullptr), OutputDone);
  // The two rows finished on the first page add nothing here; only the cell of the third row is
  // painted again.
  EXPECT_EQ(second->GetRootCollection()->GetCount(), 1u);
  for (size_t r = 0; r < 3; ++r) EXPECT_EQ(table->GetRows().At(r)->GetState(), OutputDone) << r;
}

// Needs the core layout's relative offsets.
TEST(TablePaint, TableStartingNearThePageBottomMovesWhole) {
  Columns columns("<tr><td style='height:10pt'>a<tr><td style='height:10pt'>b", "width:300pt");
  CTable* table = columns.table;
  table->FinishLayout(600, 0);
  Content::CRCHolder holder;
  ISmartPtr<Content::IRichContentEx> content = holder.AddPage(612, 792, 0);
  const tq_rect page(0, 0, 500, 250);
  // Starts below the expected result, so the check after Paint shows that the value was really
  // moved up to the table's top.
  double breakY = 300;
  // From 225 to the page's end at 250 there are 25 pt. The table is only 20 pt tall and would fit,
  // yet it moves: what counts is the room left, not the height of the table.
  table->SetOrigin(tq_point{0, 225});
  EXPECT_EQ(table->Paint(content->GetRootCollection(), page, nullptr, breakY, nullptr), OutputNothing);
  EXPECT_NEAR(breakY, 225, 0.001);
  // OutputNothing must leave the collection empty, as the table is painted again from its start
  // afterwards, here into the same collection.
  EXPECT_EQ(content->GetRootCollection()->GetCount(), 0u);
  // 30 pt of room is enough to start.
  table->SetOrigin(tq_point{0, 220});
  breakY = 0;
  EXPECT_EQ(table->Paint(content->GetRootCollection(), page, nullptr, breakY, nullptr), OutputDone);
  EXPECT_EQ(content->GetRootCollection()->GetCount(), 2u);
}

TEST(TableCollapsedBorders, GridLinesTakeTheWidestBorderOnThemAndShareTheWidth) {
  Columns columns(
      "<tr style='border-bottom:2pt solid'><td style='border:1pt solid'>a<td style='border:1pt "
      "solid;border-right:5pt solid'>b"
      "<tr><td style='border-top:4pt solid'>c<td>d",
      "width:300pt;border:3pt solid;border-collapse:collapse");
  CTable* table = columns.table;
  // Left line: the table's 3 beats the cell's 1. Middle line: both cells of the first row have 1.
  // Right line: the 5 on the cell b beats the table's 3.
  EXPECT_EQ(table->GetVerticalBorders(), (tq_vector<double>{3, 1, 5}));
  // The middle line takes the 4 above c over the 2 below the first row and the 1 below its cells.
  // It is one width for the whole line, although d has no border.
  EXPECT_EQ(table->GetHorizontalBorders(), (tq_vector<double>{3, 4, 3}));
  // The lines share the table's width with the columns: 300 − 9 leaves 145.5 a column.
  EXPECT_EQ(columns.Widths(), "145.5 145.5");
  // The rect leaves out the two outer lines: it starts after the left one at 3 and spans both
  // columns with the 1 pt line between them, which is 300 − 3 − 5 = 292.
  EXPECT_NEAR(columns.rect.x, 3, 0.001);
  EXPECT_NEAR(columns.rect.width, 145.5 + 1 + 145.5, 0.001);
}

// Takes what painting hands the layouter and keeps nothing.
class CPageLayouter final : public ILayouter {
 public:
  void AddLink(const tq_rect&, const WString&) override {}
  void AddAnchor(const tq_point&, const WString&) override {}
  void MarkPageUsed() override { used = true; }
  bool IsPageUsed() override { return used; }
  ISmartPtr<Content::ISharedBitmap> GetBackgroundImage(const WString&) override { return nullptr; }
  bool used = false;
};

// Needs the place contexts and blocks of the core layout.
TEST(TablePaint, VerticalAlignPlacesContentInTheRow) {
  struct Case {
    const char* align;
    double y;
  };
  // The second cell makes the row 100 pt tall and the content of the first is 20 pt, so 80 pt are
  // free: none of it goes above the content for top, half for middle and all for bottom.
  const Case cases[] = {{"top", 0}, {"middle", 40}, {"bottom", 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    Columns columns(std::string("<tr><td style='vertical-align:") + c.align + "'>a<td style='height:100pt'>b",
                    "width:300pt");
    CTable* table = columns.table;
    CXHTMLVector& slots = static_cast<CTRow*>(table->GetRows().At(0))->GetSlots();
    // Painting releases the painted cells from their slots: the test keeps its own reference.
    ISmartPtr<CTCell> cell(static_cast<CTCell*>(slots.At(0)));
    const double width = table->GetSpanWidth(cell.Get(), 0);
    ISmartPtr<CXHTMLPlaceContext> line =
        MakeRef<CXHTMLPlaceContext>(width, cell->GetStyle(), cell->GetCellEntity());
    cell->GetCellContext(width)->AddContext(line.Get(), nullptr, tq_size{width, 20});
    // The walk flushes a cell's last line before the table is finished.
    ISmartPtr<OS::CSysLocale> locale = MakeRef<OS::CSysLocale>();
    // Asking again with the same width returns the context that the line was added to above, so
    // that line is the one flushed.
    cell->GetCellContext(width)->FlushFragments(locale.Get(), true, true);
    table->FinishLayout(600, 0);
    Content::CRCHolder holder;
    ISmartPtr<Content::IRichContentEx> content = holder.AddPage(612, 792, 0);
    CPageLayouter layouter;
    double breakY = 0;
    EXPECT_EQ(table->Paint(content->GetRootCollection(), tq_rect(0, 0, 500, 700), &layouter, breakY, nullptr),
              OutputDone);
    EXPECT_NEAR(cell->GetContext()->GetRootBlock()->GetOrigin().y, c.y, 0.001);
  }
}

// Builds one stretch of a grid line from start to end with the border that one cell or row puts on
// it. The side tells from which edge of its owner the border comes.
BorderSegment Segment(int32_t style, double width, uint32_t side, uint32_t rank, double start, double end) {
  BorderSegment segment;
  segment.edge.style = style;
  segment.edge.width = width;
  segment.edge.flags = side;
  segment.edge.SetRank(rank);
  segment.start = start;
  segment.end = end;
  return segment;
}

// Needs the box painter's border rule.
TEST(TableCollapsedBorders, SharedLinesKeepTheWinningBorder) {
  using R = BorderRecord;
  struct Case {
    const char* name;
    BorderSegment current;
    BorderSegment candidate;
    int32_t style;
    double width;
    uint32_t side;
  };
  // Hidden wins at any width, even 0 against 4, and none loses at any width, even 3 against 1.
  // Otherwise the wider border wins whatever its style, as solid 2 over double 1. Style decides
  // only between equal widths, and the position of the cells only when style and width are both
  // equal.
  const Case cases[] = {
      {"wider wins", Segment(BorderDouble, 1, R::SideLeft, R::RankCell, 0, 10),
       Segment(BorderSolid, 2, R::SideRight, R::RankCell, 0, 10), BorderSolid, 2, R::SideRight},
      {"equal widths: double over solid", Segment(BorderSolid, 1, R::SideLeft, R::RankCell, 0, 10),
       Segment(BorderDouble, 1, R::SideRight, R::RankCell, 0, 10), BorderDouble, 1, R::SideRight},
      {"equal widths: solid over dashed", Segment(BorderSolid, 1, R::SideTop, R::RankCell, 0, 10),
       Segment(BorderDashed, 1, R::SideBottom, R::RankCell, 0, 10), BorderSolid, 1, R::SideTop},
      {"hidden held stays", Segment(BorderHidden, 0, R::SideLeft, R::RankCell, 0, 10),
       Segment(BorderSolid, 4, R::SideRight, R::RankCell, 0, 10), BorderHidden, 0, R::SideLeft},
      {"hidden candidate wins", Segment(BorderSolid, 4, R::SideLeft, R::RankCell, 0, 10),
       Segment(BorderHidden, 0, R::SideRight, R::RankCell, 0, 10), BorderHidden, 0, R::SideRight},
      {"a style over none", Segment(BorderNone, 3, R::SideLeft, R::RankCell, 0, 10),
       Segment(BorderDotted, 1, R::SideRight, R::RankCell, 0, 10), BorderDotted, 1, R::SideRight},
      {"cell over row", Segment(BorderSolid, 1, R::SideTop, R::RankRow, 0, 10),
       Segment(BorderSolid, 1, R::SideTop, R::RankCell, 0, 10), BorderSolid, 1, R::SideTop},
      // Equal borders: the one of the cell further left (its right side) is drawn.
      {"equal: the left cell's right side", Segment(BorderSolid, 1, R::SideLeft, R::RankCell, 0, 10),
       Segment(BorderSolid, 1, R::SideRight, R::RankCell, 0, 10), BorderSolid, 1, R::SideRight},
      {"equal: the upper cell's bottom side", Segment(BorderSolid, 1, R::SideTop, R::RankCell, 0, 10),
       Segment(BorderSolid, 1, R::SideBottom, R::RankCell, 0, 10), BorderSolid, 1, R::SideBottom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tq_vector<BorderSegment> out;
    // Both lists hold a single segment over the same 0 to 10, so there is nothing to split and
    // exactly one piece must come out.
    MergeBorderSegments({c.current}, {c.candidate}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].edge.style, c.style);
    EXPECT_NEAR(out[0].edge.width, c.width, 0.001);
    EXPECT_EQ(out[0].edge.GetSide(), c.side);
  }
}

TEST(TableCollapsedBorders, OverlappingSegmentsSplitWhereEitherSideChanges) {
  using R = BorderRecord;
  // Upper row: one cell over 0..100; lower row: cells over 0..40 (thick) and 40..100 (thin).
  tq_vector<BorderSegment> lower = {Segment(BorderSolid, 3, R::SideTop, R::RankCell, 0, 40),
                                    Segment(BorderSolid, 1, R::SideTop, R::RankCell, 40.0004, 100)};
  tq_vector<BorderSegment> upper = {Segment(BorderSolid, 2, R::SideBottom, R::RankCell, 0, 100)};
  tq_vector<BorderSegment> out;
  MergeBorderSegments(lower, upper, out);
  // The lower cells end at 40 and start again at 40.0004. So small a gap must not become a piece
  // of its own with the upper border alone, so two pieces come out and not three.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(out[0].end, 40, 0.001);
  EXPECT_NEAR(out[0].edge.width, 3, 0.001);
  EXPECT_NEAR(out[1].start, 40, 0.001);
  // From 40 on the upper border of 2 is wider than the thin lower one of 1, so this piece carries
  // the upper cell's bottom side, while up to 40 the lower 3 won.
  EXPECT_NEAR(out[1].edge.width, 2, 0.001);
  EXPECT_EQ(out[1].edge.GetSide(), R::SideBottom);
  // Where only one side has cells its border stands alone; pieces with equal borders join.
  tq_vector<BorderSegment> shortRow = {Segment(BorderSolid, 2, R::SideTop, R::RankCell, 0, 30)};
  // The merge replaces what out held: the two pieces from before are gone, or the size below would
  // be 4. Up to 30 the borders are equal and the upper cell's is kept; from 30 to 100 the upper
  // one is alone.
  MergeBorderSegments(shortRow, upper, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(out[1].start, 30, 0.001);
  EXPECT_NEAR(out[1].end, 100, 0.001);
  // This call changes out itself. The pieces 0 to 30 and 30 to 100 carry the same 2 pt border, so
  // they are joined into one from 0 to 100.
  DrawBorderSegments(out, false, nullptr);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].start, 0, 0.001);
  EXPECT_NEAR(out[0].end, 100, 0.001);
}

}  // namespace
}  // namespace TQ::XHTML
