#include "platform/dwrite/layout_text.h"

#include <algorithm>
#include <cfloat>
#include <memory>
#include <vector>

#include "platform/dwrite/layout_breaks.h"
#include "platform/dwrite/layout_fonts.h"
#include "platform/dwrite/layout_lines.h"
#include "platform/dwrite/text_layout.h"

namespace TQ::Platform::DWrite {
namespace {

// Runs are shaped in pieces of at most this many code units, so that glyph indices and cluster
// maps stay within 16 bits and a hostile text cannot make one huge shaping call.
constexpr uint32_t kMaxRunLength = 4096;
// A grapheme cluster longer than a piece makes a piece of its own, up to this many code units
// (its glyphs still within 16 bits); only a longer one is cut.
constexpr uint32_t kMaxClusterPiece = 32768;
// A width or height from here on counts as unbounded.
constexpr float kUnbounded = 1e30f;
constexpr char16_t kEllipsis = 0x2026;

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

uint32_t CodePointAt(const std::u16string& text, uint32_t i) {
  const char16_t c = text[i];
  if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1]))
    return 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  return c;
}

bool IsWhiteSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == 0x3000 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A && c != 0x2007) || c == 0x205F || c == 0x200B || IsLineBreakCharacter(c);
}

// Characters no font needs to show: controls, line breaks, joiners and direction marks.
bool IsIgnorable(uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || IsLineBreakCharacter(static_cast<char16_t>(c)) ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
         c == 0xFEFF || c == 0xAD || (c >= 0xFE00 && c <= 0xFE0F);
}

class CTextFormat final : public TFormat<IDWriteTextFormat> {
 public:
  explicit CTextFormat(const FormatProps& props) : TFormat(props) {}
};

// Recognised by layouts, which show it as U+2026 in the font of the trimmed line's end.
struct IEllipsisSign : IDWriteInlineObject {
  using Base = IDWriteInlineObject;
  static constexpr IID kIID = StandInGuid(0x4F0);

 protected:
  ~IEllipsisSign() = default;
};

// Analysis source and sink for one layout; they live on its stack.
class CAnalysisSource final : public IDWriteTextAnalysisSource {
 public:
  CAnalysisSource(const std::u16string& text, DWRITE_READING_DIRECTION direction,
                  const std::u16string& locale)
      : m_text(text), m_direction(direction), m_locale(locale) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = InterfaceChainHas<IDWriteTextAnalysisSource>(iid) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT GetTextAtPosition(uint32_t position, const char16_t** text, uint32_t* length) override {
    if (!text || !length) return E_INVALIDARG;
    if (position >= m_text.size()) {
      *text = nullptr;
      *length = 0;
    } else {
      *text = m_text.data() + position;
      *length = static_cast<uint32_t>(m_text.size() - position);
    }
    return S_OK;
  }
  HRESULT GetTextBeforePosition(uint32_t position, const char16_t** text, uint32_t* length) override {
    if (!text || !length) return E_INVALIDARG;
    if (position == 0 || position > m_text.size()) {
      *text = nullptr;
      *length = 0;
    } else {
      *text = m_text.data();
      *length = position;
    }
    return S_OK;
  }
  DWRITE_READING_DIRECTION GetParagraphReadingDirection() override { return m_direction; }
  HRESULT GetLocaleName(uint32_t position, uint32_t* length, const char16_t** locale) override {
    if (!length || !locale) return E_INVALIDARG;
    *length = position < m_text.size() ? static_cast<uint32_t>(m_text.size() - position) : 0;
    *locale = m_locale.c_str();
    return S_OK;
  }
  HRESULT GetNumberSubstitution(uint32_t position, uint32_t* length,
                                IDWriteNumberSubstitution** sub) override {
    if (!length || !sub) return E_INVALIDARG;
    *length = position < m_text.size() ? static_cast<uint32_t>(m_text.size() - position) : 0;
    *sub = nullptr;
    return S_OK;
  }

 private:
  const std::u16string& m_text;
  DWRITE_READING_DIRECTION m_direction;
  const std::u16string& m_locale;
};

