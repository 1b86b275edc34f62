/*
 * Keeps recorded views in one list, oldest first, with m_position marking the view the user is on.
 * Push adds at the end, Step moves the mark and restores the item there, and the snapshot methods
 * hand list and position over together. Apart from an empty list, where it is 0, m_position stays
 * a valid index.
 */
#include "engine/viewer/navigation_history.h"

#include "engine/foundation/errors.h"
#include "engine/viewer/history_item.h"
#include "engine/viewer/navigation_canvas.h"
#include "engine/viewer/viewer_snapshot.h"

namespace TQ::Viewer {

CNavigationHistory::CNavigationHistory() = default;
CNavigationHistory::~CNavigationHistory() = default;

CHistoryItem* CNavigationHistory::GetItem(uint32_t index) const {
  if (index >= m_items.size()) ThrowEngineError(ErrorOutOfRange);
  return m_items[index].Get();
}

// Equality is tested before truncation, so repeating the newest view leaves the items ahead in
// place.
void CNavigationHistory::Push(INavigationCanvas* canvas, bool full) {
  if (canvas->IsNavigating()) return;
  auto item = MakeRef<CHistoryItem>(canvas, full);
  if (!m_items.empty() && m_items.back()->Equals(*item)) return;
  // With five items and position 2, resize(3) drops the last two.
  if (m_position + 1 < m_items.size()) m_items.resize(m_position + 1);
  const uint32_t limit = canvas->GetHistoryLimit();
  if (m_items.size() >= limit) {
    // Leaves room for the new item: limit 10 keeps 9. Limit 0 is handled apart because the
    // unsigned subtraction would wrap.
    const size_t keep = limit == 0 ? 0 : limit - 1;
    m_items.erase(m_items.begin(), m_items.end() - static_cast<ptrdiff_t>(keep));
  }
  m_items.push_back(std::move(item));
  m_position = static_cast<uint32_t>(m_items.size() - 1);
}

void CNavigationHistory::Clear(INavigationCanvas* canvas) {
  Reset();
  Push(canvas, true);
}

bool CNavigationHistory::Step(INavigationCanvas* canvas, bool back, bool doIt) {
  if (m_items.size() < 2) return false;
  const bool possible = back ? m_position != 0 : m_position + 1 < m_items.size();
  if (!possible || !doIt) return possible;
  // Read from the item being left, before the position moves.
  const bool full = m_items[m_position]->IsFull();
  m_position = back ? m_position - 1 : m_position + 1;
  // Held for the call: restoring a snapshot replaces the list.
  ISmartPtr<CHistoryItem> item = m_items[m_position];
  item->Restore(canvas, full);
  return true;
}

void CNavigationHistory::StartAfterSwitch(INavigationCanvas* canvas, CViewerSnapshot* previous) {
  Reset();
  Push(canvas, true);
  // Inserted after Push, bypassing the limit, which gives previous, then new.
  m_items.insert(m_items.begin(), MakeRef<CHistoryItem>(previous));
  m_position = static_cast<uint32_t>(m_items.size() - 1);
}

void CNavigationHistory::Reset() {
  m_items.clear();
  m_position = 0;
}

ISmartPtr<CViewerSnapshot> CNavigationHistory::MakeSnapshot(INavigationCanvas* canvas) const {
  auto current = MakeRef<CHistoryItem>(canvas, true);
  return MakeRef<CViewerSnapshot>(m_items, m_position, current.Get());
}

void CNavigationHistory::Restore(INavigationCanvas* canvas, CViewerSnapshot* snapshot) {
  if (!snapshot) ThrowEngineError(ErrorInvalidParam);
  // Held: the snapshot may belong only to the history that is replaced here.
  ISmartPtr<CViewerSnapshot> held(snapshot);
  if (CHistoryItem* current = snapshot->GetCurrentItem()) current->Restore(canvas, true);
  // Assigned after the view is back, replacing whatever the list held until then.
  m_items = snapshot->GetHistory();
  m_position = snapshot->GetPosition();
  if (m_position >= m_items.size())
    m_position = m_items.empty() ? 0 : static_cast<uint32_t>(m_items.size() - 1);
}

}  // namespace TQ::Viewer
