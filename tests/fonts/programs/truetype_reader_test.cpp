// The TrueType reader against fontTools' answers and the fixture fonts: names, cmaps, the post
// name map, metrics, collections, obfuscated fonts and the factory.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>

#include "engine/fonts/programs/font_factory_readers.h"
#include "engine/fonts/programs/truetype_font.h"
#include "tests/fonts/programs/font_test_support.h"

namespace TQ::FontTests {
namespace {

// Builds a TrueType reader over font bytes and holds its answers against fixed numbers or
// reference files of glyph ids. Tests that need a key, a symbolic flag, a face index or a face
// name construct CTrueTypeFont here; the others go through the factory, so they also cover the
// choice of reader. Fonts with unusual tables come from a fixture that is split into tables,
// changed in memory and written back as a whole font before it is opened. Offsets in those patches
// are byte positions inside the one table.
ISmartPtr<CTrueTypeFont> OpenTrueType(const std::vector<uint8_t>& bytes, bool symbolic = false,
                                      const uint8_t* key = nullptr, uint32_t face = 0,
                                      const char16_t* faceName = nullptr) {
  ISmartPtr<IStream> stream = StreamOf(bytes);
  return MakeRef<CTrueTypeFont>(stream.Get(), symbolic, key, nullptr, face, faceName, 1, false);
}

// An empty field between two tabs is kept, but an empty one after the last tab is not: "a", tab,
// tab, "b" gives three parts, while "a", tab gives one. A listing row must therefore have text in
// its last column to split into four.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::stringstream s(line);
  std::string part;
  while (std::getline(s, part, '\t')) parts.push_back(part);
  return parts;
}

TEST(TrueTypeReader, NamesAndUnicodeMapsOfSystemFontsEqualFontTools) {
  std::ifstream listing(FixturePath("reference/system_fonts.txt"));
  // Counts the fonts compared. A listing that can't be opened runs the loop zero times, and only
  // the lower bound after the loop turns that into a failure.
  int fonts = 0;
  std::string line;
  while (std::getline(listing, line)) {
    const std::vector<std::string> f = SplitTabs(line);
    // The columns are the font's path, its family name, its PostScript name and the name of the
    // file with its expected code and glyph pairs. The check is an assertion because the lines
    // after it index all four.
    ASSERT_EQ(f.size(), 4u) << line;
    SCOPED_TRACE(f[0]);
    ISmartPtr<IFontFile> font = OpenFont(ReadFileBytes(f[0]));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetFormat(), FontFormatTrueType);
    WString name;
    font->GetFamilyName(name);
    EXPECT_EQ(Narrow(name), f[1]);
    font->GetPostScriptName(name);
    EXPECT_EQ(Narrow(name), f[2]);
    EXPECT_TRUE(font->HasUnicodeCmap());

    std::ifstream cmap(FixturePath("reference/" + f[3]));
    uint32_t code = 0, glyph = 0;
    int mismatches = 0, codes = 0;
    while (cmap >> code >> glyph) {
      ++codes;
      // The count goes up only when the glyphs differ, since the right side of the && is not
      // evaluated otherwise. The first three differences are printed and the rest are just
      // counted, so one bad cmap doesn't flood the log.
      if (font->GlyphIdFromCode(code, false) != glyph && ++mismatches <= 3) {
        ADD_FAILURE() << "code " << code << ": " << font->GlyphIdFromCode(code, false) << " against "
                      << glyph;
      }
    }
    // Without a lower bound an absent or empty reference file would pass, with zero codes read and
    // zero mismatches.
    EXPECT_GT(codes, 200);
    EXPECT_EQ(mismatches, 0);
    ++fonts;
  }
  EXPECT_GE(fonts, 30);
}

