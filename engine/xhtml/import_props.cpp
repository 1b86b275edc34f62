#include "engine/xhtml/import_props.h"

#include <algorithm>

#include "engine/foundation/errors.h"

namespace TQ {
namespace XHTML {

CImportProps::CImportProps() {
  SetFontName(u"Arial");
  SetFontSize(12.0);
  SetLineHeight(1.2);
}

void CImportProps::SetPageLayout(const PageLayout& layout, double columnGap) {
  // Written so that NaN fails every test.
  if (!(layout.left >= 0 && layout.right >= 0) ||
      !(layout.width - layout.left - layout.right - std::max(columnGap, 0.0) > 20) ||
      !(layout.top >= 0 && layout.bottom >= 0) || !(layout.height - layout.top - layout.bottom > 10)) {
    ThrowEngineError(ErrorInvalidParam);
  }
  m_leftMargin = layout.left;
  m_topMargin = layout.top;
  m_rightMargin = layout.right;
  m_bottomMargin = layout.bottom;
  m_pageWidth = layout.width;
  m_pageHeight = layout.height;
  m_columnGap = columnGap;
  m_firstColumnNext = 1;
}

double CImportProps::GetColumnWidth() const {
  const double width = m_pageWidth - m_leftMargin - m_rightMargin;
  return HasTwoColumns() ? (width - m_columnGap) * 0.5 : width;
}

double CImportProps::GetContentLeft() const {
  if (!HasTwoColumns() || IsFirstColumn()) return m_leftMargin;
  return m_leftMargin + GetColumnWidth() + m_columnGap;
}

double CImportProps::GetContentRight() const {
  if (!HasTwoColumns() || !IsFirstColumn()) return m_rightMargin;
  return m_rightMargin + GetColumnWidth() + m_columnGap;
}

tq_rect CImportProps::GetFirstColumnRect() const {
  return {m_leftMargin, m_topMargin, GetColumnWidth(), GetContentHeight()};
}

tq_rect CImportProps::GetSecondColumnRect() const {
  if (!HasTwoColumns()) return {0, 0, 0, 0};
  const double width = GetColumnWidth();
  return {m_leftMargin + width + m_columnGap, m_topMargin, width, GetContentHeight()};
}

}  // namespace XHTML
}  // namespace TQ
