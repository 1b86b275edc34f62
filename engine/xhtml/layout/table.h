#pragma once
// HTML tables, and the root of every laid-out document (a table of one row and one cell holding
// the flow): the grid of rows, cells and span references built from the walk, column widths, cell
// sizes and row heights, and painting page by page with collapsed borders and positioned boxes.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/xhtml/layout/box_painter.h"
#include "engine/xhtml/layout/layout_objects.h"

namespace TQ {
namespace Content {
class IRichCollectionEx;
}
namespace XHTML {

class CXHTMLPlaceContext;

// Spans above these are taken as these, as browsers do, before the grid is filled.
constexpr int32_t kMaxColspan = 1000;
constexpr int32_t kMaxRowspan = 65534;

// How large one table grid may grow, from the import settings: cells that would start at or past
// `columns` and rows that would take the grid past `slots` (rows times columns) are left out with
// their content, so that a short page cannot make a grid of billions of slots. Tables nested in a
// table take the same limits.
struct TableGridLimits {
  uint32_t columns;
  uint32_t slots;
};

class CTCell final : public CBaseHTMLObject {
 public:
  explicit CTCell(CEntity* entity);

  int32_t GetLayoutKind() const override { return LayoutTableCell; }
  IStyle* GetStyle() const override;

  // Made with `width` on the first request whose width is not negative (a cell of no width still
  // holds its content); null before.
  CXHTMLPlaceContext* GetCellContext(double width);
  CEntity* GetCellEntity() const { return m_entity.Get(); }
  // Null when none has been made yet.
  CXHTMLPlaceContext* GetContext() const { return m_context.Get(); }
  // Entities, and the nested tables gathered in place of their elements.
  void AppendNode(IHTMLObject* node);
  size_t GetNodeCount() const { return m_nodes.size(); }
  // The next content node for the walk; a container comes twice, at its start and (closed) at its
  // end, tracked on `stack`: at its start it is left on top of the stack, at its end it has just
  // been taken off. Null at the end.
  IHTMLObject* NextNode(tq_vector<CEntity*>& stack);

 protected:
  ~CTCell() override;

 private:
  ISmartPtr<CEntity> m_entity;
  ISmartPtr<CXHTMLPlaceContext> m_context;
  tq_vector<ISmartPtr<IHTMLObject>> m_nodes;
  uint32_t m_next = 0;
};

// One painted cell of a collapsed table, kept in every grid slot it covers while its page's
// grid lines are drawn.
class CCollapseCellInfo final : public CRefCounter<IRefObject> {
 public:
  CCollapseCellInfo(IStyle* rowStyle, IStyle* cellStyle, const tq_rect& cellRect, int32_t columnSpan,
                    int32_t rowSpan, int32_t firstColumn, int32_t firstRow);

  ISmartPtr<IStyle> rowStyle;
  ISmartPtr<IStyle> cellStyle;
  // Page coordinates, out to the middle of the grid lines around the cell.
  tq_rect rect;
  int32_t colspan;
  int32_t rowspan;
  int32_t column;
  int32_t row;

 protected:
  ~CCollapseCellInfo() override;
};

// One straight piece of a collapsed grid line: the border that won there, from `start` to `end`
// along the line that lies at `position` (y for a row line, x for a column line).
struct BorderSegment {
  BorderRecord edge;
  double start = 0;
  double end = 0;
  double position = 0;
};

// The pieces of one grid line where `current` (the cells on one side) and `candidate` (the
// other side) meet: every start and end of either splits the line, each piece keeps the border
// that wins there, and a piece only one side covers keeps that side's border. Both lists are in
// order along the line and do not overlap within themselves.
void MergeBorderSegments(const tq_vector<BorderSegment>& current, const tq_vector<BorderSegment>& candidate,
                         tq_vector<BorderSegment>& out);
// Joins neighbours that touch with equal borders, marks where runs start and end, and draws them.
void DrawBorderSegments(tq_vector<BorderSegment>& segments, bool vertical, Content::IRichCollectionEx* group);

// The reference of a spanning cell in each grid slot it covers; (1, 1) is the anchor.
class CTCellRef final : public CBaseHTMLObject {
 public:
  CTCellRef(CTCell* cell, int32_t colspan, int32_t rowspan, int32_t column, int32_t row);

