/*
 * Answers questions about a locale through short-lived ICU formatters and calendars, which are
 * opened for one call and closed when it returns. The getters fetch the function tables first and
 * fall back to an empty string, false or Sunday when a table is null. ICU's strings are read
 * through ReadText, which deals with the buffer size. Date symbols pass through DateSymbolText,
 * which fixes the calendar, and date and time pictures through PatternToPicture, which translates
 * ICU's letters.
 */
#include "platform/text/locale_data.h"

#include <cstring>
#include <memory>

#include "platform/text/icu_api.h"

namespace TQ::Platform {
namespace {

// Null names the process's default locale.
const char* LocaleName(const std::string& locale) { return locale.empty() ? nullptr : locale.c_str(); }

// Reads one of the library's strings: `fill` takes a buffer and its capacity and answers the
// full length, as the library's getters do.
template <class Fill>
std::u16string ReadText(Fill fill) {
  // Up to 64 units need a single call. A text of 100 units overflows, reports its length of 100
  // and is fetched again into a buffer of exactly that size.
  std::u16string text(64, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = fill(reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
    text.assign(static_cast<size_t>(length), u'\0');
    // ICU functions return at once when the status they are given already holds a failure, so it
    // must be cleared before the second call.
    status = U_ZERO_ERROR;
    // The exact size leaves no room for a terminator. ICU reports that as a warning, which
    // U_FAILURE does not count as a failure, so the text is kept.
    length = fill(reinterpret_cast<UChar*>(text.data()), length, &status);
  }
  if (U_FAILURE(status) || length < 0) return {};
  // The smaller of the two lengths wins, so a reported length beyond the buffer cannot pad the
  // text with zero units.
  text.resize(static_cast<size_t>(length) < text.size() ? static_cast<size_t>(length) : text.size());
  return text;
}

// unique_ptr calls this only for a non-null handle, and a handle can exist only after IcuI18n()
// has returned its table, so the table is not checked for null here or in the two closers below.
struct DateFormatClose {
  void operator()(UDateFormat* f) const { IcuI18n()->udat_close(f); }
};
using DateFormat = std::unique_ptr<UDateFormat, DateFormatClose>;

struct NumberFormatClose {
  void operator()(UNumberFormat* f) const { IcuI18n()->unum_close(f); }
};
using NumberFormat = std::unique_ptr<UNumberFormat, NumberFormatClose>;

struct CalendarClose {
  void operator()(UCalendar* c) const { IcuI18n()->ucal_close(c); }
};
using Calendar = std::unique_ptr<UCalendar, CalendarClose>;

// A formatter of the locale (default zone); null when the library or the locale's data is missing.
DateFormat OpenDateFormat(const IcuI18nApi& icu, UDateFormatStyle time, UDateFormatStyle date,
                          const char* locale) {
  UErrorCode status = U_ZERO_ERROR;
  // The handle is owned before the status is tested, so one that came back together with a failure
  // is still closed.
  DateFormat format(icu.udat_open(time, date, locale, nullptr, 0, nullptr, 0, &status));
  if (U_FAILURE(status)) return nullptr;
  return format;
}

// Appends `n` copies of `letter`.
void Repeat(std::u16string& out, char16_t letter, int n) { out.append(static_cast<size_t>(n), letter); }

// A date-format pattern of the library turned into a d/M/y picture: quoted literals stay as they
// are, fields without a picture letter (zones, fractions, weeks) are dropped.
std::u16string PatternToPicture(const std::u16string& pattern) {
  // "EEEE, d. MMMM y" becomes "dddd, d. MMMM yyyy", and "h:mm a" becomes "h:mm tt".
  std::u16string out;
  const auto n = static_cast<int32_t>(pattern.size());
  int32_t i = 0;
  while (i < n) {
    const char16_t c = pattern[i];
    if (c == u'\'') {
      int32_t j = i + 1;
      while (j < n) {
        if (pattern[j] == u'\'') {
          // Two quotes in a row inside a literal stand for one quote character, so the scan steps
          // over both: 'o''clock' is copied as one literal.
          if (j + 1 < n && pattern[j + 1] == u'\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // `end` takes in the closing quote; a literal that is never closed runs to the end of the
      // pattern.
      const int32_t end = j < n ? j + 1 : n;
      out.append(pattern, static_cast<size_t>(i), static_cast<size_t>(end - i));
      i = end;
      continue;
    }
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
      out += c;
      ++i;
      continue;
    }
    // The width of a field is the number of equal letters in a row, so MMM is one field of width
    // 3.
    int32_t run = 1;
    while (i + run < n && pattern[i + run] == c) ++run;
    switch (c) {
      case u'E':
      case u'c':
        // In a picture the count alone tells names from numbers: ddd and dddd are weekday names, d
        // and dd the day of the month. Shorter weekday runs are therefore raised to three letters,
        // or they would turn into day numbers.
        Repeat(out, u'd', run >= 4 ? 4 : 3);
        break;
      case u'd':
        Repeat(out, u'd', run >= 2 ? 2 : 1);
        break;
      case u'M':
      case u'L':
        // MMMM is the longest month form here, so ICU's narrow month MMMMM is written as the full
        // name.
        Repeat(out, u'M', run > 4 ? 4 : run);
        break;
      case u'y':
      case u'u':
        // Only a run of exactly two means a two-digit year. ICU's usual single y is the full year
        // and becomes yyyy.
        Repeat(out, u'y', run == 2 ? 2 : 4);
        break;
      case u'G':
        Repeat(out, u'g', 2);
        break;
      case u'h':
      // ICU counts h from 1 to 12 and K from 0 to 11; both share the picture's one 12-hour letter.
      // In the same way H and k share the 24-hour letter below.
      case u'K':
        Repeat(out, u'h', run >= 2 ? 2 : 1);
        break;
      case u'H':
      case u'k':
        Repeat(out, u'H', run >= 2 ? 2 : 1);
        break;
      case u'm':
        Repeat(out, u'm', run >= 2 ? 2 : 1);
        break;
      case u's':
        Repeat(out, u's', run >= 2 ? 2 : 1);
        break;
      case u'a':
      case u'b':
      case u'B':
        Repeat(out, u't', 2);
        break;
      default:
        break;
    }
    i += run;
  }
  // Dropped fields may leave separators at the ends.
  while (!out.empty() && (out.back() == u' ' || out.back() == u'\u00A0' || out.back() == u'\u202F'))
    out.pop_back();
  // For "HH:mm:ss zzzz" the zone is dropped and the blank before it is trimmed, which leaves
  // "HH:mm:ss".
  return out;
}

// Opens a formatter for the date or the time alone, the other part being UDAT_NONE, and translates
// its pattern. The long date is ICU's full style, with the weekday; the long time is only the
// medium style, which has seconds but no time zone.
std::u16string Picture(const std::string& locale, bool date, bool longForm) {
  const IcuI18nApi* icu = IcuI18n();
  if (!icu) return {};
  const DateFormat format =
      date ? OpenDateFormat(*icu, UDAT_NONE, longForm ? UDAT_FULL : UDAT_SHORT, LocaleName(locale))
           : OpenDateFormat(*icu, longForm ? UDAT_MEDIUM : UDAT_SHORT, UDAT_NONE, LocaleName(locale));
  if (!format) return {};
  const std::u16string pattern = ReadText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
    // `false` asks for the pattern in ICU's standard letters rather than localized ones; the
    // switch in PatternToPicture depends on that.
    return icu->udat_toPattern(format.get(), false, buffer, capacity, status);
  });
  return PatternToPicture(pattern);
}

std::u16string FormatInstant(double utcMillis, bool date) {
  const IcuI18nApi* icu = IcuI18n();
  if (!icu) return {};
  const DateFormat format = date ? OpenDateFormat(*icu, UDAT_NONE, UDAT_SHORT, nullptr)
                                 : OpenDateFormat(*icu, UDAT_SHORT, UDAT_NONE, nullptr);
  if (!format) return {};
  return ReadText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
    return icu->udat_format(format.get(), utcMillis, buffer, capacity, nullptr, status);
  });
}

// One of the locale's date symbols in the Gregorian calendar, whatever calendar the locale uses
// by default; empty when the index is out of range.
std::u16string DateSymbolText(const std::string& locale, UDateFormatSymbolType type, int32_t index) {
  const IcuUcApi* uc = IcuUc();
  const IcuI18nApi* icu = IcuI18n();
  if (!uc || !icu) return {};
  char name[ULOC_FULLNAME_CAPACITY + ULOC_KEYWORD_AND_VALUES_CAPACITY] = {};
  const char* base = locale.empty() ? uc->uloc_getDefault() : locale.c_str();
  // A name as long as the buffer is refused too, since the copy needs one more byte for its
  // terminator.
  if (!base || std::strlen(base) >= sizeof(name)) return {};
  std::strcpy(name, base);
  UErrorCode status = U_ZERO_ERROR;
  // Edits the name in place: "th_TH" becomes "th_TH@calendar=gregorian". A calendar keyword
  // already in the name is replaced.
  uc->uloc_setKeywordValue("calendar", "gregorian", name, sizeof(name), &status);
  if (U_FAILURE(status)) return {};
  const DateFormat format = OpenDateFormat(*icu, UDAT_DEFAULT, UDAT_DEFAULT, name);
  // The count covers the whole ICU array. For weekdays it is 8 with the unused entry 0, so indexes
  // 1 to 7 name the days and 8 is refused.
  if (!format || index < 0 || index >= icu->udat_countSymbols(format.get(), type)) return {};
  return ReadText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
    return icu->udat_getSymbols(format.get(), type, index, buffer, capacity, status);
  });
}

}  // namespace

