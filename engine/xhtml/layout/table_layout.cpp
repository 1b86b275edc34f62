/*
 * Sizes a table's columns and rows and the boxes placed out of the flow, working on the column and
 * row records in place. ComputeColumns comes first: it gathers the cells' paddings and borders
 * into the columns and rows and shares out the width. FinishLayout then measures the cells'
 * content, raises the rows to hold it and sets the table's box, and it needs the widths and extras
 * that ComputeColumns left behind. Percentages of columns and rows are taken of
 * GetInnerWidth(true), which itself depends on the extras, the collapsed line widths and m_width,
 * so the order of updates matters. The cached column and row starts must be dropped whenever one
 * of these inputs changes.
 */
#include <algorithm>

#include "engine/xhtml/layout/place_context.h"
#include "engine/xhtml/layout/table.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {

namespace {

bool IsHighDpi(IStyle* style) { return (style->GetOptions() & StyleHighDpiPixels) != 0; }

}  // namespace

// The larger of the fixed width and the fraction counts when both are given: 50 with a fraction of
// 0.25 of 400 gives 100. A column with neither gives 0, which ComputeColumns reads as automatic.
double CTable::ColumnWidth(size_t column, double reference) const {
  const Column& record = m_columns[column];
  if (record.specifiedWidth > 0) {
    if (record.widthFraction > 0) return std::max(record.specifiedWidth, record.widthFraction * reference);
    return record.specifiedWidth;
  }
  return record.widthFraction * reference;
}

// Follows the same rule as ColumnWidth, with the fraction taken of whatever reference the caller
// passes. The callers here pass the inner width, so a fraction of 0.1 in a table 500 wide makes a
// row 50 high. FinishLayout raises specifiedHeight, so the answer can grow while it runs.
double CTable::RowHeight(size_t row, double reference) const {
  const auto* record = static_cast<const CTRow*>(m_rows.At(row));
  if (record->specifiedHeight > 0) {
    if (record->heightFraction > 0)
      return std::max(record->specifiedHeight, record->heightFraction * reference);
    return record->specifiedHeight;
  }
  return record->heightFraction * reference;
}

// Without `content` this is the table's outer width; with it, what is left for the columns' own
// content. For a container of 600, no width given, three columns, a spacing of 2, extras of 30 and
// no margins, paddings or borders, the result is 600 - 4 * 2 - 30 = 562. The result may be
// negative when the edges take more than there is.
double CTable::GetInnerWidth(bool content) const {
  double width = m_width;
  if (std::abs(width) < 0.001) {
    width = m_containerWidth * m_widthFraction;
  } else if (m_widthFraction != 0) {
    width = std::max(width, m_containerWidth * m_widthFraction);
  }
  // A table with neither a width nor a usable fraction fills its container.
  if (width <= 0) width = m_containerWidth;
  if (!content) return width;
  IStyle* style = m_style.Get();
  // The document root has no edges of its own: the body's block inside its cell has them.
  if (style && !m_document) {
    const double reference = m_containerWidth;
    // Margins, paddings and borders resolve against the container's width, not against the width
    // being reduced here.
    width -= style->GetMarginLeft(&reference) + style->GetMarginRight(&reference);
    if (m_collapse) {
      width -= m_vBordersTotal;
    } else {
      width -= style->GetPaddingLeft(&reference) + style->GetBorderLeftWidth() +
               style->GetBorderRightWidth() + style->GetPaddingRight(&reference);
    }
  }
  // There is one gap before each column and one after the last, hence one more than the columns.
  width -= static_cast<double>(m_columns.size() + 1) * m_hSpacing;
  return width - m_extrasTotal;
}

