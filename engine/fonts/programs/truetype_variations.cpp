// Font variations (fvar, avar, gvar, HVAR) and the vertical forms of glyphs (GSUB vert, vrt2).

#include <algorithm>
#include <cmath>

#include "engine/fonts/programs/truetype_font.h"

namespace TQ {

namespace {

// Turns a requested style into coordinates on a font's variation axes, applies the matching deltas
// to glyph points and advances, and maps glyphs to vertical forms. SelectVariation reads the axes,
// normalizes weight, width and italic and stores the result in m_coords. ApplyGlyphDeltas and
// AdvanceDelta change nothing while m_coords is empty, so it has to run before them; both weigh
// deltas by the product of RegionScalar over the axes. Coordinates are computed in 16.16 and kept
// in 2.14, the unit of the region bounds. Vertical forms are independent of this: the first
// GetVerticalGlyph call builds a sorted list that later calls search.
constexpr int32_t kOne = 65536;  // 1.0 in 16.16

// a / b in 16.16, rounded to nearest, computed in 64 bits.
int64_t DivideRounded(int64_t a, int64_t b) {
  if (b == 0) return 0;
  // Dividing magnitudes and restoring the sign afterwards makes halves round away from zero on
  // both sides. For 1 / 3 this gives (65536 + 1) / 3 = 21845.
  const uint64_t ua = static_cast<uint64_t>(a < 0 ? -a : a), ub = static_cast<uint64_t>(b < 0 ? -b : b);
  const int64_t q = static_cast<int64_t>((ua * kOne + ub / 2) / ub);
  return (a < 0) != (b < 0) ? -q : q;
}

// a / b rounded to nearest (halves away from zero).
int64_t RoundedQuotient(int64_t a, int64_t b) {
  if (b == 0) return 0;
  const uint64_t ua = static_cast<uint64_t>(a < 0 ? -a : a), ub = static_cast<uint64_t>(b < 0 ? -b : b);
  const int64_t q = static_cast<int64_t>((ua + ub / 2) / ub);
  return (a < 0) != (b < 0) ? -q : q;
}

// Packed point numbers of a tuple: `all` when the count is 0 (every point), else the list.
bool ReadPointNumbers(FontBytes data, uint32_t& pos, bool& all, tq_vector<uint16_t>& points) {
  points.clear();
  all = false;
  if (!data.Has(pos, 1)) return false;
  // On success `pos` is left just past the list, where the caller goes on reading deltas.
  uint32_t count = data.U8(pos++);
  if (count == 0) {
    all = true;
    return true;
  }
  // A set high bit means the count takes two bytes: 0x81 0x05 is 0x105, or 261 points.
  if (count & 0x80) {
    if (!data.Has(pos, 1)) return false;
    count = (count & 0x7F) << 8 | data.U8(pos++);
  }
  // The stored numbers are increments, and the sum carries on from one run to the next. A control
  // byte of 2 followed by 5, 1, 4 gives the points 5, 6 and 10.
  uint16_t point = 0;
  while (points.size() < count) {
    if (!data.Has(pos, 1)) return false;
    const uint8_t control = data.U8(pos++);
    const uint32_t run = (control & 0x7F) + 1u;
    const bool words = (control & 0x80) != 0;
    // The second condition cuts off a run that is longer than the announced count.
    for (uint32_t k = 0; k < run && points.size() < count; ++k) {
      if (!data.Has(pos, words ? 2 : 1)) return false;
      point = static_cast<uint16_t>(point + (words ? data.U16(pos) : data.U8(pos)));
      pos += words ? 2 : 1;
      points.push_back(point);
    }
  }
  return true;
}

// `count` packed deltas.
bool ReadDeltas(FontBytes data, uint32_t& pos, uint32_t count, tq_vector<int32_t>& deltas) {
  deltas.clear();
  while (deltas.size() < count) {
    if (!data.Has(pos, 1)) return false;
    const uint8_t control = data.U8(pos++);
    const uint32_t run = (control & 0x3F) + 1u;
    for (uint32_t k = 0; k < run && deltas.size() < count; ++k) {
      // A run of zeros has no bytes after its control byte: 0x83 stands for four zeros. This bit
      // is tested first, so it wins when 0x40 is set as well.
      if (control & 0x80) {
        deltas.push_back(0);
      } else if (control & 0x40) {
        if (!data.Has(pos, 2)) return false;
        deltas.push_back(data.S16(pos));
        pos += 2;
      } else {
        if (!data.Has(pos, 1)) return false;
        // The cast restores the sign of a one-byte delta: 0xFE is -2.
        deltas.push_back(static_cast<int8_t>(data.U8(pos)));
        pos += 1;
      }
    }
  }
  return true;
}

// Deltas of the untouched points of one contour [first, last] from their touched neighbours:
// between two touched points by position, outside them the nearer one's delta.
void InferContourDeltas(const tq_vector<CTrueTypeFont::VariedPoint>& points, uint32_t first, uint32_t last,
                        const tq_vector<uint8_t>& touched, tq_vector<double>& dx, tq_vector<double>& dy) {
  uint32_t firstTouched = UINT32_MAX, count = 0;
  for (uint32_t i = first; i <= last; ++i) {
    if (!touched[i]) continue;
    if (firstTouched == UINT32_MAX) firstTouched = i;
    ++count;
  }
  // With no touched point there is nothing to follow, so the deltas stay zero; with all of them
  // touched there is nothing to infer.
  if (count == 0 || count == last - first + 1) return;
  // A single touched point shifts the whole contour by its own delta.
  if (count == 1) {
    for (uint32_t i = first; i <= last; ++i) {
      dx[i] = dx[firstTouched];
      dy[i] = dy[firstTouched];
    }
    return;
  }
  // Infers one coordinate of point p from the touched points a and b. With neighbours at 100 and
  // 200 moving by 10 and 30, a point at 150 moves by 20 and one at 80 by 10. It reads deltas of
  // touched points and writes those of untouched ones, so the order of the walk does not affect
  // the result.
  auto infer = [&](uint32_t a, uint32_t b, uint32_t p, bool useX, tq_vector<double>& d) {
    const double ca = useX ? points[a].x : points[a].y, cb = useX ? points[b].x : points[b].y;
    const double c = useX ? points[p].x : points[p].y;
    const double da = d[a], db = d[b];
    // Neighbours at the same coordinate leave no span to divide by: a delta they share is taken
    // over, differing ones give 0.
    if (ca == cb) {
      d[p] = da == db ? da : 0;
      return;
    }
    const double lo = ca < cb ? ca : cb, hi = ca < cb ? cb : ca;
    const double dlo = ca < cb ? da : db, dhi = ca < cb ? db : da;
    if (c <= lo)
      d[p] = dlo;
    else if (c >= hi)
      d[p] = dhi;
    else
      d[p] = dlo + (c - lo) / (hi - lo) * (dhi - dlo);
  };
  const uint32_t size = last - first + 1;
  uint32_t a = firstTouched;
  for (uint32_t step = 0; step < size; ++step) {
    // The next touched point after a, cyclically.
    uint32_t b = a;
    // Ends because at least two points are touched here. The step from `last` to `first` closes
    // the contour, so points before the first touched one lie between the last touched one and it.
    do {
      b = b == last ? first : b + 1;
    } while (!touched[b]);
    for (uint32_t p = a == last ? first : a + 1; p != b; p = p == last ? first : p + 1) {
      infer(a, b, p, true, dx);
      infer(a, b, p, false, dy);
    }
    if (b == firstTouched) break;
    a = b;
  }
}

}  // namespace

void CTrueTypeFont::ReadVariationAxes() {
  m_axes.clear();
  m_axisIndex.clear();
  const FontBytes& fvar = m_fvar;
  if (fvar.length < 16) return;
  const uint32_t axesOffset = fvar.U16(4), count = fvar.U16(8), size = fvar.U16(10);
  // A record needs at least 20 bytes for the fields below, but the stride is the size the table
  // states, so longer records are walked correctly. On failure the font is left without axes.
  if (count == 0 || size < 20 || !fvar.Has(axesOffset, uint64_t{count} * size)) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t r = axesOffset + uint64_t{i} * size;
    m_axes.push_back({fvar.U32(r),
                      fvar.S32(r + 4),
                      fvar.S32(r + 8),
                      fvar.S32(r + 12),
                      fvar.U16(r + 16),
                      fvar.U16(r + 18),
                      {}});
    // If a tag occurs twice, the later axis is the one found by tag.
    m_axisIndex[fvar.U32(r)] = i;
  }

