// Exact-area coverage: every edge adds, to the cells of the rows it crosses, the change of
// covered area it makes from that cell on; a running sum along a row gives each pixel's signed
// coverage.

#include "platform/d2d/coverage_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d2d/pixel_compose.h"

namespace TQ::Platform::D2D {

CoverageRasterizer::Result CoverageRasterizer::Rasterize(const PolygonSet& polygons, const PixelWindow& clip,
                                                         double dx, double dy) {
  m_window = {};
  ClearCells();
  if (polygons.points.empty() || clip.Empty()) return kNothing;
  double minX = polygons.points[0].x, maxX = minX, minY = polygons.points[0].y, maxY = minY;
  for (const GeoPoint& p : polygons.points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return kTooLarge;
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  minX += dx, maxX += dx, minY += dy, maxY += dy;
  if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) return kTooLarge;
  PixelWindow w;
  w.x0 = static_cast<int>(std::max<double>(clip.x0, std::floor(minX)));
  w.y0 = static_cast<int>(std::max<double>(clip.y0, std::floor(minY)));
  w.x1 = static_cast<int>(std::min<double>(clip.x1, std::ceil(maxX)));
  w.y1 = static_cast<int>(std::min<double>(clip.y1, std::ceil(maxY)));
  if (w.Empty()) return kNothing;
  const int64_t area = int64_t{w.x1 - w.x0} * (w.y1 - w.y0);
  if (area > kMaxArea) return kTooLarge;
  m_window = w;
  m_width = w.x1 - w.x0;
  m_height = w.y1 - w.y0;
  // The cells are all zero here (ClearCells): growing adds zeros.
  const size_t cells = static_cast<size_t>(m_width + 2) * m_height;
  if (m_cells.size() < cells) m_cells.resize(cells, 0.0f);
  m_rowBegin.assign(static_cast<size_t>(m_height), m_width + 2);
  m_rowEnd.assign(static_cast<size_t>(m_height), 0);
  const double ox = dx - w.x0, oy = dy - w.y0;
  // Polygons wholly inside the window's columns need no clamping at its sides.
  const bool inside = minX >= w.x0 && maxX <= w.x1;
  for (size_t i = 0; i < polygons.Count(); ++i) {
    const uint32_t begin = polygons.Begin(i), end = polygons.ends[i];
    if (end - begin < 3) continue;
    for (uint32_t k = begin; k < end; ++k) {
      const GeoPoint& a = polygons.points[k];
      const GeoPoint& b = polygons.points[k + 1 < end ? k + 1 : begin];
      if (inside) {
        AddLine(a.x + ox, a.y + oy, b.x + ox, b.y + oy);
      } else {
        AddClampedLine(a.x + ox, a.y + oy, b.x + ox, b.y + oy);
      }
    }
  }
  return kDone;
}

// Zeroes the cells the last accumulation touched, so that the next one starts from a clean
// buffer without clearing all of it.
void CoverageRasterizer::ClearCells() {
  const size_t stride = static_cast<size_t>(m_width) + 2;
  for (int y = 0; y < m_height; ++y) {
    const int begin = m_rowBegin[static_cast<size_t>(y)], end = m_rowEnd[static_cast<size_t>(y)];
    if (begin < end)
      std::fill(m_cells.begin() + stride * y + begin, m_cells.begin() + stride * y + end, 0.0f);
  }
  m_width = m_height = 0;
}

// Parts of an edge left of the window act as a vertical edge on its left side (they cover every
// pixel to their right in the rows they cross); parts right of it change nothing inside.
void CoverageRasterizer::AddClampedLine(double x0, double y0, double x1, double y1) {
  const double right = m_width;
  double xs[4] = {x0, 0, 0, x1}, ys[4] = {y0, 0, 0, y1};
  int n = 1;
  // Split where the edge crosses x = 0 and x = width, in order along it.
  double ts[2];
  int cuts = 0;
  for (double edge : {0.0, right}) {
    if ((x0 < edge && x1 > edge) || (x0 > edge && x1 < edge)) ts[cuts++] = (edge - x0) / (x1 - x0);
  }
  if (cuts == 2 && ts[0] > ts[1]) std::swap(ts[0], ts[1]);
  for (int c = 0; c < cuts; ++c) {
    xs[n] = x0 + (x1 - x0) * ts[c];
    ys[n] = y0 + (y1 - y0) * ts[c];
    ++n;
  }
  xs[n] = x1, ys[n] = y1;
  for (int i = 0; i < n; ++i) {
    AddLine(std::clamp(xs[i], 0.0, right), ys[i], std::clamp(xs[i + 1], 0.0, right), ys[i + 1]);
  }
}

// The part of an edge inside row `y` (its cells `row`), from x0 to x1, covering height `d`
// (signed by direction). `inverse` is 1 / |x1 - x0| where the caller knows it, else 0.
inline void CoverageRasterizer::AddSpan(float* row, int y, double x0, double x1, double d, double inverse) {
  const double left = std::min(x0, x1), right = std::max(x0, x1);
  // Coordinates are at least 0 here: truncation is floor.
  const int i0 = static_cast<int>(left);
  const double leftFloor = i0;
  int& rowBegin = m_rowBegin[static_cast<size_t>(y)];
  int& rowEnd = m_rowEnd[static_cast<size_t>(y)];
  rowBegin = std::min(rowBegin, i0);
  if (right <= leftFloor + 1) {
    // Within one pixel: the part of it right of the edge's middle is covered.
    const double middle = 0.5 * (x0 + x1) - leftFloor;
    row[i0] += static_cast<float>(d - d * middle);
    row[i0 + 1] += static_cast<float>(d * middle);
    rowEnd = std::max(rowEnd, i0 + 2);
    return;
  }
  int i1 = static_cast<int>(right);
  if (i1 < right) ++i1;
  rowEnd = std::max(rowEnd, i1 + 1);
  const double s = inverse > 0 ? inverse : 1 / (right - left);
  const double f0 = left - leftFloor;
  const double a0 = 0.5 * s * (1 - f0) * (1 - f0);
  const double f1 = right - i1 + 1;
  const double am = 0.5 * s * f1 * f1;
  row[i0] += static_cast<float>(d * a0);
  if (i1 == i0 + 2) {
    row[i0 + 1] += static_cast<float>(d * (1 - a0 - am));
  } else {
    const double a1 = s * (1.5 - f0);
    row[i0 + 1] += static_cast<float>(d * (a1 - a0));
    const float step = static_cast<float>(d * s);
    for (int i = i0 + 2; i < i1 - 1; ++i) row[i] += step;
    const double a2 = a1 + (i1 - i0 - 3) * s;
    row[i1 - 1] += static_cast<float>(d * (1 - a2 - am));
  }
  row[i1] += static_cast<float>(d * am);
}

void CoverageRasterizer::AddLine(double x0, double y0, double x1, double y1) {
  if (y0 == y1) return;
  double dir = 1;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    dir = -1;
  }
  const double height = m_height;
  if (y1 <= 0 || y0 >= height) return;
  // An edge so flat that its slope overflows covers a negligible height: taken as upright.
  double dxdy = (x1 - x0) / (y1 - y0);
  if (!std::isfinite(dxdy)) dxdy = 0;
  const double right = m_width;
  if (y0 < 0) {
    x0 = std::clamp(x0 - y0 * dxdy, 0.0, right);
    y0 = 0;
  }
  if (y1 > height) {
    x1 = std::clamp(x1 - (y1 - height) * dxdy, 0.0, right);
    y1 = height;
  }
  const size_t stride = static_cast<size_t>(m_width) + 2;
  int y = static_cast<int>(y0);
  const int last = static_cast<int>(std::ceil(y1)) - 1;
  float* row = m_cells.data() + stride * static_cast<size_t>(y);
  if (y >= last) {
    AddSpan(row, y, x0, x1, (y1 - y0) * dir, 0);
    return;
  }
  // The first row from y0 down, whole rows, then the last row down to y1. A whole row spans
  // |dxdy| pixels, whose inverse serves them all.
  double x = std::clamp(x0 + dxdy * (y + 1 - y0), 0.0, right);
  AddSpan(row, y, x0, x, (y + 1 - y0) * dir, 0);
  const double inverse = dxdy != 0 ? 1 / std::fabs(dxdy) : 0;
  for (++y, row += stride; y < last; ++y, row += stride) {
    const double next = std::clamp(x + dxdy, 0.0, right);
    AddSpan(row, y, x, next, dir, inverse);
    x = next;
  }
  AddSpan(row, last, x, x1, (y1 - last) * dir, 0);
}

