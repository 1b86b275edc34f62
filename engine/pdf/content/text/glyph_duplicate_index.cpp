#include "engine/pdf/content/text/glyph_duplicate_index.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace TQ {
namespace PDF {
namespace Content {
namespace {

// Glyphs piled on one spot are compared with the latest ones only, so a hostile pile costs no
// more than a bounded scan per glyph: a cell holding kKept * 2 keeps its kKept newest. Only
// glyphs that were not duplicates are filed, so a real page stays far below that.
constexpr uint32_t kKept = 32;

// 2 to the power `exponent`, exactly (the levels keep it a normal double), so that multiplying by
// it gives what dividing by the opposite power gives, without the division.
double PowerOfTwo(int32_t exponent) {
  return std::bit_cast<double>(static_cast<uint64_t>(exponent + 1023) << 52);
}

// The least exponent whose power of two reaches `size` (a finite size above 0), read from the
// bits: the exact ceiling of the logarithm, without calling it for every glyph.
int32_t CeilLog2(double size) {
  const uint64_t bits = std::bit_cast<uint64_t>(size);
  const int32_t biased = static_cast<int32_t>(bits >> 52) & 0x7FF;
  if (biased == 0) return -1074;
  return biased - 1023 + ((bits & ((uint64_t{1} << 52) - 1)) != 0 ? 1 : 0);
}

// The floor of `value` (finite, well inside the 64-bit range) as an integer: what std::floor
// gives, without the library call it costs where the processor has no rounding instruction.
inline int64_t FloorToInteger(double value) {
  const int64_t truncated = static_cast<int64_t>(value);
  return truncated - (value < static_cast<double>(truncated) ? 1 : 0);
}

size_t Hash(int64_t x, int64_t y, int8_t level) {
  uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(y) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
  h ^= static_cast<uint8_t>(level);
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<size_t>(h ^ (h >> 31));
}

// The cells of one axis a covered glyph's centre can lie in: its centre is inside the covering
// box (to within rounding), and never more than one cell from the box's own centre.
inline void CellRange(double centre, double halfSize, double scale, int64_t& first, int64_t& last) {
  const double scaled = centre * scale;
  const int64_t own = FloorToInteger(scaled);
  const double reach = (halfSize * 1.01 + std::fabs(centre) * 1e-12) * scale;
  first = std::max(own - 1, FloorToInteger(scaled - reach));
  last = std::min(own + 1, FloorToInteger(scaled + reach));
}

}  // namespace

bool CGlyphDuplicateIndex::Place(const tq_rect& box, Placement& place) {
  const double size = std::max(std::fabs(box.width), std::fabs(box.height));
  if (!(size > 0) || !std::isfinite(size)) return false;
  place.level = static_cast<int8_t>(std::clamp(CeilLog2(size), kLowestLevel, kLowestLevel + kLevels - 1));
  const double inverse = PowerOfTwo(-place.level);
  place.x = (box.x + box.width / 2) * inverse;
  place.y = (box.y + box.height / 2) * inverse;
  return std::fabs(place.x) < 1e15 && std::fabs(place.y) < 1e15;
}

const CGlyphDuplicateIndex::Cell* CGlyphDuplicateIndex::Find(int64_t x, int64_t y, int8_t level) const {
  const size_t mask = m_cells.size() - 1;
  for (size_t i = Hash(x, y, level) & mask;; i = (i + 1) & mask) {
    const Cell& cell = m_cells[i];
    if (cell.head == kNone) return nullptr;
    if (cell.x == x && cell.y == y && cell.level == level) return &cell;
  }
}

CGlyphDuplicateIndex::Cell& CGlyphDuplicateIndex::Insert(int64_t x, int64_t y, int8_t level) {
  if ((m_used + 1) * 2 > m_cells.size()) Rehash(std::max<size_t>(1024, m_cells.size() * 2));
  const size_t mask = m_cells.size() - 1;
  for (size_t i = Hash(x, y, level) & mask;; i = (i + 1) & mask) {
    Cell& cell = m_cells[i];
    if (cell.head == kNone) {
      cell = Cell{x, y, kNone, level, 0};
      ++m_used;
      return cell;
    }
    if (cell.x == x && cell.y == y && cell.level == level) return cell;
  }
}

void CGlyphDuplicateIndex::Rehash(size_t capacity) {
  std::vector<Cell> old(capacity, Cell{0, 0, kNone, 0, 0});
  old.swap(m_cells);
  const size_t mask = m_cells.size() - 1;
  for (const Cell& cell : old) {
    if (cell.head == kNone) continue;
    size_t i = Hash(cell.x, cell.y, cell.level) & mask;
    while (m_cells[i].head != kNone) i = (i + 1) & mask;
    m_cells[i] = cell;
  }
}

bool CGlyphDuplicateIndex::Covers(char16_t character, const tq_rect& box, double angle) const {
  Placement place;
  return m_count != 0 && Place(box, place) && Covers(character, box, angle, place);
}

void CGlyphDuplicateIndex::Add(char16_t character, const tq_rect& box, double angle) {
  Placement place;
  if (Place(box, place)) Add(character, box, angle, place);
}

bool CGlyphDuplicateIndex::CoversOrAdd(char16_t character, const tq_rect& box, double angle, bool compare) {
  Placement place;
  if (!Place(box, place)) return false;
  if (compare && m_count != 0 && Covers(character, box, angle, place)) return true;
  Add(character, box, angle, place);
  return false;
}

bool CGlyphDuplicateIndex::Covers(char16_t character, const tq_rect& box, double angle,
                                  const Placement& place) const {
  const double inverse = PowerOfTwo(-place.level);
  const double halfWidth = std::fabs(box.width) / 2 * inverse;
  const double halfHeight = std::fabs(box.height) / 2 * inverse;
  for (int32_t level = place.level - 1; level <= place.level + 1; ++level) {
    if (level < kLowestLevel || level >= kLowestLevel + kLevels || m_levelCounts[level - kLowestLevel] == 0)
      continue;
    const double scale = PowerOfTwo(place.level - level);
    int64_t x0, x1, y0, y1;
    CellRange(place.x, halfWidth, scale, x0, x1);
    CellRange(place.y, halfHeight, scale, y0, y1);
    for (int64_t x = x0; x <= x1; ++x) {
      for (int64_t y = y0; y <= y1; ++y) {
        const Cell* found = Find(x, y, static_cast<int8_t>(level));
        if (!found) continue;
        for (uint32_t k = found->head; k != kNone;) {
          const Glyph& earlier = GlyphAt(k);
          k = earlier.next;
          if (earlier.character != character || std::fabs(earlier.angle - angle) > 1) continue;
          const tq_rect overlap = box.GetOverlap(earlier.box);
          if (overlap.width <= 0 || overlap.height <= 0) continue;
          const double ratio = overlap.width * overlap.height / (earlier.box.width * earlier.box.height);
          if (ratio > 0.6 && ratio <= 1.2) return true;
        }
      }
    }
  }
  return false;
}

void CGlyphDuplicateIndex::Add(char16_t character, const tq_rect& box, double angle, const Placement& place) {
  if (m_count == kNone) return;
  Cell& cell = Insert(FloorToInteger(place.x), FloorToInteger(place.y), place.level);
  if (cell.count >= 2 * kKept) {
    uint32_t last = cell.head;
    for (uint32_t i = 1; i < kKept; ++i) last = GlyphAt(last).next;
    GlyphAt(last).next = kNone;
    cell.count = kKept;
  }
  if ((m_count & ((1u << kBlockBits) - 1)) == 0)
    m_blocks.push_back(std::make_unique_for_overwrite<Glyph[]>(1u << kBlockBits));
  GlyphAt(m_count) = Glyph{box, angle, cell.head, character};
  cell.head = m_count++;
  ++cell.count;
  ++m_levelCounts[place.level - kLowestLevel];
}

void CGlyphDuplicateIndex::Clear() {
  std::vector<Cell>().swap(m_cells);
  std::vector<std::unique_ptr<Glyph[]>>().swap(m_blocks);
  m_used = 0;
  m_count = 0;
  std::fill(std::begin(m_levelCounts), std::end(m_levelCounts), 0u);
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
