/*
 * Turns a view point into a point in page coordinates at construction and later maps that page
 * point back through the page's current matrix to find the scroll position that restores it. The
 * matrix is asked for afresh at each call of GetScrollFor, so one anchor serves across layout
 * changes. The canvas is held as a plain pointer and has to outlive such calls.
 */
#include "engine/viewer/anchor.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/viewer/navigation_canvas.h"

namespace TQ::Viewer {

namespace {

// The page whose corner lies nearest the view point; a later page or corner wins only when
// strictly nearer.
int32_t NearestPage(INavigationCanvas* canvas, const tq_point& viewPoint, const tq_point& origin) {
  int32_t nearest = -1;
  double best = 0;
  const uint32_t count = canvas->GetPageCount();
  for (uint32_t page = 0; page < count; ++page) {
    tq_rect r = canvas->GetPageRect(static_cast<int32_t>(page));
    r.x += origin.x;
    r.y += origin.y;
    const tq_point corners[] = {
        {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x, r.y}, {r.x + r.width, r.y}};
    for (const tq_point& corner : corners) {
      const double distance = viewPoint.Distance(corner);
      if (nearest < 0 || distance < best) {
        nearest = static_cast<int32_t>(page);
        best = distance;
      }
    }
  }
  return nearest;
}

// A view coordinate as the unsigned surface coordinate page lookups take: off the surface
// before its origin matches no page.
uint32_t SurfaceCoordinate(double v) {
  // The negated test sends NaN here as well as negative values.
  if (!(v >= 0)) return UINT32_MAX;
  return v >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(v);
}

}  // namespace

CAnchor::CAnchor(INavigationCanvas* canvas, double viewX, double viewY, bool keepPage)
    : m_canvas(canvas), m_viewPoint(viewX, viewY), m_keepPage(keepPage) {
  const tq_point origin = canvas->GetViewOrigin();
  m_page = canvas->PageAtPoint(SurfaceCoordinate(viewX - origin.x), SurfaceCoordinate(viewY - origin.y));
  if (m_page < 0) m_page = NearestPage(canvas, m_viewPoint, origin);
  if (m_page < 0) return;
  tq_matrix m = canvas->GetPageMatrix(m_page);
  // The page matrix yields surface coordinates; with the view origin appended it yields view
  // coordinates, so its inverse takes the view point to the page.
  m.Translate(origin.x, origin.y, true);
  m_pagePoint = m_viewPoint;
  if (m.Invert()) {
    m.TransformPoint(m_pagePoint);
  } else {
    m_pagePoint = tq_point(0, 0);
  }
}

void CAnchor::GetScrollFor(int32_t& x, int32_t& y) const {
  if (m_page < 0) return;
  tq_point p = m_pagePoint;
  m_canvas->GetPageMatrix(m_page).TransformPoint(p);
  auto whole = [](double v) {
    // Half a pixel is added for rounding: 12.6 becomes 13.1 and is cut to 13, while −3.2 counts as
    // 0.
    v = std::max(0.0, v) + 0.5;
    return v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(v);
  };
  x = whole(p.x - m_viewPoint.x);
  y = whole(p.y - m_viewPoint.y);
}

}  // namespace TQ::Viewer
