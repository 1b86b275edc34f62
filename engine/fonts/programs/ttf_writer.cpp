#include "engine/fonts/programs/ttf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/fonts/programs/font_bytes.h"
#include "engine/fonts/programs/transform_glyph_builder.h"
#include "engine/fonts/programs/ttf_table_set.h"
#include "engine/foundation/errors.h"
#include "engine/os/system_tools.h"

namespace TQ {

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v);
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// floor(log2(n)) for n ≥ 1.
uint32_t Log2(uint32_t n) {
  uint32_t log = 0;
  while (n >>= 1) ++log;
  return log;
}

// ---- cmap ----

struct CodeGlyph {
  uint16_t code;
  uint16_t glyph;
};

// A format 4 segment: its glyphs either follow the codes by idDelta or stand in the glyph array.
struct CmapSegment {
  uint16_t start;
  uint16_t end;
  bool delta;
  uint16_t idDelta;
  // Index into the entries of the segment's first code; kNoEntry for the closing 0xFFFF
  // segment when the map has no glyph for that code.
  size_t firstEntry;
};

constexpr size_t kNoEntry = SIZE_MAX;

// Adds one segment to a running format 4 size; false when the subtable's 16-bit length or one
// of its idRangeOffsets (2 × (segCount − k + glyph array entries before k)) would no longer
// hold it. `count` is the number of segments the subtable will have in the end.
struct Format4Budget {
  uint64_t arrayLength = 0;
  // The largest (entries before k − k) over the array segments k.
  int64_t worst = INT64_MIN;
  size_t segments = 0;

  bool Fits(uint64_t count) const {
    if (16 + 8 * count + 2 * arrayLength > 0xFFFF) return false;
    return worst == INT64_MIN || 2 * (static_cast<int64_t>(count) + worst) <= 0xFFFF;
  }
  void Add(const CmapSegment& s) {
    if (!s.delta) {
      worst = std::max(worst, static_cast<int64_t>(arrayLength) - static_cast<int64_t>(segments));
      arrayLength += uint32_t{s.end} - s.start + 1;
    }
    ++segments;
  }
};

// Size of a format 4 subtable holding `segments`, or 0 when it cannot hold them.
uint32_t Format4Size(const tq_vector<CmapSegment>& segments) {
  Format4Budget budget;
  for (const CmapSegment& s : segments) budget.Add(s);
  if (!budget.Fits(segments.size())) return 0;
  return static_cast<uint32_t>(16 + 8 * segments.size() + 2 * budget.arrayLength);
}

void WriteFormat4(uint8_t* out, const tq_vector<CmapSegment>& segments, const tq_vector<CodeGlyph>& entries,
                  uint32_t size) {
  const uint32_t count = static_cast<uint32_t>(segments.size());
  const uint32_t log = Log2(count);
  const uint32_t searchRange = 2u << log;
  Put16(out, 4);
  Put16(out + 2, size);
  Put16(out + 4, 0);
  Put16(out + 6, 2 * count);
  Put16(out + 8, searchRange);
  Put16(out + 10, log);
  Put16(out + 12, 2 * count - searchRange);
  uint8_t* ends = out + 14;
  uint8_t* starts = ends + 2 * count + 2;  // after reservedPad
  uint8_t* deltas = starts + 2 * count;
  uint8_t* rangeOffsets = deltas + 2 * count;
  uint8_t* glyphArray = rangeOffsets + 2 * count;
  uint32_t before = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const CmapSegment& s = segments[k];
    Put16(ends + 2 * k, s.end);
    Put16(starts + 2 * k, s.start);
    if (s.delta) {
      Put16(deltas + 2 * k, s.idDelta);
      continue;
    }
    Put16(rangeOffsets + 2 * k, 2 * (count - k + before));
    for (uint32_t code = s.start, i = 0; code <= s.end; ++code, ++i) {
      const uint16_t glyph = s.firstEntry == kNoEntry ? 0 : entries[s.firstEntry + i].glyph;
      Put16(glyphArray + 2 * (before + i), glyph);
    }
    before += uint32_t{s.end} - s.start + 1;
  }
}

