#pragma once
// The queue of calls that a UI thread runs: timers post their ticks here from their own threads,
// and the viewer control posts its deferred work.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ::OS {

enum class DispatchPriority : int32_t { Idle = -2, Low = -1, Normal = 0, High = 1 };

// Belongs to the thread that created it, which runs the posted calls when it pumps (a UI thread
// pumps from its message loop; tests pump themselves). Any thread may post or revoke. The count
// is atomic because posting threads may hold references.
class CDispatcher final : public IRefObject, public CBaseMemObject {
public:
  using Callback = void (*)(void* context);

  // A new dispatcher owned by the calling thread, which becomes that thread's dispatcher for as
  // long as it lives. A thread that already has one raises ErrorInvalidUse.
  static ISmartPtr<CDispatcher> Create();
  // The calling thread's dispatcher, or none.
  static ISmartPtr<CDispatcher> GetForCurrentThread();

  int32_t GetType() const override { return 1; }
  int32_t AddRef() override;
  int32_t Release() override;

  // Queues callback(context). Calls of higher priority run first, calls of one priority in the
  // order they were posted. No callback, or a priority outside the enumeration, raises
  // ErrorInvalidParam. `discard`, when given, receives the context of a call that is still
  // queued when the dispatcher goes, so a context the queue owns is never lost.
  void Post(DispatchPriority priority, Callback callback, void* context, Callback discard = nullptr);
  // Drops every queued call with this context; returns how many. The owner revokes before it
  // frees the context, so a queued call never reaches freed memory.
  uint32_t Revoke(const void* context);

  // Owner thread only (others raise ErrorInvalidUse). Runs the calls queued when the pump
  // starts, not those posted meanwhile; returns how many ran. A call's exception passes to the
  // caller, the calls behind it stay queued.
  uint32_t PumpPending();
  // Owner thread only. Runs the most urgent queued call, if any; false when none was queued. A
  // call's exception passes to the caller.
  bool PumpOne();
  // Owner thread only. Runs calls as they arrive until `milliseconds` have passed; returns how
  // many ran.
  uint32_t Pump(uint32_t milliseconds);

  bool HasThreadAccess() const { return std::this_thread::get_id() == m_owner; }
  size_t GetPendingCount() const;

private:
  struct Item {
    Callback callback;
    void* context;
    uint64_t sequence;
    Callback discard;
  };
  static constexpr int kPriorityCount = 4;

  CDispatcher();
  ~CDispatcher() override;
  bool TryAddRef();
  void CheckThreadAccess() const;
  // Takes the most urgent call posted before `limit`; false when there is none.
  bool PopLocked(uint64_t limit, Item& item);

  std::atomic<int32_t> m_count{1};
  const std::thread::id m_owner;
  CDispatcher* m_nextRegistered = nullptr;

  mutable std::mutex m_lock;
  std::condition_variable m_posted;
  std::deque<Item, tq_allocator<Item>> m_queues[kPriorityCount];  // index 0 is High
  uint64_t m_nextSequence = 0;
};

}  // namespace TQ::OS
