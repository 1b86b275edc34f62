#pragma once
// Code-page conversion and detection over the system's converter library. Code pages are the
// engine's numbers (0 is 1252); UTF-16 code pages are not converted here.

#include <cstddef>
#include <cstdint>
#include <string>

namespace TQ::Platform {

// True when `codePage` names a converter this system has.
bool IsCodePageSupported(uint32_t codePage);

// Bytes in `codePage` to UTF-16. Invalid or unassigned bytes become U+FFFD. False (and an empty
// result) for an unknown code page or a failing conversion.
bool CodePageToUtf16(uint32_t codePage, const char* bytes, size_t count, std::u16string& out);

// UTF-16 to bytes in `codePage`; a character the code page lacks becomes "?". False (and an
// empty result) for an unknown code page or a failing conversion.
bool Utf16ToCodePage(uint32_t codePage, const char16_t* text, size_t count, std::string& out);

// The most likely code page of unlabelled bytes, or 0 when detection finds nothing usable.
uint32_t DetectCodePage(const char* bytes, size_t count);

}  // namespace TQ::Platform