bool LocaleIdFromLcid(uint32_t lcid, std::string& locale) {
  // A failed lookup leaves the name empty, which the other functions read as the default locale,
  // so callers must look at the return value to tell the two apart.
  locale.clear();
  // Answered before the library is asked for, so the default locale resolves even when ICU cannot
  // be loaded.
  if (lcid == 0 || lcid == 0x400 || lcid == 0x800) return true;
  const IcuUcApi* icu = IcuUc();
  if (!icu) return false;
  char buffer[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = icu->uloc_getLocaleForLCID(lcid, buffer, sizeof(buffer), &status);
  if (U_FAILURE(status) || n <= 0 || n >= static_cast<int32_t>(sizeof(buffer))) return false;
  locale.assign(buffer, static_cast<size_t>(n));
  return true;
}

std::u16string GetLocaleSymbol(const std::string& locale, LocaleSymbol symbol) {
  // The day-period markers belong to ICU's date symbols, with AM at index 0 and PM at 1; the
  // remaining symbols come from a number formatter.
  if (symbol == LocaleSymbol::AM || symbol == LocaleSymbol::PM)
    return DateSymbolText(locale, UDAT_AM_PMS, symbol == LocaleSymbol::AM ? 0 : 1);
  UNumberFormatSymbol which = UNUM_DECIMAL_SEPARATOR_SYMBOL;
  switch (symbol) {
    case LocaleSymbol::Currency:
      which = UNUM_CURRENCY_SYMBOL;
      break;
    case LocaleSymbol::IntlCurrency:
      which = UNUM_INTL_CURRENCY_SYMBOL;
      break;
    case LocaleSymbol::MonetaryDecimal:
      which = UNUM_MONETARY_SEPARATOR_SYMBOL;
      break;
    case LocaleSymbol::MonetaryGrouping:
      which = UNUM_MONETARY_GROUPING_SEPARATOR_SYMBOL;
      break;
    case LocaleSymbol::Decimal:
      which = UNUM_DECIMAL_SEPARATOR_SYMBOL;
      break;
    case LocaleSymbol::Grouping:
      which = UNUM_GROUPING_SEPARATOR_SYMBOL;
      break;
    case LocaleSymbol::Minus:
      which = UNUM_MINUS_SIGN_SYMBOL;
      break;
    default:
      return {};
  }
  const IcuI18nApi* icu = IcuI18n();
  if (!icu) return {};
  // A plain decimal formatter carries the locale's number symbols.
  UErrorCode status = U_ZERO_ERROR;
  const NumberFormat format(icu->unum_open(UNUM_DECIMAL, nullptr, 0, LocaleName(locale), nullptr, &status));
  if (U_FAILURE(status) || !format) return {};
  return ReadText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
    return icu->unum_getSymbol(format.get(), which, buffer, capacity, status);
  });
}

