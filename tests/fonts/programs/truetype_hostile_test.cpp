// Broken and hostile TrueType fonts end cleanly: invalid or partial, bounded in time and memory,
// never raising.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/fonts/programs/truetype_font.h"
#include "tests/common/cpu_time.h"
#include "tests/common/heap_peak.h"
#include "tests/fonts/programs/font_test_support.h"

namespace TQ::FontTests {
namespace {

using Testing::HeapPeak;

// Runs every query and draws every glyph.
void Exercise(IFontFile* font) {
  WString name;
  font->GetFamilyName(name);
  font->GetPostScriptName(name);
  const char16_t unicode = u'A';
  for (uint32_t code : {0u, 0x20u, 0x41u, 0xF041u, 0x1F600u}) {
    font->GlyphIdFromCode(code, true);
    font->GlyphIdFromCode(code, false);
    font->GlyphIdFromName(code, "A", &unicode);
    font->GlyphIdFromName(code, "space", nullptr);
  }
  tq_vector<uint16_t> ranges;
  font->GetCodeRanges(ranges);
  font->GetLineHeight(12);
  font->GetBBox();
  const uint32_t count = font->GetGlyphCount();
  for (uint32_t g = 0; g <= count && g < 70000; ++g) {
    CRecordingBuilder b;
    font->BuildGlyph(g, &b, 0);
    font->GetAdvanceWidth(g);
    font->GetVerticalGlyph(uint16_t(g));
  }
}

// A font of the fixture's tables with the given glyph records (long loca).
std::vector<uint8_t> GlyfFont(const std::vector<std::vector<uint8_t>>& glyphs) {
  SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath("outlines.ttf")));
  std::vector<uint8_t> loca, glyf;
  for (const auto& g : glyphs) {
    AppendBE32(loca, uint32_t(glyf.size()));
    glyf.insert(glyf.end(), g.begin(), g.end());
  }
  AppendBE32(loca, uint32_t(glyf.size()));
  tables["loca"] = loca;
  tables["glyf"] = glyf;
  PutBE16(tables["head"], 50, 1);
  PutBE16(tables["maxp"], 4, uint16_t(glyphs.size()));
  return WriteSfnt(tables);
}

std::vector<uint8_t> SquareGlyph() {
  std::vector<uint8_t> g;
  AppendBE16(g, 1);
  for (int i = 0; i < 4; ++i) AppendBE16(g, 0);
  AppendBE16(g, 3);  // end of the contour
  AppendBE16(g, 0);  // no instructions
  for (int i = 0; i < 4; ++i) g.push_back(0x01);
  for (int16_t x : {0, 0, 100, 0}) AppendBE16(g, uint16_t(x));
  for (int16_t y : {0, 100, 0, -100}) AppendBE16(g, uint16_t(y));
  return g;
}

std::vector<uint8_t> CompositeGlyph(uint16_t component, int copies) {
  std::vector<uint8_t> g;
  AppendBE16(g, uint16_t(-1));
  for (int i = 0; i < 4; ++i) AppendBE16(g, 0);
  for (int i = 0; i < copies; ++i) {
    AppendBE16(g, uint16_t(0x0002 | (i + 1 < copies ? 0x0020 : 0)));
    AppendBE16(g, component);
    g.push_back(uint8_t(i)), g.push_back(0);
  }
  return g;
}

template <class F>
void ExpectQuickAndSmall(F&& action) {
  const TQ::Testing::TimeBound start;
  const int64_t peak = HeapPeak::Of(action);
  EXPECT_TRUE(start.Within(1)) << start.Describe();
  EXPECT_LT(peak, int64_t{100} << 20);
}

TEST(TrueTypeHostile, CompositeThatIncludesItselfEnds) {
  ISmartPtr<IFontFile> font = OpenFont(GlyfFont({{}, SquareGlyph(), CompositeGlyph(2, 2)}));
  ASSERT_TRUE(font);
  ExpectQuickAndSmall([&] {
    CRecordingBuilder b;
    EXPECT_TRUE(font->BuildGlyph(2, &b, 0));
    EXPECT_EQ(b.begins, 1);
    EXPECT_EQ(b.ends, 1);
    EXPECT_TRUE(b.contours.empty());
  });
}

