#pragma once
// The table shape: a grid of rows and columns whose crossings are cells, each with its own text
// block and fill, merged ranges (spans), and border lines for the grid and the outline. The row
// and cell groups of the shape group carry the "TR" and "TC" blocks; the grid and outline objects
// follow the rows and are made again by every rebuild.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/shapes/base_shape.h"
#include "engine/content/shapes/border_line.h"
#include "engine/content/shapes/text_block.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
namespace Content {

class CShapeTable;
struct CTableSpanRecord;
struct CTableState;

// The undo kind of a structural edit (rows, columns, spans, borders, fills, column drags): the
// whole grid before and after, so undo and redo give back the cells with their texts.
constexpr int32_t TableUndoStructure = ShapeUndoFirstFamilyKind;

// The least laid-out width and height of a column or row, and the largest relative share.
constexpr double kTableMinExtent = 5;
constexpr int32_t kTableMaxShare = 100;

// Fixed specs above 0 are at least 5 (and at most a million); 0 and shares map to [-100, 0].
int32_t ClampTableSizeSpec(int32_t spec);
// A size spec from a number of a file or a caller: NaN counts as missing, giving `fallback`.
int32_t TableSpecFromNumber(double value, int32_t fallback);

class CTableCell final : public IShapeTextHelper {
 public:
  CTableCell(CShapeTable* table, IRichGroupEx* group);

  // Null for a cell covered by a span.
  CTextBlock* GetTextBlock();
  CTextBlock* GetTextBlockRaw() const { return m_text; }
  // Any colour form the border lines take; none removes the fill. Recorded as a structural edit.
  void SetFill(const ColorRecord& color);
  const ColorRecord& GetFill() const { return m_fill; }
  IRichGroupEx* GetCellGroup() const { return m_group; }
  CTableSpanRecord* GetSpan() const { return m_span; }
  bool IsCovered() const;

  CUndoShape* BeginUndo() override;
  IRichTextEx* GetTextObject(bool create) override;
  int32_t RemoveTextObject() override;

 private:
  friend class CShapeTable;
  CShapeTable* m_table;
  IRichGroupEx* m_group;
  CTextBlock* m_text = nullptr;
  ColorRecord m_fill{};
  CTableSpanRecord* m_span = nullptr;
  double m_measured = 0;
};

struct CTableSpanRecord {
  uint32_t firstColumn, firstRow, lastColumn, lastRow;
  CTableCell* topLeft;
  bool Contains(uint32_t column, uint32_t row) const {
    return column >= firstColumn && column <= lastColumn && row >= firstRow && row <= lastRow;
  }
};

class CTableCol {
 public:
  explicit CTableCol(CShapeTable* table) : m_table(table) {}
  double GetWidth() const { return m_width; }
  int32_t GetSizeSpec() const { return m_spec; }
  // Each is an edit of the table, one step on its undo stack.
  void SetSizeSpec(int32_t spec);
  CBorderLine* GetBorder() const { return m_border.Get(); }
  void SetBorder(CBorderLine* border);

 private:
  friend class CShapeTable;
  void AssignSizeSpec(int32_t spec) { m_spec = ClampTableSizeSpec(spec); }
  CShapeTable* m_table;
  double m_width = kTableMinExtent;
  int32_t m_spec = 0;
  ISmartPtr<CBorderLine> m_border;
};

class CTableRow {
 public:
  double GetHeight() const { return m_height; }
  int32_t GetSizeSpec() const { return m_spec; }
  explicit CTableRow(CShapeTable* table) : m_table(table) {}
  // Each is an edit of the table, one step on its undo stack.
  void SetSizeSpec(int32_t spec);
  uint32_t GetCellCount() const { return static_cast<uint32_t>(m_cells.size()); }
  // ErrorOutOfRange outside.
  CTableCell* GetCell(uint32_t column) const;
  CBorderLine* GetBorder() const { return m_border.Get(); }
  void SetBorder(CBorderLine* border);
  IRichGroupEx* GetRowGroup() const { return m_group; }

