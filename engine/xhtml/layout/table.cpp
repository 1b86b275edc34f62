/*
 * Turns the stream of nodes inside a table into a grid of rows and slots and gathers the width,
 * height and text figures for its columns and rows. Nodes arrive one by one, each element once
 * when it opens and once when it closes; rows and cells change the grid, and the rest is stored in
 * the open cell. A spanning cell is one shared cell behind a reference in each slot it covers,
 * carried down from row to row. Limits on columns and slots bound the grid while it grows.
 * CloseGrid must run at the end, as it evens out the rows and shortens spans that were cut off.
 */
#include "engine/xhtml/layout/table.h"

#include <algorithm>

#include "engine/foundation/log.h"
#include "engine/xhtml/entity.h"
#include "engine/xhtml/layout/place_context.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {

namespace {

// The leading integer of a span attribute, saturated at `limit`; 0 when there is none.
int32_t ReadSpan(const WString& text, int32_t limit) {
  // Text without leading digits, such as "-2" or "abc", gives 0, which AddCell raises to 1; "3.7"
  // gives 3.
  size_t i = 0;
  while (i < text.size() &&
         (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r' || text[i] == u'\f'))
    ++i;
  if (i < text.size() && text[i] == u'+') ++i;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Checking after each digit keeps a long number from overflowing: with a limit of 1000,
    // "2000000" stops at 2000 and returns 1000.
    if (value >= limit) return limit;
  }
  return static_cast<int32_t>(value);
}

bool IsHighDpi(IStyle* style) { return (style->GetOptions() & StyleHighDpiPixels) != 0; }

// A span reference whose span goes on into the next row.
CTCellRef* ReachingRef(IHTMLObject* slot) {
  if (!slot || slot->GetLayoutKind() != LayoutTableCellRef) return nullptr;
  auto* ref = static_cast<CTCellRef*>(slot);
  // Rows in a span count from 1, so with a rowspan of 3 the references in rows 1 and 2 go on and
  // the one in row 3 ends it.
  return ref->row < ref->rowspan ? ref : nullptr;
}

// The cell of any slot, with its spans and the column its span starts in.
CTCell* SlotCell(IHTMLObject* slot, size_t index, int32_t& colspan, size_t& firstColumn) {
  colspan = 1;
  firstColumn = index;
  if (!slot) return nullptr;
  if (slot->GetLayoutKind() == LayoutTableCell) return static_cast<CTCell*>(slot);
  if (slot->GetLayoutKind() != LayoutTableCellRef) return nullptr;
  auto* ref = static_cast<CTCellRef*>(slot);
  colspan = ref->colspan;
  // Columns in a span also count from 1: the third column of a span at index 5 means it starts at
  // 5 + 1 - 3 = 3. The test keeps the unsigned subtraction from wrapping.
  firstColumn = index + 1 >= static_cast<size_t>(ref->column) ? index + 1 - ref->column : 0;
  return ref->GetCell();
}

void LogGridCut(size_t columns, size_t rows) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2))
    // The log writes a space after each number.
    LogLine(log) << "TQ: table cut to " << static_cast<uint32_t>(columns) << "columns and "
                 << static_cast<uint32_t>(rows) << "rows, the most a table grid may take\n";
}

}  // namespace

// --- cells, references and rows ---

CTCell::CTCell(CEntity* entity) : m_entity(entity) {}

CTCell::~CTCell() = default;

IStyle* CTCell::GetStyle() const { return m_entity ? m_entity->GetStyle() : nullptr; }

CXHTMLPlaceContext* CTCell::GetCellContext(double width) {
  // The first call with a width of 0 or more makes the context; later calls return the same one
  // whatever width they pass. A negative width only asks for it and gives null when there is none
  // yet.
  if (!m_context && width >= 0) m_context = MakeRef<CXHTMLPlaceContext>(width, GetStyle(), m_entity.Get());
  return m_context.Get();
}

void CTCell::AppendNode(IHTMLObject* node) { m_nodes.emplace_back(node); }