// Adds the closing 0xFFFF segment when the segments do not end there.
void CloseSegments(tq_vector<CmapSegment>& segments, bool delta) {
  if (!segments.empty() && segments.back().end == 0xFFFF) return;
  // As a delta segment it maps 0xFFFF to glyph 0 through idDelta 1.
  segments.push_back({0xFFFF, 0xFFFF, delta, static_cast<uint16_t>(delta ? 1 : 0), kNoEntry});
}

// Runs of consecutive codes, each segment's glyphs in the glyph array.
tq_vector<CmapSegment> ArraySegments(const tq_vector<CodeGlyph>& entries) {
  tq_vector<CmapSegment> segments;
  for (size_t i = 0; i < entries.size();) {
    size_t j = i + 1;
    while (j < entries.size() && entries[j].code == entries[j - 1].code + 1) ++j;
    segments.push_back({entries[i].code, entries[j - 1].code, false, 0, i});
    i = j;
  }
  return segments;
}

// The end (exclusive) of the run from entry i of consecutive codes on consecutive glyphs.
size_t GlyphRunEnd(const tq_vector<CodeGlyph>& entries, size_t i) {
  size_t j = i + 1;
  while (j < entries.size() && entries[j].code == entries[j - 1].code + 1 &&
         entries[j].glyph == entries[j - 1].glyph + 1)
    ++j;
  return j;
}

// Runs of consecutive codes on consecutive glyphs become idDelta segments; what lies between
// them stays in glyph-array segments. A run shorter than kMinDeltaRun costs less in the array
// than as a segment of its own.
tq_vector<CmapSegment> CompactSegments(const tq_vector<CodeGlyph>& entries) {
  constexpr size_t kMinDeltaRun = 5;
  tq_vector<CmapSegment> segments;
  size_t arrayStart = kNoEntry;  // first entry of the open array segment
  auto closeArray = [&](size_t endEntry) {
    if (arrayStart == kNoEntry) return;
    segments.push_back({entries[arrayStart].code, entries[endEntry - 1].code, false, 0, arrayStart});
    arrayStart = kNoEntry;
  };
  for (size_t i = 0; i < entries.size();) {
    const size_t j = GlyphRunEnd(entries, i);
    // A gap in the codes ends the open array segment.
    if (arrayStart != kNoEntry && entries[i].code != entries[i - 1].code + 1) closeArray(i);
    if (j - i >= kMinDeltaRun) {
      closeArray(i);
      segments.push_back({entries[i].code, entries[j - 1].code, true,
                          static_cast<uint16_t>(entries[i].glyph - entries[i].code), i});
    } else if (arrayStart == kNoEntry) {
      arrayStart = i;
    }
    i = j;
  }
  closeArray(entries.size());
  return segments;
}

}  // namespace

