#pragma once
// Readers of the number syntax of XPS markup attributes, over UTF-16 cursors.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ::XPS {

// Reads one number at `cursor` (blanks skipped first; an optional sign, digits, an optional
// fraction and an optional exponent) and leaves `cursor` after it. Without digits the cursor
// stays where it was and 0 is returned. Magnitudes past the range of a double give an infinity,
// which callers that need a count or an index must refuse.
double ParseNumberAt(const char16_t*& cursor, const char16_t* end);

// Appends `value` in the shortest form that ParseNumberAt reads back as the same double.
void AppendMarkupNumber(WString& text, double value);

// Reads hexadecimal digit pairs (high digit first) into at most `capacity` bytes: blanks before
// the digits are skipped and every "-" is skipped; the first character that starts no pair, or a
// lone last digit, ends the run. A pair whose second character is no hexadecimal digit raises
// ErrorInvalidFormat. Leaves `cursor` after the last pair and returns the bytes read.
size_t ParseHexBytes(const char16_t*& cursor, const char16_t* end, uint8_t* bytes, size_t capacity);
// The same over narrow text (the GUIDs of font part names).
size_t ParseHexBytes(const char*& cursor, const char* end, uint8_t* bytes, size_t capacity);

}  // namespace TQ::XPS
