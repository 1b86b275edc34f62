#pragma once
// The table shape with its columns, rows, cells, span list and border lines. Columns, rows and
// cells belong to the table and are freed when they are deleted: their wrappers are anchored on
// the content, and every public call that deletes some bumps it, so older wrappers raise
// ErrorInvalidUse; the wrapper making the call stays usable. Border lines are counted.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/content/shape_impl.h"

namespace TQ::Content {
class CBorderLine;
class CTableCell;
class CTableCol;
class CTableRow;
class IShapeTable;
}  // namespace TQ::Content

namespace TQ::UWP {
class tq_color;
}

namespace TQ::UWP::Content {
class BorderLine;
class CharStyle;
class Margins;
class ShapeTable;
class TableCell;
class TableCol;
class TableRow;
class TableSpan;
}  // namespace TQ::UWP::Content

namespace TQ::UWP::Content::Impl {

// The most cells a table may have through the public classes: every cell is a group of the
// content with its own text block, so a request past this is refused (ErrorInvalidParam) rather
// than allocated.
constexpr uint64_t kMaxTableCells = 1u << 15;

class CShapeTableObject final : public CShapeBase {
 public:
  using CShapeBase::CShapeBase;

  int32_t GetColumnCount();
  int32_t GetRowCount();
  Platform::CRuntimePtr<TableSpan> GetSpans();
  // Counts below 1 count as 1.
  void Resize(int32_t columns, int32_t rows);
  // ErrorOutOfRange outside the grid (negative indices count as too large).
  Platform::CRuntimePtr<TableCell> GetCell(int32_t column, int32_t row);
  Platform::CRuntimePtr<TableCol> GetColumn(int32_t index);
  // A source of another table raises ErrorInvalidParam; one of this table copies its extent,
  // setting and border line.
  Platform::CRuntimePtr<TableCol> InsertColumn(int32_t index, int32_t width, TableCol* source);
  void DeleteColumn(int32_t index);
  Platform::CRuntimePtr<TableRow> GetRow(int32_t index);
  Platform::CRuntimePtr<TableRow> InsertRow(int32_t index, int32_t height, TableRow* source);
  void DeleteRow(int32_t index);
  // Null when the colour converts to no colour.
  Platform::CRuntimePtr<BorderLine> CreateBorderLine(Platform::IRuntimeObject* pen, tq_color* color);
  Platform::CRuntimePtr<BorderLine> GetBorder(int32_t side);
  // Side codes 1, 2, 4, 8, 15 (the outer sides), 16 (every row), 32 (every column), 48, 63.
  void SetBorder(BorderLine* line, int32_t side);
  void SetCellMargins(Margins* margins);
  void SetCellFillColor(tq_color* color);
  void SetCellCharStyle(CharStyle* style);

  ::TQ::Content::IShapeTable* Table() const;
};

// What columns and rows share: the table they belong to.
class CTablePartBase {
 public:
  CTablePartBase(const CAnchor& anchor, ::TQ::Content::IShapeTable* table)
      : m_anchor(anchor), m_table(table) {}
  CTablePartBase(const CTablePartBase&) = delete;
  CTablePartBase& operator=(const CTablePartBase&) = delete;

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::Content::IShapeTable* GetTable() const noexcept { return m_table; }

 private:
  CAnchor m_anchor;
  ::TQ::Content::IShapeTable* m_table;
};

class CTableColObject final : public CTablePartBase {
 public:
  CTableColObject(const CAnchor& anchor, ::TQ::Content::IShapeTable* table, ::TQ::Content::CTableCol* column)
      : CTablePartBase(anchor, table), m_column(column) {}

  ::TQ::Content::CTableCol* GetColumn() const noexcept { return m_column; }

  double GetExtent();
  // Positive settings are at least 5, the others at least -100.
  int32_t GetSizeSetting();
  void PutSizeSetting(int32_t value);
  int32_t GetCellCount();
  Platform::CRuntimePtr<BorderLine> GetBorder();
  void PutBorder(BorderLine* value);
  Platform::CRuntimePtr<TableCell> GetCell(int32_t index);
  void SetMargins(Margins* margins);
  void SetFillColor(tq_color* color);
  void SetCharStyle(CharStyle* style);

