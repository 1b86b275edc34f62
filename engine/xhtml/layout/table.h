#pragma once
// HTML tables, and the root of every laid-out document (a table of one row and one cell holding
// the flow): the grid of rows, cells and span references built from the walk, column widths, cell
// sizes and row heights, and painting page by page with collapsed borders and positioned boxes.

#include <cstdint>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/xhtml/layout/layout_objects.h"

namespace TQ {
namespace Content {
class IRichCollectionEx;
}
namespace XHTML {

class CXHTMLPlaceContext;

class CTCell final : public CBaseHTMLObject {
 public:
  explicit CTCell(CEntity* entity);

  int32_t GetLayoutKind() const override { return LayoutTableCell; }
  IStyle* GetStyle() const override;

  // Made with `width` on the first request with a positive width; null before.
  CXHTMLPlaceContext* GetCellContext(double width);
  CEntity* GetCellEntity() const { return m_entity.Get(); }
  void AppendNode(CEntity* node);
  // The next content node for the walk; a container comes twice, at its start and (closed) at its
  // end, tracked on `stack`. Null at the end.
  CEntity* NextNode(tq_vector<CEntity*>& stack);

 protected:
  ~CTCell() override;

 private:
  ISmartPtr<CEntity> m_entity;
  ISmartPtr<CXHTMLPlaceContext> m_context;
  tq_vector<ISmartPtr<CEntity>> m_nodes;
  uint32_t m_next = 0;
};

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
  explicit CTable(CEntity* entity);

  int32_t GetLayoutKind() const override { return LayoutTable; }
  IStyle* GetStyle() const override;

  // Feeds one node of the walk; 1 when it is the table's own entity (the table is complete).
  int32_t AddNode(CEntity* node);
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
  // Paints rows from the resume row; answers the output state.
  int32_t Paint(Content::IRichCollectionEx* group, const tq_rect& page, ILayouter* layouter, double& breakY,
                OS::CSysLocale* locale);

  CXHTMLVector& GetRows() { return m_rows; }
  CEntity* GetEntity() const { return m_entity.Get(); }
  bool IsDocumentTable() const { return m_document != 0; }
  uint32_t GetTextLength() const { return m_textLength; }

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
};

}  // namespace XHTML
}  // namespace TQ
