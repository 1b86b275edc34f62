/*
 * Reads a table into rows and cells, works out column positions and row heights, and places the
 * rows over as many page areas as they need. Each cell has its own CWordContext with a flow of its
 * own, which PlaceCell maps onto the parent's flow. Read, Measure and Place must run in that
 * order, since Place relies on the positions and heights Measure leaves behind. Between areas, the
 * next row and the cells cut at the area's end wait in page.resumeTable.
 */
#include "engine/ooxml/docx/layout_table.h"

#include <algorithm>

#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/docx/layout_package.h"
#include "engine/ooxml/ooxml_xml.h"

namespace TQ::OOXML::DOCX {
namespace {

constexpr double kTwips = 0.05;
// Limits the declared grid columns, the columns skipped before a row and the span of a cell, so a
// huge number in the document cannot blow up the grid.
constexpr uint32_t kMaxGridColumns = 1000;

double Twips(const XML::Node* node, const char16_t* name, double fallback) {
  const int64_t value = AttributeInt(node, name, INT64_MIN);
  if (value == INT64_MIN) return fallback;
  return std::clamp<double>(value * kTwips, -14400, 14400);
}

// `tc` children of a row, also inside content controls and custom XML around them.
void CollectCells(XML::Node* parent, tq_vector<XML::Node*>& out, int depth) {
  // Cells keep document order, which Read needs to count their grid places. Cells inside up to
  // eight nested wrappers are found; deeper ones are left out.
  for (XML::Node* child = FirstElement(parent); child; child = NextElement(child)) {
    if (IsElement(child, u"tc")) {
      out.push_back(child);
    } else if (depth < 8 && (IsElement(child, u"sdt") || IsElement(child, u"customXml"))) {
      XML::Node* content = IsElement(child, u"sdt") ? XmlFindChildByName(child, u"sdtContent") : child;
      CollectCells(content, out, depth + 1);
    }
  }
}

}  // namespace

void CWordTable::Read(CWordContext& parent, XML::Node* tbl) {
  XML::Node* tblPr = XmlFindChildByName(tbl, u"tblPr");
  if (const char16_t* id = XmlGetAttributeText(XmlFindChildByName(tblPr, u"tblStyle"), u"val", nullptr)) style = id;
  // A table without a style of its own takes the parent's. This is settled before the rows,
  // because the cells push the style before reading their blocks.
  if (style.empty() && parent.GetTableStyle()) style = *parent.GetTableStyle();
  if (const char16_t* jc = XmlGetAttributeText(XmlFindChildByName(tblPr, u"jc"), u"val", nullptr))
    justification = jc[0] == u'c' ? 2 : (jc[0] == u'r' || jc[0] == u'e') ? 3 : 0;
  XML::Node* ind = XmlFindChildByName(tblPr, u"tblInd");
  // An indent whose type starts with "p", as in "pct", is a percentage rather than a length and is
  // ignored.
  if (ind && !(XmlGetAttributeText(ind, u"type", nullptr) && XmlGetAttributeText(ind, u"type", nullptr)[0] == u'p'))
    indent = Twips(ind, u"w", 0);
  if (XML::Node* margins = XmlFindChildByName(tblPr, u"tblCellMar")) {
    XML::Node* left = XmlFindChildByName(margins, u"left");
    if (!left) left = XmlFindChildByName(margins, u"start");
    XML::Node* right = XmlFindChildByName(margins, u"right");
    if (!right) right = XmlFindChildByName(margins, u"end");
    // A missing left or right element leaves the member's present value, while 5.4 points applies
    // to an element without a width.
    if (left) marginLeft = std::clamp(Twips(left, u"w", 5.4), 0.0, 200.0);
    if (right) marginRight = std::clamp(Twips(right, u"w", 5.4), 0.0, 200.0);
    marginTop = std::clamp(Twips(XmlFindChildByName(margins, u"top"), u"w", 0), 0.0, 200.0);
    marginBottom = std::clamp(Twips(XmlFindChildByName(margins, u"bottom"), u"w", 0), 0.0, 200.0);
  }
  uint32_t widest = 0;
  for (XML::Node* child = FirstElement(tbl); child; child = NextElement(child)) {
    if (IsElement(child, u"tblGrid")) {
      for (XML::Node* col = FirstElement(child); col; col = NextElement(col))
        if (IsElement(col, u"gridCol") && gridWidths.size() < kMaxGridColumns)
          gridWidths.push_back(std::max(0.0, Twips(col, u"w", 0)));
      continue;
    }
    if (!IsElement(child, u"tr")) continue;
    rows.emplace_back();
    // The current row is already in `rows`, so its index is rows.size() - 1 in the merge search
    // below.
    CTableRow& row = rows.back();
    XML::Node* trPr = XmlFindChildByName(child, u"trPr");
    if (XML::Node* height = XmlFindChildByName(trPr, u"trHeight")) {
      row.minHeight = std::clamp(Twips(height, u"val", 0), 0.0, 14400.0);
      const char16_t* rule = XmlGetAttributeText(height, u"hRule", nullptr);
      row.exactHeight = rule && rule[0] == u'e';
    }
    tq_vector<XML::Node*> cells;
    CollectCells(child, cells, 0);
    // The grid column where the next cell starts. With one column skipped before the row, cells
    // spanning 2 and 1 start at 1 and 3, and the row ends at 4.
    uint32_t place = 0;
    if (XML::Node* before = XmlFindChildByName(trPr, u"gridBefore"))
      place = static_cast<uint32_t>(std::clamp<int64_t>(AttributeInt(before, u"val", 0), 0, kMaxGridColumns));
    for (XML::Node* tc : cells) {
      XML::Node* tcPr = XmlFindChildByName(tc, u"tcPr");
      const uint32_t span = static_cast<uint32_t>(
          std::clamp<int64_t>(AttributeInt(XmlFindChildByName(tcPr, u"gridSpan"), u"val", 1), 1, kMaxGridColumns));
      XML::Node* vMerge = XmlFindChildByName(tcPr, u"vMerge");
      const char16_t* mergeValue = XmlGetAttributeText(vMerge, u"val", nullptr);
      // A merge element without a value continues the cell above; a value starting with "r" begins
      // a new merged cell.
      const bool restart = vMerge && mergeValue && mergeValue[0] == u'r';
      if (vMerge && !restart && rows.size() > 1) {
        // A continuation joins the cell above that covers the same grid place.
        CTableCell* above = nullptr;
        for (size_t r = rows.size() - 1; r-- > 0 && !above;) {
          for (CTableCell& cell : rows[r].cells)
            if (cell.gridStart == place && r + cell.rowSpan == rows.size() - 1) above = &cell;
        }
        // The continuation's own blocks are not read. Without a match above, it becomes an
        // ordinary cell.
        if (above) {
          ++above->rowSpan;
          place += span;
          continue;
        }
      }
      CTableCell cell;
      cell.gridStart = place;
      cell.span = span;
      cell.context = std::make_unique<CWordContext>(parent.GetFormat(), parent.GetPackage(), parent.GetRelationships());
      cell.context->depth = parent.depth + 1;
      if (!style.empty()) cell.context->PushTableStyle(style);
      cell.context->ReadBlocks(FirstElement(tc), nullptr);
      row.cells.push_back(std::move(cell));
      place = std::min(kMaxGridColumns, place + span);
    }
    widest = std::max(widest, place);
  }
  while (gridWidths.size() < widest) gridWidths.push_back(0);
}

// Columns under 1 point are automatic and share what the fixed ones leave: with 468 points and
// widths 100, 0, 0, each gets 184 and the edges are 0, 100, 284 and 468. If none is automatic, the
// table keeps its fixed width and can be shifted: 300 points centred in 468 start at 84.
void CWordTable::ComputeColumns(double available) {
  x = 0;
  width = available;
  double fixed = 0;
  uint32_t automatic = 0;
  for (double w : gridWidths) {
    if (w < 1) ++automatic;
    else fixed += w;
  }
  if (justification == 0) {
    x = indent;
    width -= indent;
  }
  // One more entry than columns, so positions[i + 1] is the right edge of column i. Even an empty
  // grid has one entry, which the `size() - 1` in CellWidth and PlaceCell depends on.
  positions.assign(gridWidths.size() + 1, 0);
  tq_vector<double> widths(gridWidths);
  if (automatic) {
    // Kept at 1 point or more when the fixed columns already fill the width; the table then grows
    // wider than the space available.
    const double share = std::max(1.0, (width - fixed) / automatic);
    for (double& w : widths)
      if (w < 1) w = share;
  } else {
    width = fixed;
    if (justification == 2) x += std::max(0.0, available - fixed) * 0.5;
    if (justification == 3) x += std::max(0.0, available - fixed);
  }
  for (size_t i = 0; i < widths.size(); ++i) positions[i + 1] = positions[i] + widths[i];
  if (automatic) width = positions.back();
}

double CWordTable::CellWidth(const CTableCell& cell) const {
  const size_t first = std::min<size_t>(cell.gridStart, positions.size() - 1);
  const size_t last = std::min<size_t>(cell.gridStart + cell.span, positions.size() - 1);
  return positions[last] - positions[first];
}

// Returns what the table adds to the flow: the spacing still owed by the content before it plus
// its own height. With total 200, pendingAfter 8 and a height of 50, y is 208 and the result 58. A
// repeated call adds 0.
double CWordTable::Measure(CWordLtCtx& context) {
  if (measured) return 0;
  measured = true;
  y = context.total + std::max(0.0, context.pendingAfter);
  // Cleared because y now includes it; otherwise the spacing could count twice.
  context.pendingAfter = 0;
  ComputeColumns(context.width);
  double total = 0;
  // Vertically merged cells still to be covered: the row they end in and their height.
  struct Open {
    size_t lastRow;
    double top;
    double height;
  };
  tq_vector<Open> open;
  for (size_t r = 0; r < rows.size(); ++r) {
    CTableRow& row = rows[r];
    row.rowTop = total;
    double height = 0;
    for (CTableCell& cell : row.cells) {
      const double inner = std::max(1.0, CellWidth(cell) - marginLeft - marginRight);
      cell.contentHeight = cell.context->MeasureBlocks(inner) + marginTop + marginBottom;
      if (cell.rowSpan <= 1) height = std::max(height, cell.contentHeight);
      else open.push_back({r + cell.rowSpan - 1, row.rowTop, cell.contentHeight});
    }
    // A merged cell stretches the last row it covers, and not the earlier ones. If it starts at 0
    // with 60 points of content and its second row starts at 20, that row becomes at least 40
    // high.
    for (const Open& o : open)
      if (o.lastRow == r) height = std::max(height, o.top + o.height - row.rowTop);
    // An exact height overrules the content, merged cells included, but only if it is above zero.
    if (row.exactHeight && row.minHeight > 0) height = row.minHeight;
    else height = std::max(height, row.minHeight);
    row.height = height;
    total += height;
    open.erase(std::remove_if(open.begin(), open.end(), [&](const Open& o) { return o.lastRow <= r; }), open.end());
  }
  height = total;
  return (y - context.total) + height;
}

bool CWordTable::PlaceCell(CPlaceTarget& target, CWordPgCtx& page, CWordTableCtx::Pending& state) {
  const double areaStart = page.start;
  const double areaEnd = page.start + page.height;
  CWordPgCtx& cellPage = *state.page;
  // The cell's flow starts below its top margin.
  const double top = state.top + marginTop;
  // If the area starts at 600 and the cell's content at 550, the cell resumes 50 points into its
  // own flow at the top of the area. Content starting at 650 begins at 0, placed 50 points down.
  cellPage.start = std::max(0.0, areaStart - top);
  cellPage.y = page.y + std::max(0.0, top - areaStart);
  cellPage.height = std::max(1.0, areaEnd - std::max(areaStart, top));
  cellPage.x = page.x + x + positions[std::min<size_t>(state.cell->gridStart, positions.size() - 1)] + marginLeft;
  cellPage.areaUsed = !page.firstInArea;
  const int32_t area = target.area;
  // Changed just while the cell is laid out and restored afterwards; a nonzero value, as in a
  // nested table, stays.
  if (target.area == 0) target.area = 3;
  const int32_t result = state.cell->context->LayoutOnPage(target, cellPage);
  target.area = area;
  return result == PlaceFinished;
}

// Places rows until the table or the area ends. After PlaceAreaFull, a further call with the same
// page context goes on from the saved state; the pending entries point into `rows`, which must not
// change in between.
int32_t CWordTable::Place(CPlaceTarget& target, CWordPgCtx& page) {
  const double areaEnd = page.start + page.height;
  if (!page.resumeTable) page.resumeTable = std::make_unique<CWordTableCtx>();
  CWordTableCtx& state = *page.resumeTable;
  bool placed = false;
  // Cells cut at the end of the previous area go on first.
  tq_vector<CWordTableCtx::Pending> still;
  for (CWordTableCtx::Pending& pending : state.pending) {
    if (!PlaceCell(target, page, pending)) still.push_back(std::move(pending));
    placed = true;
  }
  state.pending = std::move(still);
  if (placed) page.firstInArea = false;
  for (size_t r = state.nextRow; r < rows.size(); ++r) {
    const CTableRow& row = rows[r];
    const double top = y + row.rowTop;
    const double bottom = top + row.height;
    // In an area that is still empty the row is tried regardless, so each area makes progress.
    if (top >= areaEnd && !page.firstInArea) {
      state.nextRow = r;
      page.current = std::max(page.current, std::min(top, areaEnd));
      return PlaceAreaFull;
    }
    // Unfinished cells are held apart until the row is accepted. If it moves to the next area,
    // this attempt is dropped and its cells start afresh.
    tq_vector<CWordTableCtx::Pending> started;
    bool any = false;
    for (const CTableCell& cell : row.cells) {
      CWordTableCtx::Pending cellState{&cell, top, std::make_unique<CWordPgCtx>()};
      const bool finished = PlaceCell(target, page, cellState);
      if (!cellState.page->firstInArea || cellState.page->resumeIndex > 0) any = true;
      if (!finished) started.push_back(std::move(cellState));
    }
    const bool empty = row.cells.empty();
    // The 0.01 absorbs rounding in the summed heights.
    if (!any && !empty && !page.firstInArea && bottom > areaEnd + 0.01) {
      // Not one line of the row fits: it starts the next area.
      state.nextRow = r;
      return PlaceAreaFull;
    }
    page.firstInArea = false;
    for (auto& cellState : started) state.pending.push_back(std::move(cellState));
    if (bottom > areaEnd + 0.01 && !state.pending.empty()) {
      // The row itself is done with; its unfinished cells go on through `pending`.
      state.nextRow = r + 1;
      double resume = bottom;
      // The next area has to start at the earliest point any cut cell still needs: cells stopped
      // at 690 and 670 give 670. At least one point past the start is taken, so the flow moves on.
      for (const auto& pending : state.pending)
        resume = std::min(resume, pending.top + marginTop + std::max(pending.page->current, pending.page->start));
      page.current = std::max(resume, page.start + 1);
      return PlaceAreaFull;
    }
    // Reached also with cells pending if the row ends inside the area, as with a merged cell that
    // runs on beside the next rows.
    page.current = bottom;
  }
  if (!state.pending.empty()) {
    // No rows remain, so the next call just continues the cut cells.
    state.nextRow = rows.size();
    double resume = y + height;
    for (const auto& pending : state.pending)
      resume = std::min(resume, pending.top + marginTop + std::max(pending.page->current, pending.page->start));
    page.current = std::max(resume, page.start + 1);
    return PlaceAreaFull;
  }
  page.current = y + height;
  // The page context is shared with later tables, which would otherwise start from this table's
  // next row.
  page.resumeTable.reset();
  return PlaceFinished;
}

}  // namespace TQ::OOXML::DOCX
