#pragma once
// Shared by the XAML layer's tests: an application on the test thread (which is its user-interface
// thread, with a virtual clock), and no runtime object left alive at the end.

#include <gtest/gtest.h>

#include <optional>

#include "engine/os/virtual_clock.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/application.h"

namespace TQ::Platform::Xaml::Test {

class XamlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_liveAtStart = GetLiveObjectCount();
    application = CApplication::Create();
    dispatcher = CCoreDispatcher::GetForCurrentThread();
    clock.emplace();
  }
  void TearDown() override {
    clock.reset();
    if (application) application->Close();
    application.Reset();
    if (dispatcher) dispatcher->RunUntilIdle();
    dispatcher.Reset();
    EXPECT_EQ(GetLiveObjectCount(), m_liveAtStart) << "runtime objects left alive";
  }

  CRuntimePtr<CApplication> application;
  CRuntimePtr<CCoreDispatcher> dispatcher;
  std::optional<OS::CVirtualClock> clock;

 private:
  uint64_t m_liveAtStart = 0;
};

template <class F>
HResult RaisedBy(F&& call) {
  try {
    call();
  } catch (const CRuntimeException& e) {
    return e.GetResult();
  }
  return kOk;
}

}  // namespace TQ::Platform::Xaml::Test
