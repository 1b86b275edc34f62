/*
 * Checks and stores the page geometry of an import, derives the columns from it, and turns the
 * default text style into one the application can draw. The column getters compute from the stored
 * margins and gap on each call, so they follow a new layout at once. Left edge and right inset
 * also depend on which column opens next.
 */
#include "engine/xhtml/import_props.h"

#include <algorithm>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace XHTML {

CImportProps::CImportProps() {
  SetFontName(u"Arial");
  SetFontSize(12.0);
  SetLineHeight(1.2);
}

// The order of arguments in std::max matters: with the gap first a NaN gap stays NaN and is
// refused, while the other order would turn it into 0. A width of 100 with side margins of 30 and
// a gap of 20 leaves exactly 20 and is refused.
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

// With a page width of 500, margins of 50 and a gap of 20, a column is 190 wide. The first
// column's inset is 50 + 190 + 20 = 260, which puts its right edge at 240.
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

// The application's lookup answers the family and packed style it would draw; the packed request
// carries the slant as 0x20 in its second byte, as the lookup reads it.
void CImportProps::ResolveFont() {
  ISmartPtr<IStr> name = GetFontName();
  WString family(name ? name->GetView() : std::u16string_view());
  const int32_t weight = GetWeight();
  if (family.empty() || weight < 100 || weight > 950 || !(GetFontSize() > 0))
    ThrowEngineError(ErrorInvalidParam);
  // Weight 400 with stretch 5 and italic packs to 0x2508. The division drops remainders, so 430 is
  // requested as 400.
  uint32_t style = (static_cast<uint32_t>(weight / 50) & 0xFF) |
                   (((static_cast<uint32_t>(GetStretch()) & 0xF) | (IsItalic() ? 0x20u : 0u)) << 8);
  SetResolvedFontBits(style);
  CApp::Instance()->RequestFont(family, style, 7);
  SetFontName(family.c_str());
  SetStretch(static_cast<int32_t>((style >> 8) & 0xF));
  SetWeight(static_cast<int32_t>(style & 0xFF) * 50);
  SetItalic((style & 0x3000) != 0);
  if (IsRightToLeft()) {
    SetTextAlign(1);
    SetFlags(GetFlags() & ~uint32_t{ImportWrap | ImportJustify});
  }
  // A line height of 0 is replaced by 1.
  double lineHeight = 0;
  GetLineHeight(lineHeight);
  if (lineHeight == 0) SetLineHeight(1);
}

}  // namespace XHTML
}  // namespace TQ
