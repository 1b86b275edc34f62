// The text analyzer: script runs and line break points with the Unicode library, bidi levels with
// FriBidi, glyphs and placements with HarfBuzz.

#include <fribidi.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/dwrite/dwrite_internal.h"
#include "platform/dwrite/harfbuzz_api.h"
#include "platform/text/icu_api.h"

namespace TQ::Platform::DWrite {

namespace {

// The most text one analysis or shaping call takes (code units).
constexpr uint32_t kMaxText = 1u << 26;

// Reads [position, position + length) of the source into `text`; false when the source gives less.
bool ReadSource(IDWriteTextAnalysisSource* source, uint32_t position, uint32_t length, std::u16string& text) {
  // A source may hand out its text in chunks of any size, so reading goes on from wherever the
  // last chunk ended. For 10 units given as 4 and then 20, the second request is for position + 4
  // and only 6 units are taken from it.
  text.clear();
  if (length > kMaxText) return false;
  text.reserve(length);
  while (text.size() < length) {
    const char16_t* chunk = nullptr;
    uint32_t chunkLength = 0;
    // An empty chunk counts as failure; without that test the loop would ask for the same position
    // forever.
    if (FAILED(
            source->GetTextAtPosition(position + static_cast<uint32_t>(text.size()), &chunk, &chunkLength)) ||
        !chunk || chunkLength == 0)
      return false;
    text.append(chunk, std::min<size_t>(chunkLength, length - text.size()));
  }
  return true;
}

// Code point at i (an unpaired surrogate reads as U+FFFD) and its length in units.
char32_t CodePointAt(const char16_t* text, size_t length, size_t i, size_t& units) {
  const char16_t c = text[i];
  units = 1;
  // The bounds check makes a high surrogate at the very end read as unpaired. For the pair D83D
  // DE00 the sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  if (c >= 0xD800 && c <= 0xDBFF) {
    if (i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      units = 2;
      return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    return 0xFFFD;
  }
  // Low surrogates that belong to a pair are stepped over with it, so one met here stands alone.
  if (c >= 0xDC00 && c <= 0xDFFF) return 0xFFFD;
  return c;
}

// The script number in an analysis is ICU's own code. It is carried over to HarfBuzz by its
// four-letter short name, such as "Latn", since the two libraries number scripts differently.
// Without ICU the result is the invalid script, and the script is guessed from the text.
hb_script_t HbScript(uint16_t script) {
  if (script <= 1) return HB_SCRIPT_INVALID;  // common, inherited: guessed from the text
  const IcuUcApi* icu = IcuUc();
  if (!icu) return HB_SCRIPT_INVALID;
  const char* name = icu->uscript_getShortName(static_cast<UScriptCode>(script));
  return name ? HarfBuzz()->hb_script_from_string(name, -1) : HB_SCRIPT_INVALID;
}

// The outcome of shaping one run, glyphs in logical order, positions in design units.
struct Shaped {
  // The vectors run in parallel, one entry per glyph. A cluster value is the code unit in the
  // whole text where the glyph's cluster starts. Design units make the result independent of font
  // size, so one shaping serves every size.
  std::vector<uint32_t> glyphs;
  std::vector<uint32_t> clusters;
  std::vector<bool> unsafeToBreak;
  std::vector<int32_t> advance, offsetX, offsetY;
};

// The longest run of combining marks shaped in one piece: mark positioning looks back over the
// marks before, so a longer run is cut into pieces, each shaped with the text around it.
constexpr uint32_t kMaxMarkRun = 64;

// Where the text is cut: before every kMaxMarkRun-th mark of a run of marks.
std::vector<uint32_t> PieceEnds(const char16_t* text, uint32_t length) {
  // Returns the end of each piece in ascending order, the last being the text's length. A letter
  // followed by 130 marks gives 65, 129 and 131: the first piece holds the letter and 64 marks,
  // the second 64 marks, the third the last 2. Without ICU the text stays in one piece.
  std::vector<uint32_t> ends;
  const IcuUcApi* icu = IcuUc();
  uint32_t marks = 0;
  for (size_t i = 0; icu && i < length;) {
    size_t n = 1;
    const char32_t c = CodePointAt(text, length, i, n);
    const int8_t type = icu->u_charType(static_cast<UChar32>(c));
    const bool mark =
        type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
    marks = mark ? marks + 1 : 0;
    if (mark && marks > kMaxMarkRun) {
      ends.push_back(static_cast<uint32_t>(i));
      // The mark at the cut opens the next piece, so it is already counted there.
      marks = 1;
    }
    i += n;
  }
  ends.push_back(length);
  return ends;
}

// Shapes the text piece by piece and appends each piece's glyphs to the result. Pieces go in text
// order and each is turned into logical order before it is appended, so the joined result is in
// logical order for both directions.
HRESULT Shape(hb_font_t* font, const char16_t* text, uint32_t length, bool sideways, bool rightToLeft,
              const DWRITE_SCRIPT_ANALYSIS* analysis, const char16_t* locale,
              const DWRITE_TYPOGRAPHIC_FEATURES** features, const uint32_t* featureRangeLengths,
              uint32_t featureRanges, Shaped& out) {
  out = Shaped{};
  if (!HarfBuzz()) return E_FAIL;
  std::vector<hb_feature_t> hbFeatures;
  if (features && featureRangeLengths) {
    uint32_t start = 0;
    for (uint32_t r = 0; r < featureRanges; ++r) {
      // Feature ranges follow one another without gaps and are cut to the text. Lengths 4 and 10
      // on a text of 6 units give 0 to 4 and 4 to 6; a range after that is empty.
      const uint32_t end = start + std::min(featureRangeLengths[r], length - std::min(start, length));
      if (const DWRITE_TYPOGRAPHIC_FEATURES* set = features[r]) {
        for (uint32_t f = 0; set->features && f < set->featureCount && f < 256; ++f) {
          const uint32_t tag = set->features[f].nameTag;
          // DirectWrite keeps a tag's first letter in the lowest byte and HarfBuzz in the highest,
          // so the bytes are turned round: "kern" comes in as 0x6E72656B and goes out as
          // 0x6B65726E.
          hbFeatures.push_back(
              hb_feature_t{HB_TAG(tag & 0xFF, (tag >> 8) & 0xFF, (tag >> 16) & 0xFF, tag >> 24),
                           set->features[f].parameter, start, end});
        }
      }
      start = end;
    }
  }
  hb_language_t language = nullptr;
  if (locale && *locale) {
    std::string narrow;
    // Language tags are ASCII; other characters become '?', and the name is cut at 64 characters.
    for (const char16_t* c = locale; *c && narrow.size() < 64; ++c)
      narrow.push_back(*c < 0x80 ? char(*c) : '?');
    language = HarfBuzz()->hb_language_from_string(narrow.c_str(), -1);
  }
  const hb_script_t script = analysis ? HbScript(analysis->script) : HB_SCRIPT_INVALID;
  uint32_t pieceStart = 0;
  for (const uint32_t pieceEnd : PieceEnds(text, length)) {
    // An empty text yields a single piece that ends at 0, which is skipped and leaves the result
    // empty.
    if (pieceEnd <= pieceStart) continue;
    hb_buffer_t* buffer = HarfBuzz()->hb_buffer_create();
    // HarfBuzz never returns null here but an inert buffer when memory runs out, so success has to
    // be asked for. Either way the buffer is given back with destroy.
    if (!HarfBuzz()->hb_buffer_allocation_successful(buffer)) {
      HarfBuzz()->hb_buffer_destroy(buffer);
      return E_OUTOFMEMORY;
    }
    // The whole text is the piece's context; clusters stay positions in the whole text.
    HarfBuzz()->hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), static_cast<int>(length),
                                    pieceStart, static_cast<int>(pieceEnd - pieceStart));
    // Only the first piece may claim the beginning of the text and only the last its end. Later
    // pieces begin with a combining mark whose base is in an earlier piece; without the flag
    // against it, HarfBuzz could insert a dotted circle as a stand-alone base.
    unsigned flags = HB_BUFFER_FLAG_DEFAULT;
    if (pieceStart == 0)
      flags |= HB_BUFFER_FLAG_BOT;
    else
      flags |= HB_BUFFER_FLAG_DO_NOT_INSERT_DOTTED_CIRCLE;
    if (pieceEnd == length) flags |= HB_BUFFER_FLAG_EOT;
    HarfBuzz()->hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(flags));
    // Sideways wins over right to left: such text is shaped from top to bottom whatever the
    // reading direction.
    HarfBuzz()->hb_buffer_set_direction(buffer, sideways      ? HB_DIRECTION_TTB
                                                : rightToLeft ? HB_DIRECTION_RTL
                                                              : HB_DIRECTION_LTR);
    if (script != HB_SCRIPT_INVALID) HarfBuzz()->hb_buffer_set_script(buffer, script);
    if (language) HarfBuzz()->hb_buffer_set_language(buffer, language);
    // Fills in only what is still unset: the direction stays as given, while a script or language
    // left out above is supplied here.
    HarfBuzz()->hb_buffer_guess_segment_properties(buffer);
    // Feature ranges are matched against cluster values, which count from the start of the whole
    // text, so the same list fits every piece.
    HarfBuzz()->hb_shape(font, buffer, hbFeatures.data(), static_cast<unsigned>(hbFeatures.size()));
    unsigned count = 0;
    const hb_glyph_info_t* infos = HarfBuzz()->hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = HarfBuzz()->hb_buffer_get_glyph_positions(buffer, &count);
    // HarfBuzz delivers right-to-left glyphs in visual order, from left to right. They are stored
    // back to front to get logical order.
    const bool reversed = HB_DIRECTION_IS_BACKWARD(HarfBuzz()->hb_buffer_get_direction(buffer));
    const size_t base = out.glyphs.size();
    out.glyphs.resize(base + count);
    out.clusters.resize(base + count);
    out.unsafeToBreak.resize(base + count);
    out.advance.resize(base + count);
    out.offsetX.resize(base + count);
    out.offsetY.resize(base + count);
    for (unsigned i = 0; i < count; ++i) {
      // With 3 glyphs in a reversed piece, glyph 0 goes to base + 2 and glyph 2 to base.
      const size_t k = base + (reversed ? count - 1 - i : i);
      out.glyphs[k] = infos[i].codepoint;
      out.clusters[k] = infos[i].cluster;
      out.unsafeToBreak[k] =
          (hb_glyph_info_get_glyph_flags(&infos[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0;
      // From top to bottom the pen moves down, which HarfBuzz gives as a negative y advance; the
      // sign is turned so that advances grow along the line.
      out.advance[k] = sideways ? -positions[i].y_advance : positions[i].x_advance;
      out.offsetX[k] = positions[i].x_offset;
      out.offsetY[k] = positions[i].y_offset;
    }
    HarfBuzz()->hb_buffer_destroy(buffer);
    pieceStart = pieceEnd;
  }
  return S_OK;
}

// The three analyses keep nothing between calls. Shaping keeps its last result, the only state of
// the object that changes, and a mutex guards it.
class CTextAnalyzer final : public TComObject<IDWriteTextAnalyzer> {
 public:
  HRESULT AnalyzeScript(IDWriteTextAnalysisSource* source, uint32_t position, uint32_t length,
                        IDWriteTextAnalysisSink* sink) override;
  HRESULT AnalyzeBidi(IDWriteTextAnalysisSource* source, uint32_t position, uint32_t length,
                      IDWriteTextAnalysisSink* sink) override;
  // Checks its arguments and reports no substitution to the sink.
  HRESULT AnalyzeNumberSubstitution(IDWriteTextAnalysisSource* source, uint32_t, uint32_t,
                                    IDWriteTextAnalysisSink* sink) override {
    return source && sink ? S_OK : E_INVALIDARG;
  }
  HRESULT AnalyzeLineBreakpoints(IDWriteTextAnalysisSource* source, uint32_t position, uint32_t length,
                                 IDWriteTextAnalysisSink* sink) override;
  HRESULT GetGlyphs(const char16_t* text, uint32_t length, IDWriteFontFace* face, bool sideways,
                    bool rightToLeft, const DWRITE_SCRIPT_ANALYSIS* analysis, const char16_t* locale,
                    IDWriteNumberSubstitution*, const DWRITE_TYPOGRAPHIC_FEATURES** features,
                    const uint32_t* featureRangeLengths, uint32_t featureRanges, uint32_t maxGlyphCount,
                    uint16_t* clusterMap, DWRITE_SHAPING_TEXT_PROPERTIES* textProps, uint16_t* glyphIndices,
                    DWRITE_SHAPING_GLYPH_PROPERTIES* glyphProps, uint32_t* actualGlyphCount) override;
  HRESULT GetGlyphPlacements(const char16_t* text, const uint16_t* clusterMap,
                             DWRITE_SHAPING_TEXT_PROPERTIES*, uint32_t length, const uint16_t* glyphIndices,
                             const DWRITE_SHAPING_GLYPH_PROPERTIES*, uint32_t glyphCount,
                             IDWriteFontFace* face, float emSize, bool sideways, bool rightToLeft,
                             const DWRITE_SCRIPT_ANALYSIS* analysis, const char16_t* locale,
                             const DWRITE_TYPOGRAPHIC_FEATURES** features,
                             const uint32_t* featureRangeLengths, uint32_t featureRanges, float* advances,
                             DWRITE_GLYPH_OFFSET* offsets) override;

 private:
  // Shapes the text, or takes the last shaping of the same text with the same face and settings
  // (placements follow glyphs for the same text: it is shaped once).
  HRESULT ShapeOnce(const char16_t* text, uint32_t length, IDWriteFontFace* face, FaceCore* core,
                    bool sideways, bool rightToLeft, const DWRITE_SCRIPT_ANALYSIS* analysis,
                    const char16_t* locale, const DWRITE_TYPOGRAPHIC_FEATURES** features,
                    const uint32_t* featureRangeLengths, uint32_t featureRanges, Shaped& shaped);

  std::mutex m_mutex;
  // Holds a reference to the face, so its address cannot be reused by another face while it serves
  // as part of the key. Features are not stored, because only shapings without them are kept.
  struct Last {
    std::u16string text;
    TComPtr<IDWriteFontFace> face;
    bool sideways = false, rightToLeft = false;
    uint16_t script = 0xFFFF;
    std::u16string locale;
    Shaped shaped;
  } m_last;
};

// Neither the font size nor the shapes of the analysis belong to the key: Shape does not use them.
HRESULT CTextAnalyzer::ShapeOnce(const char16_t* text, uint32_t length, IDWriteFontFace* face, FaceCore* core,
                                 bool sideways, bool rightToLeft, const DWRITE_SCRIPT_ANALYSIS* analysis,
                                 const char16_t* locale, const DWRITE_TYPOGRAPHIC_FEATURES** features,
                                 const uint32_t* featureRangeLengths, uint32_t featureRanges,
                                 Shaped& shaped) {
  // Shapings with features are neither looked up nor stored, since the key could not tell two
  // feature lists apart.
  const bool plain = !features || featureRanges == 0;
  // 0xFFFF marks a call without an analysis and keeps it apart from script 0, the common script.
  const uint16_t script = analysis ? analysis->script : 0xFFFF;
  const std::u16string localeText = locale ? std::u16string(locale) : std::u16string();
  if (plain) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The sizes are compared before the characters, so no more than length units of the caller's
    // text are read.
    if (m_last.face.Get() == face && m_last.sideways == sideways && m_last.rightToLeft == rightToLeft &&
        m_last.script == script && m_last.locale == localeText && m_last.text.size() == length &&
        std::equal(m_last.text.begin(), m_last.text.end(), text)) {
      shaped = m_last.shaped;
      return S_OK;
    }
  }
  // Runs outside the lock, so a long shaping does not hold up other threads. Two threads may shape
  // the same text at once; the later one's result is kept.
  HRESULT hr = Shape(HbFontOf(core), text, length, sideways, rightToLeft, analysis, locale, features,
                     featureRangeLengths, featureRanges, shaped);
  if (SUCCEEDED(hr) && plain) {
    // Key and result are replaced under one lock and only after success, so a reader never meets a
    // key with another text's glyphs.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_last.text.assign(text, length);
    m_last.face = face;
    m_last.sideways = sideways;
    m_last.rightToLeft = rightToLeft;
    m_last.script = script;
    m_last.locale = localeText;
    m_last.shaped = shaped;
  }
  return hr;
}

// Splits the text into runs of one script and one kind of shape. In "(ab" the bracket, common by
// itself, becomes Latin along with the letters after it; a text of digits alone stays common.
HRESULT CTextAnalyzer::AnalyzeScript(IDWriteTextAnalysisSource* source, uint32_t position, uint32_t length,
                                     IDWriteTextAnalysisSink* sink) {
  if (!source || !sink) return E_INVALIDARG;
  if (length == 0) return S_OK;
  std::u16string text;
  if (!ReadSource(source, position, length, text)) return E_INVALIDARG;
  const IcuUcApi* icu = IcuUc();
  if (!icu) return E_FAIL;
  // Per unit: its script (common and inherited ones take the script of the run they are in, or of
  // the run after them at the start) and whether it draws anything.
  struct Unit {
    uint16_t script;
    DWRITE_SCRIPT_SHAPES shapes;
  };
  std::vector<Unit> units(length);
  uint16_t current = USCRIPT_COMMON;
  size_t firstUnresolved = 0;
  bool resolved = false;
  for (size_t i = 0; i < length;) {
    size_t n = 1;
    const char32_t c = CodePointAt(text.data(), length, i, n);
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode script = icu->uscript_getScript(static_cast<UChar32>(c), &status);
    if (U_FAILURE(status)) script = USCRIPT_COMMON;
    // Control characters and the line and paragraph separators get runs of their own, marked as
    // having nothing to draw.
    const bool control =
        icu->u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR || c == 0x2028 || c == 0x2029;
    if (script != USCRIPT_COMMON && script != USCRIPT_INHERITED) {
      current = static_cast<uint16_t>(script);
      // Happens once, at the first character with a script of its own: everything before it was
      // common or inherited and is given this script after the fact.
      if (!resolved) {
        for (size_t k = firstUnresolved; k < i; ++k) units[k].script = current;
        resolved = true;
      }
    }
    // Both halves of a surrogate pair get the same values, so a run never ends between them.
    for (size_t k = 0; k < n; ++k)
      units[i + k] = {current, control ? DWRITE_SCRIPT_SHAPES_NO_VISUAL : DWRITE_SCRIPT_SHAPES_DEFAULT};
    i += n;
  }
  size_t start = 0;
  // Goes one step past the last unit to close the final run; the test for the end comes first and
  // keeps units[length] from being read.
  for (size_t i = 1; i <= length; ++i) {
    if (i == length || units[i].script != units[start].script || units[i].shapes != units[start].shapes) {
      const DWRITE_SCRIPT_ANALYSIS analysis{units[start].script, units[start].shapes};
      // Runs are found relative to the text that was read and moved back to the source's positions
      // here. A failure from the sink ends the analysis.
      HRESULT hr = sink->SetScriptAnalysis(position + static_cast<uint32_t>(start),
                                           static_cast<uint32_t>(i - start), &analysis);
      if (FAILED(hr)) return hr;
      start = i;
    }
  }
  return S_OK;
}

// FriBidi works on whole characters and the sink on code units, so the start of each character is
// recorded on the way in and used to translate back. A letter, a surrogate pair and a letter start
// at units 0, 1 and 3.
HRESULT CTextAnalyzer::AnalyzeBidi(IDWriteTextAnalysisSource* source, uint32_t position, uint32_t length,
                                   IDWriteTextAnalysisSink* sink) {
  if (!source || !sink) return E_INVALIDARG;
  if (length == 0) return S_OK;
  std::u16string text;
  if (!ReadSource(source, position, length, text)) return E_INVALIDARG;
  std::vector<FriBidiChar> chars;
  std::vector<uint32_t> starts;  // the unit where each character starts
  chars.reserve(length);
  for (size_t i = 0; i < length;) {
    size_t n = 1;
    chars.push_back(CodePointAt(text.data(), length, i, n));
    starts.push_back(static_cast<uint32_t>(i));
    i += n;
  }
  const FriBidiStrIndex count = static_cast<FriBidiStrIndex>(chars.size());
  std::vector<FriBidiCharType> types(chars.size());
  std::vector<FriBidiBracketType> brackets(chars.size());
  std::vector<FriBidiLevel> levels(chars.size());
  fribidi_get_bidi_types(chars.data(), count, types.data());
  // Takes the types found just before as input, so the two calls must stay in this order.
  fribidi_get_bracket_types(chars.data(), count, types.data(), brackets.data());
  // The paragraph's direction comes from the source and is not guessed from the text: these are
  // the strong types, which the first strong letter does not override.
  const bool rtl = source->GetParagraphReadingDirection() == DWRITE_READING_DIRECTION_RIGHT_TO_LEFT;
  FriBidiParType direction = rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  // Returns the highest level plus one, so 0 can only mean failure.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), count, &direction, levels.data()) ==
      0)
    return E_FAIL;
  // White space at the end of the line goes back to the paragraph's level.
  if (fribidi_reorder_line(0, types.data(), count, 0, direction, levels.data(), nullptr, nullptr) == 0)
    return E_FAIL;
  const uint8_t paragraph = rtl ? 1 : 0;
  size_t first = 0;
  // One extra step closes the last run, whose end is the text's length since no character starts
  // after it.
  for (size_t k = 1; k <= chars.size(); ++k) {
    if (k == chars.size() || levels[k] != levels[first]) {
      const uint32_t from = starts[first];
      const uint32_t to = k == chars.size() ? length : starts[k];
      HRESULT hr =
          sink->SetBidiLevel(position + from, to - from, paragraph, static_cast<uint8_t>(levels[first]));
      if (FAILED(hr)) return hr;
      first = k;
    }
  }
  return S_OK;
}

