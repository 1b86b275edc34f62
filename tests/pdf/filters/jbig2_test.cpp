// The JBIG2 filter against jbig2dec: the image streams of the shared fixtures decode to the
// bitmaps the tool gives (black as 0 instead of 1), with their globals where they have them;
// empty, damaged and oversized data end cleanly.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/filters/filter_limits.h"
#include "tests/pdf/filters/image_tool_support.h"

namespace TQ {
namespace Filters {
namespace {

using namespace ImageTools;

struct Jbig2Image {
  std::string data;
  std::string globals;  // empty when the image has none
};

// The JBIG2 image of a fixture: the stream whose dictionary names the filter, and the stream
// its JBIG2Globals entry refers to.
// The shared test files stand beside the checkout; a checkout without them has no fixtures.
bool HaveFixtures() { return std::filesystem::exists(std::string(TQ_SHARED_DIR) + "/fixtures/jbig2"); }

Jbig2Image LoadFixture(const std::string& name) {
  const std::string pdf = ReadFile(std::string(TQ_SHARED_DIR) + "/fixtures/jbig2/" + name);
  Jbig2Image image;
  const size_t filter = pdf.find("/JBIG2Decode");
  if (filter == std::string::npos) return image;
  const size_t obj = pdf.rfind(" 0 obj", filter);
  const size_t line = pdf.rfind('\n', obj);
  image.data = PdfStreamData(pdf, std::atoi(pdf.c_str() + line + 1));
  const size_t globals = pdf.find("/JBIG2Globals", filter);
  const size_t dictEnd = pdf.find("stream", filter);
  if (globals != std::string::npos && globals < dictEnd) {
    image.globals = PdfStreamData(pdf, std::atoi(pdf.c_str() + globals + 13));
  }
  return image;
}

std::string Decode(const Jbig2Image& image, int32_t& code, bool withGlobals = true) {
  CTestParams params;
  if (withGlobals && !image.globals.empty()) {
    params.SetStream(AString("JBIG2Globals"), TestUtil::MakeStream(image.globals));
  }
  return RunFilter("JBIG2Decode", image.data, &params, code);
}

// jbig2dec's page as the filter lays it out: the PBM rows, every bit inverted.
std::string Jbig2dec(const TempFolder& dir, const Jbig2Image& image) {
  WriteFile(dir / "page.jb2", image.data);
  std::string command = "jbig2dec -q -e -t pbm -o '" + (dir / "page.pbm") + "' ";
  if (!image.globals.empty()) {
    WriteFile(dir / "globals.jb2", image.globals);
    command += "'" + (dir / "globals.jb2") + "' ";
  }
  if (!RunTool(command + "'" + (dir / "page.jb2") + "'")) return {};
  const Pnm pbm = ParsePnm(ReadFile(dir / "page.pbm"));
  std::string inverted = pbm.samples;
  for (char& c : inverted) c = static_cast<char>(~c);
  return inverted;
}

// One segment of an embedded stream: header (number, flags, no referred-to segments, page 1,
// data length) and data.
std::string Segment(uint32_t number, uint8_t type, const std::string& data) {
  std::string s;
  for (int b = 3; b >= 0; --b) s.push_back(static_cast<char>(number >> (8 * b)));
  s.push_back(static_cast<char>(type));
  s.push_back('\0');
  s.push_back('\1');
  for (int b = 3; b >= 0; --b) s.push_back(static_cast<char>(data.size() >> (8 * b)));
  return s + data;
}

// A page-information segment and an end-of-page segment: a page that nothing is drawn on.
std::string BlankPage(uint32_t width, uint32_t height) {
  std::string info;
  for (uint32_t v : {width, height, 0u, 0u}) {
    for (int b = 3; b >= 0; --b) info.push_back(static_cast<char>(v >> (8 * b)));
  }
  info.append(3, '\0');  // flags (default pixel white), no striping
  return Segment(0, 48, info) + Segment(1, 49, "");
}

TEST(Jbig2Filter, FixturesDecodeToTheBitmapsOfJbig2dec) {
  if (!HaveFixtures()) GTEST_SKIP() << "no shared JBIG2 fixtures beside the checkout";
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const char* fixtures[] = {
      "bitmap-composite-and-xnor-text.pdf",
      "bitmap-halftone.pdf",
      "bitmap-mmr.pdf",
      "bitmap-p32-eof.pdf",
      "bitmap-refine.pdf",
      "bitmap-symbol.pdf",
  };
  for (const char* name : fixtures) {
    SCOPED_TRACE(name);
    const Jbig2Image image = LoadFixture(name);
    ASSERT_FALSE(image.data.empty());
    const std::string expected = Jbig2dec(dir, image);
    ASSERT_EQ(expected.size(), size_t{(399 + 7) / 8} * 400);
    int32_t code = 0;
    EXPECT_TRUE(TestUtil::SameBytes(Decode(image, code), expected));
    EXPECT_EQ(code, 0);
  }
}

// The segments of an embedded stream with one-byte referred-to numbers (short streams):
// offset, length and type of each.
struct SegmentSpan {
  size_t offset, length;
  int type;
};
std::vector<SegmentSpan> Segments(const std::string& data) {
  std::vector<SegmentSpan> spans;
  size_t at = 0;
  while (at + 11 <= data.size()) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
    const int type = byte(at + 4) & 63;
    const bool longPage = byte(at + 4) & 64;
    size_t q = at + 6 + (byte(at + 5) >> 5);
    q += longPage ? 4 : 1;
    const size_t length = size_t(byte(q)) << 24 | byte(q + 1) << 16 | byte(q + 2) << 8 | byte(q + 3);
    spans.push_back({at, q + 4 + length - at, type});
    at = q + 4 + length;
  }
  return spans;
}

TEST(Jbig2Filter, SymbolsFromTheGlobalsNeedTheGlobalsStream) {
  if (!HaveFixtures()) GTEST_SKIP() << "no shared JBIG2 fixtures beside the checkout";
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  // The symbol fixture with its symbol dictionary moved into a globals stream.
  const Jbig2Image whole = LoadFixture("bitmap-symbol.pdf");
  Jbig2Image split;
  for (const SegmentSpan& span : Segments(whole.data)) {
    std::string segment = whole.data.substr(span.offset, span.length);
    if (span.type == 0) {
      segment[6] = 0;  // global segments belong to no page
      split.globals += segment;
    } else {
      split.data += segment;
    }
  }
  ASSERT_FALSE(split.globals.empty());
  int32_t code = 0;
  const std::string expected = Decode(whole, code);
  const std::string with = Decode(split, code, true);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(TestUtil::SameBytes(with, expected));
  EXPECT_TRUE(TestUtil::SameBytes(with, Jbig2dec(dir, split)));
  const std::string without = Decode(split, code, false);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(without == expected);
}

TEST(Jbig2Filter, SmallPagesEmptyInputAndEncoding) {
  int32_t code = 0;
  EXPECT_EQ(Decode({BlankPage(16, 2), ""}, code), std::string(4, '\xFF'));
  EXPECT_EQ(code, 0);
  // Rows are whole bytes: 10 columns take 2 bytes a row, the padding white as well.
  EXPECT_EQ(Decode({BlankPage(10, 3), ""}, code), std::string(6, '\xFF'));

  EXPECT_TRUE(Decode({"", ""}, code).empty());
  EXPECT_EQ(code, 0);

  RunFilter("JBIG2Decode", "anything", nullptr, code, Direction::Encode);
  EXPECT_EQ(code, ErrorNotImplemented);
}

TEST(Jbig2Filter, ImageDictionaryBoundsButNeverRefusesThePagesOwnSize) {
  if (!HaveFixtures()) GTEST_SKIP() << "no shared JBIG2 fixtures beside the checkout";
  const Jbig2Image symbol = LoadFixture("bitmap-symbol.pdf");
  ASSERT_FALSE(symbol.data.empty());
  int32_t code = 0;
  const std::string fixturePage = Decode(symbol, code);
  ASSERT_EQ(code, 0);
  struct Case {
    const char* name;
    std::string data;
    int32_t width, height, bits;  // the image dictionary's; 0: absent
    int32_t code;
    std::string expected;
  };
  const Case cases[] = {
      {"page larger than the dictionary", BlankPage(101, 100), 100, 100, 1, 0, std::string(13 * 100, '\xFF')},
      {"fixture page under a 1 x 1 dictionary", symbol.data, 1, 1, 0, 0, fixturePage},
      {"page smaller than the dictionary", BlankPage(8, 2), 200, 100, 0, 0, std::string(2, '\xFF')},
      {"dictionary beyond the pixel limit", BlankPage(8, 2), 20000, 20000, 0, ErrorOutOfMemory, ""},
      {"depth other than 1", BlankPage(8, 2), 8, 2, 8, ErrorInvalidFormat, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestParams params;
    params.SetInt(AString("Width"), c.width);
    params.SetInt(AString("Height"), c.height);
    if (c.bits) params.SetInt(AString("BitsPerComponent"), c.bits);
    const std::string out = RunFilter("JBIG2Decode", c.data, &params, code);
    EXPECT_EQ(code, c.code);
    EXPECT_TRUE(TestUtil::SameBytes(out, c.expected));
  }
}

TEST(Jbig2Filter, HostileDataEndsCleanly) {
  if (!HaveFixtures()) GTEST_SKIP() << "no shared JBIG2 fixtures beside the checkout";
  const Jbig2Image symbol = LoadFixture("bitmap-symbol.pdf");
  ASSERT_FALSE(symbol.data.empty());
  // Three flipped bits that send the symbol dictionary round its height classes for ever: the
  // decoder is stopped instead of working for minutes.
  std::string endless = symbol.data;
  endless[58] = 0x0F;
  endless[311] = 0x32;
  endless[323] = 0x03;
  struct Case {
    const char* name;
    std::string data;
    uint64_t limit;       // 0: the default decode limit
    uint64_t pixelLimit;  // 0: the default
    int32_t code;
  };
  const Case cases[] = {
      {"garbage", std::string(500, '\x5A'), 0, 0, 0},
      {"truncated", symbol.data.substr(0, symbol.data.size() / 2), 0, 0, 0},
      {"page of 100000 x 100000 pixels", BlankPage(100000, 100000), 0, 0, ErrorOutOfMemory},
      {"page beyond a small decode limit", BlankPage(4000, 4000), 1 << 20, 0, ErrorOutOfMemory},
      {"page beyond a small pixel limit", BlankPage(4000, 4000), 0, 1 << 20, ErrorOutOfMemory},
      {"symbol dictionary that never ends", endless, 0, 0, ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDecodeLimit(c.limit);
    SetPixelLimit(c.pixelLimit);
    int32_t code = -1;
    const std::string out = RunFilter("JBIG2Decode", c.data, nullptr, code);
    SetDecodeLimit(0);
    SetPixelLimit(0);
    EXPECT_EQ(code, c.code);
    if (c.code != 0) {
      EXPECT_TRUE(out.empty());
    }
  }

  uint32_t state = 4242;
  for (int i = 0; i < 300; ++i) {
    std::string damaged = symbol.data;
    for (int flips = 0; flips < 3; ++flips) {
      state = state * 1103515245u + 12345u;
      damaged[(state >> 8) % damaged.size()] ^= static_cast<char>(1u << ((state >> 4) % 8));
    }
    SetDecodeLimit(16 << 20);
    int32_t code = 0;
    RunFilter("JBIG2Decode", damaged, nullptr, code);
    SetDecodeLimit(0);
    EXPECT_TRUE(code == 0 || code == ErrorOutOfMemory || code == ErrorInvalidFormat) << code;
  }
}

}  // namespace
}  // namespace Filters
}  // namespace TQ
