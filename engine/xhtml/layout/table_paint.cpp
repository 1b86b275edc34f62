/*
 * Paints a table one page at a time and draws the borders of collapsed tables.
 * ComputeCollapsedWidths runs during layout and fixes how wide each grid line is; Paint then draws
 * the cells from m_resumeRow on, records each collapsed cell in m_collapseGrid, and hands the
 * painted rows to DrawCollapsedBorders. That one collects the edges on both sides of a line,
 * merges them into the winning pieces and draws these. Progress between pages is kept in the
 * cells' states, in m_resumeRow and in the lists of positioned boxes, so Paint is to be called
 * again, with the origin moved, while it answers that something is left.
 */
#include <algorithm>
#include <cstring>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/xhtml/layout/block.h"
#include "engine/xhtml/layout/box_painter.h"
#include "engine/xhtml/layout/place_context.h"
#include "engine/xhtml/layout/table.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {

namespace {

// Positions are sums of doubles, so two that lie closer than this count as the same. It is also
// the thinnest border drawn.
constexpr double kEpsilon = 0.001;

// A new group at the end of `group`, or null when the collection makes none.
Content::IRichCollectionEx* AppendGroup(Content::IRichCollectionEx* group, const tq_matrix* matrix) {
  Content::IRichObject* object = group->CreateObject(group->GetCount(), Content::RichObjectGroup);
  // Checked before the cast below, so an object of another type gives null as well.
  if (!object || object->GetType() != Content::RichObjectGroup) return nullptr;
  if (matrix) object->SetMatrix(*matrix);
  return static_cast<Content::IRichGroupEx*>(object)->GetChildren();
}

// Rectangles that only touch do not meet: a cell starting at 800 is not on a page that ends at
// 800.
bool Meets(const tq_rect& a, const tq_rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The low four bits of the flags hold the side and are replaced, while the rank tells MergeBorder
// whether a cell, row or table brings the border. A null style leaves the record's default border
// but still sets side and rank.
BorderRecord EdgeOf(IStyle* style, uint32_t side, uint32_t rank) {
  BorderRecord record;
  if (style) FillBorderFromStyle(record, style, side);
  record.flags = (record.flags & ~uint32_t(0xF)) | side;
  record.SetRank(rank);
  return record;
}

}  // namespace

// Sweeps along the line from stop to stop. For a current segment from 0 to 100 and a candidate
// from 50 to 150 the stops are 0, 50, 100 and 150: the first piece is the current border, the
// second the winner of both, the third the candidate. `out` is cleared first and so must not be
// one of the inputs.
void MergeBorderSegments(const tq_vector<BorderSegment>& current, const tq_vector<BorderSegment>& candidate,
                         tq_vector<BorderSegment>& out) {
  out.clear();
  tq_vector<double> stops;
  stops.reserve((current.size() + candidate.size()) * 2);
  for (const auto* list : {&current, &candidate})
    for (const BorderSegment& segment : *list) {
      stops.push_back(segment.start);
      stops.push_back(segment.end);
    }
  std::sort(stops.begin(), stops.end());
  // Positions within the tolerance are one stop.
  size_t kept = 0;
  // Compacts the sorted list in place. Without this, ends at 50 and 50.0004 would produce a sliver
  // of a piece between them.
  for (double stop : stops)
    if (kept == 0 || stop - stops[kept - 1] >= kEpsilon) stops[kept++] = stop;
  stops.resize(kept);
  size_t a = 0;
  size_t b = 0;
  for (size_t i = 0; i + 1 < stops.size(); ++i) {
    const double from = stops[i];
    const double to = stops[i + 1];
    // Segments are tested at the middle of the piece, since their ends may differ from the stops
    // by the tolerance. The middle only moves forward, so both cursors do too.
    const double middle = (from + to) * 0.5;
    while (a < current.size() && current[a].end <= middle) ++a;
    while (b < candidate.size() && candidate[b].end <= middle) ++b;
    const BorderSegment* first = a < current.size() && current[a].start <= middle ? &current[a] : nullptr;
    const BorderSegment* second =
        b < candidate.size() && candidate[b].start <= middle ? &candidate[b] : nullptr;
    if (!first && !second) continue;
    // Where both sides meet, the piece keeps the position of the current side; only the border can
    // come from the candidate.
    BorderSegment piece = first ? *first : *second;
    if (first && second) {
      // The merge keeps the side of the place it merges into; the piece takes the side of the
      // border that won, so that the cell whose border it is draws it. The merge rules never
      // look at the colour, which marks whether the candidate was taken.
      BorderRecord trial = first->edge;
      std::memset(&trial.color, 0xA5, sizeof trial.color);
      MergeBorder(trial, second->edge);
      if (std::memcmp(&trial.color, &second->edge.color, sizeof trial.color) == 0) piece.edge = second->edge;
    }
    piece.start = from;
    piece.end = to;
    out.push_back(piece);
  }
}

// Joining first lets a border shared by several cells be drawn as one stroke: equal pieces from 0
// to 50, 50 to 100 and 100 to 150 become one from 0 to 150. The list is compacted in place and
// stays joined for the caller, even with a null group.
void DrawBorderSegments(tq_vector<BorderSegment>& segments, bool vertical,
                        Content::IRichCollectionEx* group) {
  size_t joined = 0;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (joined > 0) {
      BorderSegment& last = segments[joined - 1];
      if (std::abs(segments[i].start - last.end) < kEpsilon && last.edge == segments[i].edge) {
        last.end = segments[i].end;
        continue;
      }
    }
    segments[joined++] = segments[i];
  }
  segments.resize(joined);
  if (!group) return;
  for (BorderSegment& segment : segments) {
    if (segment.edge.style <= BorderHidden || segment.edge.width < kEpsilon) continue;
    // After the joining a segment is a whole run, so both of its ends are marked.
    segment.edge.flags |= BorderRecord::ExtendStart | BorderRecord::ExtendEnd;
    // The rectangle has no thickness; it gives only where the line runs, and the border's width
    // comes from the edge.
    const tq_rect line = vertical ? tq_rect(segment.position, segment.start, 0, segment.end - segment.start)
                                  : tq_rect(segment.start, segment.position, segment.end - segment.start, 0);
    PaintBorderSide(segment.edge, line, group);
  }
}

