// What the TrueType reader does with tables real files leave out or spoil: a CFF table its
// reader refuses, cmaps of platform 0 only, a (3,1) subtable without a symbol font's codes, and
// a variable font without HVAR.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/fonts/programs/font_factory_readers.h"
#include "engine/fonts/programs/truetype_font.h"
#include "tests/fonts/programs/font_test_support.h"
#include "tests/fonts/programs/freetype_compare.h"

#include FT_MULTIPLE_MASTERS_H

namespace TQ::FontTests {
namespace {

// Builds the reader directly instead of through OpenFont, so a font the reader refuses still comes
// back as an object whose IsValid can be asked.
ISmartPtr<CTrueTypeFont> OpenSfnt(const std::vector<uint8_t>& bytes, bool symbolic = false) {
  ISmartPtr<IStream> stream = StreamOf(bytes);
  return MakeRef<CTrueTypeFont>(stream.Get(), symbolic, nullptr, nullptr, 0, nullptr, 1, false);
}

// A cmap table of the given subtables, each a (platform, encoding) and its bytes.
std::vector<uint8_t> Cmap(
    const std::vector<std::pair<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>>>& subs) {
  std::vector<uint8_t> t;
  AppendBE16(t, 0), AppendBE16(t, uint16_t(subs.size()));
  // The first subtable starts after the 4-byte header and one 8-byte record for each subtable.
  // With two Format4 subtables of 32 bytes the offsets are 20 and 52.
  uint32_t offset = 4 + 8 * uint32_t(subs.size());
  for (const auto& sub : subs) {
    AppendBE16(t, sub.first.first), AppendBE16(t, sub.first.second), AppendBE32(t, offset);
    offset += uint32_t(sub.second.size());
  }
  for (const auto& sub : subs) t.insert(t.end(), sub.second.begin(), sub.second.end());
  return t;
}

// A format 4 subtable mapping the codes first.. to the glyphs glyph.. (one segment).
std::vector<uint8_t> Format4(uint16_t first, uint16_t count, uint16_t glyph) {
  // The sixteen words written below come to the 32 bytes stated in the length field, so adding a
  // segment means changing the length and the search fields too.
  std::vector<uint8_t> t;
  AppendBE16(t, 4), AppendBE16(t, 32), AppendBE16(t, 0);
  AppendBE16(t, 4), AppendBE16(t, 4), AppendBE16(t, 1), AppendBE16(t, 0);  // two segments
  AppendBE16(t, uint16_t(first + count - 1)), AppendBE16(t, 0xFFFF);       // ends
  AppendBE16(t, 0);                                                        // pad
  AppendBE16(t, first), AppendBE16(t, 0xFFFF);                             // starts
  // The delta is taken modulo 65,536. For first 0xF061 and glyph 2 it is 0x0FA1, and 0xF061 +
  // 0x0FA1 wraps to 2. The closing segment's delta of 1 takes 0xFFFF to glyph 0.
  AppendBE16(t, uint16_t(glyph - first)), AppendBE16(t, 1);                // deltas
  AppendBE16(t, 0), AppendBE16(t, 0);                                      // range offsets
  return t;
}

TEST(TrueTypeFallbacks, ACFFTableTheReaderRefusesMakesTheFontInvalid) {
  const std::vector<uint8_t> otf =
      ReadFileBytes("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  ASSERT_FALSE(otf.empty());
  // The untouched font has to open first, or the refusals below would prove nothing about the CFF
  // table.
  ASSERT_TRUE(OpenFont(otf));
  SfntTables tables = ReadSfnt(otf);
  // Held as a copy, because the loop overwrites this entry of the map while the cases derive from
  // the original bytes.
  const std::vector<uint8_t> cff = tables["CFF "];
  ASSERT_GT(cff.size(), 100u);
  struct Case {
    const char* what;
    std::vector<uint8_t> table;
  } cases[] = {
      {"garbage", std::vector<uint8_t>(cff.size(), 0xEE)},
      {"cut after the header", std::vector<uint8_t>(cff.begin(), cff.begin() + 8)},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tables["CFF "] = c.table;
    const std::vector<uint8_t> bytes = WriteSfnt(tables);
    // Both ways in are checked: the reader reports itself invalid, and the factory hands out no
    // font at all.
    EXPECT_FALSE(OpenSfnt(bytes)->IsValid());
    EXPECT_FALSE(OpenFont(bytes));
  }
}

TEST(TrueTypeFallbacks, UnicodeSubtablesOfPlatformZeroStandInForTheWindowsOnes) {
  const std::vector<uint8_t> original = ReadFileBytes(FixturePath("outlines.ttf"));
  SfntTables tables = ReadSfnt(original);
  struct Case {
    const char* what;
    uint16_t encoding;
    std::vector<uint8_t> subtable;
  } cases[] = {
      {"(0,3) format 4", 3, Format4('A', 3, 1)},
      {"(0,4) format 4", 4, Format4('A', 3, 1)},
      {"(0,1) format 4", 1, Format4('A', 3, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The new cmap holds this one subtable and nothing else, so each answer below must come from
    // platform 0. Codes A to C lie on glyphs 1 to 3.
    tables["cmap"] = Cmap({{{0, c.encoding}, c.subtable}});
    ISmartPtr<CTrueTypeFont> font = OpenSfnt(WriteSfnt(tables));
    ASSERT_TRUE(font->IsValid());
    EXPECT_TRUE(font->HasUnicodeCmap());
    EXPECT_EQ(font->GlyphIdFromCode('A', false), 1);
    EXPECT_EQ(font->GlyphIdFromCode('C', false), 3);
    const char16_t b = u'B';
    EXPECT_EQ(font->GlyphIdFromName('B', nullptr, &b), 2);
  }
  // A Windows subtable keeps its place before them.
  tables["cmap"] = Cmap({{{0, 3}, Format4('A', 3, 1)}, {{3, 1}, Format4('A', 3, 2)}});
  // The two subtables disagree on A, glyph 1 against glyph 2, so the result shows which was read
  // even though the platform 0 one is listed first.
  EXPECT_EQ(OpenSfnt(WriteSfnt(tables))->GlyphIdFromCode('A', false), 2);
}

TEST(TrueTypeFallbacks, CodesOfASymbolFontMissingFromItsUnicodeSubtableComeFromTheSymbolOne) {
  // (3,1) maps only "A"; (3,0) maps the codes at 0xF061.. as symbol fonts do.
  SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath("outlines.ttf")));
  // The symbol subtable puts 0xF061 on glyph 2 and 0xF062 on glyph 3. Code 0x61 is therefore found
  // only once 0xF000 is added to it.
  tables["cmap"] = Cmap({{{3, 0}, Format4(0xF061, 2, 2)}, {{3, 1}, Format4('A', 1, 1)}});
  ISmartPtr<CTrueTypeFont> font = OpenSfnt(WriteSfnt(tables), false);
  const char16_t a = u'a', upper = u'A';
  EXPECT_EQ(font->GlyphIdFromName('A', nullptr, &upper), 1);
  EXPECT_EQ(font->GlyphIdFromName('a', nullptr, &a), 2);
  // No Unicode value is passed here, so the code 0x62 alone has to lead to 0xF062.
  EXPECT_EQ(font->GlyphIdFromName('b', nullptr, nullptr), 3);
}

TEST(TrueTypeFallbacks, AdvancesOfAVariableFontWithoutHvarFollowThePhantomPoints) {
  const std::vector<uint8_t> inter = ReadFileBytes("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf");
  ASSERT_FALSE(inter.empty());
  SfntTables tables = ReadSfnt(inter);
  // If the source had no HVAR to remove, the test would pass without touching the fallback.
  ASSERT_EQ(tables.erase("HVAR"), 1u);
  const std::vector<uint8_t> bytes = WriteSfnt(tables);
  ISmartPtr<CTrueTypeFont> font = OpenSfnt(bytes);
  ASSERT_TRUE(font->IsVariable());
  font->SelectVariation(0x050E);  // weight 700

  OutlineTests::FreeTypeLibrary ft;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(ft.library, bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
  FT_MM_Var* axes = nullptr;
  ASSERT_EQ(FT_Get_MM_Var(face, &axes), 0);
  std::vector<FT_Fixed> coords(axes->num_axis);
  for (FT_UInt i = 0; i < axes->num_axis; ++i) {
    // Design coordinates are 16.16 fixed point, hence the shift. FreeType takes one for each axis,
    // so the other axes are given their defaults.
    coords[i] = axes->axis[i].tag == FT_MAKE_TAG('w', 'g', 'h', 't') ? 700 << 16 : axes->axis[i].def;
  }
  ASSERT_EQ(FT_Set_Var_Design_Coordinates(face, axes->num_axis, coords.data()), 0);
  FT_Done_MM_Var(ft.library, axes);

  const double unitsPerEm = face->units_per_EM;
  // A second reader with no variation selected supplies the default advances that the last check
  // compares with.
  ISmartPtr<CTrueTypeFont> regular = OpenSfnt(bytes);
  int compared = 0, differing = 0, changed = 0;
  for (FT_Long g = 0; g < face->num_glyphs; ++g) {
    // Without scaling FreeType reports font units, which is why the engine's advance in ems is
    // multiplied by the units per em. Glyphs FreeType cannot load are skipped, and the lower bound
    // on compared keeps that from emptying the test.
    if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
    ++compared;
    const double ours = font->GetAdvanceWidth(uint32_t(g)) * unitsPerEm;
    const double theirs = double(face->glyph->metrics.horiAdvance);
    // A difference of up to one unit is allowed for rounding. The count goes on past five, but
    // only the first five are reported.
    if (std::fabs(ours - theirs) > 1 && ++differing <= 5)
      ADD_FAILURE() << "glyph " << g << ": " << ours << " against " << theirs;
    if (std::fabs(theirs - regular->GetAdvanceWidth(uint32_t(g)) * unitsPerEm) > 1) ++changed;
    if (g > 400) break;  // the first glyphs are the Latin ones, most of which widen at weight 700
  }
  FT_Done_Face(face);
  EXPECT_GT(compared, 300);
  EXPECT_EQ(differing, 0);
  EXPECT_GT(changed, 100);  // the weight does widen them: the default advances would not pass
}

}  // namespace
}  // namespace TQ::FontTests
