#pragma once
// Subsetting of TrueType tables: keeps glyph 0, the requested glyphs and the glyphs their
// composites use, renumbers the kept glyphs in the order of their old ids and rewrites loca,
// glyf, hmtx, hhea, maxp, the code map and cmap to match.

#include <cstdint>

#include "engine/fonts/programs/font_bytes.h"
#include "engine/fonts/programs/font_file.h"

namespace TQ {

class TTFTableSet;

// Subsets `set` in place. `glyphMap` holds the requested old glyph ids as keys on entry and every
// kept glyph (old id → new id) on return; requests that were not kept are removed. `codeToGlyph`
// holds old glyph ids on entry and new ones on return, without the codes whose glyph was not
// kept; cmap is written from it. Nothing changes when loca, glyf, maxp, head, hhea or hmtx is missing or too
// short, or when the font has no glyph. Borrowed tables are replaced by owned ones; an owned glyf is
// compacted in place where its glyphs lie in order. Damaged offsets that would duplicate more
// than 16 MiB beyond the size of glyf raise ErrorInvalidFormat.
void SubsetTrueTypeTables(TTFTableSet& set, FontGlyphMap& codeToGlyph, FontGlyphMap& glyphMap);

// The glyphs SubsetTrueTypeTables keeps for the requested ones: a flag per old glyph id (as many
// as it can renumber), or none when it would change nothing.
tq_vector<uint8_t> MarkKeptGlyphs(TTFTableSet& set, const FontGlyphMap& requested);

// With `used` (one flag per glyph), marks every glyph the composite `glyph` draws, through all
// levels of nesting, and leaves `glyf` alone. With `glyphMap`, rewrites the component ids of
// `glyph` that the map holds to their new ids, in `glyf`. Component ids ≥ numGlyphs are left as
// they are; a glyph whose loca entries cannot be read is not looked at.
void MarkGlyphComponents(uint16_t glyph, uint8_t* used, uint32_t numGlyphs, uint16_t indexToLocFormat,
                         FontBytes loca, uint8_t* glyf, uint32_t glyfLength, const FontGlyphMap* glyphMap);

}  // namespace TQ