// Gives each grid line the width of the widest border that falls on it. There is one line more
// than rows or columns, and the table's own borders count on the outer lines only. The grid of
// cell records is emptied here and filled by Paint. For the document root or a table without rows
// or columns nothing is set up, and Paint then takes the path without collapsed borders.
void CTable::ComputeCollapsedWidths() {
  DropCellStarts();
  if (m_document || m_rows.Empty() || m_columns.empty()) return;
  m_gridRows = static_cast<int32_t>(m_rows.Size());
  m_gridColumns = static_cast<int32_t>(m_columns.size());
  m_collapseGrid.assign(static_cast<size_t>(m_gridRows) * static_cast<size_t>(m_gridColumns), nullptr);
  m_hBorders.assign(static_cast<size_t>(m_gridRows) + 1, 0.0);
  m_vBorders.assign(static_cast<size_t>(m_gridColumns) + 1, 0.0);
  auto raise = [](double& line, double width) { line = std::max(line, width); };
  if (IStyle* style = m_style.Get()) {
    raise(m_hBorders.front(), style->GetBorderTopWidth());
    raise(m_hBorders.back(), style->GetBorderBottomWidth());
    raise(m_vBorders.front(), style->GetBorderLeftWidth());
    raise(m_vBorders.back(), style->GetBorderRightWidth());
  }
  for (size_t r = 0; r < m_rows.Size(); ++r) {
    auto* row = static_cast<CTRow*>(m_rows.At(r));
    if (IStyle* style = row->GetStyle()) {
      // Row r lies between the lines r and r + 1; its left and right borders can only fall on the
      // outer column lines.
      raise(m_hBorders[r], style->GetBorderTopWidth());
      raise(m_hBorders[r + 1], style->GetBorderBottomWidth());
      raise(m_vBorders.front(), style->GetBorderLeftWidth());
      raise(m_vBorders.back(), style->GetBorderRightWidth());
    }
    auto& slots = row->GetSlots();
    for (size_t c = 0; c < slots.Size() && c < m_columns.size(); ++c) {
      int32_t colspan = 1;
      int32_t rowspan = 1;
      CTCell* cell = GetAnchorCell(slots.At(c), colspan, rowspan);
      IStyle* style = cell ? cell->GetStyle() : nullptr;
      if (!style) continue;
      raise(m_hBorders[r], style->GetBorderTopWidth());
      raise(m_hBorders[std::min(m_hBorders.size() - 1, r + static_cast<size_t>(rowspan))],
            style->GetBorderBottomWidth());
      raise(m_vBorders[c], style->GetBorderLeftWidth());
      raise(m_vBorders[std::min(m_vBorders.size() - 1, c + static_cast<size_t>(colspan))],
            style->GetBorderRightWidth());
    }
  }
  m_vBordersTotal = 0;
  for (double width : m_vBorders) m_vBordersTotal += width;
}

