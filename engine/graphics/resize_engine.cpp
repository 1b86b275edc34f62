/*
 * Scales pixel buffers by turning a filter into a table of integer weights per axis and running
 * one pass along rows and one along columns. Resize describes the whole image as a single part and
 * hands it to ResizeTile, which checks it, finds the source span behind it, and runs the passes
 * that its sizes call for. An axis whose size does not change is left unfiltered. When both axes
 * change, the image between the passes lives in a scratch block that the engine keeps for later
 * calls, so such calls on one engine must not overlap.
 */
#include "engine/graphics/resize_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory.h"
#include "engine/foundation/tq_array.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ::Graphics {

namespace {

constexpr uint32_t kMaxSize = std::numeric_limits<int32_t>::max();

// An allocator block freed with its owner.
class CBlock {
 public:
  explicit CBlock(uint64_t bytes) {
    // Where size_t has 32 bits, the cast below would cut the count short and yield a block smaller
    // than asked for.
    if (bytes > std::numeric_limits<size_t>::max()) ThrowEngineError(ErrorOutOfMemory);
    m_data = OS::CMemory::Instance().Alloc(static_cast<size_t>(bytes), false);
  }
  ~CBlock() { OS::CMemory::Instance().Free(m_data); }
  // A copy would free the same block a second time.
  CBlock(const CBlock&) = delete;
  CBlock& operator=(const CBlock&) = delete;
  template <class T>
  T* As() {
    return static_cast<T*>(m_data);
  }

 private:
  void* m_data;
};

// For each destination index, the source indexes left..right and their weights (65536 = 1.0).
class CWeightTable {
 public:
  CWeightTable(const CGenericResizeFilter& filter, uint32_t destSize, uint32_t sourceSize)
      : m_stride(Stride(filter, destSize, sourceSize)),
        m_ranges(uint64_t{destSize} * sizeof(Range)),
        m_weights(uint64_t{destSize} * m_stride * sizeof(int32_t)) {
    const double scale = static_cast<double>(destSize) / sourceSize;
    double width = filter.GetWidth();
    double factor = 1;
    // When shrinking, the filter is stretched to cover the source pixels that merge into one, and
    // factor brings distances back to the filter's own units. For 100 to 50 with the tent, scale
    // is 0.5, width grows from 1 to 2 and the window is 5.
    if (scale < 1) {
      width /= scale;
      factor = scale;
    }
    const int64_t window = Window(width);
    // Lines up pixel centres rather than corners: u / scale + offset equals (u + 0.5) / scale -
    // 0.5. At scale 0.5, destination 0 is centred on 0.5, midway between source pixels 0 and 1.
    const double offset = 0.5 / scale - 0.5;
    const int64_t last = int64_t{sourceSize} - 1;
    Range* ranges = m_ranges.As<Range>();
    for (uint32_t u = 0; u < destSize; ++u) {
      const double centre = u / scale + offset;
      int64_t left = std::max<int64_t>(0, static_cast<int64_t>(std::floor(centre - width)));
      int64_t right = std::min<int64_t>(static_cast<int64_t>(std::ceil(centre + width)), last);
      // A whole width around a fractional centre spans one index more than the window: width 2
      // around 2.5 gives 0..5, six indexes for a window of five. One end is dropped because a row
      // of the table has room for the window only.
      if (right - left + 1 > window) {
        if (left < sourceSize) {
          ++left;
        } else {
          --right;
        }
      }
      int32_t* weights = Weights(u);
      int64_t sum = 0;
      for (int64_t i = left; i <= right; ++i) {
        const float x = static_cast<float>((centre - static_cast<double>(i)) * factor);
        // The cast truncates, so the weights can add up to slightly less than 65536. That is one
        // reason the passes divide by the stored sum instead of shifting by 16.
        const auto weight = static_cast<int32_t>(double{filter.Filter(x)} * factor * 65536.0);
        weights[i - left] = weight;
        sum += weight;
      }
      // Trailing zeros add nothing to a pixel but lengthen the range that the passes walk and Span
      // reports. In the 100 to 50 example, destination 0 gets 24576, 24576, 8192, 0, which sum to
      // 57344, so right moves from 3 to 2. At least one index stays.
      if (sum > 0 && sum != 65536) {
        while (right > left && weights[right - left] == 0) --right;
      }
      int64_t kept = 0;
      for (int64_t i = left; i <= right; ++i) kept += weights[i - left];
      ranges[u] = {static_cast<int32_t>(left), static_cast<int32_t>(right), kept};
    }
  }