void WriteCmapTable(TTFTableSet& set, uint32_t glyphCount, const FontGlyphMap* codeToGlyph) {
  tq_vector<CodeGlyph> entries;
  if (codeToGlyph) {
    entries.reserve(codeToGlyph->size());
    for (const auto& [code, glyph] : *codeToGlyph) {
      if (glyph != 0 && glyph < glyphCount) entries.push_back({code, glyph});
    }
  }

  // The plain form: every run of codes with its glyphs in the array. Past about 32,000 codes
  // its 16-bit fields cannot hold it: runs on consecutive glyphs then go through idDelta.
  tq_vector<CmapSegment> segments = ArraySegments(entries);
  CloseSegments(segments, false);
  uint32_t size4 = Format4Size(segments);
  if (size4 == 0) {
    segments = CompactSegments(entries);
    CloseSegments(segments, true);
    size4 = Format4Size(segments);
  }
  bool withFormat12 = false;
  if (size4 == 0) {
    // Still too large: format 4 keeps the segments that fit, a format 12 subtable holds all.
    withFormat12 = true;
    tq_vector<CmapSegment> all = std::move(segments);
    if (all.back().firstEntry == kNoEntry) all.pop_back();
    segments.clear();
    Format4Budget budget;
    for (const CmapSegment& s : all) {
      Format4Budget next = budget;
      next.Add(s);
      // Room is kept for the closing segment (a delta segment, outside the glyph array).
      if (!next.Fits(next.segments + 1)) break;
      segments.push_back(s);
      budget = next;
    }
    CloseSegments(segments, true);
    size4 = Format4Size(segments);
  }

  uint32_t groupCount = 0;
  if (withFormat12) {
    for (size_t i = 0; i < entries.size(); i = GlyphRunEnd(entries, i)) ++groupCount;
  }
  const uint32_t headerSize = withFormat12 ? 20 : 12;
  const uint32_t size12 = withFormat12 ? 16 + 12 * groupCount : 0;
  uint8_t* out = set.AddTable(FontTag('c', 'm', 'a', 'p'), headerSize + size4 + size12, nullptr, false);
  Put16(out, 0);
  Put16(out + 2, withFormat12 ? 2 : 1);
  Put16(out + 4, 3);
  Put16(out + 6, 1);
  Put32(out + 8, headerSize);
  WriteFormat4(out + headerSize, segments, entries, size4);
  if (!withFormat12) return;

  const uint32_t offset12 = headerSize + size4;
  Put16(out + 12, 3);
  Put16(out + 14, 10);
  Put32(out + 16, offset12);
  uint8_t* sub = out + offset12;
  Put16(sub, 12);
  Put32(sub + 4, size12);
  Put32(sub + 12, groupCount);
  uint8_t* group = sub + 16;
  for (size_t i = 0; i < entries.size();) {
    const size_t j = GlyphRunEnd(entries, i);
    Put32(group, entries[i].code);
    Put32(group + 4, entries[j - 1].code);
    Put32(group + 8, entries[i].glyph);
    group += 12;
    i = j;
  }
}

// ---- the sfnt file ----

namespace {

uint32_t Checksum(const uint8_t* data, uint32_t length) {
  uint32_t sum = 0;
  uint32_t i = 0;
  for (; i + 4 <= length; i += 4) sum += Get32(data + i);
  if (i < length) {
    uint8_t last[4] = {0, 0, 0, 0};
    std::memcpy(last, data + i, length - i);
    sum += Get32(last);
  }
  return sum;
}

void WriteAll(IStream* stream, const uint8_t* data, uint64_t length) {
  while (length != 0) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(length, 1u << 30));
    stream->Write(data, chunk);
    data += chunk;
    length -= chunk;
  }
}

}  // namespace