// Walks the rows from the resume row until one starts below the page. A row is finished when all
// its columns are, and the resume row moves on only over finished rows in sequence, so an
// unfinished row is met again on the next page together with those after it. The background,
// collapsed borders and positioned boxes follow once the rows painted are known.
int32_t CTable::Paint(Content::IRichCollectionEx* group, const tq_rect& page, ILayouter* layouter,
                      double& breakY, OS::CSysLocale* locale) {
  if (!group) return OutputDone;
  const HtmlBox& box = *GetBox();
  const tq_point relative = CXHTMLBlock::GetRelativeOffset(this, m_containerWidth);
  const double left = m_origin.x + box.x + relative.x;
  const double top = m_origin.y + box.y + relative.y;
  const double pageBottom = page.y + page.height;
  const bool collapsed = m_collapse && !m_document && !m_collapseGrid.empty();
  IStyle* tableStyle = m_style.Get();
  const double firstBorder = collapsed ? (m_hBorders.empty() ? 0.0 : m_hBorders.front())
                                       : (tableStyle && !m_document ? tableStyle->GetBorderTopWidth() : 0.0);
  auto lowerBreak = [&breakY](double y) {
    // Zero or less means that no break has been set; after that the break can only move up.
    if (breakY <= 0 || y < breakY) breakY = y;
  };
  // A table that has not started needs at least 30 units above the page's bottom. With the bottom
  // at 800, a table at 780 paints nothing and asks for a break at its top border instead.
  if (!m_started && m_resumeRow == 0 && top + 30 > pageBottom) {
    lowerBreak(top - firstBorder);
    return OutputNothing;
  }
  // The table's own decoration goes behind its cells.
  const uint32_t decorationIndex = group->GetCount();
  const double reference = GetInnerWidth(true);
  int32_t answer = OutputDone;
  double paintedBottom = 0;
  bool paintedAny = false;
  // Kept apart because m_resumeRow moves while the rows are painted, and the collapsed borders
  // need the first row of this page.
  const auto firstRow = m_resumeRow;
  // Starts below firstRow, so that no collapsed borders are drawn when no row is reached.
  int32_t lastRow = m_resumeRow - 1;
  const size_t rowCount = m_rows.Size();
  for (size_t r = static_cast<size_t>(m_resumeRow); r < rowCount; ++r) {
    auto* row = static_cast<CTRow*>(m_rows.At(r));
    const HtmlBox rowBox = *row->GetBox();
    const double rowTop = top + rowBox.y;
    if (rowTop > pageBottom) {
      answer = OutputPartial;
      // The page ends below the last finished row, unless a cell's content has already set a
      // break.
      if (paintedBottom > 0 && breakY <= 0) breakY = paintedBottom;
      break;
    }
    lastRow = static_cast<int32_t>(r);
    auto& slots = row->GetSlots();
    // Counts columns rather than cells: an empty slot adds one and a finished cell its colspan, so
    // the row is finished when the count reaches the number of slots.
    size_t done = 0;
    double rowBottom = rowTop + rowBox.height;
    size_t step = 1;
    for (size_t c = 0; c < slots.Size(); c += step) {
      step = 1;
      IHTMLObject* slot = slots.At(c);
      if (!slot) {
        ++done;
        continue;
      }
      int32_t colspan = 1;
      int32_t rowspan = 1;
      CTCell* cell = GetAnchorCell(slot, colspan, rowspan);
      if (!cell) {
        // The lower rows of a span: done once its cell is.
        if (slot->GetLayoutKind() == LayoutTableCellRef) {
          auto* ref = static_cast<CTCellRef*>(slot);
          // Skips the rest of the span at once: from column 1 of a colspan of 3 the step is 3. The
          // reference holds its cell, so the state can still be read after the row with the anchor
          // has released its slots.
          step = static_cast<size_t>(std::max(1, ref->colspan - ref->column + 1));
          if (ref->GetCell()->GetState() == OutputDone || slot->GetState() == OutputDone) done += step;
        } else if (slot->GetState() == OutputDone) {
          ++done;
        }
        continue;
      }
      step = static_cast<size_t>(colspan);
      IStyle* cellStyle = cell->GetStyle();
      const tq_rect local = GetCellRect(slot, static_cast<int32_t>(c), static_cast<int32_t>(r));
      tq_rect rect(local.x + left, local.y + top, local.width, local.height);
      if (!m_collapse && !m_document) {
        const tq_point offset = CXHTMLBlock::GetRelativeOffset(cell, reference);
        rect.x += offset.x;
        rect.y += offset.y;
      }
      const HtmlBox& cellBox = *cell->GetBox();
      tq_rect content(rect.x, rect.y, cellBox.width, cellBox.height);
      if (!m_document && cellStyle) {
        // The alignment offset is taken within the height of the whole span, not just that of the
        // row the cell starts in.
        const double available = GetSpanHeight(static_cast<int32_t>(r), rowspan, cellStyle);
        content.x += cellStyle->GetPaddingLeft(&reference);
        content.y += cellStyle->GetPaddingTop(&reference) +
                     cellStyle->GetVerticalAlignOffset(available, cellBox.height);
        // Content starts inside the cell's own border too (the span width leaves it out).
        if (!m_collapse) {
          content.x += cellStyle->GetBorderLeftWidth();
          content.y += cellStyle->GetBorderTopWidth();
        }
      }
      if (collapsed) {
        const size_t right = std::min(m_vBorders.size() - 1, c + static_cast<size_t>(colspan));
        const size_t bottom = std::min(m_hBorders.size() - 1, r + static_cast<size_t>(rowspan));
        // Out to the middle of the grid lines, which lie between the cells' rectangles.
        rect.x -= m_vBorders[c] * 0.5;
        rect.y -= m_hBorders[r] * 0.5;
        // With lines of 2 on the left and 4 on the right, the rectangle starts 1 further left and
        // is 3 wider. The next cell starts at the middle of the same line of 4, so the edges of
        // neighbours fall together when they are merged.
        rect.width += (m_vBorders[c] + m_vBorders[right]) * 0.5;
        rect.height += (m_hBorders[r] + m_hBorders[bottom]) * 0.5;
      }
      const bool meetsPage = Meets(rect, page);
      Content::IRichCollectionEx* cellGroup = meetsPage ? AppendGroup(group, nullptr) : nullptr;
      int32_t state = cell->GetState();
      // A cell finished on an earlier page is not painted again, but while its row is unfinished
      // its background and borders still are.
      if (state != OutputDone) {
        CXHTMLPlaceContext* context = cell->GetContext();
        // Content without size is given a minimal one for the test: a height of 0 lying exactly on
        // the page's top edge would not meet the page.
        if (!context || !Meets(tq_rect(content.x, content.y, std::max(content.width, kEpsilon),
                                       std::max(content.height, kEpsilon)),
                               page)) {
          // Content below the page is still to come. Content above it, or a cell that has no
          // context, has nothing left to paint.
          state = content.y > pageBottom ? OutputNothing : OutputDone;
        } else if (cellGroup && context->GetRootBlock()) {
          CXHTMLBlock* root = context->GetRootBlock();
          root->SetOrigin(tq_point{content.x, content.y});
          double bottom = 0;
          // The page's own breakY is handed on, so a cell's content takes part in choosing where
          // the page ends.
          state = root->Paint(page, cellGroup, locale, layouter, breakY, bottom, true);
          paintedAny = true;
        }
        cell->SetState(state);
      }
      if (cellGroup && !m_document && cellStyle && HasVisibleBox(cellStyle, m_collapse != 0, false)) {
        PlacedBox decoration;
        decoration.rect = rect;
        decoration.style = ISmartPtr<IStyle>(cellStyle);
        decoration.visible = true;
        // PaintBox is given the rectangle inside the borders, here as for the table's own box
        // further down.
        if (!m_collapse) {
          decoration.rect.x += cellStyle->GetBorderLeftWidth();
          decoration.rect.y += cellStyle->GetBorderTopWidth();
          decoration.rect.width -= cellStyle->GetBorderLeftWidth() + cellStyle->GetBorderRightWidth();
          decoration.rect.height -= cellStyle->GetBorderTopWidth() + cellStyle->GetBorderBottomWidth();
        }
        // No edges are passed for a collapsed table, whose borders are drawn by
        // DrawCollapsedBorders after the cells.
        const uint32_t edges = m_collapse ? 0 : ClipBox(decoration.rect, page);
        if (m_collapse) ClipBox(decoration.rect, page);
        PaintBox(cellGroup, decoration, layouter, edges, false, false);
      }
      if (collapsed) {
        // One record is shared by all the slots of the span, which lets the edge methods recognise
        // the same cell on both sides of a line by its pointer. It takes the unclipped rectangle,
        // and is made for cells that do not meet the page too.
        ISmartPtr<CCollapseCellInfo> info =
            MakeRef<CCollapseCellInfo>(row->GetStyle(), cellStyle, rect, colspan, rowspan,
                                       static_cast<int32_t>(c), static_cast<int32_t>(r));
        for (size_t rr = r; rr < r + static_cast<size_t>(rowspan) && rr < static_cast<size_t>(m_gridRows);
             ++rr)
          for (size_t cc = c;
               cc < c + static_cast<size_t>(colspan) && cc < static_cast<size_t>(m_gridColumns); ++cc)
            m_collapseGrid[rr * static_cast<size_t>(m_gridColumns) + cc] = info;
      }
      const double cellBottom = rect.y + rect.height;
      // A spanning cell that reaches below the page keeps the row of its anchor unfinished even if
      // its content is complete. The next page then starts from that row and the cell's box is
      // continued there.
      if (state == OutputDone && cellBottom <= pageBottom) {
        done += static_cast<size_t>(colspan);
        rowBottom = std::max(rowBottom, cellBottom);
      } else if (state == OutputPartial) {
        answer = OutputPartial;
      }
    }
    if (done >= slots.Size() && rowBottom <= pageBottom) {
      // Slots are released only when no earlier row is waiting. If row 3 is unfinished and row 4
      // is complete, both are kept and the resume row stays at 3.
      if (static_cast<int32_t>(r) == m_resumeRow) {
        for (size_t c = 0; c < slots.Size(); ++c) slots.ReleaseAt(c);
        row->MarkDone();
        ++m_resumeRow;
      }
      paintedBottom = std::max(paintedBottom, rowBottom);
    }
  }
  // Rows left over that painted nothing on this page still belong to the next one: the table is
  // not done while any remains.
  if (answer == OutputDone && static_cast<size_t>(m_resumeRow) < rowCount) {
    // The rows left over make the answer partial if the table has begun on this or an earlier
    // page. Otherwise nothing of it has been shown, and it moves to the next page as a whole.
    if (paintedAny || m_started || paintedBottom > 0) {
      answer = OutputPartial;
      if (paintedBottom > 0 && breakY <= 0) breakY = paintedBottom;
    } else {
      lowerBreak(top - firstBorder);
      answer = OutputNothing;
    }
  }
  if (answer != OutputNothing) m_started = 1;

  tq_rect tableRect(left, top, box.width, box.height);
  if (collapsed) {
    // Grown to the middle of the outer lines, as the cells' rectangles are.
    tableRect.x -= m_vBorders.front() * 0.5;
    tableRect.y -= m_hBorders.front() * 0.5;
    tableRect.width += (m_vBorders.front() + m_vBorders.back()) * 0.5;
    tableRect.height += (m_hBorders.front() + m_hBorders.back()) * 0.5;
  }
  if (tableStyle && HasVisibleBox(tableStyle, m_collapse != 0, false)) {
    PlacedBox decoration;
    decoration.style = m_style;
    decoration.visible = true;
    // The place remembered before any cell was painted, because the table's box is only drawn now.
    decoration.index = decorationIndex;
    if (m_document) {
      // The background of the document root covers the whole page, not just the height of its
      // content.
      decoration.rect = page;
    } else {
      decoration.rect = tableRect;
      if (!m_collapse) {
        // The table's box starts inside its padding, so the padding is added back on all four
        // sides.
        decoration.rect.x -= tableStyle->GetPaddingLeft(&m_containerWidth);
        decoration.rect.y -= tableStyle->GetPaddingTop(&m_containerWidth);
        decoration.rect.width +=
            tableStyle->GetPaddingLeft(&m_containerWidth) + tableStyle->GetPaddingRight(&m_containerWidth);
        decoration.rect.height +=
            tableStyle->GetPaddingTop(&m_containerWidth) + tableStyle->GetPaddingBottom(&m_containerWidth);
      }
    }
    uint32_t edges = ClipBox(decoration.rect, page);
    if (m_collapse || m_document) edges = 0;
    if (decoration.rect.width > 0 && decoration.rect.height > 0)
      PaintBox(group, decoration, layouter, edges, false, false);
  }
  // Drawn after the cells, so that no cell's background added later can cover a line.
  if (collapsed && lastRow >= firstRow) DrawCollapsedBorders(group, firstRow, lastRow);
  const tq_point origin{left, top};
  // Boxes that are not finished keep the answer partial even when all rows are done, so that a
  // further page is made for them.
  if (PaintPositioned(m_absolute, group, page, layouter, locale, breakY, origin) != OutputDone)
    answer = OutputPartial;
  if (PaintPositioned(m_fixed, group, page, layouter, locale, breakY, origin) != OutputDone)
    answer = OutputPartial;
  return answer;
}

