/*
 * Moves the view by turning page positions into surface positions and scrolling to them. The moves
 * share one order: check and set the current page, which the canvas may refuse, then read matrix
 * and scroll position, drop the anchor, scroll, and push the new place on the history. ShowRect
 * passes a zooming request to GoToDestination, which sets the zoom before it maps the rectangle.
 */
#include "engine/viewer/view_navigation.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/viewer/navigation_canvas.h"
#include "engine/viewer/navigation_history.h"

namespace TQ::Viewer {

namespace {

// A scroll coordinate from a surface position: whole pixels, never before the surface's start.
int64_t ScrollCoordinate(double v) {
  // A coordinate that is not a number fails the comparison inside std::max and becomes 0. The cap
  // lies below 2^63, because converting a larger double to int64_t is undefined.
  v = std::max(0.0, v + 0.5);
  return v >= 9.0e18 ? INT64_MAX : static_cast<int64_t>(v);
}

bool PageInRange(INavigationCanvas* canvas, int32_t page) {
  return page >= 0 && static_cast<uint32_t>(page) < canvas->GetPageCount();
}

bool QuarterTurned(INavigationCanvas* canvas) {
  const int32_t rotation = canvas->GetViewSetup().rotation;
  return rotation == 90 || rotation == 270;
}

tq_rect OnSurface(INavigationCanvas* canvas, int32_t page, const tq_rect& rect) {
  tq_rect r = rect;
  canvas->GetPageMatrix(page).TransformRect(r);
  return r;
}

}  // namespace

// In an 800 x 600 view with margins of 10 and a page gap of 6, a is 6: at rotation 90 the result
// is (-794, -6), which puts the page corner at the view's upper right, 6 inside.
tq_point CornerOffset(INavigationCanvas* canvas, bool withMargins) {
  double a = 0, b = 0;
  if (withMargins) {
    double horizontal = 0, vertical = 0, gap = 0;
    canvas->GetMargins(horizontal, vertical, gap);
    a = std::min(horizontal, gap);
    b = std::min(vertical, gap);
  }
  uint32_t width = 0, height = 0;
  canvas->GetViewSize(width, height);
  switch (canvas->GetViewSetup().rotation) {
    case 90:
      return {a - width, -b};
    case 180:
      return {a - width, b - height};
    case 270:
      return {-a, b - height};
    default:
      return {-a, -b};
  }
}

void ScrollToPagePoint(INavigationCanvas* canvas, CNavigationHistory& history, int32_t page,
                       const tq_point& point) {
  if (!PageInRange(canvas, page) || !canvas->SetCurrentPage(page, false)) return;
  canvas->SetAnchor(nullptr);
  tq_point p = point;
  canvas->GetPageMatrix(page).TransformPoint(p);
  p += CornerOffset(canvas, true);
  canvas->ScrollTo(ScrollCoordinate(p.x), ScrollCoordinate(p.y));
  history.Push(canvas, false);
}

void ShowRect(INavigationCanvas* canvas, CNavigationHistory& history, int32_t page, const tq_rect& rect,
              bool onlyIfHidden, bool zoomToIt) {
  if (zoomToIt) {
    GoToDestination(canvas, history, page, 0, rect, canvas->GetViewSetup().fitMode, true, false, false);
    return;
  }
  // Read before SetCurrentPage, as the test below needs the page that was shown until now.
  const int32_t before = canvas->GetViewSetup().page;
  if (!PageInRange(canvas, page) || !canvas->SetCurrentPage(page, false)) return;
  const tq_rect r = OnSurface(canvas, page, rect);
  uint32_t width = 0, height = 0;
  canvas->GetViewSize(width, height);
  const tq_point scroll = canvas->GetScrollPos();
  const bool hidden = r.x < scroll.x || r.y < scroll.y || r.x + r.width > scroll.x + width ||
                      r.y + r.height > scroll.y + height;
  // When pages are shown one at a time, the scroll position belongs to the page left behind, so a
  // change of page scrolls even if the rectangle would be in view.
  if (onlyIfHidden && !hidden && (canvas->IsContinuous() || page == before)) return;
  canvas->SetAnchor(nullptr);
  // For a 200 x 100 rectangle in an 800 x 600 view, the scroll position ends 300 left of it and
  // 125 above it.
  canvas->ScrollTo(ScrollCoordinate(r.x - (width - r.width) * 0.5),
                   ScrollCoordinate(r.y - (height - r.height) * 0.25));
  history.Push(canvas, false);
}

void GoToDestination(INavigationCanvas* canvas, CNavigationHistory& history, int32_t page, double zoom,
                     const tq_rect& rect, int32_t fitMode, bool fitRect, bool keepX, bool keepY) {
  if (!PageInRange(canvas, page) || !canvas->SetCurrentPage(page, false)) return;
  double minimum = 0, maximum = 0;
  canvas->GetZoomLimits(minimum, maximum);
  uint32_t width = 0, height = 0;
  canvas->GetViewSize(width, height);
  const bool quarter = QuarterTurned(canvas);
  double newZoom;
  if (fitRect) {
    const double scale = canvas->GetPageScale();
    const double rw = quarter ? rect.height : rect.width;
    const double rh = quarter ? rect.width : rect.height;
    // A view 800 wide and a rectangle 200 wide at page scale 2 allow a zoom of 800 / 200 / 2 = 2;
    // the smaller of the two sides' zooms wins.
    newZoom = maximum;
    // A side of no size does not limit the zoom.
    if (std::fabs(rw) > 0) newZoom = std::min(newZoom, width / std::fabs(rw) / scale);
    if (std::fabs(rh) > 0) newZoom = std::min(newZoom, height / std::fabs(rh) / scale);
  } else if (fitMode == canvas->GetViewSetup().fitMode) {
    newZoom = zoom != 0 ? zoom : canvas->GetViewSetup().zoom;
  } else {
    newZoom = canvas->GetFitZoom(fitMode);
  }
  if (!(newZoom >= minimum)) newZoom = minimum;  // also a zoom that is not a number
  newZoom = std::min(newZoom, maximum);

  {
    CNavigatingScope navigating(canvas);
    canvas->SetNavigationZoom(newZoom);
  }

  // Mapped after the zoom change, since the page matrix before it would give positions of the old
  // layout.
  const tq_rect r = OnSurface(canvas, page, rect);
  double x, y;
  if (!fitRect) {
    const tq_point offset = CornerOffset(canvas, false);
    x = r.x + offset.x;
    y = r.y + offset.y;
  } else {
    x = r.x + r.width * 0.5 - static_cast<double>(width / 2);
    y = r.y + r.height * 0.5 - static_cast<double>(height / 2);
  }
  const tq_point scroll = canvas->GetScrollPos();
  // keepX and keepY mean the page's axes; a quarter turn lays the page's x along the view's y, so
  // the two swap.
  const bool holdX = quarter ? keepY : keepX;
  const bool holdY = quarter ? keepX : keepY;
  canvas->SetAnchor(nullptr);
  canvas->ScrollTo(holdX ? static_cast<int64_t>(scroll.x) : ScrollCoordinate(x),
                   holdY ? static_cast<int64_t>(scroll.y) : ScrollCoordinate(y));
  history.Push(canvas, false);
}

}  // namespace TQ::Viewer