// Hands out each stored node once, in order, then null. The caller's stack ends up holding the
// containers open at this point.
IHTMLObject* CTCell::NextNode(tq_vector<CEntity*>& stack) {
  if (m_next >= m_nodes.size()) return nullptr;
  IHTMLObject* node = m_nodes[m_next++].Get();
  if (node->GetLayoutKind() != LayoutEntity) return node;
  auto* entity = static_cast<CEntity*>(node);
  if (!entity->IsContainer()) return entity;
  // A container is stored twice, at its start and at its end, as the same pointer. Finding it on
  // top of the stack therefore means this is its end: a container around one text goes push, text,
  // pop.
  if (!stack.empty() && stack.back() == entity) {
    stack.pop_back();
  } else {
    stack.push_back(entity);
  }
  return entity;
}

CTCellRef::CTCellRef(CTCell* cell, int32_t colspan_, int32_t rowspan_, int32_t column_, int32_t row_)
    : colspan(colspan_), rowspan(rowspan_), column(column_), row(row_), m_cell(cell) {}

// Every reference answers with the style of the shared cell, so CloseRow can read plain and
// spanning slots alike.
IStyle* CTCellRef::GetStyle() const { return m_cell ? m_cell->GetStyle() : nullptr; }

CTRow::CTRow(CEntity* entity, int32_t mode) : groupMode(mode), m_entity(entity) {}

IStyle* CTRow::GetStyle() const { return m_entity ? m_entity->GetStyle() : nullptr; }

CCollapseCellInfo::CCollapseCellInfo(IStyle* rowStyle_, IStyle* cellStyle_, const tq_rect& cellRect,
                                     int32_t columnSpan, int32_t rowSpan, int32_t firstColumn,
                                     int32_t firstRow)
    : rowStyle(rowStyle_),
      cellStyle(cellStyle_),
      rect(cellRect),
      colspan(columnSpan),
      rowspan(rowSpan),
      column(firstColumn),
      row(firstRow) {}

CCollapseCellInfo::~CCollapseCellInfo() = default;

// --- the table ---

CTable::CTable(CEntity* entity, const TableGridLimits& limits) : m_entity(entity), m_limits(limits) {
  IStyle* style = entity ? entity->GetStyle() : nullptr;
  m_style = ISmartPtr<IStyle>(style);
  const int32_t kind = entity ? entity->GetKind() : KindUnknown;
  m_document = kind == KindBody || kind == KindBodyEx;
  if (style) {
    const bool highDpi = IsHighDpi(style);
    m_collapse = style->IsBorderCollapse();
    if (!m_document) {
      m_autoLayout = style->IsTableLayoutAuto();
      // With collapsed borders the style's spacing is not read.
      if (!m_collapse) {
        m_hSpacing = std::max(0.0, style->GetBorderSpacing(false));
        m_vSpacing = std::max(0.0, style->GetBorderSpacing(true));
      }
    }
    m_width = style->GetWidth(nullptr, false, highDpi);
    m_widthFraction = style->GetWidth(nullptr, true, highDpi);
    m_height = style->GetHeight(nullptr, false, highDpi);
    m_heightFraction = style->GetHeight(nullptr, true, highDpi);
  }
  // A table with neither a length nor a fraction for its width takes the full width.
  if (std::abs(m_width) < 0.001 && std::abs(m_widthFraction) < 0.001) m_widthFraction = 1.0;
  // The document root acts as a table of one row and one cell, both opened here, so whatever is
  // added later lands in that cell as content.
  if (m_document) {
    AddRow(entity);
    m_cursor = FillSpannedColumns(m_cursor);
    AddCell(entity);
    m_rowOpen = 1;
    m_cellOpen = 1;
  }
}

CTable::~CTable() = default;

IStyle* CTable::GetStyle() const { return m_entity ? m_entity->GetStyle() : nullptr; }

