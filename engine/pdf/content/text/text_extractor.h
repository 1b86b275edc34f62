#pragma once
// Text of content streams. CTextExtractor decodes the strings that show-text operators draw, in
// content order, through each font's encoding and ToUnicode map. CTextGeometryExtractor also
// follows the text state and the transformation matrix, measures every glyph, decides from the
// geometry where line breaks, word spaces and tabs belong, drops duplicated glyphs and can
// deliver one quadrilateral per output character.

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/pdf/content/text/glyph_duplicate_index.h"
#include "engine/pdf/content/text/word_gaps.h"
#include "engine/pdf/objects/model/operand_value.h"

namespace TQ {
namespace Graphics {
class IRegion;
}
namespace OS {
class ILocale;
}
namespace PDF {

class IResources;
class IFontEncoding;
class IGlyphMetrics;
class IFontEx;
class CFont;
class IDictionary;

namespace Content {

class IContentStream;
class IOperator;

// Behaviour bits of the extractors.
enum TextExtractFlag : uint32_t {
  TextSkipInvisible = 0x10,
  TextComposeLigatures = 0x20,
  TextBareCarriageReturn = 0x40,
  TextFilterUnicode = 0x80,
  TextWordSpaces = 0x100,
  TextTabs = 0x200,
  TextLineBreaks = 0x400,
  TextSkipDuplicates = 0x800,
  TextRegroupLines = 0x1000,
  TextMergeLines = 0x2000,
  TextRightToLeft = 0x4000,
  TextExpandLigatures = 0x1000000,
};

// Flags that need the geometry walk, and those that need one quadrilateral per character.
constexpr uint32_t kTextGeometryFlags = 0xFF5F;
constexpr uint32_t kTextQuadModeFlags = 0x7800;

// Separator kinds.
enum TextSeparator : int32_t {
  SeparatorLine = 0,
  SeparatorWord = 1,
  SeparatorTab = 2,
};

// The text part of one graphics-state level.
struct TextGState {
  IGlyphMetrics* metrics = nullptr;
  IFontEncoding* encoding = nullptr;
  IFontEx* font = nullptr;
  bool vertical = false;
  bool syntheticOblique = false;
  float charSpacing = 0;
  float wordSpacing = 0;
  float horizontalScale = 1;
  float leading = 0;
  float fontSize = 0;
  float rise = 0;
  double averageWidth = 0;
  int32_t renderMode = 0;
  AString fontName;
  bool type3 = false;
  tq_rect type3Box{0, 0, 1, 1};
  tq_matrix type3Matrix;

  // A null font clears metrics and encoding (strings are then skipped).
  void SetFont(std::string_view name, IFontEx* font, double size);
};

class CTextExtractor {
 public:
  explicit CTextExtractor(uint32_t flags);
  CTextExtractor(const CTextExtractor&) = delete;
  CTextExtractor& operator=(const CTextExtractor&) = delete;
  virtual ~CTextExtractor();

  // The decoded text of the content, without separators.
  const WString& ExtractPlain(IContentStream* content, IResources* resources);
  // The geometry walk over the content with `pageMatrix` as the starting transformation; the
  // flags of 0x7800 turn quad mode on (with a sink of its own, released at the end).
  const WString& ExtractWithGeometry(IContentStream* content, IResources* resources,
                                     const tq_matrix& pageMatrix);
  // The geometry walk into `sink` (may be null); lines are assembled afterwards with 0x1000 or
  // 0x2000 when there is one quadrilateral per character.
  const WString& BeginPage(Graphics::IRegion* sink, tq_array<IOperator*>* operators, IResources* resources,
                           const tq_matrix& pageMatrix);
  // Positions start .. end - 1 (glyphs in quad mode, else characters) are delivered;
  // ErrorInvalidParam when end < start.
  void SetRange(uint32_t start, uint32_t end, bool quadMode);

