/*
 * Blends one premultiplied colour over 32-bit pixels through coverage bytes. ComposeMask clips the
 * mask to the target, builds an OverComposer once, and hands it each row through PutSpan. PutSpan
 * works in eights where the processor has AVX2, then in fours, then pixel by pixel through Put.
 * The three paths must give identical bytes, since which one a pixel takes depends only on its
 * place in the span and on the machine, so a change to the rounding in one has to be made in all.
 */
#include "platform/d2d/pixel_compose.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TQ::Platform::D2D {

namespace {

// Each channel of `x` times `a` / 255, rounded: two channels share each 32-bit multiply.
uint32_t MultiplyChannels(uint32_t x, uint32_t a) {
  // Each product plus 128 is at most 65153, so it stays in its own 16 bits and never carries into
  // its neighbour. Adding the high byte before the shift turns a division by 256 into one by 255:
  // 200 × 128 gives 25728, plus 100 is 25828, and the shift leaves 100.
  uint32_t even = (x & 0xFF00FFu) * a + 0x800080u;
  even = ((even + ((even >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t odd = ((x >> 8) & 0xFF00FFu) * a + 0x800080u;
  // The odd channels are wanted in the upper byte of each half, so the result is masked in place
  // rather than shifted down.
  odd = (odd + ((odd >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
  return even | odd;
}

// Channel by channel, at most 255.
uint32_t AddChannelsSaturated(uint32_t x, uint32_t y) {
  uint32_t even = (x & 0xFF00FFu) + (y & 0xFF00FFu);
  uint32_t odd = ((x >> 8) & 0xFF00FFu) + ((y >> 8) & 0xFF00FFu);
  // A sum over 255 sets bit 8 of its field, and 0x100 less that bit is 0xFF, which fills the
  // channel: 200 + 100 is 0x12C and becomes 255. Without the carry only bit 8 is set, and the
  // final mask drops it.
  even |= 0x1000100u - ((even >> 8) & 0x10001u);
  odd |= 0x1000100u - ((odd >> 8) & 0x10001u);
  return (even & 0xFF00FFu) | (odd & 0xFF00FFu) << 8;
}

}  // namespace

OverComposer::OverComposer(double r, double g, double b, double a) {
  const double alpha = std::clamp(a, 0.0, 1.0);
  auto level = [alpha](double c) {
    // Alpha is multiplied in before the single rounding, so no colour level can exceed the alpha
    // level: 0.5 at alpha 0.5 gives 64 under an alpha of 128.
    return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * alpha * 255));
  };
  m_source = level(b) | level(g) << 8 | level(r) << 16 | level(1) << 24;
}

void OverComposer::Put(uint32_t& pixel, uint32_t coverage) const {
  if (coverage == 255 && m_source >= 0xFF000000u) {
    pixel = m_source;
    return;
  }
  // Coverage scales the colour's alpha too, and what the pixel keeps follows from that scaled
  // alpha. Opaque white at coverage 128 over opaque black adds 128 and keeps 127, so alpha stays
  // 255.
  const uint32_t covered = MultiplyChannels(m_source, coverage);
  pixel = AddChannelsSaturated(covered, MultiplyChannels(pixel, 255 - (covered >> 24)));
}

namespace {

#if defined(__x86_64__)
// x / 255 rounded, for x up to 255 × 255 in each 16-bit channel.
__attribute__((target("avx2"))) inline __m256i Divide255(__m256i x) {
  // Multiplying by 257 and keeping the upper 16 bits equals the add-and-shift of MultiplyChannels
  // exactly.
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(0x80)), _mm256_set1_epi16(0x101));
}

// Two pixels of each lane, as 16-bit channels, under their coverage words: the colour's covered
// part plus what it keeps of the pixels, saturated, packed against the other two.
__attribute__((target("avx2"))) inline void CoverTwo(__m256i colour, __m256i pixels16, __m256i coverage16,
                                                     __m256i& covered, __m256i& kept) {
  covered = Divide255(_mm256_mullo_epi16(colour, coverage16));
  // Word 3 of each pixel is its alpha; the two shuffles copy it over all four words of the lower
  // and the upper pixel.
  const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(covered, 0xFF), 0xFF);
  kept = Divide255(_mm256_mullo_epi16(pixels16, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)));
}

// Eight pixels at a time, as 16-bit channels in two 128-bit lanes: the products and roundings of
// the four-pixel loop below, lane for lane. Returns where the rest begins.
__attribute__((target("avx2"))) int PutSpanWide(uint32_t source, uint32_t* pixels, const uint8_t* coverage,
                                                int count) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colour = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(source)), zero);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(source));
  const bool solid = source >= 0xFF000000u;
  // The eight coverage bytes, each as four 16-bit words: pixels 0, 1 | 4, 5 for the low halves
  // of the lanes, 2, 3 | 6, 7 for the high ones, as the unpacking of the pixels places them.
  const __m256i lowOrder = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1,  //
                                            4, -1, 4, -1, 4, -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1);
  // An index of -1 writes a zero byte, which widens each coverage byte to a 16-bit word.
  const __m256i highOrder = _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1,  //
                                             6, -1, 6, -1, 6, -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, coverage + i, 8);
    if (!eight) continue;
    __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
    if (eight == ~uint64_t{0} && solid) {
      _mm256_storeu_si256(at, opaque);
      continue;
    }
    // The byte shuffle cannot reach across lanes, so both lanes get all eight coverage bytes.
    const __m256i bytes = _mm256_set1_epi64x(static_cast<long long>(eight));
    const __m256i dst = _mm256_loadu_si256(at);
    __m256i coveredLow, keptLow, coveredHigh, keptHigh;
    CoverTwo(colour, _mm256_unpacklo_epi8(dst, zero), _mm256_shuffle_epi8(bytes, lowOrder), coveredLow,
             keptLow);
    CoverTwo(colour, _mm256_unpackhi_epi8(dst, zero), _mm256_shuffle_epi8(bytes, highOrder), coveredHigh,
             keptHigh);
    // Packing also works within each lane, so it undoes the unpacking and the pixels return to
    // their original order.
    _mm256_storeu_si256(at, _mm256_adds_epu8(_mm256_packus_epi16(coveredLow, coveredHigh),
                                             _mm256_packus_epi16(keptLow, keptHigh)));
  }
  return i;
}