HRESULT CTextAnalyzer::AnalyzeLineBreakpoints(IDWriteTextAnalysisSource* source, uint32_t position,
                                              uint32_t length, IDWriteTextAnalysisSink* sink) {
  if (!source || !sink) return E_INVALIDARG;
  if (length == 0) return S_OK;
  std::u16string text;
  if (!ReadSource(source, position, length, text)) return E_INVALIDARG;
  const IcuUcApi* icu = IcuUc();
  if (!icu) return E_FAIL;
  std::vector<DWRITE_LINE_BREAKPOINT> points(length);
  // Has one entry more than the text because ICU also reports the boundary after the last unit.
  std::vector<bool> breakBefore(length + 1, false);
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* iterator = icu->ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(text.data()),
                                            static_cast<int32_t>(length), &status);
  if (U_FAILURE(status) || !iterator) return E_FAIL;
  // ICU gives boundaries as positions between units: a boundary at 3 allows a break before unit 3,
  // that is, after unit 2.
  for (int32_t b = icu->ubrk_first(iterator); b != UBRK_DONE; b = icu->ubrk_next(iterator)) {
    if (b >= 0 && static_cast<uint32_t>(b) <= length) breakBefore[static_cast<size_t>(b)] = true;
  }
  icu->ubrk_close(iterator);
  for (uint32_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    // A carriage return counts by itself only when no line feed follows. In "a\r\nb" the forced
    // break comes after the line feed, and the pair stays together.
    const bool hard = c == u'\n' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029 ||
                      (c == u'\r' && (i + 1 == length || text[i + 1] != u'\n'));
    DWRITE_LINE_BREAKPOINT& p = points[i];
    // Copies what was decided for the unit before, so neighbours agree on the point between them;
    // this needs the units to be handled in ascending order. Nothing is known of the text before
    // the first unit, which stays neutral.
    p.breakConditionBefore = i == 0 ? DWRITE_BREAK_CONDITION_NEUTRAL : points[i - 1].breakConditionAfter;
    // Forced breaks are tested first so that they also hold on the last unit. Any other last unit
    // allows a break, as the text after it is not looked at.
    if (hard)
      p.breakConditionAfter = DWRITE_BREAK_CONDITION_MUST_BREAK;
    else if (i + 1 == length)
      p.breakConditionAfter = DWRITE_BREAK_CONDITION_CAN_BREAK;
    else
      p.breakConditionAfter =
          breakBefore[i + 1] ? DWRITE_BREAK_CONDITION_CAN_BREAK : DWRITE_BREAK_CONDITION_MAY_NOT_BREAK;
    const int8_t type = icu->u_charType(c);
    // A tab is a control character and not a space separator to ICU, so it is named separately.
    p.isWhitespace = c == u'\t' || type == U_SPACE_SEPARATOR;
    p.isSoftHyphen = c == 0x00AD;
    p.padding = 0;
  }
  return sink->SetLineBreakpoints(position, length, points.data());
}