TEST(TrueTypeReader, PostNamesFindEveryNamedGlyphOfDejaVuSans) {
  ISmartPtr<IFontFile> font = OpenFont(ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  ASSERT_TRUE(font);
  // Names through the post table (no Unicode value given): a few of its own glyph names, from
  // the standard Macintosh set and from the font's strings.
  // The ids are fontTools' getGlyphID for the same names.
  const struct {
    const char* name;
    uint16_t glyph;
  } cases[] = {{"A", 36}, {"space", 3}, {"Euro", 2948}, {"uni0400", 917}, {"Aogonek", 198}, {"zero", 19}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The null third argument means that no Unicode value is offered, so the answer has to come
    // from the name.
    EXPECT_EQ(font->GlyphIdFromName(0, c.name, nullptr), c.glyph);
  }
  // The Unicode value wins for a non-symbolic font with a Unicode cmap.
  const char16_t a = u'A';
  // By name alone "zero" is glyph 19, so getting the glyph of the letter A shows that the name was
  // passed over.
  EXPECT_EQ(font->GlyphIdFromName(0, "zero", &a), font->GlyphIdFromCode(u'A', false));
}

TEST(TrueTypeReader, FixtureMetricsAndNames) {
  ISmartPtr<IFontFile> font = OpenFont(ReadFileBytes(FixturePath("outlines.ttf")));
  ASSERT_TRUE(font);
  WString name;
  font->GetFamilyName(name);
  EXPECT_EQ(Narrow(name), "Outline Fixture");
  font->GetPostScriptName(name);
  EXPECT_EQ(Narrow(name), "OutlineFixture-Regular");
  EXPECT_FALSE(font->IsEmbedded());
  // Metrics come back as fractions of the em, which is 1000 units here: an ascent of 0.9 is 900
  // units. The descent is negative because it lies below the baseline.
  EXPECT_DOUBLE_EQ(font->GetAscent(), 0.9);
  EXPECT_DOUBLE_EQ(font->GetDescent(), -0.25);
  EXPECT_DOUBLE_EQ(font->GetLineGap(), 0.09);
  EXPECT_DOUBLE_EQ(font->GetAvgCharWidth(), 0.48);
  EXPECT_DOUBLE_EQ(font->GetStrikeoutPosition(), 0.3);
  EXPECT_DOUBLE_EQ(font->GetStrikeoutSize(), 0.05);
  EXPECT_EQ(font->GetWeight(), 700);
  EXPECT_EQ(font->GetWidthClass(), 3);
  EXPECT_DOUBLE_EQ(font->GetItalicAngle(), -12);
  EXPECT_TRUE(font->IsItalic());
  EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(1), 0.51);
  const tq_rect box = font->GetBBox();
  EXPECT_DOUBLE_EQ(box.x, -0.003);
  EXPECT_DOUBLE_EQ(box.y, -0.005);
}

// The fixture with one table patched.
std::vector<uint8_t> Patched(const std::string& fixture, const std::string& tag,
                             const std::function<void(std::vector<uint8_t>&)>& patch) {
  SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath(fixture)));
  // at() throws for a tag the fixture doesn't have, so a mistyped tag stops the test instead of
  // adding a new table. The patch gets the table by reference and may resize it.
  patch(tables.at(tag));
  return WriteSfnt(tables);
}

TEST(TrueTypeReader, MetricsTablesThatAreTooShortOrEmptyAreIgnored) {
  // The field usWinDescent takes bytes 76 and 77 of OS/2, so 78 bytes is the shortest table that
  // holds it. With 77 bytes, or with a zero in that field, ascent, descent and weight all leave
  // the OS/2 values together. The italic answer stays true there because it follows the angle in
  // post: -12 counts as italic, -4.5 does not. That angle is 16.16 fixed point, and it is cast
  // through int32_t because converting a negative double straight to an unsigned type is
  // undefined.
  struct Case {
    const char* what;
    std::string tag;
    std::function<void(std::vector<uint8_t>&)> patch;
    double ascent, descent;
    uint16_t weight;
    bool italic;
  } cases[] = {
      {"OS/2 of 77 bytes", "OS/2", [](auto& t) { t.resize(77); }, 0.8, -0.2, 400, true},
      {"usWinDescent 0", "OS/2", [](auto& t) { PutBE16(t, 76, 0); }, 0.8, -0.2, 400, true},
      {"OS/2 of 78 bytes", "OS/2", [](auto& t) { t.resize(78); }, 0.9, -0.25, 700, true},
      {"post angle -4.5", "post", [](auto& t) { PutBE32(t, 4, uint32_t(int32_t(-4.5 * 65536))); }, 0.9, -0.25,
       700, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ISmartPtr<IFontFile> font = OpenFont(Patched("outlines.ttf", c.tag, c.patch));
    ASSERT_TRUE(font);
    EXPECT_DOUBLE_EQ(font->GetAscent(), c.ascent);
    EXPECT_DOUBLE_EQ(font->GetDescent(), c.descent);
    EXPECT_EQ(font->GetWeight(), c.weight);
    EXPECT_EQ(font->IsItalic(), c.italic);
  }
}

TEST(TrueTypeReader, AdvancesBeyondTheLongMetricsRepeatTheLastOne) {
  // Offset 34 of hhea is the number of long metrics. With 2, only glyphs 0 and 1 have an advance
  // of their own, so glyph 7 repeats the 510 units of glyph 1. Glyph 60000 lies far beyond the
  // font's ten glyphs and gets the same answer.
  ISmartPtr<IFontFile> font = OpenFont(Patched("outlines.ttf", "hhea", [](auto& t) { PutBE16(t, 34, 2); }));
  ASSERT_TRUE(font);
  EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(1), 0.51);
  EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(7), 0.51);
  EXPECT_DOUBLE_EQ(font->GetAdvanceWidth(60000), 0.51);
}

