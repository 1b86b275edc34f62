// Rich text objects and their line layout, checked against HarfBuzz's shaper (hb-shape), ICU's
// bidi and line-break analysis (python3-icu) and fontTools.

#include "engine/content/rich_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/rc_holder.h"
#include "engine/content/rich_collection.h"
#include "engine/content/rich_content.h"
#include "engine/content/rich_font_stream.h"
#include "engine/content/sub_string.h"
#include "engine/content/text_layout.h"
#include "engine/content/text_region.h"
#include "engine/content/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/system_tools.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;
using ::TQ::Testing::RunProgram;

std::u16string U16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (code >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return out;
}

std::string U8(std::u16string_view text) { return Utf16ToUtf8(text); }

std::string Text(IRichTextEx* text) {
  ISmartPtr<IStr> all = text->GetText();
  return all ? Utf16ToUtf8(all->GetText()) : "<null>";
}

struct PeerGlyph {
  uint32_t glyph;
  double ax;
};

struct PeerFont {
  std::string file;
  int index = 0;
  double upem = 0;
};

PeerFont FontOf(const std::string& pattern) {
  PeerFont font;
  std::istringstream in(RunProgram({"fc-match", "--format=%{file}\n%{index}\n", pattern}, false).output);
  std::string index;
  std::getline(in, font.file);
  std::getline(in, index);
  font.index = index.empty() ? 0 : std::stoi(index);
  const std::string upem =
      RunProgram({"/usr/bin/python3", "-c",
                  "import sys\nfrom fontTools.ttLib import TTFont\n"
                  "print(TTFont(sys.argv[1], fontNumber=int(sys.argv[2]), lazy=True)['head'].unitsPerEm)",
                  font.file, std::to_string(font.index)},
                 false)
          .output;
  font.upem = upem.empty() ? 0 : std::stod(upem);
  return font;
}

