/*
 * Turns a font's design-unit figures into fractions of the em once, at construction, and answers
 * questions about single characters later from the same face and font. Both factory functions look
 * up a face and a font and wrap whatever they got, so a failed lookup still yields an object,
 * whose figures stay 0. Answers for the first 256 codes are kept in atomics: each entry is
 * complete in itself and does not depend on other memory, so relaxed access is enough, and two
 * threads that ask at once merely store an answer twice.
 */
#include "engine/graphics/d2d/font_metrics.h"

#include <algorithm>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/font_maps.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/os/system_tools.h"
#include "platform/dwrite/dwrite.h"

namespace TQ::Graphics {

CFontMetrics::CFontMetrics(IDWriteFontFace* face, IDWriteFont* font, const char16_t* name, uint32_t style)
    : m_face(face), m_font(font), m_name(name ? name : u""), m_style(style) {
  if (!m_face) return;
  DWRITE_FONT_METRICS metrics{};
  m_face->GetMetrics(&metrics);
  // Leaves m_unitsPerEm at 0, which GetAdvance and GetInkHeight test before they divide by it.
  if (metrics.designUnitsPerEm == 0) return;
  const double u = metrics.designUnitsPerEm;
  const double a = metrics.ascent, d = metrics.descent;
  m_unitsPerEm = u;
  // With ascent 1800, descent 400 and 2000 units per em, the descent share is 400 / 2200 = 0.18
  // and the extra height is 0.9 + 0.2 - 1 = 0.1.
  m_descentShare = a + d > 0 ? d / (a + d) : 0;
  m_extraHeight = a / u + d / u - 1;
  m_ascent = a / u;
  m_descent = d / u;
  m_lineGap = metrics.lineGap / u;
  m_underlinePosition = metrics.underlinePosition / u;
  m_underlineThickness = metrics.underlineThickness / u;
  m_strikethroughPosition = metrics.strikethroughPosition / u;
  m_strikethroughThickness = metrics.strikethroughThickness / u;
}

CFontMetrics::~CFontMetrics() = default;

bool CFontMetrics::AskAdvance(uint32_t code, bool isGlyphIndex, uint32_t& designAdvance) {
  uint16_t glyph = static_cast<uint16_t>(code);
  if (!isGlyphIndex && FAILED(m_face->GetGlyphIndices(&code, 1, &glyph))) return false;
  // An index beyond 16 bits is refused, because the cast above would turn 0x10041 into glyph 0x41.
  if (isGlyphIndex && code > 0xFFFF) return false;
  DWRITE_GLYPH_METRICS metrics{};
  if (FAILED(m_face->GetDesignGlyphMetrics(&glyph, 1, &metrics, false))) return false;
  designAdvance = metrics.advanceWidth;
  return true;
}

double CFontMetrics::GetAdvance(uint32_t code, bool isGlyphIndex) {
  if (!m_face || m_unitsPerEm <= 0) return 0;
  uint32_t designAdvance = 0;
  if (isGlyphIndex || code >= kKeptCodes)
    return AskAdvance(code, isGlyphIndex, designAdvance) ? designAdvance / m_unitsPerEm : 0;
  uint64_t kept = m_keptAdvances[code].load(std::memory_order_relaxed);
  if (!kept) {
    // kKnown lies above the 32 bits of the advance, so a true advance of 0 still differs from an
    // entry not yet asked. A failure is kept too and is not asked again.
    kept = AskAdvance(code, false, designAdvance) ? kKnown | designAdvance : kKnown | kNoAdvance;
    m_keptAdvances[code].store(kept, std::memory_order_relaxed);
  }
  if (kept & kNoAdvance) return 0;
  // The cast drops the flag bits: kKnown | 1139 at 2048 units per em gives 0.556.
  return static_cast<uint32_t>(kept) / m_unitsPerEm;
}

bool CFontMetrics::HasCharacter(uint32_t code) {
  if (!m_font) return false;
  if (code >= kKeptCodes) {
    bool exists = false;
    return SUCCEEDED(m_font->HasCharacter(code, &exists)) && exists;
  }
  uint8_t kept = m_keptCharacters[code].load(std::memory_order_relaxed);
  if (!kept) {
    bool exists = false;
    kept = SUCCEEDED(m_font->HasCharacter(code, &exists)) && exists ? 2 : 1;
    m_keptCharacters[code].store(kept, std::memory_order_relaxed);
  }
  return kept == 2;
}

double CFontMetrics::GetInkHeight(const uint32_t* codes, uint32_t count) {
  if (!m_face || m_unitsPerEm <= 0 || !codes) return 0;
  double top = 0, depth = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t glyph = 0;
    if (FAILED(m_face->GetGlyphIndices(&codes[i], 1, &glyph)) || glyph == 0) continue;
    DWRITE_GLYPH_METRICS metrics{};
    if (FAILED(m_face->GetDesignGlyphMetrics(&glyph, 1, &metrics, false))) continue;
    // Both distances are taken from the baseline. With vertical origin 1800, top bearing 300,
    // advance height 2400 and bottom bearing 200, the top is 1500 and the depth 400, which makes
    // 0.95 at 2000 units per em. The casts keep signed bearings out of unsigned arithmetic.
    top = std::max(top, static_cast<double>(metrics.verticalOriginY) - metrics.topSideBearing);
    depth = std::max(depth, static_cast<double>(metrics.advanceHeight) - metrics.bottomSideBearing -
                                metrics.verticalOriginY);
  }
  return (depth + top) / m_unitsPerEm;
}

ISmartPtr<IFontMetrics> CreateFontMetrics(const char16_t* family, uint32_t style) {
  TComPtr<IDWriteFontFace> face;
  TComPtr<IDWriteFont> font;
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  WString name(family ? family : u"");
  uint32_t found = style;
  if (library && !name.empty())
    library->FindFontFace(name, found, face.ReleaseAndGetAddressOf(), font.ReleaseAndGetAddressOf());
  return ISmartPtr<IFontMetrics>::Adopt(new CFontMetrics(face.Get(), font.Get(), family, style));
}

ISmartPtr<IFontMetrics> CreateFontMetricsByName(IStream* program, const char16_t* name, uint32_t style) {
  WString family(name ? name : u"");
  uint32_t answer = style;
  // `answer` starts as the wanted style and is compared afterwards under FontStyleMask, so a font
  // known only in another style falls through to the program.
  if (!family.empty() && CApp::Instance()->RequestFont(family, answer, 1 | 2) != 0 &&
      (answer & FontStyleMask) == (style & FontStyleMask))
    return CreateFontMetrics(family.c_str(), style);
  TComPtr<IDWriteFontFace> face;
  TComPtr<IDWriteFont> font;
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  if (library && program)
    library->FindFontFaceInStream(program, face.ReleaseAndGetAddressOf(), font.ReleaseAndGetAddressOf(), name,
                                  style);
  return ISmartPtr<IFontMetrics>::Adopt(new CFontMetrics(face.Get(), font.Get(), name, style));
}

}  // namespace TQ::Graphics
