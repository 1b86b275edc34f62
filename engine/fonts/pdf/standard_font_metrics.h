#pragma once
// The published metrics of the 14 standard fonts and the names that stand for them.

#include <cstdint>
#include <string_view>

namespace TQ::PDF {

// A glyph width in 1/1000 of the font size.
struct StandardGlyphWidth {
  const char* name;
  uint16_t width;
};

// The widths of one face, sorted by the bytes of the glyph name (no ".notdef").
struct StandardFontWidths {
  const char* face;
  const StandardGlyphWidth* widths;
  uint32_t count;
};

// The 14 faces: Courier, Helvetica and Times in four styles each, Symbol, ZapfDingbats.
extern const StandardFontWidths StandardFontWidthTables[14];

struct StandardFontMetrics {
  const char* name;  // a face name or an alias ("Arial,Bold", "TimesNewRoman" ...)
  const StandardFontWidths* widths;
  double ascent;   // fractions of the font size
  double descent;  // negative
};

// The record of a font name (exact bytes, subset tag already removed), or null.
const StandardFontMetrics* FindStandardFontMetrics(std::string_view name);

// The width of a glyph name in 1/1000, or -1 when the face has no such glyph.
int32_t FindStandardGlyphWidth(const StandardFontWidths& face, std::string_view glyphName);

// Every record, sorted by name.
constexpr uint32_t StandardFontMetricsCount = 27;
extern const StandardFontMetrics StandardFontMetricsTable[StandardFontMetricsCount];

}  // namespace TQ::PDF
