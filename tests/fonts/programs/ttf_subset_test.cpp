// Subsetting of TrueType tables over small hand-made table sets: what is kept and renumbered,
// how glyph data, metrics and offsets follow, and damaged offsets and metrics.

#include "engine/fonts/programs/ttf_subset.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/fonts/programs/ttf_table_set.h"
#include "engine/foundation/errors.h"
#include "tests/common/cpu_time.h"
#include "tests/common/heap_peak.h"
#include "tests/fonts/programs/font_test_support.h"

namespace TQ::FontTests {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds whole table sets in memory, subsets them and compares every table that the subsetter
// rewrites with values worked out by hand. A Font describes the glyphs, offsets and metrics, Make
// turns it into table bytes, and Fill hands those to a table set either as copies or as borrowed
// memory. Check then runs the subsetter and reads the tables back. A borrowing set points into the
// Source, so the Source has to outlive it. The later tests go around Check to cover missing
// tables, the marking of components, and input built to cost much time or memory.
constexpr uint32_t Tag(const char* t) { return FontTag(t[0], t[1], t[2], t[3]); }

// A square of the given size: 34 bytes, `pad` zero bytes after it.
Bytes Simple(int16_t size, size_t pad = 0) {
  // The length is 10 bytes of header, 2 for the last point index, 2 for the instruction length, 4
  // flags and 8 bytes each for x and y, together 34. Different sizes give different bytes, so a
  // glyph copied from the wrong place is noticed.
  Bytes g;
  AppendBE16(g, 1);
  for (int v : {0, 0, int(size), int(size)}) AppendBE16(g, uint16_t(v));
  AppendBE16(g, 3);
  AppendBE16(g, 0);
  // Flag 0x01 marks a point on the curve. The short-coordinate bits are clear, so each coordinate
  // below takes a full 16-bit word.
  for (int i = 0; i < 4; ++i) g.push_back(0x01);
  // Coordinates are differences from the point before. For size 10 the points are (0,0), (0,10),
  // (10,10) and (10,0).
  for (int x : {0, 0, int(size), 0}) AppendBE16(g, uint16_t(x));
  for (int y : {0, int(size), 0, -int(size)}) AppendBE16(g, uint16_t(y));
  g.resize(g.size() + pad, 0);
  return g;
}

// A composite of the components, whose records take each of the argument and scale forms in turn.
Bytes Composite(const std::vector<uint16_t>& components) {
  Bytes g;
  // A negative contour count marks the glyph as a composite.
  AppendBE16(g, uint16_t(-1));
  for (int i = 0; i < 4; ++i) AppendBE16(g, 0);
  // Word arguments with one scale, byte arguments with separate x and y scales, word arguments
  // with a 2×2 matrix, and byte arguments alone. The array below has the number of bytes after the
  // component id for each form, arguments plus scale.
  static const uint16_t kForms[] = {0x0001 | 0x0008, 0x0040, 0x0001 | 0x0080, 0x0002};
  static const size_t kExtra[] = {4 + 2, 2 + 4, 4 + 8, 2};
  for (size_t i = 0; i < components.size(); ++i) {
    const bool more = i + 1 < components.size();
    // Bit 0x0020 says that another component follows, so it is left off the last one.
    AppendBE16(g, uint16_t(kForms[i % 4] | (more ? 0x0020 : 0)));
    AppendBE16(g, components[i]);
    // The arguments and scales are filled with 0x11, 0x22 and so on, so a byte that was moved or
    // overwritten shows up in the comparison.
    for (size_t k = 0; k < kExtra[i % 4]; ++k) g.push_back(uint8_t(0x11 * (k + 1)));
  }
  return g;
}

// The component ids of a composite record.
std::vector<uint16_t> ComponentsOf(const uint8_t* g, size_t length) {
  std::vector<uint16_t> ids;
  // A simple glyph, an empty one and one with nothing after its header all give an empty list.
  if (length <= 10 || int16_t(BE16(g)) >= 0) return ids;
  size_t pos = 10;
  while (pos + 4 <= length) {
    const uint16_t flags = BE16(g + pos);
    ids.push_back(BE16(g + pos + 2));
    if (!(flags & 0x20)) break;
    // Six bytes cover the flags, the id and two byte arguments. Word arguments add 2, and the
    // scale forms add 2, 4 or 8. The first form written by Composite is 6 + 2 + 2 = 10 bytes long.
    pos += 6 + ((flags & 1) ? 2 : 0) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
  }
  return ids;
}

struct Font {
  std::vector<Bytes> glyphs;
  // Format 0 stores each offset halved in 16 bits, format 1 stores it as it is in 32 bits.
  uint16_t format = 1;
  std::vector<uint32_t> loca;     // byte offsets; empty: the glyphs one after another
  uint16_t numberOfHMetrics = 0;  // 0: every glyph
  uint16_t numGlyphs = 0;         // 0: as many as the glyphs or offsets say
  std::vector<uint16_t> hmtx;     // empty: advance 100 + g and bearing 10 + g
};

// The bytes of the six tables. A set filled without copies points into these vectors, so they must
// not change size or go away while it is in use.
struct Source {
  Bytes head, hhea, maxp, loca, glyf, hmtx;
};

Source Make(const Font& f) {
  Source s;
  std::vector<uint32_t> offsets = f.loca;
  if (offsets.empty()) {
    for (const Bytes& g : f.glyphs) {
      offsets.push_back(uint32_t(s.glyf.size()));
      s.glyf.insert(s.glyf.end(), g.begin(), g.end());
    }
    // There is one offset more than there are glyphs, because a glyph ends where the next one
    // starts.
    offsets.push_back(uint32_t(s.glyf.size()));
  } else {
    for (const Bytes& g : f.glyphs) s.glyf.insert(s.glyf.end(), g.begin(), g.end());
  }
  // Halving drops the low bit, so offsets in a format 0 font have to be even. An offset of 40000
  // is stored as 20000.
  for (uint32_t o : offsets) f.format == 0 ? AppendBE16(s.loca, uint16_t(o / 2)) : AppendBE32(s.loca, o);
  const uint16_t count =
      f.numGlyphs ? f.numGlyphs : uint16_t(f.loca.empty() ? f.glyphs.size() : f.loca.size() - 1);
  const uint16_t hmetrics = f.numberOfHMetrics ? f.numberOfHMetrics : count;
  s.head.assign(54, 0);
  PutBE16(s.head, 18, 1000);
  PutBE16(s.head, 50, f.format);
  s.hhea.assign(36, 0);
  PutBE16(s.hhea, 34, hmetrics);
  s.maxp.assign(32, 0);
  PutBE16(s.maxp, 4, count);
  if (f.hmtx.empty()) {
    for (uint16_t g = 0; g < count; ++g) {
      // Glyphs below the long count get an advance and a bearing, the others a bearing only. Three
      // glyphs with one long metric give 100, 10, 11, 12.
      if (g < hmetrics) AppendBE16(s.hmtx, uint16_t(100 + g));
      AppendBE16(s.hmtx, uint16_t(10 + g));
    }
  } else {
    for (uint16_t v : f.hmtx) AppendBE16(s.hmtx, v);
  }
  return s;
}

// The set over the source's tables (but `skip`): copies, or borrowing them.
void Fill(TTFTableSet& set, const Source& s, bool owned, const char* skip = "") {
  const std::pair<const char*, const Bytes*> tables[] = {{"head", &s.head}, {"hhea", &s.hhea},
                                                         {"maxp", &s.maxp}, {"loca", &s.loca},
                                                         {"glyf", &s.glyf}, {"hmtx", &s.hmtx}};
  // A skip text that is not a tag, such as "short maxp", matches nothing, so all six tables go in
  // and the caller can damage one afterwards.
  for (const auto& [tag, bytes] : tables)
    if (std::string(tag) != skip)
      set.AddTable(Tag(tag), uint32_t(bytes->size()), bytes->empty() ? nullptr : bytes->data(), owned);
}

Bytes TableBytes(TTFTableSet& set, const char* tag) {
  const TTFTable* t = set.FindTable(Tag(tag));
  // An absent table and an empty one both come back as no bytes.
  return t ? Bytes(t->GetData(), t->GetData() + t->GetLength()) : Bytes();
}

// The cases are filled by position, so the order of the fields matters, and a new field needs a
// default and a place at the end.
struct Case {
  const char* name;
  Font font;
  std::vector<uint16_t> request;
  std::map<uint16_t, uint16_t> codes;
  // Includes glyph 0, which is kept without being asked for, and the components that requested
  // glyphs pull in.
  std::vector<uint16_t> kept;  // old ids by new id
  // Source glyf bytes of each new glyph; empty: the kept glyphs' own records.
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  std::map<uint16_t, std::vector<uint16_t>> components = {};  // new id → new component ids
  std::vector<uint16_t> hmtx = {};                            // the new hmtx as 16-bit values
  uint16_t numberOfHMetrics = 0;
  std::map<uint16_t, uint16_t> newCodes = {};
  std::vector<uint32_t> loca = {};  // raw new entries; empty: not checked
  uint16_t format = 1;
};

Font Eight(uint16_t numberOfHMetrics = 0) {
  Font f;
  // Glyph 5 is the only composite and needs glyphs 2 and 3.
  f.glyphs = {Simple(10), Simple(20),        Simple(30), Simple(40),
              Simple(50), Composite({2, 3}), Simple(60), Simple(70)};
  f.numberOfHMetrics = numberOfHMetrics;
  return f;
}

Font ShortLoca() {
  Font f;
  // The padding makes the glyphs 36, 34 and 34 bytes long. Keeping 0 and 2 gives byte offsets 0,
  // 36 and 70, stored as 0, 18 and 35.
  f.glyphs = {Simple(10, 2), Simple(20), Simple(30)};
  f.format = 0;
  return f;
}

// Glyph data: 0 [0,34), 1 [34,68), 2 [68,102), 3 [102,136); the offsets say otherwise.
Font Damaged(std::vector<uint32_t> loca) {
  Font f;
  f.glyphs = {Simple(10), Simple(20), Simple(30), Simple(40)};
  f.loca = std::move(loca);
  return f;
}

Font Chain() {
  Font f;
  // Glyph 1 leads to 2, 3 and 4 in turn. Glyph 2 also names 9, which is past the six glyphs, and
  // glyph 5 names itself twice.
  f.glyphs = {Simple(10), Composite({2}), Composite({3, 9}), Composite({4}), Simple(40), Composite({5, 5})};
  return f;
}

// Short offsets: glyphs 0, 2, 4 and 6 all name the same 40,000 bytes, 1, 3 and 5 run backwards.
Font Outgrowing() {
  Font f;
  // The 34 bytes of the square are padded to 40,000. Four kept copies need 160,000 bytes, and a
  // short offset reaches 65535 × 2 = 131,070 at most, so the result has to use long offsets.
  f.glyphs = {Simple(10, 40000 - 34)};
  f.format = 0;
  f.loca = {0, 40000, 0, 40000, 0, 40000, 0, 40000};
  return f;
}

void Check(const Case& c, bool owned, Bytes (&out)[4]) {
  const Source source = Make(c.font);
  TTFTableSet set;
  Fill(set, source, owned);
  FontGlyphMap glyphs, codes;
  // The request is the set of keys. The zeros are placeholders that the subsetter replaces with
  // new ids, and it also adds the glyphs that it keeps on its own.
  for (uint16_t g : c.request) glyphs[g] = 0;
  for (const auto& [code, g] : c.codes) codes[code] = g;
  SubsetTrueTypeTables(set, codes, glyphs);

  FontGlyphMap expectedGlyphs;
  for (size_t i = 0; i < c.kept.size(); ++i) expectedGlyphs[c.kept[i]] = uint16_t(i);
  EXPECT_EQ(glyphs, expectedGlyphs);
  // Copied into an ordered map so that it can be compared with the expected one.
  EXPECT_EQ((std::map<uint16_t, uint16_t>(codes.begin(), codes.end())), c.newCodes);

  const Bytes maxp = TableBytes(set, "maxp"), hhea = TableBytes(set, "hhea"), head = TableBytes(set, "head");
  const Bytes loca = TableBytes(set, "loca"), glyf = TableBytes(set, "glyf"), hmtx = TableBytes(set, "hmtx");
  EXPECT_EQ(BE16(&maxp[4]), c.kept.size());
  EXPECT_EQ(BE16(&hhea[34]), c.numberOfHMetrics);
  EXPECT_EQ(BE16(&head[50]), c.format);
  std::vector<uint16_t> metrics;
  for (size_t i = 0; i + 1 < hmtx.size(); i += 2) metrics.push_back(BE16(&hmtx[i]));
  EXPECT_EQ(metrics, c.hmtx);

  // The entry size of the new loca, which can differ from the source's when short offsets turn
  // long.
  const size_t entry = c.format == 0 ? 2 : 4;
  // An assertion, since the loops below read one entry for each kept glyph and one more.
  ASSERT_EQ(loca.size(), (c.kept.size() + 1) * entry);
  std::vector<uint32_t> offsets;
  for (size_t i = 0; i <= c.kept.size(); ++i)
    offsets.push_back(c.format == 0 ? BE16(&loca[i * 2]) * 2u : BE32(&loca[i * 4]));
  if (!c.loca.empty()) {
    std::vector<uint32_t> raw;
    for (size_t i = 0; i <= c.kept.size(); ++i)
      raw.push_back(c.format == 0 ? BE16(&loca[i * 2]) : BE32(&loca[i * 4]));
    EXPECT_EQ(raw, c.loca);
  }
  // The last offset must be the end of glyf, so no bytes are left over after the last glyph.
  EXPECT_EQ(offsets.back(), glyf.size());
  for (size_t i = 0; i < c.kept.size(); ++i) {
    SCOPED_TRACE("new glyph " + std::to_string(i));
    ASSERT_LE(offsets[i], offsets[i + 1]);
    uint32_t start, end;
    // Explicit ranges are for fonts whose offsets overlap or are damaged. Otherwise the old
    // glyph's own two loca entries say where its bytes are.
    if (!c.ranges.empty()) {
      start = c.ranges[i].first, end = c.ranges[i].second;
    } else {
      const size_t e = c.font.format == 0 ? 2 : 4, g = c.kept[i];
      start = e == 2 ? BE16(&source.loca[g * 2]) * 2u : BE32(&source.loca[g * 4]);
      end = e == 2 ? BE16(&source.loca[g * 2 + 2]) * 2u : BE32(&source.loca[g * 4 + 4]);
    }
    Bytes written(glyf.begin() + offsets[i], glyf.begin() + offsets[i + 1]);
    Bytes expected(source.glyf.begin() + start, source.glyf.begin() + end);
    const auto component = c.components.find(uint16_t(i));
    EXPECT_EQ(ComponentsOf(written.data(), written.size()),
              component == c.components.end() ? std::vector<uint16_t>() : component->second);
    // Apart from the component ids, the bytes are the source's.
    const std::vector<uint16_t> ids = ComponentsOf(expected.data(), expected.size());
    // With equal lengths the records line up, so positions found in the source bytes also hold in
    // the written ones.
    if (!ids.empty() && written.size() == expected.size()) {
      size_t pos = 10;
      for (size_t k = 0; k < ids.size(); ++k) {
        const uint16_t flags = BE16(&expected[pos]);
        // The new ids were compared just above. Putting them into the expected bytes limits the
        // last comparison to everything else: flags, arguments, scales and outlines.
        PutBE16(expected, pos + 2, BE16(&written[pos + 2]));
        pos += 6 + ((flags & 1) ? 2 : 0) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
      }
    }
    EXPECT_EQ(written, expected);
  }
  out[0] = loca, out[1] = glyf, out[2] = hmtx, out[3] = head;
}

TEST(TrueTypeSubset, KeepsRenumbersAndRewritesAsTheCasesSay) {
  // Advance and bearing of glyphs 0 and 1, by the rule of Make: 100 plus the id and 10 plus the
  // id.
  const uint16_t a0 = 100, a1 = 101, b0 = 10, b1 = 11;
  // In the metrics cases a glyph past the long metrics uses the last long advance. With two long
  // ones, glyph 7 has advance 101 and bearing 17. If old glyph 1 is kept, it already carries that
  // advance and 7 needs only its bearing. If not, the first such glyph kept is written as a long
  // metric, 101 and 17, and those after it add just their bearings.
  const Case cases[] = {
      {"a composite keeps its components, renumbered",
       Eight(),
       {5},
       {},
       {0, 2, 3, 5},
       {},
       {{3, {1, 2}}},
       {a0, b0, 102, 12, 103, 13, 105, 15},
       4},
      {"no request keeps glyph 0 only", Eight(), {}, {}, {0}, {}, {}, {a0, b0}, 1},
      {"a glyph past the font is not requested",
       Eight(),
       {9, 4, 65535},
       {},
       {0, 4},
       {},
       {},
       {a0, b0, 104, 14},
       2},
      {"bearings after the long metrics when the last long one is kept",
       Eight(2),
       {1, 7},
       {},
       {0, 1, 7},
       {},
       {},
       {a0, b0, a1, b1, 17},
       2},
      {"the first glyph past the long metrics takes their last advance",
       Eight(2),
       {7},
       {},
       {0, 7},
       {},
       {},
       {a0, b0, a1, 17},
       2},
      {"... and the glyphs after it their bearings",
       Eight(2),
       {3, 6, 7},
       {},
       {0, 3, 6, 7},
       {},
       {},
       {a0, b0, a1, 13, 16, 17},
       2},
      {"a composite past the long metrics",
       Eight(3),
       {5},
       {},
       {0, 2, 3, 5},
       {},
       {{3, {1, 2}}},
       {a0, b0, 102, 12, 13, 15},
       2},
      {"short offsets count words",
       ShortLoca(),
       {2},
       {},
       {0, 2},
       {},
       {},
       {a0, b0, 102, 12},
       2,
       {},
       {0, 18, 35},
       0},
      {"codes follow their glyphs; codes of glyphs not kept go",
       Eight(),
       {2},
       {{0x41, 1}, {0x42, 2}, {0x43, 5}, {0x44, 0}},
       {0, 2},
       {},
       {},
       {a0, b0, 102, 12},
       2,
       {{0x42, 1}, {0x44, 0}}},
      {"offsets that run backwards or past glyf leave the glyph empty",
       Damaged({0, 34, 102, 68, 5000}),
       {1, 2, 3},
       {},
       {0, 1, 2, 3},
       {{0, 34}, {34, 102}, {0, 0}, {0, 0}},
       {},
       {a0, b0, a1, b1, 102, 12, 103, 13},
       4},
      {"glyphs that overlap are copied whole into a new glyf",
       Damaged({0, 68, 34, 102, 136}),
       {0, 2, 3},
       {},
       {0, 2, 3},
       {{0, 68}, {34, 102}, {102, 136}},
       {},
       {a0, b0, 102, 12, 103, 13},
       3},
      {"a loca too short for every glyph ends the glyphs",
       [] {
         // Three offsets describe two glyphs although maxp claims four. Glyph 3 can't be kept, and
         // the code that maps to it goes too.
         Font f = Damaged({0, 34, 68});
         f.numGlyphs = 4;
         return f;
       }(),
       {1, 3},
       {{0x20, 3}},
       {0, 1},
       {},
       {},
       {a0, b0, a1, b1},
       2},
      {"a short hmtx reads as zeros past its end",
       [] {
         Font f = Eight(4);
         // Five words where four long metrics need eight. The metric of glyph 3 would start at the
         // seventh word, so its advance and bearing are both 0, and so is the bearing of glyph 6.
         f.hmtx = {100, 10, 101, 11, 102};
         return f;
       }(),
       {3, 6},
       {},
       {0, 3, 6},
       {},
       {},
       {a0, b0, 0, 0, 0},
       2},
      {"chains of composites are kept whole; one naming itself keeps itself",
       Chain(),
       {1, 5},
       {},
       {0, 1, 2, 3, 4, 5},
       {},
       {{1, {2}}, {2, {3, 9}}, {3, {4}}, {5, {5, 5}}},
       {a0, b0, a1, b1, 102, 12, 103, 13, 104, 14, 105, 15},
       6},
      {"short offsets that would outgrow their words turn long",
       Outgrowing(),
       {2, 3, 4, 6},
       {},
       {0, 2, 3, 4, 6},
       {{0, 40000}, {0, 40000}, {0, 0}, {0, 40000}, {0, 40000}},
       {},
       {a0, b0, 102, 12, 103, 13, 104, 14, 106, 16},
       5,
       {},
       {0, 40000, 80000, 80000, 120000, 160000},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes owned[4], borrowed[4];
    {
      SCOPED_TRACE("owned tables");
      Check(c, true, owned);
    }
    {
      SCOPED_TRACE("borrowed tables");
      Check(c, false, borrowed);
    }
    // Where the set got its memory from must not change a byte of the result.
    for (int t = 0; t < 4; ++t) EXPECT_EQ(owned[t], borrowed[t]) << "table " << t;
  }
}

TEST(TrueTypeSubset, MissingOrShortTablesChangeNothing) {
  const Source source = Make(Eight());
  for (const char* missing : {"loca", "glyf", "maxp", "head", "hhea", "hmtx", "short maxp", "short head",
                              "short hhea", "no glyphs", "one loca entry"}) {
    SCOPED_TRACE(missing);
    TTFTableSet set;
    Fill(set, source, true, missing);
    const std::string what = missing;
    // The short tables are cut one byte below what is needed: the glyph count ends at byte 6 of
    // maxp, the offset format lies within the 54 bytes of head, and the metric count ends at byte
    // 36 of hhea.
    if (what == "short maxp") set.ShrinkTable(set.FindTable(Tag("maxp")), 5);
    if (what == "short head") set.ShrinkTable(set.FindTable(Tag("head")), 53);
    if (what == "short hhea") set.ShrinkTable(set.FindTable(Tag("hhea")), 35);
    // The count is 8, so its high byte is already zero and clearing the low one makes it 0. This
    // writes into the set's own copy, which is why the tables are added as owned.
    if (what == "no glyphs") set.FindTable(Tag("maxp"))->owned[5] = 0;
    // Four bytes are a single long offset, which gives a start but no end for any glyph.
    if (what == "one loca entry") set.ShrinkTable(set.FindTable(Tag("loca")), 4);
    std::vector<Bytes> before;
    for (const auto& [tag, table] : set.GetTables())
      before.emplace_back(table.GetData(), table.GetData() + table.GetLength());
    // A subset that went ahead would give glyph 5 the id 3, change code 0x41 to match and drop
    // code 0x42, so the unchanged maps below show that nothing was done.
    FontGlyphMap glyphs{{5, 0}}, codes{{0x41, 5}, {0x42, 7}};
    SubsetTrueTypeTables(set, codes, glyphs);
    std::vector<Bytes> after;
    for (const auto& [tag, table] : set.GetTables())
      after.emplace_back(table.GetData(), table.GetData() + table.GetLength());
    EXPECT_EQ(before, after);
    EXPECT_EQ(glyphs, (FontGlyphMap{{5, 0}}));
    EXPECT_EQ(codes, (FontGlyphMap{{0x41, 5}, {0x42, 7}}));
  }
}

TEST(TrueTypeSubset, MarkGlyphComponentsMarksEveryLevelOrRewritesOneGlyph) {
  Source s = Make(Chain());
  FontBytes loca{s.loca.data(), uint32_t(s.loca.size())};
  std::vector<uint8_t> used(6, 0);
  // Glyph 1 names 2, which names 3 and 9, and 3 names 4. The array has six entries, so 9 is passed
  // over. Glyph 1 itself is not marked, only what it reaches.
  MarkGlyphComponents(1, used.data(), 6, 1, loca, s.glyf.data(), uint32_t(s.glyf.size()), nullptr);
  EXPECT_EQ(used, (std::vector<uint8_t>{0, 0, 1, 1, 1, 0}));

  const Bytes glyf = s.glyf;
  const FontGlyphMap map{{2, 7}, {3, 8}, {4, 9}};
  // Without a marking array and with a map, the ids inside this one glyph are rewritten in place.
  // Component 3 is not followed, so its own reference to 4 stays.
  MarkGlyphComponents(2, nullptr, 6, 1, loca, s.glyf.data(), uint32_t(s.glyf.size()), &map);
  // Long offsets take four bytes each, so bytes 8 and 12 hold the start and the end of glyph 2.
  const uint32_t start = BE32(&s.loca[8]), end = BE32(&s.loca[12]);
  // Only glyph 2 changes: its component 3 becomes 8, the 9 past the font stays.
  EXPECT_EQ(ComponentsOf(&s.glyf[start], end - start), (std::vector<uint16_t>{8, 9}));
  for (size_t i = 0; i < glyf.size(); ++i)
    if (i < start || i >= end) ASSERT_EQ(glyf[i], s.glyf[i]) << i;
}

// A request that ends at the glyph data of the whole font many times over.
TEST(TrueTypeSubset, OffsetsNamingTheWholeGlyfOverAndOverAreRefused) {
  Font f;
  f.glyphs = {Simple(10, 40000)};
  // Every even glyph spans all 40,034 bytes and every odd one runs backwards. Copying 32,768 even
  // glyphs would take about 1.3 GB, from a glyf table of 40 KB.
  for (int i = 0; i < 65535; ++i) f.loca.push_back(i % 2 ? 40034 : 0);
  f.loca.push_back(40034);
  f.numberOfHMetrics = 1;
  f.hmtx = {500, 0};
  const Source s = Make(f);
  TTFTableSet set;
  Fill(set, s, false);
  FontGlyphMap glyphs, codes;
  for (uint32_t g = 0; g < 65535; ++g) glyphs[uint16_t(g)] = 0;
  try {
    SubsetTrueTypeTables(set, codes, glyphs);
    FAIL() << "no error";
  } catch (const CException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
  }
}

TEST(TrueTypeSubset, HostileChainsEndQuicklyAndSmall) {
  struct Hostile {
    const char* name;
    std::vector<Bytes> glyphs;
    size_t kept;
  };
  // Glyph g names g + 1, 65,535 deep; glyph 1 names itself and its neighbours.
  std::vector<Bytes> chain(65535);
  chain[0] = Simple(10);
  // Each glyph holds one component, the next glyph. A walk that recursed once for each level would
  // go more than 65,000 calls deep from glyph 1.
  for (uint32_t g = 1; g + 1 < 65535; ++g) chain[g] = Composite({uint16_t(g + 1)});
  chain[65534] = Simple(20);
  std::vector<Bytes> self(65535, Bytes());
  self[0] = Simple(10);
  // Glyphs 1 and 2 name each other and themselves, so a walk that didn't remember the glyphs it
  // had seen would never end. Together with glyph 0 they make the three kept.
  self[1] = Composite({1, 1, 1, 2, 1});
  self[2] = Composite({1, 2});
  const Hostile cases[] = {{"a chain 65,535 deep", chain, 65535}, {"a glyph naming itself", self, 3}};
  for (const Hostile& h : cases) {
    SCOPED_TRACE(h.name);
    Font f;
    f.glyphs = h.glyphs;
    f.numberOfHMetrics = 1;
    f.hmtx = {500, 0};
    const Source s = Make(f);
    TTFTableSet set;
    Fill(set, s, true);
    FontGlyphMap glyphs{{1, 0}}, codes;
    const int64_t peak = Testing::HeapPeak::Of([&] {
      // The time is measured inside the heap measurement, so a single run of the subsetter gives
      // both numbers.
      const double seconds = Testing::CpuSeconds([&] { SubsetTrueTypeTables(set, codes, glyphs); });
      EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
    });
    // The limit is 200 MiB.
    EXPECT_LT(peak, int64_t{200} << 20);
    EXPECT_EQ(glyphs.size(), h.kept);
  }
}

}  // namespace
}  // namespace TQ::FontTests