 private:
  friend class CShapeTable;
  void AssignSizeSpec(int32_t spec) { m_spec = ClampTableSizeSpec(spec); }
  CShapeTable* m_table;
  double m_height = kTableMinExtent;
  int32_t m_spec = 0;
  ISmartPtr<CBorderLine> m_border;
  std::vector<std::unique_ptr<CTableCell>> m_cells;
  IRichGroupEx* m_group = nullptr;
};

class IShapeTable : public IShapeObject {
 public:
  virtual uint32_t GetColumnCount() = 0;
  virtual uint32_t GetRowCount() = 0;
  // Never fewer than one row and one column.
  virtual void SetDimensions(uint32_t columns, uint32_t rows) = 0;
  // ErrorOutOfRange outside the grid.
  virtual CTableCell* GetCell(uint32_t column, uint32_t row) = 0;
  virtual CTableCol* GetColumn(uint32_t index) = 0;
  virtual CTableRow* GetRow(uint32_t index) = 0;
  virtual CTableCol* InsertColumn(uint32_t index, int32_t spec, CTableCol* copyFrom) = 0;
  // ErrorOutOfRange outside, ErrorInvalidUse for the only column.
  virtual void RemoveColumn(uint32_t index) = 0;
  virtual CTableRow* InsertRow(uint32_t index, int32_t spec, CTableRow* copyFrom) = 0;
  virtual void RemoveRow(uint32_t index) = 0;
  // Null for a colour of form none.
  virtual ISmartPtr<CBorderLine> CreateBorderLine(double width, const ColorRecord& color) = 0;
  // Side 1, 2, 4 or 8; null for other values.
  virtual CBorderLine* GetBorder(uint32_t side) = 0;
  // 1, 2, 4, 8 one outer side; 15 all four; 16 every column; 32 every row; 48 both; 63 all.
  virtual void SetBorder(CBorderLine* border, uint32_t sides) = 0;
  virtual void SetCellMargins(IMargins* margins) = 0;
  virtual void SetCellFill(const ColorRecord& color) = 0;
  virtual void SetCellCharStyle(ICharStyle* style) = 0;

  // Spans.
  virtual uint32_t GetSpanCount() = 0;
  virtual const CTableSpanRecord& GetSpan(uint32_t index) = 0;
  // ErrorOutOfRange for an inverted, one-cell or out-of-grid range, ErrorInvalidParam for one
  // that overlaps another span.
  virtual void AddSpan(uint32_t firstColumn, uint32_t firstRow, uint32_t lastColumn, uint32_t lastRow) = 0;
  virtual void RemoveSpan(uint32_t index) = 0;

 protected:
  ~IShapeTable() = default;
};

class CShapeTable final : public CShape2D<IShapeTable>, public IShapeTextHelper {
 public:
  explicit CShapeTable(IRichGroupEx* group) : CShape2D(group) {}

  int32_t GetType() override;
  // The pending size requested by SetSize or structural edits, each extent on its own; the shape
  // size for an extent that has none.
  tq_size GetSize() override;
  // Clamped to what the columns and rows allow; applied by the next rebuild.
  void SetSize(const tq_size& size) override;

