/*
 * Answers locale questions for one stored identifier: symbols, month and day names, number, date
 * and time pictures, formatted dates and calendar arithmetic. Text that depends on the locale is
 * fetched by turning the identifier into a platform locale id, asking the platform's data and
 * passing the value through Fit and Text. Nothing is cached, so a new identifier takes effect on
 * the next call. The weekday calculations go through the file-time conversions, which also reject
 * impossible dates.
 */
#include "engine/os/sys_locale.h"

#include <string>

#include "engine/os/system_tools.h"
#include "platform/text/char_types.h"
#include "platform/text/locale_data.h"

namespace TQ::OS {
namespace {

// Values longer than the buffer the platform query gets (terminator included) are not returned.
constexpr size_t kSymbolBuffer = 32;
constexpr size_t kNameBuffer = 80;
constexpr size_t kSeparatorBuffer = 4;
constexpr size_t kCurrencyBuffer = 13;
constexpr size_t kDateBuffer = 80;

// A value that is too long comes back empty, not cut. With a buffer of 4, three characters pass
// and four do not, because the terminator takes one place.
std::u16string Fit(std::u16string value, size_t buffer) {
  if (value.size() + 1 > buffer) value.clear();
  return value;
}

ISmartPtr<IStr> Text(const std::u16string& value) {
  return CRefString::CreateFromWide(WString(value.data(), value.size()));
}

// Left-pads to two digits when `width` is 2.
void AppendNumber(WString& out, unsigned value, int width) {
  if (width == 2 && value < 10) out += u'0';
  const std::string digits = std::to_string(value);
  out.append(digits.begin(), digits.end());
}

// The weekday (1 Sunday .. 7 Saturday) of a record that converts; 0 otherwise.
int32_t WeekdayOf(const SystemTime& record) {
  uint64_t fileTime = 0;
  SystemTime normalized = {};
  // The round trip computes the weekday from the date and ignores the dayOfWeek the caller filled
  // in. A date such as 30 February fails the first conversion. Adding 1 to the 0-based weekday
  // keeps 0 free as the failure value.
  if (!SystemTimeToFileTime(record, fileTime) || !FileTimeToSystemTime(fileTime, normalized)) return 0;
  return normalized.dayOfWeek + 1;
}

struct LcidEntry {
  char code[3];
  int32_t lcid;
};

// The codes are lowercase and the search takes the first match. The entries bs, hr and sr share
// one identifier, so it cannot be mapped back to a single language.
constexpr LcidEntry kLanguages[] = {
    {"bg", 1026}, {"bs", 1050}, {"cs", 1029}, {"da", 1030}, {"de", 1031}, {"el", 1032},
    {"en", 1033}, {"es", 1034}, {"et", 1061}, {"fi", 1035}, {"fr", 1036}, {"ga", 1084},
    {"he", 1037}, {"hr", 1050}, {"hu", 1038}, {"is", 1039}, {"it", 1040}, {"ja", 1041},
    {"ko", 1042}, {"lb", 1134}, {"lt", 1063}, {"lv", 1062}, {"mk", 1071}, {"mt", 1082},
    {"nl", 1043}, {"no", 1044}, {"pl", 1045}, {"pt", 1046}, {"ro", 1048}, {"ru", 1049},
    {"sk", 1051}, {"sl", 1060}, {"sr", 1050}, {"sv", 1053}, {"tr", 1055}, {"uk", 1058},
};

}  // namespace

// Refuses every name; SetLcid is the way to change the locale.
bool CSysLocale::SelectLocale(const char16_t*) { return false; }

ISmartPtr<IStr> CSysLocale::GetName() { return CRefString::Create(u""); }

// An unknown kind gives an empty pointer, while an identifier the platform cannot map gives an
// empty string, so the two cases stay distinct for the caller.
ISmartPtr<IStr> CSysLocale::GetCurrencySymbol(uint32_t kind) {
  Platform::LocaleSymbol symbol;
  switch (kind) {
    case 0:
      symbol = Platform::LocaleSymbol::Currency;
      break;
    case 1:
      symbol = Platform::LocaleSymbol::IntlCurrency;
      break;
    case 2:
      symbol = Platform::LocaleSymbol::MonetaryDecimal;
      break;
    default:
      return {};
  }
  std::string locale;
  if (!Platform::LocaleIdFromLcid(m_lcid, locale)) return Text({});
  return Text(Fit(Platform::GetLocaleSymbol(locale, symbol), kSymbolBuffer));
}

// Kinds 2 and 4 are the same for every locale and return before the identifier is looked up, so
// they work even when it cannot be mapped.
ISmartPtr<IStr> CSysLocale::GetNumberSymbol(uint32_t kind) {
  Platform::LocaleSymbol symbol;
  switch (kind) {
    case 0:
      symbol = Platform::LocaleSymbol::Decimal;
      break;
    case 1:
      symbol = Platform::LocaleSymbol::Grouping;
      break;
    case 2:
      return CRefString::Create(u"%");
    case 3:
      symbol = Platform::LocaleSymbol::Minus;
      break;
    case 4:
      return CRefString::Create(u"0");
    default:
      return {};
  }
  std::string locale;
  if (!Platform::LocaleIdFromLcid(m_lcid, locale)) return Text({});
  return Text(Fit(Platform::GetLocaleSymbol(locale, symbol), kSymbolBuffer));
}

ISmartPtr<IStr> CSysLocale::GetMonthName(uint32_t month, bool abbreviated) {
  // Months count from 1 but the symbol table from 0, and the value wraps: 1 gives index 0, 12
  // gives 11, 13 gives 0 again, and 0 is taken as December.
  const uint32_t m = month % 12;
  const int32_t index = m == 0 ? 11 : static_cast<int32_t>(m) - 1;
  std::string locale;
  if (!Platform::LocaleIdFromLcid(m_lcid, locale)) return Text({});
  const auto symbol =
      abbreviated ? Platform::DateSymbol::MonthAbbreviatedStandalone : Platform::DateSymbol::MonthStandalone;
  return Text(Fit(Platform::GetDateSymbol(locale, symbol, index), kNameBuffer));
}

ISmartPtr<IStr> CSysLocale::GetDayName(uint32_t weekday, bool shortForm) {
  Platform::DateSymbol symbol =
      shortForm ? Platform::DateSymbol::WeekdayShortestStandalone : Platform::DateSymbol::WeekdayStandalone;
  // Weekdays keep their 1 (Sunday) to 7 (Saturday) numbering as the table index, the same one
  // FormatDate passes; only months are shifted to start at 0.
  int32_t index = static_cast<int32_t>(weekday);
  if (weekday < 1 || weekday > 7) {
    // Out-of-range weekdays name Monday in full.
    symbol = Platform::DateSymbol::WeekdayStandalone;
    index = 2;
  }
  std::string locale;
  if (!Platform::LocaleIdFromLcid(m_lcid, locale)) return Text({});
  return Text(Fit(Platform::GetDateSymbol(locale, symbol, index), kNameBuffer));
}

ISmartPtr<IStr> CSysLocale::GetMeridiemName(uint32_t hour) {
  std::string locale;
  if (!Platform::LocaleIdFromLcid(m_lcid, locale)) return Text({});
  const auto symbol = hour < 12 ? Platform::LocaleSymbol::AM : Platform::LocaleSymbol::PM;
  return Text(Fit(Platform::GetLocaleSymbol(locale, symbol), kSymbolBuffer));
}

ISmartPtr<IStr> CSysLocale::GetEraName(int32_t) { return CRefString::Create(u"AD"); }

// Builds a picture in which each z is a digit place. Kind 0 has whole digits only, 1 adds the
// fraction, 2 does so with the monetary separators and the currency symbol, and 3 adds a percent
// sign to the form of kind 1. With groups of three, a comma, a point and two fraction digits, kind
// 1 gives zzz,zzz,zzz.zz.
ISmartPtr<IStr> CSysLocale::GetNumberPattern(uint32_t kind) {
  if (kind > 3) return Text({});
  std::string locale;
  if (!Platform::LocaleIdFromLcid(m_lcid, locale)) return Text({});
  const bool money = kind == 2;
  Platform::NumberLayout layout;
  if (!Platform::GetNumberLayout(locale, money, layout)) return Text({});
  // A separator of more than three characters is dropped by Fit; the groups then run together, but
  // the picture is still returned.
  const std::u16string grouping =
      Fit(Platform::GetLocaleSymbol(
              locale, money ? Platform::LocaleSymbol::MonetaryGrouping : Platform::LocaleSymbol::Grouping),
          kSeparatorBuffer);
  const std::u16string decimal =
      Fit(Platform::GetLocaleSymbol(
              locale, money ? Platform::LocaleSymbol::MonetaryDecimal : Platform::LocaleSymbol::Decimal),
          kSeparatorBuffer);

  // Three digit groups: the group next to the decimal point and two further ones.
  std::u16string picture;
  // A locale without grouping still gets nine digit places, as many as three groups of three.
  if (layout.primaryGroup <= 0) {
    picture.assign(9, u'z');
  } else {
    // The outer groups may differ in size from the one next to the decimal point: primary 3 and
    // secondary 2 give zz,zz,zzz. A secondary size of 0 means they are all alike.
    const size_t further =
        static_cast<size_t>(layout.secondaryGroup > 0 ? layout.secondaryGroup : layout.primaryGroup);
    for (int i = 0; i < 2; ++i) {
      picture.append(further, u'z');
      picture += grouping;
    }
    picture.append(static_cast<size_t>(layout.primaryGroup), u'z');
  }
  if (kind >= 1 && layout.fractionDigits > 0) {
    picture += decimal;
    picture.append(static_cast<size_t>(layout.fractionDigits), u'z');
  }
  if (money)
    picture += Fit(Platform::GetLocaleSymbol(locale, Platform::LocaleSymbol::Currency), kCurrencyBuffer);
  if (kind == 3) picture += u'%';
  return Text(picture);
}

// Kinds 0 and 1 ask for one form of the picture and 2 to 4 for the other; GetTimePattern divides
// its kinds the same way.
ISmartPtr<IStr> CSysLocale::GetDatePattern(uint32_t kind) {
  if (kind > 4) return Text({});
  std::string locale;
  if (!Platform::LocaleIdFromLcid(m_lcid, locale)) return Text({});
  return Text(Fit(Platform::GetDatePicture(locale, kind <= 1), kDateBuffer));
}

ISmartPtr<IStr> CSysLocale::GetTimePattern(uint32_t kind) {
  if (kind > 4) return Text({});
  std::string locale;
  if (!Platform::LocaleIdFromLcid(m_lcid, locale)) return Text({});
  return Text(Fit(Platform::GetTimePicture(locale, kind <= 1), kDateBuffer));
}

void CSysLocale::FormatDate(WString& result, const SystemTime& record, const char16_t* format) {
  // Cleared first, so that each early return leaves an empty result. A finished text of 80 or more
  // characters is also given up at the end.
  result.clear();
  const int32_t weekday = WeekdayOf(record);
  if (weekday == 0) return;
  std::string locale;
  if (!Platform::LocaleIdFromLcid(m_lcid, locale)) return;
  std::u16string picture;
  if (format)
    picture = format;
  else
    picture = Platform::GetDatePicture(locale, false);

  // Month names stand in their date form when the picture shows a day number ("5. März").
  bool hasDayNumber = false;
  // This pass only looks for d or dd outside quotes; three or more d's are a weekday name and do
  // not count. It has to finish before any output, because the month may come before the day, as
  // in "MMMM d".
  for (size_t i = 0; i < picture.size();) {
    if (picture[i] == u'\'') {
      const size_t close = picture.find(u'\'', i + 1);
      // A quote that is never closed makes the rest of the picture a literal, here and in the
      // second pass.
      i = close == std::u16string::npos ? picture.size() : close + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == picture[i]) ++run;
    if (picture[i] == u'd' && run <= 2) hasDayNumber = true;
    i += run;
  }

  WString out;
  for (size_t i = 0; i < picture.size();) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      // Quoted literal; two quotes stand for one quote, inside a literal or not.
      if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
        out += u'\'';
        i += 2;
        continue;
      }
      ++i;
      while (i < picture.size()) {
        if (picture[i] == u'\'') {
          if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
            out += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += picture[i++];
      }
      continue;
    }
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    i += run;
    std::u16string name;
    // Cases that write to out themselves use continue, which moves on to the next run of the
    // picture. Cases that set name use break and reach the append below the switch. Month and day
    // are already known to be in range, since WeekdayOf accepted the record.
    switch (c) {
      case u'd':
        if (run <= 2) {
          AppendNumber(out, record.day, static_cast<int>(run));
          continue;
        }
        name = Platform::GetDateSymbol(
            locale, run == 3 ? Platform::DateSymbol::WeekdayAbbreviated : Platform::DateSymbol::Weekday,
            weekday);
        break;
      case u'M':
        if (run <= 2) {
          AppendNumber(out, record.month, static_cast<int>(run));
          continue;
        }
        if (run == 3)
          name = Platform::GetDateSymbol(locale,
                                         hasDayNumber ? Platform::DateSymbol::MonthAbbreviated
                                                      : Platform::DateSymbol::MonthAbbreviatedStandalone,
                                         record.month - 1);
        else
          name = Platform::GetDateSymbol(
              locale, hasDayNumber ? Platform::DateSymbol::Month : Platform::DateSymbol::MonthStandalone,
              record.month - 1);
        break;
      case u'y':
        // For 2005, y gives 5, yy gives 05, and three or more y's give 2005.
        if (run <= 2)
          AppendNumber(out, record.year % 100, static_cast<int>(run));
        else
          AppendNumber(out, record.year, 1);
        continue;
      case u'g':
        name = Platform::GetDateSymbol(locale, Platform::DateSymbol::Era, 1);
        break;
      default:
        // Separators and letters without a meaning here are copied as they stand, with their full
        // run length.
        out.append(run, c);
        continue;
    }
    out.append(name.data(), name.size());
  }
  if (out.size() + 1 > kDateBuffer) return;
  result = std::move(out);
}

