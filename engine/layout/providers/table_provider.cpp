/*
 * Holds a sheet format and a grid of cell settings, and from them computes where each source page
 * lands. InsertPages turns the page set into real sheets with one placeholder per used cell, while
 * DrawPage paints a sample of a single sheet. Both walk the positions through CellOfPosition and
 * take geometry from CellRect and Placement, so sample and result agree. The cells lie row by row
 * in m_cells, whose length must equal columns times rows. Saving and loading rely on that same
 * order.
 */
#include "engine/layout/providers/table_provider.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/drawing_context.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_limits.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/placeholder.h"

namespace TQ {
namespace Layout {

namespace {

constexpr uint32_t kMaxGrid = 255;

}  // namespace

// The cell list is sized from m_columns and m_rows, which works because they are declared before
// m_cells and so already hold their defaults: 2 by 2 gives four cells.
CTableProvider::CTableProvider(CLayoutDocument* document)
    : CProvider(document), m_cells(m_columns * m_rows) {}

CTableProvider::CCell& CTableProvider::Cell(uint32_t column, uint32_t row) {
  // Both coordinates are checked, not just the final index: in a grid 2 wide, column 2 of row 0
  // would otherwise reach index 2, which is column 0 of row 1.
  if (column >= m_columns || row >= m_rows) ThrowEngineError(ErrorOutOfRange);
  return m_cells[column + row * m_columns];
}

void CTableProvider::SetSheet(const tq_size& size, const CMargins& margins, double gapH, double gapV) {
  // The size tests are negated "greater than" comparisons, so a NaN fails them too. The gaps need
  // only be finite, so cells can still come out too small; the users of CellSize test for that.
  // Nothing is stored until all tests pass.
  if (!(size.width > 10 && size.height > 10 && size.width - margins.left - margins.right > 10 &&
        size.height - margins.top - margins.bottom > 10) ||
      !IsValidPageSize(size.width) || !IsValidPageSize(size.height) || !std::isfinite(gapH) ||
      !std::isfinite(gapV))
    ThrowEngineError(ErrorInvalidParam);
  m_sheet = size;
  m_margins = margins;
  m_gapH = gapH;
  m_gapV = gapV;
}

void CTableProvider::SetGrid(uint32_t columns, uint32_t rows, int32_t order) {
  if (columns < 1 || columns > kMaxGrid || rows < 1 || rows > kMaxGrid) ThrowEngineError(ErrorInvalidParam);
  if (columns != m_columns || rows != m_rows) {
    // Changing the width changes the index of a cell: column 0 of row 1 moves from index 2 to 3
    // when a grid grows from 2 to 3 columns. Cells are therefore moved by coordinate into a fresh
    // list, where added ones keep their defaults and those outside the new grid are dropped.
    tq_vector<CCell> cells(columns * rows);
    for (uint32_t r = 0; r < std::min(rows, m_rows); ++r)
      for (uint32_t c = 0; c < std::min(columns, m_columns); ++c)
        cells[c + r * columns] = std::move(m_cells[c + r * m_columns]);
    m_cells = std::move(cells);
    m_columns = columns;
    m_rows = rows;
  }
  m_order = order;
}

void CTableProvider::SetCellAlignment(uint32_t column, uint32_t row, int32_t fit, int32_t hAlign,
                                      int32_t vAlign) {
  CCell& cell = Cell(column, row);
  cell.fit = fit;
  cell.hAlign = hAlign;
  cell.vAlign = vAlign;
}

bool CTableProvider::IsSharedDeco(IDecoElement* element, bool over) const {
  if (!element) return false;
  for (const CCell& cell : m_cells)
    if ((over ? cell.over : cell.back).Get() == element) return true;
  return false;
}

void CTableProvider::SetCellBack(uint32_t column, uint32_t row, IDecoElement* element) {
  CCell& cell = Cell(column, row);
  // Setting the element a cell already has does nothing, which also lets null pass for a cell
  // without one. Null for a decorated cell raises the error below, since IsSharedDeco answers
  // false for null.
  if (cell.back.Get() == element) return;
  if (!IsSharedDeco(element, false)) ThrowEngineError(ErrorInvalidParam);
  cell.back.Assign(element);
}

void CTableProvider::SetCellOver(uint32_t column, uint32_t row, IDecoElement* element) {
  CCell& cell = Cell(column, row);
  if (cell.over.Get() == element) return;
  if (!IsSharedDeco(element, true)) ThrowEngineError(ErrorInvalidParam);
  cell.over.Assign(element);
}

// Orders 1 to 4 run along the rows and 5 to 8 down the columns. With 3 columns and 2 rows,
// position 3 is column 0, row 1 in order 1; column 2, row 0 in order 4; column 1, row 1 in order
// 5; and column 1, row 0 in order 8. The position must be below C * R, or the unsigned
// subtractions wrap.
void CTableProvider::CellOfPosition(uint32_t i, uint32_t& column, uint32_t& row) const {
  const uint32_t C = m_columns, R = m_rows;
  switch (m_order) {
    case 2:
      row = i / C, column = C - 1 - i % C;
      break;
    case 3:
      row = R - 1 - i / C, column = i % C;
      break;
    case 4:
      row = R - 1 - i / C, column = C - 1 - i % C;
      break;
    case 5:
      row = i % R, column = i / R;
      break;
    case 6:
      row = i % R, column = C - 1 - i / R;
      break;
    case 7:
      row = R - 1 - i % R, column = i / R;
      break;
    case 8:
      row = R - 1 - i % R, column = C - 1 - i / R;
      break;
    default:
      row = i / C, column = i % C;
      break;
  }
}

tq_size CTableProvider::CellSize() const {
  // Gaps lie only between cells, hence one fewer than the cells. A sheet 600 wide with side
  // margins of 20, a gap of 10 and 2 columns gives (600 - 40 - 10) / 2 = 275.
  return {(m_sheet.width - m_margins.left - m_margins.right - (m_columns - 1) * m_gapH) / m_columns,
          (m_sheet.height - m_margins.top - m_margins.bottom - (m_rows - 1) * m_gapV) / m_rows};
}

tq_rect CTableProvider::CellRect(uint32_t column, uint32_t row) const {
  const tq_size cell = CellSize();
  return {m_margins.left + (m_gapH + cell.width) * column, m_margins.top + (m_gapV + cell.height) * row,
          cell.width, cell.height};
}

tq_matrix CTableProvider::Placement(uint32_t page, const CCell& cell) const {
  Viewer::IViewableDocument* source = GetDocument()->GetSourceViewable();
  double w = 0, h = 0;
  source->GetPageBox(page, w, h);
  // The page box comes in units of the source's resolution, and k turns it into points: at 144
  // units per inch k is 0.5, so 1200 units become 600 points. The same k goes into the scale, so
  // the matrix takes source units directly. The source must not be null here.
  const double k = 72.0 / source->GetResolution();
  const tq_size size = CellSize();
  const CFitPlacement fit =
      PlaceInBox(w * k, h * k, size.width, size.height, cell.fit, cell.hAlign, cell.vAlign);
  tq_matrix matrix = tq_matrix::MakeScale(fit.fx * k, fit.fy * k);
  matrix.Translate(fit.dx, fit.dy, true);
  return matrix;
}

uint32_t CTableProvider::InsertPages(uint32_t position) {
  Viewer::IViewableDocument* source = SourceWithPages();
  if (!source) return 0;
  const tq_vector<uint32_t> pages = SourcePages();
  CheckListLength(pages.size(), source->GetPageCount());
  const size_t n = pages.size();
  if (n == 0) return 0;
  const size_t used = std::count_if(m_cells.begin(), m_cells.end(), [](const CCell& c) { return c.used; });
  // Blind cells hold no page, and with no used cell at all the division below would be by zero.
  if (used == 0) return 0;
  // Rounds up, so that a partly filled last sheet counts: 10 pages on 4 used cells give (10 + 3) /
  // 4 = 3 sheets, the last with two pages.
  const size_t sheets = (n + used - 1) / used;
  const tq_size cell = CellSize();
  // Tested before the first sheet is inserted, so cells that are too small leave the document
  // unchanged.
  if (!(cell.width >= 5 && cell.height >= 5)) return 0;
  position = ClampPosition(position);
  size_t p = 0;
  for (size_t s = 0; s < sheets; ++s) {
    IPageEx* sheet = GetDocument()->InsertPage(position++, m_sheet.width, m_sheet.height);
    for (uint32_t i = 0; i < m_columns * m_rows && p < n; ++i) {
      uint32_t column = 0, row = 0;
      CellOfPosition(i, column, row);
      const CCell& at = m_cells[column + row * m_columns];
      // A blind cell uses up a position but no page, so p stays and the page goes to the next used
      // cell.
      if (!at.used) continue;
      IPlaceholderEx* placeholder = sheet->AddPlaceholder();
      placeholder->SetPageIndex(static_cast<int32_t>(pages[p]));
      placeholder->SetRect(CellRect(column, row));
      placeholder->SetMatrix(Placement(pages[p], at));
      placeholder->SetBack(at.back.Get());
      placeholder->SetOver(at.over.Get());
      ++p;
    }
  }
  return static_cast<uint32_t>(sheets);
}

tq_rect CTableProvider::GetPageBox(int32_t index) {
  if (index & kTableCellIndex) {
    // Index 0x1002001, for example, means column 1 and row 2. A cell outside the grid or under 5
    // by 5 falls back to the whole sheet.
    const uint32_t column = index & 0xFFF, row = (index >> 12) & 0xFFF;
    const tq_size cell = CellSize();
    if (column < m_columns && row < m_rows && cell.width >= 5 && cell.height >= 5)
      return CellRect(column, row);
  }
  return {0, 0, m_sheet.width, m_sheet.height};
}

bool CTableProvider::DrawPage(Graphics::IDrawingContext* context, int32_t index, const tq_matrix* matrix,
                              IDecoElement* skip) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing) return false;
  tq_matrix base;
  if (matrix) base = *matrix;
  const tq_vector<uint32_t> pages = SourcePages();
  Viewer::IViewableDocument* source = GetDocument()->GetSourceViewable();
  const tq_size cellSize = CellSize();
  bool drawn = false;
  // The sample starts at the first page of the set whatever the index is; the index only chooses
  // the cell outlined in blue at the end.
  size_t p = 0;
  for (uint32_t i = 0; i < m_columns * m_rows; ++i) {
    uint32_t column = 0, row = 0;
    CellOfPosition(i, column, row);
    const CCell& cell = m_cells[column + row * m_columns];
    if (!cell.used) continue;
    const tq_rect box = CellRect(column, row);
    DrawDeco(context, cell.back.Get(), {box.x, box.y}, base, skip);
    if (p < pages.size() && source && cellSize.width >= 5 && cellSize.height >= 5) {
      // This scale cancels the factor k inside Placement: at 144 units per inch, 2 * 0.5 = 1, so
      // only the fit remains. The cell's origin and then the caller's matrix follow.
      tq_matrix place = tq_matrix::MakeScale(source->GetResolution() / 72.0, source->GetResolution() / 72.0);
      place.Multiply(Placement(pages[p], cell), true);
      place.Translate(box.x, box.y, true);
      place.Multiply(base, true);
      tq_rect clip = box;
      // The clip has to go through the caller's matrix like the page itself. It keeps a page
      // larger than its cell from spilling into its neighbours.
      base.TransformRect(clip);
      drawing->PushClip(&clip);
      drawn |= DrawSourcePage(context, pages[p], SourcePageSize(pages[p]), place);
      drawing->PushClip(nullptr);
      ++p;
    }
    // Comes after the page and after its clip has been ended, so that the decoration lies on top.
    DrawDeco(context, cell.over.Get(), {box.x, box.y}, base, skip);
  }
  const ColorRecord grey = {ColorTagRGB8, {60, 60, 60}, 0}, blue = {ColorTagRGB8, {60, 60, 255}, 0};
  auto outline = [&](tq_rect area, const ColorRecord& color) {
    base.TransformRect(area);
    drawing->DrawRectangle(area, color, true, 1, 1, 1, nullptr, false);
  };
  // Cells are outlined singly only if each direction with several cells has a gap above 1. With 3
  // columns, 2 rows, a horizontal gap of 5 and no vertical one, the last branch draws three strips
  // over the full inner height instead.
  const bool apart = (m_gapH > 1 || m_columns == 1) && (m_gapV > 1 || m_rows == 1) && m_columns * m_rows > 1;
  const double inner = m_sheet.width - m_margins.left - m_margins.right;
  const double innerH = m_sheet.height - m_margins.top - m_margins.bottom;
  if (apart) {
    for (uint32_t r = 0; r < m_rows; ++r)
      for (uint32_t c = 0; c < m_columns; ++c) outline(CellRect(c, r), grey);
  } else if (m_gapV > 1 && m_rows > 1) {
    for (uint32_t r = 0; r < m_rows; ++r)
      outline({m_margins.left, CellRect(0, r).y, inner, cellSize.height}, grey);
  } else if (m_gapH > 1 && m_columns > 1) {
    for (uint32_t c = 0; c < m_columns; ++c)
      outline({CellRect(c, 0).x, m_margins.top, cellSize.width, innerH}, grey);
  }
  if (index & kTableCellIndex) {
    const uint32_t column = index & 0xFFF, row = (index >> 12) & 0xFFF;
    if (column < m_columns && row < m_rows) outline(CellRect(column, row), blue);
  }
  // True if at least one source page was drawn; decorations and outlines do not count.
  return drawn;
}

