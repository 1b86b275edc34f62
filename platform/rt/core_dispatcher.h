#pragma once
// The user-interface thread's dispatcher as runtime classes see it, over the engine's dispatcher:
// handlers queued at a priority, each reported through an action, and a pump that tests and
// hosts drive. A handler's failure never stops the pump: it goes to the unhandled-exception
// handler (the application's event) and the next call runs. Applications include this header to
// make and pump their user-interface thread, so it stays free of engine headers.

#include <cstdint>
#include <functional>

#include "platform/async_operation.h"
#include "platform/rt/rt_object.h"

namespace TQ::OS {
class CDispatcher;
}

namespace TQ::Platform {

enum class CoreDispatcherPriority : int32_t { Idle = -2, Low = -1, Normal = 0, High = 1 };

// Receives the failures of dispatched handlers and timer ticks; the application installs one.
// Without one they are dropped. Any thread may set it; null removes it.
using UnhandledExceptionHandler = std::function<void(HResult result)>;
void SetUnhandledExceptionHandler(UnhandledExceptionHandler handler);
// Passes `result` to the installed handler (whose own failure is dropped).
void ReportUnhandledException(HResult result) noexcept;

class CCoreDispatcher final : public CRtObject {
 public:
  using Handler = std::function<void()>;

  // The calling thread's dispatcher, or null on a thread without one.
  static CRuntimePtr<CCoreDispatcher> GetForCurrentThread();
  // Makes the calling thread a user-interface thread (its engine dispatcher is made when it has
  // none) and returns its dispatcher.
  static CRuntimePtr<CCoreDispatcher> CreateForCurrentThread();

  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Core.CoreDispatcher"; }

  bool HasThreadAccess() const;
  // Queues `handler`; the action completes when it has run, ends in error with the handler's
  // failure, and is cancelled when Cancel came before the handler's turn. A null handler raises
  // kInvalidPointer. Any thread may call.
  CRuntimePtr<CAsyncAction> RunAsync(CoreDispatcherPriority priority, Handler handler);
  // At idle priority: after every other queued call.
  CRuntimePtr<CAsyncAction> RunIdleAsync(Handler handler);

  // Owner thread only (others raise kWrongThread). Runs the most urgent queued call; false when
  // none was queued.
  bool RunOne();
  // Runs calls until none is queued or `maxCalls` have run (calls that keep queueing more would
  // otherwise never let it return); how many ran.
  uint32_t RunUntilIdle(uint32_t maxCalls = 100000);
  size_t GetPendingCount() const;

  OS::CDispatcher* GetEngineDispatcher() const noexcept { return m_dispatcher; }

 private:
  template <class T, class... Args>
  friend T* NewRuntimeObject(Args&&... args) noexcept;
  // Holds a reference to `dispatcher` until it goes.
  explicit CCoreDispatcher(OS::CDispatcher* dispatcher);
  ~CCoreDispatcher() override;
  void CheckAccess() const;

  // Counted by hand: the engine's counted pointer would bring engine headers here.
  OS::CDispatcher* m_dispatcher;
};

}  // namespace TQ::Platform
