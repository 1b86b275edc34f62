/*
 * Feeds UTF-16 text to ParseNumberAt and checks the returned value together with how far the
 * caller's cursor has moved. Ordinary spellings and text without digits come first, then
 * magnitudes outside the range of a double and runs of 100,000 digits.
 */
#include "engine/xps/attribute_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace TQ::XPS {
namespace {

TEST(ParseNumberAt, ReadsSignFractionAndExponentAndStopsAfterThem) {
  struct Case {
    const char16_t* text;
    double value;
    // Counted in UTF-16 units from the start of the text, skipped blanks included: two blanks and
    // "-3.25" make 7, and the comma stays unread.
    size_t consumed;
  };
  const Case cases[] = {
      {u"12", 12, 2},
      {u"  -3.25,", -3.25, 7},
      {u"+.5x", 0.5, 3},
      {u"7.", 7, 2},
      {u"1.5e3;", 1500, 5},
      {u"2E-2", 0.02, 4},
      {u"4e", 4, 1},  // an exponent without digits is not part
                      // of the number
      {u"4e+x", 4, 1},
      {u"0012.50", 12.5, 7},
      {u"-", 0, 0},  // no digits: nothing read, the cursor
                     // stays
      {u".", 0, 0},
      {u" x", 0, 0},
      {u"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    const char16_t* p = c.text;
    const double value = ParseNumberAt(p, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_DOUBLE_EQ(value, c.value);
    EXPECT_EQ(size_t(p - c.text), c.consumed);
  }
}

TEST(ParseNumberAt, OutOfRangeAndVeryLongNumbersStayExactAndBounded) {
  struct Case {
    std::u16string text;
    double value;
  };
  // The long fraction is 10^-100001 times 10^100000, so 0.1: neither the digits nor the exponent
  // may be cut off or rounded to zero on its own.
  const Case cases[] = {
      {u"1e400", INFINITY},
      {u"-1e400", -INFINITY},
      {u"1e-400", 0},
      {u"1e99999999999999999999", INFINITY},
      {std::u16string(100000, u'9'), INFINITY},
      {u"0." + std::u16string(100000, u'0') + u"1e100000", 0.1},
      {u"123456789012345678901234567890123456789012345678901234567890", 1.2345678901234568e59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    const char16_t* p = c.text.data();
    const double value = ParseNumberAt(p, c.text.data() + c.text.size());
    // EXPECT_DOUBLE_EQ tolerates 4 ULPs, which would let the largest finite double pass for
    // infinity.
    if (std::isinf(c.value)) {
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
    EXPECT_EQ(p, c.text.data() + c.text.size());
  }
}

}  // namespace
}  // namespace TQ::XPS