// Returns 1 only when the table's own element closes, which tells the caller that the table is
// over; 0 otherwise.
int32_t CTable::AddNode(IHTMLObject* node) {
  if (!node) return 0;
  if (node == m_entity.Get()) {
    if (!m_entity->IsClosed()) return 0;
    // The document root stays open for what follows its body (a book's later bodies); its
    // builder closes the grid at the end of the walk.
    if (!m_document) CloseGrid();
    return 1;
  }
  // Past the grid's limits the walk goes by until the table ends, or the left-out cell does.
  if (m_rowsCut) return 0;
  if (m_skippedCell) {
    // A left-out cell drops its whole content, nested tables included, until its own element
    // closes. Only then can the next cell be seen.
    if (node == m_skippedCell.Get() && m_skippedCell->IsClosed()) {
      m_skippedCell = nullptr;
      m_cellOpen = 0;
    }
    return 0;
  }
  if (node->GetLayoutKind() != LayoutEntity) {
    AddToCell(node);
    return 0;
  }
  auto* entity = static_cast<CEntity*>(node);
  // The same entity comes in at its start and at its end; whether it is closed tells the two
  // apart.
  const bool start = !entity->IsClosed();
  // Structure only counts outside cells: inside one (and so everywhere in the document root)
  // such elements are content, and a cell ends only with its own element.
  switch (entity->GetKind()) {
    case KindTableHead:
    case KindTableFoot:
      if (m_cellOpen) break;
      // The mode is handed to each row added from now on and goes back to 0 when the group ends.
      m_groupMode = start ? (entity->GetKind() == KindTableHead ? 1 : 2) : 0;
      return 0;
    case KindTableRow:
      if (m_cellOpen) break;
      // A row still open when the next one starts is closed here, so its spans and widths are
      // taken in before a new last row exists.
      if (m_rowOpen) CloseRow();
      m_rowOpen = start;
      // The test must run before AddRow, while the new row isn't counted yet. Once it fails,
      // everything up to the end of the table is dropped.
      if (start && RowOverflows()) {
        m_rowOpen = 0;
        m_rowsCut = 1;
        m_gridCut = 1;
        return 0;
      }
      if (start) AddRow(entity);
      return 0;
    case KindTableCell:
    case KindTableHeaderCell:
      if (m_cellOpen) {
        CTCell* cell = nullptr;
        if (!m_rows.Empty()) {
          auto& slots = static_cast<CTRow*>(m_rows.Back())->GetSlots();
          int32_t span = 1;
          size_t first = 0;
          if (!slots.Empty()) cell = SlotCell(slots.Back(), slots.Size() - 1, span, first);
        }
        // Only the end of the element that opened the cell closes it. Other cell tags met here
        // fall through and are stored as content.
        if (start || !cell || cell->GetCellEntity() != entity) break;
        m_cellOpen = 0;
        return 0;
      }
      if (!m_rowOpen || !start) return 0;
      if (!AddCell(entity)) m_skippedCell = ISmartPtr<CEntity>(entity);
      // Set for a left-out cell too; the branch for skipped cells above clears it again.
      m_cellOpen = 1;
      return 0;
    default:
      break;
  }
  // Outside a cell this drops the node, as with text between two rows.
  AddToCell(node);
  return 0;
}

void CTable::AddPositioned(CXHTMLPlaceContext* context, int32_t listFlag) {
  if (!context) return;
  (listFlag ? m_absolute : m_fixed).emplace_back(context);
}

// Gives the cell only for the first slot of its span, so a walk over all slots meets each cell
// once. SlotCell, in contrast, resolves any slot of the span. When null is returned the two spans
// are left untouched.
CTCell* CTable::GetAnchorCell(IHTMLObject* slot, int32_t& colspan, int32_t& rowspan) {
  if (!slot) return nullptr;
  if (slot->GetLayoutKind() == LayoutTableCell) {
    colspan = 1;
    rowspan = 1;
    return static_cast<CTCell*>(slot);
  }
  if (slot->GetLayoutKind() != LayoutTableCellRef) return nullptr;
  auto* ref = static_cast<CTCellRef*>(slot);
  if (ref->column != 1 || ref->row != 1) return nullptr;
  colspan = ref->colspan;
  rowspan = ref->rowspan;
  return ref->GetCell();
}

void CTable::AddRow(CEntity* entity) {
  // The cursor is the column where the next cell of the last row may start.
  m_cursor = 0;
  m_rows.Append(MakeRef<CTRow>(entity, m_groupMode).Get());
}

void CTable::GrowColumns(size_t count) {
  // Columns are only added, never removed. Growing may move the records, so a reference to one
  // must be taken afterwards.
  if (m_columns.size() < count) m_columns.resize(count);
}

