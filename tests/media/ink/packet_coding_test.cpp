// Packet arrays of ink strokes: the predictor, bit packing and its width choice, the prefix code
// with its tables and escapes, and the array format with the writer's choice of coding, down to
// the bytes; then random arrays over the whole 32-bit range read back as written.

#include "engine/media/ink/packet_coding.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "engine/foundation/streams/stream_iterator.h"
#include "engine/media/ink/isf_packets.h"
#include "engine/xhtml/richtext/bit_reader.h"
#include "engine/xhtml/richtext/bit_writer.h"
#include "tests/common/engine_error.h"
#include "tests/media/ink/ink_test_bytes.h"

namespace TQ::ISF {
namespace {

using Test::Bytes;
using Test::BytesOf;
using Test::StreamOf;
using Testing::ErrorOf;
using Values = std::vector<int32_t>;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Bits written as a string of '0' and '1', padded to whole bytes with 0.
Bytes BitString(const char* bits) {
  Bytes out;
  int n = 0;
  for (const char* p = bits; *p; ++p) {
    if (*p != '0' && *p != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (*p == '1') out.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

Values Decompressed(const Bytes& bytes, uint32_t count, bool* valid = nullptr) {
  ISmartPtr<CMemoryStream> stream = StreamOf(bytes);
  CStreamIterator input(stream.Get());
  tq_array<int32_t> out;
  const bool ok = ISFDecompressPackets(input, count, out);
  if (valid) *valid = ok;
  return Values(out.begin(), out.end());
}

Bytes Compressed(const Values& values) {
  tq_array<uint8_t> bytes;
  ISFCompressPackets(values.data(), static_cast<uint32_t>(values.size()), bytes);
  return BytesOf(bytes);
}

TEST(InkPacketCoding, PredictorResidualsWrapAndRestore) {
  CPacketPredictor forward;
  int32_t overflow = 7;
  EXPECT_EQ(forward.Forward(10, overflow), 10);
  EXPECT_EQ(overflow, 0);
  EXPECT_EQ(forward.Forward(25, overflow), 5);
  EXPECT_EQ(forward.Forward(40, overflow), 0);
  // Far apart values wrap modulo 2^32 both ways.
  const Values extreme = {kMax, kMin, kMax, 0, kMin, -1, kMax};
  CPacketPredictor there;
  CPacketPredictor back;
  for (int32_t v : extreme) EXPECT_EQ(back.Inverse(there.Forward(v, overflow), 0), v);
  // An odd overflow word negates the residual; its other bits play no part.
  CPacketPredictor odd;
  EXPECT_EQ(odd.Inverse(5, 3), -5);
  CPacketPredictor even;
  EXPECT_EQ(even.Inverse(5, 2), 5);
}

TEST(InkPacketCoding, PackingWidthCases) {
  struct Case {
    Values values;
    bool predictor;
    uint8_t width;
  } cases[] = {
      {{}, true, 0},
      {{0, 0, 0}, false, 1},
      {{-1}, false, 2},
      {{5, -3, 2}, false, 4},
      {{kMin, 5}, false, 0},
      {{10, 20}, true, 6},
      {{10, 20, 30, 40, 50}, true, 0x21},
      {{10, 20, 30, 40, 50}, false, 7},
      {{0, 100, 0, 100, 0}, true, 8},
      {{kMax}, false, 0},
      {{0x3FFFFFFF}, false, 31},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChoosePackingWidth(c.values.data(), static_cast<uint32_t>(c.values.size()), c.predictor),
              c.width)
        << ::testing::PrintToString(c.values);
}

TEST(InkPacketCoding, PackedBitsAndSignExtension) {
  tq_array<uint8_t> bytes;
  bytes.Append(0xEE);
  const Values values = {-1, 2, 3};
  PackValues(1, values.data(), 3, nullptr, bytes);  // the lowest bits: 1, 0, 1
  EXPECT_EQ(BytesOf(bytes), (Bytes{0xEE, 0xA0}));   // a new packer starts on a new byte
  bytes.SetCount(0);
  PackValues(0, values.data(), 1, nullptr, bytes);
  EXPECT_EQ(BytesOf(bytes), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));

  struct Case {
    const char* bits;
    uint8_t width;
    uint32_t count;
    Values values;
  } cases[] = {
      {"111 011 100", 3, 3, {-1, 3, -4}},
      {"1", 1, 1, {-1}},
      // The data ends first: the padding bits read as values, the last one cut short.
      {"111 011 100", 3, 10, {-1, 3, -4, 0, 0, 0}},
      {"", 3, 2, {}},
  };
  for (const Case& c : cases) {
    ISmartPtr<CMemoryStream> stream = StreamOf(BitString(c.bits));
    CStreamIterator input(stream.Get());
    tq_array<int32_t> out;
    UnpackValues(c.width, input, nullptr, out, c.count);
    EXPECT_EQ(Values(out.begin(), out.end()), c.values) << c.bits;
    EXPECT_TRUE(input.AtEnd()) << c.bits;
  }
}

TEST(InkPacketCoding, PrefixTablesAndCodes) {
  CPrefixCodeTable table;
  table.Init(2);
  EXPECT_EQ(table.count, 10u);
  const uint32_t bases[] = {0, 1, 2, 3, 4, 6, 14, 142};
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(table.bases[k], bases[k]) << k;
  EXPECT_EQ(ErrorOf([&] { table.Init(8); }), ErrorInvalidParam);

  struct Case {
    Values values;
    bool predictor;
    const char* bits;
  } cases[] = {
      {{1, -1}, false, "100 101"}, {{1, -1}, true, "100 11101"},
      {{-5}, false, "11110 11"},   {{142}, false, "11111110 00000000000000"},
      {{0}, false, "0"},
  };
  for (const Case& c : cases) {
    tq_array<uint8_t> bytes;
    CPacketPredictor predictor;
    EncodePrefixValues(table, c.predictor ? &predictor : nullptr, c.values.data(),
                       static_cast<uint32_t>(c.values.size()), bytes);
    EXPECT_EQ(BytesOf(bytes), BitString(c.bits)) << c.bits;
  }
  EXPECT_EQ(BitString("100 101"), Bytes{0x94});
  EXPECT_EQ(BitString("100 11101"), Bytes{0x9D});

  // The escape form carries the overflow word; extremes of every table read back.
  for (uint32_t index = 0; index < kPrefixTableCount; ++index) {
    table.Init(index);
    for (int32_t overflow : {0, 1, 6}) {
      const Values values = {kMin, kMax, -1, 1, 0, 12345, -987654};
      tq_array<uint8_t> bytes;
      CBitPacker packer(bytes);
      for (int32_t v : values) EncodePrefixValue(table, v, overflow, packer);
      ISmartPtr<CMemoryStream> stream = StreamOf(BytesOf(bytes));
      CStreamIterator input(stream.Get());
      CBitReader reader;
      reader.Init(&input);
      for (int32_t v : values) {
        int32_t value = 99;
        int32_t word = 99;
        ASSERT_TRUE(DecodePrefixValue(table, reader, value, word));
        EXPECT_EQ(value, v) << index;
        EXPECT_EQ(word, v == 0 ? 0 : overflow) << index;
      }
    }
  }
}

TEST(InkPacketCoding, OverlongRunsRepeatAndNestedEscapesAreRefused) {
  CPrefixCodeTable table;
  table.Init(2);  // ten buckets: ten one bits are the escape
  struct Case {
    const char* bits;
    bool success;
    int32_t value;
    int32_t overflow;
  } cases[] = {
      {"1111111111 0 100 11110 11", true, -5, 1},      // escape: overflow 1, then -5
      {"11111111111 0", false, 77, 0},                 // eleven ones: failure, value untouched
      {"1111111111 0 11111111111 0 100", true, 1, 0},  // an over-long part reads as 0
  };
  for (const Case& c : cases) {
    ISmartPtr<CMemoryStream> stream = StreamOf(BitString(c.bits));
    CStreamIterator input(stream.Get());
    CBitReader reader;
    reader.Init(&input);
    int32_t value = 77;
    int32_t overflow = 5;
    EXPECT_EQ(DecodePrefixValue(table, reader, value, overflow), c.success) << c.bits;
    EXPECT_EQ(value, c.value) << c.bits;
    EXPECT_EQ(overflow, c.overflow) << c.bits;
  }
  // A failed code repeats the previous value in a block.
  ISmartPtr<CMemoryStream> stream = StreamOf(BitString("100 11111111111 0"));
  CStreamIterator input(stream.Get());
  tq_array<int32_t> out;
  DecodePrefixValues(table, nullptr, input, out, 2);
  EXPECT_EQ(Values(out.begin(), out.end()), (Values{1, 1}));

  ISmartPtr<CMemoryStream> nested = StreamOf(BitString("1111111111 0 1111111111 0 100 100 100"));
  CStreamIterator at(nested.Get());
  tq_array<int32_t> none;
  EXPECT_EQ(ErrorOf([&] { DecodePrefixValues(table, nullptr, at, none, 3); }), ErrorInvalidFormat);
}

TEST(InkPacketArrays, WriterBytesAndChoice) {
  EXPECT_EQ(Compressed({5, -3}), (Bytes{0x04, 0x5D}));
  EXPECT_EQ(Compressed({}), Bytes{0x00});
  Values line;
  for (int i = 0; i < 10; ++i) line.push_back(100 + 7 * i);
  const Bytes coded = Compressed(line);
  EXPECT_EQ(coded[0], 0x82);
  EXPECT_EQ(Decompressed(coded, 10), line);
  // Larger second differences pick the tables with longer short codes: a parabola has the
  // same second difference throughout.
  struct Case {
    int32_t acceleration;
    uint8_t header;
  } tables[] = {{0, 0x82}, {1, 0x82}, {3, 0x83}, {5, 0x84}, {7, 0x85}, {9, 0x86}, {14, 0x87}};
  for (const Case& c : tables) {
    Values parabola;
    for (int32_t i = 0; i < 50; ++i) parabola.push_back(c.acceleration * i * (i - 1) / 2 - 1000);
    const Bytes bytes = Compressed(parabola);
    EXPECT_EQ(bytes[0], c.header) << c.acceleration;
    EXPECT_EQ(Decompressed(bytes, 50), parabola) << c.acceleration;
  }
  // Residuals of the full range cost more than four bytes a value: packed instead.
  std::mt19937 random(5);
  Values wild;
  for (int i = 0; i < 20; ++i) wild.push_back(static_cast<int32_t>(random()));
  const Bytes packed = Compressed(wild);
  EXPECT_EQ(packed[0] & 0xE0, 0x00);
  EXPECT_LE(packed.size(), 1 + 4 * wild.size());
  EXPECT_EQ(Decompressed(packed, 20), wild);
  // Values far apart but alternating have small wrapped residuals: the prefix code stays.
  const Values alternating = {kMax, kMin, kMax, kMin, kMax, kMin};
  const Bytes coded2 = Compressed(alternating);
  EXPECT_EQ(coded2[0] & 0xC0, 0x80);
  EXPECT_EQ(Decompressed(coded2, 6), alternating);
}

TEST(InkPacketArrays, ReaderCases) {
  struct Case {
    const char* name;
    Bytes bytes;
    uint32_t count;
    bool valid;
    Values values;
  } cases[] = {
      {"bit packing header 0x40", {0x40, 0xFF}, 1, false, {}},
      {"header 0xC0", {0xC0, 0xFF}, 1, false, {}},
      {"prefix table 8", {0x88, 0x00}, 1, false, {}},
      {"prefix table 31", {0x9F, 0x00}, 1, false, {}},
      {"predicted packing of one value", {0x25, 0x02}, 1, false, {}},
      {"predicted packing of none", {0x25}, 0, false, {}},
      // Two signed integers (10, then residual -5 as 11), then one five-bit residual 1.
      {"predicted packing", {0x25, 0x14, 0x0B, 0x08}, 3, true, {10, 15, 21}},
      {"predicted packing of two", {0x25, 0x14, 0x0B}, 2, true, {10, 15}},
      {"prefix bit 5 ignored", {0xA2, 0x94}, 2, true, {1, 1}},
      {"short data", {0x08, 0x01, 0x02}, 5, true, {1, 2}},
  };
  for (const Case& c : cases) {
    bool valid = false;
    const Values values = Decompressed(c.bytes, c.count, &valid);
    EXPECT_EQ(valid, c.valid) << c.name;
    if (c.valid) EXPECT_EQ(values, c.values) << c.name;
  }
}

TEST(InkPacketArrays, RandomArraysReadBackAsWritten) {
  std::mt19937 random(98);
  for (int round = 0; round < 2000; ++round) {
    const uint32_t count = random() % 40;
    const int kind = round % 4;
    Values values;
    int32_t at = static_cast<int32_t>(random());
    for (uint32_t i = 0; i < count; ++i) {
      if (kind == 0) values.push_back(static_cast<int32_t>(random()));  // anything
      if (kind == 1) values.push_back(static_cast<int32_t>(random() % 200) - 100);
      if (kind == 2) {
        at = static_cast<int32_t>(static_cast<uint32_t>(at) + random() % 9);  // smooth, wrapping
        values.push_back(at);
      }
      if (kind == 3) values.push_back(i % 3 == 0 ? kMin : (i % 3 == 1 ? kMax : 0));
    }
    const Bytes bytes = Compressed(values);
    bool valid = false;
    EXPECT_EQ(Decompressed(bytes, count, &valid), values) << round;
    EXPECT_TRUE(valid);
  }
}

}  // namespace
}  // namespace TQ::ISF