  int32_t GetLayoutKind() const override { return LayoutTableCellRef; }
  IStyle* GetStyle() const override;

  CTCell* GetCell() const { return m_cell.Get(); }
  int32_t colspan;
  int32_t rowspan;
  int32_t column;
  int32_t row;

 private:
  ISmartPtr<CTCell> m_cell;
};

class CTRow final : public CBaseHTMLObject {
 public:
  CTRow(CEntity* entity, int32_t groupMode);

  int32_t GetLayoutKind() const override { return LayoutTableRow; }
  IStyle* GetStyle() const override;

  CXHTMLVector& GetSlots() { return m_slots; }
  CEntity* GetEntity() const { return m_entity.Get(); }

  double specifiedHeight = 0;
  double heightFraction = 0;
  int32_t groupMode;
  double topBorder = 0;
  double bottomBorder = 0;
  double topExtra = 0;
  double bottomExtra = 0;

 private:
  CXHTMLVector m_slots;
  ISmartPtr<CEntity> m_entity;
};

class CTable final : public CBaseHTMLObject {
 public:
  // Reads spacing, collapse, layout, width and height from the entity's style; a table made for a
  // body element is the document root and opens its row and cell at once.
  CTable(CEntity* entity, const TableGridLimits& limits);

  int32_t GetLayoutKind() const override { return LayoutTable; }
  IStyle* GetStyle() const override;

  // Feeds one node of the walk (an entity, or a nested table gathered from the walk); 1 when it
  // is the table's own entity come back closed (the table is complete).
  int32_t AddNode(IHTMLObject* node);
  // Ends the grid: an open row is closed, rows are padded to the column count and spans that
  // reach past the last row are cut there. Done once; later calls change nothing.
  void CloseGrid();
  // Fixed (flag 0) and absolutely positioned (flag 1) descendants.
  void AddPositioned(CXHTMLPlaceContext* context, int32_t listFlag);
  // The cell of a grid slot with its spans, or null.
  static CTCell* GetAnchorCell(IHTMLObject* slot, int32_t& colspan, int32_t& rowspan);

  double GetInnerWidth(bool content) const;
  void ComputeColumns(double containerWidth);
  double GetSpanWidth(IHTMLObject* slot, int32_t column) const;
  double GetSpanHeight(int32_t firstRow, int32_t rowspan, IStyle* cellStyle) const;
  tq_rect GetCellRect(IHTMLObject* slot, int32_t column, int32_t row) const;
  tq_rect FinishLayout(double width, double height);
  void ComputeSize(tq_rect& rect);

  void ComputeCollapsedWidths();
  // Where the table's box is placed when it is painted (the document root's origin moves up
  // page by page; a nested table stands at its line item).
  void SetOrigin(const tq_point& origin) { m_origin = origin; }
  // Paints rows from the resume row; answers the output state.
  int32_t Paint(Content::IRichCollectionEx* group, const tq_rect& page, ILayouter* layouter, double& breakY,
                OS::CSysLocale* locale);

  CXHTMLVector& GetRows() { return m_rows; }
  size_t GetColumnCount() const { return m_columns.size(); }
  // The column's specified width as layout left it, and its weight from the text in it.
  double GetColumnWidth(size_t column) const { return m_columns[column].specifiedWidth; }
  int32_t GetColumnWeight(size_t column) const { return m_columns[column].weight; }
  double GetColumnEstimate(size_t column) const { return m_columns[column].estimate; }
  int32_t GetGroupMode() const { return m_groupMode; }
  const tq_vector<double>& GetHorizontalBorders() const { return m_hBorders; }
  const tq_vector<double>& GetVerticalBorders() const { return m_vBorders; }
  CEntity* GetEntity() const { return m_entity.Get(); }
  bool IsDocumentTable() const { return m_document != 0; }
  uint32_t GetTextLength() const { return m_textLength; }
  const TableGridLimits& GetGridLimits() const { return m_limits; }

 protected:
  ~CTable() override;