// Works in three steps: collect the cells' edges into the columns and rows, settle the columns
// that have a width or fraction, then divide the rest among the automatic ones. The extras and
// widths are only ever raised, so a second call on the same table starts from the results of the
// first.
void CTable::ComputeColumns(double containerWidth) {
  DropCellStarts();
  m_containerWidth = containerWidth;
  // Must run before GetInnerWidth, which subtracts the m_vBordersTotal computed there.
  if (m_collapse) ComputeCollapsedWidths();
  // Cleared so that `available` still includes the extras. They are summed again below and
  // subtracted there once.
  m_extrasTotal = 0;
  double available = GetInnerWidth(true);
  if (!m_document) {
    for (size_t r = 0; r < m_rows.Size(); ++r) {
      auto& slots = static_cast<CTRow*>(m_rows.At(r))->GetSlots();
      for (size_t c = 0; c < slots.Size() && c < m_columns.size(); ++c) {
        int32_t colspan = 1;
        int32_t rowspan = 1;
        CTCell* cell = GetAnchorCell(slots.At(c), colspan, rowspan);
        IStyle* style = cell ? cell->GetStyle() : nullptr;
        if (!style) continue;
        const double reference = available;
        // Collapsed borders lie on the grid lines between cells, so they are not counted in any
        // column or row extra.
        const double left = m_collapse ? 0.0 : style->GetBorderLeftWidth();
        const double right = m_collapse ? 0.0 : style->GetBorderRightWidth();
        const double top = m_collapse ? 0.0 : style->GetBorderTopWidth();
        const double bottom = m_collapse ? 0.0 : style->GetBorderBottomWidth();
        Column& first = m_columns[c];
        first.leftBorder = std::max(first.leftBorder, left);
        first.leftExtra = std::max(first.leftExtra, left + style->GetPaddingLeft(&reference));
        // The left edge of a span belongs to its first column and the right edge to its last. A
        // cell at index 1 with a colspan of 3 puts its right edge on column 3, or on the last
        // column if the table is narrower than that.
        Column& last = m_columns[std::min(m_columns.size() - 1, c + static_cast<size_t>(colspan) - 1)];
        last.rightBorder = std::max(last.rightBorder, right);
        last.rightExtra = std::max(last.rightExtra, right + style->GetPaddingRight(&reference));
        auto* row = static_cast<CTRow*>(m_rows.At(r));
        row->topBorder = std::max(row->topBorder, top);
        row->topExtra = std::max(row->topExtra, top + style->GetPaddingTop(&reference));
        // The bottom edge goes to the last row the cell covers, as its top edge went to the first.
        // A span ending past the last row adds no bottom edge.
        const size_t lastRow = r + static_cast<size_t>(rowspan) - 1;
        if (lastRow < m_rows.Size()) {
          auto* end = static_cast<CTRow*>(m_rows.At(lastRow));
          end->bottomBorder = std::max(end->bottomBorder, bottom);
          end->bottomExtra = std::max(end->bottomExtra, bottom + style->GetPaddingBottom(&reference));
        }
      }
    }
  }
  for (const Column& record : m_columns) m_extrasTotal += record.leftExtra + record.rightExtra;
  available -= m_extrasTotal;

  // From here on widths are the columns' content widths: the extras are already taken off the
  // available width once.
  double fixedSum = 0;
  int32_t automatic = 0;
  int64_t totalWeight = 0;
  for (size_t c = 0; c < m_columns.size(); ++c) {
    Column& record = m_columns[c];
    // Fractions are resolved against the width without extras and the result is stored as the
    // specified width. Later calls of ColumnWidth take the larger of this and the fraction of
    // their own reference.
    const double width = ColumnWidth(c, available);
    if (width <= 0) {
      ++automatic;
      if (m_autoLayout) totalWeight += record.weight;
    } else {
      record.specifiedWidth = std::max(record.specifiedWidth, width);
      fixedSum += width;
    }
  }
  double sum = fixedSum;
  // When there are no automatic columns neither branch below applies, and the fixed columns keep
  // their widths even if they do not fill the table.
  if (std::abs(fixedSum - available) >= 0.001 || automatic > 0) {
    auto isAutomatic = [](const Column& record) {
      return record.specifiedWidth <= 0 && record.widthFraction <= 0;
    };
    // Equal shares are used for fixed layout, for a single automatic column and when there are no
    // weights to go by. With 400 available, 100 taken and three automatic columns, each gets 100.
    if (automatic > 0 && (totalWeight <= 0 || automatic < 2 || !m_autoLayout)) {
      // Fixed columns wider than the table leave the automatic ones their 1 pt floor, not nothing:
      // a column of 0 would have no room for its cells' content.
      const double each = std::max((available - fixedSum) / automatic, 1.0);
      sum += automatic * each;
      for (Column& record : m_columns)
        if (isAutomatic(record)) record.specifiedWidth = std::max(record.specifiedWidth, each);
    } else if (automatic > 0) {
      double remaining = available - fixedSum;
      int32_t count = automatic;
      const double each = remaining / count;
      // Three quarters of the average weight, rounded. Columns lighter than this are settled first
      // at their estimate, so that the width they don't need goes to the heavier ones. For weights
      // 10, 50 and 60 the threshold is 120 * 0.75 / 3 + 0.5, cut to 30, so only the first can
      // qualify.
      const auto threshold = static_cast<int64_t>(static_cast<double>(totalWeight) * 0.75 / count + 0.5);
      tq_vector<uint8_t> capped(m_columns.size(), 0);
      // Stops while one automatic column is left, so that there is still one to take the remaining
      // width.
      for (size_t c = 0; c < m_columns.size() && count >= 2; ++c) {
        Column& record = m_columns[c];
        if (!isAutomatic(record) || record.estimate <= 0 || record.weight >= threshold) continue;
        const double width = std::min(record.estimate, each);
        // A column that would use up all that remains is left to the sharing by weight. This also
        // holds when the fixed columns overfill the table: with -50 remaining for two columns the
        // share is -25, which is not below -50, so nothing is settled here.
        if (width >= remaining) continue;
        record.specifiedWidth = std::max(record.specifiedWidth, width);
        capped[c] = 1;
        totalWeight -= record.weight;
        --count;
        remaining -= width;
      }
      if (totalWeight > 0) {
        for (size_t c = 0; c < m_columns.size(); ++c) {
          Column& record = m_columns[c];
          if (capped[c] || !isAutomatic(record)) continue;
          // Continuing the weights 10, 50 and 60 with 300 to share and an estimate of 40 for the
          // first: 260 remains for a weight of 110, which gives about 118 and 142. The floor of 1
          // holds when nothing or less remains.
          const double width = std::max(record.weight * remaining / static_cast<double>(totalWeight), 1.0);
          sum += width;
          record.specifiedWidth = std::max(record.specifiedWidth, width);
        }
      }
    }
  }
  // With a sum above zero, later calls of GetInnerWidth start from this width instead of falling
  // back to the container's.
  m_width = std::max(m_width, sum);
}

