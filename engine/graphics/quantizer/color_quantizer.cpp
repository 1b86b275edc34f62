#include "engine/graphics/quantizer/color_quantizer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/packed_samples.h"

namespace TQ {
namespace Graphics {

namespace {

// Histogram cells: red and green in steps of 4, blue in steps of 8.
constexpr int kCells0 = 64;
constexpr int kCells1 = 64;
constexpr int kCells2 = 32;
constexpr size_t kCellCount = size_t{kCells0} * kCells1 * kCells2;
// Axis weights of every distance: red counts twice, green three times, blue once.
constexpr int kWeight0 = 2;
constexpr int kWeight1 = 3;
constexpr int kWeight2 = 1;

inline size_t CellIndex(int c0, int c1, int c2) {
  return (static_cast<size_t>(c0) * kCells1 + static_cast<size_t>(c1)) * kCells2 + static_cast<size_t>(c2);
}

struct Box {
  int min[3];
  int max[3];
  int64_t volume = 0;
  int64_t population = 0;
};

// Error carried to a pixel, held within +-32 so that a run of large errors cannot streak.
inline int LimitError(int e) {
  const int a = std::abs(e);
  const int v = a <= 15 ? a : a <= 47 ? 16 + (a - 16) / 2 : 32;
  return e < 0 ? -v : v;
}

class CQuantizer {
 public:
  CQuantizer() : m_cells(kCellCount, 0) {}

  void Count(int r, int g, int b) {
    uint32_t& cell = m_cells[CellIndex(r >> 2, g >> 2, b >> 3)];
    if (cell != UINT32_MAX) ++cell;
  }

  // Counters stop at their limit rather than wrap.
  void Count(int r, int g, int b, uint64_t n) {
    uint32_t& cell = m_cells[CellIndex(r >> 2, g >> 2, b >> 3)];
    cell = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{cell} + n, UINT32_MAX));
  }

  // Picks at most `n` colours from the histogram; the cells are then cleared for the inverse map.
  void MedianCut(uint32_t n) {
    std::vector<Box> boxes;
    boxes.reserve(n);
    Box whole{{0, 0, 0}, {kCells0 - 1, kCells1 - 1, kCells2 - 1}};
    Update(whole);
    boxes.push_back(whole);
    while (boxes.size() < n) {
      const bool byPopulation = 2 * boxes.size() <= n;
      size_t pick = boxes.size();
      int64_t best = 0;
      for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        if (byPopulation ? (b.population > best && b.volume > 0) : b.volume > best) {
          best = byPopulation ? b.population : b.volume;
          pick = i;
        }
      }
      if (pick == boxes.size()) break;
      Box& box = boxes[pick];
      const int extent0 = (box.max[0] - box.min[0]) * 8;
      const int extent1 = (box.max[1] - box.min[1]) * 12;
      const int extent2 = (box.max[2] - box.min[2]) * 8;
      const int axis = extent2 > extent0 && extent2 > extent1 ? 2 : extent0 > extent1 ? 0 : 1;
      Box upper = box;
      const int middle = (box.min[axis] + box.max[axis]) / 2;
      box.max[axis] = middle;
      upper.min[axis] = middle + 1;
      Update(box);
      Update(upper);
      boxes.push_back(upper);
    }
    m_colours.clear();
    for (const Box& box : boxes) AddMean(box);
    Refine();
    std::fill(m_cells.begin(), m_cells.end(), 0u);
  }

  // Takes `colours` as the palette of an image that has no more distinct colours than that:
  // each is kept exactly.
  void SetExact(const std::vector<std::array<int, 3>>& colours) {
    m_colours = colours;
    std::fill(m_cells.begin(), m_cells.end(), 0u);
  }