TEST(TrueTypeReader, LineHeightIsNeverBelowTheSize) {
  SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath("outlines.ttf")));
  // One byte short of holding usWinDescent, OS/2 is passed over and the line height comes from the
  // hhea values set next: ascender, descender and line gap.
  tables.at("OS/2").resize(77);
  PutBE16(tables.at("hhea"), 4, 500);
  PutBE16(tables.at("hhea"), 6, uint16_t(-200));
  PutBE16(tables.at("hhea"), 8, 100);
  ISmartPtr<IFontFile> font = OpenFont(WriteSfnt(tables));
  ASSERT_TRUE(font);
  // The hhea values add up to 500 + 200 + 100 = 800 units, which is 8 at size 10, so the size
  // itself is returned.
  EXPECT_DOUBLE_EQ(font->GetLineHeight(10), 10);
  PutBE16(tables.at("hhea"), 4, 1000);
  font = OpenFont(WriteSfnt(tables));
  // With an ascender of 1000 the sum is 1300 units, and 1.3 × 10 = 13 is above the size and is
  // used as it is.
  EXPECT_DOUBLE_EQ(font->GetLineHeight(10), 13);
}

TEST(TrueTypeReader, UnicodeMapsOfTheFixture) {
  ISmartPtr<IFontFile> font = OpenFont(ReadFileBytes(FixturePath("outlines.ttf")));
  ASSERT_TRUE(font);
  // Format 12 under (3,10) answers only when full Unicode is allowed.
  EXPECT_EQ(font->GlyphIdFromCode(0x1F601, true), 2);
  EXPECT_EQ(font->GlyphIdFromCode(0x1F601, false), 0);
  EXPECT_EQ(font->GlyphIdFromCode(0x41, true), 1);
  EXPECT_EQ(font->GlyphIdFromCode(0x41, false), 1);
  const uint16_t codes[] = {0x41, 0x42, 0x43, 0x44, 0x45, 0x20};
  // One of the six codes has no glyph and is left out of the count.
  EXPECT_EQ(font->CountMappedCodes(codes, 6), 5);
  tq_vector<uint16_t> ranges;
  font->GetCodeRanges(ranges);
  ASSERT_GE(ranges.size(), 4u);
  // The ranges are a flat list of first and last codes, and the closing pair is 0xFFFF to 0xFFFF.
  EXPECT_EQ(ranges[ranges.size() - 2], 0xFFFF);
  EXPECT_EQ(ranges.back(), 0xFFFF);
  // Glyph names through post, also when the Unicode value maps to nothing.
  const char16_t unmapped = 0x7F;
  EXPECT_EQ(font->GlyphIdFromName(0, "offstart", nullptr), 3);
  // The Unicode value is tried first, finds no glyph, and the lookup goes on to the name. A value
  // that does map would have decided the result.
  EXPECT_EQ(font->GlyphIdFromName(0, "alloff", &unmapped), 2);
  EXPECT_EQ(font->GlyphIdFromName(0, "no-such-glyph", nullptr), 0);
  EXPECT_EQ(font->GlyphIdFromName(0, nullptr, nullptr), 0);
}

TEST(TrueTypeReader, SymbolicFontsPlaceSingleBytesAtTheFirstCodeOfTheSymbolMap) {
  const std::vector<uint8_t> bytes = ReadFileBytes(FixturePath("symbol.ttf"));
  // The answers must be the same with and without the caller's flag, so they can't depend on the
  // caller knowing that the font is symbolic.
  for (bool symbolic : {false, true}) {
    SCOPED_TRACE(symbolic);
    ISmartPtr<CTrueTypeFont> font = OpenTrueType(bytes, symbolic);
    ASSERT_TRUE(font->IsValid());
    EXPECT_FALSE(font->HasUnicodeCmap());
    EXPECT_EQ(font->GlyphIdFromCode(0x41, false), 2);
    EXPECT_EQ(font->GlyphIdFromCode(0x20, false), 1);
    // With no Unicode value given, the result is the glyph that code 0x41 has in the lookup above.
    EXPECT_EQ(font->GlyphIdFromName(0x41, "a", nullptr), 2);
    tq_vector<uint16_t> ranges;
    font->GetCodeRanges(ranges);
    // Without a Unicode cmap the whole 16-bit range is reported as one pair.
    EXPECT_EQ(ranges, (tq_vector<uint16_t>{0, 0xFFFF}));
  }
}

