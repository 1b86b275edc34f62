/*
 * Backs the public table classes with the engine's table: signed arguments are converted, wrappers
 * passed in are unwrapped, and results go out in newly made wrappers. A column, row, cell or span
 * wrapper holds an anchor on the content and plain engine pointers, while a border line is
 * counted. For columns, rows and cells, GetAnchor is the gate: it checks the anchor, finds the
 * part in its table by address, then checks that the table is still in the content. Deleting
 * columns or rows ends in BumpContent, which makes older wrappers stale; inserting does not.
 * Border lines and character styles are accepted only from the same content.
 */
#include "engine/winrt/content/table_impl.h"

#include <memory>

#include "engine/content/shapes/border_line.h"
#include "engine/content/shapes/table_shape.h"
#include "engine/content/shapes/text_block.h"
#include "engine/foundation/errors.h"
#include "engine/winrt/content/text_block_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "tq/uwp/content/border_line.h"
#include "tq/uwp/content/char_style.h"
#include "tq/uwp/content/margins.h"
#include "tq/uwp/content/shape_table.h"
#include "tq/uwp/content/table_cell.h"
#include "tq/uwp/content/table_col.h"
#include "tq/uwp/content/table_row.h"
#include "tq/uwp/content/table_span.h"
#include "tq/uwp/content/text_block.h"

