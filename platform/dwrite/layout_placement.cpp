/*
 * Turns lines of clusters into positions, then answers metrics and hit-test queries and draws from
 * those positions. LayOutLine fills the visual order, x offsets, levels and segments of one line;
 * hit tests read the per-cluster arrays, while Draw walks the segments so that neighbouring
 * clusters go out as one glyph run. The public queries and Draw call Build before they touch
 * m_lines, m_clusters or m_runs. The helpers ClusterStart, ClusterAt, LineOfCluster, FillHit and
 * DrawEllipsis do not, so they may be called only after it.
 */
#include <algorithm>
#include <cfloat>
#include <vector>

#include "platform/dwrite/layout_breaks.h"
#include "platform/dwrite/layout_lines.h"
#include "platform/dwrite/layout_text_impl.h"

namespace TQ::Platform::DWrite {

// The first `kept` clusters in logical order are shown and the rest of the line is trimmed. The
// line's cluster range, trimmed and ellipsis flags must be set before the call. Afterwards visual,
// clusterX and levels are parallel arrays with one entry per cluster, shown clusters first, and
// clusterX counts from line.x.
void CTextLayout::LayOutLine(Line& line, uint32_t kept) {
  const uint8_t paragraphLevel = RightToLeft() ? 1 : 0;
  line.visual.clear();
  line.clusterX.clear();
  line.levels.clear();
  line.segments.clear();
  std::vector<uint8_t> levels(kept);
  for (uint32_t i = 0; i < kept; ++i) levels[i] = m_runs[m_clusters[line.firstCluster + i].run].level;
  // White space at the end of a line takes the paragraph's level, so it hangs at the line's end.
  double width = 0, trailing = 0;
  uint32_t contentEnd = kept;
  while (contentEnd > 0 && m_clusters[line.firstCluster + contentEnd - 1].whitespace) --contentEnd;
  for (uint32_t i = contentEnd; i < kept; ++i) {
    levels[i] = paragraphLevel;
    trailing += m_clusters[line.firstCluster + i].advance;
  }
  for (uint32_t i = 0; i < contentEnd; ++i) width += m_clusters[line.firstCluster + i].advance;
  // Dropping clusters changes both widths, so they are replaced here. An untrimmed line keeps the
  // widths it came with.
  if (kept < line.clusterCount || line.trimmed) {
    line.width = static_cast<float>(width);
    line.trailingWidth = static_cast<float>(trailing);
  }
  std::vector<uint32_t> order;
  VisualOrder(levels.data(), kept, order);
  line.visual.reserve(line.clusterCount);
  line.clusterX.reserve(line.clusterCount);
  line.levels.reserve(line.clusterCount);
  float x = 0;
  for (uint32_t v = 0; v < kept; ++v) {
    const uint32_t c = line.firstCluster + order[v];
    line.visual.push_back(c);
    line.clusterX.push_back(x);
    line.levels.push_back(levels[order[v]]);
    x += m_clusters[c].advance;
  }
  // Trimmed clusters stand at the end of what is shown.
  for (uint32_t i = kept; i < line.clusterCount; ++i) {
    line.visual.push_back(line.firstCluster + i);
    line.clusterX.push_back(x);
    line.levels.push_back(paragraphLevel);
  }
  // Alignment: the line's content (without hanging white space) within the box.
  const float signWidth = line.ellipsis ? EllipsisWidth() : 0;
  const float shown = line.width + signWidth;
  const float box = BoxWidth();
  float offset = 0;
  DWRITE_TEXT_ALIGNMENT alignment = m_props.textAlignment;
  if (alignment == DWRITE_TEXT_ALIGNMENT_JUSTIFIED) alignment = DWRITE_TEXT_ALIGNMENT_LEADING;
  if (alignment == DWRITE_TEXT_ALIGNMENT_CENTER) {
    // A box of 100 and 60 shown gives 20. Content wider than the box gives a negative offset and
    // sticks out equally on both sides.
    offset = (box - shown) / 2;
  } else if ((alignment == DWRITE_TEXT_ALIGNMENT_TRAILING) != RightToLeft()) {
    // Leading and trailing follow the reading direction: trailing text of a left-to-right
    // paragraph and leading text of a right-to-left one both stand against the right edge.
    offset = box - shown;
  }
  if (RightToLeft()) {
    // In a right-to-left line the hanging white space is leftmost, at clusterX 0, so the line
    // starts that much further left. With offset 40, a sign of 5 and white space of 3, line.x is
    // 42 and the content begins at 45, just right of the sign.
    line.x = offset + signWidth - line.trailingWidth;
    line.ellipsisX = offset;
  } else {
    line.x = offset;
    line.ellipsisX = offset + line.width;
  }
  // Segments: clusters of one run side by side in logical succession.
  for (uint32_t v = 0; v < kept; ++v) {
    const uint32_t c = line.visual[v];
    const Cluster& cluster = m_clusters[c];
    const uint8_t level = line.levels[v];
    if (!line.segments.empty()) {
      Segment& seg = line.segments.back();
      const uint32_t previous = line.visual[v - 1];
      // Going right, the logical index rises by one in a left-to-right run and falls by one in a
      // right-to-left run. Any other step, or a change of run or level, starts a new segment.
      const bool follows = (level & 1) ? c + 1 == previous : previous + 1 == c;
      if (seg.run == cluster.run && seg.level == level && follows) {
        // In a right-to-left segment each further cluster comes earlier in the text, so both
        // starts move down with it. seg.x stays put, since the first cluster visited is the
        // leftmost.
        seg.glyphStart = std::min(seg.glyphStart, cluster.glyphStart);
        seg.glyphCount += cluster.glyphCount;
        seg.textStart = std::min(seg.textStart, cluster.start);
        seg.textLength += cluster.length;
        seg.width += cluster.advance;
        continue;
      }
    }
    Segment seg;
    seg.run = cluster.run;
    seg.glyphStart = cluster.glyphStart;
    seg.glyphCount = cluster.glyphCount;
    seg.textStart = cluster.start;
    seg.textLength = cluster.length;
    seg.x = line.clusterX[v];
    seg.width = cluster.advance;
    seg.level = level;
    line.segments.push_back(seg);
  }
}

HRESULT CTextLayout::GetMetrics(DWRITE_TEXT_METRICS* metrics) {
  if (!metrics) return E_INVALIDARG;
  Build();
  *metrics = m_metrics;
  return S_OK;
}

HRESULT CTextLayout::GetLineMetrics(DWRITE_LINE_METRICS* metrics, uint32_t maxCount, uint32_t* actual) {
  Build();
  const uint32_t count = static_cast<uint32_t>(m_lines.size());
  if (actual) *actual = count;
  // The count is already stored, so a caller can ask with no buffer, get E_NOT_SUFFICIENT_BUFFER
  // and allocate. A null buffer is E_INVALIDARG only when maxCount would have been enough.
  if (maxCount < count || !metrics) return maxCount < count ? E_NOT_SUFFICIENT_BUFFER : E_INVALIDARG;
  for (uint32_t i = 0; i < count; ++i) {
    const Line& line = m_lines[i];
    metrics[i] = DWRITE_LINE_METRICS{line.length, line.trailingLength, line.newlineLength,
                                     line.height, line.baseline,       line.trimmed};
  }
  return S_OK;
}

HRESULT CTextLayout::GetOverhangMetrics(DWRITE_OVERHANG_METRICS* overhangs) {
  if (!overhangs) return E_INVALIDARG;
  Build();
  // How far the laid-out boxes reach past the layout box (glyph ink is not measured).
  const float box = BoxWidth();
  overhangs->left = -m_metrics.left;
  overhangs->top = -m_metrics.top;
  // Positive values reach outside the box and negative ones stay inside it. Left 10, width 100 and
  // a box of 80 give 30 on the right and -10 on the left.
  overhangs->right = m_metrics.left + m_metrics.width - box;
  // With an unbounded height the text's own height takes the place of the box, which leaves just
  // m_metrics.top.
  overhangs->bottom =
      m_metrics.top + m_metrics.height - (m_maxHeight < kUnbounded ? m_maxHeight : m_metrics.height);
  return S_OK;
}

HRESULT CTextLayout::GetClusterMetrics(DWRITE_CLUSTER_METRICS* metrics, uint32_t maxCount, uint32_t* actual) {
  Build();
  const uint32_t count = static_cast<uint32_t>(m_clusters.size());
  if (actual) *actual = count;
  if (maxCount < count) return E_NOT_SUFFICIENT_BUFFER;
  if (!metrics && count) return E_INVALIDARG;
  for (uint32_t i = 0; i < count; ++i) {
    const Cluster& c = m_clusters[i];
    DWRITE_CLUSTER_METRICS& m = metrics[i];
    m = DWRITE_CLUSTER_METRICS{};
    m.width = c.advance;
    m.length = static_cast<uint16_t>(c.length);
    m.canWrapLineAfter = c.breakAfter || c.newline;
    m.isWhitespace = c.whitespace;
    m.isNewline = c.newline > 0;
    m.isSoftHyphen = c.length == 1 && m_text[c.start] == 0xAD;
    m.isRightToLeft = m_runs[c.run].level & 1;
  }
  return S_OK;
}

HRESULT CTextLayout::DetermineMinWidth(float* minWidth) {
  if (!minWidth) return E_INVALIDARG;
  Build();
  // The widest stretch that cannot be broken. White space adds no width, but only a break
  // opportunity or a newline starts a new word: advances 3 and 4, a space with breakAfter, then 5
  // give 7.
  double widest = 0, word = 0;
  for (const Cluster& c : m_clusters) {
    if (!c.whitespace) {
      word += c.advance;
      widest = std::max(widest, word);
    }
    if (c.breakAfter || c.newline) word = 0;
  }
  *minWidth = static_cast<float>(widest);
  return S_OK;
}

// Steps back to the nearest position marked BoundaryCluster. Position 0 and positions at or past
// the end of m_bounds come back unchanged.
uint32_t CTextLayout::ClusterStart(uint32_t position) const {
  while (position > 0 && position < m_bounds.size() && !(m_bounds[position] & BoundaryCluster)) --position;
  return position;
}

// Finds the last cluster that starts at or before the position, which needs m_clusters sorted by
// start. With starts 0, 2 and 3, position 1 gives cluster 0 and position 2 gives cluster 1. The
// result is also 0 when there are no clusters, so callers must rule that out before indexing.
uint32_t CTextLayout::ClusterAt(uint32_t position) const {
  auto it = std::upper_bound(m_clusters.begin(), m_clusters.end(), position,
                             [](uint32_t p, const Cluster& c) { return p < c.start; });
  return it == m_clusters.begin() ? 0 : static_cast<uint32_t>(it - m_clusters.begin() - 1);
}

// The same search over the lines, which must be in rising order of firstCluster.
uint32_t CTextLayout::LineOfCluster(uint32_t cluster) const {
  auto it = std::upper_bound(m_lines.begin(), m_lines.end(), cluster,
                             [](uint32_t c, const Line& line) { return c < line.firstCluster; });
  return it == m_lines.begin() ? 0 : static_cast<uint32_t>(it - m_lines.begin() - 1);
}

// `v` is a visual index into the line, not a cluster number. A value at or past the end of
// line.visual means there is no cluster: the hit then has no width or length and stands at line.x,
// with the text position after the line.
void CTextLayout::FillHit(const Line& line, uint32_t v, DWRITE_HIT_TEST_METRICS& hit) const {
  hit = DWRITE_HIT_TEST_METRICS{};
  hit.top = line.y;
  hit.height = line.height;
  if (v >= line.visual.size()) {
    hit.textPosition = line.textStart + line.length;
    hit.left = line.x;
    hit.bidiLevel = RightToLeft() ? 1 : 0;
    return;
  }
  const Cluster& c = m_clusters[line.visual[v]];
  // The text range is widened to the surrounding BoundaryCluster marks, so a hit does not point
  // into the middle of such a stretch. Left and width remain those of the single cluster.
  hit.textPosition = ClusterStart(c.start);
  uint32_t end = c.start + c.length;
  while (end < m_bounds.size() && !(m_bounds[end] & BoundaryCluster)) ++end;
  hit.length = end - hit.textPosition;
  hit.left = line.x + line.clusterX[v];
  hit.width = c.advance;
  hit.bidiLevel = line.levels[v];
  hit.isText = c.newline == 0;
  hit.isTrimmed = line.visual[v] >= line.firstCluster + line.keptClusters;
}

HRESULT CTextLayout::HitTestPoint(float x, float y, bool* isTrailingHit, bool* isInside,
                                  DWRITE_HIT_TEST_METRICS* metrics) {
  if (!isTrailingHit || !isInside || !metrics) return E_INVALIDARG;
  Build();
  bool inside = true;
  // A point that is not a number stands at the start.
  if (!(x == x)) x = -FLT_MAX;
  if (!(y == y)) y = -FLT_MAX;
  // Takes the last visible line whose top is at or above the point, stopping at the first hidden
  // line. Points above the text fall to the first line and points below it to the last visible
  // one. m_lines must hold at least one line.
  size_t l = 0;
  while (l + 1 < m_lines.size() && !m_lines[l + 1].hidden && y >= m_lines[l + 1].y) ++l;
  const Line& line = m_lines[l];
  if (y < line.y || y >= line.y + line.height) inside = false;
  const size_t shown = line.keptClusters;
  bool trailing = false;
  size_t v = 0;
  // Nothing is shown on this line. An empty line passes visual.size() on to FillHit, which then
  // reports an empty hit; a fully trimmed one reports its first trimmed cluster.
  if (shown == 0) {
    v = line.visual.empty() ? line.visual.size() : 0;
    inside = false;
    if (v < line.visual.size()) trailing = false;
  } else {
    const float px = x - line.x;
    const float end = line.clusterX[shown - 1] + m_clusters[line.visual[shown - 1]].advance;
    if (px < 0) {
      v = 0;
      // The left end of the line is the trailing edge of a right-to-left cluster and the leading
      // edge of a left-to-right one. Past the right end it is the other way round.
      trailing = line.levels[0] & 1;
      inside = false;
    } else if (px >= end) {
      v = shown - 1;
      trailing = !(line.levels[v] & 1);
      inside = false;
    } else {
      // clusterX[0] is 0 and px is not negative here, so the search goes past the first entry and
      // the subtraction cannot drop below zero. Only the shown part is searched, because trimmed
      // clusters all share the x at its end.
      auto it = std::upper_bound(line.clusterX.begin(), line.clusterX.begin() + shown, px);
      v = static_cast<size_t>(it - line.clusterX.begin()) - 1;
      // Zero-width clusters share their x: the last of them is found; it still holds the point.
      const float advance = m_clusters[line.visual[v]].advance;
      // A point 7 into an advance of 10 lies in the right half: a trailing hit for left-to-right
      // text, a leading one for right-to-left.
      trailing = ((px - line.clusterX[v]) * 2 > advance) != static_cast<bool>(line.levels[v] & 1);
    }
    // The position after a newline belongs to the next line, so a click on this line must not move
    // there.
    if (m_clusters[line.visual[v]].newline) trailing = false;
  }
  FillHit(line, static_cast<uint32_t>(v), *metrics);
  *isTrailingHit = trailing;
  *isInside = inside;
  return S_OK;
}

HRESULT CTextLayout::HitTestTextPosition(uint32_t position, bool isTrailingHit, float* x, float* y,
                                         DWRITE_HIT_TEST_METRICS* metrics) {
  if (!x || !y || !metrics) return E_INVALIDARG;
  Build();
  const uint32_t length = static_cast<uint32_t>(m_text.size());
  if (position > length) return E_INVALIDARG;
  if (position == length) {
    // The end: after the last cluster, or at the start of the empty line after a last line break.
    const Line& line = m_lines.back();
    if (line.visual.empty() || m_clusters.empty()) {
      FillHit(line, static_cast<uint32_t>(line.visual.size()), *metrics);
      *x = line.x;
      *y = line.y;
      return S_OK;
    }
    // The end of the text has no cluster of its own, so it is expressed as the trailing edge of
    // the last one.
    position = m_clusters.back().start;
    isTrailingHit = true;
  }
  const uint32_t cluster = ClusterAt(position);
  const Line& line = m_lines[LineOfCluster(cluster)];
  size_t v = 0;
  while (v < line.visual.size() && line.visual[v] != cluster) ++v;
  FillHit(line, static_cast<uint32_t>(v), *metrics);
  if (v < line.visual.size()) {
    // A cluster from 20 to 30 has its leading edge at 20 in left-to-right text and at 30 in
    // right-to-left text; a trailing hit takes the opposite edge.
    const bool rtl = line.levels[v] & 1;
    *x = line.x + line.clusterX[v] + ((isTrailingHit != rtl) ? m_clusters[cluster].advance : 0);
  } else {
    *x = line.x;
  }
  *y = line.y;
  if (isTrailingHit) metrics->length = 0;
  return S_OK;
}

HRESULT CTextLayout::HitTestTextRange(uint32_t position, uint32_t length, float originX, float originY,
                                      DWRITE_HIT_TEST_METRICS* metrics, uint32_t maxCount, uint32_t* actual) {
  if (!actual) return E_INVALIDARG;
  Build();
  const uint32_t textLength = static_cast<uint32_t>(m_text.size());
  const uint32_t start = std::min(position, textLength);
  // Clamping the length against what is left of the text keeps the sum from overflowing: position
  // 5 with length UINT32_MAX in a text of 8 ends at 8.
  const uint32_t end = start + std::min(length, textLength - start);
  std::vector<DWRITE_HIT_TEST_METRICS> found;
  for (const Line& line : m_lines) {
    if (line.hidden || line.textStart >= end || line.textStart + line.length <= start) continue;
    // One rectangle covers each visually unbroken stretch of the range. Mixed directions can split
    // a logical range on a line, and a cluster outside the range closes the open rectangle.
    bool open = false;
    for (size_t v = 0; v < line.visual.size(); ++v) {
      const Cluster& c = m_clusters[line.visual[v]];
      const bool in = c.start < end && c.start + c.length > start;
      if (!in) {
        open = false;
        continue;
      }
      if (!open) {
        DWRITE_HIT_TEST_METRICS hit;
        FillHit(line, static_cast<uint32_t>(v), hit);
        hit.left += originX;
        hit.top += originY;
        // FillHit supplies the place, height and level of the first cluster. Width, length and
        // text position are then gathered cluster by cluster below, so they start afresh.
        hit.width = 0;
        hit.length = 0;
        hit.textPosition = c.start;
        found.push_back(hit);
        open = true;
      }
      DWRITE_HIT_TEST_METRICS& hit = found.back();
      hit.width += c.advance;
      hit.length += c.length;
      // Right-to-left clusters are met last one first, so the lowest start seen is where the
      // rectangle's text begins.
      hit.textPosition = std::min(hit.textPosition, c.start);
    }
  }
  *actual = static_cast<uint32_t>(found.size());
  if (maxCount < found.size()) return E_NOT_SUFFICIENT_BUFFER;
  if (!found.empty() && !metrics) return E_INVALIDARG;
  std::copy(found.begin(), found.end(), metrics);
  return S_OK;
}

// A trimming sign that does not offer IEllipsisSign draws itself and gets the top of the line as
// its origin. For the built-in sign the glyphs held in m_ellipsisRun are drawn instead, on the
// line's baseline. The effect is that of the line's first cluster, or null on a line without
// clusters.
HRESULT CTextLayout::DrawEllipsis(void* context, IDWriteTextRenderer* renderer, const Line& line,
                                  float originX, float originY) {
  TComPtr<IEllipsisSign> ours;
  const bool rtl = RightToLeft();
  IUnknown* effect =
      line.clusterCount ? m_styles[m_styleOf[m_clusters[line.firstCluster].start]].effect.Get() : nullptr;
  if (FAILED(TComPtr<IDWriteInlineObject>(m_props.trimmingSign).As(&ours))) {
    return renderer->DrawInlineObject(context, originX + line.ellipsisX, originY + line.y,
                                      m_props.trimmingSign.Get(), false, rtl, effect);
  }
  if (m_ellipsisRun.glyphs.empty() || !m_ellipsisRun.font) return S_OK;
  DWRITE_GLYPH_RUN run{
      m_ellipsisRun.font->face.Get(), m_ellipsisRun.size,           1,     m_ellipsisRun.glyphs.data(),
      m_ellipsisRun.advances.data(),  m_ellipsisRun.offsets.data(), false, rtl ? 1u : 0u};
  static const char16_t kSign[2] = {kEllipsis, 0};
  const uint16_t map = 0;
  const std::u16string& locale = m_styles[m_ellipsisRun.style].locale;
  DWRITE_GLYPH_RUN_DESCRIPTION description{locale.c_str(), kSign, 1, &map, line.textStart + line.length};
  // A run with an odd bidi level is drawn leftwards from its origin, so the origin is the sign's
  // right edge: ellipsisX 40 and an advance of 5 give 45.
  const float x = originX + line.ellipsisX + (rtl ? m_ellipsisRun.advances[0] : 0);
  return renderer->DrawGlyphRun(context, x, originY + line.y + line.baseline, DWRITE_MEASURING_MODE_NATURAL,
                                &run, &description, effect);
}

// Lines go out in order, each with its glyphs, underlines and strikethroughs segment by segment
// and then its ellipsis. The first failure from the renderer ends drawing and is returned, with
// earlier calls already made.
HRESULT CTextLayout::Draw(void* context, IDWriteTextRenderer* renderer, float originX, float originY) {
  if (!renderer) return E_INVALIDARG;
  Build();
  std::vector<uint16_t> map;
  for (const Line& line : m_lines) {
    if (line.hidden) continue;
    const float baselineY = originY + line.y + line.baseline;
    for (const Segment& seg : line.segments) {
      const Run& run = m_runs[seg.run];
      const RangeStyle& style = m_styles[run.style];
      const bool rtl = seg.level & 1;
      if (seg.glyphCount > 0 && run.font && run.font->face) {
        DWRITE_GLYPH_RUN glyphRun{run.font->face.Get(),
                                  run.size,
                                  seg.glyphCount,
                                  run.glyphs.data() + seg.glyphStart,
                                  run.advances.data() + seg.glyphStart,
                                  run.offsets.data() + seg.glyphStart,
                                  false,
                                  seg.level};
        map.assign(run.clusterMap.begin() + (seg.textStart - run.start),
                   run.clusterMap.begin() + (seg.textStart - run.start + seg.textLength));
        // The run's cluster map counts glyphs from the start of the run, but the renderer sees
        // only the segment's glyphs. Entries 4 4 6 with glyphStart 4 become 0 0 2.
        for (uint16_t& m : map) m = static_cast<uint16_t>(m - seg.glyphStart);
        DWRITE_GLYPH_RUN_DESCRIPTION description{style.locale.c_str(), m_text.data() + seg.textStart,
                                                 seg.textLength, map.data(), seg.textStart};
        // Right-to-left glyphs start from the segment's right edge. The underline and
        // strikethrough below start from the left edge in both directions.
        const float x = originX + line.x + seg.x + (rtl ? seg.width : 0);
        const HRESULT hr = renderer->DrawGlyphRun(context, x, baselineY, DWRITE_MEASURING_MODE_NATURAL,
                                                  &glyphRun, &description, style.effect.Get());
        if (FAILED(hr)) return hr;
      }
      if ((style.underline || style.strikethrough) && run.font && seg.width > 0) {
        const DWRITE_FONT_METRICS& fm = run.font->metrics;
        // Turns font design units into layout units: at size 20 with 1000 units per em, a
        // thickness of 100 becomes 2.
        const float scale = run.size / fm.designUnitsPerEm;
        const DWRITE_READING_DIRECTION direction =
            rtl ? DWRITE_READING_DIRECTION_RIGHT_TO_LEFT : DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
        const float x = originX + line.x + seg.x;
        if (style.underline) {
          DWRITE_UNDERLINE underline{seg.width,
                                     std::max(fm.underlineThickness * scale, 0.0f),
                                     -fm.underlinePosition * scale,
                                     (fm.ascent + fm.descent) * scale,
                                     direction,
                                     DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM,
                                     style.locale.c_str(),
                                     DWRITE_MEASURING_MODE_NATURAL};
          const HRESULT hr = renderer->DrawUnderline(context, x, baselineY, &underline, style.effect.Get());
          if (FAILED(hr)) return hr;
        }
        if (style.strikethrough) {
          DWRITE_STRIKETHROUGH strike{seg.width,
                                      std::max(fm.strikethroughThickness * scale, 0.0f),
                                      -fm.strikethroughPosition * scale,
                                      direction,
                                      DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM,
                                      style.locale.c_str(),
                                      DWRITE_MEASURING_MODE_NATURAL};
          const HRESULT hr = renderer->DrawStrikethrough(context, x, baselineY, &strike, style.effect.Get());
          if (FAILED(hr)) return hr;
        }
      }
    }
    if (line.ellipsis) {
      const HRESULT hr = DrawEllipsis(context, renderer, line, originX, originY);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

}  // namespace TQ::Platform::DWrite
