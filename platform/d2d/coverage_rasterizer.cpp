// Non-zero coverage: each pixel row is sampled along kSamples horizontal lines; along each line
// the spans inside the fill (winding not zero) are measured exactly and add, to the cells where
// they begin and end, the change of covered length they make from that cell on; a running sum
// along a row gives each pixel's coverage.

#include "platform/d2d/coverage_rasterizer.h"

#include <algorithm>
#include <bit>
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
  m_edges.clear();
  for (size_t i = 0; i < polygons.Count(); ++i) {
    const uint32_t begin = polygons.Begin(i), end = polygons.ends[i];
    if (end - begin < 3) continue;
    for (uint32_t k = begin; k < end; ++k) {
      const GeoPoint& a = polygons.points[k];
      const GeoPoint& b = polygons.points[k + 1 < end ? k + 1 : begin];
      AddEdge(a.x + ox, a.y + oy, b.x + ox, b.y + oy);
    }
  }
  if (!Accumulate()) {
    m_window = {};
    return kTooMuchWork;
  }
  return kDone;
}

uint64_t CoverageRasterizer::Crossings(const PolygonSet& polygons, double top, double bottom,
                                       uint64_t limit) {
  uint64_t crossings = 0;
  for (size_t i = 0; i < polygons.Count() && crossings <= limit; ++i) {
    const uint32_t begin = polygons.Begin(i), end = polygons.ends[i];
    if (end - begin < 3) continue;
    for (uint32_t k = begin; k < end; ++k) {
      double y0 = polygons.points[k].y, y1 = polygons.points[k + 1 < end ? k + 1 : begin].y;
      if (y0 > y1) std::swap(y0, y1);
      y0 = std::max(y0, top), y1 = std::min(y1, bottom);
      if (!(y0 < y1)) continue;
      crossings += static_cast<uint64_t>(std::ceil((y1 - top) * kSamples - 0.5) -
                                         std::ceil((y0 - top) * kSamples - 0.5));
    }
  }
  return crossings;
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

// Keeps the edge with the sample lines it crosses: those at (k + 0.5) / kSamples inside
// [y0, y1) of the window's rows.
void CoverageRasterizer::AddEdge(double x0, double y0, double x1, double y1) {
  if (y0 == y1) return;
  int dir = 1;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    dir = -1;
  }
  const double lines = static_cast<double>(m_height) * kSamples;
  const double first = std::max(0.0, std::ceil(y0 * kSamples - 0.5));
  const double last = std::min(lines, std::ceil(y1 * kSamples - 0.5));
  if (!(first < last)) return;
  // An edge so flat that its slope overflows crosses no more than one sample line: upright.
  double dxdy = (x1 - x0) / (y1 - y0);
  if (!std::isfinite(dxdy)) dxdy = 0;
  m_edges.push_back({x0, y0, dxdy, static_cast<int>(first), static_cast<int>(last), dir});
}

