/*
 * Walks a rich text run by run and gives the units of its text their quads: a pen matrix travels
 * through the text while a font matrix, rebuilt for each change of style, carries size, scaling
 * and rise. Init comes first, then LayoutText, which sends each run down the path its font calls
 * for: PDF codes, XPS glyph runs, glyph indices, shaped text or plain characters. These paths meet
 * in Emit, which keeps the text, the region and the line list in step. Decoration lines and blanks
 * judged from gaps hook into the same walk. Measuring and wrapping reuse the styles and advances
 * without moving the pen.
 */
#include "engine/content/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/paths/path.h"
#include "engine/content/text/rich_font.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/content/text/xps_glyph_run.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/graphics/d2d/glyphs_measure.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "platform/dwrite/layout_breaks.h"

namespace TQ::Content {
namespace {

constexpr int32_t kXPSFontObjectType = 30;

// Looks at a single UTF-16 unit; CloseLine uses it to pick the side of the end cell when the text
// itself is not marked right-to-left.
bool IsRtlUnit(char16_t u) { return (u >= 0x0590 && u <= 0x074F) || (u >= 0xFB00 && u <= 0xFEFF); }

// Points are row vectors here: x takes a and c, y takes b and d. A.Multiplied(B) is used in this
// file in the same sense, A first and then B.
tq_point Map(const tq_matrix& m, double x, double y) {
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

PDF::IFontEx* PDFFontOf(IRefObject* data) {
  return data && data->GetType() == kPDFFontObjectType ? dynamic_cast<PDF::IFontEx*>(data) : nullptr;
}

// Item storage of lines already released, kept for the next lines this thread lays out. A layout
// of a long text makes and drops megabytes of items; handed back to the system after every layout,
// that memory is faulted in again by the next one, which then costs twice what the layout does.
// Storage beyond the cap goes back to the allocator.
class LineStoragePool {
 public:
  // 32 MiB, counted per thread because the pool is thread-local.
  static constexpr size_t kCapBytes = size_t{32} << 20;

  // The flag is a plain bool without a destructor, so it can still be read after the pool is gone,
  // when a line outlives it at thread exit.
  ~LineStoragePool() { s_gone = true; }

  static LineStoragePool* Get() { return s_gone ? nullptr : &s_pool; }

  // Hands out the storage given back last. The vector is empty but keeps its capacity, and that
  // same capacity leaves the byte count, so m_bytes matches what m_free holds.
  tq_vector<RCLineItem> Take() {
    if (m_free.empty()) return {};
    tq_vector<RCLineItem> items = std::move(m_free.back());
    m_free.pop_back();
    m_bytes -= items.capacity() * sizeof(RCLineItem);
    return items;
  }

  // Runs inside ~RCLine, so nothing may escape. When storage is refused, the items stay with the
  // line, whose own destruction frees them.
  void Give(tq_vector<RCLineItem>& items) noexcept {
    const size_t bytes = items.capacity() * sizeof(RCLineItem);
    // m_bytes never exceeds the cap, so the subtraction cannot wrap. With 30 MiB held, a buffer of
    // 3 MiB is refused and one of 2 MiB is taken.
    if (bytes == 0 || bytes > kCapBytes - m_bytes) return;
    try {
      // The slot is made before the items are touched: if growing the list throws, the line's
      // vector is still whole.
      m_free.emplace_back();
    } catch (...) {
      return;
    }
    // Clearing destroys the items' strings but keeps the capacity, which is what the pool is
    // after. The swap then leaves the line with the empty vector of the new slot.
    items.clear();
    m_free.back().swap(items);
    m_bytes += bytes;
  }

 private:
  tq_vector<tq_vector<RCLineItem>> m_free;
  size_t m_bytes = 0;
  static thread_local LineStoragePool s_pool;
  // Set when the thread's pool is destroyed: lines released after that free their own storage.
  static thread_local bool s_gone;
};

thread_local LineStoragePool LineStoragePool::s_pool;
thread_local bool LineStoragePool::s_gone = false;

}  // namespace

// Starts on recycled storage when the pool has some; otherwise, or once the pool is gone, the line
// begins with a plain empty vector.
RCLine::RCLine(uint32_t firstUnit) : m_firstUnit(firstUnit) {
  if (LineStoragePool* pool = LineStoragePool::Get()) m_items = pool->Take();
}

RCLine::~RCLine() {
  if (LineStoragePool* pool = LineStoragePool::Get()) pool->Give(m_items);
}

// Numbers the item by the units added before it: in a line starting at unit 10 that holds 3 units,
// the next item starts at 13. An empty text takes no number. The returned reference is good only
// until the next AddItem, which may move the storage.
RCLineItem& RCLine::AddItem(std::u16string_view text, const tq_quad& quad, bool glyph) {
  RCLineItem& item = m_items.emplace_back();
  item.text.assign(text.data(), text.size());
  for (int k = 0; k < 4; ++k)
    item.quad[k] = tq_point_f{static_cast<float>(quad.p[k].x), static_cast<float>(quad.p[k].y)};
  item.firstUnit = m_firstUnit + m_unitCount;
  item.glyph = glyph;
  m_unitCount += static_cast<uint32_t>(text.size());
  return item;
}

RCTextLayoutContext::RCTextLayoutContext() = default;
RCTextLayoutContext::~RCTextLayoutContext() = default;

// The content is required; region and lines may each be null, and that output is then skipped. For
// a PDF provider y grows upwards, otherwise downwards, and the cell and line step calculations
// flip their signs by m_yUp.
void RCTextLayoutContext::Init(IRichContentEx* content, Graphics::IRegion* region, RCLineList* lines) {
  if (!content) ThrowEngineError(ErrorInvalidParam);
  m_content = content;
  m_region = region;
  m_lines = lines;
  IRichContentProvider* provider = content->GetProvider();
  m_yUp = provider && provider->GetType() == ProviderPDF;
}

void RCTextLayoutContext::SetTextBreaks(RCTextBreaks* breaks, const tq_matrix& toExtraction) {
  // Judged breaks and a line list exclude each other: AppendBreak adds units to the text that no
  // line item would carry, and unit numbers of the lines would drift from the text. The test
  // relies on Init having run already.
  if (m_lines) ThrowEngineError(ErrorInvalidUse);
  m_breaks = breaks;
  m_breakMatrix = toExtraction;
}

void RCTextLayoutContext::AppendBreak(char16_t unit, double y0, double y1) {
  m_text.push_back(unit);
  // One quad per unit: a break stands as a zero-width cell at the pen.
  if (m_region) m_region->Add(GlyphCell(0, 0, y0, y1));
}

// Decides whether a line end or a blank belongs between the previous glyph and the one about to be
// placed. It must run before that glyph is emitted, because it appends to the text and reads its
// last character.
void RCTextLayoutContext::BreakBefore(double w, double y0, double y1, bool space) {
  if (!m_breaks) return;
  const bool hardBreak = m_hardBreak;
  m_hardBreak = false;
  // Inside a run without character spacing, gaps are not judged; the glyph merely extends the
  // line. Only a run start, a pending hard break or spacing can open a gap worth testing.
  const bool judge = m_runStart || hardBreak || m_charSpacing != 0;
  m_runStart = false;
  // Glyph space to pen space, to content space, and on to the space in which the gaps are
  // compared.
  const tq_matrix glyph = m_font.Multiplied(m_pen).Multiplied(m_breakMatrix);
  const tq_rect spacing(0, std::min(y0, y1), std::fabs(w), std::fabs(y1 - y0));
  double average = m_glyphMetrics ? m_glyphMetrics->GetAverageWidth() : 0;
  if (!std::isfinite(average)) average = 0;
  PDF::Content::GlyphPlace place;
  // A glyph that cannot be placed gives no gap to judge, so a pending hard break is honoured as it
  // stands and the line record is left alone.
  if (!PDF::Content::PlaceGlyph(glyph, spacing, average, place)) {
    if (hardBreak) {
      const char16_t last = !m_text.empty() ? m_text.back() : m_breaks->last;
      if (last != u'\n' && last != 0) AppendBreak(u'\n', y0, y1);
    }
    return;
  }
  bool newLine = false;
  if (judge && m_breaks->started) {
    // While this context has no text yet, the last character comes from the shared breaks. Zero
    // means nothing precedes, which keeps a break from opening the text.
    const char16_t last = !m_text.empty() ? m_text.back() : m_breaks->last;
    using PDF::Content::GlyphGap;
    // A break between glyphs of one size starts a line as it says; only a change of size (a
    // script set smaller, or the return from one) is judged by where the glyphs stand.
    const double previousHeight = std::fabs(m_breaks->line.previousBox.height);
    // From 10 to 9 the ratio is 0.9 and the size counts as unchanged; from 10 to 7 it is 0.7, and
    // from 7 back to 10 about 1.43, so both are resized and judged by position.
    const double ratio = previousHeight > 0 ? std::fabs(place.box.height) / previousHeight : 1;
    const bool resized = ratio < 0.85 || ratio > 1 / 0.85;
    const GlyphGap gap = hardBreak && !resized
                             ? GlyphGap::Line
                             : PDF::Content::JudgeGlyphGap(m_breaks->line, place, place.spaceThreshold,
                                                           m_vertical, m_rightToLeft, false);
    switch (gap) {
      case GlyphGap::Line:
        newLine = true;
        if (last != u'\n' && last != 0) AppendBreak(u'\n', y0, y1);
        break;
      case GlyphGap::Word:
      case GlyphGap::Tab:
        // Never two blanks side by side.
        if (!space && last != u' ' && last != u'\n' && last != 0) AppendBreak(u' ', y0, y1);
        break;
      case GlyphGap::None:
        break;
    }
  }
  // Done for each placed glyph, judged or not, since the next gap is measured against this record.
  PDF::Content::ExtendGlyphLine(m_breaks->line, place, newLine);
  m_breaks->started = true;
}

// The offset is in the pen's own axes, so a rotated or scaled pen moves along its rotated or
// scaled baseline. Only the translation changes.
void RCTextLayoutContext::MovePen(double dx, double dy) {
  m_pen.e += m_pen.a * dx + m_pen.c * dy;
  m_pen.f += m_pen.b * dx + m_pen.d * dy;
}

// Loads everything the placing code reads from a style. The style pointer is the key: a run with
// the same style object as the one before costs nothing, and changes made inside that object
// meanwhile are not picked up.
void RCTextLayoutContext::ApplyStyle(CTextStyle* style) {
  if (style == m_style) return;
  m_style = style;
  m_scaling = style->GetHorizontalScaling() / 100.0;
  m_size = style->GetFontSize();
  if (!std::isfinite(m_size)) m_size = 0;
  m_charSpacing = style->GetCharSpacing();
  m_wordSpacing = style->GetWordSpacing();
  const double rise = style->GetRise();
  // A pending decoration segment belongs to the old baseline height, so it is drawn before the
  // rise changes; otherwise it would be stretched across two heights.
  if (rise != m_font.f) FlushDecoration();
  // Maps ems to pen units: size 12 at 50 percent scaling gives 6 across and 12 up. The rise is the
  // vertical offset, so it shifts cells but not the pen.
  m_font = tq_matrix(m_scaling * m_size, 0, 0, m_size, 0, rise);
  m_fontData = nullptr;
  m_pdfFont = nullptr;
  m_glyphMetrics = nullptr;
  m_encoding = nullptr;
  m_vertical = false;
  m_program = nullptr;
  m_family.clear();
  IFont* font = style->GetFont();
  auto* rich = dynamic_cast<CRichFont*>(font);
  if (rich) {
    // The metrics are kept across styles that share a font. The other branches clear the key, so
    // returning to the rich font creates them anew.
    if (m_metricsKey != rich) {
      m_metrics = m_content->CreateFontMetrics(rich);
      m_metricsKey = rich;
    }
    m_family = rich->GetFamilyText() ? rich->GetFamilyText() : u"";
    m_styleWord = rich->GetStyleWord();
    m_descentShift = m_metrics && m_metrics->IsValid() ? -m_metrics->GetDescent() : -0.2;
    m_cellHeight = 1.0;
  } else {
    m_fontData = style->GetFontData();
    if (PDF::IFontEx* pdf = PDFFontOf(m_fontData)) {
      m_pdfFont = pdf;
      m_glyphMetrics = pdf->GetGlyphMetrics();
      m_encoding = pdf->GetEncoding();
      m_type3 = false;
      if (pdf->GetKind() == 4) {
        auto* object = dynamic_cast<PDF::IDocObject*>(pdf);
        PDF::IDictionary* dictionary = object ? object->GetDictionary() : nullptr;
        if (dictionary) {
          m_type3Box = tq_rect{};
          PDF::ArrayToRect(dictionary->GetArray("FontBBox"), m_type3Box);
          PDF::ArrayToMatrix(dictionary->GetArray("FontMatrix"), m_type3Matrix);
          // Type3Cell replaces the normal cell only when the box is finite and not empty in both
          // directions; otherwise glyphs fall back to the cell made from width and descent.
          m_type3 = std::isfinite(m_type3Box.x) && std::isfinite(m_type3Box.y) &&
                    std::isfinite(m_type3Box.width) && std::isfinite(m_type3Box.height) &&
                    (m_type3Box.width != 0 || m_type3Box.height != 0);
        }
      }
      if (m_glyphMetrics) {
        m_vertical = m_glyphMetrics->IsVertical();
        const double descent = m_glyphMetrics->GetDescentRatio();
        m_descentShift = std::isfinite(descent) ? -std::fabs(descent) : -0.2;
      }
      m_cellHeight = 1.0;
      m_metrics = nullptr;
      m_metricsKey = nullptr;
    } else if (IRichFontStream* stream = AsRichFontStream(m_fontData)) {
      IFont* view = stream->GetFontView();
      ISmartPtr<IStr> family = view->GetFamilyName();
      m_family = family ? family->GetText() : u"";
      m_styleWord = FontStyleWord::Pack(view->GetWeight(), view->GetStyle() != 0, view->GetStretch());
      m_metrics = nullptr;
      m_metricsKey = nullptr;
      // Without a loaded font file there is no program, and glyph lookups then give kNoGlyph.
      m_program = stream->IsLoaded() ? stream->GetFontFile() : nullptr;
      const double descent = m_program ? m_program->GetDescent() : 0.2;
      // The descent's sign does not matter, the shift always points below the baseline. Zero or a
      // non-finite value falls back to a fifth of an em.
      m_descentShift = std::isfinite(descent) && descent != 0 ? -std::fabs(descent) : -0.2;
      m_cellHeight = 1.0;
    } else {
      m_metrics = nullptr;
      m_metricsKey = nullptr;
      m_cellHeight = 1.0;
    }
  }
  // Adjustments are thousandths of an em and positive ones move back, hence the minus. At size 10
  // and full scaling, an adjustment of 120 moves the pen by -1.2. Horizontal scaling does not
  // apply to vertical text.
  m_adjustFactor = m_size * -0.001;
  if (!m_vertical) m_adjustFactor *= m_scaling;
}

// Takes ems, not pen units. The corners come row by row, (x0,y0), (x1,y0), (x0,y1), (x1,y1), and
// not around the outline; code building quads elsewhere keeps this order.
tq_quad RCTextLayoutContext::GlyphCell(double x0, double x1, double y0, double y1) const {
  // Glyph space through the font matrix to pen space, then through the pen matrix.
  const tq_matrix& f = m_font;
  const tq_matrix& p = m_pen;
  auto map = [&](double x, double y) {
    const double px = f.a * x + f.c * y + f.e, py = f.b * x + f.d * y + f.f;
    return tq_point{p.a * px + p.c * py + p.e, p.b * px + p.d * py + p.f};
  };
  return tq_quad{{map(x0, y0), map(x1, y0), map(x0, y1), map(x1, y1)}};
}

// Gives each glyph of the font the same cell, the font's bounding box, mapped through the font's
// own matrix first. A box of 1000 by 1000 with a matrix scaling by 0.001 becomes a cell one em
// square.
tq_quad RCTextLayoutContext::Type3Cell() const {
  const tq_matrix& t = m_type3Matrix;
  const tq_rect& box = m_type3Box;
  tq_quad quad = GlyphCell(0, 0, 0, 0);
  const double xs[] = {box.x, box.x + box.width, box.x, box.x + box.width};
  const double ys[] = {box.y, box.y, box.y + box.height, box.y + box.height};
  for (int k = 0; k < 4; ++k) {
    const double gx = t.a * xs[k] + t.c * ys[k] + t.e, gy = t.b * xs[k] + t.d * ys[k] + t.f;
    // A cell of no width and height collapses to one point, so its first corner is the mapped
    // position of this box corner.
    quad.p[k] = GlyphCell(gx, gx, gy, gy).p[0];
  }
  return quad;
}

// Keeps the upright box around the quads so far. A quad with a non-finite corner is dropped whole,
// since a NaN or infinity once joined would spoil the bounds for good.
void RCTextLayoutContext::JoinBounds(const tq_quad& quad) {
  double left = quad.p[0].x, right = left, top = quad.p[0].y, bottom = top;
  for (int k = 1; k < 4; ++k) {
    left = std::min(left, quad.p[k].x), right = std::max(right, quad.p[k].x);
    top = std::min(top, quad.p[k].y), bottom = std::max(bottom, quad.p[k].y);
  }
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) return;
  if (m_hasBounds) {
    left = std::min(left, m_bounds.x), top = std::min(top, m_bounds.y);
    right = std::max(right, m_bounds.x + m_bounds.width),
    bottom = std::max(bottom, m_bounds.y + m_bounds.height);
  }
  m_bounds = tq_rect(left, top, right - left, bottom - top);
  m_hasBounds = true;
}

void RCTextLayoutContext::Emit(std::u16string_view text, const tq_quad& quad, bool glyph, uint32_t glyphId,
                               const tq_point& origin) {
  // A glyph without text still takes one unit, so that it has a place in the text and can be
  // addressed by it.
  const std::u16string_view shown = text.empty() ? std::u16string_view(u"?") : text;
  m_text.append(shown.data(), shown.size());
  if (m_region)
    for (size_t k = 0; k < shown.size(); ++k) m_region->Add(quad);
  if (m_lines) {
    if (!m_current) {
      // Unit numbers run on through the lines: after a line starting at 10 with 5 units, the next
      // starts at 15. A "\n" item counts as a unit of its line.
      const uint32_t first =
          m_lines->empty() ? 0 : m_lines->back()->GetFirstUnit() + m_lines->back()->GetUnitCount();
      ISmartPtr<RCLine> line = MakeRef<RCLine>(first);
      // Lines of a text tend to be alike in length: room for as many items as the last one.
      if (!m_lines->empty()) line->Reserve(m_lines->back()->GetItems().size());
      m_lines->push_back(line);
      m_current = line.Get();
    }
    RCLineItem& item = m_current->AddItem(shown, quad, glyph);
    item.glyphId = glyphId;
    item.x = origin.x;
    item.y = origin.y;
  }
}

// Ends the current line with a cell a fifth of an em wide at the pen, laid to the left in
// right-to-left text. A hard end carries "\n" and takes one unit; a soft one has empty text and
// takes none.
void RCTextLayoutContext::CloseLine(bool hard) {
  bool rtl = m_rightToLeft;
  if (!rtl && m_current && !m_current->GetItems().empty()) {
    const WString& last = m_current->GetItems().back().text;
    rtl = !last.empty() && IsRtlUnit(last[0]);
  }
  const double width = rtl ? -0.2 : 0.2;
  double y0 = m_descentShift, y1 = m_descentShift + m_cellHeight;
  if (!m_yUp) y0 = -y0, y1 = -y1;
  const tq_quad cell = GlyphCell(0, width, y0, y1);
  JoinBounds(cell);
  if (m_lines) {
    const std::u16string_view text = hard ? std::u16string_view(u"\n") : std::u16string_view();
    // A line without glyphs still becomes an RCLine of its own, so an empty line has a position
    // and a cell.
    if (!m_current) {
      const uint32_t first =
          m_lines->empty() ? 0 : m_lines->back()->GetFirstUnit() + m_lines->back()->GetUnitCount();
      ISmartPtr<RCLine> line = MakeRef<RCLine>(first);
      m_lines->push_back(line);
      m_current = line.Get();
    }
    RCLineItem& item = m_current->AddItem(text, cell, false);
    const tq_point origin = Map(m_pen, 0, 0);
    item.x = origin.x;
    item.y = origin.y;
    // Only with a line list is "\n" added to the text here. With breaks set, BreakBefore decides
    // about it later; with neither, the line end leaves no character.
    m_text.append(text.data(), text.size());
  } else if (hard && m_breaks) {
    // Where the next glyph stands tells whether the break starts a line: content converted
    // from a page breaks its runs for every rise and fall of the baseline, and a sub- or
    // superscript belongs to the word it follows.
    m_hardBreak = true;
  }
  // The next Emit or CloseLine opens a new line.
  m_current = nullptr;
}

void RCTextLayoutContext::FlushDecoration() {
  if (!m_pending) return;
  m_pending = false;
  if (m_sink) m_sink->AddLine(m_segment.start, m_segment.end);
}

// Adds one glyph to the decoration line. The segment is held back in m_segment so that
// neighbouring glyphs are drawn as one line and not as many short pieces.
void RCTextLayoutContext::Decorate(const tq_quad&, double width, bool rtl) {
  if (!m_sink || m_vertical) return;
  // The glyph's unit number is the text length before Emit appends it, so callers must decorate
  // first and emit after.
  const uint32_t position = static_cast<uint32_t>(m_text.size());
  if (position < m_decorFirst || position >= m_decorEnd) return;
  // In ems: mode 1 puts the line an eighth below the baseline, other modes a quarter above it. The
  // values are for y growing downwards.
  double y = m_decorationMode == 1 ? 0.125 : -0.25;
  if (m_yUp) y = -y;
  const tq_matrix glyph = m_font.Multiplied(m_pen);
  Segment segment;
  segment.rtl = rtl;
  segment.start = rtl ? Map(glyph, width, y) : Map(glyph, 0, y);
  segment.end = rtl ? Map(glyph, 0, y) : Map(glyph, width, y);
  if (m_pending && m_segment.rtl == rtl) {
    tq_point axis{glyph.a, glyph.b};
    const bool plain = axis.x > 0 && std::fabs(axis.y) < 0.001;
    // For upright left-to-right text the glyph joins only if it starts at least 0.1 to the right
    // of the segment's start. A pen that has returned to the start of a new line fails this, and
    // the old segment is drawn first.
    if (!plain || rtl || segment.start.x >= m_segment.start.x + 0.1) {
      m_segment.end = segment.end;
      return;
    }
  }
  FlushDecoration();
  m_segment = segment;
  m_pending = true;
}

// Needs m_program. Results are cached in blocks of 256 units, made when first touched: U+0416 is
// entry 0x16 of the block for 0x04. Units above U+FFFF bypass the cache, and their advance is not
// checked for being finite, which is left to the callers.
void RCTextLayoutContext::Lookup(uint32_t unit, uint32_t& glyph, double& advance) {
  if (unit > 0xFFFF) {
    glyph = m_program->GlyphIdFromCode(unit, true);
    advance = m_program->GetAdvanceWidth(glyph);
    return;
  }
  // The cache serves one program at a time; glyph numbers and advances of another would be wrong,
  // so a change of program empties it.
  if (m_cache.program != m_program) {
    m_cache.program = m_program;
    std::fill(std::begin(m_cache.blockOf), std::end(m_cache.blockOf), uint16_t{0});
    m_cache.blocks.clear();
  }
  uint16_t& slot = m_cache.blockOf[unit >> 8];
  if (!slot) {
    m_cache.blocks.emplace_back();
    std::fill(std::begin(m_cache.blocks.back().known), std::end(m_cache.blocks.back().known), uint8_t{0});
    // Slots hold the block index plus one, leaving zero to mean that no block exists yet.
    slot = static_cast<uint16_t>(m_cache.blocks.size());
  }
  GlyphCache::Block& block = m_cache.blocks[slot - 1];
  const uint32_t at = unit & 0xFF;
  if (!block.known[at]) {
    const uint16_t id = m_program->GlyphIdFromCode(unit, true);
    const double w = m_program->GetAdvanceWidth(id);
    block.glyphs[at] = id;
    block.advances[at] = std::isfinite(w) ? w : 0.0;
    block.known[at] = 1;
  }
  glyph = block.glyphs[at];
  advance = block.advances[at];
}

uint32_t RCTextLayoutContext::GlyphOf(uint32_t unit) {
  if (!m_program) return kNoGlyph;
  uint32_t glyph = 0;
  double advance = 0;
  Lookup(unit, glyph, advance);
  return glyph;
}

// The advance in ems, of a glyph index when `glyph` is set and of a character otherwise. The font
// program is preferred over the metrics; with neither, or with a non-finite result, it is zero.
double RCTextLayoutContext::Advance(uint32_t code, bool glyph) {
  double w = 0;
  if (m_program) {
    if (glyph) {
      w = m_program->GetAdvanceWidth(code);
    } else {
      uint32_t id = 0;
      Lookup(code, id, w);
    }
  } else if (m_metrics) {
    w = m_metrics->GetAdvance(code, glyph);
  }
  return std::isfinite(w) ? w : 0;
}

void RCTextLayoutContext::PlaceUnit(uint32_t unit, bool glyph) {
  // Glyph index 10 is an ordinary glyph; only the character ends a line.
  if (unit == 0x000A && !glyph) {
    CloseLine(true);
    double step = m_style ? m_style->GetLineHeight() : 0;
    if (!std::isfinite(step)) step = 0;
    if (m_yUp) step = -step;
    // The line start moves along its own vertical axis and the pen returns to it. With an
    // unrotated line at y 100, a line height of 14 and y growing downwards, the next line starts
    // at 114.
    m_line.e += m_line.c * step;
    m_line.f += m_line.d * step;
    m_pen = m_line;
    return;
  }
  uint32_t glyphId = glyph ? unit : kNoGlyph;
  double w = 0;
  if (m_program && !glyph) {
    Lookup(unit, glyphId, w);
    if (!std::isfinite(w)) w = 0;
  } else {
    w = Advance(unit, glyph);
  }
  // A space of 0.5 em at size 10, with character spacing 1, word spacing 2 and 50 percent scaling,
  // advances (2 + 1 + 5) * 0.5 = 4. The cell below covers the glyph's own width only, without the
  // spacing.
  const double advance =
      ((unit == 0x20 && !glyph ? m_wordSpacing : 0) + m_charSpacing + w * m_size) * m_scaling;
  double y0 = m_descentShift, y1 = m_descentShift + m_cellHeight;
  if (!m_yUp) y0 = -y0, y1 = -y1;
  if (m_breaks) BreakBefore(w, y0, y1, unit == 0x20 && !glyph);
  const tq_quad cell = GlyphCell(0, std::fabs(w), y0, y1);
  JoinBounds(cell);
  if (m_sink) Decorate(cell, std::fabs(w), false);
  const char16_t shown = static_cast<char16_t>(unit);
  Emit(glyph ? std::u16string_view() : std::u16string_view(&shown, 1), cell, glyph, glyphId,
       tq_point{m_pen.e, m_pen.f});
  if (std::isfinite(advance)) MovePen(advance, 0);
}

void RCTextLayoutContext::PlacePDFCode(uint32_t code, const uint8_t*, uint32_t byteCount) {
  double w = m_glyphMetrics ? m_glyphMetrics->GetWidth(code) : 0;
  if (!std::isfinite(w)) w = 0;
  // As PDF defines it, word spacing applies to the single-byte code 32 and not to a longer code of
  // the same value.
  const double spacing = (byteCount == 1 && code == 32 ? m_wordSpacing : 0) + m_charSpacing;
  WString text;
  PDFCodeText(m_pdfFont, m_encoding, code, text);
  // In vertical writing the glyph is drawn off the pen by its position vector. The pen is put back
  // before the advance, so these offsets do not add up along the column.
  const tq_matrix saved = m_pen;
  if (m_vertical) {
    double vx = 0, vy = 0;
    // m_vertical is set only from existing glyph metrics, so they need no null test here.
    m_glyphMetrics->GetPositionVector(code, vx, vy);
    if (std::isfinite(vx) && std::isfinite(vy)) MovePen(-vx * m_size, -vy * m_size);
  }
  // In vertical writing the width is the advance down the column, so it becomes the cell's height
  // and the cell is one em wide.
  double y0 = m_descentShift, y1 = m_descentShift + (m_vertical ? std::fabs(w) : 1.0);
  if (!m_yUp) y0 = -y0, y1 = -y1;
  const double x1 = m_vertical ? 1.0 : std::fabs(w);
  if (m_breaks) BreakBefore(x1, y0, y1, text.size() == 1 && text[0] == u' ');
  const tq_quad cell = m_type3 ? Type3Cell() : GlyphCell(0, x1, y0, y1);
  JoinBounds(cell);
  Decorate(cell, x1, false);
  Emit(std::u16string_view(text.data(), text.size()), cell, false, kNoGlyph, Map(m_pen, 0, 0));
  m_pen = saved;
  if (m_vertical) {
    double step = spacing + m_size * w;
    if (m_yUp) step = -step;
    MovePen(0, step);
    m_origin.y += step;
  } else {
    const double advance = (spacing + w * m_size) * m_scaling;
    MovePen(advance, 0);
    m_origin.x += advance;
  }
}

// Shapes each stretch between line ends as a unit. A stretch that cannot be shaped, for want of
// the library, a family or consistent results, is placed unit by unit without joining or
// reordering.
void RCTextLayoutContext::PlaceShaped(const char16_t* text, uint32_t count) {
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  uint32_t start = 0;
  while (start <= count) {
    uint32_t end = start;
    while (end < count && text[end] != u'\n') ++end;
    const uint32_t length = end - start;
    // An empty stretch, as between two line ends, has nothing to place.
    bool placed = length == 0;
    if (length > 0 && library && !m_family.empty()) {
      tq_vector<uint8_t> levels;
      library->AnalyzeBidi(text + start, static_cast<int32_t>(length), m_rightToLeft, levels);
      tq_vector<uint16_t> glyphs;
      tq_vector<uint32_t> logical;
      tq_vector<WString> clusters;
      tq_vector<uint32_t> glyphClusters;
      if (levels.size() == length &&
          library->ShapeText(m_family.c_str(), m_styleWord, text + start, static_cast<int32_t>(length),
                             levels.data(), glyphs, logical, &clusters, &glyphClusters) &&
          glyphClusters.size() == glyphs.size()) {
        // Positions of the glyphs in visual order along the pen's x axis.
        const size_t n = glyphs.size();
        // x holds the glyph edges, one more than there are glyphs: advances of 0.5 and 0.6 em at
        // size 10 give 0, 5 and 11 without spacing. The last edge is the width of the stretch.
        tq_vector<double> x(n + 1, 0.0);
        tq_vector<double> w(n, 0.0);
        for (size_t g = 0; g < n; ++g) {
          const double advance = Advance(glyphs[g], true);
          w[g] = advance;
          x[g + 1] = x[g] + (m_charSpacing + advance * m_size) * m_scaling;
        }
        // Each cluster's span: from its leftmost glyph to the end of its rightmost one.
        const size_t clusterCount = clusters.size();
        tq_vector<double> left(clusterCount, 0), right(clusterCount, 0);
        tq_vector<uint32_t> firstGlyph(clusterCount, kNoGlyph);
        tq_vector<bool> seen(clusterCount, false);
        for (size_t g = 0; g < n; ++g) {
          const uint32_t k = glyphClusters[g];
          if (k >= clusterCount) continue;
          // The cluster's span leaves out character spacing, which stays as a gap between cells.
          const double gx0 = x[g], gx1 = x[g] + w[g] * m_size * m_scaling;
          if (!seen[k]) {
            left[k] = gx0, right[k] = gx1, firstGlyph[k] = glyphs[g], seen[k] = true;
          } else {
            left[k] = std::min(left[k], gx0), right[k] = std::max(right[k], gx1);
          }
        }
        const tq_matrix base = m_pen;
        double y0 = m_descentShift, y1 = m_descentShift + m_cellHeight;
        if (!m_yUp) y0 = -y0, y1 = -y1;
        uint32_t unit = start;
        for (size_t k = 0; k < clusterCount; ++k) {
          const WString& cluster = clusters[k];
          const uint32_t units = static_cast<uint32_t>(cluster.size());
          // Odd bidi levels run right to left. `unit` follows the clusters through the text to
          // find the level of each one's first unit.
          const bool rtl = unit < start + length && (levels[unit - start] & 1) != 0;
          // The units of a cluster share its width evenly. A ligature of three units spanning 0 to
          // 9 gives cells of 3; right to left, the first unit takes 6 to 9.
          const double span = (right[k] - left[k]) / std::max<uint32_t>(units, 1);
          for (uint32_t u = 0; u < units; ++u) {
            const double ux0 = rtl ? right[k] - span * (u + 1) : left[k] + span * u;
            m_pen = base;
            MovePen(ux0, 0);
            // GlyphCell applies size and scaling again, so they are divided out first; a size of
            // zero gives a cell without width.
            const double cellWidth = m_size * m_scaling != 0 ? span / (m_size * m_scaling) : 0;
            const tq_quad cell = GlyphCell(0, cellWidth, y0, y1);
            JoinBounds(cell);
            Decorate(cell, cellWidth, rtl);
            m_pen = base;
            MovePen(rtl ? right[k] : left[k], 0);
            const tq_point origin = Map(base, seen[k] ? left[k] : ux0, 0);
            // The cluster's first glyph goes to its first unit alone; the other units carry
            // kNoGlyph, so the glyph is not recorded twice.
            Emit(std::u16string_view(&cluster[u], 1), cell, false, u == 0 ? firstGlyph[k] : kNoGlyph, origin);
          }
          unit += units;
        }
        m_pen = base;
        MovePen(x[n], 0);
        placed = true;
      }
    }
    if (!placed)
      for (uint32_t i = start; i < end; ++i) PlaceUnit(text[i], false);
    if (end >= count) break;
    PlaceUnit(u'\n', false);
    start = end + 1;
  }
}

// Shaping is chosen for the whole text, not per run. One run with an unsuitable font rules it out
// even after a script needing it was found, so the loop goes on to the last run.
bool RCTextLayoutContext::NeedsShaping(CSubString* first) {
  if (!(m_content->GetFormatFlags() & RichFormatShapeText)) return false;
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  if (!library) return false;
  bool needed = false;
  for (CSubString* run = first; run; run = run->GetNextRun()) {
    CTextStyle* style = run->GetTextStyle();
    IRefObject* data = style->GetFontData();
    // Only fonts the text service can shape by family: rich fonts and font streams read by
    // characters.
    if (data && (!AsRichFontStream(data) || style->IsGlyphIndexed())) return false;
    // Stored codes are not searched for scripts; such a run neither asks for shaping nor rules it
    // out.
    if (run->GetStoredCodes().Count() != 0) continue;
    const tq_array<char16_t>& chars = run->GetCharacters(false);
    if (chars.Count() == 1 && chars[0] == u'\n') continue;
    for (uint32_t i = 0; i < chars.Count() && !needed; ++i) {
      const char16_t c = chars[i];
      // Scripts that join, reorder or run right to left.
      needed = (c >= 0x0590 && c <= 0x08FF) || (c >= 0x0900 && c <= 0x0DFF) || (c >= 0x0E00 && c <= 0x0FFF) ||
               (c >= 0x1000 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF) || (c >= 0xFB1D && c <= 0xFEFF) ||
               (c >= 0x200C && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0xD800 && c <= 0xDFFF);
    }
  }
  return needed;
}

void RCTextLayoutContext::PlaceXPSRun(CSubString* run) {
  // Created for the first XPS run and kept for later ones.
  if (!m_xpsMeasure)
    m_xpsMeasure =
        ISmartPtr<Graphics::IGlyphsMeasure>::Adopt(Graphics::CreateXPSGlyphsMeasure(nullptr, nullptr));
  tq_vector<Graphics::GlyphClusterBox> boxes;
  MeasureXPSRun(run, m_style, m_xpsMeasure.Get(), boxes);
  // The measurer's boxes are in the run's own space, the em size applied: only the pen maps them.
  const tq_matrix& p = m_pen;
  auto map = [&](double x, double y) { return tq_point{p.a * x + p.c * y + p.e, p.b * x + p.d * y + p.f}; };
  double right = 0;
  for (const Graphics::GlyphClusterBox& box : boxes) {
    const double x0 = box.x, x1 = box.x + box.width, y0 = box.y, y1 = box.y + box.height;
    // The bottom edge y1 comes first, which gives the corners the same order as GlyphCell has with
    // y growing downwards.
    const tq_quad cell{{map(x0, y1), map(x1, y1), map(x0, y0), map(x1, y0)}};
    JoinBounds(cell);
    Emit(std::u16string_view(box.text.data(), box.text.size()), cell, false, kNoGlyph, map(x0, 0));
    // The pen moves to the furthest right edge, not by a sum of widths, since boxes may overlap or
    // come out of order. It never moves back.
    if (std::isfinite(x1)) right = std::max(right, x1);
  }
  MovePen(right, 0);
}

void RCTextLayoutContext::PlaceRun(CSubString* run) {
  if (m_pdfFont) {
    // A line break run is a break, whatever code its characters would be given.
    const tq_array<char16_t>& chars = run->GetCharacters(false);
    // Tested before GetCodes, which would make codes for the "\n" and have it placed as a glyph.
    if (run->GetStoredCodes().Count() == 0 && chars.Count() == 1 && chars[0] == u'\n') {
      PlaceUnit(u'\n', false);
      return;
    }
    const tq_array<uint8_t>& codes = run->GetCodes();
    if (!m_encoding) return;
    const uint8_t* cursor = codes.Data();
    const uint8_t* end = cursor + codes.Count();
    while (cursor && cursor < end) {
      uint32_t code = 0;
      const uint8_t* next = m_encoding->NextCode(cursor, end, code);
      // Decoding stops at a code that makes no progress or runs past the end, so malformed codes
      // cannot loop forever; the glyphs placed before stay.
      if (!next || next <= cursor || next > end) break;
      PlacePDFCode(code, cursor, static_cast<uint32_t>(next - cursor));
      cursor = next;
    }
    return;
  }
  if (m_fontData && m_fontData->GetType() == kXPSFontObjectType) {
    PlaceXPSRun(run);
    return;
  }
  if (!HasMetrics()) return;
  if (m_style->IsGlyphIndexed()) {
    const tq_array<uint8_t>& codes = run->GetStoredCodes();
    // Glyph indices are two bytes, high byte first: 0x01 0x2C is glyph 300. A lone last byte is
    // ignored.
    for (uint32_t i = 0; i + 1 < codes.Count(); i += 2)
      PlaceUnit(static_cast<uint32_t>(codes[i]) << 8 | codes[i + 1], true);
    return;
  }
  const tq_array<char16_t>& chars = run->GetCharacters(true);
  if (m_shaping) {
    PlaceShaped(chars.Data(), chars.Count());
    return;
  }
  for (uint32_t i = 0; i < chars.Count(); ++i) PlaceUnit(chars[i], false);
}

// Lays out the text and returns the context's own string. That string is not cleared first, so a
// further call on the same context appends to it.
const WString& RCTextLayoutContext::LayoutText(CRichText* text, bool closeLastLine) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  CSubString* first = text->GetFirstSubString();
  if (!first) {
    // A text without runs still gets its end cell, at the text's own matrix and in the last style,
    // so it has bounds and, with a line list, a line.
    text->GetTextMatrix(m_pen);
    m_line = m_pen;
    ApplyStyle(AsTextStyle(text->GetLastStyle()));
    CloseLine(false);
    return m_text;
  }
  m_rightToLeft = first->GetTextStyle()->IsRightToLeft();
  m_shaping = NeedsShaping(first);
  // Room for about a unit per character (line ends and breaks come on top).
  m_text.reserve(m_text.size() + text->GetLength() + 1);
  for (CSubString* run = first; run; run = run->GetNextRun()) {
    tq_matrix placement;
    const bool placed = run->GetPlacement(placement);
    if (placed) {
      if (m_lines && m_current) {
        // A placed run stays on the current line when its axes match and its baseline lies within
        // three quarters of the size: at size 12, a shift of 4 continues the line and one of 10
        // starts another. m_size is still that of the preceding run, as the new style is applied
        // below.
        const bool same =
            std::fabs(placement.a - m_pen.a) < 0.001 && std::fabs(placement.b - m_pen.b) < 0.001 &&
            std::fabs(placement.c - m_pen.c) < 0.001 && std::fabs(placement.d - m_pen.d) < 0.001 &&
            std::fabs(placement.f - m_pen.f) < 0.75 * std::fabs(m_size);
        if (!same) {
          m_current = nullptr;
          FlushDecoration();
        }
      }
      m_pen = placement;
      m_line = placement;
      m_origin = {placement.e, placement.f};
    }
    ApplyStyle(run->GetTextStyle());
    m_runStart = true;
    // Needs ApplyStyle first, because the factor depends on the run's own size, scaling and
    // writing direction.
    const double adjustment = run->GetAdjustment() * m_adjustFactor;
    if (std::isfinite(adjustment) && adjustment != 0) {
      if (m_vertical)
        MovePen(0, adjustment);
      else
        MovePen(adjustment, 0);
    }
    PlaceRun(run);
  }
  if (closeLastLine) CloseLine(false);
  // The last segment has no following glyph to push it out, so it is drawn here, while
  // LayoutDecoration still has its sink set.
  FlushDecoration();
  return m_text;
}