  const FontBytes& avar = m_avar;
  // A map made for another number of axes is ignored as a whole; the axes then have no segments
  // and Normalize skips the mapping.
  if (avar.length < 8 || avar.U16(6) != count) return;
  uint64_t pos = 8;
  for (VariationAxis& axis : m_axes) {
    if (!avar.Has(pos, 2)) break;
    const uint32_t pairs = avar.U16(pos);
    pos += 2;
    bool minusOne = false, zero = false, plusOne = false;
    for (uint32_t k = 0; k < pairs && avar.Has(pos, 4); ++k, pos += 4) {
      // The table holds 2.14 values; times 4 they are 16.16, so 16384 becomes 65536, which is 1.0.
      const int32_t from = avar.S16(pos) * 4, to = avar.S16(pos + 2) * 4;
      if (from < -kOne || from > kOne || to < -kOne || to > kOne) continue;
      const size_t kept = axis.segments.size();
      // Segments are a flat list of from, to pairs. Requiring `from` to rise strictly keeps the
      // divisor in Normalize above zero, and `to` may not fall, so the map stays monotonic.
      if (kept != 0 && (from <= axis.segments[kept - 2] || to < axis.segments[kept - 1])) continue;
      axis.segments.push_back(from);
      axis.segments.push_back(to);
      minusOne |= from == -kOne;
      zero |= from == 0;
      plusOne |= from == kOne;
    }
    // Without entries for -1, 0 and 1 the map is dropped and the axis stays linear. With them the
    // first `from` is -1 and the last is 1, so Normalize finds a segment for any coordinate.
    if (axis.segments.size() < 6 || !minusOne || !zero || !plusOne) axis.segments.clear();
  }
}

