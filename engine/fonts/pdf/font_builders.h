#pragma once
// The font builders: when text is added to a page with a font, they choose the codes the text is
// written with, remember the glyphs used, and afterwards finish the font dictionary (widths,
// CIDToGIDMap) and embed the subset of its program. Made by CFont::CreateFontBuilder.

#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IDictionary;

// Every (code, glyph) pair of the program's code ranges, glyph 0 left out, in code order (a
// glyph reached by several codes appears once for each). TrueType programs are read segment
// by segment; others are asked code by code.
void GetProgramCodes(IFontFile* program, tq_vector<std::pair<uint16_t, uint16_t>>& pairs);

// The CIDs of composite fonts over a program's characters: each code point leads to its glyph,
// and the glyphs no code point reaches get the free private-use code points (U+E000 to U+F8FF),
// in glyph order. `table` gets 0x10000 entries, 0 for CIDs without a glyph.
void GetProgramCIDTable(IFontFile* program, tq_vector<uint16_t>& table);

// The ToUnicode map of those fonts: every code is its own character.
extern const std::string_view kIdentityToUnicodeCMap;

// Simple fonts: one-byte WinAnsi codes.
class CSimpleFontBuilder final : public CRefCounter<IFontBuilder> {
 public:
  explicit CSimpleFontBuilder(IDictionary* font) : m_font(font) {}

  uint32_t AddChar(char16_t unicode) override;
  void AddGlyphs(const char16_t*, uint32_t, const uint16_t*, uint32_t, AString&) override {}
  // With `embed`: the program's glyphs of the characters added are embedded as a subset.
  void Finish(bool embed) override;

 private:
  ~CSimpleFontBuilder() override = default;

  IDictionary* m_font;
  tq_set<char16_t> m_chars;
};

// Composite fonts with Identity-H: two-byte codes that are the glyph's own code in the program
// where it has one, else its character, else a private-use code.
class CCompositeFontBuilder final : public CRefCounter<IFontBuilder> {
 public:
  // The private-use codes handed out when a glyph has no code of its own.
  static constexpr uint16_t kFirstPrivateCode = 0xE000;
  static constexpr uint16_t kLastPrivateCode = 0xF8FF;

  explicit CCompositeFontBuilder(IDictionary* font) : m_font(font) {}

  uint32_t AddChar(char16_t) override { return 0; }
  void AddGlyphs(const char16_t* unicodes, uint32_t unicodeCount, const uint16_t* glyphs, uint32_t glyphCount,
                 AString& out) override;
  // Writes W and CIDToGIDMap of the codes handed out; with `embed` also the subset.
  void Finish(bool embed) override;

  const FontGlyphMap& GetCodeToGlyph() const { return m_codeToGlyph; }

 private:
  ~CCompositeFontBuilder() override = default;

  void FillGlyphCodes();

  IDictionary* m_font;
  uint32_t m_nextPrivateCode = kFirstPrivateCode;
  FontGlyphMap m_usedGlyphs;
  FontGlyphMap m_codeToGlyph;
  FontGlyphMap m_glyphToCode;
  // The private code each glyph was first placed on.
  FontGlyphMap m_privateCodes;
};

}  // namespace PDF
}  // namespace TQ