HRESULT CTextAnalyzer::GetGlyphs(const char16_t* text, uint32_t length, IDWriteFontFace* face, bool sideways,
                                 bool rightToLeft, const DWRITE_SCRIPT_ANALYSIS* analysis,
                                 const char16_t* locale, IDWriteNumberSubstitution*,
                                 const DWRITE_TYPOGRAPHIC_FEATURES** features,
                                 const uint32_t* featureRangeLengths, uint32_t featureRanges,
                                 uint32_t maxGlyphCount, uint16_t* clusterMap,
                                 DWRITE_SHAPING_TEXT_PROPERTIES* textProps, uint16_t* glyphIndices,
                                 DWRITE_SHAPING_GLYPH_PROPERTIES* glyphProps, uint32_t* actualGlyphCount) {
  // The count is cleared before the other checks, so every failure but a short buffer leaves it at
  // 0.
  if (!actualGlyphCount) return E_INVALIDARG;
  *actualGlyphCount = 0;
  if (!text || !face || !clusterMap || !textProps || !glyphIndices || !glyphProps) return E_INVALIDARG;
  if (length == 0) return S_OK;
  if (length > 0xFFFF) return E_INVALIDARG;  // clusters are 16-bit glyph positions
  FaceCore* core = CoreOf(face);
  if (!core) return E_INVALIDARG;
  Shaped shaped;
  HRESULT hr = ShapeOnce(text, length, face, core, sideways, rightToLeft, analysis, locale, features,
                         featureRangeLengths, featureRanges, shaped);
  if (FAILED(hr)) return hr;
  const uint32_t count = static_cast<uint32_t>(shaped.glyphs.size());
  if (count > 0xFFFF) return E_INVALIDARG;  // more glyphs than clusters can address
  // Tells the caller how many glyphs are needed and leaves the arrays untouched. A second call
  // with more room finds the shaping still kept, if no features were given and no other text came
  // between.
  if (count > maxGlyphCount) {
    *actualGlyphCount = count;
    return E_NOT_SUFFICIENT_BUFFER;
  }
  hb_face_t* hbFace = HarfBuzz()->hb_font_get_face(HbFontOf(core));
  // Gives every unit a defined value, even one that no cluster turns out to cover.
  std::fill(clusterMap, clusterMap + length, uint16_t{0});
  for (uint32_t p = 0; p < length; ++p) textProps[p] = DWRITE_SHAPING_TEXT_PROPERTIES{};
  for (uint32_t g = 0; g < count; ++g) {
    // Glyph numbers that do not fit in 16 bits become 0, the font's missing glyph.
    glyphIndices[g] = shaped.glyphs[g] <= 0xFFFF ? static_cast<uint16_t>(shaped.glyphs[g]) : 0;
    DWRITE_SHAPING_GLYPH_PROPERTIES props{};
    // Glyphs of one cluster are neighbours with equal cluster values, so a change of value marks a
    // new cluster.
    props.isClusterStart = g == 0 || shaped.clusters[g] != shaped.clusters[g - 1];
    props.isDiacritic =
        HarfBuzz()->hb_ot_layout_get_glyph_class(hbFace, shaped.glyphs[g]) == HB_OT_LAYOUT_GLYPH_CLASS_MARK;
    props.isZeroWidthSpace = shaped.advance[g] == 0 && !props.isDiacritic;
    glyphProps[g] = props;
  }
  // Every unit maps to the first glyph of the cluster it belongs to.
  uint32_t g = 0;
  while (g < count) {
    uint32_t next = g + 1;
    while (next < count && shaped.clusters[next] == shaped.clusters[g]) ++next;
    // A cluster covers the units from its own position up to the next cluster's, the last one up
    // to the end. With 4 units and glyph clusters 0, 0, 2, units 0 and 1 map to glyph 0, units 2
    // and 3 to glyph 2. The clamps keep the writes inside the text.
    const uint32_t from = std::min(shaped.clusters[g], length);
    const uint32_t to = next < count ? std::min(std::max(shaped.clusters[next], from), length) : length;
    for (uint32_t p = from; p < to; ++p) clusterMap[p] = static_cast<uint16_t>(g);
    // HarfBuzz flags a glyph when breaking before its cluster would change the shaping, so the
    // answer for this cluster's last unit is read from the first glyph of the next.
    if (to > from) textProps[to - 1].canBreakShapingAfter = next == count || !shaped.unsafeToBreak[next];
    g = next;
  }
  *actualGlyphCount = count;
  return S_OK;
}

