#pragma once
// The reader of sfnt font programs: TrueType fonts with glyf outlines, OpenType fonts with a
// 'CFF ' table, and collections of either (ttcf). Tables are used in place in the stream's
// buffer; only the 'CFF ' table is copied, into a stream of the embedded CFF program.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "engine/fonts/programs/font_bytes.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/fonts/programs/math_font.h"
#include "engine/fonts/programs/ttf_table_set.h"

namespace TQ {

// Reads the table directory of `data` into `set`, one table per record, each borrowing the
// bytes (or holding a copy with `copy`). In a collection the face is `faceIndex`, or, with a
// face name, the first face from `faceIndex` on whose name `nameId` equals it (else one whose
// name is it plus a weight word); the face used is stored back. `key` (32 bytes, or null)
// de-obfuscates the first 32 bytes of the file; `wanted` (or null) limits the tables read.
// Returns the face count (1 for a single font); a face out of range reads no table.
uint32_t ReadFontTables(TTFTableSet& set, const uint8_t* data, uint32_t length, uint32_t& faceIndex,
                        bool copy, const uint8_t* key, const tq_set<uint32_t>* wanted,
                        const char16_t* faceName, uint16_t nameId);

class CTrueTypeFont final : public CFontFile, public IMathFont {
 public:
  // `key` (32 bytes, or null) is the de-obfuscation key of fonts from XPS documents; a non-empty
  // `nameOverride` answers both name queries. `faceIndex`, `faceName` and `nameId` select a face
  // of a collection (ReadFontTables); `embedded` is answered by IsEmbedded.
  CTrueTypeFont(IStream* stream, bool symbolic, const uint8_t* key, const char16_t* nameOverride,
                uint32_t faceIndex, const char16_t* faceName, uint16_t nameId, bool embedded);

  bool IsValid() override;
  bool IsEmbedded() override { return m_embedded; }
  int32_t GetFormat() override { return m_cff ? FontFormatOpenTypeCFF : FontFormatTrueType; }
  void GetFamilyName(WString& name) override;
  void GetPostScriptName(WString& name) override;
  // Name 4, else the PostScript name.
  void GetFullName(WString& name) override;
  uint16_t GlyphIdFromName(uint32_t code, const char* name, const char16_t* unicode) override;
  uint16_t GlyphIdFromCode(uint32_t code, bool allowFullUnicode) override;
  uint16_t GetGlyphCount() override { return m_numGlyphs; }
  bool BuildGlyph(uint32_t glyph, IGlyphBuilder* builder, double widthHint) override;
  double GetAdvanceWidth(uint32_t glyph) override;
  double GetAscent() override { return m_ascent; }
  double GetDescent() override { return m_descent; }
  double GetLineGap() override { return m_lineGap; }
  tq_rect GetBBox() override { return m_bbox; }
  uint16_t GetWeight() override { return m_weight; }
  uint16_t GetWidthClass() override { return m_widthClass; }
  bool IsItalic() override { return m_italic; }
  double GetItalicAngle() override { return m_italicAngle; }
  double GetAvgCharWidth() override { return m_avgCharWidth; }
  double GetStrikeoutPosition() override { return m_strikeoutPosition; }
  double GetStrikeoutSize() override { return m_strikeoutSize; }
  bool HasUnicodeCmap() override { return !m_cmap31.Empty(); }
  int32_t CountMappedCodes(const uint16_t* codes, uint32_t count) override;
  void GetCodeRanges(tq_vector<uint16_t>& ranges) override;
  // The whole face as a TrueType file: the program as it is when nothing needs to change, else
  // under fresh names with a new cmap and, for a variation instance, the instance's glyphs.
  void WriteTrueType(ISmartPtr<IStream>& holder, const FontWidthMap* widths,
                     const FontGlyphMap* codeToGlyph) override;
  // The program a PDF embeds: the outline tables, subset to the used glyphs (and their
  // components) unless the outlines are CFF, with the advances of the width map.
  void WriteFontProgram(ISmartPtr<IStream>& holder, const FontGlyphMap* usedGlyphs,
                        const FontWidthMap* widths) override;