 private:
  struct Column {
    double specifiedWidth = 0;
    double widthFraction = 0;
    double leftBorder = 0;
    double rightBorder = 0;
    double leftExtra = 0;
    double rightExtra = 0;
    int32_t weight = 1;
    double estimate = 0;
  };

  void AddRow(CEntity* entity);
  void CloseRow();
  // False when the cell is left out for the grid's limits.
  bool AddCell(CEntity* entity);
  int32_t FillSpannedColumns(int32_t cursor);
  void AddToCell(IHTMLObject* node);
  void GrowColumns(size_t count);
  // The columns a cell may still reach with the rows there are; a row that would not fit in the
  // slots with the columns there are.
  size_t ColumnRoom() const;
  bool RowOverflows() const;
  // The cell width of a column and the row height of a row against the inner width.
  double ColumnWidth(size_t column, double reference) const;
  double RowHeight(size_t row, double reference) const;
  // The span's width over its columns; with `content`, less the cell's own padding and borders.
  double SpanWidth(IHTMLObject* slot, int32_t column, bool content) const;
  void LayoutPositioned(tq_vector<ISmartPtr<CXHTMLPlaceContext>>& list, tq_rect& frame);
  void DrawCollapsedBorders(Content::IRichCollectionEx* group, int32_t firstRow, int32_t lastRow);
  // The segments of one side of the cells along a row (top or bottom) or a column (left or right).
  void MakeRowEdge(int32_t row, bool bottom, int32_t firstRow, int32_t lastRow,
                   tq_vector<BorderSegment>& out);
  void MakeColumnEdge(int32_t column, bool right, int32_t firstRow, int32_t lastRow,
                      tq_vector<BorderSegment>& out);
  int32_t PaintPositioned(tq_vector<ISmartPtr<CXHTMLPlaceContext>>& list, Content::IRichCollectionEx* group,
                          const tq_rect& page, ILayouter* layouter, OS::CSysLocale* locale, double& breakY,
                          const tq_point& origin);

  CXHTMLVector m_rows;
  double m_width = 0;
  double m_widthFraction = 0;
  double m_height = 0;
  double m_heightFraction = 0;
  ISmartPtr<CEntity> m_entity;
  tq_vector<ISmartPtr<CXHTMLPlaceContext>> m_fixed;
  tq_vector<ISmartPtr<CXHTMLPlaceContext>> m_absolute;
  int32_t m_cursor = 0;
  tq_vector<Column> m_columns;
  uint8_t m_cellOpen = 0;
  uint8_t m_rowOpen = 0;
  int32_t m_resumeRow = 0;
  uint8_t m_document = 0;
  uint8_t m_collapse = 0;
  uint8_t m_autoLayout = 0;
  int32_t m_groupMode = 0;
  double m_containerWidth = 0;
  double m_extrasTotal = 0;
  double m_hSpacing = 0;
  double m_vSpacing = 0;
  uint32_t m_textLength = 0;
  tq_vector<double> m_hBorders;
  tq_vector<double> m_vBorders;
  double m_vBordersTotal = 0;
  tq_vector<ISmartPtr<CCollapseCellInfo>> m_collapseGrid;
  int32_t m_gridRows = 0;
  int32_t m_gridColumns = 0;
  ISmartPtr<IStyle> m_style;
  tq_point m_origin{0, 0};
  uint8_t m_gridClosed = 0;
  TableGridLimits m_limits;
  uint8_t m_gridCut = 0;
  // Rows are left out from here on, with everything in them.
  uint8_t m_rowsCut = 0;
  // The cell being left out while its content goes by; null when none.
  ISmartPtr<CEntity> m_skippedCell;
  // Set once the first page painted something of the table.
  uint8_t m_started = 0;
  // Where each column and row starts, as GetCellRect sums them, so that painting a row of many
  // cells does not add up the columns before each cell again. Built on first use after layout
  // and dropped whenever the widths or heights may change.
  mutable tq_vector<double> m_columnStarts;
  mutable tq_vector<double> m_rowStarts;
  mutable double m_startsReference = 0;
  void DropCellStarts() const;
  void MakeCellStarts(double reference) const;
};

}  // namespace XHTML
}  // namespace TQ
