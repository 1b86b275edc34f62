/*
 * Keeps a text together with the styles set on its ranges, and declares the state that layout
 * derives from both. Each code unit carries an index into a table of styles: range setters rewrite
 * those indices through Apply, and range getters read them and widen the answer through Answer. A
 * new size, or a style change that reaches any text, ends in Changed, which clears the built flag
 * so that the derived runs, clusters and lines count as stale. Those pieces name one another by
 * index instead of by pointer, so an index means something only against the vectors of the same
 * build.
 */
#pragma once
// Inside the text layout: the layout object and the pieces its stages hand on to one another.
// Itemising and shaping (layout_itemize.cpp) make the runs and clusters, line breaking
// (layout_line_breaks.cpp) makes and trims the lines, placing (layout_placement.cpp) sets the
// clusters on them and answers the metrics, hit tests and drawing.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dwrite/layout_fonts.h"
#include "platform/dwrite/layout_format.h"

namespace TQ::Platform::DWrite {

// A width or height from here on counts as unbounded.
constexpr float kUnbounded = 1e30f;
constexpr char16_t kEllipsis = 0x2026;

// Recognised by layouts, which show it as U+2026 in the font of the trimmed line's end.
struct IEllipsisSign : IDWriteInlineObject {
  using Base = IDWriteInlineObject;
  // The interface adds no methods, so this id is all that tells the sign from any other inline
  // object.
  static constexpr IID kIID = StandInGuid(0x4F0);

 protected:
  // Protected, so that nobody can delete the object through an interface pointer; its life ends
  // through Release.
  ~IEllipsisSign() = default;
};

// The properties of one range of the text.
struct RangeStyle {
  std::u16string family;
  TComPtr<IDWriteFontCollection> collection;
  DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
  DWRITE_FONT_STYLE style = DWRITE_FONT_STYLE_NORMAL;
  DWRITE_FONT_STRETCH stretch = DWRITE_FONT_STRETCH_NORMAL;
  float size = 12;
  bool underline = false;
  bool strikethrough = false;
  TComPtr<IUnknown> effect;
  std::u16string locale;

  // Apply uses this to find an equal style it can share. Collection and effect compare by pointer,
  // so two distinct objects with the same content make two styles, and names compare exactly,
  // including upper and lower case.
  bool operator==(const RangeStyle& o) const {
    return family == o.family && collection.Get() == o.collection.Get() && weight == o.weight &&
           style == o.style && stretch == o.stretch && size == o.size && underline == o.underline &&
           strikethrough == o.strikethrough && effect.Get() == o.effect.Get() && locale == o.locale;
  }
};

// A piece of text shaped in one font, one script and one bidi level.
struct Run {
  uint32_t start = 0;
  uint32_t length = 0;
  uint32_t style = 0;
  uint8_t level = 0;
  DWRITE_SCRIPT_ANALYSIS script{};
  // Shared ownership: the font lives at least as long as any run that was shaped with it.
  std::shared_ptr<const ResolvedFont> font;
  float size = 12;
  // The 16-bit elements are the analyzer's. GetGlyphs refuses more than 65535 code units or glyphs
  // in one call, so a run shaped in one call has to stay within that.
  std::vector<uint16_t> clusterMap;
  std::vector<uint16_t> glyphs;
  std::vector<float> advances;
  std::vector<DWRITE_GLYPH_OFFSET> offsets;
};

// Code units and the glyphs that draw them, kept together as one unit for breaking and placing.
// The run is held as an index, which stays good when the vector of runs grows and moves its
// elements.
struct Cluster {
  uint32_t start = 0;
  uint32_t length = 0;
  uint32_t run = 0;
  uint32_t glyphStart = 0;
  uint32_t glyphCount = 0;
  float advance = 0;
  uint8_t newline = 0;  // code units of line break characters
  bool whitespace = false;
  bool breakAfter = false;
};

// Glyphs of one run that stand side by side on a line.
struct Segment {
  uint32_t run = 0;
  uint32_t glyphStart = 0;
  uint32_t glyphCount = 0;
  uint32_t textStart = 0;
  uint32_t textLength = 0;
  float x = 0;
  float width = 0;
  uint8_t level = 0;
};

// clusterCount and keptClusters are separate counts, so a trimmed line still knows the full
// stretch of text it covers as well as the part it shows.
struct Line {
  uint32_t firstCluster = 0;
  uint32_t clusterCount = 0;
  // Clusters shown (the rest are trimmed away).
  uint32_t keptClusters = 0;
  uint32_t textStart = 0;
  uint32_t length = 0;
  uint32_t trailingLength = 0;
  uint32_t newlineLength = 0;
  float width = 0;
  float trailingWidth = 0;
  float x = 0;
  float y = 0;
  float height = 0;
  float baseline = 0;
  bool trimmed = false;
  bool hidden = false;
  bool ellipsis = false;
  float ellipsisX = 0;
  uint32_t style = 0;
  // Cluster indices in visual order and their x from the line's x.
  std::vector<uint32_t> visual;
  std::vector<float> clusterX;
  std::vector<uint8_t> levels;  // effective level per visual position
  std::vector<Segment> segments;
};

class CTextLayout final : public TFormat<IDWriteTextLayout> {
 public:
  CTextLayout(IDWriteFactory* factory, const FormatProps& props, const char16_t* text, uint32_t length,
              float maxWidth, float maxHeight)
      : TFormat(props),
        m_factory(factory),
        m_text(text, length),
        m_maxWidth(maxWidth),
        m_maxHeight(maxHeight) {
    // Style 0 takes over the format's font and locale. Underline, strikethrough and drawing effect
    // are not copied from the format, so they start as off and null and exist only where a range
    // setter puts them.
    RangeStyle base;
    base.family = props.family;
    base.collection = props.collection;
    base.weight = props.weight;
    base.style = props.style;
    base.stretch = props.stretch;
    base.size = props.size;
    base.locale = props.locale;
    m_styles.push_back(base);
    // One entry for each code unit, all on style 0; an empty text leaves the vector empty, which
    // StyleAt has to allow for.
    m_styleOf.assign(length, 0);
  }

