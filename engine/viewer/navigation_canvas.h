#pragma once
// What anchors, history items and snapshots need of the canvas: its layout, its view set-up and
// the moves that bring a recorded view back. The canvas implements it.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"

namespace TQ::Viewer {

class CAnchor;
class CViewerSnapshot;

// The layout switches and zoom that a full history item brings back.
struct ViewSetup {
  int32_t rotation = 0;
  bool coverPage = false;
  bool vertical = false;
  int32_t columns = 1;
  int32_t effectiveColumns = 1;
  double zoom = 1.0;
  int32_t fitMode = 0;
  // The current page; -1 with no pages.
  int32_t page = 0;
};

class INavigationCanvas {
 public:
  virtual uint32_t GetPageCount() = 0;
  // The page whose laid-out rectangle holds the surface point, or -1.
  virtual int32_t PageAtPoint(uint32_t x, uint32_t y) = 0;
  // The page's rectangle on the surface.
  virtual tq_rect GetPageRect(int32_t page) = 0;
  // Page space to the surface.
  virtual tq_matrix GetPageMatrix(int32_t page) = 0;
  // Where the surface's origin lies in the view.
  virtual tq_point GetViewOrigin() = 0;

  virtual ViewSetup GetViewSetup() = 0;
  // Borrowed; null when there is none.
  virtual CAnchor* GetAnchor() = 0;
  // Set while the canvas moves the view itself: nothing is recorded meanwhile.
  virtual bool IsNavigating() = 0;
  virtual void SetNavigating(bool navigating) = 0;
  virtual void SetAnchor(CAnchor* anchor) = 0;
  // False when the host refused the change.
  virtual bool SetCurrentPage(int32_t page, bool forced) = 0;
  // Moves the view so that the anchor's page point is back under its view point.
  virtual void PositionByAnchor() = 0;
  // Takes over the set-up and lays the pages out again with a cleared page cache.
  virtual void ApplyViewSetup(const ViewSetup& setup) = 0;
  // Hands the snapshot to the viewer, which shows its document and place.
  virtual void RestoreSnapshot(CViewerSnapshot* snapshot) = 0;
  // The settings' history limit.
  virtual uint32_t GetHistoryLimit() = 0;

 protected:
  ~INavigationCanvas() = default;
};

}  // namespace TQ::Viewer