// Shapes the text again, or takes the shaping kept from GetGlyphs, and scales its positions to the
// font size. The caller's glyphs are compared with that shaping first, because positions belong to
// glyphs by index.
HRESULT CTextAnalyzer::GetGlyphPlacements(
    const char16_t* text, const uint16_t*, DWRITE_SHAPING_TEXT_PROPERTIES*, uint32_t length,
    const uint16_t* glyphIndices, const DWRITE_SHAPING_GLYPH_PROPERTIES*, uint32_t glyphCount,
    IDWriteFontFace* face, float emSize, bool sideways, bool rightToLeft,
    const DWRITE_SCRIPT_ANALYSIS* analysis, const char16_t* locale,
    const DWRITE_TYPOGRAPHIC_FEATURES** features, const uint32_t* featureRangeLengths, uint32_t featureRanges,
    float* advances, DWRITE_GLYPH_OFFSET* offsets) {
  if (glyphCount == 0) return S_OK;
  if (!text || !glyphIndices || !face || !advances || !offsets || length > 0xFFFF) return E_INVALIDARG;
  // An infinite or NaN size would spread into every advance; 0 is allowed and gives zero advances.
  if (!std::isfinite(emSize) || emSize < 0) return E_INVALIDARG;
  FaceCore* core = CoreOf(face);
  if (!core) return E_INVALIDARG;
  // At size 12 in a font of 2048 units per em, an advance of 1024 units becomes 6.
  const double scale = emSize / UnitsPerEmOf(core);
  Shaped shaped;
  HRESULT hr = ShapeOnce(text, length, face, core, sideways, rightToLeft, analysis, locale, features,
                         featureRangeLengths, featureRanges, shaped);
  if (FAILED(hr)) return hr;
  bool same = shaped.glyphs.size() == glyphCount;
  for (uint32_t g = 0; same && g < glyphCount; ++g) same = shaped.glyphs[g] == glyphIndices[g];
  if (same) {
    for (uint32_t g = 0; g < glyphCount; ++g) {
      advances[g] = static_cast<float>(shaped.advance[g] * scale);
      // DirectWrite measures offsets along the advance and towards the ascender. In sideways text
      // the advance runs down, so it takes the negated y offset, and the x offset becomes the
      // second value.
      if (sideways) {
        offsets[g] = {static_cast<float>(-shaped.offsetY[g] * scale),
                      static_cast<float>(shaped.offsetX[g] * scale)};
      } else {
        // In a right-to-left run a positive advance offset moves the glyph left, while HarfBuzz's
        // x always grows to the right, hence the change of sign.
        const double x = shaped.offsetX[g] * scale;
        offsets[g] = {static_cast<float>(rightToLeft ? -x : x),
                      static_cast<float>(shaped.offsetY[g] * scale)};
      }
    }
    return S_OK;
  }
  // Glyphs that are not this text's shaping: their own advances.
  TComPtr<IDWriteFontFace1> face1;
  TComPtr<IDWriteFontFace>(face).As(&face1);
  for (uint32_t g = 0; g < glyphCount; ++g) {
    int32_t advance = 0;
    // Without the IDWriteFontFace1 interface the advance stays 0.
    if (face1) face1->GetDesignGlyphAdvances(1, &glyphIndices[g], &advance, sideways);
    advances[g] = static_cast<float>(advance * scale);
    offsets[g] = {0, 0};
  }
  return S_OK;
}

}  // namespace

HRESULT CreateTextAnalyzerObject(IDWriteTextAnalyzer** analyzer) {
  if (!analyzer) return E_INVALIDARG;
  *analyzer = new CTextAnalyzer();
  return S_OK;
}

}  // namespace TQ::Platform::DWrite
