#pragma once
// Character properties over the system's internationalisation library.

#include <cstddef>
#include <cstdint>

namespace TQ::Platform {

// The layout class of a code point, numbered as the engine's CharLayoutClass: 1 left-to-right,
// 2 right-to-left, 3 European number, 4 European separator, 5 European terminator, 6 Arabic
// number, 7 common separator, 8 block separator, 9 segment separator, 10 white space,
// 11 other neutral, 0 for everything else.
uint16_t GetCharLayoutClass(char32_t c);

// Fills types[0..count) with the layout class of each UTF-16 unit; both units of a pair get the
// class of their code point.
void GetCharLayoutClasses(const char16_t* text, size_t count, uint16_t* types);

// Character classes by Unicode general category, for every script: letters (Lu, Ll, Lt, Lm, Lo),
// decimal digits (Nd), either of the two, and upper-case letters (Lu). Without the Unicode
// library only the basic Latin letters and digits are known.
bool IsLetterChar(char32_t c);
bool IsDigitChar(char32_t c);
bool IsAlphanumericChar(char32_t c);
bool IsUpperCaseChar(char32_t c);

// Simple (length-keeping) case mapping of a UTF-16 text in place.
void ChangeCase(char16_t* text, size_t count, bool upper);

}  // namespace TQ::Platform
