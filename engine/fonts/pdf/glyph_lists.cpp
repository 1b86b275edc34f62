/*
 * Turns glyph names into UTF-16 text: first by binary search in two sorted lists, then by reading
 * the hexadecimal number a name spells. AppendGlyphNameComponentsText cuts a name into parts and
 * hands each to AppendGlyphNameText, which tries the lists before the number forms. Text is added
 * at the end of the caller's string, and a part that gives none leaves the string as it was.
 */
#include "engine/fonts/pdf/glyph_lists.h"

#include <algorithm>
#include <cstring>

namespace TQ::PDF {

namespace {

const char16_t* FindInList(const GlyphListEntry* first, const GlyphListEntry* last, std::string_view name) {
  // The search lands on the first name not less than the one sought, which may be another name, so
  // a hit still needs the comparison below.
  const GlyphListEntry* it = std::lower_bound(
      first, last, name,
      [](const GlyphListEntry& e, std::string_view n) { return std::string_view(e.name) < n; });
  return it != last && std::string_view(it->name) == name ? it->text : nullptr;
}

// Upper-case hexadecimal digits only: "uni20ac" is no character name.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool AppendUniName(std::string_view digits, WString& text) {
  if (digits.empty() || digits.size() % 4 != 0) return false;
  // The units gather apart so that a bad digit in a later group leaves the text untouched:
  // "uni0041004G" appends nothing, not "A".
  WString units;
  for (size_t i = 0; i < digits.size(); i += 4) {
    uint32_t unit = 0;
    for (size_t k = i; k < i + 4; ++k) {
      const int v = HexValue(digits[k]);
      if (v < 0) return false;
      unit = unit * 16 + static_cast<uint32_t>(v);
    }
    // Surrogates are refused even as a proper pair; characters past U+FFFF come through the "u"
    // form.
    if (unit >= 0xD800 && unit <= 0xDFFF) return false;
    units.push_back(static_cast<char16_t>(unit));
  }
  text += units;
  return true;
}

bool AppendUName(std::string_view digits, WString& text) {
  if (digits.size() < 4 || digits.size() > 6) return false;
  uint32_t value = 0;
  for (char c : digits) {
    const int v = HexValue(c);
    if (v < 0) return false;
    value = value * 16 + static_cast<uint32_t>(v);
  }
  if (value <= 0xD7FF || (value >= 0xE000 && value <= 0xFFFF)) {
    text.push_back(static_cast<char16_t>(value));
    return true;
  }
  if (value < 0x10000 || value > 0x10FFFF) return false;
  // U+1F600 leaves 0xF600 here: the upper bits 0x3D give 0xD83D, the lower ten bits 0x200 give
  // 0xDE00.
  value -= 0x10000;
  text.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
  text.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
  return true;
}

}  // namespace

const char16_t* FindAdobeGlyphText(std::string_view name) {
  return FindInList(AdobeGlyphList, AdobeGlyphList + AdobeGlyphListSize, name);
}

const char16_t* FindZapfDingbatsGlyphText(std::string_view name) {
  return FindInList(ZapfDingbatsGlyphList, ZapfDingbatsGlyphList + ZapfDingbatsGlyphListSize, name);
}

bool AppendGlyphNameText(std::string_view name, bool zapfDingbats, WString& text) {
  const char16_t* listed = zapfDingbats ? FindZapfDingbatsGlyphText(name) : nullptr;
  if (!listed) listed = FindAdobeGlyphText(name);
  if (listed) {
    text += listed;
    return true;
  }
  if (name.size() > 3 && name.substr(0, 3) == "uni") return AppendUniName(name.substr(3), text);
  if (name.size() > 1 && name[0] == 'u' && name[1] != 'n') return AppendUName(name.substr(1), text);
  return false;
}

bool AppendGlyphNameComponentsText(std::string_view name, bool zapfDingbats, WString& text) {
  // The suffix goes before the split, so an underscore after the dot joins nothing: "f_i.x_y" is
  // read as f and i.
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  bool any = false;
  while (true) {
    const size_t cut = name.find('_');
    // A part without text is passed over, and the others still count.
    any |= AppendGlyphNameText(name.substr(0, cut), zapfDingbats, text);
    if (cut == std::string_view::npos) break;
    name = name.substr(cut + 1);
  }
  return any;
}

}  // namespace TQ::PDF