void CTableProvider::SaveProperties(XML::Node* providerElement, IPackage* package) {
  XML::Node* properties = SavePageSet(providerElement);
  WriteSheetAttributes(properties, m_sheet, m_margins);
  WriteNumberAttribute(properties, u"ShMh", m_gapH);
  WriteNumberAttribute(properties, u"ShMv", m_gapV);
  properties->SetAttributeInt(u"Order", m_order);
  properties->SetAttributeInt(u"Rows", static_cast<int32_t>(m_rows));
  properties->SetAttributeInt(u"Cols", static_cast<int32_t>(m_columns));
  XML::Node* last = nullptr;
  for (const CCell& cell : m_cells) {
    // The elements carry no coordinates, so their sequence alone tells which cell they belong to,
    // and a blind cell must be written too. Its alignment and decorations are not saved; after
    // loading it has the defaults.
    last = properties->CreateChild(last, u"C", XML::XmlElement);
    if (!cell.used) {
      last->SetAttributeInt(u"Blind", 1);
      continue;
    }
    last->SetAttributeInt(u"Fit", cell.fit);
    last->SetAttributeInt(u"Ha", cell.hAlign);
    last->SetAttributeInt(u"Va", cell.vAlign);
    SaveDecoName(last, u"BCD", cell.back.Get(), package);
    SaveDecoName(last, u"OVD", cell.over.Get(), package);
  }
}

