/*
 * Lays out a document's pages on one pixel surface, places the view on it and reports changes to a
 * sink. Changes that move pages end in UpdateLayout, which settles columns and zoom, has LayOut
 * place the pages, renews the cache, measures the current page's line and calls PositionView.
 * PositionView lets an anchor, if one is set, override the requested scroll position, clamps it
 * and updates the visible and current pages. Outside continuous mode the scrollable content is the
 * current page's line, found in the full layout through m_lineOffset.
 */
#include "engine/viewer/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/d2d/d3d_library.h"
#include "engine/os/system_tools.h"
#include "engine/media/av/player.h"
#include "engine/viewer/view_navigation.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "engine/viewer/viewer_snapshot.h"

namespace TQ::Viewer {

namespace {

// Zooms closer together than this count as equal, so a fit zoom recomputed with a tiny rounding
// difference does not cause another layout.
constexpr double kZoomTolerance = 0.001;

bool ZoomDiffers(double a, double b) { return std::fabs(a - b) >= kZoomTolerance; }

// A length in points as whole pixels at the scale: rounded, never negative, and kept far below
// what a 64-bit sum of many pages could overflow.
int64_t ToPixels(double points, double scale) {
  // 612 points at a scale of 1.3 are 795.6, which becomes 796.1 and is cut to 796.
  const double r = points * scale + 0.5;
  // Negated so that NaN also gives 0.
  if (!(r > 0)) return 0;
  return r > 1e15 ? int64_t{1000000000000000} : static_cast<int64_t>(r);
}

}  // namespace

// The zoom steps have to stay in ascending order, since ZoomStep finds its target by binary
// search.
CCanvas::CCanvas(IViewerConfig* settings)
    : m_cache(this),
      m_media(this),
      m_settings(settings),
      m_undo(this),
      m_liveNotes(this, settings),
      m_steps{0.1, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2, 3, 4, 5, 6, 8, 10} {}

CCanvas::~CCanvas() {
  // The viewer that owns the sink is going: nothing the members do while they close reaches it.
  m_sink = nullptr;
  m_cache.Clear(true);
  m_thumbs.reset();
  m_history.Reset();
  m_anchor.Reset();
  m_currentObject.Reset();
}

// Keeps one device and asks the library for another when that one reports a removal: a removed
// Direct3D device does not come back to life, so holding on to it would make later drawing fail.
TComPtr<ID3D11Device> CCanvas::GetDevice() {
  if (!m_device || FAILED(m_device->GetDeviceRemovedReason()))
    m_device = OS::CSystemTools::Instance()->GetD3DLibrary()->GetDevice(true);
  return m_device;
}

uint32_t CCanvas::ViewMode() const { return m_settings->GetViewMode(); }

// Answers from the flag LayOut stored rather than from the settings, so that extents and offsets
// keep matching the positions in m_layout until the pages are laid out again.
bool CCanvas::Continuous() const { return m_continuous; }

void CCanvas::CheckPage(int32_t page) const {
  if (page < 0 || static_cast<uint32_t>(page) >= m_layout.size()) ThrowEngineError(ErrorOutOfRange);
}

// In continuous mode the whole surface can be scrolled, otherwise the line that ComputeLineExtents
// measured for the current page.
uint32_t CCanvas::GetContentWidth() { return Continuous() ? m_contentWidth : m_lineWidth; }

uint32_t CCanvas::GetContentHeight() { return Continuous() ? m_contentHeight : m_lineHeight; }

// A handler that cancels the event leaves the view where it is. The anchor is dropped before
// positioning because PositionView would otherwise replace x and y with the anchor's position.
void CCanvas::ScrollWithEvent(uint32_t x, uint32_t y) {
  if (SendCode(viewer_event_scroll_canvas)) return;
  DropAnchor();
  PositionView(x, y, ReasonScroll);
}

// Content that fits the view has no scroll range, so such a request is ignored before an event
// goes out.
void CCanvas::SetScrollY(uint32_t y) {
  if (GetContentHeight() > m_viewHeight && y != m_scrollY) ScrollWithEvent(m_scrollX, y);
}

void CCanvas::SetScrollX(uint32_t x) {
  if (GetContentWidth() > m_viewWidth && x != m_scrollX) ScrollWithEvent(x, m_scrollY);
}

// One event covers both axes. It is enough that one of them can move, as PositionView brings the
// other back into its range.
void CCanvas::SetScrollPos(uint32_t x, uint32_t y) {
  const bool moveX = x != m_scrollX && GetContentWidth() > m_viewWidth;
  const bool moveY = y != m_scrollY && GetContentHeight() > m_viewHeight;
  if (moveX || moveY) ScrollWithEvent(x, y);
}

void CCanvas::SetCoverPage(bool on) {
  if (on == m_cover) return;
  m_cover = on;
  if (HasPages()) {
    ClearAnchorKeepPage();
    UpdateLayout(false);
  }
}

void CCanvas::SetRotation(int32_t degrees) {
  // A signed angle: −90 is a quarter turn to the left, 270.
  int32_t angle = degrees % 360;
  if (angle < 0) angle += 360;
  // The integer division goes down to a whole quarter turn: 135 gives 90, and −45, by now 315,
  // gives 270.
  const uint32_t rotation = static_cast<uint32_t>(angle / 90 * 90);
  if (rotation == m_rotation) return;
  const uint32_t old = m_rotation;
  // Made before m_rotation changes, because the anchor finds its page point with the page matrix
  // of the old rotation.
  if (HasPages()) MakeAnchor(m_viewWidth / 2.0, m_viewHeight / 2.0, false);
  m_rotation = rotation;
  if (!HasPages()) return;
  // A half turn keeps widths and heights: from 90 to 270 the sum is 540, a multiple of 180. The
  // added 360 keeps the unsigned difference from wrapping when the new angle is the smaller one.
  if ((rotation + 360 - old) % 180 == 0) {
    // The layout stays, but every cached page would come back upside down.
    RenewCache();
    SendCode(viewer_event_invalidate);
  } else {
    UpdateLayout(false);
  }
}

// An explicit zoom ends the fit mode, or UpdateLayout would overwrite it with the computed fit. A
// zoom within the tolerance of the present one returns early and leaves the fit mode in force.
void CCanvas::SetZoom(double zoom) {
  zoom = std::clamp(zoom, m_minZoom, m_maxZoom);
  if (!ZoomDiffers(zoom, m_zoom)) return;
  m_fitMode = 0;
  m_zoom = zoom;
  if (HasPages()) {
    ClearAnchorKeepPage();
    UpdateLayout(false);
  }
}

bool CCanvas::ZoomStepAtCenter(bool out) {
  return ZoomStep(out, static_cast<int32_t>(m_viewWidth / 2), static_cast<int32_t>(m_viewHeight / 2));
}

// Mode 0 stops the refitting and keeps the zoom; 1 fits width and height, 2 the width and 3 the
// height. Without pages the mode is just stored, and UpdateLayout computes the zoom once there are
// some.
void CCanvas::SetFitMode(uint32_t mode) {
  if (mode == m_fitMode) return;
  m_fitMode = mode;
  if (!HasPages() || mode == 0) return;
  const double fit = ComputeFitZoom(mode);
  if (ZoomDiffers(fit, m_zoom)) {
    m_zoom = fit;
    ClearAnchorKeepPage();
    UpdateLayout(false);
  }
}

// When on, pages run from left to right along a line and the lines stack downwards; when off,
// pages run downwards and the lines stack to the right. No check for pages is needed, since
// UpdateLayout returns on an empty layout.
void CCanvas::SetVertical(bool on) {
  if (on == m_vertical) return;
  m_vertical = on;
  ClearAnchorKeepPage();
  UpdateLayout(false);
}

// Counts outside 1 to 8 are ignored without an error. Without pages the effective count stays at
// 1, and UpdateLayout later derives it from m_columns and the number of pages.
void CCanvas::SetColumns(uint32_t columns) {
  if (columns < 1 || columns > 8 || columns == m_columns) return;
  m_columns = m_effectiveColumns = columns;
  if (HasPages()) {
    ClearAnchorKeepPage();
    UpdateLayout(false);
  } else {
    m_effectiveColumns = 1;
  }
}

// m_lineSizes holds one entry per line, so where lines stack to the right their number is the
// number of columns. GetRowCount is the mirror image.
uint32_t CCanvas::GetColumnCount() {
  if (!HasPages()) return 0;
  return m_vertical ? m_effectiveColumns : static_cast<uint32_t>(m_lineSizes.size());
}

uint32_t CCanvas::GetRowCount() {
  if (!HasPages()) return 0;
  return m_vertical ? static_cast<uint32_t>(m_lineSizes.size()) : m_effectiveColumns;
}

int32_t CCanvas::GetVisiblePage(uint32_t index) {
  if (index >= m_visible.size()) ThrowEngineError(ErrorOutOfRange);
  return m_visible[index];
}

// Fills rect in either case; the answer tells whether the page is on the line being shown. Outside
// continuous mode the line's start is taken off, so that the rectangle fits the extents of
// GetContentWidth and GetContentHeight.
bool CCanvas::GetPageRect(int32_t page, tq_rect& rect) {
  CheckPage(page);
  const PageEntry& e = m_layout[page];
  rect = {double(e.x), double(e.y), double(e.width), double(e.height)};
  if (Continuous()) return true;
  if (m_vertical) {
    rect.y -= m_lineOffset;
  } else {
    rect.x -= m_lineOffset;
  }
  return m_currentPage < 0 || m_pageLine[page] == m_pageLine[m_currentPage];
}

// Maps page points to surface pixels by way of the page's centre: it is moved to the origin,
// scaled and rotated there, then moved to the middle of the laid-out rectangle. Going by centres
// makes the same steps hold at each rotation, although the laid-out sides are already swapped for
// quarter turns. A page out of range gives the identity and true.
bool CCanvas::GetPageMatrix(int32_t page, tq_matrix& matrix) {
  matrix = tq_matrix();
  if (page < 0 || static_cast<uint32_t>(page) >= m_layout.size()) return true;
  const PageEntry& e = m_layout[page];
  // With 96 in the settings, a document resolution of 72 and a zoom of 1.5, one page unit takes 2
  // pixels.
  const double scale = m_settings->GetResolution() / m_resolution * m_zoom;
  double cx = e.x + e.width * 0.5;
  double cy = e.y + e.height * 0.5;
  bool onLine = true;
  if (!Continuous()) {
    (m_vertical ? cy : cx) -= m_lineOffset;
    onLine = m_currentPage < 0 || m_pageLine[page] == m_pageLine[m_currentPage];
  }
  matrix.Translate(-e.pageWidth * 0.5, -e.pageHeight * 0.5, true);
  matrix.Scale(scale, scale, true);
  matrix.Rotate(m_rotation, true);
  matrix.Translate(cx, cy, true);
  return onLine;
}

// Gives the place along the line when lines stack downwards and the number of the line otherwise.
// Page 0 is answered first under a cover, because p − 1 would wrap for it.
uint32_t CCanvas::GetPageColumn(int32_t page) {
  CheckPage(page);
  uint32_t p = static_cast<uint32_t>(page);
  const uint32_t cols = std::max<uint32_t>(m_effectiveColumns, 1);
  if (m_cover) {
    if (p == 0) return 0;
    return m_vertical ? (p - 1) % cols : (p - 1) / cols + 1;
  }
  return m_vertical ? p % cols : p / cols;
}

// With a cover, two columns and lines stacking downwards, page 0 has row 0 to itself, pages 1 and
// 2 share row 1, and page 3 opens row 2: (3 − 1) / 2 + 1.
uint32_t CCanvas::GetPageRow(int32_t page) {
  CheckPage(page);
  uint32_t p = static_cast<uint32_t>(page);
  const uint32_t cols = std::max<uint32_t>(m_effectiveColumns, 1);
  if (m_cover) {
    if (p == 0) return 0;
    return m_vertical ? (p - 1) / cols + 1 : (p - 1) % cols;
  }
  return m_vertical ? p / cols : p % cols;
}

int32_t CCanvas::GetPageAt(uint32_t row, uint32_t column) {
  if (row >= GetRowCount() || column >= GetColumnCount()) ThrowEngineError(ErrorOutOfRange);
  const uint64_t cols = std::max<uint32_t>(m_effectiveColumns, 1);
  // The line the cell is on and its place along the line.
  const uint64_t line = m_vertical ? row : column;
  const uint64_t along = m_vertical ? column : row;
  uint64_t page;
  if (m_cover) {
    if (line == 0) return along == 0 ? 0 : -1;
    page = (line - 1) * cols + along + 1;
  } else {
    page = line * cols + along;
  }
  return page < m_pageCount ? static_cast<int32_t>(page) : -1;
}

int32_t CCanvas::PageAtPoint(uint32_t x, uint32_t y) {
  // The anchor passes UINT32_MAX for a coordinate off the surface, which this test turns into −1.
  if (x >= GetContentWidth() || y >= GetContentHeight()) return -1;
  int64_t px = x, py = y;
  if (!Continuous()) (m_vertical ? py : px) += m_lineOffset;
  // The far edges are excluded, so a point on a border shared by two pages belongs to the one that
  // starts there.
  const auto holds = [&](const PageEntry& e) {
    return px >= e.x && px < int64_t{e.x} + e.width && py >= e.y && py < int64_t{e.y} + e.height;
  };
  const int64_t along = m_vertical ? py : px;
  const int64_t extent = m_vertical ? m_contentHeight : m_contentWidth;
  const int32_t n = static_cast<int32_t>(m_layout.size());
  // The scan starts from the end of the document nearer to the point along the stacking direction.
  // This shortens the search and, where pages do not overlap, has no effect on the answer.
  if (along < extent / 2) {
    for (int32_t i = 0; i < n; ++i)
      if (holds(m_layout[i])) return i;
  } else {
    for (int32_t i = n - 1; i >= 0; --i)
      if (holds(m_layout[i])) return i;
  }
  return -1;
}

void CCanvas::ViewToPage(int32_t page, const tq_point& in, tq_point& out) {
  CheckPage(page);
  tq_matrix m;
  GetPageMatrix(page, m);
  m.Invert();
  out = in;
  m.TransformPoint(out);
}

// The result is a whole pixel on the content surface: neither the scroll position nor the centring
// of GetViewOrigin is in it. As the fraction is lost, ViewToPage need not return exactly the same
// point.
void CCanvas::PageToView(int32_t page, const tq_point& in, tq_point& out) {
  CheckPage(page);
  tq_matrix m;
  GetPageMatrix(page, m);
  out = in;
  m.TransformPoint(out);
  out.x = std::trunc(out.x + 0.5);
  out.y = std::trunc(out.y + 0.5);
}

// The qualified name reaches the free function of the namespace; unqualified, the lookup would
// find the methods of this class first.
void CCanvas::ScrollToPagePoint(int32_t page, const tq_point& point) {
  Viewer::ScrollToPagePoint(this, m_history, page, point);
}

// Objects of type 20 to 24 do not become the current object: they go out in a navigate event and
// the current one stays. Of the remaining types 7 and 32 are accepted, and null clears the current
// object.
void CCanvas::SetCurrentObject(IRefObject* object, int32_t page) {
  if (object) {
    const int32_t kind = object->GetType();
    if (kind >= 20 && kind <= 24) {
      if (page < 0 || static_cast<uint32_t>(page) >= m_pageCount) ThrowEngineError(ErrorInvalidParam);
      CEvent_Navigate event(object, page);
      SendEvent(&event);
      return;
    }
    if (kind != 7 && kind != 32) ThrowEngineError(ErrorInvalidUse);
  }
  ReplaceCurrentObject(object, page);
}

// The first event goes out while the old object is still in place and the second after the swap,
// so handlers can see both states. The same object given again takes over the new page without
// focus events. A redraw is sent in each case.
void CCanvas::ReplaceCurrentObject(IRefObject* object, int32_t page) {
  if (object != m_currentObject.Get()) {
    SendCode(viewer_event_focus_changing);
    m_currentObjectPage = page;
    m_currentObject = ISmartPtr<IRefObject>(object);
    SendCode(viewer_event_focus_changed);
  } else if (object) {
    m_currentObjectPage = page;
  }
  SendCode(viewer_event_redraw);
}

// From 1.0, stepping in looks for the first step from 1.001 on and finds 1.25; stepping out looks
// below 0.999 and finds 0.75. The shift by the tolerance keeps a zoom that is almost on a step
// from being offered that step again.
bool CCanvas::ZoomStep(bool out, int32_t x, int32_t y) {
  if (m_steps.empty()) return false;
  double target;
  if (!out) {
    const double z = m_zoom + kZoomTolerance;
    // The comparison with the last step guarantees that the search below finds an element; the
    // test of the first step does the same for stepping out.
    if (z > m_steps.back() || z > m_maxZoom) return false;
    target = *std::lower_bound(m_steps.begin(), m_steps.end(), z);
  } else {
    const double z = m_zoom - kZoomTolerance;
    if (m_steps.front() > z || m_minZoom > z) return false;
    target = *(std::upper_bound(m_steps.begin(), m_steps.end(), z) - 1);
  }
  // The step may lie beyond the zoom limits; SetZoom clamps it.
  return ZoomAt(target, x, y);
}

bool CCanvas::ZoomAt(double zoom, int32_t x, int32_t y) {
  if (!ZoomDiffers(zoom, m_zoom)) return false;
  if (m_currentPage >= 0) {
    // A negative coordinate becomes a huge unsigned value, so it fails the test just like one past
    // the view's far edge, and the anchor takes 0 on that axis.
    const uint32_t ux = static_cast<uint32_t>(x) < m_viewWidth ? static_cast<uint32_t>(x) : 0;
    const uint32_t uy = static_cast<uint32_t>(y) < m_viewHeight ? static_cast<uint32_t>(y) : 0;
    MakeAnchor(ux, uy, true);
  }
  SetZoom(zoom);
  return true;
}

bool CCanvas::SendCode(uint32_t code) {
  CViewerGenericEvent event(code);
  if (m_sink) m_sink->OnEvent(&event);
  return event.IsCanceled();
}

// Answers whether the event was handled, whereas SendCode answers whether it was canceled.
// SetCurrentPage takes a handled event as a refusal.
bool CCanvas::SendEvent(IViewerEvent* event) {
  if (m_sink) m_sink->OnEvent(event);
  return event->IsHandled();
}

// The offset from surface to view coordinates, decided for each axis by itself. Smaller content is
// centred, so 600 pixels in a view of 1000 start at 200; larger content starts at minus the scroll
// position.
tq_point CCanvas::GetViewOrigin() {
  const uint32_t cw = GetContentWidth(), ch = GetContentHeight();
  const double x = cw < m_viewWidth ? double((m_viewWidth - cw) >> 1) : -double(m_scrollX);
  const double y = ch < m_viewHeight ? double((m_viewHeight - ch) >> 1) : -double(m_scrollY);
  return {x, y};
}

void CCanvas::GetPageSize(int32_t page, double& width, double& height) {
  CheckPage(page);
  width = m_layout[page].pageWidth;
  height = m_layout[page].pageHeight;
}

double CCanvas::GetStep(uint32_t index) {
  if (index >= m_steps.size()) ThrowEngineError(ErrorOutOfRange);
  return m_steps[index];
}

// Accepts a step only if it lies above the last one by at least the tolerance, which keeps the
// list sorted for ZoomStep. The list ends at 100 entries.
void CCanvas::AddStep(double zoom) {
  const bool above = m_steps.empty() || zoom >= m_steps.back() + kZoomTolerance;
  if (!above || zoom > m_maxZoom || m_steps.size() >= 100) ThrowEngineError(ErrorInvalidParam);
  m_steps.push_back(zoom);
}

void CCanvas::ResetSteps(double minimum, double maximum, double first) {
  // The whole condition is negated so that NaN in an argument is refused too.
  if (!(minimum >= 0.005 && maximum <= 100 && minimum <= maximum && minimum <= first && first <= maximum))
    ThrowEngineError(ErrorInvalidParam);
  // The list starts over with a single step, to be extended upwards through AddStep.
  m_steps.assign(1, first);
}

void CCanvas::OnUndoEvent(uint32_t action) {
  CViewerEvent_Undo event(action);
  SendEvent(&event);
}

// A width or height of 0 is ignored, so the last usable size stays in force.
void CCanvas::SetViewSize(uint32_t width, uint32_t height) {
  if ((width == m_viewWidth && height == m_viewHeight) || width == 0 || height == 0) return;
  m_viewWidth = width;
  m_viewHeight = height;
  if (!HasPages()) {
    SendCode(viewer_event_invalidate);
    return;
  }
  // With fit mode 0 this returns m_zoom itself, so a plain resize ends in repositioning the view
  // and not in a new layout.
  const double fit = ComputeFitZoom(m_fitMode);
  // A document shown before the view had a size has not been laid out yet.
  if (ZoomDiffers(fit, m_zoom) || m_contentWidth == 0) {
    m_zoom = fit;
    ClearAnchorKeepPage();
    UpdateLayout(false);
  } else {
    PositionView(m_scrollX, m_scrollY, ReasonLayout);
  }
}

// Null or a document without pages closes the current one: visibility events go out for the pages
// that were in view, then the layout is emptied. Otherwise the page sizes are read and the current
// page is settled before the layout, which depends on both.
void CCanvas::ShowDocument(IViewableDocument* document, int32_t page, bool keepPosition) {
  m_cache.Clear(true);
  ReplaceCurrentObject(nullptr, -1);
  const uint32_t count = document ? document->GetPageCount() : 0;
  if (count == 0) {
    if (HasPages()) {
      m_continuous = true;
      for (int32_t closed : m_visible) {
        CEvent_ViewerPage event(viewer_event_page_visibility, -1, closed);
        SendEvent(&event);
      }
      m_visible.clear();
      m_history.Reset();
      m_layout.clear();
      m_pageLine.clear();
      m_lineSizes.clear();
      m_contentWidth = m_contentHeight = 0;
      m_lineWidth = m_lineHeight = m_lineOffset = 0;
      m_pageCount = 0;
      DropAnchor();
      SetCurrentPage(-1, true);
      SendCode(viewer_event_layout);
      SendCode(viewer_event_invalidate);
    }
    return;
  }
  // With an unchanged page count the visible list is kept, so pages that stay in view cause no
  // visibility events when the document is shown again.
  if (count != m_pageCount) {
    m_layout.assign(count, PageEntry{});
    m_pageLine.assign(count, 0);
    m_visible.clear();
  }
  m_pageCount = count;
  m_resolution = document->GetResolution();
  // Scales divide by the resolution, so zero, negative values and NaN are replaced.
  if (!(m_resolution > 0)) m_resolution = 72.0;
  m_largestWidth = m_largestHeight = 0;
  for (uint32_t i = 0; i < count; ++i) {
    double w = 0, h = 0;
    document->GetPageBox(i, w, h);
    m_layout[i].pageWidth = w;
    m_layout[i].pageHeight = h;
    m_largestWidth = std::max(m_largestWidth, w);
    m_largestHeight = std::max(m_largestHeight, h);
  }
  // A page out of range shows the first page from its beginning, even if the position was to be
  // kept.
  if (page < 0 || static_cast<uint32_t>(page) >= count) {
    page = 0;
    keepPosition = false;
  }
  if (keepPosition && m_anchor) {
    ClearAnchorKeepPage();
  } else {
    m_scrollX = m_scrollY = 0;
    DropAnchor();
  }
  // Forced, so that no handler can refuse the page of the document just taken over.
  SetCurrentPage(page, true);
  // Without a view size the layout waits for SetViewSize, which knows the case by a content width
  // of 0.
  if (m_viewWidth != 0 && m_viewHeight != 0) UpdateLayout(false);
  if (!keepPosition) ScrollToPagePoint(page, tq_point(0, 0));
  // Comes last because the layout and the scroll above have themselves pushed entries.
  ClearHistory();
}

// Unless forced, a handler can refuse the change, and the answer is then false. Naming the page
// that is already current sends nothing and gives true.
bool CCanvas::SetCurrentPage(int32_t page, bool force) {
  if (page == m_currentPage) return true;
  if (!force) {
    CEvent_SetActivePage event(page);
    if (SendEvent(&event)) return false;
  }
  const int32_t old = m_currentPage;
  // Stored before the fit is computed, since ComputeFitZoom measures the line of m_currentPage.
  m_currentPage = page;
  bool laidOut = false;
  // In view mode 4 one line is shown at a time and lines differ in size, so a fit zoom has to be
  // computed again for the new page's line.
  if (ViewMode() == 4 && m_fitMode != 0 && page >= 0) {
    const double fit = ComputeFitZoom(m_fitMode);
    if (ZoomDiffers(fit, m_zoom)) {
      m_zoom = fit;
      UpdateLayout(false);
      laidOut = true;
    }
  }
  // Even at the same zoom the new page may be on another line, and m_lineOffset has to follow it.
  if (!laidOut && !force) ComputeLineExtents();
  CEvent_ViewerPage event(viewer_event_active_page, page, old);
  SendEvent(&event);
  return true;
}

// View mode 4 fits the current page's line, other modes fit cells of the largest page size. Both
// factors are pixels per page unit; one that the mode does not ask for stays at m_maxZoom. The
// last division turns the smaller factor into a zoom, undoing the scale LayOut applies.
double CCanvas::ComputeFitZoom(uint32_t mode) {
  if (mode == 0 || !HasPages()) return m_zoom;
  const bool turned = m_rotation == 90 || m_rotation == 270;
  const double mv = m_settings->GetMarginV(), mh = m_settings->GetMarginH(), gap = m_settings->GetPageGap();
  const double vw = m_viewWidth, vh = m_viewHeight;
  double wf = m_maxZoom, hf = m_maxZoom;
  const bool width = mode == 1 || mode == 2, height = mode == 1 || mode == 3;
  const auto pageSize = [&](uint32_t i, double& w, double& h) {
    w = m_layout[i].pageWidth, h = m_layout[i].pageHeight;
    if (turned) std::swap(w, h);
  };
  if (ViewMode() == 4) {
    // The current page's line, by the same grouping as the layout.
    const uint32_t cols = std::max<uint32_t>(m_effectiveColumns, 1);
    const bool coverLine = m_cover && m_pageCount >= 2 && cols > 1;
    const uint32_t cur = m_currentPage < 0 ? 0 : static_cast<uint32_t>(m_currentPage);
    uint32_t first, last;
    if (coverLine && cur == 0) {
      first = last = 0;
    } else {
      const uint32_t base = coverLine ? 1 : 0;
      // With a cover and two columns, page 4 gives (4 − 1) / 2 * 2 + 1 = 3, so its line is pages 3
      // and 4, cut short where the document ends.
      first = (cur - base) / cols * cols + base;
      last = std::min(first + cols, m_pageCount) - 1;
    }
    double along = 0, across = 0;
    for (uint32_t i = first; i <= last; ++i) {
      double w, h;
      pageSize(i, w, h);
      // Sizes add up along the line, while across it the thickest page decides.
      along += m_vertical ? w : h;
      across = std::max(across, m_vertical ? h : w);
    }
    const double k = last - first + 1;
    const double extentW = m_vertical ? along : across, extentH = m_vertical ? across : along;
    // Margins and gaps do not scale with the zoom, so they come off before the division: two pages
    // side by side in a view 1000 wide, with margins of 10 and a gap of 20, leave 960.
    const double availW = vw - 2 * mh - (m_vertical ? (k - 1) * gap : 0);
    const double availH = vh - 2 * mv - (m_vertical ? 0 : (k - 1) * gap);
    if (width) wf = extentW > 0 ? availW / extentW : m_maxZoom;
    if (height) hf = extentH > 0 ? availH / extentH : m_maxZoom;
  } else {
    double lw = m_largestWidth, lh = m_largestHeight;
    if (turned) std::swap(lw, lh);
    if (width) {
      const double across = m_vertical ? GetColumnCount() : 1;
      const double e = (m_vertical || across == 1) ? mh : gap;
      const double used = (across - 1) * gap + 2 * e + 1;
      wf = used >= vw || !(lw > 0) ? 0 : (vw - used) / (across * lw);
    }
    if (height) {
      const double down = m_vertical ? 1 : GetRowCount();
      const double e = (!m_vertical || down == 1) ? mv : gap;
      const double used = (down - 1) * gap + 2 * e + 1;
      hf = used >= vh || !(lh > 0) ? 0 : (vh - used) / (down * lh);
    }
  }
  const double fit = std::min(wf, hf) * m_resolution / m_settings->GetResolution();
  // Margins and gaps that use up the view give a fit of zero or less; the minimum zoom takes its
  // place.
  return std::max(fit, m_minZoom);
}

// Works in local vectors and stores positions, lines and sizes only after the surface has passed
// the size test, so a false answer leaves them as they were; just m_continuous is already set.
// `widest` is filled either way, since UpdateLayout needs it to lower the zoom.
bool CCanvas::LayOut(double zoom, int64_t& widest) {
  const uint32_t n = m_pageCount;
  const uint32_t mode = ViewMode();
  m_continuous = mode == 1 || mode == 2;
  const int64_t mv = m_settings->GetMarginV(), mh = m_settings->GetMarginH(), g = m_settings->GetPageGap();
  const int64_t ga = (m_continuous || m_vertical) ? g : 0;
  const int64_t gb = (m_continuous || !m_vertical) ? g : 0;
  // The same factor as in GetPageMatrix, so that a page mapped by that matrix covers the rectangle
  // computed here.
  const double scale = m_settings->GetResolution() * zoom / m_resolution;
  const bool turned = m_rotation == 90 || m_rotation == 270;
  std::vector<int64_t> w(n), h(n), x(n), y(n);
  for (uint32_t i = 0; i < n; ++i) {
    w[i] = ToPixels(m_layout[i].pageWidth, scale);
    h[i] = ToPixels(m_layout[i].pageHeight, scale);
    if (turned) std::swap(w[i], h[i]);
  }
  // Lines in page order: the cover alone first, then up to the columns each.
  const uint32_t cols = std::max<uint32_t>(m_effectiveColumns, 1);
  const bool coverLine = m_cover && n >= 2 && cols > 1;
  std::vector<uint32_t> lineStart;
  for (uint32_t i = 0; i < n;) {
    lineStart.push_back(i);
    i += (coverLine && i == 0) ? 1 : cols;
  }
  const uint32_t lines = static_cast<uint32_t>(lineStart.size());
  const auto lineEnd = [&](uint32_t l) { return l + 1 < lines ? lineStart[l + 1] : n; };
  const auto along = [&](uint32_t i) { return m_vertical ? w[i] : h[i]; };
  const auto across = [&](uint32_t i) { return m_vertical ? h[i] : w[i]; };
  const int64_t alongMargin = m_vertical ? mh : mv, acrossMargin = m_vertical ? mv : mh;
  std::vector<tq_point> lineSizes(lines);
  int64_t contentW = 0, contentH = 0;
  if (mode == 4) {
    int64_t pos = 0, maxAlong = 0;
    for (uint32_t l = 0; l < lines; ++l) {
      int64_t a = alongMargin, thick = 0;
      for (uint32_t i = lineStart[l]; i < lineEnd(l); ++i) {
        (m_vertical ? x[i] : y[i]) = a;
        (m_vertical ? y[i] : x[i]) = pos + acrossMargin;
        a += along(i) + g;
        thick = std::max(thick, across(i));
      }
      // Each page added a gap after itself, so the one after the last page is taken off again.
      const int64_t alongLen = a - g + alongMargin, acrossLen = thick + 2 * acrossMargin;
      lineSizes[l] = m_vertical ? tq_point(double(alongLen), double(acrossLen))
                                : tq_point(double(acrossLen), double(alongLen));
      pos += acrossLen;
      maxAlong = std::max(maxAlong, alongLen);
    }
    contentW = m_vertical ? maxAlong : pos;
    contentH = m_vertical ? pos : maxAlong;
  } else {
    // In the other modes each page gets a cell as long as the largest page, which keeps columns
    // aligned from line to line. Across the line the thickest of its own pages counts.
    int64_t cw = ToPixels(m_largestWidth, scale), ch = ToPixels(m_largestHeight, scale);
    if (turned) std::swap(cw, ch);
    const int64_t cellAlong = m_vertical ? cw : ch;
    const int64_t cellGap = m_vertical ? ga : gb;
    int64_t pos = acrossMargin, farX = 0, farY = 0;
    for (uint32_t l = 0; l < lines; ++l) {
      int64_t thick = 0;
      for (uint32_t i = lineStart[l]; i < lineEnd(l); ++i) thick = std::max(thick, across(i));
      int64_t cell = alongMargin;
      for (uint32_t i = lineStart[l]; i < lineEnd(l); ++i) {
        const uint32_t j = i - lineStart[l];
        // Two columns meet in the middle: the first page against the far side of its cell.
        const int64_t offset = cols == 2 ? (j == 0 ? cellAlong - along(i) : 0) : (cellAlong - along(i)) / 2;
        (m_vertical ? x[i] : y[i]) = cell + offset;
        (m_vertical ? y[i] : x[i]) = pos + (thick - across(i)) / 2;
        cell += cellAlong + cellGap;
        farX = std::max(farX, x[i] + w[i]);
        farY = std::max(farY, y[i] + h[i]);
      }
      lineSizes[l] = m_vertical ? tq_point(double(cell - cellGap - alongMargin), double(thick))
                                : tq_point(double(thick), double(cell - cellGap - alongMargin));
      pos += thick + ((l == 0 && coverLine && m_vertical) ? gb : ga);
    }
    contentW = farX + mh;
    contentH = farY + mv;
  }
  widest = std::max(contentW, contentH);
  // The casts to 32 bits below rely on this bound having been checked.
  if (widest > kMaxSurfaceSide) return false;
  for (uint32_t i = 0; i < n; ++i) {
    PageEntry& e = m_layout[i];
    e.x = static_cast<int32_t>(x[i]);
    e.y = static_cast<int32_t>(y[i]);
    e.width = static_cast<uint32_t>(w[i]);
    e.height = static_cast<uint32_t>(h[i]);
    m_pageLine[i] = 0;
  }
  for (uint32_t l = 0; l < lines; ++l)
    for (uint32_t i = lineStart[l]; i < lineEnd(l); ++i) m_pageLine[i] = l;
  m_lineSizes = std::move(lineSizes);
  m_contentWidth = static_cast<uint32_t>(contentW);
  m_contentHeight = static_cast<uint32_t>(contentH);
  return true;
}

// Each step feeds the next: the column count decides the fit zoom, the zoom the layout, the cache
// takes the zoom as finally lowered, the line extents read the new positions, and PositionView
// clamps against those extents.
void CCanvas::UpdateLayout(bool clearCache) {
  if (m_layout.empty()) return;
  if (clearCache) m_cache.Clear(true);
  // The cover stands alone and fills no column: three pages with a cover allow two columns at
  // most.
  const uint32_t n = m_cover && m_pageCount >= 2 ? m_pageCount - 1 : m_pageCount;
  m_effectiveColumns = std::max<uint32_t>(std::min(m_columns, n), 1);
  if (m_fitMode != 0) m_zoom = ComputeFitZoom(m_fitMode);
  // Sizes and positions are summed in 64 bits; a zoom at which the surface would pass the largest
  // side is lowered until it fits.
  int64_t widest = 0;
  // A surface twice too large lowers the zoom to 0.4995 of itself. Margins and gaps do not shrink
  // with the zoom and pages are rounded to pixels, so one correction may not be enough.
  for (int attempt = 0; attempt < 16 && !LayOut(m_zoom, widest); ++attempt)
    m_zoom = m_zoom * (double(kMaxSurfaceSide) / double(widest)) * 0.999;
  RenewCache();
  ComputeLineExtents();
  PositionView(m_scrollX, m_scrollY, ReasonLayout);
}

// Starts from the whole surface, which is what counts in continuous mode, for a single page or
// without a current page. Otherwise it narrows the extents to the current page's line, reading the
// results of LayOut.
void CCanvas::ComputeLineExtents() {
  m_lineOffset = 0;
  m_lineWidth = m_contentWidth;
  m_lineHeight = m_contentHeight;
  if (Continuous() || m_pageCount <= 1 || m_currentPage < 0 || m_lineSizes.empty()) return;
  const uint32_t line = m_pageLine[m_currentPage];
  if (ViewMode() == 4) {
    double offset = 0;
    // Lines lie one after another without gaps in this mode, so the sizes of those before add up
    // to the start of this one.
    for (uint32_t l = 0; l < line; ++l) offset += m_vertical ? m_lineSizes[l].y : m_lineSizes[l].x;
    m_lineOffset = static_cast<uint32_t>(offset);
    m_lineWidth = static_cast<uint32_t>(m_lineSizes[line].x);
    m_lineHeight = static_cast<uint32_t>(m_lineSizes[line].y);
    return;
  }
  // Only the stacking direction is narrowed in the remaining modes; along the line the full
  // content extent stays.
  const int64_t margin = m_vertical ? m_settings->GetMarginV() : m_settings->GetMarginH();
  int64_t start = INT64_MAX, thick = 0;
  for (uint32_t i = 0; i < m_pageCount; ++i) {
    if (m_pageLine[i] != line) continue;
    start = std::min(start, StackingOffset(m_layout[i]));
    thick = std::max<int64_t>(thick, m_vertical ? m_layout[i].height : m_layout[i].width);
  }
  // The line's start rather than the current page's edge: pages of one line may differ in size.
  m_lineOffset = static_cast<uint32_t>(std::max<int64_t>(0, start - margin));
  (m_vertical ? m_lineHeight : m_lineWidth) = static_cast<uint32_t>(thick + 2 * margin);
}

// Ends both scrolling and layout. The position is clamped before the pages in view are determined,
// and events go out once both are settled. The current page can change on the way, hence the copy
// taken at the start.
void CCanvas::PositionView(uint32_t x, uint32_t y, ScrollReason reason) {
  if (m_anchor) AnchorScroll(x, y);
  const int32_t pageBefore = m_currentPage;
  const uint32_t cw = GetContentWidth(), ch = GetContentHeight();
  m_scrollX = cw <= m_viewWidth ? 0 : std::min(x, cw - m_viewWidth);
  m_scrollY = ch <= m_viewHeight ? 0 : std::min(y, ch - m_viewHeight);
  UpdateVisiblePages(m_anchor && m_anchor->GetKeepPage());
  if (reason == ReasonLayout) SendCode(viewer_event_layout);
  // Without an anchor the top middle of the view is tied to its page, so that the next layout
  // change has a place to come back to.
  if (!m_anchor && m_currentPage >= 0) MakeAnchor(m_viewWidth / 2.0, 0, true);
  SendCode(viewer_event_view);
  SendCode(viewer_event_invalidate);
  // A layout is reported to the history each time, a scroll only when it led to another page.
  if (reason == ReasonLayout) {
    m_history.Push(this, true);
  } else if (m_currentPage != pageBefore) {
    m_history.Push(this, false);
  }
  m_media.UpdatePosition();
}

// Gathers the pages touching the view, reports those that left before those that came, and then
// chooses the current page by the share of the view each one covers.
void CCanvas::UpdateVisiblePages(bool keepCurrent) {
  if (!HasPages()) {
    for (int32_t closed : m_visible) {
      CEvent_ViewerPage event(viewer_event_page_visibility, -1, closed);
      SendEvent(&event);
    }
    m_visible.clear();
    SetCurrentPage(-1, true);
    return;
  }
  const double vx = m_scrollX, vy = m_scrollY, vw = m_viewWidth, vh = m_viewHeight;
  const double viewArea = vw * vh;
  std::vector<int32_t> visible;
  double currentShare = 0, bestShare = 0;
  int32_t best = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(m_layout.size()); ++i) {
    tq_rect r;
    if (!GetPageRect(i, r) || r.width < 0.1 || r.height < 0.1) continue;
    // A page that merely touches the view's edge passes as visible, with a share of 0.
    if (r.y > vy + vh || r.y + r.height < vy || r.x > vx + vw || r.x + r.width < vx) continue;
    visible.push_back(i);
    const double ix = std::min(r.x + r.width, vx + vw) - std::max(r.x, vx);
    const double iy = std::min(r.y + r.height, vy + vh) - std::max(r.y, vy);
    const double share = viewArea > 0 ? std::max(0.0, ix) * std::max(0.0, iy) / viewArea : 0;
    if (i == m_currentPage) currentShare = share;
    if (best < 0 || share > bestShare) best = i, bestShare = share;
  }
  if (visible != m_visible) {
    // The member is replaced before the events go out, so handlers asking for visible pages get
    // the new list. The loops run over local copies, which a handler that scrolls cannot change
    // under them.
    const std::vector<int32_t> old = std::move(m_visible);
    m_visible = visible;
    for (int32_t p : old) {
      if (std::find(visible.begin(), visible.end(), p) != visible.end()) continue;
      CEvent_ViewerPage event(viewer_event_page_visibility, -1, p);
      SendEvent(&event);
    }
    for (int32_t p : visible) {
      if (std::find(old.begin(), old.end(), p) != old.end()) continue;
      CEvent_ViewerPage event(viewer_event_page_visibility, p, -1);
      SendEvent(&event);
    }
  }
  int32_t page = m_currentPage;
  // The current page gives way when its share is a tenth of the best one or less: against a best
  // share of 0.6 it holds its place above 0.06. This keeps it from changing with each small
  // scroll.
  if (!keepCurrent && best >= 0 && !(bestShare > 0 && currentShare / bestShare > 0.1)) page = best;
  if (page < 0) page = 0;
  if (page >= static_cast<int32_t>(m_pageCount)) page = static_cast<int32_t>(m_pageCount) - 1;
  SetCurrentPage(page, false);
}

