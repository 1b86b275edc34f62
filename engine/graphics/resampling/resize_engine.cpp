#include "engine/graphics/resampling/resize_engine.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/memory/tq_array.h"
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
  uint64_t Stride() const { return m_stride; }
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

// Exact floor(total / sum) for 0 <= total < 2^31 and 0 < sum < 2^24, by a multiplication: the
// division would otherwise dominate both passes.
struct CDivisor {
  uint64_t multiplier;
  int shift;
  int64_t sum;

  static CDivisor Of(int64_t s) {
    CDivisor d{0, 0, s};
    if (s <= 0 || s >= (int64_t{1} << 24)) return d;
    int l = 0;
    while ((int64_t{1} << l) < s) ++l;
    d.shift = 31 + l;
    d.multiplier = (uint64_t{1} << d.shift) / static_cast<uint64_t>(s) + 1;
    return d;
  }
  uint8_t Sample(int64_t total) const {
    if (total <= 0 || sum <= 0) {
      // Negative sums, from filters with large negative lobes, keep the plain arithmetic.
      if (sum == 0) return 0;
      const int64_t v = total / sum;
      return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    const uint64_t v = multiplier ? (static_cast<uint64_t>(total) * multiplier) >> shift
                                  : static_cast<uint64_t>(total / sum);
    return static_cast<uint8_t>(v > 255 ? 255 : v);
  }
};

// The inner loops below are integer arithmetic: each is compiled twice, for the baseline and for
// AVX2 (wider multiplies of 32-bit lanes), and the processor picks. Both give the same bytes.
#define TQ_RESIZE_INLINE inline __attribute__((always_inline))

TQ_RESIZE_INLINE void FilterRowsBody(CWeightTable& table, const uint8_t* source, uint64_t sourceWidth,
                                     uint32_t sourceX, uint8_t* dest, uint32_t u0, uint32_t u1, uint32_t rows,
                                     uint32_t channels, const CDivisor* divisors) {
  const uint64_t sourceRow = sourceWidth * channels;
  const uint64_t destRow = uint64_t{u1 - u0} * channels;
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* in = source + y * sourceRow;
    uint8_t* out = dest + y * destRow;
    for (uint32_t u = u0; u < u1; ++u) {
      const auto& range = table.At(u);
      const CDivisor& divisor = divisors[u - u0];
      const int32_t* weights = table.Weights(u);
      const int32_t taps = range.right - range.left + 1;
      const uint8_t* p = in + uint64_t(range.left - int64_t{sourceX}) * channels;
      if (channels == 1) {
        int32_t total = 0;
        for (int32_t k = 0; k < taps; ++k) total += weights[k] * p[k];
        *out++ = divisor.Sample(total);
        continue;
      }
      // Sums stay below 2^31: the magnitudes of a window's weights add up to less than 8 x 65536.
      int32_t t0 = 0, t1 = 0, t2 = 0, t3 = 0;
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

// Sample() of four sums at once, for a divisor whose multiplier fits 32 bits (every sum below
// 2^24 but the few whose reciprocal rounds up to 2^32): a sum at or below zero is 0, any other
// the high part of its product with the multiplier, at most 255. The same values as Sample().
bool Packed(const CDivisor& divisor) {
  return divisor.sum > 0 && divisor.multiplier && divisor.multiplier >> 32 == 0;
}

__attribute__((target("avx2"))) inline __m128i SampleFour(__m128i totals, const CDivisor& divisor) {
  const __m256i wide = _mm256_cvtepu32_epi64(_mm_max_epi32(totals, _mm_setzero_si128()));
  const __m256i product =
      _mm256_mul_epu32(wide, _mm256_set1_epi64x(static_cast<int64_t>(divisor.multiplier)));
  const __m256i quotient = _mm256_srl_epi64(product, _mm_cvtsi32_si128(divisor.shift));
  // Below 2^32 after the shift: the low halves hold the quotients.
  const __m256i low = _mm256_permutevar8x32_epi32(quotient, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
  return _mm_min_epu32(_mm256_castsi256_si128(low), _mm_set1_epi32(255));
}

// One channel takes eight taps a step, the last step's weights past the window masked to zero; a
// window whose eight bytes would pass the end of the row is summed one tap at a time.
__attribute__((target("avx2"))) void FilterGreyRowsAvx2(CWeightTable& table, const uint8_t* source,
                                                        uint64_t sourceWidth, uint32_t sourceX, uint8_t* dest,
                                                        uint32_t u0, uint32_t u1, uint32_t rows,
                                                        const CDivisor* divisors) {
  const uint64_t destRow = u1 - u0;
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* in = source + y * sourceWidth;
    uint8_t* out = dest + y * destRow;
    for (uint32_t u = u0; u < u1; ++u) {
      const auto& range = table.At(u);
      const int32_t* weights = table.Weights(u);
      const int32_t taps = range.right - range.left + 1;
      const uint64_t first = uint64_t(range.left - int64_t{sourceX});
      const uint8_t* p = in + first;
      int32_t total = 0;
      if (first + ((uint64_t(taps) + 7) & ~uint64_t{7}) <= sourceWidth) {
        __m256i sums = _mm256_setzero_si256();
        for (int32_t k = 0; k < taps; k += 8) {
          const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(taps - k), lanes);
          const __m256i w = _mm256_maskload_epi32(weights + k, mask);
          const __m256i pixels =
              _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k)));
          sums = _mm256_add_epi32(sums, _mm256_mullo_epi32(w, pixels));
        }
        __m128i half = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4E));
        half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0xB1));
        total = _mm_cvtsi128_si32(half);
      } else {
        for (int32_t k = 0; k < taps; ++k) total += weights[k] * p[k];
      }
      *out++ = divisors[u - u0].Sample(total);
    }
  }
}