size_t CTable::ColumnRoom() const {
  if (m_document) return SIZE_MAX;
  const size_t rows = std::max<size_t>(1, m_rows.Size());
  // The current row is already counted. With limits of 1000 columns and 10000 slots, 5 rows leave
  // room for 1000 columns but 50 rows for only 200.
  return std::min<size_t>(m_limits.columns, m_limits.slots / rows);
}

bool CTable::RowOverflows() const {
  if (m_document) return false;
  // A row takes a slot even before it has cells, so that empty rows are bounded too.
  const uint64_t width = std::max<uint64_t>(1, m_columns.size());
  // Computed in 64 bits so the product can't wrap. With 10 columns and 1000 slots, the 100th row
  // still fits and the 101st doesn't.
  return (uint64_t(m_rows.Size()) + 1) * width > m_limits.slots;
}

// Copies the references of the row above that reach into the last row, from `cursor` up to the
// first column the last row has free. Those further right follow when the row is closed, so a
// row's slot index is always its column.
int32_t CTable::FillSpannedColumns(int32_t cursor) {
  if (m_rows.Size() < 2) return cursor;
  auto& above = static_cast<CTRow*>(m_rows.At(m_rows.Size() - 2))->GetSlots();
  auto& slots = static_cast<CTRow*>(m_rows.Back())->GetSlots();
  // Copying goes on only while the cursor is at the end of the row. If the row above has a two-row
  // cell in column 0 and a plain one in column 1, the cursor moves to 1 and the next cell starts
  // there.
  while (static_cast<size_t>(cursor) < above.Size() && slots.Size() == static_cast<size_t>(cursor)) {
    CTCellRef* ref = ReachingRef(above.At(cursor));
    if (!ref) break;
    slots.Append(
        MakeRef<CTCellRef>(ref->GetCell(), ref->colspan, ref->rowspan, ref->column, ref->row + 1).Get());
    ++cursor;
  }
  return cursor;
}

bool CTable::AddCell(CEntity* entity) {
  if (m_rows.Empty()) return false;
  // Columns held by cells from above must be filled first, or the new cell would land on one of
  // them.
  m_cursor = FillSpannedColumns(m_cursor);
  auto* row = static_cast<CTRow*>(m_rows.Back());
  auto& slots = row->GetSlots();
  // One header cell gives the whole row the same mode as a row in a table head.
  if (entity->GetKind() == KindTableHeaderCell) row->groupMode = 1;
  int32_t colspan = 1;
  int32_t rowspan = 1;
  if (!m_document) {
    // A missing, zero or unreadable span counts as 1.
    colspan = std::max(1, ReadSpan(entity->GetAttributeText(u"colspan"), kMaxColspan));
    rowspan = std::max(1, ReadSpan(entity->GetAttributeText(u"rowspan"), kMaxRowspan));
    // A cell that would start past the columns the grid may take is left out; one that starts
    // inside and spans past them ends at the last of them.
    const size_t room = ColumnRoom();
    if (static_cast<size_t>(m_cursor) >= room) {
      m_gridCut = 1;
      return false;
    }
    if (static_cast<size_t>(m_cursor) + static_cast<size_t>(colspan) > room) {
      // With room for 100 columns, a cell at column 98 that spans 5 is cut to 2.
      colspan = static_cast<int32_t>(room - static_cast<size_t>(m_cursor));
      m_gridCut = 1;
    }
  }
  while (slots.Size() < static_cast<size_t>(m_cursor)) slots.Append(nullptr);
  ISmartPtr<CTCell> cell = MakeRef<CTCell>(entity);
  // A cell without spans sits in its slot directly; otherwise each column gets a reference to the
  // one cell. Only the first row of the span is filled here, the rows below when they are built.
  if (colspan == 1 && rowspan == 1) {
    slots.Append(cell.Get());
  } else {
    for (int32_t position = 1; position <= colspan; ++position)
      slots.Append(MakeRef<CTCellRef>(cell.Get(), colspan, rowspan, position, 1).Get());
  }
  m_cursor += colspan;
  // Every row widens the columns, not only the first: a later row with more cells than the
  // first still has column records behind each of its slots.
  GrowColumns(static_cast<size_t>(m_cursor));
  return true;
}

