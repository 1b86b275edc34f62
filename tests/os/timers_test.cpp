/*
 * Checks that timer ticks reach their owner through the dispatcher of the thread that created the
 * timer, and that the dispatcher orders, revokes and refuses calls correctly. A timer posts from a
 * thread of its own, but its callback runs only when the owning thread pumps. Releasing the timer
 * must also take back a tick that is already queued. The fixture creates the dispatcher before
 * each test and expects an empty queue at the end, so tests release their timers first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/os/dispatcher.h"
#include "engine/os/system_tools.h"
#include "engine/os/timer.h"
#include "tests/common/engine_error.h"

namespace TQ::OS {
namespace {

using namespace std::chrono_literals;

using ::TQ::Testing::ErrorOf;

// Counts ticks and remembers the thread of each; can release its own timer in a chosen tick.
class Owner final : public ITimer {
public:
  // Counts before comparing, so 1 means the first tick and the default 0 never matches. Reset then
  // releases the timer while its own callback is still running. No lock is needed, because ticks
  // run on the thread that pumps.
  void OnTimer() override {
    ++ticks;
    threads.push_back(std::this_thread::get_id());
    if (ticks == releaseInTick) timer.Reset();
  }

  int ticks = 0;
  int releaseInTick = 0;
  std::vector<std::thread::id> threads;
  ISmartPtr<IRefObject> timer;
};

// The test thread plays the UI thread: it owns a dispatcher and pumps it.
class TimerTest : public ::testing::Test {
protected:
  void SetUp() override { dispatcher = CDispatcher::Create(); }
  void TearDown() override {
    // Locals of the test body are gone by now, so a call left in the queue could point to a dead
    // object.
    EXPECT_EQ(dispatcher->GetPendingCount(), 0u);
    // Frees the thread for the next SetUp, as Create refuses a second dispatcher on the same
    // thread.
    dispatcher.Reset();
  }
  ISmartPtr<CDispatcher> dispatcher;
};

TEST_F(TimerTest, CreateRefusesNoCallbackZeroIntervalAndAThreadWithoutDispatcher) {
  Owner owner;
  struct Case {
    ITimer* callback;
    uint32_t interval;
  } cases[] = {{&owner, 0}, {nullptr, 100}, {nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    EXPECT_EQ(ErrorOf([&] { CTimer::Create(c.callback, c.interval); }), ErrorInvalidUse);
    EXPECT_EQ(ErrorOf([&] { CSystemTools::Instance()->CreateTimer(c.callback, c.interval); }),
              ErrorInvalidUse);
  }
  EngineErrorCode onWorker = 0;
  // The arguments are valid here, so the missing dispatcher is the only reason to refuse.
  std::thread([&] { onWorker = ErrorOf([&] { CTimer::Create(&owner, 100); }); }).join();
  EXPECT_EQ(onWorker, ErrorInvalidUse);
  // Pumps for longer than the 100 ms interval, to show that no refused call left a timer running.
  dispatcher->Pump(150);
  EXPECT_EQ(owner.ticks, 0);
}

TEST_F(TimerTest, TicksRepeatedlyOnThePumpingThread) {
  Owner owner;
  // The way the engine asks for a timer.
  owner.timer = CSystemTools::Instance()->CreateTimer(&owner, 100);
  // 550 ms hold five full periods of 100 ms; the bounds of 4 and 6 allow for scheduling delays.
  dispatcher->Pump(550);
  owner.timer.Reset();
  EXPECT_GE(owner.ticks, 4);
  EXPECT_LE(owner.ticks, 6);
  for (std::thread::id id : owner.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(TimerTest, ReleasedInItsFirstTickTicksOnce) {
  Owner owner;
  owner.releaseInTick = 1;
  owner.timer = CTimer::Create(&owner, 20);
  // Long enough for about twelve periods of 20 ms, so a timer that survived its release would show
  // up.
  dispatcher->Pump(250);
  EXPECT_EQ(owner.ticks, 1);
  EXPECT_FALSE(owner.timer);
}

TEST_F(TimerTest, TicksPilingUpWhileTheThreadIsBusyRunOnce) {
  Owner owner;
  owner.timer = CTimer::Create(&owner, 5);
  std::this_thread::sleep_for(150ms);  // busy: about 30 periods go by unpumped
  // A timer has at most one tick in the queue, so the missed periods merge into a single call.
  EXPECT_EQ(dispatcher->GetPendingCount(), 1u);
  EXPECT_EQ(dispatcher->PumpPending(), 1u);
  EXPECT_EQ(owner.ticks, 1);
  owner.timer.Reset();
}

TEST_F(TimerTest, ReleasedWithATickQueuedNeverCallsItsOwner) {
  auto owner = std::make_unique<Owner>();
  owner->timer = CTimer::Create(owner.get(), 5);
  // Wait for the first tick to be queued; a loaded machine can take far longer than the period.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (dispatcher->GetPendingCount() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(1ms);
  }
  // Without a queued tick the release below would have nothing to take back, and the test would
  // prove nothing.
  ASSERT_EQ(dispatcher->GetPendingCount(), 1u);
  owner->timer.Reset();
  owner.reset();  // a late tick would now reach freed memory
  EXPECT_EQ(dispatcher->GetPendingCount(), 0u);
  // Six more periods of 5 ms, in case the timer's thread still posts after the release.
  EXPECT_EQ(dispatcher->Pump(30), 0u);
}

TEST_F(TimerTest, ReleaseRacingTheTimerThreadLeavesNothingBehind) {
  // Periods of 1 ms and releases at varying moments: some land while the timer's thread is
  // posting. Nothing may be queued or run afterwards (freed memory is caught by the sanitizer).
  for (int round = 0; round < 200; ++round) {
    auto owner = std::make_unique<Owner>();
    owner->timer = CTimer::Create(owner.get(), 1);
    // Rounds 0 to 149 wait 0 to 1,490 microseconds, then round 150 starts again at 0, so releases
    // fall before, around and after the first period.
    std::this_thread::sleep_for(std::chrono::microseconds(round * 10 % 1500));
    // Every third round runs a waiting tick first, so the release is also tried after a callback.
    if (round % 3 == 0) dispatcher->PumpPending();
    // Copied now because the owner no longer exists when the message below needs the count.
    const int ticks = owner->ticks;
    owner->timer.Reset();
    owner.reset();
    ASSERT_EQ(dispatcher->GetPendingCount(), 0u) << "round " << round;
    ASSERT_EQ(dispatcher->PumpPending(), 0u) << "round " << round << " after " << ticks << " ticks";
  }
}

TEST_F(TimerTest, LongIntervalsDoNotWrapIntoShortPeriods) {
  // 429,497 ms is 4,294,970,000 units of 100 ns: wrapped to 32 bits it would be 0.27 ms.
  Owner owner;
  owner.timer = CTimer::Create(&owner, 429'497);
  // Wrapping would leave 4,294,970,000 - 4,294,967,296 = 2,704 units, and such a timer would tick
  // well within these 100 ms.
  dispatcher->Pump(100);
  owner.timer.Reset();
  EXPECT_EQ(owner.ticks, 0);
}

// The dispatcher on its own.
class DispatcherTest : public TimerTest {};

TEST_F(DispatcherTest, RunsHigherPriorityFirstAndEachPriorityInOrder) {
  std::vector<int> order;
  struct Call {
    std::vector<int>* order;
    int id;
    static void Run(void* c) { static_cast<Call*>(c)->order->push_back(static_cast<Call*>(c)->id); }
  } calls[] = {{&order, 1}, {&order, 2}, {&order, 3}, {&order, 4}, {&order, 5}};
  dispatcher->Post(DispatchPriority::Low, &Call::Run, &calls[0]);
  dispatcher->Post(DispatchPriority::Normal, &Call::Run, &calls[1]);
  dispatcher->Post(DispatchPriority::High, &Call::Run, &calls[2]);
  dispatcher->Post(DispatchPriority::Normal, &Call::Run, &calls[3]);
  dispatcher->Post(DispatchPriority::Idle, &Call::Run, &calls[4]);
  EXPECT_EQ(dispatcher->PumpPending(), 5u);
  // High runs first (3), then both Normal calls in the order posted (2, 4), then Low (1) and Idle
  // (5).
  EXPECT_EQ(order, (std::vector<int>{3, 2, 4, 1, 5}));
}

TEST_F(DispatcherTest, PumpPendingLeavesCallsPostedMeanwhileForTheNextPump) {
  struct Reposter {
    CDispatcher* dispatcher;
    int runs = 0;
    static void Run(void* c) {
      auto* self = static_cast<Reposter*>(c);
      // Posts itself again until the third run, at the highest priority used here, so it would be
      // next in line if the running pump looked for new calls.
      if (++self->runs < 3) self->dispatcher->Post(DispatchPriority::High, &Run, self);
    }
  } reposter{dispatcher.Get()};
  dispatcher->Post(DispatchPriority::Low, &Reposter::Run, &reposter);
  // A pump that also took calls posted while it runs would return 3 here.
  EXPECT_EQ(dispatcher->PumpPending(), 1u);
  EXPECT_EQ(dispatcher->PumpPending(), 1u);
  EXPECT_EQ(dispatcher->PumpPending(), 1u);
  EXPECT_EQ(reposter.runs, 3);
}

TEST_F(DispatcherTest, CallsPostedFromOtherThreadsRunOnTheOwner) {
  std::atomic<int> runs{0};
  std::thread::id ranOn;
  struct Ctx {
    std::atomic<int>* runs;
    std::thread::id* ranOn;
  } ctx{&runs, &ranOn};
  auto run = [](void* c) {
    *static_cast<Ctx*>(c)->ranOn = std::this_thread::get_id();
    ++*static_cast<Ctx*>(c)->runs;
  };
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) dispatcher->Post(DispatchPriority::Normal, run, &ctx);
  });
  // Joining first means that all 100 calls are queued before the pump, so the 20 ms only have to
  // cover running them.
  poster.join();
  EXPECT_EQ(dispatcher->Pump(20), 100u);
  EXPECT_EQ(runs.load(), 100);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(DispatcherTest, MisuseRaisesEngineErrors) {
  auto nothing = [](void*) {};
  EXPECT_EQ(ErrorOf([&] { dispatcher->Post(DispatchPriority::High, nullptr, nullptr); }), ErrorInvalidParam);
  // The callback is valid, so the priority value 2 alone must cause the refusal.
  EXPECT_EQ(ErrorOf([&] { dispatcher->Post(static_cast<DispatchPriority>(2), nothing, nullptr); }),
            ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { CDispatcher::Create(); }), ErrorInvalidUse);  // the thread has one
  EXPECT_EQ(CDispatcher::GetForCurrentThread(), dispatcher);

  EngineErrorCode pumpElsewhere = 0;
  bool workerHasNone = false;
  std::thread([&] {
    // Pumping is tied to the thread that created the dispatcher. The results are read after the
    // join, so plain variables are enough.
    pumpElsewhere = ErrorOf([&] { dispatcher->PumpPending(); });
    workerHasNone = !CDispatcher::GetForCurrentThread();
  }).join();
  EXPECT_EQ(pumpElsewhere, ErrorInvalidUse);
  EXPECT_TRUE(workerHasNone);
}

TEST_F(DispatcherTest, RevokeDropsOnlyTheCallsOfThatContext) {
  int a = 0, b = 0;
  auto bump = [](void* c) { ++*static_cast<int*>(c); };
  dispatcher->Post(DispatchPriority::High, bump, &a);
  dispatcher->Post(DispatchPriority::Low, bump, &b);
  dispatcher->Post(DispatchPriority::Normal, bump, &a);
  // Calls are matched by context pointer across all priorities: the High and Normal ones for a go,
  // while the one for b stays although it uses the same function.
  EXPECT_EQ(dispatcher->Revoke(&a), 2u);
  EXPECT_EQ(dispatcher->PumpPending(), 1u);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
}

}  // namespace
}  // namespace TQ::OS
