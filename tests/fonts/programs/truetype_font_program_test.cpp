// The program a TrueType font embeds (WriteFontProgram): subsets of real fonts against FreeType's
// reading of the source glyph by glyph, fontTools, ttx, ftdump and otfinfo; the advances of a
// width map; and hostile fonts.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/errors.h"
#include "tests/common/cpu_time.h"
#include "tests/common/heap_peak.h"
#include "tests/common/temp_folder.h"
#include "tests/fonts/programs/font_test_support.h"

namespace TQ::FontTests {
namespace {

using Bytes = std::vector<uint8_t>;

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kDroid[] = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const char kNimbusOtf[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

// Writes the program to memory and returns its bytes. WriteFontProgram has to leave holder empty,
// which is checked here for each caller; stream is a second reference that keeps the data readable
// afterwards. A null used or widths is passed on as it is.
Bytes WriteProgram(IFontFile* font, const FontGlyphMap* used, const FontWidthMap* widths) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  ISmartPtr<IStream> holder = stream;
  font->WriteFontProgram(holder, used, widths);
  EXPECT_FALSE(holder);
  Bytes out(stream->GetSize());
  stream->Rewind();
  if (!out.empty()) stream->Read(out.data(), uint32_t(out.size()));
  return out;
}

// One FreeType library and face over a private copy of the bytes. FreeType reads a memory face
// from the caller's buffer for as long as the face is open, so the copy must live as long as the
// face does.
class Face {
 public:
  explicit Face(const Bytes& bytes) : m_bytes(bytes) {
    FT_Init_FreeType(&m_library);
    // A font FreeType refuses leaves a null face. Tests assert the object as a bool before they
    // use it, since the methods below do not check.
    if (FT_New_Memory_Face(m_library, m_bytes.data(), FT_Long(m_bytes.size()), 0, &m_face) != 0)
      m_face = nullptr;
  }
  ~Face() {
    // The face belongs to the library and has to go before it.
    if (m_face) FT_Done_Face(m_face);
    FT_Done_FreeType(m_library);
  }
  FT_Face operator->() const { return m_face; }
  explicit operator bool() const { return m_face != nullptr; }

  // The glyph's outline in font units as one list: per contour a marker, then per segment its
  // kind and points.
  std::vector<long> Outline(FT_UInt glyph, long& advance) {
    std::vector<long> out;
    // A failed load gives an advance of -1 and the single entry -1. That cannot be mistaken for a
    // drawn outline, which starts with M, nor for an empty glyph, which gives an empty list.
    advance = -1;
    if (FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return {-1};
    advance = m_face->glyph->metrics.horiAdvance;
    static const FT_Outline_Funcs funcs = {
        [](const FT_Vector* to, void* u) { return Add(u, 'M', {to}); },
        [](const FT_Vector* to, void* u) { return Add(u, 'L', {to}); },
        [](const FT_Vector* c, const FT_Vector* to, void* u) {
          return Add(u, 'Q', {c, to});
        },
        [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
          return Add(u, 'C', {c1, c2, to});
        },
        0,
        0};
    // FreeType calls the functions above in drawing order and each appends to out. The shift and
    // delta of 0 leave the coordinates as they are, so two lists are equal only when segment kinds
    // and points all agree.
    FT_Outline_Decompose(&m_face->glyph->outline, &funcs, &out);
    return out;
  }

  // The glyph ids a composite names directly (none for a simple glyph).
  std::vector<FT_UInt> Components(FT_UInt glyph) {
    std::vector<FT_UInt> ids;
    // Without recursion FreeType leaves a composite as its list of subglyphs instead of merging
    // them into one outline, so the ids can be read.
    if (FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) != 0) return ids;
    if (m_face->glyph->format != FT_GLYPH_FORMAT_COMPOSITE) return ids;
    for (FT_UInt k = 0; k < m_face->glyph->num_subglyphs; ++k) {
      FT_Int index;
      FT_UInt flags;
      FT_Int a1, a2;
      FT_Matrix m;
      if (FT_Get_SubGlyph_Info(m_face->glyph, k, &index, &flags, &a1, &a2, &m) == 0)
        ids.push_back(FT_UInt(index));
    }
    return ids;
  }

 private:
  static int Add(void* user, char kind, std::initializer_list<const FT_Vector*> points) {
    auto* out = static_cast<std::vector<long>*>(user);
    out->push_back(kind);
    for (const FT_Vector* p : points) out->push_back(p->x), out->push_back(p->y);
    // A value other than 0 would make FreeType stop the decomposition.
    return 0;
  }

