#pragma once
// Base64 text (the standard alphabet, "=" padding, no line breaks) encoded from bytes, texts
// and streams, and decoded into streams.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/streams/memory_stream.h"

namespace TQ {

// Decodes `length` bytes of text into a new memory stream positioned at its start. Characters
// outside the alphabet ("=" included) are skipped; a NUL at a group boundary ends the text; a
// final group of two or three characters gives one or two bytes (a lone character gives none).
// No text gives an empty stream; running out of memory is the only error.
ISmartPtr<CMemoryStream> Base64DecodeToMemoryStream(const char* text, size_t length);
// Decodes as above into `output` (which must be an engine stream, else ErrorInvalidParam),
// through a buffered writer.
void Base64DecodeToStream(const char* text, size_t length, ISequentialStream* output);

// Four characters per started group of three bytes; a last single byte ends in "==", two in "=".
AString Base64Encode(const uint8_t* bytes, size_t length);
AString Base64EncodeString(const AString& text);
// The whole content of an engine stream (else ErrorInvalidParam), read through its buffer when
// it exposes one; its position is left at the end.
AString Base64EncodeStream(ISequentialStream* stream);

}  // namespace TQ
