/*
 * Breaks the shaped clusters into lines, gives each line its height and baseline, trims what does
 * not fit the box and fills in the layout's metrics. MakeLines runs the sequence and needs the
 * clusters, runs and boundary flags that Build has prepared. Heights must be known before Trim,
 * which decides by them which lines are visible, and Trim must precede LayOutLine, which is given
 * the number of clusters to keep. ShapeEllipsis and EllipsisWidth serve the trimming sign.
 */
#include <algorithm>
#include <cfloat>
#include <vector>

#include "platform/dwrite/layout_breaks.h"
#include "platform/dwrite/layout_fonts.h"
#include "platform/dwrite/layout_lines.h"
#include "platform/dwrite/layout_text_impl.h"

namespace TQ::Platform::DWrite {

void CTextLayout::MakeLines() {
  const uint32_t length = static_cast<uint32_t>(m_text.size());
  std::vector<LineCluster> fit(m_clusters.size());
  for (size_t i = 0; i < m_clusters.size(); ++i) {
    const Cluster& c = m_clusters[i];
    fit[i].advance = c.advance;
    fit[i].whitespace = c.whitespace;
    fit[i].breakAfter = c.breakAfter;
    // Either sign of a forced break is enough: a break character in the cluster, or the boundary
    // flag after it.
    fit[i].hardBreakAfter = c.newline > 0 || (m_bounds[c.start + c.length] & BoundaryHardBreak);
  }
  std::vector<FittedLine> fitted;
  const bool wrap = m_props.wordWrapping != DWRITE_WORD_WRAPPING_NO_WRAP;
  FitLines(fit.data(), static_cast<uint32_t>(fit.size()), m_maxWidth, wrap, fitted);
  // Build has emptied m_lines, so these are fresh lines; trailingLength below is added up from its
  // initial value.
  m_lines.resize(fitted.size());
  for (size_t i = 0; i < fitted.size(); ++i) {
    Line& line = m_lines[i];
    line.firstCluster = fitted[i].firstCluster;
    line.clusterCount = fitted[i].clusterCount;
    line.width = fitted[i].width;
    line.trailingWidth = fitted[i].trailingWidth;
    const Cluster& first = m_clusters[line.firstCluster];
    // Relies on each fitted line having at least one cluster; with a count of zero the index would
    // step back before the line.
    const Cluster& last = m_clusters[line.firstCluster + line.clusterCount - 1];
    line.textStart = first.start;
    line.length = last.start + last.length - first.start;
    line.newlineLength = last.newline;
    // Counts the trailing white space in code units, including the line break itself, by walking
    // back from the line's end.
    for (uint32_t c = line.firstCluster + line.clusterCount;
         c > line.firstCluster && m_clusters[c - 1].whitespace; --c)
      line.trailingLength += m_clusters[c - 1].length;
    line.style = m_styleOf[line.textStart];
  }
  // An empty text, or one that ends with a line break, ends with an empty line.
  if (m_lines.empty() || m_lines.back().newlineLength > 0) {
    // For "a" and a line feed, this second line starts at position 2 and has no clusters. It takes
    // the style of the last character, or style 0 in an empty text, so that LineHeight can still
    // give it a height.
    Line line;
    line.firstCluster = static_cast<uint32_t>(m_clusters.size());
    line.textStart = length;
    line.style = length ? m_styleOf[length - 1] : 0;
    m_lines.push_back(line);
  }
  m_contentWidth = 0;
  for (Line& line : m_lines) {
    line.keptClusters = line.clusterCount;
    // Measured before trimming, so the content width tells how wide the lines are untrimmed.
    m_contentWidth = std::max(m_contentWidth, line.width);
  }
  float y = 0;
  for (Line& line : m_lines) {
    LineHeight(line);
    line.y = y;
    y += line.height;
  }
  Trim();
  for (Line& line : m_lines) LayOutLine(line, line.keptClusters);
  // The box: alignment within the width, the paragraph within the height.
  float top = 0;
  if (m_maxHeight < kUnbounded) {
    // The offset turns negative when the text is taller than the box: 120 high in a box of 100
    // starts at -20 for far alignment and at -10 for centred.
    if (m_props.paragraphAlignment == DWRITE_PARAGRAPH_ALIGNMENT_FAR) top = m_maxHeight - y;
    if (m_props.paragraphAlignment == DWRITE_PARAGRAPH_ALIGNMENT_CENTER) top = (m_maxHeight - y) / 2;
  }
  float width = 0, widthWithSpace = 0, left = FLT_MAX;
  uint8_t deepest = 0;
  for (const Run& run : m_runs) deepest = std::max(deepest, run.level);
  for (Line& line : m_lines) {
    // The offset is added after Trim, which compares line positions counted from the top of the
    // text.
    line.y += top;
    const float shown = line.width + (line.ellipsis ? EllipsisWidth() : 0);
    width = std::max(width, shown);
    widthWithSpace = std::max(widthWithSpace, shown + line.trailingWidth);
    // In right-to-left text the trailing white space lies at the left edge, so it is skipped to
    // find where the visible text begins.
    left = std::min(left, line.x + (RightToLeft() ? line.trailingWidth : 0));
  }
  m_metrics.left = left == FLT_MAX ? 0 : left;
  m_metrics.top = top;
  m_metrics.width = width;
  m_metrics.widthIncludingTrailingWhitespace = widthWithSpace;
  m_metrics.height = y;
  m_metrics.layoutWidth = m_maxWidth;
  m_metrics.layoutHeight = m_maxHeight;
  // The depth counts levels from 1, so plain left-to-right text at level 0 reports 1.
  m_metrics.maxBidiReorderingDepth = static_cast<uint32_t>(deepest) + 1;
  m_metrics.lineCount = static_cast<uint32_t>(m_lines.size());
}

// Takes the largest ascent, descent and gap among the line's fonts, each on its own, so a mixed
// line has room for all of them. The spacing method is applied to that result at the end.
void CTextLayout::LineHeight(Line& line) {
  float ascent = 0, descent = 0, gap = 0;
  bool any = false;
  auto take = [&](const ResolvedFont* font, float size) {
    if (!font) return;
    // Font metrics are in design units: at size 12 with 2048 units per em, an ascent of 1854
    // becomes about 10.86.
    const float scale = size / font->metrics.designUnitsPerEm;
    ascent = std::max(ascent, font->metrics.ascent * scale);
    descent = std::max(descent, font->metrics.descent * scale);
    gap = std::max(gap, font->metrics.lineGap * scale);
    any = true;
  };
  uint32_t lastRun = UINT32_MAX;
  for (uint32_t c = line.firstCluster; c < line.firstCluster + line.clusterCount; ++c) {
    const uint32_t r = m_clusters[c].run;
    // The clusters of a run are neighbours, so remembering the last run is enough to measure each
    // one once.
    if (r == lastRun) continue;
    lastRun = r;
    take(m_runs[r].font.get(), m_runs[r].size);
  }
  // Reached for an empty line and for runs without a font; the line's own style then supplies the
  // metrics.
  if (!any) {
    const RangeStyle& rs = m_styles[line.style];
    auto font = ResolveFont(m_factory.Get(), rs.collection.Get(), rs.family, rs.weight, rs.stretch, rs.style);
    if (!font) {
      const std::u16string fallback = FallbackFamily(rs.family, u'A');
      if (!fallback.empty())
        font = ResolveFont(m_factory.Get(), nullptr, fallback, rs.weight, rs.stretch, rs.style);
    }
    take(font.get(), rs.size);
    if (!any) {
      // Without any font the height equals the font size: size 10 gives 8 above the baseline and 2
      // below.
      ascent = rs.size * 0.8f;
      descent = rs.size * 0.2f;
    }
  }
  // The gap counts towards the height but not the baseline, so it ends up below the text.
  line.baseline = ascent;
  line.height = ascent + descent + gap;
  switch (m_props.lineSpacingMethod) {
    case DWRITE_LINE_SPACING_METHOD_UNIFORM:
      line.height = m_props.lineSpacing;
      line.baseline = m_props.baseline;
      break;
    case DWRITE_LINE_SPACING_METHOD_PROPORTIONAL:
      line.height *= m_props.lineSpacing;
      line.baseline *= m_props.baseline;
      break;
    default:
      break;
  }
}

void CTextLayout::ShapeEllipsis(uint32_t style) {
  if (m_ellipsisShaped) return;
  // Set before the work starts, so a failed attempt is not repeated for each trimmed line. The
  // first line that needs the sign settles its style until Build clears the flag.
  m_ellipsisShaped = true;
  m_ellipsisRun = Run();
  const RangeStyle& rs = m_styles[style];
  auto font = ResolveFont(m_factory.Get(), rs.collection.Get(), rs.family, rs.weight, rs.stretch, rs.style);
  if (!font || !HasCharacter(*font, kEllipsis)) {
    const std::u16string fallback = FallbackFamily(rs.family, kEllipsis);
    if (!fallback.empty()) {
      if (auto other = ResolveFont(m_factory.Get(), nullptr, fallback, rs.weight, rs.stretch, rs.style))
        font = other;
    }
  }
  // Leaving early keeps the run empty, which EllipsisWidth reads as width 0, and Trim then shows
  // no sign.
  if (!font || !font->face) return;
  uint16_t glyph = 0;
  const uint32_t cp = kEllipsis;
  if (FAILED(font->face->GetGlyphIndices(&cp, 1, &glyph))) return;
  DWRITE_GLYPH_METRICS gm{};
  if (FAILED(font->face->GetDesignGlyphMetrics(&glyph, 1, &gm, false))) return;
  m_ellipsisRun.font = font;
  m_ellipsisRun.size = rs.size;
  m_ellipsisRun.style = style;
  m_ellipsisRun.glyphs.assign(1, glyph);
  m_ellipsisRun.advances.assign(1, gm.advanceWidth * rs.size / font->metrics.designUnitsPerEm);
  m_ellipsisRun.offsets.assign(1, DWRITE_GLYPH_OFFSET{0, 0});
  m_ellipsisRun.clusterMap.assign(1, 0);
  m_ellipsisRun.length = 1;
}

// A sign that is not an IEllipsisSign reports its own width, and a failed, non-finite or negative
// one counts as 0. For the built-in sign the width comes from the shaped run, so ShapeEllipsis
// must have run before.
float CTextLayout::EllipsisWidth() const {
  if (!m_props.trimmingSign) return 0;
  TComPtr<IEllipsisSign> ours;
  if (FAILED(TComPtr<IDWriteInlineObject>(m_props.trimmingSign).As(&ours))) {
    DWRITE_INLINE_OBJECT_METRICS metrics{};
    if (SUCCEEDED(m_props.trimmingSign->GetMetrics(&metrics)) && std::isfinite(metrics.width) &&
        metrics.width > 0)
      return metrics.width;
    return 0;
  }
  return m_ellipsisRun.advances.empty() ? 0 : m_ellipsisRun.advances[0];
}

void CTextLayout::Trim() {
  if (m_props.trimming.granularity == DWRITE_TRIMMING_GRANULARITY_NONE) return;
  size_t visibleEnd = m_lines.size();
  if (m_maxHeight < kUnbounded) {
    visibleEnd = 1;
    while (visibleEnd < m_lines.size() &&
           m_lines[visibleEnd].y + m_lines[visibleEnd].height <= m_maxHeight + 0.01f)
      ++visibleEnd;
  }
  // An unbounded width becomes FLT_MAX, so a line is then trimmed only because lines below it are
  // hidden.
  const float boxWidth = m_maxWidth < kUnbounded ? m_maxWidth : FLT_MAX;
  for (size_t l = 0; l < m_lines.size(); ++l) {
    Line& line = m_lines[l];
    if (l >= visibleEnd) {
      line.hidden = true;
      line.keptClusters = 0;
      continue;
    }
    // The last visible line gets the sign even when it fits the width, to show that text follows
    // below.
    const bool cutBelow = l + 1 == visibleEnd && visibleEnd < m_lines.size();
    if (!cutBelow && !(line.width > boxWidth + 0.01f)) continue;
    const uint32_t lastStyle = line.clusterCount
                                   ? m_styleOf[m_clusters[line.firstCluster + line.clusterCount - 1].start]
                                   : line.style;
    ShapeEllipsis(lastStyle);
    const float signWidth = EllipsisWidth();
    uint32_t kept = line.clusterCount;
    double content = line.width;
    while (kept > 0 && m_clusters[line.firstCluster + kept - 1].whitespace) --kept;
    while (kept > 0 && content + signWidth > boxWidth) {
      content -= m_clusters[line.firstCluster + kept - 1].advance;
      --kept;
      while (kept > 0 && m_clusters[line.firstCluster + kept - 1].whitespace) --kept;
    }
    if (m_props.trimming.granularity == DWRITE_TRIMMING_GRANULARITY_WORD && kept < line.clusterCount) {
      while (kept > 0 && !m_clusters[line.firstCluster + kept - 1].breakAfter) --kept;
      while (kept > 0 && m_clusters[line.firstCluster + kept - 1].whitespace) --kept;
    }
    line.keptClusters = kept;
    line.trimmed = true;
    // The line counts as trimmed either way; the sign is shown only when there is one with a
    // width.
    line.ellipsis = m_props.trimmingSign && signWidth > 0;
  }
}

}  // namespace TQ::Platform::DWrite