void WriteTrueTypeFile(TTFTableSet& set, ISmartPtr<IStream>& holder) {
  ISmartPtr<IStream> stream = std::move(holder);
  const uint32_t headTag = FontTag('h', 'e', 'a', 'd');
  const TTFTableSet::Tables& tables = set.GetTables();
  const uint32_t count = static_cast<uint32_t>(tables.size());
  if (count > 0xFFFF) ThrowEngineError(ErrorInvalidFormat);

  // The head is written from a copy whose checkSumAdjustment is first 0, then the file's.
  tq_vector<uint8_t> head;
  if (const TTFTable* table = set.FindTable(headTag)) {
    head.assign(table->GetData(), table->GetData() + table->GetLength());
    if (head.size() >= 12) Put32(head.data() + 8, 0);
  }

  const uint32_t log = Log2(count ? count : 1);
  const uint32_t searchRange = count ? 16u << log : 0;
  tq_vector<uint8_t> directory(12 + 16 * size_t{count});
  Put32(directory.data(),
        set.FindTable(FontTag('C', 'F', 'F', ' ')) ? FontTag('O', 'T', 'T', 'O') : 0x00010000);
  Put16(directory.data() + 4, count);
  Put16(directory.data() + 6, searchRange);
  Put16(directory.data() + 8, count ? log : 0);
  Put16(directory.data() + 10, 16 * count - searchRange);

  uint64_t offset = directory.size();
  uint32_t sum = 0;
  size_t index = 0;
  for (const auto& [tag, table] : tables) {
    const uint8_t* data = tag == headTag ? head.data() : table.GetData();
    const uint32_t length = table.GetLength();
    const uint32_t checksum = Checksum(data, length);
    uint8_t* record = directory.data() + 12 + 16 * index++;
    Put32(record, tag);
    Put32(record + 4, checksum);
    Put32(record + 8, static_cast<uint32_t>(offset));
    Put32(record + 12, length);
    sum += checksum;
    offset += (uint64_t{length} + 3) & ~uint64_t{3};
    if (offset > UINT32_MAX) ThrowEngineError(ErrorInvalidFormat);
  }
  sum += Checksum(directory.data(), static_cast<uint32_t>(directory.size()));
  if (head.size() >= 12) Put32(head.data() + 8, 0xB1B0AFBAu - sum);

  if (!stream) return;
  WriteAll(stream.Get(), directory.data(), directory.size());
  static const uint8_t kZeros[3] = {0, 0, 0};
  for (const auto& [tag, table] : tables) {
    const uint8_t* data = tag == headTag ? head.data() : table.GetData();
    const uint32_t length = table.GetLength();
    WriteAll(stream.Get(), data, length);
    if (length % 4) WriteAll(stream.Get(), kZeros, 4 - length % 4);
  }
  // An owned head keeps the adjustment, as the file has it.
  if (TTFTable* table = set.FindTable(headTag); table && !table->borrowed && head.size() >= 12) {
    std::memcpy(table->owned.data() + 8, head.data() + 8, 4);
  }
}

// ---- glyphs ----

namespace {

// Rounded half away from zero and held to the 16-bit range; NaN is 0.
int16_t ToFUnit(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r <= -32768) return -32768;
  if (r >= 32767) return 32767;
  return static_cast<int16_t>(r);
}

// A glyph coordinate: held to −16,384…16,383 so that the difference of two points, which the
// record stores, fits in 16 bits.
int16_t ToCoordinate(double v) {
  const int16_t c = ToFUnit(v);
  return std::clamp<int16_t>(c, -16384, 16383);
}

uint16_t ToUFWord(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  const double r = std::round(v);
  return r >= 65535 ? 65535 : static_cast<uint16_t>(r);
}

}  // namespace

void CTTFGlyphBuilder::Reset() {
  m_contourEnds.clear();
  m_points.clear();
  m_tooLarge = false;
  m_contourStart = 0;
  m_xMin = m_yMin = m_xMax = m_yMax = 0;
  m_empty = true;
  m_currentX = m_currentY = 0;
  m_extent = 0;
}

void CTTFGlyphBuilder::TakeInBox(const Point& p) {
  if (m_empty) {
    m_xMin = m_xMax = p.x;
    m_yMin = m_yMax = p.y;
    m_empty = false;
    return;
  }
  m_xMin = std::min(m_xMin, p.x);
  m_xMax = std::max(m_xMax, p.x);
  m_yMin = std::min(m_yMin, p.y);
  m_yMax = std::max(m_yMax, p.y);
}

void CTTFGlyphBuilder::AddPoint(double x, double y, bool onCurve) {
  m_currentX = x;
  m_currentY = y;
  if (!std::isnan(x)) m_extent = std::max(m_extent, std::fabs(x));
  if (!std::isnan(y)) m_extent = std::max(m_extent, std::fabs(y));
  if (m_tooLarge) return;
  if (m_points.size() >= kMaxPoints) {
    m_tooLarge = true;
    return;
  }
  const Point p{ToCoordinate(x), ToCoordinate(y), static_cast<uint8_t>(onCurve ? 1 : 0), 0};
  m_points.push_back(p);
  TakeInBox(p);
}