TEST(TrueTypeHostile, CompositeFanningOutHundredWideTenDeepStaysWithinItsBudget) {
  std::vector<std::vector<uint8_t>> glyphs = {{}, SquareGlyph()};
  // Glyph k draws glyph k + 1 a hundred times; the last level draws the square.
  for (uint16_t k = 2; k < 12; ++k) glyphs.push_back(CompositeGlyph(k + 1 < 12 ? k + 1 : 1, 100));
  ISmartPtr<IFontFile> font = OpenFont(GlyfFont(glyphs));
  ASSERT_TRUE(font);
  ExpectQuickAndSmall([&] {
    CRecordingBuilder b;
    EXPECT_TRUE(font->BuildGlyph(2, &b, 0));
    EXPECT_EQ(b.begins, 1);
    EXPECT_EQ(b.ends, 1);
    EXPECT_LE(b.contours.size(), 4096u);
  });
  // Real nesting still draws: one level of 100 squares.
  CRecordingBuilder b;
  EXPECT_TRUE(font->BuildGlyph(11, &b, 0));
  EXPECT_EQ(b.contours.size(), 100u);
}

TEST(TrueTypeHostile, ContourEndsThatDoNotIncreaseMakeTheGlyphUnreadable) {
  // Two contours ending at 3 and then 1.
  const std::vector<uint8_t> g = {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 0, 1, 1,
                                  1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ISmartPtr<IFontFile> font = OpenFont(GlyfFont({{}, SquareGlyph(), g}));
  ASSERT_TRUE(font);
  CRecordingBuilder b;
  EXPECT_FALSE(font->BuildGlyph(2, &b, 0));
  EXPECT_EQ(b.begins, 0);
}

TEST(TrueTypeHostile, UnitsPerEmZeroMakesTheFontInvalid) {
  SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath("outlines.ttf")));
  PutBE16(tables["head"], 18, 0);
  const std::vector<uint8_t> bytes = WriteSfnt(tables);
  EXPECT_FALSE(OpenFont(bytes));
  ISmartPtr<IStream> stream = StreamOf(bytes);
  ISmartPtr<CTrueTypeFont> font =
      MakeRef<CTrueTypeFont>(stream.Get(), false, nullptr, nullptr, 0, nullptr, 1, false);
  EXPECT_FALSE(font->IsValid());
  Exercise(font.Get());
  CRecordingBuilder b;
  EXPECT_FALSE(font->BuildGlyph(1, &b, 0));
  EXPECT_EQ(font->GetAdvanceWidth(1), 0);
}

TEST(TrueTypeHostile, ShortLocaEndsTheGlyphsItCannotLocate) {
  SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath("outlines.ttf")));
  ASSERT_EQ(BE16(&tables["head"][50]), 0);  // short offsets
  tables["loca"].resize(18);                // entries 0 to 8
  ISmartPtr<IFontFile> font = OpenFont(WriteSfnt(tables));
  ASSERT_TRUE(font);
  CRecordingBuilder seven, eight;
  EXPECT_TRUE(font->BuildGlyph(7, &seven, 0));
  EXPECT_FALSE(font->BuildGlyph(8, &eight, 0));
  EXPECT_EQ(eight.begins, 0);
}

TEST(TrueTypeHostile, CollectionClaimingFourBillionFaces) {
  std::vector<uint8_t> bytes = ReadFileBytes(FixturePath("light_and_regular.ttc"));
  PutBE32(bytes, 8, 0xFFFFFFFF);
  ExpectQuickAndSmall([&] {
    ISmartPtr<IStream> stream = StreamOf(bytes);
    ISmartPtr<CTrueTypeFont> named =
        MakeRef<CTrueTypeFont>(stream.Get(), false, nullptr, nullptr, 0, u"Nothing", 1, false);
    EXPECT_TRUE(named->IsValid());  // no face of that name: the face asked for
    ISmartPtr<CTrueTypeFont> far =
        MakeRef<CTrueTypeFont>(stream.Get(), false, nullptr, nullptr, 1000000, nullptr, 1, false);
    EXPECT_FALSE(far->IsValid());
  });
}

TEST(TrueTypeHostile, PostTablesClaimingMoreGlyphsThanTheyHold) {
  struct Case {
    const char* what;
    bool fullIndex;
    uint16_t expected;
  } cases[] = {
      {"index array past the table", false, 0},
      {"65535 glyphs naming one string", true, 65534},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> post(32, 0);
    PutBE32(post, 0, 0x00020000);
    AppendBE16(post, 65535);
    if (c.fullIndex) {
      for (int i = 0; i < 65535; ++i) AppendBE16(post, 258);
    } else {
      AppendBE16(post, 258);
    }
    post.push_back(4);
    post.insert(post.end(), {'o', 'n', 'l', 'y'});
    SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath("outlines.ttf")));
    tables["post"] = post;
    ISmartPtr<IFontFile> font = OpenFont(WriteSfnt(tables));
    ASSERT_TRUE(font);
    ExpectQuickAndSmall([&] { EXPECT_EQ(font->GlyphIdFromName(0, "only", nullptr), c.expected); });
  }
}

