/*
 * Writes a double as text following a numeric picture, and reads such text back into a plain
 * decimal string. Formatting walks an alternative twice: CFormatNumberInfo first counts its digit
 * positions, then CFormatNumber prepares exactly that many digits and writes them while
 * ParsePicture calls OnSymbol and OnLiteral. Reading takes one walk, in which CUnformatNumber
 * moves m_pos through the text and collects digits, sign, radix place and exponent, which Parse
 * then assembles. All three classes measure symbols with NumericSymbolLength, so they split a
 * picture alike. Digits are taken from the exact decimal value of the double, so rounding happens
 * once.
 */
#include "engine/pdf/forms/xfa/picture/format_number.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/os/locale.h"

namespace TQ::PDFXFA {
namespace {

bool IsDigitSymbol(char16_t c) { return c == u'9' || c == u'8' || c == u'z' || c == u'Z'; }

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The locale symbol of a cache slot: decimal, grouping, percent, minus, currency, ISO name.
ISmartPtr<IStr> FetchSymbol(OS::ILocale* locale, int kind) {
  if (!locale) return {};
  switch (kind) {
    case 4:
      return locale->GetCurrencySymbol(0);
    case 5:
      return locale->GetCurrencySymbol(1);
    default:
      return locale->GetNumberSymbol(static_cast<uint32_t>(kind));
  }
}

// The number of binary fraction digits of a finite magnitude, which is also the number of
// decimal fraction digits of its exact value.
int64_t ExactFractionDigits(double magnitude) {
  if (magnitude == 0) return 0;
  int exponent = 0;
  const double m = std::frexp(magnitude, &exponent);
  // frexp gives a fraction in [0.5, 1), and scaling it by 2^53 makes it a whole number, so the
  // magnitude equals mantissa * 2^low. Dropping trailing zero bits leaves the shortest form: 0.375
  // becomes 3 * 2^-3 and needs three digits. The loop ends because zero was returned above and the
  // mantissa has a set bit.
  auto mantissa = static_cast<uint64_t>(std::ldexp(m, 53));
  int64_t low = static_cast<int64_t>(exponent) - 53;
  while ((mantissa & 1) == 0) {
    mantissa >>= 1;
    ++low;
  }
  return low < 0 ? -low : 0;
}

// The exact decimal value of a finite magnitude: integer digits without leading zeros and all of
// its fraction digits.
void ExactDecimal(double magnitude, std::string& integer, std::string& fraction) {
  // 309 integer digits at most, 1074 fraction digits at most.
  std::array<char, 1500> buffer;
  const int64_t digits = ExactFractionDigits(magnitude);
  // With the precision set to the exact digit count, to_chars has nothing to round.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::fixed, static_cast<int>(digits));
  const std::string_view text(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
  const size_t point = text.find('.');
  integer.assign(text.substr(0, point));
  fraction.assign(point == std::string_view::npos ? std::string_view() : text.substr(point + 1));
  // A value below 1 leaves `integer` empty: 0.5 gives "" and "5", and zero gives two empty
  // strings. Prepare counts on this when it compares digits with positions.
  const size_t first = integer.find_first_not_of('0');
  integer.erase(0, first == std::string::npos ? integer.size() : first);
}

// Adds one unit in the last place of a digit string; true when a digit was carried out in front.
bool IncrementDigits(std::string& digits) {
  // Works from the right: "199" becomes "200" and "99" becomes "100" with a true result. An empty
  // string becomes "1", which is how 0.5 rounds to 1 without fraction positions.
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

}  // namespace

// Upper and lower case are different symbols, and a lone C, D, c or d is none. Digit symbols are
// taken one at a time, so callers see each position of a run.
size_t NumericSymbolLength(std::u16string_view picture) {
  if (picture.empty()) return 0;
  const char16_t c = picture[0];
  const char16_t next = picture.size() > 1 ? picture[1] : 0;
  switch (c) {
    case u'$':
      return next == u'$' ? 2 : 1;
    case u'C':
      return next == u'R' ? 2 : 0;
    case u'D':
      return next == u'B' ? 2 : 0;
    case u'c':
      return next == u'r' ? 2 : 0;
    case u'd':
      return next == u'b' ? 2 : 0;
    case u'8':
    case u'9':
    case u'z':
    case u'Z':
    case u'V':
    case u'v':
    case u'%':
    case u'E':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u'?':
    case u'S':
    case u's':
      return 1;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Scanning an alternative.

size_t CFormatNumberInfo::OnSymbol(std::u16string_view picture, int32_t category) {
  if (category != PictureNone && category != PictureNum) return 0;
  const size_t length = NumericSymbolLength(picture);
  if (length == 0) return 0;
  const char16_t c = picture[0];
  if (IsDigitSymbol(c)) {
    ++m_digits;
    // Counts the z and Z that stand before the first other digit symbol and before the radix.
    // "zz9.99" ends with 5 digits, 3 of them integer positions, and 2 leading ones.
    if ((c == u'z' || c == u'Z') && !m_otherDigit && m_integer < 0)
      ++m_leading;
    else
      m_otherDigit = true;
  } else if (c == u'V' || c == u'v') {
    // The first radix mark wins; a later one leaves the split as it is.
    if (m_integer < 0) m_integer = m_digits;
  } else if (c == u'%') {
    m_percent = true;
  } else if (c == u'E') {
    m_exponent = true;
  }
  return length;
}

void CFormatNumberInfo::OnLiteral(const char16_t* text, size_t, bool separator) {
  // A quoted "." arrives with `separator` false and is plain text, not a radix.
  if (separator && text[0] == u'.' && m_integer < 0) m_integer = m_digits;
}

void CFormatNumberInfo::Reset() {
  m_digits = 0;
  m_integer = -1;
  m_leading = 0;
  m_otherDigit = false;
  m_percent = false;
  m_exponent = false;
}

bool CFormatNumberInfo::Scan(std::u16string_view picture, size_t& start, size_t& length) {
  size_t offset = 0;
  while (offset <= picture.size()) {
    // Starts each alternative from zero, so that a percent or exponent symbol in one skipped for
    // lack of digits does not count for the next.
    Reset();
    size_t s = 0, l = 0;
    if (!ParsePicture(picture.substr(offset), s, l)) return false;
    if (m_digits > 0) {
      // ParsePicture gives places relative to the substring; adding the offset makes them relative
      // to `picture`.
      start = offset + s;
      length = l;
      return true;
    }
    // An alternative without digit positions cannot show a number: the next one is scanned.
    offset += s + l + 1;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Producing formatted text.

const WString& CFormatNumber::Symbol(int kind) {
  // The flag, not an empty string, tells whether the symbol was fetched, because a locale may have
  // none.
  if (!m_haveSymbol[kind]) {
    m_symbols[kind] = TextOf(FetchSymbol(m_locale, kind));
    m_haveSymbol[kind] = true;
  }
  return m_symbols[kind];
}

// Format calls this after Prepare, so the prepared digits, sign and index must stay untouched. The
// symbols are fetched again because a category block may name another locale.
void CFormatNumber::Reset() {
  m_out.clear();
  for (bool& have : m_haveSymbol) have = false;
}

bool CFormatNumber::Prepare(double value, int64_t integer, int64_t fraction, bool exponent) {
  // Negative zero is not below zero and is shown without a sign.
  m_negative = value < 0;
  m_exponentMode = exponent;
  m_exponent = 0;
  m_wroteDigit = false;
  const double magnitude = std::fabs(value);
  std::string whole, part;
  ExactDecimal(magnitude, whole, part);

  if (exponent) {
    // The mantissa keeps as many significant digits as the picture has positions, with
    // `integer` of them before the radix.
    const int64_t keep = integer + fraction;
    std::string all = whole + part;
    const size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) {
      m_digitText.assign(static_cast<size_t>(keep), '0');
    } else {
      // `point` is the place of the radix relative to the first significant digit, negative for
      // small values. For "9.99E", 1234.5 has point 4, exponent 3 and digits "123"; 0.00390625 has
      // point -2, exponent -3 and digits "390", rounded up to "391".
      const int64_t point = static_cast<int64_t>(whole.size()) - static_cast<int64_t>(first);
      m_exponent = point - integer;
      std::string mantissa = all.substr(first, static_cast<size_t>(keep));
      mantissa.resize(static_cast<size_t>(keep), '0');
      const size_t next = first + static_cast<size_t>(keep);
      if (next < all.size() && all[next] >= '5' && IncrementDigits(mantissa)) {
        // A carry out in front makes the mantissa one digit too long. 9999 for "9.99E" goes from
        // "999" to "1000", is cut to "100", and its exponent rises from 3 to 4.
        mantissa.pop_back();
        ++m_exponent;
      }
      m_digitText = std::move(mantissa);
    }
    m_index = 0;
    return true;
  }

  // Rounded half away from zero at `fraction` digits; the digits beyond are exact.
  const auto fractionDigits = static_cast<size_t>(fraction);
  // The first dropped digit decides. 0.125 at two digits becomes 0.13, but 1.005 becomes 1.00,
  // since the stored double lies slightly below the half.
  bool roundUp = part.size() > fractionDigits && part[fractionDigits] >= '5';
  part.resize(fractionDigits, '0');
  m_digitText = whole + part;
  if (roundUp) IncrementDigits(m_digitText);
  // Counted after rounding, because a carry can add a digit: 999.5 for "999" becomes "1000", needs
  // four positions and does not fit.
  const int64_t shown = static_cast<int64_t>(m_digitText.size()) - fraction;
  if (shown > integer) return false;
  // Zero or negative: the positions before the first digit run through the negative indexes. 42
  // for "zz9" starts at -1, so the first z finds no digit and the next two positions show 4 and 2.
  m_index = shown - integer;
  return true;
}

size_t CFormatNumber::OnSymbol(std::u16string_view picture, int32_t category) {
  if (category != PictureNone && category != PictureNum) return 0;
  const size_t length = NumericSymbolLength(picture);
  if (length == 0) return 0;
  const char16_t c = picture[0];
  if (IsDigitSymbol(c)) {
    const bool has = m_index >= 0 && m_index < static_cast<int64_t>(m_digitText.size());
    const char16_t digit = has ? static_cast<char16_t>(m_digitText[static_cast<size_t>(m_index)]) : 0;
    ++m_index;
    if (digit)
      PutDigit(digit);
    else if (c == u'9' || c == u'8')
      PutDigit(u'0');
    else if (c == u'Z')
      m_out += u' ';
    return length;
  }
  if (length == 2) {
    const char16_t second = picture[1];
    if (c == u'$') {
      // Two-letter symbols: "$$" is the ISO name; the others mark a negative number with their own
      // letters. Otherwise CR and DB leave one space, which CUnformatNumber expects back, while cr
      // and db leave nothing.
      m_out += Symbol(5);
    } else if (m_negative) {
      m_out += c;
      m_out += second;
    } else if (c == u'C' || c == u'D') {
      m_out += u' ';
    }
    return length;
  }
  switch (c) {
    case u'S':
      m_out += m_negative ? u'-' : u' ';
      break;
    case u's':
      if (m_negative) m_out += Symbol(3);
      break;
    case u'(':
    case u')':
      m_out += m_negative ? c : u' ';
      break;
    case u'*':
    case u'+':
    case u'?':
      m_out += u' ';
      break;
    case u'$':
      m_out += Symbol(4);
      break;
    case u'%':
      m_out += Symbol(2);
      break;
    case u'V':
      m_out += Symbol(0);
      break;
    case u'E': {
      m_out += u'E';
      m_out += m_exponent >= 0 ? u'+' : u'-';
      const std::string digits = std::to_string(m_exponent < 0 ? -m_exponent : m_exponent);
      m_out.append(digits.begin(), digits.end());
      // The mantissa has been shown in full.
      m_index = std::numeric_limits<int64_t>::max() / 2;
      break;
    }
    default:  // "v": the radix is implied and not shown
      break;
  }
  return length;
}

void CFormatNumber::OnLiteral(const char16_t* text, size_t length, bool separator) {
  if (separator && text[0] == u',') {
    // A grouping mark before the first written digit is dropped: with "z,zz9" and a comma for
    // grouping, 42 shows as "42" and 1234 as "1,234".
    if (m_wroteDigit) m_out += Symbol(1);
    return;
  }
  if (separator && text[0] == u'.') {
    m_out += Symbol(0);
    return;
  }
  m_out.append(text, length);
}

bool CFormatNumber::Format(WString& out, double value, std::u16string_view picture) {
  out.clear();
  if (picture.empty() || !std::isfinite(value)) return false;
  size_t offset = 0;
  while (offset <= picture.size()) {
    CFormatNumberInfo info(m_locale);
    size_t start = 0, length = 0;
    if (!info.Scan(picture.substr(offset), start, length)) return false;
    const double v = info.HasPercent() ? value * 100 : value;
    // Multiplying by 100 can overflow to infinity, which ExactDecimal cannot take; such an
    // alternative is passed over like one that is too narrow.
    if (std::isfinite(v) &&
        Prepare(v, info.GetIntegerPositions(), info.GetFractionPositions(), info.HasExponent())) {
      Reset();
      size_t s = 0, l = 0;
      // Walks just the alternative that was measured, so that the prepared digits meet the
      // positions they were counted for.
      if (!ParsePicture(picture.substr(offset + start, length), s, l)) return false;
      out = std::move(m_out);
      return true;
    }
    // Goes past the "|" to the next alternative. With "9|999", 42 does not fit the first, and the
    // second, at offset 2, shows "042".
    offset += start + length + 1;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Reading formatted text.

const WString& CUnformatNumber::Symbol(int kind) {
  if (!m_haveSymbol[kind]) {
    m_symbols[kind] = TextOf(FetchSymbol(m_locale, kind));
    m_haveSymbol[kind] = true;
  }
  return m_symbols[kind];
}

bool CUnformatNumber::At(const WString& symbol) const {
  // An empty symbol does not count as present. substr needs m_pos within the text, so callers move
  // it by what they have matched or by a clamped length.
  return !symbol.empty() && m_text.substr(m_pos, symbol.size()) == std::u16string_view(symbol);
}

size_t CUnformatNumber::OnSymbol(std::u16string_view picture, int32_t category) {
  if (category != PictureNone && category != PictureNum) return 0;
  const size_t length = NumericSymbolLength(picture);
  if (length == 0) return 0;
  const char16_t c = picture[0];
  // 0 stands for the end of the text, so symbols that insist on a space fail there.
  const char16_t here = m_pos < m_text.size() ? m_text[m_pos] : 0;
  if (IsDigitSymbol(c)) {
    // A digit position without a digit takes no input, except Z, which needs its space. "zz9" thus
    // reads "42": the two z take the digits and the 9 takes nothing.
    if (IsAsciiDigit(here)) {
      m_digits += here;
      ++m_pos;
    } else if (c == u'Z') {
      if (here != u' ') return 0;
      ++m_pos;
    }
    return length;
  }
  if (length == 2) {
    if (c == u'$') {
      const WString& name = Symbol(5);
      // A symbol the locale defines has to be in the text; one it lacks is passed without taking
      // input.
      if (!name.empty() && !At(name)) return 0;
      m_pos += name.size();
      return length;
    }
    const bool present = m_text.substr(m_pos, 2) == picture.substr(0, 2);
    if (present) {
      m_negative = true;
      m_pos += 2;
    } else if (c == u'C' || c == u'D') {
      if (here != u' ') return 0;
      ++m_pos;
    }
    return length;
  }
  switch (c) {
    case u'$': {
      const WString& symbol = Symbol(4);
      if (!symbol.empty() && !At(symbol)) return 0;
      m_pos += symbol.size();
      break;
    }
    case u'%': {
      const WString& symbol = Symbol(2);
      if (!symbol.empty() && !At(symbol)) {
        m_percent = false;
        return 0;
      }
      m_percent = true;
      m_pos += symbol.size();
      break;
    }
    case u'(':
    case u')':
      // Either bracket marks the number as negative; a positive number has a space in its place.
      if (here == c)
        m_negative = true;
      else if (here != u' ')
        return 0;
      ++m_pos;
      break;
    case u'*':
    case u'+':
    case u'?':
      if (here != u' ') return 0;
      ++m_pos;
      break;
    case u'S':
    case u's': {
      const WString& minus = Symbol(3);
      if (At(minus)) {
        m_negative = true;
        m_pos += minus.size();
      } else if (c == u'S') {
        // "S" reserves a character, so a space must stand where there is no minus; "s" takes
        // nothing then.
        if (here != u' ') return 0;
        ++m_pos;
      }
      break;
    }
    case u'V': {
      const WString& decimal = Symbol(0);
      // A missing decimal symbol does not fail the alternative; the radix then stays unmarked and
      // Parse puts it after the last digit.
      if (decimal.empty() || At(decimal)) {
        m_pos += decimal.size();
        if (m_radix < 0) m_radix = static_cast<int64_t>(m_digits.size());
      }
      break;
    }
    case u'v':
      if (m_radix < 0) m_radix = static_cast<int64_t>(m_digits.size());
      break;
    case u'E': {
      if (here != u'E') return 0;
      ++m_pos;
      // Kept as text and appended unchanged to the result by Parse.
      m_exponentText = u"E";
      if (m_pos < m_text.size() && (m_text[m_pos] == u'+' || m_text[m_pos] == u'-'))
        m_exponentText += m_text[m_pos++];
      while (m_pos < m_text.size() && IsAsciiDigit(m_text[m_pos])) m_exponentText += m_text[m_pos++];
      break;
    }
    default:
      return 0;
  }
  return length;
}

void CUnformatNumber::OnLiteral(const char16_t* text, size_t length, bool separator) {
  if (separator && text[0] == u',') {
    const WString& grouping = Symbol(1);
    // Grouping is optional in the text: "z,zz9" reads both "1,234" and "1234" when the locale
    // groups with a comma.
    if (At(grouping)) m_pos += grouping.size();
    return;
  }
  if (separator && text[0] == u'.') {
    const WString& decimal = Symbol(0);
    if (decimal.empty() || At(decimal)) {
      m_pos += decimal.size();
      if (m_radix < 0) m_radix = static_cast<int64_t>(m_digits.size());
    }
    return;
  }
  // Other literals are passed by length, without being compared with the text.
  m_pos = std::min(m_text.size(), m_pos + length);
}

void CUnformatNumber::Reset() {
  // An alternative may name another locale.
  for (bool& have : m_haveSymbol) have = false;
  m_pos = 0;
  m_digits.clear();
  m_exponentText.clear();
  m_radix = -1;
  m_negative = false;
  m_percent = false;
}

bool CUnformatNumber::OnAlternativeDone() {
  // An alternative that leaves input unread, or reads no digit, does not describe the text.
  return m_pos >= m_text.size() && !m_digits.empty();
}

bool CUnformatNumber::Parse(WString& out, std::u16string_view text, std::u16string_view picture) {
  out.clear();
  if (text.empty() || picture.empty()) return false;
  m_text = text;
  // Clears what an earlier call on the same object left behind before the first alternative is
  // read.
  Reset();
  size_t start = 0, length = 0;
  if (!ParsePicture(picture, start, length)) return false;
  int64_t radix = m_radix >= 0 ? m_radix : static_cast<int64_t>(m_digits.size());
  std::u16string digits = m_digits;
  if (m_percent) {
    // Dividing by 100 moves the radix two places left, with zeros put in front until one digit
    // precedes it. "5%" has radix 1, which drops to -1; two zeros give "005" and radix 1, so the
    // result is "0.05".
    radix -= 2;
    while (radix < 1) {
      digits.insert(digits.begin(), u'0');
      ++radix;
    }
  }
  // The radix does not exceed the digit count, so the insertion is in range. A whole number ends
  // with the point: "42" gives "42.".
  digits.insert(static_cast<size_t>(radix), 1, u'.');
  if (m_negative) out += u'-';
  out.append(digits.begin(), digits.end());
  out.append(m_exponentText.begin(), m_exponentText.end());
  return true;
}

}  // namespace TQ::PDFXFA