void CTTFGlyphBuilder::MoveTo(double x, double y) {
  ClosePath();
  AddPoint(x, y, true);
}

void CTTFGlyphBuilder::LineTo(double x, double y) { AddPoint(x, y, true); }

void CTTFGlyphBuilder::QuadTo(double cx, double cy, double x, double y) {
  AddPoint(cx, cy, false);
  AddPoint(x, y, true);
}

void CTTFGlyphBuilder::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  AddCubic(m_currentX, m_currentY, x1, y1, x2, y2, x3, y3, 0);
}

void CTTFGlyphBuilder::AddCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                                double y3, int depth) {
  // The quadratic with control point (3·(P1 + P2) − (P0 + P3)) / 4 stays within
  // √3/36 · |P3 − 3·P2 + 3·P1 − P0| of the cubic; each halving divides that by 8.
  const double dx = x3 - 3 * x2 + 3 * x1 - x0, dy = y3 - 3 * y2 + 3 * y1 - y0;
  const double error = std::sqrt(3.0) / 36 * std::hypot(dx, dy);
  if (depth >= 8 || !(error > m_tolerance)) {
    AddPoint((3 * (x1 + x2) - (x0 + x3)) / 4, (3 * (y1 + y2) - (y0 + y3)) / 4, false);
    AddPoint(x3, y3, true);
    return;
  }
  // de Casteljau at t = 0.5.
  const double ax = (x0 + x1) / 2, ay = (y0 + y1) / 2, bx = (x1 + x2) / 2, by = (y1 + y2) / 2;
  const double cx = (x2 + x3) / 2, cy = (y2 + y3) / 2;
  const double abx = (ax + bx) / 2, aby = (ay + by) / 2, bcx = (bx + cx) / 2, bcy = (by + cy) / 2;
  const double mx = (abx + bcx) / 2, my = (aby + bcy) / 2;
  AddCubic(x0, y0, ax, ay, abx, aby, mx, my, depth + 1);
  AddCubic(mx, my, bcx, bcy, cx, cy, x3, y3, depth + 1);
}

void CTTFGlyphBuilder::ClosePath() {
  if (m_tooLarge) return;
  const uint32_t count = static_cast<uint32_t>(m_points.size());
  if (count == m_contourStart) return;
  // A contour that returns to its start by a line ends on a copy of its first point.
  if (count - m_contourStart > 2) {
    const Point& first = m_points[m_contourStart];
    const Point& last = m_points[count - 1];
    if (last.onCurve && first.onCurve && last.x == first.x && last.y == first.y) m_points.pop_back();
  }
  if (m_contourEnds.size() >= kMaxContours) {
    m_tooLarge = true;
    return;
  }
  m_contourEnds.push_back(static_cast<uint16_t>(m_points.size() - 1));
  m_contourStart = static_cast<uint32_t>(m_points.size());
}

uint32_t CTTFGlyphBuilder::GetRecordSize() const {
  if (m_tooLarge || m_points.empty()) return 0;
  // A point after the last closed contour is not part of the glyph.
  const uint32_t points = m_contourEnds.empty() ? 0 : m_contourEnds.back() + 1u;
  if (points == 0) return 0;
  return 12 + 2 * static_cast<uint32_t>(m_contourEnds.size()) + 5 * points;
}