void CCanvas::MakeAnchor(double viewX, double viewY, bool keepPage) {
  m_anchor = MakeRef<CAnchor>(static_cast<INavigationCanvas*>(this), viewX, viewY, keepPage);
}

// x and y go in as the fallback, since an anchor without a page leaves them alone. They are capped
// first because a larger unsigned value would turn negative in the cast.
void CCanvas::AnchorScroll(uint32_t& x, uint32_t& y) {
  int32_t ax = x > uint32_t{INT32_MAX} ? INT32_MAX : static_cast<int32_t>(x);
  int32_t ay = y > uint32_t{INT32_MAX} ? INT32_MAX : static_cast<int32_t>(y);
  m_anchor->GetScrollFor(ax, ay);
  x = static_cast<uint32_t>(std::max(ax, 0));
  y = static_cast<uint32_t>(std::max(ay, 0));
}

// Drops the answer about the shown line, so a caller such as the anchor's search for the nearest
// page gets pages of other lines as well.
tq_rect CCanvas::GetPageRect(int32_t page) {
  tq_rect r{0, 0, 0, 0};
  GetPageRect(page, r);
  return r;
}

tq_matrix CCanvas::GetPageMatrix(int32_t page) {
  tq_matrix m;
  GetPageMatrix(page, m);
  return m;
}