TEST(TrueTypeReader, DttfRemapsCmapResults) {
  ISmartPtr<CTrueTypeFont> font = OpenTrueType(ReadFileBytes(FixturePath("dttf.ttf")));
  ASSERT_TRUE(font->IsValid());
  EXPECT_TRUE(font->HasReverseCmap());
  EXPECT_EQ(font->GlyphIdFromCode(0x41, false), 2);  // glyph 5 stands for 2
  EXPECT_EQ(font->GlyphIdFromCode(0x42, false), 3);  // glyph 3 has no entry
  const uint16_t glyphs[] = {5, 3, 1};
  uint16_t codes[3] = {};
  // What is written to the codes array are the glyph ids after the remap: 5 becomes 2, while 3 and
  // 1 have no entry and stay as they are.
  font->GlyphsToCodes(glyphs, codes, 3);
  EXPECT_EQ(codes[0], 2);
  EXPECT_EQ(codes[1], 3);
  EXPECT_EQ(codes[2], 1);
}

// A cmap with one format-4 subtable under (3,1) made of the given segments (end, start, delta,
// range offset), the glyph array after them.
std::vector<uint8_t> Format4Cmap(const std::vector<std::array<uint16_t, 4>>& segments,
                                 const std::vector<uint16_t>& glyphs, int segCountX2 = -1) {
  std::vector<uint8_t> sub;
  AppendBE16(sub, 4);
  AppendBE16(sub, 0);  // length, patched below
  AppendBE16(sub, 0);
  // An explicit segCountX2 changes only this header field. The arrays below keep their real
  // length, which is how the damaged cases make the header and the data disagree.
  AppendBE16(sub, segCountX2 >= 0 ? uint16_t(segCountX2) : uint16_t(segments.size() * 2));
  AppendBE16(sub, 0), AppendBE16(sub, 0), AppendBE16(sub, 0);
  for (const auto& s : segments) AppendBE16(sub, s[0]);
  // The format has a reserved word between the end codes and the start codes. Without it every
  // later array would be read one word off.
  AppendBE16(sub, 0);
  // The table stores each property as an array of its own, so the segments are written column by
  // column: all starts, then all deltas, then all range offsets.
  for (int k = 1; k < 4; ++k) {
    for (const auto& s : segments) AppendBE16(sub, s[k]);
  }
  for (uint16_t g : glyphs) AppendBE16(sub, g);
  PutBE16(sub, 2, uint16_t(sub.size()));
  std::vector<uint8_t> cmap;
  // Version 0, one record, platform 3, encoding 1, and the subtable at offset 12, straight after
  // the 4-byte header and the 8-byte record.
  AppendBE16(cmap, 0), AppendBE16(cmap, 1), AppendBE16(cmap, 3), AppendBE16(cmap, 1), AppendBE32(cmap, 12);
  cmap.insert(cmap.end(), sub.begin(), sub.end());
  return cmap;
}