  // Both ends are inclusive. The sum normalises the result, so a pixel at the image border, where
  // part of the filter falls outside, does not come out darker.
  struct Range {
    int32_t left;
    int32_t right;
    int64_t sum;
  };
  const Range& At(uint32_t u) { return m_ranges.As<Range>()[u]; }
  int32_t* Weights(uint32_t u) { return m_weights.As<int32_t>() + uint64_t{u} * m_stride; }

 private:
  // The centre plus the rounded-up width on either side: width 1.5 gives 2 * 2 + 1 = 5.
  static int64_t Window(double width) {
    return 2 * static_cast<int64_t>(std::ceil(static_cast<float>(width))) + 1;
  }
  // Weights kept per destination index: the window, but never more than the source has.
  static uint64_t Stride(const CGenericResizeFilter& filter, uint32_t destSize, uint32_t sourceSize) {
    // Runs in the initialiser list, before the constructor body has its own width, so both must
    // stretch the width in the same way.
    const double scale = static_cast<double>(destSize) / sourceSize;
    const double width = scale < 1 ? filter.GetWidth() / scale : filter.GetWidth();
    return static_cast<uint64_t>(std::min<int64_t>(Window(width), sourceSize));
  }

  // Must stay declared before m_weights: members are initialised in declaration order, and the
  // size of that block depends on the stride.
  uint64_t m_stride;
  CBlock m_ranges;
  CBlock m_weights;
};

// Exact floor(total / sum) for 0 <= total < 2^31 and 0 < sum < 2^24, by a multiplication: the
// division would otherwise dominate both passes.
struct CDivisor {
  uint64_t multiplier;
  int shift;
  int64_t sum;