int32_t CTrueTypeFont::Normalize(const VariationAxis& axis, uint32_t user) const {
  // An axis whose default lies outside its range cannot be normalized: it stays at its default.
  if (axis.min > axis.def || axis.def > axis.max) return 0;
  int64_t v = int64_t{user} * kOne;
  // Out-of-range requests go to the nearest end of the axis. The range check above guarantees min
  // <= max, which clamp requires.
  v = std::clamp<int64_t>(v, axis.min, axis.max);
  int64_t n = 0;
  // Each side of the default is scaled by its own length. On an axis of 100 to 900 with default
  // 400, 700 gives 300 / 500 = 0.6, or 39322; without a map the return value is 39324 >> 2 = 9831.
  if (v < axis.def)
    n = -DivideRounded(int64_t{axis.def} - v, int64_t{axis.def} - axis.min);
  else if (v > axis.def)
    n = DivideRounded(v - axis.def, int64_t{axis.max} - axis.def);
  n = std::clamp<int64_t>(n, -kOne, kOne);

  const tq_vector<int32_t>& map = axis.segments;
  for (size_t i = 0; i + 1 < map.size(); i += 2) {
    if (map[i] == n) {
      n = map[i + 1];
      break;
    }
    // Interpolates between the previous pair and this one, which is why the first pair is
    // excluded. Between (0, 0) and (32768, 16384), an input of 16384 becomes 8192.
    if (i != 0 && map[i] > n) {
      const int64_t from0 = map[i - 2], to0 = map[i - 1];
      n = to0 + RoundedQuotient((n - from0) * (map[i + 1] - to0), map[i] - from0);
      break;
    }
  }
  n = std::clamp<int64_t>(n, -kOne, kOne);
  // Rounds 16.16 to 2.14. The result lies within -16384 to 16384, so the callers' casts to int16_t
  // lose nothing.
  return static_cast<int32_t>((n + 2) >> 2);
}

