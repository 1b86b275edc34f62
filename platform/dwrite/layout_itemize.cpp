/*
 * Turns the text of a layout into positioned glyphs, ready for line breaking. Build drives the
 * whole sequence: boundary flags, script and bidi analysis, Itemize to cut the text into runs of
 * one style, script, level and font, Shape to fill each run with glyphs, MakeClusters to group
 * them, and MakeLines to place them. Each step reads what the earlier ones left in the layout's
 * members, so the order is fixed. Analysis results reach the layout through a stack-based source
 * and sink that write straight into its per-character arrays.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/dwrite/layout_breaks.h"
#include "platform/dwrite/layout_fonts.h"
#include "platform/dwrite/layout_text_impl.h"

namespace TQ::Platform::DWrite {
namespace {

// Runs are shaped in pieces of at most this many code units, so that glyph indices and cluster
// maps stay within 16 bits and a hostile text cannot make one huge shaping call.
constexpr uint32_t kMaxRunLength = 4096;
// A grapheme cluster longer than a piece makes a piece of its own, up to this many code units
// (its glyphs still within 16 bits); only a longer one is cut.
constexpr uint32_t kMaxClusterPiece = 32768;

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Joins a surrogate pair that starts at i: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600. An unpaired surrogate is returned as its own value, and the size test keeps the
// look-ahead inside the text.
uint32_t CodePointAt(const std::u16string& text, uint32_t i) {
  const char16_t c = text[i];
  if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1]))
    return 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  return c;
}

// Decides which clusters may hang past a line's end or be dropped before a trimming sign. The
// no-break spaces U+00A0 and U+2007 are left out and count as visible content.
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

// Analysis source and sink for one layout; they live on its stack.
class CAnalysisSource final : public IDWriteTextAnalysisSource {
 public:
  // Text and locale are kept by reference, so both must outlive the source.
  CAnalysisSource(const std::u16string& text, DWRITE_READING_DIRECTION direction,
                  const std::u16string& locale)
      : m_text(text), m_direction(direction), m_locale(locale) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = InterfaceChainHas<IDWriteTextAnalysisSource>(iid) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  // There is no real reference count: the object's lifetime is the scope in Build, so an analyzer
  // must not hold on to it after the call returns.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // Hands out the whole rest of the text in one block, so an analyzer needs no second call to go
  // on. A position at or past the end is not an error: it gives null and length 0.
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
  // One locale covers the whole text, reported as valid from the position to the end. Build passes
  // the locale of the first style; Shape later uses the locale of each run's own style.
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
    // The sum is taken in size_t so that position + length cannot wrap at 32 bits, and it is
    // clamped so a range beyond the text writes nothing outside the array.
    const size_t end = std::min<size_t>(m_scripts.size(), static_cast<size_t>(position) + length);
    for (size_t i = position; i < end; ++i) m_scripts[i] = *script;
    return S_OK;
  }
  // Break points from the analyzer are ignored, since the flags of FindTextBoundaries decide where
  // lines may end.
  HRESULT SetLineBreakpoints(uint32_t, uint32_t, const DWRITE_LINE_BREAKPOINT*) override { return S_OK; }
  // The resolved level is kept and the explicit one dropped: runs are split and shaped by the
  // resolved one, where an odd level means right to left.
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

}  // namespace

// Does nothing when the layout is already built, so callers can invoke it before every query. The
// member arrays are cleared first because the later steps append to them. It reads m_styles[0] for
// a text that is not empty, so at least one style must exist by then.
HRESULT CTextLayout::Build() {
  if (m_built) return S_OK;
  m_runs.clear();
  m_clusters.clear();
  m_lines.clear();
  const uint32_t length = static_cast<uint32_t>(m_text.size());
  FindTextBoundaries(m_text.data(), length, m_bounds);
  // The sign is shaped again on demand, because the style or font it was shaped with may have
  // changed.
  m_ellipsisShaped = false;
  if (!m_analyzer && m_factory) m_factory->CreateTextAnalyzer(m_analyzer.ReleaseAndGetAddressOf());
  IDWriteTextAnalyzer* analyzer = m_analyzer.Get();
  const uint8_t paragraphLevel = RightToLeft() ? 1 : 0;
  // Levels and scripts get usable defaults first, so the later steps work even without an
  // analyzer.
  m_levels.assign(length, paragraphLevel);
  m_scripts.assign(length, DWRITE_SCRIPT_ANALYSIS{0, DWRITE_SCRIPT_SHAPES_DEFAULT});
  if (analyzer && length > 0) {
    CAnalysisSource source(m_text, m_props.readingDirection, m_styles[0].locale);
    CAnalysisSink sink(m_scripts, m_levels);
    analyzer->AnalyzeScript(&source, 0, length, &sink);
    // A failed analysis may have written part of the levels, so all of them go back to the
    // paragraph's own level.
    if (FAILED(analyzer->AnalyzeBidi(&source, 0, length, &sink))) m_levels.assign(length, paragraphLevel);
  }
  Itemize(analyzer);
  for (Run& run : m_runs) Shape(analyzer, run);
  MakeClusters();
  MakeLines();
  m_built = true;
  return S_OK;
}

// Works in two nested passes: the outer loop finds an item of one style, script and level, and the
// inner loop splits it by font. The runs come out in text order and cover the text without gaps,
// which MakeClusters relies on.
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
    // The primary font is looked up again only when the style changes, not for items that differ
    // just in script or level.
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
    // Emits the text from runStart up to stop as one or more runs in the current font, then moves
    // runStart to stop. It must therefore be called before current is replaced.
    auto flush = [&](uint32_t stop) {
      while (runStart < stop) {
        uint32_t pieceEnd = stop;
        if (pieceEnd - runStart > kMaxRunLength) {
          // Prefer a break opportunity, then a cluster boundary, then any code point boundary.
          pieceEnd = runStart + kMaxRunLength;
          // For a stretch of 10000 units from 0, the search runs from 4096 back to 2048 for a line
          // break opportunity. Stopping halfway keeps the pieces from getting tiny. If none is
          // found, it starts again from 4096 and looks for a cluster boundary.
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
              // The cluster has to be cut after all, so step back one unit if the cut would fall
              // between the halves of a surrogate pair.
              if (cut < stop && !(m_bounds[cut] & BoundaryCluster)) cut -= IsLow(m_text[cut]) ? 1 : 0;
            }
          }
          pieceEnd = cut;
        }
        Run run;
        run.start = runStart;
        run.length = pieceEnd - runStart;
        run.style = style;
        // The first unit speaks for the piece: marks later in a cluster may have another level or
        // script, which is ignored here.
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
      // An ignorable first character takes the primary font untested, so a control or joiner does
      // not trigger a fallback search.
      if (!IsIgnorable(cp) && !(lastPrimary && HasCharacter(*lastPrimary, cp))) {
        // Staying with the fallback font already in use saves a lookup and keeps neighbouring
        // characters in one run.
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
      // With no primary and no fallback font, the cluster joins the run before it. At the start of
      // an item that leaves a null font, which the last loop of this method tries to fill.
      if (!wanted) wanted = current;
      // At the first cluster nothing has been gathered yet, so the font is set without a flush.
      if (at == i) {
        current = wanted;
      } else if (wanted != current) {
        flush(at);
        current = wanted;
      }
      at = next;
    }
    // Emits the last font's stretch, which no font change has flushed.
    flush(end);
    i = end;
  }
  // A text whose family is missing everywhere still needs a font for its runs' metrics.
  for (Run& run : m_runs) {
    // The letter A serves as a probe for some ordinary text font. If even that finds nothing, the
    // font stays null and Shape falls back to empty glyphs.
    if (!run.font) {
      const RangeStyle& rs = m_styles[run.style];
      const std::u16string fallback = FallbackFamily(rs.family, u'A');
      if (!fallback.empty())
        run.font = ResolveFont(m_factory.Get(), nullptr, fallback, rs.weight, rs.stretch, rs.style);
    }
  }
}

// Asks the analyzer for glyphs and then for their placement, and accepts the result only if both
// calls succeed and the cluster map is consistent. Otherwise it substitutes placeholder glyphs, so
// that every run leaves here with arrays that MakeClusters can index.
void CTextLayout::Shape(IDWriteTextAnalyzer* analyzer, Run& run) {
  const char16_t* text = m_text.data() + run.start;
  run.clusterMap.assign(run.length, 0);
  bool shaped = false;
  if (analyzer && run.font && run.font->face) {
    std::vector<DWRITE_SHAPING_TEXT_PROPERTIES> textProps(run.length);
    std::vector<DWRITE_SHAPING_GLYPH_PROPERTIES> glyphProps;
    // The first guess is one and a half glyphs per unit plus 16, so 4096 units give 6160. The cap
    // of 65535 keeps glyph indices within the 16-bit cluster map.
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
      // Only a buffer that is too small is worth another try. From 6160 the room doubles to 12320,
      // 24640 and 49280; after the fourth attempt the run counts as unshaped.
      if (hr != E_NOT_SUFFICIENT_BUFFER || maxGlyphs == 65535) break;
      maxGlyphs = std::min<uint32_t>(maxGlyphs * 2, 65535);
    }
    if (SUCCEEDED(hr) && count <= maxGlyphs) {
      // The arrays shrink to the real count, since MakeClusters takes the end of a run's last
      // cluster from the glyph array's size.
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
    // An identity map fits 16 bits, because a piece is at most 32768 units long. Arrays half
    // filled by a failed attempt are overwritten as well.
    for (uint32_t i = 0; i < run.length; ++i) run.clusterMap[i] = static_cast<uint16_t>(i);
  }
  // One infinite or NaN advance would spoil each width summed from it, so it becomes zero.
  for (float& a : run.advances) {
    if (!std::isfinite(a)) a = 0;
  }
}

// Merges text positions that must stay together: a ligature whose two letters share a glyph (map
// 0, 0) becomes one cluster of length 2, although a grapheme boundary lies inside it. A cluster
// does not cross a run.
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
      // The count is zero when a line break was split off from text sharing its glyph: both map
      // entries are equal, and the glyph goes to the later cluster.
      c.glyphCount = glyphEnd > c.glyphStart ? glyphEnd - c.glyphStart : 0;
      double advance = 0;
      for (uint32_t g = c.glyphStart; g < c.glyphStart + c.glyphCount; ++g) advance += run.advances[g];
      c.whitespace = true;
      for (uint32_t i = c.start; i < c.start + c.length; ++i) {
        const char16_t ch = m_text[i];
        // Counts code units, so a carriage return and line feed in one cluster give 2.
        if (IsLineBreakCharacter(ch)) ++c.newline;
        c.whitespace = c.whitespace && IsWhiteSpace(ch);
      }
      // A line break takes no room, whatever advance the font gives its glyph.
      c.advance = c.newline ? 0.0f : static_cast<float>(advance);
      // For the last cluster this reads the flag at the text's length, which exists because there
      // is one flag more than there are units.
      c.breakAfter = (m_bounds[c.start + c.length] & BoundaryLineBreak) != 0;
      m_clusters.push_back(c);
      a = b;
    }
  }
}

}  // namespace TQ::Platform::DWrite
