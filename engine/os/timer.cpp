#include "engine/os/timer.h"

#include <exception>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/os/dispatcher.h"
#include "engine/os/thread_pool_timer.h"
#include "engine/os/virtual_clock.h"

namespace TQ::OS {

namespace {

void LogTimerLine(const char* text) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(3)) return;
  LogLine(log) << "TQ: WINRT: " << text << "\n";
}

void LogTickError(const char* what) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(1)) return;
  LogLine(log) << "TQ: WINRT: Timer tick failed: " << what << "\n";
}

}  // namespace

ISmartPtr<IRefObject> CTimer::Create(ITimer* callback, uint32_t intervalMs) {
  if (!callback || intervalMs == 0) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<CDispatcher> dispatcher = CDispatcher::GetForCurrentThread();
  if (!dispatcher) ThrowEngineError(ErrorInvalidUse);

  auto timer = ISmartPtr<CTimer>::Adopt(new CTimer(callback, dispatcher.Get()));
  if (CVirtualClock* clock = CVirtualClock::GetForCurrentThread()) {
    clock->AddTimer(timer.Get(), intervalMs);
    return timer;
  }
  // In 64 bits: in 32 the period in 100-nanosecond units would wrap for intervals above 429,496 ms.
  const uint64_t period = uint64_t{intervalMs} * 10'000;
  // Started last: from here on the timer's thread reads the fields above.
  timer->m_platformTimer = CThreadPoolTimer::CreatePeriodicTimer(&CTimer::OnElapsed, timer.Get(), period);
  return timer;
}

CTimer::CTimer(ITimer* callback, CDispatcher* dispatcher) : m_callback(callback), m_dispatcher(dispatcher) {
  LogTimerLine("Timer created");
}

CTimer::~CTimer() {
  // Waits for an elapsed call in flight, so nothing is posted after this.
  if (m_platformTimer) m_platformTimer->Cancel();
  if (m_clock) m_clock->RemoveTimer(this);
  LogTimerLine("Timer destroyed");
  // A tick already queued refers to this object by address: take it back before the memory goes.
  m_dispatcher->Revoke(this);
}

// On the timer's thread: only queue a tick, and only when none is waiting.
void CTimer::OnElapsed(void* context) {
  CTimer* self = static_cast<CTimer*>(context);
  if (self->m_tickQueued.exchange(true, std::memory_order_acq_rel)) return;
  try {
    self->m_dispatcher->Post(DispatchPriority::High, &CTimer::OnDispatched, self);
  } catch (...) {
    // Out of memory: this tick is lost, the next period tries again.
    self->m_tickQueued.store(false, std::memory_order_release);
  }
}

// On the owning thread.
void CTimer::OnDispatched(void* context) {
  CTimer* self = static_cast<CTimer*>(context);
  self->m_tickQueued.store(false, std::memory_order_release);
  LogTimerLine("Timer tick");
  // The owner may release the timer in here; nothing below may touch it. A failing tick must not
  // unwind into the message loop that pumps the dispatcher.
  try {
    self->m_callback->OnTimer();
  } catch (const IException& e) {
    LogTickError(EngineErrorText(e.GetCode()));
  } catch (const std::exception& e) {
    LogTickError(e.what());
  } catch (...) {
    LogTickError("unknown error");
  }
}

}  // namespace TQ::OS
