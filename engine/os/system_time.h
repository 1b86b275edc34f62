#pragma once
// The calendar record of the system services: eight unsigned 16-bit fields, local time or UTC
// as each operation says. Its layout is the one DateRecord uses.

#include <cstdint>

namespace TQ::OS {

struct SystemTime {
  uint16_t year;
  uint16_t month;      // 1..12
  uint16_t dayOfWeek;  // 0 Sunday .. 6 Saturday
  uint16_t day;        // 1..31
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};
static_assert(sizeof(SystemTime) == 16);

// A file time counts 100-nanosecond units since 1 January 1601 UTC.
constexpr int64_t kFileTimeUnitsPerMinute = 600000000;

// Gregorian calendar conversions. A record converts when every field but the weekday is in range
// (years 1601 to 30827); a file time converts when it is below 2^63.
bool SystemTimeToFileTime(const SystemTime& record, uint64_t& fileTime);
bool FileTimeToSystemTime(uint64_t fileTime, SystemTime& record);

}  // namespace TQ::OS