TEST(TrueTypeReader, Format4Segments) {
  // The first segment whose end is not below the code decides, even if the code lies before its
  // start. With a zero range offset the glyph is code plus delta, so 65 - 29 = 36. With an offset,
  // the word found in the glyph array gets the delta: for 0x41 that is 7 + 2 = 9. A zero word
  // there means no glyph and the delta is not added. An odd segCountX2 is halved downwards, so 3
  // leaves one segment and 65 + 5 = 0x46.
  struct Case {
    const char* what;
    std::vector<uint8_t> cmap;
    uint32_t code;
    uint16_t glyph;
  } cases[] = {
      {"idDelta -29", Format4Cmap({{0x41, 0x41, uint16_t(-29), 0}, {0xFFFF, 0xFFFF, 1, 0}}, {}), 0x41, 36},
      {"before the deciding segment's start", Format4Cmap({{0x50, 0x45, 0, 0}, {0xFFFF, 0xFFFF, 1, 0}}, {}),
       0x41, 0},
      // idRangeOffset 4 from the first segment's word: two words on, the glyph array.
      {"glyph array", Format4Cmap({{0x42, 0x41, 2, 4}, {0xFFFF, 0xFFFF, 1, 0}}, {7, 0}), 0x41, 9},
      {"glyph array zero stays zero", Format4Cmap({{0x42, 0x41, 2, 4}, {0xFFFF, 0xFFFF, 1, 0}}, {7, 0}), 0x42,
       0},
      {"glyph array past the table", Format4Cmap({{0x42, 0x41, 2, 400}, {0xFFFF, 0xFFFF, 1, 0}}, {7, 0}),
       0x41, 0},
      {"segCountX2 0", Format4Cmap({{0x41, 0x41, 5, 0}}, {}, 0), 0x41, 0},
      {"segCountX2 odd", Format4Cmap({{0x41, 0x41, 5, 0}}, {}, 3), 0x41, 0x46},
      {"segCount past the table", Format4Cmap({{0x41, 0x41, 5, 0}}, {}, 0xFFFE), 0x41, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath("outlines.ttf")));
    tables["cmap"] = c.cmap;
    // Raises the glyph count from 10 to 100, so that expected glyphs such as 36 and 70 exist in
    // the font.
    PutBE16(tables["maxp"], 4, 100);
    ISmartPtr<IFontFile> font = OpenFont(WriteSfnt(tables));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GlyphIdFromCode(c.code, false), c.glyph);
    tq_vector<uint16_t> ranges;
    font->GetCodeRanges(ranges);
    // The range list must have entries for the damaged cmaps as well.
    EXPECT_FALSE(ranges.empty());
  }
}