  void SetColours(const uint8_t* rgb, uint32_t count) {
    m_colours.clear();
    for (uint32_t i = 0; i < count; ++i) m_colours.push_back({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
    std::fill(m_cells.begin(), m_cells.end(), 0u);
  }

  uint32_t ColourCount() const { return static_cast<uint32_t>(m_colours.size()); }
  const std::array<int, 3>& Colour(uint32_t i) const { return m_colours[i]; }

  uint8_t Lookup(int r, int g, int b) {
    const int c0 = r >> 2, c1 = g >> 2, c2 = b >> 3;
    uint32_t cell = m_cells[CellIndex(c0, c1, c2)];
    if (cell == 0) {
      FillBlock(c0 & ~7, c1 & ~7, c2 & ~3);
      cell = m_cells[CellIndex(c0, c1, c2)];
    }
    return static_cast<uint8_t>(cell - 1);
  }

  // Indices of R, G, B pixels, with Floyd-Steinberg diffusion in alternating directions.
  // With `limitErrors` the carried error is held to +-32.
  void Map(const uint8_t* source, uint8_t* indices, uint32_t width, uint32_t height, bool dither,
           uint32_t pixelBytes, bool limitErrors = true) {
    const uint64_t pixels = uint64_t{width} * height;
    if (!dither) {
      for (uint64_t i = 0; i < pixels; ++i, source += pixelBytes)
        indices[i] = Lookup(source[0], source[1], source[2]);
      return;
    }
    // Errors in sixteenths: the row being drawn and the one below, per channel, with a cell of
    // room at each end.
    const size_t stride = size_t{width} + 2;
    // A cell takes 3/16, 5/16 and 1/16 of three errors of at most 255: 16 bits hold it.
    std::vector<int16_t> errors(stride * 6, 0);
    int16_t* current = errors.data();
    int16_t* next = errors.data() + stride * 3;
    for (uint32_t y = 0; y < height; ++y) {
      std::fill(next, next + stride * 3, int16_t{0});
      const bool backwards = (y & 1) != 0;
      const int step = backwards ? -1 : 1;
      int carry[3] = {0, 0, 0};
      const uint8_t* row = source + uint64_t{y} * width * pixelBytes;
      uint8_t* out = indices + uint64_t{y} * width;
      for (uint32_t k = 0; k < width; ++k) {
        const uint32_t x = backwards ? width - 1 - k : k;
        const uint8_t* p = row + uint64_t{x} * pixelBytes;
        const size_t at = size_t{x} + 1;
        int v[3];
        for (int c = 0; c < 3; ++c) {
          const int carried = (current[c * stride + at] + carry[c] + 8) >> 4;
          const int e = limitErrors ? LimitError(carried) : carried;
          v[c] = std::clamp(p[c] + e, 0, 255);
        }
        const uint8_t index = Lookup(v[0], v[1], v[2]);
        out[x] = index;
        const std::array<int, 3>& colour = m_colours[index];
        for (int c = 0; c < 3; ++c) {
          const int err = v[c] - colour[c];
          int16_t* below = next + c * stride;
          carry[c] = 7 * err;
          below[at - step] = static_cast<int16_t>(below[at - step] + 3 * err);
          below[at] = static_cast<int16_t>(below[at] + 5 * err);
          below[at + step] = static_cast<int16_t>(below[at + step] + err);
        }
      }
      std::swap(current, next);
    }
  }

 private:
  // Shrinks the box to the planes that hold pixels, then measures it.
  void Update(Box& box) const {
    for (int axis = 0; axis < 3; ++axis) {
      for (int v = box.min[axis]; v <= box.max[axis]; ++v) {
        if (PlaneUsed(box, axis, v)) {
          box.min[axis] = v;
          break;
        }
      }
      for (int v = box.max[axis]; v >= box.min[axis]; --v) {
        if (PlaneUsed(box, axis, v)) {
          box.max[axis] = v;
          break;
        }
      }
    }
    const int64_t d0 = int64_t{box.max[0] - box.min[0]} * 8;
    const int64_t d1 = int64_t{box.max[1] - box.min[1]} * 12;
    const int64_t d2 = int64_t{box.max[2] - box.min[2]} * 8;
    box.volume = d0 * d0 + d1 * d1 + d2 * d2;
    int64_t population = 0;
    for (int c0 = box.min[0]; c0 <= box.max[0]; ++c0)
      for (int c1 = box.min[1]; c1 <= box.max[1]; ++c1)
        for (int c2 = box.min[2]; c2 <= box.max[2]; ++c2) population += m_cells[CellIndex(c0, c1, c2)] != 0;
    box.population = population;
  }

  bool PlaneUsed(const Box& box, int axis, int v) const {
    int lo[3] = {box.min[0], box.min[1], box.min[2]};
    int hi[3] = {box.max[0], box.max[1], box.max[2]};
    lo[axis] = hi[axis] = v;
    for (int c0 = lo[0]; c0 <= hi[0]; ++c0)
      for (int c1 = lo[1]; c1 <= hi[1]; ++c1)
        for (int c2 = lo[2]; c2 <= hi[2]; ++c2)
          if (m_cells[CellIndex(c0, c1, c2)]) return true;
    return false;
  }

  // The cut splits boxes at their middles, which leaves the colours of smooth images away from
  // the pixels they stand for: two rounds move each colour to the count-weighted mean of the
  // cell centres nearest it (by the weighted distance of the inverse map). A colour no cell is
  // nearest keeps its place. The work is bounded by the histogram, not the image.
  void Refine() {
    struct Cell {
      int centre[3];
      uint64_t count;
    };
    std::vector<Cell> cells;
    for (int c0 = 0; c0 < kCells0; ++c0)
      for (int c1 = 0; c1 < kCells1; ++c1)
        for (int c2 = 0; c2 < kCells2; ++c2)
          if (const uint32_t n = m_cells[CellIndex(c0, c1, c2)])
            cells.push_back({{c0 * 4 + 2, c1 * 4 + 2, c2 * 8 + 4}, n});
    const size_t count = m_colours.size();
    std::vector<std::array<uint64_t, 4>> sums(count);
    for (int round = 0; round < 2; ++round) {
      std::fill(sums.begin(), sums.end(), std::array<uint64_t, 4>{0, 0, 0, 0});
      for (const Cell& cell : cells) {
        int64_t best = INT64_MAX;
        size_t nearest = 0;
        for (size_t i = 0; i < count; ++i) {
          const int64_t d0 = int64_t{cell.centre[0] - m_colours[i][0]} * kWeight0;
          const int64_t d1 = int64_t{cell.centre[1] - m_colours[i][1]} * kWeight1;
          const int64_t d2 = int64_t{cell.centre[2] - m_colours[i][2]} * kWeight2;
          const int64_t d = d0 * d0 + d1 * d1 + d2 * d2;
          if (d < best) {
            best = d;
            nearest = i;
          }
        }
        std::array<uint64_t, 4>& sum = sums[nearest];
        for (int c = 0; c < 3; ++c) sum[c] += cell.count * static_cast<uint64_t>(cell.centre[c]);
        sum[3] += cell.count;
      }
      for (size_t i = 0; i < count; ++i) {
        const uint64_t total = sums[i][3];
        if (total == 0) continue;
        for (int c = 0; c < 3; ++c) m_colours[i][c] = static_cast<int>((sums[i][c] + total / 2) / total);
      }
    }
  }

  // The count-weighted mean of the box's cell centres; a box without pixels gives no colour.
  void AddMean(const Box& box) {
    uint64_t total = 0, sum0 = 0, sum1 = 0, sum2 = 0;
    for (int c0 = box.min[0]; c0 <= box.max[0]; ++c0) {
      for (int c1 = box.min[1]; c1 <= box.max[1]; ++c1) {
        for (int c2 = box.min[2]; c2 <= box.max[2]; ++c2) {
          const uint64_t count = m_cells[CellIndex(c0, c1, c2)];
          if (!count) continue;
          total += count;
          sum0 += count * static_cast<uint64_t>(c0 * 4 + 2);
          sum1 += count * static_cast<uint64_t>(c1 * 4 + 2);
          sum2 += count * static_cast<uint64_t>(c2 * 8 + 4);
        }
      }
    }
    if (total == 0) return;
    m_colours.push_back({static_cast<int>((sum0 + total / 2) / total),
                         static_cast<int>((sum1 + total / 2) / total),
                         static_cast<int>((sum2 + total / 2) / total)});
  }

  // Fills the 8 x 8 x 4 cells from (b0, b1, b2) with their nearest colour. Only colours that can
  // be nearest for some cell of the block are tried: those whose least distance to the block is
  // within the smallest greatest distance of any colour.
  void FillBlock(int b0, int b1, int b2) {
    const int lo[3] = {b0 * 4 + 2, b1 * 4 + 2, b2 * 8 + 4};
    const int hi[3] = {(b0 + 7) * 4 + 2, (b1 + 7) * 4 + 2, (b2 + 3) * 8 + 4};
    const int weight[3] = {kWeight0, kWeight1, kWeight2};
    const uint32_t count = ColourCount();
    std::vector<int64_t> least(count);
    int64_t bound = INT64_MAX;
    for (uint32_t i = 0; i < count; ++i) {
      int64_t nearest = 0, farthest = 0;
      for (int c = 0; c < 3; ++c) {
        const int x = m_colours[i][c];
        int64_t near = 0;
        if (x < lo[c])
          near = (lo[c] - x) * weight[c];
        else if (x > hi[c])
          near = (x - hi[c]) * weight[c];
        const int64_t far = std::max(x - lo[c], hi[c] - x) * int64_t{weight[c]};
        nearest += near * near;
        farthest += far * far;
      }
      least[i] = nearest;
      bound = std::min(bound, farthest);
    }
    m_candidates.clear();
    for (uint32_t i = 0; i < count; ++i)
      if (least[i] <= bound) m_candidates.push_back(i);
    for (int c0 = b0; c0 < b0 + 8; ++c0) {
      for (int c1 = b1; c1 < b1 + 8; ++c1) {
        for (int c2 = b2; c2 < b2 + 4; ++c2) {
          const int x0 = c0 * 4 + 2, x1 = c1 * 4 + 2, x2 = c2 * 8 + 4;
          int64_t best = INT64_MAX;
          uint32_t bestIndex = 0;
          for (uint32_t i : m_candidates) {
            const int64_t d0 = (x0 - m_colours[i][0]) * kWeight0;
            const int64_t d1 = (x1 - m_colours[i][1]) * kWeight1;
            const int64_t d2 = (x2 - m_colours[i][2]) * kWeight2;
            const int64_t d = d0 * d0 + d1 * d1 + d2 * d2;
            if (d < best) {
              best = d;
              bestIndex = i;
            }
          }
          m_cells[CellIndex(c0, c1, c2)] = bestIndex + 1;
        }
      }
    }
  }

  // Pixel counts while the palette is chosen, then palette index + 1 (0 not yet filled).
  std::vector<uint32_t> m_cells;
  std::vector<std::array<int, 3>> m_colours;
  std::vector<uint32_t> m_candidates;
};

// The distinct colours of an image, in the order they first appear, while there are no more than
// a limit; an image with at most N colours keeps them exactly.
class CExactColours {
 public:
  explicit CExactColours(uint32_t limit) : m_limit(limit), m_keys(kSlots, 0), m_indices(kSlots, 0) {}

  // The index of the colour, or -1 once the image has more colours than the limit.
  int Find(int r, int g, int b) {
    const uint32_t key = (uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b)) + 1;
    if (key == m_lastKey) return m_lastIndex;
    uint32_t slot = (key * 2654435761u) >> (32 - kSlotBits);
    while (m_keys[slot] != 0 && m_keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
    if (m_keys[slot] == 0) {
      if (m_colours.size() == m_limit) return -1;
      m_keys[slot] = key;
      m_indices[slot] = static_cast<uint8_t>(m_colours.size());
      m_colours.push_back({r, g, b});
    }
    m_lastKey = key;
    m_lastIndex = m_indices[slot];
    return m_lastIndex;
  }

  const std::vector<std::array<int, 3>>& Colours() const { return m_colours; }

 private:
  // At most 256 colours in 1024 slots; a key is the colour + 1, so an empty slot holds 0.
  static constexpr uint32_t kSlotBits = 10;
  static constexpr uint32_t kSlots = 1u << kSlotBits;
  uint32_t m_limit;
  std::vector<uint32_t> m_keys;
  std::vector<uint8_t> m_indices;
  std::vector<std::array<int, 3>> m_colours;
  uint32_t m_lastKey = 0;
  int m_lastIndex = 0;
};

void CheckColours(uint32_t colours) {
  if (colours < 1 || colours > 256) ThrowEngineError(ErrorInvalidParam);
}

bool ValidBits(uint32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

void WritePalette(const CQuantizer& q, uint8_t* palette, bool colourPalette) {
  for (uint32_t i = 0; i < q.ColourCount(); ++i) {
    const std::array<int, 3>& c = q.Colour(i);
    if (colourPalette) {
      palette[4 * i] = static_cast<uint8_t>(c[2]);
      palette[4 * i + 1] = static_cast<uint8_t>(c[1]);
      palette[4 * i + 2] = static_cast<uint8_t>(c[0]);
    } else {
      palette[i] = static_cast<uint8_t>(c[0]);
    }
  }
}

}  // namespace

uint32_t QuantizeToPaletteDither(const uint8_t* source, uint8_t* indices, uint8_t* palette, uint32_t width,
                                 uint32_t height, uint32_t colours, bool dither, bool fourBytePixels,
                                 bool colourPalette) {
  CheckColours(colours);
  if (uint64_t{width} * height == 0) return 0;
  if (!source || !indices || !palette) ThrowEngineError(ErrorInvalidParam);
  const uint32_t pixelBytes = fourBytePixels ? 4 : 3;
  try {
    CQuantizer q;
    const uint64_t bytes = uint64_t{width} * height * pixelBytes;
    // No more colours than asked for: each pixel takes its own, and nothing is left to diffuse.
    CExactColours exact(colours);
    bool fits = true;
    for (uint64_t i = 0, k = 0; i < bytes && fits; i += pixelBytes, ++k) {
      const int index = exact.Find(source[i], source[i + 1], source[i + 2]);
      fits = index >= 0;
      indices[k] = static_cast<uint8_t>(index);
    }
    if (fits) {
      q.SetExact(exact.Colours());
      WritePalette(q, palette, colourPalette);
      return q.ColourCount();
    }
    for (uint64_t i = 0; i < bytes; i += pixelBytes) q.Count(source[i], source[i + 1], source[i + 2]);
    q.MedianCut(colours);
    if (q.ColourCount() == 0) return 0;
    q.Map(source, indices, width, height, dither, pixelBytes);
    WritePalette(q, palette, colourPalette);
    return q.ColourCount();
  } catch (const std::bad_alloc&) {
    ThrowEngineError(ErrorOutOfMemory);
  }
}

uint32_t QuantizeToPalette(const uint8_t* source, uint8_t* output, const uint8_t* sourcePalette,
                           uint32_t sourceCount, uint8_t* outputPalette, uint32_t width, uint32_t height,
                           uint32_t colours, bool colourPalette, uint32_t sourceBits, uint32_t outputBits) {
  CheckColours(colours);
  if (!ValidBits(sourceBits) || !ValidBits(outputBits)) ThrowEngineError(ErrorInvalidParam);
  if (uint64_t{width} * height == 0) return 0;
  if (!source || !output || !sourcePalette || !outputPalette || sourceCount == 0)
    ThrowEngineError(ErrorInvalidParam);
  // Every index must fit the output packing.
  colours = std::min(colours, 1u << outputBits);
  const uint32_t indexCount = 1u << sourceBits;
  const uint64_t sourceRow = (uint64_t{width} * sourceBits + 7) / 8;
  const uint64_t outputRow = (uint64_t{width} * outputBits + 7) / 8;
  auto entry = [&](uint32_t index) {
    const uint32_t i = std::min(index, sourceCount - 1);
    if (colourPalette) {
      const uint8_t* e = sourcePalette + 4 * size_t{i};
      return std::array<int, 3>{e[2], e[1], e[0]};
    }
    const int g = sourcePalette[i];
    return std::array<int, 3>{g, g, g};
  };
  try {
    CQuantizer q;
    // Pixel counts per source index first: the histogram then takes each entry once.
    std::vector<uint64_t> uses(indexCount, 0);
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* row = source + y * sourceRow;
      for (uint32_t x = 0; x < width; ++x) ++uses[PackedSample(row, x, sourceBits)];
    }
    // Entries in use with no more distinct colours than asked for are kept exactly.
    CExactColours exact(colours);
    std::vector<uint8_t> remap(indexCount, 0);
    bool fits = true;
    for (uint32_t i = 0; i < indexCount && fits; ++i) {
      if (!uses[i]) continue;
      const std::array<int, 3> c = entry(i);
      const int index = exact.Find(c[0], c[1], c[2]);
      fits = index >= 0;
      remap[i] = static_cast<uint8_t>(index);
    }
    if (fits) {
      q.SetExact(exact.Colours());
    } else {
      for (uint32_t i = 0; i < indexCount; ++i) {
        if (!uses[i]) continue;
        const std::array<int, 3> c = entry(i);
        q.Count(c[0], c[1], c[2], uses[i]);
      }
      q.MedianCut(colours);
      if (q.ColourCount() == 0) return 0;
      for (uint32_t i = 0; i < indexCount; ++i) {
        if (!uses[i]) continue;
        const std::array<int, 3> c = entry(i);
        remap[i] = q.Lookup(c[0], c[1], c[2]);
      }
    }
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* row = source + y * sourceRow;
      uint8_t* out = output + y * outputRow;
      std::memset(out, 0, outputRow);
      for (uint32_t x = 0; x < width; ++x)
        PutPackedSample(out, x, outputBits, remap[PackedSample(row, x, sourceBits)]);
    }
    WritePalette(q, outputPalette, colourPalette);
    return q.ColourCount();
  } catch (const std::bad_alloc&) {
    ThrowEngineError(ErrorOutOfMemory);
  }
}

void MapToFixedPalette(const uint8_t* source, uint8_t* indices, const uint8_t* rgbColours, uint32_t count,
                       uint32_t width, uint32_t height, bool dither, bool fourBytePixels) {
  CheckColours(count);
  if (uint64_t{width} * height == 0) return;
  if (!source || !indices || !rgbColours) ThrowEngineError(ErrorInvalidParam);
  try {
    CQuantizer q;
    q.SetColours(rgbColours, count);
    q.Map(source, indices, width, height, dither, fourBytePixels ? 4 : 3, false);
  } catch (const std::bad_alloc&) {
    ThrowEngineError(ErrorOutOfMemory);
  }
}

}  // namespace Graphics
}  // namespace TQ