namespace TQ::UWP::Content::Impl {

using namespace ::TQ::Content;
using ::TQ::UWP::Helpers::ColorRecordFromWinRT;
using ::TQ::UWP::Helpers::ColorToWinRT;

namespace {

// Index arguments of the public side are signed; a negative one is as far outside as the
// largest unsigned index, which every engine range check refuses.
uint32_t Index(int32_t value) { return static_cast<uint32_t>(value); }

// A table of `columns` by `rows` cells within the cell budget.
void CheckCellBudget(uint64_t columns, uint64_t rows) {
  // The factors are 64-bit, so two 32-bit counts cannot wrap round and slip under the limit. 128
  // columns by 256 rows give exactly 32768 cells and pass; 129 by 256 give 33024 and raise
  // ErrorInvalidParam.
  if (columns * rows > kMaxTableCells) ThrowEngineError(ErrorInvalidParam);
}

// Makes a new wrapper on each call, so two requests for one cell give two wrappers around the same
// engine pointer. The table goes along because a cell can be checked only by searching its table.
Platform::CRuntimePtr<TableCell> WrapCell(const CAnchor& anchor, IShapeTable* table, CTableCell* cell) {
  return TableCell::FromImpl(std::make_unique<CTableCellObject>(anchor, table, cell));
}

Platform::CRuntimePtr<TableCol> WrapColumn(const CAnchor& anchor, IShapeTable* table, CTableCol* column) {
  return TableCol::FromImpl(std::make_unique<CTableColObject>(anchor, table, column));
}

Platform::CRuntimePtr<TableRow> WrapRow(const CAnchor& anchor, IShapeTable* table, CTableRow* row) {
  return TableRow::FromImpl(std::make_unique<CTableRowObject>(anchor, table, row));
}

// A side, column or row without a line has no wrapper either, so null goes straight back to the
// caller.
Platform::CRuntimePtr<BorderLine> WrapBorder(const CAnchor& anchor, CBorderLine* line) {
  if (!line) return nullptr;
  return BorderLine::FromImpl(std::make_unique<CBorderLineObject>(anchor, line));
}

// The engine line of a wrapper; null for null. A line made for another content refers to that
// content's pen, which must not outlive it inside this table: ErrorInvalidParam.
CBorderLine* UnwrapBorder(BorderLine* line, const IRefObject* owner) {
  // The result is borrowed from the wrapper and adds no count of its own. Only the owner is
  // compared here; whether the wrapper is still current is a separate test, which callers make
  // through Check beforehand.
  if (!line) return nullptr;
  CBorderLineObject* impl = line->GetImplementation();
  if (impl->GetAnchor().GetOwner() != owner) ThrowEngineError(ErrorInvalidParam);
  return impl->GetLine();
}

// A wrapper handed in as a template or border must still be current.
template <class W>
auto* CurrentImpl(W* wrapper) {
  // The cast gives null the same type as the other return; with a deduced return type both must
  // agree.
  if (!wrapper) return static_cast<decltype(wrapper->GetImplementation())>(nullptr);
  auto* impl = wrapper->GetImplementation();
  impl->GetAnchor().Check();
  return impl;
}

// The text blocks of a column's cells; cells covered by a span have none and are passed over.
template <class F>
void ForEachColumnBlock(IShapeTable* table, uint32_t column, F&& apply) {
  // The row count is read once, so the callback must not add or remove rows.
  for (uint32_t row = 0, n = table->GetRowCount(); row < n; ++row)
    if (CTextBlock* block = table->GetCell(column, row)->GetTextBlock()) apply(block);
}

// The public side codes name every row 16 and every column 32; the engine table counts them
// the other way round.
uint32_t EngineSides(int32_t side) {
  // Only the single codes 16 and 32 need exchanging. Codes 48 and 63 contain both bits, so the
  // exchange would leave them as they are, and 1, 2, 4, 8 and 15 contain neither.
  const uint32_t sides = static_cast<uint32_t>(side);
  switch (sides) {
    case 16:
      return 32;
    case 32:
      return 16;
    default:
      return sides;
  }
}

}  // namespace

// Compares addresses and never reads through `column`, so it can be asked about a column that has
// already been freed. The table itself must be alive.
bool TableHolds(IShapeTable* table, const CTableCol* column) {
  for (uint32_t i = 0, n = table->GetColumnCount(); i < n; ++i)
    if (table->GetColumn(i) == column) return true;
  return false;
}

bool TableHolds(IShapeTable* table, const CTableRow* row) {
  for (uint32_t i = 0, n = table->GetRowCount(); i < n; ++i)
    if (table->GetRow(i) == row) return true;
  return false;
}

// Goes through the rows rather than the grid, so its cost grows with the number of cells: a cell
// missing from a table of 100 rows by 20 columns costs 2000 comparisons.
bool TableHolds(IShapeTable* table, const CTableCell* cell) {
  for (uint32_t r = 0, rows = table->GetRowCount(); r < rows; ++r) {
    CTableRow* row = table->GetRow(r);
    for (uint32_t c = 0, cells = row->GetCellCount(); c < cells; ++c)
      if (row->GetCell(c) == cell) return true;
  }
  return false;
}

// The order matters: IsHeld reads through the table pointer, so the anchor has to be confirmed
// first. A part that has left its table, or whose table has left the content, raises
// ErrorInvalidUse even while the anchor is current.
const CAnchor& CTablePartBase::GetAnchor() const {
  m_anchor.Check();
  if (!IsHeld() || !ShapeInContent(m_table)) ThrowEngineError(ErrorInvalidUse);
  return m_anchor;
}

// The shared GetAnchor calls this to learn whether the column is still one of the table's own.
bool CTableColObject::IsHeld() const { return TableHolds(GetTable(), m_column); }

bool CTableRowObject::IsHeld() const { return TableHolds(GetTable(), m_row); }

// The table.

IShapeTable* CShapeTableObject::Table() const { return As<IShapeTable>(); }

int32_t CShapeTableObject::GetColumnCount() { return static_cast<int32_t>(Table()->GetColumnCount()); }
int32_t CShapeTableObject::GetRowCount() { return static_cast<int32_t>(Table()->GetRowCount()); }

// The span wrapper keeps the table, not a copy of the list, so spans added later show through a
// wrapper obtained earlier.
Platform::CRuntimePtr<TableSpan> CShapeTableObject::GetSpans() {
  return TableSpan::FromImpl(std::make_unique<CTableSpanObject>(GetAnchor(), Table()));
}

void CShapeTableObject::Resize(int32_t columns, int32_t rows) {
  IShapeTable* table = Table();
  const uint32_t c = columns < 1 ? 1 : static_cast<uint32_t>(columns);
  const uint32_t r = rows < 1 ? 1 : static_cast<uint32_t>(rows);
  CheckCellBudget(c, r);
  // Worked out before SetDimensions, which changes the counts being compared. Going from 4 by 3 to
  // 3 by 5 adds rows but loses a column, so it counts as removing; going from 4 by 3 to 4 by 5
  // frees nothing and leaves existing wrappers current.
  const bool removes = c < table->GetColumnCount() || r < table->GetRowCount();
  table->SetDimensions(c, r);
  if (removes) BumpContent();
}

Platform::CRuntimePtr<TableCell> CShapeTableObject::GetCell(int32_t column, int32_t row) {
  // Index turns -1 into 4294967295, so the engine's range check covers negative arguments and none
  // is needed here.
  return WrapCell(GetAnchor(), Table(), Table()->GetCell(Index(column), Index(row)));
}

Platform::CRuntimePtr<TableCol> CShapeTableObject::GetColumn(int32_t index) {
  IShapeTable* table = Table();
  return WrapColumn(GetAnchor(), table, table->GetColumn(Index(index)));
}

Platform::CRuntimePtr<TableCol> CShapeTableObject::InsertColumn(int32_t index, int32_t width,
                                                                TableCol* source) {
  IShapeTable* table = Table();
  // A stale source is refused first, then one from another table, then a table grown too large.
  // All three tests come before InsertColumn, so a refused call leaves the table as it was.
  CTableColObject* from = CurrentImpl(source);
  if (from && from->GetTable() != table) ThrowEngineError(ErrorInvalidParam);
  // Widened before the 1 is added, so the sum cannot wrap. With 8 columns and 4096 rows the table
  // is full at 32768 cells, and a ninth column would make 36864.
  CheckCellBudget(uint64_t{table->GetColumnCount()} + 1, table->GetRowCount());
  // A negative index lies past the end, where the column is appended.
  CTableCol* column = table->InsertColumn(index < 0 ? table->GetColumnCount() : Index(index), 0,
                                          from ? from->GetColumn() : nullptr);
  // Set after the insertion, so `width` replaces the setting copied from a source column.
  column->SetSizeSpec(width);
  return WrapColumn(GetAnchor(), table, column);
}

void CShapeTableObject::DeleteColumn(int32_t index) {
  // The bump follows the removal, so a call the engine refuses by raising an error leaves existing
  // wrappers current.
  Table()->RemoveColumn(Index(index));
  BumpContent();
}

Platform::CRuntimePtr<TableRow> CShapeTableObject::GetRow(int32_t index) {
  IShapeTable* table = Table();
  return WrapRow(GetAnchor(), table, table->GetRow(Index(index)));
}

Platform::CRuntimePtr<TableRow> CShapeTableObject::InsertRow(int32_t index, int32_t height,
                                                             TableRow* source) {
  IShapeTable* table = Table();
  // Follows the same order as InsertColumn: the source is checked, then the budget, and only then
  // is the table changed. No bump is needed, as inserting frees no row or cell.
  CTableRowObject* from = CurrentImpl(source);
  if (from && from->GetTable() != table) ThrowEngineError(ErrorInvalidParam);
  CheckCellBudget(table->GetColumnCount(), uint64_t{table->GetRowCount()} + 1);
  CTableRow* row =
      table->InsertRow(index < 0 ? table->GetRowCount() : Index(index), 0, from ? from->GetRow() : nullptr);
  // As with columns, the height passed in wins over the setting taken from a source row.
  row->SetSizeSpec(height);
  return WrapRow(GetAnchor(), table, row);
}

void CShapeTableObject::DeleteRow(int32_t index) {
  Table()->RemoveRow(Index(index));
  BumpContent();
}

Platform::CRuntimePtr<BorderLine> CShapeTableObject::CreateBorderLine(Platform::IRuntimeObject* pen,
                                                                      tq_color* color) {
  // The pen is unwrapped before the line is made, so a pen that cannot be unwrapped stops the call
  // early.
  IPen* engine = pen ? UnwrapPen(pen) : nullptr;
  ISmartPtr<CBorderLine> line = Table()->CreateBorderLine(1, ColorRecordFromWinRT(color));
  if (!line) return nullptr;
  // Without a pen the line keeps the plain one-point pen the table made for it.
  if (engine) line->SetPen(engine);
  // The wrapper holds its own counted pointer, which keeps the line alive once the local one is
  // released. The line is not yet a border of anything; SetBorder or a PutBorder call has to place
  // it.
  return WrapBorder(GetAnchor(), line.Get());
}

Platform::CRuntimePtr<BorderLine> CShapeTableObject::GetBorder(int32_t side) {
  return WrapBorder(GetAnchor(), Table()->GetBorder(Index(side)));
}

void CShapeTableObject::SetBorder(BorderLine* line, int32_t side) {
  // Check refuses a stale line and UnwrapBorder one from another content; both run before the
  // table is touched. A null line skips them and is passed to the engine as null.
  if (line) line->GetImplementation()->GetAnchor().Check();
  Table()->SetBorder(UnwrapBorder(line, GetAnchor().GetOwner()), EngineSides(side));
}

void CShapeTableObject::SetCellMargins(Margins* margins) { Table()->SetCellMargins(UnwrapMargins(margins)); }

void CShapeTableObject::SetCellFillColor(tq_color* color) {
  Table()->SetCellFill(ColorRecordFromWinRT(color));
}

void CShapeTableObject::SetCellCharStyle(CharStyle* style) {
  // A null style is ignored, while a style of another content raises ErrorInvalidParam inside
  // UnwrapCharStyle.
  if (ICharStyle* engine = UnwrapCharStyle(style, GetAnchor().GetOwner())) Table()->SetCellCharStyle(engine);
}

// Columns.

uint32_t CTableColObject::Index() const {
  // The position is searched for on each call rather than stored, because inserting leaves
  // wrappers valid but moves columns. A wrapper for column 2 finds itself at 3 after a column is
  // inserted at 0.
  IShapeTable* table = GetTable();
  for (uint32_t i = 0, n = table->GetColumnCount(); i < n; ++i)
    if (table->GetColumn(i) == m_column) return i;
  // Only a stale wrapper can miss its column, and the anchor check comes first.
  ThrowEngineError(ErrorInvalidUse);
}

double CTableColObject::GetExtent() { return m_column->GetWidth(); }
int32_t CTableColObject::GetSizeSetting() { return m_column->GetSizeSpec(); }
void CTableColObject::PutSizeSetting(int32_t value) { m_column->SetSizeSpec(value); }
// A column reaches its cells through the table, so its cell count is the row count, including
// cells covered by spans.
int32_t CTableColObject::GetCellCount() { return static_cast<int32_t>(GetTable()->GetRowCount()); }
Platform::CRuntimePtr<BorderLine> CTableColObject::GetBorder() {
  return WrapBorder(GetAnchor(), m_column->GetBorder());
}

void CTableColObject::PutBorder(BorderLine* value) {
  // Currency first, then ownership, as in the table's SetBorder; null goes on to the column as
  // null.
  if (value) value->GetImplementation()->GetAnchor().Check();
  m_column->SetBorder(UnwrapBorder(value, GetAnchor().GetOwner()));
}

Platform::CRuntimePtr<TableCell> CTableColObject::GetCell(int32_t index) {
  // The qualified name is needed: inside this class plain Index means the member that finds the
  // column, which hides the converting function.
  return WrapCell(GetAnchor(), GetTable(), GetTable()->GetCell(Index(), Impl::Index(index)));
}

void CTableColObject::SetMargins(Margins* margins) {
  IMargins* engine = UnwrapMargins(margins);
  // Null margins are refused before the loop, so no cell is changed. Every block then receives the
  // same engine margins.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  ForEachColumnBlock(GetTable(), Index(), [&](CTextBlock* block) { block->AttachMargins(engine); });
}

void CTableColObject::SetFillColor(tq_color* color) {
  const ColorRecord record = ColorRecordFromWinRT(color);
  IShapeTable* table = GetTable();
  const uint32_t column = Index();
  // Covered cells are filled as well, unlike in the margin and character style calls, which pass
  // over cells without a text block.
  for (uint32_t row = 0, n = table->GetRowCount(); row < n; ++row)
    table->GetCell(column, row)->SetFill(record);
}

void CTableColObject::SetCharStyle(CharStyle* style) {
  ICharStyle* engine = UnwrapCharStyle(style, GetAnchor().GetOwner());
  // Null means nothing to apply. A style from another content has already raised an error, before
  // the first block is reached.
  if (!engine) return;
  ForEachColumnBlock(GetTable(), Index(),
                     [&](CTextBlock* block) { block->SetCharStyle(engine, UINT32_MAX, 0); });
}

// Rows.

double CTableRowObject::GetExtent() { return m_row->GetHeight(); }
int32_t CTableRowObject::GetSizeSetting() { return m_row->GetSizeSpec(); }
void CTableRowObject::PutSizeSetting(int32_t value) { m_row->SetSizeSpec(value); }
int32_t CTableRowObject::GetCellCount() { return static_cast<int32_t>(m_row->GetCellCount()); }
Platform::CRuntimePtr<BorderLine> CTableRowObject::GetBorder() {
  return WrapBorder(GetAnchor(), m_row->GetBorder());
}

void CTableRowObject::PutBorder(BorderLine* value) {
  if (value) value->GetImplementation()->GetAnchor().Check();
  m_row->SetBorder(UnwrapBorder(value, GetAnchor().GetOwner()));
}

Platform::CRuntimePtr<TableCell> CTableRowObject::GetCell(int32_t index) {
  return WrapCell(GetAnchor(), GetTable(), m_row->GetCell(Index(index)));
}

void CTableRowObject::SetMargins(Margins* margins) {
  IMargins* engine = UnwrapMargins(margins);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  // A row owns its cells, so unlike a column it needs no index lookup. Cells without a text block
  // are skipped.
  for (uint32_t i = 0, n = m_row->GetCellCount(); i < n; ++i)
    if (CTextBlock* block = m_row->GetCell(i)->GetTextBlock()) block->AttachMargins(engine);
}

void CTableRowObject::SetFillColor(tq_color* color) {
  const ColorRecord record = ColorRecordFromWinRT(color);
  for (uint32_t i = 0, n = m_row->GetCellCount(); i < n; ++i) m_row->GetCell(i)->SetFill(record);
}

void CTableRowObject::SetCharStyle(CharStyle* style) {
  ICharStyle* engine = UnwrapCharStyle(style, GetAnchor().GetOwner());
  if (!engine) return;
  for (uint32_t i = 0, n = m_row->GetCellCount(); i < n; ++i)
    if (CTextBlock* block = m_row->GetCell(i)->GetTextBlock()) block->SetCharStyle(engine, UINT32_MAX, 0);
}

// Cells.

const CAnchor& CTableCellObject::GetAnchor() const {
  // Same order as for columns and rows: the anchor is confirmed before the table is searched. The
  // cell is only compared by address, so a deleted one is not read.
  m_anchor.Check();
  if (!TableHolds(m_table, m_cell) || !ShapeInContent(m_table)) ThrowEngineError(ErrorInvalidUse);
  return m_anchor;
}

Platform::CRuntimePtr<TextBlock> CTableCellObject::GetTextBlock() {
  // The table is passed twice, as the shape holding the text and as the place to look the cell up,
  // so the text block's GetAnchor can test both. A covered cell has no block and gives null.
  return WrapTextBlock(m_anchor, m_cell->GetTextBlock(), m_table, m_table, m_cell);
}

void CTableCellObject::SetFillColor(tq_color* color) { m_cell->SetFill(ColorRecordFromWinRT(color)); }

// Spans.

int32_t CTableSpanObject::GetCount() { return static_cast<int32_t>(m_table->GetSpanCount()); }
// The four getters read the live list each time and leave range checks to GetSpan, for which -1
// becomes 4294967295.
int32_t CTableSpanObject::GetFirstColumn(int32_t index) {
  return static_cast<int32_t>(m_table->GetSpan(Index(index)).firstColumn);
}
int32_t CTableSpanObject::GetFirstRow(int32_t index) {
  return static_cast<int32_t>(m_table->GetSpan(Index(index)).firstRow);
}
int32_t CTableSpanObject::GetLastColumn(int32_t index) {
  return static_cast<int32_t>(m_table->GetSpan(Index(index)).lastColumn);
}
int32_t CTableSpanObject::GetLastRow(int32_t index) {
  return static_cast<int32_t>(m_table->GetSpan(Index(index)).lastRow);
}

void CTableSpanObject::Add(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow) {
  // Only the first corner is tested here; the last one is converted as it stands.
  if (firstColumn < 0 || firstRow < 0) ThrowEngineError(ErrorOutOfRange);
  m_table->AddSpan(Index(firstColumn), Index(firstRow), Index(lastColumn), Index(lastRow));
}

void CTableSpanObject::Remove(int32_t index) {
  if (index < 0 || Index(index) >= m_table->GetSpanCount()) return;
  m_table->RemoveSpan(Index(index));
}

// Border lines.

CBorderLineObject::CBorderLineObject(const CAnchor& anchor, CBorderLine* line)
    : m_anchor(anchor), m_line(line) {}
// Defined here, where CBorderLine is a complete type; the header only declares it, and releasing
// the counted pointer needs the full definition.
CBorderLineObject::~CBorderLineObject() = default;

ObjectPtr CBorderLineObject::GetPen() {
  IPen* pen = m_line->GetPen();
  // The pen belongs to the line's content, so its wrapper takes the same anchor.
  return pen ? WrapPen(m_anchor, pen) : nullptr;
}

void CBorderLineObject::PutPen(Platform::IRuntimeObject* value) {
  // UnwrapPen is called only for a real object; null takes the pen off the line's settings as a
  // null pen.
  m_line->SetPen(value ? UnwrapPen(value) : nullptr);
}

Platform::CRuntimePtr<tq_color> CBorderLineObject::GetColor() { return ColorToWinRT(*m_line->GetColor()); }

void CBorderLineObject::PutColor(tq_color* value) { m_line->SetColor(ColorRecordFromWinRT(value)); }

int32_t CBorderLineObject::GetMode() { return static_cast<int32_t>(m_line->GetLineStyle()); }
void CBorderLineObject::PutMode(int32_t value) { m_line->SetLineStyle(static_cast<uint32_t>(value)); }

// Sweep samples.

Platform::CRuntimePtr<ShapeTable> SampleShapeTable() { return SampleAs<ShapeTable>(200); }
// The sample table's wrapper is a temporary that ends with this statement; the returned wrapper
// carries its own copy of the anchor. Index 0 relies on the sample having at least one column.
Platform::CRuntimePtr<TableCol> SampleTableCol() { return SampleShapeTable()->GetColumn(0); }
Platform::CRuntimePtr<TableRow> SampleTableRow() { return SampleShapeTable()->GetRow(0); }
Platform::CRuntimePtr<TableCell> SampleTableCell() { return SampleShapeTable()->GetCell(0, 0); }
Platform::CRuntimePtr<TableSpan> SampleTableSpan() { return SampleShapeTable()->GetSpans(); }

Platform::CRuntimePtr<BorderLine> SampleBorderLine() {
  Platform::CRuntimePtr<ShapeTable> table = SampleShapeTable();
  // All channels start at zero, and the tag makes the record an actual RGB colour; a colour that
  // converts to none would make CreateBorderLine return null.
  ColorRecord black{};
  black.tag = ColorTagRGB8;
  // The converted colour is a temporary, but it lives until the whole expression ends, so the bare
  // pointer stays valid during the call.
  return table->GetImplementation()->CreateBorderLine(nullptr, ColorToWinRT(black).Get());
}

}  // namespace TQ::UWP::Content::Impl