TEST(TrueTypeReader, CollectionFacesAreChosenByName) {
  struct Case {
    const char* file;
    const char16_t* name;
    // The face index expected after the choice, then the number of faces in the collection. Every
    // named case asks for face 0, so a 1 here can only come from the name.
    uint32_t face, faces;
  } cases[] = {
      {"light_and_regular.ttc", u"Foo", 1, 2},  // the exact name beats Foo Light before it
      {"light_and_black.ttc", u"Foo", 1, 3},    // no exact name: the first with a weight word
      {"light_and_black.ttc", u"Bar", 0, 3},
      {"light_and_black.ttc", u"Fo", 0, 3},           // no match at all: the face asked for
      {"light_and_regular.ttc", u"Foo Light", 0, 2},  // exact
      {"light_and_regular.ttc", nullptr, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ISmartPtr<CTrueTypeFont> font =
        OpenTrueType(ReadFileBytes(FixturePath(c.file)), false, nullptr, 0, c.name);
    EXPECT_TRUE(font->IsValid());
    EXPECT_EQ(font->GetFaceCount(), c.faces);
    EXPECT_EQ(font->GetFaceIndex(), c.face);
  }
  ISmartPtr<CTrueTypeFont> beyond =
      OpenTrueType(ReadFileBytes(FixturePath("light_and_regular.ttc")), false, nullptr, 2);
  // Index 2 is past the two faces. The reader is then not valid, but it still reports how many
  // faces the file has.
  EXPECT_FALSE(beyond->IsValid());
  EXPECT_EQ(beyond->GetFaceCount(), 2u);
  ISmartPtr<CTrueTypeFont> second =
      OpenTrueType(ReadFileBytes(FixturePath("light_and_regular.ttc")), false, nullptr, 1);
  WString name;
  second->GetFamilyName(name);
  EXPECT_EQ(Narrow(name), "Foo");
}

TEST(TrueTypeReader, ObfuscatedFontsOpenWithTheirKeyAndDrawAsTheOriginal) {
  const std::vector<uint8_t> original = ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = uint8_t(0x5A + 7 * i);
  std::vector<uint8_t> hidden = original;
  // The first 32 bytes are XORed with the key in reverse order: byte 0 with key[31], byte 31 with
  // key[0]. XOR undoes itself, so the same step with the same key restores the font.
  for (int o = 0; o < 32; ++o) hidden[o] ^= key[31 - o];

  ISmartPtr<CTrueTypeFont> font = OpenTrueType(hidden, false, key);
  ISmartPtr<CTrueTypeFont> plain = OpenTrueType(original);
  ASSERT_TRUE(font->IsValid());
  EXPECT_EQ(font->GetGlyphCount(), plain->GetGlyphCount());
  for (uint32_t code : {u'A', u'g', u'&', u'\u00E9'}) {
    const uint16_t glyph = font->GlyphIdFromCode(code, false);
    EXPECT_EQ(glyph, plain->GlyphIdFromCode(code, false));
    CRecordingBuilder a, b;
    EXPECT_TRUE(font->BuildGlyph(glyph, &a, 0));
    plain->BuildGlyph(glyph, &b, 0);
    // The sizes are assertions because the loops below index both recordings by the counts of the
    // first.
    ASSERT_EQ(a.contours.size(), b.contours.size());
    for (size_t c = 0; c < a.contours.size(); ++c) {
      ASSERT_EQ(a.contours[c].size(), b.contours[c].size());
      for (size_t s = 0; s < a.contours[c].size(); ++s)
        EXPECT_EQ(a.contours[c][s].points, b.contours[c][s].points);
    }
  }
}

TEST(TrueTypeReader, FactoryPicksTheReaderOrNone) {
  EXPECT_FALSE(OpenFont({}));
  ISmartPtr<IStream> none;
  EXPECT_FALSE(CreateFontFile(none, 0, nullptr, 1));

  // A fixed seed gives the same 4096 bytes in every run.
  std::mt19937 random(13);
  std::vector<uint8_t> noise(4096);
  for (uint8_t& b : noise) b = uint8_t(random());
  EXPECT_FALSE(OpenFont(noise));

  // The stream is held in a named pointer because the factory takes it over and leaves the pointer
  // null, which is checked below.
  ISmartPtr<IStream> holder = StreamOf(ReadFileBytes(FixturePath("outlines.ttf")));
  ISmartPtr<IFontFile> font = CreateFontFile(holder, 0, nullptr, 1);
  ASSERT_TRUE(font);
  EXPECT_FALSE(holder);  // taken over
  EXPECT_EQ(font->GetFormat(), FontFormatTrueType);
  EXPECT_EQ(font->GetGlyphCount(), 10);
}

TEST(TrueTypeReader, OpenTypeFontsDrawAndMapThroughTheirTables) {
  // An OpenType font with CFF outlines is read by the TrueType reader, its outlines by the CFF
  // program inside it.
  const std::vector<uint8_t> otf =
      ReadFileBytes("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  ASSERT_FALSE(otf.empty());
  ISmartPtr<IFontFile> opentype = OpenFont(otf);
  ASSERT_TRUE(opentype);
  EXPECT_EQ(opentype->GetFormat(), FontFormatOpenTypeCFF);
  // Codes go through the cmap, not through the CFF program's own code table.
  EXPECT_NE(opentype->GlyphIdFromCode(u'A', false), 65);
  // Both ways to the letter, by code and by name, have to end at the same glyph.
  EXPECT_EQ(opentype->GlyphIdFromCode(u'A', false), opentype->GlyphIdFromName(0, "A", nullptr));
}

TEST(TrueTypeReader, ProgramBytesCopyOutAsRead) {
  const std::vector<uint8_t> bytes = ReadFileBytes(FixturePath("outlines.ttf"));
  ISmartPtr<IFontFile> font = OpenFont(bytes);
  ASSERT_TRUE(font);
  // Two references are needed: CopyFontProgram takes over the holder and leaves it null, and this
  // one keeps the stream alive so that its bytes can be compared.
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  ISmartPtr<IStream> holder = out;
  font->CopyFontProgram(holder);
  EXPECT_FALSE(holder);
  // The sizes must match first, or the comparison below could read past the end of the shorter
  // buffer.
  ASSERT_EQ(out->GetSize(), bytes.size());
  uint64_t available = 0;
  EXPECT_EQ(std::memcmp(out->GetBuffer(available, 0), bytes.data(), bytes.size()), 0);
}

TEST(TrueTypeReader, OnlyFontsWithAMathTableOfferMathData) {
  ISmartPtr<CTrueTypeFont> math =
      OpenTrueType(ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf"));
  ASSERT_TRUE(math->IsValid());
  ASSERT_NE(math->GetMathFont(), nullptr);
  // The axis height is a fraction of the em, like the other metrics.
  EXPECT_DOUBLE_EQ(math->GetMathFont()->GetAxisHeight(), 0.275);
  EXPECT_EQ(OpenTrueType(ReadFileBytes(FixturePath("outlines.ttf")))->GetMathFont(), nullptr);
}

}  // namespace
}  // namespace TQ::FontTests