void CTTFGlyphBuilder::WriteGlyphRecord(uint8_t* out) const {
  if (GetRecordSize() == 0) return;
  const uint32_t points = m_contourEnds.back() + 1u;
  Put16(out, static_cast<uint16_t>(m_contourEnds.size()));
  Put16(out + 2, static_cast<uint16_t>(m_xMin));
  Put16(out + 4, static_cast<uint16_t>(m_yMin));
  Put16(out + 6, static_cast<uint16_t>(m_xMax));
  Put16(out + 8, static_cast<uint16_t>(m_yMax));
  uint8_t* p = out + 10;
  for (uint16_t end : m_contourEnds) {
    Put16(p, end);
    p += 2;
  }
  Put16(p, 0);  // no instructions
  p += 2;
  for (uint32_t i = 0; i < points; ++i) *p++ = m_points[i].onCurve;
  int32_t previous = 0;
  for (uint32_t i = 0; i < points; ++i) {
    Put16(p, static_cast<uint16_t>(m_points[i].x - previous));
    previous = m_points[i].x;
    p += 2;
  }
  previous = 0;
  for (uint32_t i = 0; i < points; ++i) {
    Put16(p, static_cast<uint16_t>(m_points[i].y - previous));
    previous = m_points[i].y;
    p += 2;
  }
}

