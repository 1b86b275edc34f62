#pragma once
// Base64 text (the standard alphabet) decoded into engine memory.

#include <cstddef>

#include "engine/foundation/streams/memory_stream.h"

namespace TQ {

// Decodes `length` bytes of text into a new memory stream positioned at its start. Characters
// outside the alphabet ("=" included) are skipped; a NUL at a group boundary ends the text; a
// final group of two or three characters gives one or two bytes (a lone character gives none).
// No text gives an empty stream; running out of memory is the only error.
ISmartPtr<CMemoryStream> Base64DecodeToMemoryStream(const char* text, size_t length);

}  // namespace TQ
