/*
 * Drives timers by hand through a virtual clock, so ticks can be checked against exact times
 * without waiting. The fixture makes a dispatcher and then a clock on the test thread, and the
 * tests move time with Advance. Each tick of an Owner adds a (time, id) pair to the shared
 * journal, which is compared with the expected order. The dispatcher has to exist before the clock
 * and outlive it.
 */
#include "engine/os/virtual_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/os/dispatcher.h"
#include "engine/os/system_tools.h"
#include "engine/os/timer.h"
#include "tests/common/engine_error.h"
#include "tests/common/logged_at.h"

namespace TQ::OS {
namespace {

using ::TQ::Testing::ErrorOf;
using ::TQ::Testing::LoggedAt;

// Runs `onTick` on every tick and writes (clock time, id) to a shared journal.
class Owner final : public ITimer {
 public:
  Owner(int id, std::vector<std::pair<uint64_t, int>>* journal) : id(id), journal(journal) {}
  void OnTimer() override {
    // The clock is read inside the tick, so the journal holds the time the tick was due and not
    // the time Advance is heading for: going from 99 to 350 logs 100 first.
    journal->emplace_back(CVirtualClock::GetForCurrentThread()->GetNow(), id);
    if (onTick) onTick();
  }

  int id;
  std::vector<std::pair<uint64_t, int>>* journal;
  std::function<void()> onTick;
  ISmartPtr<IRefObject> timer;
};

class VirtualClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatcher = CDispatcher::Create();
    clock = std::make_unique<CVirtualClock>();
  }
  void TearDown() override {
    // The clock goes first, while its dispatcher still lives; after that no work may be left
    // pending.
    clock.reset();
    EXPECT_EQ(dispatcher->GetPendingCount(), 0u);
    dispatcher.Reset();
  }
  ISmartPtr<CDispatcher> dispatcher;
  std::unique_ptr<CVirtualClock> clock;
  std::vector<std::pair<uint64_t, int>> journal;
};

TEST_F(VirtualClockTest, TicksComeAtTheirDueTimesEarliestFirst) {
  Owner a(1, &journal), b(2, &journal);
  a.timer = CSystemTools::Instance()->CreateTimer(&a, 100);
  b.timer = CTimer::Create(&b, 150);
  EXPECT_EQ(clock->Advance(99), 0u);
  EXPECT_TRUE(journal.empty());
  clock->Advance(251);  // to 350
  // At 300 both timers are due (3 x 100 and 2 x 150), and the one created first, id 1, ticks
  // first.
  EXPECT_EQ(journal,
            (std::vector<std::pair<uint64_t, int>>{{100, 1}, {150, 2}, {200, 1}, {300, 1}, {300, 2}}));
  EXPECT_EQ(clock->GetNow(), 350u);
  journal.clear();
  clock->Advance(50);
  EXPECT_EQ(journal, (std::vector<std::pair<uint64_t, int>>{{400, 1}}));
  a.timer.Reset();
  b.timer.Reset();
  EXPECT_EQ(clock->GetTimerCount(), 0u);
}

TEST_F(VirtualClockTest, OneShotTimersAndTimersMadeInATickWithinOneAdvance) {
  // The way the viewer uses its timers: release in the first tick, and perhaps start another.
  Owner first(1, &journal), second(2, &journal);
  first.onTick = [&] {
    first.timer.Reset();
    second.timer = CTimer::Create(&second, 300);
  };
  second.onTick = [&] { second.timer.Reset(); };
  first.timer = CTimer::Create(&first, 300);
  // One Advance serves both timers: the first ticks at 300 and starts the second, which is due 300
  // later, at 600, and then releases itself. Nothing is left to tick up to 1000.
  clock->Advance(1000);
  EXPECT_EQ(journal, (std::vector<std::pair<uint64_t, int>>{{300, 1}, {600, 2}}));
  EXPECT_EQ(clock->GetTimerCount(), 0u);
}

TEST_F(VirtualClockTest, AnErrorInATickIsCaughtAndTheTimerGoesOn) {
  Owner owner(1, &journal);
  owner.onTick = [] { ThrowEngineError(ErrorInvalidUse); };
  owner.timer = CTimer::Create(&owner, 10);
  // The ticks at 10, 20 and 30 all throw, yet all three are in the journal, because OnTimer writes
  // its entry before it calls onTick.
  const std::string log = LoggedAt(1, [&] { EXPECT_NO_THROW(clock->Advance(30)); });
  EXPECT_EQ(journal.size(), 3u);
  EXPECT_NE(log.find("TQ: WINRT: Timer tick failed: "), std::string::npos) << log;
  owner.onTick = [] { throw std::bad_alloc(); };
  EXPECT_NO_THROW(clock->Advance(10));
  EXPECT_EQ(journal.size(), 4u);
  owner.timer.Reset();
}

TEST_F(VirtualClockTest, ReleasedTimersAndAGoneClockCallNobody) {
  auto owner = std::make_unique<Owner>(1, &journal);
  owner->timer = CTimer::Create(owner.get(), 10);
  // The timer was given a raw pointer to the owner, so it is released before the owner is
  // destroyed.
  owner->timer.Reset();
  owner.reset();
  EXPECT_EQ(clock->Advance(100), 0u);

  // A timer that outlives its clock stays silent, also under a clock installed later.
  Owner late(2, &journal);
  late.timer = CTimer::Create(&late, 10);
  clock.reset();
  clock = std::make_unique<CVirtualClock>();
  clock->Advance(100);
  late.timer.Reset();
  EXPECT_TRUE(journal.empty());
}

TEST_F(VirtualClockTest, OneClockPerThreadAndOnlyWithADispatcher) {
  EXPECT_EQ(ErrorOf([] { CVirtualClock second; }), ErrorInvalidUse);
  EXPECT_EQ(CVirtualClock::GetForCurrentThread(), clock.get());
  EngineErrorCode onWorker = 0;
  bool workerHasNone = false;
  std::thread([&] {
    workerHasNone = !CVirtualClock::GetForCurrentThread();
    // The worker makes no dispatcher, and the one SetUp made on the test thread does not count
    // here.
    onWorker = ErrorOf([] { CVirtualClock none; });
  }).join();
  EXPECT_TRUE(workerHasNone);
  EXPECT_EQ(onWorker, ErrorInvalidUse);
}

}  // namespace
}  // namespace TQ::OS
