#include "platform/thread_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace TQ::Platform {

namespace {

class CThreadPool {
 public:
  static CThreadPool& Instance() {
    static CThreadPool pool;
    return pool;
  }

  bool Submit(std::function<void()>& work) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.push_back(std::move(work));
    // A new thread when every thread is busy, up to the limit.
    if (m_idle == 0 && m_threads.size() < kMaxThreads) {
      try {
        m_threads.emplace_back([this] { Run(); });
      } catch (...) {
        if (m_threads.empty()) {
          m_queue.pop_back();
          return false;
        }
      }
    }
    m_wake.notify_one();
    return true;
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

  void Run() {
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
      work = nullptr;
      lock.lock();
    }
  }

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_queue;
  std::vector<std::thread> m_threads;
  size_t m_idle = 0;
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

}  // namespace TQ::Platform
