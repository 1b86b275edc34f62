// Lines and widths of the layout engine against the shaping and layout peers on the same fonts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/platform/layout/layout_test_support.h"

namespace TQ::Testing {
namespace {

// One line as a range of UTF-16 units. Both engines' lines are brought to this form, so that they
// can be compared directly.
struct PangoLine {
  uint32_t start;
  uint32_t length;
};

// UTF-16 offset of each UTF-8 byte offset (and of the end).
std::vector<uint32_t> Utf16Offsets(const std::string& text) {
  std::vector<uint32_t> offsets(text.size() + 1, 0);
  uint32_t units = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    offsets[i] = units;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Only a character's first byte advances the count, by two where UTF-16 needs a surrogate
    // pair. For the bytes C3 A4 the offsets are 0, 1 and, at the end, 1.
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  offsets[text.size()] = units;
  return offsets;
}

// The lines pango-view makes of `text` at `width` pixels, in UTF-16 units.
std::vector<PangoLine> PangoLines(const std::string& text, const std::string& font, double width,
                                  const std::string& folder) {
  const std::string out = folder + "/pango" + std::to_string(static_cast<int>(width)) + ".json";
  // The cases share one folder and the name holds nothing but the width, so a file left by an
  // earlier case could otherwise be read as this run's answer if pango-view wrote none.
  std::remove(out.c_str());
  char widthText[32];
  std::snprintf(widthText, sizeof widthText, "%.0f", width);
  // Hinting and rounded metrics are off so that advances keep their fractions, and --pixels makes
  // the font's 12 a pixel size, like the size MakeLayout is given.
  RunProgram({"pango-view", "-q", "--pixels", "--hinting=none", "--hint-metrics=off", "--subpixel-positions",
              "--wrap=word", "--font=" + font, std::string("--width=") + widthText, "--serialize-to=" + out,
              "--text=" + text});
  std::ifstream in(out);
  std::stringstream all;
  all << in.rdbuf();
  const std::string json = all.str();
  const std::vector<uint32_t> offsets = Utf16Offsets(text);
  std::vector<PangoLine> lines;
  // Takes the lines straight from the JSON text and relies on "length" coming right after
  // "start-index". Without output nothing matches, and the empty list then fails the comparison.
  const std::regex line("\"start-index\"\\s*:\\s*(\\d+),\\s*\"length\"\\s*:\\s*(\\d+)");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), line); it != std::sregex_iterator(); ++it) {
    const size_t start = std::stoul((*it)[1]);
    const size_t length = std::stoul((*it)[2]);
    // The indices count bytes of the UTF-8 text. A range ending exactly at the text's size is
    // valid, since the offsets have an entry for the end; one past it would read outside them.
    if (start + length > text.size()) break;
    lines.push_back({offsets[start], offsets[start + length] - offsets[start]});
  }
  return lines;
}

// The line metrics give lengths but no positions, so each start is the sum of the lengths before
// it: lengths 10 and 5 give (0,10) and (10,5).
std::vector<PangoLine> OurLines(const std::u16string& text, const char16_t* family, float width) {
  TComPtr<IDWriteTextLayout> layout = MakeLayout(text, width, family);
  std::vector<PangoLine> lines;
  uint32_t start = 0;
  for (const DWRITE_LINE_METRICS& m : Lines(layout.Get())) {
    lines.push_back({start, m.length});
    start += m.length;
  }
  return lines;
}

// Comparing two vectors of lines, as the width filter below does, needs this operator.
bool operator==(const PangoLine& a, const PangoLine& b) { return a.start == b.start && a.length == b.length; }

// Spells lines as "(0,10)(10,5)", so that a failed comparison shows where the breaks differ.
std::string Describe(const std::vector<PangoLine>& lines) {
  std::string s;
  for (const PangoLine& l : lines) s += "(" + std::to_string(l.start) + "," + std::to_string(l.length) + ")";
  return s;
}