void CTrueTypeFont::SelectVariation(uint16_t style) {
  // Once a variation other than the default is in place, later calls have no effect. A selection
  // that came out as the default leaves m_coords empty, so another call can still choose.
  if (!m_coords.empty()) return;
  ReadVariationAxes();
  const auto wght = m_axisIndex.find(FontTag('w', 'g', 'h', 't'));
  const auto wdth = m_axisIndex.find(FontTag('w', 'd', 't', 'h'));
  const auto ital = m_axisIndex.find(FontTag('i', 't', 'a', 'l'));
  const bool hasWeight = wght != m_axisIndex.end(), hasWidth = wdth != m_axisIndex.end();
  const bool hasItalic = ital != m_axisIndex.end();
  // The low byte of the style counts weight in steps of 50: 14 means 700.
  if (hasWeight) m_weight = static_cast<uint16_t>((style & 0xFF) * 50);
  // Bits 8 to 11 count width in steps of 20: 5 means 100. Like the weight, the member is changed
  // only if the font has the axis.
  if (hasWidth) m_widthClass = static_cast<uint16_t>(((style >> 8) & 0x0F) * 20);
  if (hasItalic) {
    m_italic = (style & 0x3000) != 0;
    m_italicAngle = m_italic ? 0.5 : 0;
  }
  if (!hasWeight && !hasWidth && !hasItalic) return;

  // Axes other than these three stay at 0, their default position.
  tq_vector<int16_t> coords(m_axes.size(), 0);
  if (hasWeight) coords[wght->second] = static_cast<int16_t>(Normalize(m_axes[wght->second], m_weight));
  if (hasWidth) coords[wdth->second] = static_cast<int16_t>(Normalize(m_axes[wdth->second], m_widthClass));
  if (hasItalic)
    coords[ital->second] = static_cast<int16_t>(Normalize(m_axes[ital->second], m_italic ? 1 : 0));
  // All-zero coordinates are not stored: they describe the default instance, and an empty m_coords
  // lets the delta methods return early.
  if (std::any_of(coords.begin(), coords.end(), [](int16_t c) { return c != 0; })) {
    m_coords = std::move(coords);
    if (m_cff2) InstanceCFF2Outlines();
  }
}

double CTrueTypeFont::RegionScalar(double start, double peak, double end, double coordinate) {
  // An axis with a peak of 0, or with bounds that are out of order or straddle zero, does not
  // restrict the region, hence the neutral factor 1.
  if (start > peak || peak > end || (start < 0 && end > 0) || peak == 0) return 1;
  if (coordinate < start || coordinate > end) return 0;
  // Has to come before the divisions: once this and the range test have passed, the side in use
  // has a length above zero. With start 0 and peak 16384, a coordinate of 8192 gives 0.5.
  if (coordinate == peak) return 1;
  if (coordinate < peak) return (coordinate - start) / (peak - start);
  return (end - coordinate) / (end - peak);
}