ViewSetup CCanvas::GetViewSetup() {
  ViewSetup setup;
  setup.rotation = static_cast<int32_t>(m_rotation);
  setup.coverPage = m_cover;
  setup.vertical = m_vertical;
  setup.columns = static_cast<int32_t>(m_columns);
  setup.effectiveColumns = static_cast<int32_t>(m_effectiveColumns);
  setup.zoom = m_zoom;
  setup.fitMode = static_cast<int32_t>(m_fitMode);
  setup.page = m_currentPage;
  return setup;
}

// The present scroll position is passed on for the case that the anchor has no page or none is
// set.
void CCanvas::PositionByAnchor() { PositionView(m_scrollX, m_scrollY, ReasonScroll); }

// Sets the fields directly instead of calling the setters, so that one layout serves them all.
// With a fit mode other than 0 UpdateLayout replaces the zoom given here, and it derives the
// effective columns again.
void CCanvas::ApplyViewSetup(const ViewSetup& setup) {
  int32_t angle = setup.rotation % 360;
  if (angle < 0) angle += 360;
  m_rotation = static_cast<uint32_t>(angle / 90 * 90);
  m_cover = setup.coverPage;
  m_vertical = setup.vertical;
  m_columns = std::clamp<uint32_t>(static_cast<uint32_t>(setup.columns), 1, 8);
  m_effectiveColumns = std::clamp<uint32_t>(static_cast<uint32_t>(setup.effectiveColumns), 1, 8);
  m_fitMode = static_cast<uint32_t>(std::clamp(setup.fitMode, 0, 3));
  m_zoom = std::clamp(setup.zoom, m_minZoom, m_maxZoom);
  UpdateLayout(true);
}

