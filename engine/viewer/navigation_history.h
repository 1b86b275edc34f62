#pragma once
// The canvas's navigation history: a bounded list of recorded views with a current position, so
// the user can step back and forward, and the hand-over of that history to and from snapshots.

#include <cstdint>
#include <vector>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ::Viewer {

class CHistoryItem;
class CViewerSnapshot;
class INavigationCanvas;

using HistoryItems = std::vector<ISmartPtr<CHistoryItem>, tq_allocator<ISmartPtr<CHistoryItem>>>;

// Owned by the canvas, which passes itself to every call. UI thread only.
class CNavigationHistory {
 public:
  CNavigationHistory();
  ~CNavigationHistory();
  CNavigationHistory(const CNavigationHistory&) = delete;
  CNavigationHistory& operator=(const CNavigationHistory&) = delete;

  // Records the current view, unless the canvas is navigating or the view equals the newest item.
  // Recording after stepping back drops the items ahead; past the canvas's history limit the
  // oldest go (the newest is always kept).
  void Push(INavigationCanvas* canvas, bool full);
  // Only the current view is left.
  void Clear(INavigationCanvas* canvas);
  // Whether a step back (or forward) is possible; with `doIt` it is taken.
  bool Step(INavigationCanvas* canvas, bool back, bool doIt);
  // After a switch to another document: the new view, behind a step back to `previous`.
  void StartAfterSwitch(INavigationCanvas* canvas, CViewerSnapshot* previous);
  // Empty, as at detach.
  void Reset();

  // A snapshot of the history and of the current view; the viewer sets its document and viewer.
  ISmartPtr<CViewerSnapshot> MakeSnapshot(INavigationCanvas* canvas) const;
  // Brings the snapshot's view back and takes over its history; the viewer has already laid out
  // the snapshot's document.
  void Restore(INavigationCanvas* canvas, CViewerSnapshot* snapshot);

  uint32_t GetCount() const { return static_cast<uint32_t>(m_items.size()); }
  uint32_t GetPosition() const { return m_position; }
  CHistoryItem* GetItem(uint32_t index) const;

 private:
  HistoryItems m_items;  // oldest first
  uint32_t m_position = 0;
};

}  // namespace TQ::Viewer