void CTable::CloseRow() {
  if (m_rows.Empty()) return;
  m_cursor = FillSpannedColumns(m_cursor);
  auto* row = static_cast<CTRow*>(m_rows.Back());
  auto& slots = row->GetSlots();
  if (m_rows.Size() >= 2) {
    auto& above = static_cast<CTRow*>(m_rows.At(m_rows.Size() - 2))->GetSlots();
    // The earlier fill stops at the first free column. This picks up spans further right and pads
    // the gaps with null, so that they keep their column.
    for (size_t column = slots.Size(); column < above.Size(); ++column) {
      CTCellRef* ref = ReachingRef(above.At(column));
      if (!ref) continue;
      while (slots.Size() < column) slots.Append(nullptr);
      slots.Append(
          MakeRef<CTCellRef>(ref->GetCell(), ref->colspan, ref->rowspan, ref->column, ref->row + 1).Get());
    }
  }
  // Only an empty first row is dropped. Later ones stay, since spans from above count on them.
  if (m_rows.Size() == 1 && slots.Empty()) {
    m_rows.PopBack();
    return;
  }
  GrowColumns(slots.Size());
  while (slots.Size() < m_columns.size()) slots.Append(nullptr);
  // A fixed layout takes its column widths from the first row alone: a wider cell further down
  // would otherwise squeeze the automatic columns out of the table's width.
  const bool columnWidths = m_autoLayout || m_rows.Size() == 1;
  for (size_t column = 0; column < slots.Size(); ++column) {
    IHTMLObject* slot = slots.At(column);
    if (!slot) continue;
    int32_t colspan = 1;
    int32_t rowspan = 1;
    if (slot->GetLayoutKind() == LayoutTableCellRef) {
      colspan = static_cast<CTCellRef*>(slot)->colspan;
      rowspan = static_cast<CTCellRef*>(slot)->rowspan;
    }
    IStyle* style = slot->GetStyle();
    if (!style) continue;
    const bool highDpi = IsHighDpi(style);
    // A cell over several columns says nothing about one of them, so it sets no width. Otherwise
    // the largest wins: 80 and 120 in one column give 120. Because these are maxima, meeting a
    // cell again in each row it spans changes nothing.
    if (colspan == 1 && columnWidths) {
      Column& record = m_columns[column];
      const double width = style->GetWidth(nullptr, false, highDpi);
      if (width > 0) {
        record.specifiedWidth = std::max(record.specifiedWidth, width);
      } else {
        // A fraction is read only when the cell has no positive length. One column may still get
        // both kinds from different cells.
        const double fraction = style->GetWidth(nullptr, true, highDpi);
        if (fraction > 0) record.widthFraction = std::max(record.widthFraction, fraction);
      }
    }
    // Likewise, a cell over several rows leaves the row height alone.
    if (rowspan == 1) {
      const double height = style->GetHeight(nullptr, false, highDpi);
      if (height > 0) {
        row->specifiedHeight = std::max(row->specifiedHeight, height);
      } else {
        const double fraction = style->GetHeight(nullptr, true, highDpi);
        if (fraction > 0) row->heightFraction = std::max(row->heightFraction, fraction);
      }
    }
  }
}

