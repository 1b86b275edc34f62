#pragma once
// Subsetting of CFF programs (name-keyed and CID-keyed, Type 2 charstrings): the kept glyphs
// renumbered in the order of their old ids, each charstring with its subroutine calls written
// out in place so that no subroutine is kept, a charset naming each kept glyph's SID (name-keyed
// programs) or giving each glyph its new id as CID (CID-keyed programs, whose documents then lead
// their CIDs to the glyphs by a CIDToGIDMap) and, for CID-keyed programs, only the Font DICTs the
// kept glyphs use with an FDSelect over them.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

// The subset of the first font of the CFF program `data` that holds the glyphs `kept` (old ids,
// ascending, glyph 0 first), to which the base and accent glyphs of accented characters are
// added. Empty when the program cannot be read or a charstring cannot be written out (a
// subroutine index that is not a number, calls nested past the limit).
tq_vector<uint8_t> SubsetCFF(const uint8_t* data, uint32_t length, tq_vector<uint16_t>& kept);

// The CFF2 program `data` as a CFF program at the instance of the normalized coordinates
// `coords` (F2Dot14, one per axis; empty: the default instance): blends resolved and subroutine
// calls written out, so that readers without variations draw the instance. A program of one Font
// DICT becomes name-keyed when `glyphNames` (one per glyph) is given, as simple fonts need;
// otherwise the program is CID-keyed, each glyph its own CID, with its Font DICTs. `fontName`
// names the font. Empty when the program cannot be read.
tq_vector<uint8_t> InstanceCFF2(const uint8_t* data, uint32_t length, const tq_vector<int16_t>& coords,
                                const AString& fontName, const tq_vector<AString>* glyphNames = nullptr);

}  // namespace TQ
