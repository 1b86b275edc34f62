#include "engine/pdf/content/model/content_factory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace TQ {
namespace PDF {
namespace Content {
namespace {

TEST(ContentFactoryTest, PayloadsCarryTheirBytesAndANul) {
  CContentFactory arena;
  const std::string bytes("a\0b", 3);
  char* copy = arena.CopyPayload(bytes);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, bytes.data(), 3), 0);
  EXPECT_EQ(copy[3], '\0');
  EXPECT_EQ(arena.CopyPayload({}), nullptr) << "an empty payload takes no block";
  EXPECT_EQ(arena.Alloc(0), nullptr);
}

TEST(ContentFactoryTest, BlocksAreAlignedAndDistinctAcrossClusters) {
  CContentFactory arena;
  char* previous = nullptr;
  for (int i = 0; i < 20000; ++i) {
    auto* block = static_cast<char*>(arena.Alloc(24));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
    std::memset(block, 0x5A, 24);
    EXPECT_NE(block, previous);
    previous = block;
  }
  // A block larger than a cluster is still served whole.
  auto* big = static_cast<char*>(arena.Alloc(8u << 20));
  std::memset(big, 1, 8u << 20);
}

}  // namespace
}  // namespace Content
}  // namespace PDF
}  // namespace TQ
