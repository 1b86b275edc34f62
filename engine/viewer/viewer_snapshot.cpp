#include "engine/viewer/viewer_snapshot.h"

#include <algorithm>

#include "engine/foundation/records/document_provider.h"
#include "engine/viewer/history_item.h"

namespace TQ::Viewer {

CViewerSnapshot::CViewerSnapshot(const HistoryItems& history, uint32_t position, CHistoryItem* current)
    : m_history(history), m_position(position), m_current(current) {}

CViewerSnapshot::~CViewerSnapshot() {
  if (m_registry) m_registry->Unregister(this);
}

ISmartPtr<IViewableDocument> CViewerSnapshot::GetDocument() { return m_document; }

void CViewerSnapshot::SetDocument(IViewableDocument* document) {
  m_document = ISmartPtr<IViewableDocument>(document);
}

void CViewerSnapshot::AddSwitch(CViewerSnapshot* snapshot, CViewerSnapshot* other) {
  HistoryItems& history = snapshot->m_history;
  // A switch already at the end is replaced. The cut below drops it when the position lies before
  // it; only a position on the switch itself moves back, so the view it left is kept.
  if (!history.empty() && history.back()->GetSnapshot() && snapshot->m_position + 1 == history.size() &&
      snapshot->m_position > 0)
    --snapshot->m_position;
  if (snapshot->m_position + 1 < history.size()) history.resize(snapshot->m_position + 1);
  history.push_back(MakeRef<CHistoryItem>(other));
}

void CViewerSnapshot::BreakHistory() {
  // Moved out first: releasing an item can reach this snapshot again through another one.
  HistoryItems history = std::move(m_history);
  m_history.clear();
  m_position = 0;
  ISmartPtr<CHistoryItem> current = std::move(m_current);
  history.clear();
  current.Reset();
}

CSnapshotRegistry::~CSnapshotRegistry() {
  BreakAll();
  for (CViewerSnapshot* snapshot : m_snapshots) snapshot->m_registry = nullptr;
}

void CSnapshotRegistry::Register(CViewerSnapshot* snapshot) {
  if (!snapshot || snapshot->m_registry == this) return;
  if (snapshot->m_registry) snapshot->m_registry->Unregister(snapshot);
  snapshot->m_registry = this;
  m_snapshots.push_back(snapshot);
}

void CSnapshotRegistry::Unregister(CViewerSnapshot* snapshot) {
  auto found = std::find(m_snapshots.begin(), m_snapshots.end(), snapshot);
  if (found != m_snapshots.end()) m_snapshots.erase(found);
  snapshot->m_registry = nullptr;
}

void CSnapshotRegistry::BreakAll() {
  // Breaking one snapshot may free others, which take themselves off the list: hold them all.
  std::vector<ISmartPtr<CViewerSnapshot>, tq_allocator<ISmartPtr<CViewerSnapshot>>> held;
  held.reserve(m_snapshots.size());
  for (CViewerSnapshot* snapshot : m_snapshots) held.emplace_back(snapshot);
  for (auto& snapshot : held) snapshot->BreakHistory();
}

}  // namespace TQ::Viewer