  Bytes m_bytes;
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

// The requested glyphs with every glyph their composites name, as FreeType reads them, in order.
std::vector<FT_UInt> KeptGlyphs(Face& source, const FontGlyphMap& requested) {
  // Glyph 0 is kept whether it is requested or not. Each id enters the work list only when it is
  // first inserted into kept, so shared components are visited once and composites that name each
  // other still come to an end. Requested ids past the source's last glyph are dropped.
  std::set<FT_UInt> kept{0};
  std::vector<FT_UInt> work{0};
  for (const auto& [g, _] : requested)
    if (long(g) < source->num_glyphs && kept.insert(g).second) work.push_back(g);
  while (!work.empty()) {
    const FT_UInt g = work.back();
    work.pop_back();
    for (FT_UInt c : source.Components(g))
      if (kept.insert(c).second) work.push_back(c);
  }
  // The set is ordered, so a glyph's place in the result is the new id expected of it: kept glyphs
  // 0, 5 and 9 become 0, 1 and 2.
  return std::vector<FT_UInt>(kept.begin(), kept.end());
}

// Runs a checker script through the shell and returns the status of std::system, 0 when the script
// succeeds. What it prints on either stream ends up in output for the failure message.
int RunScript(const std::string& script, const std::string& arguments, std::string& output) {
  // The folder and its log are shared by all calls and the log is overwritten each time, so calls
  // must follow one another.
  static Testing::CTempFolder folder("tq-ttfsubset-check");
  const std::string log = folder.File("checker.txt");
  const std::string command = std::string("/usr/bin/python3 ") + TQ_SOURCE_DIR + "/tests/fonts/programs/" +
                              script + " " + arguments + " >" + log + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return status;
}

struct RealCase {
  const char* name;
  const char* path;
  std::vector<uint16_t> glyphs;
};

// Collects up to count different glyphs by walking the codes upwards from first, passing over
// codes without a glyph. The result is sorted by glyph id, not by code, and is shorter than count
// if the codes run out at 0xFFFF.
std::vector<uint16_t> GlyphsOfCodes(IFontFile* font, uint32_t first, size_t count) {
  std::set<uint16_t> glyphs;
  for (uint32_t code = first; glyphs.size() < count && code < 0x10000; ++code)
    if (uint16_t g = font->GlyphIdFromCode(code, false)) glyphs.insert(g);
  return std::vector<uint16_t>(glyphs.begin(), glyphs.end());
}

TEST(TrueTypeFontProgram, SubsetsOfRealFontsDrawAndMeasureAsTheirSources) {
  const Bytes dejaVu = ReadFileBytes(kDejaVu), droid = ReadFileBytes(kDroid);
  ASSERT_FALSE(dejaVu.empty());
  ASSERT_FALSE(droid.empty());
  ISmartPtr<IFontFile> dejaVuFont = OpenFont(dejaVu), droidFont = OpenFont(droid);
  ASSERT_TRUE(dejaVuFont && droidFont);

  std::vector<uint16_t> all(dejaVuFont->GetGlyphCount());
  for (size_t g = 0; g < all.size(); ++g) all[g] = uint16_t(g);
  // Accented letters (composites) and their neighbours.
  const std::vector<uint16_t> accented = GlyphsOfCodes(dejaVuFont.Get(), 0xC0, 200);
  // Glyph 28,298 (U+FE50, advance 128) and 38,538 (a vertical form past the 28,492 long metrics,
  // which share the advance 256 of the last one) among glyphs spread over the font; none between
  // them and the last long metric, so that 28,298 is the last long metric kept.
  std::vector<uint16_t> spread{28298, 38538};
  {
    Face droidFace(droid);
    ASSERT_TRUE(droidFace);
    // Refuses glyphs 28,299 to 28,491. The components are tested too, as a composite would
    // otherwise bring one of them into the subset.
    const auto outside = [](FT_UInt g) { return g <= 28298 || g >= 28492; };
    for (FT_UInt g = 1; spread.size() < 3000; g += 16) {
      const std::vector<FT_UInt> components = droidFace.Components(g);
      if (outside(g) && std::all_of(components.begin(), components.end(), outside))
        spread.push_back(uint16_t(g));
    }
  }
  const RealCase cases[] = {{"DejaVuSans, one glyph", kDejaVu, {dejaVuFont->GlyphIdFromCode(0x1EA0, false)}},
                            {"DejaVuSans, 200 glyphs", kDejaVu, accented},
                            {"DejaVuSans, every glyph", kDejaVu, all},
                            {"DroidSansFallbackFull, 3,000 glyphs", kDroid, spread}};
  Testing::CTempFolder folder("tq-ttfsubset");
  ASSERT_TRUE(folder.Ok());
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the pointers is enough, because the cases hold the very arrays named at the top.
    const bool isDroid = c.path == kDroid;
    IFontFile* font = isDroid ? droidFont.Get() : dejaVuFont.Get();
    FontGlyphMap used;
    for (uint16_t g : c.glyphs) used[g] = 0;
    const Bytes subset = WriteProgram(font, &used, nullptr);

    Face source(isDroid ? droid : dejaVu), written(subset);
    ASSERT_TRUE(source && written);
    // The expected glyphs are worked out from FreeType's reading of the source, independently of
    // the engine's own search for components.
    const std::vector<FT_UInt> kept = KeptGlyphs(source, used);
    // Glyph 0 and the requested glyph make two, so a third can only be a component.
    if (c.glyphs.size() == 1) EXPECT_GT(kept.size(), 2u) << "the glyph is a composite";
    ASSERT_EQ(written->num_glyphs, long(kept.size()));
    std::map<FT_UInt, FT_UInt> newId;
    for (size_t i = 0; i < kept.size(); ++i) newId[kept[i]] = FT_UInt(i);
    int failures = 0;
    for (size_t i = 0; i < kept.size() && failures < 5; ++i) {
      long advance, sourceAdvance;
      const std::vector<long> ours = written.Outline(FT_UInt(i), advance);
      const std::vector<long> theirs = source.Outline(kept[i], sourceAdvance);
      std::vector<FT_UInt> components;
      // Component ids inside a written composite have to be the new ones. The lookup finds each of
      // them, because KeptGlyphs has already added the components of every kept glyph.
      for (FT_UInt k : source.Components(kept[i])) components.push_back(newId[k]);
      if (ours != theirs || advance != sourceAdvance || written.Components(FT_UInt(i)) != components) {
        ADD_FAILURE() << "new glyph " << i << " (source " << kept[i] << ") differs; advance " << advance
                      << " against " << sourceAdvance;
        ++failures;
      }
    }
    if (isDroid) {
      // Confirms that no composite brought in a glyph of the gap, since the two advances below
      // mean something only if 28,298 is the last long metric kept.
      ASSERT_EQ(std::count_if(kept.begin(), kept.end(), [](FT_UInt g) { return g > 28298 && g < 28492; }), 0);
      long advance;
      written.Outline(newId.at(28298), advance);
      EXPECT_EQ(advance, 128);
      // In the source this glyph borrows the advance of the last long metric. If the subset let it
      // borrow from the last one kept, it would measure 128 instead of 256.
      written.Outline(newId.at(38538), advance);
      EXPECT_EQ(advance, 256);
    }

    const std::string file = folder.Write("subset.ttf", std::string(subset.begin(), subset.end()));
    std::ofstream keptList(folder.File("kept.txt"));
    for (FT_UInt g : kept) keptList << g << "\n";
    // Closed here so that the list is flushed to disk before the script reads it.
    keptList.close();
    std::string output;
    // The first script is given the file and its expected glyph count, the second the source, the
    // subset and the list of kept ids.
    EXPECT_EQ(RunScript("check_written_font.py", "sfnt " + file + " " + std::to_string(kept.size()), output),
              0)
        << output;
    EXPECT_EQ(RunScript("check_subset.py", std::string(c.path) + " " + file + " " + folder.File("kept.txt"),
                        output),
              0)
        << output;
  }
}

TEST(TrueTypeFontProgram, AVariationInstanceIsSubsetAsItDraws) {
  ISmartPtr<IFontFile> font = OpenFont(ReadFileBytes("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"));
  ASSERT_TRUE(font);
  auto* tt = static_cast<CTrueTypeFont*>(font.Get());
  // The style is the weight divided by 50, so weight 700 is 14.
  tt->SelectVariation(700 / 50);
  ASSERT_TRUE(tt->HasVariationInstance());
  const double upem = tt->GetUnitsPerEm();
  FontGlyphMap used;
  for (uint32_t code : {0x41u, 0x42u, 0x61u, 0xC5u, 0x1EA0u, 0x20ACu})
    used[font->GlyphIdFromCode(code, false)] = 0;
  const Bytes out = WriteProgram(font.Get(), &used, nullptr);
  ISmartPtr<IFontFile> written = OpenFont(out);
  // The output is opened again with the engine, so both sides below are drawn by the same kind of
  // reader.
  ASSERT_TRUE(written && written->IsValid());
  // The instance's composites are written whole: glyph 0 and the requested glyphs only.
  ASSERT_EQ(written->GetGlyphCount(), used.count(0) ? used.size() : used.size() + 1);
  uint16_t newId = used.count(0) ? 0 : 1;
  for (const auto& [old, _] : used) {
    if (old == 0) continue;
    SCOPED_TRACE("glyph " + std::to_string(old));
    CRecordingBuilder theirs(upem), ours(upem);
    ASSERT_TRUE(font->BuildGlyph(old, &theirs, 0));
    ASSERT_TRUE(written->BuildGlyph(newId, &ours, 0));
    ASSERT_EQ(ours.contours.size(), theirs.contours.size());
    for (size_t c = 0; c < ours.contours.size(); ++c) {
      ASSERT_EQ(ours.contours[c].size(), theirs.contours[c].size());
      for (size_t k = 0; k < ours.contours[c].size(); ++k) {
        ASSERT_EQ(ours.contours[c][k].kind, theirs.contours[c][k].kind);
        // A glyf table stores whole units while the instance's points may fall between them, so
        // rounding can move a coordinate by half a unit. The extra 1e-9 absorbs floating point
        // error.
        for (size_t p = 0; p < ours.contours[c][k].points.size(); ++p)
          EXPECT_NEAR(ours.contours[c][k].points[p], theirs.contours[c][k].points[p], 0.5 + 1e-9);
      }
    }
    // Advances are stored as whole units as well and get the same tolerance.
    EXPECT_NEAR(written->GetAdvanceWidth(newId) * upem, font->GetAdvanceWidth(old) * upem, 0.5 + 1e-9);
    ++newId;
  }
}

// The tables of a written program by tag.
SfntTables Tables(const Bytes& file) { return ReadSfnt(file); }

// Assumes a full four-byte metric for each glyph, as programs written with widths have. For the
// source use SourceMetrics, because its hmtx may end in bare bearings.
uint16_t Advance(const SfntTables& t, uint32_t g) { return BE16(&t.at("hmtx")[g * 4]); }
int16_t Bearing(const SfntTables& t, uint32_t g) { return int16_t(BE16(&t.at("hmtx")[g * 4 + 2])); }

// The source's metrics of a glyph, read through its hmtx as the format has it.
void SourceMetrics(const SfntTables& t, uint32_t g, uint16_t& advance, int16_t& bearing) {
  const std::vector<uint8_t>& hmtx = t.at("hmtx");
  const uint32_t n = BE16(&t.at("hhea")[34]);
  // Glyphs from n on share the last advance, and their bearings follow the long metrics in two
  // bytes each. With n = 3 and g = 5, the advance is read at byte 8 and the bearing at byte 3 * 4
  // + 2 * 2 = 16.
  advance = BE16(&hmtx[(g < n ? g : n - 1) * 4]);
  bearing = int16_t(BE16(&hmtx[g < n ? g * 4 + 2 : n * 4 + (g - n) * 2]));
}

TEST(TrueTypeFontProgram, WidthsSetRoundedAdvancesAndKeepTheBearings) {
  const Bytes bytes = ReadFileBytes(kDejaVu);
  ISmartPtr<IFontFile> font = OpenFont(bytes);
  ASSERT_TRUE(font);
  const SfntTables source = Tables(bytes);
  // The expected advances below are worked out for 2,048 units per em and hold for no other value.
  ASSERT_EQ(BE16(&source.at("head")[18]), 2048);
  const uint16_t a = font->GlyphIdFromCode('A', false), b = font->GlyphIdFromCode('B', false),
                 c = font->GlyphIdFromCode('C', false), d = font->GlyphIdFromCode('D', false),
                 e = font->GlyphIdFromCode('E', false), f = font->GlyphIdFromCode('F', false),
                 aacute = font->GlyphIdFromCode(0xC1, false);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 0.5 em is 1024 units; 0.49995 em 1023.9 units (rounded, not cut); beyond 65,535 units and
  // below 0 the advance is held to the range; NaN and glyphs without a width keep their advance.
  const FontWidthMap widths{{a, 0.5}, {b, 0.49995}, {c, 100}, {d, -0.25}, {e, nan}, {40000, 0.3}};
  const struct {
    uint16_t glyph;
    int advance;  // -1: the source's
  } expected[] = {{a, 1024}, {b, 1024}, {c, 65535}, {d, 0}, {e, -1}, {f, -1}, {aacute, -1}, {0, -1}};

  // The same widths are applied to a subset, where glyph ids change, and to the whole font, where
  // they stay.
  for (const bool subset : {true, false}) {
    SCOPED_TRACE(subset ? "subset" : "whole font");
    FontGlyphMap used;
    for (uint16_t g : {a, b, c, d, e, f, aacute}) used[g] = 0;
    const Bytes out = WriteProgram(font.Get(), subset ? &used : nullptr, &widths);
    const SfntTables t = Tables(out);
    const uint32_t count = BE16(&t.at("maxp")[4]);
    // Any glyph may be given its own advance, so each one gets a long metric and none shares the
    // last.
    EXPECT_EQ(BE16(&t.at("hhea")[34]), count);
    EXPECT_EQ(t.at("hmtx").size(), size_t{count} * 4);
    // The maximum has to follow the new advances; the clamped width of C is the largest.
    EXPECT_EQ(BE16(&t.at("hhea")[10]), 65535) << "advanceWidthMax";
    // New ids follow the old ones in order.
    std::map<uint16_t, uint32_t> newId;
    if (subset) {
      Face source(bytes);
      // The count includes the components of the accented A, which are kept although nobody asked
      // for them.
      const std::vector<FT_UInt> kept = KeptGlyphs(source, used);
      for (size_t i = 0; i < kept.size(); ++i) newId[uint16_t(kept[i])] = uint32_t(i);
      EXPECT_EQ(newId.size(), count);
    }
    for (const auto& x : expected) {
      SCOPED_TRACE("glyph " + std::to_string(x.glyph));
      const uint32_t g = subset ? newId.at(x.glyph) : x.glyph;
      uint16_t sourceAdvance;
      int16_t sourceBearing;
      SourceMetrics(source, x.glyph, sourceAdvance, sourceBearing);
      // A requested width replaces the advance alone. The bearing on the next line has to be the
      // source's in each row, even where the advance was clamped.
      EXPECT_EQ(Advance(t, g), x.advance < 0 ? sourceAdvance : x.advance);
      EXPECT_EQ(Bearing(t, g), sourceBearing);
    }
  }
}

// OpenType fonts with CFF outlines, name-keyed with subroutines and CID-keyed with Font DICTs,
// are subset: the kept glyphs, renumbered in the order of their old ids, draw and measure in
// FreeType as the source's do (subroutines written out), widths set the advances of the new ids,
// and the file is a small fraction of the source.
TEST(TrueTypeFontProgram, AnOpenTypeCffProgramIsSubsetToTheGlyphsItDraws) {
  struct Case {
    const char* path;
    std::vector<uint16_t> glyphs;  // glyph 0 is kept in any case
    size_t maxBytes;
  } cases[] = {
      {kNimbusOtf, {36, 37, 68, 200}, 12000},
      // Glyphs of 日本語のテキスト in Noto Sans CJK, in three Font DICTs.
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", {1505, 1566, 1578, 1591, 1593, 20220, 20758, 37860},
       12000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Bytes bytes = ReadFileBytes(c.path);
    ISmartPtr<IFontFile> font = OpenFont(bytes);
    ASSERT_TRUE(font);
    FontGlyphMap used;
    for (uint16_t g : c.glyphs) used.emplace(g, 0);
    // Only the first requested glyph gets a width, so the others show that advances without one
    // are carried over.
    const FontWidthMap widths{{c.glyphs[0], 0.25}};
    const Bytes subset = WriteProgram(font.Get(), &used, &widths);
    EXPECT_LT(subset.size(), c.maxBytes);
    Face source(bytes);
    Face written(subset);
    ASSERT_TRUE(source && written);
    // The outlines here have no glyf composites to follow, so the count is the requested glyphs
    // plus glyph 0.
    ASSERT_EQ(written->num_glyphs, long(c.glyphs.size() + 1));
    const SfntTables t = Tables(subset);
    // The program has to stay a CFF one and not be converted to TrueType outlines.
    EXPECT_EQ(t.count("loca") + t.count("glyf"), 0u);
    for (uint32_t k = 0; k <= c.glyphs.size(); ++k) {
      // This works because each case lists its glyphs in ascending order, so the glyph at index k
      // - 1 gets the new id k. A list out of order would compare the wrong pairs.
      const FT_UInt old = k == 0 ? 0 : c.glyphs[k - 1];
      SCOPED_TRACE(old);
      long advance = 0, sourceAdvance = 0;
      const std::vector<long> outline = written.Outline(k, advance);
      EXPECT_EQ(outline, source.Outline(old, sourceAdvance));
      // More than one entry rules out both an empty outline and the lone -1 of a failed load.
      // Without this, two failures would compare as equal.
      if (k > 0) EXPECT_GT(outline.size(), 1u);
      if (old == c.glyphs[0]) {
        // With 1,000 units per em a width of 0.25 gives 250.
        EXPECT_EQ(advance, std::lround(source->units_per_EM * 0.25));
      } else {
        EXPECT_EQ(advance, sourceAdvance);
      }
    }
  }
}

// CFF2 fonts (make_cff2_fixtures.py): cff2_var.otf with blends, local and global subroutines,
// advances varied by HVAR and a wght axis from 300 to 900 with its default at 400; cff2_hints.otf
// with hint masks of two bytes, one in a subroutine; cff2_fds.otf with two Font DICTs, each with
// its own local subroutines.
std::string Cff2Fixture(const char* name) {
  static Testing::CTempFolder folder("tq-cff2-fixture");
  // The static initializer runs the script once, on the first call, and later calls only build a
  // path. The folder is declared before it because the script writes there, and it stays until the
  // program ends.
  static const bool made = [] {
    std::string output;
    EXPECT_EQ(RunScript("make_cff2_fixtures.py", folder.Path(), output), 0) << output;
    return true;
  }();
  (void)made;
  return folder.File(name);
}

// CFF2 outlines draw at the default instance or the one selected and are embedded as the CFF
// outlines of that instance, whole or subset: FreeType draws and measures each written glyph as
// it draws the source's at the same coordinates, and ots and fontTools take the subset.
TEST(TrueTypeFontProgram, ACff2ProgramIsEmbeddedAsTheCffOfTheInstanceItDraws) {
  struct Case {
    const char* name;
    const char* file;
    uint16_t style;  // 0: the default instance
    long weight;     // 0: not variable
    FT_UInt glyphs;
    FontGlyphMap used;
  } cases[] = {{"default", "cff2_var.otf", 0, 400, 5, {{2, 0}, {4, 0}}},
               {"bold", "cff2_var.otf", 900 / 50, 900, 5, {{2, 0}, {4, 0}}},
               {"light", "cff2_var.otf", 300 / 50, 300, 5, {{2, 0}, {4, 0}}},
               {"hints", "cff2_hints.otf", 0, 0, 3, {{1, 0}, {2, 0}}},
               {"fontdicts", "cff2_fds.otf", 0, 0, 3, {{1, 0}, {2, 0}}}};
  Testing::CTempFolder folder("tq-cff2-embed");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = ReadFileBytes(Cff2Fixture(c.file));
    ISmartPtr<IFontFile> font = OpenFont(bytes);
    ASSERT_TRUE(font && font->IsValid());
    EXPECT_EQ(font->GetFormat(), FontFormatOpenTypeCFF);
    ASSERT_EQ(font->GetGlyphCount(), c.glyphs);
    auto* tt = static_cast<CTrueTypeFont*>(font.Get());
    // Style 0 selects nothing, so that case shows what the reader does by default.
    if (c.style) tt->SelectVariation(c.style);
    Face source(bytes);
    ASSERT_TRUE(source);
    // The source face is moved to the same weight, in 16.16 fixed point, so that FreeType draws
    // the instance the engine wrote. Fonts with a weight of 0 have no axis to set.
    if (c.weight) {
      FT_Fixed weight = c.weight << 16;
      ASSERT_EQ(FT_Set_Var_Design_Coordinates(source.operator->(), 1, &weight), 0);
    }

    const Bytes whole = WriteProgram(font.Get(), nullptr, nullptr);
    const SfntTables t = Tables(whole);
    // One instance has no axes left, so fvar and HVAR must be gone and a single outline table
    // remains.
    EXPECT_EQ(t.count("CFF ") + t.count("CFF2") + t.count("fvar") + t.count("HVAR"), 1u);
    Face written(whole);
    ASSERT_TRUE(written);
    for (FT_UInt g = 0; g < c.glyphs; ++g) {
      SCOPED_TRACE(g);
      long advance = 0, sourceAdvance = 0;
      const std::vector<long> outline = written.Outline(g, advance);
      EXPECT_EQ(outline, source.Outline(g, sourceAdvance));
      // A move and a line take three entries each, so more than eight means at least a move with
      // two lines. This rules out glyphs that match only because both are empty.
      EXPECT_GT(outline.size(), 8u);
      EXPECT_EQ(advance, sourceAdvance);
      // The engine's own advance, in ems, is scaled to 1,000 units and may differ from FreeType's
      // whole number by the rounding.
      EXPECT_NEAR(font->GetAdvanceWidth(g) * 1000, double(sourceAdvance), 0.5);
      CRecordingBuilder drawn;
      EXPECT_TRUE(font->BuildGlyph(g, &drawn, 0));
      EXPECT_FALSE(drawn.contours.empty());
    }

    // The map is ordered, so this is the highest used id and the last glyph of the subset.
    const uint16_t sized = c.used.rbegin()->first;
    const FontWidthMap widths{{sized, 0.25}};
    const Bytes subset = WriteProgram(font.Get(), &c.used, &widths);
    Face small(subset);
    ASSERT_TRUE(small);
    ASSERT_EQ(small->num_glyphs, long(c.used.size() + 1));
    FT_UInt k = 0;
    // Old ids in the order of their new ones, which k counts. Each case uses exactly two glyphs,
    // so glyph 0, the first and the last cover the whole subset.
    for (FT_UInt old : {FT_UInt(0), FT_UInt(c.used.begin()->first), FT_UInt(sized)}) {
      SCOPED_TRACE(old);
      long advance = 0, sourceAdvance = 0;
      EXPECT_EQ(small.Outline(k++, advance), source.Outline(old, sourceAdvance));
      // The resized glyph has 0.25 * 1,000 = 250 units; the other two keep the advance of the
      // selected instance.
      EXPECT_EQ(advance, old == sized ? 250 : sourceAdvance);
    }
    const std::string file =
        folder.Write(std::string(c.name) + ".otf", std::string(subset.begin(), subset.end()));
    std::string output;
    EXPECT_EQ(RunScript("check_written_font.py", "sfnt " + file + " 3 ots", output), 0) << output;
  }
}

// Damaged CFF2 programs give a font that draws or one that is not valid, never a crash or a
// program that cannot be written.
TEST(TrueTypeFontProgram, DamagedCff2ProgramsDrawOrFailQuietly) {
  const Bytes bytes = ReadFileBytes(Cff2Fixture("cff2_var.otf"));
  const SfntTables t = Tables(bytes);
  ASSERT_TRUE(t.count("CFF2"));
  const std::vector<uint8_t>& table = t.at("CFF2");
  // Finds the table by its content, so that the damage falls inside CFF2 and the rest of the file
  // stays readable. If it were not found, the offset would equal the file size, which the next
  // line catches.
  const size_t at = std::search(bytes.begin(), bytes.end(), table.begin(), table.end()) - bytes.begin();
  ASSERT_LT(at, bytes.size());
  // A fixed seed makes each run damage the same bytes, so a failing round can be repeated from its
  // trace number.
  std::mt19937 random(11);
  int drawing = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Bytes damaged = bytes;
    // Each round starts from the intact file and overwrites one to five bytes, which may hit the
    // same place twice.
    for (int k = 0; k < 1 + round % 5; ++k) damaged[at + random() % table.size()] = uint8_t(random());
    ISmartPtr<IFontFile> font = OpenFont(damaged);
    // Refusing the damaged font is an accepted result; only fonts that claim to be valid go on.
    if (!font || !font->IsValid()) continue;
    ++drawing;
    // Odd rounds select weight 900 so that the blends are worked out too, and even rounds pass
    // style 0.
    static_cast<CTrueTypeFont*>(font.Get())->SelectVariation(round % 2 ? 900 / 50 : 0);
    for (uint32_t g = 0; g < font->GetGlyphCount(); ++g) {
      CRecordingBuilder drawn;
      // The return value is ignored because a glyph may fail to draw. Whatever points were
      // recorded still have to be finite.
      font->BuildGlyph(g, &drawn, 0);
      for (const auto& contour : drawn.contours)
        for (const auto& segment : contour)
          for (double v : segment.points) ASSERT_TRUE(std::isfinite(v));
    }
    const FontGlyphMap used{{1, 0}, {3, 0}};
    // Nothing is asked of the bytes, but an exception thrown here would fail the test.
    WriteProgram(font.Get(), &used, nullptr);
  }
  // Guards against a reader that refuses nearly everything, which would leave the loop with little
  // to check.
  EXPECT_GT(drawing, 20);
}