  // False for an empty list or without resources.
  virtual bool Process(tq_array<IOperator*>* operators, IResources* resources);
  // False stops the walk.
  virtual bool OnOperator(IOperator* op, IResources* resources);

  const WString& GetOutput() const { return m_output; }
  WString& GetOutputForUpdate() { return m_output; }
  uint32_t GetFlags() const { return m_flags; }
  uint32_t GetOperatorIndex() const { return m_operatorIndex; }

 protected:
  // Resets what a geometry walk starts from; the plain extractor has nothing to reset.
  virtual void StartGeometryWalk(Graphics::IRegion* sink, const tq_matrix& pageMatrix);
  // Line assembly once the walk is over.
  virtual void FinishGeometryWalk(uint32_t callerFlags);
  virtual void AddTrailingSeparator() {}

  // The ligature rules of the flags applied to one glyph's text.
  void ApplyLigatures(WString& text) const;
  // Walks a form XObject drawn by Do: false stops the walk. `enter` runs around the form's
  // operators (the geometry walk saves its state there).
  bool ProcessForm(std::string_view name, IResources* resources);
  virtual void EnterForm(const tq_matrix& /*formMatrix*/) {}
  virtual void LeaveForm() {}
  // Walks the content of the form being entered (m_enteredForm) with its resources; the
  // operator index is still that of the Do in the drawing content.
  virtual bool ProcessNested(IContentStream* content, IResources* resources);
  // SetRange starts the counting again.
  virtual void OnRangeReset() {}

  WString m_output;
  // The font of each saved state, for the plain walk.
  std::vector<CFont*> m_fonts;
  uint32_t m_flags;
  uint32_t m_operatorIndex = 0;
  uint32_t m_rangeStart = 0;
  uint32_t m_rangeEnd = 0xFFFFFFFF;
  bool m_quadMode = false;
  uint32_t m_counter = 0;
  // Forms being walked: each counts against the shared content nesting limit.
  uint32_t m_formDepth = 0;
  // The form stream whose content ProcessNested walks.
  IDictionary* m_enteredForm = nullptr;
  // Forms entered and their operators walked so far in this walk: forms that draw forms many
  // times over could otherwise ask for an endless walk. Forms beyond either budget are skipped.
  static constexpr uint32_t kMaxFormEntries = 1u << 14;
  static constexpr uint64_t kMaxFormOperators = uint64_t{1} << 22;
  uint32_t m_formEntries = 0;
  uint64_t m_formOperators = 0;
  // Graphics states saved at most this deep; q beyond it are counted in m_uncountedSaves.
  static constexpr size_t kMaxSavedStates = 4096;
  uint64_t m_uncountedSaves = 0;
  // Marked content opened inside optional content that is off, counted while it lasts: the
  // text there is left out, as drawing leaves it out.
  uint32_t m_hiddenDepth = 0;
  // Follows BMC, BDC and EMC; true when `op` was one of them.
  bool TrackMarkedContent(IOperator* op, IResources* resources);
  // Receives the quads; not owned.
  Graphics::IRegion* m_sink = nullptr;

 private:
  void DecodePlain(const COperandText& text);
};

class CTextGeometryExtractor : public CTextExtractor {
 public:
  explicit CTextGeometryExtractor(uint32_t flags);
  ~CTextGeometryExtractor() override;

  bool OnOperator(IOperator* op, IResources* resources) override;
  // Appends the separator text of `kind` as the flags ask for it.
  virtual void AddSeparator(int32_t kind);
  // Called around each glyph: `position` is the byte offset of its code in `text` (after: the
  // offset after it). True ends the walk.
  virtual bool OnGlyph(const COperandText& text, uint32_t position, bool after);

