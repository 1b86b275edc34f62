/*
 * Runs the hexadecimal, ASCII85 and run-length filters over fixed texts, damaged data and seeded
 * random bytes, and checks the error code and the exact output. Most tests are tables whose rows
 * hold an input and its expected bytes. RunFilter puts each input through a new filter and returns
 * an Outcome, which carries the bytes written even when the filter failed. The first two filters
 * only decode, while run length is tested in both directions. One test lowers the decode limit
 * that the filters share and has to reset it for the tests after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/simple/ascii85_filter.h"
#include "engine/pdf/filters/simple/ascii_hex_filter.h"
#include "engine/pdf/filters/simple/run_length_filter.h"
#include "tests/pdf/filters/filter_test_util.h"

namespace TQ {
namespace Filters {
namespace {

using TestUtil::Bytes;
using TestUtil::FilterHolder;
using TestUtil::MakeStream;
using TestUtil::ReadAll;
using TestUtil::SameBytes;

using TestUtil::Outcome;
using TestUtil::RunFilter;

// Turns digit pairs into bytes, so "fd0080" gives FD 00 80. An odd last digit is dropped, and
// std::stoi throws on a pair that does not start with a hexadecimal digit.
std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// Returns the bytes from `from` up to but not including `to`. The counter is an int because a char
// could never reach the end value 256.
std::string Range(int from, int to) {
  std::string s;
  for (int c = from; c < to; ++c) s.push_back(static_cast<char>(c));
  return s;
}

// Sets the decode limit for one scope and resets it even when a failed ASSERT leaves the test
// early. The destructor sets 0 and not the earlier value, so scopes must not be nested.
class DecodeLimitScope {
 public:
  explicit DecodeLimitScope(uint64_t limit) { SetDecodeLimit(limit); }
  ~DecodeLimitScope() { SetDecodeLimit(0); }
};

// The ASCII85 texts come from Python's base64.a85encode(data, adobe=True) without its leading
// "<~", the hexadecimal texts from binascii.hexlify, and the run-length data from a reference
// coder written in Python.
TEST(AsciiRunLengthTest, MatchReferenceCoders) {
  // Covers the splits of the run-length coder. The 130 letters c become a run of 128 (81 63) and a
  // run of 2 (ff 63). The 140 different bytes from 60 to 199 become literals of 128 (7f) and 12
  // (0b).
  const std::string mixed = "ab" + std::string(130, 'c') + Range(60, 200) + "zz" + std::string(9, '\0') + "q";
  // A run-length header n below 128 copies the next n + 1 bytes, one above 128 repeats the next
  // byte 257 - n times, and 128 ends the data. So 200 equal bytes are 81 07 for 128 and b9 07 for
  // 72. Even a pair breaks a literal: "Hello" starts with 01 48 65 for "He" and ff 6c for "ll". In
  // ASCII85 a last group of n bytes takes n + 1 digits, so "A" is "5l".
  struct Case {
    const char* name;
    std::string plain;
    std::string a85;
    std::string runLength;
  } cases[] = {
      {"empty", "", "~>", FromHex("80")},
      {"one byte", "A", "5l~>", FromHex("004180")},
      {"two bytes", "AB", "5sb~>", FromHex("01414280")},
      {"three bytes", "ABC", "5sdp~>", FromHex("0241424380")},
      {"one group", "ABCD", "5sdq,~>", FromHex("034142434480")},
      {"zero group", std::string(4, '\0'), "z~>", FromHex("fd0080")},
      {"zero group and one zero", std::string(5, '\0'), "z!!~>", FromHex("fc0080")},
      {"high group", FromHex("ffffffff"), "s8W-!~>", FromHex("fdff80")},
      {"text", "Hello, world! 2 + 2 = 4.", "87cURD_*#TDfTZ)+WrN_.j-Si4WlR6~>",
       FromHex("014865ff6c136f2c20776f726c64212032202b2032203d20342e80")},
      {"runs", FromHex("0102020203"), "!<N<(!r~>", FromHex("0001fe02000380")},
      {"long run", std::string(200, '\x07'),
       "#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ="
       "#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ="
       "#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=#6tJ=~>",
       FromHex("8107b90780")},
      {"all byte values", Range(0, 256),
       "!!*-'\"9eu7#RLhG$k3[W&.oNg'GVB\"(`=52*$$(B+<_pR,UFcb-n-Vr/"
       "1iJ-0JP==1c70M3&s#]4?Ykm5X@_(6q'R884cEH9MJ8X:"
       "f1+h<)lt#=BSg3>[:ZC?t!MSA7]@cBPD3sCi+'.E,fo>FEMbNG^4U^I!pHnJ:W<)KS>/9Ll%\"IN/"
       "`jYOHG]iPa.Q$R$jD4S=Q7DTV8*"
       "TUnsrdW2ZetXKAY/"
       "Yd(L?['d?O\\@K2_]Y2%o^qmn*`5Ta:aN;TJbg\"GZd*^:jeCE.%f\\,!5gtgiEi8N\\UjQ5OekiqBum-X60nF?)"
       "@o_%qPq\"ad`r;HWp~>",
       "\x7f" + Range(0, 128) + "\x7f" + Range(128, 256) + "\x80"},
      {"mixed runs", mixed,
       "@:E_V@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@"
       "q0\"Y@q0\"Y"
       "@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y@q0\"Y4?Ykm5X@_("
       "6q'R884"
       "cEH9MJ8X:f1+h<)lt#=BSg3>[:ZC?t!MSA7]@cBPD3sCi+'.E,fo>FEMbNG^4U^I!pHnJ:W<)KS>/9Ll%\"IN/"
       "`jYOHG]iPa.Q$R$jD4"
       "S=Q7DTV8*TUnsrdW2ZetXKAY/Yd(L?['d?O\\@K2_]Y2%o^qmn*`5Ta:H?oPkz!!!\"=~>",
       FromHex("0161628163ff637f") + Range(60, 188) + "\x0b" + Range(188, 200) + FromHex("ff7af800007180")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string hex;
    // The bytes are unsigned, because a char of 0x80 or more could be negative and index before
    // the digit table.
    for (unsigned char b : c.plain) {
      static const char kDigits[] = "0123456789abcdef";
      hex += kDigits[b >> 4];
      hex += kDigits[b & 15];
    }
    Outcome a85 = RunFilter(new CASCII85Filter(), c.a85);
    EXPECT_EQ(a85.error, 0);
    EXPECT_TRUE(SameBytes(a85.out, c.plain));
    Outcome fromHex = RunFilter(new CASCIIHexFilter(), hex + ">");
    EXPECT_TRUE(SameBytes(fromHex.out, c.plain));
    // The third argument selects encoding. The encoder has to match the reference byte for byte,
    // so another valid way of splitting the runs would fail here.
    Outcome encoded = RunFilter(new CRunLengthFilter(), c.plain, true);
    EXPECT_TRUE(SameBytes(encoded.out, c.runLength));
    Outcome decoded = RunFilter(new CRunLengthFilter(), c.runLength);
    EXPECT_TRUE(SameBytes(decoded.out, c.plain));
  }
}

TEST(AsciiHexFilterTest, SpacesCaseOddDigitAndEnd) {
  // A missing last digit counts as 0, so a final "4" gives 40. The letter G ends the data without
  // an error, and the 43 after it is not decoded. The white space row passes its length of 10
  // because it holds a zero byte, and its literal is split so that the digit 1 does not join the
  // escape before it.
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"spaces and odd last digit", "41 42 4", Bytes({0x41, 0x42, 0x40})},
      {"odd digit before the end marker", "7>", Bytes({0x70})},
      {"every white space byte",
       std::string("4\x00"
                   "1\t\n\x0c\r 4f",
                   10),
       "AO"},
      {"both letter cases", "aBcD", Bytes({0xAB, 0xCD})},
      {"bytes after the end marker are ignored", "41>42 zz", "A"},
      {"a letter beyond F ends the data", "4142G43", "AB"},
      {"no digits", ">", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = RunFilter(new CASCIIHexFilter(), c.text);
    EXPECT_EQ(o.error, 0);
    EXPECT_TRUE(SameBytes(o.out, c.expected));
  }
}

TEST(Ascii85FilterTest, GroupsEndMarkersAndSkippedBytes) {
  // Digits run from "!" for 0 to "u" for 84, so "v" and the brace are errors, as is a "z" after a
  // group has begun. Groups finished before the error stay in the output. A tilde closes a partial
  // group even without ">": "5sb" gives "AB" and the next "5sb" starts afresh. The decoder has to
  // round such a group up, since with zeros for the missing digits "5sb" is 4141F037, which would
  // give "AA".
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
    EngineErrorCode error;
  } cases[] = {
      {"z alone", "z~>", std::string(4, '\0'), 0},
      {"five exclamation marks", "!!!!!", std::string(4, '\0'), 0},
      {"two exclamation marks and the end", "!!~>", std::string(1, '\0'), 0},
      {"partial group without the end marker is dropped", "5sdq,5sdp", "ABCD", 0},
      {"skipped bytes inside a group",
       std::string("5s\x08"
                   "d\x7f"
                   "q\x00,~>",
                   10),
       "ABCD", 0},
      {"tilde without > goes on", "5sb~5sb~>", "ABAB", 0},
      {"lone tilde is skipped", "~5l~>", "A", 0},
      {"bytes after the end are ignored", "5l~>v{", "A", 0},
      {"z inside a group", "5sdq,5z", "ABCD", ErrorInvalidFormat},
      {"v is no digit", "5sdq,v", "ABCD", ErrorInvalidFormat},
      {"brace is no digit", "{", "", ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = RunFilter(new CASCII85Filter(), c.text);
    EXPECT_EQ(o.error, c.error);
    EXPECT_TRUE(SameBytes(o.out, c.expected));
  }
}

TEST(RunLengthFilterTest, DecodeStopsAtEndMarkerOrCutRun) {
  // Cut data is no error. Header 4 asks for five bytes, and the two that are there are kept.
  // Header 200 with no byte after it adds nothing. Header 254 repeats its byte three times.
  struct Case {
    const char* name;
    std::string data;
    std::string expected;
  } cases[] = {
      {"literal and repeat runs", Bytes({2, 1, 2, 3, 254, 7, 128}), Bytes({1, 2, 3, 7, 7, 7})},
      {"bytes after the end marker are ignored", Bytes({0, 9, 128, 0, 5}), Bytes({9})},
      {"literal run cut by the end of the input", Bytes({4, 1, 2}), Bytes({1, 2})},
      {"repeat header as the last byte", Bytes({0, 1, 200}), Bytes({1})},
      {"no end marker", Bytes({255, 4}), Bytes({4, 4})},
      {"empty input", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = RunFilter(new CRunLengthFilter(), c.data);
    EXPECT_EQ(o.error, 0);
    EXPECT_TRUE(SameBytes(o.out, c.expected));
  }
}

TEST(RunLengthFilterTest, LargeDataRoundTripsAcrossChunks) {
  // Runs of every length and literal stretches, longer than several input chunks, so that runs
  // are cut by chunk boundaries on both sides.
  std::mt19937 random(7);
  // The seed is fixed, so each run of the test sees the same data and a failure can be repeated.
  std::string plain;
  while (plain.size() < 5 * StandardChunkSize()) {
    // Lengths go from 1 to 300, beyond the 128 bytes that one header can cover, so the encoder
    // also has to split long runs and literals.
    const uint32_t length = random() % 300 + 1;
    if (random() % 2) {
      plain.append(length, static_cast<char>(random()));
    } else {
      for (uint32_t i = 0; i < length; ++i) plain.push_back(static_cast<char>(random()));
    }
  }
  Outcome encoded = RunFilter(new CRunLengthFilter(), plain, true);
  ASSERT_EQ(encoded.error, 0);
  Outcome decoded = RunFilter(new CRunLengthFilter(), encoded.out);
  EXPECT_EQ(decoded.error, 0);
  EXPECT_TRUE(SameBytes(decoded.out, plain));
}

// Encodes the same five bytes twice with one filter object. A pending run or an end state left
// over from the first call would change the second output.
TEST(RunLengthFilterTest, EncodeRestartsWithEveryCall) {
  FilterHolder filter(new CRunLengthFilter());
  for (int i = 0; i < 2; ++i) {
    ISmartPtr<IStream> in = MakeStream(Bytes({1, 2, 2, 2, 3}));
    ISmartPtr<IStream> out = TestUtil::EmptyStream();
    filter->Encode(in.Get(), out.Get());
    EXPECT_TRUE(SameBytes(ReadAll(out.Get()), Bytes({0, 1, 254, 2, 0, 3, 128})));
  }
}

TEST(AsciiRunLengthTest, ExpansionBeyondTheDecodeLimitIsRefused) {
  DecodeLimitScope limit(1000);
  std::string bomb;
  // Each pair expands to 257 - 129 = 128 bytes, so the whole input would give 12800.
  for (int i = 0; i < 100; ++i) bomb += Bytes({129, 0x55});
  Outcome o = RunFilter(new CRunLengthFilter(), bomb);
  EXPECT_EQ(o.error, ErrorOutOfMemory);
  // Output is filled exactly up to the limit before the error: seven runs give 896 bytes and the
  // eighth is cut after 104.
  EXPECT_EQ(o.out, std::string(1000, '\x55'));

  // Each z stands for four zero bytes, so 300 of them would give 1200 and the limit is reached
  // after 250.
  Outcome z = RunFilter(new CASCII85Filter(), std::string(300, 'z'));
  EXPECT_EQ(z.error, ErrorOutOfMemory);
  EXPECT_EQ(z.out.size(), 1000u);
}

TEST(AsciiRunLengthTest, NullStreamsAndEncodeOfDecodeOnlyFilters) {
  ISmartPtr<IStream> s = MakeStream("41");
  struct Case {
    const char* name;
    IFilter* filter;
  } cases[] = {
      {"hex", new CASCIIHexFilter()}, {"85", new CASCII85Filter()}, {"run length", new CRunLengthFilter()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterHolder filter(c.filter);
    // Only the input is null, while the output is a real stream. Both methods have the same
    // signature, so one loop can call either through a member pointer.
    for (auto call : {&IFilter::Decode, &IFilter::Encode}) {
      try {
        (filter.Get()->*call)(nullptr, s.Get());
        ADD_FAILURE() << "no error";
      } catch (const IException& e) {
        // Both codes pass, because a filter that cannot encode may say so before it looks at its
        // streams.
        EXPECT_TRUE(e.GetCode() == ErrorInvalidParam || e.GetCode() == ErrorNotImplemented);
      }
    }
  }
  // With real streams the null check plays no part, so here the code must be exactly this one.
  EXPECT_EQ(RunFilter(new CASCIIHexFilter(), "41", true).error, ErrorNotImplemented);
  EXPECT_EQ(RunFilter(new CASCII85Filter(), "5l", true).error, ErrorNotImplemented);
}

// Feeds the same random bytes, 0 to 599 of them, to all three decoders. The output is not checked,
// only that decoding returns with success or a format error.
TEST(AsciiRunLengthTest, GarbageEndsCleanly) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    std::string junk(random() % 600, '\0');
    for (char& c : junk) c = static_cast<char>(random());
    for (IFilter* filter :
         {static_cast<IFilter*>(new CASCIIHexFilter()), static_cast<IFilter*>(new CASCII85Filter()),
          static_cast<IFilter*>(new CRunLengthFilter())}) {
      Outcome o = RunFilter(filter, junk);
      // Running into the decode limit does not pass here. Junk of this size can expand to more
      // than 30000 bytes, so a limit of 1000 left over from the test above could fail this one.
      EXPECT_TRUE(o.error == 0 || o.error == ErrorInvalidFormat) << o.error;
    }
  }
}

}  // namespace
}  // namespace Filters
}  // namespace TQ
