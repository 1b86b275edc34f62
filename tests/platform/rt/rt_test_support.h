#pragma once
// Shared by the runtime stand-in's tests: every test ends with no runtime object alive.

#include <gtest/gtest.h>

#include "platform/rt/rt_object.h"

namespace TQ::Platform::Test {

class RtTest : public ::testing::Test {
 protected:
  void SetUp() override { m_liveAtStart = GetLiveObjectCount(); }
  void TearDown() override { EXPECT_EQ(GetLiveObjectCount(), m_liveAtStart) << "runtime objects left alive"; }

 private:
  uint64_t m_liveAtStart = 0;
};

// The result code a call raised, kOk when it raised none.
template <class F>
HResult RaisedBy(F&& call) {
  try {
    call();
  } catch (const CRuntimeException& e) {
    return e.GetResult();
  }
  return kOk;
}

}  // namespace TQ::Platform::Test
