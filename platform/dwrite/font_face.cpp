// Font faces: metrics and glyph metrics from the sfnt tables, glyph indices and vertical variants
// through HarfBuzz, unhinted outlines through FreeType.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/dwrite/dwrite_internal.h"
#include "platform/dwrite/harfbuzz_api.h"

namespace TQ::Platform::DWrite {

namespace {

// Slant of the oblique simulation: x grows by this much per unit of height (12 degrees).
constexpr double kObliqueShear = 0.21255656167002213;

// The casts through uint8_t keep a char with its high bit set from sign-extending over the other
// bytes. Tag('O', 'S', '/', '2') gives 0x4F532F32, the big-endian order in which HarfBuzz takes
// its tags.
constexpr uint32_t Tag(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint8_t(d);
}

// A table's bytes with reads that answer 0 past its end.
class TableData {
 public:
  // Holds one blob reference for the object's lifetime, and m_data points into that blob. An
  // absent table ends up with size 0, so Has() fails for any real length and the readers answer 0.
  TableData(hb_face_t* face, uint32_t tag) : m_blob(HarfBuzz()->hb_face_reference_table(face, tag)) {
    unsigned length = 0;
    m_data = reinterpret_cast<const uint8_t*>(HarfBuzz()->hb_blob_get_data(m_blob, &length));
    m_size = m_data ? length : 0;
  }
  ~TableData() { HarfBuzz()->hb_blob_destroy(m_blob); }
  // Copying is disabled because two copies would each give up the same blob reference.
  TableData(const TableData&) = delete;
  TableData& operator=(const TableData&) = delete;

  size_t Size() const { return m_size; }
  bool Has(size_t bytes) const { return m_size >= bytes; }
  // Reads big-endian, as sfnt tables are stored: bytes 0x03 0xE8 give 1000. Both bytes have to lie
  // inside the table; a value cut off by its end reads as 0.
  uint16_t U16(size_t offset) const {
    return offset + 2 <= m_size ? static_cast<uint16_t>((m_data[offset] << 8) | m_data[offset + 1]) : 0;
  }
  // Reinterprets the same 16 bits as two's complement, so 0xFF38 reads as -200.
  int16_t S16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  uint8_t U8(size_t offset) const { return offset < m_size ? m_data[offset] : 0; }

 private:
  hb_blob_t* m_blob;
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

// Takes a wide argument so that a negated or summed metric saturates instead of wrapping: -5
// becomes 0 and 70000 becomes 65535.
uint16_t ClampU16(int64_t value) { return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 0xFFFF)); }
int16_t ClampS16(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767)); }

}  // namespace

// Everything parsed from one face of a font file. Load() fills it once, and the font face objects
// then read it through a shared pointer. Lengths are in design units throughout, since the
// HarfBuzz font is scaled to unitsPerEm.
struct FaceCore {
  // Both FreeType's memory face and the HarfBuzz blob point into these bytes without copying them,
  // so they have to outlive ft and blob. As a member, they are released only after the destructor
  // body has run.
  FileBytes bytes;
  FT_Library library = nullptr;
  FT_Face ft = nullptr;
  hb_blob_t* blob = nullptr;
  hb_face_t* hbFace = nullptr;
  hb_font_t* hbFont = nullptr;
  std::mutex mutex;  // FreeType's face (the character map) is used by one thread at a time
  uint16_t unitsPerEm = 1000;
  // Capped at 0xFFFF by Load(), so it fits the 16-bit count that the font face reports; the
  // per-glyph vectors are sized by it.
  uint32_t glyphCount = 0;
  DWRITE_FONT_METRICS1 metrics{};
  // Horizontal and vertical metrics per glyph.
  std::vector<uint16_t> advanceWidth;
  std::vector<int16_t> leftSideBearing;
  // True only when both 'vhea' and 'vmtx' could be read. The two vectors below stay empty
  // otherwise, so this has to be checked before indexing them.
  bool hasVertical = false;
  std::vector<uint16_t> advanceHeight;
  std::vector<int16_t> topSideBearing;
  bool hasVerticalOrigins = false;
  int16_t defaultVerticalOrigin = 0;
  std::vector<std::pair<uint16_t, int16_t>> verticalOrigins;  // sorted by glyph
  std::vector<unsigned> verticalLookups;                      // GSUB lookups of 'vert' (else 'vrt2')
  bool symbol = false;

  // Tears down in reverse order of creation: font before face before blob, and the FreeType face
  // before its library. Each handle is tested because Load() can give up halfway and leave the
  // later ones null.
  ~FaceCore() {
    if (hbFont) HarfBuzz()->hb_font_destroy(hbFont);
    if (hbFace) HarfBuzz()->hb_face_destroy(hbFace);
    if (blob) HarfBuzz()->hb_blob_destroy(blob);
    if (ft) FT_Done_Face(ft);
    if (library) FT_Done_FreeType(library);
  }

  // The glyph's box in design units (y up); false for a glyph without outline. The shaper's
  // outline readers bound their work (nested components, charstring operators).
  bool GlyphBox(uint32_t glyph, FT_BBox& box) {
    if (glyph >= glyphCount) return false;
    hb_glyph_extents_t extents{};
    // Blank glyphs such as a space may succeed with an empty box, so a zero width and height
    // counts as no outline too.
    if (!HarfBuzz()->hb_font_get_glyph_extents(hbFont, glyph, &extents) ||
        (extents.width == 0 && extents.height == 0))
      return false;
    // HarfBuzz gives the top left corner plus a size whose height is negative when y points up. A
    // y_bearing of 700 with a height of -710 becomes yMax 700 and yMin -10.
    box.xMin = extents.x_bearing;
    box.xMax = extents.x_bearing + extents.width;
    box.yMax = extents.y_bearing;
    box.yMin = extents.y_bearing + extents.height;
    return true;
  }

