#pragma once
// Tables: grid columns, rows and cells, each cell with its own layout context. Measuring gives
// column positions from the grid and row heights from the cells; placing lays the rows of a
// table out in the flow, a row that passes the end of the area continuing on the next one.
// Merged cells cover their spans: a cell spanning columns takes their widths, a vertically
// merged cell the rows it joins.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/ooxml/docx/layout_items.h"

namespace TQ {
namespace XML {
class Node;
}
namespace OOXML::DOCX {

struct CTableCell {
  std::unique_ptr<CWordContext> context;
  uint32_t gridStart = 0;
  uint32_t span = 1;
  // Rows joined by a vertical merge that starts here (1 without merge).
  uint32_t rowSpan = 1;
  double contentHeight = 0;
};

struct CTableRow {
  tq_vector<CTableCell> cells;
  double height = 0;
  double rowTop = 0;
  double minHeight = 0;
  bool exactHeight = false;
};

struct CWordTableCtx {
  size_t nextRow = 0;
  struct Pending {
    const CTableCell* cell;
    // The flow position of the cell's top in the table's context.
    double top;
    std::unique_ptr<CWordPgCtx> page;
  };
  tq_vector<Pending> pending;
};

class CWordTable final : public CWordParagraph {
 public:
  int32_t GetKind() const override { return WordKindTable; }
  void Read(CWordContext& parent, XML::Node* tbl);
  void ComputeColumns(double available);
  double Measure(CWordLtCtx& context) override;
  int32_t Place(CPlaceTarget& target, CWordPgCtx& page) override;

  tq_vector<double> gridWidths;
  tq_vector<double> positions;
  tq_vector<CTableRow> rows;
  WString style;
  // 0 left, 2 centre, 3 right.
  int32_t justification = 0;
  double indent = 0;
  double marginLeft = 5.4;
  double marginRight = 5.4;
  double marginTop = 0;
  double marginBottom = 0;

 private:
  double CellWidth(const CTableCell& cell) const;
  // Lays the cell out in the area; true when its content is finished.
  bool PlaceCell(CPlaceTarget& target, CWordPgCtx& page, CWordTableCtx::Pending& state);
};

}  // namespace OOXML::DOCX
}  // namespace TQ
