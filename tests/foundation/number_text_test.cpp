/*
 * Checks how numbers, counters and byte strings become text, and how base-32 and hexadecimal text
 * is read back. Numbers are tested twice: against tables of chosen values, and against a slower
 * reference built on std::to_chars that is run over a large set of generated doubles. The buffer
 * tests then put the same number form into lists of points, rectangles, matrices and colours.
 * Results are narrowed to plain char strings first, so that expectations can be written as
 * ordinary literals.
 */
#include "engine/foundation/text/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/text_buffer.h"

namespace TQ {
namespace {

// Characters from 0x80 up become '?', so an unexpected one shows as a mismatch and is not cut down
// to some ASCII letter.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}
std::string Narrow(const WString& text) { return Narrow(text.c_str()); }

std::string NumberText(double value, bool blank = false) {
  CTextBuffer buffer;
  buffer.AppendNumber(value, blank);
  buffer.AppendChar(u'|');  // keeps a trailing blank visible through GetText
  // GetText drops a blank at the very end, so the guard character is removed only after the text
  // has been taken.
  std::string text = Narrow(buffer.GetText());
  text.pop_back();
  return text;
}

// The form has at most six decimals, no zero before the point and no point without decimals.
// Values strictly between -5e-7 and 5e-7, NaN and the infinities are written as "0", without a
// sign.
TEST(NumberWriter, WritesMillionthsWithoutLeadingOrTrailingZeros) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1, "1"},
      {-0.25, "-.25"},
      {3.14159265, "3.141593"},
      {0.0000004, "0"},
      {-0.0000004, "0"},
      {-4e-7, "0"},
      {0.0000006, ".000001"},
      {6e-7, ".000001"},
      {1e-6, ".000001"},
      {-5e-7, "-.000001"},  // the zero band is open at its ends
      {1.0000004, "1"},
      {-1.5, "-1.5"},
      {0.5, ".5"},
      {999999.9999996, "1000000"},
      {-0.0, "0"},
      {100, "100"},
      {123456.000001, "123456.000001"},
      // Large magnitudes: no rounding noise in the fraction, no overflow of the millionths.
      {9999999999999.0, "9999999999999"},
      {12345678901.25, "12345678901.25"},
      {1e13 + 0.5, "10000000000000.5"},
      {1e13, "10000000000000"},
      {-2.5e13, "-25000000000000"},
      {1.8446744073709552e19, "18446744073709551616"},
      {1e20, "100000000000000000000"},
      {std::numeric_limits<double>::max(), nullptr},
      {std::nan(""), "0"},
      {inf, "0"},
      {-inf, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string text = NumberText(c.value);
    // A null expectation marks the value whose digits are too many to list; its length and its
    // character set are checked instead.
    if (c.text) {
      EXPECT_EQ(text, c.text);
    } else {
      EXPECT_EQ(text.size(), 309u);  // DBL_MAX has 309 integer digits
      EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos);
    }
  }
  EXPECT_EQ(NumberText(12.5, true), "12.5 ");
  EXPECT_EQ(NumberText(std::nan(""), true), "0 ");
}

// From about 5.8e11 on, a double no longer resolves millionths: the decimals it cannot hold
// must not show up as digits, while integers stay exact up to 2^53 and beyond.
TEST(NumberWriter, WritesNoDecimalThatTheDoubleDoesNotHold) {
  // Near 1e15 neighbouring doubles lie 0.125 apart, so ".2" already reads back as the double for
  // 1e15 + 0.25. Near 1.2e8 the spacing is far below a millionth, and rounding to six decimals
  // decides the text.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1234567890123.0, "1234567890123"},
      {-1234567890123.0, "-1234567890123"},
      {580000000001.0, "580000000001"},
      {9007199254740991.0, "9007199254740991"},
      {9007199254740992.0, "9007199254740992"},
      {1e12 + 0.1, "1000000000000.1"},
      {580000000000.3, "580000000000.3"},
      {1e15 + 0.25, "1000000000000000.2"},  // .25 is not the shortest text of that double
      {8589934592.1, "8589934592.1"},
      // Where the double does resolve millionths, they are rounded as before.
      {4294967296.1234567, "4294967296.123457"},
      {123456789.123456789, "123456789.123457"},
      {0.1 + 0.2, ".3"},
      {5e-7, ".000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberText(c.value), c.text);
    char text[kNumberTextSize];
    // FormatNumber returns the length it wrote. The string is built from that length, so the check
    // needs no terminator in the array.
    EXPECT_EQ(std::string(text, FormatNumber(c.value, text)), c.text);
  }
}

