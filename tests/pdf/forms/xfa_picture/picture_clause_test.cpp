// XFA picture clauses through the formatter: the table worked out by the Python oracle
// (tests/data/xfa_picture_oracle.py, decimal.Decimal and datetime over its en_US and de_DE
// localeSet), the walker's rules, the locale set, masked input and hostile pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/records/date_record.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/forms/xfa/picture/custom_locale.h"
#include "engine/pdf/forms/xfa/picture/formatter.h"
#include "engine/pdf/forms/xfa/picture/masked_input.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/cpu_time.h"

namespace TQ::PDFXFA {
namespace {

// Conversion in both directions passes through c_str(), so a text ends at its first NUL. That
// suits the printable strings compared here, not data with embedded zeros.
WString W(const std::string& utf8) { return PDF::Utf8ToWide(AString(utf8.c_str())); }
std::string U8(const WString& text) { return std::string(PDF::WideToUtf8(text).c_str()); }

// A file that cannot be opened gives an empty string, not an error; the fixture's SetUp turns that
// into a failed assertion.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps empty fields: "a\t\tb" gives "a", "" and "b", and a line ending in a tab gives a last
// empty field. The oracle table needs this, because a row whose expected result is nothing ends
// that way and must still count five fields.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// "Y-M-D H:M:S.mmm" or "Y-M-D".
DateRecord ParseStamp(const std::string& text) {
  // The record has eight fields and the stamp fills seven, so the zeroing gives the remaining one
  // a defined value.
  DateRecord d = {};
  // sscanf stops at the first part that does not match. A stamp such as "2024-3-5" therefore
  // leaves the four time parts at the zeros set here. The fraction is read as a whole number:
  // ".005" is 5 milliseconds, and so is ".5", so stamps need all three digits.
  unsigned y = 0, mo = 0, da = 0, h = 0, mi = 0, s = 0, ms = 0;
  std::sscanf(text.c_str(), "%u-%u-%u %u:%u:%u.%u", &y, &mo, &da, &h, &mi, &s, &ms);
  d.year = static_cast<uint16_t>(y);
  d.month = static_cast<uint16_t>(mo);
  d.day = static_cast<uint16_t>(da);
  d.hour = static_cast<uint16_t>(h);
  d.minute = static_cast<uint16_t>(mi);
  d.second = static_cast<uint16_t>(s);
  d.milliseconds = static_cast<uint16_t>(ms);
  return d;
}

// Canonical number text: no leading zeros, no trailing fraction zeros, "0" never signed.
std::string Canonical(const WString& number) {
  // Lets numbers be compared by value when their spelling differs: "-007.50" becomes "-7.5",
  // "123." becomes "123" and "-0.00" becomes "0". An empty text would also become "0", so a caller
  // must sort out a failed parse beforehand.
  std::string text = U8(number);
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  std::string whole = text.substr(0, text.find('.'));
  std::string part = text.find('.') == std::string::npos ? "" : text.substr(text.find('.') + 1);
  // For a whole part made of zeros find_first_not_of gives npos, so all of it is erased; the
  // single "0" is put back further down.
  whole.erase(
      0, whole.find_first_not_of('0') == std::string::npos ? whole.size() : whole.find_first_not_of('0'));
  while (!part.empty() && part.back() == '0') part.pop_back();
  if (whole.empty()) whole = "0";
  // The sign can be judged only after both parts are trimmed, since before that "-0.00" does not
  // look like zero.
  if (whole == "0" && part.empty()) negative = false;
  return (negative ? "-" : "") + whole + (part.empty() ? "" : "." + part);
}

// The oracle's localeSet, en_US first and de_DE second.
class XfaPicture : public ::testing::Test {
 protected:
  // The formatter works on the same locale object the tests hold, so a locale selected during a
  // format call can be seen through m_locale, and one selected through m_locale affects the next
  // call. GoogleTest builds a new fixture for each test, so a selection does not carry over to
  // another test.
  void SetUp() override {
    const std::string xml = ReadFile(std::string(TQ_XFA_PICTURE_DIR) + "/xfa_locale_set.xml");
    // A fatal failure in SetUp keeps GoogleTest from running the test body, which would otherwise
    // use null pointers.
    ASSERT_FALSE(xml.empty());
    m_doc.LoadFromText(xml.data(), static_cast<uint32_t>(xml.size()));
    m_locale = CreateXFALocale(m_doc.GetRoot());
    m_formatter = CreateXFAFormatter(m_locale.Get());
  }

