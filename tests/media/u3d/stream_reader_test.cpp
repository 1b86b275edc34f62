/*
 * Builds small byte strings, wraps them in memory streams and checks what CStreamReader returns,
 * how far it advances and which error it raises. Plain reads and compressed reads share one bit
 * position, so many tests follow a value with Tell() or GetBitsLeft() to show how much was
 * consumed. The tests that exercise the coder call SetNoCompression(false) before the first read.
 * The last test replays a long recorded sequence, where adaptive contexts carry state from one
 * value to the next.
 */
#include "engine/media/u3d/stream_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/foundation/errors.h"
#include "tests/common/engine_error.h"
#include "tests/media/u3d/u3d_test_files.h"

namespace TQ::U3D {
namespace {

using Testing::Bytes;
using Testing::ErrorOf;
using Testing::StreamOf;
using Testing::U32;

TEST(U3DStreamReader, BitsComeLeastSignificantFirstAcrossBytes) {
  ISmartPtr<CMemoryStream> data = StreamOf("\xAD\x01");
  CStreamReader reader(data.Get());
  EXPECT_EQ(reader.ReadBits(3), 5u);
  // 0xAD is 10101101, so the first three bits gave 101 = 5. The five bits left, 10101, become the
  // low part here, and the low two bits of 0x01 go above them: 0x15 + 0x20 = 0x35. Ten bits are
  // then used, which puts Tell() in byte 1.
  EXPECT_EQ(reader.ReadBits(7), 0x35u);
  EXPECT_EQ(reader.Tell(), 1u);
}

TEST(U3DStreamReader, PlainValues) {
  ISmartPtr<CMemoryStream> data =
      StreamOf(Bytes("\x34\x12") + U32(0x3FC00000) + Bytes("\x04\0Gr\xC3\xBC\0\0", 8));
  CStreamReader reader(data.Get());
  EXPECT_EQ(reader.ReadU16(), 0x1234);
  EXPECT_EQ(reader.ReadF32(), 1.5f);
  // The length counts UTF-8 bytes; ü takes two.
  EXPECT_EQ(reader.ReadString(), WString(u"Grü"));
  EXPECT_EQ(reader.ReadString(), WString());
  EXPECT_EQ(reader.GetBitsLeft(), 0u);
}

TEST(U3DStreamReader, PlainReadsOfCompressedValues) {
  struct Case {
    const char* what;
    bool noCompression;
    uint32_t context;
    bool byte;
  };
  // Setting the flag makes a compressed read plain whatever the context; with the flag off,
  // contexts 0 and 17407 still read plain. Tell() proves that exactly the value's own width was
  // taken.
  const Case cases[] = {
      {"flag set, context 5", true, 5, false},     {"context 0", false, 0, false},
      {"context 17407", false, 17407, false},      {"byte, context 0", false, 0, true},
      {"byte, context 17407", false, 17407, true}, {"byte, flag set", true, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ISmartPtr<CMemoryStream> data = StreamOf(U32(0x89ABCDEF));
    CStreamReader reader(data.Get());
    reader.SetNoCompression(c.noCompression);
    if (c.byte) {
      EXPECT_EQ(reader.ReadCompressedU8(c.context), 0xEF);
      EXPECT_EQ(reader.Tell(), 1u);
    } else {
      EXPECT_EQ(reader.ReadCompressedU32(c.context), 0x89ABCDEFu);
      EXPECT_EQ(reader.Tell(), 4u);
    }
  }
}

TEST(U3DStreamReader, StaticRangesFromTheInitialStateAreTheirBitsMostSignificantFirst) {
  // 2 of 4 symbols is the bits 1, 0; then the coder is back in its initial state and the rest
  // of the byte reads plain.
  ISmartPtr<CMemoryStream> data = StreamOf("\xB5");
  CStreamReader reader(data.Get());
  reader.SetNoCompression(false);
  EXPECT_EQ(reader.ReadCompressedU32(kStaticContextBase + 4), 2u);
  EXPECT_EQ(reader.ReadBits(6), 0xB5u >> 2);
}

TEST(U3DStreamReader, AnEscapedValueIsCodedFromItsSecondUseOn) {
  // A fresh context codes only the escape (no bits): the value follows plain and joins the
  // context; its second use is the upper third of the range, one bit and more to come.
  ISmartPtr<CMemoryStream> data = StreamOf(U32(77) + "\xFF");
  CStreamReader reader(data.Get());
  reader.SetNoCompression(false);
  EXPECT_EQ(reader.ReadCompressedU32(5), 77u);
  EXPECT_EQ(reader.Tell(), 4u);
  EXPECT_EQ(reader.ReadCompressedU32(5), 77u);
  // The second use took a single bit of the 0xFF byte, leaving seven.
  EXPECT_EQ(reader.GetBitsLeft(), 7u);
}

TEST(U3DStreamReader, ContextWithoutSymbolsIsRefused) {
  ISmartPtr<CMemoryStream> data = StreamOf(U32(0));
  CStreamReader reader(data.Get());
  reader.SetNoCompression(false);
  // The base plus 4 means four symbols, so the bare base leaves a range of none, which cannot be
  // divided.
  EXPECT_EQ(ErrorOf([&] { reader.ReadCompressedU32(kStaticContextBase); }), ErrorInvalidFormat);
}

TEST(U3DStreamReader, EndsAndSeeks) {
  ISmartPtr<CMemoryStream> data = StreamOf("\1\2\3");
  CStreamReader reader(data.Get());
  // The second argument picks the origin: 1 is the start, 2 the current position and 3 the end,
  // counted backwards. Seek(2, 3) in three bytes therefore lands on offset 1. The end itself,
  // offset 3, can be reached, but one step further is out of range.
  reader.Seek(2, 1);
  EXPECT_EQ(reader.ReadU8(), 3);
  EXPECT_EQ(ErrorOf([&] { reader.ReadU8(); }), ErrorOutOfRange);
  reader.Seek(2, 3);
  EXPECT_EQ(reader.ReadU8(), 2);
  reader.Seek(1, 2);
  EXPECT_EQ(reader.Tell(), 3u);
  EXPECT_EQ(ErrorOf([&] { reader.Seek(0, 4); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { reader.Seek(1, 2); }), ErrorOutOfRange);

  CStreamReader none(nullptr);
  EXPECT_EQ(ErrorOf([&] { none.ReadU8(); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { none.ReadString(); }), ErrorOutOfRange);
}

TEST(U3DStreamReader, AStringLongerThanTheDataFailsBeforeReading) {
  // The literal is split because a hex escape takes as many hex digits as follow, and a, b and c
  // are hex digits. The length read is 65535 against three bytes present.
  ISmartPtr<CMemoryStream> data = StreamOf(
      "\xFF\xFF"
      "abc");
  CStreamReader reader(data.Get());
  EXPECT_EQ(ErrorOf([&] { reader.ReadString(); }), ErrorOutOfRange);
}

TEST(U3DStreamReader, ValuesOfAnIndependentCoderReadBack) {
  // 30,000 values of the fixture writer's coder: adaptive contexts past their halving, escapes of
  // values too large to count, static ranges and plain fields in between.
  std::ifstream binary(std::string(TQ_U3D_FIXTURE_DIR) + "/coded_values.bin", std::ios::binary);
  const Bytes bytes{std::istreambuf_iterator<char>(binary), {}};
  std::ifstream listing(std::string(TQ_U3D_FIXTURE_DIR) + "/coded_values.txt");
  ASSERT_FALSE(bytes.empty());
  ISmartPtr<CMemoryStream> data = StreamOf(bytes);
  CStreamReader reader(data.Get());
  reader.SetNoCompression(false);
  std::string kind;
  uint32_t context = 0;
  uint64_t value = 0;
  size_t count = 0;
  while (listing >> kind >> context >> value) {
    SCOPED_TRACE(testing::Message() << "value " << count << " " << kind << " " << context);
    uint64_t got;
    if (kind == "cu32")
      got = reader.ReadCompressedU32(context);
    else if (kind == "cu8")
      got = reader.ReadCompressedU8(context);
    else if (kind == "u8")
      got = reader.ReadU8();
    else
      got = reader.ReadU32();
    // Stops at the first mismatch, since a wrongly decoded value would put the later ones out of
    // step too.
    ASSERT_EQ(got, value);
    ++count;
  }
  // Also catches a missing or cut listing, which would otherwise end the loop early without a
  // failure.
  EXPECT_EQ(count, 30000u);
  EXPECT_LT(reader.GetBitsLeft(), 8u + 16);
}

}  // namespace
}  // namespace TQ::U3D
