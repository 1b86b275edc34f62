/*
 * Compares the Flate filter with zlib itself, then checks damaged and cut input, output limits and
 * misuse. Encode and Decode run the filter on whole strings, while ReferenceInflate and
 * ReferenceDeflate give zlib's own result for the same kind of data. The last tests drive ZStream
 * directly, for raw deflate data and for a limit on one stream. The decode limit set by
 * SetDecodeLimit outlives a single filter, so a test that changes it does so through
 * DecodeLimitScope.
 */
#include "engine/pdf/filters/flate/flate_filter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/flate/z_stream.h"
#include "engine/pdf/filters/params/filter_params.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/filters/filter_test_util.h"

namespace TQ {
namespace Filters {
namespace {

using TestUtil::FilterHolder;
using TestUtil::MakeStream;
using TestUtil::ReadAll;
using TestUtil::SameBytes;

using ::TQ::Testing::ErrorOf;

// Text and noise over several chunks, so that both loops turn more than once.
std::string SampleData(size_t size) {
  std::string s;
  // The fixed seed makes the data the same on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  while (s.size() < size) {
    // Each round adds 44 bytes of repeating text and 16 of noise, 60 in all. The text packs well
    // and the noise hardly at all.
    s += "BT /F1 12 Tf 72 712 Td (Hello, world) Tj ET\n";
    for (int i = 0; i < 16; ++i) {
      seed = seed * 1103515245 + 12345;
      // The top byte is taken because the low bits of such a generator repeat after a short
      // period.
      s.push_back(static_cast<char>(seed >> 24));
    }
  }
  // The last round may overshoot: 200000 bytes take 3334 rounds, which give 200040, and the extra
  // 40 are cut off.
  s.resize(size);
  return s;
}

// Level -1 is zlib's number for its default level. An error from the filter passes through to the
// test, and the holder still ends the filter.
std::string Encode(const std::string& data, int32_t level) {
  FilterHolder flate(CreateFilter(AString("FlateDecode")));
  CFilterParams params;
  params.SetInt(AString("Level"), level);
  flate->SetParams(&params);
  ISmartPtr<IStream> in = MakeStream(data);
  ISmartPtr<IStream> out = TestUtil::EmptyStream();
  flate->Encode(in.Get(), out.Get());
  return ReadAll(out.Get());
}

// No parameters are set, so the data is inflated without a predictor.
std::string Decode(const std::string& data) {
  FilterHolder flate(CreateFilter(AString("FlateDecode")));
  ISmartPtr<IStream> in = MakeStream(data);
  ISmartPtr<IStream> out = TestUtil::EmptyStream();
  flate->Decode(in.Get(), out.Get());
  return ReadAll(out.Get());
}

// What the library itself makes of `data` in one call with room for everything: all the bytes
// that the data can give, also when it ends early.
std::string ReferenceInflate(const std::string& data, size_t room, int windowBits = 15) {
  // windowBits also chooses the format: 15 expects the zlib header and checksum, -15 raw deflate
  // data without them.
  z_stream zs{};
  EXPECT_EQ(inflateInit2(&zs, windowBits), Z_OK);
  std::vector<unsigned char> in(data.begin(), data.end());
  std::string out(room, '\0');
  zs.next_in = in.data();
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(room);
  // The return code is left aside, since cut or damaged input may end in an error after giving
  // usable bytes. What avail_out has lost is the number of bytes written.
  inflate(&zs, Z_SYNC_FLUSH);
  out.resize(room - zs.avail_out);
  inflateEnd(&zs);
  return out;
}

// zlib's own compression of `data`: damage tests place their damage in a known encoding.
std::string ReferenceDeflate(const std::string& data, int level) {
  // compressBound is the worst case, so compress2 can't run out of room. size goes in as the
  // capacity and comes back as the length written.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                      static_cast<uLong>(data.size()), level),
            Z_OK);
  out.resize(size);
  return out;
}

// Sets the limit back to 0 also when an ASSERT leaves the test early, so later tests don't run
// under it. Scopes don't nest: the end of an inner one sets 0, not the outer limit.
class DecodeLimitScope {
 public:
  explicit DecodeLimitScope(uint64_t limit) { SetDecodeLimit(limit); }
  ~DecodeLimitScope() { SetDecodeLimit(0); }
};

TEST(FlateFilterTest, EncodedDataIsZlibDataThatDecodesBack) {
  const std::string data = SampleData(300000);
  struct Case {
    int32_t level;
  } cases[] = {{-1}, {0}, {1}, {9}};
  size_t stored = 0, best = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const std::string packed = Encode(data, c.level);
    // The one spare byte of room makes surplus output show up as a size difference instead of
    // being cut off unseen.
    EXPECT_TRUE(SameBytes(ReferenceInflate(packed, data.size() + 1), data));
    EXPECT_TRUE(SameBytes(Decode(packed), data));
    if (c.level == 0) stored = packed.size();
    if (c.level == 9) best = packed.size();
  }
  EXPECT_GT(stored, data.size());  // level 0 stores
  // Noise makes up 16 of every 60 bytes, about 27 percent, so half the size is within reach once
  // the text has been packed.
  EXPECT_LT(best, data.size() / 2);
}