double CTable::GetSpanWidth(IHTMLObject* slot, int32_t column) const { return SpanWidth(slot, column, true); }

// Sums whole columns, extras included, with the gaps and collapsed lines inside the span. Two
// columns of 50 and 70 with extras of 5 on both sides and a spacing of 2 give 60 + 80 + 2 = 142;
// `content` then takes off the cell's own paddings of 5, leaving 132. `column` must be the first
// column of the span. A null slot or negative column gives 0.
double CTable::SpanWidth(IHTMLObject* slot, int32_t column, bool content) const {
  if (!slot || column < 0) return 0;
  int32_t colspan = 1;
  CTCell* cell = nullptr;
  if (slot->GetLayoutKind() == LayoutTableCell) {
    cell = static_cast<CTCell*>(slot);
  } else if (slot->GetLayoutKind() == LayoutTableCellRef) {
    cell = static_cast<CTCellRef*>(slot)->GetCell();
    colspan = static_cast<CTCellRef*>(slot)->colspan;
  }
  const double reference = GetInnerWidth(true);
  const auto first = static_cast<size_t>(column);
  const size_t end = std::min(m_columns.size(), first + static_cast<size_t>(colspan));
  double width = 0;
  for (size_t c = first; c < end; ++c) {
    width += m_columns[c].leftExtra + ColumnWidth(c, reference) + m_columns[c].rightExtra;
    // The line before the first column lies outside the span; only the lines the cell runs across
    // add to its width.
    if (m_collapse && c > first && c < m_vBorders.size()) width += m_vBorders[c];
  }
  width += (colspan - 1) * m_hSpacing;
  IStyle* style = cell ? cell->GetStyle() : nullptr;
  if (content && style && !m_document) {
    width -= style->GetPaddingLeft(&reference) + style->GetPaddingRight(&reference);
    if (!m_collapse) width -= style->GetBorderLeftWidth() + style->GetBorderRightWidth();
  }
  return width;
}

// The counterpart of SpanWidth for rows. With a null style the result is the full height, as
// GetCellRect needs it; with a style it is the room for the cell's content. A rowspan below 1
// counts as 1, and rows past the last add no height of their own.
double CTable::GetSpanHeight(int32_t firstRow, int32_t rowspan, IStyle* cellStyle) const {
  if (firstRow < 0) return 0;
  const double reference = GetInnerWidth(true);
  const auto first = static_cast<size_t>(firstRow);
  const size_t end = std::min(m_rows.Size(), first + static_cast<size_t>(std::max(rowspan, 1)));
  double height = 0;
  for (size_t r = first; r < end; ++r) {
    const auto* row = static_cast<const CTRow*>(m_rows.At(r));
    height += row->topExtra + RowHeight(r, reference) + row->bottomExtra;
    if (m_collapse && r > first && r < m_hBorders.size()) height += m_hBorders[r];
  }
  height += (std::max(rowspan, 1) - 1) * m_vSpacing;
  if (cellStyle && !m_document) {
    height -= cellStyle->GetPaddingTop(&reference) + cellStyle->GetPaddingBottom(&reference);
    if (!m_collapse) height -= cellStyle->GetBorderTopWidth() + cellStyle->GetBorderBottomWidth();
  }
  return height;
}