// Has to be true before PutSpanWide is called, as that function is compiled for AVX2 whatever the
// build targets.
bool HasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

void OverComposer::PutSpan(uint32_t* pixels, const uint8_t* coverage, int count) const {
  int i = 0;
#if defined(__x86_64__)
  // The later loops carry on from `i`: of 15 pixels, eight go here, four in the next loop and
  // three through Put.
  if (count >= 8 && HasWideVectors()) i = PutSpanWide(m_source, pixels, coverage, count);
#endif
#if defined(__SSE2__)
  // Four pixels at a time, as 16-bit channels: the same products and roundings as Put.
  const __m128i zero = _mm_setzero_si128();
  const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(m_source)), zero);
  const __m128i half = _mm_set1_epi16(0x80), scale = _mm_set1_epi16(0x101), full = _mm_set1_epi16(255);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(m_source));
  const bool solid = m_source >= 0xFF000000u;
  auto divide = [&](__m128i x) { return _mm_mulhi_epu16(_mm_add_epi16(x, half), scale); };
  auto two = [&](__m128i pixels16, __m128i coverage16) {
    const __m128i covered = divide(_mm_mullo_epi16(source, coverage16));
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(covered, 0xFF), 0xFF);
    const __m128i kept = divide(_mm_mullo_epi16(pixels16, _mm_sub_epi16(full, alpha)));
    return std::pair{covered, kept};
  };
  for (; i + 4 <= count; i += 4) {
    uint32_t four;
    std::memcpy(&four, coverage + i, 4);
    if (!four) continue;
    __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
    if (four == 0xFFFFFFFFu && solid) {
      _mm_storeu_si128(at, opaque);
      continue;
    }
    const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
    // Doubling the words, then the pairs, gives each pixel its coverage four times, once per
    // channel.
    const __m128i c2 = _mm_unpacklo_epi16(c, c);
    const __m128i dst = _mm_loadu_si128(at);
    const auto [coveredLow, keptLow] = two(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi32(c2, c2));
    const auto [coveredHigh, keptHigh] = two(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi32(c2, c2));
    _mm_storeu_si128(at, _mm_adds_epu8(_mm_packus_epi16(coveredLow, coveredHigh), _mm_packus_epi16(keptLow, keptHigh)));
  }
#endif
  for (; i < count; ++i) {
    if (coverage[i]) Put(pixels[i], coverage[i]);
  }
}

PixelWindow ComposeMask(const DirectPixels& target, const uint8_t* mask, int maskStride, int maskWidth,
                        int maskHeight, int x, int y, double r, double g, double b, double a) {
  PixelWindow drawn;
  // Written as a negation so that a NaN alpha is turned away too.
  if (!target.pixels || !mask || !(a > 0)) return drawn;
  drawn.x0 = std::max(x, target.clip.x0);
  drawn.y0 = std::max(y, target.clip.y0);
  // Added in 64 bits, as the position plus the mask's size may pass the range of int.
  drawn.x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + maskWidth, target.clip.x1));
  drawn.y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + maskHeight, target.clip.y1));
  const OverComposer source(r, g, b, a);
  // A small positive alpha can still round to level 0: 0.001 × 255 is 0.255, and nothing is drawn.
  if (drawn.Empty() || !source.Visible()) return PixelWindow{};
  for (int row = drawn.y0; row < drawn.y1; ++row) {
    // The window never starts before the mask, so both offsets are non-negative: with x at -3 and
    // the clip starting at 0, reading begins at the row's fourth byte.
    const uint8_t* coverage = mask + static_cast<ptrdiff_t>(maskStride) * (row - y) + (drawn.x0 - x);
    // The stride counts bytes, so it is applied before the cast; `drawn.x0` is added after it and
    // counts pixels.
    auto* out = reinterpret_cast<uint32_t*>(target.pixels + static_cast<ptrdiff_t>(target.stride) * row) + drawn.x0;
    source.PutSpan(out, coverage, drawn.x1 - drawn.x0);
  }
  return drawn;
}

}  // namespace TQ::Platform::D2D
