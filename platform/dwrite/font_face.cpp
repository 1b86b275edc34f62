// Font faces: metrics and glyph metrics from the sfnt tables, glyph indices and vertical variants
// through HarfBuzz, unhinted outlines through FreeType.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "platform/dwrite/dwrite_internal.h"

namespace TQ::Platform::DWrite {

namespace {

// Slant of the oblique simulation: x grows by this much per unit of height (12 degrees).
constexpr double kObliqueShear = 0.21255656167002213;

constexpr uint32_t Tag(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}

// A table's bytes with reads that answer 0 past its end.
class TableData {
 public:
  TableData(hb_face_t* face, uint32_t tag) : m_blob(hb_face_reference_table(face, tag)) {
    unsigned length = 0;
    m_data = reinterpret_cast<const uint8_t*>(hb_blob_get_data(m_blob, &length));
    m_size = m_data ? length : 0;
  }
  ~TableData() { hb_blob_destroy(m_blob); }
  TableData(const TableData&) = delete;
  TableData& operator=(const TableData&) = delete;

  size_t Size() const { return m_size; }
  bool Has(size_t bytes) const { return m_size >= bytes; }
  uint16_t U16(size_t offset) const {
    return offset + 2 <= m_size ? static_cast<uint16_t>((m_data[offset] << 8) | m_data[offset + 1]) : 0;
  }
  int16_t S16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  uint8_t U8(size_t offset) const { return offset < m_size ? m_data[offset] : 0; }

 private:
  hb_blob_t* m_blob;
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

uint16_t ClampU16(int64_t value) { return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 0xFFFF)); }
int16_t ClampS16(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767)); }

}  // namespace

struct FaceCore {
  FileBytes bytes;
  FT_Library library = nullptr;
  FT_Face ft = nullptr;
  hb_blob_t* blob = nullptr;
  hb_face_t* hbFace = nullptr;
  hb_font_t* hbFont = nullptr;
  std::mutex mutex;  // FreeType's face is used by one thread at a time
  uint16_t unitsPerEm = 1000;
  uint32_t glyphCount = 0;
  DWRITE_FONT_METRICS1 metrics{};
  // Horizontal and vertical metrics per glyph.
  std::vector<uint16_t> advanceWidth;
  std::vector<int16_t> leftSideBearing;
  bool hasVertical = false;
  std::vector<uint16_t> advanceHeight;
  std::vector<int16_t> topSideBearing;
  bool hasVerticalOrigins = false;
  int16_t defaultVerticalOrigin = 0;
  std::vector<std::pair<uint16_t, int16_t>> verticalOrigins;  // sorted by glyph
  std::vector<unsigned> verticalLookups;                      // GSUB lookups of 'vert' (else 'vrt2')
  bool symbol = false;

  ~FaceCore() {
    if (hbFont) hb_font_destroy(hbFont);
    if (hbFace) hb_face_destroy(hbFace);
    if (blob) hb_blob_destroy(blob);
    if (ft) FT_Done_Face(ft);
    if (library) FT_Done_FreeType(library);
  }

  // The glyph's box in design units (y up); false for a glyph without outline.
  bool GlyphBox(uint32_t glyph, FT_BBox& box) {
    std::lock_guard<std::mutex> lock(mutex);
    if (glyph >= glyphCount) return false;
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM) != 0)
      return false;
    if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE || ft->glyph->outline.n_points == 0) return false;
    FT_Outline_Get_CBox(&ft->glyph->outline, &box);
    return true;
  }

  uint16_t NominalGlyph(uint32_t codePoint) {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(hbFont, codePoint, &glyph) || glyph > 0xFFFF) return 0;
    return static_cast<uint16_t>(glyph);
  }

  int16_t VerticalOrigin(uint16_t glyph, bool& found) const {
    auto it = std::lower_bound(verticalOrigins.begin(), verticalOrigins.end(), std::make_pair(glyph, int16_t(-32768)));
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

bool FaceCore::Load(FileBytes data, uint32_t index) {
  bytes = std::move(data);
  if (!bytes || bytes->empty() || index > 0xFFFF) return false;
  if (FT_Init_FreeType(&library) != 0) return false;
  if (FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()), static_cast<FT_Long>(index),
                         &ft) != 0) {
    ft = nullptr;
    return false;
  }
  if (!FT_IS_SFNT(ft) || !FT_IS_SCALABLE(ft) || ft->units_per_EM < 16 || ft->units_per_EM > 16384 ||
      ft->num_glyphs <= 0)
    return false;
  unitsPerEm = ft->units_per_EM;
  glyphCount = static_cast<uint32_t>(std::min<FT_Long>(ft->num_glyphs, 0xFFFF));
  // One unit a pixel with 1/64 precision: outlines keep the design's fractions.
  if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(unitsPerEm) * 64, 72, 72) != 0) return false;
  blob = hb_blob_create(reinterpret_cast<const char*>(bytes->data()), static_cast<unsigned>(bytes->size()),
                        HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hbFace = hb_face_create(blob, index);
  hb_face_make_immutable(hbFace);
  hbFont = hb_font_create(hbFace);
  hb_font_set_scale(hbFont, unitsPerEm, unitsPerEm);
  hb_font_make_immutable(hbFont);
  for (int i = 0; i < ft->num_charmaps; ++i) {
    if (ft->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) symbol = true;
  }
  ReadMetrics();
  ReadGlyphMetrics();
  ReadVerticalLookups();
  return true;
}