// The number form by its definition: the shortest digits that read back as the double when they
// need six decimals or fewer, else the double rounded half up in millionths.
std::string ShortestDigitsText(double value) {
  // The comparisons are strict, so exactly 5e-7 passes on and becomes ".000001".
  if (!std::isfinite(value) || (value > -5e-7 && value < 5e-7)) return "0";
  std::string out = value < 0 ? "-" : "";
  const double magnitude = std::fabs(value);
  // 400 characters hold the 309 integer digits of the largest double; the tiny values with long
  // runs of zeros have already returned "0".
  char shortest[400];
  const char* end =
      std::to_chars(shortest, shortest + sizeof shortest, magnitude, std::chars_format::fixed).ptr;
  const std::string digits(static_cast<const char*>(shortest), end);
  const size_t point = digits.find('.');
  // The difference counts the point as well, so 7 means six decimals: "3.141593" has size 8 and
  // its point at 1. A leading 0 is then dropped, turning "0.25" into ".25".
  if (point == std::string::npos || digits.size() - point <= 7)
    return out + (digits[0] == '0' ? digits.substr(1) : digits);
  // A double that still has more than six decimals is far below 2^64, so this conversion can't
  // overflow.
  uint64_t whole = static_cast<uint64_t>(magnitude);
  uint64_t fraction = static_cast<uint64_t>((magnitude - static_cast<double>(whole)) * 1000000.0 + 0.5);
  // Rounding can fill the fraction: 1.9999996 gives 1000000 millionths, which must carry into the
  // whole part and yield "2".
  if (fraction >= 1000000) ++whole, fraction = 0;
  if (whole != 0) out += std::to_string(whole);
  if (fraction != 0) {
    std::string decimals = std::to_string(fraction);
    // Padding restores the zeros lost in the integer, so 1 becomes "000001". The next step cuts
    // trailing zeros, so 250000 becomes "25"; the fraction isn't 0 here, so a digit remains.
    decimals.insert(0, 6 - decimals.size(), '0');
    decimals.erase(decimals.find_last_not_of('0') + 1);
    out += "." + decimals;
  }
  return out;
}

// Below 2^24 the text is made from the rounded millionths alone; it must be the text the shortest
// digits give, for decimals as typed, for the doubles next to them, for floats widened to double
// and for integers and half-millionths near the bound.
TEST(NumberWriter, MillionthsGiveTheShortestDigitsText) {
  // The fixed seed makes each run use the same values, so a failure can be repeated.
  std::mt19937_64 random(69);
  std::vector<double> values = {
      16777215.999999, 16777215.9999995, 16777216.0, 16777216.5, 8388607.75, 1e-6, 5e-7,
      4.9999999e-7,    0.0000015,        2.5e-6,     0.1 + 0.2,  1.0 / 3};
  for (int i = 0; i < 200000; ++i) {
    // Up to 10^13, where a double keeps a tenth at most.
    const uint64_t millionths = random() % 10000000000000000000ull;
    // Dividing by a power of ten from 10^0 to 10^6 spreads the values over several magnitudes and
    // numbers of decimals.
    const double typed = static_cast<double>(millionths) / std::pow(10.0, static_cast<double>(random() % 7));
    const double scaled = typed / 1e6;
    values.push_back(scaled);
    // The direct neighbours of a typed decimal have long shortest forms although they round to the
    // same millionths, which separates the two ways of making the text.
    values.push_back(std::nextafter(scaled, 0.0));
    values.push_back(std::nextafter(scaled, 1e300));
    values.push_back(static_cast<double>(static_cast<float>(scaled)));
    // Shifting by 11 leaves 53 random bits, the full precision of a double; ldexp then scales them
    // down by up to 2^79.
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80)));
    // These lie halfway between two millionths, or as near as a double gets, where a small error
    // in scaling would change the rounding.
    values.push_back((static_cast<double>(millionths % 1000000) + 0.5) / 1e6);
  }
  for (double value : values) {
    for (double v : {value, -value}) {
      char text[kNumberTextSize];
      const std::string written(text, FormatNumber(v, text));
      // The hexadecimal form shows the exact double, which a rounded decimal message could hide.
      ASSERT_EQ(written, ShortestDigitsText(v)) << std::hexfloat << v;
      uint64_t millionths = 0;
      if (NumberTextMillionths(v, millionths)) {
        double read = 0;
        // The minus sign is skipped because the millionths are unsigned. For a tiny negative value
        // written as "0" that leaves an empty range, and read keeps its 0.
        std::from_chars(written.data() + (v < 0), written.data() + written.size(), read);
        ASSERT_EQ(static_cast<double>(millionths), std::round(read * 1e6)) << written;
      }
    }
  }
}