// Four channels take two taps a step: both pixels widened to 32-bit lanes, each multiplied by its
// weight, the halves added at the end. The sums are those of the plain loop.
__attribute__((target("avx2"))) void FilterRowsAvx2(CWeightTable& table, const uint8_t* source,
                                                    uint64_t sourceWidth, uint32_t sourceX, uint8_t* dest,
                                                    uint32_t u0, uint32_t u1, uint32_t rows,
                                                    uint32_t channels, const CDivisor* divisors) {
  if (channels == 1) {
    FilterGreyRowsAvx2(table, source, sourceWidth, sourceX, dest, u0, u1, rows, divisors);
    return;
  }
  if (channels != 4) {
    FilterRowsBody(table, source, sourceWidth, sourceX, dest, u0, u1, rows, channels, divisors);
    return;
  }
  const uint64_t sourceRow = sourceWidth * 4;
  const uint64_t destRow = uint64_t{u1 - u0} * 4;
  const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* in = source + y * sourceRow;
    uint8_t* out = dest + y * destRow;
    for (uint32_t u = u0; u < u1; ++u) {
      const auto& range = table.At(u);
      const CDivisor& divisor = divisors[u - u0];
      const int32_t* weights = table.Weights(u);
      const int32_t taps = range.right - range.left + 1;
      const uint8_t* p = in + uint64_t(range.left - int64_t{sourceX}) * 4;
      __m256i wide = _mm256_setzero_si256();
      int32_t k = 0;
      for (; k + 2 <= taps; k += 2, p += 8) {
        const __m256i pixels = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        const __m256i pair =
            _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + k)));
        wide = _mm256_add_epi32(wide, _mm256_mullo_epi32(pixels, _mm256_permutevar8x32_epi32(pair, spread)));
      }
      __m128i sums = _mm_add_epi32(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
      if (k < taps) {
        int32_t pixel;
        std::memcpy(&pixel, p, 4);
        sums = _mm_add_epi32(
            sums, _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(pixel)), _mm_set1_epi32(weights[k])));
      }
      if (Packed(divisor)) {
        const __m128i bytes = SampleFour(sums, divisor);
        const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(bytes, bytes), bytes));
        std::memcpy(out, &packed, 4);
      } else {
        out[0] = divisor.Sample(_mm_cvtsi128_si32(sums));
        out[1] = divisor.Sample(_mm_extract_epi32(sums, 1));
        out[2] = divisor.Sample(_mm_extract_epi32(sums, 2));
        out[3] = divisor.Sample(_mm_extract_epi32(sums, 3));
      }
      out += 4;
    }
  }
}

