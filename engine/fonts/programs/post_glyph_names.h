#pragma once
// The 258 standard Macintosh glyph names that 'post' tables of versions 1.0 and 2.0 index.
// Entries 1, 2, 210 and 217 are empty: those names are never entered into a font's name map.

namespace TQ {

extern const char* const PostStandardGlyphNames[258];

}  // namespace TQ