// Calls named Set replace what the buffer holds, so "old" must be gone; calls named Append add to
// it. The separator stands between values only.
TEST(NumberWriter, ListFormsAndClearingSetters) {
  CTextBuffer b;
  b.Append(u"old", false);
  b.SetPoint(tq_point(1.5, -2));
  EXPECT_EQ(Narrow(b.GetText()), "1.5,-2");

  CTextBuffer r;
  r.Append(u"old", false);
  r.SetRect(tq_rect(0, 0.25, 10, 20.0000001));
  EXPECT_EQ(Narrow(r.GetText()), "0,.25,10,20");

  CTextBuffer m;
  m.SetMatrix(tq_matrix(1, 0, 0, -1, 12.5, 800));
  EXPECT_EQ(Narrow(m.GetText()), "1,0,0,-1,12.5,800");

  CTextBuffer c;
  c.Append(u"old", false);
  ColorRecord color{};
  color.tag = ColorTagRGBAFloat;
  color.SetFloat(0, 1.0f);
  color.SetFloat(1, 0.5f);
  color.SetFloat(2, 0.0f);
  color.SetFloat(3, 0.25f);
  c.SetColor(color);
  // Five numbers are expected for four components: 35 comes first, then the components in index
  // order.
  EXPECT_EQ(Narrow(c.GetText()), "35,1,.5,0,.25");

  CTextBuffer n;
  const double values[] = {1, 2.5, -3};
  n.AppendNumbers(values, 3, u';');
  n.AppendChar(u'|');
  // A count of 0 adds neither a number nor a separator, so the text ends at the '|'.
  n.AppendNumbers(values, 0, u';');
  EXPECT_EQ(Narrow(n.GetText()), "1;2.5;-3|");

  CTextBuffer a;
  tq_array<double> array;
  a.AppendNumberArray(array);
  EXPECT_EQ(a.Count(), 0u);
  array.Append(0.1);
  array.Append(7);
  a.AppendNumberArray(array);
  EXPECT_EQ(Narrow(a.GetText()), ".1,7");

  const tq_point points[] = {{0, 1}, {2.5, -3}};
  CTextBuffer l;
  l.AppendNumberList(points, 2, true);
  EXPECT_EQ(l.Count(), 11u);  // "0,1 2.5,-3 ": the trailing blank is there until GetText
  EXPECT_EQ(Narrow(l.GetText()), "0,1 2.5,-3");

  CTextBuffer t;
  // The second argument asks for a trailing blank, which separates the two words here.
  t.AppendBool(true, true);
  t.AppendBool(false, false);
  EXPECT_EQ(Narrow(t.GetText()), "True False");

  CTextBuffer p;
  p.AppendPointer(nullptr);
  p.AppendChar(u'|');
  EXPECT_EQ(Narrow(p.GetText()), "0x0000000000000000 |");
  CTextBuffer q;
  // The address is only formatted, so it needn't be valid. The text has 16 upper-case digits,
  // padded with zeros.
  q.AppendPointer(reinterpret_cast<const void*>(uintptr_t{0xABCDEF12}));
  EXPECT_EQ(Narrow(q.GetText()), "0x00000000ABCDEF12");
}

