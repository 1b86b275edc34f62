#include "platform/d2d/pixel_compose.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TQ::Platform::D2D {

namespace {

// Each channel of `x` times `a` / 255, rounded: two channels share each 32-bit multiply.
uint32_t MultiplyChannels(uint32_t x, uint32_t a) {
  uint32_t even = (x & 0xFF00FFu) * a + 0x800080u;
  even = ((even + ((even >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t odd = ((x >> 8) & 0xFF00FFu) * a + 0x800080u;
  odd = (odd + ((odd >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
  return even | odd;
}

// Channel by channel, at most 255.
uint32_t AddChannelsSaturated(uint32_t x, uint32_t y) {
  uint32_t even = (x & 0xFF00FFu) + (y & 0xFF00FFu);
  uint32_t odd = ((x >> 8) & 0xFF00FFu) + ((y >> 8) & 0xFF00FFu);
  even |= 0x1000100u - ((even >> 8) & 0x10001u);
  odd |= 0x1000100u - ((odd >> 8) & 0x10001u);
  return (even & 0xFF00FFu) | (odd & 0xFF00FFu) << 8;
}

}  // namespace

OverComposer::OverComposer(double r, double g, double b, double a) {
  const double alpha = std::clamp(a, 0.0, 1.0);
  auto level = [alpha](double c) {
    return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * alpha * 255));
  };
  m_source = level(b) | level(g) << 8 | level(r) << 16 | level(1) << 24;
}

void OverComposer::Put(uint32_t& pixel, uint32_t coverage) const {
  if (coverage == 255 && m_source >= 0xFF000000u) {
    pixel = m_source;
    return;
  }
  const uint32_t covered = MultiplyChannels(m_source, coverage);
  pixel = AddChannelsSaturated(covered, MultiplyChannels(pixel, 255 - (covered >> 24)));
}

void OverComposer::PutSpan(uint32_t* pixels, const uint8_t* coverage, int count) const {
  int i = 0;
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
  if (!target.pixels || !mask || !(a > 0)) return drawn;
  drawn.x0 = std::max(x, target.clip.x0);
  drawn.y0 = std::max(y, target.clip.y0);
  drawn.x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + maskWidth, target.clip.x1));
  drawn.y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + maskHeight, target.clip.y1));
  const OverComposer source(r, g, b, a);
  if (drawn.Empty() || !source.Visible()) return PixelWindow{};
  for (int row = drawn.y0; row < drawn.y1; ++row) {
    const uint8_t* coverage = mask + static_cast<ptrdiff_t>(maskStride) * (row - y) + (drawn.x0 - x);
    auto* out = reinterpret_cast<uint32_t*>(target.pixels + static_cast<ptrdiff_t>(target.stride) * row) + drawn.x0;
    source.PutSpan(out, coverage, drawn.x1 - drawn.x0);
  }
  return drawn;
}

}  // namespace TQ::Platform::D2D