  static CDivisor Of(int64_t s) {
    CDivisor d{0, 0, s};
    // The multiplier stays 0 for a sum outside the exact range, which tells Sample to divide.
    if (s <= 0 || s >= (int64_t{1} << 24)) return d;
    int l = 0;
    while ((int64_t{1} << l) < s) ++l;
    d.shift = 31 + l;
    // The + 1 rounds the reciprocal up; without it, exact multiples would come out one too low.
    // For s = 57344, l is 16, the shift is 47 and the multiplier 2454267027, so a total of 57344
    // gives 1, where 2454267026 would give 0.
    d.multiplier = (uint64_t{1} << d.shift) / static_cast<uint64_t>(s) + 1;
    return d;
  }
  uint8_t Sample(int64_t total) const {
    // A negative total must not reach the unsigned cast below, where it would wrap to a huge
    // number. With a positive sum it ends as 0 here.
    if (total <= 0 || sum <= 0) {
      // Negative sums, from filters with large negative lobes, keep the plain arithmetic.
      if (sum == 0) return 0;
      const int64_t v = total / sum;
      return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    const uint64_t v = multiplier ? (static_cast<uint64_t>(total) * multiplier) >> shift
                                  : static_cast<uint64_t>(total / sum);
    // Negative weights elsewhere in a window can push a bright pixel past 255, so the result is
    // clamped.
    return static_cast<uint8_t>(v > 255 ? 255 : v);
  }
};

// One pass along rows: destination columns u0..u1 of `rows` rows, reading source rows of
// `sourceWidth` pixels whose first pixel is source column `sourceX`.
void FilterRows(CWeightTable& table, const uint8_t* source, uint64_t sourceWidth, uint32_t sourceX,
                uint8_t* dest, uint32_t u0, uint32_t u1, uint32_t rows, uint32_t channels) {
  const uint64_t sourceRow = sourceWidth * channels;
  const uint64_t destRow = uint64_t{u1 - u0} * channels;
  // A sum depends on the column only, so the reciprocals are worked out once and shared by all
  // rows.
  tq_array<CDivisor> divisors;
  for (uint32_t u = u0; u < u1; ++u) divisors.Append(CDivisor::Of(table.At(u).sum));
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* in = source + y * sourceRow;
    uint8_t* out = dest + y * destRow;
    for (uint32_t u = u0; u < u1; ++u) {
      const auto& range = table.At(u);
      const CDivisor& divisor = divisors[u - u0];
      const int32_t* weights = table.Weights(u);
      const int32_t taps = range.right - range.left + 1;
      // Table indexes count from column 0 of the whole image, while the buffer starts at sourceX.
      // With sourceX 40, left 43 and four channels, p starts 12 bytes into the row.
      const uint8_t* p = in + uint64_t(range.left - int64_t{sourceX}) * channels;
      if (channels == 1) {
        int32_t total = 0;
        for (int32_t k = 0; k < taps; ++k) total += weights[k] * p[k];
        *out++ = divisor.Sample(total);
        continue;
      }
      // Sums stay below 2^31: the magnitudes of a window's weights add up to less than 8 x 65536.
      int32_t t0 = 0, t1 = 0, t2 = 0, t3 = 0;
      // The four samples are filtered independently, with none treated as alpha.
      for (int32_t k = 0; k < taps; ++k, p += 4) {
        const int32_t w = weights[k];
        t0 += w * p[0];
        t1 += w * p[1];
        t2 += w * p[2];
        t3 += w * p[3];
      }
      out[0] = divisor.Sample(t0);
      out[1] = divisor.Sample(t1);
      out[2] = divisor.Sample(t2);
      out[3] = divisor.Sample(t3);
      out += 4;
    }
  }
}

// One pass along columns: destination rows v0..v1 of rows `rowBytes` long, reading source rows whose
// first is source row `sourceY`.
void FilterColumns(CWeightTable& table, const uint8_t* source, uint32_t sourceY, uint8_t* dest, uint32_t v0,
                   uint32_t v1, uint64_t rowBytes) {
  // Whole source rows are added into one row of sums, so memory is read in order instead of column
  // by column. Each byte is its own column, which is why no channel count is needed.
  CBlock totals(rowBytes * sizeof(int32_t));
  // As along rows, the sums stay below 2^31.
  int32_t* sums = totals.As<int32_t>();
  for (uint32_t v = v0; v < v1; ++v) {
    const auto& range = table.At(v);
    const int32_t* weights = table.Weights(v);
    // The sums are reused for each destination row and must start from zero.
    std::fill(sums, sums + rowBytes, 0);
    for (int32_t i = range.left; i <= range.right; ++i) {
      const int32_t w = weights[i - range.left];
      if (w == 0) continue;
      const uint8_t* in = source + uint64_t(i - int64_t{sourceY}) * rowBytes;
      for (uint64_t x = 0; x < rowBytes; ++x) sums[x] += w * in[x];
    }
    const CDivisor divisor = CDivisor::Of(range.sum);
    uint8_t* out = dest + uint64_t{v - v0} * rowBytes;
    for (uint64_t x = 0; x < rowBytes; ++x) out[x] = divisor.Sample(sums[x]);
  }
}

void CheckSizes(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t destWidth, uint32_t destHeight,
                uint32_t bitsPerPixel) {
  if (sourceWidth == 0 || sourceHeight == 0 || destWidth == 0 || destHeight == 0 ||
      (bitsPerPixel != 8 && bitsPerPixel != 32))
    ThrowEngineError(ErrorInvalidParam);
  // Indexes of the weight tables are 32-bit signed.
  if (sourceWidth > kMaxSize || sourceHeight > kMaxSize || destWidth > kMaxSize || destHeight > kMaxSize)
    ThrowEngineError(ErrorInvalidParam);
  const uint64_t limit = Filters::GetPixelLimit();
  // Both factors are below 2^31 by now, so the 64-bit products cannot overflow. An image exactly
  // at the limit passes.
  if (uint64_t{sourceWidth} * sourceHeight > limit || uint64_t{destWidth} * destHeight > limit)
    ThrowEngineError(ErrorOutOfMemory);
}

// The source span that destination indexes first..last read.
void Span(const CGenericResizeFilter& filter, uint32_t destSize, uint32_t sourceSize, uint32_t first,
          uint32_t last, uint32_t& from, uint32_t& count) {
  // ResizeTile does not filter an axis of unchanged size, so the span must be exactly the indexes
  // asked for, without neighbours.
  if (destSize == sourceSize) {
    from = first;
    count = last - first + 1;
    return;
  }
  // The table covers the whole destination axis, however small the part, so the cost grows with
  // destSize.
  CWeightTable table(filter, destSize, sourceSize);
  int32_t low = table.At(first).left, high = table.At(first).right;
  for (uint32_t u = first; u <= last; ++u) {
    low = std::min(low, table.At(u).left);
    high = std::max(high, table.At(u).right);
  }
  from = static_cast<uint32_t>(low);
  count = static_cast<uint32_t>(high - low + 1);
}

}  // namespace

CResizeEngine::CResizeEngine(int32_t filterKind) : m_filter(CreateResizeFilter(filterKind)) {}

CResizeEngine::~CResizeEngine() { OS::CMemory::Instance().Free(m_scratch); }

uint8_t* CResizeEngine::Scratch(uint64_t bytes) {
  if (bytes > m_scratchSize) {
    if (bytes > std::numeric_limits<size_t>::max()) ThrowEngineError(ErrorOutOfMemory);
    // The old contents are not kept, and a pointer from an earlier call dies here. The fields are
    // cleared before allocating so that, should that throw, the destructor does not free the old
    // block again.
    OS::CMemory::Instance().Free(m_scratch);
    m_scratch = nullptr;
    m_scratchSize = 0;
    m_scratch = static_cast<uint8_t*>(OS::CMemory::Instance().Alloc(static_cast<size_t>(bytes), false));
    m_scratchSize = static_cast<size_t>(bytes);
  }
  return m_scratch;
}