// The compact form lets a smaller letter stand before a much larger one: 45 is "vl", 49 "il" and
// 999 "im". 1994 splits into 1000, 990 and 4, giving "m", "xm" and "iv"; 0 gives an empty text.
TEST(Counters, RomanNumeralsInTheCompactForm) {
  struct Case {
    uint32_t n;
    const char* lower;
  } cases[] = {
      {0, ""},
      {1, "i"},
      {4, "iv"},
      {9, "ix"},
      {14, "xiv"},
      {40, "xl"},
      {45, "vl"},
      {49, "il"},
      {90, "xc"},
      {95, "vc"},
      {99, "ic"},
      {400, "cd"},
      {490, "xd"},
      {495, "vd"},
      {499, "id"},
      {900, "cm"},
      {990, "xm"},
      {995, "vm"},
      {999, "im"},
      {1994, "mxmiv"},
      {1999, "mim"},
      {2024, "mmxxiv"},
      {3888, "mmmdccclxxxviii"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(Narrow(FormatRomanNumeral(c.n, false)), c.lower);
    std::string upper = c.lower;
    // Subtracting 32 turns ASCII lower case into upper case; it holds here because the table
    // contains letters only.
    for (char& ch : upper) ch = static_cast<char>(ch - 32);
    EXPECT_EQ(Narrow(FormatRomanNumeral(c.n, true)), upper);
  }
  EXPECT_EQ(Narrow(FormatRomanNumeral(3000, true)), "MMM");
}

// The letter index is (n - 1) mod 26, with 0 treated like 1. For 4294967295 that is 4294967294 mod
// 26 = 20, the letter U, so the largest input works without overflow.
TEST(Counters, LettersCycleThroughTheAlphabet) {
  struct Case {
    uint32_t n;
    const char* text;
    bool upper;
  } cases[] = {{0, "A", true},   {1, "A", true},   {26, "Z", true},         {27, "A", true},
               {28, "b", false}, {52, "z", false}, {4294967295u, "U", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(Narrow(FormatLetterNumeral(c.n, c.upper)), c.text);
  }
}

// Digits run from 0 to 9 and then A to V in either case: "av" is 10 * 32 + 31 = 351. Reading ends
// at the first other character, so "1W2" gives 1 and "9-9" gives 9.
TEST(Conversions, Base32) {
  struct Case {
    const char16_t* text;
    uint64_t value;
  } cases[] = {{u"", 0},   {u"000", 0}, {u"00av", 351}, {u"AV", 351},
               {u"v", 31}, {u"10", 32}, {u"1W2", 1},    {u"9-9", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_EQ(ParseBase32(c.text), c.value);
  }
  // A text longer than 64 bits wraps instead of misbehaving.
  EXPECT_EQ(ParseBase32(WString(40, u'V')), ~uint64_t{0});
}

TEST(Conversions, HexadecimalStrictAndLenient) {
  // The length is given explicitly because the first byte is 0 and would end a plain C string.
  EXPECT_EQ(HexWStringToBytes(u"00fFa1"), AString("\x00\xff\xa1", 3));
  EXPECT_EQ(HexWStringToBytes(u""), AString());
  // The strict reader rejects an odd number of digits, and a character that isn't a hexadecimal
  // digit in either place of a pair, blanks included.
  for (const char16_t* bad : {u"abc", u"0g", u"12 3", u"x0"}) {
    SCOPED_TRACE(Narrow(bad));
    try {
      HexWStringToBytes(bad);
      ADD_FAILURE() << "no error";
    } catch (const IException& e) {
      EXPECT_EQ(e.GetCode(), ErrorInvalidParam);
    }
  }

  // A bad digit counts as 0xFF and raises no error: "G1" forms 0xFF0 | 0x01 = 0xFF1, of which 0xF1
  // is kept, and "1G" forms 0x10 | 0xFF = 0xFF.
  struct Lenient {
    const char16_t* text;
    AString bytes;
  } cases[] = {
      {u"", AString()},
      {u"A", AString()},
      {u"41424", AString("AB")},    // trailing odd digit ignored
      {u"G1", AString("\xF1", 1)},  // high nibble 0xFF, cut to 8 bits
      {u"1G", AString("\xFF", 1)},  // low nibble 0xFF swallows the high one
      {u"zz", AString("\xFF", 1)},
  };
  for (const Lenient& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_EQ(HexToBytesLenient(c.text, std::char_traits<char16_t>::length(c.text)), c.bytes);
  }

  const uint8_t bytes[] = {0x00, 0x0F, 0xA0, 0xFF};
  EXPECT_EQ(Narrow(BytesToHexWString(bytes, 4)), "000FA0FF");
  EXPECT_EQ(Narrow(StringToHexWString(AString("\x01\xfe", 2))), "01FE");
  EXPECT_EQ(BytesToHexWString(bytes, 0), WString());
}

}  // namespace
}  // namespace TQ
