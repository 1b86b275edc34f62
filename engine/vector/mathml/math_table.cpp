// MathML tables: rows and cells on a uniform grid, cells aligned inside the area they span, the
// whole table centred on the baseline.

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/vector/mathml/math_layout.h"
#include "engine/vector/mathml/math_layout_support.h"

namespace TQ {
namespace Math {

using Content::IRichCollectionEx;
using Content::IRichObject;

// Lays a table out in passes: LayoutTable sends each child element through LayoutTableRow, which
// sends the cells through LayoutCell, and only after the last row sizes the grid, assigns grid
// places and moves the finished objects. A cell's record carries its object, spans and alignments
// from the first pass to the later ones, because no column width is known until all cells have
// been measured. Alignment is settled on the way down: the table's lists give the default, a row
// may replace it, and a cell has the last word.
struct MathLayout::CellRecord {
  IRichObject* object = nullptr;
  uint32_t row = 0;
  uint32_t column = 0;
  uint32_t rowSpan = 1;
  uint32_t columnSpan = 1;
  int32_t rowAlign = AlignBaseline;
  int32_t columnAlign = AlignCenter;
};

// The label is held apart from the cells, so it takes no grid column and does not shift the column
// alignments of the cells that follow it.
struct MathLayout::RowRecord {
  IRichObject* group = nullptr;
  CellRecord label;
  tq_vector<CellRecord> cells;
};

namespace {

// The alignment keywords of a white-space separated list.
template <typename Parse>
tq_vector<int32_t> ReadAlignList(const char16_t* text, int32_t fallback, Parse parse) {
  tq_vector<int32_t> values;
  if (!text) return values;
  for (const char16_t* cursor = SkipXmlSpace(text); *cursor; cursor = SkipXmlSpace(cursor)) {
    const char16_t* before = cursor;
    // An unknown keyword still adds an entry, so the later ones keep their places: "left foo
    // right" with a centre fallback gives left, centre, right.
    values.push_back(parse(cursor, fallback));
    // A reader that consumed nothing would leave the cursor where it was and the loop endless, so
    // one character is stepped over by hand.
    if (cursor == before) ++cursor;
  }
  return values;
}

// A list shorter than the table repeats its last entry: with two entries, index 5 reads entry 1.
int32_t EntryAt(const tq_vector<int32_t>& list, size_t index, int32_t fallback) {
  if (list.empty()) return fallback;
  return list[std::min(index, list.size() - 1)];
}

// A missing or zero span counts as 1, because LayoutTable divides by the result.
uint32_t ReadSpan(const char16_t* text, uint32_t limit) {
  if (!text) return 1;
  const char16_t* cursor = text;
  const uint32_t value = ParseUnsignedInt(cursor);
  return value == 0 ? 1 : std::min(value, limit);
}

}  // namespace

void MathLayout::LayoutTable(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                             const MathStyle& parent) {
  MathStyle style;
  MathStyle::CopyWithColors(style, parent, element);
  // The table does not inherit display style from the formula around it; it is off unless the
  // attribute is exactly "true".
  style.displayStyle = false;
  if (const char16_t* display = element->GetAttribute(u"displaystyle"))
    style.displayStyle = std::u16string_view(display) == u"true";
  const tq_vector<int32_t> rowAligns =
      ReadAlignList(element->GetAttribute(u"rowalign"), AlignBaseline,
                    [](const char16_t*& c, int32_t f) { return ParseVerticalAlign(c, f); });
  const tq_vector<int32_t> columnAligns =
      ReadAlignList(element->GetAttribute(u"columnalign"), AlignCenter,
                    [](const char16_t*& c, int32_t f) { return ParseHorizontalAlign(c, f); });
  IRichObject* group = AppendGroup(collection);
  IRichCollectionEx* children = ChildrenOf(group);
  tq_vector<RowRecord> rows;
  for (const XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    RowRecord record;
    LayoutTableRow(children, child, style, EntryAt(rowAligns, rows.size(), AlignBaseline), columnAligns,
                   record);
    rows.push_back(std::move(record));
  }
  // The grid: one column width and one row height for all, from the cells' share of their spans.
  double columnWidth = 0;
  double rowHeight = 0;
  uint64_t columns = 0;
  for (const RowRecord& row : rows) {
    // Summed in 64 bits, since the spans of many cells could add up past 32 bits.
    uint64_t sum = 0;
    for (const CellRecord& cell : row.cells) {
      sum += cell.columnSpan;
      if (!cell.object) continue;
      const tq_rect bounds = ExtentOf(cell.object);
      // A spanning cell asks an equal share of each column it covers: 60 points over 3 columns
      // asks for a width of 20.
      columnWidth = std::max(columnWidth, bounds.width / cell.columnSpan);
      rowHeight = std::max(rowHeight, bounds.height / cell.rowSpan);
    }
    columns = std::max(columns, sum);
  }
  // Columns past the widest a table may have share its last one.
  columns = std::min<uint64_t>(columns, kMaxColumnSpan);
  // Holds, for each grid column, how many grid rows are taken so far; the largest count becomes
  // the height of the table in rows.
  tq_vector<uint64_t> occupied(static_cast<size_t>(columns), 0);
  uint64_t rowCount = 0;
  for (RowRecord& row : rows) {
    uint64_t column = 0;
    for (CellRecord& cell : row.cells) {
      // The column follows from the spans of the earlier cells in the same row, the grid row from
      // how far that first column is filled. After a cell spanning 2 rows in column 0 the count
      // there is 2, so the next cell starting in that column gets row 2. Cells past the column
      // limit all start in the last column, each below the one before.
      const uint64_t first = std::min<uint64_t>(column, columns ? columns - 1 : 0);
      cell.column = static_cast<uint32_t>(first);
      cell.row = columns ? static_cast<uint32_t>(std::min<uint64_t>(occupied[first], UINT32_MAX)) : 0;
      const uint64_t end = std::min<uint64_t>(first + cell.columnSpan, columns);
      for (uint64_t c = first; c < end; ++c) {
        occupied[c] += cell.rowSpan;
        rowCount = std::max(rowCount, occupied[c]);
      }
      column += cell.columnSpan;
    }
  }
  for (const RowRecord& row : rows) {
    for (const CellRecord& cell : row.cells) {
      if (!cell.object) continue;
      const tq_rect bounds = ExtentOf(cell.object);
      // Apart from rounding, neither slack is negative, since the column width and row height are
      // at least each cell's share.
      const double horizontalSlack = cell.columnSpan * columnWidth - bounds.width;
      const double verticalSlack = cell.rowSpan * rowHeight - bounds.height;
      double dx = 0;
      if (cell.columnAlign == AlignRight)
        dx = horizontalSlack;
      else if (cell.columnAlign != AlignLeft)
        dx = horizontalSlack / 2;
      double dy = 0;
      // Bottom and middle move the cell down; the other alignments, the default baseline included,
      // leave it at the top of its area.
      if (cell.rowAlign == AlignBottom)
        dy = verticalSlack;
      else if (cell.rowAlign == AlignMiddle)
        dy = verticalSlack / 2;
      // Subtracting the bounds' origin puts the cell's own corner on the corner of its area,
      // wherever LayoutRow left it. The rows are centred on y = 0: three rows of height 20 start
      // at -30, -10 and 10.
      MoveObject(cell.object, cell.column * columnWidth - bounds.x + dx,
                 -static_cast<double>(rowCount) * rowHeight / 2 + cell.row * rowHeight - bounds.y + dy);
    }
  }
  box.object = group;
  // Measured after the moves; before them the cells still lie where they were laid out.
  box.rect = ExtentOf(group);
  AddBackground(group, box.rect, style);
}

void MathLayout::LayoutTableRow(IRichCollectionEx* collection, const XML::Node* row, const MathStyle& table,
                                int32_t rowAlign, const tq_vector<int32_t>& tableColumnAligns,
                                RowRecord& record) {
  MathStyle style;
  MathStyle::CopyWithColors(style, table, row);
  const char16_t* local = row->GetLocalName();
  const bool labelled = local && std::u16string_view(local) == u"mlabeledtr";
  if (const char16_t* align = row->GetAttribute(u"rowalign")) rowAlign = ParseVerticalAlign(align, rowAlign);
  tq_vector<int32_t> columnAligns = tableColumnAligns;
  // A row's list replaces the table's list as a whole. A keyword it cannot read becomes centre,
  // not the table's entry for that column.
  if (const char16_t* aligns = row->GetAttribute(u"columnalign"))
    columnAligns = ReadAlignList(aligns, AlignCenter,
                                 [](const char16_t*& c, int32_t f) { return ParseHorizontalAlign(c, f); });
  record.group = AppendGroup(collection);
  IRichCollectionEx* children = ChildrenOf(record.group);
  bool first = true;
  for (const XML::Node* child = row->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    if (labelled && first) {
      LayoutCell(record.label, children, child, style, rowAlign, AlignCenter);
    } else {
      CellRecord cell;
      LayoutCell(cell, children, child, style, rowAlign,
                 EntryAt(columnAligns, record.cells.size(), AlignCenter));
      record.cells.push_back(cell);
    }
    first = false;
  }
}

void MathLayout::LayoutCell(CellRecord& cell, IRichCollectionEx* collection, const XML::Node* element,
                            const MathStyle& row, int32_t rowAlign, int32_t columnAlign) {
  MathStyle style;
  MathStyle::CopyWithColors(style, row, element);
  cell.rowSpan = ReadSpan(element->GetAttribute(u"rowspan"), kMaxRowSpan);
  cell.columnSpan = ReadSpan(element->GetAttribute(u"columnspan"), kMaxColumnSpan);
  cell.rowAlign = rowAlign;
  cell.columnAlign = columnAlign;
  if (const char16_t* align = element->GetAttribute(u"rowalign"))
    cell.rowAlign = ParseVerticalAlign(align, rowAlign);
  if (const char16_t* align = element->GetAttribute(u"columnalign"))
    cell.columnAlign = ParseHorizontalAlign(align, columnAlign);
  CDepthScope depth(m_depth);
  MathBox box;
  LayoutRow(box, collection, element, style, nullptr);
  // The object may be null; LayoutTable then measures and moves nothing for the cell, but its
  // spans still take up grid space.
  cell.object = box.object;
}

}  // namespace Math
}  // namespace TQ
