// Glyph outlines of glyf fonts: simple glyphs as quadratic contours, composite glyphs through
// transformed components.

#include <cstdint>

#include "engine/fonts/programs/transform_glyph_builder.h"
#include "engine/fonts/programs/truetype_font.h"

namespace TQ {

namespace {

// Nesting, components and points of one glyph: far above real fonts (which nest a few levels
// and draw a few dozen components), low enough that no hostile glyph runs long.
constexpr uint32_t kMaxCompositeDepth = 16;
constexpr uint32_t kMaxComponents = 4096;
constexpr uint32_t kMaxPoints = 1u << 20;

struct GlyphPoint {
  int32_t x;
  int32_t y;
  bool on;
};

// Decodes the points of a simple glyph one after another from its flag, x and y arrays, which
// the caller has checked to lie inside the glyph.
class PointDecoder {
 public:
  PointDecoder(const uint8_t* flags, const uint8_t* xs, const uint8_t* ys)
      : m_flags(flags), m_x(xs), m_y(ys) {}

  GlyphPoint Next() {
    if (m_repeat == 0) {
      m_flag = *m_flags++;
      if (m_flag & 0x08)
        m_repeat = *m_flags++ + 1;
      else
        m_repeat = 1;
    }
    --m_repeat;
    // Coordinates accumulate in wrapping 16-bit arithmetic.
    if (m_flag & 0x02) {
      const uint16_t d = *m_x++;
      m_px = static_cast<uint16_t>(m_flag & 0x10 ? m_px + d : m_px - d);
    } else if (!(m_flag & 0x10)) {
      m_px = static_cast<uint16_t>(m_px + (m_x[0] << 8 | m_x[1]));
      m_x += 2;
    }
    if (m_flag & 0x04) {
      const uint16_t d = *m_y++;
      m_py = static_cast<uint16_t>(m_flag & 0x20 ? m_py + d : m_py - d);
    } else if (!(m_flag & 0x20)) {
      m_py = static_cast<uint16_t>(m_py + (m_y[0] << 8 | m_y[1]));
      m_y += 2;
    }
    return {static_cast<int16_t>(m_px), static_cast<int16_t>(m_py), (m_flag & 0x01) != 0};
  }

 private:
  const uint8_t* m_flags;
  const uint8_t* m_x;
  const uint8_t* m_y;
  uint8_t m_flag = 0;
  uint32_t m_repeat = 0;
  uint16_t m_px = 0;
  uint16_t m_py = 0;
};

// The points of a varied glyph, one after another.
class PointArray {
 public:
  explicit PointArray(const tq_vector<CTrueTypeFont::VariedPoint>& points) : m_points(points) {}
  GlyphPoint Next() {
    const CTrueTypeFont::VariedPoint& p = m_points[m_next++];
    return {p.x, p.y, p.on};
  }

