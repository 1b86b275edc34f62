#pragma once
// The runtime layer's asynchronous operation: a counted object whose work runs once on the
// thread pool, started on creation. Its status, result, error and completion handler follow the
// platform's asynchronous-operation model; a cancellation request is recorded for the work to
// look at, and an operation whose work does not look at it completes as usual.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/runtime_object.h"
#include "platform/thread_pool.h"

namespace TQ::Platform {

enum class AsyncStatus : int32_t { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

template <class TResult>
class CAsyncOperation {
 public:
  // The work gives the result or raises CRuntimeException with the error of the operation.
  using Work = std::function<TResult()>;
  using CompletedHandler = std::function<void(CAsyncOperation* operation, AsyncStatus status)>;

  // Makes the operation and hands its work to the thread pool; returns it with one reference for
  // the caller, or null when it cannot be made or started (the work is destroyed then, with
  // whatever it holds).
  static CAsyncOperation* Start(Work work) noexcept {
    CAsyncOperation* operation = NewRuntimeObject<CAsyncOperation>();
    if (!operation) return nullptr;
    operation->m_work = std::move(work);
    operation->AddRef();  // the pool's reference, given back when the work has ended
    if (!SubmitThreadPoolWork([operation] { operation->Run(); })) {
      operation->m_work = nullptr;
      operation->Release();
      operation->Release();
      return nullptr;
    }
    return operation;
  }

  uint32_t AddRef() noexcept { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() noexcept {
    const uint32_t n = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) {
      // The pool thread may still hold the lock it gave its reference back under.
      { std::lock_guard<std::mutex> lock(m_lock); }
      DeleteRuntimeObject(this);
    }
    return n;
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
  // still running raises kIllegalMethodCall.
  TResult GetResults() const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_status == AsyncStatus::Error) ThrowRuntimeError(m_error);
    if (m_status != AsyncStatus::Completed) ThrowRuntimeError(kIllegalMethodCall);
    return m_result;
  }
  // Records the request; the status changes only when the work honours it.
  void Cancel() { m_cancelRequested.store(true, std::memory_order_relaxed); }
  bool IsCancelRequested() const { return m_cancelRequested.load(std::memory_order_relaxed); }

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
  // the last reference (and of what the work holds) happens on the caller's thread.
  AsyncStatus Wait(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_lock);
    m_ended.wait_for(lock, timeout, [this] { return m_finished; });
    return m_status;
  }

 private:
  template <class T, class... Args>
  friend T* NewRuntimeObject(Args&&... args) noexcept;
  template <class T>
  friend void DeleteRuntimeObject(T* object) noexcept;
  CAsyncOperation() = default;
  ~CAsyncOperation() = default;

  void Run() noexcept {
    TResult result{};
    AsyncStatus status = AsyncStatus::Completed;
    HResult error = 0;
    try {
      result = m_work();
    } catch (const CRuntimeException& e) {
      status = AsyncStatus::Error;
      error = e.GetResult();
    } catch (...) {
      status = AsyncStatus::Error;
      error = kFail;
    }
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
    }
    // The pool's reference goes before the waiters wake (under the lock, which Release takes
    // before freeing), so that the last release is theirs; nothing here touches the operation
    // once the lock is given back.
    std::unique_lock<std::mutex> lock(m_lock);
    m_finished = true;
    if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      lock.unlock();
      DeleteRuntimeObject(this);
      return;
    }
    m_ended.notify_all();
  }

  std::atomic<uint32_t> m_count{1};
  mutable std::mutex m_lock;
  mutable std::condition_variable m_ended;
  // Kept with what it holds until the operation goes.
  Work m_work;
  CompletedHandler m_handler;
  bool m_handlerSet = false;
  AsyncStatus m_status = AsyncStatus::Started;
  bool m_finished = false;
  HResult m_error = 0;
  TResult m_result{};
  std::atomic<bool> m_cancelRequested{false};
};

}  // namespace TQ::Platform
