#pragma once
// The base of the encoding objects of PDF fonts (CFontEncoding): the font dictionary, its
// ToUnicode map and what the simple and composite encodings share.

#include <cstdint>
#include <string_view>

#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {

class IUMap;

namespace PDF {

class IDictionary;
class CFont;

// The text of a code whose encoding gives it none, where the font is a symbolic Type 1 one:
// such a program draws the code's own value, so the code reads as that character, and a control
// code (below U+0020, U+007F to U+009F) as its private-use image U+F000 + code, so that no
// control character enters text and the character still turns back into the code. Empty for
// other fonts and for codes above 255.
void SymbolicCodeText(IFont* font, uint32_t code, WString& text);

class CFontEncoding : public IFontEncoding, public CBaseMemObject {
 public:
  bool CanShowText(std::u16string_view text, IGlyphMetrics* metrics, bool byGlyph) override;
  bool CanShowCodes(std::string_view bytes, IGlyphMetrics* metrics) override;
  bool CanShowCode(uint32_t code, IGlyphMetrics* metrics) override;
  void Destroy() override { delete this; }

  IDictionary* GetDictionary() const { return m_dictionary; }
  IUMap* GetToUnicode() const { return m_toUnicode.Get(); }

  // Appends text from a Unicode map. Unless `raw`, presentation forms (FB00 to FEFF) are
  // dropped and of the Hebrew, Arabic and Syriac units (0590 to 074F) only the first stays:
  // maps of shaped text often list every form a glyph stands for. A text that would leave
  // nothing keeps its first unit.
  static void AppendMappedText(std::u16string_view text, WString& out, bool raw);

 protected:
  // Loads the ToUnicode map of the dictionary, when it has one that can be read.
  explicit CFontEncoding(IDictionary* fontDictionary);
  ~CFontEncoding() override;

  // The font object of the dictionary (never null while the encoding lives: it owns us).
  CFont* GetFont() const;
  // Appends the ToUnicode text of `code`; false when the map has none for it.
  bool AppendToUnicode(uint32_t code, WString& out, bool raw) const;
  // One code's entry of a Unicode → glyph map for a new character map: a single unit of its
  // own text maps to its glyph; other glyphs get the next free private-use value from
  // `privateUse` on.
  void AddToUnicodeGlyphMap(uint32_t code, FontGlyphMap& map, uint32_t& privateUse);

  IDictionary* m_dictionary;
  ISmartPtr<IUMap> m_toUnicode;
};

// Runs `load`; an engine error of damaged font data leaves things as they were (encodings and
// metrics never raise for them). Breaking off is passed on.
template <class F>
void IgnoreFontDataErrors(F&& load) {
  try {
    load();
  } catch (const IException& e) {
    if (e.GetCode() == ErrorBreakProcessing) throw;
  }
}

}  // namespace PDF
}  // namespace TQ
