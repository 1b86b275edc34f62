#pragma once
// The text side of the rich-content writer: text objects as BT … ET, and the fonts that typed
// text is written with.

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/combine/rc2pdf_context.h"

namespace TQ {
class IFontFile;
namespace Content {
class IRichObject;
class CTextStyle;
}  // namespace Content
namespace PDF {

class CFont;
class IDOMService;
class IStreamObject;

// The fonts made for typed text in one document: by the key of their program ("glyphs-" before
// it for glyph-index runs, "comp-" for composite character runs) or of their name and style.
// Fonts made from a program embed a subset of it: the codes each write shows are recorded with
// the font, and when the write ends (the object goes) every font it showed new codes with has
// its subset written again from its program.
class RC2PDFTextFonts {
 public:
  explicit RC2PDFTextFonts(IDOMService* dom) : m_dom(dom) {}
  ~RC2PDFTextFonts();
  RC2PDFTextFonts(const RC2PDFTextFonts&) = delete;
  RC2PDFTextFonts& operator=(const RC2PDFTextFonts&) = delete;
  // The font that shows the style's text simple, composite or as glyph indices.
  CFont* FontFor(::TQ::Content::CTextStyle* style, bool composite, bool glyphs);
  // Records the codes of a string shown with a font made here.
  void AddShownCodes(CFont* font, std::string_view codes);
  // Writes the subsets of the fonts that showed new codes (run when the object goes, errors
  // logged there).
  void WriteSubsets();
  // The program a font made here was made from: what it shapes and measures with, whatever
  // subset of it the document holds.
  static void SourceProgram(CFont* font, ISmartPtr<IFontFile>& program);
  // The fonts made, in the order they were first asked for.
  const std::vector<CFont*>& GetMade() const { return m_made; }
  // True when the text services shape the family in the style with the glyphs of the font's own
  // program, so that the glyph indices they give can be written with it.
  bool ShapesWithProgram(CFont* font, const WString& family, uint32_t style);
  // Records the text a glyph of a glyph-index font shows (the first text given for a glyph
  // stays); WriteGlyphTexts then writes the ToUnicode maps that changed.
  void AddGlyphText(CFont* font, uint16_t glyph, std::u16string_view text);
  void WriteGlyphTexts();

 private:
  struct GlyphTexts {
    std::map<uint16_t, WString> texts;
    IStreamObject* stream = nullptr;
    bool changed = false;
  };
  IDOMService* m_dom;
  std::map<AString, CFont*> m_byKey;
  std::vector<CFont*> m_made;
  std::map<CFont*, bool> m_shapes;
  std::map<CFont*, GlyphTexts> m_glyphTexts;
};

// How a text object is written: painted, painted and added to the clip, or only added to it.
enum RC2PDFTextUse { RC2PDFTextPainted, RC2PDFTextPaintedAndClip, RC2PDFTextClipOnly };

// Writes one text object of the rich content.
void RC2PDFWriteText(RC2PDFContext& context, ::TQ::Content::IRichObject* object, double opacity,
                     RC2PDFTextUse use, RC2PDFTextFonts& fonts);

// True when the simple (WinAnsi) encoding holds the character.
bool RC2PDFIsSimpleEncodable(char16_t c);
// Appends the codes of `c` in a font made for typed text.
void RC2PDFEncodeCharacter(CFont* font, bool composite, char16_t c, AString& bytes);
// The name-map key of a font program for a run kind.
AString RC2PDFFontKey(const AString& name, bool glyphs, bool composite);
// The visual order of a line from its bidi levels: the logical index shown at each place, left
// to right.
std::vector<uint32_t> RC2PDFVisualOrder(const uint8_t* levels, uint32_t count);

}  // namespace PDF
}  // namespace TQ
