#pragma once
// The runtime layer's asynchronous operations: counted runtime objects whose work runs once on the
// thread pool, started on creation, or pending ones that their maker settles (a call queued on a
// dispatcher). Status, result, error and completion handler follow the platform's
// asynchronous-operation model. A cancellation request is recorded for the work to look at: work
// started cancelable does not run when the request came first, and work that answers a request by
// raising kCanceled ends the operation cancelled; an operation whose work does not look at the
// request completes as usual.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/rt/rt_object.h"
#include "platform/runtime_object.h"
#include "platform/thread_pool.h"

namespace TQ::Platform {

enum class AsyncStatus : int32_t { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

// The result of an action, an operation without one.
struct NoResult {
  friend bool operator==(NoResult, NoResult) { return true; }
};

// Whether the calling thread runs a dispatcher (a user-interface thread), where blocking waits
// are refused.
bool IsDispatcherThread() noexcept;

template <class TResult>
class CAsyncOperation final : public CRtObject {
 public:
  // The work gives the result or raises CRuntimeException with the error of the operation.
  using Work = std::function<TResult()>;
  // Work that may look at the operation's cancellation request.
  using CancelableWork = std::function<TResult(const CAsyncOperation& operation)>;
  using CompletedHandler = std::function<void(CAsyncOperation* operation, AsyncStatus status)>;

  // Makes the operation and hands its work to the thread pool; returns it with one reference for
  // the caller, or null when it cannot be made or started (the work is destroyed then, with
  // whatever it holds).
  static CAsyncOperation* Start(Work work) noexcept {
    if (!work) return nullptr;
    return StartCancelable([work = std::move(work)](const CAsyncOperation&) { return work(); }, false);
  }
  // The same for work that looks at the request; a request made before the work starts ends the
  // operation cancelled without running it.
  static CAsyncOperation* StartCancelable(CancelableWork work, bool skipWhenCanceled = true) noexcept {
    CAsyncOperation* operation = NewRuntimeObject<CAsyncOperation>();
    if (!operation) return nullptr;
    operation->m_work = std::move(work);
    operation->m_skipWhenCanceled = skipWhenCanceled;
    operation->AddRef();  // the pool's reference, given back when the work has ended
    if (!SubmitThreadPoolWork([operation] { operation->Run(); })) {
      operation->m_work = nullptr;
      operation->Release();
      operation->Release();
      return nullptr;
    }
    return operation;
  }
  // An operation that runs no work of its own and ends when Settle is called; one reference for
  // the caller, or null without memory.
  static CAsyncOperation* CreatePending() noexcept {
    CAsyncOperation* operation = NewRuntimeObject<CAsyncOperation>();
    if (operation) operation->m_pending = true;
    return operation;
  }

  const char16_t* GetClassName() const noexcept override {
    if constexpr (std::is_same_v<TResult, NoResult>) return u"Windows.Foundation.IAsyncAction";
    return u"Windows.Foundation.IAsyncOperation`1";
  }

