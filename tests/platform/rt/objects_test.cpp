/*
 * Checks the runtime object base, weak references, exception guards, strings, arrays and boxes
 * against one small test class. The fixture records the live object count before a test body and
 * compares it afterwards, so objects made in a test must be released before it ends. CGreeter's
 * guarded call tells an open object from a closed one, and its optional counter shows how often
 * closing ran. Failures are observed either as a raised code, caught by RaisedBy, or as the code
 * GuardedResult returns.
 */
#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "engine/foundation/errors.h"
#include "platform/rt/boundary_guard.h"
#include "platform/rt/box.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_array.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "tests/platform/rt/rt_test_support.h"

namespace TQ::Platform::Test {
namespace {

class IGreeter {
 public:
  virtual int Greet() = 0;

 protected:
  ~IGreeter() = default;
};

// A second interface ahead of the object base, so the object's address is not the block's.
class CGreeter final : public TRtObject<IGreeter, IRuntimeObject> {
 public:
  explicit CGreeter(std::atomic<int>* closes = nullptr) : m_closes(closes) {}
  const char16_t* GetClassName() const noexcept override { return u"TQ.Test.Greeter"; }
  int Greet() override {
    // Guarded refuses to run the body once the object is closed, so 7 comes back only from an open
    // object.
    return Guarded(this, [] { return 7; });
  }

