// Variation instances chosen by style words, their outlines and advances, and vertical forms.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/fonts/programs/font_bytes.h"
#include "engine/fonts/programs/truetype_font.h"
#include "tests/fonts/programs/font_test_support.h"

namespace TQ::FontTests {
namespace {

ISmartPtr<CTrueTypeFont> OpenTrueType(const std::vector<uint8_t>& bytes, uint32_t face = 0) {
  ISmartPtr<IStream> stream = StreamOf(bytes);
  return MakeRef<CTrueTypeFont>(stream.Get(), false, nullptr, nullptr, face, nullptr, 1, false);
}

std::vector<double> Rounded(const std::vector<double>& v) {
  std::vector<double> r;
  for (double x : v) r.push_back(std::round(x * 1000) / 1000);
  return r;
}

TEST(TrueTypeVariations, StyleWordsSelectInstances) {
  struct Case {
    const char* what;
    const char* file;
    uint16_t style;
    bool instance;
    int16_t wght;
    uint16_t weight, width;
  } cases[] = {
      {"weight 700: (700 - 400) / (900 - 400)", "variable.ttf", 0x050E, true, 9831, 700, 100},
      {"the defaults select nothing", "variable.ttf", 0x0508, false, 0, 400, 100},
      {"weight 250: below the default", "variable.ttf", 0x0505, true, -8192, 250, 100},
      {"beyond the axis: clamped", "variable.ttf", 0x05FF, true, 16384, 12750, 100},
      {"avar: 0.6 lands between 0.5 → 0.75 and 1 → 1", "avar.ttf", 0x050E, true, 13107, 700, 100},
      {"an avar map without a pair for 0 is ignored", "avar_without_zero.ttf", 0x050E, true, 9831, 700, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ISmartPtr<CTrueTypeFont> font = OpenTrueType(ReadFileBytes(FixturePath(c.file)));
    ASSERT_TRUE(font->IsVariable());
    EXPECT_FALSE(font->HasVariationInstance());
    font->SelectVariation(c.style);
    EXPECT_EQ(font->HasVariationInstance(), c.instance);
    EXPECT_EQ(font->GetWeight(), c.weight);
    EXPECT_EQ(font->GetWidthClass(), c.width);
    if (c.instance) {
      ASSERT_EQ(font->GetVariationCoordinates().size(), 2u);
      EXPECT_EQ(font->GetVariationCoordinates()[0], c.wght);
      EXPECT_EQ(font->GetVariationCoordinates()[1], 0);
    }
  }
  // The first instance stays.
  ISmartPtr<CTrueTypeFont> font = OpenTrueType(ReadFileBytes(FixturePath("variable.ttf")));
  font->SelectVariation(0x050E);
  font->SelectVariation(0x0502);
  EXPECT_EQ(font->GetVariationCoordinates()[0], 9831);
  EXPECT_EQ(font->GetWeight(), 700);
  // Static fonts have no axes to select.
  ISmartPtr<CTrueTypeFont> plain = OpenTrueType(ReadFileBytes(FixturePath("outlines.ttf")));
  EXPECT_FALSE(plain->IsVariable());
  plain->SelectVariation(0x050E);
  EXPECT_FALSE(plain->HasVariationInstance());
  EXPECT_EQ(plain->GetWeight(), 700);  // the OS/2 value
}

TEST(TrueTypeVariations, UntouchedPointsFollowTheirNeighboursAndOffsetsMove) {
  ISmartPtr<CTrueTypeFont> font = OpenTrueType(ReadFileBytes(FixturePath("variable.ttf")));
  font->SelectVariation(0x050E);
  CRecordingBuilder square(1000);
  ASSERT_TRUE(font->BuildGlyph(1, &square, 0));
  ASSERT_EQ(square.contours.size(), 1u);
  // Points 1 and 2 move by 0.6 × (0, 50) and 0.6 × (100, 50); 3 follows 2 in x (same x), 0 follows
  // 1, and both follow the common y delta.
  EXPECT_EQ(Rounded(square.starts[0]), (std::vector<double>{0, 30}));
  EXPECT_EQ(Rounded(square.contours[0][0].points), (std::vector<double>{0, 130}));
  EXPECT_EQ(Rounded(square.contours[0][1].points), (std::vector<double>{160, 130}));
  EXPECT_EQ(Rounded(square.contours[0][2].points), (std::vector<double>{160, 30}));

  CRecordingBuilder placed(1000);
  ASSERT_TRUE(font->BuildGlyph(2, &placed, 0));
  ASSERT_EQ(placed.contours.size(), 1u);
  EXPECT_EQ(Rounded(placed.starts[0]), (std::vector<double>{70, 30}));
}

// An HVAR table: one region (wght 0 → 1 → 1), one data item row per glyph, delta 50 for every
// item but the last, which has 90; optionally behind a map with the given count that sends
// entry i to item (i + 1) mod glyphs.
std::vector<uint8_t> Hvar(uint16_t glyphs, bool longWords, int mapCount) {
  std::vector<uint8_t> t;
  AppendBE16(t, 1), AppendBE16(t, 0);
  AppendBE32(t, 20);  // store
  AppendBE32(t, 0);   // map, patched below
  AppendBE32(t, 0), AppendBE32(t, 0);
  // Item variation store at 20.
  const size_t store = t.size();
  AppendBE16(t, 1);
  AppendBE32(t, 12);  // region list
  AppendBE16(t, 1);
  AppendBE32(t, 12 + 4 + 12);  // data (after the region list: 4 + 2 axes × 6)
  // Region list: two axes (wght, wdth); one region peaking at wght 1.
  AppendBE16(t, 2), AppendBE16(t, 1);
  for (int16_t v : {0, 16384, 16384, 0, 0, 0}) AppendBE16(t, uint16_t(v));
  // Data: itemCount, word count (with the long-words bit), one region.
  AppendBE16(t, glyphs);
  AppendBE16(t, uint16_t(longWords ? 0x8001 : 0x0001));
  AppendBE16(t, 1);
  AppendBE16(t, 0);
  for (uint16_t g = 0; g < glyphs; ++g) {
    const uint16_t delta = g + 1 == glyphs ? 90 : 50;
    if (longWords)
      AppendBE32(t, delta);
    else
      AppendBE16(t, delta);
  }
  (void)store;
  if (mapCount >= 0) {
    PutBE32(t, 8, uint32_t(t.size()));
    t.push_back(0);     // format 0
    t.push_back(0x0F);  // one-byte entries, 16 inner bits: outer is always 0... with one byte: 8 bits
    AppendBE16(t, uint16_t(mapCount));
    for (int i = 0; i < mapCount; ++i) t.push_back(uint8_t((i + 1) % glyphs));
  }
  return t;
}

TEST(TrueTypeVariations, AdvancesFollowHvar) {
  struct Case {
    const char* what;
    bool longWords;
    int mapCount;
    double advance;  // of glyph 1 in font units at weight 700 (delta × 0.6)
  } cases[] = {
      {"16-bit deltas", false, -1, 510 + 30.0018},
      {"32-bit deltas (LONG_WORDS)", true, -1, 510 + 30.0018},
      // Glyph 1 goes to item 2, whose delta is 90.
      {"map", false, 3, 510 + 54.0032},
      {"map with mapCount 0 leaves the advance", false, 0, 510},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath("variable.ttf")));
    tables["HVAR"] = Hvar(3, c.longWords, c.mapCount);
    ISmartPtr<CTrueTypeFont> font = OpenTrueType(WriteSfnt(tables));
    EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(1), 0.51);
    font->SelectVariation(0x050E);
    EXPECT_NEAR(font->GetAdvanceWidth(1) * 1000, c.advance, 0.001);
  }
}

