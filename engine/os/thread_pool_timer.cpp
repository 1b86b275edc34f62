#include "engine/os/thread_pool_timer.h"

#include <chrono>
#include <system_error>

#include "engine/foundation/errors.h"

namespace TQ::OS {

namespace {

using Ticks = std::chrono::duration<uint64_t, std::ratio<1, 10'000'000>>;

// Beyond this a deadline would overflow the clock; such a timer simply never fires in practice.
constexpr uint64_t kMaxPeriod = uint64_t{1} << 56;  // about 228 years

}  // namespace

ISmartPtr<CThreadPoolTimer> CThreadPoolTimer::CreatePeriodicTimer(ElapsedHandler handler, void* context,
                                                                  uint64_t period) {
  if (!handler || period == 0) ThrowEngineError(ErrorInvalidParam);
  auto timer = ISmartPtr<CThreadPoolTimer>::Adopt(new CThreadPoolTimer(handler, context, period));
  try {
    timer->m_thread = std::thread(&CThreadPoolTimer::Run, timer.Get());
  } catch (const std::system_error&) {
    ThrowEngineError(ErrorSystem);
  }
  return timer;
}

CThreadPoolTimer::CThreadPoolTimer(ElapsedHandler handler, void* context, uint64_t period)
    : m_handler(handler), m_context(context), m_period(period < kMaxPeriod ? period : kMaxPeriod) {}

CThreadPoolTimer::~CThreadPoolTimer() { Cancel(); }

void CThreadPoolTimer::Cancel() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_cancelled = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CThreadPoolTimer::Run() {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(Ticks(m_period));
  auto due = Clock::now() + period;
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    if (m_wake.wait_until(hold, due, [this] { return m_cancelled; })) return;
    hold.unlock();
    m_handler(m_context);
    hold.lock();
    // Keep the rhythm; after a stall, start again from now instead of firing the missed periods.
    due += period;
    const auto now = Clock::now();
    if (due <= now) due = now + period;
  }
}

}  // namespace TQ::OS