// The fixture's tables with `count` glyphs: glyph 0 a square, the others empty or as `tweak`
// makes them, one long metric, and a cmap giving code c glyph c + 1.
Bytes HostileFont(uint32_t count, const std::function<void(SfntTables&)>& tweak) {
  SfntTables tables = ReadSfnt(ReadFileBytes(FixturePath("outlines.ttf")));
  tables.erase("name");
  tables.erase("OS/2");
  tables.erase("post");
  Bytes square = tables.at("glyf");
  // The fixture's loca is read in its short form, where offsets are stored halved. The second
  // entry, doubled, is the end of glyph 0, and glyf is cut there.
  const uint32_t first = BE16(&tables.at("loca")[2]) * 2u;
  square.resize(first);
  Bytes loca;
  AppendBE32(loca, 0);
  // Entry 0 is followed by count equal offsets, so glyph 0 spans the square and each later glyph
  // has length zero.
  for (uint32_t g = 0; g < count; ++g) AppendBE32(loca, uint32_t(square.size()));
  tables["loca"] = loca;
  tables["glyf"] = square;
  // Long offsets are needed from here on, as the loca just built has four bytes an entry.
  PutBE16(tables["head"], 50, 1);
  PutBE16(tables["maxp"], 4, uint16_t(count));
  PutBE16(tables["hhea"], 34, 1);
  Bytes hmtx;
  AppendBE16(hmtx, 500);
  // The first of these zeros is the bearing of the one long metric and the rest are the bare
  // bearings of the other glyphs. For four glyphs that makes 2 + 4 * 2 = 10 bytes.
  for (uint32_t g = 0; g < count; ++g) AppendBE16(hmtx, 0);
  tables["hmtx"] = hmtx;
  // Format 4: codes 0 to count − 2 on glyphs 1 to count − 1 (idDelta 1), then 0xFFFF.
  Bytes cmap;
  for (uint32_t v : {0u, 1u, 3u, 1u}) AppendBE16(cmap, uint16_t(v));
  // The subtable starts right after the 4-byte header and its single 8-byte record.
  AppendBE32(cmap, 12);
  for (uint32_t v : {4u, 32u, 0u, 4u, 4u, 1u, 0u}) AppendBE16(cmap, uint16_t(v));
  for (uint32_t v : {count - 2, 0xFFFFu, 0u, 0u, 0xFFFFu, 1u, 1u, 0u, 0u}) AppendBE16(cmap, uint16_t(v));
  tables["cmap"] = cmap;
  // Runs last, so a case can spoil or replace any table set up above. The tables are written just
  // as it leaves them.
  if (tweak) tweak(tables);
  return WriteSfnt(tables);
}

