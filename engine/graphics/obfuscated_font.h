#pragma once
// Reads of font data whose first 32 bytes are combined with a 32-byte key (fonts embedded in
// XPS packages): the bytes below offset 32 are restored on the fly, byte j with key byte 31 − j;
// the rest are read as stored. Values come back in stored byte order (a little-endian load of the
// bytes); turning big-endian fields into numbers is the caller's business.

#include <cstddef>
#include <cstdint>

namespace TQ::Graphics {

// `key` is 32 bytes or null (a plain font); `base` and `length` are the whole font buffer and
// `position` points into it. A read that does not lie wholly inside the buffer raises
// ErrorInvalidFormat.
uint16_t ReadObfuscatedUInt16(const uint8_t* key, const uint8_t* base, size_t length,
                              const uint8_t* position);
uint32_t ReadObfuscatedUInt32(const uint8_t* key, const uint8_t* base, size_t length,
                              const uint8_t* position);

}  // namespace TQ::Graphics
