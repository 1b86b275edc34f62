#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/flate/lzw_filter.h"
#include "engine/pdf/filters/params/filter_params.h"
#include "tests/pdf/filters/filter_test_util.h"

namespace TQ {
namespace Filters {
namespace {

using TestUtil::FilterHolder;
using TestUtil::MakeStream;
using TestUtil::ReadAll;
using TestUtil::SameBytes;

using TestUtil::Outcome;

Outcome DecodeLzw(const std::string& data,
                  std::initializer_list<std::pair<const char*, int32_t>> params = {}) {
  CFilterParams map;
  for (const auto& [name, value] : params) map.SetInt(AString(name), value);
  return TestUtil::RunFilter(new CLZWFilter(), data, false, &map);
}

// Packs codes of the given widths, most significant bit first.
class CodeWriter {
 public:
  void Put(uint32_t code, uint32_t width) {
    for (uint32_t i = width; i-- > 0;) {
      m_byte = static_cast<uint8_t>(m_byte << 1 | ((code >> i) & 1));
      if (++m_bits == 8) {
        m_out.push_back(static_cast<char>(m_byte));
        m_bits = 0;
      }
    }
  }
  std::string Finish() {
    if (m_bits) m_out.push_back(static_cast<char>(m_byte << (8 - m_bits)));
    m_bits = 0;
    return m_out;
  }

