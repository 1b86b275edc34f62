#include "engine/winrt/activation.h"

#include <string>
#include <vector>

#include "tests/platform/rt/rt_test_support.h"

namespace TQ::UWP::Test {
namespace {

using namespace Platform;
using Platform::Test::RaisedBy;

using Activation = Platform::Test::RtTest;

TEST_F(Activation, TableIsSortedAndAnswersEachKindOfRow) {
  for (size_t i = 1; i < kActivatableClassCount; ++i) {
    EXPECT_LT(std::u16string_view(kActivatableClasses[i - 1].name),
              std::u16string_view(kActivatableClasses[i].name));
  }
  struct Case {
    const char16_t* name;
    HResult activate;  // what ActivateInstance raises
  };
  const Case cases[] = {
      {u"TQ.UWP.SequentialStream", kNotImplemented},                // handed out only
      {u"TQ.RandomAccessStreamOverEngineStream", kNotImplemented},  // handed out only
      {u"TQ.UWP.Viewer.ViewableDocument", kNotImplemented},         // handed out only
      {u"TQ.pdf_orvane_XamlTypeInfo.XamlMetaDataProvider", kOk},  // made with no arguments
      {u"TQ.UWP.NoSuchClass", kClassNotRegistered},
      {u"", kClassNotRegistered},
      {u"tq.uwp.sequentialstream", kClassNotRegistered},  // names are case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HString(c.name).ToUtf8());
    EXPECT_EQ(RaisedBy([&] { ActivateInstance(c.name); }), c.activate);
  }
}

TEST_F(Activation, ExportsReportFactoriesAndWhetherObjectsAreAlive) {
  CActivationFactory* factory = nullptr;
  EXPECT_EQ(DllGetActivationFactory(HString(u"TQ.UWP.NoSuchClass"), &factory), kClassNotRegistered);
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(DllGetActivationFactory(HString(u"TQ.UWP.SequentialStream"), nullptr), kInvalidPointer);
  ASSERT_EQ(DllGetActivationFactory(HString(u"TQ.UWP.SequentialStream"), &factory), kOk);
  auto held = CRuntimePtr<CActivationFactory>::Adopt(factory);
  EXPECT_EQ(std::u16string_view(held->GetActivatableClassName()), u"TQ.UWP.SequentialStream");
  EXPECT_EQ(RaisedBy([&] { held->GetStatic(u"DocumentProperty"); }), kInvalidArgument);
  EXPECT_FALSE(DllCanUnloadNow());
  held.Reset();
  EXPECT_TRUE(DllCanUnloadNow());
}

}  // namespace
}  // namespace TQ::UWP::Test