// A 12 KB GSUB whose 'vert' features, lookups and subtables all name one another: 100 features
// list lookup 0 a hundred times, whose hundred subtables are one subtable over 1,000 glyphs.
// Read once per font, every answer is prompt.
TEST(TrueTypeHostile, GsubNamingOneSubtableOverAndOverAnswersPromptly) {
  std::vector<uint8_t> gsub;
  AppendBE32(gsub, 0x00010000);
  AppendBE16(gsub, 0);   // no scripts
  AppendBE16(gsub, 10);  // features
  AppendBE16(gsub, 0);   // lookups, set below
  const uint16_t features = 100, indices = 100, subtables = 100, covered = 1000;
  const size_t featureTable = 2 + 6 * features;
  AppendBE16(gsub, features);
  for (int f = 0; f < features; ++f) {
    AppendBE32(gsub, 0x76657274);  // 'vert'
    AppendBE16(gsub, uint16_t(featureTable));
  }
  AppendBE16(gsub, 0);
  AppendBE16(gsub, indices);
  for (int k = 0; k < indices; ++k) AppendBE16(gsub, 0);
  PutBE16(gsub, 8, uint16_t(gsub.size()));
  const size_t lookupList = gsub.size();
  AppendBE16(gsub, 1);
  AppendBE16(gsub, 4);
  const size_t lookup = gsub.size();
  AppendBE16(gsub, 1);  // single substitution
  AppendBE16(gsub, 0);
  AppendBE16(gsub, subtables);
  const size_t subtable = 6 + 2 * subtables;
  for (int s = 0; s < subtables; ++s) AppendBE16(gsub, uint16_t(subtable));
  AppendBE16(gsub, 1);  // delta format
  AppendBE16(gsub, 6);  // coverage
  AppendBE16(gsub, 5);  // delta
  AppendBE16(gsub, 1);
  AppendBE16(gsub, covered);
  for (int g = 0; g < covered; ++g) AppendBE16(gsub, uint16_t(2000 + g));
  ASSERT_EQ(lookup - lookupList, 4u);
  ASSERT_LT(gsub.size(), 12u << 10);

  SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath("outlines.ttf")));
  tables["GSUB"] = gsub;
  ISmartPtr<IFontFile> font = OpenFont(WriteSfnt(tables));
  ASSERT_TRUE(font);
  const double seconds = Testing::CpuSeconds([&] {
    EXPECT_EQ(font->GetVerticalGlyph(2500), 2505);
    for (uint16_t g = 0; g < 20; ++g) EXPECT_EQ(font->GetVerticalGlyph(g), g);
    EXPECT_EQ(font->GetVerticalGlyph(2999), 3004);
  });
  EXPECT_LT(seconds, 0.5 * Testing::kSanitizerSlowdown);
}

// A 1 MB collection of 50,000 faces that share one directory of 50,000 records, and one last
// face named "Wanted": choosing it by name reads the shared directory once.
TEST(TrueTypeHostile, CollectionFacesSharingADirectoryAreNamedPromptly) {
  const uint32_t faces = 50000, records = 50000;
  std::vector<uint8_t> bytes;
  AppendBE32(bytes, 0x74746366);  // 'ttcf'
  AppendBE32(bytes, 0x00010000);
  AppendBE32(bytes, faces);
  const uint32_t shared = 12 + 4 * faces;
  const uint32_t named = shared + 12 + 16 * records;
  for (uint32_t i = 0; i + 1 < faces; ++i) AppendBE32(bytes, shared);
  AppendBE32(bytes, named);
  AppendBE32(bytes, 0x00010000);
  AppendBE16(bytes, uint16_t(records));
  AppendBE16(bytes, 0), AppendBE16(bytes, 0), AppendBE16(bytes, 0);
  for (uint32_t r = 0; r < records; ++r) {
    AppendBE32(bytes, 0x7A7A7A7A);  // 'zzzz'
    AppendBE32(bytes, 0), AppendBE32(bytes, 0), AppendBE32(bytes, 0);
  }
  ASSERT_EQ(bytes.size(), named);
  const std::u16string wanted = u"Wanted";
  AppendBE32(bytes, 0x00010000);
  AppendBE16(bytes, 1);
  AppendBE16(bytes, 0), AppendBE16(bytes, 0), AppendBE16(bytes, 0);
  AppendBE32(bytes, 0x6E616D65);  // 'name'
  AppendBE32(bytes, 0);
  AppendBE32(bytes, named + 28);
  AppendBE32(bytes, uint32_t(18 + 2 * wanted.size()));
  for (int v : {0, 1, 18, 3, 1, 0x0409, 1, int(2 * wanted.size()), 0}) AppendBE16(bytes, uint16_t(v));
  for (char16_t c : wanted) AppendBE16(bytes, c);

  uint32_t face = 0;
  const double seconds = Testing::CpuSeconds([&] {
    TTFTableSet set;
    EXPECT_EQ(ReadFontTables(set, bytes.data(), uint32_t(bytes.size()), face, false, nullptr, nullptr,
                             wanted.c_str(), 1),
              faces);
  });
  EXPECT_EQ(face, faces - 1);
  EXPECT_LT(seconds, 0.5 * Testing::kSanitizerSlowdown);
}

