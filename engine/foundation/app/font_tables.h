#pragma once
// The font registry's built-in tables (font_tables.cpp, made by scripts/fonts/gen_registry_tables.py).

#include <cstdint>

namespace TQ {

struct FontTableRow {
  const char16_t* family;
  const char16_t* postScriptName;
  uint32_t style;
};

struct FullNameTableRow {
  const char16_t* fullName;
  uint32_t requestedStyle;
  const char16_t* family;
  uint32_t style;
};

struct AliasTableRow {
  const char16_t* alias;
  const char16_t* family;
  uint32_t style;
};

// Widely installed Windows fonts by PostScript name.
extern const FontTableRow kSystemFontTable[509];
// Full face names as Windows lists them.
extern const FullNameTableRow kFullNameTable[75];
// Standard PDF font names and common spellings.
extern const AliasTableRow kAliasTable[33];

}  // namespace TQ