// A (3,1) format 4 cmap of the segments (end, start, idDelta, idRangeOffset) and glyph array,
// cut to `length` bytes when that is not 0.
struct CmapSegment {
  // The values go into the table as given, with no check of order or overlap, so that a case can
  // describe segments a sound font would not have.
  uint16_t end, start, delta, rangeOffset;
};
Bytes Format4Cmap(const std::vector<CmapSegment>& segments, const std::vector<uint16_t>& glyphs,
                  size_t length = 0) {
  Bytes sub;
  const uint16_t count = uint16_t(segments.size());
  // The second word is the length, filled in further down once the size is known. Twice the
  // segment count has to fit 16 bits: 32,767 segments give 65,534, the largest possible.
  for (uint32_t v : {4u, 0u, 0u, 2u * count, 2u, 0u, 0u}) AppendBE16(sub, uint16_t(v));
  for (const CmapSegment& s : segments) AppendBE16(sub, s.end);
  AppendBE16(sub, 0);
  for (const CmapSegment& s : segments) AppendBE16(sub, s.start);
  for (const CmapSegment& s : segments) AppendBE16(sub, s.delta);
  for (const CmapSegment& s : segments) AppendBE16(sub, s.rangeOffset);
  for (uint16_t g : glyphs) AppendBE16(sub, g);
  // Patched before the cut, so a shortened subtable still claims its full length. The field has 16
  // bits: the 16 + 8 * 32,767 = 262,152 bytes of ManySegments are stored as 8.
  PutBE16(sub, 2, uint16_t(sub.size()));
  if (length) sub.resize(length);
  Bytes cmap;
  for (uint32_t v : {0u, 1u, 3u, 1u}) AppendBE16(cmap, uint16_t(v));
  AppendBE32(cmap, 12);
  cmap.insert(cmap.end(), sub.begin(), sub.end());
  return cmap;
}