// Adds one segment per cell along the row's line. Each is the winner of the cell's border, that of
// its row and, on the outer line of the table, the table's. A row outside the grid gives an empty
// list.
void CTable::MakeRowEdge(int32_t row, bool bottom, int32_t firstRow, int32_t lastRow,
                         tq_vector<BorderSegment>& out) {
  (void)firstRow;
  (void)lastRow;
  out.clear();
  if (row < 0 || row >= m_gridRows) return;
  const uint32_t side = bottom ? BorderRecord::SideBottom : BorderRecord::SideTop;
  const bool outer = bottom ? row == m_gridRows - 1 : row == 0;
  const int32_t neighbour = bottom ? row + 1 : row - 1;
  for (int32_t c = 0; c < m_gridColumns;) {
    CCollapseCellInfo* info = m_collapseGrid[static_cast<size_t>(row) * m_gridColumns + c].Get();
    // A column the row leaves empty has no edge; the cells after it still have theirs.
    if (!info) {
      ++c;
      continue;
    }
    // Goes to the first column after the cell: for a cell at column 1 with a colspan of 3 the next
    // one looked at is column 4.
    const int32_t step = std::max(1, info->column + info->colspan - c);
    // The same record on the other side means that the line runs through the inside of a spanning
    // cell, where there is no border.
    const bool spansLine = neighbour >= 0 && neighbour < m_gridRows &&
                           m_collapseGrid[static_cast<size_t>(neighbour) * m_gridColumns + c].Get() == info;
    if (!spansLine) {
      BorderSegment segment;
      segment.edge = EdgeOf(info->cellStyle.Get(), side, BorderRecord::RankCell);
      MergeBorder(segment.edge, EdgeOf(info->rowStyle.Get(), side, BorderRecord::RankRow));
      if (outer) MergeBorder(segment.edge, EdgeOf(m_style.Get(), side, BorderRecord::RankTable));
      // The rectangle already reaches the middle of the crossing lines, so the segments of
      // adjoining cells touch and can be joined.
      segment.start = info->rect.x;
      segment.end = info->rect.x + info->rect.width;
      segment.position = bottom ? info->rect.y + info->rect.height : info->rect.y;
      out.push_back(segment);
    }
    c += step;
  }
}