class CAnalysisSink final : public IDWriteTextAnalysisSink {
 public:
  CAnalysisSink(std::vector<DWRITE_SCRIPT_ANALYSIS>& scripts, std::vector<uint8_t>& levels)
      : m_scripts(scripts), m_levels(levels) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = InterfaceChainHas<IDWriteTextAnalysisSink>(iid) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT SetScriptAnalysis(uint32_t position, uint32_t length,
                            const DWRITE_SCRIPT_ANALYSIS* script) override {
    if (!script) return E_INVALIDARG;
    const size_t end = std::min<size_t>(m_scripts.size(), static_cast<size_t>(position) + length);
    for (size_t i = position; i < end; ++i) m_scripts[i] = *script;
    return S_OK;
  }
  HRESULT SetLineBreakpoints(uint32_t, uint32_t, const DWRITE_LINE_BREAKPOINT*) override { return S_OK; }
  HRESULT SetBidiLevel(uint32_t position, uint32_t length, uint8_t, uint8_t resolved) override {
    const size_t end = std::min<size_t>(m_levels.size(), static_cast<size_t>(position) + length);
    for (size_t i = position; i < end; ++i) m_levels[i] = resolved;
    return S_OK;
  }
  HRESULT SetNumberSubstitution(uint32_t, uint32_t, IDWriteNumberSubstitution*) override { return S_OK; }

