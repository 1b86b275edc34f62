/*
 * Gives a thread its own queue of calls: other threads post callbacks, and the owning thread runs
 * them when it pumps. g_registryLock guards the linked list through which a thread finds its
 * dispatcher; m_lock guards one dispatcher's queues and sequence counter. Post fills a queue,
 * PopLocked picks the next call, and the pump methods run it with m_lock released.
 */
#include "engine/os/dispatcher.h"

#include <chrono>
#include <limits>

#include "engine/foundation/errors.h"

namespace TQ::OS {

namespace {

// Every live dispatcher, so a thread can find its own. Touched only under g_registryLock.
std::mutex g_registryLock;
CDispatcher* g_registered = nullptr;

}  // namespace

ISmartPtr<CDispatcher> CDispatcher::Create() {
  // The check and the insertion below take the lock separately. That is enough, because only this
  // thread can register a dispatcher that it owns.
  if (GetForCurrentThread()) ThrowEngineError(ErrorInvalidUse);
  // Adopt takes over the count of 1 that m_count starts with, so there is no AddRef here.
  auto dispatcher = ISmartPtr<CDispatcher>::Adopt(new CDispatcher());
  std::lock_guard<std::mutex> hold(g_registryLock);
  dispatcher->m_nextRegistered = g_registered;
  g_registered = dispatcher.Get();
  return dispatcher;
}

ISmartPtr<CDispatcher> CDispatcher::GetForCurrentThread() {
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> hold(g_registryLock);
  for (CDispatcher* d = g_registered; d; d = d->m_nextRegistered) {
    // One whose last reference is going is skipped: it unregisters itself under this lock.
    if (d->m_owner == self && d->TryAddRef()) return ISmartPtr<CDispatcher>::Adopt(d);
  }
  return nullptr;
}

CDispatcher::CDispatcher() : m_owner(std::this_thread::get_id()) {}

CDispatcher::~CDispatcher() {
  {
    // Held only for the unlinking: a discard below that looks up a dispatcher would otherwise lock
    // this mutex twice.
    std::lock_guard<std::mutex> hold(g_registryLock);
    for (CDispatcher** link = &g_registered; *link; link = &(*link)->m_nextRegistered) {
      if (*link == this) {
        *link = m_nextRegistered;
        break;
      }
    }
  }
  // Nobody can post any more: hand the contexts the queue still owns back to their posters.
  for (auto& queue : m_queues) {
    for (const Item& item : queue) {
      if (item.discard) item.discard(item.context);
    }
    queue.clear();
  }
}

int32_t CDispatcher::AddRef() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }

int32_t CDispatcher::Release() {
  const int32_t n = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) delete this;
  return n;
}

bool CDispatcher::TryAddRef() {
  int32_t n = m_count.load(std::memory_order_relaxed);
  // A count of 0 must not rise again, as deletion has begun. A failed exchange reloads n, so the
  // test sees the current count.
  while (n > 0) {
    if (m_count.compare_exchange_weak(n, n + 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

void CDispatcher::CheckThreadAccess() const {
  if (!HasThreadAccess()) ThrowEngineError(ErrorInvalidUse);
}

void CDispatcher::Post(DispatchPriority priority, Callback callback, void* context, Callback discard) {
  const int32_t p = static_cast<int32_t>(priority);
  if (!callback || p < static_cast<int32_t>(DispatchPriority::Idle) ||
      p > static_cast<int32_t>(DispatchPriority::High)) {
    ThrowEngineError(ErrorInvalidParam);
  }
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // High (1) lands at index 0 and Idle (-2) at 1 + 2 = 3, so a walk from index 0 meets the most
    // urgent calls first.
    m_queues[static_cast<int32_t>(DispatchPriority::High) - p].push_back(
        {callback, context, m_nextSequence++, discard});
  }
  m_posted.notify_all();
}

// Erased calls do not get their discard, so the context stays the caller's to free.
uint32_t CDispatcher::Revoke(const void* context) {
  std::lock_guard<std::mutex> hold(m_lock);
  uint32_t removed = 0;
  for (auto& queue : m_queues) {
    for (auto it = queue.begin(); it != queue.end();) {
      if (it->context == context) {
        it = queue.erase(it);
        ++removed;
      } else {
        ++it;
      }
    }
  }
  return removed;
}

size_t CDispatcher::GetPendingCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  size_t n = 0;
  for (const auto& queue : m_queues) n += queue.size();
  return n;
}

bool CDispatcher::PopLocked(uint64_t limit, Item& item) {
  for (auto& queue : m_queues) {
    // Sequences rise within a queue, so when the front is not below the limit, nothing behind it
    // is either.
    if (!queue.empty() && queue.front().sequence < limit) {
      item = queue.front();
      queue.pop_front();
      return true;
    }
  }
  return false;
}

uint32_t CDispatcher::PumpPending() {
  CheckThreadAccess();
  uint32_t ran = 0;
  std::unique_lock<std::mutex> hold(m_lock);
  // With m_nextSequence at 5, calls 0 to 4 may run; one posted by a callback gets 5 and waits for
  // the next pump.
  const uint64_t limit = m_nextSequence;
  Item item;
  // One call at a time, never under the lock: a call may post, revoke or pump itself.
  while (PopLocked(limit, item)) {
    hold.unlock();
    item.callback(item.context);
    ++ran;
    hold.lock();
  }
  return ran;
}

bool CDispatcher::PumpOne() {
  CheckThreadAccess();
  Item item;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!PopLocked(std::numeric_limits<uint64_t>::max(), item)) return false;
  }
  item.callback(item.context);
  return true;
}

uint32_t CDispatcher::Pump(uint32_t milliseconds) {
  CheckThreadAccess();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  uint32_t ran = 0;
  std::unique_lock<std::mutex> hold(m_lock);
  Item item;
  while (std::chrono::steady_clock::now() < deadline) {
    if (PopLocked(std::numeric_limits<uint64_t>::max(), item)) {
      hold.unlock();
      item.callback(item.context);
      ++ran;
      hold.lock();
    } else {
      // Releases m_lock while it waits. A wake-up without a call does no harm, since the loop
      // tests the time and the queues again.
      m_posted.wait_until(hold, deadline);
    }
  }
  return ran;
}

}  // namespace TQ::OS
