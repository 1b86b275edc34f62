#pragma once
// Engine timers: a periodic tick brought onto the UI thread that created the timer.

#include <atomic>
#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ::OS {

class CDispatcher;
class CThreadPoolTimer;
class CVirtualClock;

// Implemented by a timer's owner. Not counted: the owner outlives its timer.
class ITimer {
public:
  virtual void OnTimer() = 0;

protected:
  ~ITimer() = default;
};

// Runs from creation until its last reference goes; there is no pause or restart. The timer's
// thread only queues ticks on the creating thread's dispatcher, and OnTimer always runs there.
// While a tick waits in the queue no further one is queued, so a busy UI thread gets one tick,
// not a burst. Create and release the timer on the thread that created it; once released it
// calls its owner no more, even for a tick that was already queued. A one-shot timer is one whose
// owner releases it in its first OnTimer. An error raised by OnTimer is logged and goes no
// further. On a thread with a CVirtualClock the ticks come from that clock instead.
class CTimer final : public CRefCounter<IRefObject> {
public:
  // A new timer with one reference that calls callback->OnTimer() every `intervalMs`
  // milliseconds. No callback or an interval of 0 raises ErrorInvalidUse, and so does a calling
  // thread without a dispatcher (CDispatcher::Create); a timer thread that cannot be started
  // raises ErrorSystem.
  static ISmartPtr<IRefObject> Create(ITimer* callback, uint32_t intervalMs);

private:
 friend class CVirtualClock;

 CTimer(ITimer* callback, CDispatcher* dispatcher);
 ~CTimer() override;
 static void OnElapsed(void* context);
 static void OnDispatched(void* context);

 ITimer* const m_callback;
 ISmartPtr<CThreadPoolTimer> m_platformTimer;
 ISmartPtr<CDispatcher> m_dispatcher;
 std::atomic<bool> m_tickQueued{false};
 // Set while a virtual clock drives the timer (then there is no platform timer).
 CVirtualClock* m_clock = nullptr;
 uint32_t m_intervalMs = 0;
 uint64_t m_dueMs = 0;
};

}  // namespace TQ::OS
