// The layout engine's carets, trimming, alignment and hostile texts.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/cpu_time.h"
#include "tests/common/heap_peak.h"
#include "tests/platform/layout/layout_test_support.h"

namespace TQ::Testing {
namespace {

// Records what a layout draws.
class CRecordingRenderer final : public IDWriteTextRenderer {
 public:
  // One entry for each DrawGlyphRun call, in call order. The text is copied out of the
  // description, so the entry stays valid after Draw returns. An odd level marks a right-to-left
  // run.
  struct GlyphRun {
    float x, y;
    std::u16string text;
    uint32_t glyphs;
    uint32_t level;
  };
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The renderer lives on a test's stack and is passed to Draw by address, so the count is a
  // constant and Release never deletes.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT IsPixelSnappingDisabled(void*, bool* disabled) override {
    *disabled = true;
    return S_OK;
  }
  HRESULT GetCurrentTransform(void*, D2D1_MATRIX_3X2_F* transform) override {
    *transform = D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0, 0};
    return S_OK;
  }
  HRESULT GetPixelsPerDip(void*, float* pixels) override {
    *pixels = 1;
    return S_OK;
  }
  HRESULT DrawGlyphRun(void*, float x, float y, DWRITE_MEASURING_MODE, const DWRITE_GLYPH_RUN* run,
                       const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown*) override {
    // The description is optional, and a run without one is recorded with empty text. The string
    // is built from stringLength because it points into a longer text and need not end in a null.
    runs.push_back({x, y, description ? std::u16string(description->string, description->stringLength) : u"",
                    run->glyphCount, run->bidiLevel});
    return S_OK;
  }
  HRESULT DrawUnderline(void*, float, float, const DWRITE_UNDERLINE*, IUnknown*) override {
    ++underlines;
    return S_OK;
  }
  HRESULT DrawStrikethrough(void*, float, float, const DWRITE_STRIKETHROUGH*, IUnknown*) override {
    ++strikethroughs;
    return S_OK;
  }
  // The trimming test expects the ellipsis as a glyph run with its own text. A sign sent here
  // would be refused and leave no such run.
  HRESULT DrawInlineObject(void*, float, float, IDWriteInlineObject*, bool, bool, IUnknown*) override {
    return E_NOTIMPL;
  }

  std::vector<GlyphRun> runs;
  int underlines = 0;
  int strikethroughs = 0;
};

