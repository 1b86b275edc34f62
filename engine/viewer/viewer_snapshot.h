#pragma once
// Where a viewer stands in a document: the navigation history, its position and the current
// view, with the document, so that the viewer can return there, also after showing another
// document.

#include <cstdint>
#include <vector>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/navigation_history.h"

namespace TQ::Viewer {

class CHistoryItem;
class CSnapshotRegistry;
class IViewableDocument;

class IViewerSnapshot : public IRefObject {
 public:
  // The document the snapshot belongs to, or null.
  virtual ISmartPtr<IViewableDocument> GetDocument() = 0;

 protected:
  ~IViewerSnapshot() = default;
};

class CViewerSnapshot final : public CRefCounter<IViewerSnapshot> {
 public:
  CViewerSnapshot(const HistoryItems& history, uint32_t position, CHistoryItem* current);

  ISmartPtr<IViewableDocument> GetDocument() override;
  void SetDocument(IViewableDocument* document);
  // The viewer that made the snapshot, by identity only.
  const void* GetViewer() const { return m_viewer; }
  void SetViewer(const void* viewer) { m_viewer = viewer; }

  const HistoryItems& GetHistory() const { return m_history; }
  uint32_t GetPosition() const { return m_position; }
  CHistoryItem* GetCurrentItem() const { return m_current.Get(); }

  // Makes "forward" from `snapshot` lead to `other`: the history is cut after its position and
  // a step to `other` appended, replacing a switch already at its end.
  static void AddSwitch(CViewerSnapshot* snapshot, CViewerSnapshot* other);
  // Lets go of the history and the current item. Two snapshots whose histories lead to each
  // other would otherwise keep each other, and their documents, alive for ever.
  void BreakHistory();

 private:
  friend class CSnapshotRegistry;
  ~CViewerSnapshot() override;

  HistoryItems m_history;
  uint32_t m_position;
  ISmartPtr<IViewableDocument> m_document;
  ISmartPtr<CHistoryItem> m_current;
  const void* m_viewer = nullptr;
  CSnapshotRegistry* m_registry = nullptr;
};

// The snapshots a viewer handed out, not counted: the viewer breaks their histories when it
// detaches its document and when it is destroyed.
class CSnapshotRegistry {
 public:
  CSnapshotRegistry() = default;
  ~CSnapshotRegistry();
  CSnapshotRegistry(const CSnapshotRegistry&) = delete;
  CSnapshotRegistry& operator=(const CSnapshotRegistry&) = delete;

  void Register(CViewerSnapshot* snapshot);
  void BreakAll();
  size_t GetCount() const { return m_snapshots.size(); }

 private:
  friend class CViewerSnapshot;
  void Unregister(CViewerSnapshot* snapshot);

  std::vector<CViewerSnapshot*, tq_allocator<CViewerSnapshot*>> m_snapshots;
};

}  // namespace TQ::Viewer
