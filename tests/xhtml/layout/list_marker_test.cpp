/*
 * Checks how list items are numbered and how separated text is cut into tokens. MakeListMarker
 * returns the marker for a type and a counter and advances that counter through its reference;
 * NextToken fills a token, moves a position through its reference and returns false at the end.
 * Because both hand state back this way, the tests follow the counter and the position as well as
 * the text, which is compared in UTF-8.
 */
#include "engine/xhtml/layout/list_marker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/text/utf8.h"

namespace TQ::XHTML {
namespace {

std::string Narrow(const WString& text) {
  return Utf16ToUtf8<std::string>(std::u16string_view(text.data(), text.size()));
}

// Letter markers have no zero digit: 26 is "z", 27 starts over with "aa", 702 = 26 · 26 + 26 is
// "zz" and 703 is "aaa". The compact roman form writes 999 as "im", so 1999 is "m" + "im". In
// Greek, 17 is U+03C1 and 18 is U+03C3, skipping the final sigma between them.
TEST(ListMarkers, EveryStyleNumbersItsCounterAndFallsBackToDecimalOutsideItsRange) {
  struct Case {
    int32_t type;
    int32_t counter;
    const char* marker;
  } cases[] = {
      {0, 5, ""},
      {1, 5, "\u25E6"},
      {2, 5, "\u2022"},
      {3, 5, "\u25AA"},
      {4, 12, "12."},
      {4, -12, "-12."},
      {4, INT32_MIN, "-2147483648."},
      {8, 3, "3."},  // georgian and armenian count in decimal
      {9, 3, "3."},
      {5, 7, "07."},
      {5, -3, "-03."},
      {5, 10, "10."},
      {5, 0, "00."},
      {6, 1, "i."},
      {6, 4, "iv."},
      {7, 14, "XIV."},
      {7, 3999, "MMMIM."},  // the engine's compact form
      {6, 1999, "mim."},
      {6, 4000, "4000."},
      {6, 2000000000, "2000000000."},
      {6, 0, "0."},
      {7, -2, "-2."},
      {10, 1, "a."},
      {10, 26, "z."},
      {10, 27, "aa."},
      {10, 28, "ab."},
      {10, 702, "zz."},
      {10, 703, "aaa."},
      {11, 27, "AA."},
      {11, 52, "AZ."},
      {11, 0, "0."},
      {12, 1, "\u03B1."},
      {12, 17, "\u03C1."},
      {12, 18, "\u03C3."},
      {12, 24, "\u03C9."},
      {12, 25, "\u03B1\u03B1."},
      {12, -1, "-1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.counter));
    // A copy, because the call changes its argument and the row is const.
    int32_t counter = c.counter;
    EXPECT_EQ(Narrow(MakeListMarker(c.type, counter)), c.marker);
    EXPECT_EQ(counter, c.counter + 1);
  }
}

// An item without a marker still counts, so two calls of type 0 take the counter from 1 to 3. At
// INT32_MAX it stays put, since one more step would overflow a signed integer.
TEST(ListMarkers, TheCounterAdvancesOnEveryItemAndStopsAtItsLargestValue) {
  int32_t counter = 1;
  EXPECT_EQ(Narrow(MakeListMarker(0, counter)), "");
  EXPECT_EQ(Narrow(MakeListMarker(0, counter)), "");
  EXPECT_EQ(Narrow(MakeListMarker(4, counter)), "3.");
  counter = INT32_MAX;
  EXPECT_EQ(Narrow(MakeListMarker(4, counter)), "2147483647.");
  EXPECT_EQ(counter, INT32_MAX);
}

std::vector<std::string> Tokens(std::u16string_view text, std::u16string_view separators) {
  std::vector<std::string> out;
  WString token;
  size_t position = 0;
  while (NextToken(text, token, position, separators)) {
    out.push_back(Narrow(token));
    // Ends the loop if NextToken ever stops moving forward; no text below has more than three
    // tokens.
    if (out.size() > 10) break;
  }
  EXPECT_EQ(position, text.size());
  return out;
}

// The separators are a set of characters, not a sequence: with ", " a comma or a space alone ends
// a token, so "Noto Sans" becomes two.
TEST(ListMarkers, TokensSkipEveryRunOfSeparators) {
  EXPECT_EQ(Tokens(u",Georgia,,Times,", u","), (std::vector<std::string>{"Georgia", "Times"}));
  EXPECT_EQ(Tokens(u" Noto Sans , serif", u", "), (std::vector<std::string>{"Noto", "Sans", "serif"}));
  EXPECT_EQ(Tokens(u"\u00C9cole", u","), (std::vector<std::string>{"\u00C9cole"}));
  EXPECT_TRUE(Tokens(u",,,", u",").empty());
  EXPECT_TRUE(Tokens(u"", u",").empty());

  // The position stays on the separator that ends a token; past the end nothing is found.
  WString token;
  size_t position = 0;
  ASSERT_TRUE(NextToken(u"a,b", token, position, u","));
  EXPECT_EQ(position, 1u);
  // A position beyond the text is no error: the call fails and pulls it back to the length, 3.
  position = 7;
  EXPECT_FALSE(NextToken(u"a,b", token, position, u","));
  EXPECT_EQ(position, 3u);
}

}  // namespace
}  // namespace TQ::XHTML
