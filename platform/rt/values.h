#pragma once
// The runtime's plain value types: times, colours and the geometry of the user interface.

#include <cstdint>

namespace TQ::Platform {

// A point in time: 100-nanosecond units since 1601-01-01 00:00 UTC.
struct DateTime {
  int64_t UniversalTime = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// A span of time in 100-nanosecond units.
struct TimeSpan {
  int64_t Duration = 0;
  friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
  static constexpr TimeSpan FromMilliseconds(int64_t ms) { return TimeSpan{ms * 10000}; }
};

struct Color {
  uint8_t A = 0;
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

struct Point {
  float X = 0;
  float Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  float Width = 0;
  float Height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  float X = 0;
  float Y = 0;
  float Width = 0;
  float Height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The token an event hands out for one added handler; 0 is never handed out.
struct EventRegistrationToken {
  int64_t Value = 0;
  friend bool operator==(const EventRegistrationToken&, const EventRegistrationToken&) = default;
};

}  // namespace TQ::Platform
