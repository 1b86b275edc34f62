/*
 * Runs edge scrolling as a chain of one-shot timers. A pointer move near a view edge computes a
 * step for each axis and starts a timer; the tick scrolls by those steps and sends the stored move
 * through the viewer again, and that move can start the next timer.
 */
#include "engine/viewer/tools/auto_scroller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/foundation/log.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Viewer {

namespace {

Log::ILog* Log4() {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(4) ? log : nullptr;
}

}  // namespace

void CAutoScroller::CheckAutoScroll(int32_t page, int32_t x, int32_t y, uint32_t flags) {
  // Pen and touch positions jitter: small moves keep a running scroll going.
  if (m_timer && (flags & (PointerDevicePen | PointerDeviceTouch)) != 0 && std::abs(x - m_lastX) < 10 &&
      std::abs(y - m_lastY) < 10)
    return;
  // Dropping the timer before the tests below means that a move out of the zone, a move off the
  // pages or another pointer action ends the scroll.
  Stop();
  if (Log::ILog* log = Log4()) {
    LogLine line(log);
    line << "TQ: "
         << "CheckAutoScroll x=" << x << " y=" << y << " page=" << page;
  }
  if (page == -1 || (flags & PointerActionMask) != PointerMove) return;
  // These serve both the replay and the jitter test. Ignored jitter does not update them, so slow
  // drift adds up: three pen moves of 4 pixels make 12 and are evaluated afresh.
  m_lastFlags = flags;
  m_lastX = x;
  m_lastY = y;
  m_dx = m_dy = 0;
  ComputeSteps(page);
  if (m_dx == 0 && m_dy == 0) return;
  if (Log::ILog* log = Log4()) {
    LogLine line(log);
    line << "TQ: "
         << "Start autoscroll dx=" << m_dx << " dy=" << m_dy;
  }
  m_timer = OS::CSystemTools::Instance()->CreateTimer(this, kTickMs);
}

// At resolution 96 and a scroll step of 20 the zone is 60 pixels, or 100 for touch. The cap of a
// third of the shorter view side keeps opposite zones apart: in a 240 by 600 view the touch zone
// becomes 80.
int32_t CAutoScroller::ZoneWidth(uint32_t flags) const {
  IViewerConfig* settings = m_viewer->GetConfig();
  const double step = settings->GetScrollStep();
  const double factor = (flags & PointerDeviceTouch) ? 5 : 3;
  double zone = settings->GetResolution() * factor * step / 96;
  const int64_t third = std::min<int64_t>(m_viewer->GetViewWidth(), m_viewer->GetViewHeight()) / 3;
  if (zone > double(third)) zone = double(third);
  return static_cast<int32_t>(zone);
}

void CAutoScroller::ComputeSteps(int32_t page) {
  IViewerCanvasEx* canvas = m_viewer->GetCanvas();
  tq_rect rect;
  // Without a rectangle for the page both steps stay 0 and no timer starts.
  if (!canvas->GetPageRect(page, rect)) return;
  const tq_point origin = canvas->GetViewOrigin();
  const double left = rect.x + origin.x, top = rect.y + origin.y;
  const double right = left + rect.width, bottom = top + rect.height;
  const double width = m_viewer->GetViewWidth(), height = m_viewer->GetViewHeight();
  const double step = m_viewer->GetConfig()->GetScrollStep();
  const double zone = ZoneWidth(m_lastFlags);
  // The last step before the page's edge takes only what is left of it.
  if (m_lastX < zone && left < 0)
    m_dx = -static_cast<int32_t>(std::min(step, 0 - left));
  else if (m_lastX > width - zone && right > width)
    m_dx = static_cast<int32_t>(std::min(step, right - width));
  // The axes are independent, so a corner scrolls both ways. With a step of 20 and top at -8 the
  // result is -8; a remainder below one pixel truncates to 0.
  if (m_lastY < zone && top < 0)
    m_dy = -static_cast<int32_t>(std::min(step, 0 - top));
  else if (m_lastY > height - zone && bottom > height)
    m_dy = static_cast<int32_t>(std::min(step, bottom - height));
}

void CAutoScroller::Stop() {
  if (!m_timer) return;
  if (Log::ILog* log = Log4()) {
    LogLine line(log);
    line << "TQ: "
         << "Break Autoscroll!";
  }
  m_timer.Reset();
}

void CAutoScroller::OnTimer() {
  if (!m_timer) return;
  if (Log::ILog* log = Log4()) {
    LogLine line(log);
    line << "TQ: "
         << "Autoscroll Tick! dx=" << m_dx << " dy=" << m_dy;
  }
  // A one-shot timer: the replayed move starts the next one while the pointer stays in the zone.
  Stop();
  // This reference keeps the viewer, and with it this member object, alive through the two calls
  // below.
  ISmartPtr<IViewer> viewer(m_viewer);
  IViewerCanvasEx* canvas = viewer->GetCanvas();
  // Signed 64-bit sums keep the position from wrapping: a scroll of 5 with a step of -20 gives 0.
  const int64_t x = std::max<int64_t>(0, int64_t{canvas->GetScrollX()} + m_dx);
  const int64_t y = std::max<int64_t>(0, int64_t{canvas->GetScrollY()} + m_dy);
  canvas->SetScrollPos(static_cast<uint32_t>(std::min<int64_t>(x, UINT32_MAX)),
                       static_cast<uint32_t>(std::min<int64_t>(y, UINT32_MAX)));
  viewer->OnPointer(m_lastX, m_lastY, m_lastFlags);
}

}  // namespace TQ::Viewer