  // Answers 0, the missing-glyph index, when the font does not map the code point or the glyph
  // does not fit 16 bits.
  uint16_t NominalGlyph(uint32_t codePoint) {
    hb_codepoint_t glyph = 0;
    if (!HarfBuzz()->hb_font_get_nominal_glyph(hbFont, codePoint, &glyph) || glyph > 0xFFFF) return 0;
    return static_cast<uint16_t>(glyph);
  }

  // The result is always usable as the table's value or its default, but `found` tells whether the
  // font has a 'VORG' table at all, not whether this glyph is listed in it.
  int16_t VerticalOrigin(uint16_t glyph, bool& found) const {
    // Pairs compare by glyph first, so pairing the glyph with the smallest int16_t lands on its
    // first entry whatever origin that holds.
    auto it = std::lower_bound(verticalOrigins.begin(), verticalOrigins.end(),
                               std::make_pair(glyph, int16_t(-32768)));
    found = hasVerticalOrigins;
    if (it != verticalOrigins.end() && it->first == glyph) return it->second;
    return defaultVerticalOrigin;
  }

  bool Load(FileBytes data, uint32_t index);
  void ReadMetrics();
  void ReadGlyphMetrics();
  void ReadVerticalLookups();
  DWRITE_GLYPH_METRICS DesignMetrics(uint16_t glyph, DWRITE_FONT_SIMULATIONS simulations);
};

// Runs once on a fresh object. A false return may leave some handles set; the destructor releases
// those, so the caller just drops the object.
bool FaceCore::Load(FileBytes data, uint32_t index) {
  bytes = std::move(data);
  // FreeType reads the bits of a face index above the low 16 as a named-instance selector, so only
  // plain indices get through.
  if (!bytes || bytes->empty() || index > 0xFFFF) return false;
  // A face reads its tables, outlines and shaping through the shaper: none without it.
  if (!HarfBuzz()) return false;
  if (FT_Init_FreeType(&library) != 0) return false;
  if (FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()),
                         static_cast<FT_Long>(index), &ft) != 0) {
    ft = nullptr;
    return false;
  }
  // The range check also keeps unitsPerEm nonzero, which the division for the outline scale relies
  // on.
  if (!FT_IS_SFNT(ft) || !FT_IS_SCALABLE(ft) || ft->units_per_EM < 16 || ft->units_per_EM > 16384 ||
      ft->num_glyphs <= 0)
    return false;
  unitsPerEm = ft->units_per_EM;
  glyphCount = static_cast<uint32_t>(std::min<FT_Long>(ft->num_glyphs, 0xFFFF));
  // Read-only mode with no destroy callback means HarfBuzz neither copies nor frees the memory;
  // `bytes` stays its owner.
  blob = HarfBuzz()->hb_blob_create(reinterpret_cast<const char*>(bytes->data()),
                                    static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY, nullptr,
                                    nullptr);
  hbFace = HarfBuzz()->hb_face_create(blob, index);
  HarfBuzz()->hb_face_make_immutable(hbFace);
  hbFont = HarfBuzz()->hb_font_create(hbFace);
  // One font unit per design unit makes extents and outlines come back in the same units as the
  // raw table values they are combined with.
  HarfBuzz()->hb_font_set_scale(hbFont, unitsPerEm, unitsPerEm);
  HarfBuzz()->hb_font_make_immutable(hbFont);
  for (int i = 0; i < ft->num_charmaps; ++i) {
    if (ft->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) symbol = true;
  }
  // FreeType has vetted the file and answers for its character map; the shaper's readers
  // serve the rest.
  ReadMetrics();
  // ReadMetrics() measures glyphs through GlyphBox(), so hbFont and glyphCount have to be set
  // before it runs; these two readers need hbFace for their tables and lookups.
  ReadGlyphMetrics();
  ReadVerticalLookups();
  return true;
}

