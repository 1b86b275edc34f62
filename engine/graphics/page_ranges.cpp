/*
 * Reads the text once with a small state machine that turns each entry into a clamped span and
 * adds up the page count. Only when the whole text has parsed and the total is within the limit
 * are the spans expanded into pages.
 */
#include "engine/graphics/page_ranges.h"

#include <algorithm>

#include "engine/foundation/errors.h"

namespace TQ {
namespace Graphics {

namespace {

// Serves both as the cap on typed numbers and as the value of a missing end, which the clamp then
// turns into the last page.
constexpr uint32_t kOpenEnd = 0xFFFFF;

// Where the reader stands inside one entry.
enum class Place { Start, First, AfterFirst, Dash, Second, AfterSecond };

// 0-based with both ends included; from is above to for a downward range.
struct Span {
  uint32_t from;
  uint32_t to;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

uint32_t AddDigit(uint32_t value, char16_t digit) {
  // The cap also keeps the product far inside 32 bits, however many digits follow.
  return std::min<uint32_t>(value * 10 + static_cast<uint32_t>(digit - u'0'), kOpenEnd);
}

}  // namespace

tq_vector<uint32_t> ParsePageRanges(const char16_t* text, uint32_t pageCount, uint32_t maxPages) {
  tq_vector<uint32_t> pages;
  // Without pages nothing can be selected; the clamps below need at least one page.
  if (!text || !*text || pageCount == 0) return pages;

  // The spans first, so that the size of the list is known before any of it is built.
  tq_vector<Span> spans;
  // 64 bits, since many long spans may add up to more than 32 bits hold.
  uint64_t total = 0;
  Place place = Place::Start;
  bool range = false;
  // The defaults stand for missing numbers, so "-5" starts at page 1 and a lone "-" selects the
  // whole document.
  uint32_t first = 1, second = kOpenEnd;
  const auto endEntry = [&] {
    if (range) {
      const bool bothZero = first == 0 && second == 0;
      const bool bothPast = first > pageCount && second > pageCount;
      if (!bothZero && !bothPast) {
        // With 9 pages, "10-8" has only one end past the last page: from becomes 9, to stays 8,
        // the span is {8, 7} and the total grows by 2.
        const uint32_t from = first == 0 ? 1 : std::min(first, pageCount);
        const uint32_t to = second == 0 ? 1 : std::min(second, pageCount);
        spans.push_back({from - 1, to - 1});
        total += (from > to ? from - to : to - from) + 1;
      }
    } else if (first >= 1 && first <= pageCount) {
      spans.push_back({first - 1, first - 1});
      ++total;
    }
    place = Place::Start;
    range = false;
    first = 1;
    second = kOpenEnd;
  };
  // The text ends with an implied separator.
  for (const char16_t* p = text;; ++p) {
    // Lets the last entry close through the same branch as the others; a text ending in a comma
    // therefore meets an empty entry and gives no pages.
    const char16_t c = *p ? *p : u';';
    if (c >= u'0' && c <= u'9') {
      switch (place) {
        case Place::Start:
          first = static_cast<uint32_t>(c - u'0');
          place = Place::First;
          break;
        case Place::First:
          first = AddDigit(first, c);
          break;
        case Place::Dash:
          second = static_cast<uint32_t>(c - u'0');
          place = Place::Second;
          break;
        case Place::Second:
          second = AddDigit(second, c);
          break;
        case Place::AfterFirst:
        case Place::AfterSecond:
          return {};
      }
    } else if (IsBlank(c)) {
      // Remembers that the number has ended, so a further digit is refused. Blanks before a number
      // leave the place as it is.
      if (place == Place::First) place = Place::AfterFirst;
      if (place == Place::Second) place = Place::AfterSecond;
    } else if (c == u'-') {
      if (range || (place != Place::Start && place != Place::First && place != Place::AfterFirst)) return {};
      range = true;
      second = kOpenEnd;
      place = Place::Dash;
    } else if (c == u',' || c == u';') {
      if (place == Place::Start) return {};
      endEntry();
    } else {
      return {};
    }
    if (!*p) break;
  }
  if (total > maxPages) ThrowEngineError(ErrorInvalidParam);

  pages.reserve(static_cast<size_t>(total));
  for (const Span& span : spans) {
    // The downward loop tests before it decrements, so it can end at page 0 without wrapping: {8,
    // 7} starts at 9 and pushes 8, then 7.
    if (span.from <= span.to)
      for (uint32_t page = span.from; page <= span.to; ++page) pages.push_back(page);
    else
      for (uint32_t page = span.from + 1; page-- > span.to;) pages.push_back(page);
  }
  return pages;
}

}  // namespace Graphics
}  // namespace TQ
