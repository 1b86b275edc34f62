#include "engine/winrt/helper/platform_helpers.h"

#include <cmath>
#include <limits>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/color_service.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/viewer.h"
#include "platform/async_operation.h"
#include "platform/d3d/d3d11_device.h"
#include "platform/rt/boundary_guard.h"
#include "platform/rt/ui_services.h"

namespace TQ::UWP::Helpers {

using namespace Platform;

namespace {

constexpr HResult kInvalidCast = static_cast<HResult>(0x80004002u);
constexpr int64_t kTicksPerMinute = 600000000;

template <class T>
T& As(tq_color& color) {
  T* typed = dynamic_cast<T*>(&color);
  if (!typed) ThrowRuntimeError(kInvalidCast);
  return *typed;
}

float Unit(uint8_t byte) { return static_cast<float>(byte) / 255.0f; }

// The record of a public colour, float or byte components.
ColorRecord RecordOf(tq_color* color, bool floats) {
  ColorRecord record{};
  if (!color) return record;
  auto put = [&](int i, uint8_t v) {
    if (floats)
      record.SetFloat(i, Unit(v));
    else
      record.data[i] = v;
  };
  switch (color->GetKind()) {
    case 1:
      record.tag = floats ? ColorTagGrayFloat : ColorTagGray8;
      put(0, As<tq_color_i_g>(*color).GetGray());
      break;
    case 2: {
      auto& c = As<tq_color_i_rgb>(*color);
      record.tag = floats ? ColorTagRGBFloat : ColorTagRGB8;
      put(0, c.GetR()), put(1, c.GetG()), put(2, c.GetB());
      break;
    }
    case 3: {
      auto& c = As<tq_color_i_rgba>(*color);
      record.tag = floats ? ColorTagRGBAFloat : ColorTagRGBA8;
      put(0, c.GetR()), put(1, c.GetG()), put(2, c.GetB()), put(3, c.GetA());
      break;
    }
    case 4: {
      auto& c = As<tq_color_i_cmyk>(*color);
      record.tag = floats ? ColorTagCMYKFloat : ColorTagCMYK8;
      put(0, c.GetC()), put(1, c.GetM()), put(2, c.GetY()), put(3, c.GetK());
      break;
    }
    default:
      break;
  }
  return record;
}

ColorBytes Compact(const ColorRecord& record) {
  if (record.tag == ColorTagNone) {
    ColorBytes none(static_cast<uint8_t*>(std::malloc(1)));
    if (!none) ThrowEngineError(ErrorOutOfMemory);
    none[0] = ColorTagNone;
    return none;
  }
  ColorBytes bytes = ColorToCompactBytes(record);
  if (!bytes) ThrowEngineError(ErrorOutOfMemory);
  return bytes;
}

Graphics::IColor* ColorService() {
  CApp* app = CApp::Instance();
  if (!app) ThrowEngineError(ErrorInvalidUse);
  return app->GetFactory()->GetColorService();
}

int32_t LocalOffset() { return OS::CSystemTools::Instance()->GetTimeZoneOffset(); }

const void* AsPointer(HResult result) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(static_cast<uint32_t>(result)));
}

void LogFailedResult(HResult result, int32_t line) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log) return;
  if (log->IsLevel(4)) {
    LogLine text(log);
    text << "TQ: "
         << "UWP# "
         << "FAILED HRESULT: ";
    log->WritePointer(AsPointer(result));
    text << "\n";
  }
  if (log->IsLevel(5)) {
    LogLine(log) << "TQ: "
                 << "UWP# "
                 << "TQ::UWP::Helpers::GetScreenResolution"
                 << "; " << __FILE__ << "(" << line << ")"
                 << "\n";
  }
}

}  // namespace

uint8_t* GetBufferData(IBuffer* buffer) {
  if (!buffer) ThrowRuntimeError(kInvalidArgument);
  uint8_t* bytes = nullptr;
  ThrowIfFailed(buffer->Buffer(&bytes));
  if (!bytes) ThrowRuntimeError(kInvalidArgument);
  return bytes;
}

void ColorFromRGBA(const tq_color_i_rgba& color, ColorRecord& record) {
  record.tag = ColorTagRGBA8;
  record.data[0] = color.GetR(), record.data[1] = color.GetG(), record.data[2] = color.GetB();
  record.data[3] = color.GetA();
}

void ColorFromRGB(const tq_color_i_rgb& color, ColorRecord& record) {
  record.tag = ColorTagRGBFloat;
  record.SetFloat(0, Unit(color.GetR()));
  record.SetFloat(1, Unit(color.GetG()));
  record.SetFloat(2, Unit(color.GetB()));
}