// Every sample line's crossings in order along it: where the winding is not zero the line is
// inside, and its span adds 1 / kSamples of coverage to the pixels under it, their parts at the
// span's ends exactly. Overlapping pieces so count once, whatever their number. The lines are
// swept in order with the edges that cross the current one: memory grows with the edges, never
// with edges times the lines they cross (a dense scribble of long strokes has millions of
// crossings), and the crossings of one line come nearly in the order of the line before, which
// an insertion sort takes in one pass.
bool CoverageRasterizer::Accumulate() {
  const int lines = m_height * kSamples;
  // The edges in the order of the first line they cross.
  m_lineStart.assign(static_cast<size_t>(lines) + 1, 0);
  for (const Edge& e : m_edges) ++m_lineStart[static_cast<size_t>(e.first) + 1];
  for (int k = 0; k < lines; ++k)
    m_lineStart[static_cast<size_t>(k) + 1] += m_lineStart[static_cast<size_t>(k)];
  m_order.resize(m_edges.size());
  {
    m_fill.assign(m_lineStart.begin(), m_lineStart.end() - 1);
    for (uint32_t i = 0; i < m_edges.size(); ++i)
      m_order[m_fill[static_cast<size_t>(m_edges[i].first)]++] = i;
  }
  m_active.clear();
  m_lineOps.clear();
  m_spans.clear();
  size_t next = 0;
  const double right = m_width;
  constexpr float kWeight = 1.0f / kSamples;
  constexpr double kStep = 1.0 / kSamples;
  const size_t stride = static_cast<size_t>(m_width) + 2;
  const Edge* edges = m_edges.data();
  // Whether the last line swept may be replayed: all its crossings upright, so that the next
  // line crosses them at the same places; and until which line none of its crossings ends.
  bool replayable = false;
  uint32_t activeUntil = 0;
  // Whether m_spans holds the spans of the last line swept (in the order of m_active).
  bool spansKnown = false;
  int opsBegin = 0, opsEnd = 0;
  uint64_t work = 0;
  for (int k = 0; k < lines; ++k) {
    const int row = k / kSamples;
    float* cells = m_cells.data() + stride * static_cast<size_t>(row);
    int& rowBegin = m_rowBegin[static_cast<size_t>(row)];
    int& rowEnd = m_rowEnd[static_cast<size_t>(row)];
    const auto line = static_cast<uint32_t>(k);
    // No crossing leaves or joins on this line.
    const bool sameSet = line < activeUntil && next == m_lineStart[static_cast<size_t>(k) + 1];
    // A line with the crossings of the one before (upright edges, none leaving or joining) adds
    // what that line added, in the same order, without sweeping again: the same sums exactly.
    if (m_replay && replayable && sameSet) {
      for (const LineOp& op : m_lineOps) cells[op.cell] += op.delta;
      if (!m_lineOps.empty()) {
        rowBegin = std::min(rowBegin, opsBegin);
        rowEnd = std::max(rowEnd, opsEnd);
      }
      continue;
    }
    m_lineOps.clear();
    opsBegin = m_width + 2;
    opsEnd = 0;
    // Adds the span [x0, x1) of this line to its cells.
    const auto addSpan = [&](double x0, double x1) {
      const int i0 = static_cast<int>(x0), i1 = static_cast<int>(x1);
      const float f0 = static_cast<float>(x0 - i0), f1 = static_cast<float>(x1 - i1);
      const float d0 = kWeight * (1 - f0), d1 = kWeight * f0, d2 = -(kWeight * (1 - f1)),
                  d3 = -(kWeight * f1);
      cells[i0] += d0;
      cells[i0 + 1] += d1;
      cells[i1] += d2;
      cells[i1 + 1] += d3;
      if (m_replay && replayable) {
        const LineOp ops[4] = {{i0, d0}, {i0 + 1, d1}, {i1, d2}, {i1 + 1, d3}};
        m_lineOps.insert(m_lineOps.end(), std::begin(ops), std::end(ops));
      }
      opsBegin = std::min(opsBegin, i0);
      opsEnd = i1 + 2;
    };
    const size_t count0 = m_active.size();
    Crossing* active = m_active.data();
    const bool moved = m_moved && sameSet && spansKnown;
    if (moved) {
      // The same crossings, each moved along its edge: while they keep their order, the winding
      // between them is that of the line before, and so are the pairs that bound its spans.
      bool ordered = true;
      double before = 0;
      for (size_t i = 0; i < count0; ++i) {
        Crossing& c = active[i];
        c.raw += c.step;
        c.x = std::clamp(c.raw, 0.0, right);
        ordered &= c.x >= before;
        before = c.x;
      }
      work += count0;
      if (work > kMaxWork) return false;
      if (ordered) {
        for (size_t s = 0; s + 1 < m_spans.size(); s += 2) {
          const double x0 = active[m_spans[s]].x, x1 = active[m_spans[s + 1]].x;
          if (x1 > x0) addSpan(x0, x1);
        }
        if (opsBegin < opsEnd) {
          rowBegin = std::min(rowBegin, opsBegin);
          rowEnd = std::max(rowEnd, opsEnd);
        }
        continue;
      }
    } else {
      // Edges that ended leave, in order; those that begin here join at the end. Each takes its
      // place along this line as it goes.
      const double y = (k + 0.5) / kSamples;
      size_t kept = 0;
      bool upright = true;
      uint32_t until = UINT32_MAX;
      for (size_t i = 0; i < count0; ++i) {
        Crossing c = active[i];
        if ((c.lastAndUp >> 1) <= line) continue;
        if (m_moved) {
          c.raw += c.step;
        } else {
          const Edge& e = edges[c.edge];
          c.raw = e.x0 + (y - e.y0) * e.dxdy;
        }
        c.x = std::clamp(c.raw, 0.0, right);
        active[kept++] = c;
        upright &= c.step == 0;
        until = std::min(until, c.lastAndUp >> 1);
      }
      m_active.resize(kept);
      for (const size_t end = m_lineStart[static_cast<size_t>(k) + 1]; next < end; ++next) {
        const uint32_t index = m_order[next];
        const Edge& e = edges[index];
        const double raw = e.x0 + (y - e.y0) * e.dxdy;
        m_active.push_back({std::clamp(raw, 0.0, right), raw, e.dxdy * kStep, index,
                            static_cast<uint32_t>(e.last) << 1 | (e.dir > 0 ? 1u : 0u)});
        upright &= m_active.back().step == 0;
        until = std::min(until, static_cast<uint32_t>(e.last));
      }
      replayable = upright;
      activeUntil = until;
    }
    spansKnown = false;
    if (m_active.size() < 2) continue;
    // Insertion sort while it stays cheap; a line whose order changed much is sorted outright.
    const size_t count = m_active.size();
    size_t budget = 8 * count;
    bool sorted = true;
    for (size_t i = 1; i < count && sorted; ++i) {
      const Crossing c = m_active[i];
      size_t j = i;
      while (j > 0 && m_active[j - 1].x > c.x) {
        m_active[j] = m_active[j - 1];
        --j;
        if (--budget == 0) {
          sorted = false;
          break;
        }
      }
      m_active[j] = c;
    }
    // A moved line's pass over its crossings was counted above.
    work += (moved ? 0 : count) + (8 * count - budget);
    if (!sorted) {
      std::sort(m_active.begin(), m_active.end(),
                [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
      work += count * static_cast<uint64_t>(std::bit_width(count));
    }
    if (work > kMaxWork) return false;
    // An entering crossing (the winding was zero) starts a span; the one that brings the winding
    // back to zero ends it. The spans come in order along the line, so the first begins and the
    // last ends the cells this line touches.
    m_spans.clear();
    int winding = 0;
    uint32_t spanStart = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const Crossing& c = m_active[i];
      if (winding == 0) spanStart = i;
      winding += static_cast<int>(c.lastAndUp & 1) * 2 - 1;
      if (winding != 0) continue;
      m_spans.push_back(spanStart);
      m_spans.push_back(i);
      const double x0 = m_active[spanStart].x;
      if (c.x > x0) addSpan(x0, c.x);
    }
    spansKnown = true;
    if (opsBegin < opsEnd) {
      rowBegin = std::min(rowBegin, opsBegin);
      rowEnd = std::max(rowEnd, opsEnd);
    }
  }
  return true;
}

size_t CoverageRasterizer::HeldBytes() const {
  const auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  return bytes(m_cells) + bytes(m_rowBegin) + bytes(m_rowEnd) + bytes(m_edges) + bytes(m_lineStart) +
         bytes(m_fill) + bytes(m_order) + bytes(m_active) + bytes(m_rowCoverage) + bytes(m_lineOps) +
         bytes(m_spans);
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
