#pragma once
// The two steps of line layout that need no fonts: fitting clusters of known advances into lines
// of a width, and the visual order of a line's clusters from their bidi levels.

#include <cstdint>
#include <vector>

namespace TQ::Platform {

// One grapheme cluster of the text, in logical order.
struct LineCluster {
  float advance = 0;
  // White space hangs past the end of a line: it never pushes the line over its width.
  bool whitespace = false;
  // A line may end after this cluster.
  bool breakAfter = false;
  // A line must end after this cluster (it holds a line break character).
  bool hardBreakAfter = false;
};

struct FittedLine {
  uint32_t firstCluster = 0;
  uint32_t clusterCount = 0;
  // Width without the white space at the line's end, and that white space's width.
  float width = 0;
  float trailingWidth = 0;
};

// Greedy line fitting: each line takes clusters until the next one that is not white space would
// make it wider than `maxWidth`; it then ends at the last break opportunity on it or, when it has
// none, before that cluster (a word wider than the line breaks between clusters). Every line holds
// at least one cluster. Without `wrap` only the hard breaks end lines. An empty text has no lines.
void FitLines(const LineCluster* clusters, uint32_t count, float maxWidth, bool wrap,
              std::vector<FittedLine>& lines);

// The visual order of `count` items with the given bidi levels (the reordering of the bidi
// algorithm's rule L2): `order[v]` is the logical index of the item shown at visual position v.
void VisualOrder(const uint8_t* levels, uint32_t count, std::vector<uint32_t>& order);

}  // namespace TQ::Platform