  uint32_t GetFaceCount() const { return m_faceCount; }
  uint32_t GetFaceIndex() const { return m_faceIndex; }
  // The dttf remap (glyph id → the id it stood for before subsetting).
  bool HasReverseCmap() const { return !m_dttf.empty(); }
  void GlyphsToCodes(const uint16_t* glyphs, uint16_t* codes, uint32_t count) const;
  // Every code GetCodeRanges reports, once, in order, with GlyphIdFromCode (code, false).
  void GetCodeGlyphs(tq_vector<std::pair<uint16_t, uint16_t>>& codes);
  // The embedded CFF program of an OpenType font, or null; no reference is added.
  IFontFile* GetCFFProgram() const { return m_cff.Get(); }
  // The font's math data when it has a 'MATH' table, else null; lives as long as the font.
  IMathFont* GetMathFont();
  uint16_t GetUnitsPerEm() const { return m_unitsPerEm; }

  // Font variations. A style word (bits 0-7 weight / 50, bits 8-11 width / 20, bits 12-13 italic)
  // selects one instance for the life of the font; later calls change nothing. A style at the
  // font's defaults selects none.
  bool IsVariable() const { return !m_fvar.Empty(); }
  bool HasVariationInstance() const { return !m_coords.empty(); }
  void SelectVariation(uint16_t style);
  // The normalized coordinates (F2Dot14) of the selected instance, one per fvar axis.
  const tq_vector<int16_t>& GetVariationCoordinates() const { return m_coords; }
  // The share of a variation region (start, peak, end on one axis) at a normalized coordinate.
  static double RegionScalar(double start, double peak, double end, double coordinate);
  // A point of a glyph whose outline is varied.
  struct VariedPoint {
    int32_t x, y;
    bool on;
  };

  // The vertical form of a glyph (GSUB 'vert' or 'vrt2'), or the glyph itself.
  uint16_t GetVerticalGlyph(uint16_t glyph) override;

  // IMathFont (truetype_math.cpp). Missing or damaged data reads as 0, false or no construction.
  double GetScriptPercentScaleDown() override;
  double GetScriptScriptPercentScaleDown() override;
  double GetDelimitedSubFormulaMinHeight() override;
  double GetDisplayOperatorMinHeight() override;
  double GetMathLeading() override;
  double GetAxisHeight() override;
  double GetAccentBaseHeight() override;
  double GetFlattenedAccentBaseHeight() override;
  double GetSubscriptShiftDown() override;
  double GetSubscriptTopMax() override;
  double GetSubscriptBaselineDropMin() override;
  double GetSuperscriptShiftUp() override;
  double GetSuperscriptShiftUpCramped() override;
  double GetSuperscriptBottomMin() override;
  double GetSuperscriptBaselineDropMax() override;
  double GetSubSuperscriptGapMin() override;
  double GetSuperscriptBottomMaxWithSubscript() override;
  double GetSpaceAfterScript() override;
  double GetUpperLimitGapMin() override;
  double GetUpperLimitBaselineRiseMin() override;
  double GetLowerLimitGapMin() override;
  double GetLowerLimitBaselineDropMin() override;
  double GetStackTopShiftUp(bool display) override;
  double GetStackBottomShiftDown(bool display) override;
  double GetStackGapMin(bool display) override;
  double GetStretchStackTopShiftUp() override;
  double GetStretchStackBottomShiftDown() override;
  double GetStretchStackGapAboveMin() override;
  double GetStretchStackGapBelowMin() override;
  double GetFractionNumeratorShiftUp(bool display) override;
  double GetFractionDenominatorShiftDown(bool display) override;
  double GetFractionNumeratorGapMin(bool display) override;
  double GetFractionRuleThickness() override;
  double GetFractionDenominatorGapMin(bool display) override;
  double GetSkewedFractionHorizontalGap() override;
  double GetSkewedFractionVerticalGap() override;
  double GetOverbarVerticalGap() override;
  double GetOverbarRuleThickness() override;
  double GetOverbarExtraAscender() override;
  double GetUnderbarVerticalGap() override;
  double GetUnderbarRuleThickness() override;
  double GetUnderbarExtraDescender() override;
  double GetRadicalVerticalGap(bool display) override;
  double GetRadicalRuleThickness() override;
  double GetRadicalExtraAscender() override;
  double GetRadicalKernBeforeDegree() override;
  double GetRadicalKernAfterDegree() override;
  double GetRadicalDegreeBottomRaisePercent() override;
  double GetItalicsCorrection(uint16_t glyph) override;
  double GetTopAccentAttachment(uint16_t glyph) override;
  bool IsExtendedShape(uint16_t glyph) override;
  void GetMathKern(uint16_t glyph, double height, double& topRight, double& topLeft, double& bottomRight,
                   double& bottomLeft) override;
  uint32_t GetGlyphConstruction(uint16_t glyph, bool vertical, double size, uint32_t maxParts,
                                uint16_t* glyphs, double* offsets, double (&box)[4],
                                double& italicsCorrection) override;