 private:
  std::vector<DWRITE_SCRIPT_ANALYSIS>& m_scripts;
  std::vector<uint8_t>& m_levels;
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
  std::shared_ptr<const ResolvedFont> font;
  float size = 12;
  std::vector<uint16_t> clusterMap;
  std::vector<uint16_t> glyphs;
  std::vector<float> advances;
  std::vector<DWRITE_GLYPH_OFFSET> offsets;
};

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
    RangeStyle base;
    base.family = props.family;
    base.collection = props.collection;
    base.weight = props.weight;
    base.style = props.style;
    base.stretch = props.stretch;
    base.size = props.size;
    base.locale = props.locale;
    m_styles.push_back(base);
    m_styleOf.assign(length, 0);
  }

  // Layout.
  HRESULT SetMaxWidth(float maxWidth) override {
    if (!(maxWidth >= 0)) return E_INVALIDARG;
    m_maxWidth = maxWidth;
    Changed();
    return S_OK;
  }
  HRESULT SetMaxHeight(float maxHeight) override {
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
  HRESULT SetFontCollection(IDWriteFontCollection* collection, DWRITE_TEXT_RANGE range) override {
    return Apply(range, [&](RangeStyle& s) { s.collection = collection; });
  }
  HRESULT SetFontFamilyName(const char16_t* family, DWRITE_TEXT_RANGE range) override {
    if (!family) return E_INVALIDARG;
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

  HRESULT GetFontCollection(uint32_t position, IDWriteFontCollection** collection,
                            DWRITE_TEXT_RANGE* range) override {
    if (!collection) return E_INVALIDARG;
    Answer(position, range,
           [](const RangeStyle& a, const RangeStyle& b) { return a.collection.Get() == b.collection.Get(); });
    return StyleAt(position).collection.CopyTo(collection);
  }
  HRESULT GetFontFamilyNameLength(uint32_t position, uint32_t* length, DWRITE_TEXT_RANGE* range) override {
    if (!length) return E_INVALIDARG;
    Answer(position, range, [](const RangeStyle& a, const RangeStyle& b) { return a.family == b.family; });
    *length = static_cast<uint32_t>(StyleAt(position).family.size());
    return S_OK;
  }
  HRESULT GetFontFamilyName(uint32_t position, char16_t* name, uint32_t size,
                            DWRITE_TEXT_RANGE* range) override {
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
  void Changed() override { m_built = false; }

 private:
  template <class F>
  HRESULT Apply(DWRITE_TEXT_RANGE range, F change);
  template <class Same>
  void Answer(uint32_t position, DWRITE_TEXT_RANGE* range, Same same);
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
  std::vector<RangeStyle> m_styles;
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

template <class F>
HRESULT CTextLayout::Apply(DWRITE_TEXT_RANGE range, F change) {
  const uint32_t length = static_cast<uint32_t>(m_text.size());
  if (range.startPosition >= length || range.length == 0) return S_OK;
  const uint32_t end = range.startPosition + std::min(range.length, length - range.startPosition);
  // Each style met in the range maps to one changed style.
  std::vector<std::pair<uint32_t, uint32_t>> mapped;
  for (uint32_t i = range.startPosition; i < end; ++i) {
    const uint32_t old = m_styleOf[i];
    uint32_t target = UINT32_MAX;
    for (const auto& [from, to] : mapped) {
      if (from == old) target = to;
    }
    if (target == UINT32_MAX) {
      RangeStyle changed = m_styles[old];
      change(changed);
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

template <class Same>
void CTextLayout::Answer(uint32_t position, DWRITE_TEXT_RANGE* range, Same same) {
  if (!range) return;
  const uint32_t length = static_cast<uint32_t>(m_text.size());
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

HRESULT CTextLayout::Build() {
  if (m_built) return S_OK;
  m_runs.clear();
  m_clusters.clear();
  m_lines.clear();
  const uint32_t length = static_cast<uint32_t>(m_text.size());
  FindTextBoundaries(m_text.data(), length, m_bounds);
  m_ellipsisShaped = false;
  if (!m_analyzer && m_factory) m_factory->CreateTextAnalyzer(m_analyzer.ReleaseAndGetAddressOf());
  IDWriteTextAnalyzer* analyzer = m_analyzer.Get();
  const uint8_t paragraphLevel = RightToLeft() ? 1 : 0;
  m_levels.assign(length, paragraphLevel);
  m_scripts.assign(length, DWRITE_SCRIPT_ANALYSIS{0, DWRITE_SCRIPT_SHAPES_DEFAULT});
  if (analyzer && length > 0) {
    CAnalysisSource source(m_text, m_props.readingDirection, m_styles[0].locale);
    CAnalysisSink sink(m_scripts, m_levels);
    analyzer->AnalyzeScript(&source, 0, length, &sink);
    if (FAILED(analyzer->AnalyzeBidi(&source, 0, length, &sink))) m_levels.assign(length, paragraphLevel);
  }
  Itemize(analyzer);
  for (Run& run : m_runs) Shape(analyzer, run);
  MakeClusters();
  MakeLines();
  m_built = true;
  return S_OK;
}

void CTextLayout::Itemize(IDWriteTextAnalyzer*) {
  const uint32_t length = static_cast<uint32_t>(m_text.size());
  std::shared_ptr<const ResolvedFont> lastPrimary;
  uint32_t lastPrimaryStyle = UINT32_MAX;
  uint32_t i = 0;
  while (i < length) {
    // One item: the same style, script and level.
    const uint32_t style = m_styleOf[i];
    uint32_t end = i + 1;
    // Items end only between grapheme clusters: a cluster takes the properties of its first
    // character, so that no caret position falls inside one.
    while (end < length &&
           (!(m_bounds[end] & BoundaryCluster) || (m_styleOf[end] == style && m_levels[end] == m_levels[i] &&
                                                   m_scripts[end].script == m_scripts[i].script)))
      ++end;
    const RangeStyle& rs = m_styles[style];
    if (style != lastPrimaryStyle) {
      lastPrimary =
          ResolveFont(m_factory.Get(), rs.collection.Get(), rs.family, rs.weight, rs.stretch, rs.style);
      lastPrimaryStyle = style;
    }
    // Each grapheme cluster takes the primary font when it has the cluster's first character,
    // else the installed family the font configuration offers for it.
    uint32_t at = i;
    std::shared_ptr<const ResolvedFont> current;
    uint32_t runStart = i;
    auto flush = [&](uint32_t stop) {
      while (runStart < stop) {
        uint32_t pieceEnd = stop;
        if (pieceEnd - runStart > kMaxRunLength) {
          // Prefer a break opportunity, then a cluster boundary, then any code point boundary.
          pieceEnd = runStart + kMaxRunLength;
          uint32_t cut = pieceEnd;
          while (cut > runStart + kMaxRunLength / 2 && !(m_bounds[cut] & BoundaryLineBreak)) --cut;
          if (!(m_bounds[cut] & BoundaryLineBreak)) {
            cut = pieceEnd;
            while (cut > runStart && !(m_bounds[cut] & BoundaryCluster)) --cut;
            if (cut == runStart) {
              // One cluster longer than a piece: the piece ends with it.
              cut = pieceEnd;
              while (cut < stop && cut - runStart < kMaxClusterPiece && !(m_bounds[cut] & BoundaryCluster))
                ++cut;
              if (cut < stop && !(m_bounds[cut] & BoundaryCluster)) cut -= IsLow(m_text[cut]) ? 1 : 0;
            }
          }
          pieceEnd = cut;
        }
        Run run;
        run.start = runStart;
        run.length = pieceEnd - runStart;
        run.style = style;
        run.level = m_levels[runStart];
        run.script = m_scripts[runStart];
        run.font = current;
        run.size = rs.size;
        m_runs.push_back(std::move(run));
        runStart = pieceEnd;
      }
    };
    while (at < end) {
      uint32_t next = at + 1;
      while (next < end && !(m_bounds[next] & BoundaryCluster)) ++next;
      const uint32_t cp = CodePointAt(m_text, at);
      std::shared_ptr<const ResolvedFont> wanted = lastPrimary;
      if (!IsIgnorable(cp) && !(lastPrimary && HasCharacter(*lastPrimary, cp))) {
        if (current && current != lastPrimary && HasCharacter(*current, cp)) {
          wanted = current;
        } else {
          const std::u16string fallback = FallbackFamily(rs.family, cp);
          std::shared_ptr<const ResolvedFont> found =
              fallback.empty()
                  ? nullptr
                  : ResolveFont(m_factory.Get(), nullptr, fallback, rs.weight, rs.stretch, rs.style);
          if (found) wanted = found;
        }
      }
      if (!wanted) wanted = current;
      if (at == i) {
        current = wanted;
      } else if (wanted != current) {
        flush(at);
        current = wanted;
      }
      at = next;
    }
    flush(end);
    i = end;
  }
  // A text whose family is missing everywhere still needs a font for its runs' metrics.
  for (Run& run : m_runs) {
    if (!run.font) {
      const RangeStyle& rs = m_styles[run.style];
      const std::u16string fallback = FallbackFamily(rs.family, u'A');
      if (!fallback.empty())
        run.font = ResolveFont(m_factory.Get(), nullptr, fallback, rs.weight, rs.stretch, rs.style);
    }
  }
}

void CTextLayout::Shape(IDWriteTextAnalyzer* analyzer, Run& run) {
  const char16_t* text = m_text.data() + run.start;
  run.clusterMap.assign(run.length, 0);
  bool shaped = false;
  if (analyzer && run.font && run.font->face) {
    std::vector<DWRITE_SHAPING_TEXT_PROPERTIES> textProps(run.length);
    std::vector<DWRITE_SHAPING_GLYPH_PROPERTIES> glyphProps;
    uint32_t maxGlyphs = std::min<uint32_t>(run.length * 3 / 2 + 16, 65535);
    uint32_t count = 0;
    const std::u16string& locale = m_styles[run.style].locale;
    HRESULT hr = E_FAIL;
    for (int attempt = 0; attempt < 4; ++attempt) {
      run.glyphs.resize(maxGlyphs);
      glyphProps.resize(maxGlyphs);
      hr = analyzer->GetGlyphs(text, run.length, run.font->face.Get(), false, run.level & 1, &run.script,
                               locale.c_str(), nullptr, nullptr, nullptr, 0, maxGlyphs, run.clusterMap.data(),
                               textProps.data(), run.glyphs.data(), glyphProps.data(), &count);
      if (hr != E_NOT_SUFFICIENT_BUFFER || maxGlyphs == 65535) break;
      maxGlyphs = std::min<uint32_t>(maxGlyphs * 2, 65535);
    }
    if (SUCCEEDED(hr) && count <= maxGlyphs) {
      run.glyphs.resize(count);
      run.advances.assign(count, 0);
      run.offsets.assign(count, DWRITE_GLYPH_OFFSET{0, 0});
      hr = analyzer->GetGlyphPlacements(text, run.clusterMap.data(), textProps.data(), run.length,
                                        run.glyphs.data(), glyphProps.data(), count, run.font->face.Get(),
                                        run.size, false, run.level & 1, &run.script, locale.c_str(), nullptr,
                                        nullptr, 0, run.advances.data(), run.offsets.data());
      shaped = SUCCEEDED(hr);
      // The map must stay inside the glyphs and never step back.
      for (uint32_t i = 0; shaped && i < run.length; ++i) {
        if (run.clusterMap[i] > count || (i > 0 && run.clusterMap[i] < run.clusterMap[i - 1]) ||
            (count > 0 && run.clusterMap[i] == count))
          shaped = false;
      }
    }
  }
  if (!shaped) {
    // Nothing to shape with: one empty glyph per code unit, a half em wide.
    run.glyphs.assign(run.length, 0);
    run.advances.assign(run.length, run.size / 2);
    run.offsets.assign(run.length, DWRITE_GLYPH_OFFSET{0, 0});
    for (uint32_t i = 0; i < run.length; ++i) run.clusterMap[i] = static_cast<uint16_t>(i);
  }
  for (float& a : run.advances) {
    if (!std::isfinite(a)) a = 0;
  }
}

void CTextLayout::MakeClusters() {
  for (uint32_t r = 0; r < m_runs.size(); ++r) {
    const Run& run = m_runs[r];
    const uint32_t glyphCount = static_cast<uint32_t>(run.glyphs.size());
    uint32_t a = 0;
    while (a < run.length) {
      uint32_t b = a + 1;
      // A cluster ends where a grapheme cluster ends and the glyphs allow it, and always after a
      // line break (whose glyph the shaper may have joined with marks after it).
      while (b < run.length && !((m_bounds[run.start + b] & BoundaryCluster) &&
                                 (run.clusterMap[b] != run.clusterMap[b - 1] ||
                                  IsLineBreakCharacter(m_text[run.start + b - 1]))))
        ++b;
      Cluster c;
      c.start = run.start + a;
      c.length = b - a;
      c.run = r;
      c.glyphStart = run.clusterMap[a];
      const uint32_t glyphEnd = b < run.length ? run.clusterMap[b] : glyphCount;
      c.glyphCount = glyphEnd > c.glyphStart ? glyphEnd - c.glyphStart : 0;
      double advance = 0;
      for (uint32_t g = c.glyphStart; g < c.glyphStart + c.glyphCount; ++g) advance += run.advances[g];
      c.whitespace = true;
      for (uint32_t i = c.start; i < c.start + c.length; ++i) {
        const char16_t ch = m_text[i];
        if (IsLineBreakCharacter(ch)) ++c.newline;
        c.whitespace = c.whitespace && IsWhiteSpace(ch);
      }
      c.advance = c.newline ? 0.0f : static_cast<float>(advance);
      c.breakAfter = (m_bounds[c.start + c.length] & BoundaryLineBreak) != 0;
      m_clusters.push_back(c);
      a = b;
    }
  }
}

void CTextLayout::MakeLines() {
  const uint32_t length = static_cast<uint32_t>(m_text.size());
  std::vector<LineCluster> fit(m_clusters.size());
  for (size_t i = 0; i < m_clusters.size(); ++i) {
    const Cluster& c = m_clusters[i];
    fit[i].advance = c.advance;
    fit[i].whitespace = c.whitespace;
    fit[i].breakAfter = c.breakAfter;
    fit[i].hardBreakAfter = c.newline > 0 || (m_bounds[c.start + c.length] & BoundaryHardBreak);
  }
  std::vector<FittedLine> fitted;
  const bool wrap = m_props.wordWrapping != DWRITE_WORD_WRAPPING_NO_WRAP;
  FitLines(fit.data(), static_cast<uint32_t>(fit.size()), m_maxWidth, wrap, fitted);
  m_lines.resize(fitted.size());
  for (size_t i = 0; i < fitted.size(); ++i) {
    Line& line = m_lines[i];
    line.firstCluster = fitted[i].firstCluster;
    line.clusterCount = fitted[i].clusterCount;
    line.width = fitted[i].width;
    line.trailingWidth = fitted[i].trailingWidth;
    const Cluster& first = m_clusters[line.firstCluster];
    const Cluster& last = m_clusters[line.firstCluster + line.clusterCount - 1];
    line.textStart = first.start;
    line.length = last.start + last.length - first.start;
    line.newlineLength = last.newline;
    for (uint32_t c = line.firstCluster + line.clusterCount;
         c > line.firstCluster && m_clusters[c - 1].whitespace; --c)
      line.trailingLength += m_clusters[c - 1].length;
    line.style = m_styleOf[line.textStart];
  }
  // An empty text, or one that ends with a line break, ends with an empty line.
  if (m_lines.empty() || m_lines.back().newlineLength > 0) {
    Line line;
    line.firstCluster = static_cast<uint32_t>(m_clusters.size());
    line.textStart = length;
    line.style = length ? m_styleOf[length - 1] : 0;
    m_lines.push_back(line);
  }
  m_contentWidth = 0;
  for (Line& line : m_lines) {
    line.keptClusters = line.clusterCount;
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
    if (m_props.paragraphAlignment == DWRITE_PARAGRAPH_ALIGNMENT_FAR) top = m_maxHeight - y;
    if (m_props.paragraphAlignment == DWRITE_PARAGRAPH_ALIGNMENT_CENTER) top = (m_maxHeight - y) / 2;
  }
  float width = 0, widthWithSpace = 0, left = FLT_MAX;
  uint8_t deepest = 0;
  for (const Run& run : m_runs) deepest = std::max(deepest, run.level);
  for (Line& line : m_lines) {
    line.y += top;
    const float shown = line.width + (line.ellipsis ? EllipsisWidth() : 0);
    width = std::max(width, shown);
    widthWithSpace = std::max(widthWithSpace, shown + line.trailingWidth);
    left = std::min(left, line.x + (RightToLeft() ? line.trailingWidth : 0));
  }
  m_metrics.left = left == FLT_MAX ? 0 : left;
  m_metrics.top = top;
  m_metrics.width = width;
  m_metrics.widthIncludingTrailingWhitespace = widthWithSpace;
  m_metrics.height = y;
  m_metrics.layoutWidth = m_maxWidth;
  m_metrics.layoutHeight = m_maxHeight;
  m_metrics.maxBidiReorderingDepth = static_cast<uint32_t>(deepest) + 1;
  m_metrics.lineCount = static_cast<uint32_t>(m_lines.size());
}

void CTextLayout::LineHeight(Line& line) {
  float ascent = 0, descent = 0, gap = 0;
  bool any = false;
  auto take = [&](const ResolvedFont* font, float size) {
    if (!font) return;
    const float scale = size / font->metrics.designUnitsPerEm;
    ascent = std::max(ascent, font->metrics.ascent * scale);
    descent = std::max(descent, font->metrics.descent * scale);
    gap = std::max(gap, font->metrics.lineGap * scale);
    any = true;
  };
  uint32_t lastRun = UINT32_MAX;
  for (uint32_t c = line.firstCluster; c < line.firstCluster + line.clusterCount; ++c) {
    const uint32_t r = m_clusters[c].run;
    if (r == lastRun) continue;
    lastRun = r;
    take(m_runs[r].font.get(), m_runs[r].size);
  }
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
      ascent = rs.size * 0.8f;
      descent = rs.size * 0.2f;
    }
  }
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
  const float boxWidth = m_maxWidth < kUnbounded ? m_maxWidth : FLT_MAX;
  for (size_t l = 0; l < m_lines.size(); ++l) {
    Line& line = m_lines[l];
    if (l >= visibleEnd) {
      line.hidden = true;
      line.keptClusters = 0;
      continue;
    }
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
    line.ellipsis = m_props.trimmingSign && signWidth > 0;
  }
}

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
    offset = (box - shown) / 2;
  } else if ((alignment == DWRITE_TEXT_ALIGNMENT_TRAILING) != RightToLeft()) {
    offset = box - shown;
  }
  if (RightToLeft()) {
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
      const bool follows = (level & 1) ? c + 1 == previous : previous + 1 == c;
      if (seg.run == cluster.run && seg.level == level && follows) {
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
  overhangs->right = m_metrics.left + m_metrics.width - box;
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

uint32_t CTextLayout::ClusterStart(uint32_t position) const {
  while (position > 0 && position < m_bounds.size() && !(m_bounds[position] & BoundaryCluster)) --position;
  return position;
}

uint32_t CTextLayout::ClusterAt(uint32_t position) const {
  auto it = std::upper_bound(m_clusters.begin(), m_clusters.end(), position,
                             [](uint32_t p, const Cluster& c) { return p < c.start; });
  return it == m_clusters.begin() ? 0 : static_cast<uint32_t>(it - m_clusters.begin() - 1);
}

uint32_t CTextLayout::LineOfCluster(uint32_t cluster) const {
  auto it = std::upper_bound(m_lines.begin(), m_lines.end(), cluster,
                             [](uint32_t c, const Line& line) { return c < line.firstCluster; });
  return it == m_lines.begin() ? 0 : static_cast<uint32_t>(it - m_lines.begin() - 1);
}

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
  size_t l = 0;
  while (l + 1 < m_lines.size() && !m_lines[l + 1].hidden && y >= m_lines[l + 1].y) ++l;
  const Line& line = m_lines[l];
  if (y < line.y || y >= line.y + line.height) inside = false;
  const size_t shown = line.keptClusters;
  bool trailing = false;
  size_t v = 0;
  if (shown == 0) {
    v = line.visual.empty() ? line.visual.size() : 0;
    inside = false;
    if (v < line.visual.size()) trailing = false;
  } else {
    const float px = x - line.x;
    const float end = line.clusterX[shown - 1] + m_clusters[line.visual[shown - 1]].advance;
    if (px < 0) {
      v = 0;
      trailing = line.levels[0] & 1;
      inside = false;
    } else if (px >= end) {
      v = shown - 1;
      trailing = !(line.levels[v] & 1);
      inside = false;
    } else {
      auto it = std::upper_bound(line.clusterX.begin(), line.clusterX.begin() + shown, px);
      v = static_cast<size_t>(it - line.clusterX.begin()) - 1;
      // Zero-width clusters share their x: the last of them is found; it still holds the point.
      const float advance = m_clusters[line.visual[v]].advance;
      trailing = ((px - line.clusterX[v]) * 2 > advance) != static_cast<bool>(line.levels[v] & 1);
    }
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
    position = m_clusters.back().start;
    isTrailingHit = true;
  }
  const uint32_t cluster = ClusterAt(position);
  const Line& line = m_lines[LineOfCluster(cluster)];
  size_t v = 0;
  while (v < line.visual.size() && line.visual[v] != cluster) ++v;
  FillHit(line, static_cast<uint32_t>(v), *metrics);
  if (v < line.visual.size()) {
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
  const uint32_t end = start + std::min(length, textLength - start);
  std::vector<DWRITE_HIT_TEST_METRICS> found;
  for (const Line& line : m_lines) {
    if (line.hidden || line.textStart >= end || line.textStart + line.length <= start) continue;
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
        hit.width = 0;
        hit.length = 0;
        hit.textPosition = c.start;
        found.push_back(hit);
        open = true;
      }
      DWRITE_HIT_TEST_METRICS& hit = found.back();
      hit.width += c.advance;
      hit.length += c.length;
      hit.textPosition = std::min(hit.textPosition, c.start);
    }
  }
  *actual = static_cast<uint32_t>(found.size());
  if (maxCount < found.size()) return E_NOT_SUFFICIENT_BUFFER;
  if (!found.empty() && !metrics) return E_INVALIDARG;
  std::copy(found.begin(), found.end(), metrics);
  return S_OK;
}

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
  const float x = originX + line.ellipsisX + (rtl ? m_ellipsisRun.advances[0] : 0);
  return renderer->DrawGlyphRun(context, x, originY + line.y + line.baseline, DWRITE_MEASURING_MODE_NATURAL,
                                &run, &description, effect);
}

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
        for (uint16_t& m : map) m = static_cast<uint16_t>(m - seg.glyphStart);
        DWRITE_GLYPH_RUN_DESCRIPTION description{style.locale.c_str(), m_text.data() + seg.textStart,
                                                 seg.textLength, map.data(), seg.textStart};
        const float x = originX + line.x + seg.x + (rtl ? seg.width : 0);
        const HRESULT hr = renderer->DrawGlyphRun(context, x, baselineY, DWRITE_MEASURING_MODE_NATURAL,
                                                  &glyphRun, &description, style.effect.Get());
        if (FAILED(hr)) return hr;
      }
      if ((style.underline || style.strikethrough) && run.font && seg.width > 0) {
        const DWRITE_FONT_METRICS& fm = run.font->metrics;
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

class CEllipsisSign final : public TComObject<IEllipsisSign> {
 public:
  CEllipsisSign(IDWriteFactory* factory, const FormatProps& props) : m_factory(factory), m_props(props) {}

  HRESULT Draw(void* context, IDWriteTextRenderer* renderer, float originX, float originY, bool,
               bool isRightToLeft, IUnknown* effect) override {
    if (!renderer) return E_INVALIDARG;
    if (!Prepare()) return S_OK;
    const float scale = m_props.size / m_font->metrics.designUnitsPerEm;
    DWRITE_GLYPH_RUN run{m_font->face.Get(), m_props.size, 1,     &m_glyph,
                         &m_advance,         &m_offset,    false, isRightToLeft ? 1u : 0u};
    return renderer->DrawGlyphRun(context, originX + (isRightToLeft ? m_advance : 0),
                                  originY + m_font->metrics.ascent * scale, DWRITE_MEASURING_MODE_NATURAL,
                                  &run, nullptr, effect);
  }
  HRESULT GetMetrics(DWRITE_INLINE_OBJECT_METRICS* metrics) override {
    if (!metrics) return E_INVALIDARG;
    *metrics = DWRITE_INLINE_OBJECT_METRICS{};
    if (!Prepare()) return S_OK;
    const float scale = m_props.size / m_font->metrics.designUnitsPerEm;
    metrics->width = m_advance;
    metrics->height = (m_font->metrics.ascent + m_font->metrics.descent) * scale;
    metrics->baseline = m_font->metrics.ascent * scale;
    return S_OK;
  }
  HRESULT GetOverhangMetrics(DWRITE_OVERHANG_METRICS* overhangs) override {
    if (!overhangs) return E_INVALIDARG;
    *overhangs = DWRITE_OVERHANG_METRICS{};
    return S_OK;
  }
  HRESULT GetBreakConditions(DWRITE_BREAK_CONDITION* before, DWRITE_BREAK_CONDITION* after) override {
    if (!before || !after) return E_INVALIDARG;
    *before = DWRITE_BREAK_CONDITION_NEUTRAL;
    *after = DWRITE_BREAK_CONDITION_NEUTRAL;
    return S_OK;
  }

 private:
  bool Prepare() {
    if (m_prepared) return m_font != nullptr;
    m_prepared = true;
    m_font = ResolveFont(m_factory.Get(), m_props.collection.Get(), m_props.family, m_props.weight,
                         m_props.stretch, m_props.style);
    if (!m_font || !HasCharacter(*m_font, kEllipsis)) {
      const std::u16string fallback = FallbackFamily(m_props.family, kEllipsis);
      if (!fallback.empty()) {
        if (auto other = ResolveFont(m_factory.Get(), nullptr, fallback, m_props.weight, m_props.stretch,
                                     m_props.style))
          m_font = other;
      }
    }
    if (!m_font || !m_font->face) {
      m_font = nullptr;
      return false;
    }
    const uint32_t cp = kEllipsis;
    DWRITE_GLYPH_METRICS gm{};
    if (FAILED(m_font->face->GetGlyphIndices(&cp, 1, &m_glyph)) ||
        FAILED(m_font->face->GetDesignGlyphMetrics(&m_glyph, 1, &gm, false))) {
      m_font = nullptr;
      return false;
    }
    m_advance = gm.advanceWidth * m_props.size / m_font->metrics.designUnitsPerEm;
    return true;
  }

  TComPtr<IDWriteFactory> m_factory;
  FormatProps m_props;
  bool m_prepared = false;
  std::shared_ptr<const ResolvedFont> m_font;
  uint16_t m_glyph = 0;
  float m_advance = 0;
  DWRITE_GLYPH_OFFSET m_offset{0, 0};
};

}  // namespace

FormatProps ReadFormat(IDWriteTextFormat* format) {
  FormatProps props;
  if (!format) return props;
  std::u16string family(format->GetFontFamilyNameLength() + 1, u'\0');
  if (SUCCEEDED(format->GetFontFamilyName(family.data(), static_cast<uint32_t>(family.size()))))
    props.family.assign(family.c_str());
  format->GetFontCollection(props.collection.ReleaseAndGetAddressOf());
  props.weight = format->GetFontWeight();
  props.style = format->GetFontStyle();
  props.stretch = format->GetFontStretch();
  props.size = format->GetFontSize();
  std::u16string locale(format->GetLocaleNameLength() + 1, u'\0');
  if (SUCCEEDED(format->GetLocaleName(locale.data(), static_cast<uint32_t>(locale.size()))))
    props.locale.assign(locale.c_str());
  props.textAlignment = format->GetTextAlignment();
  props.paragraphAlignment = format->GetParagraphAlignment();
  props.wordWrapping = format->GetWordWrapping();
  props.readingDirection = format->GetReadingDirection();
  props.flowDirection = format->GetFlowDirection();
  props.tabStop = format->GetIncrementalTabStop();
  format->GetTrimming(&props.trimming, props.trimmingSign.ReleaseAndGetAddressOf());
  format->GetLineSpacing(&props.lineSpacingMethod, &props.lineSpacing, &props.baseline);
  return props;
}

HRESULT CreateTextFormatObject(IDWriteFactory*, const FormatProps& props, IDWriteTextFormat** format) {
  if (!format) return E_INVALIDARG;
  *format = nullptr;
  if (!ValidWeight(props.weight) || !ValidStretch(props.stretch) || !ValidStyle(props.style) ||
      !ValidSize(props.size))
    return E_INVALIDARG;
  return HandOut<IDWriteTextFormat>(new CTextFormat(props), format);
}

HRESULT CreateTextLayoutObject(IDWriteFactory* factory, const char16_t* text, uint32_t length,
                               IDWriteTextFormat* format, float maxWidth, float maxHeight,
                               IDWriteTextLayout** layout) {
  if (!layout) return E_INVALIDARG;
  *layout = nullptr;
  if (!format || (!text && length > 0) || !(maxWidth >= 0) || !(maxHeight >= 0)) return E_INVALIDARG;
  return HandOut<IDWriteTextLayout>(
      new CTextLayout(factory, ReadFormat(format), text ? text : u"", length, maxWidth, maxHeight), layout);
}

HRESULT CreateEllipsisSignObject(IDWriteFactory* factory, IDWriteTextFormat* format,
                                 IDWriteInlineObject** sign) {
  if (!sign) return E_INVALIDARG;
  *sign = nullptr;
  if (!format) return E_INVALIDARG;
  return HandOut<IDWriteInlineObject>(new CEllipsisSign(factory, ReadFormat(format)), sign);
}

HRESULT CreateTextFormat(IDWriteFactory* factory, const char16_t* fontFamilyName,
                         IDWriteFontCollection* fontCollection, DWRITE_FONT_WEIGHT fontWeight,
                         DWRITE_FONT_STYLE fontStyle, DWRITE_FONT_STRETCH fontStretch, float fontSize,
                         const char16_t* localeName, IDWriteTextFormat** textFormat) {
  if (!fontFamilyName || !localeName) {
    if (textFormat) *textFormat = nullptr;
    return E_INVALIDARG;
  }
  FormatProps props;
  props.family = fontFamilyName;
  props.collection = fontCollection;
  props.weight = fontWeight;
  props.style = fontStyle;
  props.stretch = fontStretch;
  props.size = fontSize;
  props.locale = localeName;
  props.tabStop = fontSize * 4;
  return CreateTextFormatObject(factory, props, textFormat);
}

HRESULT CreateTextLayout(IDWriteFactory* factory, const char16_t* string, uint32_t stringLength,
                         IDWriteTextFormat* textFormat, float maxWidth, float maxHeight,
                         IDWriteTextLayout** textLayout) {
  return CreateTextLayoutObject(factory, string, stringLength, textFormat, maxWidth, maxHeight, textLayout);
}

HRESULT CreateEllipsisTrimmingSign(IDWriteFactory* factory, IDWriteTextFormat* textFormat,
                                   IDWriteInlineObject** trimmingSign) {
  return CreateEllipsisSignObject(factory, textFormat, trimmingSign);
}

}  // namespace TQ::Platform::DWrite
