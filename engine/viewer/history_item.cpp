/*
 * Records a view as either a canvas anchor with its view set-up or a snapshot, and brings it back
 * on request. A snapshot takes precedence: Restore hands it to the canvas and ignores the item's
 * own anchor and set-up.
 */
#include "engine/viewer/history_item.h"

#include <cmath>

#include "engine/viewer/anchor.h"
#include "engine/viewer/viewer_snapshot.h"

namespace TQ::Viewer {

CHistoryItem::CHistoryItem(INavigationCanvas* canvas, bool full)
    : m_full(full), m_anchor(canvas->GetAnchor()), m_setup(canvas->GetViewSetup()) {}

// The set-up stays at its defaults: page 0, zoom 1, one column, no rotation.
CHistoryItem::CHistoryItem(CViewerSnapshot* snapshot) : m_snapshot(snapshot) {}

CHistoryItem::~CHistoryItem() = default;

bool CHistoryItem::Equals(const CHistoryItem& other) const {
  const ViewSetup& a = m_setup;
  const ViewSetup& b = other.m_setup;
  return m_full == other.m_full && m_anchor == other.m_anchor && m_snapshot == other.m_snapshot &&
         a.rotation == b.rotation && a.coverPage == b.coverPage && a.vertical == b.vertical &&
         a.columns == b.columns && a.effectiveColumns == b.effectiveColumns &&
         std::fabs(a.zoom - b.zoom) < 0.001 && a.fitMode == b.fitMode && a.page == b.page;
}

void CHistoryItem::Restore(INavigationCanvas* canvas, bool full) {
  if (m_snapshot) {
    // Held for the call: restoring replaces the history that holds this item.
    ISmartPtr<CViewerSnapshot> snapshot = m_snapshot;
    canvas->RestoreSnapshot(snapshot.Get());
    return;
  }
  CNavigatingScope navigating(canvas);
  canvas->SetAnchor(m_anchor.Get());
  canvas->SetCurrentPage(m_setup.page, false);
  // Either flag is enough for the whole set-up. An item recorded with m_full false still brings
  // back its zoom and layout when the caller passes full as true; with both false, the page and
  // anchor alone place the view.
  if (!m_full && !full) {
    canvas->PositionByAnchor();
  } else {
    canvas->ApplyViewSetup(m_setup);
  }
}

}  // namespace TQ::Viewer
