#include "engine/xhtml/layout/list_marker.h"

#include <cstdint>

#include "engine/foundation/text/number_text.h"

namespace TQ::XHTML {
namespace {

enum : int32_t {
  MarkerNone = 0,
  MarkerCircle = 1,
  MarkerDisc = 2,
  MarkerSquare = 3,
  MarkerDecimal = 4,
  MarkerDecimalLeadingZero = 5,
  MarkerLowerRoman = 6,
  MarkerUpperRoman = 7,
  MarkerLowerLatin = 10,
  MarkerUpperLatin = 11,
  MarkerLowerGreek = 12,
};

// Beyond this the compact Roman form grows by one "m" per thousand: a counter near 2^31 would
// make a marker of two million letters.
constexpr int32_t kLargestRoman = 3999;

WString Decimal(int64_t n, bool leadingZero) {
  WString text;
  const bool negative = n < 0;
  uint64_t magnitude = negative ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (leadingZero && text.size() == 1) text.insert(text.begin(), u'0');
  if (negative) text.insert(text.begin(), u'-');
  return text;
}

// Bijective numerals: 1 is the first letter, `base` the last, `base` + 1 two first letters.
template <class Letter>
WString Letters(uint32_t n, uint32_t base, Letter letter) {
  WString text;
  while (n != 0) {
    const uint32_t digit = (n - 1) % base;
    text.insert(text.begin(), letter(digit));
    n = (n - 1) / base;
  }
  return text;
}

WString Numbered(int32_t type, int32_t n) {
  if (n >= 1) {
    const auto positive = static_cast<uint32_t>(n);
    switch (type) {
      case MarkerLowerRoman:
      case MarkerUpperRoman:
        if (n <= kLargestRoman) return FormatRomanNumeral(positive, type == MarkerUpperRoman);
        break;
      case MarkerLowerLatin:
      case MarkerUpperLatin: {
        const char16_t first = type == MarkerUpperLatin ? u'A' : u'a';
        return Letters(positive, 26, [first](uint32_t d) { return static_cast<char16_t>(first + d); });
      }
      case MarkerLowerGreek:
        // The final sigma (U+03C2) is no numeral letter.
        return Letters(positive, 24,
                       [](uint32_t d) { return static_cast<char16_t>(0x03B1 + d + (d > 16 ? 1 : 0)); });
      default:
        break;
    }
  }
  return Decimal(n, type == MarkerDecimalLeadingZero);
}

}  // namespace

WString MakeListMarker(int32_t listStyleType, int32_t& counter) {
  const int32_t n = counter;
  // The counter stops at the largest value instead of wrapping to negative numbers.
  if (counter < INT32_MAX) ++counter;
  switch (listStyleType) {
    case MarkerNone:
      return WString();
    case MarkerCircle:
      return WString(1, u'\u25E6');
    case MarkerDisc:
      return WString(1, u'\u2022');
    case MarkerSquare:
      return WString(1, u'\u25AA');
    default: {
      WString text = Numbered(listStyleType, n);
      text.push_back(u'.');
      return text;
    }
  }
}

bool NextToken(std::u16string_view text, WString& token, size_t& position, std::u16string_view separators) {
  size_t start = position < text.size() ? text.find_first_not_of(separators, position) : text.npos;
  if (start == text.npos) {
    position = text.size();
    return false;
  }
  size_t end = text.find_first_of(separators, start);
  if (end == text.npos) end = text.size();
  token.assign(text.data() + start, end - start);
  position = end;
  return true;
}

}  // namespace TQ::XHTML
