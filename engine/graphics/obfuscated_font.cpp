/*
 * Copies two or four bytes out of the font buffer after a bounds check, undoes the XOR on those
 * that need it and returns them as a native integer.
 */
#include "engine/graphics/obfuscated_font.h"

#include <cstring>

#include "engine/foundation/errors.h"

namespace TQ::Graphics {

namespace {

// The n bytes at the position, restored where they fall below offset 32.
void ReadRestored(const uint8_t* key, const uint8_t* base, size_t length, const uint8_t* position, size_t n,
                  uint8_t* out) {
  if (!base || !position) ThrowEngineError(ErrorInvalidFormat);
  const uintptr_t start = reinterpret_cast<uintptr_t>(base);
  const uintptr_t at = reinterpret_cast<uintptr_t>(position);
  // The order keeps the unsigned subtractions from wrapping, and comparing n with the remaining
  // length avoids a sum that could overflow.
  if (at < start || at - start > length || n > length - (at - start)) ThrowEngineError(ErrorInvalidFormat);
  const size_t offset = at - start;
  std::memcpy(out, position, n);
  if (!key) return;
  // Works on the copy, leaving the buffer unchanged. Four bytes at offset 30 use key[1] and
  // key[0]; the last two stay as stored.
  for (size_t i = 0; i < n && offset + i < 32; ++i) out[i] ^= key[31 - (offset + i)];
}

}  // namespace

uint16_t ReadObfuscatedUInt16(const uint8_t* key, const uint8_t* base, size_t length,
                              const uint8_t* position) {
  uint8_t bytes[2];
  ReadRestored(key, base, length, position, sizeof bytes, bytes);
  uint16_t value;
  // The copy avoids any alignment demand.
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

uint32_t ReadObfuscatedUInt32(const uint8_t* key, const uint8_t* base, size_t length,
                              const uint8_t* position) {
  uint8_t bytes[4];
  ReadRestored(key, base, length, position, sizeof bytes, bytes);
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace TQ::Graphics
