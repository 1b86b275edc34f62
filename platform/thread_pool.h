#pragma once
// The platform's thread pool: work items run on a few shared threads in the order they came.

#include <functional>

namespace TQ::Platform {

// Queues `work` (which must not throw); false when it cannot be queued (no memory, or no thread
// could be started). The pool finishes the queued work before the process ends.
bool SubmitThreadPoolWork(std::function<void()> work) noexcept;

// Held by a pool thread while it waits for other work (an asynchronous operation it started): the
// pool does not count it among its busy threads then, so that the work it waits for, queued
// behind it, gets a thread of its own instead of waiting for ever. Elsewhere it does nothing.
class CPoolWaitScope {
 public:
  CPoolWaitScope() noexcept;
  ~CPoolWaitScope();
  CPoolWaitScope(const CPoolWaitScope&) = delete;
  CPoolWaitScope& operator=(const CPoolWaitScope&) = delete;

 private:
  bool m_counted;
};

}  // namespace TQ::Platform
