#pragma once
// The installed fonts, over the system's font configuration library: every face with its names
// and style, the faces of one family, a face's character coverage. Only exact family answers
// count: the library's nearest-match substitutes are never taken for the family asked for.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TQ::Platform {

struct InstalledFace {
  std::u16string postScriptName;  // empty when the face has none
  std::u16string family;          // the face's first (English, where given) family name
  std::vector<std::u16string> fullNames;
  // The engine's style word: weight / 50, width class << 8, slant << 12 (1 oblique, 2 italic).
  uint32_t style = 0x508;
  bool variable = false;
  std::string file;    // path of the font file
  uint32_t index = 0;  // face of the file (collections hold several)
};

// Every installed face, in the library's order.
const std::vector<InstalledFace>& ListInstalledFaces();

// The faces whose family is `family` (compared as the library does: case and blanks ignored).
std::vector<InstalledFace> FacesOfFamily(const std::u16string& family);

// How many code units of `text` the face shows: each character it has a glyph for counts with
// its units (a pair counts 2), as do tab, line feed, carriage return, U+200E and U+200F.
size_t CountCoveredUnits(const InstalledFace& face, const char16_t* text, size_t length);

// The family of the first installed outline font, in the order the configuration ranks fonts for
// `family` (empty: the default family), that has `codePoint`; empty when none has it.
std::u16string FallbackFamily(const std::u16string& family, uint32_t codePoint);

// The family this system installs in place of a family of another platform (Arial → Liberation
// Sans, MS Mincho → Noto Serif CJK JP ...), whether installed or not; empty when it has none.
std::u16string FamilySubstitute(const std::u16string& family);

// Case-insensitive comparison of UTF-16 texts by full case folding; <0, 0, >0.
int32_t CompareFolded(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength);

}  // namespace TQ::Platform
