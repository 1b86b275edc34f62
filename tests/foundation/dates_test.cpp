/*
 * Checks calendar arithmetic on DateRecord and its PDF and XMP text forms against the standard
 * library, fixed tables and the C library's local time. The calendar tests build records with
 * MakeDate and cross-check day numbers, weekdays, validity and ISO weeks. The text tests format
 * and parse with an explicit DateZone; those using DateZone::Local first install a TZ rule through
 * ScopedZone, which has to outlive the local conversions. CompareDates looks no finer than tenths
 * of a second, and ExpectDate ignores weekday and milliseconds, so tests that care about those
 * check them separately.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/foundation/records/date_record.h"

namespace TQ {
namespace {

namespace chr = std::chrono;

// Copies by explicit size, so a NUL inside the string shows up as a difference instead of cutting
// the text short.
std::string Text(const AString& s) { return std::string(s.data(), s.size()); }

// Uses EXPECT rather than ASSERT, so one wrong date reports each field that differs.
void ExpectDate(const DateRecord& d, int year, int month, int day, int hour, int minute, int second) {
  EXPECT_EQ(d.year, year);
  EXPECT_EQ(d.month, month);
  EXPECT_EQ(d.day, day);
  EXPECT_EQ(d.hour, hour);
  EXPECT_EQ(d.minute, minute);
  EXPECT_EQ(d.second, second);
}

// Runs the test body in a zone given by a POSIX TZ rule, restoring the process's zone after.
class ScopedZone {
 public:
  explicit ScopedZone(const char* rule) {
    // The old value is copied before setenv runs, because a later setenv may invalidate the
    // pointer getenv returned.
    if (const char* old = std::getenv("TZ")) m_old = old, m_had = true;
    setenv("TZ", rule, 1);
    // The C library need not notice a changed TZ in localtime_r by itself; tzset makes it read the
    // variable again.
    tzset();
  }
  ~ScopedZone() {
    if (m_had) {
      setenv("TZ", m_old.c_str(), 1);
    } else {
      // An unset TZ and an empty one can mean different zones, so a variable that was absent is
      // removed, not set to an empty text.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string m_old;
  // Tells a TZ that was absent from one that was set but empty; m_old is empty in both cases.
  bool m_had = false;
};

// Central European time: +60 minutes, +120 from the last Sunday of March to that of October.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(Calendar, EveryDayAgreesWithTheStandardCalendar) {
  // Day numbers, weekdays, validity and ISO weeks of every day from 1899 to 2201 checked
  // against the standard library's calendar.
  int32_t previous = 0;
  // The range runs past both ends of what IsValidDate accepts, and covers 2000, a leap year, as
  // well as 1900 and 2100, which are not.
  for (chr::sys_days day = chr::sys_days(chr::year(1899) / 1 / 1);
       day <= chr::sys_days(chr::year(2201) / 12 / 31); day += chr::days(1)) {
    const chr::year_month_day ymd(day);
    const DateRecord date = MakeDate(static_cast<uint16_t>(static_cast<int>(ymd.year())),
                                     static_cast<uint16_t>(static_cast<unsigned>(ymd.month())),
                                     static_cast<uint16_t>(static_cast<unsigned>(ymd.day())), 0, 0, 0);
    const chr::weekday weekday(day);
    // c_encoding counts from Sunday as 0 to Saturday as 6, so dayOfWeek is held to that numbering.
    ASSERT_EQ(date.dayOfWeek, weekday.c_encoding()) << date.year << "-" << date.month << "-" << date.day;

    const int32_t number = DayNumber(date);
    // Zero marks the first pass. From the second day on, each number must be exactly one more than
    // the last, also across month ends and leap days.
    if (previous) {
      ASSERT_EQ(number, previous + 1);
    }
    previous = number;
    DateRecord back{};
    // SetFromDayNumber must replace the date and weekday but keep the time already in the record,
    // so the comparison below expects 7:00.
    back.hour = 7;
    SetFromDayNumber(back, number);
    ASSERT_EQ(CompareDates(back, MakeDate(date.year, date.month, date.day, 7, 0, 0)), 0);
    ASSERT_EQ(back.dayOfWeek, date.dayOfWeek);

    ASSERT_EQ(IsValidDate(date), date.year >= 1901 && date.year <= 2199);

    // ISO week: the week of the Thursday in the same Monday-first week.
    const chr::sys_days thursday = day - chr::days((weekday.iso_encoding() - 1)) + chr::days(3);
    const chr::year_month_day thursdayYmd(thursday);
    // For Friday 1 January 2021, iso_encoding is 5: four days back is Monday 28 December, three on
    // is Thursday 31 December 2020. That is 365 days after 1 January 2020, and 365 / 7 + 1 gives
    // week 53 of 2020.
    const int expectedWeek = (thursday - chr::sys_days(thursdayYmd.year() / 1 / 1)).count() / 7 + 1;
    uint16_t weekYear = 0;
    const int32_t week = GetISOWeek(date, weekYear);
    ASSERT_EQ(week, expectedWeek) << date.year << "-" << date.month << "-" << date.day;
    ASSERT_EQ(weekYear, static_cast<int>(thursdayYmd.year()));

    // And back from the week to the day.
    DateRecord fromWeek{};
    // SetDateFromWeek reads the year as the ISO week's year, not the calendar year. Year 2020,
    // week 53, day 5 must therefore move the record on to 1 January 2021.
    fromWeek.year = weekYear;
    ASSERT_TRUE(SetDateFromWeek(fromWeek, week, static_cast<int32_t>(weekday.iso_encoding())));
    ASSERT_EQ(CompareDates(fromWeek, date), 0);
  }
}

TEST(Calendar, NamedCases) {
  EXPECT_EQ(DayOfWeek(MakeDate(2024, 1, 1, 0, 0, 0)), 1);  // a Monday

  struct WeekCase {
    DateRecord date;
    int32_t week;
    // The year the week belongs to, which can be the one before or after the date's own.
    uint16_t weekYear;
  } weeks[] = {
      {MakeDate(2021, 1, 1, 0, 0, 0), 53, 2020},
      {MakeDate(2021, 1, 4, 0, 0, 0), 1, 2021},
      {MakeDate(2024, 12, 31, 0, 0, 0), 1, 2025},
  };
  for (const WeekCase& c : weeks) {
    SCOPED_TRACE(c.date.year);
    uint16_t weekYear = 0;
    EXPECT_EQ(GetISOWeek(c.date, weekYear), c.week);
    EXPECT_EQ(weekYear, c.weekYear);
  }

  // The rows give the weekday third and the day fourth. The weekday stays 0 in the valid rows too,
  // so validity must not depend on it being right.
  struct ValidCase {
    DateRecord date;
    bool valid;
  } valid[] = {
      {DateRecord{1900, 2, 0, 29, 0, 0, 0, 0}, false}, {DateRecord{2023, 2, 0, 29, 0, 0, 0, 0}, false},
      {DateRecord{2024, 2, 0, 29, 0, 0, 0, 0}, true},  {DateRecord{2024, 4, 0, 31, 0, 0, 0, 0}, false},
      {DateRecord{2024, 13, 0, 1, 0, 0, 0, 0}, false}, {DateRecord{2024, 1, 0, 0, 0, 0, 0, 0}, false},
      {DateRecord{2199, 12, 0, 31, 0, 0, 0, 0}, true}, {DateRecord{2200, 1, 0, 1, 0, 0, 0, 0}, false},
  };
  for (const ValidCase& c : valid) {
    // Packs the date into one readable number for the failure message: 29 February 2024 becomes
    // 20240229.
    SCOPED_TRACE(c.date.year * 10000 + c.date.month * 100 + c.date.day);
    EXPECT_EQ(IsValidDate(c.date), c.valid);
  }

  DateRecord date = MakeDate(2024, 6, 15, 0, 0, 0);
  const DateRecord before = date;
  // Weeks 0 and 54 and weekday 8 are refused with false, and a refused call must leave the record
  // unchanged.
  EXPECT_FALSE(SetDateFromWeek(date, 0, 1));
  EXPECT_FALSE(SetDateFromWeek(date, 54, 1));
  EXPECT_FALSE(SetDateFromWeek(date, 1, 8));
  EXPECT_EQ(CompareDates(date, before), 0);
  EXPECT_EQ(date.day, 15);

  // Far outside the calendar the day number is clamped, never wrapped.
  SetFromDayNumber(date, -5);
  // The lower clamp is 1 January of year 0; the upper one is 31 December 65535, the last year that
  // fits in 16 bits.
  ExpectDate(date, 0, 1, 1, 0, 0, 0);
  SetFromDayNumber(date, INT32_MAX);
  ExpectDate(date, 65535, 12, 31, 0, 0, 0);
}

TEST(Calendar, CompareDatesByFieldThenTenthsOfASecond) {
  auto at = [](uint16_t year, uint16_t month, uint16_t day, uint16_t second, uint16_t ms) {
    DateRecord d = MakeDate(year, month, day, 12, 0, second);
    // MakeDate takes no milliseconds, so they are set afterwards.
    d.milliseconds = ms;
    return d;
  };
  struct Case {
    DateRecord a, b;
    // Is -1 when a is earlier and 1 when it is later. Milliseconds are cut to tenths, not rounded:
    // 120 and 180 both count as 1 and are equal, while 180 and 220 count as 1 and 2. Rounding
    // would reverse both results.
    int32_t result;
  } cases[] = {
      {at(2024, 1, 1, 0, 120), at(2024, 1, 1, 0, 180), 0},
      {at(2024, 1, 1, 0, 180), at(2024, 1, 1, 0, 220), -1},
      {at(2024, 1, 1, 0, 220), at(2024, 1, 1, 0, 180), 1},
      {at(2023, 12, 31, 59, 999), at(2024, 1, 1, 0, 0), -1},
      {at(2024, 2, 1, 0, 0), at(2024, 1, 31, 0, 0), 1},
      {at(2024, 1, 1, 1, 0), at(2024, 1, 1, 0, 900), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareDates(c.a, c.b), c.result);
  }
}

TEST(DateText, FormatsWithTheZoneOffset) {
  const DateRecord date = MakeDate(2024, 1, 31, 12, 0, 5);
  struct Case {
    // Minutes east of UTC. The sign is written once and the magnitude then split, so -90 gives
    // -01'30'. INT32_MIN has no positive int32_t counterpart, so its magnitude needs a wider or
    // unsigned type: 2147483648 / 60 is 35791394, remainder 8.
    int32_t offset;
    // A zero offset is written as Z in the PDF form but as +00:00 in the XMP form.
    const char* pdf;
    const char* xmp;
  } cases[] = {
      {0, "D:20240131120005Z", "2024-01-31T12:00:05+00:00"},
      {60, "D:20240131120005+01'00'", "2024-01-31T12:00:05+01:00"},
      {-90, "D:20240131120005-01'30'", "2024-01-31T12:00:05-01:30"},
      {330, "D:20240131120005+05'30'", "2024-01-31T12:00:05+05:30"},
      {INT32_MIN, "D:20240131120005-35791394'08'", "2024-01-31T12:00:05-35791394:08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // The offset is only appended: the clock fields are the record's own in each row, not shifted.
    EXPECT_EQ(Text(FormatDateString(date, true, DateZone::Fixed(c.offset))), c.pdf);
    EXPECT_EQ(Text(FormatDateString(date, false, DateZone::Fixed(c.offset))), c.xmp);
  }

  // A date that can't be written gives an empty string, not a partial one. Years 1899 and 3001 are
  // also refused by ParseDateString in the next test.
  for (const DateRecord& bad :
       {DateRecord{}, DateRecord{1899, 12, 0, 31, 0, 0, 0, 0}, DateRecord{3001, 1, 0, 1, 0, 0, 0, 0},
        DateRecord{2024, 13, 0, 1, 0, 0, 0, 0}, DateRecord{2024, 1, 0, 32, 0, 0, 0, 0}}) {
    EXPECT_EQ(FormatDateString(bad, true, DateZone::Fixed(0)), AString());
  }
}

TEST(DateText, ParsesAndClampsFields) {
  const DateZone utc = DateZone::Fixed(0);
  // A missing month or day becomes 1 and a missing time 0. An hour or minute out of range takes
  // the finer fields with it: 24:10:00 becomes 23:59:59 and 12:71:05 becomes 12:59:59, while a
  // second of 75 just becomes 59.
  struct Case {
    const char* text;
    int year, month, day, hour, minute, second;
  } cases[] = {
      {"D:2024", 2024, 1, 1, 0, 0, 0},
      {"D2024", 2024, 1, 1, 0, 0, 0},
      {"2024-13-05T24:10:00Z", 2024, 12, 5, 23, 59, 59},
      {"D:20240131120005", 2024, 1, 31, 12, 0, 5},
      {"D:20240131127105", 2024, 1, 31, 12, 59, 59},
      {"D:20240131120075", 2024, 1, 31, 12, 0, 59},
      {"D:20240000", 2024, 1, 1, 0, 0, 0},
      {"D:20240199", 2024, 1, 31, 0, 0, 0},
      {"2024-06-15T10:20:30.123456Z", 2024, 6, 15, 10, 20, 30},
      {"D:20240131120005+01'00'", 2024, 1, 31, 11, 0, 5},
      {"D:20240131120005-01'30'", 2024, 1, 31, 13, 30, 5},
      {"2024-01-31T12:00:05+05:30", 2024, 1, 31, 6, 30, 5},
      {"D:20240101003000+01'00'", 2023, 12, 31, 23, 30, 0},  // across a year
      {"D:20240228233000-01'00'", 2024, 2, 29, 0, 30, 0},    // into a leap day
      {"D:20240230120000Z", 2024, 2, 29, 12, 0, 0},          // 30 February stays in February
      {"D:20230231120000Z", 2023, 2, 28, 12, 0, 0},
      {"D:1899", 0, 0, 0, 0, 0, 0},
      {"D:3001", 0, 0, 0, 0, 0, 0},
      {"", 0, 0, 0, 0, 0, 0},
      {"D:", 0, 0, 0, 0, 0, 0},
      {"garbage", 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The text's offset is subtracted to reach UTC and the zone's own, here 0, added. So 00:30 on
    // 1 January 2024 at +01'00' becomes 23:30 on 31 December 2023.
    const DateRecord d = ParseDateString(c.text, utc);
    ExpectDate(d, c.year, c.month, c.day, c.hour, c.minute, c.second);
    // Fractions of a second are read past and dropped, as the row with .123456 requires.
    EXPECT_EQ(d.milliseconds, 0);
    // A refused text gives zero fields, for which there is no weekday to check.
    if (c.year) {
      EXPECT_EQ(d.dayOfWeek, DayOfWeek(d));
    }
  }
}

TEST(DateText, RoundTripsThroughBothFormsInEveryZone) {
  const DateRecord dates[] = {MakeDate(2024, 1, 31, 12, 0, 5), MakeDate(1999, 12, 31, 23, 59, 59),
                              MakeDate(2024, 2, 29, 0, 0, 0), MakeDate(2100, 3, 1, 0, 30, 0)};
  // Both signs, half hours, and offsets large enough to move some of the dates into another UTC
  // day.
  for (int32_t offset : {0, 60, -90, 330, -720, 840}) {
    for (const DateRecord& date : dates) {
      for (bool pdf : {true, false}) {
        SCOPED_TRACE(offset);
        const AString text = FormatDateString(date, pdf, DateZone::Fixed(offset));
        SCOPED_TRACE(Text(text));
        EXPECT_EQ(CompareDates(ParseDateString(text, DateZone::Fixed(offset)), date), 0);
        // Read into UTC, the same instant shows the offset taken off.
        const DateRecord parsedUtc = ParseDateString(text, DateZone::Fixed(0));
        // Counting whole days as 1440 minutes lets the two readings fall on different days. With
        // offset 840, 31 January 12:00 reads as 30 January 22:00 UTC: 1440 + (12 - 22) * 60 = 840.
        const int64_t minutesApart = (int64_t{DayNumber(date)} - DayNumber(parsedUtc)) * 1440 +
                                     (date.hour - parsedUtc.hour) * 60 + (date.minute - parsedUtc.minute);
        EXPECT_EQ(minutesApart, offset);
      }
    }
  }
}

TEST(DateText, LocalZoneUsesTheOffsetInForceAtEachDate) {
  // POSIX rules count offsets westward, so the CET-1 in the rule means UTC+1, the 60 minutes
  // expected below.
  ScopedZone zone(kCentralEurope);
  const DateZone local = DateZone::Local();

  EXPECT_EQ(local.OffsetAtLocal(MakeDate(2024, 1, 15, 12, 0, 0)), 60);
  EXPECT_EQ(local.OffsetAtLocal(MakeDate(2024, 7, 15, 12, 0, 0)), 120);
  EXPECT_EQ(Text(FormatDateString(MakeDate(2024, 1, 15, 12, 0, 0), true, local)), "D:20240115120000+01'00'");
  EXPECT_EQ(Text(FormatDateString(MakeDate(2024, 7, 15, 12, 0, 0), true, local)), "D:20240715120000+02'00'");
  EXPECT_EQ(Text(FormatDateString(MakeDate(2024, 7, 15, 12, 0, 0), false, local)),
            "2024-07-15T12:00:00+02:00");

  // A UTC text becomes local time with the offset of its own date, whatever today's is.
  ExpectDate(ParseDateString("D:20240115100000Z", local), 2024, 1, 15, 11, 0, 0);
  ExpectDate(ParseDateString("D:20240715100000Z", local), 2024, 7, 15, 12, 0, 0);
  // Around the spring change: 00:59 UTC is 01:59 CET, 01:00 UTC is 03:00 CEST.
  ExpectDate(ParseDateString("2024-03-31T00:59:00Z", local), 2024, 3, 31, 1, 59, 0);
  ExpectDate(ParseDateString("2024-03-31T01:00:00Z", local), 2024, 3, 31, 3, 0, 0);

  // Reading turns the text into local time, and formatting looks the offset up again from that
  // date, so a text that already carries the offset in force must come back unchanged.
  for (const char* text : {"D:20240115120000+01'00'", "D:20240715120000+02'00'"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Text(FormatDateString(ParseDateString(text, local), true, local)), text);
  }
}

TEST(DateText, CurrentDateIsTheSystemTimeInTheZone) {
  ScopedZone zone(kCentralEurope);
  const std::time_t now = std::time(nullptr);
  std::tm expected{};
  localtime_r(&now, &expected);
  const DateRecord date = GetCurrentDate(DateZone::Local());
  // tm_year counts from 1900 and tm_mon from 0. Seconds are left at 0 because only whole minutes
  // are compared.
  const DateRecord wanted =
      MakeDate(static_cast<uint16_t>(expected.tm_year + 1900), static_cast<uint16_t>(expected.tm_mon + 1),
               static_cast<uint16_t>(expected.tm_mday), static_cast<uint16_t>(expected.tm_hour),
               static_cast<uint16_t>(expected.tm_min), 0);
  const int64_t minutesApart = (int64_t{DayNumber(date)} - DayNumber(wanted)) * 1440 +
                               (date.hour - wanted.hour) * 60 + (date.minute - wanted.minute);
  // The clock is read once here and again inside GetCurrentDate, so the minute may turn over in
  // between.
  EXPECT_LE(std::abs(minutesApart), 1);
  EXPECT_EQ(date.dayOfWeek, DayOfWeek(date));

  const DateRecord fixed = GetCurrentDate(DateZone::Fixed(-90));
  const AString text = FormatCurrentDate(DateZone::Fixed(-90));
  // "D:" and fourteen digits take 16 characters and the offset -01'30' another 7, so the offset
  // starts at index 16.
  EXPECT_EQ(text.size(), 23u);
  EXPECT_EQ(Text(text).substr(0, 6), "D:" + std::to_string(fixed.year));
  EXPECT_EQ(Text(text).substr(16), "-01'30'");
}

}  // namespace
}  // namespace TQ