// Prefers 'OS/2', falls back to 'hhea' for the line metrics, and derives what neither supplies.
// The order matters: cap height and x-height may be derived from the ascent, and the strikethrough
// fallback uses the x-height and the underline thickness.
void FaceCore::ReadMetrics() {
  TableData os2(hbFace, Tag('O', 'S', '/', '2'));
  TableData hhea(hbFace, Tag('h', 'h', 'e', 'a'));
  TableData post(hbFace, Tag('p', 'o', 's', 't'));
  TableData head(hbFace, Tag('h', 'e', 'a', 'd'));
  DWRITE_FONT_METRICS1& m = metrics;
  m = DWRITE_FONT_METRICS1{};
  m.designUnitsPerEm = unitsPerEm;
  // 78 bytes reach just past the win descent at offset 76, the last field read unconditionally
  // from this table.
  const bool hasOs2 = os2.Has(78);
  const int64_t hheaAscent = hhea.S16(4), hheaDescent = hhea.S16(6), hheaGap = hhea.S16(8);
  if (hasOs2) {
    // Bit 7 of fsSelection asks for the typographic metrics in place of the win metrics.
    const bool useTypo = (os2.U16(62) & 0x80) != 0;
    m.hasTypographicMetrics = useTypo;
    if (useTypo) {
      m.ascent = ClampU16(os2.S16(68));
      // The table stores the descent as a negative height, while the result is a positive
      // distance: -200 becomes 200. Widening first lets -32768 be negated without overflow.
      m.descent = ClampU16(-int64_t{os2.S16(70)});
      m.lineGap = ClampS16(os2.S16(72));
    } else {
      m.ascent = os2.U16(74);
      m.descent = os2.U16(76);
      // What the horizontal header's line spacing adds to the extent of the win metrics.
      const int64_t gap = (hheaAscent - hheaDescent + hheaGap) - (int64_t{m.ascent} + m.descent);
      // With hhea values 900, -200 and 100 the line takes 1200; win metrics of 950 and 220 cover
      // 1170 of it, which leaves a gap of 30. A win extent that is already larger gives 0, not a
      // negative gap.
      m.lineGap = ClampS16(std::max<int64_t>(0, gap));
    }
    m.strikethroughThickness = ClampU16(os2.S16(26));
    m.strikethroughPosition = os2.S16(28);
    m.subscriptSizeX = os2.S16(10);
    m.subscriptSizeY = os2.S16(12);
    m.subscriptPositionX = os2.S16(14);
    m.subscriptPositionY = os2.S16(16);
    m.superscriptSizeX = os2.S16(18);
    m.superscriptSizeY = os2.S16(20);
    m.superscriptPositionX = os2.S16(22);
    m.superscriptPositionY = os2.S16(24);
    // The x-height and cap height exist only from table version 2 on, and occupy offsets 86 to 89.
    // Otherwise both stay 0 and are worked out below.
    if (os2.U16(0) >= 2 && os2.Has(90)) {
      m.xHeight = ClampU16(os2.S16(86));
      m.capHeight = ClampU16(os2.S16(88));
    }
  } else {
    m.ascent = ClampU16(hheaAscent);
    m.descent = ClampU16(-hheaDescent);
    m.lineGap = ClampS16(hheaGap);
  }
  FT_BBox box;
  // Zero stands for not supplied. The top of the 'H' box is measured, or 7/10 of the ascent is
  // taken if no box is available: an ascent of 900 gives 630.
  if (m.capHeight == 0)
    m.capHeight = GlyphBox(NominalGlyph('H'), box) ? ClampU16(box.yMax) : ClampU16(m.ascent * 7 / 10);
  if (m.xHeight == 0)
    m.xHeight = GlyphBox(NominalGlyph('x'), box) ? ClampU16(box.yMax) : ClampU16(m.ascent / 2);
  if (post.Has(12)) {
    m.underlinePosition = post.S16(8);
    m.underlineThickness = ClampU16(post.S16(10));
  } else {
    m.underlinePosition = ClampS16(-int64_t{unitsPerEm} / 10);
    m.underlineThickness = ClampU16(unitsPerEm / 14);
  }
  // Also taken when the table is there but gives a thickness of zero or less, which the clamp has
  // turned into 0. The line is then centred on half the x-height.
  if (!hasOs2 || m.strikethroughThickness == 0) {
    m.strikethroughPosition = ClampS16(m.xHeight / 2);
    m.strikethroughThickness = m.underlineThickness;
  }
  if (head.Has(54)) {
    m.glyphBoxLeft = head.S16(36);
    m.glyphBoxBottom = head.S16(38);
    m.glyphBoxRight = head.S16(40);
    m.glyphBoxTop = head.S16(42);
  }
}

// Expands the compact metrics tables into one advance and one bearing per glyph, so that later
// lookups are plain indexing.
void FaceCore::ReadGlyphMetrics() {
  // The horizontal and vertical tables share one layout, so one reader serves both. It returns
  // false before touching the vectors when the header is too short or the metrics table is empty.
  const auto read = [this](uint32_t headerTag, uint32_t tableTag, std::vector<uint16_t>& advances,
                           std::vector<int16_t>& bearings) {
    TableData header(hbFace, headerTag);
    TableData table(hbFace, tableTag);
    if (!header.Has(36) || table.Size() == 0) return false;
    // The header says how many glyphs have a full 4-byte record of advance and bearing. Limiting
    // it to glyphCount keeps the record loop within the vectors.
    const uint32_t longCount = std::min<uint32_t>(header.U16(34), glyphCount);
    advances.assign(glyphCount, 0);
    bearings.assign(glyphCount, 0);
    uint16_t last = 0;
    for (uint32_t g = 0; g < glyphCount; ++g) {
      if (g < longCount) {
        // A table shorter than its header says reads as 0 past its end.
        last = table.U16(4 * size_t{g});
        advances[g] = last;
        bearings[g] = table.S16(4 * size_t{g} + 2);
      } else {
        // Glyphs after the full records repeat the last advance and store only a 2-byte bearing.
        // With 3 full records, glyph 5 has its bearing at 4 * 3 + 2 * 2 = 16.
        advances[g] = last;
        bearings[g] = table.S16(4 * size_t{longCount} + 2 * size_t{g - longCount});
      }
    }
    return true;
  };
  // The horizontal vectors get zeros on failure because DesignMetrics() indexes them without a
  // flag, unlike the vertical ones.
  if (!read(Tag('h', 'h', 'e', 'a'), Tag('h', 'm', 't', 'x'), advanceWidth, leftSideBearing)) {
    advanceWidth.assign(glyphCount, 0);
    leftSideBearing.assign(glyphCount, 0);
  }
  hasVertical = read(Tag('v', 'h', 'e', 'a'), Tag('v', 'm', 't', 'x'), advanceHeight, topSideBearing);
  TableData vorg(hbFace, Tag('V', 'O', 'R', 'G'));
  if (vorg.Has(8)) {
    hasVerticalOrigins = true;
    defaultVerticalOrigin = vorg.S16(4);
    // Takes the smaller of the declared count and what fits after the 8-byte header, so a 28-byte
    // table yields at most 5 entries. Without this, reads past the end would add false entries for
    // glyph 0.
    const size_t count = std::min<size_t>(vorg.U16(6), (vorg.Size() - 8) / 4);
    for (size_t i = 0; i < count; ++i)
      verticalOrigins.emplace_back(vorg.U16(8 + 4 * i), vorg.S16(10 + 4 * i));
    // VerticalOrigin() does a binary search, so the order is established here and not taken from
    // the file.
    std::sort(verticalOrigins.begin(), verticalOrigins.end());
  }
}

