#pragma once
// The table provider lays the pages of its set out n-up: each sheet is a grid of cells that the
// pages fill one after the other in one of eight orders, each page fitted and aligned in its
// cell. Cells can be left out ("blind") and carry decorations of their own, which several cells
// may share.

#include "engine/layout/providers/property_text.h"
#include "engine/layout/providers/provider.h"

namespace TQ {
namespace Layout {

// The bit of a sample index that selects a cell: the low 12 bits give its column, the next 12
// its row.
inline constexpr int32_t kTableCellIndex = 0x1000000;

class ITableProvider : public IProvider {
 public:
  virtual uint32_t GetColumns() = 0;
  virtual uint32_t GetRows() = 0;
  virtual int32_t GetOrder() = 0;
  virtual tq_size GetSheetSize() = 0;
  virtual CMargins GetSheetMargins() = 0;
  // Cell operations raise ErrorOutOfRange for a column or row outside the grid.
  virtual int32_t GetCellFit(uint32_t column, uint32_t row) = 0;
  virtual int32_t GetCellHAlign(uint32_t column, uint32_t row) = 0;
  virtual int32_t GetCellVAlign(uint32_t column, uint32_t row) = 0;
  virtual bool IsCellBlind(uint32_t column, uint32_t row) = 0;
  virtual void GetGaps(double& horizontal, double& vertical) = 0;
  // Width and height above 10 with more than 10 left inside the margins, else ErrorInvalidParam.
  virtual void SetSheet(const tq_size& size, const CMargins& margins, double gapH, double gapV) = 0;
  // Columns and rows 1 to 255, else ErrorInvalidParam; cells inside both grids keep their settings.
  virtual void SetGrid(uint32_t columns, uint32_t rows, int32_t order) = 0;
  virtual void SetCellAlignment(uint32_t column, uint32_t row, int32_t fit, int32_t hAlign,
                                int32_t vAlign) = 0;
  virtual void SetCellBlind(uint32_t column, uint32_t row, bool blind) = 0;
  virtual ISmartPtr<IDecoElement> GetCellBack(uint32_t column, uint32_t row, bool create, bool reset) = 0;
  virtual ISmartPtr<IDecoElement> GetCellOver(uint32_t column, uint32_t row, bool create, bool reset) = 0;
  // The element must already be the back (over) decoration of a cell of this table, else
  // ErrorInvalidParam.
  virtual void SetCellBack(uint32_t column, uint32_t row, IDecoElement* element) = 0;
  virtual void SetCellOver(uint32_t column, uint32_t row, IDecoElement* element) = 0;

 protected:
  ~ITableProvider() = default;
};

class CTableProvider final : public CProvider<ITableProvider, 12> {
 public:
  explicit CTableProvider(CLayoutDocument* document);

  uint32_t InsertPages(uint32_t position) override;
  uint32_t GetColumns() override { return m_columns; }
  uint32_t GetRows() override { return m_rows; }
  int32_t GetOrder() override { return m_order; }
  tq_size GetSheetSize() override { return m_sheet; }
  CMargins GetSheetMargins() override { return m_margins; }
  int32_t GetCellFit(uint32_t column, uint32_t row) override { return Cell(column, row).fit; }
  int32_t GetCellHAlign(uint32_t column, uint32_t row) override { return Cell(column, row).hAlign; }
  int32_t GetCellVAlign(uint32_t column, uint32_t row) override { return Cell(column, row).vAlign; }
  bool IsCellBlind(uint32_t column, uint32_t row) override { return !Cell(column, row).used; }
  void GetGaps(double& horizontal, double& vertical) override {
    horizontal = m_gapH;
    vertical = m_gapV;
  }
  void SetSheet(const tq_size& size, const CMargins& margins, double gapH, double gapV) override;
  void SetGrid(uint32_t columns, uint32_t rows, int32_t order) override;
  void SetCellAlignment(uint32_t column, uint32_t row, int32_t fit, int32_t hAlign, int32_t vAlign) override;
  void SetCellBlind(uint32_t column, uint32_t row, bool blind) override { Cell(column, row).used = !blind; }
  ISmartPtr<IDecoElement> GetCellBack(uint32_t column, uint32_t row, bool create, bool reset) override {
    return AccessDeco(Cell(column, row).back, GetDocument(), create, reset);
  }
  ISmartPtr<IDecoElement> GetCellOver(uint32_t column, uint32_t row, bool create, bool reset) override {
    return AccessDeco(Cell(column, row).over, GetDocument(), create, reset);
  }
  void SetCellBack(uint32_t column, uint32_t row, IDecoElement* element) override;
  void SetCellOver(uint32_t column, uint32_t row, IDecoElement* element) override;

  void SaveProperties(XML::Node* providerElement, IPackage* package) override;
  void LoadProperties(XML::Node* providerElement, IPackage* package) override;
  tq_size GetPageSize(int32_t) override { return m_sheet; }
  // With kTableCellIndex the box of that cell (when it is at least 5 by 5), else the sheet.
  tq_rect GetPageBox(int32_t index) override;
  bool DrawPage(Graphics::IDrawingContext* context, int32_t index, const tq_matrix* matrix,
                IDecoElement* skip) override;

  // The cell (column, row) that the i-th filled position of a sheet takes; orders outside 1 to 8
  // fill as order 1.
  void CellOfPosition(uint32_t i, uint32_t& column, uint32_t& row) const;
  tq_size CellSize() const;
  tq_rect CellRect(uint32_t column, uint32_t row) const;

 private:
  struct CCell {
    bool used = true;
    int32_t fit = 2;
    int32_t hAlign = 1;
    int32_t vAlign = 1;
    ISmartPtr<IDecoElement> back;
    ISmartPtr<IDecoElement> over;
  };

  ~CTableProvider() override = default;

  CCell& Cell(uint32_t column, uint32_t row);
  // The matrix that places source page `page` in a cell, relative to the cell's origin.
  tq_matrix Placement(uint32_t page, const CCell& cell) const;
  bool IsSharedDeco(IDecoElement* element, bool over) const;

  tq_size m_sheet = kDefaultSheet;
  CMargins m_margins;
  double m_gapH = 0;
  double m_gapV = 0;
  int32_t m_order = 1;
  uint32_t m_columns = 2;
  uint32_t m_rows = 2;
  tq_vector<CCell> m_cells;
};

}  // namespace Layout
}  // namespace TQ