void CTrueTypeFont::ApplyGlyphDeltas(uint32_t glyph, tq_vector<VariedPoint>& points, FontBytes ends,
                                     uint32_t contours) const {
  const FontBytes& t = m_gvar;
  const uint32_t axisCount = t.U16(4);
  if (t.length < 20 || m_coords.empty() || points.empty() || axisCount != m_coords.size()) return;
  const uint32_t sharedCount = t.U16(6), sharedOffset = t.U32(8), glyphCount = t.U16(12);
  const bool longOffsets = (t.U16(14) & 1) != 0;
  if (glyph >= glyphCount || !t.Has(sharedOffset, uint64_t{sharedCount} * axisCount * 2)) return;
  uint64_t start, end;
  if (longOffsets) {
    // Eight bytes cover this glyph's offset and the next one, which marks where its data ends.
    if (!t.Has(20 + uint64_t{glyph} * 4, 8)) return;
    start = t.U32(20 + uint64_t{glyph} * 4), end = t.U32(24 + uint64_t{glyph} * 4);
  } else {
    if (!t.Has(20 + uint64_t{glyph} * 2, 4)) return;
    // Short offsets are stored halved.
    start = uint64_t{t.U16(20 + uint64_t{glyph} * 2)} * 2,
    end = uint64_t{t.U16(22 + uint64_t{glyph} * 2)} * 2;
  }
  const uint64_t base = t.U32(16);
  // Equal offsets mean the glyph has no variation data, and its points stay as they are.
  if (end <= start || !t.Has(base + start, end - start)) return;
  const FontBytes data = t.Sub(base + start, end - start);

  const uint32_t header = data.U16(0), tupleCount = header & 0x0FFF;
  // Two cursors run through the data: `pos` over the tuple headers and `serial` over the point
  // numbers and deltas. Shared point numbers come first in the serialized part, so reading them
  // moves `serial` to the first tuple's data.
  uint32_t serial = data.U16(2);
  tq_vector<uint16_t> shared, own;
  bool sharedAll = false;
  if ((header & 0x8000) && !ReadPointNumbers(data, serial, sharedAll, shared)) return;

  const uint32_t total = static_cast<uint32_t>(points.size());
  // The last four points belong to no contour. They receive deltas given for them but take no part
  // in the inference.
  const uint32_t real = total >= 4 ? total - 4 : 0;
  tq_vector<double> sumX(total, 0), sumY(total, 0);
  tq_vector<double> dx(total), dy(total);
  tq_vector<uint8_t> touched(total);
  tq_vector<int32_t> xs, ys;
  tq_vector<double> peak(axisCount), lo(axisCount), hi(axisCount);

  uint32_t pos = 4;
  for (uint32_t tuple = 0; tuple < tupleCount; ++tuple) {
    // A damaged header ends the loop, as the position of the next one is no longer known; damaged
    // tuple data below skips just that tuple.
    if (!data.Has(pos, 4)) break;
    const uint32_t size = data.U16(pos), index = data.U16(pos + 2);
    pos += 4;
    if (index & 0x8000) {
      if (!data.Has(pos, uint64_t{axisCount} * 2)) break;
      for (uint32_t a = 0; a < axisCount; ++a) peak[a] = data.S16(pos + 2 * a);
      pos += 2 * axisCount;
    } else {
      if ((index & 0x0FFF) >= sharedCount) break;
      const uint64_t at = sharedOffset + uint64_t{index & 0x0FFF} * axisCount * 2;
      for (uint32_t a = 0; a < axisCount; ++a) peak[a] = t.S16(at + 2 * a);
    }
    // An explicit region lists the starts of all axes, then the ends of all axes.
    if (index & 0x4000) {
      if (!data.Has(pos, uint64_t{axisCount} * 4)) break;
      for (uint32_t a = 0; a < axisCount; ++a) {
        lo[a] = data.S16(pos + 2 * a);
        hi[a] = data.S16(pos + 2 * (axisCount + a));
      }
      pos += 4 * axisCount;
    } else {
      for (uint32_t a = 0; a < axisCount; ++a) {
        // Otherwise the region runs from the default to the peak: a peak of -16384 gives -16384 to
        // 0.
        lo[a] = std::min(peak[a], 0.0);
        hi[a] = std::max(peak[a], 0.0);
      }
    }
    const FontBytes tupleData = data.Sub(serial, size);
    // Advanced before anything can skip the tuple, so that the next one still finds its own data.
    serial += size;
    double scalar = 1;
    for (uint32_t a = 0; a < axisCount && scalar != 0; ++a)
      scalar *= RegionScalar(lo[a], peak[a], hi[a], m_coords[a]);
    if (scalar == 0) continue;

    uint32_t at = 0;
    bool all = sharedAll;
    const tq_vector<uint16_t>* list = &shared;
    if (index & 0x2000) {
      if (!ReadPointNumbers(tupleData, at, all, own)) continue;
      list = &own;
    }
    const uint32_t count = all ? total : static_cast<uint32_t>(list->size());
    // All x deltas come before all y deltas, so the x list must be read in full to reach the y
    // list.
    if (!ReadDeltas(tupleData, at, count, xs) || !ReadDeltas(tupleData, at, count, ys)) continue;

    if (all) {
      for (uint32_t i = 0; i < total; ++i) {
        sumX[i] += xs[i] * scalar;
        sumY[i] += ys[i] * scalar;
      }
      continue;
    }
    // The buffers are reused, so marks and deltas of the previous tuple must be cleared.
    std::fill(touched.begin(), touched.end(), 0);
    std::fill(dx.begin(), dx.end(), 0.0);
    std::fill(dy.begin(), dy.end(), 0.0);
    for (uint32_t k = 0; k < count; ++k) {
      const uint16_t p = (*list)[k];
      // The deltas are already read, so dropping a point that is out of range does not shift the
      // values of the others.
      if (p >= total) continue;
      dx[p] = xs[k], dy[p] = ys[k];
      touched[p] = 1;
    }
    // Points of a simple glyph that the tuple leaves out follow their touched neighbours.
    uint32_t first = 0;
    for (uint32_t c = 0; c < contours; ++c) {
      // Contour end points start at byte 10 of `ends`. With `contours` 0 nothing is inferred, and
      // unlisted points do not move for this tuple.
      const uint32_t last = ends.U16(10 + 2 * c);
      if (last < first || last >= real) break;
      InferContourDeltas(points, first, last, touched, dx, dy);
      first = last + 1;
    }
    for (uint32_t i = 0; i < total; ++i) {
      sumX[i] += dx[i] * scalar;
      sumY[i] += dy[i] * scalar;
    }
  }
  // Rounded, not truncated: a component and its offset each moved toward zero would drift by
  // up to two units from the instance the variations define.
  for (uint32_t i = 0; i < total; ++i) {
    // Points are changed only after the last tuple, because the inference for each tuple works
    // from the original positions. Halves round upward: 7.5 becomes 8 and -7.5 becomes -7.
    points[i].x = static_cast<int32_t>(std::floor(points[i].x + sumX[i] + 0.5));
    points[i].y = static_cast<int32_t>(std::floor(points[i].y + sumY[i] + 0.5));
  }
}