void CCanvas::RestoreSnapshot(CViewerSnapshot* snapshot) {
  if (m_viewer) m_viewer->RestoreSnapshot(snapshot);
}

uint32_t CCanvas::GetHistoryLimit() { return m_settings->GetHistoryLimit(); }

void CCanvas::GetViewSize(uint32_t& width, uint32_t& height) {
  width = m_viewWidth;
  height = m_viewHeight;
}

// A target before the start becomes 0. Unlike ScrollWithEvent this asks no handler and drops no
// anchor, so an anchor still set overrides x and y.
void CCanvas::ScrollTo(int64_t x, int64_t y) {
  const auto clampScroll = [](int64_t v) {
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX));
  };
  PositionView(clampScroll(x), clampScroll(y), ReasonScroll);
}

void CCanvas::GetMargins(double& horizontal, double& vertical, double& pageGap) {
  horizontal = m_settings->GetMarginH();
  vertical = m_settings->GetMarginV();
  pageGap = m_settings->GetPageGap();
}

void CCanvas::GetZoomLimits(double& minimum, double& maximum) {
  minimum = m_minZoom;
  maximum = m_maxZoom;
}

double CCanvas::GetPageScale() { return m_settings->GetResolution() / m_resolution; }

// Ends the fit mode even when the zoom hardly differs, unlike SetZoom, and does not clamp: the
// caller has to keep to GetZoomLimits.
void CCanvas::SetNavigationZoom(double zoom) {
  m_fitMode = 0;
  if (!ZoomDiffers(zoom, m_zoom)) return;
  m_zoom = zoom;
  ClearAnchorKeepPage();
  UpdateLayout(false);
}