// Runs a normal layout with the path as sink and decorates units [first, end). Returns whether the
// path gained any figure, so a range without glyphs gives false.
bool RCTextLayoutContext::LayoutDecoration(CRichText* text, uint32_t first, uint32_t end, int32_t mode,
                                           IPath* path) {
  if (!path) ThrowEngineError(ErrorInvalidParam);
  m_decorationMode = mode;
  m_sink = path;
  m_decorFirst = first;
  m_decorEnd = end;
  const uint32_t before = path->GetFigureCount();
  LayoutText(text, false);
  m_sink = nullptr;
  return path->GetFigureCount() != before;
}

// Makes one record per unit for wrapping, leaving placements and adjustments out. Runs without
// metrics or with glyph indices give none.
void RCTextLayoutContext::MeasureRuns(CSubString* first, tq_vector<RCCharRecord>& records) {
  records.clear();
  for (CSubString* run = first; run; run = run->GetNextRun()) {
    ApplyStyle(run->GetTextStyle());
    // The em is split at the baseline: size 10 with a shift of -0.2 gives ascent 8 and descent 2.
    const double ascent = m_size + m_size * m_descentShift;
    const double descent = -m_size * m_descentShift;
    if (m_pdfFont) {
      const tq_array<char16_t>& chars = run->GetCharacters(false);
      if (run->GetStoredCodes().Count() == 0 && chars.Count() == 1 && chars[0] == u'\n') {
        records.push_back({u'\n', 0, ascent, descent});
        continue;
      }
      const tq_array<uint8_t>& codes = run->GetCodes();
      if (!m_encoding) continue;
      const uint8_t* cursor = codes.Data();
      const uint8_t* end = cursor + codes.Count();
      while (cursor && cursor < end) {
        uint32_t code = 0;
        const uint8_t* next = m_encoding->NextCode(cursor, end, code);
        if (!next || next <= cursor || next > end) break;
        WString text;
        PDFCodeText(m_pdfFont, m_encoding, code, text);
        double w = m_glyphMetrics ? m_glyphMetrics->GetWidth(code) : 0;
        if (!std::isfinite(w)) w = 0;
        const double spacing = (next - cursor == 1 && code == 32 ? m_wordSpacing : 0) + m_charSpacing;
        const double advance = m_vertical ? 0 : (spacing + w * m_size) * m_scaling;
        // The first record carries the whole advance and the rest carry none, so the width counts
        // once. A code whose text is not exactly one unit starts with "A", which line breaking
        // sees as an ordinary letter.
        records.push_back({text.size() == 1 ? text[0] : u'A', advance, ascent, descent});
        for (size_t k = 1; k < text.size(); ++k) records.push_back({text[k], 0, ascent, descent});
        cursor = next;
      }
      continue;
    }
    if (!HasMetrics() || m_style->IsGlyphIndexed()) continue;
    const tq_array<char16_t>& chars = run->GetCharacters(true);
    for (uint32_t i = 0; i < chars.Count(); ++i) {
      const char16_t u = chars[i];
      const double w = u == u'\n' ? 0 : Advance(u, false);
      double advance =
          u == u'\n' ? 0 : ((u == 0x20 ? m_wordSpacing : 0) + m_charSpacing + w * m_size) * m_scaling;
      if (!std::isfinite(advance)) advance = 0;
      records.push_back({u, advance, ascent, descent});
    }
  }
}

