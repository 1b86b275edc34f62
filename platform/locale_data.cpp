/*
 * Answers locale questions through ICU: symbols, month and weekday names, number grouping, date
 * and time pictures, the first day of the week, and short texts for an instant. Each query builds
 * the ICU objects it needs and copies the result out, so nothing is kept between calls.
 * LocaleIdFromLcid turns a numeric id into the locale name that the getters take, and an empty
 * name selects ICU's default locale. A failed lookup comes back as an empty string, false or day
 * 1.
 */
#include "platform/locale_data.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uloc.h>

#include <memory>

namespace TQ::Platform {
namespace {

// An empty name selects the default locale, which is how the ids that LocaleIdFromLcid answers
// with an empty string take effect.
icu::Locale MakeLocale(const std::string& locale) {
  return locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
}

// Copies by explicit length, because the const getBuffer() does not promise a terminating zero.
std::u16string ToU16(const icu::UnicodeString& s) {
  return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// Appends `n` copies of `letter`.
void Repeat(std::u16string& out, char16_t letter, int n) { out.append(static_cast<size_t>(n), letter); }

// A date-format pattern of the library turned into a d/M/y picture: quoted literals stay as they
// are, fields without a picture letter (zones, fractions, weeks) are dropped.
std::u16string PatternToPicture(const icu::UnicodeString& pattern) {
  std::u16string out;
  const int32_t n = pattern.length();
  int32_t i = 0;
  // Each pass consumes one quoted literal, one non-letter or one run of the same letter. "EEEE, d
  // 'de' MMMM y" becomes "dddd, d 'de' MMMM yyyy"; "HH:mm:ss zzzz" becomes "HH:mm:ss" once the
  // trailing space is trimmed.
  while (i < n) {
    const char16_t c = pattern.charAt(i);
    if (c == u'\'') {
      int32_t j = i + 1;
      while (j < n) {
        if (pattern.charAt(j) == u'\'') {
          // A doubled quote inside a literal is an escaped apostrophe, not its end, so 'o''clock'
          // is copied as one literal.
          if (j + 1 < n && pattern.charAt(j + 1) == u'\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // An unterminated literal runs to the end of the pattern; otherwise the closing quote is
      // included, so the scan resumes outside the literal.
      const int32_t end = j < n ? j + 1 : n;
      icu::UnicodeString literal;
      pattern.extract(i, end - i, literal);
      out += ToU16(literal);
      i = end;
      continue;
    }
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
      out += c;
      ++i;
      continue;
    }
    // The pattern states a field's width by repeating its letter, so the run length selects the
    // picture's form.
    int32_t run = 1;
    while (i + run < n && pattern.charAt(i + run) == c) ++run;
    switch (c) {
      case u'E':
      case u'c':
        // Never fewer than three letters, because d and dd mean the day of the month in the
        // picture.
        Repeat(out, u'd', run >= 4 ? 4 : 3);
        break;
      case u'd':
        Repeat(out, u'd', run >= 2 ? 2 : 1);
        break;
      case u'M':
      case u'L':
        // Five letters are ICU's narrow month, which has no picture form here and becomes the full
        // name MMMM.
        Repeat(out, u'M', run > 4 ? 4 : run);
        break;
      case u'y':
      case u'u':
        // A single y in ICU means the full year, so y gives yyyy; just a run of two stays short.
        Repeat(out, u'y', run == 2 ? 2 : 4);
        break;
      case u'G':
        Repeat(out, u'g', 2);
        break;
      case u'h':
      case u'K':
        // h counts 1 to 12 and K counts 0 to 11; the picture has one 12-hour letter, so the
        // difference is lost. The same goes for H and k below.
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
        // Day periods such as "noon" (b) or "in the morning" (B) are reduced to the plain AM/PM
        // mark.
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
  return out;
}

// Reads the picture out of ICU's ready-made format for the locale. A long date uses the full style
// with the weekday; a long time uses the medium style, which adds seconds but no zone.
std::u16string Picture(const std::string& locale, bool date, bool longForm) {
  const icu::Locale loc = MakeLocale(locale);
  std::unique_ptr<icu::DateFormat> format(
      date ? icu::DateFormat::createDateInstance(longForm ? icu::DateFormat::kFull : icu::DateFormat::kShort,
                                                 loc)
           : icu::DateFormat::createTimeInstance(
                 longForm ? icu::DateFormat::kMedium : icu::DateFormat::kShort, loc));
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  // Also covers a failed creation, since dynamic_cast of a null pointer gives null.
  if (!simple) return {};
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return PatternToPicture(pattern);
}

// `utcMillis` counts milliseconds from 1970 in UTC. The text is in the default locale and default
// time zone, as neither is passed.
std::u16string FormatInstant(double utcMillis, bool date) {
  std::unique_ptr<icu::DateFormat> format(date
                                              ? icu::DateFormat::createDateInstance(icu::DateFormat::kShort)
                                              : icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
  if (!format) return {};
  icu::UnicodeString text;
  format->format(utcMillis, text);
  return ToU16(text);
}

}  // namespace

// True with an empty `locale` means the default locale; false also leaves it empty, so callers
// must look at the result. For example, 0x409 gives "en_US".
bool LocaleIdFromLcid(uint32_t lcid, std::string& locale) {
  locale.clear();
  if (lcid == 0 || lcid == 0x400 || lcid == 0x800) return true;
  char buffer[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = uloc_getLocaleForLCID(lcid, buffer, sizeof(buffer), &status);
  // A name that exactly fills the buffer is just a warning in ICU, not a failure, so the length is
  // checked as well.
  if (U_FAILURE(status) || n <= 0 || n >= static_cast<int32_t>(sizeof(buffer))) return false;
  locale.assign(buffer, static_cast<size_t>(n));
  return true;
}

// AM and PM come from the date symbols and the rest from the number symbols, so the first branch
// must return before the switch. A symbol that neither part handles gives an empty string.
std::u16string GetLocaleSymbol(const std::string& locale, LocaleSymbol symbol) {
  UErrorCode status = U_ZERO_ERROR;
  if (symbol == LocaleSymbol::AM || symbol == LocaleSymbol::PM) {
    icu::DateFormatSymbols symbols(MakeLocale(locale), status);
    if (U_FAILURE(status)) return {};
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getAmPmStrings(count);
    const int32_t index = symbol == LocaleSymbol::AM ? 0 : 1;
    return names && index < count ? ToU16(names[index]) : std::u16string();
  }
  icu::DecimalFormatSymbols symbols(MakeLocale(locale), status);
  if (U_FAILURE(status)) return {};
  icu::DecimalFormatSymbols::ENumberFormatSymbol which = icu::DecimalFormatSymbols::kDecimalSeparatorSymbol;
  switch (symbol) {
    case LocaleSymbol::Currency:
      which = icu::DecimalFormatSymbols::kCurrencySymbol;
      break;
    case LocaleSymbol::IntlCurrency:
      which = icu::DecimalFormatSymbols::kIntlCurrencySymbol;
      break;
    case LocaleSymbol::MonetaryDecimal:
      which = icu::DecimalFormatSymbols::kMonetarySeparatorSymbol;
      break;
    case LocaleSymbol::MonetaryGrouping:
      which = icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol;
      break;
    case LocaleSymbol::Decimal:
      which = icu::DecimalFormatSymbols::kDecimalSeparatorSymbol;
      break;
    case LocaleSymbol::Grouping:
      which = icu::DecimalFormatSymbols::kGroupingSeparatorSymbol;
      break;
    case LocaleSymbol::Minus:
      which = icu::DecimalFormatSymbols::kMinusSignSymbol;
      break;
    default:
      return {};
  }
  return ToU16(symbols.getSymbol(which));
}

// Months count from 0, weekdays from 1. The standalone forms are for a name used by itself, as in
// a calendar heading; some languages inflect it differently inside a date.
std::u16string GetDateSymbol(const std::string& locale, DateSymbol symbol, int32_t index) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(MakeLocale(locale), status);
  if (U_FAILURE(status)) return {};
  using S = icu::DateFormatSymbols;
  int32_t count = 0;
  const icu::UnicodeString* names = nullptr;
  switch (symbol) {
    case DateSymbol::Month:
      names = symbols.getMonths(count, S::FORMAT, S::WIDE);
      break;
    case DateSymbol::MonthAbbreviated:
      names = symbols.getMonths(count, S::FORMAT, S::ABBREVIATED);
      break;
    case DateSymbol::MonthStandalone:
      names = symbols.getMonths(count, S::STANDALONE, S::WIDE);
      break;
    case DateSymbol::MonthAbbreviatedStandalone:
      names = symbols.getMonths(count, S::STANDALONE, S::ABBREVIATED);
      break;
    case DateSymbol::Weekday:
      names = symbols.getWeekdays(count, S::FORMAT, S::WIDE);
      break;
    case DateSymbol::WeekdayAbbreviated:
      names = symbols.getWeekdays(count, S::FORMAT, S::ABBREVIATED);
      break;
    case DateSymbol::WeekdayStandalone:
      names = symbols.getWeekdays(count, S::STANDALONE, S::WIDE);
      break;
    case DateSymbol::WeekdayShortestStandalone:
      names = symbols.getWeekdays(count, S::STANDALONE, S::SHORT);
      break;
    case DateSymbol::Era:
      names = symbols.getEras(count);
      break;
  }
  // Weekday arrays of the library start with an unused entry so that 1 is Sunday.
  if (!names || index < 0 || index >= count) return {};
  // The array belongs to `symbols`, so the name is copied before that object goes out of scope.
  return ToU16(names[index]);
}

// Leaves `layout` untouched when it returns false. For example, en_US groups by 3 throughout,
// while hi_IN has a primary group of 3 and a secondary of 2, as in 12,34,567.
bool GetNumberLayout(const std::string& locale, bool currency, NumberLayout& layout) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale loc = MakeLocale(locale);
  std::unique_ptr<icu::NumberFormat> format(currency ? icu::NumberFormat::createCurrencyInstance(loc, status)
                                                     : icu::NumberFormat::createInstance(loc, status));
  auto* decimal = dynamic_cast<icu::DecimalFormat*>(format.get());
  if (U_FAILURE(status) || !decimal) return false;
  layout = NumberLayout();
  if (decimal->isGroupingUsed()) {
    layout.primaryGroup = decimal->getGroupingSize() > 0 ? decimal->getGroupingSize() : 0;
    const int32_t secondary = decimal->getSecondaryGroupingSize();
    // Zero means that the further groups repeat the primary size, so an equal secondary size is
    // folded into it.
    layout.secondaryGroup = secondary > 0 && secondary != layout.primaryGroup ? secondary : 0;
  } else {
    layout.primaryGroup = 0;
  }
  // Plain numbers show two decimals by the platform's convention; money as its currency does.
  layout.fractionDigits = currency ? decimal->getMaximumFractionDigits() : 2;
  return true;
}

std::u16string GetDatePicture(const std::string& locale, bool longForm) {
  return Picture(locale, true, longForm);
}
std::u16string GetTimePicture(const std::string& locale, bool longForm) {
  return Picture(locale, false, longForm);
}

// Days run from 1 for Sunday to 7 for Saturday, so de_DE gives 2. When ICU fails or answers
// outside that range, Sunday is used.
int32_t GetFirstDayOfWeek(const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(MakeLocale(locale), status));
  if (U_FAILURE(status) || !calendar) return 1;
  const int32_t day = calendar->getFirstDayOfWeek(status);
  return U_SUCCESS(status) && day >= 1 && day <= 7 ? day : 1;
}

std::u16string GetTimeZoneStandardName() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  if (!zone) return {};
  icu::UnicodeString name;
  // The `false` asks for the standard-time name even while daylight saving is in effect.
  zone->getDisplayName(false, icu::TimeZone::LONG, icu::Locale::getDefault(), name);
  return ToU16(name);
}

std::u16string FormatShortDate(double utcMillis) { return FormatInstant(utcMillis, true); }
std::u16string FormatShortTime(double utcMillis) { return FormatInstant(utcMillis, false); }

}  // namespace TQ::Platform
