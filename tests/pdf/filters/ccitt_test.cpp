#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/filters/fax/ccitt_fax_filter.h"
#include "engine/pdf/filters/fax/fax_decoder.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/params/filter_params.h"
#include "tests/pdf/filters/filter_test_util.h"

namespace TQ {
namespace Filters {
namespace {

using TestUtil::Bytes;
using TestUtil::FilterHolder;
using TestUtil::MakeStream;
using TestUtil::ReadAll;
using TestUtil::SameBytes;

constexpr int kPageWidth = 250;
constexpr int kPageHeight = 130;
constexpr int kPageRowBytes = (kPageWidth + 7) / 8;

using Params = std::vector<std::pair<const char*, int32_t>>;

using TestUtil::Outcome;

// Boolean parameters are stored as 0 or 1: the map's GetBool reads the flag.
class FaxParams : public CFilterParams {
 public:
  explicit FaxParams(const Params& values) {
    for (const auto& [name, value] : values) m_values.emplace_back(name, value);
  }
  int32_t GetInt(const AString& name, int32_t fallback) override {
    for (const auto& [key, value] : m_values) {
      if (name.c_str() == key) return value;
    }
    return fallback;
  }
  bool GetBool(const AString& name, bool fallback) override {
    for (const auto& [key, value] : m_values) {
      if (name.c_str() == key) return value != 0;
    }
    return fallback;
  }

