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

// Simple (length-keeping) case mapping of a UTF-16 text in place.
void ChangeCase(char16_t* text, size_t count, bool upper);

}  // namespace TQ::Platform