void FilterRowsBaseline(CWeightTable& table, const uint8_t* source, uint64_t sourceWidth, uint32_t sourceX,
                        uint8_t* dest, uint32_t u0, uint32_t u1, uint32_t rows, uint32_t channels,
                        const CDivisor* divisors) {
  FilterRowsBody(table, source, sourceWidth, sourceX, dest, u0, u1, rows, channels, divisors);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// One pass along rows: destination columns u0..u1 of `rows` rows, reading source rows of
// `sourceWidth` pixels whose first pixel is source column `sourceX`.
// `known` holds the divisors of columns u0..u1 when the caller keeps them.
void FilterRows(CWeightTable& table, const uint8_t* source, uint64_t sourceWidth, uint32_t sourceX,
                uint8_t* dest, uint32_t u0, uint32_t u1, uint32_t rows, uint32_t channels,
                const CDivisor* known = nullptr) {
  tq_array<CDivisor> kept;
  if (!known) {
    for (uint32_t u = u0; u < u1; ++u) kept.Append(CDivisor::Of(table.At(u).sum));
    known = kept.Data();
  }
  if (HasAvx2()) {
    FilterRowsAvx2(table, source, sourceWidth, sourceX, dest, u0, u1, rows, channels, known);
  } else {
    FilterRowsBaseline(table, source, sourceWidth, sourceX, dest, u0, u1, rows, channels, known);
  }
}

// sums[x] += w * in[x] over a row.
TQ_RESIZE_INLINE void AccumulateBody(int32_t* sums, const uint8_t* in, int32_t w, uint64_t count) {
  for (uint64_t x = 0; x < count; ++x) sums[x] += w * in[x];
}
__attribute__((target("avx2"))) void AccumulateAvx2(int32_t* sums, const uint8_t* in, int32_t w,
                                                    uint64_t count) {
  AccumulateBody(sums, in, w, count);
}
void AccumulateBaseline(int32_t* sums, const uint8_t* in, int32_t w, uint64_t count) {
  AccumulateBody(sums, in, w, count);
}
void Accumulate(int32_t* sums, const uint8_t* in, int32_t w, uint64_t count) {
  if (HasAvx2()) {
    AccumulateAvx2(sums, in, w, count);
  } else {
    AccumulateBaseline(sums, in, w, count);
  }
}

// out[x] = the samples of a row of sums.
TQ_RESIZE_INLINE void SampleBody(uint8_t* out, const int32_t* sums, const CDivisor& divisor, uint64_t count) {
  for (uint64_t x = 0; x < count; ++x) out[x] = divisor.Sample(sums[x]);
}
__attribute__((target("avx2"))) void SampleAvx2(uint8_t* out, const int32_t* sums, const CDivisor& divisor,
                                                uint64_t count) {
  uint64_t x = 0;
  if (Packed(divisor)) {
    for (; x + 4 <= count; x += 4) {
      const __m128i bytes = SampleFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x)), divisor);
      const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(bytes, bytes), bytes));
      std::memcpy(out + x, &packed, 4);
    }
  }
  SampleBody(out + x, sums + x, divisor, count - x);
}
void SampleBaseline(uint8_t* out, const int32_t* sums, const CDivisor& divisor, uint64_t count) {
  SampleBody(out, sums, divisor, count);
}
void SampleRow(uint8_t* out, const int32_t* sums, const CDivisor& divisor, uint64_t count) {
  if (HasAvx2()) {
    SampleAvx2(out, sums, divisor, count);
  } else {
    SampleBaseline(out, sums, divisor, count);
  }
}

