#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dwrite/layout_breaks.h"
#include "platform/dwrite/layout_lines.h"

namespace TQ::Platform {
namespace {

// Clusters from a compact spelling: a letter is a cluster of advance 10, "_" a space of
// advance 5, "|" a break opportunity after the previous cluster, "/" a hard break after it.
std::vector<LineCluster> Clusters(const std::string& spec) {
  std::vector<LineCluster> clusters;
  for (char c : spec) {
    if (c == '|') {
      clusters.back().breakAfter = true;
    } else if (c == '/') {
      clusters.back().hardBreakAfter = true;
    } else {
      LineCluster cluster;
      cluster.whitespace = c == '_';
      cluster.advance = cluster.whitespace ? 5.0f : 10.0f;
      clusters.push_back(cluster);
    }
  }
  return clusters;
}

TEST(LineFitting, BreaksAtOpportunitiesWithHangingWhiteSpace) {
  struct Case {
    const char* spec;
    float width;
    bool wrap;
    std::vector<uint32_t> counts;
    std::vector<float> widths;
    std::vector<float> trailing;
  };
  const Case cases[] = {
      // The space after "abc" hangs: "abc_" is 35 wide but fits 30.
      {"abc_|de", 30, true, {4, 2}, {30, 20}, {5, 0}},
      // Two spaces hang as well, whatever their width.
      {"abc__|de", 30, true, {5, 2}, {30, 20}, {10, 0}},
      // One unit less and "abc" no longer fits: emergency break inside the word.
      {"abc_|de", 29.9f, true, {2, 2, 2}, {20, 10, 20}, {0, 5, 0}},
      // A word wider than the line goes back to the last opportunity, then breaks.
      {"ab_|cdefg", 30, true, {3, 3, 2}, {20, 30, 20}, {5, 0, 0}},
      // Hard breaks end lines with or without wrapping; the break cluster counts as trailing.
      {"ab_/cd", 1000, true, {3, 2}, {20, 20}, {5, 0}},
      {"ab_|cd_/ef", 10, false, {6, 2}, {45, 20}, {5, 0}},
      // Width 0 and a width that is not a number give one cluster a line.
      {"abc", 0, true, {1, 1, 1}, {10, 10, 10}, {0, 0, 0}},
      {"abc", NAN, true, {1, 1, 1}, {10, 10, 10}, {0, 0, 0}},
      {"abc", INFINITY, true, {3}, {30}, {0}},
      {"", 10, true, {}, {}, {}},
      // A line of white space only has no content width.
      {"___|a", 10, true, {3, 1}, {0, 10}, {15, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    SCOPED_TRACE(c.width);
    const std::vector<LineCluster> clusters = Clusters(c.spec);
    std::vector<FittedLine> lines;
    FitLines(clusters.data(), static_cast<uint32_t>(clusters.size()), c.width, c.wrap, lines);
    ASSERT_EQ(lines.size(), c.counts.size());
    uint32_t first = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].firstCluster, first);
      EXPECT_EQ(lines[i].clusterCount, c.counts[i]);
      EXPECT_FLOAT_EQ(lines[i].width, c.widths[i]);
      EXPECT_FLOAT_EQ(lines[i].trailingWidth, c.trailing[i]);
      first += lines[i].clusterCount;
    }
  }
}

TEST(LineFitting, VisualOrderReversesRightToLeftRunsByLevel) {
  struct Case {
    std::vector<uint8_t> levels;
    std::vector<uint32_t> order;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 1, 2}},
      {{1, 1, 1}, {2, 1, 0}},
      // Latin inside Hebrew: the Latin keeps its order inside the reversed line.
      {{1, 1, 2, 2, 1}, {4, 2, 3, 1, 0}},
      {{0, 1, 1, 0, 1}, {0, 2, 1, 3, 4}},
      // Numbers at level 2 in a left-to-right paragraph: reversed twice, so kept.
      {{0, 2, 2, 0}, {0, 1, 2, 3}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> order;
    VisualOrder(c.levels.data(), static_cast<uint32_t>(c.levels.size()), order);
    EXPECT_EQ(order, c.order);
  }
}

std::u16string Utf16(uint32_t cp) {
  if (cp < 0x10000) return std::u16string(1, static_cast<char16_t>(cp));
  cp -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (cp >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
}

// Every line of the Unicode data's grapheme break test: the clusters start exactly where the line
// puts a "÷" (between code points, so positions count UTF-16 units).
TEST(TextBoundaries, ClustersMatchTheGraphemeBreakTest) {
  std::ifstream in("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
  if (!in) in.open("/usr/share/unicode/GraphemeBreakTest.txt");
  if (!in) GTEST_SKIP() << "no GraphemeBreakTest.txt";
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string word;
    std::u16string text;
    std::vector<uint32_t> expected;
    while (words >> word) {
      if (word == "\xC3\xB7") {
        expected.push_back(static_cast<uint32_t>(text.size()));
      } else if (word != "\xC3\x97") {
        text += Utf16(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
      }
    }
    std::vector<uint8_t> flags;
    FindTextBoundaries(text.data(), static_cast<uint32_t>(text.size()), flags);
    std::vector<uint32_t> found;
    for (uint32_t i = 0; i <= text.size(); ++i) {
      if (flags[i] & BoundaryCluster) found.push_back(i);
    }
    // Line breaks always close their cluster here (a carriage return before a line feed excepted).
    bool lineBreak = false;
    for (char16_t c : text) lineBreak = lineBreak || (IsLineBreakCharacter(c) && c != u'\r');
    if (lineBreak) continue;
    EXPECT_EQ(found, expected) << line;
    ++checked;
  }
  EXPECT_GT(checked, 500);
}

TEST(TextBoundaries, LineBreakOpportunities) {
  struct Case {
    std::u16string text;
    std::vector<uint32_t> breaks;
    std::vector<uint32_t> hard;
  };
  const Case cases[] = {
      {u"ab cd  ef", {3, 7}, {}},
      {u"ab\r\ncd\ref", {4, 7}, {4, 7}},
      // Ideographs break between each other, not before a closing mark.
      {u"\u65E5\u672C\u3002\u8A9E", {1, 3}, {}},
      // No break inside a cluster: a letter with a hundred combining accents after it.
      {u"a" + std::u16string(100, u'\u0301') + u" b", {102}, {}},
      {u"", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> flags;
    FindTextBoundaries(c.text.data(), static_cast<uint32_t>(c.text.size()), flags);
    std::vector<uint32_t> breaks, hard;
    for (uint32_t i = 0; i <= c.text.size(); ++i) {
      if (flags[i] & BoundaryLineBreak) breaks.push_back(i);
      if (flags[i] & BoundaryHardBreak) hard.push_back(i);
    }
    EXPECT_EQ(breaks, c.breaks);
    EXPECT_EQ(hard, c.hard);
  }
}

}  // namespace
}  // namespace TQ::Platform
