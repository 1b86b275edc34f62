#pragma once
// A clock that stands still until it is moved on, for tests and scripted hosts: while one is
// installed on a thread, the timers created there take their ticks from it instead of the
// platform's thread-pool timers.

#include <cstdint>
#include <vector>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ::OS {

class CDispatcher;
class CTimer;

// Lives on the stack or in a host of the thread it is installed on; only that thread uses it.
class CVirtualClock final : public CBaseMemObject {
 public:
  // Installs the clock for the calling thread, from time 0. A thread without a dispatcher, or one
  // that already has a virtual clock, raises ErrorInvalidUse.
  CVirtualClock();
  // Uninstalls it. Timers that it drove and that are still alive never tick again.
  ~CVirtualClock();
  CVirtualClock(const CVirtualClock&) = delete;
  CVirtualClock& operator=(const CVirtualClock&) = delete;

  // The clock installed on the calling thread, or none.
  static CVirtualClock* GetForCurrentThread();

  // Moves time on by `milliseconds`. Every timer due within that span gets its ticks at their due
  // times, earliest first: each tick is queued on the dispatcher (at most one waiting per timer,
  // as with the platform timers) and the dispatcher is pumped, as a UI thread that keeps up
  // would. Ticks may create and release timers; a timer created during the advance counts its
  // first period from the moment of its creation. Returns how many dispatched calls ran.
  uint32_t Advance(uint32_t milliseconds);
  // The calling thread's time in milliseconds: its virtual clock's when it has one, else the
  // time since the system started. Every tick count of the engine reads this one clock.
  static uint64_t Now();
  // Milliseconds since the clock was installed.
  uint64_t GetNow() const { return m_now; }
  // Timers the clock drives.
  size_t GetTimerCount() const { return m_timers.size(); }

 private:
  friend class CTimer;
  void AddTimer(CTimer* timer, uint32_t intervalMs);
  void RemoveTimer(CTimer* timer);

  ISmartPtr<CDispatcher> m_dispatcher;
  std::vector<CTimer*, tq_allocator<CTimer*>> m_timers;
  uint64_t m_now = 0;
};

}  // namespace TQ::OS