double CTrueTypeFont::AdvanceDelta(uint32_t glyph) const {
  const FontBytes& h = m_hvar;
  if (h.length < 20 || m_coords.empty()) return 0;
  // Without a map the glyph id itself is the row in the first data block.
  uint32_t outer = 0, inner = glyph;
  if (const uint32_t mapOffset = h.U32(8)) {
    const FontBytes map = h.Sub(mapOffset);
    const uint8_t format = map.U8(0), entryFormat = map.U8(1);
    uint32_t mapCount = 0, entries = 0;
    if (format == 0)
      mapCount = map.U16(2), entries = 4;
    else if (format == 1)
      mapCount = map.U32(2), entries = 6;
    else
      return 0;
    if (mapCount == 0) return 0;
    // Glyphs past the end of the map share its last entry.
    const uint32_t index = glyph < mapCount ? glyph : mapCount - 1;
    // Entry format 0x13 means entries of 2 bytes with 4 bits for the inner index: 0x0025 is then
    // block 2, row 5.
    const uint32_t size = ((entryFormat >> 4) & 3) + 1u, bits = (entryFormat & 0x0F) + 1u;
    const uint64_t at = entries + uint64_t{index} * size;
    if (!map.Has(at, size)) return 0;
    uint32_t entry = 0;
    for (uint32_t k = 0; k < size; ++k) entry = entry << 8 | map.U8(at + k);
    outer = entry >> bits;
    inner = entry & ((1u << bits) - 1);
  }
  const FontBytes store = h.Sub(h.U32(4));
  if (!store.Has(0, 8) || outer >= store.U16(6) || !store.Has(8 + uint64_t{outer} * 4, 4)) return 0;
  const FontBytes regions = store.Sub(store.U32(2));
  const FontBytes data = store.Sub(store.U32(8 + uint64_t{outer} * 4));
  const uint32_t itemCount = data.U16(0), wordField = data.U16(2), regionCount = data.U16(4);
  const bool longWords = (wordField & 0x8000) != 0;
  const uint32_t wordCount = wordField & 0x7FFF;
  if (inner >= itemCount || wordCount > regionCount || !data.Has(6, uint64_t{regionCount} * 2)) return 0;
  // The first wordCount deltas of a row are wide and the rest half as wide. With 1 wide delta and
  // 3 regions a row takes 2 + 2 = 4 bytes, or 4 + 4 = 8 with long words.
  const uint64_t rowSize = longWords ? uint64_t{wordCount} * 4 + uint64_t{regionCount - wordCount} * 2
                                     : uint64_t{wordCount} * 2 + (regionCount - wordCount);
  const uint64_t row = 6 + uint64_t{regionCount} * 2 + uint64_t{inner} * rowSize;
  if (!data.Has(row, rowSize)) return 0;
  const uint32_t axisCount = regions.U16(0), listed = regions.U16(2);
  if (axisCount != m_coords.size() || !regions.Has(4, uint64_t{listed} * axisCount * 6)) return 0;

  double sum = 0;
  uint64_t at = row;
  for (uint32_t k = 0; k < regionCount; ++k) {
    double delta;
    if (k < wordCount) {
      delta = longWords ? data.S32(at) : data.S16(at);
      at += longWords ? 4 : 2;
    } else {
      delta = longWords ? data.S16(at) : static_cast<int8_t>(data.U8(at));
      at += longWords ? 2 : 1;
    }
    const uint32_t region = data.U16(6 + 2 * k);
    // A reference to a region that does not exist discards the whole sum, not just this term.
    if (region >= listed) return 0;
    double scalar = 1;
    for (uint32_t a = 0; a < axisCount && scalar != 0; ++a) {
      // A region has 6 bytes per axis: start, peak and end.
      const uint64_t r = 4 + (uint64_t{region} * axisCount + a) * 6;
      scalar *= RegionScalar(regions.S16(r), regions.S16(r + 2), regions.S16(r + 4), m_coords[a]);
    }
    sum += delta * scalar;
  }
  return sum;
}

