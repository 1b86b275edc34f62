/*
 * Finds the content stream that draws a code by turning the code into a glyph name and looking
 * that up in CharProcs.
 */
#include "engine/fonts/pdf/type3_glyphs.h"

#include <cmath>

#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

CType3Glyphs::CType3Glyphs(IDictionary* font, GlyphNameSource names, void* context, const WString& name)
    : m_charProcs(font ? font->GetDictionary("CharProcs") : nullptr),
      m_names(names),
      m_context(context),
      m_name(name) {}

IStreamObject* CType3Glyphs::GetCharProc(uint32_t code) {
  if (code > 255 || !m_charProcs || !m_names) return nullptr;
  const AString name = m_names(m_context, code);
  if (name.empty()) return nullptr;
  return m_charProcs->GetStream(name);
}

// The three accessors give 0, 0 and 0.1, so the sum stays below 1 and a size of 12 returns 12.
double CType3Glyphs::GetLineHeight(double size) {
  const double s = std::fabs(GetAscent()) + std::fabs(GetDescent()) + std::fabs(GetLineGap());
  return s >= 1 ? size * s : size;
}

}  // namespace PDF
}  // namespace TQ
