#pragma once
// Locale data over the system's internationalisation library: names, symbols, number layout and
// date pictures of a locale, and the short date and time of an instant. Locales are identifiers
// such as "de_DE"; an empty identifier is the process's default locale.

#include <cstdint>
#include <string>

namespace TQ::Platform {

// The locale identifier of a numeric locale identifier (LCID): empty (the default locale) for the
// user's default (0x400, 0x800, 0); false for numbers the library does not know.
bool LocaleIdFromLcid(uint32_t lcid, std::string& locale);

enum class LocaleSymbol {
  Currency,
  IntlCurrency,
  MonetaryDecimal,
  MonetaryGrouping,
  Decimal,
  Grouping,
  Minus,
  AM,
  PM,
};
std::u16string GetLocaleSymbol(const std::string& locale, LocaleSymbol symbol);

enum class DateSymbol {
  Month,             // in a date ("5. März"), 0 January .. 11 December
  MonthAbbreviated,  // in a date
  MonthStandalone,   // on its own
  MonthAbbreviatedStandalone,
  Weekday,             // in a date, 1 Sunday .. 7 Saturday
  WeekdayAbbreviated,  // in a date
  WeekdayStandalone,   // on its own
  WeekdayShortestStandalone,
  Era,  // 0 before, 1 after the epoch of the calendar
};
// Empty when the index is out of range.
std::u16string GetDateSymbol(const std::string& locale, DateSymbol symbol, int32_t index);

struct NumberLayout {
  int32_t primaryGroup = 3;    // digits in the group next to the decimal point; 0 for none
  int32_t secondaryGroup = 0;  // digits in the further groups; 0 when they repeat the first
  int32_t fractionDigits = 2;
};
bool GetNumberLayout(const std::string& locale, bool currency, NumberLayout& layout);

// A date or time picture in d/M/y/g and h/H/m/s/t letters with quoted literals.
std::u16string GetDatePicture(const std::string& locale, bool longForm);
std::u16string GetTimePicture(const std::string& locale, bool longForm);

// 1 Sunday .. 7 Saturday; 1 when the library has no answer.
int32_t GetFirstDayOfWeek(const std::string& locale);

// The standard (not daylight) name of the process's time zone in the default locale.
std::u16string GetTimeZoneStandardName();

// The short date or the short time of an instant (milliseconds since 1970 UTC) in the default
// locale and time zone; empty on failure.
std::u16string FormatShortDate(double utcMillis);
std::u16string FormatShortTime(double utcMillis);

}  // namespace TQ::Platform