void FaceCore::ReadVerticalLookups() {
  // The lookups of the default script's default language system, as shaping applies them; the
  // first script's where the font has no default one.
  const hb_tag_t defaultScripts[] = {HB_OT_TAG_DEFAULT_SCRIPT, HB_TAG_NONE};
  // Up to four attempts are made: 'vert' then 'vrt2' for the default script, then the same two
  // with a null script list, which does not restrict the script. The first attempt that finds
  // lookups ends the search, so the two features are never mixed.
  for (const hb_tag_t* scripts : {defaultScripts, static_cast<const hb_tag_t*>(nullptr)}) {
    for (const hb_tag_t wanted : {HB_TAG('v', 'e', 'r', 't'), HB_TAG('v', 'r', 't', '2')}) {
      const hb_tag_t features[] = {wanted, HB_TAG_NONE};
      hb_set_t* set = HarfBuzz()->hb_set_create();
      HarfBuzz()->hb_ot_layout_collect_lookups(hbFace, HB_OT_TAG_GSUB, scripts, nullptr, features, set);
      // Iteration starts from the invalid value and yields ascending indices, so the lookups are
      // stored in the order in which GSUB applies them.
      for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; HarfBuzz()->hb_set_next(set, &lookup);)
        verticalLookups.push_back(lookup);
      HarfBuzz()->hb_set_destroy(set);
      if (!verticalLookups.empty()) return;
    }
  }
}

// Combines the stored advances and bearings with the measured ink box. A glyph index outside the
// font yields all zeros, which callers use as a harmless answer for unknown glyphs.
DWRITE_GLYPH_METRICS FaceCore::DesignMetrics(uint16_t glyph, DWRITE_FONT_SIMULATIONS simulations) {
  DWRITE_GLYPH_METRICS result{};
  if (glyph >= glyphCount) return result;
  FT_BBox box{};
  const bool inked = GlyphBox(glyph, box);
  if (!inked) box = FT_BBox{0, 0, 0, 0};
  // Simulated bold adds a whole number of units to the advance width: 1000 / 24 gives 41, and 2048
  // / 24 gives 85. The vertical advance is unaffected.
  const int32_t extra = (simulations & DWRITE_FONT_SIMULATIONS_BOLD) ? unitsPerEm / 24 : 0;
  result.advanceWidth = advanceWidth[glyph] + static_cast<uint32_t>(extra);
  result.leftSideBearing = leftSideBearing[glyph];
  // What is left of the advance after the left bearing and the ink: 600 - 50 - 480 = 70.
  result.rightSideBearing = static_cast<int32_t>(result.advanceWidth) - result.leftSideBearing -
                            static_cast<int32_t>(inked ? box.xMax - box.xMin : 0);
  if (hasVertical) {
    result.advanceHeight = advanceHeight[glyph];
    result.topSideBearing = topSideBearing[glyph];
    bool found = false;
    const int16_t origin = VerticalOrigin(glyph, found);
    // Without 'VORG' the origin lies the top bearing above the ink: a bearing of 120 over a yMax
    // of 760 gives 880.
    result.verticalOriginY = found ? origin : result.topSideBearing + static_cast<int32_t>(box.yMax);
  } else {
    // Without vertical tables the cell is the line box. Ascent 900, descent 200 and ink from -10
    // to 700 give height 1100, origin 900, top bearing 200 and, below, bottom bearing 1100 - 900 -
    // 10 = 190; bearings and ink again add up to 1100.
    result.advanceHeight = uint32_t{metrics.ascent} + metrics.descent;
    result.verticalOriginY = metrics.ascent;
    result.topSideBearing = result.verticalOriginY - static_cast<int32_t>(box.yMax);
  }
  result.bottomSideBearing = static_cast<int32_t>(result.advanceHeight) - result.verticalOriginY +
                             static_cast<int32_t>(box.yMin) - (inked ? 0 : 0);
  // With no ink, the two bearings meet at the origin and together make up the whole advance
  // height.
  if (!inked) {
    result.topSideBearing = result.verticalOriginY;
    result.bottomSideBearing = static_cast<int32_t>(result.advanceHeight) - result.verticalOriginY;
  }
  return result;
}

namespace {

// One glyph's outline in design units (y up) as the shaper draws it.
struct GlyphPath {
  enum Kind : uint8_t { kMove, kLine, kQuad, kCubic, kClose };
  std::vector<Kind> kinds;
  std::vector<double> points;  // x, y pairs: 1 for move and line, 2 for quad, 3 for cubic

