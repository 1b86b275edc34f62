#include "engine/graphics/resize_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ::Graphics {

namespace {

constexpr uint32_t kMaxSize = std::numeric_limits<int32_t>::max();

// An allocator block freed with its owner.
class CBlock {
 public:
  explicit CBlock(uint64_t bytes) {
    if (bytes > std::numeric_limits<size_t>::max()) ThrowEngineError(ErrorOutOfMemory);
    m_data = OS::CMemory::Instance().Alloc(static_cast<size_t>(bytes), false);
  }
  ~CBlock() { OS::CMemory::Instance().Free(m_data); }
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
    if (scale < 1) {
      width /= scale;
      factor = scale;
    }
    const int64_t window = Window(width);
    const double offset = 0.5 / scale - 0.5;
    const int64_t last = int64_t{sourceSize} - 1;
    Range* ranges = m_ranges.As<Range>();
    for (uint32_t u = 0; u < destSize; ++u) {
      const double centre = u / scale + offset;
      int64_t left = std::max<int64_t>(0, static_cast<int64_t>(std::floor(centre - width)));
      int64_t right = std::min<int64_t>(static_cast<int64_t>(std::ceil(centre + width)), last);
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
        const auto weight = static_cast<int32_t>(double{filter.Filter(x)} * factor * 65536.0);
        weights[i - left] = weight;
        sum += weight;
      }
      if (sum > 0 && sum != 65536) {
        while (right > left && weights[right - left] == 0) --right;
      }
      int64_t kept = 0;
      for (int64_t i = left; i <= right; ++i) kept += weights[i - left];
      ranges[u] = {static_cast<int32_t>(left), static_cast<int32_t>(right), kept};
    }
  }

  struct Range {
    int32_t left;
    int32_t right;
    int64_t sum;
  };
  const Range& At(uint32_t u) { return m_ranges.As<Range>()[u]; }
  int32_t* Weights(uint32_t u) { return m_weights.As<int32_t>() + uint64_t{u} * m_stride; }

 private:
  static int64_t Window(double width) {
    return 2 * static_cast<int64_t>(std::ceil(static_cast<float>(width))) + 1;
  }
  // Weights kept per destination index: the window, but never more than the source has.
  static uint64_t Stride(const CGenericResizeFilter& filter, uint32_t destSize, uint32_t sourceSize) {
    const double scale = static_cast<double>(destSize) / sourceSize;
    const double width = scale < 1 ? filter.GetWidth() / scale : filter.GetWidth();
    return static_cast<uint64_t>(std::min<int64_t>(Window(width), sourceSize));
  }

  uint64_t m_stride;
  CBlock m_ranges;
  CBlock m_weights;
};

