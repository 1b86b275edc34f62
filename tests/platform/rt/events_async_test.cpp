/*
 * Exercises event sources, asynchronous operations, the core dispatcher and the dispatcher timer,
 * mostly by letting handlers append to a log that is compared with the expected order. Posted
 * calls wait in the dispatcher until its own thread pumps it, and each call's outcome is read from
 * the action returned when it was posted. Work on the thread pool is held back by atomic flags, so
 * that early states can be observed without sleeping. Timer tests advance a virtual clock instead
 * of waiting.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/os/dispatcher.h"
#include "engine/os/system_tools.h"
#include "engine/os/virtual_clock.h"
#include "platform/async_operation.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/dispatcher_timer.h"
#include "platform/rt/event_source.h"
#include "tests/platform/rt/rt_test_support.h"

namespace TQ::Platform::Test {
namespace {

using namespace std::chrono_literals;

// A target for weakly bound handlers. It writes to a string owned by the test, which must outlive
// it, so the log can still be read once the target has gone.
class CTarget final : public CRtObject {
 public:
  explicit CTarget(std::string* log) : m_log(log) {}
  const char16_t* GetClassName() const noexcept override { return u"TQ.Test.Target"; }
  void OnEvent(int value) { *m_log += "t" + std::to_string(value); }

 private:
  std::string* m_log;
};

using RtEvents = RtTest;

TEST_F(RtEvents, RaiseFollowsRegistrationAndTokens) {
  struct Case {
    const char* name;
    // Acts on the source between registration of a, b, c and the raise; gives the expected log.
    std::function<void(CEventSource<int>&, EventRegistrationToken (&)[3])> act;
    const char* log;
  };
  std::string log;
  const Case cases[] = {
      {"in registration order", [](auto&, auto&) {}, "a1b1c1"},
      {"removed middle", [](auto& s, auto& t) { s.Remove(t[1]); }, "a1c1"},
      {"unknown token ignored", [](auto& s, auto&) { s.Remove(EventRegistrationToken{-5}); }, "a1b1c1"},
      {"removed twice",
       [](auto& s, auto& t) {
         s.Remove(t[0]);
         s.Remove(t[0]);
       },
       "b1c1"},
      {"handler added during a raise runs next time",
       [&](auto& s, auto&) { s.Add([&](int) { log += "x"; }); }, "a1b1c1x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is shared by the cases because one of their lambdas captures it by reference.
    log.clear();
    CEventSource<int> source;
    EventRegistrationToken tokens[3];
    tokens[0] = source.Add([&](int v) { log += "a" + std::to_string(v); });
    tokens[1] = source.Add([&](int v) { log += "b" + std::to_string(v); });
    tokens[2] = source.Add([&](int v) { log += "c" + std::to_string(v); });
    // Zero is never a valid token, and tokens grow with each registration.
    EXPECT_NE(tokens[0].Value, 0);
    EXPECT_LT(tokens[0].Value, tokens[1].Value);
    c.act(source, tokens);
    source.Raise(1);
    EXPECT_EQ(log, c.log);
  }
}

TEST_F(RtEvents, HandlerMayRemoveItselfAndOthersWhileRaisedWithoutDeadlock) {
  CEventSource<> source;
  std::string log;
  // Both tokens are declared before the handlers, which capture them by reference and read them at
  // raise time, after Add has filled them in.
  EventRegistrationToken self{}, later{};
  self = source.Add([&] {
    log += "s";
    source.Remove(self);
    source.Remove(later);
  });
  later = source.Add([&] { log += "l"; });
  source.Raise();  // the raise works on its copy: "later" still runs this time
  source.Raise();
  EXPECT_EQ(log, "sl");
  EXPECT_EQ(source.GetHandlerCount(), 0u);
}

TEST_F(RtEvents, GoneTargetRaisesDisconnectedAndIsDropped) {
  std::string log;
  CEventSource<int> source;
  auto target = NewRtObject<CTarget>(&log);
  source.Add(WeakHandler(target.Get(), &CTarget::OnEvent));
  source.Add([&](int v) { log += "p" + std::to_string(v); });
  source.Raise(1);
  target.Reset();
  // The target is a temporary that dies at the end of this statement, leaving a handler bound to
  // nothing. Called directly it raises kDisconnected; the source absorbs that same error in the
  // raise below and drops the handler, so just "p2" is added.
  auto handler = WeakHandler(NewRtObject<CTarget>(&log).Get(), &CTarget::OnEvent);
  EXPECT_EQ(RaisedBy([&] { handler(3); }), kDisconnected);
  source.Raise(2);
  EXPECT_EQ(log, "t1p1p2");
  EXPECT_EQ(source.GetHandlerCount(), 1u);
}

TEST_F(RtEvents, OtherHandlerFailuresReachTheRaiser) {
  CEventSource<> source;
  // An error other than kDisconnected passes through Raise, and the handler stays registered.
  source.Add([] { ThrowRuntimeError(kBounds); });
  EXPECT_EQ(RaisedBy([&] { source.Raise(); }), kBounds);
  EXPECT_EQ(source.GetHandlerCount(), 1u);
}

using RtAsync = RtTest;

TEST_F(RtAsync, StateMachineOfPoolOperations) {
  struct Case {
    const char* name;
    std::function<int(const CAsyncOperation<int>&)> work;
    bool cancelBeforeStart;
    AsyncStatus status;
    HResult error;
    HResult getResults;  // kOk when GetResults gives 5
  };
  // A thrown value that carries no error code is reported as kFail. A kCanceled thrown by the work
  // counts as an error, because the status becomes Canceled through a cancel request.
  const Case cases[] = {
      {"completes", [](const auto&) { return 5; }, false, AsyncStatus::Completed, 0, kOk},
      {"runtime error", [](const auto&) -> int { ThrowRuntimeError(kBounds); }, false, AsyncStatus::Error,
       kBounds, kBounds},
      {"other failure", [](const auto&) -> int { throw 1; }, false, AsyncStatus::Error, kFail, kFail},
      {"cancelled before start never runs",
       [](const auto&) -> int {
         ADD_FAILURE();
         return 0;
       },
       true, AsyncStatus::Canceled, 0, kIllegalMethodCall},
      {"kCanceled without a request is an error", [](const auto&) -> int { ThrowRuntimeError(kCanceled); },
       false, AsyncStatus::Error, kCanceled, kCanceled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Shared ownership, because a pool item may still be reading the gate after this iteration has
    // ended. The gate starts open in the cases that do not cancel.
    auto gate = std::make_shared<std::atomic<bool>>(!c.cancelBeforeStart);
    // Items that hold every pool thread until the cancel has been asked for.
    for (int i = 0; c.cancelBeforeStart && i < 16; ++i) {
      SubmitThreadPoolWork([gate] {
        while (!gate->load()) std::this_thread::yield();
      });
    }
    auto op = CRuntimePtr<CAsyncOperation<int>>::Adopt(CAsyncOperation<int>::StartCancelable(c.work));
    ASSERT_TRUE(op);
    if (c.cancelBeforeStart) {
      // The cancel must come before the gate opens, or a freed pool thread could start the work
      // first.
      op->Cancel();
      gate->store(true);
    }
    EXPECT_EQ(op->Wait(10s), c.status);
    EXPECT_EQ(op->GetErrorCode(), c.error);
    // RaisedBy gives kOk when nothing is thrown, so the inner check of the value counts just for
    // the case that completes.
    EXPECT_EQ(RaisedBy([&] { EXPECT_EQ(op->GetResults(), 5); }), c.getResults);
  }
}

TEST_F(RtAsync, GetResultsEarlyIsIllegalAndCompletedRunsOnceWhereItWasSet) {
  std::atomic<bool> release{false};
  // The work spins until released, which keeps the operation unfinished during the checks below.
  auto op = CRuntimePtr<CAsyncOperation<int>>::Adopt(CAsyncOperation<int>::Start([&] {
    while (!release.load()) std::this_thread::yield();
    return 3;
  }));
  EXPECT_EQ(RaisedBy([&] { op->GetResults(); }), kIllegalMethodCall);
  std::atomic<int> calls{0};
  std::thread::id ranOn;
  op->SetCompleted([&](CAsyncOperation<int>* o, AsyncStatus s) {
    ++calls;
    ranOn = std::this_thread::get_id();
    EXPECT_EQ(s, AsyncStatus::Completed);
    EXPECT_EQ(o->GetResults(), 3);
  });
  // The handler can be set once; even clearing it with null is refused.
  EXPECT_EQ(RaisedBy([&] { op->SetCompleted(nullptr); }), kIllegalDelegateAssignment);
  release.store(true);
  EXPECT_EQ(op->Wait(10s), AsyncStatus::Completed);
  // The count and thread id are read right after Wait, so the handler must have finished by the
  // time Wait returns.
  EXPECT_EQ(calls.load(), 1);
  EXPECT_NE(ranOn, std::this_thread::get_id());

  // Set after the end: at once, on the setting thread.
  auto done = CRuntimePtr<CAsyncAction>::Adopt(CAsyncAction::CreatePending());
  // The first settlement wins. The later attempt returns false and leaves the status as Completed,
  // which the handler then sees.
  EXPECT_TRUE(done->Settle(AsyncStatus::Completed));
  EXPECT_FALSE(done->Settle(AsyncStatus::Error, NoResult{}, kFail));
  done->SetCompleted([&](CAsyncAction*, AsyncStatus s) {
    ranOn = std::this_thread::get_id();
    EXPECT_EQ(s, AsyncStatus::Completed);
  });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(std::u16string_view(done->GetClassName()), u"Windows.Foundation.IAsyncAction");
}

TEST_F(RtAsync, BlockingWaitOnADispatcherThreadRaises) {
  auto dispatcher = CCoreDispatcher::CreateForCurrentThread();
  auto op = CRuntimePtr<CAsyncAction>::Adopt(CAsyncAction::Start([] { return NoResult{}; }));
  // The wait must be refused whether or not the action has already finished, since nothing here
  // controls which comes first.
  EXPECT_EQ(RaisedBy([&] { op->Wait(1s); }), kWrongThread);
  // Off the dispatcher thread the same wait is fine.
  std::thread([&] { EXPECT_EQ(op->Wait(10s), AsyncStatus::Completed); }).join();
}

using RtDispatcher = RtTest;

TEST_F(RtDispatcher, PrioritiesRunHighestFirstAndInOrderWithin) {
  struct Case {
    const char* name;
    std::vector<std::pair<CoreDispatcherPriority, char>> posts;
    const char* order;
  };
  using P = CoreDispatcherPriority;
  // In the last case 'i' and 'j' are idle calls: they run after the low one but keep their own
  // posting order, giving "hlij".
  const Case cases[] = {
      {"one priority keeps posting order", {{P::Normal, 'a'}, {P::Normal, 'b'}, {P::Normal, 'c'}}, "abc"},
      {"high overtakes", {{P::Low, 'l'}, {P::Normal, 'n'}, {P::High, 'h'}}, "hnl"},
      {"idle last", {{P::Idle, 'i'}, {P::Low, 'l'}, {P::Idle, 'j'}, {P::High, 'h'}}, "hlij"},
  };
  auto dispatcher = CCoreDispatcher::CreateForCurrentThread();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string order;
    std::vector<CRuntimePtr<CAsyncAction>> actions;
    for (auto [priority, tag] : c.posts) {
      // Idle calls have their own entry point. The tag is copied by an init capture because C++17
      // does not let a lambda capture a structured binding directly.
      actions.push_back(priority == P::Idle
                            ? dispatcher->RunIdleAsync([&order, tag = tag] { order += tag; })
                            : dispatcher->RunAsync(priority, [&order, tag = tag] { order += tag; }));
    }
    // Posting runs nothing by itself; the action stays Started until the pump reaches it.
    EXPECT_EQ(actions.front()->GetStatus(), AsyncStatus::Started);
    EXPECT_EQ(dispatcher->RunUntilIdle(), c.posts.size());
    EXPECT_EQ(order, c.order);
    for (auto& a : actions) EXPECT_EQ(a->GetStatus(), AsyncStatus::Completed);
  }
}

TEST_F(RtDispatcher, RunOneRunsOneAndTheBoundStopsEndlessRequeueing) {
  auto dispatcher = CCoreDispatcher::CreateForCurrentThread();
  int runs = 0;
  // What gets queued is a copy, but that copy looks up the variable by reference when it posts
  // again. Assigning a new function later therefore changes what the last queued call posts.
  std::function<void()> again = [&] {
    ++runs;
    dispatcher->RunAsync(CoreDispatcherPriority::Normal, again);
  };
  dispatcher->RunAsync(CoreDispatcherPriority::Normal, again);
  EXPECT_TRUE(dispatcher->RunOne());
  EXPECT_EQ(runs, 1);
  // One run from RunOne and 50 here make 51, and one more call is still queued.
  EXPECT_EQ(dispatcher->RunUntilIdle(50), 50u);
  EXPECT_EQ(runs, 51);
  // Drain: the queued call posts the new function once, which posts no more.
  again = [&] { ++runs; };
  EXPECT_EQ(dispatcher->RunUntilIdle(), 2u);
  EXPECT_FALSE(dispatcher->RunOne());
}

TEST_F(RtDispatcher, ThrowingHandlerIsReportedAndThePumpRunsOn) {
  auto dispatcher = CCoreDispatcher::CreateForCurrentThread();
  std::vector<HResult> reported;
  SetUnhandledExceptionHandler([&](HResult r) { reported.push_back(r); });
  std::string order;
  auto failing =
      dispatcher->RunAsync(CoreDispatcherPriority::High, [] { throw CException(ErrorInvalidUse); });
  auto next = dispatcher->RunAsync(CoreDispatcherPriority::Normal, [&] { order += "n"; });
  auto cancelled = dispatcher->RunAsync(CoreDispatcherPriority::Normal, [&] { order += "x"; });
  cancelled->Cancel();
  // The cancelled call still counts as one of the three, although its function never runs.
  EXPECT_EQ(dispatcher->RunUntilIdle(), 3u);
  // The handler refers to the local vector, so it is removed before the vector goes out of scope.
  SetUnhandledExceptionHandler(nullptr);
  EXPECT_EQ(order, "n");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], static_cast<HResult>(0x80074008u));
  EXPECT_EQ(failing->GetStatus(), AsyncStatus::Error);
  EXPECT_EQ(cancelled->GetStatus(), AsyncStatus::Canceled);
}

TEST_F(RtDispatcher, OtherThreadsMayQueueButNotPump) {
  auto dispatcher = CCoreDispatcher::CreateForCurrentThread();
  bool ran = false;
  // Joining before the pump makes sure the call is already queued. It then runs on this thread, so
  // the plain bool needs no lock.
  std::thread([&] {
    EXPECT_FALSE(dispatcher->HasThreadAccess());
    EXPECT_EQ(RaisedBy([&] { dispatcher->RunOne(); }), kWrongThread);
    dispatcher->RunAsync(CoreDispatcherPriority::Normal, [&] { ran = true; });
  }).join();
  EXPECT_EQ(dispatcher->RunUntilIdle(), 1u);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(dispatcher->HasThreadAccess());
}

TEST_F(RtDispatcher, OneThreadAnswersOneWrapperWhileItLives) {
  auto made = CCoreDispatcher::CreateForCurrentThread();
  EXPECT_EQ(CCoreDispatcher::GetForCurrentThread().Get(), made.Get());
  EXPECT_EQ(CCoreDispatcher::CreateForCurrentThread().Get(), made.Get());
  std::thread([&] { EXPECT_FALSE(CCoreDispatcher::GetForCurrentThread()); }).join();
  // A closed wrapper is not handed out again; the thread's dispatcher gets a new one.
  made->Close();
  auto next = CCoreDispatcher::GetForCurrentThread();
  ASSERT_TRUE(next);
  EXPECT_NE(next.Get(), made.Get());
  // Closing replaces just the wrapper; the engine dispatcher beneath it stays the same.
  EXPECT_EQ(next->GetEngineDispatcher(), made->GetEngineDispatcher());
}

TEST_F(RtDispatcher, CallsStillQueuedWhenTheDispatcherGoesEndCancelledAndAreReleased) {
  // The pointer is moved into the queued function, leaving that function as its one owner. The
  // weak pointer therefore expires exactly when the function is destroyed.
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  // Declared outside the block so that its status can be read after the dispatcher has gone.
  CRuntimePtr<CAsyncAction> action;
  {
    auto dispatcher = CCoreDispatcher::CreateForCurrentThread();
    action = dispatcher->RunAsync(CoreDispatcherPriority::Normal, [held = std::move(held)] { (void)*held; });
    EXPECT_EQ(dispatcher->GetPendingCount(), 1u);
  }
  EXPECT_FALSE(OS::CDispatcher::GetForCurrentThread());
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(action->GetStatus(), AsyncStatus::Canceled);
}

TEST_F(RtDispatcher, TimerTicksOnTheVirtualClockAndTickCountFollowsIt) {
  auto dispatcher = CCoreDispatcher::CreateForCurrentThread();
  OS::CVirtualClock clock;
  auto timer = CDispatcherTimer::Create();
  timer->SetInterval(TimeSpan::FromMilliseconds(250));
  std::vector<uint64_t> ticks;
  timer->AddTick([&](IRuntimeObject* sender, IRuntimeObject*) {
    EXPECT_EQ(sender, static_cast<IRuntimeObject*>(timer.Get()));
    ticks.push_back(OS::CVirtualClock::Now());
    // Stopping from within a tick takes effect at once: 2000 has room for eight intervals, but the
    // ticks end at 750. The clock still advances the full 2000.
    if (ticks.size() == 3) timer->Stop();
  });
  EXPECT_FALSE(timer->IsEnabled());
  timer->Start();
  EXPECT_TRUE(timer->IsEnabled());
  clock.Advance(2000);
  EXPECT_EQ(ticks, (std::vector<uint64_t>{250, 500, 750}));
  EXPECT_FALSE(timer->IsEnabled());
  EXPECT_EQ(OS::CSystemTools::Instance()->GetTickCount(), 2000u);
  // A failing tick goes to the unhandled-exception handler; the timer keeps ticking.
  std::vector<HResult> reported;
  SetUnhandledExceptionHandler([&](HResult r) { reported.push_back(r); });
  // The first tick handler is still registered, but its count goes on to 4 and 5, so it does not
  // stop the timer again. Advancing by 500 gives two ticks and two reports.
  timer->AddTick([](IRuntimeObject*, IRuntimeObject*) { ThrowRuntimeError(kBounds); });
  timer->Start();
  clock.Advance(500);
  SetUnhandledExceptionHandler(nullptr);
  EXPECT_EQ(reported, (std::vector<HResult>{kBounds, kBounds}));
  // The timer is still running here. Closing it stops it for good, and a later Start raises
  // kObjectClosed.
  timer->Close();
  EXPECT_FALSE(timer->IsEnabled());
  EXPECT_EQ(RaisedBy([&] { timer->Start(); }), kObjectClosed);
}

}  // namespace
}  // namespace TQ::Platform::Test
