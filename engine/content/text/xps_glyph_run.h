#pragma once
// A text run over a font of an XPS package as the glyph measurer reads it: its characters, the
// Indices text kept as its codes, the font part and the run style. Text layout and the rich
// renderer place and draw such runs through the one measurer.

#include <cstdint>

#include "engine/content/model/rich_glyph_run.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {
namespace Graphics {
class IGlyphsMeasure;
struct GlyphClusterBox;
}  // namespace Graphics
namespace Content {

class CSubString;
class CTextStyle;

class CXPSGlyphRun final : public RichGlyphRun {
 public:
  // The style's font data must be an XPS font part.
  CXPSGlyphRun(CSubString* run, CTextStyle* style);

  uint32_t GetUnicodeCount() override;
  const char16_t* GetUnicode() override;
  uint32_t GetIndicesCount() override;
  const char* GetIndices() override;
  IFontEx* GetFont() override { return m_font.Get(); }
  RichGlyphRunStyle GetStyle() override { return m_style; }

 private:
  CSubString* m_run;
  ISmartPtr<IFontEx> m_font;
  RichGlyphRunStyle m_style;
};

// Whether the style's font is a font part of an XPS package.
bool IsXPSFontStyle(CTextStyle* style);
// The characters of codes over an XPS font part: each glyph index of a cluster read back through
// the font's character map, "?" for a glyph no character maps to, and each cluster given as many
// characters as it has units.
void DeriveXPSCharacters(CTextStyle* style, const tq_array<uint8_t>& codes, tq_array<char16_t>& chars);
// The run's clusters from the origin (0, 0) in the run's space; none when its font cannot be
// read.
void MeasureXPSRun(CSubString* run, CTextStyle* style, Graphics::IGlyphsMeasure* measure,
                   tq_vector<Graphics::GlyphClusterBox>& boxes);

}  // namespace Content
}  // namespace TQ
