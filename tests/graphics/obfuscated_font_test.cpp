#include "engine/graphics/obfuscated_font.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/common/engine_error.h"

namespace TQ::Graphics {
namespace {

using ::TQ::Testing::ErrorOf;

// Bytes of a little-endian load of b0, b1, ...
uint32_t Load(std::initializer_list<uint8_t> bytes) {
  uint32_t value = 0;
  int shift = 0;
  for (uint8_t b : bytes) {
    value |= uint32_t{b} << shift;
    shift += 8;
  }
  return value;
}

TEST(ObfuscatedFontReads, RestoreOnlyTheBytesBelowThirtyTwo) {
  uint8_t key[32];
  uint8_t font[40];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(0xA0 + i);
  for (int i = 0; i < 40; ++i) font[i] = static_cast<uint8_t>(i);
  const struct {
    const uint8_t* key;
    size_t offset;
    int size;
    uint32_t expected;
  } cases[] = {
      // 16 bits at 0: key bytes 31 and 30.
      {key, 0, 2, Load({uint8_t(0 ^ key[31]), uint8_t(1 ^ key[30])})},
      // 32 bits at 30: the first two with key bytes 1 and 0, the last two as stored.
      {key, 30, 4, Load({uint8_t(30 ^ key[1]), uint8_t(31 ^ key[0]), 32, 33})},
      {key, 32, 4, Load({32, 33, 34, 35})},
      {key, 36, 4, Load({36, 37, 38, 39})},
      {nullptr, 0, 4, Load({0, 1, 2, 3})},
      {nullptr, 38, 2, Load({38, 39})},
  };
  for (const auto& c : cases) {
    const uint32_t got = c.size == 2 ? ReadObfuscatedUInt16(c.key, font, sizeof font, font + c.offset)
                                     : ReadObfuscatedUInt32(c.key, font, sizeof font, font + c.offset);
    EXPECT_EQ(got, c.expected) << "offset " << c.offset << " size " << c.size;
  }
}

TEST(ObfuscatedFontReads, ReadsOutsideTheBufferAreRefused) {
  uint8_t key[32] = {};
  // A font of 40 bytes inside a larger block, so that the positions around it exist.
  uint8_t block[48] = {};
  uint8_t* font = block + 4;
  const size_t length = 40;
  const struct {
    const uint8_t* position;
    int size;
  } cases[] = {
      {font + 39, 2}, {font + 37, 4}, {font + 40, 2}, {font + 41, 4}, {font - 1, 2}, {nullptr, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] {
                if (c.size == 2)
                  ReadObfuscatedUInt16(key, font, length, c.position);
                else
                  ReadObfuscatedUInt32(key, font, length, c.position);
              }),
              ErrorInvalidFormat)
        << (c.position ? c.position - font : -1) << " size " << c.size;
  }
  EXPECT_EQ(ErrorOf([&] { ReadObfuscatedUInt32(nullptr, font, 3, font); }), ErrorInvalidFormat);
}

}  // namespace
}  // namespace TQ::Graphics