// The same as MakeRowEdge down one column, but only over the rows of this page. Slots of other
// rows are empty or hold rectangles recorded for an earlier page.
void CTable::MakeColumnEdge(int32_t column, bool right, int32_t firstRow, int32_t lastRow,
                            tq_vector<BorderSegment>& out) {
  out.clear();
  if (column < 0 || column >= m_gridColumns) return;
  const uint32_t side = right ? BorderRecord::SideRight : BorderRecord::SideLeft;
  const bool outer = right ? column == m_gridColumns - 1 : column == 0;
  const int32_t neighbour = right ? column + 1 : column - 1;
  for (int32_t r = std::max(firstRow, 0); r <= lastRow && r < m_gridRows;) {
    CCollapseCellInfo* info = m_collapseGrid[static_cast<size_t>(r) * m_gridColumns + column].Get();
    if (!info) {
      ++r;
      continue;
    }
    // Goes to the first row after the cell's span, so a cell over several rows gives one segment.
    const int32_t step = std::max(1, info->row + info->rowspan - r);
    const bool spansLine = neighbour >= 0 && neighbour < m_gridColumns &&
                           m_collapseGrid[static_cast<size_t>(r) * m_gridColumns + neighbour].Get() == info;
    if (!spansLine) {
      BorderSegment segment;
      segment.edge = EdgeOf(info->cellStyle.Get(), side, BorderRecord::RankCell);
      MergeBorder(segment.edge, EdgeOf(info->rowStyle.Get(), side, BorderRecord::RankRow));
      if (outer) MergeBorder(segment.edge, EdgeOf(m_style.Get(), side, BorderRecord::RankTable));
      segment.start = info->rect.y;
      segment.end = info->rect.y + info->rect.height;
      segment.position = right ? info->rect.x + info->rect.width : info->rect.x;
      out.push_back(segment);
    }
    r += step;
  }
}

