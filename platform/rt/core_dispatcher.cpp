#include "platform/rt/core_dispatcher.h"

#include <mutex>

#include "engine/os/dispatcher.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::Platform {

namespace {

std::mutex g_handlerLock;
UnhandledExceptionHandler g_unhandled;

// One queued handler: owned by the engine queue until it runs.
struct QueuedCall {
  CRuntimePtr<CAsyncAction> action;
  CCoreDispatcher::Handler handler;
};

void RunQueuedCall(void* context) {
  QueuedCall* call = static_cast<QueuedCall*>(context);
  CRuntimePtr<CAsyncAction> action = std::move(call->action);
  CCoreDispatcher::Handler handler = std::move(call->handler);
  call->~QueuedCall();
  std::free(call);
  if (action->IsCancelRequested()) {
    action->Settle(AsyncStatus::Canceled);
    return;
  }
  try {
    handler();
  } catch (...) {
    const HResult result = CurrentExceptionResult();
    ReportUnhandledException(result);
    action->Settle(AsyncStatus::Error, NoResult{}, result);
    return;
  }
  action->Settle(AsyncStatus::Completed);
}

// A call still queued when the engine dispatcher goes: it will never run, so its action ends
// cancelled and its handler (and what it holds) is released.
void DiscardQueuedCall(void* context) {
  QueuedCall* call = static_cast<QueuedCall*>(context);
  CRuntimePtr<CAsyncAction> action = std::move(call->action);
  call->~QueuedCall();
  std::free(call);
  action->Settle(AsyncStatus::Canceled);
}

// The dispatcher wrapper this thread handed out last, so every call on one thread answers the
// same object for as long as it lives.
thread_local CWeakRef<CCoreDispatcher> t_current;

CRuntimePtr<CCoreDispatcher> CurrentWrapperOf(OS::CDispatcher* engine) {
  CRuntimePtr<CCoreDispatcher> current = t_current.Resolve();
  if (current && !current->IsClosed() && current->GetEngineDispatcher() == engine) return current;
  return nullptr;
}

}  // namespace

bool IsDispatcherThread() noexcept {
  try {
    return static_cast<bool>(OS::CDispatcher::GetForCurrentThread());
  } catch (...) {
    return false;
  }
}

void SetUnhandledExceptionHandler(UnhandledExceptionHandler handler) {
  UnhandledExceptionHandler old;
  std::lock_guard<std::mutex> lock(g_handlerLock);
  old = std::exchange(g_unhandled, std::move(handler));
}

void ReportUnhandledException(HResult result) noexcept {
  UnhandledExceptionHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_handlerLock);
    handler = g_unhandled;
  }
  if (!handler) return;
  try {
    handler(result);
  } catch (...) {
  }
}

CCoreDispatcher::CCoreDispatcher(OS::CDispatcher* dispatcher) : m_dispatcher(dispatcher) {
  m_dispatcher->AddRef();
}
CCoreDispatcher::~CCoreDispatcher() { m_dispatcher->Release(); }

CRuntimePtr<CCoreDispatcher> CCoreDispatcher::GetForCurrentThread() {
  ISmartPtr<OS::CDispatcher> engine = OS::CDispatcher::GetForCurrentThread();
  if (!engine) return nullptr;
  if (CRuntimePtr<CCoreDispatcher> current = CurrentWrapperOf(engine.Get())) return current;
  CRuntimePtr<CCoreDispatcher> made = NewRtObject<CCoreDispatcher>(engine.Get());
  t_current = CWeakRef<CCoreDispatcher>(made.Get());
  return made;
}

CRuntimePtr<CCoreDispatcher> CCoreDispatcher::CreateForCurrentThread() {
  ISmartPtr<OS::CDispatcher> engine = OS::CDispatcher::GetForCurrentThread();
  if (!engine) engine = OS::CDispatcher::Create();
  if (CRuntimePtr<CCoreDispatcher> current = CurrentWrapperOf(engine.Get())) return current;
  CRuntimePtr<CCoreDispatcher> made = NewRtObject<CCoreDispatcher>(engine.Get());
  t_current = CWeakRef<CCoreDispatcher>(made.Get());
  return made;
}

bool CCoreDispatcher::HasThreadAccess() const { return m_dispatcher->HasThreadAccess(); }

void CCoreDispatcher::CheckAccess() const {
  CheckNotClosed();
  if (!m_dispatcher->HasThreadAccess()) ThrowRuntimeError(kWrongThread);
}

CRuntimePtr<CAsyncAction> CCoreDispatcher::RunAsync(CoreDispatcherPriority priority, Handler handler) {
  return Guarded(this, [&] {
    if (!handler) ThrowRuntimeError(kInvalidPointer);
    const int32_t p = static_cast<int32_t>(priority);
    if (p < -2 || p > 1) ThrowRuntimeError(kInvalidArgument);
    auto action = CRuntimePtr<CAsyncAction>::Adopt(CAsyncAction::CreatePending());
    if (!action) throw std::bad_alloc();
    void* memory = std::malloc(sizeof(QueuedCall));
    if (!memory) throw std::bad_alloc();
    QueuedCall* call = new (memory) QueuedCall{action, std::move(handler)};
    try {
      m_dispatcher->Post(static_cast<OS::DispatchPriority>(p), RunQueuedCall, call, DiscardQueuedCall);
    } catch (...) {
      call->~QueuedCall();
      std::free(call);
      throw;
    }
    return action;
  });
}

CRuntimePtr<CAsyncAction> CCoreDispatcher::RunIdleAsync(Handler handler) {
  return RunAsync(CoreDispatcherPriority::Idle, std::move(handler));
}

bool CCoreDispatcher::RunOne() {
  CheckAccess();
  return m_dispatcher->PumpOne();
}

uint32_t CCoreDispatcher::RunUntilIdle(uint32_t maxCalls) {
  CheckAccess();
  uint32_t ran = 0;
  while (ran < maxCalls && m_dispatcher->PumpOne()) ++ran;
  return ran;
}

size_t CCoreDispatcher::GetPendingCount() const { return m_dispatcher->GetPendingCount(); }

}  // namespace TQ::Platform
