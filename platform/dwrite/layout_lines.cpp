/*
 * Splits clusters of known width into lines, and turns the bidi levels of one line into a
 * left-to-right order. Both functions work on plain arrays, keep no state between calls and
 * overwrite the caller's vector. Ordering has to be done line by line after fitting, because a run
 * is reversed only within the items passed in.
 */
#include "platform/dwrite/layout_lines.h"

#include <algorithm>

namespace TQ::Platform {

void FitLines(const LineCluster* clusters, uint32_t count, float maxWidth, bool wrap,
              std::vector<FittedLine>& lines) {
  lines.clear();
  // A width that is not a number fits nothing but the cluster each line must hold.
  if (!(maxWidth >= 0)) maxWidth = 0;
  uint32_t start = 0;
  while (start < count) {
    double width = 0;
    uint32_t end = count;
    uint32_t lastBreak = UINT32_MAX;
    for (uint32_t j = start; j < count; ++j) {
      const LineCluster& c = clusters[j];
      if (wrap && !c.whitespace && j > start && width + c.advance > maxWidth) {
        // Advances 4, 1 (a space with breakAfter) and 4 in a width of 6: the third cluster would
        // reach 9, so the line ends at lastBreak + 1 = 2 and the third cluster starts the next
        // line.
        end = lastBreak != UINT32_MAX ? lastBreak + 1 : j;
        break;
      }
      width += c.advance;
      if (c.hardBreakAfter) {
        end = j + 1;
        break;
      }
      if (c.breakAfter) lastBreak = j;
    }
    FittedLine line;
    line.firstCluster = start;
    line.clusterCount = end - start;
    uint32_t contentEnd = end;
    while (contentEnd > start && clusters[contentEnd - 1].whitespace) --contentEnd;
    double content = 0, trailing = 0;
    for (uint32_t j = start; j < contentEnd; ++j) content += clusters[j].advance;
    for (uint32_t j = contentEnd; j < end; ++j) trailing += clusters[j].advance;
    line.width = static_cast<float>(content);
    line.trailingWidth = static_cast<float>(trailing);
    lines.push_back(line);
    start = end;
  }
}

void VisualOrder(const uint8_t* levels, uint32_t count, std::vector<uint32_t>& order) {
  order.resize(count);
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  if (count == 0) return;
  uint8_t highest = 0, lowestOdd = 0xFF;
  for (uint32_t i = 0; i < count; ++i) {
    highest = std::max(highest, levels[i]);
    if (levels[i] & 1) lowestOdd = std::min(lowestOdd, levels[i]);
  }
  if (lowestOdd == 0xFF) return;
  // From the highest level down to the lowest odd one, every run at that level or above is
  // reversed; the levels travel with the items.
  std::vector<uint8_t> visualLevels(levels, levels + count);
  // Levels 0 1 2 2: the pass for 2 gives the order 0 1 3 2, and the pass for 1 then reverses the
  // last three places to 0 2 3 1.
  for (int level = highest; level >= lowestOdd; --level) {
    uint32_t i = 0;
    while (i < count) {
      if (visualLevels[i] < level) {
        ++i;
        continue;
      }
      uint32_t j = i;
      while (j < count && visualLevels[j] >= level) ++j;
      std::reverse(order.begin() + i, order.begin() + j);
      std::reverse(visualLevels.begin() + i, visualLevels.begin() + j);
      i = j;
    }
  }
}

}  // namespace TQ::Platform