TEST(FlateFilterTest, EmptyInputGivesEmptyOutput) {
  // Empty input writes nothing at all, not even the header and checksum that zlib's own compress2
  // would produce for it.
  EXPECT_EQ(Encode("", -1), "");
  EXPECT_EQ(Decode(""), "");
}

TEST(FlateFilterTest, EncodeStartsAtTheCurrentPositionAndDecodeAtTheStart) {
  FilterHolder flate(CreateFilter(AString("Fl")));
  ISmartPtr<IStream> in = MakeStream("skip|keep");
  in->Seek(5, SeekFromStart);
  ISmartPtr<IStream> packed = TestUtil::EmptyStream();
  flate->Encode(in.Get(), packed.Get());
  // packed is left at its end: decoding rewinds it.
  ISmartPtr<IStream> out = TestUtil::EmptyStream();
  flate->Decode(packed.Get(), out.Get());
  EXPECT_EQ(ReadAll(out.Get()), "keep");
}

TEST(FlateFilterTest, DamagedOrTrailingBytesEndTheDataWithoutError) {
  const std::string data = SampleData(100000);
  const std::string packed = ReferenceDeflate(data, 6);

  std::string badChecksum = packed;
  // The last byte belongs to the checksum behind the compressed data. XOR with a nonzero value is
  // sure to change it, and by then all the data has been given out.
  badChecksum.back() = static_cast<char>(badChecksum.back() ^ 0x55);
  EXPECT_TRUE(SameBytes(Decode(badChecksum), data));

  // Deflate data marks its own last block, so the bytes behind the checksum aren't taken for more
  // data.
  EXPECT_TRUE(SameBytes(Decode(packed + "garbage after the end"), data));

  std::string badMiddle = packed;
  for (size_t i = packed.size() / 2; i < packed.size() / 2 + 8; ++i) badMiddle[i] = '\xFF';
  const std::string partial = Decode(badMiddle);
  // Damaged codes may still give a few wrong bytes before the library notices; what comes
  // before the damage is intact.
  EXPECT_LT(partial.size(), data.size());
  // The damage begins halfway through the packed bytes, so the first quarter of the output, 25000
  // bytes, comes well before it and can be compared exactly.
  ASSERT_GT(partial.size(), data.size() / 4);
  EXPECT_TRUE(SameBytes(partial.substr(0, data.size() / 4), data.substr(0, data.size() / 4)));

  // The low four bits of the first byte name the method. 'n' is 0x6E, which gives 14 instead of
  // deflate's 8, so zlib refuses the header before any output.
  EXPECT_EQ(Decode("not deflate data at all"), "");
}

// A stream cut short still gives every byte its data holds, including output the library
// still holds when the last input byte was taken just as the output buffer filled.
TEST(FlateFilterTest, TruncatedStreamGivesAllThatItHolds) {
  // Deflate shrinks data at most about 1032 to 1, so this run packs into some hundreds of bytes:
  // few enough to try every cut, while a single input byte can stand for many output bytes.
  const std::string data(400000, 'z');
  const std::string packed = Encode(data, 9);
  for (size_t length = 0; length < packed.size(); ++length) {
    SCOPED_TRACE(length);
    const std::string prefix = packed.substr(0, length);
    // Comparing sizes is enough to find lost output, since the data is one repeated letter.
    EXPECT_EQ(Decode(prefix).size(), ReferenceInflate(prefix, data.size()).size());
  }
}

