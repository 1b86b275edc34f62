#pragma once
// Runtime events: handlers added with a token and removed by it, raised outside the lock in the
// order they were added. A handler whose target has gone raises kDisconnected; the event then
// drops it and goes on with the others (RaiseDropping names the results that mean gone). Any
// other failure of a handler reaches the raiser.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ::Platform {

// A token unique in the process.
EventRegistrationToken NewEventToken() noexcept;

template <class... Args>
class CEventSource {
 public:
  using Handler = std::function<void(Args...)>;

  // A null handler raises kInvalidPointer.
  EventRegistrationToken Add(Handler handler) {
    if (!handler) ThrowRuntimeError(kInvalidPointer);
    const EventRegistrationToken token = NewEventToken();
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.push_back(Entry{token.Value, std::move(handler)});
    return token;
  }
  // An unknown token is ignored.
  void Remove(EventRegistrationToken token) {
    Handler gone;  // destroyed outside the lock: it may hold the last reference to its target
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const Entry& e) { return e.token == token.Value; });
    if (found == m_entries.end()) return;
    gone = std::move(found->handler);
    m_entries.erase(found);
  }
  void Clear() {
    std::vector<Entry> gone;
    std::lock_guard<std::mutex> lock(m_lock);
    gone.swap(m_entries);
  }
  bool HasHandlers() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_entries.empty();
  }
  size_t GetHandlerCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries.size();
  }

  // Calls each handler added before the raise began; handlers may add or remove handlers.
  void Raise(Args... args) {
    RaiseDropping([](HResult result) { return result == kDisconnected; }, args...);
  }

  // The same, dropping every handler that fails with a result for which `gone` says true.
  template <class Gone>
  void RaiseDropping(Gone&& gone, Args... args) {
    std::vector<Entry> entries;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      entries = m_entries;
    }
    for (Entry& entry : entries) {
      try {
        entry.handler(args...);
      } catch (const CRuntimeException& e) {
        if (!gone(e.GetResult())) throw;
        Remove(EventRegistrationToken{entry.token});
      }
    }
  }

 private:
  struct Entry {
    int64_t token;
    Handler handler;
  };
  mutable std::mutex m_lock;
  std::vector<Entry> m_entries;
};

// A handler that holds `target` weakly and calls `method` on it; once the target has gone it
// raises kDisconnected and calls nothing.
template <class T, class... Args>
std::function<void(Args...)> WeakHandler(T* target, void (T::*method)(Args...)) {
  return [weak = CWeakRef<T>(target), method](Args... args) {
    CRuntimePtr<T> strong = weak.Resolve();
    if (!strong) ThrowRuntimeError(kDisconnected);
    (strong.Get()->*method)(args...);
  };
}

}  // namespace TQ::Platform