int32_t CSysLocale::GetDaysInMonth(const SystemTime& record) {
  // The table starts with December because it is indexed by month % 12: 12 gives entry 0, January
  // entry 1, February entry 2. The record is not validated, so month 0 also reads December.
  static constexpr int32_t kDays[12] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30};
  int32_t days = kDays[record.month % 12];
  const unsigned y = record.year;
  if (record.month == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) ++days;
  return days;
}

int32_t CSysLocale::GetFirstDayOfWeek() {
  std::string locale;
  // Falls back to 1, which is Sunday in the weekday numbering used here.
  if (!Platform::LocaleIdFromLcid(m_lcid, locale)) return 1;
  return Platform::GetFirstDayOfWeek(locale);
}

int32_t CSysLocale::GetWeekdayOfMonthStart(const SystemTime& record) {
  // Only year and month are taken over, so a bad day or time in the record does not matter. The
  // result is -1 when the year or month itself cannot be converted.
  SystemTime start = {};
  start.year = record.year;
  start.month = record.month;
  start.day = 1;
  const int32_t weekday = WeekdayOf(start);
  return weekday == 0 ? -1 : weekday;
}

int32_t CSysLocale::GetDayOfWeek(const SystemTime& record) {
  const int32_t w = GetWeekdayOfMonthStart(record);
  if (w == -1) return -1;
  // Counts on from the first of the month. If that is a Wednesday (4), day 15 gives (4 + 15 + 5) %
  // 7 + 1 = 4, again a Wednesday.
  return (w + record.day + 5) % 7 + 1;
}

