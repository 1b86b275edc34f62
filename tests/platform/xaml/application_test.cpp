// The application: one at a time, suspension waiting for its deferrals, failures of dispatched
// calls reaching UnhandledException while the pump runs on, the display's DPI readable from any
// thread, and the window's key state.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/rt/core_dispatcher.h"
#include "platform/rt/ui_services.h"
#include "platform/thread_pool.h"
#include "platform/xaml/display_information.h"
#include "platform/xaml/window.h"
#include "tests/platform/xaml/xaml_test_support.h"

namespace TQ::Platform::Xaml {
namespace {

using Test::RaisedBy;
using Test::XamlTest;

// Adds nothing to XamlTest, which supplies the application and dispatcher used below; it gives the
// tests their suite name.
class Application : public XamlTest {};

TEST_F(Application, OneAtATimeAndCurrentWhileItLives) {
  EXPECT_EQ(CApplication::Current().Get(), application.Get());
  // The fixture's application is still alive here, so a second one must be refused.
  EXPECT_EQ(RaisedBy([] { CApplication::Create(); }), kIllegalMethodCall);
  EXPECT_EQ(CWindow::Current().Get(), application->GetWindow());
  EXPECT_EQ(CDisplayInformation::GetForCurrentView().Get(), application->GetDisplayInformation());
}

TEST_F(Application, SuspensionWaitsForEveryDeferral) {
  // Declared outside the handler so that the deferral stays open after the handler returns, until
  // the test completes it.
  CRuntimePtr<CSuspendingDeferral> kept;
  application->Suspending().Add([&](IRuntimeObject*, CSuspendingEventArgs* args) {
    kept = args->GetSuspendingOperation()->GetDeferral();
  });
  application->Suspending().Add([&](IRuntimeObject*, CSuspendingEventArgs* args) {
    // Completed on a pool thread, as the drawing surface trims there.
    CRuntimePtr<CSuspendingDeferral> deferral = args->GetSuspendingOperation()->GetDeferral();
    // The lambda copies the pointer and so holds its own reference when the handler has already
    // returned.
    SubmitThreadPoolWork([deferral] { deferral->Complete(); });
  });
  CRuntimePtr<CSuspendingOperation> operation = application->Suspend();
  // The wait must time out whether or not the pool thread has finished, because the first deferral
  // is still open.
  EXPECT_FALSE(operation->WaitForDeferrals(std::chrono::milliseconds(50)));
  kept->Complete();
  // Completing the same deferral again must do no harm.
  kept->Complete();
  // Ten seconds is a ceiling for the pool thread, not a delay; the wait can end as soon as the
  // last deferral completes.
  EXPECT_TRUE(operation->WaitForDeferrals(std::chrono::seconds(10)));
  EXPECT_GT(operation->GetDeadline().UniversalTime, 0);
  kept.Reset();
}

TEST_F(Application, AFailingDispatchedCallReachesUnhandledExceptionAndThePumpRunsOn) {
  std::vector<HResult> seen;
  application->UnhandledException().Add(
      [&](IRuntimeObject*, CUnhandledExceptionEventArgs* args) { seen.push_back(args->GetException()); });
  bool after = false;
  dispatcher->RunAsync(CoreDispatcherPriority::Normal, [] { ThrowRuntimeError(kInvalidArgument); });
  dispatcher->RunAsync(CoreDispatcherPriority::Normal, [] { throw std::bad_alloc(); });
  dispatcher->RunAsync(CoreDispatcherPriority::Normal, [&] { after = true; });
  dispatcher->RunUntilIdle();
  EXPECT_TRUE(after);
  // A runtime error keeps its own code, while std::bad_alloc arrives as kOutOfMemory. The order is
  // that of the calls.
  EXPECT_EQ(seen, (std::vector<HResult>{kInvalidArgument, kOutOfMemory}));
  EXPECT_EQ(application->GetUnhandledCount(), 2u);
}

TEST_F(Application, TheDpiIsReadableFromAnyThreadAndChangesAreHeard) {
  CDisplayInformation* display = application->GetDisplayInformation();
  int changes = 0;
  display->DpiChanged().Add([&](CDisplayInformation* sender, IRuntimeObject*) {
    // The snapshot must already hold the new value when the event is raised.
    EXPECT_EQ(GetLogicalDpiSnapshot(), sender->GetLogicalDpi());
    ++changes;
  });
  for (const float dpi : {144.0f, 134.4f, 96.0f}) {
    SCOPED_TRACE(dpi);
    display->SetLogicalDpi(dpi);
    float fromPool = 0;
    std::thread reader([&] { fromPool = CDisplayInformation::LogicalDpiSnapshot(); });
    // Joining first makes it sound to read fromPool without a lock.
    reader.join();
    EXPECT_EQ(fromPool, dpi);
    EXPECT_DOUBLE_EQ(display->GetRawPixelsPerViewPixel(), dpi / 96.0);
  }
  // The loop has already ended at 96, so this call changes nothing and the count stays at three.
  display->SetLogicalDpi(96);
  EXPECT_EQ(changes, 3);
  // NaN is on the list because it fails every ordered comparison and can slip through a simple
  // range check.
  for (const float bad : {0.0f, -96.0f, 1e6f, std::nanf("")})
    EXPECT_EQ(RaisedBy([&] { display->SetLogicalDpi(bad); }), kInvalidArgument);
}

TEST_F(Application, TheWindowKnowsWhichKeysAreDown) {
  CCoreWindow* core = application->GetWindow()->GetCoreWindow();
  std::vector<VirtualKey> downs;
  core->KeyDown().Add([&](IRuntimeObject*, CKeyEventArgs* args) { downs.push_back(args->GetVirtualKey()); });
  constexpr VirtualKey kControl = 17;
  core->PressKey(kControl);
  EXPECT_EQ(core->GetKeyState(kControl), KeyStateDown);
  EXPECT_EQ(GetWindowKeyState(kControl), KeyStateDown);
  EXPECT_TRUE(IsUiThread());
  // Both start with values the test does not expect, so they must really have been written by the
  // other thread.
  uint32_t fromOther = 99;
  bool otherIsUi = true;
  std::thread other([&] {
    fromOther = GetWindowKeyState(kControl);
    otherIsUi = IsUiThread();
  });
  other.join();
  // Key state belongs to the UI thread: another thread sees no key down even while this one is
  // held.
  EXPECT_EQ(fromOther, KeyStateNone);
  EXPECT_FALSE(otherIsUi);
  core->ReleaseKey(kControl);
  EXPECT_EQ(GetWindowKeyState(kControl), KeyStateNone);
  // One press gives one KeyDown, and the release adds none.
  EXPECT_EQ(downs, (std::vector<VirtualKey>{kControl}));
}

}  // namespace
}  // namespace TQ::Platform::Xaml