 private:
  uint32_t Index() const;
  ::TQ::Content::CTableCol* m_column;
};

class CTableRowObject final : public CTablePartBase {
 public:
  CTableRowObject(const CAnchor& anchor, ::TQ::Content::IShapeTable* table, ::TQ::Content::CTableRow* row)
      : CTablePartBase(anchor, table), m_row(row) {}

  ::TQ::Content::CTableRow* GetRow() const noexcept { return m_row; }

  double GetExtent();
  int32_t GetSizeSetting();
  void PutSizeSetting(int32_t value);
  int32_t GetCellCount();
  Platform::CRuntimePtr<BorderLine> GetBorder();
  void PutBorder(BorderLine* value);
  Platform::CRuntimePtr<TableCell> GetCell(int32_t index);
  void SetMargins(Margins* margins);
  void SetFillColor(tq_color* color);
  void SetCharStyle(CharStyle* style);

 private:
  ::TQ::Content::CTableRow* m_row;
};

class CTableCellObject {
 public:
  CTableCellObject(const CAnchor& anchor, ::TQ::Content::CTableCell* cell) : m_anchor(anchor), m_cell(cell) {}
  CTableCellObject(const CTableCellObject&) = delete;
  CTableCellObject& operator=(const CTableCellObject&) = delete;

  const CAnchor& GetAnchor() const { return m_anchor; }

  // Null for a cell covered by a span other than its first cell.
  Platform::CRuntimePtr<TextBlock> GetTextBlock();
  void SetFillColor(tq_color* color);

 private:
  CAnchor m_anchor;
  ::TQ::Content::CTableCell* m_cell;
};

class CTableSpanObject {
 public:
  CTableSpanObject(const CAnchor& anchor, ::TQ::Content::IShapeTable* table)
      : m_anchor(anchor), m_table(table) {}
  CTableSpanObject(const CTableSpanObject&) = delete;
  CTableSpanObject& operator=(const CTableSpanObject&) = delete;

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount();
  // ErrorOutOfRange for an index outside the list.
  int32_t GetFirstColumn(int32_t index);
  int32_t GetFirstRow(int32_t index);
  int32_t GetLastColumn(int32_t index);
  int32_t GetLastRow(int32_t index);
  void Add(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow);
  // An index outside the list does nothing.
  void Remove(int32_t index);

 private:
  CAnchor m_anchor;
  ::TQ::Content::IShapeTable* m_table;
};

// A counted line; the wrapper also keeps the content its pen belongs to.
class CBorderLineObject {
 public:
  CBorderLineObject(const CAnchor& anchor, ::TQ::Content::CBorderLine* line);
  ~CBorderLineObject();
  CBorderLineObject(const CBorderLineObject&) = delete;
  CBorderLineObject& operator=(const CBorderLineObject&) = delete;

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::Content::CBorderLine* GetLine() const noexcept { return m_line.Get(); }

  ObjectPtr GetPen();
  void PutPen(Platform::IRuntimeObject* value);
  Platform::CRuntimePtr<tq_color> GetColor();
  void PutColor(tq_color* value);
  int32_t GetMode();
  void PutMode(int32_t value);

 private:
  CAnchor m_anchor;
  ISmartPtr<::TQ::Content::CBorderLine> m_line;
};

Platform::CRuntimePtr<ShapeTable> SampleShapeTable();
Platform::CRuntimePtr<TableCol> SampleTableCol();
Platform::CRuntimePtr<TableRow> SampleTableRow();
Platform::CRuntimePtr<TableCell> SampleTableCell();
Platform::CRuntimePtr<TableSpan> SampleTableSpan();
Platform::CRuntimePtr<BorderLine> SampleBorderLine();

}  // namespace TQ::UWP::Content::Impl