void ColorFromRGB8(const tq_color_i_rgb& color, ColorRecord& record) {
  record.tag = ColorTagRGB8;
  record.data[0] = color.GetR(), record.data[1] = color.GetG(), record.data[2] = color.GetB();
}

ColorBytes ColorFromWinRT(tq_color* color) {
  return Guarded(nullptr, [&] { return Compact(RecordOf(color, true)); });
}

ColorRecord ColorRecordFromWinRT(tq_color* color) {
  return Guarded(nullptr, [&] { return RecordOf(color, true); });
}

ColorBytes ColorFromWinRT8(tq_color* color) {
  return Guarded(nullptr, [&] { return Compact(RecordOf(color, false)); });
}

CRuntimePtr<tq_color> ColorToWinRT(const ColorRecord& source) {
  return Guarded(nullptr, [&]() -> CRuntimePtr<tq_color> {
    ColorRecord record = source;
    ColorRecord converted{};
    switch (source.tag) {
      case ColorTagGrayFloat:
        converted.tag = ColorTagGray8;
        break;
      case ColorTagRGBFloat:
        converted.tag = ColorTagRGB8;
        break;
      case ColorTagRGBAFloat:
        converted.tag = ColorTagRGBA8, converted.data[3] = 255;
        break;
      case ColorTagCMYKFloat:
        converted.tag = ColorTagCMYK8;
        converted.data[0] = converted.data[1] = converted.data[2] = converted.data[3] = 255;
        break;
      default:
        break;
    }
    if (converted.tag != ColorTagNone) {
      ColorService()->Convert(source, converted);
      record = converted;
    }
    const uint8_t* d = record.data;
    switch (record.tag) {
      case ColorTagNone:
        return tq_color_n::Create();
      case ColorTagGray8:
        return tq_color_i_g::Create(d[0]);
      case ColorTagRGB8:
        return tq_color_i_rgb::Create(d[0], d[1], d[2]);
      case ColorTagRGBA8:
        return tq_color_i_rgba::Create(d[0], d[1], d[2], d[3]);
      case ColorTagCMYK8:
        return tq_color_i_cmyk::Create(d[0], d[1], d[2], d[3]);
      default:
        return nullptr;
    }
  });
}

OS::SystemTime SystemTimeFromDateTime(DateTime time) { return SystemTimeFromDateTime(time, LocalOffset()); }

OS::SystemTime SystemTimeFromDateTime(DateTime time, int32_t offsetMinutes) {
  return Guarded(nullptr, [&] {
    OS::ISystemTools* tools = OS::CSystemTools::Instance();
    OS::SystemTime record{};
    if (time.UniversalTime < 0 ||
        !tools->FileTimeToSystemTime(static_cast<uint64_t>(time.UniversalTime), record) ||
        !tools->AddMinutes(record, offsetMinutes)) {
      ThrowEngineError(ErrorInvalidFormat);
    }
    return record;
  });
}

DateTime DateTimeFromSystemTime(const OS::SystemTime& local) {
  return DateTimeFromSystemTime(local, LocalOffset());
}

DateTime DateTimeFromSystemTime(const OS::SystemTime& local, int32_t offsetMinutes) {
  uint64_t fileTime = 0;
  if (!OS::CSystemTools::Instance()->SystemTimeToFileTime(local, fileTime) ||
      fileTime > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return DateTime{0};
  }
  return DateTime{static_cast<int64_t>(fileTime) - int64_t{offsetMinutes} * kTicksPerMinute};
}

tq_quad QuadFromWinRT(const Quad& q) {
  tq_quad quad{};
  quad.p[0].x = q.X1, quad.p[0].y = q.Y1, quad.p[1].x = q.X2, quad.p[1].y = q.Y2;
  quad.p[2].x = q.X3, quad.p[2].y = q.Y3, quad.p[3].x = q.X4, quad.p[3].y = q.Y4;
  return quad;
}

Quad QuadToWinRT(const tq_quad& quad) {
  return Quad{quad.p[0].x, quad.p[0].y, quad.p[1].x, quad.p[1].y,
              quad.p[2].x, quad.p[2].y, quad.p[3].x, quad.p[3].y};
}

HString PlatformStringFromStr(ISmartPtr<IStr> text) {
  return Guarded(nullptr, [&] {
    if (!text) return HString();
    const std::u16string_view view = text->GetView();
    return HString(view.data(), view.size());
  });
}