std::vector<PeerGlyph> HbShape(const PeerFont& font, const std::string& text,
                               const std::vector<std::string>& options) {
  std::vector<std::string> args{"hb-shape", "--font-file=" + font.file,
                                "--face-index=" + std::to_string(font.index), "--no-glyph-names",
                                "--output-format=json"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("--");
  args.push_back(text);
  const std::string out = RunProgram(args, false).output;
  std::vector<PeerGlyph> glyphs;
  const std::regex item("\\{\"g\":(\\d+),\"cl\":\\d+,\"dx\":-?\\d+,\"dy\":-?\\d+,\"ax\":(-?\\d+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), item); it != std::sregex_iterator(); ++it)
    glyphs.push_back({static_cast<uint32_t>(std::stoul((*it)[1])), std::stod((*it)[2])});
  return glyphs;
}

class RichTexts : public ::testing::Test {
 protected:
  void SetUp() override { Open(0); }
  void Open(uint32_t flags) {
    page = holder.AddPage(612, 792, flags);
    root = page->GetRootCollection();
  }
  CRichText* NewText() { return AsRichText(root->CreateObject(root->GetCount(), RichObjectText)); }
  CTextStyle* NewStyle(const char16_t* family, double size, int32_t weight = 400) {
    CTextStyle* style = AsTextStyle(page->CreateTextStyle(nullptr));
    style->SetFontByName(family, size, weight, false, 5);
    return style;
  }
  RCLineList Lines(CRichText* text, bool close = true) {
    RCLineList lines;
    RCTextLayoutContext context;
    context.Init(page.Get(), nullptr, &lines);
    context.LayoutText(text, close);
    return lines;
  }

  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IRichCollectionEx* root = nullptr;
};

TEST_F(RichTexts, RunsAppendedAndInsertedMakeTheTextAndItsStyles) {
  CRichText* text = NewText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetType(), RichObjectText);
  EXPECT_EQ(text->GetText(), nullptr);
  EXPECT_EQ(text->GetLength(), 0u);
  tq_rect bounds{1, 1, 1, 1};
  text->GetBounds(tq_matrix(), bounds);
  EXPECT_EQ(bounds.width, 0);
  EXPECT_EQ(bounds.height, 0);
  CTextStyle* a = NewStyle(u"DejaVu Sans", 10);
  CTextStyle* b = NewStyle(u"DejaVu Serif", 14);
  ISubText* first = text->AppendText(a, u"Hello", 5, 0, nullptr);
  text->AppendText(b, u" world", 6, 0, nullptr);
  // Linking after the first run keeps the run that followed it.
  text->AppendText(a, u",", 1, 0, first);
  EXPECT_EQ(Text(text), "Hello, world");
  EXPECT_EQ(text->GetFirstRun(), first);
  EXPECT_EQ(text->GetLength(), 12u);
  EXPECT_EQ(text->GetStyleAt(5), a);
  EXPECT_EQ(text->GetStyleAt(6), b);
  EXPECT_EQ(text->GetLastStyle(), b);
  EXPECT_EQ(ErrorOf([&] { text->GetStyleAt(12); }), ErrorOutOfRange);
  text->GetBounds(tq_matrix(), bounds);
  EXPECT_GT(bounds.width, 50);
  EXPECT_GT(bounds.height, 10);
  // The line end is in the text bounds only.
  tq_rect closed{};
  text->GetTextBounds(closed);
  EXPECT_NEAR(closed.width - bounds.width, 0.2 * 14, 1e-6);

  struct Case {
    uint32_t index;
    const char16_t* insert;
    const char* expected;
  } cases[] = {
      {0, u">", ">Hello, world"},
      {13, u"!", ">Hello, world!"},
      {6, u"\r\n", ">Hello\n, world!"},
      {7, u"\n", ">Hello\n\n, world!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    text->InsertText(c.index, c.insert, nullptr);
    EXPECT_EQ(Text(text), c.expected);
  }
  EXPECT_EQ(ErrorOf([&] { text->InsertText(0, u"", nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { text->InsertText(0, nullptr, nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { text->InsertText(99, u"x", nullptr); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { text->DeleteText(0, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { text->DeleteText(99, 1); }), ErrorOutOfRange);
  ISmartPtr<IRichContentEx> other = holder.AddPage(10, 10, 0);
  CTextStyle* foreign = AsTextStyle(other->CreateTextStyle(nullptr));
  EXPECT_EQ(ErrorOf([&] { text->SetStyle(0, 1, foreign); }), ErrorInvalidParam);
  text->DeleteText(6, 2);
  EXPECT_EQ(Text(text), ">Hello, world!");
  text->SetStyle(1, 5, b);
  EXPECT_EQ(text->GetStyleAt(0), a);
  EXPECT_EQ(text->GetStyleAt(1), b);
  EXPECT_EQ(text->GetStyleAt(5), b);
  EXPECT_EQ(text->GetStyleAt(6), a);
  EXPECT_EQ(Text(text), ">Hello, world!");
  // Deleting everything keeps the last style for the next insertion.
  text->DeleteText(0, 100);
  EXPECT_EQ(text->GetText(), nullptr);
  EXPECT_EQ(text->GetLastStyle(), b);
  text->InsertText(0, u"again", nullptr);
  EXPECT_EQ(text->GetStyleAt(0), b);
}

TEST_F(RichTexts, InsertingAtTheStartMovesTheAnchorToTheNewHead) {
  CRichText* text = NewText();
  CTextStyle* a = NewStyle(u"DejaVu Sans", 10);
  CTextStyle* b = NewStyle(u"DejaVu Sans", 20);
  const tq_matrix anchor(1, 0, 0, 1, 100, 200);
  text->AppendCodesAndText(a, nullptr, 0, u"tail", 4, &anchor);
  text->InsertText(0, u"head ", b);
  tq_matrix placement;
  auto* head = static_cast<CSubString*>(text->GetFirstRun());
  ASSERT_TRUE(head->GetPlacement(placement));
  EXPECT_EQ(placement.e, 100);
  EXPECT_FALSE(head->GetNextRun()->GetPlacement(placement));
  tq_rect bounds{};
  text->GetBounds(tq_matrix(), bounds);
  EXPECT_NEAR(bounds.x, 100, 1e-9);
  // Deleting the head keeps the anchor.
  text->DeleteText(0, 5);
  ASSERT_TRUE(static_cast<CSubString*>(text->GetFirstRun())->GetPlacement(placement));
  EXPECT_EQ(placement.f, 200);
}

// Glyph ids and pen positions of unshaped runs equal HarfBuzz's without kerning and ligatures,
// with character and word spacing, horizontal scaling and rise applied on top.
TEST_F(RichTexts, LatinGreekAndCjkAdvancesEqualHbShape) {
  struct Case {
    const char16_t* family;
    const char* pattern;
    const char* text;
    double size, tc, tw, tz, rise;
    int32_t weight;
    std::vector<std::string> variations;
  } cases[] = {
      {u"DejaVu Sans", "DejaVu Sans", "Hello, World — fine", 12, 0, 0, 100, 0, 400, {}},
      {u"DejaVu Sans", "DejaVu Sans", "Καλημέρα κόσμε", 9.5, 0.7, 2.5, 80, 3, 400, {}},
      {u"Liberation Serif", "Liberation Serif", "Typed text, spaced", 11, -0.3, 1, 130, -2, 400, {}},
      {u"Noto Sans CJK JP", "Noto Sans CJK JP", "日本語のテキスト、漢字", 14, 1, 0, 100, 0, 400, {}},
      {u"Inter", "Inter:bold", "Heavy Weight", 10, 0, 0, 100, 0, 700, {"--variations=wght=700"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PeerFont font = FontOf(c.pattern);
    ASSERT_GT(font.upem, 0);
    std::vector<std::string> options{"--features=-kern,-liga"};
    options.insert(options.end(), c.variations.begin(), c.variations.end());
    const std::vector<PeerGlyph> peer = HbShape(font, c.text, options);
    const std::u16string units = U16(c.text);
    ASSERT_EQ(peer.size(), units.size());
    CTextStyle* style = NewStyle(c.family, c.size, c.weight);
    style->SetCharSpacing(c.tc);
    style->SetWordSpacing(c.tw);
    style->SetHorizontalScaling(c.tz);
    style->SetRise(c.rise);
    CRichText* text = NewText();
    text->AppendText(style, units.data(), static_cast<uint32_t>(units.size()), 0, nullptr);
    RCLineList lines = Lines(text);
    ASSERT_EQ(lines.size(), 1u);
    const auto& items = lines[0]->GetItems();
    ASSERT_EQ(items.size(), units.size() + 1);
    double x = 0;
    const float tc = static_cast<float>(c.tc), tw = static_cast<float>(c.tw), tz = static_cast<float>(c.tz);
    const float size = static_cast<float>(c.size), rise = static_cast<float>(c.rise);
    for (size_t i = 0; i < units.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(items[i].glyphId, peer[i].glyph);
      EXPECT_NEAR(items[i].y, 0, 1e-9);
      // The cell is as wide as the glyph's advance. HarfBuzz rounds the advances of a variable
      // instance to whole font units.
      const double cell = items[i].quad[1].x - items[i].quad[0].x;
      if (c.variations.empty()) {
        EXPECT_NEAR(items[i].x, x, 1e-3);
        EXPECT_NEAR(cell, peer[i].ax / font.upem * size * tz / 100, 1e-3);
      } else {
        EXPECT_NEAR(items[i].x, x, (i + 1) * 0.5 * size / font.upem);
        EXPECT_EQ(std::lround(cell / (size * tz / 100) * font.upem), std::lround(peer[i].ax));
      }
      x += ((units[i] == u' ' ? tw : 0) + tc + peer[i].ax / font.upem * size) * tz / 100;
    }
    const double top = std::min(items[0].quad[0].y, items[0].quad[2].y);
    const double bottom = std::max(items[0].quad[0].y, items[0].quad[2].y);
    EXPECT_NEAR(bottom - top, size, 1e-3);
    EXPECT_GT(bottom, rise);
    EXPECT_LT(top, rise);
  }
}

// The visual glyph order of shaped lines, as HarfBuzz gives it for each bidi run.
TEST_F(RichTexts, ShapedArabicHebrewAndMixedLinesFollowHbShapeRunByRun) {
  Open(RichFormatShapeText);
  const PeerFont font = FontOf("DejaVu Sans");
  struct Run {
    const char* text;
    const char* direction;
  };
  struct Case {
    const char* name;
    std::vector<Run> runs;
  } cases[] = {
      {"Arabic", {{"مرحبا بالعالم", "rtl"}}},
      {"Hebrew", {{"שלום עולם", "rtl"}}},
      {"mixed", {{"abc ", "ltr"}, {"שלום", "rtl"}, {" def", "ltr"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string all;
    std::vector<uint32_t> expected;
    for (const Run& run : c.runs) {
      all += run.text;
      for (const PeerGlyph& g : HbShape(font, run.text, {std::string("--direction=") + run.direction}))
        expected.push_back(g.glyph);
    }
    const std::u16string units = U16(all);
    CRichText* text = NewText();
    text->AppendText(NewStyle(u"DejaVu Sans", 12), units.data(), static_cast<uint32_t>(units.size()), 0,
                     nullptr);
    RCLineList lines = Lines(text);
    ASSERT_EQ(lines.size(), 1u);
    std::vector<std::pair<double, uint32_t>> shown;
    std::u16string logical;
    for (const RCLineItem& item : lines[0]->GetItems()) {
      logical += std::u16string(item.text.data(), item.text.size());
      if (item.glyphId != kNoGlyph) shown.push_back({item.x, item.glyphId});
    }
    // The collected text stays in logical order.
    EXPECT_EQ(U8(logical), all);
    std::stable_sort(shown.begin(), shown.end());
    std::vector<uint32_t> got;
    for (const auto& s : shown) got.push_back(s.second);
    EXPECT_EQ(got, expected);
  }
}

// The bidi levels of the text service equal ICU's.
TEST(RichTextBidi, LevelsEqualIcuBidi) {
  const char* texts[] = {"abc שלום def", "مرحبا 123 بالعالم", "(שלום) world!", "x \u202Bembedded\u202C y",
                         "עברית, English, عربي"};
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  for (const char* utf8 : texts) {
    for (int rtl = 0; rtl < 2; ++rtl) {
      SCOPED_TRACE(std::string(utf8) + (rtl ? " rtl" : " ltr"));
      const std::u16string text = U16(utf8);
      tq_vector<uint8_t> levels;
      library->AnalyzeBidi(text.data(), static_cast<int32_t>(text.size()), rtl != 0, levels);
      const std::string peer = RunProgram({"/usr/bin/python3", "-c",
                                           "import sys, icu\n"
                                           "t = icu.UnicodeString(sys.argv[1])\n"
                                           "b = icu.Bidi()\n"
                                           "b.setPara(t, int(sys.argv[2]))\n"
                                           "print(' '.join(str(b.getLevelAt(i)) for i in range(t.length())))",
                                           utf8, std::to_string(rtl)},
                                          false)
                                   .output;
      std::istringstream in(peer);
      std::vector<int> expected;
      for (int level; in >> level;) expected.push_back(level);
      ASSERT_EQ(expected.size(), levels.size());
      for (size_t i = 0; i < levels.size(); ++i) {
        // Embedding controls are removed by the algorithm: they have no level of their own.
        if ((text[i] >= 0x202A && text[i] <= 0x202E) || (text[i] >= 0x2066 && text[i] <= 0x2069)) continue;
        EXPECT_EQ(levels[i], expected[i]) << "unit " << i;
      }
    }
  }
}

}  // namespace
}  // namespace TQ::Content
