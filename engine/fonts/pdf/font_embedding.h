#pragma once
// Pieces that the font embedding, the font builders and the document's font creation share: the
// width runs of a W array, the CIDToGIDMap size and subset tags.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/memory/allocator.h"

namespace TQ {
class IStream;

namespace PDF {

class IArray;
class IObjectFactory;

// A CIDToGIDMap holds two bytes for each of the 65,536 CIDs.
constexpr uint32_t kCIDToGIDMapBytes = 0x20000;

// Builds a W array from widths given in ascending CID order: a run (the first CID and an array
// of widths) starts at the first CID, at every gap and when a run holds kMaxRun widths.
class CWidthRuns {
 public:
  static constexpr uint32_t kMaxRun = 8191;

  explicit CWidthRuns(IObjectFactory* factory);
  void Add(uint32_t cid, double width);
  // The array (direct, owned by the document's storage).
  IArray* Finish() { return m_array; }

 private:
  IObjectFactory* m_factory;
  IArray* m_array;
  IArray* m_run = nullptr;
  uint32_t m_runCount = 0;
  int64_t m_previous = -2;
};

// The clear, binary and trailing lengths of a Type 1 program's bytes (Length1 to Length3): the
// clear part ends one byte after "eexec", the binary part before "cleartomark" less the 512 zeros
// that precede it.
void Type1Lengths(const uint8_t* data, size_t size, size_t& clear, size_t& binary, size_t& trailer);

// Every byte of `stream` from its start (nothing for none); a stream shorter than its size gives
// what it holds.
tq_vector<uint8_t> ReadAll(IStream* stream);

// The ids the subset of a TrueType program gives the keys of `usedGlyphs` (glyph 0, the used
// glyphs and their components keep their order under new consecutive ids), as values; glyphs the
// subset lacks get 0. Programs of other kinds leave the map as it is.
void FillSubsetGlyphIds(IFontFile* program, FontGlyphMap& usedGlyphs);

// A ToUnicode CMap of one- or two-byte codes (`codeBytes`), each entry a code and its text, in
// the order given.
AString ToUnicodeCMapText(const tq_vector<std::pair<uint32_t, WString>>& entries, uint32_t codeBytes);

// A subset tag "ABCDEF+" made from `seed`: the same seed gives the same tag in every process.
AString SubsetTagFrom(std::string_view seed);

}  // namespace PDF
}  // namespace TQ
