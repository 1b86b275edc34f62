/*
 * Maps font names and their aliases to the widths, ascent and descent of a standard face, then
 * glyph names to widths within that face. Both lookups are binary searches over tables sorted by
 * name, so an entry placed out of order can make itself or its neighbours impossible to find.
 */
#include "engine/fonts/pdf/standard_font_metrics.h"

#include <algorithm>

namespace TQ::PDF {

namespace {

// The values index StandardFontWidthTables, so their order must follow that array of 14, from 0
// for Courier to 13 for ZapfDingbats.
enum Face : uint32_t {
  Courier,
  CourierBold,
  CourierBoldOblique,
  CourierOblique,
  Helvetica,
  HelveticaBold,
  HelveticaBoldOblique,
  HelveticaOblique,
  TimesRoman,
  TimesBold,
  TimesBoldItalic,
  TimesItalic,
  Symbol,
  ZapfDingbats,
};

// Takes only an address, so the metrics table can be built at compile time without reading the
// width tables.
constexpr const StandardFontWidths* W(Face face) { return &StandardFontWidthTables[face]; }

}  // namespace

// Sorted by the bytes of the name; every alias shares the widths of its face.
const StandardFontMetrics StandardFontMetricsTable[StandardFontMetricsCount] = {
    {"Arial", W(Helvetica), 0.718, -0.207},
    {"Arial,Bold", W(HelveticaBold), 0.718, -0.207},
    {"Arial,BoldItalic", W(HelveticaBoldOblique), 0.718, -0.207},
    {"Arial,Italic", W(HelveticaOblique), 0.718, -0.207},
    {"Courier", W(Courier), 0.629, -0.157},
    {"Courier-Bold", W(CourierBold), 0.629, -0.157},
    {"Courier-BoldOblique", W(CourierBoldOblique), 0.629, -0.157},
    {"Courier-Oblique", W(CourierOblique), 0.629, -0.157},
    {"CourierNew", W(Courier), 0.629, -0.157},
    {"CourierNew,Bold", W(CourierBold), 0.629, -0.157},
    {"CourierNew,BoldItalic", W(CourierBoldOblique), 0.629, -0.157},
    {"CourierNew,Italic", W(CourierOblique), 0.629, -0.157},
    {"Helvetica", W(Helvetica), 0.718, -0.207},
    {"Helvetica-Bold", W(HelveticaBold), 0.718, -0.207},
    {"Helvetica-BoldOblique", W(HelveticaBoldOblique), 0.718, -0.207},
    {"Helvetica-Oblique", W(HelveticaOblique), 0.718, -0.207},
    {"Symbol", W(Symbol), 1.01, -0.293},
    {"Times", W(TimesRoman), 0.683, -0.217},
    {"Times-Bold", W(TimesBold), 0.683, -0.217},
    {"Times-BoldItalic", W(TimesBoldItalic), 0.683, -0.217},
    {"Times-Italic", W(TimesItalic), 0.683, -0.217},
    {"Times-Roman", W(TimesRoman), 0.683, -0.217},
    {"TimesNewRoman", W(TimesRoman), 0.683, -0.217},
    {"TimesNewRoman,Bold", W(TimesBold), 0.683, -0.217},
    {"TimesNewRoman,BoldItalic", W(TimesBoldItalic), 0.683, -0.217},
    {"TimesNewRoman,Italic", W(TimesItalic), 0.683, -0.217},
    {"ZapfDingbats", W(ZapfDingbats), 0.82, -0.143},
};

// Names match exactly: "Arial-Bold" sorts after "Arial,Italic", the search stops at "Courier", and
// the result is null.
const StandardFontMetrics* FindStandardFontMetrics(std::string_view name) {
  const StandardFontMetrics* first = StandardFontMetricsTable;
  const StandardFontMetrics* last = first + StandardFontMetricsCount;
  const StandardFontMetrics* it = std::lower_bound(
      first, last, name,
      [](const StandardFontMetrics& m, std::string_view n) { return std::string_view(m.name) < n; });
  // The search returns the first name not less than the one asked for, which may be the end or
  // another name, so both are checked.
  return it != last && std::string_view(it->name) == name ? it : nullptr;
}

// Returns -1 for a missing glyph because 0 is a possible width.
int32_t FindStandardGlyphWidth(const StandardFontWidths& face, std::string_view glyphName) {
  const StandardGlyphWidth* first = face.widths;
  const StandardGlyphWidth* last = first + face.count;
  const StandardGlyphWidth* it = std::lower_bound(
      first, last, glyphName,
      [](const StandardGlyphWidth& w, std::string_view n) { return std::string_view(w.name) < n; });
  return it != last && std::string_view(it->name) == glyphName ? it->width : -1;
}

}  // namespace TQ::PDF
