#pragma once
// The glyph lists that give glyph names their Unicode text, the Unicode text of the built-in
// single-byte encodings, and the rules that turn a glyph name into text.
//
// Texts are UTF-16 and never null; a name or code without a character has the empty text.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"

namespace TQ::PDF {

struct GlyphListEntry {
  const char* name;
  const char16_t* text;
};

// Sorted by the bytes of the name.
constexpr uint32_t AdobeGlyphListSize = 4281;
constexpr uint32_t ZapfDingbatsGlyphListSize = 201;
extern const GlyphListEntry AdobeGlyphList[AdobeGlyphListSize];
extern const GlyphListEntry ZapfDingbatsGlyphList[ZapfDingbatsGlyphListSize];

// The text of each code of the foundation's encoding name tables (GlyphNameEncodingTables),
// by the same index.
extern const char16_t* const StandardEncodingUnicode[256];
extern const char16_t* const MacRomanEncodingUnicode[256];
extern const char16_t* const WinAnsiEncodingUnicode[256];
extern const char16_t* const MacExpertEncodingUnicode[256];
extern const char16_t* const SymbolEncodingUnicode[256];
extern const char16_t* const ZapfDingbatsEncodingUnicode[256];

// The text a list gives the name (exact bytes), or null.
const char16_t* FindAdobeGlyphText(std::string_view name);
const char16_t* FindZapfDingbatsGlyphText(std::string_view name);

// Appends the text of a whole glyph name: the ZapfDingbats list first when `zapfDingbats`, then
// the Adobe Glyph List, then the "uniXXXX..." and "uXXXX[XX]" forms. False, with nothing
// appended, when the name gives no text.
bool AppendGlyphNameText(std::string_view name, bool zapfDingbats, WString& text);

// The same for names of a program's own encoding, which may carry a suffix after "." and join
// components with "_" (f_f_i, a.sc). False when no component gives text.
bool AppendGlyphNameComponentsText(std::string_view name, bool zapfDingbats, WString& text);

}  // namespace TQ::PDF
