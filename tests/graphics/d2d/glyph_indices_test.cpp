#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/graphics/d2d/glyph_mapping.h"
#include "tests/common/cpu_time.h"

namespace TQ::Graphics {
namespace {

tq_vector<GlyphMapping> Parse(const std::u16string& text, float emSize) {
  tq_vector<GlyphMapping> mappings;
  ParseGlyphIndices(text.data(), text.size(), emSize, mappings);
  return mappings;
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// What each mapping carries: the flags, with the values they make valid.
struct Expected {
  uint32_t flags = 0;
  uint16_t index = 0;
  uint32_t codeUnits = 0;
  uint32_t glyphCount = 0;
  float advance = 0;
  float u = 0;
  float v = 0;
};

TEST(GlyphIndices, MappingsCarryTheClusterIndexAdvanceAndOffsetsWritten) {
  struct Case {
    std::u16string text;
    float emSize;
    std::vector<Expected> mappings;
  };
  const Case cases[] = {
      // Empty entries carry nothing; an advance alone has no index.
      {u";;,50", 20, {{0}, {0}, {2, 0, 0, 0, 10}}},
      {u"(2:1)123", 10, {{1, 123, 2, 1}}},
      {u"(3)7", 10, {{1, 7, 3, 1}}},
      // 0 is no index, and the counts read with it are dropped.
      {u"0,50", 20, {{2, 0, 0, 0, 10}}},
      {u"(2:3)0", 10, {{0}}},
      // An advance written with a sign or a point is not taken, nor read as the next index.
      {u"12,-5", 10, {{1, 12, 1, 1}}},
      {u"12,.5", 10, {{1, 12, 1, 1}}},
      {u"5,100,10,-20", 10, {{7, 5, 1, 1, 10, 1, -2}}},
      {u"5,,10", 10, {{5, 5, 1, 1, 0, 1}}},
      // Indices past 16 bits are cut to them.
      {u"65541", 10, {{1, 5, 1, 1}}},
      // A glyph count of 0 counts as 1, so that no count goes below zero.
      {u"(2:0)9;4", 10, {{1, 9, 2, 1}, {1, 4, 1, 1}}},
      // Counts are held to 65,535.
      {u"(4294967295:70000)1", 10, {{1, 1, 65535, 65535}}},
      // Numbers past 32 bits or past any double give no index and no counts.
      {u"(4294967296:1)1", 10, {{0}}},
      {u"1e400", 10, {{0}}},
      {u"(1e400)3", 10, {{0}}},
      {u"4294967296", 10, {{0}}},
      // A non-finite advance or offset is not taken.
      {u"3,1e400,1e400", 10, {{1, 3, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    const tq_vector<GlyphMapping> got = Parse(c.text, c.emSize);
    ASSERT_EQ(got.size(), c.mappings.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      const Expected& e = c.mappings[i];
      EXPECT_EQ(got[i].flags, e.flags);
      if (e.flags & GlyphMappingIndex) {
        EXPECT_EQ(got[i].index, e.index);
        EXPECT_EQ(got[i].codeUnits, e.codeUnits);
        EXPECT_EQ(got[i].glyphCount, e.glyphCount);
      }
      if (e.flags & GlyphMappingAdvance) EXPECT_FLOAT_EQ(got[i].advance, e.advance);
      if (e.flags & GlyphMappingOffsets) {
        EXPECT_FLOAT_EQ(got[i].uOffset, e.u);
        EXPECT_FLOAT_EQ(got[i].vOffset, e.v);
      }
    }
  }
}

TEST(GlyphIndices, ClusterWalkTakesEachClustersTextAndNeverPassesTheEnd) {
  // "(2:3)10;11;12;13" over "abc": one cluster of two code units drawn with three glyphs, then a
  // cluster of one; the last mapping finds the text ended.
  const tq_vector<GlyphMapping> mappings = Parse(u"(2:3)10;11;12;13;14", 10);
  ASSERT_EQ(mappings.size(), 5u);
  GlyphClusterWalk walk(3);
  struct Step {
    bool starts = false;
    size_t start = 0;
    size_t count = 0;
  };
  const Step steps[] = {{true, 0, 2}, {false}, {false}, {true, 2, 1}, {true, 3, 0}};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    size_t start = 99, count = 99;
    ASSERT_EQ(walk.StartCluster(mappings[i], start, count), steps[i].starts);
    if (steps[i].starts) {
      EXPECT_EQ(start, steps[i].start);
      EXPECT_EQ(count, steps[i].count);
    }
  }
  size_t at = 0;
  EXPECT_FALSE(walk.TakeCharacter(at));
  EXPECT_EQ(walk.GetPosition(), 3u);

  // The largest cluster the text allows from a position near the top of the range.
  GlyphClusterWalk huge(10);
  size_t start = 0, count = 0;
  ASSERT_TRUE(huge.StartCluster(Parse(u"(4294967295:1)1", 10)[0], start, count));
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(huge.GetPosition(), 10u);
}

TEST(GlyphIndices, HostileTextsStayBoundedInTimeAndMappings) {
  const TQ::Testing::TimeBound begin;
  EXPECT_EQ(Parse(std::u16string(10 << 20, u';'), 10).size(), kMaxGlyphMappings);
  EXPECT_EQ(Parse(std::u16string(1 << 20, u'9'), 10)[0].flags, 0u);
  std::u16string commas;
  for (int i = 0; i < 200000; ++i) commas += u",-1";
  EXPECT_EQ(Parse(commas, 10).size(), 1u);
  EXPECT_TRUE(begin.Within(20)) << begin.Describe();
}

}  // namespace
}  // namespace TQ::Graphics