  // Layout.
  HRESULT SetMaxWidth(float maxWidth) override {
    // Written as a negated comparison so that NaN is refused along with negative widths: NaN >= 0
    // is false, while a plain maxWidth < 0 would let it through. Zero is accepted.
    if (!(maxWidth >= 0)) return E_INVALIDARG;
    m_maxWidth = maxWidth;
    Changed();
    return S_OK;
  }
  HRESULT SetMaxHeight(float maxHeight) override {
    // Refuses NaN and negative heights in the same way as the width.
    if (!(maxHeight >= 0)) return E_INVALIDARG;
    m_maxHeight = maxHeight;
    Changed();
    return S_OK;
  }
  float GetMaxWidth() override { return m_maxWidth; }
  float GetMaxHeight() override { return m_maxHeight; }

  // Range properties.
  using TFormat::GetFontCollection;
  using TFormat::GetFontFamilyName;
  using TFormat::GetFontFamilyNameLength;
  using TFormat::GetFontSize;
  using TFormat::GetFontStretch;
  using TFormat::GetFontStyle;
  using TFormat::GetFontWeight;
  // The range setters check their value first and then hand Apply a small change to make on a copy
  // of a style. The lambdas may capture by reference because Apply has finished with them when it
  // returns. A collection is stored unchecked, so null is a possible value of the style.
  HRESULT SetFontCollection(IDWriteFontCollection* collection, DWRITE_TEXT_RANGE range) override {
    return Apply(range, [&](RangeStyle& s) { s.collection = collection; });
  }
  HRESULT SetFontFamilyName(const char16_t* family, DWRITE_TEXT_RANGE range) override {
    if (!family) return E_INVALIDARG;
    // Copied before Apply, so the length of the caller's string is found once and not again for
    // each style that is changed.
    std::u16string name(family);
    return Apply(range, [&](RangeStyle& s) { s.family = name; });
  }
  HRESULT SetFontWeight(DWRITE_FONT_WEIGHT weight, DWRITE_TEXT_RANGE range) override {
    if (!ValidWeight(weight)) return E_INVALIDARG;
    return Apply(range, [&](RangeStyle& s) { s.weight = weight; });
  }
  HRESULT SetFontStyle(DWRITE_FONT_STYLE style, DWRITE_TEXT_RANGE range) override {
    if (!ValidStyle(style)) return E_INVALIDARG;
    return Apply(range, [&](RangeStyle& s) { s.style = style; });
  }
  HRESULT SetFontStretch(DWRITE_FONT_STRETCH stretch, DWRITE_TEXT_RANGE range) override {
    if (!ValidStretch(stretch)) return E_INVALIDARG;
    return Apply(range, [&](RangeStyle& s) { s.stretch = stretch; });
  }
  HRESULT SetFontSize(float size, DWRITE_TEXT_RANGE range) override {
    if (!ValidSize(size)) return E_INVALIDARG;
    return Apply(range, [&](RangeStyle& s) { s.size = size; });
  }
  HRESULT SetUnderline(bool underline, DWRITE_TEXT_RANGE range) override {
    return Apply(range, [&](RangeStyle& s) { s.underline = underline; });
  }
  HRESULT SetStrikethrough(bool strikethrough, DWRITE_TEXT_RANGE range) override {
    return Apply(range, [&](RangeStyle& s) { s.strikethrough = strikethrough; });
  }
  HRESULT SetDrawingEffect(IUnknown* effect, DWRITE_TEXT_RANGE range) override {
    return Apply(range, [&](RangeStyle& s) { s.effect = effect; });
  }
  HRESULT SetInlineObject(IDWriteInlineObject*, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  HRESULT SetTypography(IDWriteTypography*, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  HRESULT SetLocaleName(const char16_t* locale, DWRITE_TEXT_RANGE range) override {
    if (!locale) return E_INVALIDARG;
    std::u16string name(locale);
    return Apply(range, [&](RangeStyle& s) { s.locale = name; });
  }

  // These overloads take a text position; the ones without a position, kept visible by the using
  // declarations above, still answer for the format as a whole. Each passes Answer a comparison of
  // just its own property, so the reported range ignores differences in the others.
  HRESULT GetFontCollection(uint32_t position, IDWriteFontCollection** collection,
                            DWRITE_TEXT_RANGE* range) override {
    if (!collection) return E_INVALIDARG;
    Answer(position, range,
           [](const RangeStyle& a, const RangeStyle& b) { return a.collection.Get() == b.collection.Get(); });
    return StyleAt(position).collection.CopyTo(collection);
  }
  // The count leaves out the terminating null: a family named "Arial" gives 5.
  HRESULT GetFontFamilyNameLength(uint32_t position, uint32_t* length, DWRITE_TEXT_RANGE* range) override {
    if (!length) return E_INVALIDARG;
    Answer(position, range, [](const RangeStyle& a, const RangeStyle& b) { return a.family == b.family; });
    *length = static_cast<uint32_t>(StyleAt(position).family.size());
    return S_OK;
  }
  HRESULT GetFontFamilyName(uint32_t position, char16_t* name, uint32_t size,
                            DWRITE_TEXT_RANGE* range) override {
    // The range is filled in before the name is copied, so the caller has it even if CopyName
    // reports a failure.
    Answer(position, range, [](const RangeStyle& a, const RangeStyle& b) { return a.family == b.family; });
    return CopyName(StyleAt(position).family, name, size);
  }
  HRESULT GetFontWeight(uint32_t position, DWRITE_FONT_WEIGHT* weight, DWRITE_TEXT_RANGE* range) override {
    if (!weight) return E_INVALIDARG;
    Answer(position, range, [](const RangeStyle& a, const RangeStyle& b) { return a.weight == b.weight; });
    *weight = StyleAt(position).weight;
    return S_OK;
  }
  HRESULT GetFontStyle(uint32_t position, DWRITE_FONT_STYLE* style, DWRITE_TEXT_RANGE* range) override {
    if (!style) return E_INVALIDARG;
    Answer(position, range, [](const RangeStyle& a, const RangeStyle& b) { return a.style == b.style; });
    *style = StyleAt(position).style;
    return S_OK;
  }
  HRESULT GetFontStretch(uint32_t position, DWRITE_FONT_STRETCH* stretch, DWRITE_TEXT_RANGE* range) override {
    if (!stretch) return E_INVALIDARG;
    Answer(position, range, [](const RangeStyle& a, const RangeStyle& b) { return a.stretch == b.stretch; });
    *stretch = StyleAt(position).stretch;
    return S_OK;
  }
  HRESULT GetFontSize(uint32_t position, float* size, DWRITE_TEXT_RANGE* range) override {
    if (!size) return E_INVALIDARG;
    Answer(position, range, [](const RangeStyle& a, const RangeStyle& b) { return a.size == b.size; });
    *size = StyleAt(position).size;
    return S_OK;
  }
  HRESULT GetUnderline(uint32_t position, bool* underline, DWRITE_TEXT_RANGE* range) override {
    if (!underline) return E_INVALIDARG;
    Answer(position, range,
           [](const RangeStyle& a, const RangeStyle& b) { return a.underline == b.underline; });
    *underline = StyleAt(position).underline;
    return S_OK;
  }
  HRESULT GetStrikethrough(uint32_t position, bool* strikethrough, DWRITE_TEXT_RANGE* range) override {
    if (!strikethrough) return E_INVALIDARG;
    Answer(position, range,
           [](const RangeStyle& a, const RangeStyle& b) { return a.strikethrough == b.strikethrough; });
    *strikethrough = StyleAt(position).strikethrough;
    return S_OK;
  }
  HRESULT GetDrawingEffect(uint32_t position, IUnknown** effect, DWRITE_TEXT_RANGE* range) override {
    if (!effect) return E_INVALIDARG;
    Answer(position, range,
           [](const RangeStyle& a, const RangeStyle& b) { return a.effect.Get() == b.effect.Get(); });
    return StyleAt(position).effect.CopyTo(effect);
  }

  HRESULT Draw(void* context, IDWriteTextRenderer* renderer, float originX, float originY) override;
  HRESULT GetLineMetrics(DWRITE_LINE_METRICS* metrics, uint32_t maxCount, uint32_t* actual) override;
  HRESULT GetMetrics(DWRITE_TEXT_METRICS* metrics) override;
  HRESULT GetOverhangMetrics(DWRITE_OVERHANG_METRICS* overhangs) override;
  HRESULT GetClusterMetrics(DWRITE_CLUSTER_METRICS* metrics, uint32_t maxCount, uint32_t* actual) override;
  HRESULT DetermineMinWidth(float* minWidth) override;
  HRESULT HitTestPoint(float x, float y, bool* isTrailingHit, bool* isInside,
                       DWRITE_HIT_TEST_METRICS* metrics) override;
  HRESULT HitTestTextPosition(uint32_t position, bool isTrailingHit, float* x, float* y,
                              DWRITE_HIT_TEST_METRICS* metrics) override;
  HRESULT HitTestTextRange(uint32_t position, uint32_t length, float originX, float originY,
                           DWRITE_HIT_TEST_METRICS* metrics, uint32_t maxCount, uint32_t* actual) override;

 protected:
  // Only marks the build as stale. The old runs and lines stay in memory until the next build, so
  // nothing may read them without looking at m_built first.
  void Changed() override { m_built = false; }

 private:
  template <class F>
  HRESULT Apply(DWRITE_TEXT_RANGE range, F change);
  template <class Same>
  void Answer(uint32_t position, DWRITE_TEXT_RANGE* range, Same same);
  // Positions past the end take the style of the last unit: in a text of 3 units, position 7 reads
  // unit 2. An empty text has no units and answers with style 0, which the constructor makes. The
  // reference may dangle after Apply, which can grow the table.
  const RangeStyle& StyleAt(uint32_t position) const {
    return m_styleOf.empty() ? m_styles[0]
                             : m_styles[m_styleOf[std::min<size_t>(position, m_styleOf.size() - 1)]];
  }

  HRESULT Build();
  void Itemize(IDWriteTextAnalyzer* analyzer);
  void Shape(IDWriteTextAnalyzer* analyzer, Run& run);
  void MakeClusters();
  void MakeLines();
  void LayOutLine(Line& line, uint32_t kept);
  void LineHeight(Line& line);
  void Trim();
  void ShapeEllipsis(uint32_t style);
  float EllipsisWidth() const;
  bool RightToLeft() const { return m_props.readingDirection == DWRITE_READING_DIRECTION_RIGHT_TO_LEFT; }
  // With an unbounded maximum, such as 3.4e38, the content's own width serves as the box, since a
  // position computed from so large a float would lose all its precision.
  float BoxWidth() const { return m_maxWidth < kUnbounded ? m_maxWidth : m_contentWidth; }
  uint32_t ClusterAt(uint32_t position) const;
  uint32_t LineOfCluster(uint32_t cluster) const;
  uint32_t ClusterStart(uint32_t position) const;
  void FillHit(const Line& line, uint32_t visual, DWRITE_HIT_TEST_METRICS& hit) const;
  HRESULT DrawEllipsis(void* context, IDWriteTextRenderer* renderer, const Line& line, float originX,
                       float originY);

  TComPtr<IDWriteFactory> m_factory;
  std::u16string m_text;
  float m_maxWidth;
  float m_maxHeight;
  // Grows only: styles are appended and never removed or altered in place, so indices already
  // given out stay good and entry 0 stays the style taken from the format.
  std::vector<RangeStyle> m_styles;
  // Runs parallel to m_text, one entry per code unit, each a valid index into m_styles.
  std::vector<uint32_t> m_styleOf;

  // What Build makes.
  bool m_built = false;
  std::vector<uint8_t> m_bounds;
  std::vector<uint8_t> m_levels;
  std::vector<DWRITE_SCRIPT_ANALYSIS> m_scripts;
  std::vector<Run> m_runs;
  std::vector<Cluster> m_clusters;
  std::vector<Line> m_lines;
  float m_contentWidth = 0;
  DWRITE_TEXT_METRICS m_metrics{};
  Run m_ellipsisRun;
  bool m_ellipsisShaped = false;
  TComPtr<IDWriteTextAnalyzer> m_analyzer;
};

// Changes a property over a range by moving its units to other styles, never by editing a style
// that units outside the range may share. In a text of 10 units on style 0, making units 2 to 4
// bold appends style 1 and leaves the indices 0,0,1,1,1,0,0,0,0,0. Making them normal again finds
// style 0 and appends nothing.
template <class F>
HRESULT CTextLayout::Apply(DWRITE_TEXT_RANGE range, F change) {
  const uint32_t length = static_cast<uint32_t>(m_text.size());
  // A range that touches no text succeeds without a change, and an existing build stays valid.
  if (range.startPosition >= length || range.length == 0) return S_OK;
  // The length is cut to what remains before it is added, so a caller may pass UINT32_MAX for "to
  // the end": with start 2 in 10 units, min(UINT32_MAX, 8) gives end 10, where a direct sum would
  // wrap around.
  const uint32_t end = range.startPosition + std::min(range.length, length - range.startPosition);
  // Each style met in the range maps to one changed style.
  std::vector<std::pair<uint32_t, uint32_t>> mapped;
  for (uint32_t i = range.startPosition; i < end; ++i) {
    const uint32_t old = m_styleOf[i];
    uint32_t target = UINT32_MAX;
    // The change runs once per distinct old style and not once per unit, so a long range in one
    // style costs a single comparison with the table.
    for (const auto& [from, to] : mapped) {
      if (from == old) target = to;
    }
    if (target == UINT32_MAX) {
      RangeStyle changed = m_styles[old];
      change(changed);
      // Looks for an equal style before adding one, which keeps the table from growing when
      // properties are switched back and forth.
      for (uint32_t s = 0; s < m_styles.size() && target == UINT32_MAX; ++s) {
        if (m_styles[s] == changed) target = s;
      }
      if (target == UINT32_MAX) {
        target = static_cast<uint32_t>(m_styles.size());
        m_styles.push_back(std::move(changed));
      }
      mapped.emplace_back(old, target);
    }
    m_styleOf[i] = target;
  }
  Changed();
  return S_OK;
}

// Reports the widest stretch around the position in which one property stays the same. It compares
// values and not style indices, so the stretch can cross several styles: if units 0 to 3 and 4 to
// 7 differ only in weight, asking for the size at unit 2 gives start 0, length 8.
template <class Same>
void CTextLayout::Answer(uint32_t position, DWRITE_TEXT_RANGE* range, Same same) {
  if (!range) return;
  const uint32_t length = static_cast<uint32_t>(m_text.size());
  // Positions at or after the end share one range that starts at the end of the text and reaches
  // to UINT32_MAX: for 5 units and position 9 it starts at 5. An empty text answers this way for
  // every position.
  if (length == 0 || position >= length) {
    range->startPosition = position >= length ? length : position;
    range->length = UINT32_MAX - range->startPosition;
    return;
  }
  const RangeStyle& here = m_styles[m_styleOf[position]];
  uint32_t first = position, last = position + 1;
  while (first > 0 && same(m_styles[m_styleOf[first - 1]], here)) --first;
  while (last < length && same(m_styles[m_styleOf[last]], here)) ++last;
  range->startPosition = first;
  range->length = last - first;
}

}  // namespace TQ::Platform::DWrite
