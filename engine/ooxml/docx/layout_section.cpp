/*
 * Turns a section's property element into page geometry and pours the section's blocks onto page
 * after page. CSection::Read gathers the blocks into a CWordContext, and ReadProperties then sets
 * the margins and columns and passes the column width on, which has to happen before FillPage.
 * FillPage runs once per page and keeps its place in the flow in m_page between calls. The header
 * and footer heights it takes can shrink the body area. CHeaderFooter must be measured before it
 * is laid out, because measuring builds its context.
 */
#include "engine/ooxml/docx/layout_section.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/docx/layout_package.h"
#include "engine/ooxml/ooxml_xml.h"

namespace TQ::OOXML::DOCX {
namespace {

// Points per twip: 12240 twips give 612 points.
constexpr double kTwips = 0.05;
// No page is larger than this (the largest PDF page).
constexpr double kLargestPage = 14400;

// INT64_MIN stands for a missing attribute, so an explicit 0 still counts as a value and does not
// turn into the fallback.
double Measure(const XML::Node* node, const char16_t* name, double fallback) {
  const int64_t value = AttributeInt(node, name, INT64_MIN);
  if (value == INT64_MIN) return fallback;
  return std::clamp<double>(value * kTwips, -kLargestPage, kLargestPage);
}

}  // namespace

CSection::CSection(CDocFormat* format, CLayoutPackage* package)
    : context(std::make_unique<CWordContext>(format, package, package->GetMainRelationships())) {}
CSection::~CSection() = default;

XML::Node* CSection::Read(XML::Node* start) {
  XML::Node* properties = nullptr;
  XML::Node* next = context->ReadBlocks(start, &properties);
  // Runs even when no properties were found, because it also works out the column width and hands
  // it to the context.
  ReadProperties(properties);
  return properties ? next : nullptr;
}

void CSection::ReadProperties(const XML::Node* properties) {
  // The node is kept, not copied: FindHeaderFooterReference reads it later, so the XML document
  // must outlive that use.
  sectPr = properties;
  for (XML::Node* n = FirstElement(properties); n; n = NextElement(n)) {
    if (IsElement(n, u"pgSz")) {
      pageWidth = Measure(n, u"w", 612);
      pageHeight = Measure(n, u"h", 792);
    } else if (IsElement(n, u"pgMar")) {
      // Top and bottom keep their sign, unlike the other margins: a negative value marks a fixed
      // margin that GetContentBox does not let a tall header or footer push.
      top = Measure(n, u"top", 72);
      right = std::max(0.0, Measure(n, u"right", 72));
      bottom = Measure(n, u"bottom", 72);
      left = std::max(0.0, Measure(n, u"left", 72));
      header = std::max(0.0, Measure(n, u"header", 36));
      footer = std::max(0.0, Measure(n, u"footer", 36));
      gutter = std::max(0.0, Measure(n, u"gutter", 0));
    } else if (IsElement(n, u"cols")) {
      const int64_t count = AttributeInt(n, u"num", 1);
      columnSpace = std::max(0.0, Measure(n, u"space", 0));
      columnCount = count >= 2 ? static_cast<uint32_t>(std::min<int64_t>(count, 45)) : 1;
    } else if (IsElement(n, u"type")) {
      const char16_t* value = XmlGetAttributeText(n, u"val", nullptr);
      const size_t length = value ? std::char_traits<char16_t>::length(value) : 0;
      // The first letter decides, except that "nextPage" and "nextColumn" share it and are told
      // apart by length: 8 against 10 letters. Unknown or missing values mean a new page.
      type = !value                               ? SectionNextPage
             : value[0] == u'c'                   ? SectionContinuous
             : value[0] == u'e'                   ? SectionEvenPage
             : value[0] == u'o'                   ? SectionOddPage
             : (value[0] == u'n' && length == 10) ? SectionNextColumn
                                                  : SectionNextPage;
    } else if (IsElement(n, u"titlePg")) {
      titlePage = XmlOnOffElement(n);
    } else if (IsElement(n, u"pgBorders")) {
      // The order gives the index into pageBorders, which DrawPageBorders relies on. The second
      // name of a pair is tried when the first is absent.
      static const char16_t* kSides[4][2] = {{u"top", u"top"}, {u"left", u"start"}, {u"bottom", u"bottom"}, {u"right", u"end"}};
      hasPageBorders = true;
      for (int side = 0; side < 4; ++side) {
        XML::Node* border = XmlFindChildByName(n, kSides[side][0]);
        if (!border) border = XmlFindChildByName(n, kSides[side][1]);
        pageBorders[side] = ReadBorderLine(border);
      }
      // Both flags start out true, and "firstPage" or "notFirstPage" each switches one off.
      bordersOnFirstPage = bordersOnOtherPages = true;
      bordersFromText = true;
      const char16_t* display = XmlGetAttributeText(n, u"display", nullptr);
      if (display && display[0] == u'f') bordersOnOtherPages = false;
      if (display && display[0] == u'n') bordersOnFirstPage = false;
      const char16_t* order = XmlGetAttributeText(n, u"zOrder", nullptr);
      bordersBehind = order && order[0] == u'b';
      const char16_t* from = XmlGetAttributeText(n, u"offsetFrom", nullptr);
      bordersFromText = !(from && from[0] == u'p');
    }
  }
  if (pageHeight < 1) pageHeight = 1;
  // Zero heights will do here, since the box width does not depend on the header or footer.
  const ContentBox box = GetContentBox(0, 0);
  columnWidth = box.width;
  if (columnCount > 1) {
    // With a 468-point box, two columns and a space of 36, a column is (468 - 36) / 2 = 216 points
    // wide. Columns under 20 points are given up for a single one across the box.
    const double width = (box.width - (columnCount - 1) * columnSpace) / columnCount;
    if (width < 20) columnCount = 1;
    else columnWidth = width;
  }
  context->SetColumnWidth(columnWidth);
}

const char16_t* CSection::FindHeaderFooterReference(int32_t wanted, bool isHeader) const {
  for (XML::Node* n = FirstElement(sectPr); n; n = NextElement(n)) {
    const bool match = isHeader ? IsElement(n, u"headerReference") : IsElement(n, u"footerReference");
    if (!match) continue;
    const char16_t* value = XmlGetAttributeText(n, u"type", nullptr);
    // A missing or unknown type counts as the default kind, 0. The first reference that matches
    // wins.
    const int32_t kind = value && value[0] == u'e' ? 2 : value && value[0] == u'f' ? 1 : 0;
    if (kind == wanted) return XmlGetAttributeText(n, u"id", nullptr);
  }
  return nullptr;
}

ContentBox CSection::GetContentBox(double headerHeight, double footerHeight) const {
  ContentBox box;
  double t = top < 0 ? -top : top;
  // A header that reaches past the margin moves the body down: with top 72 and header 36, a height
  // of 50 starts the body at 86, while a height of 20 leaves it at 72. The footer works the same
  // way from below.
  if (top >= 0 && headerHeight > 0.1 && header + headerHeight >= t) t = header + headerHeight;
  double b = bottom < 0 ? -bottom : bottom;
  if (bottom >= 0 && footerHeight > 0.1 && footer + footerHeight >= b) b = footer + footerHeight;
  box.x = left + gutter;
  box.width = std::max(20.0, pageWidth - box.x - right);
  box.y = t;
  // May come out small or negative under tall headers and footers; FillPage raises it to
  // kMinAreaHeight.
  box.height = pageHeight - t - b;
  return box;
}

// `usedHeight` is the body height already taken on this page. It moves the area down on entry and
// grows by the tallest column on return, so a further section can go on below.
bool CSection::FillPage(CPlaceTarget& target, bool mirrored, double& usedHeight, double headerHeight,
                        double footerHeight) {
  const ContentBox box = GetContentBox(headerHeight, footerHeight);
  // Mirroring swaps the side margins, gutter included: on a 612-point page with 90 left and 72
  // right, the text starts at 72 instead of 90.
  const double leftEdge = mirrored ? pageWidth - box.x - box.width : box.x;
  if (!m_page) m_page = std::make_unique<CWordPgCtx>();
  CWordPgCtx& page = *m_page;
  page.height = std::max(kMinAreaHeight, box.height - usedHeight);
  page.y = box.y + usedHeight;
  double largest = 0;
  int32_t result = PlaceFinished;
  for (uint32_t column = 0; column < columnCount; ++column) {
    page.x = leftEdge + column * (columnWidth + columnSpace);
    // `start` and `current` are positions in the section's flow, not on the page, so a column
    // begins where the one before it, or the previous page, stopped.
    page.start = page.current;
    const double before = page.current;
    result = context->LayoutOnPage(target, page);
    largest = std::max(largest, page.current - before);
    // Other results mean that the column is full or broken off, and the flow goes on in the next
    // one.
    if (result == PlaceFinished || result == PlacePageBreak) break;
  }
  usedHeight += largest;
  if (!page.notes.empty()) {
    // The page's footnotes, below a short separator at the bottom of the body.
    double noteY = box.y + box.height - page.reserved;
    DrawLine(target, leftEdge, noteY + kNoteSeparator / 2, leftEdge + std::min(144.0, box.width),
             noteY + kNoteSeparator / 2, 0.5, -1);
    noteY += kNoteSeparator;
    for (CWordContext* note : page.notes) {
      CWordPgCtx area;
      area.x = leftEdge;
      area.y = noteY;
      note->LayoutOnPage(target, area);
      noteY += note->GetTotalHeight();
    }
    // m_page lives on to the next page, so notes left here would be drawn again there.
    page.notes.clear();
    page.reserved = 0;
  }
  // A page break also counts as going on, even if columns were left empty.
  return result != PlaceFinished;
}

bool CSection::IsPageBorderShown(bool firstPage, bool behind) const {
  if (!hasPageBorders || behind != bordersBehind) return false;
  return firstPage ? bordersOnFirstPage : bordersOnOtherPages;
}

void CSection::DrawPageBorders(CPlaceTarget& target) const {
  const BorderLine& t = pageBorders[0];
  const BorderLine& l = pageBorders[1];
  const BorderLine& b = pageBorders[2];
  const BorderLine& r = pageBorders[3];
  // Signed margins are reduced to their size, as in GetContentBox.
  const double topMargin = std::abs(top), bottomMargin = std::abs(bottom);
  double te, le, be, re;
  // From the text, space and line width are counted outwards: a top margin of 72 with space 4 and
  // width 1 puts the outer edge at 67. From the page, the space is counted inwards from the
  // paper's edge.
  if (bordersFromText) {
    te = topMargin - t.space - t.width;
    re = pageWidth - (right - r.space - r.width);
    be = pageHeight - (bottomMargin - b.space - b.width);
    le = left - l.space - l.width;
  } else {
    te = t.space;
    re = pageWidth - r.space;
    be = pageHeight - b.space;
    le = l.space;
  }
  // Each line lies half its width inside its edge and runs between the neighbouring edges.
  if (t.style) DrawBorderLine(target, t, le, te + t.width / 2, re, te + t.width / 2);
  if (r.style) DrawBorderLine(target, r, re - r.width / 2, te, re - r.width / 2, be);
  if (b.style) DrawBorderLine(target, b, le, be - b.width / 2, re, be - b.width / 2);
  if (l.style) DrawBorderLine(target, l, le + l.width / 2, te, le + l.width / 2, be);
}

CHeaderFooter::~CHeaderFooter() = default;

double CHeaderFooter::Measure(CDocFormat* format, CLayoutPackage* package, double width) {
  if (m_height >= 0) return m_height;
  // Set before the checks, so a part without a root keeps height 0 and is not tried again; -1
  // means not yet measured. Later calls return the stored height whatever width they pass.
  m_height = 0;
  if (!m_xml || !m_xml->GetRoot()) return m_height;
  m_context = std::make_unique<CWordContext>(format, package, m_relationships);
  for (XML::Node* n = FirstElement(m_xml->GetRoot()); n; n = NextElement(n)) m_context->ReadBodyElement(n);
  m_height = m_context->MeasureBlocks(std::max(20.0, width));
  return m_height;
}

void CHeaderFooter::LayoutOnPage(CPlaceTarget& target, double x, double y) {
  if (!m_context) return;
  CWordPgCtx page;
  page.x = x;
  page.y = y;
  // A fresh page context starting at 0 makes each call lay out the content from its beginning. The
  // result is ignored, so nothing is carried on to another area.
  page.start = 0;
  page.height = 4096;
  m_context->LayoutOnPage(target, page);
}

}  // namespace TQ::OOXML::DOCX