void CCanvas::OnSecondaryCacheDropped() { SendCode(viewer_event_invalidate); }

bool CCanvas::SendMediaPlayerEvent(IMediaPlayer* slot, uint32_t state) {
  ISmartPtr<Media::IPlayer> player = slot->GetPlayer();
  CViewerEvent_MediaPlayer event(state, player.Get());
  if (m_sink) m_sink->OnEvent(&event);
  return event.IsCanceled();
}

void CCanvas::SendMediaPlayerActivate(Media::IPlayer* player, bool activate) {
  CEvent_MediaPlayerActivate event(player, activate);
  SendEvent(&event);
}

// Created on first use and offered in view mode 2 only. Leaving that mode gives null but keeps the
// object for a later return.
CViewerThumbs* CCanvas::GetThumbs() {
  if (m_settings->GetViewMode() != 2) return nullptr;
  if (!m_thumbs) m_thumbs = std::make_unique<CViewerThumbs>(this);
  return m_thumbs.get();
}

void CCanvas::OnThumbsSelectionChanged() { SendCode(viewer_event_thumbs_invalidate); }

// Has to follow each change of m_zoom or m_rotation, because the cache is handed both and its
// pages would otherwise no longer match the layout.
void CCanvas::RenewCache() {
  m_cache.Renew(m_settings->GetCacheSize(), m_settings->GetCacheDelay(), m_zoom,
                static_cast<int32_t>(m_rotation));
}

void CCanvas::ShowRect(int32_t page, const tq_rect& rect, bool onlyIfHidden, bool zoomToIt) {
  Viewer::ShowRect(this, m_history, page, rect, onlyIfHidden, zoomToIt);
}

bool CCanvas::HistoryStep(bool back, bool doIt) { return m_history.Step(this, back, doIt); }

void CCanvas::ClearHistory() { m_history.Clear(this); }

void CCanvas::GoToDestination(int32_t page, double zoom, const tq_rect& rect, int32_t fitMode, bool fitRect,
                              bool keepX, bool keepY) {
  Viewer::GoToDestination(this, m_history, page, zoom, rect, fitMode, fitRect, keepX, keepY);
}

}  // namespace TQ::Viewer