inline uint8_t Sample(int64_t total, int64_t sum) {
  if (sum == 0) return 0;
  const int64_t v = total / sum;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

CResizeEngine::CResizeEngine(int32_t filterKind) : m_filter(CreateResizeFilter(filterKind)) {}

CResizeEngine::~CResizeEngine() { OS::CMemory::Instance().Free(m_scratch); }

uint8_t* CResizeEngine::Scratch(uint64_t bytes) {
  if (bytes > m_scratchSize) {
    if (bytes > std::numeric_limits<size_t>::max()) ThrowEngineError(ErrorOutOfMemory);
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
  if (!source || !dest || sourceWidth == 0 || sourceHeight == 0 || destWidth == 0 || destHeight == 0 ||
      (bitsPerPixel != 8 && bitsPerPixel != 32))
    ThrowEngineError(ErrorInvalidParam);
  // Indexes of the weight tables are 32-bit signed.
  if (sourceWidth > kMaxSize || sourceHeight > kMaxSize || destWidth > kMaxSize || destHeight > kMaxSize)
    ThrowEngineError(ErrorInvalidParam);
  const uint64_t limit = Filters::GetPixelLimit();
  if (uint64_t{sourceWidth} * sourceHeight > limit || uint64_t{destWidth} * destHeight > limit)
    ThrowEngineError(ErrorOutOfMemory);
  const uint32_t channels = bitsPerPixel / 8;
  if (sourceWidth == destWidth && sourceHeight == destHeight) {
    std::memcpy(dest, source, uint64_t{sourceWidth} * sourceHeight * channels);
    return 1;
  }
  const CGenericResizeFilter& filter = builtInFilter ? m_builtInFilter : *m_filter;
  if (sourceWidth < destWidth) {
    // Widening: the columns first, on the narrower image.
    if (sourceHeight == destHeight) {
      FilterRows(source, sourceWidth, dest, destWidth, sourceHeight, channels, filter);
      return 1;
    }
    uint8_t* middle = Scratch(uint64_t{sourceWidth} * destHeight * channels);
    FilterColumns(source, sourceHeight, middle, destHeight, sourceWidth, channels, filter);
    FilterRows(middle, sourceWidth, dest, destWidth, destHeight, channels, filter);
    return 1;
  }
  if (sourceWidth == destWidth) {
    FilterColumns(source, sourceHeight, dest, destHeight, destWidth, channels, filter);
    return 1;
  }
  if (sourceHeight == destHeight) {
    FilterRows(source, sourceWidth, dest, destWidth, sourceHeight, channels, filter);
    return 1;
  }
  uint8_t* middle = Scratch(uint64_t{destWidth} * sourceHeight * channels);
  FilterRows(source, sourceWidth, middle, destWidth, sourceHeight, channels, filter);
  FilterColumns(middle, sourceHeight, dest, destHeight, destWidth, channels, filter);
  return 1;
}

void CResizeEngine::FilterRows(const uint8_t* source, uint32_t sourceWidth, uint8_t* dest, uint32_t destWidth,
                               uint32_t height, uint32_t channels, const CGenericResizeFilter& filter) {
  CWeightTable table(filter, destWidth, sourceWidth);
  const uint64_t sourceRow = uint64_t{sourceWidth} * channels;
  const uint64_t destRow = uint64_t{destWidth} * channels;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = source + y * sourceRow;
    uint8_t* out = dest + y * destRow;
    for (uint32_t u = 0; u < destWidth; ++u) {
      const auto& range = table.At(u);
      const int32_t* weights = table.Weights(u);
      if (channels == 1) {
        int64_t total = 0;
        for (int32_t i = range.left; i <= range.right; ++i) total += int64_t{weights[i - range.left]} * in[i];
        out[u] = Sample(total, range.sum);
        continue;
      }
      int64_t t0 = 0, t1 = 0, t2 = 0, t3 = 0;
      const uint8_t* p = in + uint64_t(range.left) * 4;
      for (int32_t k = 0; k <= range.right - range.left; ++k, p += 4) {
        const int64_t w = weights[k];
        t0 += w * p[0];
        t1 += w * p[1];
        t2 += w * p[2];
        t3 += w * p[3];
      }
      uint8_t* o = out + uint64_t{u} * 4;
      o[0] = Sample(t0, range.sum);
      o[1] = Sample(t1, range.sum);
      o[2] = Sample(t2, range.sum);
      o[3] = Sample(t3, range.sum);
    }
  }
}

void CResizeEngine::FilterColumns(const uint8_t* source, uint32_t sourceHeight, uint8_t* dest,
                                  uint32_t destHeight, uint32_t width, uint32_t channels,
                                  const CGenericResizeFilter& filter) {
  CWeightTable table(filter, destHeight, sourceHeight);
  const uint64_t row = uint64_t{width} * channels;
  // One destination row at a time, summed over its source rows in reading order.
  CBlock totals(row * sizeof(int64_t));
  int64_t* sums = totals.As<int64_t>();
  for (uint32_t v = 0; v < destHeight; ++v) {
    const auto& range = table.At(v);
    const int32_t* weights = table.Weights(v);
    std::fill(sums, sums + row, int64_t{0});
    for (int32_t i = range.left; i <= range.right; ++i) {
      const int64_t w = weights[i - range.left];
      if (w == 0) continue;
      const uint8_t* in = source + uint64_t(i) * row;
      for (uint64_t x = 0; x < row; ++x) sums[x] += w * in[x];
    }
    uint8_t* out = dest + uint64_t{v} * row;
    for (uint64_t x = 0; x < row; ++x) out[x] = Sample(sums[x], range.sum);
  }
}

}  // namespace TQ::Graphics