 private:
  void OnClose() override {
    if (m_closes) ++*m_closes;
  }
  // Borrowed, may be null when nobody counts; otherwise it must outlive the object.
  std::atomic<int>* m_closes;
};

using RtObjects = RtTest;

TEST_F(RtObjects, LiveCountFollowsObjectsAndClassNameIsReported) {
  const uint64_t before = GetLiveObjectCount();
  {
    // The inner scope drops the last reference before the final count is taken.
    auto greeter = NewRtObject<CGreeter>();
    EXPECT_EQ(GetLiveObjectCount(), before + 1);
    const char16_t* name = nullptr;
    ASSERT_EQ(greeter->GetRuntimeClassName(&name), kOk);
    EXPECT_EQ(std::u16string_view(name), u"TQ.Test.Greeter");
    EXPECT_EQ(greeter->GetRuntimeClassName(nullptr), kInvalidPointer);
    // This pointer is to the second base, so RtCast has to cross over to the sibling interface at
    // another address.
    IRuntimeObject* plain = greeter.Get();
    EXPECT_EQ(RtCast<IGreeter>(plain)->Greet(), 7);
  }
  EXPECT_EQ(GetLiveObjectCount(), before);
}

TEST_F(RtObjects, CloseRunsOnceAndGuardedMembersRaiseClosed) {
  std::atomic<int> closes{0};
  auto greeter = NewRtObject<CGreeter>(&closes);
  greeter->Close();
  greeter->Close();
  EXPECT_EQ(closes.load(), 1);
  EXPECT_EQ(RaisedBy([&] { greeter->Greet(); }), kObjectClosed);
}

TEST_F(RtObjects, WeakReferenceResolvesUntilTheLastReferenceGoes) {
  auto greeter = NewRtObject<CGreeter>();
  CWeakRef<CGreeter> weak(greeter.Get());
  CWeakRef<CGreeter> copy = weak;
  EXPECT_EQ(weak.Resolve().Get(), greeter.Get());
  // Neither weak reference keeps the object alive, so this drops its last strong reference.
  greeter.Reset();
  EXPECT_FALSE(weak.Resolve());
  EXPECT_FALSE(copy.Resolve());
  EXPECT_FALSE(CWeakRef<CGreeter>().Resolve());
}

TEST_F(RtObjects, WeakResolveRacingTheLastReleaseNeverRevives) {
  // Repeated rounds give the release a chance to land at different points of the resolve loop.
  for (int round = 0; round < 200; ++round) {
    auto greeter = NewRtObject<CGreeter>();
    CWeakRef<CGreeter> weak(greeter.Get());
    std::atomic<bool> go{false};
    std::thread resolver([&] {
      while (!go.load()) {
      }
      for (int i = 0; i < 50; ++i) {
        // A resolve yields either nothing or a strong reference that keeps the object usable for
        // the call.
        if (auto strong = weak.Resolve()) {
          EXPECT_EQ(strong->Greet(), 7);
        }
      }
    });
    go.store(true);
    greeter.Reset();
    // Join first: the resolver may still hold a strong reference, and the check below would then
    // find a live object.
    resolver.join();
    EXPECT_FALSE(weak.Resolve());
  }
}

TEST_F(RtObjects, GuardTranslatesEveryFailure) {
  struct Case {
    const char* name;
    std::function<void()> body;
    HResult expected;
  };
  // Positive engine codes are folded into 0x8007xxxx: 0x12345 keeps 0x2345 and becomes 0x80072345.
  // Zero and negative codes pass through as they are.
  const Case cases[] = {
      {"engine code above 0 keeps its low 16 bits", [] { throw CException(ErrorInvalidParam); },
       static_cast<HResult>(0x80074007u)},
      {"engine code with high bits", [] { throw CException(0x12345); }, static_cast<HResult>(0x80072345u)},
      {"engine code 0 unchanged", [] { throw CException(0); }, 0},
      {"negative engine code unchanged", [] { throw CException(static_cast<int32_t>(0x80004005u)); },
       static_cast<HResult>(0x80004005u)},
      {"runtime error passes", [] { ThrowRuntimeError(kBounds); }, kBounds},
      {"no memory", [] { throw std::bad_alloc(); }, kOutOfMemory},
      {"anything else", [] { throw 42; }, kFail},
      {"no failure", [] {}, kOk},
  };
  auto greeter = NewRtObject<CGreeter>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both guards see the same body: Guarded lets the translated code out as an exception,
    // GuardedResult returns it.
    EXPECT_EQ(RaisedBy([&] { Guarded(greeter.Get(), c.body); }), c.expected);
    EXPECT_EQ(GuardedResult(greeter.Get(), c.body), c.expected);
  }
  greeter->Close();
  EXPECT_EQ(GuardedResult(greeter.Get(), [] {}), kObjectClosed);
}

TEST_F(RtObjects, HStringEmptyIsNullAndTextRoundTrips) {
  HString empty;
  HString fromEmpty(u"", 0);
  HString fromNull(static_cast<const char16_t*>(nullptr));
  EXPECT_TRUE(empty.IsEmpty() && fromEmpty.IsEmpty() && fromNull.IsEmpty());
  EXPECT_EQ(empty, fromNull);
  EXPECT_STREQ(reinterpret_cast<const char*>(empty.Data()), "");

  // The literal is split because a hex escape swallows following hex digits, and the e would join
  // \x9F.
  const HString text = HString::FromUtf8(
      "Gr\xC3\xBC\xC3\x9F"
      "e \xF0\x9F\x98\x80");
  EXPECT_EQ(text.View(), std::u16string_view(u"Grüße \U0001F600"));
  EXPECT_EQ(text.ToUtf8(),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xF0\x9F\x98\x80");
  HString copy = text;
  EXPECT_EQ(copy.Data(), text.Data());  // shared, not copied
  // Broken input: a lone continuation byte, a truncated sequence, an overlong form.
  EXPECT_EQ(HString::FromUtf8("a\x80"
                              "b\xE2\x82"
                              "\xC0\xAF")
                .View(),
            std::u16string_view(u"a\uFFFDb\uFFFD\uFFFD\uFFFD\uFFFD"));
}

TEST_F(RtObjects, FillArrivesZeroedAndReceiveOwnsZeroedStorage) {
  int32_t storage[4] = {5, 6, 7, 8};
  // Construction clears the caller's own storage, and later writes go straight through to it.
  FillArray<int32_t> fill(storage, 4);
  for (int32_t v : storage) EXPECT_EQ(v, 0);
  fill[2] = 9;
  EXPECT_EQ(storage[2], 9);
  ReceiveArray<double> received(3);
  ASSERT_EQ(received.Size(), 3u);
  for (double v : received.View()) EXPECT_EQ(v, 0.0);
  ReceiveArray<double> moved = std::move(received);
  EXPECT_EQ(moved.Size(), 3u);
  EXPECT_EQ(received.Size(), 0u);
}

TEST_F(RtObjects, BoxesGiveBackTheirValueOfTheirTypeOnly) {
  auto boxed = Box(int32_t{42});
  auto text = Box(HString(u"zoom"));
  auto colour = Box(Color{255, 1, 2, 3});
  int32_t i = 0;
  // A value other than zero shows that a failed unboxing leaves its output alone.
  double d = 1.5;
  HString s;
  Color c;
  EXPECT_TRUE(Unbox(boxed.Get(), i));
  EXPECT_EQ(i, 42);
  EXPECT_FALSE(Unbox(boxed.Get(), d));
  EXPECT_EQ(d, 1.5);
  EXPECT_TRUE(Unbox(text.Get(), s));
  EXPECT_EQ(s, HString(u"zoom"));
  EXPECT_TRUE(Unbox(colour.Get(), c));
  // The outer parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(c, (Color{255, 1, 2, 3}));
  EXPECT_FALSE(Unbox(static_cast<IRuntimeObject*>(nullptr), i));
}

}  // namespace
}  // namespace TQ::Platform::Test
