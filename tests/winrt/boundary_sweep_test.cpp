// The boundary of every generated runtime class: each closes, every member after Close fails
// with the closed error unless it is one of the few that may run then, and the guard's code
// mapping holds for engine errors on the way out.

#include "tests/winrt/support/boundary_sweep.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/winrt/activation.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP {
namespace {

using namespace Platform;

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text);
  return out;
}

TEST(BoundarySweep, EveryGeneratedClassCanBeMadeForTheSweep) {
  ASSERT_GT(kSweepRowCount, 0u);
  for (size_t i = 0; i < kSweepRowCount; ++i) {
    SCOPED_TRACE(Narrow(kSweepRows[i].name));
    EXPECT_NE(kSweepRows[i].make, nullptr) << "the row needs a sample, a default factory or no impl";
  }
}

TEST(BoundarySweep, EveryMemberAfterCloseRaisesTheClosedError) {
  const uint64_t before = GetLiveObjectCount();
  for (size_t i = 0; i < kSweepRowCount; ++i) {
    const SweepRow& row = kSweepRows[i];
    SCOPED_TRACE(Narrow(row.name));
    if (!row.make) continue;
    CRuntimePtr<IRuntimeObject> object = row.make();
    ASSERT_TRUE(object);
    const char16_t* name = nullptr;
    ASSERT_EQ(object->GetRuntimeClassName(&name), kOk);
    EXPECT_EQ(std::u16string_view(name), std::u16string_view(row.name));
    auto* base = dynamic_cast<CRtObjectBase*>(object.Get());
    ASSERT_NE(base, nullptr);
    base->Close();
    base->Close();  // a second Close does nothing
    std::vector<SweepCall> calls;
    row.callAll(object.Get(), calls);
    for (const SweepCall& call : calls) {
      SCOPED_TRACE(call.member);
      if (call.exempt) continue;
      EXPECT_EQ(call.result, kObjectClosed);
    }
  }
  EXPECT_EQ(GetLiveObjectCount(), before);
}

TEST(BoundarySweep, EngineErrorsLeaveAsTheirResultCodes) {
  struct Case {
    EngineErrorCode code;
    uint32_t result;
  } cases[] = {{ErrorNotImplemented, 0x80074006u},
               {ErrorInvalidParam, 0x80074007u},
               {ErrorInvalidUse, 0x80074008u},
               {ErrorPathNotFound, 0x80070003u},
               {ErrorOutOfMemory, static_cast<uint32_t>(EngineCodeToResult(ErrorOutOfMemory))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    try {
      Guarded(nullptr, [&] { ThrowEngineError(c.code); });
      ADD_FAILURE() << "no error";
    } catch (const CRuntimeException& e) {
      EXPECT_EQ(static_cast<uint32_t>(e.GetResult()), c.result);
    }
  }
}

}  // namespace
}  // namespace TQ::UWP