void FaceCore::ReadMetrics() {
  TableData os2(hbFace, Tag('O', 'S', '/', '2'));
  TableData hhea(hbFace, Tag('h', 'h', 'e', 'a'));
  TableData post(hbFace, Tag('p', 'o', 's', 't'));
  TableData head(hbFace, Tag('h', 'e', 'a', 'd'));
  DWRITE_FONT_METRICS1& m = metrics;
  m = DWRITE_FONT_METRICS1{};
  m.designUnitsPerEm = unitsPerEm;
  const bool hasOs2 = os2.Has(78);
  const int64_t hheaAscent = hhea.S16(4), hheaDescent = hhea.S16(6), hheaGap = hhea.S16(8);
  if (hasOs2) {
    const bool useTypo = (os2.U16(62) & 0x80) != 0;
    m.hasTypographicMetrics = useTypo;
    if (useTypo) {
      m.ascent = ClampU16(os2.S16(68));
      m.descent = ClampU16(-int64_t{os2.S16(70)});
      m.lineGap = ClampS16(os2.S16(72));
    } else {
      m.ascent = os2.U16(74);
      m.descent = os2.U16(76);
      // What the horizontal header's line spacing adds to the Windows extent.
      const int64_t gap = (hheaAscent - hheaDescent + hheaGap) - (int64_t{m.ascent} + m.descent);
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
  if (m.capHeight == 0) m.capHeight = GlyphBox(NominalGlyph('H'), box) ? ClampU16(box.yMax) : ClampU16(m.ascent * 7 / 10);
  if (m.xHeight == 0) m.xHeight = GlyphBox(NominalGlyph('x'), box) ? ClampU16(box.yMax) : ClampU16(m.ascent / 2);
  if (post.Has(12)) {
    m.underlinePosition = post.S16(8);
    m.underlineThickness = ClampU16(post.S16(10));
  } else {
    m.underlinePosition = ClampS16(-int64_t{unitsPerEm} / 10);
    m.underlineThickness = ClampU16(unitsPerEm / 14);
  }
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

void FaceCore::ReadGlyphMetrics() {
  const auto read = [this](uint32_t headerTag, uint32_t tableTag, std::vector<uint16_t>& advances,
                           std::vector<int16_t>& bearings) {
    TableData header(hbFace, headerTag);
    TableData table(hbFace, tableTag);
    if (!header.Has(36) || table.Size() == 0) return false;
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
        advances[g] = last;
        bearings[g] = table.S16(4 * size_t{longCount} + 2 * size_t{g - longCount});
      }
    }
    return true;
  };
  if (!read(Tag('h', 'h', 'e', 'a'), Tag('h', 'm', 't', 'x'), advanceWidth, leftSideBearing)) {
    advanceWidth.assign(glyphCount, 0);
    leftSideBearing.assign(glyphCount, 0);
  }
  hasVertical = read(Tag('v', 'h', 'e', 'a'), Tag('v', 'm', 't', 'x'), advanceHeight, topSideBearing);
  TableData vorg(hbFace, Tag('V', 'O', 'R', 'G'));
  if (vorg.Has(8)) {
    hasVerticalOrigins = true;
    defaultVerticalOrigin = vorg.S16(4);
    const size_t count = std::min<size_t>(vorg.U16(6), (vorg.Size() - 8) / 4);
    for (size_t i = 0; i < count; ++i) verticalOrigins.emplace_back(vorg.U16(8 + 4 * i), vorg.S16(10 + 4 * i));
    std::sort(verticalOrigins.begin(), verticalOrigins.end());
  }
}

void FaceCore::ReadVerticalLookups() {
  // The lookups of the default script's default language system, as shaping applies them; the
  // first script's where the font has no default one.
  const hb_tag_t defaultScripts[] = {HB_OT_TAG_DEFAULT_SCRIPT, HB_TAG_NONE};
  for (const hb_tag_t* scripts : {defaultScripts, static_cast<const hb_tag_t*>(nullptr)}) {
    for (const hb_tag_t wanted : {HB_TAG('v', 'e', 'r', 't'), HB_TAG('v', 'r', 't', '2')}) {
      const hb_tag_t features[] = {wanted, HB_TAG_NONE};
      hb_set_t* set = hb_set_create();
      hb_ot_layout_collect_lookups(hbFace, HB_OT_TAG_GSUB, scripts, nullptr, features, set);
      for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(set, &lookup);)
        verticalLookups.push_back(lookup);
      hb_set_destroy(set);
      if (!verticalLookups.empty()) return;
    }
  }
}