  static hb_draw_funcs_t* Funcs() {
    // Built once on first use, which C++ guards against concurrent callers, and kept for the life
    // of the process. Being immutable, it can be shared by threads; the GlyphPath to fill arrives
    // as the `data` argument of each callback.
    static hb_draw_funcs_t* funcs = [] {
      hb_draw_funcs_t* f = HarfBuzz()->hb_draw_funcs_create();
      HarfBuzz()->hb_draw_funcs_set_move_to_func(
          f,
          [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
            static_cast<GlyphPath*>(data)->Add(kMove, {x, y});
          },
          nullptr, nullptr);
      HarfBuzz()->hb_draw_funcs_set_line_to_func(
          f,
          [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
            static_cast<GlyphPath*>(data)->Add(kLine, {x, y});
          },
          nullptr, nullptr);
      HarfBuzz()->hb_draw_funcs_set_quadratic_to_func(
          f,
          [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
            static_cast<GlyphPath*>(data)->Add(kQuad, {cx, cy, x, y});
          },
          nullptr, nullptr);
      HarfBuzz()->hb_draw_funcs_set_cubic_to_func(
          f,
          [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y,
             float x, float y, void*) {
            static_cast<GlyphPath*>(data)->Add(kCubic, {c1x, c1y, c2x, c2y, x, y});
          },
          nullptr, nullptr);
      HarfBuzz()->hb_draw_funcs_set_close_path_func(
          f,
          [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
            static_cast<GlyphPath*>(data)->Add(kClose, {});
          },
          nullptr, nullptr);
      HarfBuzz()->hb_draw_funcs_make_immutable(f);
      return f;
    }();
    return funcs;
  }

  void Add(Kind kind, std::initializer_list<double> values) {
    kinds.push_back(kind);
    points.insert(points.end(), values);
  }

  // Widens the outline by `strength` design units through FreeType's emboldening; outlines too
  // large for its point counts stay as they are.
  void Embolden(double strength) {
    size_t pointCount = points.size() / 2, contours = 0;
    for (Kind kind : kinds) contours += kind == kMove;
    if (pointCount == 0 || pointCount > 30000 || contours > 30000) return;
    FT_Outline outline{};
    std::vector<FT_Vector> vectors;
    std::vector<char> tags;
    // The element type is taken from FreeType's own declaration, so the array matches whatever
    // integer type the header uses.
    std::vector<std::remove_reference_t<decltype(outline.contours[0])>> ends;
    size_t k = 0;
    bool open = false;
    for (Kind kind : kinds) {
      const int n = kind == kMove || kind == kLine ? 1 : kind == kQuad ? 2 : kind == kCubic ? 3 : 0;
      if (kind == kMove || kind == kClose) {
        // A contour ends at a close or at the next move, whichever comes first. Contours of 4 and
        // 3 points give ends 3 and 6; a close followed by a move records only one end.
        if (open && !vectors.empty())
          ends.push_back(
              static_cast<std::remove_reference_t<decltype(outline.contours[0])>>(vectors.size() - 1));
        open = kind == kMove;
      }
      for (int i = 0; i < n; ++i, k += 2) {
        // FreeType outlines use 26.6 fixed point, so 500 design units are passed as 32000.
        vectors.push_back({static_cast<FT_Pos>(std::lround(points[k] * 64)),
                           static_cast<FT_Pos>(std::lround(points[k + 1] * 64))});
        // Only the last point of a segment lies on the curve; those before it are control points,
        // tagged conic for a quadratic and cubic for a cubic.
        const bool on = i == n - 1;
        tags.push_back(on ? FT_CURVE_TAG_ON : kind == kQuad ? FT_CURVE_TAG_CONIC : FT_CURVE_TAG_CUBIC);
      }
    }
    if (open && !vectors.empty())
      ends.push_back(static_cast<std::remove_reference_t<decltype(outline.contours[0])>>(vectors.size() - 1));
    outline.n_points = static_cast<decltype(outline.n_points)>(vectors.size());
    outline.n_contours = static_cast<decltype(outline.n_contours)>(ends.size());
    outline.points = vectors.data();
    outline.tags = tags.data();
    outline.contours = ends.data();
    // Only the horizontal strength is set, so stems widen without a vertical strength. On failure
    // the method returns before the copy back, and the recorded points remain as drawn.
    if (FT_Outline_EmboldenXY(&outline, static_cast<FT_Pos>(strength * 64), 0) != 0) return;
    // Read back: the points keep their order and kinds.
    for (size_t i = 0; i < vectors.size(); ++i) {
      points[2 * i] = vectors[i].x / 64.0;
      points[2 * i + 1] = vectors[i].y / 64.0;
    }
  }

