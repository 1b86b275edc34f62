#pragma once
// CImportProps: what an import needs besides the source: the default text style, the page size
// and margins, an optional second column, the image resolution and the import flags. The layouter
// reads page positions only through these operations. Being a text style, the settings serve
// wherever a rich-text style is expected.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/xhtml/richtext/xhtml_text_style.h"

namespace TQ {
namespace XHTML {

// Margins and page size in points.
struct PageLayout {
  double left;
  double top;
  double right;
  double bottom;
  double width;
  double height;
};

enum ImportFlag : uint32_t {
  ImportWrap = 0x01,
  ImportJustify = 0x02,
  ImportRightToLeft = 0x04,
  ImportPagePerImage = 0x10,
  ImportShrinkToFit = 0x20,
};

class CImportProps final : public CXHTMLTextStyle {
 public:
  // Arial at 12 points with a line height of 1.2; the rest as a new text style.
  static ISmartPtr<CImportProps> Create() { return MakeRef<CImportProps>(); }

  // Raises ErrorInvalidParam, changing nothing, for a negative margin, a content width of 20 points
  // or less (after a positive gap) or a content height of 10 points or less. A negative gap means
  // one column; a stored layout starts in the first column.
  void SetPageLayout(const PageLayout& layout, double columnGap);

  double GetColumnWidth() const;
  double GetContentHeight() const { return m_pageHeight - m_topMargin - m_bottomMargin; }
  // The left edge and the right inset of the column that opens next.
  double GetContentLeft() const;
  double GetContentRight() const;
  tq_size GetContentSize() const { return {GetColumnWidth(), GetContentHeight()}; }
  tq_rect GetFirstColumnRect() const;
  // Empty with one column.
  tq_rect GetSecondColumnRect() const;
  double GetPageWidth() const { return m_pageWidth; }
  double GetPageHeight() const { return m_pageHeight; }
  double GetTopMargin() const { return m_topMargin; }
  double GetColumnGap() const { return m_columnGap; }

  bool HasTwoColumns() const { return m_columnGap >= 0; }
  bool IsFirstColumn() const { return m_firstColumnNext != 0; }
  void ToggleColumn() { m_firstColumnNext = m_firstColumnNext ? 0 : 1; }

  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  bool IsWrap() const { return (m_flags & ImportWrap) != 0; }
  bool IsJustify() const { return (m_flags & ImportJustify) != 0; }
  bool IsRightToLeft() const { return (m_flags & ImportRightToLeft) != 0; }

  // Pages one load may add to the target; a load that reaches it stops there with the pages so
  // far, so that hostile sizes and breaks cannot run a load into millions of pages.
  static constexpr uint32_t kDefaultMaxPages = 10000;
  uint32_t GetMaxPages() const { return m_maxPages; }
  void SetMaxPages(uint32_t pages) { m_maxPages = pages; }
  // The columns one table grid may take (the widest sheets real spreadsheets export) and the
  // slots, rows times columns, it may hold. Cells that would start past the columns, and rows that
  // would take the grid past the slots, are left out with their content; the table is laid out
  // with the grid it has.
  static constexpr uint32_t kDefaultMaxTableColumns = 16384;
  static constexpr uint32_t kDefaultMaxTableSlots = 1048576;
  uint32_t GetMaxTableColumns() const { return m_maxTableColumns; }
  void SetMaxTableColumns(uint32_t columns) { m_maxTableColumns = columns; }
  uint32_t GetMaxTableSlots() const { return m_maxTableSlots; }
  void SetMaxTableSlots(uint32_t slots) { m_maxTableSlots = slots; }

  // Dots per inch of raster images and drawings; below 2 the image's own resolution is used.
  uint32_t GetResolution() const { return m_resolution; }
  void SetResolution(uint32_t dpi) { m_resolution = dpi; }
  // Packed font style of the font resolved for the default text.
  uint32_t GetResolvedFontBits() const { return m_resolvedFontBits; }
  void SetResolvedFontBits(uint32_t bits) { m_resolvedFontBits = bits; }
  // Before plain text is laid out (on a copy of the settings): the font becomes the installed
  // font the application chooses for it. ErrorInvalidParam without a family, for a weight
  // outside 100 to 950 or a font size of 0 or less. Right-to-left text is neither wrapped nor
  // justified and starts aligned as a new text style.
  void ResolveFont();

 private:
  template <class T, class... Args>
  friend ISmartPtr<T> TQ::MakeRef(Args&&... args);
  CImportProps();
  ~CImportProps() override = default;

  uint32_t m_resolvedFontBits = 0;
  uint32_t m_resolution = 96;
  uint32_t m_flags = ImportWrap;
  double m_columnGap = -1.0;
  uint8_t m_firstColumnNext = 1;
  double m_leftMargin = 0;
  double m_topMargin = 0;
  double m_rightMargin = 0;
  double m_bottomMargin = 0;
  double m_pageWidth = 595.3;
  double m_pageHeight = 841.9;
  uint32_t m_maxPages = kDefaultMaxPages;
  uint32_t m_maxTableColumns = kDefaultMaxTableColumns;
  uint32_t m_maxTableSlots = kDefaultMaxTableSlots;
};

}  // namespace XHTML
}  // namespace TQ