double WriteGlyphTables(TTFTableSet& set, IFontFile* font, uint32_t glyphCount, uint32_t unitsPerEm,
                        const FontWidthMap* widths) {
  constexpr uint64_t kMaxGlyphData = uint64_t{256} << 20;
  const uint32_t n = std::clamp<uint32_t>(glyphCount, 1, 0xFFFF);
  const double scale = unitsPerEm;
  const double matrix[6] = {scale, 0, 0, scale, 0, 0};

  tq_vector<uint8_t> glyf;
  uint8_t* loca = set.AddTable(FontTag('l', 'o', 'c', 'a'), 4 * n + 4, nullptr, false);
  tq_vector<uint16_t> advances(n);
  tq_vector<int16_t> bearings(n);
  // Curves within half of 1/1000 em, which leaves room for rounding the points to units.
  CTTFGlyphBuilder builder(scale / 2000);
  bool any = false;
  int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  uint32_t maxPoints = 0, maxContours = 0;
  int32_t minRight = 0;
  double extent = 0;
  for (uint32_t g = 0; g < n; ++g) {
    Put32(loca + 4 * g, static_cast<uint32_t>(glyf.size()));
    double widthHint = 0;
    bool hasWidth = false;
    if (widths) {
      auto it = widths->find(static_cast<uint16_t>(g));
      if (it != widths->end()) {
        widthHint = it->second;
        hasWidth = true;
      }
    }
    builder.Reset();
    if (font) {
      CTransformGlyphBuilder transform(&builder, matrix, true);
      font->BuildGlyph(g, &transform, widthHint);
    }
    builder.ClosePath();
    extent = std::max(extent, builder.GetExtent());
    const double advance = hasWidth ? widthHint : (font ? font->GetAdvanceWidth(g) : 0);
    advances[g] = ToUFWord(advance * scale);
    const uint32_t size = builder.GetRecordSize();
    if (size == 0) continue;
    if (glyf.size() + size > kMaxGlyphData) ThrowEngineError(ErrorInvalidFormat);
    const size_t at = glyf.size();
    glyf.resize(at + size);
    builder.WriteGlyphRecord(glyf.data() + at);
    bearings[g] = builder.GetXMin();
    const int32_t right = int32_t{advances[g]} - builder.GetXMax();
    if (!any) {
      xMin = builder.GetXMin(), yMin = builder.GetYMin(), xMax = builder.GetXMax(), yMax = builder.GetYMax();
      minRight = right;
      any = true;
    } else {
      xMin = std::min(xMin, builder.GetXMin());
      yMin = std::min(yMin, builder.GetYMin());
      xMax = std::max(xMax, builder.GetXMax());
      yMax = std::max(yMax, builder.GetYMax());
      minRight = std::min(minRight, right);
    }
    maxPoints = std::max<uint32_t>(maxPoints, builder.GetContourEnds().back() + 1u);
    maxContours = std::max<uint32_t>(maxContours, static_cast<uint32_t>(builder.GetContourEnds().size()));
  }
  Put32(loca + 4 * n, static_cast<uint32_t>(glyf.size()));
  set.AddTable(FontTag('g', 'l', 'y', 'f'), 0, nullptr, false);
  set.FindTable(FontTag('g', 'l', 'y', 'f'))->owned = std::move(glyf);

  uint8_t* maxp = set.AddTable(FontTag('m', 'a', 'x', 'p'), 32, nullptr, false);
  Put32(maxp, 0x00010000);
  Put16(maxp + 4, n);
  Put16(maxp + 6, maxPoints);
  Put16(maxp + 8, maxContours);
  Put16(maxp + 14, 1);  // maxZones

  uint8_t* head = set.AddTable(FontTag('h', 'e', 'a', 'd'), 54, nullptr, false);
  Put32(head, 0x00010000);
  Put32(head + 12, 0x5F0F3CF5);
  Put16(head + 18, unitsPerEm);
  Put16(head + 36, static_cast<uint16_t>(xMin));
  Put16(head + 38, static_cast<uint16_t>(yMin));
  Put16(head + 40, static_cast<uint16_t>(xMax));
  Put16(head + 42, static_cast<uint16_t>(yMax));
  Put16(head + 50, 1);  // long loca offsets

  uint16_t advanceMax = 0;
  for (uint32_t g = 0; g < n; ++g) advanceMax = std::max(advanceMax, advances[g]);
  uint8_t* hmtx = set.AddTable(FontTag('h', 'm', 't', 'x'), 4 * n, nullptr, false);
  for (uint32_t g = 0; g < n; ++g) {
    Put16(hmtx + 4 * g, advances[g]);
    Put16(hmtx + 4 * g + 2, static_cast<uint16_t>(bearings[g]));
  }

  // The program's vertical metrics; where it gives none, the glyph box's.
  double ascent = font ? font->GetAscent() * scale : 0;
  double descent = font ? font->GetDescent() * scale : 0;
  const double lineGap = font ? font->GetLineGap() * scale : 0;
  if (std::isnan(ascent) || ToFUnit(ascent) == 0) ascent = yMax;
  if (std::isnan(descent) || ToFUnit(descent) == 0) descent = yMin;
  uint8_t* hhea = set.AddTable(FontTag('h', 'h', 'e', 'a'), 36, nullptr, false);
  Put32(hhea, 0x00010000);
  Put16(hhea + 4, static_cast<uint16_t>(ToFUnit(ascent)));
  Put16(hhea + 6, static_cast<uint16_t>(ToFUnit(-std::fabs(descent))));
  Put16(hhea + 8, static_cast<uint16_t>(std::max<int16_t>(0, ToFUnit(lineGap))));
  Put16(hhea + 10, advanceMax);
  // Bearings are the glyphs' xMin, so the largest extent is the box's xMax.
  Put16(hhea + 12, static_cast<uint16_t>(xMin));
  Put16(hhea + 14, static_cast<uint16_t>(ToFUnit(minRight)));
  Put16(hhea + 16, static_cast<uint16_t>(xMax));
  Put16(hhea + 18, 1);  // caretSlopeRise: upright
  Put16(hhea + 34, n);  // numberOfHMetrics
  return extent;
}

// ---- name and OS/2 ----