void CTableProvider::LoadProperties(XML::Node* providerElement, IPackage* package) {
  XML::Node* properties = PropertiesElement(providerElement);
  LoadPageSet(properties);
  ReadSheetAttributes(properties, m_sheet, m_margins);
  m_gapH = ReadNumberAttribute(properties, u"ShMh");
  m_gapV = ReadNumberAttribute(properties, u"ShMv");
  m_order = ReadIntAttribute(properties, u"Order");
  // Clamping keeps the grid usable whatever the file says: 0 becomes 1 and 1000 becomes 255.
  // CellSize divides by these numbers.
  m_rows = static_cast<uint32_t>(std::clamp<int32_t>(ReadIntAttribute(properties, u"Rows"), 1, kMaxGrid));
  m_columns = static_cast<uint32_t>(std::clamp<int32_t>(ReadIntAttribute(properties, u"Cols"), 1, kMaxGrid));
  // Replaces all old cells, so those for which the file has no element keep the defaults.
  m_cells.assign(m_columns * m_rows, CCell());
  size_t i = 0;
  for (XML::Node* child = properties->GetFirstChild(); child && i < m_cells.size();
       child = child->GetNextSibling()) {
    // Nodes of other kinds are passed over without using up a cell, which keeps elements and cells
    // in step. Elements beyond the grid are ignored.
    if (child->GetType() != XML::XmlElement) continue;
    CCell& cell = m_cells[i++];
    if (ReadIntAttribute(child, u"Blind") != 0) {
      cell.used = false;
      continue;
    }
    cell.fit = ReadIntAttribute(child, u"Fit");
    cell.hAlign = ReadIntAttribute(child, u"Ha");
    cell.vAlign = ReadIntAttribute(child, u"Va");
    LoadDecoName(child, u"BCD", cell.back, package);
    LoadDecoName(child, u"OVD", cell.over, package);
  }
}

}  // namespace Layout
}  // namespace TQ