// One pass along columns: destination rows v0..v1 of rows `rowBytes` long, reading source rows whose
// first is source row `sourceY`.
void FilterColumns(CWeightTable& table, const uint8_t* source, uint32_t sourceY, uint8_t* dest, uint32_t v0,
                   uint32_t v1, uint64_t rowBytes) {
  CBlock totals(rowBytes * sizeof(int32_t));
  // As along rows, the sums stay below 2^31.
  int32_t* sums = totals.As<int32_t>();
  for (uint32_t v = v0; v < v1; ++v) {
    const auto& range = table.At(v);
    const int32_t* weights = table.Weights(v);
    std::fill(sums, sums + rowBytes, 0);
    for (int32_t i = range.left; i <= range.right; ++i) {
      const int32_t w = weights[i - range.left];
      if (w == 0) continue;
      Accumulate(sums, source + uint64_t(i - int64_t{sourceY}) * rowBytes, w, rowBytes);
    }
    SampleRow(dest + uint64_t{v - v0} * rowBytes, sums, CDivisor::Of(range.sum), rowBytes);
  }
}

// `wholeSource` is false where the source comes a strip of rows at a time and is never held whole:
// only its rows count then.
void CheckSizes(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t destWidth, uint32_t destHeight,
                uint32_t bitsPerPixel, bool wholeSource = true) {
  if (sourceWidth == 0 || sourceHeight == 0 || destWidth == 0 || destHeight == 0 ||
      (bitsPerPixel != 8 && bitsPerPixel != 32))
    ThrowEngineError(ErrorInvalidParam);
  // Indexes of the weight tables are 32-bit signed.
  if (sourceWidth > kMaxSize || sourceHeight > kMaxSize || destWidth > kMaxSize || destHeight > kMaxSize)
    ThrowEngineError(ErrorInvalidParam);
  const uint64_t limit = Filters::GetPixelLimit();
  if (uint64_t{sourceWidth} * (wholeSource ? sourceHeight : 1) > limit ||
      uint64_t{destWidth} * destHeight > limit)
    ThrowEngineError(ErrorOutOfMemory);
}

// The source span that destination indexes first..last read.
void Span(const CGenericResizeFilter& filter, uint32_t destSize, uint32_t sourceSize, uint32_t first,
          uint32_t last, uint32_t& from, uint32_t& count) {
  if (destSize == sourceSize) {
    from = first;
    count = last - first + 1;
    return;
  }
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

struct CRowFeedResize::State {
  State(const CGenericResizeFilter& filter, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t bpp)
      : sourceWidth(sw), sourceHeight(sh), destWidth(dw), destHeight(dh), channels(bpp / 8) {
    if (sw != dw) {
      rows = std::make_unique<CWeightTable>(filter, dw, sw);
      for (uint32_t u = 0; u < dw; ++u) rowDivisors.push_back(CDivisor::Of(rows->At(u).sum));
    }
    if (sh != dh) {
      columns = std::make_unique<CWeightTable>(filter, dh, sh);
      // The lowest first source row of destination rows v and after: a row below it is needed
      // by no destination row still to come.
      lowestLeft.resize(dh);
      int32_t low = std::numeric_limits<int32_t>::max();
      for (uint32_t v = dh; v-- > 0;) lowestLeft[v] = low = std::min(low, columns->At(v).left);
      slotOf.assign(dh, -1);
      // Enlarging keeps the last window of source rows instead of sums: a destination row reads
      // at most a window of rows, and many destination rows read the same ones.
      if (sh < dh)
        ring.resize(static_cast<size_t>(std::min<uint64_t>(columns->Stride(), sh) * PassRowBytes()));
    }
  }

  // Bytes of a row as the vertical pass sees it: destination columns when the rows are filtered
  // first (narrowing or the same width), source columns when widening.
  uint64_t PassRowBytes() const { return uint64_t{widening() ? sourceWidth : destWidth} * channels; }
  bool widening() const { return sourceWidth < destWidth; }

  // The sums of destination row v, started at zero on first use.
  int32_t* Sums(uint32_t v) {
    if (slotOf[v] < 0) {
      int32_t slot;
      if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
      } else {
        slot = static_cast<int32_t>(slots.size());
        slots.emplace_back();
        slots.back().resize(static_cast<size_t>(PassRowBytes()));
      }
      std::fill(slots[slot].begin(), slots[slot].end(), 0);
      slotOf[v] = slot;
    }
    return slots[slotOf[v]].data();
  }

  // A row of the vertical pass's width, finished as destination row v.
  void Finish(uint32_t v, const uint8_t* row) {
    if (widening()) {
      const uint64_t bytes = uint64_t{destWidth} * channels;
      if (widened.size() < bytes) widened.resize(static_cast<size_t>(bytes));
      FilterRows(*rows, row, sourceWidth, 0, widened.data(), 0, destWidth, 1, channels, rowDivisors.data());
      row = widened.data();
    }
    (*sink)(v, row);
  }

  uint32_t sourceWidth, sourceHeight, destWidth, destHeight, channels;
  uint32_t next = 0;       // the next source row
  uint32_t firstOpen = 0;  // no destination row below it is still open
  std::unique_ptr<CWeightTable> rows, columns;
  std::vector<CDivisor> rowDivisors;
  std::vector<int32_t> lowestLeft;
  std::vector<int32_t> slotOf;
  std::vector<std::vector<int32_t>> slots;
  std::vector<int32_t> freeSlots;
  std::vector<uint8_t> filtered, finished, widened;
  const std::function<void(uint32_t, const uint8_t*)>* sink = nullptr;
  std::vector<uint8_t> ring;  // source row i at slot i mod the window, when enlarging
  std::vector<int32_t> ringSums;
};

