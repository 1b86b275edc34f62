/*
 * Gives one thread a time that moves only in Advance. CTimer::Create registers a new timer here
 * when a clock is installed; Advance then queues its ticks through CTimer::OnElapsed and pumps the
 * dispatcher. The list holds plain pointers, so whichever of timer and clock goes first clears the
 * link.
 */
#include "engine/os/virtual_clock.h"

#include <algorithm>
#include <ctime>

#include "engine/foundation/errors.h"
#include "engine/os/dispatcher.h"
#include "engine/os/timer.h"

namespace TQ::OS {

namespace {

thread_local CVirtualClock* t_installed = nullptr;

}  // namespace

CVirtualClock::CVirtualClock() : m_dispatcher(CDispatcher::GetForCurrentThread()) {
  if (!m_dispatcher || t_installed) ThrowEngineError(ErrorInvalidUse);
  t_installed = this;
}

CVirtualClock::~CVirtualClock() {
  for (CTimer* timer : m_timers) timer->m_clock = nullptr;
  t_installed = nullptr;
}

CVirtualClock* CVirtualClock::GetForCurrentThread() { return t_installed; }

uint64_t CVirtualClock::Now() {
  if (t_installed) return t_installed->m_now;
  struct timespec now = {};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

void CVirtualClock::AddTimer(CTimer* timer, uint32_t intervalMs) {
  m_timers.push_back(timer);
  timer->m_clock = this;
  timer->m_intervalMs = intervalMs;
  timer->m_dueMs = m_now + intervalMs;
}

void CVirtualClock::RemoveTimer(CTimer* timer) {
  auto found = std::find(m_timers.begin(), m_timers.end(), timer);
  if (found != m_timers.end()) m_timers.erase(found);
  timer->m_clock = nullptr;
}

uint32_t CVirtualClock::Advance(uint32_t milliseconds) {
  const uint64_t end = m_now + milliseconds;
  uint32_t ran = 0;
  for (;;) {
    // Stays at the maximum when no timer is left, which ends the loop. With one timer of 100 ms,
    // Advance(250) from 0 stops at 100 and 200, then leaves 300 for a later call.
    uint64_t due = UINT64_MAX;
    for (const CTimer* timer : m_timers) due = std::min(due, timer->m_dueMs);
    if (due > end) break;
    m_now = due;
    // Queued before anything runs: the ticks may add or release timers.
    for (CTimer* timer : m_timers) {
      if (timer->m_dueMs != due) continue;
      // Counted from the due time and moved before the pump, so each round makes progress.
      timer->m_dueMs += timer->m_intervalMs;
      CTimer::OnElapsed(timer);
    }
    ran += m_dispatcher->PumpPending();
  }
  m_now = end;
  // Also runs calls that were queued without a timer, even for Advance(0).
  return ran + m_dispatcher->PumpPending();
}

}  // namespace TQ::OS