// 32,767 segments of two codes each on glyphs code + 1, then 0xFFFF.
Bytes ManySegments() {
  std::vector<CmapSegment> segments;
  // Segment k holds the codes 2k and 2k + 1. The last, k = 32,765, ends at code 65,531, so there
  // are 65,532 codes on glyphs 1 to 65,532. The closing segment brings the count to 32,767.
  for (uint32_t k = 0; k < 32766; ++k) segments.push_back({uint16_t(2 * k + 1), uint16_t(2 * k), 1, 0});
  segments.push_back({0xFFFF, 0xFFFF, 1, 0});
  return Format4Cmap(segments, {});
}

Bytes HostileFont(uint32_t count, const std::function<void(SfntTables&)>& tweak);

// GetCodeGlyphs has to give the same pairs as asking GlyphIdFromCode for each code of
// GetCodeRanges. The lookup is the reference, so the test does not say which glyph is right for a
// broken table, only that both ways agree.
TEST(TrueTypeFontProgram, CodeGlyphsInOneWalkAnswerAsLookupsOneByOne) {
  struct Source {
    const char* name;
    Bytes bytes;
  };
  const auto withCmap = [](Bytes cmap) {
    return HostileFont(40, [cmap](SfntTables& t) { t["cmap"] = cmap; });
  };
  // In the overlapping case code 0x44 lies in three segments, 0x41 to 0x50, 0x30 to 0x45 and 0x44
  // to 0x60, and walk and lookup must settle on the same one. The subtable cut short keeps 14 + 6
  // + 2 + 6 + 3 = 31 bytes, so it ends in the middle of the second delta and has no range offsets.
  const Source sources[] = {
      {"DejaVuSans", ReadFileBytes(kDejaVu)},
      {"DroidSansFallbackFull", ReadFileBytes(kDroid)},
      {"LiberationSerif-Italic",
       ReadFileBytes("/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf")},
      {"symbol fixture", ReadFileBytes(FixturePath("symbol.ttf"))},
      {"dttf fixture", ReadFileBytes(FixturePath("dttf.ttf"))},
      {"ends out of order and overlapping", withCmap(Format4Cmap({{0x50, 0x41, 0, 0},
                                                                  {0x45, 0x30, 3, 0},
                                                                  {0x60, 0x44, 5, 0},
                                                                  {0x20, 0x10, 1, 0},
                                                                  {0x70, 0x70, 0, 4},
                                                                  {0xFFFF, 0xFFFF, 1, 0}},
                                                                 {7, 9, 11}))},
      {"glyph array offsets past the table",
       withCmap(
           Format4Cmap({{0x30, 0x20, 2, 0x4000}, {0x40, 0x31, 0, 6}, {0xFFFF, 0xFFFF, 1, 0}}, {1, 2, 3}))},
      {"arrays cut short",
       withCmap(Format4Cmap({{0x30, 0x20, 2, 0}, {0x40, 0x31, 5, 0}, {0xFFFF, 0xFFFF, 1, 0}}, {},
                            14 + 2 * 3 + 2 + 2 * 3 + 3))},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    ASSERT_FALSE(source.bytes.empty());
    ISmartPtr<IFontFile> font = OpenFont(source.bytes);
    ASSERT_TRUE(font);
    auto* tt = static_cast<CTrueTypeFont*>(font.Get());
    tq_vector<std::pair<uint16_t, uint16_t>> walked;
    tt->GetCodeGlyphs(walked);
    tq_vector<uint16_t> ranges;
    font->GetCodeRanges(ranges);
    // The ranges come as pairs of first and last code, both included. The set sorts them and
    // merges overlaps, so the walk must list each code once and in ascending order. The 32-bit
    // counter matters, as a 16-bit one could never pass a range that ends at 0xFFFF.
    std::set<uint32_t> codes;
    for (size_t k = 0; k + 1 < ranges.size(); k += 2)
      for (uint32_t c = ranges[k]; c <= ranges[k + 1]; ++c) codes.insert(c);
    tq_vector<std::pair<uint16_t, uint16_t>> looked;
    // Codes whose lookup gives glyph 0 are entered as well, so the walk may not leave them out.
    for (uint32_t c : codes) looked.emplace_back(uint16_t(c), font->GlyphIdFromCode(c, false));
    EXPECT_EQ(walked, looked);
  }
}

