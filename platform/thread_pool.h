#pragma once
// The platform's thread pool: work items run on a few shared threads in the order they came.

#include <functional>

namespace TQ::Platform {

// Queues `work` (which must not throw); false when it cannot be queued (no memory, or no thread
// could be started). The pool finishes the queued work before the process ends.
bool SubmitThreadPoolWork(std::function<void()> work) noexcept;

}  // namespace TQ::Platform