void RCTextLayoutContext::WrapRuns(double width, CSubString* first, tq_vector<RCLineRecord>& lines) {
  tq_vector<RCCharRecord> records;
  MeasureRuns(first, records);
  WrapRecords(records, width, lines);
}

// Fills each line greedily. A line holds the index of its first record and a count, and its width
// leaves out trailing spaces. No records give no lines, and a final "\n" does not open another
// one.
void RCTextLayoutContext::WrapRecords(const tq_vector<RCCharRecord>& records, double width,
                                      tq_vector<RCLineRecord>& lines) {
  lines.clear();
  const uint32_t n = static_cast<uint32_t>(records.size());
  if (n == 0) return;
  // Lines break only where the Unicode line-breaking rules allow it: after the spaces that
  // follow a word, between ideographs, after hyphens; never at a no-break space.
  std::u16string units(n, u' ');
  for (uint32_t i = 0; i < n; ++i) units[i] = records[i].unit;
  std::vector<uint8_t> flags;
  Platform::FindTextBoundaries(units.data(), n, flags);
  auto breakable = [&](uint32_t at) {
    return at < flags.size() && (flags[at] & Platform::BoundaryLineBreak) != 0;
  };
  uint32_t start = 0;
  bool afterHard = false;
  // Each pass takes at least one record, since a break is accepted only after the line's first
  // record; this is what ends the loop.
  while (start < n) {
    double w = 0, trimmed = 0, ascent = 0, descent = 0;
    bool hasOpportunity = false;
    uint32_t opportunity = 0;
    double opportunityWidth = 0;
    bool overlong = false;
    bool hard = false;
    uint32_t count = n - start;
    for (uint32_t j = start; j < n; ++j) {
      const RCCharRecord& r = records[j];
      if (j > start && breakable(j)) {
        if (overlong) {
          count = j - start;
          break;
        }
        hasOpportunity = true;
        opportunity = j;
        // The width up to the last character that is not a space, kept in case the line has to go
        // back to this break.
        opportunityWidth = trimmed;
      }
      ascent = std::max(ascent, r.ascent);
      descent = std::max(descent, r.descent);
      if (r.unit == u'\n') {
        count = j - start + 1;
        hard = true;
        break;
      }
      // Spaces hang past the end of a line: they never need to fit.
      if (r.unit == 0x20) {
        w += r.advance;
        continue;
      }
      // A character that would fill the width exactly does not fit. With advances of 10 and width
      // 35, "ab cd" reaches 30 after the space; "c" would make 40, so the line goes back to the
      // break with 3 records and width 20.
      if (overlong || w + r.advance < width) {
        w += r.advance;
        trimmed = w;
        continue;
      }
      if (hasOpportunity) {
        count = opportunity - start;
        trimmed = opportunityWidth;
        break;
      }
      // A word wider than the line stays whole on a line of its own.
      overlong = true;
      w += r.advance;
      trimmed = w;
    }
    // A line of nothing but spaces before its break keeps the width of those spaces.
    if (hard && trimmed == 0) trimmed = w;
    // The flag is 1 for a line that follows a hard break; the first line has 0.
    lines.push_back({start, count, trimmed, static_cast<uint8_t>(afterHard ? 1 : 0), ascent, descent});
    uint32_t next = start + count;
    afterHard = hard;
    // After a soft break, spaces are skipped and belong to no line. After a "\n" they are kept, as
    // they indent the new line.
    if (!hard)
      while (next < n && records[next].unit == 0x20) ++next;
    start = next;
  }
}

}  // namespace TQ::Content