 private:
  ~CTrueTypeFont() override;

  // Per-glyph limits of composite glyphs: nesting, components and points drawn. A composite
  // that includes itself, or fans out wide and deep, ends early instead of multiplying.
  struct GlyphBudget {
    uint32_t components = 0;
    uint32_t points = 0;
  };

  struct VariationAxis {
    uint32_t tag;
    int32_t min, def, max;  // 16.16
    uint16_t flags;
    uint16_t nameId;
    tq_vector<int32_t> segments;  // avar pairs (from, to) in 16.16, empty when unusable
  };
  void ReadTables();
  void ReadVariationAxes();
  int32_t Normalize(const VariationAxis& axis, uint32_t user) const;
  // Moves the points (the last four phantom points) by the glyph's gvar deltas; contour ends
  // (simple glyphs only) let untouched points follow their touched neighbours.
  void ApplyGlyphDeltas(uint32_t glyph, tq_vector<VariedPoint>& points, FontBytes ends,
                        uint32_t contours) const;
  double AdvanceDelta(uint32_t glyph) const;
  // The advance change of a variable font without HVAR: the gvar deltas of the glyph's
  // phantom points.
  double PhantomAdvanceDelta(uint32_t glyph, uint32_t depth = 0) const;
  // The advance of the hmtx table in font units, without variations.
  double HmtxAdvance(uint32_t glyph) const;
  bool Varied() const { return !m_coords.empty() && m_gvar.length >= 20; }
  FontBytes Table(uint32_t tag);
  WString ReadName(uint16_t nameId) const;
  bool BuildTrueTypeGlyph(uint32_t glyph, IGlyphBuilder* builder, uint32_t depth, GlyphBudget& budget);
  bool LocateGlyph(uint32_t glyph, FontBytes& bytes) const;
  template <class Source>
  static void EmitContours(IGlyphBuilder* builder, const FontBytes& g, int32_t contours, Source& points);
  void DrawComponent(uint16_t component, const double (&m)[6], IGlyphBuilder* builder, uint32_t depth,
                     GlyphBudget& budget);
  bool LeftSideBearing(uint32_t glyph, int16_t& bearing) const;
  int32_t OriginShift(uint32_t glyph, uint32_t depth) const;

  // Character mapping.
  uint16_t LookupCmap(FontBytes subtable, uint32_t code) const;
  uint16_t FirstCode(FontBytes subtable) const;
  uint16_t Remap(uint16_t glyph) const;
  uint16_t SfntGlyphIdFromCode(uint32_t code, bool allowFullUnicode);
  uint16_t SfntGlyphIdFromName(uint32_t code, const char* name, const char16_t* unicode);
  uint16_t LookupPostName(const char* name);
  void BuildPostNames();

