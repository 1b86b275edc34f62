#pragma once
// Page-range texts such as "1-3, 7, 10-8": the pages a user typed, in the order typed, as used
// to pick the pages of a fragment or of a print job.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace Graphics {

// The most pages one range text may select; a larger selection raises ErrorInvalidParam.
constexpr uint32_t kMaxRangePages = 1u << 24;

// The 0-based pages that `text` selects in a document of `pageCount` pages, in the order
// written. Entries are separated by "," or ";": a number n is page n - 1 (dropped when 0 or past
// the end); "a-b" runs from a to b, downwards when a > b; a missing start is the first page, a
// missing end the last, and an end of 0 counts as 1 and one past the end as the last page (a
// range with both ends 0 or both past the end is dropped). Blanks around numbers are ignored.
// Numbers stop growing at 0xFFFFF. Any other character, two numbers with only blanks between
// them, a second dash or an empty entry make the whole list empty; a null or empty text gives
// no pages. A list longer than `maxPages` raises ErrorInvalidParam before it is built.
tq_vector<uint32_t> ParsePageRanges(const char16_t* text, uint32_t pageCount,
                                    uint32_t maxPages = kMaxRangePages);

}  // namespace Graphics
}  // namespace TQ
