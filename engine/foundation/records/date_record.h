#pragma once
// Dates of the engine: the calendar record, Gregorian calendar arithmetic and ISO weeks, and
// the two text forms of dates in documents ("D:" dates and ISO 8601 dates of XMP metadata).

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

// The platform's system-time layout. A record of all zeros stands for no date.
struct DateRecord {
  uint16_t year;
  uint16_t month;      // 1-12
  uint16_t dayOfWeek;  // 0 Sunday ... 6 Saturday
  uint16_t day;        // 1-31
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};

// The zone in which dates are written and into which parsed dates are converted. The local
// zone follows the system's daylight-saving rules: each date gets the offset in force at that
// date, not the offset of today. A fixed zone has one offset all year.
struct DateZone {
  bool fixed = false;
  int32_t offset = 0;  // minutes east of UTC (local time minus UTC), used when fixed

  static DateZone Local() { return DateZone{}; }
  static DateZone Fixed(int32_t minutes) { return DateZone{true, minutes}; }

  // The offset in force at a date and time given in this zone.
  int32_t OffsetAtLocal(const DateRecord& local) const;
  // The offset in force at an instant given in UTC.
  int32_t OffsetAtUtc(const DateRecord& utc) const;
};

// The zone of the application settings.
DateZone GetSettingsDateZone();

DateRecord MakeDate(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                    uint16_t second);
DateRecord CopyDateWithWeekday(const DateRecord& date);

// 0 Sunday ... 6 Saturday.
uint16_t DayOfWeek(const DateRecord& date);
bool IsLeapYear(uint32_t year);
// Year 1901-2199, month 1-12 and a day that exists in that month.
bool IsValidDate(const DateRecord& date);
// Days since the start of the calendar; consecutive dates give consecutive numbers.
int32_t DayNumber(const DateRecord& date);
// Sets year, month, day and weekday from a day number; the time of day is kept. Numbers outside
// the years 0-65535 are clamped to them.
void SetFromDayNumber(DateRecord& date, int32_t number);
// The ISO 8601 week (Monday first, week 1 holds 4 January); `weekYear` receives the year the
// week belongs to, which differs from the date's year around New Year.
int32_t GetISOWeek(const DateRecord& date, uint16_t& weekYear);
// Moves the date to a weekday (1 Monday ... 7 Sunday) of an ISO week (1-53) of its year; false
// and nothing changed when either is out of range.
bool SetDateFromWeek(DateRecord& date, int32_t week, int32_t weekday);
// -1 when `a` is earlier than `b`, 1 when later, 0 when equal to the tenth of a second.
int32_t CompareDates(const DateRecord& a, const DateRecord& b);

// The current date and time in the zone.
DateRecord GetCurrentDate(const DateZone& zone = GetSettingsDateZone());
// The current date as a "D:" date.
AString FormatCurrentDate(const DateZone& zone = GetSettingsDateZone());
// The record, taken to be in the zone, as a "D:" date (`pdf`) or an ISO 8601 date with the
// zone's offset at that date; empty for a record outside the years 1900-3000 or with a month
// or day out of range.
AString FormatDateString(const DateRecord& date, bool pdf, const DateZone& zone = GetSettingsDateZone());
// Reads a "D:" or ISO 8601 date and converts it into the zone. Never fails: out-of-range fields
// are clamped, and a year outside 1900-3000 gives the zero record.
DateRecord ParseDateString(const AString& text, const DateZone& zone = GetSettingsDateZone());

}  // namespace TQ