DWRITE_GLYPH_METRICS FaceCore::DesignMetrics(uint16_t glyph, DWRITE_FONT_SIMULATIONS simulations) {
  DWRITE_GLYPH_METRICS result{};
  if (glyph >= glyphCount) return result;
  FT_BBox box{};
  const bool inked = GlyphBox(glyph, box);
  if (!inked) box = FT_BBox{0, 0, 0, 0};
  const int32_t extra = (simulations & DWRITE_FONT_SIMULATIONS_BOLD) ? unitsPerEm / 24 : 0;
  result.advanceWidth = advanceWidth[glyph] + static_cast<uint32_t>(extra);
  result.leftSideBearing = leftSideBearing[glyph];
  result.rightSideBearing = static_cast<int32_t>(result.advanceWidth) - result.leftSideBearing -
                            static_cast<int32_t>(inked ? box.xMax - box.xMin : 0);
  if (hasVertical) {
    result.advanceHeight = advanceHeight[glyph];
    result.topSideBearing = topSideBearing[glyph];
    bool found = false;
    const int16_t origin = VerticalOrigin(glyph, found);
    result.verticalOriginY = found ? origin : result.topSideBearing + static_cast<int32_t>(box.yMax);
  } else {
    result.advanceHeight = uint32_t{metrics.ascent} + metrics.descent;
    result.verticalOriginY = metrics.ascent;
    result.topSideBearing = result.verticalOriginY - static_cast<int32_t>(box.yMax);
  }
  result.bottomSideBearing = static_cast<int32_t>(result.advanceHeight) - result.verticalOriginY +
                             static_cast<int32_t>(box.yMin) - (inked ? 0 : 0);
  if (!inked) {
    result.topSideBearing = result.verticalOriginY;
    result.bottomSideBearing = static_cast<int32_t>(result.advanceHeight) - result.verticalOriginY;
  }
  return result;
}

namespace {

// Hands FreeType's outline to a geometry sink through a point mapping.
struct OutlineWriter {
  IDWriteGeometrySink* sink;
  double m[6];  // x' = m0·x + m2·y + m4, y' = m1·x + m3·y + m5 (x, y in 26.6 design units)
  bool open = false;
  D2D1_POINT_2F current{};
  FT_Vector last{};

