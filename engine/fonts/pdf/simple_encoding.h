#pragma once
// The encoding of simple fonts (Type 1, TrueType, Type 3): one byte per code, a glyph name and
// a Unicode text per code from the built-in tables, the Encoding entry and its Differences, or
// the program's own encoding.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/fonts/pdf/font_encoding.h"

namespace TQ::PDF {

class IArray;

class CSimpleFontEncoding final : public CFontEncoding {
 public:
  explicit CSimpleFontEncoding(IDictionary* fontDictionary);

  const uint8_t* NextCode(const uint8_t* cursor, const uint8_t* end, uint32_t& code) override;
  bool GetUnicode(uint32_t code, WString& text, bool raw) override;
  uint16_t GetGlyph(uint32_t code) override;
  uint32_t FindCode(uint32_t value, int32_t& byteCount, bool byGlyph) override;
  bool EncodeText(std::u16string_view text, AString& bytes, bool byGlyph) override;
  void CollectGlyphWidths(FontWidthMap& widths, IGlyphMetrics* metrics) override;
  void BuildUnicodeGlyphMap(FontGlyphMap& map) override;
  void ResetGlyphCache() override;

  // The glyph name of a code; empty for codes without one and above 255.
  virtual std::string_view GetGlyphName(uint32_t code);

 private:
  ~CSimpleFontEncoding() override;

  void UseTables(const char* const* names, const char16_t* const* texts);
  void UseProgramEncoding(bool zapfDingbats);
  void ApplyDifferences(IArray* differences, bool zapfDingbats);

  // Per code: the glyph name and the text, each pointing into a built-in table or into the
  // code's own entry below.
  const char* m_names[256];
  std::u16string_view m_texts[256];
  // The text came from a built-in table (Differences names without text keep it).
  bool m_tableText[256];
  // Names and texts of the codes' own, made for the first code that needs one: most fonts use a
  // built-in table only, and a document may hold hundreds of fonts.
  struct OwnEntries {
    AString names[256];
    WString texts[256];
  };
  OwnEntries& Own();
  std::unique_ptr<OwnEntries> m_own;

  // The program glyph ids are looked up in, requested on first use.
  ISmartPtr<IFontFile> m_lookupProgram;
  bool m_lookupPending = true;
  uint16_t m_glyphs[256];
  uint64_t m_glyphCached[4];
};

}  // namespace TQ::PDF
