#pragma once
// The cluster map of an XPS-style glyph run (its Indices attribute): one mapping per glyph, with
// the cluster it starts, an explicit glyph index, advance and offsets where given.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ::Graphics {

enum GlyphMappingFlags : uint32_t {
  GlyphMappingIndex = 1,
  GlyphMappingAdvance = 2,
  GlyphMappingOffsets = 4,
};

struct GlyphMapping {
  // The cluster: code units of the text and glyphs it spans (each at least 1).
  uint32_t codeUnits = 1;
  uint32_t glyphCount = 1;
  uint16_t index = 0;
  // Already scaled by em size / 100.
  float uOffset = 0;
  float vOffset = 0;
  float advance = 0;
  uint32_t flags = 0;
};

// A run keeps at most this many mappings; the rest of a longer Indices text is not read.
constexpr size_t kMaxGlyphMappings = size_t{1} << 20;
// A cluster spans at most this many code units or glyphs.
constexpr uint32_t kMaxClusterCount = 65535;

// Replaces `mappings` by those of the Indices text `text` (`length` code units) for the em size
// `emSize`. Parts that cannot be read are skipped; nothing is ever refused.
void ParseGlyphIndices(const char16_t* text, size_t length, float emSize, tq_vector<GlyphMapping>& mappings);

// The walk of a run's clusters over its text: where each mapping's glyph takes its text from.
// Positions are held to the text's length, so that no count can move them past it or wrap them.
class GlyphClusterWalk {
 public:
  explicit GlyphClusterWalk(size_t textLength) : m_length(textLength) {}

  // Steps over one mapping with a glyph index. True when it starts a cluster, whose text is then
  // [start, start + count) (count 0 past the text's end); false for a further glyph of the
  // current cluster.
  bool StartCluster(const GlyphMapping& mapping, size_t& start, size_t& count);
  // Steps over one character of the text for a mapping without a glyph index; false (and the
  // position left) when the text has ended.
  bool TakeCharacter(size_t& at);
  size_t GetPosition() const { return m_position; }

 private:
  size_t m_length;
  size_t m_position = 0;
  uint32_t m_remaining = 0;
};

}  // namespace TQ::Graphics