  AsyncStatus GetStatus() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_status;
  }
  // The result code of an operation in the error state; 0 otherwise.
  HResult GetErrorCode() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_error;
  }
  // The result of a completed operation; the error of a failed one raises, and an operation
  // still running or cancelled raises kIllegalMethodCall.
  TResult GetResults() const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_status == AsyncStatus::Error) ThrowRuntimeError(m_error);
    if (m_status != AsyncStatus::Completed) ThrowRuntimeError(kIllegalMethodCall);
    return m_result;
  }
  // Records the request; the status changes only when the work honours it.
  void Cancel() { m_cancelRequested.store(true, std::memory_order_relaxed); }
  bool IsCancelRequested() const { return m_cancelRequested.load(std::memory_order_relaxed); }
  // Raises kCanceled when a request has been made: the way work honours one.
  void ThrowIfCancelRequested() const {
    if (IsCancelRequested()) ThrowRuntimeError(kCanceled);
  }

  // The handler runs once, on the thread that ends the work, or at once on the caller's thread
  // when the operation has already ended. A second handler raises kIllegalDelegateAssignment.
  void SetCompleted(CompletedHandler handler) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_handlerSet) ThrowRuntimeError(kIllegalDelegateAssignment);
    m_handlerSet = true;
    if (m_status == AsyncStatus::Started) {
      m_handler = std::move(handler);
      return;
    }
    const AsyncStatus status = m_status;
    lock.unlock();
    if (handler) handler(this, status);
  }

  // Waits until the operation has ended, its handler has run and the pool has let go of it, or
  // until `timeout` has passed; its status then. After an ended wait, the caller's release of
  // the last reference (and of what the work holds) happens on the caller's thread. A dispatcher
  // thread must not block: there the wait raises kWrongThread.
  AsyncStatus Wait(std::chrono::milliseconds timeout) const {
    if (IsDispatcherThread()) ThrowRuntimeError(kWrongThread);
    CPoolWaitScope waiting;
    std::unique_lock<std::mutex> lock(m_lock);
    m_ended.wait_for(lock, timeout, [this] { return m_finished; });
    return m_status;
  }

  // Ends a pending operation: Completed with `result`, Canceled, or Error with `error`. Only the
  // first call counts; false for later ones and for operations with work of their own. The caller
  // holds a reference.
  bool Settle(AsyncStatus status, TResult result = TResult{}, HResult error = 0) noexcept {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (!m_pending || m_settled || status == AsyncStatus::Started) return false;
      m_settled = true;
    }
    Finish(status, std::move(result), status == AsyncStatus::Error ? error : 0, false);
    return true;
  }

 private:
  template <class T, class... Args>
  friend T* NewRuntimeObject(Args&&... args) noexcept;
  CAsyncOperation() = default;
  ~CAsyncOperation() override {
    // The pool thread may still hold the lock it gave its reference back under.
    std::lock_guard<std::mutex> lock(m_lock);
  }

  void Run() noexcept {
    TResult result{};
    AsyncStatus status = AsyncStatus::Completed;
    HResult error = 0;
    try {
      if (m_skipWhenCanceled) ThrowIfCancelRequested();
      result = m_work(*this);
    } catch (const CRuntimeException& e) {
      if (e.GetResult() == kCanceled && IsCancelRequested()) {
        status = AsyncStatus::Canceled;
      } else {
        status = AsyncStatus::Error;
        error = e.GetResult();
      }
    } catch (...) {
      status = AsyncStatus::Error;
      error = kFail;
    }
    Finish(status, std::move(result), error, true);
  }

  void Finish(AsyncStatus status, TResult result, HResult error, bool poolReference) noexcept {
    CompletedHandler handler;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_result = std::move(result);
      m_error = error;
      m_status = status;
      handler = std::move(m_handler);
    }
    if (handler) {
      try {
        handler(this, status);
      } catch (...) {
        // A handler's failure has nowhere to go on a pool thread.
      }
      handler = nullptr;
    }
    // The pool's reference goes before the waiters wake (under the lock, which the destructor
    // takes), so that the last release is theirs; nothing here touches the operation once the
    // lock is given back.
    std::unique_lock<std::mutex> lock(m_lock);
    m_finished = true;
    if (poolReference && !ReleaseUnlessLast()) {
      lock.unlock();
      Release();
      return;
    }
    m_ended.notify_all();
  }

  mutable std::mutex m_lock;
  mutable std::condition_variable m_ended;
  // Kept with what it holds until the operation goes.
  CancelableWork m_work;
  CompletedHandler m_handler;
  bool m_handlerSet = false;
  bool m_skipWhenCanceled = false;
  bool m_pending = false;
  bool m_settled = false;
  AsyncStatus m_status = AsyncStatus::Started;
  bool m_finished = false;
  HResult m_error = 0;
  TResult m_result{};
  std::atomic<bool> m_cancelRequested{false};
};

using CAsyncAction = CAsyncOperation<NoResult>;

}  // namespace TQ::Platform
