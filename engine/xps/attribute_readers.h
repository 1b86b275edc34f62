#pragma once
// Readers of the number syntax of XPS markup attributes, over UTF-16 cursors.

namespace TQ::XPS {

// Reads one number at `cursor` (blanks skipped first; an optional sign, digits, an optional
// fraction and an optional exponent) and leaves `cursor` after it. Without digits the cursor
// stays where it was and 0 is returned. Magnitudes past the range of a double give an infinity,
// which callers that need a count or an index must refuse.
double ParseNumberAt(const char16_t*& cursor, const char16_t* end);

}  // namespace TQ::XPS