TEST(TrueTypeVariations, BrokenAxesSelectNothingAndDrawTheDefault) {
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"min above max", 16 + 4, 1000u << 16},
      {"default above max", 16 + 8, 1000u << 16},
      {"axis size below 20", 10, 19u << 16},
      {"axes past the table", 8, 0x7FFFu << 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath("variable.ttf")));
    if (c.at == 10 || c.at == 8)
      PutBE16(tables["fvar"], c.at, uint16_t(c.value >> 16));
    else
      PutBE32(tables["fvar"], c.at, c.value);
    ISmartPtr<CTrueTypeFont> font = OpenTrueType(WriteSfnt(tables));
    font->SelectVariation(0x050E);
    EXPECT_FALSE(font->HasVariationInstance());
    CRecordingBuilder b(1000);
    ASSERT_TRUE(font->BuildGlyph(1, &b, 0));
    EXPECT_EQ(Rounded(b.contours[0][1].points), (std::vector<double>{100, 100}));
  }
}

TEST(TrueTypeVariations, VerticalFormsEqualTheGsubLists) {
  std::ifstream listing(FixturePath("reference/vertical.txt"));
  std::string path;
  uint32_t face = 0, code = 0, glyph = 0, vertical = 0;
  int checked = 0;
  while (listing >> path >> face >> code >> glyph >> vertical) {
    SCOPED_TRACE(path);
    ISmartPtr<CTrueTypeFont> font = OpenTrueType(ReadFileBytes(path), face);
    ASSERT_TRUE(font->IsValid());
    EXPECT_EQ(font->GlyphIdFromCode(code, false), glyph);
    EXPECT_EQ(font->GetVerticalGlyph(uint16_t(glyph)), vertical);
    EXPECT_NE(glyph, vertical);
    ++checked;
  }
  EXPECT_GE(checked, 4);
  // No GSUB: the glyph itself.
  ISmartPtr<CTrueTypeFont> plain = OpenTrueType(ReadFileBytes(FixturePath("outlines.ttf")));
  EXPECT_EQ(plain->GetVerticalGlyph(3), 3);
}

}  // namespace
}  // namespace TQ::FontTests