  bool m_symbolic;
  bool m_embedded;
  bool m_hasKey = false;
  uint8_t m_key[32] = {};
  WString m_nameOverride;

  TTFTableSet m_tables;
  uint32_t m_faceCount = 0;
  uint32_t m_faceIndex = 0;
  bool m_outlinesUnreadable = false;

  uint16_t m_numGlyphs = 0;
  uint16_t m_unitsPerEm = 16384;
  uint16_t m_indexToLocFormat = 0xFFFF;
  uint16_t m_numberOfHMetrics = 0;
  double m_ascent = 0;
  double m_descent = 0;
  double m_lineGap = 0;
  double m_avgCharWidth = 0;
  double m_strikeoutPosition = 0;
  double m_strikeoutSize = 0;
  double m_italicAngle = 0;
  tq_rect m_bbox{0, 0, 0, 0};
  uint16_t m_weight = 400;
  uint16_t m_widthClass = 5;
  bool m_italic = false;

  FontBytes m_loca, m_glyf, m_hmtx, m_cmap, m_post, m_name, m_os2, m_gsub, m_math, m_fvar, m_avar, m_gvar,
      m_hvar;
  FontBytes m_cmap31, m_cmap310, m_cmap30, m_cmap10;

  tq_map<uint16_t, uint16_t> m_dttf;
  // The post names, sorted by name and then by glyph; each points into the standard name table
  // or into the font's own post strings (which live as long as the font).
  struct PostName {
    const char* text;
    uint32_t length;
    uint16_t glyph;
  };
  // Built on first use, once, whichever thread asks first.
  std::once_flag m_postNamesOnce;
  tq_vector<PostName> m_postNames;
  // The vertical forms of the GSUB 'vert' and 'vrt2' lookups, (glyph, vertical form) sorted by
  // glyph: built on the first request.
  void BuildVerticalForms();
  std::once_flag m_verticalBuilt;
  tq_vector<std::pair<uint16_t, uint16_t>> m_verticalForms;
  ISmartPtr<IFontFile> m_cff;
  // CFF2 outlines are drawn and embedded as a CFF program at the selected instance.
  void InstanceCFF2Outlines();
  bool m_cff2 = false;
  tq_vector<uint8_t> m_cff2Instance;

  tq_vector<VariationAxis> m_axes;
  tq_map<uint32_t, uint32_t> m_axisIndex;
  tq_vector<int16_t> m_coords;

  // The math data: the subtables of the MATH table, found once (each empty when missing).
  struct MathTables {
    FontBytes constants;                      // all 214 bytes inside the table, or none
    FontBytes italics, italicsCoverage;       // MathItalicsCorrectionInfo
    FontBytes accents, accentsCoverage;       // MathTopAccentAttachment
    FontBytes extended;                       // the extended-shape coverage
    FontBytes kerns, kernsCoverage;           // MathKernInfo
    FontBytes variants, variantsCoverage[2];  // MathVariants; horizontal, vertical
  };
  void ReadMathTables();
  double MathConstant(uint32_t offset, bool percent = false) const;
  double MathUnsignedConstant(uint32_t offset) const;
  // The bounds of a glyph that a construction chooses, in em (x, y, width, height).
  void VariantBox(uint16_t glyph, double (&box)[4]);
  // Fonts without glyf headers measure the variants' outlines, once per glyph: one entry per
  // glyph, made when the math data is first asked for. An entry's state is 0 while nobody has
  // measured it, 1 while one thread does, 2 once its bounds are there.
  struct OutlineBox {
    std::atomic<uint8_t> state{0};
    float x = 0, y = 0, width = 0, height = 0;
  };
  void PrepareOutlineBoxes();
  std::once_flag m_outlineBoxesOnce;
  tq_vector<OutlineBox> m_outlineBoxes;
  MathTables m_mathTables;
};

}  // namespace TQ
