#pragma once
// CContentFontDrawer: a font of rich content that is not a PDF font program — a font named by
// family, weight, stretch and slant, or a font program held in a stream of the content —
// resolved to a face of the text services once, then asked per character for its glyph outline
// (at an em size of 1, origin on the baseline, y down) and its advance in ems.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/d2d/d2d1.h"

struct IDWriteFontFace;

namespace TQ {
namespace Content {
class IFont;
class IRichFontStream;
}  // namespace Content
class IFontFile;
namespace Graphics {

class CPDFFonts;

class IContentFontDrawer : public IRefObject {
 public:
  // Draws the glyph at the origin under the target's transform (em size 1, y down) with `brush`
  // and returns its advance; 0 for a code without a glyph. A drawer without a face of the text
  // services draws nothing here: its glyphs are drawn from their outlines.
  virtual double DrawGlyph(uint32_t code, ID2D1RenderTarget* target, ID2D1Brush* brush, bool glyphIndex) = 0;
  // Replaces what `geometry` holds by the glyph's outline and returns its advance; a code without
  // a glyph (or a font without a face) leaves `geometry` as it was and returns 0. `code` is a
  // Unicode code point, or a glyph index of the face when `glyphIndex` is set.
  virtual double GetGlyphOutline(uint32_t code, ID2D1Factory* factory, TComPtr<ID2D1Geometry>& geometry,
                                 bool glyphIndex) = 0;
  virtual double GetAdvance(uint32_t code, bool glyphIndex) = 0;
  // Weight / 50 in bits 0–7, stretch in bits 8–11, slant in bits 12–13.
  virtual uint32_t GetStyle() = 0;
  virtual const char16_t* GetFamilyName() = 0;

 protected:
  ~IContentFontDrawer() = default;
};

class CContentFontDrawer final : public CRefCounter<IContentFontDrawer> {
 public:
  // A face of the family found by the text services (with their substitutes), or none.
  explicit CContentFontDrawer(Content::IFont* font);
  // The stream's font program, its outlines made by the glyph cache of `fonts`; else the face the
  // text services read from the stream's data, or none.
  CContentFontDrawer(Content::IRichFontStream* stream, CPDFFonts* fonts);

  double DrawGlyph(uint32_t code, ID2D1RenderTarget* target, ID2D1Brush* brush, bool glyphIndex) override;
  double GetGlyphOutline(uint32_t code, ID2D1Factory* factory, TComPtr<ID2D1Geometry>& geometry,
                         bool glyphIndex) override;
  double GetAdvance(uint32_t code, bool glyphIndex) override;
  uint32_t GetStyle() override { return m_style; }
  const char16_t* GetFamilyName() override { return m_family.c_str(); }
  bool HasFace() const { return m_face || m_program; }
  // True when glyphs are drawn as glyph runs of a face of the text services.
  bool DrawsGlyphRuns() const { return m_face != nullptr; }
  // True when shaping by the family and style gives glyphs of this drawer's own face or program.
  bool ShapesWithOwnGlyphs();

 private:
  ~CContentFontDrawer() override;
  // The glyph of a code; 0 for none.
  uint16_t Lookup(uint32_t code, bool glyphIndex);
  double AdvanceOf(uint16_t glyph);

  TComPtr<IDWriteFontFace> m_face;
  ISmartPtr<IFontFile> m_program;
  CPDFFonts* m_fonts = nullptr;
  double m_unitsPerEm = 0;
  WString m_family;
  uint32_t m_style = 0x508;
  bool m_fromStream = false;
  // 0 not asked yet, 1 yes, 2 no.
  uint8_t m_shapes = 0;
};

}  // namespace Graphics
}  // namespace TQ