void WriteNameTable(TTFTableSet& set, const WString& family, const WString& style, const WString& fullName) {
  // Offsets and lengths are 16-bit: five names of 4,096 characters, once in one byte and once in
  // two, stay within them.
  static constexpr size_t kMaxName = 4096;
  auto cut = [](const WString& text) {
    size_t length = std::min(text.size(), kMaxName);
    if (length < text.size() && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] < 0xDC00)
      --length;
    return WString(text.data(), length);
  };
  const WString names[5] = {cut(family), cut(style), u"Unique ID", cut(fullName), u"Version 5.00"};
  AString mac[5];
  for (int i = 0; i < 5; ++i) {
    if (!names[i].empty()) {
      mac[i] = OS::CSystemTools::Instance()->WideToMultiByte(names[i].data(),
                                                             static_cast<int32_t>(names[i].size()), 10000);
    }
  }
  uint32_t storage = 0;
  for (int i = 0; i < 5; ++i) storage += static_cast<uint32_t>(mac[i].size() + 2 * names[i].size());
  const uint32_t stringOffset = 6 + 24 * 5;
  uint8_t* out = set.AddTable(FontTag('n', 'a', 'm', 'e'), stringOffset + storage, nullptr, false);
  Put16(out, 0);
  Put16(out + 2, 10);
  Put16(out + 4, stringOffset);
  uint8_t* record = out + 6;
  uint8_t* text = out + stringOffset;
  uint32_t offset = 0;
  for (int i = 0; i < 5; ++i, record += 12) {
    const uint32_t length = static_cast<uint32_t>(mac[i].size());
    Put16(record, 1);
    Put16(record + 6, i + 1);
    Put16(record + 8, length);
    Put16(record + 10, offset);
    std::memcpy(text + offset, mac[i].data(), length);
    offset += length;
  }
  for (int i = 0; i < 5; ++i, record += 12) {
    const uint32_t length = static_cast<uint32_t>(2 * names[i].size());
    Put16(record, 3);
    Put16(record + 2, 1);
    Put16(record + 4, 0x0409);
    Put16(record + 6, i + 1);
    Put16(record + 8, length);
    Put16(record + 10, offset);
    for (char16_t c : names[i]) {
      Put16(text + offset, c);
      offset += 2;
    }
  }
}

void WritePostTable(TTFTableSet& set, double italicAngle) {
  uint8_t* post = set.AddTable(FontTag('p', 'o', 's', 't'), 32, nullptr, false);
  Put32(post, 0x00030000);
  double angle = std::isfinite(italicAngle) ? std::clamp(italicAngle, -90.0, 90.0) : 0;
  Put32(post + 4, static_cast<uint32_t>(static_cast<int32_t>(std::lround(angle * 65536))));
}

void WriteOS2Table(TTFTableSet& set) {
  uint16_t winAscent = 2047, winDescent = 2047, selection = 0;
  if (const TTFTable* head = set.FindTable(FontTag('h', 'e', 'a', 'd')); head && head->GetLength() >= 54) {
    const uint8_t* h = head->GetData();
    const int16_t yMin = static_cast<int16_t>(h[38] << 8 | h[39]);
    const int16_t yMax = static_cast<int16_t>(h[42] << 8 | h[43]);
    // A box above the baseline or below it has no ascent or descent on the other side.
    winAscent = static_cast<uint16_t>(std::max<int16_t>(yMax, 0));
    winDescent = static_cast<uint16_t>(std::max<int32_t>(-int32_t{yMin}, 0));
    const uint8_t macStyle = h[45];
    if (macStyle & 1) selection |= 0x20;
    if (macStyle & 2) selection |= 0x01;
  }
  uint8_t* os2 = set.AddTable(FontTag('O', 'S', '/', '2'), 96, nullptr, false);
  Put16(os2, 3);
  Put16(os2 + 4, 400);
  Put16(os2 + 6, 5);
  Put16(os2 + 8, 0x000C);
  for (int i = 0; i < 4; ++i) Put32(os2 + 42 + 4 * i, 0xFFFFFFFF);
  Put16(os2 + 62, selection);
  Put16(os2 + 74, winAscent);
  Put16(os2 + 76, winDescent);
  Put32(os2 + 78, 0xFFFFFFFF);
  Put32(os2 + 82, 0xFFFFFFFF);
}

}  // namespace TQ
