#pragma once
// The maps of the font registry, shared by the settings that keep them and the system's font
// service that fills them from the installed fonts.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

// Font style word: weight / 50 in bits 0-7, width class 1-9 in bits 8-11, slant in bits 12-13.
enum FontStyleBits : uint32_t {
  FontStyleMask = 0x3FFF,
  FontStyleAlias = 0x4000,      // an entry added for a standard PDF font name
  FontStyleMarked = 0x8000,     // left out of lookups that skip marked entries
  FontStyleVariable = 0x10000,  // any style can be made from the font
  FontStyleDefault = 0x508,     // weight 400, normal width, upright
};

struct FontRegistryEntry {
  WString family;
  uint32_t style = FontStyleDefault;
};

// Wide case-insensitive order (full case folding).
struct FoldedLess {
  using is_transparent = void;
  bool operator()(const WString& a, const WString& b) const;
  bool operator()(const WString& a, const char16_t* b) const;
  bool operator()(const char16_t* a, const WString& b) const;
};

// PostScript name → family and style.
using SystemFontMap = tq_map<WString, FontRegistryEntry, FoldedLess>;
// Full face name → requested style → family and style.
using FullNameFontMap = tq_map<WString, tq_map<uint32_t, FontRegistryEntry>, FoldedLess>;

}  // namespace TQ
