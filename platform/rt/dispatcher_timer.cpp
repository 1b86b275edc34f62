#include "platform/rt/dispatcher_timer.h"

#include <algorithm>

#include "engine/os/dispatcher.h"
#include "platform/rt/boundary_guard.h"
#include "platform/rt/core_dispatcher.h"

namespace TQ::Platform {

CRuntimePtr<CDispatcherTimer> CDispatcherTimer::Create() {
  if (!IsDispatcherThread()) ThrowRuntimeError(kWrongThread);
  CRuntimePtr<CDispatcherTimer> timer = NewRtObject<CDispatcherTimer>();
  timer->m_sink.owner = timer.Get();
  return timer;
}

CDispatcherTimer::~CDispatcherTimer() { m_timer = nullptr; }

void CDispatcherTimer::CheckThread() const {
  CheckNotClosed();
  if (std::this_thread::get_id() != m_thread) ThrowRuntimeError(kWrongThread);
}

void CDispatcherTimer::SetInterval(TimeSpan interval) {
  Guarded(this, [&] {
    if (interval.Duration < 0) ThrowRuntimeError(kInvalidArgument);
    m_interval = interval;
    if (m_timer) Start();
  });
}

void CDispatcherTimer::Start() {
  Guarded(this, [&] {
    CheckThread();
    const int64_t ms = std::clamp<int64_t>(m_interval.Duration / 10000, 1, UINT32_MAX);
    m_timer = nullptr;
    m_timer = OS::CTimer::Create(&m_sink, static_cast<uint32_t>(ms));
  });
}

void CDispatcherTimer::Stop() {
  if (std::this_thread::get_id() != m_thread) ThrowRuntimeError(kWrongThread);
  m_timer = nullptr;
}

void CDispatcherTimer::Sink::OnTimer() {
  // A handler may stop or release the timer: hold it for the raise.
  CRuntimePtr<CDispatcherTimer> self(owner);
  try {
    self->m_tick.Raise(self.Get(), nullptr);
  } catch (...) {
    ReportUnhandledException(CurrentExceptionResult());
  }
}

}  // namespace TQ::Platform
