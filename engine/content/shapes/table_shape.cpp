/*
 * Implements the table shape: a grid of columns, rows, cells and spans, backed by one group per
 * row and one per cell in the content. Edits change the grid inside a CTableStructureEdit, which
 * records the state before and after as one undo item, and then mark the table changed. Rebuild
 * brings the groups in line with the grid, computes widths, measures text, computes heights,
 * places the cells and draws the border lines. These steps depend on each other in that order.
 * Loading and saving map the same grid to property dictionaries, where border lines are stored
 * once and referred to by number.
 */
#include "engine/content/shapes/table_shape.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "engine/content/model/mark_properties.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/text_block_shape.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/content/undo/undo_operations.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/drawing_context.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/viewer/tools/tracker_style.h"

namespace TQ {
namespace Content {

namespace {

// The largest fixed size spec. It matches kExtentLimit, as an integer because specs are integers.
constexpr int32_t kSpecMax = 1000000;
// No table extent goes past this, whatever a caller or a file asks for.
constexpr double kExtentLimit = 1e6;
// A file's grid is refused beyond this many cells: every cell costs groups and a text block.
constexpr uint64_t kMaxTableCells = 1u << 20;
// A measuring box far taller than any automatic row's text.
constexpr double kMeasureHeight = 1000;

// The named data block of a row or cell group, made when asked.
PDF::IRawProps* DataBlock(IRichObject* object, const char16_t* tag, bool create) {
  // Looks the block up by the group's tag. A group with another tag gives null, or with create is
  // retagged. A block that has the tag but no dictionary gets one even when create is false.
  IMarkInfoEx* info = object->GetMarkInfo();
  const char16_t* current = info ? info->GetTagRaw() : nullptr;
  if (!current || std::u16string_view(current) != tag) {
    if (!create) return nullptr;
    object->SetMarkTag(tag);
    info = object->GetMarkInfo();
  }
  if (!info) return nullptr;
  if (!info->GetPropertiesRaw()) info->ResetProperties(false, false);
  return info->GetPropertiesRaw();
}

// Matches by the first letter alone, so a text group under another tag beginning with T is found
// as well as the one GetTextObject tags.
bool HasTagPrefixT(IRichObject* object) {
  IMarkInfoEx* info = object->GetMarkInfo();
  const char16_t* tag = info ? info->GetTagRaw() : nullptr;
  return tag && tag[0] == u'T';
}

std::u16string Decimal(uint32_t value) {
  // A uint32_t has at most 10 digits, so the buffer can't run out and the result needs no error
  // check. The string is then built by widening the digits one by one.
  char buffer[16];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::u16string(buffer, written.ptr);
}

// A key of a file dictionary as a decimal index; false for anything else.
bool ParseIndex(IStr* key, uint32_t& value) {
  if (!key) return false;
  const std::u16string_view text = key->GetView();
  // Ten digits hold the largest uint32_t and keep the 64-bit sum from overflowing. 4294967296 also
  // has ten digits and is turned down by the range test below. Leading zeros pass, so the keys 1
  // and 01 give the same index.
  if (text.empty() || text.size() > 10) return false;
  uint64_t parsed = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    parsed = parsed * 10 + static_cast<uint64_t>(c - u'0');
  }
  if (parsed > UINT32_MAX) return false;
  value = static_cast<uint32_t>(parsed);
  return true;
}

// A stored span corner: NaN and values outside the grid's index range read as 0.
uint32_t ReadIndex(PDF::IRawProps* props, const char16_t* key) {
  return static_cast<uint32_t>(ReadShapeInt(props, key, 0, INT32_MAX, 0));
}

tq_rect Bounds(IRichObject* object) {
  // Measures the object under its own matrix, so the result includes the object's placement inside
  // its parent.
  tq_matrix own;
  object->GetMatrix(own);
  tq_rect bounds;
  object->GetBounds(own, bounds);
  return bounds;
}

}  // namespace

int32_t ClampTableSizeSpec(int32_t spec) {
  // The sign of a spec picks its mode: above zero a fixed extent, below zero a share of the free
  // space, and zero automatic, which means one share for a column and the height of the text for a
  // row. A fixed 2000000 drops to 1000000, and zero passes unchanged.
  if (spec > 0) return std::clamp(spec, static_cast<int32_t>(kTableMinExtent), kSpecMax);
  return std::max(spec, -kTableMaxShare);
}

int32_t TableSpecFromNumber(double value, int32_t fallback) {
  if (std::isnan(value)) return fallback;
  // Saturates: 1e30 is the largest fixed size, -1e30 the largest share.
  if (value >= kSpecMax) return kSpecMax;
  // Both limits are tested before the cast, since converting a double outside the range of int32_t
  // is undefined. Fractions are cut toward zero: 50.9 becomes 50, while 0.5 and -0.7 become 0 and
  // so mean automatic.
  if (value <= -kTableMaxShare) return -kTableMaxShare;
  return ClampTableSizeSpec(static_cast<int32_t>(std::trunc(value)));
}

// Structural undo.

// The grid as a structural edit found it or left it. Border lines and margins are shared with the
// live table, as the table shares them between its own sides, columns, rows and cells.
struct CTableState final : public CRefCounter<IRefObject> {
  struct Column {
    double width;
    int32_t spec;
    ISmartPtr<CBorderLine> border;
  };
  struct Cell {
    CTextBlock::State text;
    ColorRecord fill;
  };
  struct Row {
    double height;
    int32_t spec;
    ISmartPtr<CBorderLine> border;
    std::vector<Cell> cells;
  };
  struct Span {
    uint32_t firstColumn, firstRow, lastColumn, lastRow;
  };
  std::vector<Column> columns;
  std::vector<Row> rows;
  std::vector<Span> spans;
  ISmartPtr<CBorderLine> outer[4];
  // The size asked for but not laid out yet, kept apart from the size the last layout gave. Both
  // are needed to bring back a table that was recorded between an edit and its rebuild.
  tq_size natural{0, 0};
  tq_size size{0, 0};
  std::vector<double> dragWidths;

  bool SameAs(const CTableState& other) const {
    // The counts are compared first, because the loops below index both states by the counts of
    // this one.
    if (columns.size() != other.columns.size() || rows.size() != other.rows.size() ||
        spans.size() != other.spans.size() || dragWidths != other.dragWidths ||
        natural.width != other.natural.width || natural.height != other.natural.height ||
        size.width != other.size.width || size.height != other.size.height)
      return false;
    // Border lines are compared by pointer here and below: replacing a line by an equal copy
    // counts as a change, altering a line in place does not.
    for (int i = 0; i < 4; ++i)
      if (outer[i] != other.outer[i]) return false;
    for (size_t i = 0; i < columns.size(); ++i) {
      const Column &a = columns[i], &b = other.columns[i];
      if (a.width != b.width || a.spec != b.spec || a.border != b.border) return false;
    }
    for (size_t i = 0; i < spans.size(); ++i) {
      const Span &a = spans[i], &b = other.spans[i];
      if (a.firstColumn != b.firstColumn || a.firstRow != b.firstRow || a.lastColumn != b.lastColumn ||
          a.lastRow != b.lastRow)
        return false;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row &a = rows[i], &b = other.rows[i];
      if (a.height != b.height || a.spec != b.spec || a.border != b.border ||
          a.cells.size() != b.cells.size())
        return false;
      for (size_t c = 0; c < a.cells.size(); ++c) {
        if (!(a.cells[c].text == b.cells[c].text) ||
            std::memcmp(&a.cells[c].fill, &b.cells[c].fill, sizeof(ColorRecord)) != 0)
          return false;
      }
    }
    return true;
  }
};

// Wraps one structural edit: nested edits and the cell setters they call record nothing, and the
// outermost records the grid before and after as one item, unless the edit failed or changed
// nothing.
class CTableStructureEdit {
 public:
  explicit CTableStructureEdit(CShapeTable* table)
      : m_table(table), m_exceptions(std::uncaught_exceptions()) {
    // The increment stands first so that it runs whatever the other tests say, which the
    // destructor's decrement relies on. The state is captured just for the outermost edit, and
    // only when something records, because it copies the text state of the whole grid.
    if (m_table->m_structureDepth++ == 0 && !m_table->IsLoading() &&
        GetRecordingStack(m_table->GetContent())) {
      m_before = m_table->CaptureState();
      // The row and cell groups the edit makes follow the model, which is what the item restores.
      m_quiet.emplace(m_table->GetGroup());
    }
  }
  // A destructor is noexcept by default, and an exception out of CaptureState or BeginUndo would
  // then end the program. Recording happens here, after the edit's last statement, so an early
  // return in an edit is covered as well.
  ~CTableStructureEdit() noexcept(false) {
    --m_table->m_structureDepth;
    m_quiet.reset();
    // More exceptions in flight than at construction means the edit is being left by a throw, and
    // nothing is recorded. The count is compared, not tested against zero, so that an edit made
    // while some other exception unwinds can still be recorded.
    if (!m_before || std::uncaught_exceptions() > m_exceptions) return;
    ISmartPtr<CTableState> after = m_table->CaptureState();
    if (after->SameAs(*m_before)) return;
    if (CUndoShape* undo = m_table->BeginUndo()) undo->AddValueItem(TableUndoStructure, m_before, after);
  }
  CTableStructureEdit(const CTableStructureEdit&) = delete;
  CTableStructureEdit& operator=(const CTableStructureEdit&) = delete;

