/*
 * Feeds hand-made byte strings through CLZ77Filter::Decode and checks the bytes or the error code
 * that come out. Valid input is decoded into a stream that already holds one byte, to see that
 * output is appended, while malformed input goes to an empty stream that has to stay empty. A last
 * test passes a null stream on either side. Every table row gets a new filter and new streams, so
 * rows do not depend on one another.
 */
#include "engine/pdf/filters/flate/lz77_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "tests/pdf/filters/filter_test_util.h"

namespace TQ {
namespace Filters {
namespace {

using TestUtil::Bytes;
using TestUtil::MakeStream;
using TestUtil::ReadAll;

// A reference takes two bytes. Below the top two bits, 11 bits hold the distance and the last 3
// the length less 3: in 0x80 0x1B the low byte is 11011 in binary, which gives distance 3 and
// length 3 + 3 = 6.
TEST(LZ77FilterTest, CommandsDecode) {
  struct Case {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"literal and space pair", Bytes({0x41, 0xC1}), Bytes({0x41, 0x20, 0x41})},
      // A zero byte is a NUL of the text, not an escape of the byte after it.
      {"nul literal", Bytes({0x41, 0x00, 0x42, 0x00}), Bytes({0x41, 0x00, 0x42, 0x00})},
      {"nul before a run count", Bytes({0x00, 0x01, 0x05}), Bytes({0x00, 0x05})},
      {"literal run", Bytes({0x03, 0x00, 0xC1, 0x80, 0x09}), Bytes({0x00, 0xC1, 0x80, 0x09})},
      // Distance 3, length 6: the reference reaches into its own output.
      {"overlapping reference", std::string("abc") + Bytes({0x80, 0x1B}), "abcabcabc"},
      // Distance 3 from a three-byte output: the very start. Longest length, 10.
      {"reference to the start", std::string("xyz") + Bytes({0x80, 0x1F}), "xyzxyzxyzxyzx"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLZ77Filter* filter = new CLZ77Filter();
    TestUtil::FilterHolder holder(filter);
    ISmartPtr<IStream> in = MakeStream(c.in);
    in->Seek(1, SeekFromStart);  // decoding reads from the start regardless
    ISmartPtr<IStream> out = MakeStream("<");
    out->Seek(1, SeekFromStart);
    filter->Decode(in.Get(), out.Get());
    EXPECT_EQ(ReadAll(out.Get()), "<" + c.out);  // appended at the position
  }
}

// 0x80 0x10 after one literal asks for distance 2 with a single byte written, and a run count of 4
// with two bytes left overruns the input.
TEST(LZ77FilterTest, MalformedDataRaisesAndWritesNothing) {
  struct Case {
    const char* what;
    std::string in;
  } cases[] = {
      {"reference before any output", Bytes({0x80, 0x08})},
      {"reference beyond the output", Bytes({0x41, 0x80, 0x10})},
      {"reference of distance 0", Bytes({0x41, 0x80, 0x03})},
      {"reference without its second byte", Bytes({0x41, 0x42, 0x80})},
      {"run longer than the data", Bytes({0x41, 0x04, 0x41, 0x42})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLZ77Filter* filter = new CLZ77Filter();
    TestUtil::FilterHolder holder(filter);
    ISmartPtr<IStream> in = MakeStream(c.in);
    ISmartPtr<IStream> out = TestUtil::EmptyStream();
    try {
      filter->Decode(in.Get(), out.Get());
      FAIL() << "accepted";
    } catch (const IException& e) {
      EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
    }
    // In 0x41 0x42 0x80 two good literals precede the fault, so the size stays 0 only if Decode
    // holds its output back until the whole input has been accepted.
    EXPECT_EQ(out->GetSize(), 0u);
  }
}

TEST(LZ77FilterTest, MissingStreamIsInvalidParam) {
  CLZ77Filter* filter = new CLZ77Filter();
  TestUtil::FilterHolder holder(filter);
  ISmartPtr<IStream> s = MakeStream("a");
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    try {
      // Side 0 passes a null input and side 1 a null output, with a real stream on the other side.
      filter->Decode(side ? s.Get() : nullptr, side ? nullptr : s.Get());
      FAIL() << "accepted";
    } catch (const IException& e) {
      EXPECT_EQ(e.GetCode(), ErrorInvalidParam);
    }
  }
}

}  // namespace
}  // namespace Filters
}  // namespace TQ