void CTable::DropCellStarts() const {
  m_columnStarts.clear();
  m_rowStarts.clear();
}

// Both lists get one entry more than there are columns or rows, the last being the position after
// the final one. With a spacing of 2 and full widths of 60 and 80 the column starts are 2, 64 and
// 146. The first collapsed line is not in here, because ComputeSize puts it into the offset of the
// table's box.
void CTable::MakeCellStarts(double reference) const {
  m_startsReference = reference;
  m_columnStarts.assign(1, m_hSpacing);
  double x = m_hSpacing;
  for (size_t c = 0; c < m_columns.size(); ++c) {
    if (m_document) {
      x += ColumnWidth(c, reference);
    } else {
      x += m_columns[c].leftExtra + ColumnWidth(c, reference) + m_columns[c].rightExtra + m_hSpacing;
    }
    if (m_collapse && c + 1 < m_vBorders.size()) x += m_vBorders[c + 1];
    m_columnStarts.push_back(x);
  }
  m_rowStarts.assign(1, m_vSpacing);
  double y = m_vSpacing;
  for (size_t r = 0; r < m_rows.Size(); ++r) {
    const auto* record = static_cast<const CTRow*>(m_rows.At(r));
    y += record->topExtra + RowHeight(r, reference) + record->bottomExtra + m_vSpacing;
    if (m_collapse && r + 1 < m_hBorders.size()) y += m_hBorders[r + 1];
    m_rowStarts.push_back(y);
  }
}

tq_rect CTable::GetCellRect(IHTMLObject* slot, int32_t column, int32_t row) const {
  const double reference = GetInnerWidth(true);
  // A width that is not a number still matches itself, so that it does not rebuild every time.
  const bool sameReference =
      m_startsReference == reference || (reference != reference && m_startsReference != m_startsReference);
  // The lists are rebuilt when the counts or the reference width differ from those they were made
  // with. Changes to widths or heights alone are not seen here, which is why the layout steps call
  // DropCellStarts.
  if (m_columnStarts.size() != m_columns.size() + 1 || m_rowStarts.size() != m_rows.Size() + 1 ||
      !sameReference)
    MakeCellStarts(reference);
  // An index past the end gives the position after the last column, and a negative one the first.
  const double x = m_columnStarts[std::min(static_cast<size_t>(std::max(column, 0)), m_columns.size())];
  const double y = m_rowStarts[std::min(static_cast<size_t>(std::max(row, 0)), m_rows.Size())];
  int32_t rowspan = 1;
  if (slot && slot->GetLayoutKind() == LayoutTableCellRef) rowspan = static_cast<CTCellRef*>(slot)->rowspan;
  return tq_rect(x, y, SpanWidth(slot, column, false), GetSpanHeight(row, rowspan, nullptr));
}

// Goes through the rows from top to bottom, since a spanning cell is judged in its last row, after
// the rows above it have reached their final heights. Only then can the table's size be summed and
// the positioned boxes be placed against it.
tq_rect CTable::FinishLayout(double width, double height) {
  (void)width;
  DropCellStarts();
  const double reference = GetInnerWidth(true);
  for (size_t r = 0; r < m_rows.Size(); ++r) {
    auto* row = static_cast<CTRow*>(m_rows.At(r));
    auto& slots = row->GetSlots();
    for (size_t c = 0; c < slots.Size(); ++c) {
      IHTMLObject* slot = slots.At(c);
      if (!slot) continue;
      CTCell* cell = nullptr;
      int32_t rowspan = 1;
      if (slot->GetLayoutKind() == LayoutTableCell) {
        cell = static_cast<CTCell*>(slot);
      } else if (slot->GetLayoutKind() == LayoutTableCellRef) {
        auto* ref = static_cast<CTCellRef*>(slot);
        // Of all the slots of a span only the one in its first column and last row is handled, so
        // its content is finished and counted once.
        if (ref->column != 1 || ref->row != ref->rowspan) continue;
        cell = ref->GetCell();
        rowspan = ref->rowspan;
      }
      if (!cell || !cell->GetContext()) continue;
      tq_size size{0, 0};
      cell->GetContext()->Finish(size);
      const double contentHeight = size.height;
      cell->SetBox(HtmlBox{0, 0, GetSpanWidth(slot, static_cast<int32_t>(c)), contentHeight});
      double needed = contentHeight;
      if (rowspan > 1) {
        const int32_t first = static_cast<int32_t>(r) - rowspan + 1;
        const double spanned = GetSpanHeight(first, rowspan, cell->GetStyle());
        // Only the height the spanned rows lack is added to the last one. With rows of 20 and 15,
        // no spacing or padding and content of 50, the span offers 35 and the last row grows from
        // 15 to 30.
        needed = RowHeight(r, reference) + std::max(0.0, contentHeight - spanned);
      }
      row->specifiedHeight = std::max(row->specifiedHeight, needed);
    }
  }
  tq_rect rect{0, 0, 0, 0};
  ComputeSize(rect);
  if (height > 0) {
    tq_rect frame(rect.x, rect.y, rect.width, height);
    // The absolute boxes may raise the frame's height, and the fixed ones are then laid out
    // against the raised frame. The table's own box is not affected.
    LayoutPositioned(m_absolute, frame);
    LayoutPositioned(m_fixed, frame);
  }
  SetBox(HtmlBox{rect.x, rect.y, rect.width, rect.height});
  return rect;
}