// Draws the row lines first, then the column lines. For rows 2 to 4 on this page these are the
// tops of 2, 3 and 4 and the bottom of 4; a table of three columns has four column lines.
void CTable::DrawCollapsedBorders(Content::IRichCollectionEx* group, int32_t firstRow, int32_t lastRow) {
  if (m_collapseGrid.empty()) return;
  lastRow = std::min(lastRow, m_gridRows - 1);
  tq_vector<BorderSegment> above;
  tq_vector<BorderSegment> below;
  tq_vector<BorderSegment> line;
  for (int32_t r = firstRow; r <= lastRow; ++r) {
    MakeRowEdge(r, false, firstRow, lastRow, below);
    // The first row of the page has no neighbour above it here, so its top line uses its own
    // border alone.
    if (r > firstRow) {
      MakeRowEdge(r - 1, true, firstRow, lastRow, above);
      // The lower row comes first, so the merged pieces lie at the position of its top edge.
      MergeBorderSegments(below, above, line);
    } else {
      line = below;
    }
    DrawBorderSegments(line, false, group);
  }
  MakeRowEdge(lastRow, true, firstRow, lastRow, line);
  DrawBorderSegments(line, false, group);
  tq_vector<BorderSegment> leftSide;
  tq_vector<BorderSegment> rightSide;
  for (int32_t c = 0; c <= m_gridColumns; ++c) {
    if (c < m_gridColumns) {
      MakeColumnEdge(c, false, firstRow, lastRow, rightSide);
    } else {
      // Nothing lies to the right of the last line, so the merge passes the left cells' borders
      // through unchanged.
      rightSide.clear();
    }
    if (c > 0) {
      MakeColumnEdge(c - 1, true, firstRow, lastRow, leftSide);
      MergeBorderSegments(rightSide, leftSide, line);
    } else {
      line = rightSide;
    }
    DrawBorderSegments(line, true, group);
  }
}