  uint32_t GetColumnCount() override { return static_cast<uint32_t>(m_columns.size()); }
  uint32_t GetRowCount() override { return static_cast<uint32_t>(m_rows.size()); }
  void SetDimensions(uint32_t columns, uint32_t rows) override;
  CTableCell* GetCell(uint32_t column, uint32_t row) override;
  CTableCol* GetColumn(uint32_t index) override;
  CTableRow* GetRow(uint32_t index) override;
  CTableCol* InsertColumn(uint32_t index, int32_t spec, CTableCol* copyFrom) override;
  void RemoveColumn(uint32_t index) override;
  CTableRow* InsertRow(uint32_t index, int32_t spec, CTableRow* copyFrom) override;
  void RemoveRow(uint32_t index) override;
  ISmartPtr<CBorderLine> CreateBorderLine(double width, const ColorRecord& color) override;
  CBorderLine* GetBorder(uint32_t side) override;
  void SetBorder(CBorderLine* border, uint32_t sides) override;
  void SetCellMargins(IMargins* margins) override;
  void SetCellFill(const ColorRecord& color) override;
  void SetCellCharStyle(ICharStyle* style) override;
  uint32_t GetSpanCount() override { return static_cast<uint32_t>(m_spans.size()); }
  const CTableSpanRecord& GetSpan(uint32_t index) override;
  void AddSpan(uint32_t firstColumn, uint32_t firstRow, uint32_t lastColumn, uint32_t lastRow) override;
  void RemoveSpan(uint32_t index) override;

  // The widths that fill the target width; fixed columns may make the grid wider or narrower.
  double ComputeColumnWidths();
  double ComputeRowHeights();
  tq_size GetNaturalSize() const { return m_natural; }

  // Renews the grips from the laid-out columns: the mover on the top-left corner, the rotation
  // anchor (never dragged), and one per column on the top edge at its right boundary. The
  // rotation distance is not used.
  void UpdateHandles(double rotationGripDistance) override;
  // Grip 0 moves the table, grip 2 + c drags the right boundary of column c (local point).
  bool DragHandle(int32_t index, const tq_point& local, uint32_t flags) override;
  // The column widths of the last boundary drag; empty before the first.
  const std::vector<double>& GetDragWidths() const { return m_dragWidths; }

  // IShapeTextHelper: the table has no text of its own; cells record through it. Nothing records
  // inside a structural edit, which records the grid as a whole.
  CUndoShape* BeginUndo() override { return m_structureDepth > 0 ? nullptr : CShape2D::BeginUndo(); }
  // The common kinds, structural edits, then the text items of the cell the item names.
  bool ApplyUndoItem(CShapeUndoParam* item, bool undo) override;
  // The operation for a change of the cell's text, its items naming the cell.
  CUndoShape* BeginCellUndo(CTableCell* cell);
  IRichTextEx* GetTextObject(bool) override { return nullptr; }
  int32_t RemoveTextObject() override { return -1; }

  IRichContentEx* GetContent() { return m_group->GetChildren()->GetContent(); }

 protected:
  void SetDefaults() override;
  void LoadParams(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void Rebuild() override;
  // The box, and once a column boundary has been dragged, the inner boundaries at the dragged
  // widths.
  void DrawOutline(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                   Viewer::CTrackerStyle* style, IRichContentEx* content) override;

 private:
  friend class CTableStructureEdit;
  friend class CTableCol;
  friend class CTableRow;
  ISmartPtr<CTableState> CaptureState() const;
  void RestoreState(const CTableState& state);

  std::unique_ptr<CTableCell> NewCell(IRichGroupEx* rowGroup, uint32_t index);
  void DeleteSpan(uint32_t index);
  void MeasureCellText(CTableCell* cell, double width, double height);
  void PlaceCells();
  void UpdateCellFill(CTableCell* cell, const tq_rect& box);
  void DrawGrid();
  void AddBorderObject(CBorderLine* border, IPath* path);
  double ColumnsWidth(uint32_t first, uint32_t last) const;
  double RowsHeight(uint32_t first, uint32_t last) const;
  bool RowsFixed(uint32_t first, uint32_t last) const;

  std::vector<std::unique_ptr<CTableCol>> m_columns;
  std::vector<std::unique_ptr<CTableRow>> m_rows;
  std::vector<std::unique_ptr<CTableSpanRecord>> m_spans;
  ISmartPtr<CBorderLine> m_outer[4];
  tq_size m_natural{0, 0};
  std::vector<double> m_dragWidths;
  int32_t m_structureDepth = 0;
};

}  // namespace Content
}  // namespace TQ
