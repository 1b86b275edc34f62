#pragma once
// One sample of a pointer: which pointer of which device, where (DIPs), when, and the state of its
// buttons, pen and wheel at that moment. Points are values: the input injector makes them, routed
// pointer events and the gesture recognizer carry them.

#include <cstdint>

#include "platform/rt/values.h"

namespace TQ::Platform::Xaml {

enum class PointerDeviceType : int32_t { Touch = 0, Pen = 1, Mouse = 2 };

struct PointerPointProperties {
  bool isLeftButtonPressed = false;
  bool isRightButtonPressed = false;
  bool isMiddleButtonPressed = false;
  // Pen: the tip's pressure, 0..1 as the device reports it (the device may report anything).
  float pressure = 0.5f;
  bool isEraser = false;
  bool isBarrelButtonPressed = false;
  // Wheel events: the turn in the platform's units (120 per notch), and whether it is the tilt
  // wheel.
  int32_t mouseWheelDelta = 0;
  bool isHorizontalMouseWheel = false;
};

struct PointerPoint {
  uint32_t pointerId = 1;
  PointerDeviceType deviceType = PointerDeviceType::Mouse;
  // Relative to the element the point was taken for. The raw position is the device's, before any
  // prediction or smoothing; the stand-in has none, so the two are the same.
  Point position;
  Point rawPosition;
  // Microseconds on the user-interface thread's clock.
  uint64_t timestamp = 0;
  bool isInContact = false;
  PointerPointProperties properties;
};

// The pointer a routed pointer event is about.
struct Pointer {
  uint32_t pointerId = 1;
  PointerDeviceType deviceType = PointerDeviceType::Mouse;
  bool isInContact = false;
};

// Modifier keys of a pointer event (the platform's VirtualKeyModifiers bits).
enum VirtualKeyModifiers : uint32_t {
  ModifierNone = 0,
  ModifierControl = 1,
  ModifierMenu = 2,
  ModifierShift = 4,
  ModifierWindows = 8
};

}  // namespace TQ::Platform::Xaml