// Two passes are needed: the first finishes the boxes and grows the frame until it holds them, the
// second applies fractional heights against the final frame. In a frame of 800, a box 300 high
// with a top of 600 raises it to 900, and a height fraction of 0.5 then means 450.
void CTable::LayoutPositioned(tq_vector<ISmartPtr<CXHTMLPlaceContext>>& list, tq_rect& frame) {
  for (auto& context : list) {
    if (!context) continue;
    tq_size size{0, 0};
    context->Finish(size);
    IStyle* style = context->GetStyle();
    if (style) {
      const double styleHeight = style->GetHeight(nullptr, false, IsHighDpi(style));
      if (styleHeight > size.height) size.height = styleHeight;
    }
    HtmlBox box = *context->GetBox();
    box.width = size.width;
    box.height = size.height;
    context->SetBox(box);
    double top = 0;
    const double reference = frame.height;
    if (style && style->GetTop(&reference, &top)) {
      frame.height = std::max(frame.height, size.height + top);
    } else {
      frame.height = std::max(frame.height, size.height);
    }
  }
  for (auto& context : list) {
    if (!context || !context->GetStyle()) continue;
    IStyle* style = context->GetStyle();
    // Read as a fraction here, where the first pass read an absolute height; anything above the
    // whole frame is cut to 1. It can only make a box taller.
    const double fraction = std::min(1.0, style->GetHeight(nullptr, true, IsHighDpi(style)));
    HtmlBox box = *context->GetBox();
    if (fraction > 0 && box.height < fraction * frame.height) {
      box.height = fraction * frame.height;
      context->SetBox(box);
    }
  }
}

// Sets the row boxes as well, which Paint uses to find the rows on a page, so the y summed here
// must agree with the row starts from MakeCellStarts. With a spacing of 2 and rows of 20 and 30,
// the boxes start at 2 and 24 and the height is 56.
void CTable::ComputeSize(tq_rect& rect) {
  const double reference = GetInnerWidth(true);
  double width = m_hSpacing;
  for (size_t c = 0; c < m_columns.size(); ++c) {
    width += ColumnWidth(c, reference);
    if (!m_document) width += m_columns[c].leftExtra + m_columns[c].rightExtra + m_hSpacing;
    // Only the lines between columns count towards the width. The outer left line becomes part of
    // the box's offset below.
    if (m_collapse && c > 0 && c < m_vBorders.size()) width += m_vBorders[c];
  }
  double height = m_vSpacing;
  for (size_t r = 0; r < m_rows.Size(); ++r) {
    auto* row = static_cast<CTRow*>(m_rows.At(r));
    if (m_collapse && r > 0 && r < m_hBorders.size()) height += m_hBorders[r];
    const double rowHeight = row->topExtra + RowHeight(r, reference) + row->bottomExtra;
    row->SetBox(HtmlBox{0, height, width, rowHeight});
    height += rowHeight + m_vSpacing;
  }
  double x = 0;
  double y = 0;
  IStyle* style = m_style.Get();
  if (style && !m_document) {
    const double container = m_containerWidth;
    x = style->GetMarginLeft(&container);
    y = style->GetMarginTop(&container);
    if (m_collapse) {
      x += m_vBorders.empty() ? 0.0 : m_vBorders.front();
      y += m_hBorders.empty() ? 0.0 : m_hBorders.front();
    } else {
      x += style->GetPaddingLeft(&container) + style->GetBorderLeftWidth();
      y += style->GetPaddingTop(&container) + style->GetBorderTopWidth();
    }
  }
  rect = tq_rect(x, y, width, height);
}

}  // namespace TQ::XHTML
