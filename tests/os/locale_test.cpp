/*
 * Checks a locale's texts, date formatting, calendar arithmetic, language-code mapping and
 * character classes against fixed expected values. A locale comes from the system tools, is given
 * its locale number and is then queried; string objects are turned into plain text before they are
 * compared. The tests also pin down what bad input gives: a wrapped name, an empty text, a null
 * reference or -1, depending on the call. Weekdays are numbered from 1 for Sunday to 7 for
 * Saturday throughout.
 */
#include <gtest/gtest.h>

#include "engine/os/sys_locale.h"
#include "engine/os/system_tools.h"

namespace TQ::OS {
namespace {

// The locale number is set before the locale is handed out, so no test queries a locale in its
// initial state. An unknown number is not caught here; it shows later as empty texts.
ISmartPtr<ILocale> MakeLocale(uint32_t lcid) {
  ISmartPtr<ILocale> locale = CSystemTools::Instance()->CreateLocale();
  locale->SetLcid(lcid);
  return locale;
}

// Returns the text by value, so it can still be used after the temporary reference from a getter
// has been released.
WString TextOf(const ISmartPtr<IStr>& s) { return GetRefStringText(s.Get()); }

// Fills in only the date and zeroes the other fields. Nothing is validated, which lets the tests
// build impossible dates such as 29 February 2023 or month 13.
SystemTime Date(uint16_t year, uint16_t month, uint16_t day) {
  SystemTime r = {};
  r.year = year;
  r.month = month;
  r.day = day;
  return r;
}

constexpr uint32_t kGerman = 1031;
constexpr uint32_t kEnglishUS = 1033;

TEST(SysLocaleTest, GermanNamesSymbolsAndDatePictures) {
  ISmartPtr<ILocale> de = MakeLocale(kGerman);
  EXPECT_EQ(TextOf(de->GetMonthName(3, false)), WString(u"M\u00E4rz"));
  EXPECT_EQ(TextOf(de->GetNumberSymbol(0)), WString(u","));
  EXPECT_EQ(TextOf(de->GetNumberSymbol(1)), WString(u"."));
  EXPECT_EQ(TextOf(de->GetCurrencySymbol(0)), WString(u"\u20AC"));
  EXPECT_EQ(TextOf(de->GetCurrencySymbol(1)), WString(u"EUR"));
  EXPECT_EQ(TextOf(de->GetDayName(3, false)), WString(u"Dienstag"));
  EXPECT_EQ(TextOf(de->GetDatePattern(0)), WString(u"dddd, d. MMMM yyyy"));
  EXPECT_EQ(TextOf(de->GetNumberPattern(1)), WString(u"zzz.zzz.zzz,zz"));
  EXPECT_EQ(TextOf(de->GetNumberPattern(2)), WString(u"zzz.zzz.zzz,zz\u20AC"));
  EXPECT_EQ(TextOf(de->GetNumberPattern(3)), WString(u"zzz.zzz.zzz,zz%"));
  // 2 is Monday, in the numbering where day 3 above is Dienstag.
  EXPECT_EQ(de->GetFirstDayOfWeek(), 2);

  WString text;
  // The picture equals date pattern 0 above, so a pattern the locale returns can be fed straight
  // back into the formatter.
  de->FormatDate(text, Date(2024, 3, 5), u"dddd, d. MMMM yyyy");
  EXPECT_EQ(text, WString(u"Dienstag, 5. M\u00E4rz 2024"));
}

TEST(SysLocaleTest, FormatDateReadsPicturesAndRejectsBadInput) {
  ISmartPtr<ILocale> en = MakeLocale(kEnglishUS);
  struct Case {
    SystemTime record;
    const char16_t* picture;
    const char16_t* expected;
  };
  // Quoted parts are copied literally and a doubled quote gives one quote, inside or outside
  // quoted text: 'o''clock' becomes o'clock and a lone '' becomes '. The length limit applies to
  // the result, not to the picture: eleven "dddd" with ten spaces are only 54 characters, but
  // expand to 11 * 7 + 10 = 87 with "Tuesday".
  const Case cases[] = {
      {Date(2024, 3, 5), u"d/M/y", u"5/3/24"},
      {Date(2024, 3, 5), u"dd.MM.yy", u"05.03.24"},
      {Date(2024, 3, 5), u"ddd MMM yyyy", u"Tue Mar 2024"},
      {Date(2024, 3, 5), u"'day' d 'o''clock' ''", u"day 5 o'clock '"},
      {Date(2024, 3, 5), u"MMMM", u"March"},
      {Date(2023, 2, 29), u"d", u""},  // no such day
      {Date(2024, 13, 1), u"d", u""},  // no such month
      {Date(1600, 1, 1), u"d", u""},   // before the calendar's range
      {Date(2024, 3, 5), u"dddd dddd dddd dddd dddd dddd dddd dddd dddd dddd dddd", u""},  // 80 or more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "picture " << testing::PrintToString(std::u16string(c.picture)));
    // Starts non-empty so that rejected input must clear the text, not merely leave it untouched.
    WString text(u"stale");
    en->FormatDate(text, c.record, c.picture);
    EXPECT_EQ(text, WString(c.expected));
  }
}

TEST(SysLocaleTest, NamesWrapAndFallBackAsDefined) {
  ISmartPtr<ILocale> en = MakeLocale(kEnglishUS);
  EXPECT_EQ(TextOf(en->GetMonthName(12, false)), WString(u"December"));
  // Months wrap around at both ends: 0 is the month before January and 13 the one after December.
  EXPECT_EQ(TextOf(en->GetMonthName(0, false)), WString(u"December"));
  EXPECT_EQ(TextOf(en->GetMonthName(13, false)), WString(u"January"));
  EXPECT_EQ(TextOf(en->GetMonthName(2, true)), WString(u"Feb"));
  EXPECT_EQ(TextOf(en->GetDayName(1, false)), WString(u"Sunday"));
  // The short day name has two letters here, while the picture "ddd" gives three, as in "Tue".
  EXPECT_EQ(TextOf(en->GetDayName(7, true)), WString(u"Sa"));
  // Days do not wrap as months do: outside 1 to 7 the answer is the full "Monday", even when the
  // short form is asked for.
  EXPECT_EQ(TextOf(en->GetDayName(0, true)), WString(u"Monday"));
  EXPECT_EQ(TextOf(en->GetDayName(8, true)), WString(u"Monday"));
  EXPECT_EQ(TextOf(en->GetMeridiemName(11)), WString(u"AM"));
  EXPECT_EQ(TextOf(en->GetMeridiemName(12)), WString(u"PM"));
  EXPECT_EQ(TextOf(en->GetEraName(0)), WString(u"AD"));
  EXPECT_EQ(TextOf(en->GetEraName(-7)), WString(u"AD"));
  EXPECT_EQ(TextOf(en->GetNumberPattern(0)), WString(u"zzz,zzz,zzz"));
  EXPECT_EQ(TextOf(en->GetNumberPattern(4)), WString());
  EXPECT_EQ(TextOf(en->GetDatePattern(5)), WString());
  EXPECT_EQ(en->GetFirstDayOfWeek(), 1);

  // The user's default locale varies by machine, so the loop checks only what must hold for all
  // three numbers. Past the last symbol the reference itself is null, hence the check without
  // TextOf.
  for (uint32_t lcid : {kGerman, kEnglishUS, kLcidUserDefault}) {
    SCOPED_TRACE(lcid);
    ISmartPtr<ILocale> locale = MakeLocale(lcid);
    EXPECT_EQ(TextOf(locale->GetNumberSymbol(2)), WString(u"%"));
    EXPECT_EQ(TextOf(locale->GetNumberSymbol(4)), WString(u"0"));
    EXPECT_FALSE(locale->GetNumberSymbol(5));
    EXPECT_FALSE(locale->GetCurrencySymbol(3));
    EXPECT_FALSE(TextOf(locale->GetMonthName(1, false)).empty());
  }

  // A locale number the platform does not know gives empty texts, never a failure.
  ISmartPtr<ILocale> unknown = MakeLocale(0x7FFF);
  EXPECT_EQ(TextOf(unknown->GetMonthName(1, false)), WString());
  EXPECT_EQ(TextOf(unknown->GetNumberSymbol(0)), WString());
  EXPECT_FALSE(unknown->SelectLocale(u"de_DE"));
  EXPECT_EQ(TextOf(unknown->GetName()), WString());
}

TEST(SysLocaleTest, CalendarArithmetic) {
  ISmartPtr<ILocale> locale = MakeLocale(kEnglishUS);
  struct Days {
    SystemTime record;
    int32_t days;
  };
  // 2000 is a leap year because it divides by 400; 1900 divides only by 100 and is not.
  for (const Days& c : {Days{Date(2000, 2, 1), 29}, Days{Date(1900, 2, 1), 28}, Days{Date(2024, 2, 1), 29},
                        Days{Date(2023, 12, 1), 31}, Days{Date(2023, 4, 1), 30}}) {
    SCOPED_TRACE(testing::Message() << c.record.year << "-" << c.record.month);
    EXPECT_EQ(locale->GetDaysInMonth(c.record), c.days);
  }
  // May 2024 starts on a Wednesday, March 2024 on a Friday.
  EXPECT_EQ(locale->GetWeekdayOfMonthStart(Date(2024, 5, 20)), 4);
  EXPECT_EQ(locale->GetDayOfWeek(Date(2024, 5, 3)), 6);
  // Weeks turn over on Sunday. May's opening days, from a Wednesday, already count as week 1, but
  // March's opening Friday and Saturday are week 0, and week 1 begins on Sunday the 3rd.
  EXPECT_EQ(locale->GetWeekOfMonth(Date(2024, 5, 1)), 1);
  EXPECT_EQ(locale->GetWeekOfMonth(Date(2024, 3, 1)), 0);
  EXPECT_EQ(locale->GetWeekOfMonth(Date(2024, 3, 3)), 1);
  EXPECT_EQ(locale->GetWeekdayOfMonthStart(Date(2024, 13, 1)), -1);
  EXPECT_EQ(locale->GetDayOfWeek(Date(1500, 1, 1)), -1);
  // Days of the year count from 0, so the last day is 365 in a leap year and 364 otherwise.
  EXPECT_EQ(locale->GetDayOfYear(Date(2024, 1, 1)), 0u);
  EXPECT_EQ(locale->GetDayOfYear(Date(2024, 12, 31)), 365u);
  EXPECT_EQ(locale->GetDayOfYear(Date(2023, 12, 31)), 364u);
}

TEST(SysLocaleTest, LanguageCodesMapToLocaleNumbers) {
  ISmartPtr<ILocale> locale = MakeLocale(kLcidUserDefault);
  // Packs two letters into one number, the first in the high byte: "de" is 0x64 and 0x65, giving
  // 0x6465.
  auto code = [](const char* two) { return static_cast<uint16_t>((two[0] << 8) | two[1]); };
  struct Case {
    const char* code;
    int32_t lcid;
  };
  // Different codes may share a number, as "sr" and "hr" do. "zh" gets the same 1024 as the
  // unassigned "xx".
  for (const Case& c : {Case{"de", 1031}, Case{"en", 1033}, Case{"sr", 1050}, Case{"hr", 1050},
                        Case{"lb", 1134}, Case{"uk", 1058}, Case{"zh", 1024}, Case{"xx", 1024}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(locale->GetLcidForLanguage(code(c.code)), c.lcid);
  }
}

TEST(SysLocaleTest, CharTypesGiveLayoutClassesAndGrowTheArray) {
  ISmartPtr<ILocale> locale = MakeLocale(kEnglishUS);
  const char16_t text[] = u"a1 ,\u05D0\u0661+\U0001D400";
  // Counts UTF-16 units without the terminator: seven single units plus a surrogate pair. Each
  // half of the pair gets its own entry, and both carry the class of the whole character.
  const uint32_t count = 9;
  tq_array<uint16_t> types;
  // A leftover element shows that results are written from index 0, over old content, and not
  // appended.
  types.Append(77);
  ASSERT_TRUE(locale->GetCharTypes(text, count, types));
  ASSERT_EQ(types.Count(), count);
  const uint16_t expected[count] = {
      CharLayoutLeftToRight,       CharLayoutEuropeanNumber, CharLayoutWhiteSpace,
      CharLayoutCommonSeparator,   CharLayoutRightToLeft,    CharLayoutArabicNumber,
      CharLayoutEuropeanSeparator, CharLayoutLeftToRight,    CharLayoutLeftToRight};
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(types[i], expected[i]);
  }
  // A longer array is never shrunk.
  ASSERT_TRUE(locale->GetCharTypes(u"a", 1, types));
  EXPECT_EQ(types.Count(), count);
}

}  // namespace
}  // namespace TQ::OS