 private:
  const tq_vector<CTrueTypeFont::VariedPoint>& m_points;
  size_t m_next = 0;
};

// One component record at pos: its flags, glyph and placement; false when it passes the end.
bool ReadComponent(const FontBytes& g, uint64_t& pos, uint16_t& flags, uint16_t& component, double (&m)[6]) {
  if (!g.Has(pos, 4)) return false;
  flags = g.U16(pos);
  component = g.U16(pos + 2);
  pos += 4;
  const uint32_t argBytes = (flags & 0x0001) ? 4 : 2;
  const uint32_t scaleBytes = (flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0;
  if (!g.Has(pos, argBytes + scaleBytes)) return false;
  // The arguments are always an offset in font units; it is not scaled.
  m[0] = 1, m[1] = 0, m[2] = 0, m[3] = 1;
  if (flags & 0x0001) {
    m[4] = g.S16(pos);
    m[5] = g.S16(pos + 2);
  } else {
    m[4] = static_cast<int8_t>(g.data[pos]);
    m[5] = static_cast<int8_t>(g.data[pos + 1]);
  }
  pos += argBytes;
  constexpr double kF2Dot14 = 1.0 / 16384;
  if (flags & 0x0008) {
    m[0] = m[3] = g.S16(pos) * kF2Dot14;
  } else if (flags & 0x0040) {
    m[0] = g.S16(pos) * kF2Dot14;
    m[3] = g.S16(pos + 2) * kF2Dot14;
  } else if (flags & 0x0080) {
    m[0] = g.S16(pos) * kF2Dot14;
    m[1] = g.S16(pos + 2) * kF2Dot14;
    m[2] = g.S16(pos + 4) * kF2Dot14;
    m[3] = g.S16(pos + 6) * kF2Dot14;
  }
  pos += scaleBytes;
  return true;
}

// Sends one contour of `count` points. The contour starts at its first on-curve point among the
// first two, or at the midpoint of two leading off-curve points, and closes back to that start.
template <class Source>
void EmitContour(IGlyphBuilder* b, uint32_t count, Source& source) {
  const GlyphPoint first = source.Next();
  if (count == 1) {
    b->MoveTo(first.x, first.y);
    if (first.on)
      b->LineTo(first.x, first.y);
    else
      b->QuadTo(first.x, first.y, first.x, first.y);
    return;
  }
  double sx, sy;
  GlyphPoint prev;
  uint32_t used;
  if (first.on) {
    sx = first.x, sy = first.y;
    prev = first;
    used = 1;
  } else {
    const GlyphPoint second = source.Next();
    if (second.on) {
      sx = second.x, sy = second.y;
    } else {
      // The midpoint keeps its fraction: rounding it here, in a component's own coordinates,
      // would move it by a unit once the component is placed.
      sx = (first.x + second.x) * 0.5;
      sy = (first.y + second.y) * 0.5;
    }
    prev = second;
    used = 2;
  }
  b->MoveTo(sx, sy);
  for (; used < count; ++used) {
    const GlyphPoint p = source.Next();
    if (prev.on) {
      if (p.on) b->LineTo(p.x, p.y);
    } else if (p.on) {
      b->QuadTo(prev.x, prev.y, p.x, p.y);
    } else {
      b->QuadTo(prev.x, prev.y, (prev.x + p.x) * 0.5, (prev.y + p.y) * 0.5);
    }
    prev = p;
  }
  if (prev.on) {
    if (first.on)
      b->LineTo(first.x, first.y);
    else
      b->QuadTo(first.x, first.y, sx, sy);
  } else if (first.on) {
    b->QuadTo(prev.x, prev.y, first.x, first.y);
  } else {
    b->QuadTo(prev.x, prev.y, (prev.x + first.x) * 0.5, (prev.y + first.y) * 0.5);
    b->QuadTo(first.x, first.y, sx, sy);
  }
}

}  // namespace

bool CTrueTypeFont::BuildGlyph(uint32_t glyph, IGlyphBuilder* builder, double widthHint) {
  if (!builder) return false;
  if (m_cff) return m_cff->BuildGlyph(glyph, builder, widthHint);
  if (m_unitsPerEm == 0) return false;
  const double scale = 1.0 / m_unitsPerEm;
  const double matrix[6] = {scale, 0, 0, scale, OriginShift(glyph, 0) * scale, 0};
  CTransformGlyphBuilder em(builder, matrix, true);
  GlyphBudget budget;
  return BuildTrueTypeGlyph(glyph, &em, 0, budget);
}

// The glyph's origin lies its left side bearing left of its xMin, as the TrueType rasterizer
// places glyphs; a glyph whose stored xMin differs from its hmtx bearing moves by the difference.
// A composite takes the metrics of its last component flagged USE_MY_METRICS.
int32_t CTrueTypeFont::OriginShift(uint32_t glyph, uint32_t depth) const {
  FontBytes g;
  int16_t bearing = 0;
  if (!LocateGlyph(glyph, g) || !LeftSideBearing(glyph, bearing)) return 0;
  if (g.S16(0) < 0 && depth < kMaxCompositeDepth) {
    int32_t metricsComponent = -1;
    uint64_t pos = 10;
    while (g.Has(pos, 4)) {
      const uint16_t flags = g.U16(pos);
      if (flags & 0x0200) metricsComponent = g.U16(pos + 2);
      pos += 4 + ((flags & 0x0001) ? 4 : 2) +
             ((flags & 0x0008)   ? 2
              : (flags & 0x0040) ? 4
              : (flags & 0x0080) ? 8
                                 : 0);
      if (!(flags & 0x0020)) break;
    }
    if (metricsComponent >= 0) return OriginShift(static_cast<uint32_t>(metricsComponent), depth + 1);
  }
  return bearing - g.S16(2);
}

bool CTrueTypeFont::LeftSideBearing(uint32_t glyph, int16_t& bearing) const {
  if (m_numberOfHMetrics == 0) return false;
  const uint64_t at = glyph < m_numberOfHMetrics
                          ? uint64_t{glyph} * 4 + 2
                          : uint64_t{m_numberOfHMetrics} * 4 + (uint64_t{glyph} - m_numberOfHMetrics) * 2;
  if (!m_hmtx.Has(at, 2)) return false;
  bearing = m_hmtx.S16(at);
  return true;
}

bool CTrueTypeFont::LocateGlyph(uint32_t glyph, FontBytes& bytes) const {
  if (m_loca.Empty() || m_glyf.Empty() || glyph >= m_numGlyphs) return false;
  uint64_t start, end;
  if (m_indexToLocFormat == 0) {
    if (!m_loca.Has(0, (uint64_t{glyph} + 2) * 2)) return false;
    start = uint64_t{m_loca.U16(uint64_t{glyph} * 2)} * 2;
    end = uint64_t{m_loca.U16(uint64_t{glyph} * 2 + 2)} * 2;
  } else {
    if (!m_loca.Has(0, (uint64_t{glyph} + 2) * 4)) return false;
    start = m_loca.U32(uint64_t{glyph} * 4);
    end = m_loca.U32(uint64_t{glyph} * 4 + 4);
  }
  if (start >= m_glyf.length) return false;
  if (end < start || end > m_glyf.length) end = m_glyf.length;
  if (end - start <= 10) return false;
  bytes = m_glyf.Sub(start, end - start);
  return true;
}

double CTrueTypeFont::PhantomAdvanceDelta(uint32_t glyph, uint32_t depth) const {
  // The glyph's points come before the four phantom points in the deltas: only their number
  // matters, for the deltas of the first two phantom points (origin and advance).
  uint32_t count = 0;
  FontBytes g;
  if (LocateGlyph(glyph, g)) {
    const int16_t contours = g.S16(0);
    if (contours > 0) {
      if (!g.Has(10, uint64_t(contours) * 2)) return 0;
      count = g.U16(10 + 2 * uint64_t(contours - 1)) + 1u;
    } else if (contours < 0) {
      uint64_t pos = 10;
      uint16_t flags = 0, component = 0;
      double m[6];
      while (count < kMaxComponents && ReadComponent(g, pos, flags, component, m)) {
        ++count;
        // A component that lends the glyph its metrics lends its varied advance too.
        if ((flags & 0x0200) && component != glyph && depth < kMaxCompositeDepth)
          return HmtxAdvance(component) + PhantomAdvanceDelta(component, depth + 1) - HmtxAdvance(glyph);
        if (!(flags & 0x0020)) break;
      }
    }
  }
  tq_vector<VariedPoint> points(count + 4, VariedPoint{0, 0, true});
  ApplyGlyphDeltas(glyph, points, {}, 0);
  return points[count + 1].x - points[count].x;
}

double CTrueTypeFont::HmtxAdvance(uint32_t glyph) const {
  if (m_numberOfHMetrics == 0) return 0;
  const uint32_t index = glyph < m_numberOfHMetrics ? glyph : m_numberOfHMetrics - 1u;
  return m_hmtx.Has(uint64_t{index} * 4, 4) ? m_hmtx.U16(uint64_t{index} * 4) : 0;
}

template <class Source>
void CTrueTypeFont::EmitContours(IGlyphBuilder* builder, const FontBytes& g, int32_t contours,
                                 Source& points) {
  uint32_t done = 0;
  for (int32_t c = 0; c < contours; ++c) {
    const uint32_t end = g.U16(10 + 2 * c);
    EmitContour(builder, end + 1 - done, points);
    done = end + 1;
  }
}

void CTrueTypeFont::DrawComponent(uint16_t component, const double (&m)[6], IGlyphBuilder* builder,
                                  uint32_t depth, GlyphBudget& budget) {
  if (depth >= kMaxCompositeDepth || budget.components >= kMaxComponents) return;
  ++budget.components;
  CTransformGlyphBuilder placed(builder, m, false);
  BuildTrueTypeGlyph(component, &placed, depth + 1, budget);
}

bool CTrueTypeFont::BuildTrueTypeGlyph(uint32_t glyph, IGlyphBuilder* builder, uint32_t depth,
                                       GlyphBudget& budget) {
  FontBytes g;
  if (!LocateGlyph(glyph, g)) return false;
  const int16_t contours = g.S16(0);

  if (contours > 0) {
    // Contour ends (strictly increasing, as a valid outline needs), instructions, then the flags.
    const uint64_t endsBytes = uint64_t(contours) * 2;
    if (!g.Has(10, endsBytes + 2)) return false;
    int32_t previous = -1;
    for (int32_t c = 0; c < contours; ++c) {
      const int32_t e = g.U16(10 + 2 * c);
      if (e <= previous) return false;
      previous = e;
    }
    const uint32_t pointCount = static_cast<uint32_t>(previous) + 1;
    if (budget.points + pointCount > kMaxPoints) return false;
    const uint64_t flagsStart = 12 + endsBytes + g.U16(10 + endsBytes);
    // One walk over the flags gives the lengths of the coordinate arrays.
    uint64_t pos = flagsStart;
    uint64_t xBytes = 0, yBytes = 0;
    for (uint32_t n = 0; n < pointCount;) {
      if (!g.Has(pos, 1)) return false;
      const uint8_t flag = g.data[pos++];
      uint32_t times = 1;
      if (flag & 0x08) {
        if (!g.Has(pos, 1)) return false;
        times += g.data[pos++];
      }
      if (times > pointCount - n) times = pointCount - n;
      n += times;
      xBytes += (flag & 0x02) ? times : (flag & 0x10) ? 0 : 2 * times;
      yBytes += (flag & 0x04) ? times : (flag & 0x20) ? 0 : 2 * times;
    }
    if (!g.Has(pos, xBytes + yBytes)) return false;
    budget.points += pointCount;

    builder->BeginGlyph(glyph);
    PointDecoder decoder(g.data + flagsStart, g.data + pos, g.data + pos + xBytes);
    if (Varied()) {
      // Every point and four phantom points are read first, then moved by the variation deltas.
      tq_vector<VariedPoint> varied(pointCount + 4, VariedPoint{0, 0, true});
      for (uint32_t i = 0; i < pointCount; ++i) {
        const GlyphPoint p = decoder.Next();
        varied[i] = {p.x, p.y, p.on};
      }
      ApplyGlyphDeltas(glyph, varied, g, static_cast<uint32_t>(contours));
      PointArray points(varied);
      EmitContours(builder, g, contours, points);
    } else {
      EmitContours(builder, g, contours, decoder);
    }
    builder->EndGlyph();
    return true;
  }

  builder->BeginGlyph(glyph);
  if (contours < 0) {
    uint64_t pos = 10;
    uint16_t flags = 0, component = 0;
    double m[6];
    if (Varied()) {
      // The component offsets are moved by the variation deltas before any component is drawn.
      struct Placed {
        uint16_t component;
        double m[6];
      };
      tq_vector<Placed> placed;
      tq_vector<VariedPoint> offsets;
      while (ReadComponent(g, pos, flags, component, m)) {
        Placed p{component, {m[0], m[1], m[2], m[3], m[4], m[5]}};
        placed.push_back(p);
        offsets.push_back({static_cast<int32_t>(m[4]), static_cast<int32_t>(m[5]), true});
        if (!(flags & 0x0020)) break;
      }
      offsets.resize(offsets.size() + 4, VariedPoint{0, 0, true});
      ApplyGlyphDeltas(glyph, offsets, {}, 0);
      for (size_t i = 0; i < placed.size(); ++i) {
        placed[i].m[4] = offsets[i].x;
        placed[i].m[5] = offsets[i].y;
        DrawComponent(placed[i].component, placed[i].m, builder, depth, budget);
      }
    } else {
      while (ReadComponent(g, pos, flags, component, m)) {
        DrawComponent(component, m, builder, depth, budget);
        if (!(flags & 0x0020)) break;
      }
    }
  }
  builder->EndGlyph();
  return true;
}

}  // namespace TQ
