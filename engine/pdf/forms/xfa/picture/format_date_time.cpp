/*
 * Writes the fields of a date record as text following a date or time picture, and reads such text
 * back into a record. Format and Parse set m_parsing and the state for their direction, then hand
 * the picture to ParsePicture, which calls back into OnSymbol and OnLiteral. OnSymbol picks one of
 * four handlers by direction and category. Formatting appends to m_text; parsing moves m_pos
 * through m_input and fills m_date. A handler returns the number of picture characters it took,
 * and 0 gives up the alternative. While parsing, m_pos must not exceed the size of m_input,
 * because substr throws beyond it.
 */
#include "engine/pdf/forms/xfa/picture/format_date_time.h"

#include <algorithm>
#include <string>

#include "engine/os/locale.h"

namespace TQ::PDFXFA {
namespace {

// Counts for a common year, indexed by month - 1; DayOfYear adds the leap day itself.
constexpr uint16_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool ValidMonth(const DateRecord& date) { return date.month >= 1 && date.month <= 12; }

// 1 January is day 1; 0 for a month out of range.
uint32_t DayOfYear(const DateRecord& date) {
  if (!ValidMonth(date)) return 0;
  uint32_t day = kDaysBeforeMonth[date.month - 1] + date.day;
  // The leap day counts from March on: 1 March 2024 gives 59 + 1 + 1 = 61, while 29 February is
  // already 31 + 29 = 60.
  if (date.month > 2 && IsLeapYear(date.year)) ++day;
  return day;
}

// 1 Sunday .. 7 Saturday.
uint32_t Weekday(const DateRecord& date) { return DayOfWeek(date) + 1u; }

// The week of the month as the system locale counts it, from the weekday of the first.
uint32_t WeekOfMonth(const DateRecord& date) {
  DateRecord first = date;
  first.day = 1;
  // Weeks begin on Sunday. When the first falls on Sunday to Wednesday (w 1 to 4), the opening
  // week has at least four days and is week 1; otherwise its days are week 0. With the first on a
  // Thursday (w = 5), day 3 gives 6 / 7 = 0 and day 4, a Sunday, gives 7 / 7 = 1.
  const int32_t w = Weekday(first);
  return static_cast<uint32_t>((date.day + w - 2 + (w < 5 ? 7 : 0)) / 7);
}

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Pads with zeros up to `width` but does not cut: 7 with width 2 is "07", 123 stays "123". Width 0
// means no padding.
void CFormatDateTime::PutNumber(uint32_t value, size_t width) {
  const std::string digits = std::to_string(value);
  if (digits.size() < width) m_text.append(width - digits.size(), u'0');
  m_text.append(digits.begin(), digits.end());
}

// Stops at the end of the input, so a picture that expects more text than there is does not fail
// here.
void CFormatDateTime::Pass(size_t count) { m_pos = std::min(m_input.size(), m_pos + count); }

bool CFormatDateTime::ReadDigits(size_t count, uint32_t& value) {
  // The position moves after the last digit has been accepted, so a failed read leaves it where it
  // was; `value` may have changed by then.
  if (m_pos + count > m_input.size()) return false;
  value = 0;
  for (size_t k = 0; k < count; ++k) {
    const char16_t c = m_input[m_pos + k];
    if (!IsAsciiDigit(c)) return false;
    value = value * 10 + static_cast<uint32_t>(c - u'0');
  }
  m_pos += count;
  return true;
}

uint32_t CFormatDateTime::ReadName(bool month, bool abbreviated, uint32_t count) {
  if (!m_locale) return 0;
  for (uint32_t k = 1; k <= count; ++k) {
    const WString name =
        TextOf(month ? m_locale->GetMonthName(k, abbreviated) : m_locale->GetDayName(k, abbreviated));
    // The comparison is exact, case included. An empty name is skipped because it would match at
    // every position.
    if (!name.empty() && m_input.substr(m_pos, name.size()) == std::u16string_view(name)) {
      m_pos += name.size();
      return k;
    }
  }
  return 0;
}

size_t CFormatDateTime::FormatDateSymbol(char16_t c, size_t run) {
  switch (c) {
    case u'D':
      PutNumber(m_date.day, run >= 2 ? 2 : 0);
      return run >= 2 ? 2 : 1;
    case u'M': {
      // One or two letters give the number, three the abbreviated name, four or more the full
      // name. Letters past the fourth are not taken and remain for the next call.
      if (run <= 2) {
        PutNumber(m_date.month, run);
        return run;
      }
      if (!ValidMonth(m_date) || !m_locale) return 0;
      const bool full = run >= 4;
      m_text += TextOf(m_locale->GetMonthName(m_date.month, !full));
      return full ? 4 : 3;
    }
    case u'E': {
      if (!ValidMonth(m_date)) return 0;
      if (run <= 2) {
        PutNumber(Weekday(m_date), run);
        return run;
      }
      if (!m_locale) return 0;
      const bool full = run >= 4;
      m_text += TextOf(m_locale->GetDayName(Weekday(m_date), !full));
      return full ? 4 : 3;
    }
    case u'e':
      if (!ValidMonth(m_date)) return 0;
      PutNumber(Weekday(m_date), 1);
      return 1;
    case u'J': {
      const uint32_t day = DayOfYear(m_date);
      // 0 stands for a month out of range; more than 366 can come from a day field too large for a
      // late month.
      if (day == 0 || day > 366) return 0;
      if (run >= 3) {
        PutNumber(day, 3);
        return 3;
      }
      PutNumber(day, 0);
      return 1;
    }
    case u'W': {
      if (run < 2) return 0;
      const uint32_t day = DayOfYear(m_date);
      if (day == 0 || day > 366) return 0;
      // Weeks of the year are counted in sevens from 1 January, whatever its weekday, and rounded
      // up: day 7 is week 01, day 8 is 02, day 366 is 53.
      PutNumber(day / 7 + (day % 7 ? 1 : 0), 2);
      return 2;
    }
    case u'w':
      if (!ValidMonth(m_date)) return 0;
      PutNumber(WeekOfMonth(m_date), 0);
      return 1;
    case u'Y':
      if (run >= 4) {
        PutNumber(m_date.year, 4);
        return 4;
      }
      if (run != 2) return 0;
      PutNumber(m_date.year % 100u, 2);
      return 2;
    case u'G':
      if (!m_locale) return 0;
      m_text += TextOf(m_locale->GetEraName(1));
      return 1;
    case u'*':
    case u'+':
    case u'?':
      m_text += u' ';
      return 1;
    default:
      return 0;
  }
}

size_t CFormatDateTime::FormatTimeSymbol(char16_t c, size_t run) {
  const size_t width = run >= 2 ? 2 : 1;
  const uint32_t hour = m_date.hour;
  switch (c) {
    case u'H':
      if (hour > 23) return 0;
      PutNumber(hour, width);
      return width;
    case u'h':
      if (hour > 23) return 0;
      // The clock from 1 to 12: hour 0 and hour 12 both show 12, hour 13 shows 1.
      PutNumber(hour % 12 == 0 ? 12 : hour % 12, width);
      return width;
    case u'K':
      if (hour > 23) return 0;
      // The clock from 1 to 24: midnight shows 24.
      PutNumber(hour == 0 ? 24 : hour, width);
      return width;
    case u'k':
      if (hour > 23) return 0;
      // The clock from 0 to 11: noon shows 0.
      PutNumber(hour % 12, width);
      return width;
    case u'M':
      if (m_date.minute > 59) return 0;
      PutNumber(m_date.minute, width);
      return width;
    case u'S':
      if (m_date.second > 59) return 0;
      PutNumber(m_date.second, width);
      return width;
    case u'F':
      // Milliseconds are always shown with three digits; "F" and "FF" are no symbols.
      if (run < 3) return 0;
      PutNumber(m_date.milliseconds, 3);
      return 3;
    case u'A':
      if (hour > 23 || !m_locale) return 0;
      m_text += TextOf(m_locale->GetMeridiemName(hour));
      return 1;
    case u'Z':
      if (!m_locale) return 0;
      m_text += TextOf(m_locale->GetTimeZoneName());
      return 1;
    case u'z':
      // Taken as a symbol but writes nothing; ParseTimeSymbol likewise passes no input for it.
      return width;
    case u'*':
    case u'+':
    case u'?':
      m_text += u' ';
      return 1;
    default:
      return 0;
  }
}

size_t CFormatDateTime::ParseDateSymbol(char16_t c, size_t run) {
  uint32_t value = 0;
  switch (c) {
    case u'D':
    case u'M': {
      uint16_t& field = c == u'D' ? m_date.day : m_date.month;
      if (c == u'M' && run >= 3) {
        const bool full = run >= 4;
        const uint32_t month = ReadName(true, !full, 12);
        if (month == 0) return 0;
        m_date.month = static_cast<uint16_t>(month);
        return full ? 4 : 3;
      }
      if (run >= 2) {
        if (!ReadDigits(2, value)) return 0;
        field = static_cast<uint16_t>(value);
        return 2;
      }
      // A lone "D" or "M" was written without padding: one digit, or two.
      if (!ReadDigits(1, value)) return 0;
      // The second digit is taken whenever there is one, so the picture "MD" reads "123" as month
      // 12, day 3.
      uint32_t second = 0;
      if (m_pos < m_input.size() && IsAsciiDigit(m_input[m_pos]) && ReadDigits(1, second))
        value = value * 10 + second;
      field = static_cast<uint16_t>(value);
      return 1;
    }
    case u'E':
    case u'e': {
      if (c == u'E' && run >= 3) {
        const bool full = run >= 4;
        const uint32_t day = ReadName(false, !full, 7);
        // An unknown day name does not fail the alternative: the field gets 0xFFFF and no input is
        // passed.
        m_date.dayOfWeek = day == 0 ? 0xFFFF : static_cast<uint16_t>(day - 1);
        return full ? 4 : 3;
      }
      const size_t digits = c == u'E' && run == 2 ? 2 : 1;
      if (!ReadDigits(digits, value) || value < 1 || value > 7) return 0;
      // Pictures count Sunday as 1, the record counts it as 0.
      m_date.dayOfWeek = static_cast<uint16_t>(value - 1);
      return digits;
    }
    case u'Y':
      if (run >= 4) {
        if (!ReadDigits(4, value)) return 0;
        m_date.year = static_cast<uint16_t>(value);
        return 4;
      }
      if (run != 2 || !ReadDigits(2, value)) return 0;
      // Two-digit years are of this century, as the built-in date functions read them.
      m_date.year = static_cast<uint16_t>(2000 + value);
      return 2;
    case u'G':
      // Passes as many characters as the era name has, without comparing them.
      if (m_locale) Pass(TextOf(m_locale->GetEraName(1)).size());
      return 1;
    case u'J':
      Pass(run >= 3 ? 3 : 1);
      return run >= 3 ? 3 : 1;
    case u'W':
      if (run < 2) return 0;
      Pass(2);
      return 2;
    case u'w':
      Pass(1);
      return 1;
    case u'*':
    case u'+':
    case u'?':
      if (m_pos < m_input.size() && m_input[m_pos] == u' ') ++m_pos;
      return 1;
    default:
      return 0;
  }
}

size_t CFormatDateTime::ParseTimeSymbol(char16_t c, size_t run) {
  // Time values are not read; the input they stand for is passed so that what follows lines up.
  const size_t width = run >= 2 ? 2 : 1;
  // Takes up to `most` digits and accepts fewer, so "9" and "09" both serve for an hour.
  auto skipDigits = [&](size_t most) {
    for (size_t k = 0; k < most && m_pos < m_input.size() && IsAsciiDigit(m_input[m_pos]); ++k) ++m_pos;
  };
  switch (c) {
    case u'H':
    case u'h':
    case u'K':
    case u'k':
    case u'M':
    case u'S':
      skipDigits(2);
      return width;
    case u'F':
      if (run < 3) return 0;
      skipDigits(3);
      return 3;
    case u'A':
      if (m_locale)
        for (uint32_t hour : {0u, 12u}) {
          const WString name = TextOf(m_locale->GetMeridiemName(hour));
          if (!name.empty() && m_input.substr(m_pos, name.size()) == std::u16string_view(name)) {
            m_pos += name.size();
            break;
          }
        }
      return 1;
    case u'Z':
      if (m_locale) {
        const WString name = TextOf(m_locale->GetTimeZoneName());
        if (!name.empty() && m_input.substr(m_pos, name.size()) == std::u16string_view(name))
          m_pos += name.size();
      }
      return 1;
    case u'z':
      return width;
    case u'*':
    case u'+':
    case u'?':
      if (m_pos < m_input.size() && m_input[m_pos] == u' ') ++m_pos;
      return 1;
    default:
      return 0;
  }
}

// The category decides what a letter means: "M" is the month for a date and the minute for a time.
size_t CFormatDateTime::OnSymbol(std::u16string_view picture, int32_t category) {
  if (picture.empty()) return 0;
  const char16_t c = picture[0];
  const size_t run = PictureRun(picture);
  const bool time = category == PictureTime;
  if (m_parsing) return time ? ParseTimeSymbol(c, run) : ParseDateSymbol(c, run);
  return time ? FormatTimeSymbol(c, run) : FormatDateSymbol(c, run);
}

// Parsing passes a literal by its length and does not compare it, so "YYYY-MM-DD" also reads
// "2024/05/06".
void CFormatDateTime::OnLiteral(const char16_t* text, size_t length, bool) {
  if (m_parsing)
    Pass(length);
  else
    m_text.append(text, length);
}

// Keeps m_input when parsing and m_date when formatting, since the next alternative works from the
// same source.
void CFormatDateTime::Reset() {
  if (m_parsing) {
    m_date = {};
    m_pos = 0;
  } else {
    m_text.clear();
  }
}

// Input left over rejects the alternative: "DD" alone does not describe "0512".
bool CFormatDateTime::OnAlternativeDone() { return !m_parsing || m_pos >= m_input.size(); }

bool CFormatDateTime::Format(WString& out, const DateRecord& date, std::u16string_view picture) {
  m_parsing = false;
  m_date = date;
  m_text.clear();
  size_t start = 0, length = 0;
  const bool done = ParsePicture(picture, start, length);
  out = std::move(m_text);
  // A moved-from string has an unspecified value, so it is emptied for the next call.
  m_text.clear();
  return done;
}

bool CFormatDateTime::Parse(DateRecord& date, std::u16string_view text, std::u16string_view picture) {
  m_parsing = true;
  m_date = {};
  m_pos = 0;
  // A view of the caller's text, which has to outlive the walk below.
  m_input = text;
  if (text.empty() || picture.empty()) return false;
  size_t start = 0, length = 0;
  if (!ParsePicture(picture, start, length)) return false;
  date = m_date;
  return true;
}

}  // namespace TQ::PDFXFA
