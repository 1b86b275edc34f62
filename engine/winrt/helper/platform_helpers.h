#pragma once
// The small conversions and queries the runtime classes, the viewer control and its viewport
// share: buffers, colours, dates, quadrilaterals, strings, the display and the current thread,
// lengths in device-independent units, and the engine's input flags.

#include <cstdint>

#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/os/system_time.h"
#include "engine/winrt/app/color_values.h"
#include "platform/com/native_buffer.h"
#include "platform/rt/hstring.h"
#include "platform/rt/values.h"

namespace TQ {
class IStr;
namespace Viewer {
class IViewerEx;
}
}  // namespace TQ

namespace TQ::UWP::Helpers {

// The buffer over native memory is the platform layer's own.
using NativeBuffer = Platform::NativeBuffer;

// The bytes of any platform buffer; a buffer without them raises kInvalidArgument.
uint8_t* GetBufferData(Platform::IBuffer* buffer);

// Colours. The From forms fill a caller's record; the WinRT forms give a compact record (the tag
// and exactly its components) or a new colour object.
void ColorFromRGBA(const tq_color_i_rgba& color, ColorRecord& record);  // tag 3
void ColorFromRGB(const tq_color_i_rgb& color, ColorRecord& record);    // tag 34, components / 255
void ColorFromRGB8(const tq_color_i_rgb& color, ColorRecord& record);   // tag 2
// Null gives tag 0; a colour whose kind and class disagree raises the invalid-cast error.
ColorBytes ColorFromWinRT(tq_color* color);   // float components
ColorBytes ColorFromWinRT8(tq_color* color);  // byte components
// The full record of a public colour with float components (tag 0 for null and other kinds).
ColorRecord ColorRecordFromWinRT(tq_color* color);
// Null for a record of another model (N components, unknown tags).
Platform::CRuntimePtr<tq_color> ColorToWinRT(const ColorRecord& record);

// Dates: the platform's UTC time against the engine's local record, at the local offset in
// force now (or at `offsetMinutes`, local time minus UTC). A time outside the calendar raises
// 0x80074005; an invalid record gives UniversalTime 0.
OS::SystemTime SystemTimeFromDateTime(Platform::DateTime time);
OS::SystemTime SystemTimeFromDateTime(Platform::DateTime time, int32_t offsetMinutes);
Platform::DateTime DateTimeFromSystemTime(const OS::SystemTime& local);
Platform::DateTime DateTimeFromSystemTime(const OS::SystemTime& local, int32_t offsetMinutes);

tq_quad QuadFromWinRT(const Quad& quad);
Quad QuadToWinRT(const tq_quad& quad);

// The text of an engine string as a platform string (null gives the empty string); the string's
// reference is given up.
Platform::HString PlatformStringFromStr(ISmartPtr<IStr> text);
// A platform string as the engine takes it: zero-terminated, null for the empty (null) string.
inline const char16_t* TextOrNull(const Platform::HString& text) { return text.IsEmpty() ? nullptr : text.Data(); }

// A boundary index as the engine's unsigned lists take it: a negative one is as far out of range
// as a huge one.
inline uint32_t EngineIndex(int32_t index) { return index < 0 ? UINT32_MAX : static_cast<uint32_t>(index); }

// Display and threads.
bool IsUIThread();
// The main view's logical DPI, from any thread: it reads the display's snapshot and never waits
// for the user-interface thread. 96 when there is none.
float GetLogicalDpi();
// The pixel size of the display output showing the viewer's device; 0 x 0 when it cannot be
// known (a headless host has no outputs).
void GetScreenResolution(::TQ::Viewer::IViewerEx* viewer, int32_t& width, int32_t& height);
bool IsDesignModeEnabled();
// True on a thread that must not block (a user-interface thread).
bool IsNonBlockingThread();

// Lengths: DIPs times the logical DPI / 96, rounded to the nearest pixel and saturated to the
// 32-bit range; 0 and NaN give 0.
int32_t DipsToPixels(float dips);
int32_t DipsToPixels(float dips, float dpi);
float PixelsToDips(float pixels);
float PixelsToDips(float pixels, float dpi);

// Input flags.
enum PointerDeviceType : int32_t { PointerDeviceTouch = 0, PointerDevicePen = 1, PointerDeviceMouse = 2 };
constexpr uint32_t kTouchDeviceFlag = 0x20000000;
constexpr uint32_t kPenDeviceFlag = 0x10000000;
constexpr uint32_t kPenEraserFlag = 0x800000;
constexpr uint32_t kPenBarrelFlag = 0x400000;

uint32_t PointerDeviceFlags(int32_t deviceType);
// What the pointer flags are made of: the device of the point and its pen properties.
struct PointerPointInfo {
  int32_t deviceType = PointerDeviceMouse;
  float pressure = 0;
  bool isEraser = false;
  bool isBarrelButtonPressed = false;
};
// The device flag, and for a pen the eraser and barrel bits and the pressure x 1000 (the
// pressure taken as 0..1, NaN as 0) in the low 16 bits.
uint32_t GetPointerFlags(const PointerPointInfo& point);
// Control and Shift of the user-interface thread's window: 0x140000 and 0x20000 in the keyboard
// form, 0x100000 and 0x200000 in the pointer form; 0 without a window.
uint32_t GetModifierKeyFlags(bool keyboardForm);

// "TQ: UWP# <context> HRESULT: 0x... ; Description: <message>" at level 4.
void LogPlatformException(const char* context, Platform::HResult result, const char16_t* message);

}  // namespace TQ::UWP::Helpers