double CoverageRasterizer::Coverage(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  const float* row = m_cells.data() + (static_cast<size_t>(m_width) + 2) * y;
  double sum = 0;
  for (int i = 0; i <= x; ++i) sum += row[i];
  return std::min(1.0, std::fabs(sum));
}

void CoverageRasterizer::WriteCoverage(uint8_t* bytes, int stride) const {
  if (m_window.Empty()) return;
  const size_t cells = static_cast<size_t>(m_width) + 2;
  for (int y = 0; y < m_height; ++y) {
    const int begin = m_rowBegin[static_cast<size_t>(y)], end = std::min(m_rowEnd[static_cast<size_t>(y)], m_width);
    if (begin >= end) continue;
    const float* row = m_cells.data() + cells * y;
    uint8_t* out = bytes + static_cast<ptrdiff_t>(stride) * (m_window.y0 + y) + m_window.x0;
    float sum = 0;
    for (int x = begin; x < end; ++x) {
      sum += row[x];
      const float magnitude = std::fabs(sum);
      if (magnitude < 1.0f / 512) continue;
      out[x] = magnitude >= 1 ? 255 : static_cast<uint8_t>(magnitude * 255 + 0.5f);
    }
  }
}

void CoverageRasterizer::Compose(uint8_t* pixels, int stride, double r, double g, double b, double a) const {
  if (m_window.Empty() || !(a > 0)) return;
  const OverComposer source(r, g, b, a);
  const size_t cells = static_cast<size_t>(m_width) + 2;
  m_rowCoverage.resize(static_cast<size_t>(m_width));
  uint8_t* coverage = m_rowCoverage.data();
  // The rows lie far apart in the target and are mostly not in the cache: all of them are asked
  // for before the first is composed, so that their loads overlap.
  for (int y = 0; y < m_height; ++y) {
    const int begin = m_rowBegin[static_cast<size_t>(y)], end = std::min(m_rowEnd[static_cast<size_t>(y)], m_width);
    if (begin >= end) continue;
    const uint8_t* line = pixels + static_cast<ptrdiff_t>(stride) * (m_window.y0 + y);
    const uint8_t* first = line + 4 * static_cast<ptrdiff_t>(m_window.x0 + begin);
    const uint8_t* last = line + 4 * static_cast<ptrdiff_t>(m_window.x0 + end) - 1;
    for (const uint8_t* p = first; p < last; p += 64) __builtin_prefetch(p, 1);
    __builtin_prefetch(last, 1);
  }
  for (int y = 0; y < m_height; ++y) {
    const int begin = m_rowBegin[static_cast<size_t>(y)];
    if (begin >= std::min(m_rowEnd[static_cast<size_t>(y)], m_width)) continue;
    // Past the last cell touched the row's sum is back to zero, so the span may run on to whole
    // groups of four pixels, which compose together.
    const int end = std::min(m_width, begin + ((m_rowEnd[static_cast<size_t>(y)] - begin + 3) & ~3));
    const float* row = m_cells.data() + cells * y;
    auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(stride) * (m_window.y0 + y)) +
                m_window.x0;
    // The row's coverage in 0..255, then composed a span at a time.
    float sum = 0;
    int x = begin;
#if defined(__SSE2__)
    // Four cells at a time: the running sum inside the four, plus the sum before them.
    const __m128 absolute = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 one = _mm_set1_ps(1), scale = _mm_set1_ps(255), half = _mm_set1_ps(0.5f);
    __m128 carry = _mm_setzero_ps();
    for (; x + 4 <= end; x += 4) {
      __m128 v = _mm_loadu_ps(row + x);
      v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)));
      v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8)));
      v = _mm_add_ps(v, carry);
      carry = _mm_shuffle_ps(v, v, 0xFF);
      const __m128 level = _mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_and_ps(v, absolute), one), scale), half);
      const __m128i words = _mm_cvttps_epi32(level);
      const __m128i shorts = _mm_packs_epi32(words, words);
      const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(shorts, shorts));
      std::memcpy(coverage + x, &bytes, sizeof bytes);
    }
    sum = _mm_cvtss_f32(carry);
#endif
    for (; x < end; ++x) {
      sum += row[x];
      const float magnitude = std::fabs(sum);
      coverage[x] = magnitude >= 1 ? 255 : static_cast<uint8_t>(magnitude * 255 + 0.5f);
    }
    source.PutSpan(out + begin, coverage + begin, end - begin);
  }
}

}  // namespace TQ::Platform::D2D
