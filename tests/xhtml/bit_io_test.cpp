/*
 * Checks that one bit reader and three bit writers agree on a single layout, in which the first
 * bit written or read is the top bit of the first byte. Two helpers turn byte vectors into rewound
 * streams and written output back into vectors, so expectations can be spelled as bytes. The
 * buffer writer needs Flush before its last bits show, the stream writer hands over its bytes
 * through FinishToStream, and the packer writes straight into the caller's array.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream_iterator.h"
#include "engine/xhtml/richtext/bit_reader.h"
#include "engine/xhtml/richtext/bit_writer.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace {

using Testing::ErrorOf;

ISmartPtr<IStream> StreamOf(const std::vector<uint8_t>& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return ISmartPtr<IStream>(stream);
}

// Reads from the start whatever the position was and leaves the stream at its end, so a caller
// that reads it again has to rewind first.
std::vector<uint8_t> BytesOf(IStream* stream) {
  std::vector<uint8_t> bytes(stream->GetSize());
  stream->Rewind();
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

std::vector<uint8_t> BytesOf(const tq_array<uint8_t>& array) { return {array.begin(), array.end()}; }

TEST(BitReader, ReadsFieldsAcrossByteBoundaries) {
  ISmartPtr<IStream> stream = StreamOf({0xB4, 0x77});
  CStreamIterator iterator(stream.Get());
  CBitReader reader;
  reader.Init(&iterator);
  // 0xB4 is 101 10100 in binary: three bits give 5 and the next five give 20. The iterator then
  // stands at 1, so the second byte is not fetched before a bit of it is needed.
  EXPECT_EQ(reader.ReadBits(3), 5u);
  EXPECT_EQ(reader.ReadBits(5), 20u);
  EXPECT_EQ(iterator.Tell(), 1u);
  EXPECT_EQ(reader.ReadBits(8), 0x77u);

  ISmartPtr<IStream> second = StreamOf({0xAB, 0xCD});
  CStreamIterator it2(second.Get());
  reader.Init(&it2);
  EXPECT_EQ(reader.ReadBits(12), 0xABCu);
  EXPECT_EQ(reader.ReadBits(4), 0xDu);
  EXPECT_TRUE(reader.AtEnd());
}

TEST(BitReader, MissingBitsReadAsZeroAndReadingOnPastTheEndRaises) {
  ISmartPtr<IStream> stream = StreamOf({0xAF});
  CStreamIterator iterator(stream.Get());
  CBitReader reader;
  reader.Init(&iterator);
  EXPECT_EQ(reader.ReadBits(4), 0xAu);
  EXPECT_EQ(reader.ReadBits(8), 0xF0u);  // the missing byte reads as 0
  EXPECT_TRUE(reader.AtEnd());
  // The read that runs over the end is padded, but one that starts with nothing left raises.
  EXPECT_EQ(ErrorOf([&] { reader.ReadBits(8); }), ErrorOutOfRange);
}

TEST(BitReader, SkipPartialByteMovesToTheNextWholeByte) {
  ISmartPtr<IStream> stream = StreamOf({0xFF, 0x12, 0x34});
  CStreamIterator iterator(stream.Get());
  CBitReader reader;
  reader.Init(&iterator);
  reader.SkipPartialByte();  // nothing consumed: stays
  EXPECT_EQ(iterator.Tell(), 0u);
  EXPECT_TRUE(reader.ReadBit());
  // One bit of 0xFF is used up, so the other seven are dropped and the iterator can be read
  // directly at 0x12.
  reader.SkipPartialByte();
  EXPECT_EQ(iterator.ReadByte(), 0x12);
  reader.Init(&iterator);
  EXPECT_EQ(reader.ReadBits(8), 0x34u);
}

TEST(BitWriters, WriteTheSameBytesForTheSameFields) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> fields;  // width, value
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {{{3, 0b101}, {5, 0b00001}}, {0xA1}},
      {{{12, 0xABC}}, {0xAB, 0xC0}},
      {{{0, 7}, {1, 1}}, {0x80}},
      {{}, {}},
      {{{32, 0xDEADBEEF}, {4, 0x5}}, {0xDE, 0xAD, 0xBE, 0xEF, 0x50}},
      {{{3, 0xFF}}, {0xE0}},  // bits above the width are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    CBitBufferWriter buffer;
    CBitStreamWriter stream;
    tq_array<uint8_t> packed;
    CBitPacker packer(packed);
    for (auto [n, value] : c.fields) {
      buffer.WriteBits(n, value);
      stream.WriteBits(n, value);
      // The packer takes the value first and the width second, the reverse of the other two; both
      // are plain integers, so a swapped call would still compile.
      packer.WriteBits(value, n);
    }
    buffer.Flush();
    EXPECT_EQ(BytesOf(buffer.GetBytes()), c.bytes);
    EXPECT_EQ(buffer.GetByteCount(), c.bytes.size());
    EXPECT_EQ(BytesOf(stream.FinishToStream().Get()), c.bytes);
    EXPECT_EQ(BytesOf(packed), c.bytes);
  }
}

TEST(BitWriters, FlushWithoutPendingBitsOrWithPartialFlushingOffAppendsNothing) {
  CBitBufferWriter writer;
  writer.Flush();
  EXPECT_EQ(writer.GetBytes().Count(), 0u);
  writer.WriteBits(8, 0x12);
  writer.Flush();
  // With partial flushing off the three pending bits stay out of the output, and 0x12 remains
  // alone.
  writer.SetFlushPartial(false);
  writer.WriteBits(3, 0x7);
  writer.Flush();
  EXPECT_EQ(BytesOf(writer.GetBytes()), std::vector<uint8_t>{0x12});
}

TEST(BitPacker, ContinuesInTheFreeBitsOfTheLastByte) {
  tq_array<uint8_t> bytes;
  bytes.Append(0xF0);
  CBitPacker packer(bytes, 4);
  // The 4 says how many low bits of the last byte are free. The digit 1 fills them and makes 0xF1,
  // 0x23 follows as a whole byte, and the digit 4 opens a third byte that has four free bits
  // again.
  packer.WriteBits(0x1234, 16);
  EXPECT_EQ(BytesOf(bytes), (std::vector<uint8_t>{0xF1, 0x23, 0x40}));
  EXPECT_EQ(packer.GetFreeBits(), 4u);
  packer.PutBits(0x1F, 3);  // cut to 0b111
  EXPECT_EQ(bytes[2], 0x4E);
  EXPECT_EQ(packer.GetFreeBits(), 1u);
  // One free bit is left, so 101 is split: its first 1 turns 0x4E into 0x4F and the remaining 01
  // starts a new byte, 0x40, with six bits free.
  packer.PutBits(0b101, 3);
  EXPECT_EQ(BytesOf(bytes), (std::vector<uint8_t>{0xF1, 0x23, 0x4F, 0x40}));
  EXPECT_EQ(packer.GetFreeBits(), 6u);
}

TEST(BitIo, EveryWidthRoundTripsOverRandomData) {
  std::mt19937 random(82);
  std::vector<std::pair<uint32_t, uint32_t>> fields;
  for (int i = 0; i < 4000; ++i) {
    const uint32_t n = 1 + random() % 32;
    // Shifting a 32-bit one by 32 is undefined, so the full width takes the random number without
    // a mask.
    fields.emplace_back(n, n == 32 ? random() : random() & ((1u << n) - 1));
  }
  for (uint32_t n = 1; n <= 32; ++n) fields.emplace_back(n, n == 32 ? ~0u : (1u << n) - 1);
  CBitBufferWriter buffer;
  CBitStreamWriter streamWriter;
  tq_array<uint8_t> packed;
  CBitPacker packer(packed);
  for (auto [n, value] : fields) {
    buffer.WriteBits(n, value);
    streamWriter.WriteBits(n, value);
    packer.WriteBits(value, n);
  }
  buffer.Flush();
  ISmartPtr<IStream> stream = streamWriter.FinishToStream();
  const std::vector<uint8_t> bytes = BytesOf(buffer.GetBytes());
  ASSERT_EQ(BytesOf(stream.Get()), bytes);
  ASSERT_EQ(BytesOf(packed), bytes);

  stream->Rewind();
  CStreamIterator iterator(stream.Get());
  CBitReader reader;
  reader.Init(&iterator);
  for (size_t i = 0; i < fields.size(); ++i) {
    // Stops at the first mismatch, because a field read at the wrong width would shift the ones
    // after it as well.
    ASSERT_EQ(reader.ReadBits(fields[i].first), fields[i].second) << "field " << i;
  }
}

TEST(BitIo, WidthsOutsideTheirRangeAreRefused) {
  ISmartPtr<IStream> stream = StreamOf({0x12, 0x34, 0x56, 0x78, 0x9A});
  CStreamIterator iterator(stream.Get());
  CBitReader reader;
  reader.Init(&iterator);
  EXPECT_EQ(reader.ReadBits(0), 0u);
  EXPECT_EQ(ErrorOf([&] { reader.ReadBits(33); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { reader.ReadSmall(0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { reader.ReadSmall(9); }), ErrorInvalidParam);
  EXPECT_EQ(iterator.Tell(), 0u);

  CBitBufferWriter buffer;
  CBitStreamWriter streamWriter;
  tq_array<uint8_t> packed;
  CBitPacker packer(packed);
  EXPECT_EQ(ErrorOf([&] { buffer.WriteBits(33, 1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { streamWriter.WriteBits(33, 1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { packer.WriteBits(1, 33); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { packer.PutBits(1, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { packer.PutBits(1, 9); }), ErrorInvalidParam);
  // Refused writes must leave no pending bits behind, so even a flush appends nothing.
  buffer.Flush();
  EXPECT_EQ(buffer.GetBytes().Count(), 0u);
  EXPECT_EQ(packed.Count(), 0u);
}

}  // namespace
}  // namespace TQ
