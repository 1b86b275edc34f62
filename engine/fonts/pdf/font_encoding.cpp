/*
 * Turns character codes into text and answers whether text can be shown, using the GetGlyph,
 * GetUnicode, NextCode and EncodeText that derived encodings supply. The constructor loads the
 * ToUnicode map once, and AppendToUnicode later reads it and passes the result through
 * AppendMappedText. The CanShow checks build on each other: text is encoded to bytes, the bytes
 * are split into codes, and each code is tested by itself.
 */
#include "engine/fonts/pdf/font_encoding.h"

#include "engine/fonts/cmaps/umap.h"
#include "engine/fonts/pdf/font.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::PDF {

void SymbolicCodeText(IFont* font, uint32_t code, WString& text) {
  text.clear();
  if (!font || code > 0xFF || !font->IsSymbolic() || font->GetProgramFormat() != FontFormatType1) return;
  // Code 0x41 reads as U+0041, 0x05 as U+F005 and 0x80 as U+F080.
  const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
  text.push_back(static_cast<char16_t>(control ? 0xF000 + code : code));
}

CFontEncoding::CFontEncoding(IDictionary* fontDictionary) : m_dictionary(fontDictionary) {
  IObject* toUnicode = fontDictionary ? fontDictionary->GetResolved("ToUnicode") : nullptr;
  IDOMService* dom = fontDictionary ? fontDictionary->GetDOM() : nullptr;
  if (toUnicode && dom) IgnoreFontDataErrors([&] { dom->LoadUMap(toUnicode, m_toUnicode); });
}

CFontEncoding::~CFontEncoding() = default;

CFont* CFontEncoding::GetFont() const { return CFont::FromDictionary(m_dictionary); }

void CFontEncoding::AppendMappedText(std::u16string_view text, WString& out, bool raw) {
  if (raw) {
    out += text;
    return;
  }
  // `out` may already hold text, so an empty result is recognised by its length not growing: a
  // lone U+FB01 is skipped in the loop and put back at the end.
  const size_t before = out.size();
  bool rightToLeftSeen = false;
  for (char16_t unit : text) {
    if (unit >= 0xFB00 && unit <= 0xFEFF) continue;
    if (unit >= 0x0590 && unit <= 0x074F) {
      if (rightToLeftSeen) continue;
      rightToLeftSeen = true;
    }
    out.push_back(unit);
  }
  if (out.size() == before && !text.empty()) out.push_back(text[0]);
}

bool CFontEncoding::AppendToUnicode(uint32_t code, WString& out, bool raw) const {
  if (!m_toUnicode) return false;
  WString text;
  if (!m_toUnicode->CodeToUnicode(code, text)) return false;
  AppendMappedText(text, out, raw);
  return true;
}

void CFontEncoding::AddToUnicodeGlyphMap(uint32_t code, FontGlyphMap& map, uint32_t& privateUse) {
  const uint16_t glyph = GetGlyph(code);
  if (glyph == 0) return;
  WString text;
  // Raw text keeps all its units, so a longer text is not trimmed to one unit and taken for a
  // single character.
  GetUnicode(code, text, true);
  if (text.size() == 1) {
    // The first glyph to claim a character keeps it. A later code with the same glyph needs no
    // entry, while one with a different glyph goes on to a private-use value.
    const auto found = map.find(text[0]);
    if (found == map.end()) {
      map.emplace(text[0], glyph);
      return;
    }
    if (found->second == glyph) return;
  }
  // The private-use area of the first plane ends at F8FF; glyphs beyond it get no value.
  while (privateUse <= 0xF8FF && map.count(static_cast<uint16_t>(privateUse)) != 0) ++privateUse;
  if (privateUse > 0xF8FF) return;
  map.emplace(static_cast<uint16_t>(privateUse), glyph);
  // The caller's counter moves on, so the next call does not search the used values again.
  ++privateUse;
}

bool CFontEncoding::CanShowCode(uint32_t code, IGlyphMetrics* metrics) {
  if (GetGlyph(code) == 0) return false;
  return !metrics || metrics->GetWidth(code) != 0;
}

bool CFontEncoding::CanShowCodes(std::string_view bytes, IGlyphMetrics* metrics) {
  const uint8_t* cursor = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* end = cursor + bytes.size();
  uint32_t code = 0;
  while (cursor < end) {
    const uint8_t* next = NextCode(cursor, end, code);
    if (!next) break;
    if (!CanShowCode(code, metrics)) return false;
    cursor = next;
  }
  return true;
}

bool CFontEncoding::CanShowText(std::u16string_view text, IGlyphMetrics* metrics, bool byGlyph) {
  AString bytes;
  if (!EncodeText(text, bytes, byGlyph)) return false;
  return CanShowCodes(bytes, metrics);
}

}  // namespace TQ::PDF
