/*
 * Does the calendar arithmetic for date records and turns them into text and back. DayNumber maps
 * a date to a running day count and SetFromDayNumber reverses it; the ISO week functions are built
 * on that pair and on DayOfWeek. Shifts between zones go through AddMinutes and the system
 * services, with offsets in minutes that are added to UTC to get local time. The weekday is
 * derived from year, month and day, so code that changes those fields must compute it again.
 */
#include "engine/foundation/records/date_record.h"

#include <cstdint>
#include <cstdio>

#include "engine/foundation/app/app.h"
#include "engine/os/system_time.h"
#include "engine/os/system_tools.h"

namespace TQ {

namespace {

constexpr uint16_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr uint16_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

uint16_t DaysInMonth(uint32_t year, uint32_t month) {
  // A month out of range counts as 31 days, which also keeps the table index valid.
  if (month < 1 || month > 12) return 31;
  return month == 2 && IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

OS::SystemTime ToSystemTime(const DateRecord& d) {
  // The weekday sits between month and day in both structures; the brace lists here and below
  // depend on that order.
  return OS::SystemTime{d.year, d.month, d.dayOfWeek, d.day, d.hour, d.minute, d.second, d.milliseconds};
}

DateRecord FromSystemTime(const OS::SystemTime& t) {
  return DateRecord{t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
}

// Moves a record by whole minutes through the system services. A record they reject (a day
// beyond its month's length that reached here from a parsed text) is first pulled back to the
// last day of its month, so that the conversion always yields a real date.
void AddMinutes(DateRecord& date, int64_t minutes) {
  const uint16_t last = DaysInMonth(date.year, date.month);
  if (date.day > last) date.day = last;
  OS::SystemTime t = ToSystemTime(date);
  if (minutes < INT32_MIN) minutes = INT32_MIN;
  if (minutes > INT32_MAX) minutes = INT32_MAX;
  // When the service refuses, the date keeps its old time, with the day already limited to its
  // month.
  if (OS::CSystemTools::Instance()->AddMinutes(t, static_cast<int32_t>(minutes))) date = FromSystemTime(t);
  date.dayOfWeek = DayOfWeek(date);
}

// A field of up to `width` digits at `pos`: 0 without moving when the first character is no
// digit, otherwise the value of its leading digits, moving past all `width` characters.
uint32_t ReadField(const AString& text, size_t& pos, size_t width) {
  if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return 0;
  uint32_t value = 0;
  for (size_t i = pos; i < pos + width && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  // Moves the full width even after fewer digits, so a one-digit field takes its separator with
  // it. In "2024-5-07" the month reads "5-" as 5, Skip then finds no dash, and the day still reads
  // 07.
  pos = pos + width < text.size() ? pos + width : text.size();
  return value;
}

void Skip(const AString& text, size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) ++pos;
}

}  // namespace

int32_t DateZone::OffsetAtLocal(const DateRecord& local) const {
  if (fixed) return offset;
  return OS::CSystemTools::Instance()->GetTimeZoneOffsetAt(ToSystemTime(local));
}

// Expects a UTC time, while OffsetAtLocal expects wall-clock time. Near a change of the zone's
// offset the two can answer differently for the same fields, so callers must pick the one that
// matches their record.
int32_t DateZone::OffsetAtUtc(const DateRecord& utc) const {
  if (fixed) return offset;
  return OS::CSystemTools::Instance()->GetTimeZoneOffsetAtUtc(ToSystemTime(utc));
}

DateZone GetSettingsDateZone() {
  // While the offset is the one the system reported at start-up, dates follow the local zone,
  // so that a date in another season gets the offset in force at that date. An offset the
  // application chose is one fixed zone.
  CAppSettings& settings = CApp::Instance()->Settings();
  if (settings.IsStartupTimeZone()) return DateZone::Local();
  return DateZone::Fixed(settings.GetTimeZoneOffset());
}

DateRecord MakeDate(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                    uint16_t second) {
  DateRecord date{year, month, 0, day, hour, minute, second, 0};
  date.dayOfWeek = DayOfWeek(date);
  return date;
}

DateRecord CopyDateWithWeekday(const DateRecord& date) {
  DateRecord copy = date;
  copy.dayOfWeek = DayOfWeek(copy);
  return copy;
}

uint16_t DayOfWeek(const DateRecord& date) {
  const int64_t month = date.month;
  // January and February count as months 11 and 12 of the year before, which puts the leap day at
  // the end of the counted year; k is 1 for them and 0 for March to December.
  const int64_t k = (14 - month) / 12;
  const int64_t y = int64_t{date.year} - k;
  // C++ remainders take the sign of the dividend, so a month above 14 would give a negative value
  // without the second wrap.
  const int64_t monthTerm = ((14 - month) % 12 + 12) % 12;
  // The result is 0 for Sunday to 6 for Saturday. For 1 January 2024: y = 2023, monthTerm = 1, and
  // 2023 + 28 + 5 + 505 + 1 - 20 + 7000 = 9542, which leaves 1, a Monday.
  const int64_t s = y + (372 - monthTerm * 31) / 12 + y / 400 + y / 4 + date.day - y / 100 + 7000;
  return static_cast<uint16_t>((s % 7 + 7) % 7);
}

bool IsLeapYear(uint32_t year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

bool IsValidDate(const DateRecord& date) {
  // A narrower range than the 1900 to 3000 that formatting and parsing accept. The time fields are
  // not checked.
  if (date.year < 1901 || date.year > 2199) return false;
  if (date.month < 1 || date.month > 12) return false;
  return date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

int32_t DayNumber(const DateRecord& date) {
  const int32_t year = date.year;
  const uint32_t month = date.month >= 1 && date.month <= 12 ? date.month : 1;
  int32_t n = year * 365 + year / 4 + year / 400 - year / 100 + kDaysBeforeMonth[month - 1] + date.day;
  // The year / 4 terms already count this year's leap day, which has not come yet in January and
  // February. So 31 December 2023 is 739250 and 1 January 2024 is 739251, not 739252.
  if (month <= 2 && IsLeapYear(date.year)) --n;
  return n;
}

void SetFromDayNumber(DateRecord& date, int32_t number) {
  // Limits the number to what a 16-bit year can hold, from 1 January 0 to 31 December 65535.
  const int32_t first = DayNumber(DateRecord{0, 1, 0, 1, 0, 0, 0, 0});
  const int32_t last = DayNumber(DateRecord{65535, 12, 0, 31, 0, 0, 0, 0});
  if (number < first) number = first;
  if (number > last) number = last;
  // Leap days make this guess too late or exact, never too early, so stepping back is enough:
  // 739251 / 365 gives 2025, and one step reaches 2024. The time fields of the record are left
  // alone.
  int32_t year = number / 365;
  if (year > 65535) year = 65535;
  while (year > 0 && number < DayNumber(DateRecord{static_cast<uint16_t>(year), 1, 0, 1, 0, 0, 0, 0})) --year;
  int32_t rest = number - DayNumber(DateRecord{static_cast<uint16_t>(year), 1, 0, 1, 0, 0, 0, 0});
  uint16_t month = 1;
  while (month < 12 && rest >= DaysInMonth(year, month)) rest -= DaysInMonth(year, month++);
  date.year = static_cast<uint16_t>(year);
  date.month = month;
  date.day = static_cast<uint16_t>(rest + 1);
  date.dayOfWeek = DayOfWeek(date);
}

int32_t GetISOWeek(const DateRecord& date, uint16_t& weekYear) {
  const DateRecord jan1{date.year, 1, 0, 1, 0, 0, 0, 0};
  int32_t w = DayOfWeek(jan1);
  // Weekdays run from Monday 1 to Sunday 7 here, so DayOfWeek's 0 becomes 7.
  if (w == 0) w = 7;
  int32_t n = DayNumber(date) - DayNumber(jan1);
  if (w > 4) {
    // 1 January on Friday to Sunday: its first days belong to the last week of the year before.
    if (n < 8 - w && date.year > 0) {
      return GetISOWeek(DateRecord{static_cast<uint16_t>(date.year - 1), 12, 0, 31, 0, 0, 0, 0}, weekYear);
    }
    // Shifts n so that the Monday of week 1 is day 0; the other branch does the same for a week 1
    // that begins on or before 1 January.
    n += w - 8;
  } else {
    n += w - 1;
  }
  if (date.month == 12 && date.day > 28) {
    int32_t weekday = DayOfWeek(date);
    if (weekday == 0) weekday = 7;
    // The left side is the weekday number 31 December would have, counted on from this date. Below
    // 4, that week has its Thursday in January and is week 1 of the next year: Monday 30 December
    // 2024 gives 1 - 30 + 31 = 2.
    if (weekday - date.day + 31 < 4) {
      weekYear = static_cast<uint16_t>(date.year + 1);
      return 1;
    }
  }
  weekYear = date.year;
  return n < 0 ? 1 : n / 7 + 1;
}

bool SetDateFromWeek(DateRecord& date, int32_t week, int32_t weekday) {
  if (week < 1 || week > 53 || weekday < 1 || weekday > 7) return false;
  // 4 January is always in ISO week 1, so its weekday locates that week's Monday. Year 2020, week
  // 53, weekday 5: 4 January is a Saturday (6), and 371 + 5 - 6 - 7 = 363 days later is 1 January
  // 2021, so the year can change.
  const DateRecord jan4{date.year, 1, 0, 4, 0, 0, 0, 0};
  int32_t j = DayOfWeek(jan4);
  if (j == 0) j = 7;
  SetFromDayNumber(date, week * 7 + weekday + DayNumber(jan4) - j - 7);
  return true;
}

int32_t CompareDates(const DateRecord& a, const DateRecord& b) {
  const uint16_t DateRecord::*fields[] = {&DateRecord::year, &DateRecord::month,  &DateRecord::day,
                                          &DateRecord::hour, &DateRecord::minute, &DateRecord::second};
  for (auto field : fields) {
    if (a.*field != b.*field) return a.*field < b.*field ? -1 : 1;
  }
  // Times are equal within the same tenth of a second: 140 and 199 ms match, 199 and 200 do not.
  // The weekday takes no part.
  if (a.milliseconds / 100 == b.milliseconds / 100) return 0;
  return a.milliseconds > b.milliseconds ? 1 : -1;
}

DateRecord GetCurrentDate(const DateZone& zone) {
  OS::SystemTime now{};
  OS::CSystemTools::Instance()->GetSystemTime(now);
  DateRecord date = FromSystemTime(now);
  AddMinutes(date, zone.OffsetAtUtc(date));
  return date;
}

AString FormatCurrentDate(const DateZone& zone) { return FormatDateString(GetCurrentDate(zone), true, zone); }

AString FormatDateString(const DateRecord& date, bool pdf, const DateZone& zone) {
  if (date.year < 1900 || date.year > 3000 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > 31) {
    return AString();
  }
  const int64_t z = zone.OffsetAtLocal(date);
  const char sign = z >= 0 ? '+' : '-';
  // Widened to 64 bits before negation, so the smallest 32-bit offset cannot overflow. An offset
  // of -330 gives '-', 5 and 30.
  const int64_t magnitude = z >= 0 ? z : -z;
  const unsigned long hh = static_cast<unsigned long>(magnitude / 60);
  const unsigned long mm = static_cast<unsigned long>(magnitude % 60);
  char text[96];
  // Only the PDF form shortens a zero offset to Z; the other form writes +00:00.
  if (pdf && z == 0) {
    std::snprintf(text, sizeof text, "D:%04hu%02hu%02hu%02hu%02hu%02huZ", date.year, date.month, date.day,
                  date.hour, date.minute, date.second);
  } else if (pdf) {
    std::snprintf(text, sizeof text, "D:%04hu%02hu%02hu%02hu%02hu%02hu%c%02lu'%02lu'", date.year, date.month,
                  date.day, date.hour, date.minute, date.second, sign, hh, mm);
  } else {
    std::snprintf(text, sizeof text, "%04hu-%02hu-%02huT%02hu:%02hu:%02hu%c%02lu:%02lu", date.year,
                  date.month, date.day, date.hour, date.minute, date.second, sign, hh, mm);
  }
  return AString(text);
}

DateRecord ParseDateString(const AString& text, const DateZone& zone) {
  DateRecord date{};
  size_t pos = 0;
  if (!text.empty() && text[0] == 'D') pos = text.size() > 1 && text[1] == ':' ? 2 : 1;

  const uint32_t year = ReadField(text, pos, 4);
  // Failure is reported as an all-zero record, so callers can recognise it by year 0.
  if (year < 1900 || year > 3000) return date;
  date.year = static_cast<uint16_t>(year);

  Skip(text, pos, '-');
  uint32_t month = ReadField(text, pos, 2);
  // A missing month reads as 0 and becomes 1, as does the day below, so a text with only a year
  // means 1 January.
  date.month = static_cast<uint16_t>(month == 0 ? 1 : month > 12 ? 12 : month);
  Skip(text, pos, '-');
  uint32_t day = ReadField(text, pos, 2);
  date.day = static_cast<uint16_t>(day == 0 ? 1 : day > 31 ? 31 : day);

  Skip(text, pos, 'T');
  uint32_t hour = ReadField(text, pos, 2);
  Skip(text, pos, ':');
  uint32_t minute = ReadField(text, pos, 2);
  Skip(text, pos, ':');
  uint32_t second = ReadField(text, pos, 2);
  if (hour >= 24) {
    // An hour past the end of the day moves the whole time to 23:59:59 instead of rolling into the
    // next day.
    hour = 23, minute = 59, second = 59;
  } else if (minute > 59) {
    minute = 59, second = 59;
  } else if (second > 59) {
    second = 59;
  }
  date.hour = static_cast<uint16_t>(hour);
  date.minute = static_cast<uint16_t>(minute);
  date.second = static_cast<uint16_t>(second);

  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  }

  // Stays 0 for Z or when no offset is given, so such a text is taken as UTC.
  int32_t sign = 0;
  int32_t zoneMinutes = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    sign = text[pos] == '+' ? 1 : -1;
    ++pos;
    zoneMinutes = static_cast<int32_t>(ReadField(text, pos, 2)) * 60;
    if (pos < text.size() && (text[pos] == '\'' || text[pos] == ':')) {
      ++pos;
      zoneMinutes += static_cast<int32_t>(ReadField(text, pos, 2));
    }
  }

  // To UTC with the text's own offset, then into the zone with the offset in force at that
  // instant.
  AddMinutes(date, -int64_t{sign} * zoneMinutes);
  // Must follow the shift above, since OffsetAtUtc needs the date in UTC. For 12:00+02:00 and a
  // zone at +60 the steps give 10:00 and then 11:00. That first shift also turns 31 February into
  // the month's last day, even when it moves by 0 minutes.
  AddMinutes(date, zone.OffsetAtUtc(date));
  date.milliseconds = 0;
  return date;
}

}  // namespace TQ