namespace {

// The glyphs of a GSUB table that still have no vertical form: each range of glyphs is walked
// over the glyphs it leaves open only, so that every glyph is given its form once however many
// subtables name it.
class COpenGlyphs {
 public:
  // Entry 65536 is an end marker that is not closed, so a search past the last open glyph stops
  // there.
  COpenGlyphs() : m_next(65537) {
    for (uint32_t g = 0; g <= 65536; ++g) m_next[g] = g;
  }
  // The first open glyph at or after `glyph` (65536 when none is left).
  uint32_t Find(uint32_t glyph) {
    uint32_t root = glyph;
    while (m_next[root] != root) root = m_next[root];
    // Points every entry on the path straight at the result, which keeps later searches short over
    // long closed stretches.
    while (m_next[glyph] != root) {
      const uint32_t next = m_next[glyph];
      m_next[glyph] = root;
      glyph = next;
    }
    return root;
  }
  // Links the glyph to its successor: after closing 5 and 6, Find(5) returns 7. The glyph must be
  // below 65536 so that the link stays inside the table.
  void Close(uint32_t glyph) { m_next[glyph] = glyph + 1; }

 private:
  tq_vector<uint32_t> m_next;
};

// Gives the glyphs first..last of a coverage (coverage indices from `index` on) their forms
// under a single substitution subtable, where no earlier subtable gave one.
void SubstituteRange(FontBytes sub, uint32_t first, uint32_t last, uint32_t index, COpenGlyphs& open,
                     tq_vector<std::pair<uint16_t, uint16_t>>& forms) {
  const uint16_t format = sub.U16(0);
  if (format == 2) {
    // Only the indices that the substitute list holds give a form.
    const uint32_t count = sub.U16(4);
    // Also keeps count - 1 - index below from wrapping. With first 100, index 0 and 10
    // substitutes, the range ends at 109 at the latest.
    if (index >= count) return;
    last = std::min<uint64_t>(last, first + uint64_t{count - 1 - index});
  } else if (format != 1) {
    return;
  }
  // `last` is at most 65535, so the end marker 65536 ends the loop.
  for (uint32_t g = open.Find(first); g <= last; g = open.Find(g + 1)) {
    // Counted from `first`, not from the glyphs visited, so skipping closed glyphs does not shift
    // the substitutes.
    const uint32_t i = index + (g - first);
    uint16_t form;
    if (format == 1) {
      // The sum wraps at 16 bits, which makes negative offsets work: 10 + 65534 gives 8.
      form = static_cast<uint16_t>(g + sub.U16(4));
    } else {
      if (!sub.Has(6 + 2 * uint64_t{i}, 2)) return;
      form = sub.U16(6 + 2 * uint64_t{i});
    }
    forms.emplace_back(static_cast<uint16_t>(g), form);
    open.Close(g);
  }
}

// Every glyph a single substitution subtable covers, in coverage order.
void SubstituteCoverage(FontBytes sub, COpenGlyphs& open, tq_vector<std::pair<uint16_t, uint16_t>>& forms) {
  const FontBytes coverage = sub.Sub(sub.U16(2));
  const uint16_t format = coverage.U16(0);
  const uint32_t count = coverage.U16(2);
  if (format == 1) {
    for (uint32_t i = 0; i < count && coverage.Has(4 + 2 * i, 2); ++i) {
      const uint32_t glyph = coverage.U16(4 + 2 * i);
      // In a plain list the position of the glyph is its coverage index; the ranges below state
      // the index of their first glyph.
      SubstituteRange(sub, glyph, glyph, i, open, forms);
    }
  } else if (format == 2) {
    for (uint32_t i = 0; i < count && coverage.Has(4 + 6 * i, 6); ++i) {
      const uint64_t r = 4 + 6 * uint64_t{i};
      if (coverage.U16(r) > coverage.U16(r + 2)) continue;
      SubstituteRange(sub, coverage.U16(r), coverage.U16(r + 2), coverage.U16(r + 4), open, forms);
    }
  }
}

}  // namespace

