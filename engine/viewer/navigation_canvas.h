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

  virtual void GetViewSize(uint32_t& width, uint32_t& height) = 0;
  // The view's position on the surface.
  virtual tq_point GetScrollPos() = 0;
  // Moves the view there as a move of the canvas's own (no event to the host first).
  virtual void ScrollTo(int64_t x, int64_t y) = 0;
  virtual void GetMargins(double& horizontal, double& vertical, double& pageGap) = 0;
  virtual void GetZoomLimits(double& minimum, double& maximum) = 0;
  // View pixels per page unit at zoom 1: the settings' resolution over the document's.
  virtual double GetPageScale() = 0;
  // The zoom at which the current page fits the view in that fit mode.
  virtual double GetFitZoom(int32_t fitMode) = 0;
  // False in the modes that show one line of pages at a time.
  virtual bool IsContinuous() = 0;
  // Fit mode 0; a zoom 0.001 or more away from the current one is stored and the pages are laid
  // out again, keeping the page cache.
  virtual void SetNavigationZoom(double zoom) = 0;

 protected:
  ~INavigationCanvas() = default;
};

// Marks the canvas as navigating for a scope, so that what it lays out meanwhile is not recorded.
class CNavigatingScope {
 public:
  explicit CNavigatingScope(INavigationCanvas* canvas) : m_canvas(canvas) { m_canvas->SetNavigating(true); }
  ~CNavigatingScope() { m_canvas->SetNavigating(false); }
  CNavigatingScope(const CNavigatingScope&) = delete;
  CNavigatingScope& operator=(const CNavigatingScope&) = delete;

 private:
  INavigationCanvas* const m_canvas;
};

}  // namespace TQ::Viewer