int32_t CResizeEngine::Resize(bool builtInFilter, const uint8_t* source, uint32_t sourceWidth,
                              uint32_t sourceHeight, uint8_t* dest, uint32_t destWidth, uint32_t destHeight,
                              uint32_t bitsPerPixel) {
  if (!source || !dest) ThrowEngineError(ErrorInvalidParam);
  CheckSizes(sourceWidth, sourceHeight, destWidth, destHeight, bitsPerPixel);
  const ResizePart whole = {sourceWidth, sourceHeight, destWidth, destHeight, 0, 0, destWidth, destHeight};
  ResizeTile(builtInFilter, source, dest, whole, bitsPerPixel);
  return 1;
}

void CResizeEngine::PartSource(const CGenericResizeFilter& filter, const ResizePart& part,
                               uint32_t (&rect)[4]) {
  // Needs a width and height of at least 1; with 0, the last index would fall before the first.
  // ResizeTile checks this before calling.
  Span(filter, part.destWidth, part.sourceWidth, part.x, part.x + part.width - 1, rect[0], rect[2]);
  Span(filter, part.destHeight, part.sourceHeight, part.y, part.y + part.height - 1, rect[1], rect[3]);
}

void CResizeEngine::ResizeTile(bool builtInFilter, const uint8_t* source, uint8_t* dest,
                               const ResizePart& part, uint32_t bitsPerPixel) {
  if (!source || !dest) ThrowEngineError(ErrorInvalidParam);
  CheckSizes(part.sourceWidth, part.sourceHeight, part.destWidth, part.destHeight, bitsPerPixel);
  // Added in 64 bits, so a large x plus width cannot wrap around and pass.
  if (part.width == 0 || part.height == 0 || uint64_t{part.x} + part.width > part.destWidth ||
      uint64_t{part.y} + part.height > part.destHeight)
    ThrowEngineError(ErrorInvalidParam);
  const CGenericResizeFilter& filter = GetFilter(builtInFilter);
  const uint32_t channels = bitsPerPixel / 8;
  uint32_t span[4];
  PartSource(filter, part, span);
  const bool sameWidth = part.sourceWidth == part.destWidth;
  const bool sameHeight = part.sourceHeight == part.destHeight;
  if (sameWidth && sameHeight) {
    // The source already holds just this part's rectangle, so its rows are as long as those of
    // dest.
    std::memcpy(dest, source, uint64_t{part.width} * part.height * channels);
    return;
  }
  const uint32_t u0 = part.x, u1 = part.x + part.width;
  const uint32_t v0 = part.y, v1 = part.y + part.height;
  if (sameHeight) {
    CWeightTable rows(filter, part.destWidth, part.sourceWidth);
    FilterRows(rows, source, span[2], span[0], dest, u0, u1, part.height, channels);
    return;
  }
  if (sameWidth) {
    CWeightTable columns(filter, part.destHeight, part.sourceHeight);
    FilterColumns(columns, source, span[1], dest, v0, v1, uint64_t{part.width} * channels);
    return;
  }
  CWeightTable rows(filter, part.destWidth, part.sourceWidth);
  CWeightTable columns(filter, part.destHeight, part.sourceHeight);
  // Tests the whole image's widths, not the part's, so all tiles of one resize take the same
  // order. The middle image is cut to 8 bits, so another order could give slightly different
  // pixels and visible seams.
  if (part.sourceWidth < part.destWidth) {
    // Widening: the columns first, on the narrower image.
    uint8_t* middle = Scratch(uint64_t{span[2]} * part.height * channels);
    FilterColumns(columns, source, span[1], middle, v0, v1, uint64_t{span[2]} * channels);
    // The middle image still starts at source column span[0], but its rows are already destination
    // rows.
    FilterRows(rows, middle, span[2], span[0], dest, u0, u1, part.height, channels);
    return;
  }
  uint8_t* middle = Scratch(uint64_t{part.width} * span[3] * channels);
  // Narrowing: the rows go first, over all span[3] source rows that the column pass needs, which
  // leaves it only part.width pixels per row.
  FilterRows(rows, source, span[2], span[0], middle, u0, u1, span[3], channels);
  FilterColumns(columns, middle, span[1], dest, v0, v1, uint64_t{part.width} * channels);
}

}  // namespace TQ::Graphics