void CTrueTypeFont::BuildVerticalForms() {
  const FontBytes& gsub = m_gsub;
  if (gsub.length < 10) return;
  const FontBytes features = gsub.Sub(gsub.U16(6)), lookups = gsub.Sub(gsub.U16(8));
  const uint32_t featureCount = features.U16(0), lookupCount = lookups.U16(0);
  // Features, lookups and subtables are each read once, however often the table names them:
  // a second visit could give no glyph a form the first did not.
  tq_set<const uint8_t*> seenFeatures, seenSubtables;
  tq_vector<bool> seenLookups(lookupCount, false);
  // Shared by all lookups of both features, so the first one in table order to name a glyph
  // decides its form.
  COpenGlyphs open;
  for (uint32_t f = 0; f < featureCount && features.Has(2 + 6 * f, 6); ++f) {
    const uint32_t tag = features.U32(2 + 6 * f);
    if (tag != FontTag('v', 'e', 'r', 't') && tag != FontTag('v', 'r', 't', '2')) continue;
    const FontBytes feature = features.Sub(features.U16(6 + 6 * f));
    if (feature.Empty() || !seenFeatures.insert(feature.data).second) continue;
    const uint32_t indexCount = feature.U16(2);
    for (uint32_t k = 0; k < indexCount && feature.Has(4 + 2 * k, 2); ++k) {
      const uint32_t lookupIndex = feature.U16(4 + 2 * k);
      if (lookupIndex >= lookupCount || !lookups.Has(2 + 2 * lookupIndex, 2)) continue;
      if (seenLookups[lookupIndex]) continue;
      seenLookups[lookupIndex] = true;
      const FontBytes lookup = lookups.Sub(lookups.U16(2 + 2 * lookupIndex));
      const uint16_t type = lookup.U16(0);
      if (type != 1 && type != 7) continue;
      const uint32_t subtables = lookup.U16(4);
      for (uint32_t s = 0; s < subtables && lookup.Has(6 + 2 * s, 2); ++s) {
        FontBytes sub = lookup.Sub(lookup.U16(6 + 2 * s));
        // An extension subtable wraps a subtable of its own type at a 32-bit offset.
        if (type == 7) {
          if (sub.U16(0) != 1 || sub.U16(2) != 1) continue;
          sub = sub.Sub(sub.U32(4));
        }
        // Checked after unwrapping, so a subtable reached both directly and through an extension
        // is recognized by its address.
        if (sub.Empty() || !seenSubtables.insert(sub.data).second) continue;
        SubstituteCoverage(sub, open, m_verticalForms);
      }
    }
  }
  // GetVerticalGlyph searches by bisection and needs this order. No glyph occurs twice, since each
  // is closed once it has a form.
  std::sort(m_verticalForms.begin(), m_verticalForms.end());
  m_verticalForms.shrink_to_fit();
}

uint16_t CTrueTypeFont::GetVerticalGlyph(uint16_t glyph) {
  // Builds the list on first use, and once only even when several threads ask at the same time.
  std::call_once(m_verticalBuilt, [this] { BuildVerticalForms(); });
  // A second member of 0 makes the key the smallest pair for this glyph, so the search lands on
  // its entry whatever the form is. A glyph without an entry is returned unchanged.
  auto found =
      std::lower_bound(m_verticalForms.begin(), m_verticalForms.end(), std::make_pair(glyph, uint16_t{0}));
  return found != m_verticalForms.end() && found->first == glyph ? found->second : glyph;
}

}  // namespace TQ