  // Drops the success flag, so a refused picture shows up as an empty result. Tests that care
  // about the flag call the formatter directly. With a null locale the currently selected one is
  // used.
  WString Num(double value, const char16_t* picture, const char16_t* locale = nullptr) {
    WString out;
    m_formatter->FormatNumber(out, value, picture, locale);
    return out;
  }
  WString Text(const char16_t* text, const char16_t* picture) {
    WString out;
    m_formatter->FormatText(out, text, picture, nullptr);
    return out;
  }
  // The text returned after a failure may be partial, as the "05.03." case further down shows; an
  // empty result is not the only sign of failure.
  WString Date(const DateRecord& date, const char16_t* picture, const char16_t* locale = nullptr) {
    WString out;
    m_formatter->FormatDateTime(out, date, picture, locale);
    return out;
  }

  // Members are destroyed in reverse order: the formatter goes first, then the locale it was
  // given, then the document whose tree the locale was created from. Keep this order when adding
  // members.
  XML::Document m_doc;
  ISmartPtr<CCustomLocale> m_locale;
  ISmartPtr<IFormatter> m_formatter;
};

// Each row holds the operation, the locale, the picture, the input and the oracle's answer. The
// operation decides how the input is read and which formatter method runs. A refused parse yields
// "", so rows for input that must not parse have an empty last field.
TEST_F(XfaPicture, AgreesWithThePythonOracleTable) {
  std::ifstream in(std::string(TQ_XFA_PICTURE_DIR) + "/xfa_picture_cases.tsv");
  ASSERT_TRUE(in);
  std::string line;
  int cases = 0, failures = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::vector<std::string> f = SplitTabs(line);
    ASSERT_EQ(f.size(), 5u) << line;
    ++cases;
    const std::string& op = f[0];
    const WString locale = W(f[1]), picture = W(f[2]), input = W(f[3]);
    std::string got;
    if (op == "fnum") {
      WString out;
      // std::stod throws when the field does not start with a number, so a damaged row ends the
      // test instead of being counted as a mismatch.
      m_formatter->FormatNumber(out, std::stod(f[3]), picture.c_str(), locale.c_str());
      got = U8(out);
    } else if (op == "pnum") {
      // The parser hands back digits much as they were typed, such as "123." or "-12.50", so the
      // result is normalised before the comparison. A refusal bypasses Canonical, which would turn
      // the empty text into "0".
      WString out;
      got =
          m_formatter->ParseNumber(out, input.c_str(), picture.c_str(), locale.c_str()) ? Canonical(out) : "";
    } else if (op == "fdate" || op == "ftime") {
      WString out;
      m_formatter->FormatDateTime(out, ParseStamp(f[3]), picture.c_str(), locale.c_str());
      got = U8(out);
    } else if (op == "pdate") {
      // Year, month and day are compared without padding, as in "2024-3-5"; time fields play no
      // part.
      DateRecord date = {};
      if (m_formatter->ParseDateTime(date, input.c_str(), picture.c_str(), locale.c_str()))
        got = std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
    } else {
      FAIL() << "unknown case " << line;
    }
    // The counter goes up for every mismatch, but messages stop after 25. With 40 mismatches the
    // log shows 25 of them and the check after the loop still reports 40. The order of the two
    // conditions matters: the increment must not run for a row that agrees.
    if (got != f[4] && ++failures <= 25)
      ADD_FAILURE() << op << " " << f[1] << " " << f[2] << " on \"" << f[3] << "\": got \"" << got
                    << "\", oracle \"" << f[4] << "\"";
  }
  // Guards against a truncated table, since a loop over no rows would end with no failures.
  EXPECT_GT(cases, 5000);
  EXPECT_EQ(failures, 0) << "of " << cases << " cases";
  // The table's cases never leave the form's first locale selected for good.
  EXPECT_EQ(U8(GetRefStringText(m_locale->GetLocaleName().Get())), "en_US");
}

// Alternatives are tried from left to right and the first that goes through wins. 12.5 fits "zzz9"
// once rounded, so the answer is "13" and the picture with decimals is not reached. 425 has too
// many digits for both "9" and "99", so nothing is written.
TEST_F(XfaPicture, WalkerChoosesAlternativesAndBlocks) {
  struct Case {
    const char16_t* picture;
    const char16_t* text;  // null: the number below is formatted
    double number;
    const char* expected;
  };
  // In the last row v marks where the fraction starts without writing a character, so 1.5 under
  // "z9v99" comes out as "150".
  const Case cases[] = {
      {u"num{zzz9}|num{zzz9.99}", nullptr, 12.5, "13"},
      {u"num{zzz9}|num{zzz9.99}", nullptr, 12345, ""},
      {u"num{9}|num{99}", nullptr, 42, "42"},
      {u"num{9}|num{99}", nullptr, 425, ""},
      // A scanning pass sees no zero: the zero block is never taken for numbers.
      {u"zero{'none'}|num{z9}", nullptr, 0, "0"},
      {u"text{'('999')' 999-9999}", u"5551234567", 0, "(555) 123-4567"},
      {u"zero{'none'}|text{X}", u"0", 0, "none"},
      {u"zero{'none'}|text{X}", u"7", 0, "7"},
      {u"null{'-'}|text{X}", u"", 0, "-"},
      {u"text{999-99}|text{99999}", u"12345", 0, "123-45"},
      // An unterminated quote or block fails the picture.
      {u"num{'abc}", nullptr, 1, ""},
      {u"num{z9", nullptr, 1, ""},
      {u"text{X'}|text{X}", u"a", 0, ""},
      // Predefined patterns of the locale.
      {u"num.currency{}", nullptr, 1234.5, "$1,234.50"},
      {u"num(de_DE).currency{}", nullptr, -1234.5, "1.234,50 €"},
      {u"num{E}", nullptr, 5, ""},
      {u"num{9.99E}", nullptr, 12345, "1.23E+4"},
      {u"num{9.99E}", nullptr, 0.000125, "1.25E-4"},
      {u"num{z9v99}", nullptr, 1.5, "150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(WString(c.picture)));
    // The choice depends on null, not on emptiness, because the empty text is itself a case for
    // the null block. Numbers name en_US on each call, so the picture with num(de_DE) cannot
    // change the locale of the number cases after it.
    const WString got = c.text ? Text(c.text, c.picture) : Num(c.number, c.picture, u"en_US");
    EXPECT_EQ(U8(got), c.expected);
  }
}

TEST_F(XfaPicture, NumbersWithoutDigitsFormatToNothing) {
  // NaN and the infinities have no digits; huge numbers are exact digits, not a fixed buffer.
  EXPECT_EQ(U8(Num(std::numeric_limits<double>::quiet_NaN(), u"num{z9.99}")), "");
  EXPECT_EQ(U8(Num(std::numeric_limits<double>::infinity(), u"num{z9.99}")), "");
  // The picture has a place for a sign, yet negative infinity must not leave a lone minus behind.
  EXPECT_EQ(U8(Num(-std::numeric_limits<double>::infinity(), u"num{s9.99}")), "");
  // 1e308 has 309 digits before the point, so the picture has exactly enough places. With the
  // point and two decimals the result is 309 + 3 = 312 characters.
  const WString picture = WString(309, u'9') + u".99";
  const WString big = Num(1e308, picture.c_str());
  // The nearest double to 1e308 is not a power of ten; its exact digits show from the 18th place
  // on. Padding a 17-digit approximation with zeros would fail here.
  EXPECT_EQ(U8(big.substr(0, 20)), "10000000000000000109");
  EXPECT_EQ(big.size(), 312u);
  EXPECT_EQ(U8(big.substr(big.size() - 4)), "6.00");
  EXPECT_EQ(U8(Num(1e300, (WString(301, u'z') + u".99").c_str()).substr(0, 17)), "10000000000000000");
  // Half away from zero on the exact binary value: 2.675 is 2.67499...
  EXPECT_EQ(U8(Num(2.675, u"num{9.99}")), "2.67");
  // 0.125 is exact in binary and so a true tie. Rounding away from zero gives -0.13, where
  // rounding to even would give -0.12.
  EXPECT_EQ(U8(Num(-0.125, u"num{s9.99}")), "-0.13");
}

TEST_F(XfaPicture, ParsingReadsBackWhatFormattingWrote) {
  struct Case {
    const char16_t* picture;
    const char16_t* text;
    const char* expected;  // "" when the text does not parse
  };
  // The parsed number is text, not a double, so typed trailing zeros survive. Brackets and CR turn
  // into a minus, a percent sign moves the point two places (12.5% becomes 0.125), a whole number
  // keeps a closing point, and an exponent stays in place.
  const Case numbers[] = {
      {u"num{(zz9.99)}", u"(12.50)", "-12.50"},
      {u"num{z9.9%}", u"12.5%", "0.125"},
      {u"num{zz9}", u"123", "123."},
      {u"num{zz9}", u"1234", ""},  // a digit the picture has no place for
      {u"num{zz9}", u"12x", ""},   // text left over
      {u"zero{'none'}|num{z9}", u"5", "5."},
      {u"num{$z,zz9.99CR}", u"$1,234.00CR", "-1234.00"},
      {u"num{S9.9}", u" 1.5", "1.5"},
      {u"num{9.99E}", u"1.23E+4", "1.23E+4"},
  };
  for (const Case& c : numbers) {
    SCOPED_TRACE(U8(WString(c.picture)) + " " + U8(WString(c.text)));
    WString out;
    // The flag is ignored on purpose of the comparison: out is new for each case, so a refused
    // text has to leave it empty.
    m_formatter->ParseNumber(out, c.text, c.picture, nullptr);
    EXPECT_EQ(U8(out), c.expected);
  }
  // Literals such as the hyphens and 'ID-' are taken out of the value, whether or not the text has
  // them. "12-34" is refused because its hyphen stands where the picture wants a third digit.
  const Case texts[] = {
      {u"text{999-99-9999}", u"123456789", "123456789"},
      // What a bound field displays must read back: literals the text holds are passed over.
      {u"text{999-99-9999}", u"123-45-6789", "123456789"},
      {u"text{'ID-'9999}", u"ID-1234", "1234"},
      {u"text{99*99}", u"12 34", "1234"},
      {u"text{999999999}", u"1234567890", ""},
      {u"text{999-99-9999}", u"12-34", ""},
  };
  for (const Case& c : texts) {
    SCOPED_TRACE(U8(WString(c.picture)) + " " + U8(WString(c.text)));
    WString out;
    m_formatter->ParseText(out, c.text, c.picture, nullptr);
    EXPECT_EQ(U8(out), c.expected);
  }
  // Formatting needs a character for every place and a place for every character: nine digits fit,
  // eight and ten give nothing. An empty picture returns the text unchanged.
  EXPECT_EQ(U8(Text(u"123456789", u"text{999-99-9999}")), "123-45-6789");
  EXPECT_EQ(U8(Text(u"12345678", u"text{999-99-9999}")), "");
  EXPECT_EQ(U8(Text(u"1234567890", u"text{999-99-9999}")), "");
  EXPECT_EQ(U8(Text(u"as is", u"")), "as is");
}

TEST_F(XfaPicture, TextSymbolsUseUnicodeClasses) {
  struct Case {
    const char16_t* picture;
    const char16_t* text;
    bool accepted;
  };
  // O takes capitals and digits but no small letters, and 0 takes letters and digits but no
  // hyphen. Where a wide character has 16 bits, the characters beyond the BMP are surrogate pairs,
  // and one symbol must consume both halves.
  const Case cases[] = {
      {u"text{OOO}", u"AB1", true},
      {u"text{OOO}", u"ab1", false},
      {u"text{AAA}", u"\u00DF\u0436\u05D0", true},   // ß, Cyrillic zhe, Hebrew alef
      {u"text{999}", u"\u0663\u0664\u0665", true},   // Arabic-Indic digits
      {u"text{999}", u"\u00B2\u00B3\u00B9", false},  // superscripts are no decimal digits
      {u"text{OO}", u"\u03A9\u03A3", true},          // Greek capitals
      {u"text{OO}", u"\u03C9\u03C3", false},
      {u"text{00}", u"\u00E9\u0661", true},
      {u"text{0}", u"-", false},
      {u"text{A}", u"\U0001D400", true},  // a letter beyond the BMP is one character
      {u"text{X9}",
       u"\U0001F600"
       u"7",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(WString(c.picture)) + " " + U8(WString(c.text)));
    // An empty result can stand for refusal because none of the texts above is empty.
    EXPECT_EQ(Text(c.text, c.picture).empty(), !c.accepted);
  }
}

TEST_F(XfaPicture, DateAndTimeSymbolsAndTheirLimits) {
  const DateRecord morning = MakeDate(2024, 3, 5, 0, 5, 9);
  struct Case {
    DateRecord date;
    const char16_t* picture;
    const char* expected;
    bool done;
  };
  // In the brace form the day is the fourth value, not the third: {65535, 12, 0, 31, ...} is 31
  // December. Its JJJ is 365 because 65535 is not a leap year. 1 February gives 31 + 1, padded to
  // "032", and hour 0 is written as 24 by KK.
  const Case cases[] = {
      {morning, u"time{KK}", "24", true},
      {MakeDate(2024, 2, 1, 0, 0, 0), u"date{JJJ}", "032", true},
      // A bare picture holds date symbols: H is none of them.
      {morning, u"HH:MM", "", false},
      {MakeDate(2024, 3, 5, 24, 0, 0), u"time{HH}", "", false},
      {MakeDate(2024, 3, 5, 23, 60, 0), u"time{MM}", "", false},
      {MakeDate(2024, 3, 5, 23, 0, 60), u"time{SS}", "", false},
      {morning, u"time{FF}", "", false},
      {morning, u"time{F}|time{HH}", "00", true},
      {morning, u"date{W}", "", false},
      {morning, u"date{YYY}", "", false},
      {DateRecord{2024, 13, 0, 1, 0, 0, 0, 0}, u"date{JJJ}", "", false},
      // What was written before the failure stays when no alternative goes through.
      {morning, u"date{DD.MM.Y}", "05.03.", false},
      {morning, u"date.short{}", "3/5/24", true},
      {MakeDate(2024, 3, 5, 13, 7, 0), u"time.short{}", "1:07 PM", true},
      {morning, u"date(de_DE).medium{}", "05.03.2024", true},
      {morning, u"date(fr_FR){MMMM}", "March", true},
      {DateRecord{65535, 12, 0, 31, 0, 0, 0, 0}, u"date{YYYY YY JJJ WW EEEE}", "65535 35 365 53 Tuesday",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(WString(c.picture)));
    // A picture that names a locale leaves it selected when the call names none. Without this
    // reset, the date(de_DE) case would hand German to the date(fr_FR) case after it, which
    // expects the English "March" because the set has no French.
    m_locale->SetLocale(nullptr);
    WString out;
    // Both flag and text are checked, since a failed call can still leave text in out.
    EXPECT_EQ(m_formatter->FormatDateTime(out, c.date, c.picture, nullptr), c.done);
    EXPECT_EQ(U8(out), c.expected);
  }
  m_locale->SetLocale(nullptr);

  // Year, month and day all differ from the values expected below, so a field the parser failed to
  // set would show.
  DateRecord date = MakeDate(1999, 1, 1, 0, 0, 0);
  EXPECT_TRUE(m_formatter->ParseDateTime(date, u"M\u00E4rz", u"date{MMMM}", u"de_DE"));
  EXPECT_EQ(date.month, 3);
  EXPECT_TRUE(m_formatter->ParseDateTime(date, u"05.03.2024", u"date{DD.MM.YYYY}", nullptr));
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 3);
  EXPECT_EQ(date.day, 5);
  // Time symbols are not read.
  EXPECT_TRUE(
      m_formatter->ParseDateTime(date, u"05.03.2024 12:30", u"date{DD.MM.YYYY} time{HH:MM}", nullptr));
  EXPECT_EQ(date.hour, 0);
  EXPECT_EQ(date.day, 5);
  // A text that does not parse leaves the record as it was.
  const DateRecord before = date;
  // The copy above was taken after the successful parses, so this proves that a refusal keeps
  // their 2024 and 5.
  EXPECT_FALSE(m_formatter->ParseDateTime(date, u"5th of May", u"date{DD.MM.YYYY}", nullptr));
  EXPECT_EQ(date.year, before.year);
  EXPECT_EQ(date.day, before.day);
}

TEST_F(XfaPicture, LocaleNamedByACallIsOnlyForThatCall) {
  // The named locale swaps both separators, giving "1.234,50" where en_US would write "1,234.50";
  // the next check shows the selection is back.
  EXPECT_EQ(U8(Num(1234.5, u"num{z,zz9.99}", u"de_DE")), "1.234,50");
  EXPECT_EQ(U8(GetRefStringText(m_locale->GetLocaleName().Get())), "en_US");
  // A locale the picture names stays selected after a call that named none.
  EXPECT_EQ(U8(Date(MakeDate(2024, 3, 5, 0, 0, 0), u"date(de_DE){DD. MMMM YYYY}")), "05. M\u00E4rz 2024");
  EXPECT_EQ(U8(GetRefStringText(m_locale->GetLocaleName().Get())), "de_DE");
  // ... but an abandoned alternative gives it back.
  m_locale->SetLocale(u"en_US");
  // H is not a date symbol, so the first alternative fails after its locale has already been
  // selected. If that selection were kept, the second would print the German month name.
  EXPECT_EQ(U8(Date(MakeDate(2024, 3, 5, 0, 0, 0), u"date(de_DE){HH}|date{MMMM}")), "March");
  EXPECT_EQ(U8(GetRefStringText(m_locale->GetLocaleName().Get())), "en_US");
}

// Months and days are counted from 1, and the days start with Sunday, so day 1 is "So" in German.
// The meridiem is looked up by hour: 12 is already afternoon and 24 is outside the range, which
// gives an empty name.
TEST_F(XfaPicture, LocaleSetAnswersFromTheForm) {
  CCustomLocale& l = *m_locale;
  EXPECT_EQ(U8(GetRefStringText(l.GetMonthName(5, false).Get())), "May");
  EXPECT_TRUE(l.SetLocale(u"de_DE"));
  // An unknown name is refused and the earlier selection stays, as the next line confirms.
  EXPECT_FALSE(l.SetLocale(u"fr_FR"));
  EXPECT_EQ(U8(GetRefStringText(l.GetLocaleName().Get())), "de_DE");
  EXPECT_EQ(U8(GetRefStringText(l.GetMonthName(3, false).Get())), "M\u00E4rz");
  EXPECT_EQ(U8(GetRefStringText(l.GetMonthName(3, true).Get())), "M\u00E4r");
  EXPECT_EQ(U8(GetRefStringText(l.GetDayName(1, true).Get())), "So");
  EXPECT_EQ(U8(GetRefStringText(l.GetMeridiemName(12).Get())), "nachm.");
  EXPECT_EQ(U8(GetRefStringText(l.GetMeridiemName(24).Get())), "");
  EXPECT_EQ(U8(GetRefStringText(l.GetEraName(0).Get())), "n. Chr.");
  EXPECT_EQ(U8(GetRefStringText(l.GetCurrencySymbol(1).Get())), "EUR");
  EXPECT_EQ(U8(GetRefStringText(l.GetCurrencySymbol(9).Get())), "\u20AC");
  EXPECT_EQ(U8(GetRefStringText(l.GetNumberSymbol(9).Get())), ",");
  EXPECT_EQ(U8(GetRefStringText(l.GetDatePattern(3).Get())), "DD.MM.YY");
  EXPECT_EQ(U8(GetRefStringText(l.GetDatePattern(7).Get())), "DD.MM.YYYY");
  EXPECT_EQ(U8(GetRefStringText(l.GetNumberPattern(0).Get())), "z,zzz,zzz,zz9.zzz");
  // An empty name selects the first locale of the set, which is en_US here.
  EXPECT_TRUE(l.SetLocale(u""));
  EXPECT_EQ(U8(GetRefStringText(l.GetLocaleName().Get())), "en_US");
  WString out;
  l.FormatDateTime(out, MakeDate(2024, 3, 5, 0, 0, 0), u"date{EEEE}");
  EXPECT_EQ(U8(out), "Tuesday");
  // out still holds "Tuesday" from the call before, so this also shows that a null picture clears
  // the output.
  l.FormatDateTime(out, MakeDate(2024, 3, 5, 0, 0, 0), nullptr);
  EXPECT_EQ(U8(out), "");

  // A locale without number symbols or era names.
  const std::string bare =
      "<localeSet><locale name='xx'><calendarSymbols><monthNames><month>One</month></monthNames>"
      "</calendarSymbols></locale></localeSet>";
  XML::Document doc;
  doc.LoadFromText(bare.data(), static_cast<uint32_t>(bare.size()));
  const ISmartPtr<CCustomLocale> plain = CreateXFALocale(doc.GetRoot());
  const ISmartPtr<IFormatter> formatter = CreateXFAFormatter(plain.Get());
  // With no symbols to write, the grouping and decimal separators vanish while the digits stay:
  // 1,234.50 becomes "123450".
  formatter->FormatNumber(out, 1234.5, u"num{z,zz9.99}", nullptr);
  EXPECT_EQ(U8(out), "123450");
  // The era name has a built-in fallback, but month names have none: a missing abbreviation and a
  // month beyond the list both come back empty.
  EXPECT_EQ(U8(GetRefStringText(plain->GetEraName(1).Get())), "AD");
  EXPECT_EQ(U8(GetRefStringText(plain->GetMonthName(1, true).Get())), "");
  EXPECT_EQ(U8(GetRefStringText(plain->GetMonthName(2, false).Get())), "");
}

TEST(XfaPictureWithoutLocaleSet, ThePlatformLocaleAnswers) {
  const ISmartPtr<IFormatter> formatter = CreateXFAFormatter(nullptr);
  WString out;
  // Whatever the platform's locale, its patterns are XFA pictures that show a date.
  EXPECT_TRUE(formatter->FormatDateTime(out, MakeDate(2024, 3, 5, 0, 0, 0), u"date.short{}", nullptr));
  // "24" is found in both a two-digit and a four-digit year, so the check holds for either style
  // of short date.
  EXPECT_NE(U8(out).find("24"), std::string::npos) << U8(out);
  EXPECT_TRUE(formatter->FormatNumber(out, 1234.5, u"num.integer{}", nullptr));
  // Looks for "234" and not "1234" because a grouping separator may follow the 1.
  EXPECT_NE(U8(out).find("234"), std::string::npos) << U8(out);
}

TEST(XfaMaskedInput, TextMaskShowsPlaceholdersAndRefusesWhatDoesNotFit) {
  WString value;
  // The mask keeps the address of value and reads it on every call, so assigning to the string is
  // enough to change what it shows. The string must outlive the mask, which the order of these two
  // declarations ensures.
  const std::unique_ptr<IMaskedInput> mask = CreateMaskedInput(&value, false);
  mask->SetPicture(u"text{'ID-'9999}", nullptr);
  EXPECT_EQ(U8(mask->GetDisplayText()), "ID-____");
  EXPECT_FALSE(mask->IsComplete());
  value = u"12";
  EXPECT_EQ(U8(mask->GetDisplayText()), "ID-12__");
  EXPECT_EQ(mask->CanInsert(u"x", 3), 0);
  EXPECT_EQ(mask->CanInsert(u"3", 2), 1);
  // The result counts the leading characters that fit: 3 and 4 take the two free places, and x is
  // left over.
  EXPECT_EQ(mask->CanInsert(u"34x", 2), 2);
  EXPECT_EQ(mask->CanInsert(u"3", 4), 0);
  // The three characters of 'ID-' are displayed but are not part of the value, so value position 0
  // is display position 3. In the other direction a position inside the literal maps to 0.
  EXPECT_EQ(mask->ValueToDisplayPosition(0), 3);
  EXPECT_EQ(mask->ValueToDisplayPosition(9), 5);  // limited to the value
  EXPECT_EQ(mask->DisplayToValuePosition(5), 2);
  EXPECT_EQ(mask->DisplayToValuePosition(1), 0);
  value = u"1234";
  EXPECT_TRUE(mask->IsComplete());

  mask->SetPicture(u"text{999-99*A}", nullptr);
  value = u"12345Q";
  EXPECT_EQ(U8(mask->GetDisplayText()), "123-45Q");
  EXPECT_TRUE(mask->IsComplete());
  EXPECT_EQ(mask->ValueToDisplayPosition(3), 4);
  EXPECT_EQ(mask->DisplayToValuePosition(4), 3);
  // Six characters fill every place, yet the last is a digit where A wants a letter. Being
  // complete means fitting the picture, not just having its length.
  value = u"123456";
  EXPECT_FALSE(mask->IsComplete());
  mask->SetPicture(u"", nullptr);
  EXPECT_TRUE(mask->IsComplete());
}

TEST(XfaMaskedInput, NumericMaskBoundsTheDigits) {
  WString value;
  const std::unique_ptr<IMaskedInput> mask = CreateMaskedInput(&value, true);
  mask->SetPicture(u"num{zz9.99}", nullptr);
  struct Case {
    const char16_t* value;
    const char16_t* insert;
    int32_t position;
    int32_t accepted;
  };
  // The picture allows three digits before the point and two after it. A point put before "123"
  // would leave three decimals and is refused; after the 1 it gives "1.23" and is accepted. Of
  // "-123.456" seven characters fit: the minus, three digits, the point and two decimals. Nothing
  // may go before an existing minus.
  const Case cases[] = {
      {u"123", u"4", 0, 0},  {u"123", u"4", 3, 0}, {u"12", u"3", 1, 1},      {u"12", u"345", 2, 1},
      {u"1.23", u"4", 4, 0}, {u"1.2", u"3", 3, 1}, {u"1.2", u"34", 3, 1},    {u"123", u".", 0, 0},
      {u"123", u".", 1, 1},  {u"123", u".", 2, 1}, {u"123", u".45", 3, 3},   {u"1.2", u".", 1, 0},
      {u"12", u"-", 0, 1},   {u"-12", u"-", 0, 0}, {u"-12", u"5", 0, 0},     {u"-12", u"5", 3, 1},
      {u"12", u"-", 1, 0},   {u"12", u"x", 1, 0},  {u"", u"-123.456", 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(WString(c.value)) + " + " + U8(WString(c.insert)) + " @" + std::to_string(c.position));
    value = c.value;
    EXPECT_EQ(mask->CanInsert(c.insert, c.position), c.accepted);
  }
  value = u"12.5";
  // Unlike a text mask, a numeric one shows the value as typed, without placeholders, so value and
  // display positions are the same.
  EXPECT_EQ(U8(mask->GetDisplayText()), "12.5");
  EXPECT_EQ(mask->ValueToDisplayPosition(2), 2);
  EXPECT_TRUE(mask->IsComplete());

  // Percentages are typed as fractions: "zz9%" takes one integer digit and two fraction digits.
  mask->SetPicture(u"num{zz9%}", nullptr);
  // 0.12 stands for 12 percent and already uses both fraction digits, so a third is refused. In
  // the same way "0" fills the one integer place.
  value = u"0.12";
  EXPECT_EQ(mask->CanInsert(u"3", 4), 0);
  value = u"0";
  EXPECT_EQ(mask->CanInsert(u"1", 1), 0);
  mask->SetPicture(u"num{.99%}", nullptr);
  value = u"";
  // The leading zero is accepted although the picture has no integer place before its point; a
  // second integer digit, as in "12", is not.
  EXPECT_EQ(mask->CanInsert(u"0.1", 0), 3);
  EXPECT_EQ(mask->CanInsert(u"12", 0), 1);
  mask->SetPicture(u"", nullptr);
  value = u"";
  // Even without a picture the digits are bounded: 15 of the 16 are accepted.
  EXPECT_EQ(mask->CanInsert(u"1234567890123456", 0), 15);
}

// Hostile pictures and values: each ends within a second of processor time.
TEST_F(XfaPicture, HostileInputsEndQuickly) {
  // "num{9999}|" is ten characters, so a mebibyte holds about 104,900 alternatives, all too short
  // for the six or seven digits used below. Only the last one fits 123456. A walker that rescanned
  // the picture from the start for each alternative would take quadratic time.
  WString alternatives;
  while (alternatives.size() < (1u << 20)) alternatives += u"num{9999}|";
  alternatives += u"num{999999}";
  WString quoted = u"text{'" + WString(1u << 20, u'q') + u"'X}";
  WString line(1u << 20, u'7');
  WString nine(1u << 20, u'9');
  struct Case {
    const char* name;
    // The lambdas capture the long strings by reference, which is fine because they run in the
    // loop below, while those strings still exist.
    std::function<void()> run;
  };
  const Case cases[] = {
      {"1 MB of 100,000 alternatives, nothing fits",
       [&] { EXPECT_EQ(U8(Num(1234567, alternatives.c_str())), ""); }},
      {"1 MB of alternatives, the last fits",
       [&] { EXPECT_EQ(U8(Num(123456, alternatives.c_str())), "123456"); }},
      {"1 MB of alternatives parsed",
       [&] {
         WString out;
         m_formatter->ParseNumber(out, u"123456", alternatives.c_str(), nullptr);
         EXPECT_EQ(U8(out), "123456.");
       }},
      {"1 MB of alternatives as text and dates",
       [&] {
         // These blocks are for numbers, so no result is checked; the calls just have to end in
         // time.
         Text(u"123456", alternatives.c_str());
         Date(MakeDate(2024, 3, 5, 0, 0, 0), alternatives.c_str());
       }},
      {"1e308", [&] { EXPECT_EQ(U8(Num(1e308, u"num{z,zz9.99}")), ""); }},
      {"1e308 with room", [&] { EXPECT_EQ(Num(1e308, (nine + u".99").c_str()).size(), nine.size() + 3); }},
      {"NaN", [&] { EXPECT_EQ(U8(Num(std::nan(""), alternatives.c_str())), ""); }},
      {"infinity", [&] { EXPECT_EQ(U8(Num(HUGE_VAL, u"num{9.99E}")), ""); }},
      {"smallest subnormal", [&] { EXPECT_EQ(U8(Num(4.9e-324, u"num{9.99}")), "0.00"); }},
      {"year 65535",
       [&] {
         // Every field is at the 16-bit maximum, so the symbols for names, day numbers and weeks
         // all meet values far outside their ranges.
         DateRecord date{65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535};
         Date(date, u"date{D DD M MM MMM MMMM E EE EEE EEEE e J JJJ WW w YY YYYY G} time{H h K k M S FFF A}");
       }},
      {"1 MB quoted literal", [&] { EXPECT_EQ(Text(u"a", quoted.c_str()).size(), (1u << 20) + 1); }},
      {"1 MB text line",
       [&] {
         EXPECT_EQ(Text(line.c_str(), (u"text{" + nine + u"}").c_str()).size(), line.size());
         WString out;
         m_formatter->ParseText(out, line.c_str(), (u"text{" + nine + u"}").c_str(), nullptr);
         EXPECT_EQ(out.size(), line.size());
       }},
      {"1 MB of digit positions",
       [&] {
         // The parsed whole number ends in a point, hence one character more than the line.
         WString out;
         m_formatter->ParseNumber(out, line.c_str(), (u"num{" + nine + u"}").c_str(), nullptr);
         EXPECT_EQ(out.size(), line.size() + 1);
       }},
      {"unclosed blocks and quotes",
       [&] {
         // Here the closing brace or quote is missing after a mebibyte of picture; the last call
         // opens 262,144 brackets instead.
         Num(1, (u"num{" + nine).c_str());
         Text(u"1", (u"text{'" + nine).c_str());
         Num(1, (WString(1u << 18, u'(') + u"|num{9}").c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created after the shared strings are built, so building them does not count against the
    // limit.
    const Testing::TimeBound bound;
    c.run();
    EXPECT_TRUE(bound.Within(1.0)) << bound.Describe();
  }
}

}  // namespace
}  // namespace TQ::PDFXFA
