#pragma once
// Places the runs of a rich text glyph by glyph in text space. One pass serves bounds, plain
// text, per-unit quadrilaterals for selection, editing lines, decoration segments; a separate
// measuring pass gives per-unit advances that are wrapped into lines of a width.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/content/text/word_gaps.h"

namespace TQ {
class IFontFile;
namespace Graphics {
class IFontMetrics;
class IGlyphsMeasure;
class IRegion;
}  // namespace Graphics
namespace PDF {
class IFontEx;
class IFontEncoding;
class IGlyphMetrics;
}  // namespace PDF
namespace Content {

class CRichText;
class CSubString;
class CTextStyle;
class IPath;
class IRichContentEx;

// No glyph index is known for the item (a line end, a character of a font without a map).
constexpr uint32_t kNoGlyph = 0xFFFFFFFFu;

struct RCLineItem {
  // One unit usually; "?" for a glyph without text; empty for a soft line end; "\n" for a hard
  // line break.
  WString text;
  tq_point_f quad[4];
  uint32_t firstUnit = 0;
  // The unit was a glyph index, not a character.
  bool glyph = false;
  // The glyph drawn, and its origin (the pen) in the layout's text space.
  uint32_t glyphId = kNoGlyph;
  double x = 0;
  double y = 0;
};

// One laid-out line: its items in logical order, counted so that callers keep it after the
// layout context is gone.
class RCLine final : public CRefCounter<IRefObject> {
 public:
  explicit RCLine(uint32_t firstUnit);

  uint32_t GetUnitCount() const { return m_unitCount; }
  uint32_t GetFirstUnit() const { return m_firstUnit; }
  const tq_vector<RCLineItem>& GetItems() const { return m_items; }
  RCLineItem& AddItem(std::u16string_view text, const tq_quad& quad, bool glyph);
  void Reserve(size_t items) { m_items.reserve(items); }

 private:
  // Hands the item storage back to the thread's pool of line storage.
  ~RCLine() override;

  uint32_t m_unitCount = 0;
  uint32_t m_firstUnit;
  tq_vector<RCLineItem> m_items;
};

using RCLineList = tq_vector<ISmartPtr<RCLine>>;

// One text unit as the measuring pass sees it.
struct RCCharRecord {
  char16_t unit;
  double advance;
  double ascent;
  double descent;
};

// One wrapped line of the measuring pass.
struct RCLineRecord {
  uint32_t first;
  uint32_t count;
  double width;
  uint8_t afterHardBreak;
  double ascent;
  double descent;
};

// The breaks of plain text that the places of the glyphs show, kept across the texts of one
// extraction: the line so far in the extraction's space and the last unit of its text.
struct RCTextBreaks {
  PDF::Content::GlyphLine line;
  bool started = false;
  char16_t last = 0;
};

class RCTextLayoutContext {
 public:
  RCTextLayoutContext();
  RCTextLayoutContext(const RCTextLayoutContext&) = delete;
  RCTextLayoutContext& operator=(const RCTextLayoutContext&) = delete;
  ~RCTextLayoutContext();

  // At most one of region and line list.
  void Init(IRichContentEx* content, Graphics::IRegion* region, RCLineList* lines);
  // The collected text takes a space where a run starts after a word gap and a line break
  // between lines, judged as the page text extraction judges them in the space `toExtraction`
  // takes the text's space to. Not with a line list.
  void SetTextBreaks(RCTextBreaks* breaks, const tq_matrix& toExtraction);
  // Lays the whole text out and answers the collected text.
  const WString& LayoutText(CRichText* text, bool closeLastLine);
  // Adds underline (mode 1) or strike-out (mode 0) segments of the units [first, end) to the
  // path; true when the path gained figures.
  bool LayoutDecoration(CRichText* text, uint32_t first, uint32_t end, int32_t mode, IPath* path);
  void MeasureRuns(CSubString* first, tq_vector<RCCharRecord>& records);
  void WrapRuns(double width, CSubString* first, tq_vector<RCLineRecord>& lines);
  // Wraps measured records into lines of the width.
  static void WrapRecords(const tq_vector<RCCharRecord>& records, double width,
                          tq_vector<RCLineRecord>& lines);

  const tq_rect& GetBounds() const { return m_bounds; }
  bool HasBounds() const { return m_hasBounds; }
  const WString& GetCollectedText() const { return m_text; }

