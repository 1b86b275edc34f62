// Conversion of CFF and Type 1 programs to TrueType files.

#include <cmath>
#include <cstdio>

#include "engine/fonts/programs/font_bytes.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/fonts/programs/ttf_table_set.h"
#include "engine/fonts/programs/ttf_writer.h"

namespace TQ {

namespace {

// Coordinates of a glyph record stay within ±16,383 units.
constexpr double kMaxCoordinate = 16383;

std::atomic<uint32_t> g_nextNameTag{1};

WString Widen(const char* text) {
  WString out;
  for (; *text; ++text) out.push_back(static_cast<char16_t>(*text));
  return out;
}

}  // namespace

void CFontFile::WriteTrueType(ISmartPtr<IStream>& holder, const FontWidthMap* widths,
                              const FontGlyphMap* codeToGlyph) {
  ISmartPtr<IStream> stream = std::move(holder);
  uint32_t tag = m_nameTag.load();
  if (tag == 0) {
    uint32_t expected = 0;
    tag = g_nextNameTag.fetch_add(1);
    if (!m_nameTag.compare_exchange_strong(expected, tag)) tag = expected;
  }
  char tagText[16];
  std::snprintf(tagText, sizeof(tagText), "%x", tag);
  WString family, fullName;
  GetFamilyName(family);
  GetPostScriptName(fullName);
  if (family.empty()) family = u"tq";
  if (fullName.empty()) fullName = u"tq";
  family += Widen(tagText);
  fullName += Widen(tagText);

  TTFTableSet set;
  WriteNameTable(set, family, WString(), fullName);
  WriteOS2Table(set);
  const uint16_t glyphs = GetGlyphCount();
  if (codeToGlyph) {
    WriteCmapTable(set, glyphs, codeToGlyph);
  } else {
    WriteCmapTable(set, 0, nullptr);
  }

  // The program's own units per em, as far as a head can hold them.
  const double scale = std::fabs(GetMatrixScale());
  const double fromMatrix = scale > 0 ? std::round(1 / scale) : 0;
  uint32_t unitsPerEm = fromMatrix >= 16 && fromMatrix <= 16384 ? static_cast<uint32_t>(fromMatrix) : 1000;
  const FontWidthMap* mmWidths = IsMultipleMaster() ? widths : nullptr;
  const double extent = WriteGlyphTables(set, this, glyphs, unitsPerEm, mmWidths);
  if (extent > kMaxCoordinate) {
    // Fewer units per em, so that the largest glyph fits; what still does not is held at the limit.
    const double fitting = std::floor(unitsPerEm * kMaxCoordinate / extent);
    const uint32_t lowered = fitting >= 16 ? static_cast<uint32_t>(fitting) : 16;
    if (lowered < unitsPerEm) {
      unitsPerEm = lowered;
      WriteGlyphTables(set, this, glyphs, unitsPerEm, mmWidths);
    }
  }
  WritePostTable(set, GetItalicAngle());
  WriteTrueTypeFile(set, stream);
}

}  // namespace TQ
