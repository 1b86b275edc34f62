/*
 * Holds the page selection as a sorted list and calls the owner back when it changes. A tap
 * becomes a toggle, a range or a single page; the anchor, set by taps that do not extend a range,
 * is where the next Shift range starts. Pages to select are checked against the owner's page count
 * first.
 */
#include "engine/viewer/viewer_thumbs.h"

#include <algorithm>

#include "engine/foundation/errors.h"

namespace TQ::Viewer {

CViewerThumbs::CViewerThumbs(IViewerThumbsOwner* owner) : m_owner(owner) { m_frameColor.tag = ColorTagRGB8; }

void CViewerThumbs::SetMultiSelect(bool on) {
  if (on == m_multiSelect) return;
  m_multiSelect = on;
  // Comes after the mode is set, so an owner called back from here already sees the new mode.
  ClearSelection();
}

void CViewerThumbs::SetFrameColor(const ColorRecord& colour) {
  m_frameColor.tag = colour.tag;
  std::copy(colour.data, colour.data + 3, m_frameColor.data);
}

uint32_t CViewerThumbs::GetSelectedPage(uint32_t i) {
  if (i >= m_selection.size()) ThrowEngineError(ErrorOutOfRange);
  return m_selection[i];
}

bool CViewerThumbs::IsPageSelected(uint32_t page) {
  return std::binary_search(m_selection.begin(), m_selection.end(), page);
}

void CViewerThumbs::SelectOnly(uint32_t page) {
  if (m_selection.size() == 1 && m_selection[0] == page) return;
  m_selection.assign(1, page);
  Changed();
}

void CViewerThumbs::SelectPage(uint32_t page, bool on) {
  if (page == UINT32_MAX) {
    if (m_selection.empty()) return;
    m_selection.clear();
    Changed();
    return;
  }
  if (page >= m_owner->GetPageCount()) ThrowEngineError(ErrorInvalidParam);
  if (!m_multiSelect) {
    if (on) {
      if (!IsPageSelected(page)) SelectOnly(page);
    } else if (IsPageSelected(page)) {
      m_selection.clear();
      Changed();
    }
    return;
  }
  // One search answers both questions: in {2, 5, 9} page 7 lands on the 9, so it is not selected,
  // and inserting there keeps the order.
  auto at = std::lower_bound(m_selection.begin(), m_selection.end(), page);
  const bool selected = at != m_selection.end() && *at == page;
  if (selected == on) return;
  if (on) {
    m_selection.insert(at, page);
  } else {
    m_selection.erase(at);
  }
  Changed();
}

void CViewerThumbs::OnPageTap(uint32_t page, uint32_t modifiers) {
  if (page == UINT32_MAX || page >= m_owner->GetPageCount()) return;
  if (m_multiSelect && modifiers == ThumbsModifierControl) {
    m_anchorPage = static_cast<int32_t>(page);
    SelectPage(page, !IsPageSelected(page));
    return;
  }
  // The modifiers are compared whole: Control and Shift together select the page alone, as does
  // Shift without an anchor or on it.
  if (m_multiSelect && modifiers == ThumbsModifierShift && m_anchorPage >= 0 &&
      page != static_cast<uint32_t>(m_anchorPage)) {
    const uint32_t from = std::min(page, static_cast<uint32_t>(m_anchorPage));
    const uint32_t to = std::max(page, static_cast<uint32_t>(m_anchorPage));
    // Anchor 6 and a tap on 3 give {3, 4, 5, 6}. The anchor stays, so Shift on 8 then gives {6, 7,
    // 8}.
    m_selection.clear();
    m_selection.reserve(to - from + 1);
    for (uint32_t p = from; p <= to; ++p) m_selection.push_back(p);
    Changed();
    return;
  }
  m_anchorPage = static_cast<int32_t>(page);
  SelectOnly(page);
}

void CViewerThumbs::ClearSelection() {
  m_anchorPage = -1;
  if (m_selection.empty()) return;
  m_selection.clear();
  Changed();
}

}  // namespace TQ::Viewer