  D2D1_POINT_2F Map(const FT_Vector* v) const {
    const double x = v->x, y = v->y;
    return {static_cast<float>(m[0] * x + m[2] * y + m[4]), static_cast<float>(m[1] * x + m[3] * y + m[5])};
  }
  static int MoveTo(const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWriter*>(user);
    if (w->open) w->sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    w->current = w->Map(to);
    w->last = *to;
    w->sink->BeginFigure(w->current, D2D1_FIGURE_BEGIN_FILLED);
    w->open = true;
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWriter*>(user);
    w->current = w->Map(to);
    w->last = *to;
    w->sink->AddLines(&w->current, 1);
    return 0;
  }
  // A quadratic segment as the cubic that draws the same curve.
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWriter*>(user);
    const FT_Vector& p0 = w->last;
    FT_Vector c1{}, c2{};
    // Kept in doubles: 2/3 of a 26.6 value is not a whole 26.6 value.
    const double c1x = p0.x + 2.0 / 3.0 * (control->x - p0.x), c1y = p0.y + 2.0 / 3.0 * (control->y - p0.y);
    const double c2x = to->x + 2.0 / 3.0 * (control->x - to->x), c2y = to->y + 2.0 / 3.0 * (control->y - to->y);
    (void)c1;
    (void)c2;
    const auto map = [w](double x, double y) {
      return D2D1_POINT_2F{static_cast<float>(w->m[0] * x + w->m[2] * y + w->m[4]),
                           static_cast<float>(w->m[1] * x + w->m[3] * y + w->m[5])};
    };
    D2D1_BEZIER_SEGMENT segment{map(c1x, c1y), map(c2x, c2y), w->Map(to)};
    w->sink->AddBeziers(&segment, 1);
    w->current = segment.point3;
    w->last = *to;
    return 0;
  }
  static int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWriter*>(user);
    D2D1_BEZIER_SEGMENT segment{w->Map(control1), w->Map(control2), w->Map(to)};
    w->sink->AddBeziers(&segment, 1);
    w->current = segment.point3;
    w->last = *to;
    return 0;
  }
};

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
  HRESULT TryGetFontTable(uint32_t tag, const void** data, uint32_t* size, void** context, bool* exists) override {
    if (!data || !size || !context || !exists) return E_INVALIDARG;
    // Tags come as little-endian four-character codes.
    const uint32_t bigEndian = ((tag & 0xFF) << 24) | ((tag & 0xFF00) << 8) | ((tag >> 8) & 0xFF00) | (tag >> 24);
    hb_blob_t* blob = hb_face_reference_table(m_core->hbFace, bigEndian);
    unsigned length = 0;
    const char* bytes = hb_blob_get_data(blob, &length);
    if (!bytes || length == 0) {
      hb_blob_destroy(blob);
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
    if (context) hb_blob_destroy(static_cast<hb_blob_t*>(context));
  }
  HRESULT GetGlyphRunOutline(float emSize, const uint16_t* glyphs, const float* advances,
                             const DWRITE_GLYPH_OFFSET* offsets, uint32_t count, bool isSideways, bool isRightToLeft,
                             IDWriteGeometrySink* sink) override;
  HRESULT GetRecommendedRenderingMode(float, float, DWRITE_MEASURING_MODE, IDWriteRenderingParams*,
                                      DWRITE_RENDERING_MODE* mode) override {
    if (!mode) return E_INVALIDARG;
    *mode = DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC;
    return S_OK;
  }
  bool HasVerticalGlyphVariants() override { return !m_core->verticalLookups.empty(); }
  HRESULT GetVerticalGlyphVariants(uint32_t count, const uint16_t* nominal, uint16_t* vertical) override {
    if (count == 0) return S_OK;
    if (!nominal || !vertical) return E_INVALIDARG;
    for (uint32_t i = 0; i < count; ++i) {
      // The lookups apply in their order, each to what the ones before gave.
      uint16_t result = nominal[i];
      // A single substitution's closure of one glyph is that glyph and its substitute.
      hb_set_t* set = hb_set_create();
      for (const unsigned lookup : m_core->verticalLookups) {
        hb_set_clear(set);
        hb_set_add(set, result);
        hb_ot_layout_lookup_substitute_closure(m_core->hbFace, lookup, set);
        if (hb_set_get_population(set) != 2) continue;
        hb_codepoint_t other = HB_SET_VALUE_INVALID;
        while (hb_set_next(set, &other) && other == result) {
        }
        if (other != HB_SET_VALUE_INVALID && other <= 0xFFFF) result = static_cast<uint16_t>(other);
      }
      hb_set_destroy(set);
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

HRESULT CFontFace::GetGlyphRunOutline(float emSize, const uint16_t* glyphs, const float* advances,
                                      const DWRITE_GLYPH_OFFSET* offsets, uint32_t count, bool isSideways,
                                      bool isRightToLeft, IDWriteGeometrySink* sink) {
  if (!sink) return E_INVALIDARG;
  if (count == 0) return S_OK;
  if (!glyphs) return E_INVALIDARG;
  if (!std::isfinite(emSize) || emSize < 0) return E_INVALIDARG;
  FaceCore& core = *m_core;
  const double scale = emSize / core.unitsPerEm;
  const double unit = scale / 64.0;  // outlines come in 26.6 design units
  const double shear = (m_simulations & DWRITE_FONT_SIMULATIONS_OBLIQUE) ? kObliqueShear : 0.0;
  const FT_Pos bold = (m_simulations & DWRITE_FONT_SIMULATIONS_BOLD) ? FT_Pos{core.unitsPerEm} * 64 / 24 : 0;
  sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  double pen = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t glyph = glyphs[i];
    const DWRITE_GLYPH_METRICS design = core.DesignMetrics(glyph, m_simulations);
    double advance = advances ? advances[i] : (isSideways ? design.advanceHeight : design.advanceWidth) * scale;
    if (!std::isfinite(advance)) advance = 0;
    const double du = offsets && std::isfinite(offsets[i].advanceOffset) ? offsets[i].advanceOffset : 0.0;
    const double dv = offsets && std::isfinite(offsets[i].ascenderOffset) ? offsets[i].ascenderOffset : 0.0;
    // Where the glyph's origin lands on the run's baseline.
    const double originX = isRightToLeft ? pen - advance - du : pen + du;
    const double originY = -dv;
    OutlineWriter writer{sink, {}};
    if (!isSideways) {
      // x' = (x + shear·y)·unit + originX, y' = −y·unit + originY.
      writer.m[0] = unit;
      writer.m[1] = 0;
      writer.m[2] = shear * unit;
      writer.m[3] = -unit;
      writer.m[4] = originX;
      writer.m[5] = originY;
    } else {
      // A quarter turn counter-clockwise about the vertical origin (half the advance width across,
      // the vertical origin up), which sits at the pen on the baseline.
      const double vx = design.advanceWidth / 2.0 * 64.0, vy = design.verticalOriginY * 64.0;
      // Slant first: xs = x + shear·y; then x' = (vy − y)·unit + originX, y' = (vx − xs)·unit + originY.
      writer.m[0] = 0;
      writer.m[1] = -unit;
      writer.m[2] = -unit;
      writer.m[3] = -shear * unit;
      writer.m[4] = vy * unit + originX;
      writer.m[5] = vx * unit + originY;
    }
    {
      std::lock_guard<std::mutex> lock(core.mutex);
      if (glyph < core.glyphCount &&
          FT_Load_Glyph(core.ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM) == 0 &&
          core.ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &core.ft->glyph->outline;
        if (bold) FT_Outline_EmboldenXY(outline, bold, 0);
        FT_Outline_Funcs funcs{};
        funcs.move_to = OutlineWriter::MoveTo;
        funcs.line_to = OutlineWriter::LineTo;
        funcs.conic_to = OutlineWriter::ConicTo;
        funcs.cubic_to = OutlineWriter::CubicTo;
        FT_Outline_Decompose(outline, &funcs, &writer);
        if (writer.open) sink->EndFigure(D2D1_FIGURE_END_CLOSED);
      }
    }
    pen += isRightToLeft ? -advance : advance;
  }
  return S_OK;
}

}  // namespace

HRESULT CreateFontFaceObject(IDWriteFontFile* file, DWRITE_FONT_FACE_TYPE faceType, uint32_t faceIndex,
                             DWRITE_FONT_SIMULATIONS simulations, IDWriteFontFace** face) {
  if (!face) return E_INVALIDARG;
  *face = nullptr;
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
  if (!core->Load(std::move(bytes), faceIndex)) return DWRITE_E_FILEFORMAT;
  (void)faceType;
  *face = new CFontFace(std::move(core), file, actual, faceIndex, simulations);
  return S_OK;
}

FaceCore* CoreOf(IDWriteFontFace* face) {
  if (!face) return nullptr;
  void* core = nullptr;
  if (face->QueryInterface(StandInGuid(0x4FF), &core) != S_OK) return nullptr;
  return static_cast<FaceCore*>(core);
}

hb_font_t* HbFontOf(FaceCore* core) { return core ? core->hbFont : nullptr; }
std::mutex& MutexOf(FaceCore* core) { return core->mutex; }
uint16_t UnitsPerEmOf(FaceCore* core) { return core ? core->unitsPerEm : 1000; }

bool FaceHasCharacter(IDWriteFontFace* face, uint32_t codePoint) {
  FaceCore* core = CoreOf(face);
  return core && core->NominalGlyph(codePoint) != 0;
}

}  // namespace TQ::Platform::DWrite