CRowFeedResize::CRowFeedResize(const CGenericResizeFilter& filter, uint32_t sourceWidth,
                               uint32_t sourceHeight, uint32_t destWidth, uint32_t destHeight,
                               uint32_t bitsPerPixel) {
  CheckSizes(sourceWidth, sourceHeight, destWidth, destHeight, bitsPerPixel, false);
  m_state = std::make_unique<State>(filter, sourceWidth, sourceHeight, destWidth, destHeight, bitsPerPixel);
}

CRowFeedResize::~CRowFeedResize() = default;

uint32_t CRowFeedResize::NextRow() const { return m_state->next; }

void CRowFeedResize::Feed(const uint8_t* source, uint32_t count, uint8_t* dest) {
  if (!dest) ThrowEngineError(ErrorInvalidParam);
  const uint64_t rowBytes = uint64_t{m_state->destWidth} * m_state->channels;
  Feed(source, count, [dest, rowBytes](uint32_t y, const uint8_t* row) {
    std::memcpy(dest + y * rowBytes, row, static_cast<size_t>(rowBytes));
  });
}

void CRowFeedResize::Feed(const uint8_t* source, uint32_t count,
                          const std::function<void(uint32_t, const uint8_t*)>& sink) {
  State& s = *m_state;
  if (!source || uint64_t{s.next} + count > s.sourceHeight) ThrowEngineError(ErrorInvalidParam);
  if (count == 0) return;
  s.sink = &sink;
  const uint64_t sourceRow = uint64_t{s.sourceWidth} * s.channels;
  // Narrowing: the rows are filtered first, all of the strip in one pass.
  const uint8_t* rows = source;
  if (!s.widening() && s.rows) {
    const uint64_t bytes = uint64_t{count} * s.destWidth * s.channels;
    if (s.filtered.size() < bytes) s.filtered.resize(static_cast<size_t>(bytes));
    FilterRows(*s.rows, source, s.sourceWidth, 0, s.filtered.data(), 0, s.destWidth, count, s.channels,
               s.rowDivisors.data());
    rows = s.filtered.data();
  }
  const uint64_t rowBytes = s.PassRowBytes();
  for (uint32_t k = 0; k < count; ++k, ++s.next) {
    const uint8_t* in = rows + (s.widening() || !s.rows ? k * sourceRow : k * rowBytes);
    const uint32_t i = s.next;
    if (!s.columns) {
      s.Finish(i, in);
      continue;
    }
    if (!s.ring.empty()) {
      const uint64_t slots = s.ring.size() / rowBytes;
      std::memcpy(s.ring.data() + (i % slots) * rowBytes, in, static_cast<size_t>(rowBytes));
      // Every open destination row whose window ends at or before row i is done.
      for (uint32_t v = s.firstOpen; v < s.destHeight && s.lowestLeft[v] <= static_cast<int32_t>(i); ++v) {
        const auto& range = s.columns->At(v);
        if (s.slotOf[v] == -2 || range.right > static_cast<int32_t>(i)) continue;
        if (s.ringSums.size() < rowBytes) s.ringSums.resize(static_cast<size_t>(rowBytes));
        int32_t* sums = s.ringSums.data();
        std::fill(sums, sums + rowBytes, 0);
        const int32_t* weights = s.columns->Weights(v);
        for (int32_t r = range.left; r <= range.right; ++r) {
          const int32_t w = weights[r - range.left];
          if (w == 0) continue;
          Accumulate(sums, s.ring.data() + (static_cast<uint64_t>(r) % slots) * rowBytes, w, rowBytes);
        }
        if (s.finished.size() < rowBytes) s.finished.resize(static_cast<size_t>(rowBytes));
        SampleRow(s.finished.data(), sums, CDivisor::Of(range.sum), rowBytes);
        s.Finish(v, s.finished.data());
        s.slotOf[v] = -2;
      }
      while (s.firstOpen < s.destHeight && s.slotOf[s.firstOpen] == -2) ++s.firstOpen;
      continue;
    }
    // Every open destination row whose window holds source row i takes its weighted samples.
    for (uint32_t v = s.firstOpen; v < s.destHeight && s.lowestLeft[v] <= static_cast<int32_t>(i); ++v) {
      const auto& range = s.columns->At(v);
      if (range.left > static_cast<int32_t>(i) || range.right < static_cast<int32_t>(i)) continue;
      const int32_t w = s.columns->Weights(v)[i - range.left];
      int32_t* sums = s.Sums(v);
      if (w != 0) Accumulate(sums, in, w, rowBytes);
      if (range.right != static_cast<int32_t>(i)) continue;
      // Its last source row: the row is done.
      if (s.finished.size() < rowBytes) s.finished.resize(static_cast<size_t>(rowBytes));
      SampleRow(s.finished.data(), sums, CDivisor::Of(range.sum), rowBytes);
      s.Finish(v, s.finished.data());
      s.freeSlots.push_back(s.slotOf[v]);
      s.slotOf[v] = -2;
    }
    while (s.firstOpen < s.destHeight && s.slotOf[s.firstOpen] == -2) ++s.firstOpen;
  }
}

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
  if (!source || !dest) ThrowEngineError(ErrorInvalidParam);
  CheckSizes(sourceWidth, sourceHeight, destWidth, destHeight, bitsPerPixel);
  const ResizePart whole = {sourceWidth, sourceHeight, destWidth, destHeight, 0, 0, destWidth, destHeight};
  ResizeTile(builtInFilter, source, dest, whole, bitsPerPixel);
  return 1;
}