// Only chooses the ICU array; DateSymbolText checks the index. For "de_DE", Month with index 2
// gives "März" and Weekday with index 1 gives "Sonntag".
std::u16string GetDateSymbol(const std::string& locale, DateSymbol symbol, int32_t index) {
  UDateFormatSymbolType type = UDAT_MONTHS;
  switch (symbol) {
    case DateSymbol::Month:
      type = UDAT_MONTHS;
      break;
    case DateSymbol::MonthAbbreviated:
      type = UDAT_SHORT_MONTHS;
      break;
    case DateSymbol::MonthStandalone:
      type = UDAT_STANDALONE_MONTHS;
      break;
    case DateSymbol::MonthAbbreviatedStandalone:
      type = UDAT_STANDALONE_SHORT_MONTHS;
      break;
    case DateSymbol::Weekday:
      type = UDAT_WEEKDAYS;
      break;
    case DateSymbol::WeekdayAbbreviated:
      type = UDAT_SHORT_WEEKDAYS;
      break;
    case DateSymbol::WeekdayStandalone:
      type = UDAT_STANDALONE_WEEKDAYS;
      break;
    case DateSymbol::WeekdayShortestStandalone:
      type = UDAT_STANDALONE_SHORTER_WEEKDAYS;
      break;
    case DateSymbol::Era:
      type = UDAT_ERAS;
      break;
  }
  // Weekday arrays of the library start with an unused entry so that 1 is Sunday.
  return DateSymbolText(locale, type, index);
}