bool IsUIThread() { return IsUiThread(); }

float GetLogicalDpi() {
  const float dpi = GetLogicalDpiSnapshot();
  return std::isfinite(dpi) && dpi > 0 ? dpi : 96.0f;
}

void GetScreenResolution(::TQ::Viewer::IViewerEx* viewer, int32_t& width, int32_t& height) {
  width = 0;
  height = 0;
  try {
    auto* device = viewer ? static_cast<IUnknown*>(viewer->GetRenderDevice()) : nullptr;
    if (!device) ThrowEngineError(ErrorInvalidFormat);
    TComPtr<IDXGIDevice> dxgi;
    HRESULT hr = device->QueryInterface(dxgi.GetAddressOf());
    if (FAILED(hr)) {
      LogFailedResult(hr, __LINE__);
      ThrowEngineError(ErrorInvalidFormat);
    }
    IDXGIAdapter* adapter = nullptr;
    hr = dxgi->GetAdapter(&adapter);
    if (FAILED(hr) || !adapter) {
      LogFailedResult(hr, __LINE__);
      ThrowEngineError(ErrorInvalidFormat);
    }
    // The stand-in's adapters have no outputs to enumerate.
    ThrowEngineError(ErrorInvalidFormat);
  } catch (...) {
    width = 0;
    height = 0;
  }
}

bool IsDesignModeEnabled() { return Platform::IsDesignModeEnabled(); }
bool IsNonBlockingThread() { return IsDispatcherThread(); }

int32_t DipsToPixels(float dips) { return DipsToPixels(dips, GetLogicalDpi()); }

int32_t DipsToPixels(float dips, float dpi) {
  if (dips == 0 || std::isnan(dips) || !std::isfinite(dpi)) return 0;
  const double pixels = std::round(static_cast<double>(dips) * dpi / 96.0);
  if (std::isnan(pixels)) return 0;
  if (pixels >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (pixels <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(pixels);
}

float PixelsToDips(float pixels) { return PixelsToDips(pixels, GetLogicalDpi()); }

float PixelsToDips(float pixels, float dpi) {
  if (pixels == 0 || std::isnan(pixels) || !std::isfinite(dpi) || dpi <= 0) return 0;
  return static_cast<float>(static_cast<double>(pixels) * 96.0 / dpi);
}

uint32_t PointerDeviceFlags(int32_t deviceType) {
  switch (deviceType) {
    case PointerDeviceTouch:
      return kTouchDeviceFlag;
    case PointerDevicePen:
      return kPenDeviceFlag;
    default:
      return 0;
  }
}

uint32_t GetPointerFlags(const PointerPointInfo& point) {
  uint32_t flags = PointerDeviceFlags(point.deviceType);
  if (point.deviceType != PointerDevicePen) return flags;
  // Pressure is 0..1; anything else (NaN included) is brought into that range before it becomes
  // an integer, so the conversion is always defined.
  const float pressure = std::isnan(point.pressure) ? 0.0f : std::fmin(std::fmax(point.pressure, 0.0f), 1.0f);
  const auto thousandths = static_cast<uint32_t>(pressure * 1000.0f);
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5)) {
    LogLine line(log);
    line << "TQ: "
         << "UWP# "
         << "Pen Pointer Info. Pressure: " << thousandths;
    if (point.isEraser) line << ", Eraser";
    if (point.isBarrelButtonPressed) line << ", BarrelButtonPressed";
    line << "\n";
  }
  if (point.isEraser) flags |= kPenEraserFlag;
  if (point.isBarrelButtonPressed) flags |= kPenBarrelFlag;
  return flags | (thousandths & 0xFFFF);
}

uint32_t GetModifierKeyFlags(bool keyboardForm) {
  constexpr int32_t kShift = 16, kControl = 17;
  uint32_t flags = 0;
  if (GetWindowKeyState(kControl) & KeyStateDown) flags |= keyboardForm ? 0x140000 : 0x100000;
  if (GetWindowKeyState(kShift) & KeyStateDown) flags |= keyboardForm ? 0x20000 : 0x200000;
  return flags;
}

void LogPlatformException(const char* context, HResult result, const char16_t* message) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(4)) return;
  LogLine text(log);
  text << "TQ: "
       << "UWP# " << (context ? context : "") << " HRESULT: ";
  log->WritePointer(AsPointer(result));
  text << "; Description: " << (message ? message : u"") << "\n";
}

}  // namespace TQ::UWP::Helpers