void CResizeEngine::PartSource(const CGenericResizeFilter& filter, const ResizePart& part,
                               uint32_t (&rect)[4]) {
  Span(filter, part.destWidth, part.sourceWidth, part.x, part.x + part.width - 1, rect[0], rect[2]);
  Span(filter, part.destHeight, part.sourceHeight, part.y, part.y + part.height - 1, rect[1], rect[3]);
}

void CResizeEngine::ResizeTile(bool builtInFilter, const uint8_t* source, uint8_t* dest,
                               const ResizePart& part, uint32_t bitsPerPixel) {
  if (!source || !dest) ThrowEngineError(ErrorInvalidParam);
  CheckSizes(part.sourceWidth, part.sourceHeight, part.destWidth, part.destHeight, bitsPerPixel);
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
  if (part.sourceWidth < part.destWidth) {
    // Widening: the columns first, on the narrower image.
    uint8_t* middle = Scratch(uint64_t{span[2]} * part.height * channels);
    FilterColumns(columns, source, span[1], middle, v0, v1, uint64_t{span[2]} * channels);
    FilterRows(rows, middle, span[2], span[0], dest, u0, u1, part.height, channels);
    return;
  }
  uint8_t* middle = Scratch(uint64_t{part.width} * span[3] * channels);
  FilterRows(rows, source, span[2], span[0], middle, u0, u1, span[3], channels);
  FilterColumns(columns, middle, span[1], dest, v0, v1, uint64_t{part.width} * channels);
}

}  // namespace TQ::Graphics
