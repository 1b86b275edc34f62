#pragma once
// UTF-8 and UTF-16 conversions of packet text.

#include "engine/foundation/memory/allocator.h"

namespace TQ::XMP {

// Null gives the empty text.
AString WideToUtf8Text(const char16_t* text);
WString Utf8TextToWide(const AString& bytes);
WString Utf8TextToWide(const void* bytes, size_t count);

}  // namespace TQ::XMP