  // Hands the outline to a sink through x' = m0·x + m2·y + m4, y' = m1·x + m3·y + m5; quadratic
  // pieces become the cubics that draw them.
  void Emit(IDWriteGeometrySink* sink, const double m[6]) const {
    const auto map = [m](double x, double y) {
      return D2D1_POINT_2F{static_cast<float>(m[0] * x + m[2] * y + m[4]),
                           static_cast<float>(m[1] * x + m[3] * y + m[5])};
    };
    bool open = false;
    // The current point, kept in untransformed units because the conversion of a quadratic needs
    // its start point.
    double cx = 0, cy = 0;
    size_t k = 0;
    for (Kind kind : kinds) {
      const double* p = points.data() + k;
      switch (kind) {
        case kMove:
          if (open) sink->EndFigure(D2D1_FIGURE_END_CLOSED);
          sink->BeginFigure(map(p[0], p[1]), D2D1_FIGURE_BEGIN_FILLED);
          open = true;
          cx = p[0], cy = p[1];
          k += 2;
          break;
        case kLine: {
          const D2D1_POINT_2F to = map(p[0], p[1]);
          if (open) sink->AddLines(&to, 1);
          cx = p[0], cy = p[1];
          k += 2;
          break;
        }
        case kQuad: {
          // The cubic control points lie two thirds of the way from each end to the quadratic's
          // control point. From (0, 0) by way of (30, 60) to (60, 0) they are (20, 40) and (40,
          // 40). The curve is the same, and an affine map applied afterwards preserves that.
          const D2D1_BEZIER_SEGMENT segment{
              map(cx + 2.0 / 3.0 * (p[0] - cx), cy + 2.0 / 3.0 * (p[1] - cy)),
              map(p[2] + 2.0 / 3.0 * (p[0] - p[2]), p[3] + 2.0 / 3.0 * (p[1] - p[3])), map(p[2], p[3])};
          if (open) sink->AddBeziers(&segment, 1);
          cx = p[2], cy = p[3];
          k += 4;
          break;
        }
        case kCubic: {
          const D2D1_BEZIER_SEGMENT segment{map(p[0], p[1]), map(p[2], p[3]), map(p[4], p[5])};
          if (open) sink->AddBeziers(&segment, 1);
          cx = p[4], cy = p[5];
          k += 6;
          break;
        }
        case kClose:
          if (open) sink->EndFigure(D2D1_FIGURE_END_CLOSED);
          open = false;
          break;
      }
    }
    if (open) sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  }
};

// The COM face over a shared FaceCore. The simulations belong to this object and are applied on
// each request, so the core holds only unsimulated data.
class CFontFace final : public TComObject<IDWriteFontFace1> {
 public:
  CFontFace(std::shared_ptr<FaceCore> core, IDWriteFontFile* file, DWRITE_FONT_FACE_TYPE type, uint32_t index,
            DWRITE_FONT_SIMULATIONS simulations)
      : m_core(std::move(core)), m_file(file), m_type(type), m_index(index), m_simulations(simulations) {}

  FaceCore* Core() const { return m_core.get(); }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    // The face core is handed to the other sources of the stand-in under an identifier of its own.
    if (object && iid == StandInGuid(0x4FF)) {
      *object = m_core.get();
      return S_OK;
    }
    return TComObject<IDWriteFontFace1>::QueryInterface(iid, object);
  }