 private:
  CShapeTable* m_table;
  int m_exceptions;
  ISmartPtr<CTableState> m_before;
  std::optional<CShapeRebuildScope> m_quiet;
};

// The own setters of a column or a row change the grid: each is one structural edit of its table.
void CTableCol::SetSizeSpec(int32_t spec) {
  // Compares the clamped value, so asking for a size beyond the limits again and again makes no
  // new edit once the limit is reached.
  if (ClampTableSizeSpec(spec) == m_spec) return;
  CTableStructureEdit edit(m_table);
  AssignSizeSpec(spec);
  m_table->MarkChanged();
}

void CTableCol::SetBorder(CBorderLine* border) {
  // Identity decides: setting the very line that is already there makes no edit. A null border
  // removes the line.
  if (border == m_border.Get()) return;
  CTableStructureEdit edit(m_table);
  m_border.Assign(border);
  m_table->MarkChanged();
}

void CTableRow::SetSizeSpec(int32_t spec) {
  // As for a column, a spec that clamps to the present one leaves the table and its undo history
  // alone.
  if (ClampTableSizeSpec(spec) == m_spec) return;
  CTableStructureEdit edit(m_table);
  AssignSizeSpec(spec);
  m_table->MarkChanged();
}

void CTableRow::SetBorder(CBorderLine* border) {
  if (border == m_border.Get()) return;
  CTableStructureEdit edit(m_table);
  m_border.Assign(border);
  m_table->MarkChanged();
}

// Covered cells are captured too, so that the row and column positions in the state match those of
// the live grid. Measured text heights are left out, since Rebuild computes them again.
ISmartPtr<CTableState> CShapeTable::CaptureState() const {
  ISmartPtr<CTableState> state = MakeRef<CTableState>();
  for (const auto& column : m_columns)
    state->columns.push_back({column->m_width, column->m_spec, column->m_border});
  for (const auto& row : m_rows) {
    CTableState::Row saved{row->m_height, row->m_spec, row->m_border, {}};
    for (const auto& cell : row->m_cells) saved.cells.push_back({cell->m_text->CaptureState(), cell->m_fill});
    state->rows.push_back(std::move(saved));
  }
  for (const auto& span : m_spans)
    state->spans.push_back({span->firstColumn, span->firstRow, span->lastColumn, span->lastRow});
  for (int i = 0; i < 4; ++i) state->outer[i] = m_outer[i];
  state->natural = m_natural;
  state->size = m_keys.size;
  state->dragWidths = m_dragWidths;
  return state;
}

void CShapeTable::RestoreState(const CTableState& state) {
  // A table keeps at least one row and one column, so an empty state can't be applied.
  if (state.rows.empty() || state.columns.empty()) return;
  // Raises the depth so that the inserts and removals below record nothing. CDepth lowers it again
  // however the function is left, by a throw too.
  ++m_structureDepth;
  struct CDepth {
    int32_t& depth;
    ~CDepth() { --depth; }
  } depth{m_structureDepth};
  // Spans go before the grid is resized: otherwise the inserts and removals would shift or
  // dissolve them and copy text settings between cells. The cells hold plain pointers to the
  // records freed here, so those are reset at once.
  m_spans.clear();
  for (const auto& row : m_rows)
    for (const auto& cell : row->m_cells) cell->m_span = nullptr;
  // Rows and columns past the recorded ones go (their groups with the next rebuild); missing ones
  // are made as edits make them, then every field takes its recorded value.
  while (m_rows.size() > state.rows.size()) m_rows.pop_back();
  while (m_rows.size() < state.rows.size()) InsertRow(GetRowCount(), 0, nullptr);
  while (m_columns.size() > state.columns.size()) RemoveColumn(GetColumnCount() - 1);
  while (m_columns.size() < state.columns.size()) InsertColumn(GetColumnCount(), 0, nullptr);
  for (size_t i = 0; i < m_columns.size(); ++i) {
    m_columns[i]->m_width = state.columns[i].width;
    m_columns[i]->m_spec = state.columns[i].spec;
    m_columns[i]->m_border = state.columns[i].border;
  }
  // Rows are restored by position, not by identity. Undoing an insert at index 1 that made three
  // rows into four drops the last row, and rows 1 and 2 then take the recorded contents of the
  // former rows 1 and 2.
  for (size_t r = 0; r < m_rows.size(); ++r) {
    CTableRow& row = *m_rows[r];
    const CTableState::Row& saved = state.rows[r];
    row.m_height = saved.height;
    row.m_spec = saved.spec;
    row.m_border = saved.border;
    for (size_t c = 0; c < row.m_cells.size() && c < saved.cells.size(); ++c) {
      row.m_cells[c]->m_fill = saved.cells[c].fill;
      row.m_cells[c]->m_text->RestoreState(saved.cells[c].text);
    }
  }
  for (const CTableState::Span& saved : state.spans) {
    // GetCell throws for a position outside the grid, so a span that doesn't fit is passed over.
    if (saved.lastColumn >= GetColumnCount() || saved.lastRow >= GetRowCount()) continue;
    auto span = std::make_unique<CTableSpanRecord>(
        CTableSpanRecord{saved.firstColumn, saved.firstRow, saved.lastColumn, saved.lastRow,
                         GetCell(saved.firstColumn, saved.firstRow)});
    for (uint32_t r = saved.firstRow; r <= saved.lastRow; ++r)
      for (uint32_t c = saved.firstColumn; c <= saved.lastColumn; ++c) GetCell(c, r)->m_span = span.get();
    m_spans.push_back(std::move(span));
  }
  for (int i = 0; i < 4; ++i) m_outer[i] = state.outer[i];
  // Assigned after the resizing, because the inserts and removals above adjust the requested size
  // themselves.
  m_natural = state.natural;
  m_keys.size = state.size;
  m_dragWidths = state.dragWidths;
  MarkChanged();
}

bool CShapeTable::ApplyUndoItem(CShapeUndoParam* item, bool undo) {
  if (!item) return false;
  const uint64_t target = item->GetTarget();
  if (target == 0) {
    // The base shape gets the item first and takes the kinds it knows. What it leaves must be a
    // structure item with a state in it.
    if (CShape2D::ApplyUndoItem(item, undo)) return true;
    ISmartPtr<CTableState> state;
    if (item->GetKind() != TableUndoStructure || !GetShapeUndoValue(item, undo, state) || !state)
      return false;
    RestoreState(*state);
    return true;
  }
  // A cell's text item: the grid is as it was when the item was recorded.
  const uint64_t row = (target >> 32) - 1;
  // Undoes the packing of BeginCellUndo. Target 4294967296 is row 0, column 0. A target with an
  // empty upper half would wrap to a huge row number, which the range test refuses.
  const uint64_t column = target & 0xFFFFFFFFu;
  if (row >= m_rows.size() || column >= m_rows[row]->m_cells.size()) return false;
  if (!m_rows[row]->m_cells[column]->m_text->ApplyTextUndo(item, undo)) return false;
  MarkChanged();
  return true;
}

CUndoShape* CShapeTable::BeginCellUndo(CTableCell* cell) {
  // Cells don't store their position, since inserts and removals would shift it, so the grid is
  // searched. A cell not yet placed in a row isn't found, and what is done to it records nothing.
  for (size_t r = 0; r < m_rows.size(); ++r) {
    const auto& cells = m_rows[r]->m_cells;
    for (size_t c = 0; c < cells.size(); ++c) {
      if (cells[c].get() != cell) continue;
      CUndoShape* undo = BeginUndo();
      // Row plus one goes in the upper 32 bits and the column in the lower: row 2, column 3 gives
      // 3 * 4294967296 + 3. The added one keeps the first cell apart from target 0, which is the
      // table itself.
      if (undo) undo->SetItemTarget((uint64_t{r} + 1) << 32 | uint64_t{c});
      return undo;
    }
  }
  return nullptr;
}

// Cells.

CTableCell::CTableCell(CShapeTable* table, IRichGroupEx* group) : m_table(table), m_group(group) {
  m_fill.tag = ColorTagNone;
  // The text block is given this cell's address, and spans point to cells too, so a cell must not
  // move in memory. That is why the rows hold cells through unique_ptr.
  m_text = CTextBlock::Create(table->GetContent(), this);
}

// The top left cell of a span has the span set as well but stays visible; the others in it are
// covered.
bool CTableCell::IsCovered() const { return m_span && m_span->topLeft != this; }

CTextBlock* CTableCell::GetTextBlock() { return IsCovered() ? nullptr : m_text; }

void CTableCell::SetFill(const ColorRecord& color) {
  CTableStructureEdit edit(m_table);
  // The border line's colour rules: every gray, RGB and CMYK form, kept as floats.
  m_fill = *MakeRef<CBorderLine>(nullptr, color, BorderSolid)->GetColor();
}

CUndoShape* CTableCell::BeginUndo() { return m_table->BeginCellUndo(this); }

IRichTextEx* CTableCell::GetTextObject(bool create) {
  IRichCollectionEx* children = m_group->GetChildren();
  IRichGroupEx* textGroup = nullptr;
  // Searches from the back, because the text group is appended last, while a cell's fill is
  // inserted as child 0.
  for (uint32_t i = children->GetCount(); i-- > 0;) {
    IRichObject* child = children->GetAt(i);
    if (child && child->GetType() == RichObjectGroup && HasTagPrefixT(child)) {
      textGroup = static_cast<IRichGroupEx*>(child);
      break;
    }
  }
  if (textGroup) {
    IRichCollectionEx* inner = textGroup->GetChildren();
    for (uint32_t i = 0; i < inner->GetCount(); ++i) {
      IRichObject* child = inner->GetAt(i);
      if (child && child->GetType() == RichObjectText) return static_cast<IRichTextEx*>(child);
    }
  }
  if (!create) return nullptr;
  if (!textGroup) {
    // Added at the end of the cell so that the text is painted over the fill.
    textGroup = static_cast<IRichGroupEx*>(children->CreateObjectAt(children->GetCount(), RichObjectGroup));
    DataBlock(textGroup, u"TB", true);
  }
  auto* text = static_cast<IRichTextEx*>(
      textGroup->GetChildren()->CreateObjectAt(textGroup->GetChildren()->GetCount(), RichObjectText));
  // The new text keeps the orientation the content gives new text (upright on a page whose y
  // axis points up), as a text block's does; the layout places it.
  tq_matrix matrix;
  text->GetMatrix(matrix);
  matrix.e = 0;
  matrix.f = 0;
  text->SetMatrix(matrix);
  return text;
}

// Returns the index the text group stood at, or -1 when the cell had none. The fill is left in
// place.
int32_t CTableCell::RemoveTextObject() {
  IRichCollectionEx* children = m_group->GetChildren();
  for (uint32_t i = children->GetCount(); i-- > 0;) {
    IRichObject* child = children->GetAt(i);
    if (child && child->GetType() == RichObjectGroup && HasTagPrefixT(child)) {
      children->RemoveAt(i);
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

CTableCell* CTableRow::GetCell(uint32_t column) const {
  if (column >= m_cells.size()) ThrowEngineError(ErrorOutOfRange);
  return m_cells[column].get();
}

// The table.

int32_t CShapeTable::GetType() { return ShapeTable; }

tq_size CShapeTable::GetSize() {
  // A nonzero requested size wins over the laid-out one, separately for width and height. Rebuild
  // takes its targets from here and then zeroes the request, so afterwards the laid-out size
  // answers.
  return {m_natural.width != 0 ? m_natural.width : m_keys.size.width,
          m_natural.height != 0 ? m_natural.height : m_keys.size.height};
}

void CShapeTable::SetSize(const tq_size& size) {
  if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
  double minWidth = 0, minHeight = 0;
  bool allFixed = true, relativeRow = false;
  for (const auto& column : m_columns) {
    // A fixed column needs its full spec; automatic and share columns can shrink to the least
    // extent.
    minWidth += column->m_spec > 0 ? column->m_spec : kTableMinExtent;
    allFixed = allFixed && column->m_spec > 0;
  }
  for (const auto& row : m_rows) {
    minHeight += row->m_spec > 0 ? row->m_spec : kTableMinExtent;
    relativeRow = relativeRow || row->m_spec < 0;
  }
  minWidth += 0.01;
  minHeight += 0.01;
  // With fixed columns only there is no free space to hand out, so the maximum equals the minimum:
  // two columns of 50 keep the width at 100.01 whatever is asked. One other column opens the range
  // up to kExtentLimit.
  const double maxWidth = allFixed ? minWidth : kExtentLimit;
  // Height can be chosen only when some row takes a share. Otherwise fixed specs and text decide
  // it, and ComputeRowHeights ignores the target.
  const double maxHeight = relativeRow ? kExtentLimit : minHeight;
  // std::clamp needs a lower bound no greater than the upper one, and fixed columns can add up to
  // more than kExtentLimit; the inner std::max covers that case.
  m_natural = {std::clamp(size.width, minWidth, std::max(minWidth, maxWidth)),
               std::clamp(size.height, minHeight, std::max(minHeight, maxHeight))};
  MarkChanged();
}

void CShapeTable::SetDefaults() {
  m_keys.size = {100, 5};
  m_natural = {0, 0};
  // A new table is no edit of its own.
  ++m_structureDepth;
  SetDimensions(1, 1);
  --m_structureDepth;
}

void CShapeTable::SetDimensions(uint32_t columns, uint32_t rows) {
  CTableStructureEdit edit(this);
  // Zero counts as one. Rows and columns are added and removed at the far end, so the cells that
  // remain keep their contents. In a new table the first row is made while there are no columns
  // and starts empty; the column insert then gives it its cell.
  rows = std::max(rows, 1u);
  columns = std::max(columns, 1u);
  while (m_rows.size() > rows) RemoveRow(GetRowCount() - 1);
  while (m_rows.size() < rows) InsertRow(GetRowCount(), 0, nullptr);
  while (m_columns.size() > columns) RemoveColumn(GetColumnCount() - 1);
  while (m_columns.size() < columns) InsertColumn(GetColumnCount(), 0, nullptr);
}

// The column comes first, then the row. Both are checked, and a position outside the grid throws.
CTableCell* CShapeTable::GetCell(uint32_t column, uint32_t row) {
  if (row >= m_rows.size() || column >= m_rows[row]->m_cells.size()) ThrowEngineError(ErrorOutOfRange);
  return m_rows[row]->m_cells[column].get();
}

CTableCol* CShapeTable::GetColumn(uint32_t index) {
  if (index >= m_columns.size()) ThrowEngineError(ErrorOutOfRange);
  return m_columns[index].get();
}

CTableRow* CShapeTable::GetRow(uint32_t index) {
  if (index >= m_rows.size()) ThrowEngineError(ErrorOutOfRange);
  return m_rows[index].get();
}

std::unique_ptr<CTableCell> CShapeTable::NewCell(IRichGroupEx* rowGroup, uint32_t index) {
  // The index is a child position in the row's group, not a column number, and one past the end
  // appends, which is how UINT32_MAX is used. The caller must put the cell into the row's list, or
  // the next rebuild drops its group.
  IRichCollectionEx* children = rowGroup->GetChildren();
  auto* group = static_cast<IRichGroupEx*>(
      children->CreateObjectAt(std::min(index, children->GetCount()), RichObjectGroup));
  DataBlock(group, u"TC", true);
  return std::make_unique<CTableCell>(this, group);
}

CTableCol* CShapeTable::InsertColumn(uint32_t index, int32_t spec, CTableCol* copyFrom) {
  CTableStructureEdit edit(this);
  // An index past the end appends, unlike in RemoveColumn, which throws.
  index = std::min(index, GetColumnCount());
  // Runs backwards because RemoveSpan erases entry i. A span over columns 1 to 2 moves to 2 to 3
  // for an insert at 1, is dissolved by an insert at 2, which would split it, and stays as it is
  // for an insert at 3.
  for (uint32_t i = GetSpanCount(); i-- > 0;) {
    CTableSpanRecord& span = *m_spans[i];
    if (span.firstColumn >= index) {
      ++span.firstColumn;
      ++span.lastColumn;
    } else if (span.lastColumn >= index) {
      RemoveSpan(i);
    }
  }
  auto column = std::make_unique<CTableCol>(this);
  if (copyFrom) {
    column->m_width = copyFrom->m_width;
    column->m_spec = copyFrom->m_spec;
    // The copy gets a line object of its own, so it is stored and compared apart from its source.
    if (copyFrom->m_border) column->m_border = copyFrom->m_border->CloneBorderLine();
  }
  column->AssignSizeSpec(spec);
  // Read back from the column, so that the width added below follows the spec the column really
  // holds, not the one that was passed in.
  const int32_t added = column->m_spec;
  CTableCol* result = column.get();
  m_columns.insert(m_columns.begin() + index, std::move(column));
  for (const auto& row : m_rows) {
    // Before the group of the cell now at index, or at the end of the row.
    uint32_t at = row->m_group->GetChildren()->GetCount();
    // The group's position is looked up, not taken from the column number, because groups of
    // removed cells stay in the row until the next rebuild and shift the count.
    if (index < row->m_cells.size()) at = row->m_group->GetChildren()->IndexOf(row->m_cells[index]->m_group);
    row->m_cells.insert(row->m_cells.begin() + std::min<size_t>(index, row->m_cells.size()),
                        NewCell(row->m_group, at));
  }
  // The request starts from the laid-out width when none is pending. A table 100 wide that gets a
  // fixed column of 40 asks for 140; an automatic or share column adds just the least extent.
  if (m_natural.width == 0) m_natural.width = m_keys.size.width;
  m_natural.width += std::max<double>(added, kTableMinExtent);
  MarkChanged();
  return result;
}

CTableRow* CShapeTable::InsertRow(uint32_t index, int32_t spec, CTableRow* copyFrom) {
  CTableStructureEdit edit(this);
  index = std::min(index, GetRowCount());
  // The same rule as for columns: spans at or below the new row move down, and a span it would cut
  // in two is dissolved.
  for (uint32_t i = GetSpanCount(); i-- > 0;) {
    CTableSpanRecord& span = *m_spans[i];
    if (span.firstRow >= index) {
      ++span.firstRow;
      ++span.lastRow;
    } else if (span.lastRow >= index) {
      RemoveSpan(i);
    }
  }
  IRichCollectionEx* children = m_group->GetChildren();
  // Row groups must come before the grid's vectors, since LoadParams and Rebuild stop at the first
  // child that is no group. A new last row therefore goes right behind the present last row's
  // group, not at the end of the children.
  uint32_t at = 0;
  if (index < m_rows.size()) {
    at = children->IndexOf(m_rows[index]->m_group);
  } else if (!m_rows.empty()) {
    at = children->IndexOf(m_rows.back()->m_group) + 1;
  }
  auto row = std::make_unique<CTableRow>(this);
  row->m_group = static_cast<IRichGroupEx*>(
      children->CreateObjectAt(std::min(at, children->GetCount()), RichObjectGroup));
  DataBlock(row->m_group, u"TR", true);
  if (copyFrom) {
    row->m_height = copyFrom->m_height;
    row->m_spec = copyFrom->m_spec;
    if (copyFrom->m_border) row->m_border = copyFrom->m_border->CloneBorderLine();
    // The copied row takes fills and text format from its source cell by cell. The format is
    // copied before the cell joins the row.
    for (const auto& source : copyFrom->m_cells) {
      std::unique_ptr<CTableCell> cell = NewCell(row->m_group, UINT32_MAX);
      cell->m_fill = source->m_fill;
      cell->m_text = source->m_text->CopyTextFormat(cell.get());
      row->m_cells.push_back(std::move(cell));
    }
  } else {
    // The number of cells follows the columns, not a neighbouring row, so the grid stays
    // rectangular.
    for (size_t i = 0; i < m_columns.size(); ++i) row->m_cells.push_back(NewCell(row->m_group, UINT32_MAX));
  }
  row->AssignSizeSpec(spec);
  const int32_t added = row->m_spec;
  CTableRow* result = row.get();
  m_rows.insert(m_rows.begin() + index, std::move(row));
  if (m_natural.height == 0) m_natural.height = m_keys.size.height;
  m_natural.height += std::max<double>(added, kTableMinExtent);
  MarkChanged();
  return result;
}

void CShapeTable::RemoveColumn(uint32_t index) {
  CTableStructureEdit edit(this);
  // Both refusals come before the first change, so a failed call leaves the grid as it was and the
  // edit records nothing.
  if (index >= m_columns.size()) ThrowEngineError(ErrorOutOfRange);
  if (m_columns.size() == 1) ThrowEngineError(ErrorInvalidUse);
  if (m_natural.width == 0) m_natural.width = m_keys.size.width;
  m_natural.width -= m_columns[index]->m_width;
  // Spans are handled before the cells are erased, because RemoveSpan still reads the top left
  // cell and writes to the others. A span over columns 1 to 3 is dissolved when column 2 goes, and
  // becomes 0 to 2 when column 0 goes.
  for (uint32_t i = GetSpanCount(); i-- > 0;) {
    CTableSpanRecord& span = *m_spans[i];
    if (span.firstColumn <= index && span.lastColumn >= index) {
      RemoveSpan(i);
    } else if (span.firstColumn > index) {
      --span.firstColumn;
      --span.lastColumn;
    }
  }
  // The count is at least one afterwards, since the last column was refused above.
  m_columns.erase(m_columns.begin() + index);
  // The cell groups go with the next rebuild.
  for (const auto& row : m_rows) {
    if (index < row->m_cells.size()) row->m_cells.erase(row->m_cells.begin() + index);
  }
  MarkChanged();
}

void CShapeTable::RemoveRow(uint32_t index) {
  CTableStructureEdit edit(this);
  if (index >= m_rows.size()) ThrowEngineError(ErrorOutOfRange);
  if (m_rows.size() == 1) ThrowEngineError(ErrorInvalidUse);
  if (m_natural.height == 0) m_natural.height = m_keys.size.height;
  // Takes off the laid-out height, not the spec, since an automatic or share row has no extent in
  // its spec.
  m_natural.height -= m_rows[index]->m_height;
  for (uint32_t i = GetSpanCount(); i-- > 0;) {
    CTableSpanRecord& span = *m_spans[i];
    if (span.firstRow <= index && span.lastRow >= index) {
      RemoveSpan(i);
    } else if (span.firstRow > index) {
      --span.firstRow;
      --span.lastRow;
    }
  }
  // Destroys the row and its cells, while the row's group stays among the children until Rebuild
  // finds that it matches no row.
  m_rows.erase(m_rows.begin() + index);
  MarkChanged();
}

ISmartPtr<CBorderLine> CShapeTable::CreateBorderLine(double width, const ColorRecord& color) {
  // No colour means no border: the null returned here can be passed to the border setters to clear
  // a line.
  if (color.tag == ColorTagNone) return nullptr;
  // A width that is not finite, negative or too large falls back to 1; zero is kept.
  if (!std::isfinite(width) || width < 0 || width > 1e6) width = 1;
  // Making a line is no edit: the new pen's set-up records nothing (setting the line is one).
  CShapeRebuildScope quiet(m_group);
  IPen* pen = GetContent()->CreatePen(width);
  pen->SetLineCap(2);
  pen->SetLineJoin(0);
  return MakeRef<CBorderLine>(pen, color, BorderSolid);
}

CBorderLine* CShapeTable::GetBorder(uint32_t side) {
  // Takes exactly one side bit: 1 left, 2 top, 4 right, 8 bottom. Sums of bits have no single
  // answer and give null.
  switch (side) {
    case 1:
      return m_outer[0].Get();
    case 2:
      return m_outer[1].Get();
    case 4:
      return m_outer[2].Get();
    case 8:
      return m_outer[3].Get();
    default:
      return nullptr;
  }
}

void CShapeTable::SetBorder(CBorderLine* border, uint32_t sides) {
  CTableStructureEdit edit(this);
  const bool outer = sides == 15 || sides == 63;
  // 15 sets the four outer sides, 16 the lines between columns, 32 the lines between rows, 48 both
  // inner kinds and 63 everything. Other sums, such as 3, change nothing. One line object is
  // shared by all the places it is assigned to.
  switch (sides) {
    case 1:
    case 2:
    case 4:
    case 8:
      m_outer[sides == 1 ? 0 : sides == 2 ? 1 : sides == 4 ? 2 : 3].Assign(border);
      break;
    case 15:
    case 16:
    case 32:
    case 48:
    case 63:
      if (outer)
        for (ISmartPtr<CBorderLine>& side : m_outer) side.Assign(border);
      if (sides & 16)
        for (const auto& column : m_columns) column->m_border.Assign(border);
      if (sides & 32)
        for (const auto& row : m_rows) row->m_border.Assign(border);
      break;
    default:
      return;
  }
  MarkChanged();
}

void CShapeTable::SetCellMargins(IMargins* margins) {
  CTableStructureEdit edit(this);
  if (!margins) ThrowEngineError(ErrorInvalidParam);
  // Covered cells are skipped; they take the margins of the top left cell when their span is
  // dissolved.
  for (const auto& row : m_rows)
    for (const auto& cell : row->m_cells)
      if (!cell->IsCovered()) cell->m_text->AttachMargins(margins);
  MarkChanged();
}

void CShapeTable::SetCellFill(const ColorRecord& color) {
  CTableStructureEdit edit(this);
  for (const auto& row : m_rows)
    for (const auto& cell : row->m_cells) cell->SetFill(color);
  MarkChanged();
}

void CShapeTable::SetCellCharStyle(ICharStyle* style) {
  CTableStructureEdit edit(this);
  if (!style) ThrowEngineError(ErrorInvalidParam);
  for (const auto& row : m_rows)
    for (const auto& cell : row->m_cells)
      if (!cell->IsCovered()) cell->m_text->SetCharStyle(style, 0xFFFFFFFFu, 0);
  MarkChanged();
}

const CTableSpanRecord& CShapeTable::GetSpan(uint32_t index) {
  if (index >= m_spans.size()) ThrowEngineError(ErrorOutOfRange);
  return *m_spans[index];
}

void CShapeTable::AddSpan(uint32_t firstColumn, uint32_t firstRow, uint32_t lastColumn, uint32_t lastRow) {
  CTableStructureEdit edit(this);
  const bool wide = firstColumn < lastColumn && firstRow <= lastRow;
  const bool tall = firstColumn <= lastColumn && firstRow < lastRow;
  // A span needs at least two cells and corners in order: from (0, 0) to (0, 0) it is neither wide
  // nor tall and is refused. The last corner is compared with the grid; the first can't exceed it.
  if (!(wide || tall) || lastColumn >= GetColumnCount() || lastRow >= GetRowCount())
    ThrowEngineError(ErrorOutOfRange);
  for (const auto& span : m_spans) {
    // Two rectangles overlap when their column ranges and their row ranges both meet. A span over
    // columns 0 to 1 of row 0 refuses a new one over columns 1 to 2 of that row, since they share
    // column 1.
    if (firstColumn <= span->lastColumn && span->firstColumn <= lastColumn && firstRow <= span->lastRow &&
        span->firstRow <= lastRow)
      ThrowEngineError(ErrorInvalidParam);
  }
  auto span = std::make_unique<CTableSpanRecord>(
      CTableSpanRecord{firstColumn, firstRow, lastColumn, lastRow, GetCell(firstColumn, firstRow)});
  for (uint32_t r = firstRow; r <= lastRow; ++r) {
    for (uint32_t c = firstColumn; c <= lastColumn; ++c) {
      CTableCell* cell = GetCell(c, r);
      cell->m_span = span.get();
      // The covered cells lose their text but keep their fill. The enclosing edit captured the
      // grid before this, so undo brings the text back.
      if (cell != span->topLeft) cell->m_text->SetText(nullptr);
    }
  }
  // The list owns the records through unique_ptr, so the pointers set in the cells stay valid when
  // it grows.
  m_spans.push_back(std::move(span));
  MarkChanged();
}

void CShapeTable::RemoveSpan(uint32_t index) {
  CTableStructureEdit edit(this);
  if (index >= m_spans.size()) ThrowEngineError(ErrorOutOfRange);
  const CTableSpanRecord& span = *m_spans[index];
  CTextBlock* source = span.topLeft->m_text;
  // Frees the cells of the span and hands them the layout settings of the top left cell, which
  // keeps the text. The bounds are also tested against the live grid.
  for (uint32_t r = span.firstRow; r <= span.lastRow && r < m_rows.size(); ++r) {
    for (uint32_t c = span.firstColumn; c <= span.lastColumn && c < m_rows[r]->m_cells.size(); ++c) {
      CTableCell* cell = m_rows[r]->m_cells[c].get();
      cell->m_span = nullptr;
      if (cell == span.topLeft) continue;
      cell->m_text->AttachMargins(source->GetMargins().Get());
      cell->m_text->SetAlignment(source->GetAlignment());
      cell->m_text->SetVerticalAlignment(source->GetVerticalAlignment());
      cell->m_text->SetTextAngle(source->GetTextAngle());
      cell->m_text->SetWordWrap(source->GetWordWrap());
    }
  }
  // Later spans move down by one index, so a loop that removes spans has to run from the back. The
  // record dies here, after the last cell has let go of it.
  m_spans.erase(m_spans.begin() + index);
  MarkChanged();
}

// Stored form.

void CShapeTable::SaveParams(PDF::IRawProps* props) {
  std::vector<CBorderLine*> ids;
  // Numbers the border lines in order of first use, by identity. One line on all four outer sides
  // is stored once, and the four side keys hold the same 0. Places without a line give -1 and no
  // key.
  auto idOf = [&ids](CBorderLine* border) -> int32_t {
    if (!border) return -1;
    for (size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == border) return static_cast<int32_t>(i);
    ids.push_back(border);
    return static_cast<int32_t>(ids.size() - 1);
  };
  const char16_t* outerKeys[4] = {u"BrL", u"BrT", u"BrR", u"BrB"};
  for (int i = 0; i < 4; ++i) {
    const int32_t id = idOf(m_outer[i].Get());
    if (id >= 0) {
      SetNumberIfChanged(props, outerKeys[i], id);
    } else {
      props->Remove(outerKeys[i]);
    }
  }
  // The dictionary is made afresh, so columns that have been removed leave no entries behind.
  props->Remove(u"TCs");
  props->CreateChild(u"TCs", true);
  if (ISmartPtr<PDF::IRawProps> columns = props->GetChild(u"TCs")) {
    for (uint32_t i = 0; i < GetColumnCount(); ++i) {
      const std::u16string key = Decimal(i);
      columns->CreateChild(key.c_str(), true);
      ISmartPtr<PDF::IRawProps> entry = columns->GetChild(key.c_str());
      if (!entry) continue;
      // Written for automatic columns too, as 0.
      entry->SetNumber(u"PW", m_columns[i]->m_spec);
      const int32_t id = idOf(m_columns[i]->GetBorder());
      if (id >= 0) entry->SetNumber(u"Br", id);
    }
  }
  for (const auto& row : m_rows) {
    PDF::IRawProps* rowData = DataBlock(row->m_group, u"TR", true);
    SetNumberIfChanged(rowData, u"PH", row->m_spec);
    const int32_t id = idOf(row->GetBorder());
    // A row's block outlives a single save, so a border that was taken away must have its key
    // removed. The cell fill below follows the same rule.
    if (id >= 0) {
      SetNumberIfChanged(rowData, u"Br", id);
    } else {
      rowData->Remove(u"Br");
    }
    for (const auto& cell : row->m_cells) {
      PDF::IRawProps* cellData = DataBlock(cell->m_group, u"TC", true);
      if (cell->m_fill.tag != ColorTagNone) {
        char16_t text[128];
        FormatBorderColor(cell->m_fill, text, 128);
        cellData->SetText(u"Clr", text, false);
      } else {
        cellData->Remove(u"Clr");
      }
      cell->m_text->WriteTextBlock(cellData);
      // An empty text has no characters to carry a style, so the cell's default style is stored in
      // the block instead.
      if (cell->m_text->GetText().empty()) {
        CTextBlock::WriteCharStyle(cell->m_text->GetDefaultCharStyle().Get(), cellData);
      } else {
        // The style keys stand in for a text only while there is none; a cell that got its text
        // back must not keep them from before.
        for (const char16_t* key : {u"TxC", u"Sz", u"FF", u"FS"}) cellData->Remove(key);
      }
    }
  }
  // The lines are written after the sides, columns and rows, because the list of ids is complete
  // only then.
  props->Remove(u"Brz");
  if (!ids.empty()) {
    props->CreateChild(u"Brz", true);
    if (ISmartPtr<PDF::IRawProps> lines = props->GetChild(u"Brz")) {
      for (size_t i = 0; i < ids.size(); ++i)
        ids[i]->WriteBorderLine(lines.Get(), Decimal(static_cast<uint32_t>(i)).c_str());
    }
  }
  props->Remove(u"Spn");
  if (!m_spans.empty()) {
    props->CreateChild(u"Spn", true);
    if (ISmartPtr<PDF::IRawProps> spans = props->GetChild(u"Spn")) {
      for (uint32_t i = 0; i < GetSpanCount(); ++i) {
        const std::u16string key = Decimal(i);
        spans->CreateChild(key.c_str(), true);
        ISmartPtr<PDF::IRawProps> entry = spans->GetChild(key.c_str());
        if (!entry) continue;
        // Both corners are inclusive: a span over the first two cells of row 0 stores first column
        // 0, last column 1 and row 0 twice.
        entry->SetNumber(u"fc", m_spans[i]->firstColumn);
        entry->SetNumber(u"fr", m_spans[i]->firstRow);
        entry->SetNumber(u"lc", m_spans[i]->lastColumn);
        entry->SetNumber(u"lr", m_spans[i]->lastRow);
      }
    }
  }
}

void CShapeTable::LoadParams(PDF::IRawProps* props) {
  // Spans go first, since their records point to cells of the rows cleared next.
  m_spans.clear();
  m_rows.clear();
  m_columns.clear();
  for (ISmartPtr<CBorderLine>& side : m_outer) side.Reset();

  std::vector<std::pair<uint32_t, ISmartPtr<CBorderLine>>> lines;
  // The lines are read before anything that refers to them by number. Entries with a key that is
  // no index are ignored.
  if (props->GetKind(u"Brz") == PDF::RawPropDictionary) {
    if (ISmartPtr<PDF::IRawProps> stored = props->GetChild(u"Brz")) {
      for (uint32_t i = 0; i < stored->GetCount(); ++i) {
        ISmartPtr<IStr> key = stored->GetKeyAt(i);
        uint32_t id = 0;
        if (!ParseIndex(key.Get(), id) || stored->GetKind(key->GetText()) != PDF::RawPropDictionary) continue;
        ISmartPtr<PDF::IRawProps> line = stored->GetChild(key->GetText());
        lines.emplace_back(id, CBorderLine::ReadBorderLine(line.Get(), GetContent()));
      }
    }
  }
  auto lookup = [&lines](PDF::IRawProps* data, const char16_t* key) -> CBorderLine* {
    if (!data || data->GetKind(key) != PDF::RawPropNumber) return nullptr;
    const double value = data->GetNumber(key);
    // Written as a negated range so that NaN fails too; it also keeps the cast below within the
    // range of uint32_t.
    if (!(value >= 0 && value <= UINT32_MAX)) return nullptr;
    const uint32_t id = static_cast<uint32_t>(value);
    for (const auto& line : lines)
      if (line.first == id) return line.second.Get();
    return nullptr;
  };

  IRichCollectionEx* children = m_group->GetChildren();
  for (uint32_t i = 0; i < children->GetCount(); ++i) {
    IRichObject* child = children->GetAt(i);
    // The rows are the leading run of groups. The first other child starts the drawn grid of the
    // last rebuild, which is not loaded.
    if (!child || child->GetType() != RichObjectGroup) break;
    auto row = std::make_unique<CTableRow>(this);
    row->m_group = static_cast<IRichGroupEx*>(child);
    PDF::IRawProps* rowData = DataBlock(child, u"TR", false);
    if (rowData && rowData->GetKind(u"PH") == PDF::RawPropNumber)
      row->m_spec = TableSpecFromNumber(rowData->GetNumber(u"PH"), row->m_spec);
    row->m_border.Assign(lookup(rowData, u"Br"));
    IRichCollectionEx* cells = row->m_group->GetChildren();
    for (uint32_t j = 0; j < cells->GetCount(); ++j) {
      IRichObject* cellObject = cells->GetAt(j);
      // Only groups can hold a cell's fill and text.
      if (!cellObject || cellObject->GetType() != RichObjectGroup) continue;
      auto cell = std::make_unique<CTableCell>(this, static_cast<IRichGroupEx*>(cellObject));
      PDF::IRawProps* cellData = DataBlock(cellObject, u"TC", false);
      if (cellData && cellData->GetKind(u"Clr") == PDF::RawPropString) {
        ISmartPtr<IStr> text = cellData->GetText(u"Clr");
        if (text) cell->m_fill = ParseBorderColor(text->GetText());
      }
      // The text settings are read only for a cell that has a text object; without one the cell
      // keeps those of a new text block.
      if (cellData && cell->GetTextObject(false)) {
        cell->m_text->ReadTextBlock(cellData);
        if (cell->m_text->GetText().empty())
          CTextBlock::ReadCharStyle(cell->m_text->GetDefaultCharStyle().Get(), cellData);
      }
      row->m_cells.push_back(std::move(cell));
    }
    m_rows.push_back(std::move(row));
  }
  // A table without row groups still gets one row. It may have no cells yet; the padding below
  // supplies them once the columns are known.
  if (m_rows.empty()) InsertRow(0, 0, nullptr);

  if (props->GetKind(u"TCs") == PDF::RawPropDictionary) {
    if (ISmartPtr<PDF::IRawProps> stored = props->GetChild(u"TCs")) {
      const uint32_t count = stored->GetCount();
      // Checked before the loop below allocates a column for each entry the file claims.
      if (count > kMaxTableCells) ThrowEngineError(ErrorInvalidFormat);
      // Every slot holds a column, so entries missing from the file leave no hole.
      for (uint32_t i = 0; i < count; ++i) m_columns.push_back(std::make_unique<CTableCol>(this));
      for (uint32_t i = 0; i < stored->GetCount(); ++i) {
        ISmartPtr<IStr> key = stored->GetKeyAt(i);
        uint32_t index = 0;
        // With the keys 0, 1 and 5 there are three slots: 5 is out of range and ignored, and
        // column 2 stays automatic without a border.
        if (!ParseIndex(key.Get(), index) || index >= count) continue;
        if (stored->GetKind(key->GetText()) != PDF::RawPropDictionary) continue;
        ISmartPtr<PDF::IRawProps> entry = stored->GetChild(key->GetText());
        auto column = std::make_unique<CTableCol>(this);
        if (entry && entry->GetKind(u"PW") == PDF::RawPropNumber)
          column->m_spec = TableSpecFromNumber(entry->GetNumber(u"PW"), 0);
        column->m_border.Assign(lookup(entry.Get(), u"Br"));
        m_columns[index] = std::move(column);
      }
    }
  }
  // A file may list fewer columns than its first row has cells; the rest are added as automatic
  // ones so that no cell of that row is lost.
  while (m_columns.size() < m_rows.front()->m_cells.size())
    m_columns.push_back(std::make_unique<CTableCol>(this));
  // The product is taken in 64 bits and tested before short rows are padded. A file with 2000
  // columns and 1000 rows would need 2000000 cells, more than the 1048576 allowed.
  if (static_cast<uint64_t>(m_columns.size()) * m_rows.size() > kMaxTableCells)
    ThrowEngineError(ErrorInvalidFormat);
  if (m_columns.empty()) m_columns.push_back(std::make_unique<CTableCol>(this));
  // Rows of foreign files may be ragged: each gets exactly one cell per column.
  for (const auto& row : m_rows) {
    while (row->m_cells.size() > m_columns.size()) row->m_cells.pop_back();
    while (row->m_cells.size() < m_columns.size()) row->m_cells.push_back(NewCell(row->m_group, UINT32_MAX));
  }
  // New columns have no laid-out width yet, and edits made before the first rebuild read it.
  ComputeColumnWidths();

  const char16_t* outerKeys[4] = {u"BrL", u"BrT", u"BrR", u"BrB"};
  for (int i = 0; i < 4; ++i) m_outer[i].Assign(lookup(props, outerKeys[i]));

  // Spans come last because AddSpan checks them against the finished grid and throws for one that
  // doesn't fit or overlaps another. A missing corner reads as 0.
  if (props->GetKind(u"Spn") == PDF::RawPropDictionary) {
    if (ISmartPtr<PDF::IRawProps> stored = props->GetChild(u"Spn")) {
      for (uint32_t i = 0; i < stored->GetCount(); ++i) {
        ISmartPtr<IStr> key = stored->GetKeyAt(i);
        if (!key || stored->GetKind(key->GetText()) != PDF::RawPropDictionary) continue;
        ISmartPtr<PDF::IRawProps> entry = stored->GetChild(key->GetText());
        AddSpan(ReadIndex(entry.Get(), u"fc"), ReadIndex(entry.Get(), u"fr"), ReadIndex(entry.Get(), u"lc"),
                ReadIndex(entry.Get(), u"lr"));
      }
    }
  }
}

// Layout.

double CShapeTable::ComputeColumnWidths() {
  // Fixed columns take their spec, and the others divide the rest by weight, with an automatic
  // column weighing 1. At a width of 300 the specs 100, 0 and -3 give 4 shares of 50 each, so the
  // widths are 100, 50 and 150.
  const double target = GetSize().width;
  double fixed = 0, shares = 0;
  for (const auto& column : m_columns) {
    if (column->m_spec > 0) {
      column->m_width = std::max<double>(column->m_spec, kTableMinExtent);
      fixed += column->m_width;
    } else {
      shares += column->m_spec == 0 ? 1 : -column->m_spec;
    }
  }
  if (shares == 0) return target;
  const double space = target - fixed;
  // A column whose part is too small is raised to the least extent, and the difference comes from
  // the last larger column, the donor. If the donor can't spare it, it is carried as debt to the
  // next larger column. Were the least extent 5, a column due 3 would take 2 from its donor.
  double debt = 0;
  CTableCol* donor = nullptr;
  for (const auto& column : m_columns) {
    if (column->m_spec > 0) continue;
    double x = (column->m_spec == 0 ? 1 : -column->m_spec) / shares * space;
    if (x > kTableMinExtent) {
      x -= debt;
      debt = 0;
      donor = column.get();
      column->m_width = x > kTableMinExtent ? x : kTableMinExtent;
    } else {
      const double need = kTableMinExtent - x;
      if (donor && donor->m_width - need >= kTableMinExtent) {
        donor->m_width -= need;
      } else {
        debt += need;
      }
      column->m_width = kTableMinExtent;
    }
  }
  return target;
}

double CShapeTable::ComputeRowHeights() {
  // The first pass settles the fixed and automatic rows, the second divides what is left among the
  // share rows. Automatic rows need the text heights that MeasureCellText stored.
  const double target = GetSize().height;
  double used = 0, shares = 0;
  for (uint32_t r = 0; r < m_rows.size(); ++r) {
    CTableRow& row = *m_rows[r];
    if (row.m_spec > 0) {
      row.m_height = row.m_spec;
      used += row.m_height;
    } else if (row.m_spec < 0) {
      shares += -row.m_spec;
    } else if (row.m_cells.empty()) {
      row.m_height = kTableMinExtent;
      used += row.m_height;
    } else {
      double least = kTableMinExtent, tallest = 0;
      for (const auto& cell : row.m_cells) {
        const CTableSpanRecord* span = cell->m_span;
        double value = cell->m_measured;
        // A row that a span reaches from above may shrink to nothing, since the span's text can
        // find its room in the other rows.
        if (span && span->firstRow != r) least = 0;
        if (span && span->lastRow > span->firstRow) {
          value = 0;
          // The text of a span over several rows counts in its last row, and there only for what
          // the rows above don't hold: a text 50 high over a first row of 20 asks 30 of the
          // second. Hence the rows are taken from top to bottom.
          if (span->lastRow == r) value = span->topLeft->m_measured - RowsHeight(span->firstRow, r - 1);
        }
        tallest = std::max(tallest, value);
      }
      row.m_height = std::max(least, tallest);
      used += row.m_height;
    }
  }
  // Without share rows the height is simply what the rows need, whatever was asked for.
  if (shares == 0) return used;
  // If the fixed and automatic rows already exceed the target, no space is left and each share row
  // ends at the least extent. With a target of 100 and 60 used, the specs -1 and -3 divide 40 into
  // 10 and 30.
  const double total = std::max(target, used);
  const double space = total - used;
  double debt = 0;
  CTableRow* donor = nullptr;
  for (const auto& row : m_rows) {
    if (row->m_spec >= 0) continue;
    double x = -row->m_spec / shares * space;
    if (x > kTableMinExtent) {
      row->m_height = x - debt;
      debt = 0;
      donor = row.get();
    } else {
      const double need = kTableMinExtent - x;
      if (donor && donor->m_height - need >= kTableMinExtent) {
        donor->m_height -= need;
      } else {
        debt += need;
      }
      row->m_height = kTableMinExtent;
    }
  }
  // Debt that no donor could cover makes the table taller than the target.
  return total + debt;
}

double CShapeTable::ColumnsWidth(uint32_t first, uint32_t last) const {
  double sum = 0;
  for (uint32_t c = first; c <= last && c < m_columns.size(); ++c) sum += m_columns[c]->m_width;
  return sum;
}

double CShapeTable::RowsHeight(uint32_t first, uint32_t last) const {
  double sum = 0;
  // A caller passes r - 1 as the last row, which would wrap for row 0; the wrapped value stands
  // for an empty range.
  if (last == UINT32_MAX) return 0;
  for (uint32_t r = first; r <= last && r < m_rows.size(); ++r) sum += m_rows[r]->m_height;
  return sum;
}

bool CShapeTable::RowsFixed(uint32_t first, uint32_t last) const {
  for (uint32_t r = first; r <= last && r < m_rows.size(); ++r)
    if (m_rows[r]->m_spec <= 0) return false;
  return true;
}

void CShapeTable::MeasureCellText(CTableCell* cell, double width, double height) {
  if (cell->IsCovered()) return;
  cell->m_measured = 0;
  CTextBlock* block = cell->m_text;
  // The text is laid out in a box centred on the origin, the same origin PlaceCells gives the
  // cell's group. The bounds come from the group around the text, so they include its placement.
  if (IRichTextEx* text =
          block->BuildTextObject(tq_rect(-width / 2, -height / 2, width, height), tq_matrix())) {
    if (IRichObject* holder = text->GetCollection()->GetGroup()) cell->m_measured = Bounds(holder).height;
  }
  // An empty text has no height, so one line of its style is used, and an automatic row stays tall
  // enough to type in.
  if (std::fabs(cell->m_measured) < 0.001)
    cell->m_measured = block->GetCharStyle(UINT32_MAX)->GetTextStyle()->GetLineHeight();
  ISmartPtr<IMargins> margins = block->GetMargins();
  cell->m_measured += margins->GetMargin(MarginTop) + margins->GetMargin(MarginBottom);
}

void CShapeTable::Rebuild() {
  // Rows in the grid and their groups keep the same order, so one walk is enough to drop the
  // leftovers. With the groups A, B, C and the rows A, C, group B fails at index 1 and is removed,
  // and C then matches at that same index.
  IRichCollectionEx* children = m_group->GetChildren();
  for (uint32_t i = 0; i < children->GetCount();) {
    IRichObject* child = children->GetAt(i);
    if (!child || child->GetType() != RichObjectGroup) break;
    if (i >= m_rows.size() || child != m_rows[i]->m_group) {
      RemoveGroupChild(children, i);
      continue;
    }
    CTableRow& row = *m_rows[i];
    IRichCollectionEx* cells = row.m_group->GetChildren();
    // Cell groups are compared only when the counts differ, as they do after a column has been
    // removed.
    if (cells->GetCount() != row.m_cells.size()) {
      for (uint32_t j = 0; j < cells->GetCount();) {
        if (j >= row.m_cells.size() || cells->GetAt(j) != row.m_cells[j]->m_group) {
          cells->RemoveAt(j);
          continue;
        }
        ++j;
      }
    }
    ++i;
  }
  for (const auto& row : m_rows)
    for (const auto& cell : row->m_cells)
      if (cell->IsCovered()) {
        // A covered cell draws nothing, so its fill and text objects go. The group itself stays,
        // because the cell still holds its place in the row.
        IRichCollectionEx* inner = cell->m_group->GetChildren();
        while (inner->GetCount() > 0) inner->RemoveAt(inner->GetCount() - 1);
      }
  if (children->GetCount() > m_rows.size()) {
    // The grid and outline of the last rebuild: the rows are kept, in their order.
    std::vector<IRichObject*> rows;
    for (uint32_t i = 0; i < m_rows.size(); ++i) rows.push_back(children->GetAt(i));
    children->Clear();
    for (IRichObject* row : rows) children->Attach(row);
  }

  // Widths come first because text wraps to them, and heights come after the measuring because
  // automatic rows follow the text.
  const double width = ComputeColumnWidths();
  for (uint32_t r = 0; r < m_rows.size(); ++r) {
    CTableRow& row = *m_rows[r];
    for (uint32_t c = 0; c < row.m_cells.size(); ++c) {
      CTableCell* cell = row.m_cells[c].get();
      double w = m_columns[c]->m_width;
      // Rows without a fixed height measure their text in the tall box; PlaceCells later moves the
      // text to where the final height wants it.
      double h = row.m_spec > 0 ? row.m_spec : kMeasureHeight;
      if (const CTableSpanRecord* span = cell->m_span; span && span->topLeft == cell) {
        w = ColumnsWidth(span->firstColumn, span->lastColumn);
        h = kMeasureHeight;
        // A span is measured in its real height only when all its rows are fixed. PlaceCells makes
        // the same test, and the two must agree or the text is shifted wrongly.
        if (RowsFixed(span->firstRow, span->lastRow)) {
          h = 0;
          for (uint32_t k = span->firstRow; k <= span->lastRow; ++k) h += m_rows[k]->m_spec;
        }
      }
      MeasureCellText(cell, w, h);
    }
  }
  const double height = ComputeRowHeights();
  // Assigned, not set: a rebuild is no edit, and recording it would drop the redo of the edit
  // that caused it.
  m_keys.size = {width, height};
  // The request has been met; left in place, it would outweigh the laid-out size in GetSize.
  m_natural = {0, 0};
  // Both calls take the local rectangle of the table, so the new size must be assigned before
  // them.
  PlaceCells();
  DrawGrid();
}

void CShapeTable::PlaceCells() {
  tq_matrix shape;
  GetMatrix(shape, true);
  const tq_rect local = GetLocalRect();
  double y = 0;
  for (uint32_t r = 0; r < m_rows.size(); ++r) {
    CTableRow& row = *m_rows[r];
    // A row group starts at the row's top left corner and carries the shape's matrix; its cells
    // are placed relative to it.
    tq_matrix rowMatrix = tq_matrix::MakeTranslate(local.x, local.y + y);
    rowMatrix.Multiply(shape, true);
    row.m_group->SetMatrixUnlocked(rowMatrix);
    double x = 0;
    for (uint32_t c = 0; c < row.m_cells.size(); ++c) {
      CTableCell* cell = row.m_cells[c].get();
      if (!cell->IsCovered()) {
        double w = m_columns[c]->m_width, h = row.m_height;
        bool fixed = row.m_spec > 0;
        if (const CTableSpanRecord* span = cell->m_span) {
          w = ColumnsWidth(span->firstColumn, span->lastColumn);
          h = RowsHeight(span->firstRow, span->lastRow);
          fixed = RowsFixed(span->firstRow, span->lastRow);
        }
        // The cell's origin is the centre of its box, or of the whole span for a top left cell,
        // which is why the fill rectangle starts at minus half its size.
        cell->m_group->SetMatrix(tq_matrix::MakeTranslate(x + w / 2, h / 2));
        UpdateCellFill(cell, tq_rect(-w / 2, -h / 2, w, h));
        IRichTextEx* text = cell->GetTextObject(false);
        IRichObject* holder = text ? text->GetCollection()->GetGroup() : nullptr;
        // Text of a row that isn't fixed was laid out in a box of kMeasureHeight, so it stands 500
        // from the centre when aligned to an edge. For a row 20 high it is moved by 490 toward the
        // centre. Text that crosses the centre line was centred and stays.
        if (holder && !fixed && text->GetLength() > 0) {
          const tq_rect bounds = Bounds(holder);
          if (bounds.width > 0 || bounds.height > 0) {
            double shift = 0;
            if (bounds.y >= 0) {
              shift = h / 2 - kMeasureHeight / 2;
            } else if (bounds.y + bounds.height < 0) {
              shift = kMeasureHeight / 2 - h / 2;
            }
            if (shift != 0) {
              tq_matrix own;
              holder->GetMatrix(own);
              own.Translate(0, shift, true);
              static_cast<IRichGroupEx*>(holder)->SetMatrixUnlocked(own);
            }
          }
        }
      }
      // Covered cells advance x as well, since the cells after them keep their own columns.
      x += m_columns[c]->m_width;
    }
    y += row.m_height;
  }
}

void CShapeTable::UpdateCellFill(CTableCell* cell, const tq_rect& box) {
  IRichCollectionEx* children = cell->m_group->GetChildren();
  IRichObject* first = children->GetCount() > 0 ? children->GetAt(0) : nullptr;
  // The fill, where there is one, is the first child, so it is painted under the text. An existing
  // vector is reused and just gets a new path and brush.
  const bool hasVector = first && first->GetType() == RichObjectVector;
  if (cell->m_fill.tag == ColorTagNone) {
    if (hasVector) children->RemoveAt(0);
    return;
  }
  IRichContentEx* content = GetContent();
  auto* vector =
      static_cast<IRichVectorEx*>(hasVector ? first : children->CreateObjectAt(0, RichObjectVector));
  if (!hasVector) vector->SetMatrix(tq_matrix());
  IPath* path = content->CreatePath();
  path->AddRect(box, false, true);
  vector->AttachPath(path);
  vector->SetFillBrush(content->CreateSolidBrush(cell->m_fill));
}

void CShapeTable::AddBorderObject(CBorderLine* border, IPath* path) {
  const ColorRecord* color = border->GetColor();
  // A line without colour or pen leaves no object behind, though it still counts as a border in
  // the grid.
  if (!color || color->tag == ColorTagNone || !border->GetPen()) return;
  tq_matrix shape;
  GetMatrix(shape, true);
  // The path comes in the table's own coordinates. The vector is a direct child of the table's
  // group, as the row groups are, and like them it has to carry the shape's matrix itself.
  path->Transform(shape);
  IRichContentEx* content = GetContent();
  IRichCollectionEx* children = m_group->GetChildren();
  auto* vector =
      static_cast<IRichVectorEx*>(children->CreateObjectAt(children->GetCount(), RichObjectVector));
  vector->AttachPath(path);
  // The pen is cloned because the dash style set below would otherwise change the line that the
  // table, its undo states and other sides share.
  IPen* pen = border->GetPen()->Clone(content);
  pen->SetLineCap(2);
  pen->SetLineJoin(0);
  double pattern[6];
  const uint32_t dashes = BorderDashPattern(border->GetLineStyle(), pen->GetWidth(), pattern);
  if (dashes) {
    IDashStyle* dash = content->CreateDashStyle();
    for (uint32_t i = 0; i < dashes; ++i) dash->AddDash(pattern[i]);
    pen->SetDashStyle(dash);
  }
  vector->SetPen(pen);
  vector->SetStrokeBrush(content->CreateSolidBrush(*color));
}

void CShapeTable::DrawGrid() {
  const tq_rect r = GetLocalRect();
  IRichContentEx* content = GetContent();
  double y = r.y;
  for (uint32_t i = 0; i < m_rows.size(); ++i) {
    CTableRow& row = *m_rows[i];
    // A row's border is its upper edge. The first row's is left out, since that edge belongs to
    // the outer top side.
    if (i > 0 && row.GetBorder()) {
      IPath* path = content->CreatePath();
      double x = r.x, start = r.x;
      bool open = true;
      for (uint32_t c = 0; c < row.m_cells.size(); ++c) {
        const CTableSpanRecord* span = row.m_cells[c]->m_span;
        // A span that began in an earlier row covers this edge, so the line is broken there. With
        // three columns of 50 and such a span in the middle one, the pieces run from 0 to 50 and
        // from 100 to 150, counted from the left edge.
        const bool interrupted = span && span->firstRow < i;
        if (interrupted && open && x > start) path->AddLine({start, y}, {x, y});
        open = !interrupted;
        x += m_columns[c]->m_width;
        // The next piece can't begin before the right edge of the interrupted cell; several such
        // cells in a row push it further without drawing.
        if (interrupted) start = x;
      }
      if (open && r.x + r.width > start) path->AddLine({start, y}, {r.x + r.width, y});
      if (path->GetFigureCount() > 0) AddBorderObject(row.GetBorder(), path);
    }
    y += row.m_height;
  }
  double x = r.x;
  for (uint32_t c = 0; c < m_columns.size(); ++c) {
    // A column's border is its left edge, drawn by the same rule as the rows', with spans that
    // began in an earlier column breaking it.
    if (c > 0 && m_columns[c]->GetBorder()) {
      IPath* path = content->CreatePath();
      double yy = r.y, start = r.y;
      bool open = true;
      for (uint32_t i = 0; i < m_rows.size(); ++i) {
        const CTableSpanRecord* span =
            c < m_rows[i]->m_cells.size() ? m_rows[i]->m_cells[c]->m_span : nullptr;
        const bool interrupted = span && span->firstColumn < c;
        if (interrupted && open && yy > start) path->AddLine({x, start}, {x, yy});
        open = !interrupted;
        yy += m_rows[i]->m_height;
        if (interrupted) start = yy;
      }
      if (open && r.y + r.height > start) path->AddLine({x, start}, {x, r.y + r.height});
      if (path->GetFigureCount() > 0) AddBorderObject(m_columns[c]->GetBorder(), path);
    }
    x += m_columns[c]->m_width;
  }
  CBorderLine* left = m_outer[0].Get();
  // When one line object serves all four sides, the frame is drawn as a single rectangle and not
  // as four separate lines.
  if (left && left == m_outer[1].Get() && left == m_outer[2].Get() && left == m_outer[3].Get()) {
    IPath* path = content->CreatePath();
    path->AddRect(r, true, false);
    AddBorderObject(left, path);
    return;
  }
  const tq_point tl{r.x, r.y}, tr{r.x + r.width, r.y}, br{r.x + r.width, r.y + r.height},
      bl{r.x, r.y + r.height};
  // The end points follow the order of m_outer: left, top, right, bottom.
  const tq_point ends[4][2] = {{bl, tl}, {tl, tr}, {tr, br}, {br, bl}};
  for (int i = 0; i < 4; ++i) {
    if (!m_outer[i]) continue;
    IPath* path = content->CreatePath();
    path->AddLine(ends[i][0], ends[i][1]);
    AddBorderObject(m_outer[i].Get(), path);
  }
}

// Handles.

void CShapeTable::UpdateHandles(double) {
  const tq_rect r = GetLocalRect();
  // Handle 0 moves the table, handle 1 rotates it, and handle c + 2 sits on the right edge of
  // column c. DragHandle relies on this numbering.
  m_handles.resize(m_columns.size() + 2);
  m_handles[0] = {{r.x, r.y}, ShapeHandleVertex};
  m_handles[1] = {{0, 0}, ShapeHandleRotation};
  double x = r.x;
  for (size_t c = 0; c < m_columns.size(); ++c) {
    x += m_columns[c]->m_width;
    m_handles[c + 2] = {{x, r.y}, c + 1 == m_columns.size() ? ShapeHandleTopRight : ShapeHandleAdjust};
  }
}

void CShapeTable::DrawOutline(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                              Viewer::CTrackerStyle* style, IRichContentEx*) {
  if (!context || !style) return;
  const tq_rect r = GetLocalRect();
  DrawTrackingRect(context, matrix, style, r);
  if (m_dragWidths.empty()) return;
  double x = r.x;
  // Shows the dividers at the widths of the last drag. The last column's right edge is left out,
  // as the frame already draws it.
  for (size_t c = 0; c + 1 < m_columns.size() && c < m_dragWidths.size(); ++c) {
    x += m_dragWidths[c];
    tq_point top(x, r.y), bottom(x, r.y + r.height);
    matrix.TransformPoint(top);
    matrix.TransformPoint(bottom);
    if (!std::isfinite(top.x) || !std::isfinite(top.y) || !std::isfinite(bottom.x) ||
        !std::isfinite(bottom.y))
      continue;
    context->DrawLine(top, bottom, style->LineColor(Viewer::tracker_line_frame),
                      style->LineWidth(Viewer::tracker_line_frame),
                      style->LineOpacity(Viewer::tracker_line_frame),
                      style->LineDash(Viewer::tracker_line_frame));
  }
}

bool CShapeTable::DragHandle(int32_t index, const tq_point& local, uint32_t) {
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
  if (index < 0 || static_cast<size_t>(index) >= m_handles.size()) return false;
  const ShapeHandle handle = m_handles[static_cast<size_t>(index)];
  if (index == 0) {
    const tq_point position = GetPosition();
    SetPosition({position.x + local.x - handle.point.x, position.y + local.y - handle.point.y});
    return true;
  }
  // For index 1 the subtraction wraps to a huge number; the test on the next line refuses that
  // handle before c is used.
  const size_t c = static_cast<size_t>(index) - 2;
  if (index == 1 || c >= m_columns.size()) return false;
  CTableStructureEdit edit(this);
  m_dragWidths.clear();
  for (const auto& column : m_columns) m_dragWidths.push_back(column->m_width);
  const bool hasNext = c + 1 < m_columns.size();
  // Whole units, and never further than a table can reach.
  double d = std::trunc(std::clamp(local.x - handle.point.x + 0.5, -kExtentLimit, kExtentLimit));
  // The column and its right neighbour both keep the least extent, so the move is cut back. With
  // widths of 50 and 30, a drag by 10 gives 60 and 20, and the sum stays the same.
  if (m_dragWidths[c] + d < kTableMinExtent) d = std::trunc(kTableMinExtent - m_dragWidths[c]);
  if (hasNext && m_dragWidths[c + 1] - d < kTableMinExtent)
    d = std::trunc(m_dragWidths[c + 1] - kTableMinExtent);
  m_dragWidths[c] += d;
  if (hasNext) m_dragWidths[c + 1] -= d;
  // Limits the width before the cast, so that the value fits an int32_t.
  auto spec = [](double width) { return static_cast<int32_t>(std::trunc(std::min(width, kExtentLimit))); };
  bool allFixed = true;
  for (const auto& column : m_columns) allFixed = allFixed && column->m_spec > 0;
  if (allFixed) {
    m_columns[c]->AssignSizeSpec(spec(m_dragWidths[c]));
    if (hasNext) {
      m_columns[c + 1]->AssignSizeSpec(spec(m_dragWidths[c + 1]));
    } else {
      // The last column has no neighbour to take from, so the whole table is asked to grow or
      // shrink by the same amount.
      m_natural.width = m_keys.size.width + d;
    }
  } else {
    if (!hasNext) m_natural.width = m_keys.size.width + d;
    double shared = 0;
    for (size_t i = 0; i < m_columns.size(); ++i)
      if (m_columns[i]->m_spec <= 0) shared += m_dragWidths[i];
    for (size_t i = 0; i < m_columns.size(); ++i) {
      if (m_columns[i]->m_spec > 0 || !(shared > 0)) continue;
      // Turns the columns that aren't fixed, automatic ones included, into percentages of the
      // width they share: 60 and 20 become -75 and -25. A column under one percent is cut to 0 and
      // becomes automatic.
      m_columns[i]->AssignSizeSpec(-static_cast<int32_t>(std::trunc(m_dragWidths[i] * 100 / shared)));
    }
    if (m_columns[c]->m_spec > 0) m_columns[c]->AssignSizeSpec(spec(m_dragWidths[c]));
    if (hasNext && m_columns[c + 1]->m_spec > 0) m_columns[c + 1]->AssignSizeSpec(spec(m_dragWidths[c + 1]));
  }
  // The drag widths are kept for the outline. They are part of the captured state, so undo
  // restores them along with the specs.
  MarkChanged();
  return true;
}

}  // namespace Content
}  // namespace TQ
