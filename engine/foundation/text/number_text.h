#pragma once
// Numbers, counters and byte conversions written as text in fixed, locale-independent forms.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

// Room for any text FormatNumber writes: a sign, the 309 integer digits of the largest double,
// a point and six decimals.
constexpr size_t kNumberTextSize = 320;

// The engine's number form, used in text and in files alike: no exponent, at most six decimals
// rounded half away from zero, no zero before the point, no trailing zeros; magnitudes below
// 5e-7, NaN and the infinities give "0". Integral doubles are written exactly, and no decimal is
// written that the double does not hold. Returns the number of characters (not terminated).
size_t FormatNumber(double value, char (&text)[kNumberTextSize]);

// Below 2^24 in magnitude the text FormatNumber writes is the value rounded half up to millionths
// (a double there sits within 2^-30 of its shortest digits); this gives that rounded magnitude in
// millionths, without the sign, and false for larger or non-finite values. Values below 5e-7 in
// magnitude give true and 0, as their text is "0".
bool NumberTextMillionths(double value, uint64_t& millionths);

// One letter for a counter: 1 → "A", 26 → "Z", 27 → "A" again; 0 gives "A".
WString FormatLetterNumeral(uint32_t n, bool upperCase);

// The Roman numeral of n in the engine's compact form (1999 → "mim"); 0 gives the empty text.
WString FormatRomanNumeral(uint32_t n, bool upperCase);

// Reads digits 0-9 and letters A-V (any case) after leading zeros, stopping at the first other
// character. Values beyond 64 bits wrap around.
uint64_t ParseBase32(const WString& text);

// Two hexadecimal digits per byte, high digit first; an odd length or a character that is not a
// hexadecimal digit raises ErrorInvalidParam.
AString HexWStringToBytes(const WString& text);

// count / 2 bytes from digit pairs, a trailing odd character ignored; a character that is not a
// hexadecimal digit counts as 0xFF before the nibbles are combined.
AString HexToBytesLenient(const char16_t* chars, size_t count);

// Two upper-case hexadecimal digits per byte.
WString BytesToHexWString(const uint8_t* bytes, size_t count);
WString StringToHexWString(const AString& bytes);

}  // namespace TQ
