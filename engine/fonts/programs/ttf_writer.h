#pragma once
// The TrueType writer the font outputs share: a glyph builder that turns outlines into simple
// TrueType glyphs, the writers of the tables the outputs make fresh, and the assembly of a table
// set into an sfnt file with its directory, checksums and padding.

#include <cstdint>

#include "engine/fonts/programs/font_file.h"

namespace TQ {

class TTFTableSet;

// Collects one glyph as TrueType points. It lives on the writer's stack and is never counted.
class CTTFGlyphBuilder final : public IGlyphBuilder {
 public:
  struct Point {
    int16_t x;
    int16_t y;
    uint8_t onCurve;
    uint8_t pad;
  };

  // A glyph with more points or contours than a glyph record can count is written empty.
  static constexpr uint32_t kMaxPoints = 65535;
  static constexpr uint32_t kMaxContours = 32767;

  // Cubic curves become quadratic pieces within `tolerance` (in the builder's units) of the
  // curve, splitting each at most 8 times.
  explicit CTTFGlyphBuilder(double tolerance = 1) : m_tolerance(tolerance) {}

  int32_t GetType() const override { return 1; }
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  void BeginGlyph(uint32_t) override {}
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void QuadTo(double cx, double cy, double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void ClosePath() override;
  void EndGlyph() override {}

  // Forgets the glyph (the buffers keep their capacity).
  void Reset();
  // The record's size in bytes: 0 for a glyph without points or past the record's counts.
  uint32_t GetRecordSize() const;
  // Writes the glyph record (GetRecordSize bytes; nothing when that is 0).
  void WriteGlyphRecord(uint8_t* out) const;

  bool IsEmpty() const { return GetRecordSize() == 0; }
  // The largest distance of a coordinate from 0 before rounding (NaN counts as 0).
  double GetExtent() const { return m_extent; }
  const tq_vector<uint16_t>& GetContourEnds() const { return m_contourEnds; }
  const tq_vector<Point>& GetPoints() const { return m_points; }
  int16_t GetXMin() const { return m_xMin; }
  int16_t GetYMin() const { return m_yMin; }
  int16_t GetXMax() const { return m_xMax; }
  int16_t GetYMax() const { return m_yMax; }

 private:
  void AddPoint(double x, double y, bool onCurve);
  void AddCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                int depth);

  void TakeInBox(const Point& p);

  double m_tolerance;
  tq_vector<uint16_t> m_contourEnds;
  tq_vector<Point> m_points;
  // Points and contours past what a record can count are not kept; the glyph is written empty.
  bool m_tooLarge = false;
  uint32_t m_contourStart = 0;  // index of the open contour's first point
  int16_t m_xMin = 0, m_yMin = 0, m_xMax = 0, m_yMax = 0;
  bool m_empty = true;
  double m_currentX = 0, m_currentY = 0;
  double m_extent = 0;
};

// loca, glyf, maxp, head, hhea and hmtx from the font's outlines at `unitsPerEm` units per em.
// Advances come from the width map (em units by glyph id) where it has the glyph, else from the
// font; left side bearings are the glyphs' xMin; hhea takes the font's ascent, descent and line
// gap (the glyph box's top and bottom when the font has none). Glyph data past 256 MiB raises
// ErrorInvalidFormat. Returns the largest distance of an outline coordinate from 0 in units
// before it was held to the 16-bit range, so that a caller can choose fewer units per em.
double WriteGlyphTables(TTFTableSet& set, IFontFile* font, uint32_t glyphCount, uint32_t unitsPerEm,
                        const FontWidthMap* widths);

// name: family (1), style (2), "Unique ID" (3), full name (4), "Version 5.00" (5), in Mac Roman
// and in UTF-16 for Windows. Each name is cut at 4,096 characters.
void WriteNameTable(TTFTableSet& set, const WString& family, const WString& style, const WString& fullName);

// OS/2 version 3: the win metrics and style bits from a head already in the set.
void WriteOS2Table(TTFTableSet& set);

// cmap from a code → glyph map (none: no codes). Codes on glyph 0 or on glyphs ≥ glyphCount are
// left out. A (3,1) format 4 subtable holds the map; when the map is too large for one, a (3,10)
// format 12 subtable holds every code and the format 4 subtable the codes that fit.
void WriteCmapTable(TTFTableSet& set, uint32_t glyphCount, const FontGlyphMap* codeToGlyph);

// post version 3 (no glyph names) with the italic angle in degrees.
void WritePostTable(TTFTableSet& set, double italicAngle);

// Writes the set as an sfnt file to the holder's stream, then releases the stream and clears
// the holder. Sets the head's checkSumAdjustment (in an owned head; a borrowed one is written
// patched without being changed). A file past 32-bit offsets raises ErrorInvalidFormat.
void WriteTrueTypeFile(TTFTableSet& set, ISmartPtr<IStream>& holder);

}  // namespace TQ