// Paints each box in a group of its own, moved to the box's place, and drops those that are
// finished. What remains is taken up again on the next page. A box for which no group can be made
// counts as finished.
int32_t CTable::PaintPositioned(tq_vector<ISmartPtr<CXHTMLPlaceContext>>& list,
                                Content::IRichCollectionEx* group, const tq_rect& page, ILayouter* layouter,
                                OS::CSysLocale* locale, double& /*breakY*/, const tq_point& origin) {
  if (list.empty()) return OutputDone;
  const double innerWidth = GetInnerWidth(true);
  const double pageHeight = page.height;
  bool remains = false;
  for (auto& context : list) {
    if (!context) continue;
    IStyle* style = context->GetStyle();
    const HtmlBox box = *context->GetBox();
    double x = 0;
    double y = 0;
    double offset = 0;
    // Left wins over right when both are set. With an inner width of 500, a box of 100 and a right
    // of 20 the box stands at 380. With neither set it stands at the table's origin.
    if (style && style->GetLeft(&innerWidth, &offset)) {
      x = offset;
    } else if (style && style->GetRight(&innerWidth, &offset)) {
      x = innerWidth - box.width - offset;
    }
    if (style && style->GetTop(&pageHeight, &offset)) {
      y = offset;
    } else if (style && style->GetBottom(&pageHeight, &offset)) {
      // Measured from the bottom of the table's box, although a percentage is taken of the page's
      // height.
      y = GetBox()->height - box.height - offset;
    }
    x += origin.x;
    y += origin.y;
    const double width = innerWidth;
    const double leftEdge = style ? style->GetLeftExtent(&width) : 0.0;
    const double topEdge = style ? style->GetTopExtent(&width) : 0.0;
    // The group's zero point is the corner of the content, inside the box's own left and top
    // edges.
    const tq_matrix matrix = tq_matrix::MakeTranslate(x + leftEdge, y + topEdge);
    Content::IRichCollectionEx* children = AppendGroup(group, &matrix);
    int32_t state = OutputDone;
    if (children) {
      if (style && HasVisibleBox(style, false, false)) {
        PlacedBox decoration;
        decoration.style = ISmartPtr<IStyle>(style);
        decoration.visible = true;
        const double padLeft = style->GetPaddingLeft(&width);
        const double padTop = style->GetPaddingTop(&width);
        // Starts at negative coordinates, since the padding lies outside the content that begins
        // at zero.
        decoration.rect = tq_rect(-padLeft, -padTop, box.width + padLeft + style->GetPaddingRight(&width),
                                  box.height + padTop + style->GetPaddingBottom(&width));
        PaintBox(children, decoration, layouter, EdgeAll, false, false);
      }
      if (CXHTMLBlock* root = context->GetRootBlock()) {
        root->SetOrigin(tq_point{0, 0});
        // The page in the group's own coordinates.
        const tq_rect local(page.x - x - leftEdge, page.y - y - topEdge, page.width, page.height);
        double bottom = 0;
        // Out of the flow: where these stop does not move the page break.
        double localBreak = 0;
        state = root->Paint(local, children, locale, layouter, localBreak, bottom, true);
      }
    }
    if (state == OutputDone) {
      // Emptied in place, so that the loop can go on and later pages skip the entry; the list
      // itself is cleared once nothing remains.
      context = nullptr;
    } else {
      remains = true;
    }
  }
  if (!remains) list.clear();
  return remains ? OutputPartial : OutputDone;
}

}  // namespace TQ::XHTML
