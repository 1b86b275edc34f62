#pragma once
// A periodic timer that calls its handler on a thread of its own.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/foundation/memory/ref_object.h"

namespace TQ::OS {

class CThreadPoolTimer final : public CRefCounter<IRefObject> {
public:
  using ElapsedHandler = void (*)(void* context);

  // Starts a timer that calls handler(context) every `period` (in 100-nanosecond units) on the
  // timer's thread, the first time one period from now. A period of 0 raises ErrorInvalidParam;
  // a thread that cannot be started raises ErrorSystem. The handler must not throw.
  static ISmartPtr<CThreadPoolTimer> CreatePeriodicTimer(ElapsedHandler handler, void* context,
                                                         uint64_t period);

  // No elapsed call starts after this returns, and one that was running has ended. Must not be
  // called from the handler. Cancelling again does nothing.
  void Cancel();

  uint64_t GetPeriod() const { return m_period; }

private:
  CThreadPoolTimer(ElapsedHandler handler, void* context, uint64_t period);
  ~CThreadPoolTimer() override;
  void Run();

  ElapsedHandler m_handler;
  void* m_context;
  uint64_t m_period;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_cancelled = false;
  std::thread m_thread;
};

}  // namespace TQ::OS
