// The boundary of every generated runtime class: each closes, every member after Close fails
// with the closed error unless it is one of the few that may run then (and those never do), the
// members of classes not built yet raise not-implemented, the PDF, script and geospatial classes
// are handed out only (but the script event), and the guard's code mapping holds for engine
// errors on the way out.

#include "tests/winrt/support/boundary_sweep.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/winrt/activation.h"
#include "platform/rt/boundary_guard.h"
#include "tests/common/temp_folder.h"
#include "tests/platform/rt/rt_test_support.h"

namespace TQ::UWP {
namespace {

using namespace Platform;

// The sweep calls the device list too: SANE is given a configuration without backends, so no
// scanner of the machine is probed.
const bool kNoScanners = [] {
  static ::TQ::Testing::CTempFolder none("sweep-sane");
  none.Write("dll.conf", "");
  return setenv("SANE_CONFIG_DIR", none.Path().c_str(), 1) == 0;
}();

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

TEST(BoundarySweep, EveryMemberAfterCloseRaisesTheClosedErrorButTheExemptOnesRun) {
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
      // A member that may run after Close makes no closed check at all.
      if (call.exempt) {
        EXPECT_NE(call.result, kObjectClosed);
      } else {
        EXPECT_EQ(call.result, kObjectClosed);
      }
    }
  }
  EXPECT_EQ(GetLiveObjectCount(), before);
}

TEST(BoundarySweep, MembersOfClassesNotBuiltYetRaiseNotImplemented) {
  const uint64_t before = GetLiveObjectCount();
  size_t hollow = 0;
  for (size_t i = 0; i < kSweepRowCount; ++i) {
    const SweepRow& row = kSweepRows[i];
    SCOPED_TRACE(Narrow(row.name));
    if (!row.make) continue;
    CRuntimePtr<IRuntimeObject> object = row.make();
    std::vector<SweepCall> calls;
    row.callAll(object.Get(), calls);
    for (const SweepCall& call : calls) {
      if (!call.hollow) continue;
      SCOPED_TRACE(call.member);
      ++hollow;
      EXPECT_EQ(static_cast<uint32_t>(call.result), 0x80074006u);
    }
  }
  EXPECT_GT(hollow, 0u);
  EXPECT_EQ(GetLiveObjectCount(), before);
}

// Objects of the PDF, script and geospatial namespaces and the XPS page come from their owners;
// the script event is the one an app makes itself.
TEST(BoundarySweep, OnlyTheScriptEventOfThePdfNamespacesIsActivated) {
  const uint64_t before = GetLiveObjectCount();
  const std::u16string_view prefixes[] = {u"TQ.UWP.PDF.", u"TQ.UWP.JS.", u"TQ.UWP.OGC."};
  size_t refused = 0;
  bool sawEvent = false;
  for (size_t i = 0; i < kActivatableClassCount; ++i) {
    const std::u16string_view name = kActivatableClasses[i].name;
    bool ours = name == u"TQ.UWP.XPS.Page";
    for (std::u16string_view prefix : prefixes) ours = ours || name.substr(0, prefix.size()) == prefix;
    if (!ours) continue;
    SCOPED_TRACE(HString(name).ToUtf8());
    if (name == u"TQ.UWP.JS.PDF.Event") {
      sawEvent = true;
      CRuntimePtr<IRuntimeObject> event = ActivateInstance(name);
      ASSERT_TRUE(event);
      const char16_t* className = nullptr;
      ASSERT_EQ(event->GetRuntimeClassName(&className), kOk);
      EXPECT_EQ(std::u16string_view(className), name);
      continue;
    }
    ++refused;
    EXPECT_EQ(Platform::Test::RaisedBy([&] { ActivateInstance(name); }), kNotImplemented);
  }
  EXPECT_TRUE(sawEvent);
  EXPECT_GT(refused, 100u);  // the whole class list of the namespaces, not a handful
  EXPECT_EQ(GetLiveObjectCount(), before);
}

TEST(BoundarySweep, EngineErrorsLeaveAsTheirResultCodes) {
  struct Case {
    EngineErrorCode code;
    uint32_t result;
  } cases[] = {{ErrorPathNotFound, 0x80070003u},    {ErrorAccessDenied, 0x80070005u},
               {ErrorOutOfMemory, 0x8007000Eu},     {ErrorOutOfSpace, 0x80070070u},
               {ErrorLibrary, 0x80074000u},         {ErrorSystem, 0x80074001u},
               {ErrorAuthFailed, 0x80074002u},      {ErrorOutOfRange, 0x80074003u},
               {ErrorPermDenied, 0x80074004u},      {ErrorInvalidFormat, 0x80074005u},
               {ErrorNotImplemented, 0x80074006u},  {ErrorInvalidParam, 0x80074007u},
               {ErrorInvalidUse, 0x80074008u},      {ErrorNonConform, 0x80074009u},
               {ErrorBreakProcessing, 0x8007400Au}, {ErrorDocSecurity, 0x8007400Bu},
               {ErrorCryptoEngine, 0x8007400Cu},    {ErrorInternetConnect, 0x8007400Du}};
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

// What is no engine error leaves as the platform's own codes: memory running out as
// E_OUTOFMEMORY, any other failure as E_FAIL.
TEST(BoundarySweep, OtherFailuresLeaveAsOutOfMemoryOrFail) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    uint32_t result;
  } cases[] = {{"bad_alloc", [] { throw std::bad_alloc(); }, 0x8007000Eu},
               {"array too long", [] { throw std::bad_array_new_length(); }, 0x8007000Eu},
               {"runtime_error", [] { throw std::runtime_error("bug"); }, 0x80004005u},
               {"logic_error", [] { throw std::out_of_range("bug"); }, 0x80004005u},
               {"not an exception class", [] { throw 42; }, 0x80004005u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Guarded(nullptr, c.raise);
      ADD_FAILURE() << "no error";
    } catch (const CRuntimeException& e) {
      EXPECT_EQ(static_cast<uint32_t>(e.GetResult()), c.result);
    }
  }
}

}  // namespace
}  // namespace TQ::UWP