bool GetNumberLayout(const std::string& locale, bool currency, NumberLayout& layout) {
  const IcuI18nApi* icu = IcuI18n();
  if (!icu) return false;
  UErrorCode status = U_ZERO_ERROR;
  const NumberFormat format(icu->unum_open(currency ? UNUM_CURRENCY : UNUM_DECIMAL, nullptr, 0,
                                           LocaleName(locale), nullptr, &status));
  // Formatters other than decimal ones answer -1 for the attributes.
  if (U_FAILURE(status) || !format || icu->unum_getAttribute(format.get(), UNUM_GROUPING_USED) < 0)
    return false;
  auto attribute = [&](UNumberFormatAttribute which) { return icu->unum_getAttribute(format.get(), which); };
  // Reset only once the formatter has opened, so a call that returns false leaves the caller's
  // layout untouched.
  layout = NumberLayout();
  if (attribute(UNUM_GROUPING_USED) > 0) {
    const int32_t primary = attribute(UNUM_GROUPING_SIZE);
    layout.primaryGroup = primary > 0 ? primary : 0;
    // Indian grouping, as in 12,34,567, has a primary size of 3 and a secondary size of 2, and
    // both are stored. A secondary size equal to the primary is stored as 0, which means that the
    // first group repeats.
    const int32_t secondary = attribute(UNUM_SECONDARY_GROUPING_SIZE);
    layout.secondaryGroup = secondary > 0 && secondary != layout.primaryGroup ? secondary : 0;
  } else {
    // Overrides the default of 3 that the reset put there.
    layout.primaryGroup = 0;
  }
  // Plain numbers show two decimals by the platform's convention; money as its currency does.
  layout.fractionDigits = currency ? attribute(UNUM_MAX_FRACTION_DIGITS) : 2;
  return true;
}

std::u16string GetDatePicture(const std::string& locale, bool longForm) {
  return Picture(locale, true, longForm);
}
std::u16string GetTimePicture(const std::string& locale, bool longForm) {
  return Picture(locale, false, longForm);
}

int32_t GetFirstDayOfWeek(const std::string& locale) {
  const IcuI18nApi* icu = IcuI18n();
  if (!icu) return 1;
  UErrorCode status = U_ZERO_ERROR;
  const Calendar calendar(icu->ucal_open(nullptr, 0, LocaleName(locale), UCAL_DEFAULT, &status));
  if (U_FAILURE(status) || !calendar) return 1;
  const int32_t day = icu->ucal_getAttribute(calendar.get(), UCAL_FIRST_DAY_OF_WEEK);
  // An answer outside the seven weekdays counts as no answer and becomes Sunday.
  return day >= 1 && day <= 7 ? day : 1;
}

std::u16string GetTimeZoneStandardName() {
  const IcuI18nApi* icu = IcuI18n();
  if (!icu) return {};
  UErrorCode status = U_ZERO_ERROR;
  // The null zone and null locale select the process's defaults. The calendar is opened only
  // because ICU reads the zone's display name from one.
  const Calendar calendar(icu->ucal_open(nullptr, 0, nullptr, UCAL_DEFAULT, &status));
  if (U_FAILURE(status) || !calendar) return {};
  return ReadText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
    return icu->ucal_getTimeZoneDisplayName(calendar.get(), UCAL_STANDARD, nullptr, buffer, capacity, status);
  });
}

std::u16string FormatShortDate(double utcMillis) { return FormatInstant(utcMillis, true); }
std::u16string FormatShortTime(double utcMillis) { return FormatInstant(utcMillis, false); }

}  // namespace TQ::Platform
