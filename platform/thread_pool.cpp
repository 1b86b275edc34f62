/*
 * Runs queued work on threads that are started on demand and kept until the pool is destroyed.
 * Submit adds an item and lets GrowLocked decide on a new thread, while Run takes items from the
 * front. One mutex guards the queue, the thread list and the counters, and is released while an
 * item runs.
 */
#include "platform/thread_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace TQ::Platform {

namespace {

thread_local bool t_poolThread = false;

class CThreadPool {
 public:
  static CThreadPool& Instance() {
    static CThreadPool pool;
    return pool;
  }

  bool Submit(std::function<void()>& work) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.push_back(std::move(work));
    // A thread that cannot be started matters only when there are none at all; otherwise an
    // existing one will reach the item. The lock is still held, so pop_back removes the item just
    // added.
    if (!GrowLocked() && m_threads.empty()) {
      m_queue.pop_back();
      return false;
    }
    m_wake.notify_one();
    return true;
  }

  void BeginWait() {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_waiting;
    // Queued items may have found the pool at its limit. This thread has just stopped counting, so
    // there may now be room for another.
    if (!m_queue.empty()) {
      GrowLocked();
      m_wake.notify_one();
    }
  }
  void EndWait() {
    std::lock_guard<std::mutex> lock(m_lock);
    --m_waiting;
  }

  ~CThreadPool() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
  }

 private:
  static constexpr size_t kMaxThreads = 4;
  // Threads waiting for other work do not count against kMaxThreads; this bounds them all.
  static constexpr size_t kMaxAllThreads = 64;

  // A new thread when every thread that is not waiting is busy, up to the limits; false when one
  // was needed and could not be started.
  bool GrowLocked() {
    // With four threads, one of them waiting, 4 - 1 = 3 is below the limit and a fifth may start.
    if (m_idle != 0 || m_threads.size() - m_waiting >= kMaxThreads || m_threads.size() >= kMaxAllThreads) {
      return true;
    }
    try {
      m_threads.emplace_back([this] { Run(); });
      return true;
    } catch (...) {
      return false;
    }
  }

  void Run() {
    t_poolThread = true;
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      ++m_idle;
      m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      --m_idle;
      if (m_queue.empty()) return;  // stopping, nothing left
      std::function<void()> work = std::move(m_queue.front());
      m_queue.pop_front();
      lock.unlock();
      work();
      // Destroys the captured objects while the lock is free; a destructor among them that submits
      // work would otherwise deadlock.
      work = nullptr;
      lock.lock();
    }
  }

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_queue;
  std::vector<std::thread> m_threads;
  size_t m_idle = 0;
  size_t m_waiting = 0;
  bool m_stopping = false;
};

}  // namespace

bool SubmitThreadPoolWork(std::function<void()> work) noexcept {
  try {
    return CThreadPool::Instance().Submit(work);
  } catch (...) {
    return false;
  }
}

CPoolWaitScope::CPoolWaitScope() noexcept : m_counted(t_poolThread) {
  if (!m_counted) return;
  try {
    CThreadPool::Instance().BeginWait();
  } catch (...) {
    // Keeps the destructor from taking back a count that was never added.
    m_counted = false;
  }
}

CPoolWaitScope::~CPoolWaitScope() {
  if (m_counted) CThreadPool::Instance().EndWait();
}

}  // namespace TQ::Platform