  DWRITE_FONT_FACE_TYPE GetType() override { return m_type; }
  HRESULT GetFiles(uint32_t* numberOfFiles, IDWriteFontFile** fontFiles) override {
    if (!numberOfFiles) return E_INVALIDARG;
    // A null array asks only for the count; otherwise the caller's count has to leave room for the
    // single file.
    if (fontFiles) {
      if (*numberOfFiles < 1) return E_INVALIDARG;
      m_file.CopyTo(fontFiles);
    }
    *numberOfFiles = 1;
    return S_OK;
  }
  uint32_t GetIndex() override { return m_index; }
  DWRITE_FONT_SIMULATIONS GetSimulations() override { return m_simulations; }
  bool IsSymbolFont() override { return m_core->symbol; }
  void GetMetrics(DWRITE_FONT_METRICS* metrics) override {
    // Assigning to the smaller structure copies just the part it shares with DWRITE_FONT_METRICS1.
    if (metrics) *metrics = m_core->metrics;
  }
  void GetMetrics(DWRITE_FONT_METRICS1* metrics) override {
    if (metrics) *metrics = m_core->metrics;
  }
  uint16_t GetGlyphCount() override { return static_cast<uint16_t>(m_core->glyphCount); }
  HRESULT GetDesignGlyphMetrics(const uint16_t* glyphs, uint32_t count, DWRITE_GLYPH_METRICS* metrics,
                                bool) override {
    if (count == 0) return S_OK;
    if (!glyphs || !metrics) return E_INVALIDARG;
    // All indices are checked before anything is written, so a rejected call leaves `metrics`
    // untouched.
    for (uint32_t i = 0; i < count; ++i) {
      if (glyphs[i] >= m_core->glyphCount) return E_INVALIDARG;
    }
    for (uint32_t i = 0; i < count; ++i) metrics[i] = m_core->DesignMetrics(glyphs[i], m_simulations);
    return S_OK;
  }
  HRESULT GetDesignGlyphAdvances(uint32_t count, const uint16_t* glyphs, int32_t* advances,
                                 bool isSideways) override {
    if (count == 0) return S_OK;
    if (!glyphs || !advances) return E_INVALIDARG;
    for (uint32_t i = 0; i < count; ++i) {
      // An index outside the font is no error here, unlike in GetDesignGlyphMetrics(): its metrics
      // are all zero, and so is its advance.
      const DWRITE_GLYPH_METRICS m = m_core->DesignMetrics(glyphs[i], m_simulations);
      advances[i] = static_cast<int32_t>(isSideways ? m.advanceHeight : m.advanceWidth);
    }
    return S_OK;
  }
  HRESULT GetGlyphIndices(const uint32_t* codePoints, uint32_t count, uint16_t* glyphs) override {
    if (count == 0) return S_OK;
    if (!codePoints || !glyphs) return E_INVALIDARG;
    for (uint32_t i = 0; i < count; ++i) glyphs[i] = m_core->NominalGlyph(codePoints[i]);
    return S_OK;
  }
  // The tag has to be byte-swapped for HarfBuzz: 'head' arrives as 0x64616568 and becomes
  // 0x68656164. A missing or empty table is reported as success with `exists` false and no
  // context.
  HRESULT TryGetFontTable(uint32_t tag, const void** data, uint32_t* size, void** context,
                          bool* exists) override {
    if (!data || !size || !context || !exists) return E_INVALIDARG;
    // Tags come as little-endian four-character codes.
    const uint32_t bigEndian =
        ((tag & 0xFF) << 24) | ((tag & 0xFF00) << 8) | ((tag >> 8) & 0xFF00) | (tag >> 24);
    // This reference keeps the returned bytes valid. On success it passes to the caller as the
    // context, and ReleaseFontTable() gives it back.
    hb_blob_t* blob = HarfBuzz()->hb_face_reference_table(m_core->hbFace, bigEndian);
    unsigned length = 0;
    const char* bytes = HarfBuzz()->hb_blob_get_data(blob, &length);
    if (!bytes || length == 0) {
      HarfBuzz()->hb_blob_destroy(blob);
      *data = nullptr;
      *size = 0;
      *context = nullptr;
      *exists = false;
      return S_OK;
    }
    *data = bytes;
    *size = length;
    *context = blob;
    *exists = true;
    return S_OK;
  }
  void ReleaseFontTable(void* context) override {
    if (context) HarfBuzz()->hb_blob_destroy(static_cast<hb_blob_t*>(context));
  }
  HRESULT GetGlyphRunOutline(float emSize, const uint16_t* glyphs, const float* advances,
                             const DWRITE_GLYPH_OFFSET* offsets, uint32_t count, bool isSideways,
                             bool isRightToLeft, IDWriteGeometrySink* sink) override;
  HRESULT GetRecommendedRenderingMode(float, float, DWRITE_MEASURING_MODE, IDWriteRenderingParams*,
                                      DWRITE_RENDERING_MODE* mode) override {
    if (!mode) return E_INVALIDARG;
    *mode = DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC;
    return S_OK;
  }
  bool HasVerticalGlyphVariants() override { return !m_core->verticalLookups.empty(); }
  // Glyphs without a vertical form come back unchanged, so the output can always be used in place
  // of the input.
  HRESULT GetVerticalGlyphVariants(uint32_t count, const uint16_t* nominal, uint16_t* vertical) override {
    if (count == 0) return S_OK;
    if (!nominal || !vertical) return E_INVALIDARG;
    for (uint32_t i = 0; i < count; ++i) {
      // The lookups apply in their order, each to what the ones before gave.
      uint16_t result = nominal[i];
      // A single substitution's closure of one glyph is that glyph and its substitute.
      hb_set_t* set = HarfBuzz()->hb_set_create();
      for (const unsigned lookup : m_core->verticalLookups) {
        HarfBuzz()->hb_set_clear(set);
        HarfBuzz()->hb_set_add(set, result);
        HarfBuzz()->hb_ot_layout_lookup_substitute_closure(m_core->hbFace, lookup, set);
        // One member means the lookup does not cover the glyph; more than two means there is no
        // single substitute to choose. Either way the glyph passes on unchanged.
        if (HarfBuzz()->hb_set_get_population(set) != 2) continue;
        hb_codepoint_t other = HB_SET_VALUE_INVALID;
        // The set iterates in ascending order, so the substitute may come first or second. For
        // {120, 845} with glyph 120 the loop steps over 120 and stops at 845; with glyph 845 it
        // stops at 120 at once.
        while (HarfBuzz()->hb_set_next(set, &other) && other == result) {
        }
        if (other != HB_SET_VALUE_INVALID && other <= 0xFFFF) result = static_cast<uint16_t>(other);
      }
      HarfBuzz()->hb_set_destroy(set);
      vertical[i] = result;
    }
    return S_OK;
  }

 private:
  std::shared_ptr<FaceCore> m_core;
  TComPtr<IDWriteFontFile> m_file;
  DWRITE_FONT_FACE_TYPE m_type;
  uint32_t m_index;
  DWRITE_FONT_SIMULATIONS m_simulations;
};