int32_t CSysLocale::GetWeekOfMonth(const SystemTime& record) {
  const int32_t w = GetWeekdayOfMonthStart(record);
  if (w == -1) return -1;
  // Weeks start on Sunday, and the first one counts as week 1 only if at least four of its days
  // lie in the month. A month starting on Wednesday (4) has day 1 in week (1 + 4 - 2 + 7) / 7 = 1;
  // one starting on Thursday (5) has it in week 4 / 7 = 0, and week 1 begins on day 4.
  return (record.day + w - 2 + (w < 5 ? 7 : 0)) / 7;
}

uint32_t CSysLocale::GetDayOfYear(const SystemTime& record) {
  SystemTime start = {};
  start.year = record.year;
  start.month = 1;
  start.day = 1;
  // The count starts at 0: 1 January gives 0 and 1 February gives 31. The division drops the time
  // of day. A record that does not convert also gives 0, because DiffMinutes does.
  return static_cast<uint32_t>(CSystemTools::Instance()->DiffMinutes(start, record) / 1440);
}

ISmartPtr<IStr> CSysLocale::GetTimeZoneName() { return Text(Platform::GetTimeZoneStandardName()); }

bool CSysLocale::GetCharTypes(const char16_t* text, uint32_t count, tq_array<uint16_t>& types) {
  // The array only grows; a longer one keeps its count, and just the first count entries are
  // filled. It is resized even when a null text then makes the call fail.
  if (types.Count() < count) {
    types.Resize(count, true);
    types.SetCount(count);
  }
  if (count == 0) return true;
  if (!text) return false;
  Platform::GetCharLayoutClasses(text, count, types.Data());
  return true;
}

int32_t CSysLocale::GetLcidForLanguage(uint16_t code) {
  // The first letter is in the high byte: 0x6465 is "de" and gives 1031. Uppercase or unlisted
  // codes fall through to the user default.
  const char first = static_cast<char>(code >> 8);
  const char second = static_cast<char>(code & 0xFF);
  for (const LcidEntry& entry : kLanguages)
    if (entry.code[0] == first && entry.code[1] == second) return entry.lcid;
  return static_cast<int32_t>(kLcidUserDefault);
}

}  // namespace TQ::OS