 private:
  std::vector<std::pair<std::string, int32_t>> m_values;
};

Outcome RunFax(const std::string& data, const Params& params, bool encode = false) {
  FaxParams map(params);
  return TestUtil::RunFilter(new CCCITTFaxFilter(), data, encode, &map);
}

std::string ReadFixture(const char* name) {
  std::ifstream file(std::string(TQ_SOURCE_DIR "/tests/data/filters/") + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The rows of ghostscript's rendering of the test page: 1 bits are black, padding bits 0.
std::string PageBits() {
  const std::string pbm = ReadFixture("page.pbm");
  const std::string header = "P4\n" + std::to_string(kPageWidth) + " " + std::to_string(kPageHeight) + "\n";
  EXPECT_EQ(pbm.substr(0, header.size()), header);
  return pbm.substr(header.size());
}

// Clears the padding bits at the end of every row, whatever the decoder put there.
std::string WithoutPadding(std::string rows, int width) {
  const size_t rowBytes = (width + 7) / 8;
  const auto mask = static_cast<uint8_t>(0xFF00 >> (width % 8 ? width % 8 : 8));
  for (size_t end = rowBytes; end <= rows.size(); end += rowBytes) rows[end - 1] &= mask;
  return rows;
}

std::string Inverted(std::string bytes) {
  for (char& c : bytes) c = static_cast<char>(~c);
  return bytes;
}

// Packs a text of '0' and '1' (other characters ignored) into bytes, zero-filled at the end.
std::string PackBits(const std::string& text) {
  std::string out;
  int count = 0;
  uint8_t byte = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    byte = static_cast<uint8_t>(byte << 1 | (c == '1'));
    if (++count == 8) {
      out.push_back(static_cast<char>(byte));
      count = 0;
      byte = 0;
    }
  }
  if (count) out.push_back(static_cast<char>(byte << (8 - count)));
  return out;
}

TEST(CcittFaxFilterTest, DecodesReferenceFilesToTheRenderedPage) {
  const std::string page = PageBits();
  struct Case {
    const char* name;
    const char* file;
    Params params;
  } cases[] = {
      // The data begins with an end-of-line code, which turns end-of-line handling on.
      {"one-dimensional", "page.g3", {{"K", 0}}},
      {"mixed, tag bit after each end of line", "page.g32d", {{"K", 4}}},
      {"two-dimensional", "page.g4", {{"K", -1}}},
      {"byte-aligned end-of-line codes, fill bits skipped", "page_fill.g3", {{"K", 0}}},
      {"byte-aligned end-of-line codes as declared",
       "page_fill.g3",
       {{"EncodedByteAlign", 1}, {"EndOfLine", 1}}},
      {"rows counted without end of block", "page.g4", {{"K", -1}, {"EndOfBlock", 0}, {"Rows", kPageHeight}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Params params = c.params;
    params.push_back({"Columns", kPageWidth});
    Outcome normal = RunFax(ReadFixture(c.file), params);
    EXPECT_EQ(normal.error, 0);
    EXPECT_TRUE(SameBytes(normal.out, WithoutPadding(Inverted(page), kPageWidth)));
    params.push_back({"BlackIs1", 1});
    Outcome blackIs1 = RunFax(ReadFixture(c.file), params);
    EXPECT_TRUE(SameBytes(WithoutPadding(blackIs1.out, kPageWidth), page));
  }
}

TEST(CcittFaxFilterTest, RowEndsAndLimits) {
  const std::string g4 = ReadFixture("page.g4");
  const std::string page = WithoutPadding(Inverted(PageBits()), kPageWidth);
  const std::string endOfBlock = Bytes({0x00, 0x10, 0x01});
  struct Case {
    const char* name;
    std::string data;
    Params params;
    std::string expected;
  } cases[] = {
      {"bytes after the end of block are ignored",
       g4 + endOfBlock + std::string(40, '\x55'),
       {{"K", -1}},
       page},
      {"Rows ends the data without end of block",
       g4,
       {{"K", -1}, {"EndOfBlock", 0}, {"Rows", 20}},
       page.substr(0, 20 * kPageRowBytes)},
      {"no more rows than the image is high",
       g4,
       {{"K", -1}, {"Height", 33}},
       page.substr(0, 33 * kPageRowBytes)},
      {"truncated data gives the rows it holds", g4.substr(0, 100), {{"K", -1}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Params params = c.params;
    params.push_back({"Columns", kPageWidth});
    Outcome o = RunFax(c.data, params);
    EXPECT_EQ(o.error, 0);
    if (c.expected.empty()) {
      // As many whole rows as decoded, equal to the page up to the last one, which may be cut.
      ASSERT_EQ(o.out.size() % kPageRowBytes, 0u);
      ASSERT_GT(o.out.size(), 2u * kPageRowBytes);
      const size_t whole = o.out.size() - kPageRowBytes;
      EXPECT_TRUE(SameBytes(o.out.substr(0, whole), page.substr(0, whole)));
    } else {
      EXPECT_TRUE(SameBytes(o.out, c.expected));
    }
  }
}

TEST(CcittFaxFilterTest, ImageDictionaryAndPixelLimitBoundTheImage) {
  const std::string g4 = ReadFixture("page.g4");
  const std::string page = WithoutPadding(Inverted(PageBits()), kPageWidth);
  constexpr uint64_t kRows20 = uint64_t{kPageWidth} * 20;
  struct Case {
    const char* name;
    Params params;
    uint64_t pixelLimit;  // 0: the default
    EngineErrorCode error;
    size_t rows;  // whole rows of the page written
  } cases[] = {
      {"depth 1, as the dictionary says",
       {{"BitsPerComponent", 1}, {"Width", kPageWidth}},
       0,
       0,
       kPageHeight},
      {"depth 8 is not fax data", {{"BitsPerComponent", 8}}, 0, ErrorInvalidFormat, 0},
      {"rows stop at the pixel limit", {}, kRows20, ErrorOutOfMemory, 20},
      {"rows stop at the image's height first", {{"Height", 20}}, kRows20, 0, 20},
      {"dictionary beyond the pixel limit",
       {{"Width", 4000}, {"Height", 4000}},
       1 << 20,
       ErrorOutOfMemory,
       0},
      {"one row beyond the pixel limit", {{"Columns", 1 << 21}}, 1 << 20, ErrorOutOfMemory, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's own values come first, and the first of a name counts.
    Params params = c.params;
    params.insert(params.end(), {{"K", -1}, {"Columns", kPageWidth}});
    SetPixelLimit(c.pixelLimit);
    Outcome o = RunFax(g4, params);
    SetPixelLimit(0);
    EXPECT_EQ(o.error, c.error);
    EXPECT_TRUE(SameBytes(o.out, page.substr(0, c.rows * kPageRowBytes)));
  }
}

TEST(CcittFaxFilterTest, HandMadeRows) {
  const std::string eol = "000000000001";
  struct Case {
    const char* name;
    std::string bits;
    Params params;
    std::string expected;
  } cases[] = {
      {"all-white row of 10 columns", "1" + eol + eol, {{"K", -1}, {"Columns", 10}}, Bytes({0xFF, 0xC0})},
      {"BlackIs1 inverts the padding too",
       "1" + eol + eol,
       {{"K", -1}, {"Columns", 10}, {"BlackIs1", 1}},
       Bytes({0x00, 0x3F})},
      // Row 1: horizontal, white 0, black 8; row 2: two vertical-0 codes; each row starts on a byte.
      {"rows aligned to bytes",
       "001 00110101 000101 0000000"
       "11 000000" +
           eol + eol,
       {{"K", -1}, {"Columns", 8}, {"EncodedByteAlign", 1}},
       Bytes({0x00, 0x00})},
      // White 2 (0111), then zero bits that start no code: each is skipped as a run of one pixel.
      {"bits without a run code are skipped",
       "0111 00000000000",
       {{"K", 0}, {"Columns", 4}, {"EndOfBlock", 0}, {"Rows", 1}},
       Bytes({0xD0})},
      // Row 2 runs past the row (white 20 of 16 columns), then garbage up to the next end of line.
      {"damaged row, then the next end of line",
       eol + "101010" + eol + "0001000 1010101 0011" + eol + "10011 000101" + eol + eol + eol + eol + eol +
           eol,
       {{"K", 0}, {"Columns", 16}, {"EndOfLine", 1}},
       Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = RunFax(PackBits(c.bits), c.params);
    EXPECT_EQ(o.error, 0);
    EXPECT_TRUE(SameBytes(o.out, c.expected));
  }
  EXPECT_EQ(RunFax("", {}).out, "");
}

TEST(CcittFaxFilterTest, DamagedOneDimensionalDataRecoversAtTheNextEndOfLine) {
  std::string g3 = ReadFixture("page.g3");
  const std::string page = WithoutPadding(Inverted(PageBits()), kPageWidth);
  for (size_t at : {size_t{300}, size_t{301}, size_t{450}}) g3[at] = static_cast<char>(g3[at] ^ 0x5A);
  Outcome o = RunFax(g3, {{"Columns", kPageWidth}, {"K", 0}});
  EXPECT_EQ(o.error, 0);
  ASSERT_EQ(o.out.size() % kPageRowBytes, 0u);
  // The damage lies before the last 40 rows, which decode as they should.
  const size_t tail = 40 * kPageRowBytes;
  ASSERT_GE(o.out.size(), tail);
  EXPECT_TRUE(SameBytes(o.out.substr(o.out.size() - tail), page.substr(page.size() - tail)));
  EXPECT_TRUE(SameBytes(o.out.substr(0, 10 * kPageRowBytes), page.substr(0, 10 * kPageRowBytes)));
}

// Where fax data ends, for data that other bytes follow (inline images): the rows the image
// asks for and the codes that close them, not a bit more; damaged data has no end.
TEST(CcittFaxFilterTest, FindFaxEndStopsAfterTheRowsAndTheirClosingCodes) {
  const std::string eol = "000000000001";
  const std::string after = "\nEI Q";
  const std::string g4 = ReadFixture("page.g4");
  const std::string g3 = ReadFixture("page.g3");
  struct Case {
    const char* name;
    std::string data;
    FaxDecodeParams params;
    int64_t end;  // -1: no end
  };
  const auto params = [](int32_t k, int32_t columns, int64_t maxRows) {
    FaxDecodeParams p;
    p.K = k;
    p.Columns = columns;
    p.MaxRows = maxRows;
    return p;
  };
  FaxDecodeParams aligned = params(-1, 8, 2);
  aligned.EncodedByteAlign = true;
  FaxDecodeParams counted = params(0, 8, 5);
  counted.EndOfBlock = false;
  counted.Rows = 1;
  const Case cases[] = {
      {"the whole two-dimensional page", g4 + after, params(-1, kPageWidth, kPageHeight),
       static_cast<int64_t>(g4.size())},
      {"the whole one-dimensional page", g3 + after, params(0, kPageWidth, kPageHeight),
       static_cast<int64_t>(g3.size())},
      {"an end of block before the image's height", PackBits("1" + eol + eol) + after, params(-1, 10, 5), 4},
      {"the image's height, without end of block", PackBits("111") + after, params(-1, 10, 3), 1},
      // Row 1 one-dimensional (white 8), row 2 two-dimensional (vertical 0), six end-of-line codes.
      {"mixed rows with tag bits",
       PackBits(eol + "1 10011" + eol + "0 1" + eol + "1" + eol + "1" + eol + "1" + eol + "1" + eol + "1" +
                eol + "1") +
           after,
       params(2, 8, 10), 14},
      {"Rows without end of block", PackBits("10011") + after, counted, 1},
      {"rows aligned to bytes", PackBits("001 00110101 000101 0000000 11 000000" + eol + eol) + after,
       aligned, 7},
      {"a code that fits no table", PackBits("0000000 1 0000000 1") + after, params(-1, 8, 2), -1},
      // White 2, black 2, then bits that start no white code (read as a run of one pixel).
      {"a run code that fits no table", PackBits("0111 11 000000001") + after, params(0, 5, 1), -1},
      {"data that ends inside a row", PackBits("001 0011"), params(-1, 8, 2), -1},
      {"no height", g4 + after, params(-1, kPageWidth, 0), -1},
      {"beyond the pixel limit", g4 + after, params(-1, 1 << 20, 1 << 10), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t end = 0;
    const bool found =
        FindFaxEnd(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(), c.params, end);
    EXPECT_EQ(found, c.end >= 0);
    if (found && c.end >= 0) EXPECT_EQ(end, static_cast<size_t>(c.end));
  }
}

std::string RandomImage(int width, int height, uint32_t seed) {
  // Runs of every length up to past the longest makeup code, so that all run codes and all modes
  // occur, with rows that repeat the row above in places.
  std::mt19937 random(seed);
  const size_t rowBytes = (width + 7) / 8;
  std::string image;
  std::string row(rowBytes, '\0');
  for (int y = 0; y < height; ++y) {
    if (y == 0 || random() % 3) {
      std::fill(row.begin(), row.end(), '\0');
      int x = 0;
      bool black = false;
      while (x < width) {
        const int run = random() % 4 == 0 ? random() % 6000 : random() % 40;
        for (int i = x; i < std::min(width, x + run); ++i) {
          if (black) row[i / 8] = static_cast<char>(row[i / 8] | (0x80 >> (i % 8)));
        }
        x += run + (run == 0);
        black = !black;
      }
    } else {
      // Small shifts of the row above give vertical codes.
      const int shift = static_cast<int>(random() % 3);
      for (int i = static_cast<int>(rowBytes) - 1; i > 0 && shift; --i) {
        row[i] = static_cast<char>((static_cast<uint8_t>(row[i]) >> shift) |
                                   (static_cast<uint8_t>(row[i - 1]) << (8 - shift)));
      }
    }
    image += WithoutPadding(row, width);
  }
  return image;
}

TEST(CcittFaxFilterTest, EncoderRoundTrips) {
  struct Case {
    const char* name;
    int width;
    int height;
    std::string image;
  } cases[] = {
      {"rendered page", kPageWidth, kPageHeight, PageBits()},
      {"40,000 columns", 40000, 12, RandomImage(40000, 12, 1)},
      {"rows wider than an output chunk", 300000, 3, RandomImage(300000, 3, 2)},
      {"one column", 1, 20, RandomImage(1, 20, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome encoded = RunFax(c.image, {{"Columns", c.width}, {"Rows", c.height}}, true);
    ASSERT_EQ(encoded.error, 0);
    Outcome decoded = RunFax(encoded.out, {{"Columns", c.width}, {"K", -1}, {"BlackIs1", 1}});
    EXPECT_EQ(decoded.error, 0);
    EXPECT_TRUE(SameBytes(WithoutPadding(decoded.out, c.width), c.image));
  }
}

TEST(CcittFaxFilterTest, EncoderWritesTheModesOfTheReferenceEncoder) {
  // The coding of each row is fully determined by the two rows: ghostscript's faxg4 output
  // (which has no end-of-block code) is the start of ours.
  const std::string g4 = ReadFixture("page.g4");
  Outcome encoded = RunFax(PageBits(), {{"Columns", kPageWidth}, {"Rows", kPageHeight}}, true);
  ASSERT_EQ(encoded.error, 0);
  EXPECT_TRUE(SameBytes(encoded.out.substr(0, g4.size()), g4));
}

TEST(CcittFaxFilterTest, EncoderEdgeCases) {
  const std::string endOfBlock = Bytes({0x00, 0x10, 0x01});
  struct Case {
    const char* name;
    std::string input;
    Params params;
    std::string expected;
    EngineErrorCode error;
  } cases[] = {
      {"white row against the white reference is one vertical code",
       std::string(216, '\0'),
       {{"Columns", 1728}, {"Rows", 1}},
       Bytes({0x80, 0x08, 0x00, 0x80}),
       0},
      {"no rows", std::string(216, '\x55'), {{"Columns", 1728}, {"Rows", 0}}, endOfBlock, 0},
      {"empty input", "", {{"Columns", 1728}, {"Rows", 4}}, endOfBlock, 0},
      {"no columns", "x", {{"Rows", 1}}, "", ErrorInvalidParam},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = RunFax(c.input, c.params, true);
    EXPECT_EQ(o.error, c.error);
    EXPECT_TRUE(SameBytes(o.out, c.expected));
  }

  // A last row that the input ends in is encoded, completed with white.
  const std::string image = RandomImage(64, 3, 4);
  Outcome encoded = RunFax(image.substr(0, 20), {{"Columns", 64}, {"Rows", 3}}, true);
  Outcome decoded = RunFax(encoded.out, {{"Columns", 64}, {"K", -1}, {"BlackIs1", 1}});
  EXPECT_TRUE(SameBytes(decoded.out, image.substr(0, 20) + std::string(4, '\0')));

  // An image far narrower than its column count: what the input lacks is white.
  Outcome wide = RunFax(std::string(1000, '\xF0'), {{"Columns", 1 << 30}, {"Rows", 1}}, true);
  ASSERT_EQ(wide.error, 0);
  EXPECT_GT(wide.out.size(), 1000u);
}

TEST(CcittFaxFilterTest, HostileParametersAndData) {
  {
    // Every vertical-0 bit is a whole row of 2^31 columns: the decode limit stops the expansion,
    // and nothing is allocated for the row width. (The pixel limit is lifted, or it would refuse
    // such rows before decoding.)
    struct LimitScope {
      LimitScope() {
        SetDecodeLimit(8 << 20);
        SetPixelLimit(uint64_t{1} << 40);
      }
      ~LimitScope() {
        SetDecodeLimit(0);
        SetPixelLimit(0);
      }
    } limit;
    Outcome o = RunFax(std::string(64, '\xFF'), {{"K", -1}, {"Columns", 2147483647}});
    EXPECT_EQ(o.error, ErrorOutOfMemory);
    EXPECT_EQ(o.out.size(), size_t{8} << 20);
  }
  std::mt19937 random(9);
  const std::string g4 = ReadFixture("page.g4");
  for (int round = 0; round < 300; ++round) {
    std::string data;
    if (round % 2) {
      data.resize(random() % 400);
      for (char& c : data) c = static_cast<char>(random());
    } else {
      data = g4.substr(0, random() % g4.size());
      for (int i = 0; i < 3 && !data.empty(); ++i) data[random() % data.size()] = static_cast<char>(random());
    }
    const int32_t ks[] = {-1, 0, 1, 4, static_cast<int32_t>(random())};
    const int32_t columns[] = {1, 7, 250, 1728, static_cast<int32_t>(random() % 100000), -5};
    Params params = {{"K", ks[random() % 5]},
                     {"Columns", columns[random() % 6]},
                     {"Rows", static_cast<int32_t>(random() % 300) - 20},
                     {"EndOfLine", static_cast<int32_t>(random() % 2)},
                     {"EncodedByteAlign", static_cast<int32_t>(random() % 2)},
                     {"EndOfBlock", static_cast<int32_t>(random() % 2)},
                     {"BlackIs1", static_cast<int32_t>(random() % 2)}};
    Outcome o = RunFax(data, params);
    EXPECT_EQ(o.error, 0);
  }
}

}  // namespace
}  // namespace Filters
}  // namespace TQ