TEST(FlateFilterTest, OutputBeyondTheDecodeLimitIsRefused) {
  // 8 MiB of zeros pack into roughly 8 KiB, so only the output can exceed the limit of 1 MiB, not
  // the input.
  const std::string bomb = Encode(std::string(8 << 20, '\0'), 9);
  ASSERT_LT(bomb.size(), 16000u);
  DecodeLimitScope limit(1 << 20);

  FilterHolder flate(CreateFilter(AString("FlateDecode")));
  ISmartPtr<IStream> in = MakeStream(bomb);
  ISmartPtr<IStream> out = TestUtil::EmptyStream();
  EXPECT_EQ(ErrorOf([&] { flate->Decode(in.Get(), out.Get()); }), ErrorOutOfMemory);
  // The error comes after the output has been filled exactly to the limit; those bytes stay in the
  // stream.
  EXPECT_EQ(out->GetSize(), uint64_t{1} << 20);

  // The predictor path inflates under the same limit.
  CFilterParams params;
  params.SetInt(AString("Predictor"), 12);
  params.SetInt(AString("Columns"), 100);
  flate->SetParams(&params);
  ISmartPtr<IStream> predicted = TestUtil::EmptyStream();
  // The input needs no rewind after the first failure, because Decode starts from the beginning.
  EXPECT_EQ(ErrorOf([&] { flate->Decode(in.Get(), predicted.Get()); }), ErrorOutOfMemory);

  // Exactly at the limit is fine.
  const std::string full = Encode(std::string(1 << 20, '\0'), 9);
  // The limit is still in force here, so this shows that the bound itself is allowed.
  EXPECT_EQ(Decode(full).size(), size_t{1} << 20);
}

TEST(FlateFilterTest, MisuseRaisesItsError) {
  FilterHolder flate(CreateFilter(AString("FlateDecode")));
  // A valid stream stands beside each null, so the null argument alone can cause the error.
  ISmartPtr<IStream> s = MakeStream("x");
  EXPECT_EQ(ErrorOf([&] { flate->Decode(nullptr, s.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { flate->Decode(s.Get(), nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { flate->Encode(nullptr, s.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { flate->Encode(s.Get(), nullptr); }), ErrorInvalidParam);

  CFilterParams params;
  // zlib knows levels -1 to 9. Setting 42 raises nothing; the error appears only when Encode uses
  // it, as ErrorLibrary rather than ErrorInvalidParam.
  params.SetInt(AString("Level"), 42);
  flate->SetParams(&params);
  ISmartPtr<IStream> out = TestUtil::EmptyStream();
  EXPECT_EQ(ErrorOf([&] { flate->Encode(s.Get(), out.Get()); }), ErrorLibrary);
}

TEST(ZStreamTest, RawDeflateRoundTripsWithoutZlibWrapper) {
  const std::string data = SampleData(200000);
  ISmartPtr<IStream> in = MakeStream(data);
  ISmartPtr<IStream> packed = TestUtil::EmptyStream();
  {
    ZStream zs(in.Get(), true, 9, true);
    zs.Deflate(packed.Get());
    zs.End();
  }
  const std::string raw = ReadAll(packed.Get());
  // The final true given to ZStream leaves out the zlib header and checksum, so the reference
  // needs -15 here, and the inflating ZStream below must pass true as well.
  EXPECT_TRUE(SameBytes(ReferenceInflate(raw, data.size() + 1, -15), data));

  // A ZStream reads from the source's position.
  packed->Rewind();
  ISmartPtr<IStream> out = TestUtil::EmptyStream();
  ZStream zs(packed.Get(), false, 0, true);
  zs.Inflate(out.Get());
  EXPECT_TRUE(SameBytes(ReadAll(out.Get()), data));

  // Each ZStream serves one direction.
  EXPECT_EQ(ErrorOf([&] { zs.Deflate(out.Get()); }), ErrorLibrary);
  ZStream deflater(in.Get(), true, -1, true);
  EXPECT_EQ(ErrorOf([&] { deflater.Inflate(out.Get()); }), ErrorLibrary);
}

TEST(ZStreamTest, OutputLimitOfOneStream) {
  const std::string packed = Encode(std::string(100000, 'a'), 9);
  ISmartPtr<IStream> in = MakeStream(packed);
  ISmartPtr<IStream> out = TestUtil::EmptyStream();
  ZStream zs(in.Get(), false, 0, false);
  // This limit belongs to the one ZStream and is set before Inflate, without SetDecodeLimit.
  zs.SetOutputLimit(1000);
  EXPECT_EQ(ErrorOf([&] { zs.Inflate(out.Get()); }), ErrorOutOfMemory);
  // Of the 100000 bytes the first 1000 are written before the error, so a caller that catches it
  // finds partial output.
  EXPECT_EQ(ReadAll(out.Get()), std::string(1000, 'a'));
}

}  // namespace
}  // namespace Filters
}  // namespace TQ