// Encodes one code point as UTF-16. U+1F600 minus 0x10000 is 0xF600; its high bits give 0xD83D and
// its low ten bits 0xDE00. A surrogate code point passes through as one lone unit. Values above
// 0x10FFFF are not checked for.
std::u16string Utf16(uint32_t cp) {
  if (cp < 0x10000) return std::u16string(1, static_cast<char16_t>(cp));
  cp -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (cp >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
}

// Every line of the Unicode grapheme break test: no point of the laid-out text hits a position inside
// a cluster, on either side of the hit.
TEST(TextLayout, HitTestPointNeverLandsInsideAGraphemeCluster) {
  std::ifstream in("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
  // The data comes from the system, so a machine without it skips the test instead of failing.
  if (!in) GTEST_SKIP() << "no GraphemeBreakTest.txt";
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    // Without a '#', find gives npos and substr keeps the whole line. A line holding just a
    // comment becomes empty and is skipped.
    line = line.substr(0, line.find('#'));
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string word;
    std::u16string text;
    std::set<uint32_t> boundaries;
    while (words >> word) {
      // The two byte strings are the UTF-8 forms of the division sign, which marks a boundary, and
      // the multiplication sign, which marks none. "÷ 0020 × 0308 ÷" gives a text of two units
      // with the boundaries 0 and 2. Boundaries count UTF-16 units, as layout positions do, so a
      // code point above 0xFFFF moves the next one by two.
      if (word == "\xC3\xB7")
        boundaries.insert(static_cast<uint32_t>(text.size()));
      else if (word != "\xC3\x97")
        text += Utf16(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
    }
    // The width keeps text from wrapping, but line breaks in the data still start new lines, which
    // is why the scan below also steps through y.
    TComPtr<IDWriteTextLayout> layout = MakeLayout(text, 1e6f);
    ASSERT_TRUE(layout);
    DWRITE_TEXT_METRICS metrics{};
    layout->GetMetrics(&metrics);
    // The scan starts and ends outside the text, so points beyond its edges must also resolve to a
    // cluster boundary.
    for (float y = -2; y < metrics.height + 2; y += 4) {
      for (float x = -2; x < metrics.widthIncludingTrailingWhitespace + 2; x += 0.5f) {
        bool trailing = false, inside = false;
        DWRITE_HIT_TEST_METRICS hit{};
        ASSERT_EQ(layout->HitTestPoint(x, y, &trailing, &inside, &hit), S_OK);
        // A trailing hit puts the caret after the cluster: position 0, length 2 and trailing give
        // caret 2. Both the start and the caret must be boundaries, or an edit there would cut a
        // cluster in two.
        const uint32_t caret = hit.textPosition + (trailing ? hit.length : 0);
        ASSERT_TRUE(boundaries.count(hit.textPosition)) << line << " at " << x << ": " << hit.textPosition;
        ASSERT_TRUE(boundaries.count(caret)) << line << " at " << x << ": " << caret;
      }
    }
    ++checked;
  }
  // An empty or cut-off data file would otherwise pass without checking anything.
  EXPECT_GT(checked, 500);
}

// Mixed Latin and Hebrew: the centre of each cluster hits that cluster, whichever way it runs.
TEST(TextLayout, ClusterCentresHitTheirClusterInBidiText) {
  // The Hebrew includes vowel points, so some clusters span several code units, and the digits run
  // left to right between Hebrew words.
  const std::u16string text = FromUtf8(
      "Shalom \xD7\xA9\xD7\x81\xD6\xB8\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D and \xD7\xAA\xD7\x95\xD7\x93\xD7\x94 "
      "123 \xD7\xA8\xD7\x91\xD7\x94 end");
  for (DWRITE_READING_DIRECTION direction :
       {DWRITE_READING_DIRECTION_LEFT_TO_RIGHT, DWRITE_READING_DIRECTION_RIGHT_TO_LEFT}) {
    SCOPED_TRACE(direction);
    TComPtr<IDWriteTextLayout> layout = MakeLayout(text, 1e6f, u"DejaVu Sans");
    ASSERT_EQ(layout->SetReadingDirection(direction), S_OK);
    // Cluster metrics carry a length but no start, so the start is the sum of the lengths before
    // it, in text order whatever the visual order.
    uint32_t position = 0;
    int rightToLeft = 0;
    for (const DWRITE_CLUSTER_METRICS& cluster : ClusterMetrics(layout.Get())) {
      float x = 0, y = 0;
      DWRITE_HIT_TEST_METRICS where{};
      ASSERT_EQ(layout->HitTestTextPosition(position, false, &x, &y, &where), S_OK);
      EXPECT_NEAR(where.width, cluster.width, 1e-4);
      rightToLeft += cluster.isRightToLeft;
      // A cluster without width has no centre of its own to hit.
      if (cluster.width > 0) {
        bool trailing = false, inside = false;
        DWRITE_HIT_TEST_METRICS hit{};
        ASSERT_EQ(layout->HitTestPoint(where.left + where.width / 2, where.top + where.height / 2, &trailing,
                                       &inside, &hit),
                  S_OK);
        EXPECT_EQ(hit.textPosition, position);
        EXPECT_TRUE(inside);
      }
      position += cluster.length;
    }
    EXPECT_EQ(position, text.size());
    // The Hebrew words have 4 + 4 + 3 letters, with the points joined to theirs. Requiring more
    // than 8 keeps the test from passing on text laid out in one direction, and it holds for both
    // reading directions.
    EXPECT_GT(rightToLeft, 8);
  }
}

TEST(TextLayout, TrimmingEndsTheLastShownLineWithAnEllipsis) {
  struct Case {
    const char* name;
    DWRITE_WORD_WRAPPING wrapping;
    float width, height;
    // Number of the line that must be trimmed, counted from one.
    size_t lines;
  };
  // The first case overflows the width on its single line. In the second the text wraps at 80, but
  // a height of 20 has room for one line of 12-unit text, so that line takes the ellipsis on
  // behalf of those below it.
  const Case cases[] = {
      {"one line, no wrapping", DWRITE_WORD_WRAPPING_NO_WRAP, 60, 1e6f, 1},
      {"lines below the box", DWRITE_WORD_WRAPPING_WRAP, 80, 20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TComPtr<IDWriteFactory> factory = Factory();
    TComPtr<IDWriteTextLayout> layout =
        MakeLayout(u"Trimmed text runs on and on past the box", c.width, u"Liberation Sans", 12, c.height);
    ASSERT_EQ(layout->SetWordWrapping(c.wrapping), S_OK);
    TComPtr<IDWriteInlineObject> sign;
    ASSERT_EQ(factory->CreateEllipsisTrimmingSign(layout.Get(), sign.ReleaseAndGetAddressOf()), S_OK);
    const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
    ASSERT_EQ(layout->SetTrimming(&trimming, sign.Get()), S_OK);
    CRecordingRenderer renderer;
    ASSERT_EQ(layout->Draw(nullptr, &renderer, 0, 0), S_OK);
    // Some of the text must survive beside the sign; an ellipsis alone would be one run.
    ASSERT_GE(renderer.runs.size(), 2u);
    EXPECT_EQ(renderer.runs.back().text, u"\u2026");
    float right = 0;
    for (const auto& run : renderer.runs) right = std::max(right, run.x);
    DWRITE_TEXT_METRICS metrics{};
    layout->GetMetrics(&metrics);
    // The metrics must describe the trimmed text, not the full line that ran past the box.
    EXPECT_LE(metrics.width, c.width);
    const std::vector<DWRITE_LINE_METRICS> lines = Lines(layout.Get());
    // Lines below the box may be reported too, hence "at least". The assertion also guards the
    // index below.
    ASSERT_GE(lines.size(), c.lines);
    EXPECT_TRUE(lines[c.lines - 1].isTrimmed);
  }
}

TEST(TextLayout, AlignmentPlacesTheLineWithoutItsHangingSpace) {
  struct Case {
    DWRITE_TEXT_ALIGNMENT alignment;
    DWRITE_READING_DIRECTION direction;
    // Leading means the right edge in a right-to-left paragraph, so there leading gives 1 and
    // trailing 0. With text 40 wide in the box of 200, the free width is 160 and a centred line
    // starts at 80.
    float left;  // in units of the free width
  };
  const Case cases[] = {
      {DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_READING_DIRECTION_LEFT_TO_RIGHT, 0},
      {DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_READING_DIRECTION_LEFT_TO_RIGHT, 0.5f},
      {DWRITE_TEXT_ALIGNMENT_TRAILING, DWRITE_READING_DIRECTION_LEFT_TO_RIGHT, 1},
      {DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_READING_DIRECTION_RIGHT_TO_LEFT, 1},
      {DWRITE_TEXT_ALIGNMENT_TRAILING, DWRITE_READING_DIRECTION_RIGHT_TO_LEFT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment * 10 + c.direction);
    TComPtr<IDWriteTextLayout> layout = MakeLayout(u"Aligned   ", 200);
    layout->SetTextAlignment(c.alignment);
    layout->SetReadingDirection(c.direction);
    DWRITE_TEXT_METRICS metrics{};
    layout->GetMetrics(&metrics);
    float x = 0, y = 0;
    DWRITE_HIT_TEST_METRICS first{};
    layout->HitTestTextPosition(0, false, &x, &y, &first);
    EXPECT_NEAR(first.left, (200 - metrics.width) * c.left, 0.01);
    // Shows that the three spaces do have width. Otherwise the check above could not tell whether
    // they were left out of the alignment.
    EXPECT_GT(metrics.widthIncludingTrailingWhitespace, metrics.width + 5);
  }
}

TEST(TextLayout, RangePropertiesSplitRunsAndDrawDecorations) {
  TComPtr<IDWriteTextLayout> layout = MakeLayout(u"plain bold under struck", 1e6f);
  // Ranges are a start and a length: "bold" is {6, 4}. The strikethrough range reaches far past
  // the 23 units of text and must be accepted and cut at the end.
  ASSERT_EQ(layout->SetFontWeight(DWRITE_FONT_WEIGHT_BOLD, {6, 4}), S_OK);
  ASSERT_EQ(layout->SetUnderline(true, {11, 5}), S_OK);
  ASSERT_EQ(layout->SetStrikethrough(true, {17, 100}), S_OK);
  ASSERT_EQ(layout->SetFontSize(20, {0, 5}), S_OK);
  // A refused size must leave the earlier 20 in place, which the line height at the end relies on.
  EXPECT_EQ(layout->SetFontSize(NAN, {0, 5}), E_INVALIDARG);
  DWRITE_FONT_WEIGHT weight{};
  DWRITE_TEXT_RANGE range{};
  // Position 7 is inside the bold word, yet the range returned covers the whole word from 6, not
  // just the part from the position asked about.
  ASSERT_EQ(layout->GetFontWeight(7, &weight, &range), S_OK);
  EXPECT_EQ(weight, DWRITE_FONT_WEIGHT_BOLD);
  EXPECT_EQ(range.startPosition, 6u);
  EXPECT_EQ(range.length, 4u);
  CRecordingRenderer renderer;
  ASSERT_EQ(layout->Draw(nullptr, &renderer, 0, 0), S_OK);
  EXPECT_EQ(renderer.underlines, 1);
  EXPECT_EQ(renderer.strikethroughs, 1);
  std::u16string drawn;
  for (const auto& run : renderer.runs) drawn += run.text;
  // Splitting must neither lose, repeat nor reorder text.
  EXPECT_EQ(drawn, u"plain bold under struck");
  // Size and weight alone cut the text at 5, 6 and 10, which makes four runs. Decorations may add
  // more cuts.
  EXPECT_GE(renderer.runs.size(), 4u);
  // The larger first word makes the line taller than a 12-pixel line.
  EXPECT_GT(Lines(layout.Get())[0].height, 20.0f);
}

// Texts built to be expensive end quickly, in bounded memory, with every query answered.
TEST(TextLayout, HostileTextsEndQuicklyInBoundedMemory) {
  // Left-to-right and right-to-left embeddings alternate, so each would raise the level, far
  // beyond the depth of 125 the Unicode bidirectional algorithm allows. The same number of closing
  // marks follows the ten units of visible text.
  std::u16string nested;
  for (int i = 0; i < 10000; ++i) nested += i % 2 ? u'\u202B' : u'\u202A';
  nested += u"abc \u05D0\u05D1 def";
  for (int i = 0; i < 10000; ++i) nested += u'\u202C';
  struct Case {
    const char* name;
    std::u16string text;
    float width;
  };
  // The surrogate text is written as two literals because the letter 'a' would otherwise be read
  // as another digit of the hex escape before it.
  const Case cases[] = {
      {"100000 accents on one letter", u"a" + std::u16string(100000, u'\u0301') + u" b", 100},
      {"10000 nested embeddings", nested, 50},
      {"unpaired surrogates",
       u"\xD800"
       u"a\xDC00\xDC00 b\xDBFF",
       5},
      {"a 100 KB word at one pixel", std::u16string(50000, u'w') + std::u16string(50000, u'\u05D0'), 1},
      {"huge width", u"some words here", 3e38f},
      {"infinite width", u"some words here", INFINITY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t peak = 0;
    const double seconds = CpuSeconds([&] {
      // An ASSERT inside the lambda leaves just the lambda, so the time and memory limits below
      // are still checked. The layout is also made and released inside it, which puts its whole
      // life under the measurement.
      peak = HeapPeak::Of([&] {
        TComPtr<IDWriteTextLayout> layout = MakeLayout(c.text, c.width);
        ASSERT_TRUE(layout);
        DWRITE_TEXT_METRICS metrics{};
        ASSERT_EQ(layout->GetMetrics(&metrics), S_OK);
        const std::vector<DWRITE_LINE_METRICS> lines = Lines(layout.Get());
        uint32_t total = 0;
        for (const auto& line : lines) total += line.length;
        // Each code unit belongs to exactly one line, even unpaired surrogates and embedding
        // marks.
        EXPECT_EQ(total, c.text.size());
        bool trailing = false, inside = false;
        DWRITE_HIT_TEST_METRICS hit{};
        EXPECT_EQ(layout->HitTestPoint(metrics.width / 2, metrics.height / 2, &trailing, &inside, &hit),
                  S_OK);
        float x = 0, y = 0;
        // The middle of the accent text, 100003 / 2 = 50001, lies deep inside one cluster, and the
        // query must still succeed.
        EXPECT_EQ(layout->HitTestTextPosition(static_cast<uint32_t>(c.text.size() / 2), true, &x, &y, &hit),
                  S_OK);
        CRecordingRenderer renderer;
        EXPECT_EQ(layout->Draw(nullptr, &renderer, 0, 0), S_OK);
        // Just the 100 KB word has this width. No letter fits in it, so each takes a line of its
        // own: 100000 units, clusters and lines.
        if (c.width == 1) {
          // One cluster a line.
          EXPECT_EQ(lines.size(), ClusterMetrics(layout.Get()).size());
          EXPECT_EQ(lines.size(), c.text.size());
        }
      });
    });
    EXPECT_LT(seconds, 2.0 * kSanitizerSlowdown);
    EXPECT_LT(peak, 256 << 20);
  }
  // Widths and heights that are not numbers are refused.
  EXPECT_FALSE(MakeLayout(u"x", NAN));
  // Negative widths are refused as well, whereas infinity is accepted above.
  EXPECT_FALSE(MakeLayout(u"x", -1));
  TComPtr<IDWriteTextLayout> layout = MakeLayout(u"x", 10);
  EXPECT_EQ(layout->SetMaxHeight(NAN), E_INVALIDARG);
}

// A grapheme cluster longer than the pieces runs are shaped in stays one cluster on one line,
// wherever it stands in the run.
TEST(TextLayout, LongGraphemeClustersAreNeverSplit) {
  for (size_t marks : {size_t{5000}, size_t{20000}}) {
    for (const std::u16string& before : {std::u16string(), std::u16string(3000, u'x')}) {
      SCOPED_TRACE(testing::Message() << marks << " marks after " << before.size() << " letters");
      const std::u16string text = before + u"a" + std::u16string(marks, u'\u0301') + u" b";
      TComPtr<IDWriteTextLayout> layout = MakeLayout(text, 100);
      ASSERT_TRUE(layout);
      uint32_t start = 0;
      bool found = false;
      for (const DWRITE_CLUSTER_METRICS& cluster : ClusterMetrics(layout.Get())) {
        // A split cluster would show up here as a shorter length. One merged with the letters
        // before it would never start at this position, and found would stay false.
        if (start == before.size()) {
          EXPECT_EQ(cluster.length, marks + 1);
          found = true;
        }
        start += cluster.length;
      }
      EXPECT_TRUE(found);
      // No line ends inside it.
      uint32_t lineStart = 0;
      for (const DWRITE_LINE_METRICS& line : Lines(layout.Get())) {
        // With 3000 letters and 5000 marks the cluster covers 3000 to 8000. A line may start at
        // 3000 or at 8001, but not at 3001 to 8000.
        EXPECT_FALSE(lineStart > before.size() && lineStart <= before.size() + marks) << lineStart;
        lineStart += line.length;
      }
    }
  }
}

TEST(TextLayout, EmptyTextAndFinalLineBreakGiveAnEmptyLine) {
  struct Case {
    std::u16string text;
    std::vector<uint32_t> lengths;
    std::vector<uint32_t> newlines;
  };
  // A line's length includes its break: "a\r\n" is 3 with a newline of 2. A break at the very end
  // opens one more line of length 0, while "b" after the paragraph separator ends the text without
  // one.
  const Case cases[] = {
      {u"", {0}, {0}},
      {u"a\r\nb\n", {3, 2, 0}, {2, 1, 0}},
      {u"a\u2029b", {2, 1}, {1, 0}},
  };
  for (const Case& c : cases) {
    TComPtr<IDWriteTextLayout> layout = MakeLayout(c.text, 100);
    std::vector<uint32_t> lengths, newlines;
    for (const auto& line : Lines(layout.Get())) {
      lengths.push_back(line.length);
      newlines.push_back(line.newlineLength);
      // An empty line still has the height of its font, so a caret there has a size.
      EXPECT_GT(line.height, 10);
    }
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(newlines, c.newlines);
  }
}

}  // namespace
}  // namespace TQ::Testing