 private:
  std::string m_out;
  uint8_t m_byte = 0;
  uint32_t m_bits = 0;
};

std::string PackNineBitCodes(std::initializer_list<uint32_t> codes) {
  CodeWriter writer;
  for (uint32_t code : codes) writer.Put(code, 9);
  return writer.Finish();
}

// A plain LZW coder for the tests. With `clearWhenFull` it sends a clear code before the table
// passes 4094 entries; without it the table is never cleared and the decoder starts afresh on its
// own once its table is full.
std::string EncodeLzw(const std::string& plain, int earlyChange, bool clearWhenFull) {
  CodeWriter writer;
  std::map<std::pair<int, uint8_t>, int> table;
  int nextCode = 258;
  auto width = [&](int next) {
    const int n = next - 1 + earlyChange;
    return n < 512 ? 9u : n < 1024 ? 10u : n < 2048 ? 11u : 12u;
  };
  writer.Put(256, 9);
  int w = -1;
  for (unsigned char c : plain) {
    if (w < 0) {
      w = c;
      continue;
    }
    auto it = table.find({w, c});
    if (it != table.end()) {
      w = it->second;
      continue;
    }
    writer.Put(static_cast<uint32_t>(w), nextCode >= 4098 ? 12u : width(nextCode));
    if (nextCode >= 4098) {
      // The decoder read this code with the old width and took it as the first of a new table.
      table.clear();
      nextCode = 258;
    }
    // Entries beyond 4095 have no 12-bit code: counted, never matched.
    if (nextCode < 4096) table[{w, c}] = nextCode;
    ++nextCode;
    w = c;
    if (clearWhenFull && nextCode == 4094) {
      writer.Put(256, width(nextCode));
      table.clear();
      nextCode = 258;
    } else if (!clearWhenFull && nextCode == 4098) {
      table.clear();
    }
  }
  if (w >= 0) writer.Put(static_cast<uint32_t>(w), nextCode >= 4098 ? 12u : width(nextCode));
  writer.Put(257, nextCode >= 4098 ? 12u : width(nextCode + (w >= 0 ? 1 : 0)));
  return writer.Finish();
}

std::string VariedData(size_t size) {
  std::mt19937 random(5);
  std::string data;
  while (data.size() < size) {
    switch (random() % 3) {
      case 0:
        data.append(random() % 200 + 1, static_cast<char>(random() % 4));
        break;
      case 1:
        for (int i = random() % 50; i > 0; --i) data.push_back(static_cast<char>(random()));
        break;
      default:
        data += "repeated words, repeated words ";
    }
  }
  data.resize(size);
  return data;
}

TEST(LzwFilterTest, RoundTripsWithEitherCodeLengthChangeAndTableHandling) {
  const std::string plain = VariedData(200000);
  struct Case {
    const char* name;
    int earlyChange;
    bool clearWhenFull;
  } cases[] = {
      {"early change, clear codes", 1, true},
      {"late change, clear codes", 0, true},
      {"early change, table never cleared", 1, false},
      {"late change, table never cleared", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = DecodeLzw(EncodeLzw(plain, c.earlyChange, c.clearWhenFull), {{"EarlyChange", c.earlyChange}});
    EXPECT_EQ(o.error, 0);
    EXPECT_TRUE(SameBytes(o.out, plain));
  }
  // The two settings change the code length one entry apart: data written for one is misread
  // by the other.
  const std::string late = EncodeLzw(plain, 0, true);
  EXPECT_NE(DecodeLzw(late, {{"EarlyChange", 1}}).out, plain);
  EXPECT_EQ(DecodeLzw(late).error, 0);
}

TEST(LzwFilterTest, HandMadeCodeSequences) {
  struct Case {
    const char* name;
    std::string data;
    std::string expected;
  } cases[] = {
      // 258 names the entry being defined by this very code: "a" then "a" + "a".
      {"code that is being defined", PackNineBitCodes({256, 'a', 258, 259, 257}), "aaaaaa"},
      {"several clear codes first", PackNineBitCodes({256, 256, 256, 'A', 257}), "A"},
      {"no clear code at all", PackNineBitCodes({'x', 'y', 258, 257}), "xyxy"},
      {"clear in the middle forgets the table", PackNineBitCodes({'p', 'q', 256, 'r', 258, 257}), "pqrrr"},
      {"no end code", PackNineBitCodes({256, 'o', 'k'}), "ok"},
      {"code beyond the table ends the data", PackNineBitCodes({256, 'o', 300, 'k', 257}), "o"},
      {"data after the end code is ignored", PackNineBitCodes({256, 'e', 257, 'x', 'y'}), "e"},
      {"a lone byte is no complete code", std::string(1, '\x20'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = DecodeLzw(c.data);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.out, c.expected);
  }
  EXPECT_EQ(DecodeLzw("").out, "");
}

TEST(LzwFilterTest, CodeLengthGrowsAtTheEntryThatEarlyChangeSelects) {
  // 255 single bytes after a clear: the 254 entries added bring the next code to 512. With early
  // change the 255th code is read with 10 bits already, without it with 9.
  for (int earlyChange : {0, 1}) {
    SCOPED_TRACE(earlyChange);
    CodeWriter writer;
    writer.Put(256, 9);
    std::string expected;
    for (int i = 0; i < 254; ++i) {
      writer.Put(static_cast<uint32_t>(i), 9);
      expected.push_back(static_cast<char>(i));
    }
    const uint32_t width = earlyChange ? 10 : 9;
    writer.Put('Z', width);
    writer.Put(257, 10);
    expected.push_back('Z');
    Outcome o = DecodeLzw(writer.Finish(), {{"EarlyChange", earlyChange}});
    EXPECT_EQ(o.out, expected);
  }
}

std::string LzwGradientImage() {
  // The 128 x 72 image of tests/data/filters/make_fixtures.py.
  std::string image;
  for (int y = 0; y < 72; ++y) {
    for (int x = 0; x < 128; ++x) {
      image.push_back(
          static_cast<char>(16 <= y && y < 48 ? (x * 7 + y * 13 + ((x * y) >> 2)) & 0xFF : (x + y) & 0xFF));
    }
  }
  return image;
}

TEST(LzwFilterTest, DecodesStripWrittenByTiffTools) {
  std::ifstream file(TQ_SOURCE_DIR "/tests/data/filters/lzw_strip.bin", std::ios::binary);
  ASSERT_TRUE(file);
  std::stringstream strip;
  strip << file.rdbuf();
  Outcome o = DecodeLzw(strip.str());
  EXPECT_EQ(o.error, 0);
  EXPECT_TRUE(SameBytes(o.out, LzwGradientImage()));
}

TEST(LzwFilterTest, PredictorRunsAfterExpansion) {
  // PNG Up rows of 4 columns: 1 2 3 4, then +1 each.
  const std::string rows = TestUtil::Bytes({2, 1, 2, 3, 4, 2, 1, 1, 1, 1});
  Outcome o = DecodeLzw(EncodeLzw(rows, 1, true), {{"Predictor", 12}, {"Columns", 4}});
  EXPECT_EQ(o.error, 0);
  EXPECT_EQ(o.out, TestUtil::Bytes({1, 2, 3, 4, 2, 3, 4, 5}));
  EXPECT_EQ(DecodeLzw(EncodeLzw(rows, 1, true), {{"Predictor", 12}, {"Colors", 0}}).error,
            ErrorInvalidFormat);
}

TEST(LzwFilterTest, HostileDataEndsCleanly) {
  {
    // Long strings of one byte repeated: a few kilobytes expand past a small decode limit.
    struct LimitScope {
      LimitScope() { SetDecodeLimit(100000); }
      ~LimitScope() { SetDecodeLimit(0); }
    } limit;
    Outcome o = DecodeLzw(EncodeLzw(std::string(2000000, 'b'), 1, false));
    EXPECT_EQ(o.error, ErrorOutOfMemory);
    EXPECT_EQ(o.out, std::string(100000, 'b'));
  }
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    std::string junk(random() % 3000, '\0');
    for (char& c : junk) c = static_cast<char>(random());
    Outcome o = DecodeLzw(junk, {{"EarlyChange", static_cast<int32_t>(random())}});
    EXPECT_EQ(o.error, 0);
  }
  // Damaged tables from a stream that reuses the code being defined right after a clear.
  Outcome o = DecodeLzw(PackNineBitCodes({256, 258, 258, 259, 260, 257}));
  EXPECT_EQ(o.error, 0);
}

TEST(LzwFilterTest, MisuseRaisesItsError) {
  FilterHolder filter(new CLZWFilter());
  ISmartPtr<IStream> s = MakeStream("x");
  EXPECT_THROW(filter->Decode(nullptr, s.Get()), CException);
  try {
    filter->Encode(s.Get(), s.Get());
    ADD_FAILURE();
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorNotImplemented);
  }
}

}  // namespace
}  // namespace Filters
}  // namespace TQ
