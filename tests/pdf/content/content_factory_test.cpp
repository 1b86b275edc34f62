/*
 * Checks the arena that content operands live in, from raw blocks up to whole dictionaries. The
 * early tests take blocks and payload copies straight from a factory; the later ones build byte
 * strings, clones and arrays on top and compare them as text through the support helpers. What a
 * factory hands out is read only while that factory is alive, so each test keeps it in scope until
 * its last check.
 */
#include "engine/pdf/content/model/content_factory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include <string>

#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

using namespace Test;

TEST(ContentFactoryTest, PayloadsCarryTheirBytesAndANul) {
  CContentFactory arena;
  // The explicit length keeps the embedded NUL; built from the literal alone, the string would end
  // after "a".
  const std::string bytes("a\0b", 3);
  char* copy = arena.CopyPayload(bytes);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, bytes.data(), 3), 0);
  EXPECT_EQ(copy[3], '\0');
  EXPECT_EQ(arena.CopyPayload({}), nullptr) << "an empty payload takes no block";
  EXPECT_EQ(arena.Alloc(0), nullptr);
}

TEST(ContentFactoryTest, BlocksAreAlignedAndDistinctAcrossClusters) {
  // Records (8-byte aligned) and byte strings (unaligned, from the other end of a cluster)
  // interleaved: every block keeps its bytes while the others are written.
  CContentFactory arena;
  std::vector<std::pair<char*, size_t>> blocks;
  for (int i = 0; i < 20000; ++i) {
    const bool record = i % 3 != 0;
    // Byte strings run from 1 to 13 bytes, so their odd sizes would upset the alignment of records
    // if both shared one end: i = 3 asks for 4 bytes, i = 4 for a 24-byte record.
    const size_t size = record ? 24 : static_cast<size_t>(1 + i % 13);
    auto* block = static_cast<char*>(record ? arena.Alloc(size) : arena.AllocBytes(size));
    ASSERT_NE(block, nullptr);
    if (record) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(double), 0u);
    }
    std::memset(block, i & 0xFF, size);
    blocks.emplace_back(block, size);
  }
  // Checking waits until all blocks are written, so a later block that overlaps an earlier one
  // shows up as a wrong fill byte.
  for (size_t i = 0; i < blocks.size(); ++i) {
    for (size_t k = 0; k < blocks[i].second; ++k) ASSERT_EQ(static_cast<uint8_t>(blocks[i].first[k]), i & 0xFF);
  }
  // A block larger than a cluster is still served whole.
  auto* big = static_cast<char*>(arena.Alloc(8u << 20));
  std::memset(big, 1, 8u << 20);
}

TEST(ContentFactoryTest, LargeByteBuffersGoToTheHeapAndAreFreedWithTheFactory) {
  ISmartPtr<CContentFactory> factory = MakeRef<CContentFactory>();
  const std::string bytes(193, 'b');
  // 192 bytes is the largest size that stays in the arena; one byte more adds a heap buffer.
  const COperandText small = factory->NewBytes(bytes.data(), 192);
  EXPECT_EQ(factory->GetHeapBufferCount(), 0u);
  const COperandText large = factory->NewBytes(bytes.data(), 193);
  EXPECT_EQ(factory->GetHeapBufferCount(), 1u);  // leak checking sees it freed with the factory
  EXPECT_EQ(std::string(small.bytes, small.length), bytes.substr(0, 192));
  EXPECT_EQ(std::string(large.bytes, large.length), bytes);
  const COperandText text = factory->NewString(std::string_view("a\0b", 3));
  EXPECT_EQ(text.length, 3u);
  EXPECT_EQ(text.bytes[3], '\0');
  // Unlike CopyPayload, an empty C string gives a readable terminator and not null.
  EXPECT_STREQ(factory->CopyCString(""), "");
}

TEST(ContentFactoryTest, ClonesAreDeepAndEqual) {
  ISmartPtr<CContentStream> source =
      ParseContent("/T <</Z [null false true 1.5 (a\\000b) /N [[2]] <</Y 1 /X 2>>] /A (x)>> BDC");
  const auto* mark = static_cast<const Operator_BDC*>((*source->GetOperators())[0]);
  ISmartPtr<CContentFactory> target = MakeRef<CContentFactory>();
  COperandDict* copy = target->CloneDictionary(mark->properties);
  EXPECT_EQ(DictText(copy), DictText(mark->properties));
  // Numbers print as the hex bits of their float: 1.5 is 3fc00000, 2 is 40000000. Keys come out as
  // A, Z and X, Y, although the source writes Z and Y first.
  EXPECT_EQ(DictText(copy),
            "<</A s'x' /Z [null false true n3fc00000 s'a\\x00b' /'N' [[n40000000 ] ] "
            "<</X n40000000 /Y n3f800000 >> ] >>");
  // From here mark must not be read, so the second comparison uses the literal text.
  source = nullptr;  // the copy does not depend on the source's arena
  EXPECT_EQ(copy->first->value.text.bytes[0], 'x');
  EXPECT_EQ(DictText(copy),
            "<</A s'x' /Z [null false true n3fc00000 s'a\\x00b' /'N' [[n40000000 ] ] "
            "<</X n40000000 /Y n3f800000 >> ] >>");
  const COperandValue null = target->CloneOperand(COperandValue(OperandNull));
  EXPECT_EQ(null.kind, OperandNull);
}

TEST(ContentFactoryTest, ArraysGrownElementByElementKeepEveryElement) {
  ISmartPtr<CContentFactory> arena = MakeRef<CContentFactory>();
  COperandArray* array = arena->NewArray();
  std::string expected = "[";
  for (int i = 0; i < 3000; ++i) {
    if (i % 2) {
      array->Append(arena->NewNumber(static_cast<float>(i)), *arena);
      expected += ValueText(COperandValue(static_cast<float>(i))) + " ";
    } else {
      // Lengths cycle from 0 to 6, so empty strings are appended too: i = 14 gives none, i = 8
      // gives "i".
      const std::string text(static_cast<size_t>(i % 7), static_cast<char>('a' + i % 26));
      array->AppendText(OperandString, text, *arena);
      expected += ValueText(arena->NewStringOperand(text)) + " ";
    }
  }
  EXPECT_EQ(array->count, 3000u);
  EXPECT_EQ(ArrayText(array), expected + "]");
  for (const COperandValue value : *array) {
    if (value.kind == OperandString) {
      EXPECT_EQ(value.text.bytes[value.text.length], '\0');
    }
  }
}

}  // namespace
}  // namespace Content
}  // namespace PDF
}  // namespace TQ