// Sends the run's glyphs to the sink with the run origin at (0, 0) and y pointing down. The sink
// is not closed here; that is left to the caller.
HRESULT CFontFace::GetGlyphRunOutline(float emSize, const uint16_t* glyphs, const float* advances,
                                      const DWRITE_GLYPH_OFFSET* offsets, uint32_t count, bool isSideways,
                                      bool isRightToLeft, IDWriteGeometrySink* sink) {
  if (!sink) return E_INVALIDARG;
  if (count == 0) return S_OK;
  if (!glyphs) return E_INVALIDARG;
  if (!std::isfinite(emSize) || emSize < 0) return E_INVALIDARG;
  FaceCore& core = *m_core;
  const double scale = emSize / core.unitsPerEm;
  const double shear = (m_simulations & DWRITE_FONT_SIMULATIONS_OBLIQUE) ? kObliqueShear : 0.0;
  const double bold = (m_simulations & DWRITE_FONT_SIMULATIONS_BOLD) ? core.unitsPerEm / 24.0 : 0.0;
  // Has to be set before the first figure begins. Winding fill keeps overlapping contours of one
  // glyph solid.
  sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  double pen = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t glyph = glyphs[i];
    const DWRITE_GLYPH_METRICS design = core.DesignMetrics(glyph, m_simulations);
    // Supplied advances are already in the units of emSize, so only the font's own are scaled. The
    // latter include the extra width of simulated bold.
    double advance =
        advances ? advances[i] : (isSideways ? design.advanceHeight : design.advanceWidth) * scale;
    // A single NaN or infinity would otherwise stay in the pen and displace every glyph after it.
    if (!std::isfinite(advance)) advance = 0;
    const double du = offsets && std::isfinite(offsets[i].advanceOffset) ? offsets[i].advanceOffset : 0.0;
    const double dv = offsets && std::isfinite(offsets[i].ascenderOffset) ? offsets[i].ascenderOffset : 0.0;
    // Where the glyph's origin lands on the run's baseline.
    const double originX = isRightToLeft ? pen - advance - du : pen + du;
    // A positive ascender offset raises the glyph, which is negative in the sink's downward y.
    const double originY = -dv;
    double m[6];
    if (!isSideways) {
      // x' = (x + shear·y)·scale + originX, y' = −y·scale + originY.
      m[0] = scale;
      m[1] = 0;
      m[2] = shear * scale;
      m[3] = -scale;
      m[4] = originX;
      m[5] = originY;
    } else {
      // A quarter turn counter-clockwise about the vertical origin (half the advance width across,
      // the vertical origin up), which sits at the pen on the baseline.
      const double vx = design.advanceWidth / 2.0, vy = design.verticalOriginY;
      // Slant first: xs = x + shear·y; then x' = (vy − y)·scale + originX, y' = (vx − xs)·scale + originY.
      m[0] = 0;
      m[1] = -scale;
      m[2] = -scale;
      m[3] = -shear * scale;
      // Without slant, the point (vx, vy) lands exactly on (originX, originY): with vy 880 and
      // scale 0.02, x' is 17.6 - 17.6 + originX.
      m[4] = vy * scale + originX;
      m[5] = vx * scale + originY;
    }
    // An index outside the font draws nothing, but the pen still moves by any advance the caller
    // supplied for it.
    if (glyph < core.glyphCount) {
      GlyphPath path;
      HarfBuzz()->hb_font_get_glyph_shape(core.hbFont, glyph, GlyphPath::Funcs(), &path);
      // Emboldening comes before the transform because its strength is in design units and its
      // direction is the glyph's own horizontal, even when the glyph is slanted or turned.
      if (bold) path.Embolden(bold);
      path.Emit(sink, m);
    }
    pen += isRightToLeft ? -advance : advance;
  }
  return S_OK;
}

}  // namespace

// Reads and checks the file before building the face. The reported face type is the one found in
// the data; the caller's `faceType` has no influence. `*face` is null on every failure past the
// first check.
HRESULT CreateFontFaceObject(IDWriteFontFile* file, DWRITE_FONT_FACE_TYPE faceType, uint32_t faceIndex,
                             DWRITE_FONT_SIMULATIONS simulations, IDWriteFontFace** face) {
  if (!face) return E_INVALIDARG;
  *face = nullptr;
  // Only the two lowest simulation bits, bold and oblique, are accepted.
  if (!file || faceIndex > 0xFFFF || (simulations & ~3u) != 0) return E_INVALIDARG;
  FileBytes bytes;
  HRESULT hr = ReadFontFile(file, bytes);
  if (FAILED(hr)) return hr;
  DWRITE_FONT_FILE_TYPE fileType{};
  DWRITE_FONT_FACE_TYPE actual{};
  uint32_t faces = 0;
  if (!AnalyzeSfnt(bytes->data(), bytes->size(), fileType, actual, faces) || faceIndex >= faces)
    return DWRITE_E_FILEFORMAT;
  auto core = std::make_shared<FaceCore>();
  // On failure the shared pointer drops the core, whose destructor frees whatever had been created
  // by then.
  if (!core->Load(std::move(bytes), faceIndex)) return DWRITE_E_FILEFORMAT;
  (void)faceType;
  *face = new CFontFace(std::move(core), file, actual, faceIndex, simulations);
  return S_OK;
}

// Returns a borrowed pointer, or null for a null face or one whose QueryInterface does not know
// the identifier. The caller has to keep the face alive while using it.
FaceCore* CoreOf(IDWriteFontFace* face) {
  if (!face) return nullptr;
  void* core = nullptr;
  if (face->QueryInterface(StandInGuid(0x4FF), &core) != S_OK) return nullptr;
  return static_cast<FaceCore*>(core);
}

hb_font_t* HbFontOf(FaceCore* core) { return core ? core->hbFont : nullptr; }
// Unlike its neighbours, this one needs a non-null core, since there is no mutex to return
// otherwise.
std::mutex& MutexOf(FaceCore* core) { return core->mutex; }
uint16_t UnitsPerEmOf(FaceCore* core) { return core ? core->unitsPerEm : 1000; }

// Asks FreeType's character map, under the core's mutex. For a symbol font, codes up to 0xFF that
// are not found directly are tried again in the private range, so 0x41 is also looked up as
// 0xF041.
bool FaceHasCharacter(IDWriteFontFace* face, uint32_t codePoint) {
  FaceCore* core = CoreOf(face);
  if (!core || codePoint > 0x10FFFF) return false;
  std::lock_guard<std::mutex> lock(core->mutex);
  if (FT_Get_Char_Index(core->ft, codePoint) != 0) return true;
  // Symbol fonts map their characters from U+F000 up.
  return core->symbol && codePoint <= 0xFF && FT_Get_Char_Index(core->ft, 0xF000 | codePoint) != 0;
}

}  // namespace TQ::Platform::DWrite
