/*
 * Turns a stored choice of pages into the list of source pages to lay out. Set checks and stores
 * the choice, and PageList applies it to whatever page count it is given, so a choice can be made
 * before the source is known. Reversed sets are walked in positions counted from the last page,
 * which mirror turns into pages.
 */
#include "engine/layout/providers/page_set.h"

#include <algorithm>

#include "engine/graphics/page_ranges.h"

namespace TQ {
namespace Layout {

bool CPageSet::Set(int32_t kind, const char16_t* range, int32_t pageIndex, bool reversed) {
  if (!IsPageSetKind(kind)) return false;
  if (kind == PageSetRange || kind == PageSetAllButRange) {
    m_range = range ? range : u"";
  } else {
    m_range.clear();
  }
  if (kind == PageSetOnePage) m_pageIndex = pageIndex;
  m_kind = kind;
  m_reversed = reversed;
  return true;
}

tq_vector<uint32_t> CPageSet::PageList(uint32_t pageCount) const {
  tq_vector<uint32_t> pages;
  const uint32_t n = pageCount;
  // Without this exit, n - 1 below would wrap around for an empty source.
  if (n == 0) return pages;
  auto mirror = [&](uint32_t p) { return m_reversed ? n - 1 - p : p; };
  // Positions first, from `first` below `end` in steps of `step`; each becomes a page.
  auto positions = [&](uint32_t first, uint32_t end, uint32_t step) {
    for (uint32_t p = first; p < end; p += step) pages.push_back(mirror(p));
  };
  switch (m_kind) {
    case PageSetAll:
      pages.reserve(n);
      positions(0, n, 1);
      break;
    case PageSetAllButFirst:
      // Reversed, the document's first page is the last position, so the walk stops one short: of
      // 4 pages, positions 0, 1, 2 give pages 3, 2, 1.
      if (m_reversed)
        positions(0, n - 1, 1);
      else
        positions(1, n, 1);
      break;
    case PageSetOdd:
      positions(0, n, 2);
      break;
    case PageSetOddAfterFirst:
      if (m_reversed)
        positions(0, n - 1, 2);
      else
        positions(1, n, 2);
      break;
    case PageSetEven:
      positions(1, n, 2);
      break;
    case PageSetEvenAfterFirst:
      if (m_reversed)
        positions(1, n - 1, 2);
      else
        positions(2, n, 2);
      break;
    case PageSetRange:
      pages = Graphics::ParsePageRanges(m_range.c_str(), n);
      if (m_reversed) std::reverse(pages.begin(), pages.end());
      break;
    case PageSetAllButRange: {
      tq_vector<bool> excluded(n, false);
      // Flags make the order and repeats of the range text irrelevant here.
      for (uint32_t page : Graphics::ParsePageRanges(m_range.c_str(), n)) excluded[page] = true;
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t page = mirror(i);
        if (!excluded[page]) pages.push_back(page);
      }
      break;
    }
    case PageSetOnePage:
      // An index outside the source gives an empty list. Reversed, index 0 of 4 pages is page 3.
      if (m_pageIndex >= 0 && static_cast<uint32_t>(m_pageIndex) < n) pages.push_back(mirror(m_pageIndex));
      break;
    default:
      break;
  }
  return pages;
}

}  // namespace Layout
}  // namespace TQ
