#pragma once
// The moves of the view to a page point, a rectangle or a destination, each recorded in the
// navigation history once it is made.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"

namespace TQ::Viewer {

class CNavigationHistory;
class INavigationCanvas;

// What to add to a page point for the view corner that shows the page's upper-left corner
// after the view rotation; with margins that corner stays the smaller of margin and page gap
// inside.
tq_point CornerOffset(INavigationCanvas* canvas, bool withMargins);

// Puts the page point (page space) at the view's upper-left corner, margins inside. A page out
// of range, or a page change the host refuses, does nothing.
void ScrollToPagePoint(INavigationCanvas* canvas, CNavigationHistory& history, int32_t page,
                       const tq_point& point);

// Shows a rectangle of a page (page space): zoomed to fit it, or moved so that it is centred
// across and a quarter of the free height below the top; with `onlyIfHidden` a rectangle in
// view stays where it is.
void ShowRect(INavigationCanvas* canvas, CNavigationHistory& history, int32_t page, const tq_rect& rect,
              bool onlyIfHidden, bool zoomToIt);

// Goes to a destination: a page with a zoom (0 keeps the zoom) or a fit mode and a rectangle in
// page space whose upper-left corner comes to the view's (or, with `fitRect`, whose area fills
// the view, centred). `keepX` and `keepY` leave that scroll coordinate as it is. Only the
// final move is recorded.
void GoToDestination(INavigationCanvas* canvas, CNavigationHistory& history, int32_t page, double zoom,
                     const tq_rect& rect, int32_t fitMode, bool fitRect, bool keepX, bool keepY);

}  // namespace TQ::Viewer