void CTable::AddToCell(IHTMLObject* node) {
  if (!m_cellOpen || m_rows.Empty()) return;
  auto& slots = static_cast<CTRow*>(m_rows.Back())->GetSlots();
  if (slots.Empty()) return;
  int32_t colspan = 1;
  size_t first = 0;
  // The open cell is found through the last slot, which holds as long as the row isn't closed and
  // padded.
  CTCell* cell = SlotCell(slots.Back(), slots.Size() - 1, colspan, first);
  if (!cell) return;
  if (m_autoLayout && !m_document) {
    uint32_t length = 0;
    double estimate = 0;
    bool measured = false;
    // A nested table counts with the text length it has gathered itself, so its content weighs on
    // the outer column too.
    if (node->GetLayoutKind() == LayoutTable) {
      length = static_cast<CTable*>(node)->GetTextLength();
      measured = true;
    } else if (node->GetLayoutKind() == LayoutEntity && static_cast<CEntity*>(node)->GetKind() == KindText) {
      const WString& text = static_cast<CEntity*>(node)->GetText();
      length = static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX / 2));
      measured = true;
      // Only short texts from the second row on give a width estimate, taken from the longest run
      // without a space: "Unit price" at font size 16 gives 16 * 0.8 * 5 = 64.
      if (length >= 1 && length <= 15 && m_rows.Size() > 1) {
        size_t longest = 0;
        size_t run = 0;
        for (char16_t c : text) {
          run = c == u' ' ? 0 : run + 1;
          longest = std::max(longest, run);
        }
        IStyle* style = node->GetStyle();
        if (style) estimate = style->GetFontSize() * 0.8 * static_cast<double>(longest);
      }
    }
    if (measured) {
      m_textLength =
          static_cast<uint32_t>(std::min<uint64_t>(uint64_t(m_textLength) + length, UINT32_MAX / 2));
      // The length is shared evenly among the spanned columns, with at least 1 for each: 30
      // characters over 3 columns add 10 to each, 2 characters add 1 to each.
      const int32_t weight =
          std::max<int32_t>(1, static_cast<int32_t>(length / static_cast<uint32_t>(colspan)));
      GrowColumns(first + colspan);
      for (size_t column = first; column < first + static_cast<size_t>(colspan); ++column) {
        Column& record = m_columns[column];
        // The sum is made in 64 bits and capped, so long tables can't overflow the weight.
        record.weight =
            static_cast<int32_t>(std::min<int64_t>(int64_t(record.weight) + weight, INT32_MAX / 2));
        record.estimate = std::max(record.estimate, estimate);
      }
    }
  }
  cell->AppendNode(node);
}

void CTable::CloseGrid() {
  // A second call does nothing, so spans are shortened and the cut is logged at most once.
  if (m_gridClosed) return;
  m_gridClosed = 1;
  if (m_rowOpen && !m_document) CloseRow();
  m_rowOpen = 0;
  m_cellOpen = 0;
  m_skippedCell = nullptr;
  const size_t rows = m_rows.Size();
  // Rows closed early may be narrower than later ones. The widest is found over all rows first,
  // then every row is padded to it, so any column index is valid in any row.
  for (size_t r = 0; r < rows; ++r) GrowColumns(static_cast<CTRow*>(m_rows.At(r))->GetSlots().Size());
  for (size_t r = 0; r < rows; ++r) {
    auto& slots = static_cast<CTRow*>(m_rows.At(r))->GetSlots();
    while (slots.Size() < m_columns.size()) slots.Append(nullptr);
  }
  // A span ends where its references do: at the last row, or where a wider cell of a later row
  // took its column. Its last row then holds the reference the row heights are taken from.
  auto sameCell = [](IHTMLObject* slot, CTCell* cell) {
    return slot && slot->GetLayoutKind() == LayoutTableCellRef &&
           static_cast<CTCellRef*>(slot)->GetCell() == cell;
  };
  for (size_t r = 0; r < rows; ++r) {
    auto& slots = static_cast<CTRow*>(m_rows.At(r))->GetSlots();
    for (size_t c = 0; c < slots.Size(); ++c) {
      int32_t colspan = 1;
      int32_t rowspan = 1;
      CTCell* cell = GetAnchorCell(slots.At(c), colspan, rowspan);
      if (!cell || rowspan == 1) continue;
      size_t reached = 1;
      // Counts the rows in which the first column of the span still refers to this cell. A rowspan
      // of 5 starting in the third of 4 rows reaches 2.
      while (reached < static_cast<size_t>(rowspan) && r + reached < rows) {
        auto& below = static_cast<CTRow*>(m_rows.At(r + reached))->GetSlots();
        if (c >= below.Size() || !sameCell(below.At(c), cell)) break;
        ++reached;
      }
      if (reached == static_cast<size_t>(rowspan)) continue;
      // The first row's references are changed along with the rest, so all agree on the new span
      // and the last row has row equal to rowspan. Slots another cell has taken are left alone.
      for (size_t rr = r; rr < r + reached; ++rr) {
        auto& covered = static_cast<CTRow*>(m_rows.At(rr))->GetSlots();
        for (size_t cc = c; cc < c + static_cast<size_t>(colspan) && cc < covered.Size(); ++cc)
          if (sameCell(covered.At(cc), cell))
            static_cast<CTCellRef*>(covered.At(cc))->rowspan = static_cast<int32_t>(reached);
      }
    }
  }
  if (m_gridCut) LogGridCut(m_columns.size(), m_rows.Size());
}

}  // namespace TQ::XHTML