 private:
  void ApplyStyle(CTextStyle* style);
  void PlaceRun(CSubString* run);
  void PlaceUnit(uint32_t unit, bool glyph);
  void PlacePDFCode(uint32_t code, const uint8_t* bytes, uint32_t byteCount);
  void PlaceShaped(const char16_t* text, uint32_t count);
  // A run over a font part of an XPS package: its clusters as the glyph measurer places them.
  void PlaceXPSRun(CSubString* run);
  void CloseLine(bool hard);
  // Before a glyph of advance `w` (ems) whose cell spans y0..y1 in glyph space: the break the
  // gap since the previous glyph calls for, when breaks are kept.
  void BreakBefore(double w, double y0, double y1, bool space);
  void AppendBreak(char16_t unit, double y0, double y1);
  void Emit(std::u16string_view text, const tq_quad& quad, bool glyph, uint32_t glyphId,
            const tq_point& origin);
  // The quad of a cell given in glyph space under the glyph matrix (font matrix, then pen).
  tq_quad GlyphCell(double x0, double x1, double y0, double y1) const;
  // The same for a Type 3 glyph, whose space first goes through the font's FontMatrix.
  tq_quad Type3Cell() const;
  void JoinBounds(const tq_quad& quad);
  void Decorate(const tq_quad& cell, double width, bool rtl);
  void FlushDecoration();
  void MovePen(double dx, double dy);
  uint32_t GlyphOf(uint32_t unit);
  // The advance of a character or glyph index in em units; 0 without metrics.
  double Advance(uint32_t code, bool glyph);
  bool HasMetrics() const { return m_program || m_metrics; }
  bool NeedsShaping(CSubString* first);

  tq_rect m_bounds{};
  bool m_hasBounds = false;
  tq_matrix m_pen;
  tq_matrix m_line;
  tq_matrix m_font;
  CTextStyle* m_style = nullptr;
  bool m_vertical = false;
  double m_adjustFactor = 1.0;
  double m_size = 1.0;
  double m_scaling = 1.0;
  double m_charSpacing = 0;
  double m_wordSpacing = 0;
  WString m_text;
  IRefObject* m_fontData = nullptr;
  ISmartPtr<Graphics::IGlyphsMeasure> m_xpsMeasure;
  PDF::IFontEx* m_pdfFont = nullptr;
  PDF::IGlyphMetrics* m_glyphMetrics = nullptr;
  PDF::IFontEncoding* m_encoding = nullptr;
  // A Type 3 font's glyph space: its FontMatrix and FontBBox (empty when it has none).
  bool m_type3 = false;
  tq_matrix m_type3Matrix;
  tq_rect m_type3Box{};
  IRichContentEx* m_content = nullptr;
  ISmartPtr<Graphics::IFontMetrics> m_metrics;
  const void* m_metricsKey = nullptr;
  Graphics::IRegion* m_region = nullptr;
  tq_point m_origin{0, 0};
  bool m_yUp = false;
  RCLineList* m_lines = nullptr;
  RCLine* m_current = nullptr;
  double m_descentShift = -0.2;
  double m_cellHeight = 0;
  bool m_rightToLeft = false;
  bool m_shaping = false;
  // The shaping family and style word of the current style.
  WString m_family;
  uint32_t m_styleWord = 0;
  // The program of a font stream, which measures with its own variation instance selected.
  IFontFile* m_program = nullptr;
  // Glyphs and advances of the basic plane's characters, per program, filled as they are met.
  // A context lives for one text object, so the table is kept in blocks of 256 characters made
  // as the text reaches them: a whole plane cleared for every object costs more than the text.
  struct GlyphCache {
    struct Block {
      uint16_t glyphs[256];
      double advances[256];
      uint8_t known[256];
    };
    const void* program = nullptr;
    // 1 + the index in blocks of the block of each 256 characters, 0 while none is made.
    uint16_t blockOf[256] = {};
    tq_vector<Block> blocks;
  };
  GlyphCache m_cache;
  void Lookup(uint32_t unit, uint32_t& glyph, double& advance);
  RCTextBreaks* m_breaks = nullptr;
  tq_matrix m_breakMatrix;
  // The next glyph starts a run: its gap is judged.
  bool m_runStart = false;
  // A hard break seen since the last glyph judged, with text breaks.
  bool m_hardBreak = false;
  int32_t m_decorationMode = 0;
  IPath* m_sink = nullptr;
  struct Segment {
    tq_point start;
    tq_point end;
    bool rtl = false;
  };
  bool m_pending = false;
  Segment m_segment;
  uint32_t m_decorFirst = 0;
  uint32_t m_decorEnd = 0;
};

}  // namespace Content
}  // namespace TQ