// Each case must open, and then either give a program that both readers accept or throw
// ErrorInvalidFormat, within limits on time and heap.
TEST(TrueTypeFontProgram, HostileFontsEndQuicklyWithAValidProgramOrAnEngineError) {
  // Overwrites the first loca entries and leaves the table's size alone. Four glyphs have five
  // entries, which is the length of each list used here.
  const auto setLoca = [](std::vector<uint32_t> offsets) {
    return [offsets](SfntTables& t) {
      for (size_t i = 0; i < offsets.size(); ++i) PutBE32(t["loca"], 4 * i, offsets[i]);
    };
  };
  // Builds a 16-byte composite: a contour count of -1, an empty box, then one component placed at
  // offset 0, 0.
  const auto composite = [](uint16_t component) {
    Bytes g;
    AppendBE16(g, uint16_t(-1));
    for (int i = 0; i < 4; ++i) AppendBE16(g, 0);
    AppendBE16(g, 0x0002);
    AppendBE16(g, component);
    g.push_back(0), g.push_back(0);
    return g;
  };
  // Glyph g names glyph g + 1, from glyph 1 to the last.
  const auto chain = [&](SfntTables& t) {
    Bytes& glyf = t["glyf"];
    const size_t count = t["loca"].size() / 4 - 1;
    for (size_t g = 1; g < count; ++g) {
      // The glyph starts where glyf ends at this moment, so the offset has to be stored before the
      // bytes are appended. The end of the last glyph is stored after the loop.
      PutBE32(t["loca"], 4 * g, uint32_t(glyf.size()));
      // The last glyph names glyph 0, which ends the chain. With 65,535 glyphs, code that calls
      // itself for each component would go more than 65,000 calls deep.
      const Bytes c = composite(uint16_t(g + 1 < count ? g + 1 : 0));
      glyf.insert(glyf.end(), c.begin(), c.end());
    }
    PutBE32(t["loca"], 4 * count, uint32_t(glyf.size()));
  };
  const auto self = [&](SfntTables& t) {
    Bytes& glyf = t["glyf"];
    // Glyph 1 starts behind the square and names itself, so following components ends only if
    // visited glyphs are remembered. The offsets from entry 2 on all point to the new end, which
    // leaves the later glyphs empty.
    PutBE32(t["loca"], 4, uint32_t(glyf.size()));
    const Bytes c = composite(1);
    glyf.insert(glyf.end(), c.begin(), c.end());
    for (size_t g = 2; g < t["loca"].size() / 4; ++g) PutBE32(t["loca"], 4 * g, uint32_t(glyf.size()));
  };
  struct Hostile {
    const char* name;
    uint32_t count;
    std::function<void(SfntTables&)> tweak;
  };
  const Hostile cases[] = {
      {"loca decreasing", 4, setLoca({0, 60, 40, 20, 0})},
      {"loca overlapping", 4, setLoca({0, 40, 20, 40, 44})},
      {"loca past glyf", 4, setLoca({0, 44, 1000, 0xFFFFFFF0u, 0xFFFFFFFFu})},
      {"short hmtx", 4, [](SfntTables& t) { t["hmtx"].resize(3); }},
      {"hmtx claiming more metrics than it holds", 4, [](SfntTables& t) { PutBE16(t["hhea"], 34, 60000); }},
      {"a composite chain 65,535 deep", 65535, chain},
      {"a composite naming itself", 3, self},
      {"an unreadable CFF table beside glyf outlines, every glyph empty", 4,
       [&](SfntTables& t) {
         t["CFF "] = {1, 0, 4, 1, 0, 0};
         // With all offsets at 0 there is no outline in glyf either, yet the program written must
         // still be a TrueType one without the CFF table, as checked at the end.
         setLoca({0, 0, 0, 0, 0})(t);
       }},
      {"65,533 codes on distinct glyphs", 65535, nullptr},
      {"65,532 codes in 32,767 segments on distinct glyphs", 65535,
       [](SfntTables& t) { t["cmap"] = ManySegments(); }},
  };
  for (const Hostile& h : cases) {
    SCOPED_TRACE(h.name);
    const Bytes bytes = HostileFont(h.count, h.tweak);
    ISmartPtr<IFontFile> font = OpenFont(bytes);
    // Even these fonts must open; whether they can be embedded is decided only while writing.
    ASSERT_TRUE(font);
    FontGlyphMap used;
    // Asking for all glyphs makes sure that the damaged ones are reached.
    for (uint32_t g = 0; g < h.count; ++g) used[uint16_t(g)] = 0;
    // Declared outside the measured code so that it outlives it. It stays empty when WriteProgram
    // throws, which the check after the measurement relies on.
    Bytes out;
    const int64_t peak = Testing::HeapPeak::Of([&] {
      const double seconds = Testing::CpuSeconds([&] {
        try {
          out = WriteProgram(font.Get(), &used, nullptr);
        } catch (const CException& e) {
          // Only this error counts as a refusal. An exception of another type leaves the lambdas
          // and fails the test.
          EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
        }
      });
      // CPU time is measured, so a busy machine matters less, and the limit of one second is
      // stretched by the factor for sanitizer builds.
      EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
    });
    // 200 << 20 is 209,715,200 bytes, the most the heap may take at its peak, whatever sizes the
    // font claims.
    EXPECT_LT(peak, int64_t{200} << 20);
    if (out.empty()) continue;
    ISmartPtr<IFontFile> reopened = OpenFont(out);
    ASSERT_TRUE(reopened && reopened->IsValid());
    Face written(out);
    ASSERT_TRUE(written);
    const SfntTables t = Tables(out);
    const uint32_t count = BE16(&t.at("maxp")[4]);
    ASSERT_EQ(written->num_glyphs, long(count));
    // Long offsets, one for each glyph and one more for the end of the last.
    ASSERT_EQ(t.at("loca").size(), (count + 1) * 4u);
    for (uint32_t g = 0; g < count; ++g) {
      // Offsets must not decrease in the output, even where the source's loca did.
      ASSERT_LE(BE32(&t.at("loca")[g * 4]), BE32(&t.at("loca")[g * 4 + 4]));
      CRecordingBuilder b;
      // The result does not matter here; each glyph only has to come back from being drawn.
      reopened->BuildGlyph(g, &b, 0);
    }
    // With ascending offsets, checking the last one shows that all glyphs lie inside glyf.
    EXPECT_LE(BE32(&t.at("loca")[count * 4]), t.at("glyf").size());
    // hmtx has to hold all the long metrics that hhea claims, which two of the sources above do
    // not.
    EXPECT_GE(t.at("hmtx").size(), BE16(&t.at("hhea")[34]) * 4u);
    EXPECT_EQ(BE32(out.data()), 0x00010000u);
    EXPECT_EQ(t.count("CFF "), 0u);
  }
}

}  // namespace
}  // namespace TQ::FontTests
