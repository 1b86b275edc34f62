/*
 * Exercises the helpers that convert between runtime objects and the engine's own values: colours,
 * dates, pointer and key flags, pixels, buffers, quads, strings and the logical DPI. Most tests
 * run a table of inputs and expected results, and name the row or print its input when it fails.
 * Errors raised by a helper are caught by RaisedBy and compared as result codes. The key flags
 * depend on installed thread hooks and the DPI on a published value, so the tests that change
 * these set them back before they end.
 */
#include "engine/winrt/helper/platform_helpers.h"

#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <thread>

#include "engine/foundation/text/ref_string.h"
#include "platform/async_operation.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/ui_services.h"
#include "tests/platform/rt/rt_test_support.h"

namespace TQ::UWP::Test {
namespace {

using namespace Platform;
using namespace Helpers;
using Platform::Test::RaisedBy;

using PlatformHelpers = Platform::Test::RtTest;

// A colour that says it is RGB without being one.
class CLyingColor final : public TRtObject<IRuntimeObject, tq_color> {
 public:
  const char16_t* GetClassName() const noexcept override { return u"TQ.Test.LyingColor"; }
  // Kind 2 is what an RGB colour reports, yet this class does not derive from the RGB one, so a
  // helper that trusts the kind must still find out when it casts.
  int32_t GetKind() const override { return 2; }
};

// The block carries no length, so the caller must know n from the tag: 1 byte for tag 0, 5 for a
// tag and four components, 13 for a tag and three floats.
std::vector<uint8_t> BytesOf(const ColorBytes& bytes, size_t n) { return {bytes.get(), bytes.get() + n}; }

// Builds the expected bytes of a float colour: the tag, then each float's four bytes in the
// machine's own order with no padding, so three values take 1 + 3 * 4 = 13 bytes.
std::vector<uint8_t> FloatRecord(uint8_t tag, std::initializer_list<float> values) {
  std::vector<uint8_t> out{tag};
  for (float v : values) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
  }
  return out;
}

TEST_F(PlatformHelpers, Conversions) {
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> run;
    std::vector<uint8_t> expected;
  };
  auto rgb = tq_color_i_rgb::Create(255, 0, 51);
  auto cmyk = tq_color_i_cmyk::Create(1, 2, 3, 4);
  auto gray = tq_color_i_g::Create(51);
  auto rgba = tq_color_i_rgba::Create(9, 8, 7, 6);
  auto none = tq_color_n::Create();
  // Null is reported as 0xFF because 0 is a real kind, that of tq_color_n, and the table has to
  // tell the two apart.
  auto kindOf = [](const CRuntimePtr<tq_color>& c) {
    return c ? std::vector<uint8_t>{static_cast<uint8_t>(c->GetKind())} : std::vector<uint8_t>{0xFF};
  };
  // The record starts zeroed, so components the caller does not list stay 0. The list must not be
  // longer than the record's data array.
  auto record = [](uint8_t tag, std::initializer_list<uint8_t> data) {
    ColorRecord r{};
    r.tag = tag;
    std::copy(data.begin(), data.end(), r.data);
    return r;
  };
  // The rows hold functions that refer to the colours above and run only in the loop below.
  // Components become floats by division by 255, so gray 51 gives 0.2, and the comparison is of
  // bytes, with no tolerance.
  const Case cases[] = {
      {"RGB to floats", [&] { return BytesOf(ColorFromWinRT(rgb.Get()), 13); },
       FloatRecord(34, {1.0f, 0.0f, 51.0f / 255.0f})},
      {"null to tag 0", [&] { return BytesOf(ColorFromWinRT(nullptr), 1); }, {0}},
      {"no colour to tag 0", [&] { return BytesOf(ColorFromWinRT(none.Get()), 1); }, {0}},
      {"gray to a float", [&] { return BytesOf(ColorFromWinRT(gray.Get()), 5); }, FloatRecord(33, {0.2f})},
      {"CMYK to bytes", [&] { return BytesOf(ColorFromWinRT8(cmyk.Get()), 5); }, {4, 1, 2, 3, 4}},
      {"RGBA to bytes", [&] { return BytesOf(ColorFromWinRT8(rgba.Get()), 5); }, {3, 9, 8, 7, 6}},
      {"RGB to a caller's byte record",
       [&] {
         ColorRecord r{};
         ColorFromRGB8(*rgb.Get(), r);
         return std::vector<uint8_t>{r.tag, r.data[0], r.data[1], r.data[2]};
       },
       {2, 255, 0, 51}},
      {"record of N components gives no colour object",
       [&] {
         return kindOf(ColorToWinRT(record(255, {1, 2})));
       },
       {0xFF}},
      {"record of tag 0 gives tq_color_n", [&] { return kindOf(ColorToWinRT(record(0, {}))); }, {0}},
      {"float RGBA converts to bytes",
       [&] {
         // The way back from floats multiplies by 255, so 0.2 becomes 51 again. The result is an
         // ordinary byte RGBA colour of kind 3.
         ColorRecord r{};
         r.tag = ColorTagRGBAFloat;
         r.SetFloat(0, 1.0f), r.SetFloat(1, 0.0f), r.SetFloat(2, 0.2f), r.SetFloat(3, 1.0f);
         auto c = ColorToWinRT(r);
         auto* typed = RtCast<tq_color_i_rgba>(c.Get());
         return std::vector<uint8_t>{static_cast<uint8_t>(c->GetKind()), typed->GetR(), typed->GetG(),
                                     typed->GetB(), typed->GetA()};
       },
       {3, 255, 0, 51, 255}},
      {"kind and class disagree",
       [&] {
         // The failed cast has to surface as 0x80004002, the standard code for an interface that
         // is not supported. The comparison is folded into one byte, 1 for a match, to fit the
         // table.
         auto liar = NewRtObject<CLyingColor>();
         return std::vector<uint8_t>{static_cast<uint8_t>(RaisedBy([&] { ColorFromWinRT(liar.Get()); }) ==
                                                          static_cast<HResult>(0x80004002u))};
       },
       {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.expected);
  }
}

TEST_F(PlatformHelpers, DatesAtAFixedOffset) {
  // 2020-01-01 12:00 UTC in 100 ns units since 1601.
  const DateTime noon{(int64_t{1577880000} + 11644473600) * 10000000};
  // The offset is in minutes east of UTC, so 60 turns noon into 13:00. The same offset passed the
  // other way must give back the very same tick count.
  const OS::SystemTime local = SystemTimeFromDateTime(noon, 60);
  EXPECT_EQ(local.year, 2020);
  EXPECT_EQ(local.month, 1);
  EXPECT_EQ(local.day, 1);
  EXPECT_EQ(local.hour, 13);
  EXPECT_EQ(local.minute, 0);
  EXPECT_EQ(DateTimeFromSystemTime(local, 60), noon);
  // A negative offset that is not a whole number of hours: 330 minutes are 5 h 30 min, and 12:00
  // less that is 06:30.
  EXPECT_EQ(SystemTimeFromDateTime(noon, -330).hour, 6);
  EXPECT_EQ(SystemTimeFromDateTime(noon, -330).minute, 30);
  // The two directions fail differently: a tick count before 1601 raises an error, while a system
  // time with month 13 quietly gives DateTime 0.
  EXPECT_EQ(RaisedBy([&] { SystemTimeFromDateTime(DateTime{-1}, 0); }), static_cast<HResult>(0x80074005u));
  OS::SystemTime bad = local;
  bad.month = 13;
  EXPECT_EQ(DateTimeFromSystemTime(bad, 60), DateTime{0});
}

TEST_F(PlatformHelpers, InputFlags) {
  struct Case {
    const char* name;
    PointerPointInfo point;
    uint32_t flags;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A pen sets 0x10000000 and puts its pressure in thousandths into the low bits: 0.5 gives 500,
  // or 0x1F4, and the clamped 7.0 gives 1000, or 0x3E8. NaN counts as no pressure. The two buttons
  // add 0xC00000 together, and the last one alone 0x400000. Mouse and touch ignore pressure, and
  // the mouse row shows its button states ignored as well.
  const Case cases[] = {
      {"mouse", {PointerDeviceMouse, 0.7f, true, true}, 0},
      {"touch", {PointerDeviceTouch, 0.7f, false, false}, 0x20000000},
      {"unknown device", {7, 0.5f, false, false}, 0},
      {"pen with eraser, barrel and half pressure", {PointerDevicePen, 0.5f, true, true}, 0x10C001F4},
      {"pen pressure NaN", {PointerDevicePen, nan, false, false}, 0x10000000},
      {"pen pressure above 1 is clamped", {PointerDevicePen, 7.0f, false, false}, 0x100003E8},
      {"pen pressure below 0 is clamped", {PointerDevicePen, -3.0f, false, true}, 0x10400000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetPointerFlags(c.point), c.flags);
  }

  struct Keys {
    const char* name;
    bool window, control, shift;
    uint32_t pointerForm, keyboardForm;
  };
  // Control and shift combine by OR in both forms: 0x140000 | 0x20000 = 0x160000 for the keyboard.
  // Without a window the result is 0 whatever keys are down.
  const Keys keys[] = {
      {"none", true, false, false, 0, 0},
      {"control", true, true, false, 0x100000, 0x140000},
      {"shift", true, false, true, 0x200000, 0x20000},
      {"both", true, true, true, 0x300000, 0x160000},
      {"no window", false, true, true, 0, 0},
  };
  for (const Keys& k : keys) {
    SCOPED_TRACE(k.name);
    // The hooks stand in for the window and the keyboard, so no real input is needed. 17 and 16
    // are the Windows virtual key codes of control and shift.
    SetUiThreadHooks({[&] { return k.window; },
                      [&](int32_t key) -> uint32_t {
                        return (key == 17 && k.control) || (key == 16 && k.shift) ? KeyStateDown
                                                                                  : KeyStateNone;
                      }});
    EXPECT_EQ(GetModifierKeyFlags(false), k.pointerForm);
    EXPECT_EQ(GetModifierKeyFlags(true), k.keyboardForm);
    EXPECT_EQ(IsUIThread(), k.window);
  }
  // The installed functions refer to rows of the local table, so they must be gone before the test
  // returns.
  SetUiThreadHooks({});
}

TEST_F(PlatformHelpers, DipsToPixelsRoundsAndSaturates) {
  struct Case {
    float dips, dpi;
    int32_t pixels;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Pixels are dips * dpi / 96, rounded with halves away from zero: 333 at 144 is 499.5 and gives
  // 500, and -10.5 at 96 gives -11. NaN in either argument gives 0, and results beyond the range
  // of int32_t stop at its ends.
  const Case cases[] = {
      {0, 144, 0},
      {nan, 96, 0},
      {100, 144, 150},
      {100, 134.4f, 140},
      {1, 134.4f, 1},
      {10.5f, 96, 11},
      {-10.5f, 96, -11},
      {333, 144, 500},
      {1e30f, 96, INT32_MAX},
      {-1e30f, 96, INT32_MIN},
      {std::numeric_limits<float>::infinity(), 96, INT32_MAX},
      {5, nan, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dips << " at " << c.dpi);
    EXPECT_EQ(DipsToPixels(c.dips, c.dpi), c.pixels);
  }
  EXPECT_FLOAT_EQ(PixelsToDips(150, 144), 100);
  EXPECT_EQ(PixelsToDips(nan, 144), 0);
}

TEST_F(PlatformHelpers, BuffersQuadsAndStrings) {
  // Adopt takes over the reference that Allocate returns. A new buffer counts as full, its length
  // equal to its capacity.
  auto buffer = CRuntimePtr<NativeBuffer>::Adopt(NativeBuffer::Allocate(16));
  uint32_t capacity = 0, length = 0;
  buffer->GetCapacity(&capacity);
  buffer->GetLength(&length);
  EXPECT_EQ(capacity, 16u);
  EXPECT_EQ(length, 16u);
  // A length above the capacity is refused as an invalid argument and the old length of 16 stays.
  // Length 0 is allowed and still leaves a data pointer that is not null.
  EXPECT_EQ(buffer->SetLength(17), static_cast<HResult>(0x80070057u));
  buffer->GetLength(&length);
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(buffer->SetLength(0), kOk);
  EXPECT_NE(GetBufferData(buffer.Get()), nullptr);
  EXPECT_EQ(RaisedBy([] { GetBufferData(nullptr); }), kInvalidArgument);
  uint8_t mine[4] = {1, 2, 3, 4};
  // Attach wraps memory that the caller owns. Releasing the buffer must not free or alter this
  // array, which lives on the stack.
  CRuntimePtr<NativeBuffer>::Adopt(NativeBuffer::Attach(mine, 4)).Reset();
  EXPECT_EQ(mine[3], 4);

  // The eight numbers are four x, y pairs, so p[1].y is the fourth and p[3].y the eighth.
  // Fractions and 8e9, which is beyond 32-bit integers, must survive both directions exactly.
  const Quad quad{1.5, -2, 3, 4.25, -5, 6, 7, 8e9};
  const tq_quad engine = QuadFromWinRT(quad);
  EXPECT_EQ(engine.p[1].y, 4.25);
  EXPECT_EQ(engine.p[3].y, 8e9);
  EXPECT_EQ(QuadToWinRT(engine), quad);

  EXPECT_EQ(PlatformStringFromStr(CRefString::Create(u"Grüße")).View(), u"Grüße");
  EXPECT_TRUE(PlatformStringFromStr(nullptr).IsEmpty());

  // Both start at 1 so that the zeros expected for a null argument must have been written by the
  // call.
  int32_t width = 1, height = 1;
  GetScreenResolution(nullptr, width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

TEST_F(PlatformHelpers, LogicalDpiFromAPoolThreadWhileTheUiThreadWaits) {
  // Creating the dispatcher makes this the user-interface thread for the rest of the test.
  auto dispatcher = CCoreDispatcher::CreateForCurrentThread();
  PublishLogicalDpi(144);
  EXPECT_FLOAT_EQ(GetLogicalDpi(), 144);
  std::promise<float> fromPool;
  auto result = fromPool.get_future();
  ASSERT_TRUE(SubmitThreadPoolWork([&] { fromPool.set_value(GetLogicalDpi()); }));
  // The user-interface thread blocks here and pumps nothing; the pool thread must not need it.
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FLOAT_EQ(result.get(), 144);
  // Nothing may have been queued for this thread either: the pool thread read the published value
  // directly.
  EXPECT_EQ(dispatcher->GetPendingCount(), 0u);
  // Publishing NaN is ignored and the last good value stays.
  PublishLogicalDpi(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(GetLogicalDpi(), 144);
  PublishLogicalDpi(96);
  // The thread with the dispatcher must not block; a plain thread without one may.
  EXPECT_TRUE(IsNonBlockingThread());
  std::thread([] { EXPECT_FALSE(IsNonBlockingThread()); }).join();
}

}  // namespace
}  // namespace TQ::UWP::Test
