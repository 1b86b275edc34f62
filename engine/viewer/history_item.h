#pragma once
// One recorded view of the navigation history: its page, anchor, zoom and layout, or a place in
// another document reached through a viewer snapshot.

#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/navigation_canvas.h"

namespace TQ::Viewer {

class CAnchor;
class CViewerSnapshot;

class CHistoryItem final : public CRefCounter<IRefObject> {
 public:
  // The canvas's current view; `full` items bring the whole set-up back, not only the place.
  CHistoryItem(INavigationCanvas* canvas, bool full);
  // A step to another document.
  explicit CHistoryItem(CViewerSnapshot* snapshot);

  // Every field equal: anchors and snapshots by identity, zooms within 0.001.
  bool Equals(const CHistoryItem& other) const;
  // Brings the view back, or hands the snapshot to the viewer.
  void Restore(INavigationCanvas* canvas, bool full);

  bool IsFull() const { return m_full; }
  const ViewSetup& GetSetup() const { return m_setup; }
  CAnchor* GetAnchor() const { return m_anchor.Get(); }
  CViewerSnapshot* GetSnapshot() const { return m_snapshot.Get(); }
  // Lets go of the snapshot, so that snapshots referring to each other can be freed.
  void ReleaseSnapshot() { m_snapshot.Reset(); }

 private:
  ~CHistoryItem() override;

  bool m_full = false;
  ISmartPtr<CAnchor> m_anchor;
  ViewSetup m_setup;
  ISmartPtr<CViewerSnapshot> m_snapshot;
};

}  // namespace TQ::Viewer