TEST(TextLayoutPeers, LinesMatchPangoAtTwentyWidths) {
  if (RunProgram({"pango-view", "--version"}).status != 0) GTEST_SKIP() << "no pango-view";
  CTempFolder folder("layout-peers");
  struct Case {
    const char* name;
    const char16_t* family;
    const char* font;
    std::string text;
  };
  // Family and font name the same face and size for the two engines. Some literals are split after
  // a hex escape because the next letter, such as the b after \xBC, would otherwise be read as
  // another hex digit.
  const Case cases[] = {
      {"English", u"Liberation Sans", "Liberation Sans 12",
       "The quick brown fox jumps over the lazy dog, then rests a while in the shade of an old oak tree; "
       "meanwhile the farmer, unaware of the commotion, counts 1,234 apples (and some pears) for market."},
      {"German", u"Liberation Serif", "Liberation Serif 12",
       "Die Donaudampfschifffahrtsgesellschaft stellte gestern ihre Fahrpl\xC3\xA4ne um; "
       "\xC3\xBC"
       "berm\xC3\xA4\xC3\x9Fig gro\xC3\x9F"
       "e Verz\xC3\xB6gerungen wurden f\xC3\xBCr M\xC3\xBCnchen, "
       "K\xC3\xB6ln und D\xC3\xBCsseldorf gemeldet, w\xC3\xA4hrend Stra\xC3\x9F"
       "enbahnen p\xC3\xBCnktlich blieben."},
      {"Latin and Hebrew", u"DejaVu Sans", "DejaVu Sans 12",
       "Shalom means \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D in Hebrew, and \xD7\xAA\xD7\x95\xD7\x93\xD7\x94 "
       "\xD7\xA8\xD7\x91\xD7\x94 means thank you very much; \xD7\x91\xD7\x95\xD7\xA7\xD7\xA8 "
       "\xD7\x98\xD7\x95\xD7\x91 is good morning."},
      {"Japanese", u"Noto Sans CJK JP", "Noto Sans CJK JP 12",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x81\xAF\xE5\x8D\x98\xE8"
       "\xAA"
       "\x9E\xE3\x81\xAE\xE9\x96\x93\xE3\x81\xAB\xE7\xA9\xBA\xE7\x99\xBD\xE3\x82\x92\xE7\xBD\xAE\xE3\x81\x8B"
       "\xE3"
       "\x81\xAA\xE3\x81\x84\xE3\x81\x9F\xE3\x82\x81\xE3\x80\x81\xE8\xA1\x8C\xE3\x81\xAE\xE6\x8A\x98\xE3\x82"
       "\x8A"
       "\xE8\xBF\x94\xE3\x81\x97\xE3\x81\xAF\xE6\x96\x87\xE5\xAD\x97\xE3\x81\x94\xE3\x81\xA8\xE3\x81\xAB\xE8"
       "\xA1"
       "\x8C\xE3\x82\x8F\xE3\x82\x8C\xE3\x82\x8B\xE3\x80\x82\xE3\x81\x9F\xE3\x81\xA0\xE3\x81\x97\xE5\x8F\xA5"
       "\xE8"
       "\xAA\xAD\xE7\x82\xB9\xE3\x81\xAF\xE8\xA1\x8C\xE9\xA0\xAD\xE3\x81\xAB\xE6\x9D\xA5\xE3\x81\xAA\xE3\x81"
       "\x84"
       "\xE3\x80\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string text = FromUtf8(c.text);
    // A layout too wide to wrap gives both ends of the range to test: the narrowest usable width
    // and the width of the text on one line.
    TComPtr<IDWriteTextLayout> whole = MakeLayout(text, 1e6f, c.family);
    ASSERT_TRUE(whole);
    float minWidth = 0;
    DWRITE_TEXT_METRICS metrics{};
    whole->DetermineMinWidth(&minWidth);
    whole->GetMetrics(&metrics);
    std::vector<float> widths;
    std::vector<std::vector<PangoLine>> ours;
    // The steps run from the minimum width to just short of the full one: for 100 and 600 they are
    // 100, 125 and so on up to 575.
    for (int step = 0; step < 20; ++step) {
      // pango-view takes whole pixels.
      const float width = std::ceil(minWidth + (metrics.width - minWidth) * step / 20.0f);
      std::vector<PangoLine> lines = OurLines(text, c.family, width);
      // Widths where half a pixel changes the decision test nothing but rounding.
      if (!(OurLines(text, c.family, width - 0.5f) == lines) ||
          !(OurLines(text, c.family, width + 0.5f) == lines))
        continue;
      // Both lists grow together, so that an index means the same width in widths, ours and pango.
      widths.push_back(width);
      ours.push_back(std::move(lines));
    }
    // The peer runs four at a time.
    std::vector<std::vector<PangoLine>> pango(widths.size());
    // Each thread writes only its own element of a vector sized beforehand, so no lock is needed.
    // The index is captured by value because the loop goes on changing it. The last group may be
    // smaller: 18 widths run as 4, 4, 4, 4 and 2.
    for (size_t first = 0; first < widths.size(); first += 4) {
      std::vector<std::thread> runs;
      for (size_t i = first; i < std::min(first + 4, widths.size()); ++i)
        runs.emplace_back([&, i] { pango[i] = PangoLines(c.text, c.font, widths[i], folder.Path()); });
      // All runs must be joined before the vector goes out of scope, as destroying a joinable
      // thread ends the process.
      for (std::thread& run : runs) run.join();
    }
    for (size_t i = 0; i < widths.size(); ++i)
      EXPECT_EQ(Describe(ours[i]), Describe(pango[i])) << "width " << widths[i];
    const size_t compared = widths.size();
    // The half-pixel filter may drop widths, but at least half of the twenty must remain, or the
    // case would pass having compared little or nothing.
    EXPECT_GE(compared, 10);
  }
}

// hb-shape's advances of the font file at `size` pixels: shaped at 4096 times the size, so that its whole
// numbers keep 1/4096 of a pixel.
double HbShapeWidth(const std::string& file, const std::string& text, double size) {
  const ProgramResult shaped =
      RunProgram({"hb-shape", "--output-format=json", "--no-glyph-names",
                  "--font-size=" + std::to_string(static_cast<int>(size * 4096)), file, text},
                 false);
  double units = 0;
  // Sums the advances of all glyphs, negative ones included. At size 12 the font size passed is
  // 49152, and a sum of 24576 units comes back as 6 pixels. Output without advances gives 0.
  const std::regex advance("\"ax\":(-?\\d+)");
  for (auto it = std::sregex_iterator(shaped.output.begin(), shaped.output.end(), advance);
       it != std::sregex_iterator(); ++it)
    units += std::stod((*it)[1]);
  return units / 4096;
}

TEST(TextLayoutPeers, OneLineIsAsWideAsHbShapeAndTrailingSpaceOnlyCountsWithIt) {
  if (RunProgram({"hb-shape", "--version"}).status != 0) GTEST_SKIP() << "no hb-shape";
  const std::string file = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  const std::string text = "Waffle offices AVATAR fjord";
  const double expected = HbShapeWidth(file, text, 12);
  // The spaces are shaped on their own, so that the text's width and the hanging part can be
  // checked separately.
  const double space = HbShapeWidth(file, "   ", 12);
  TComPtr<IDWriteTextLayout> layout = MakeLayout(FromUtf8(text + "   "), 1e6f);
  DWRITE_TEXT_METRICS metrics{};
  ASSERT_EQ(layout->GetMetrics(&metrics), S_OK);
  EXPECT_NEAR(metrics.width, expected, 0.01);
  EXPECT_NEAR(metrics.widthIncludingTrailingWhitespace, expected + space, 0.01);
  const std::vector<DWRITE_LINE_METRICS> lines = Lines(layout.Get());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].trailingWhitespaceLength, 3u);
  // The trailing spaces hang: the line fits a width that leaves them out.
  TComPtr<IDWriteTextLayout> tight = MakeLayout(FromUtf8(text + "   "), static_cast<float>(expected) + 0.05f);
  // The extra 0.05 pixels exceed the 0.01 allowed for the width above, so a rounding difference
  // does not wrap the line, yet they leave no room for a space.
  EXPECT_EQ(Lines(tight.Get()).size(), 1u);
}

}  // namespace
}  // namespace TQ::Testing
