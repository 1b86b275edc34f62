#pragma once
// The glyphs a page has shown so far, indexed by character and position, so that a glyph drawn
// again over an earlier one of the same character (fake bold, shadowed text) is found without
// comparing it with every earlier glyph.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"

namespace TQ {
namespace PDF {
namespace Content {

class CGlyphDuplicateIndex {
 public:
  CGlyphDuplicateIndex() = default;
  CGlyphDuplicateIndex(const CGlyphDuplicateIndex&) = delete;
  CGlyphDuplicateIndex& operator=(const CGlyphDuplicateIndex&) = delete;

  bool IsEmpty() const { return m_count == 0; }
  // True when an earlier glyph of `character` at about the same angle (within a degree) is
  // covered by `box` for more than 0.6 of its own area. Boxes are upright, in device units.
  bool Covers(char16_t character, const tq_rect& box, double angle) const;
  void Add(char16_t character, const tq_rect& box, double angle);
  // Covers (when `compare` is set) and, for a glyph not covered, Add, placing the box once.
  bool CoversOrAdd(char16_t character, const tq_rect& box, double angle, bool compare);
  // Frees everything.
  void Clear();

 private:
  // Where a box is filed: its level and its centre in cells of the level.
  struct Placement {
    int8_t level;
    double x;
    double y;
  };

  // Glyphs are filed by the centre of their box in a grid whose cells are the next power of two
  // above the box size: a covered glyph has its centre inside the covering box and a size of the
  // same order, so a lookup visits a few cells on three neighbouring levels. A cell holds the
  // glyphs of every character, so a line of text fills about one cell per two glyphs.
  struct Cell {
    int64_t x;
    int64_t y;
    // The newest glyph filed here; kNone for a free slot.
    uint32_t head;
    int8_t level;
    // Glyphs reachable from head.
    uint8_t count;
  };
  struct Glyph {
    tq_rect box;
    double angle;
    // The next older glyph of the same cell.
    uint32_t next;
    char16_t character;
  };

  static constexpr uint32_t kNone = 0xFFFFFFFF;
  // Small blocks: a page allocates them as its glyphs come, not one large block up front.
  static constexpr uint32_t kBlockBits = 8;
  // Levels run from kLowestLevel to kLowestLevel + kLevels - 1.
  static constexpr int32_t kLowestLevel = -40;
  static constexpr int32_t kLevels = 101;

  // False for a box without area or too far out to be filed.
  static bool Place(const tq_rect& box, Placement& place);
  bool Covers(char16_t character, const tq_rect& box, double angle, const Placement& place) const;
  void Add(char16_t character, const tq_rect& box, double angle, const Placement& place);
  const Cell* Find(int64_t x, int64_t y, int8_t level) const;
  Cell& Insert(int64_t x, int64_t y, int8_t level);
  void Rehash(size_t capacity);
  const Glyph& GlyphAt(uint32_t index) const {
    return m_blocks[index >> kBlockBits][index & ((1u << kBlockBits) - 1)];
  }
  Glyph& GlyphAt(uint32_t index) { return m_blocks[index >> kBlockBits][index & ((1u << kBlockBits) - 1)]; }

  // Open addressing, linear probing, a power of two in size, at most half full.
  std::vector<Cell> m_cells;
  size_t m_used = 0;
  // Glyph records in fixed blocks: growing never copies them.
  std::vector<std::unique_ptr<Glyph[]>> m_blocks;
  uint32_t m_count = 0;
  // Glyphs filed on each level: a page set in a few sizes leaves most levels empty.
  uint32_t m_levelCounts[kLevels] = {};
};

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