  // The text state in force (the top level).
  const TextGState& GetTextState() const { return m_states.back(); }
  // Glyphs whose centre lies outside `box` (page space) are left out, as the page shows none
  // of them.
  void SetCropBox(const tq_rect& box) {
    m_cropBox = box;
    m_cropBox.Normalize();
    m_hasCropBox = true;
  }
  const tq_matrix& GetTransformation() const { return m_ctm; }
  Graphics::IRegion* GetQuadSink() const { return m_sink; }
  const std::vector<double>& GetCharThresholds() const { return m_thresholds; }
  std::vector<double>& GetCharThresholdsForUpdate() { return m_thresholds; }
  const WString& GetLastGlyphText() const { return m_lastGlyphText; }
  bool SawRightToLeft() const { return m_rightToLeft; }
  // The layout classes of `text` (OS::CharLayoutClass values).
  void GetCharTypes(const char16_t* text, uint32_t count, tq_array<uint16_t>& types);
  // The separator text of `kind` for `flags`, given what the output ends with.
  static void SeparatorText(int32_t kind, uint32_t flags, const WString& output, WString& text);

 protected:
  void StartGeometryWalk(Graphics::IRegion* sink, const tq_matrix& pageMatrix) override;
  void FinishGeometryWalk(uint32_t callerFlags) override;
  void AddTrailingSeparator() override { AddSeparator(SeparatorLine); }
  void EnterForm(const tq_matrix& formMatrix) override;
  void LeaveForm() override;
  void OnRangeReset() override;

  // Shows one string: false ends the walk.
  bool ShowGlyphString(const COperandText& text);
  // Makes room for a string of up to `glyphs` glyphs in the output, thresholds and quads at once.
  void ReserveForGlyphs(size_t glyphs);
  // Appends a glyph's (or separator's) text with its quad bookkeeping.
  void AppendGlyphText(WString& text, bool separator);

 private:
  struct GlyphGeometry {
    tq_rect box;
    tq_quad quad;
    // The centre of the glyph box in page space.
    tq_point centre{0, 0};
    double angle = 0;
    double spaceThreshold = 0;
    bool degenerate = false;
  };
  void MeasureGlyph(uint32_t code, bool spaceCode, GlyphGeometry& geometry);
  // The box a Type 3 glyph's procedure declares with d1, in glyph space; false when it declares
  // none (d0, no procedure, an unreadable one). Kept per font and code.
  bool Type3GlyphBox(IFontEx* font, uint32_t code, tq_rect& box);
  void NextLine(double tx, double ty);
  // Whether the glyph repeats an earlier one (looked for only with `compare`); a glyph that does
  // not is remembered for the glyphs after it.
  bool IsDuplicate(char16_t character, const GlyphGeometry& geometry, bool compare);
  // Whether the glyph's centre lies outside the crop box.
  bool OutsideCropBox(const GlyphGeometry& geometry) const;

  tq_matrix m_textMatrix;
  tq_matrix m_lineMatrix;
  tq_matrix m_parameterMatrix;
  // The last measured glyph and the extent of its line along the baseline.
  GlyphLine m_line;
  double m_spaceThreshold = 0;
  tq_matrix m_ctm;
  std::vector<tq_matrix> m_savedMatrices;
  tq_matrix m_inversePage;
  WString m_lastGlyphText;
  std::vector<TextGState> m_states;
  std::vector<double> m_thresholds;
  bool m_rightToLeft = false;
  // The state and matrix stack depths below which Q pops nothing (raised inside forms).
  size_t m_stateFloor = 1;
  size_t m_matrixFloor = 0;
  // The floors outside each form being walked.
  std::vector<std::pair<size_t, size_t>> m_formFloors;
  ISmartPtr<OS::ILocale> m_locale;
  tq_array<uint16_t> m_types;
  CGlyphDuplicateIndex m_duplicates;
  // The page's crop box in page space: glyphs whose centre lies outside are left out.
  bool m_hasCropBox = false;
  tq_rect m_cropBox{0, 0, 0, 0};
  // Type 3 glyph boxes by font and code; an empty rectangle for none.
  std::map<std::pair<const IFontEx*, uint32_t>, tq_rect> m_type3Boxes;
};

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