// What a font gives, glyph by glyph: its outline (empty when it draws nothing), its advance, and
// the glyphs of a few codes, after every query has run once.
struct FontYield {
  bool valid = false;
  std::vector<std::string> outlines;
  std::vector<double> advances;
  std::vector<uint32_t> codeGlyphs;
  bool finite = true;  // every coordinate and advance is a number
};

FontYield Yield(IFontFile* font) {
  Exercise(font);
  FontYield yield;
  yield.valid = font->IsValid();
  const uint32_t count = std::min<uint32_t>(font->GetGlyphCount(), 70000);
  for (uint32_t g = 0; g < count; ++g) {
    CRecordingBuilder b;
    std::string outline;
    if (font->BuildGlyph(g, &b, 0)) {
      for (size_t c = 0; c < b.contours.size(); ++c) {
        for (double v : c < b.starts.size() ? b.starts[c] : std::vector<double>{}) {
          outline += " M" + std::to_string(v);
          yield.finite = yield.finite && std::isfinite(v);
        }
        for (const Segment& segment : b.contours[c]) {
          outline += segment.kind;
          for (double v : segment.points) {
            outline += " " + std::to_string(v);
            yield.finite = yield.finite && std::isfinite(v);
          }
        }
      }
    }
    yield.outlines.push_back(outline);
    yield.advances.push_back(font->GetAdvanceWidth(g));
    yield.finite = yield.finite && std::isfinite(yield.advances.back()) && yield.advances.back() >= 0;
  }
  for (uint32_t code : {0x20u, 0x41u, 0x61u, 0xF041u}) yield.codeGlyphs.push_back(font->GlyphIdFromCode(code, false));
  return yield;
}

// A font cut short gives, for every glyph, what the whole font gives or nothing: never an
// outline, advance or glyph id read from past its end. A font with bytes changed still gives
// numbers only.
TEST(TrueTypeHostile, TruncatedAndMutatedFontsNeverFail) {
  for (const char* fixture : {"outlines.ttf", "variable.ttf"}) {
    SCOPED_TRACE(fixture);
    const std::vector<uint8_t> original = ReadFileBytes(FixturePath(fixture));
    auto open = [](const std::vector<uint8_t>& bytes, bool symbolic, bool instance) {
      ISmartPtr<IStream> stream = StreamOf(bytes);
      ISmartPtr<CTrueTypeFont> font =
          MakeRef<CTrueTypeFont>(stream.Get(), symbolic, nullptr, nullptr, 0, nullptr, 1, false);
      if (instance) font->SelectVariation(0x050E);
      return Yield(font.Get());
    };
    // An instance's glyph whose own variation data is cut keeps its default outline, while the
    // glyphs it is made of may keep theirs: its outline is compared without an instance only.
    for (bool instance : {false, true}) {
      SCOPED_TRACE(instance);
      const FontYield whole = open(original, false, instance);
      ASSERT_TRUE(whole.valid);
      ASSERT_FALSE(whole.outlines.empty());
      size_t drawn = 0;
      for (size_t cut = 0; cut < original.size(); cut += 37) {
        SCOPED_TRACE(cut);
        const FontYield part = open(std::vector<uint8_t>(original.begin(), original.begin() + cut), false, instance);
        EXPECT_TRUE(part.finite);
        EXPECT_LE(part.outlines.size(), whole.outlines.size());
        for (size_t g = 0; g < part.outlines.size() && g < whole.outlines.size(); ++g) {
          if (!part.outlines[g].empty()) {
            if (!instance) EXPECT_EQ(part.outlines[g], whole.outlines[g]) << "glyph " << g;
            ++drawn;
          }
          if (part.advances[g] != 0) EXPECT_EQ(part.advances[g], whole.advances[g]) << "glyph " << g;
        }
        for (size_t i = 0; i < part.codeGlyphs.size(); ++i) {
          if (part.codeGlyphs[i] != 0) EXPECT_EQ(part.codeGlyphs[i], whole.codeGlyphs[i]) << "code " << i;
        }
      }
      // Cuts past the outlines a glyph needs still draw it.
      EXPECT_GT(drawn, 0u);
    }
    std::mt19937 random(1313);
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> bytes = original;
      for (int k = 0; k < 8; ++k) bytes[random() % bytes.size()] = uint8_t(random());
      const FontYield mutated = open(bytes, round % 2 == 0, round % 3 == 0);
      EXPECT_TRUE(mutated.finite) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace TQ::FontTests
