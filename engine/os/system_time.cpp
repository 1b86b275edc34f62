/*
 * Converts between calendar records and file times by way of a day count. Both directions share
 * the same day-number arithmetic and the day number of 1 January 1601, from which file times
 * count.
 */
#include "engine/os/system_time.h"

namespace TQ::OS {
namespace {

constexpr int64_t kUnitsPerMillisecond = 10000;
constexpr int64_t kUnitsPerDay = 864000000000;

// Days from 1970-01-01 to a Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // The year is taken to begin in March, so that a leap day is its last day and month lengths need
  // no special case. For 1970-01-01 the year becomes 1969, and 4 * 146097 + 135080 - 719468 gives
  // 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so 10 and 11 are January and February, which belong to the next
  // calendar year.
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int64_t m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

const int64_t kDays1601 = DaysFromCivil(1601, 1, 1);

}  // namespace

bool SystemTimeToFileTime(const SystemTime& r, uint64_t& fileTime) {
  // The month must be checked before DaysInMonth uses it as an index. dayOfWeek is ignored, and
  // fileTime stays untouched on failure.
  if (r.year < 1601 || r.year > 30827 || r.month < 1 || r.month > 12 || r.day < 1 ||
      r.day > DaysInMonth(r.year, r.month) || r.hour > 23 || r.minute > 59 || r.second > 59 ||
      r.milliseconds > 999)
    return false;
  const int64_t days = DaysFromCivil(r.year, r.month, r.day) - kDays1601;
  const int64_t seconds = days * 86400 + r.hour * 3600 + r.minute * 60 + r.second;
  fileTime = static_cast<uint64_t>(seconds * 10000000 + r.milliseconds * kUnitsPerMillisecond);
  return true;
}

bool FileTimeToSystemTime(uint64_t fileTime, SystemTime& r) {
  // Checked before any field is written, so a refused value leaves the record as it was.
  if (fileTime >= (uint64_t{1} << 63)) return false;
  const int64_t ft = static_cast<int64_t>(fileTime);
  const int64_t days = ft / kUnitsPerDay;
  int64_t rest = ft % kUnitsPerDay;
  int64_t y, m, d;
  CivilFromDays(days + kDays1601, y, m, d);
  r.year = static_cast<uint16_t>(y);
  r.month = static_cast<uint16_t>(m);
  r.day = static_cast<uint16_t>(d);
  // 1 January 1601 was a Monday.
  r.dayOfWeek = static_cast<uint16_t>((days + 1) % 7);
  r.hour = static_cast<uint16_t>(rest / (3600 * 10000000LL));
  rest %= 3600 * 10000000LL;
  r.minute = static_cast<uint16_t>(rest / (60 * 10000000LL));
  rest %= 60 * 10000000LL;
  r.second = static_cast<uint16_t>(rest / 10000000LL);
  rest %= 10000000LL;
  r.milliseconds = static_cast<uint16_t>(rest / kUnitsPerMillisecond);
  return true;
}

}  // namespace TQ::OS
