// The date, time and special-format functions.

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/pdf/forms/scripts/af_functions.h"

namespace TQ {
namespace PDF {

namespace {

// The position in this table is the index a script passes, so reordering entries changes what
// existing forms show. The same string drives both reading and writing, and case matters: m is the
// month, M the minute. DateFormatOf repeats the size as its upper bound.
const char16_t* const kDateFormats[14] = {
    u"m/d",      u"m/d/yy", u"mm/dd/yy", u"mm/yy",       u"d-mmm",        u"d-mmm-yy",       u"dd-mmm-yy",
    u"yy-mm-dd", u"mmm-yy", u"mmmm-yy",  u"mmm d, yyyy", u"mmmm d, yyyy", u"m/d/yy h:MM tt", u"m/d/yy HH:MM"};
// Picked by script index in AFTime_Format, which repeats the size in its range check. These shape
// only the output; AFParseTime reads a time without any format.
const char16_t* const kTimeFormats[4] = {u"HH:MM", u"h:MM tt", u"HH:MM:ss", u"h:MM:ss tt"};

// Month names as the value scanner tries them: longer names before their abbreviations.
struct MonthName {
  const char16_t* name;
  int32_t month;
};
// The order serves scans from both ends. ValueTokens goes forward, so "Sept" is taken whole before
// "Sep" can match its first three letters; MonthNameOf goes backward for short names, so month 9
// gives "Sep". May stands once, because its full and short names are the same.
const MonthName kEnglishMonths[] = {{u"January", 1},   {u"February", 2}, {u"March", 3},     {u"April", 4},
                                    {u"May", 5},       {u"June", 6},     {u"July", 7},      {u"August", 8},
                                    {u"September", 9}, {u"October", 10}, {u"November", 11}, {u"December", 12},
                                    {u"Sept", 9},      {u"Jan", 1},      {u"Feb", 2},       {u"Mar", 3},
                                    {u"Apr", 4},       {u"Jun", 6},      {u"Jul", 7},       {u"Aug", 8},
                                    {u"Sep", 9},       {u"Oct", 10},     {u"Nov", 11},      {u"Dec", 12}};
// Must hold as many entries as the English table: kMonthNames is taken from that one and bounds
// the loops over both.
const MonthName kGermanMonths[] = {{u"Januar", 1},    {u"Februar", 2},  {u"M\u00e4rz", 3}, {u"April", 4},
                                   {u"Mai", 5},       {u"Juni", 6},     {u"Juli", 7},      {u"August", 8},
                                   {u"September", 9}, {u"Oktober", 10}, {u"November", 11}, {u"Dezember", 12},
                                   {u"Sept", 9},      {u"Jan", 1},      {u"Feb", 2},       {u"Mrz", 3},
                                   {u"Apr", 4},       {u"Jun", 6},      {u"Jul", 7},       {u"Aug", 8},
                                   {u"Sep", 9},       {u"Okt", 10},     {u"Nov", 11},      {u"Dez", 12}};
constexpr size_t kMonthNames = std::size(kEnglishMonths);

// Without an application object the English names apply.
bool GermanNames() {
  CApp* app = CApp::Instance();
  return app && app->GetSettings()->GetLanguage() == 0x6465;
}

const MonthName* Months() { return GermanNames() ? kGermanMonths : kEnglishMonths; }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

size_t Length(const char16_t* text) { return std::char_traits<char16_t>::length(text); }

// Needs `at` to be no greater than the text size, since the subtraction is unsigned and would
// wrap. The comparison is case-sensitive.
bool At(const WString& text, size_t at, const char16_t* word, size_t length) {
  return text.size() - at >= length && text.compare(at, length, word, length) == 0;
}

// Folds ASCII letters only; every other character comes back unchanged.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

int32_t Int(const WString& text) { return AFTextToInt(text.data(), text.size()); }

// Positions refer to the format. The letters-only branch of AFParseDate also uses them as
// positions in the value, which works because it first requires equal lengths.
struct Run {
  size_t start;
  size_t length;
  char16_t letter;  // the run's first character, which gives its meaning
};

// The runs of date letters in a format for reading values: runs of m, d, y, h, t regardless of
// case, a run taking any case of its letter.
tq_vector<Run> ParseRuns(const WString& format) {
  tq_vector<Run> runs;
  size_t at = 0;
  while (at < format.size()) {
    const char16_t c = Lower(format[at]);
    // Anything else separates runs, including s: "HH:MM:ss" yields the runs HH and MM only.
    if (c != u'm' && c != u'd' && c != u'y' && c != u'h' && c != u't') {
      ++at;
      continue;
    }
    size_t stop = at + 1;
    while (stop < format.size() && Lower(format[stop]) == c) ++stop;
    // The letter is stored in its original case although runs are grouped without regard to it;
    // AFParseDate needs that to tell M (minute) from m (month).
    runs.push_back({at, stop - at, format[at]});
    at = stop;
  }
  return runs;
}

// The tokens of a date value: digit runs, AM and PM, and month names.
tq_vector<WString> ValueTokens(const WString& value) {
  tq_vector<WString> tokens;
  const MonthName* months = Months();
  size_t at = 0;
  while (at < value.size()) {
    if (IsDigit(value[at])) {
      size_t stop = at;
      while (stop < value.size() && IsDigit(value[stop])) ++stop;
      tokens.emplace_back(value, at, stop - at);
      at = stop;
      continue;
    }
    if ((value[at] == u'A' || value[at] == u'P') && at + 1 < value.size() && value[at + 1] == u'M') {
      tokens.emplace_back(value, at, 2);
      at += 2;
      continue;
    }
    bool found = false;
    for (size_t i = 0; i < kMonthNames && !found; ++i) {
      const size_t length = Length(months[i].name);
      if (At(value, at, months[i].name, length)) {
        tokens.emplace_back(value, at, length);
        at += length;
        found = true;
      }
    }
    // Characters that begin no token are dropped, so separators need not agree with the format:
    // "3-4-24" gives the tokens 3, 4 and 24 and can be read with "m/d/yy".
    if (!found) ++at;
  }
  return tokens;
}

int32_t MonthFromName(const WString& token) {
  // No month name is shorter than three characters, so an AM or PM token ends here. The -1 then
  // fails the range check in AFParseDate.
  if (token.size() < 3) return -1;
  // The last entry of that name: abbreviations follow the full names.
  const MonthName* months = Months();
  for (size_t i = kMonthNames; i > 0; --i)
    if (token == months[i - 1].name) return months[i - 1].month;
  return -1;
}

WString MonthNameOf(int32_t month, bool shortName) {
  const MonthName* months = Months();
  if (shortName) {
    for (size_t i = kMonthNames; i > 0; --i)
      if (months[i - 1].month == month) return months[i - 1].name;
  } else {
    for (size_t i = 0; i < kMonthNames; ++i)
      if (months[i].month == month) return months[i].name;
  }
  // Reached for a month outside 1 to 12, such as the 0 of a date read without a month; the name is
  // then left blank in the output.
  return WString();
}

bool IsLeap(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1 to 12 yields 31, so callers check the month themselves.
int32_t LastDay(int32_t year, int32_t month) {
  if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
  if (month == 2) return IsLeap(year) ? 29 : 28;
  return 31;
}

// Twelve-hour clock: PM moves 1 to 11 into the afternoon, 12 AM is midnight.
void ApplyMeridiem(AFDateRecord& date, int32_t meridiem) {
  // Hours of 13 and above pass through unchanged, as does 12 PM. A meridiem of 0 means none was
  // read and changes nothing.
  if (meridiem == 'P' && date.hour >= 1 && date.hour <= 11) date.hour += 12;
  if (meridiem == 'A' && date.hour == 12) date.hour = 0;
}

WString Number(int32_t value, bool pad) {
  WString text;
  const AString digits = AString(std::to_string(value).c_str());
  // Pads to two digits only: 7 becomes "07", while 12 stays "12".
  if (pad && value >= 0 && value < 10) text.push_back(u'0');
  for (char c : digits) text.push_back(static_cast<char16_t>(c));
  return text;
}

// An index outside the table clears `known`, which the callers turn into the return code 2. With
// `indexed` false the first argument is itself the format and `known` stays true.
WString DateFormatOf(const AFArguments& args, bool indexed, bool& known) {
  known = true;
  if (!indexed) return AFArgumentText(args, 0);
  const int32_t index = AFArgumentInt(args, 0);
  if (index < 0 || index >= 14) {
    known = false;
    return WString();
  }
  return kDateFormats[index];
}

}  // namespace

// Reads in one of two ways. A format made only of date letters, such as "mmddyy", is read by
// character position; any other has its letter runs paired in order with the tokens of the value.
// On false the record may be partly filled, so callers must not use it.
bool AFParseDate(const WString& value, const WString& format, AFDateRecord& date) {
  date = AFDateRecord();
  if (value.empty() || format.empty()) return false;
  // A single separator, or a letter outside this set such as s, is enough to select the token
  // branch.
  bool lettersOnly = true;
  for (char16_t c : format)
    if (c != u'm' && c != u'd' && c != u'y' && c != u'h' && c != u'H' && c != u'M' && c != u't')
      lettersOnly = false;
  const tq_vector<Run> runs = ParseRuns(format);
  int32_t meridiem = 0;
  bool monthRead = false;
  bool dayRead = false;
  if (lettersOnly) {
    WString packed;
    for (char16_t c : value)
      if (c != u' ') packed.push_back(c);
    // After spaces are dropped, value and format must line up character for character: "03 04 24"
    // packs to "030424" and fits "mmddyy", so the run dd at position 2 reads "04".
    if (packed.size() != format.size()) return false;
    for (char16_t c : packed)
      if (!IsDigit(c) && c != u'+' && c != u'-') return false;
    for (const Run& run : runs) {
      const int32_t number = AFTextToInt(packed.data() + run.start, run.length);
      switch (run.letter) {
        case u'H':
        case u'h':
          date.hour = number;
          break;
        case u'M':
          date.minute = number;
          break;
        case u'd':
          date.day = number;
          dayRead = true;
          break;
        case u'm':
          date.month = number;
          monthRead = true;
          break;
        case u'y':
          date.year = number;
          break;
        case u't':
          if (packed[run.start] == u'P') meridiem = 'P';
          break;
        default:
          break;
      }
    }
    // Years 1 to 99 are placed in 2001 to 2099: 24 becomes 2024.
    if (date.year >= 1 && date.year <= 99) date.year += 2000;
  } else {
    const tq_vector<WString> tokens = ValueTokens(value);
    // Each token needs a run to give it a meaning. Fewer tokens than runs may still pass, as
    // decided after the loop.
    if (tokens.size() > runs.size()) return false;
    size_t k = 0;
    for (; k < tokens.size(); ++k) {
      const WString& token = tokens[k];
      const Run& run = runs[k];
      switch (run.letter) {
        case u'H':
        case u'h':
          date.hour = Int(token);
          break;
        case u'M':
          date.minute = Int(token);
          break;
        case u'd':
          date.day = Int(token);
          dayRead = true;
          break;
        case u'm': {
          int32_t month = 0;
          // A run of three or more letters takes a name or a number, so both "Mar 5, 2024" and "3
          // 5, 2024" fit "mmm d, yyyy".
          if (run.length > 2)
            month = IsDigit(token[0]) ? Int(token) : MonthFromName(token);
          else
            month = Int(token);
          // Also catches the -1 for a token that is no month name.
          if (month < 1 || month > 12) return false;
          date.month = month;
          monthRead = true;
          break;
        }
        case u't':
          if (token[0] == u'P' || token[0] == u'p') meridiem = 'P';
          if (token[0] == u'A' || token[0] == u'a') meridiem = 'A';
          break;
        case u'y':
          // The token's length decides, not the run's: "2024" is accepted for "yy", and "24"
          // becomes 2024 even for "yyyy". One or three digits are refused.
          if (token.size() == 2)
            date.year = 2000 + Int(token);
          else if (token.size() == 4)
            date.year = Int(token);
          else
            return false;
          break;
        default:
          break;
      }
    }
    for (; k < runs.size(); ++k) {
      const char16_t c = runs[k].letter;
      // Only the time may be left off the end: "3/4/24" satisfies "m/d/yy HH:MM", but "3/4" fails
      // because the year run is still open.
      if (c != u'H' && c != u'M' && c != u'h' && c != u't') return false;
    }
  }
  // Applied after all runs are read, because the marker may stand before or after the hour. It
  // must also precede the hour check: "2:30 PM" is tested as hour 14.
  ApplyMeridiem(date, meridiem);
  // The flags separate a month or day that was read as 0, which is an error, from one the format
  // does not ask for.
  if (monthRead && (date.month < 1 || date.month > 12)) return false;
  if (dayRead && date.day < 1) return false;
  if (date.year < 0 || date.year > 9999) return false;
  // Without a year the day may still be the 29th of February.
  if (date.month != 0 && date.day > LastDay(date.year != 0 ? date.year : 2000, date.month)) return false;
  // The day is tested again because the month-length check is skipped when no month was read.
  if (date.day > 31 || date.hour < 0 || date.hour > 23 || date.minute < 0 || date.minute > 59) return false;
  return true;
}

// Works in two passes: the first accepts or refuses the characters, the second collects numbers by
// position as hour, minute and second. Absent fields stay 0, so "2 PM" becomes 14:00:00.
bool AFParseTime(const WString& value, AFDateRecord& date) {
  date = AFDateRecord();
  int32_t colons = 0;
  for (size_t at = 0; at < value.size();) {
    const char16_t c = value[at];
    if (IsDigit(c) || c == u':' || c == u' ') {
      if (c == u':') ++colons;
      ++at;
      continue;
    }
    // Both letters must share their case: "PM" and "pm" pass, "Pm" is refused.
    if (at + 1 < value.size() && (((c == u'P' || c == u'A') && value[at + 1] == u'M') ||
                                  ((c == u'p' || c == u'a') && value[at + 1] == u'm'))) {
      at += 2;
      continue;
    }
    return false;
  }
  if (colons > 2) return false;
  int32_t fields[3] = {0, 0, 0};
  int32_t count = 0;
  int32_t meridiem = 0;
  for (size_t at = 0; at < value.size();) {
    if (IsDigit(value[at])) {
      size_t stop = at;
      while (stop < value.size() && IsDigit(value[stop])) ++stop;
      // Digit runs past the third are counted but not stored, which keeps the index inside the
      // array.
      if (count < 3) fields[count] = AFTextToInt(value.data() + at, stop - at);
      ++count;
      at = stop;
      continue;
    }
    // The first pass let p and a through only as the start of a marker, so one letter is enough
    // here; the m after it is simply stepped over.
    if (Lower(value[at]) == u'p' || Lower(value[at]) == u'a') meridiem = Lower(value[at]) == u'p' ? 'P' : 'A';
    ++at;
  }
  date.hour = fields[0];
  date.minute = fields[1];
  date.second = fields[2];
  ApplyMeridiem(date, meridiem);
  return date.hour <= 23 && date.minute <= 59 && date.second <= 59;
}

// Splits the format into runs of the same character, here with case kept apart, and replaces each
// by its letter and length. March 5, 2024, 14:07 with "m/d/yy h:MM tt" gives "3/5/24 2:07 PM".
WString AFFormatDate(const AFDateRecord& date, const WString& format) {
  WString text;
  size_t at = 0;
  while (at < format.size()) {
    const char16_t c = format[at];
    size_t n = 1;
    while (at + n < format.size() && format[at + n] == c) ++n;
    switch (c) {
      case u'H':
      case u'M':
      case u's':
      case u'h': {
        int32_t number = c == u'H' ? date.hour : c == u'M' ? date.minute : date.second;
        // On the twelve-hour clock both 0 and 12 show as 12, and 14 shows as 2.
        if (c == u'h') number = date.hour % 12 == 0 ? 12 : date.hour % 12;
        if (n <= 2) text += Number(number, n == 2);
        break;
      }
      case u'd':
        // A day run of any length writes the number, but only a run of exactly two pads it.
        text += Number(date.day, n == 2);
        break;
      case u'm':
        if (n <= 2)
          text += Number(date.month, n == 2);
        else if (n <= 4)
          text += MonthNameOf(date.month, n == 3);
        break;
      case u't':
        if (n == 1) text += date.hour < 12 ? u"A" : u"P";
        if (n == 2) text += date.hour < 12 ? u"AM" : u"PM";
        break;
      case u'y':
        // Year 0 stands for a date read without a year and writes nothing.
        if (date.year != 0) {
          const WString year = Number(date.year, false);
          if (n == 4) text += year;
          // Takes the digits from the third on, so 2024 gives "24". The size test keeps the
          // substring start inside the text.
          if (n == 2 && year.size() >= 3) text += year.substr(2, 2);
        }
        break;
      default:
        // Literal text is copied as it stands.
        text.append(format, at, n);
        break;
    }
    at += n;
  }
  return text;
}

// Reads the value and writes it back in the same format, which normalizes it: with index 2,
// "3-4-24" becomes "03/04/24". Returns 0 when done or when the value is empty, 2 for an index
// outside the table and 6 for a rejected value.
int32_t AFDate_Format(AFScriptCall& call, const AFArguments& args) {
  const WString value = AFEventValue(call);
  if (value.empty()) return 0;
  bool known = true;
  const WString format = DateFormatOf(args, true, known);
  if (!known) return 2;
  AFDateRecord date;
  if (!AFParseDate(value, format, date)) {
    AFReject(call);
    return 6;
  }
  AFSetEventValue(call, AFFormatDate(date, format));
  return 0;
}

// An empty format text makes the parse fail, so any value that is not empty is then rejected.
int32_t AFDate_FormatEx(AFScriptCall& call, const AFArguments& args) {
  const WString value = AFEventValue(call);
  if (value.empty()) return 0;
  const WString format = AFArgumentText(args, 0);
  AFDateRecord date;
  if (!AFParseDate(value, format, date)) {
    AFReject(call);
    return 6;
  }
  AFSetEventValue(call, AFFormatDate(date, format));
  return 0;
}

namespace {

// Only checks: a readable value stays as typed and is not reformatted. On failure the expected
// format goes along with the messages, and the code is 7.
int32_t DateKeystroke(AFScriptCall& call, const WString& format) {
  const WString value = AFEventValue(call);
  if (value.empty()) return 0;
  AFDateRecord date;
  if (AFParseDate(value, format, date)) return 0;
  AFReject(call);
  AFSetMessages(call, nullptr, &format);
  return 7;
}

// The format plays no part in reading the value, so an unusual format cannot cause a rejection; it
// only shapes the result.
int32_t TimeFormat(AFScriptCall& call, const WString& format, bool formatAsMessage) {
  const WString value = AFEventValue(call);
  if (value.empty()) return 0;
  AFDateRecord date;
  if (!AFParseTime(value, date)) {
    AFReject(call);
    if (formatAsMessage) AFSetMessages(call, nullptr, &format);
    return 7;
  }
  AFSetEventValue(call, AFFormatDate(date, format));
  return 0;
}

// The special formats: 0 postal code, 1 postal code plus four, 2 telephone number, 3 social
// security number. The telephone mask depends on the length of the value.
const char16_t* SpecialMask(int32_t index, const WString& value) {
  switch (index) {
    case 0:
      return u"99999";
    case 1:
      return u"99999-9999";
    case 2:
      // The length counts separators too: "555-1234" has 8 characters and takes the short mask,
      // "5551234567" has 10 and takes the one with an area code. SpecialMatches uses the same
      // limit, and the two must change together.
      return value.size() < 10 ? u"999-9999" : u"(999) 999-9999";
    case 3:
      return u"999-99-9999";
    default:
      return nullptr;
  }
}

bool IsSpace(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// One element of a special pattern: `digits` digits, or an optional separator ("-" or a
// space), or a literal character that may be optional.
struct PatternPart {
  // Tested first; a value above 0 makes the other two members irrelevant.
  int32_t digits;
  char16_t literal;  // 0 for digits; 1 for the optional separator
  // Read only for a real literal; the separator marked by 1 may always be absent.
  bool optional;
};

// Goes through the value once without backtracking. That suffices for the tables below, because
// what an optional part can take is never a digit, and so never belongs to the digit group that
// follows.
bool MatchParts(const WString& value, const PatternPart* parts, size_t count) {
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const PatternPart& part = parts[i];
    if (part.digits > 0) {
      for (int32_t d = 0; d < part.digits; ++d, ++at)
        if (at >= value.size() || !IsDigit(value[at])) return false;
    } else if (part.literal == 1) {
      if (at < value.size() && (value[at] == u'-' || IsSpace(value[at]))) ++at;
    } else if (at < value.size() && value[at] == part.literal) {
      ++at;
    } else if (!part.optional) {
      return false;
    }
  }
  // Leftover characters fail the match, so "123456" is no five-digit code.
  return at == value.size();
}

bool SpecialMatches(int32_t index, const WString& value) {
  static const PatternPart kZip[] = {{5, 0, false}};
  static const PatternPart kZip4[] = {{5, 0, false}, {0, u'-', false}, {4, 0, false}};
  static const PatternPart kPhoneShort[] = {{3, 0, false}, {0, 1, true}, {4, 0, false}};
  // Traced for "(555) 123-4567": bracket, 555, bracket, space as separator, 123, hyphen as
  // separator, 4567. "5551234567" passes with every optional part absent.
  static const PatternPart kPhone[] = {{0, u'(', true}, {3, 0, false}, {0, u')', true}, {0, 1, true},
                                       {3, 0, false},   {0, 1, true},  {4, 0, false}};
  static const PatternPart kSsn[] = {{3, 0, false}, {0, 1, true}, {2, 0, false}, {0, 1, true}, {4, 0, false}};
  switch (index) {
    case 0:
      return MatchParts(value, kZip, std::size(kZip));
    case 1:
      return MatchParts(value, kZip4, std::size(kZip4));
    case 2:
      return value.size() < 10 ? MatchParts(value, kPhoneShort, std::size(kPhoneShort))
                               : MatchParts(value, kPhone, std::size(kPhone));
    case 3:
      return MatchParts(value, kSsn, std::size(kSsn));
    default:
      // AFSpecial_Keystroke lets empty values through beforehand, so an unknown index rejects
      // whatever it passes here.
      return value.empty();
  }
}

}  // namespace

int32_t AFDate_Keystroke(AFScriptCall& call, const AFArguments& args) {
  bool known = true;
  const WString format = DateFormatOf(args, true, known);
  // Checked before the value is looked at, so a bad index returns 2 even for an empty field;
  // AFDate_Format returns 0 there.
  if (!known) return 2;
  return DateKeystroke(call, format);
}

int32_t AFDate_KeystrokeEx(AFScriptCall& call, const AFArguments& args) {
  return DateKeystroke(call, AFArgumentText(args, 0));
}

int32_t AFTime_Format(AFScriptCall& call, const AFArguments& args) {
  const int32_t index = AFArgumentInt(args, 0);
  if (index < 0 || index >= 4) return 2;
  return TimeFormat(call, kTimeFormats[index], false);
}

int32_t AFTime_FormatEx(AFScriptCall& call, const AFArguments& args) {
  return TimeFormat(call, AFArgumentText(args, 0), true);
}

// Takes no account of the arguments: any time AFParseTime can read is accepted, whichever format
// the field displays.
int32_t AFTime_Keystroke(AFScriptCall& call, const AFArguments&) {
  const WString value = AFEventValue(call);
  if (value.empty()) return 0;
  AFDateRecord date;
  if (AFParseTime(value, date)) return 0;
  AFReject(call);
  return 6;
}

int32_t AFSpecial_Format(AFScriptCall& call, const AFArguments& args) {
  const WString value = AFEventValue(call);
  if (value.empty()) return 0;
  const char16_t* mask = SpecialMask(AFArgumentInt(args, 0), value);
  WString text;
  size_t next = 0;
  // Copies the mask, replacing each 9 by the next digit of the value and skipping its other
  // characters: "555.123.4567" becomes "(555) 123-4567". When digits run out the text ends at that
  // point of the mask; surplus digits are dropped.
  for (const char16_t* m = mask; m && *m; ++m) {
    if (*m != u'9') {
      text.push_back(*m);
      continue;
    }
    while (next < value.size() && !IsDigit(value[next])) ++next;
    if (next >= value.size()) break;
    text.push_back(value[next++]);
  }
  AFSetEventValue(call, text);
  return 0;
}

int32_t AFSpecial_Keystroke(AFScriptCall& call, const AFArguments& args) {
  const WString value = AFEventValue(call);
  if (value.empty()) return 0;
  if (SpecialMatches(AFArgumentInt(args, 0), value)) return 0;
  AFReject(call);
  return 6;
}

// Compares value and mask position by position: 9 stands for any digit, and every other mask
// character must appear exactly, so "12-345" fits "99-999". An empty mask accepts everything.
int32_t AFSpecial_KeystrokeEx(AFScriptCall& call, const AFArguments& args) {
  const WString value = AFEventValue(call);
  if (value.empty()) return 0;
  const WString mask = AFArgumentText(args, 0);
  if (mask.empty()) return 0;
  // Must come before the loop, which indexes the value by mask position.
  if (value.size() != mask.size()) {
    AFReject(call);
    return 6;
  }
  for (size_t i = 0; i < mask.size(); ++i) {
    const bool ok = mask[i] == u'9' ? IsDigit(value[i]) : value[i] == mask[i];
    if (!ok) {
      AFReject(call);
      AFSetMessages(call, nullptr, &mask);
      return 6;
    }
  }
  return 0;
}

}  // namespace PDF
}  // namespace TQ
