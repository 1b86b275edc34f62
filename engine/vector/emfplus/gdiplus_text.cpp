// EMF+ text: strings laid out in a rectangle by their string format, and driver strings placed
// glyph by glyph, as PDF text with its underline and strikeout bars.

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/app/app.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/vector/emfplus/gdiplus_brush.h"
#include "engine/vector/emfplus/gdiplus_host.h"
#include "engine/vector/emfplus/gdiplus_importer.h"

namespace TQ::PDF {

// What PrepareFont learns about a font for one string. The numeric defaults are fractions of the
// em and stand where the font program gives no usable value; PrepareFont ends by multiplying them
// by the size, after which they are in user units. At size 10 the default line gap of 0.1 becomes
// 1.
struct CGDIPlusImporter::STextContext {
  CFont* font = nullptr;
  ISmartPtr<IFontFile> program;
  IFontBuilder* builder = nullptr;  // owned by the import
  // Selects how BuildTextRun makes codes: glyph indexes through AddGlyphs when set, single-byte
  // codes through AddChar when not.
  bool composite = false;
  double size = 0;
  double base = 0;
  double strikeoutPosition = 0.224609375;
  double strikeoutThickness = 0.0498046875;
  double underlinePosition = 0;
  double underlineThickness = 0.0498046875;
  double ascent = 0;
  double descent = 0;
  double lineGap = 0.1;
  double lineAdvance = 0;
  // Bold and italic tell whether the style has to be imitated, not whether it was asked for: bold
  // by stroking the outlines, italic by a shear.
  bool bold = false;
  bool italic = false;
  bool strikeout = false;
  bool underline = false;
  // Every character of the text has a glyph in the font (only looked at beyond the single-byte
  // set).
  bool covered = true;
  // The request the font was made for, as the text services take it: weight / 50 in bits 0-7,
  // normal stretch, italic in bits 12-13.
  std::u16string family;
  uint32_t styleWord = 0;
};

struct CGDIPlusImporter::STextLine {
  std::vector<Content::TextArrayElement> run;
  double width = 0;  // user units once laid out; em while built
};

namespace {

bool IsDirectionMark(char16_t c) { return c == 0x200E || c == 0x200F; }
bool IsHardBreak(char16_t c) {
  return c == u'\n' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The all-zero format that stands in for a missing one.
const CGDIPlusStringFormat& EmptyFormat() {
  // Made once and shared by all callers; it has no flags and no tab stops.
  static const ISmartPtr<CGDIPlusStringFormat> format = MakeRef<CGDIPlusStringFormat>();
  return *format;
}

}  // namespace

// Picks the encoding, creates the font and fills in the metrics; false means that nothing can be
// drawn. The context must be freshly made, because its em defaults are scaled in place and a
// second pass would scale them again.
bool CGDIPlusImporter::PrepareFont(STextContext& c, const char16_t* text, uint32_t count,
                                   const CGDIPlusFont& font, bool glyphMode) {
  bool standard = !glyphMode;
  if (standard) {
    CApp* app = CApp::Instance();
    // One character outside the single-byte set makes the whole string composite. The euro sign
    // has a WinAnsi code and does not; a Cyrillic letter does. Glyph indexes have no such codes,
    // so glyph mode is composite from the start.
    for (uint32_t i = 0; i < count && standard; ++i)
      if (!IsDirectionMark(text[i]) && text[i] >= 0x80 && app->UnicodeToWinAnsi(text[i]) == 0)
        standard = false;
  }
  IDOMService* dom = m_host.GetGraphics().GetDOM();
  if (!dom) return false;
  const bool bold = font.StyleFlags() & 1, italic = font.StyleFlags() & 2;
  try {
    c.font = dom->CreateStandardFont(font.Family().c_str(), 5, bold ? 700 : 400, italic ? 2 : 0, !standard,
                                     true, false, true);
  } catch (const CException&) {
    c.font = nullptr;
  }
  if (!c.font) return false;
  c.composite = !standard;
  c.builder = m_host.GetFontBuilder(c.font);
  c.family = font.Family();
  // Bold italic gives 14 | 0x500 | 0x2000 = 0x250E.
  c.styleWord = (bold ? 700u : 400u) / 50 | (5u << 8) | (italic ? 2u << 12 : 0u);
  // The font program is optional: on a failure other than lack of memory the text is still drawn,
  // with default metrics and imitated styles.
  try {
    c.font->GetFontFile(c.program, true, false);
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
  }
  c.covered = true;
  if (!standard && c.program) {
    // Tabs, line ends and direction marks are passed over, so a face without glyphs for them still
    // counts as covering the text.
    for (uint32_t i = 0; i < count && c.covered; ++i) {
      const char16_t ch = text[i];
      if (ch == u'\t' || ch == u'\n' || ch == u'\r' || IsDirectionMark(ch)) continue;
      c.covered = c.program->GlyphIdFromCode(ch, true) != 0;
    }
  }
  const tq_point native = m_host.GetNativeResolution();
  const float em = font.EmSize();
  if (font.SizeUnit() == 2) {
    c.size = em;
  } else {
    // Goes through the font unit's scale and back through the page's: an em of 12 with a font
    // scale of 4, a page unit scale of 2 and a page scale of 1 gives 24. Unit 2 above takes the em
    // as it is.
    c.size = em * UnitScale(font.SizeUnit(), m_dpiY, m_emfPlusFlags, native.y) /
             UnitScale(m_state.pageUnit, m_dpiY, m_emfPlusFlags, native.y) / m_state.pageScale;
  }
  // Later steps divide by the size, for tabs and width limits, so zero must not get past here.
  if (!std::isfinite(c.size) || c.size <= 0) return false;
  // Baselines sit on the font's relative descent, as the plain text records place them.
  IGlyphMetrics* metrics = c.font->GetGlyphMetrics();
  const double descentRatio = metrics ? metrics->GetDescentRatio() : 0;
  c.base = (std::isfinite(descentRatio) ? descentRatio : 0) * c.size;
  c.underlinePosition = c.base;
  if (c.program) {
    c.ascent = c.program->GetAscent();
    c.descent = c.program->GetDescent();
    const double gap = c.program->GetLineGap();
    c.lineGap = std::isfinite(gap) && gap > 0 ? gap : 0.1;
    const double so = c.program->GetStrikeoutPosition(), ss = c.program->GetStrikeoutSize();
    if (std::isfinite(so) && so > 0) c.strikeoutPosition = so;
    if (std::isfinite(ss) && ss > 0) c.strikeoutThickness = ss;
    // A face that is already heavier than 400 is not thickened a second time, nor a face that is
    // already italic slanted again.
    c.bold = bold && c.program->GetWeight() <= 400;
    c.italic = italic && !c.program->IsItalic();
  } else {
    c.bold = bold;
    c.italic = italic;
  }
  // From here on em fractions become user units. The base and the underline position were computed
  // from the size above and must not be scaled again; the line gap must be scaled before the line
  // advance is summed from it.
  c.strikeoutPosition *= c.size;
  c.strikeoutThickness *= c.size;
  c.underlineThickness *= c.size;
  c.ascent = std::isfinite(c.ascent) ? c.ascent * c.size : 0;
  c.descent = std::isfinite(c.descent) ? c.descent * c.size : 0;
  c.lineGap *= c.size;
  c.lineAdvance = c.lineGap + c.size;
  c.strikeout = font.StyleFlags() & 8;
  c.underline = font.StyleFlags() & 4;
  return true;
}

// Sets the fill paint and, for imitated bold, a stroke in the same brush one hundredth of the size
// wide: 0.12 at size 12. Join, cap, miter limit and dash are set too, so that the stroke does not
// take over what an earlier pen left. Text render mode 2 fills and strokes, mode 0 only fills.
void CGDIPlusImporter::SelectTextPaint(const STextContext& c, uint32_t brush, uint32_t kind) {
  Content::CPDFGraphics& g = m_host.GetGraphics();
  SelectBrush(brush, kind, false);
  if (c.bold) {
    SelectBrush(brush, kind, true);
    g.SetLineJoin(0);
    g.SetLineCap(0);
    g.SetMiterLimit(1.0f);
    g.SetDash({}, 0);
    g.SetLineWidth(float(c.size * 0.01));
  }
  g.SetFont(c.font, c.size);
  g.SetTextRenderMode(c.bold ? 2 : 0);
}

// Encodes characters or glyph indexes into a text array and returns its width in em; callers
// multiply by the size. A negative limit means none. Widths are looked up only when asked for, or
// when tabs or a limit depend on them; otherwise glyphs add nothing to the result. With
// trimSpaces, trailing spaces of left-to-right text stay in the run but are left out of the width.
double CGDIPlusImporter::BuildTextRun(const STextContext& c, const char16_t* text, uint32_t count,
                                      double limit, STextLine* line, bool glyphMode, bool measure,
                                      bool trimSpaces, const CGDIPlusStringFormat& format, uint32_t* used) {
  const bool rtl = (format.flags & 1) && !(format.flags & 2);
  if (!glyphMode && count && c.composite && (m_host.GetImportOptions() & 0x2000)) {
    // Complex scripts: the text services shape the text into the face's glyphs in visual order,
    // which are then placed by their own advances. Without the services, or when shaping fails,
    // the characters are placed one by one.
    if (OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary()) {
      std::u16string plain;
      plain.reserve(count);
      for (uint32_t i = 0; i < count; ++i)
        if (!IsDirectionMark(text[i])) plain.push_back(text[i]);
      tq_vector<uint8_t> levels;
      tq_vector<uint16_t> glyphs;
      tq_vector<uint32_t> positions;
      bool shaped = false;
      try {
        const auto length = static_cast<int32_t>(plain.size());
        // A failed analysis is still accepted when it has filled in levels.
        shaped = !plain.empty() && (library->AnalyzeBidi(plain.data(), length, rtl, levels) || !levels.empty()) &&
                 library->ShapeText(c.family.c_str(), c.styleWord, plain.data(), length, levels.data(), glyphs,
                                    positions, nullptr) &&
                 !glyphs.empty();
      } catch (const CException& e) {
        if (e.GetCode() == ErrorOutOfMemory) throw;
      }
      if (shaped) {
        std::u16string visual(glyphs.begin(), glyphs.end());
        // A right-to-left run is built from its last element to its first: hand it over so that
        // it comes out in the visual order the shaping gave.
        if (rtl) visual.assign(visual.rbegin(), visual.rend());
        // The second call runs in glyph mode, which keeps it from shaping again. Its count of used
        // items is then in glyphs, not characters.
        return BuildTextRun(c, visual.data(), static_cast<uint32_t>(visual.size()), limit, line, true, measure,
                            trimSpaces, format, used);
      }
    }
  }
  measure = measure || format.tabStops.Count() || limit >= 0;
  IFontEncoding* encoding = c.font->GetEncoding();
  IGlyphMetrics* metrics = c.font->GetGlyphMetrics();
  std::vector<Content::TextArrayElement> elements(1);
  double x = 0, counted = 0;
  uint32_t taken = 0;
  // Characters that are skipped still count as taken; the one that breaks the limit does not.
  for (uint32_t k = 0; k < count; ++k, ++taken) {
    const uint32_t i = rtl ? count - 1 - k : k;
    const char16_t ch = text[i];
    if (!glyphMode && IsDirectionMark(ch)) continue;
    if (!glyphMode && ch == u'\t') {
      // Only the first tab stop is used, as a repeating interval measured with the margin
      // included. With an interval of 50, a position of 30 advances by 20, while a position of
      // exactly 50 goes on a full 50. Without a positive interval the tab adds nothing.
      const float t = format.tabStops.Count() ? format.tabStops[0] : 0.0f;
      if (t > 0 && c.size != 0) {
        const double margin = rtl ? format.trailingMargin : format.leadingMargin;
        const double p = (margin + x) * c.size;
        double advance = std::ceil(p / t) * t - p;
        if (advance < 0.0001) advance = t;
        // Text array adjustments are in thousandths of the size and are subtracted, so a move
        // forward is negative: 20 units at size 10 give -2000. The text after the tab goes into a
        // new element.
        elements.back().adjustment = -1000.0 / c.size * advance;
        elements.emplace_back();
        x += advance / c.size;
        counted = x;
      }
      continue;
    }
    // Codes come from the import's font builder, which records them for the font's widths,
    // text map and subset.
    AString bytes;
    if (!c.builder) continue;
    if (!c.composite) {
      const uint32_t code = c.builder->AddChar(ch);
      // Code 0 stands for a character the font cannot encode, unless the character is itself zero.
      if (code == 0 && ch != 0) continue;
      bytes.push_back(static_cast<char>(code));
    } else {
      uint16_t glyph = ch;
      if (!glyphMode) glyph = c.program ? uint16_t(c.program->GlyphIdFromCode(ch, true)) : 0;
      // In glyph mode only the index is known, so no character is handed over with it.
      c.builder->AddGlyphs(glyphMode ? nullptr : &ch, glyphMode ? 0 : 1, &glyph, 1, bytes);
      if (bytes.empty()) continue;
    }
    double width = 0;
    if (measure) {
      uint32_t code = 0;
      // The bytes are read high byte first: 0x01 0x2C is code 300.
      for (char b : bytes) code = (code << 8) | uint8_t(b);
      double w = metrics ? metrics->GetWidth(code) : 0;
      // When the metrics give a composite code no positive width, the font program's advance for
      // its glyph is used.
      if (!(w > 0) && c.composite && c.program && encoding) {
        const uint16_t glyph = encoding->GetGlyph(code);
        if (glyph) w = c.program->GetAdvanceWidth(glyph);
      }
      if (std::isfinite(w)) width = w;
      const bool trailingSpace = trimSpaces && !rtl && ch == u' ';
      // A space never ends a trimmed left-to-right run, even past the limit, since it would not
      // count towards the width anyway.
      if (!trailingSpace && limit >= 0 && x + width > limit) break;
    }
    if (rtl)
      elements.front().bytes.insert(0, bytes);
    else
      elements.back().bytes += bytes;
    x += width;
    if (!(trimSpaces && !rtl && ch == u' ')) counted = x;
  }
  if (used) *used = taken;
  if (line) {
    line->run = std::move(elements);
    line->width = trimSpaces ? counted : x;
  }
  return trimSpaces ? counted : x;
}

// Splits the text into lines and returns the widest. Sizes here are in user units, and limits are
// divided by the size before they go to BuildTextRun. A maximum of 0 means no limit on width.
// Every added character rebuilds the line from its start, so the work grows with the square of the
// line's length.
double CGDIPlusImporter::BreakLines(const char16_t* text, uint32_t count, const STextContext& c,
                                    double maxWidth, double maxHeight, const CGDIPlusStringFormat& format,
                                    std::vector<STextLine>& lines) {
  const bool noWrap = format.flags & 0x1000;
  // A little slack keeps rounding from wrapping text that just fits: 0.022 at size 10, or 0.033
  // without wrapping.
  if (maxWidth != 0) maxWidth += c.size * (noWrap ? 0.0033 : 0.0022);
  // With the line limit on, a line is started only if its whole height fits; if even the first
  // does not, there are no lines.
  const bool lineLimit = maxHeight != 0 && (format.flags & 0x2000);
  double height = c.lineGap + c.size;
  if (lineLimit && height > maxHeight) return 0;
  double widest = 0;
  auto measure = [&](uint32_t from, uint32_t to, STextLine& line, double limit) {
    BuildTextRun(c, text + from, to - from, limit, &line, false, true, true, format);
    line.width *= c.size;
    return line.width;
  };
  auto append = [&](STextLine&& line) {
    widest = std::max(widest, line.width);
    lines.push_back(std::move(line));
  };
  // The ellipsis is measured first and the text gets what is left: a limit of 100 with dots 10
  // wide at size 10 leaves 9 em. If the dots alone exceed the limit, the text limit is 0 and the
  // dots are still added.
  auto ellipsis = [&](STextLine& line, uint32_t from, uint32_t to, double limit) {
    STextLine dots;
    const char16_t mark = 0x2026;
    const double dotsWidth = BuildTextRun(c, &mark, 1, -1, &dots, false, true, false, format) * c.size;
    measure(from, to, line, std::max(0.0, (limit - dotsWidth) / c.size));
    if (!dots.run.empty()) {
      if (line.run.empty()) line.run.emplace_back();
      line.run.back().bytes += dots.run.front().bytes;
    }
    line.width += dotsWidth;
  };
  uint32_t start = 0, lastBreak = UINT32_MAX;
  STextLine current;
  bool haveCurrent = false;
  for (uint32_t i = 0; i < count; ++i) {
    const char16_t ch = text[i];
    if (IsHardBreak(ch)) {
      STextLine line;
      measure(start, i, line, -1);
      append(std::move(line));
      haveCurrent = false;
      if (ch == u'\n' && i + 1 < count && text[i + 1] == u'\r') ++i;
      start = i + 1;
      lastBreak = UINT32_MAX;
      height += c.size + c.lineGap;
      if (lineLimit && height > maxHeight) return widest;
      continue;
    }
    // A space is recorded at its own index, so the line ends before it. A hyphen is recorded one
    // further, once it is known to fit, so it stays on the line.
    if (ch == u' ' || ch == 0x200B) lastBreak = i;
    STextLine candidate;
    const double w = measure(start, i + 1, candidate, -1);
    if (maxWidth == 0 || w <= maxWidth) {
      current = std::move(candidate);
      haveCurrent = true;
      if (ch == u'-') lastBreak = i + 1;
      continue;
    }
    // Modes 1 and 2 cut the line at the limit, 3 and 4 cut it and add an ellipsis.
    const uint32_t trimming = format.trimming >= 1 && format.trimming <= 4 ? format.trimming : 0;
    if (noWrap) {
      if (trimming) {
        STextLine line;
        if (trimming >= 3)
          ellipsis(line, start, i, maxWidth);
        else
          measure(start, i, line, maxWidth / c.size);
        append(std::move(line));
        haveCurrent = false;
        // The rest of the line is dropped.
        while (i + 1 < count && !IsHardBreak(text[i + 1])) ++i;
        start = i + 1;
      } else {
        // Without trimming an unwrapped line simply keeps growing past the width.
        current = std::move(candidate);
        haveCurrent = true;
      }
      continue;
    }
    // Trimming waits for the last line that fits. With size 10, gap 1 and a height of 30, the
    // first overflow finds 22 and wraps; the second finds 33 and trims.
    const bool nextFits = maxHeight != 0 && height + c.size + c.lineGap <= maxHeight;
    if (format.trimming && !nextFits) {
      STextLine line;
      if (trimming >= 3)
        ellipsis(line, start, i, maxWidth);
      else if (trimming)
        measure(start, i, line, maxWidth / c.size);
      else
        line = std::move(current);
      append(std::move(line));
      return widest;
    }
    // Wrap at the last opportunity, else before this character (after it when it is alone).
    uint32_t end = lastBreak != UINT32_MAX && lastBreak > start ? lastBreak : (i > start ? i : i + 1);
    STextLine line;
    measure(start, end, line, -1);
    append(std::move(line));
    haveCurrent = false;
    height += c.lineGap + c.size;
    if (lineLimit && height > maxHeight) return widest;
    while (end < count && text[end] == u' ') ++end;
    start = end;
    lastBreak = UINT32_MAX;
    i = end - 1;  // the loop steps to `end`
    if (end == 0) break;
  }
  if (start < count) {
    STextLine line;
    measure(start, count, line, -1);
    // A remainder that yields no codes, such as lone direction marks, adds no line.
    if (!line.run.empty() && (line.run.size() > 1 || !line.run[0].bytes.empty())) append(std::move(line));
  } else if (haveCurrent && lines.empty()) {
    append(std::move(current));
  }
  return widest;
}

// Puts all bars into one path, four points each, and fills it once with the brush chosen for the
// text.
void CGDIPlusImporter::FillQuads(const std::vector<tq_point>& quads) {
  if (quads.size() < 4) return;
  Content::CPDFGraphics& g = m_host.GetGraphics();
  for (size_t i = 0; i + 3 < quads.size(); i += 4) {
    g.MoveTo(quads[i]);
    g.LineTo(&quads[i + 1], 3);
    g.ClosePath(true);
  }
  g.SetEvenOdd(true);
  g.EndPath(4);
}

namespace {

// The corners go through the text matrix, so a bar follows the text's rotation and slant. A bar
// with a non-finite corner is dropped whole, which keeps the list in groups of four.
void AddBar(std::vector<tq_point>& quads, const tq_matrix& m, double x, double y, double w, double h) {
  tq_point p[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  m.TransformPoints(p, 4);
  for (const tq_point& q : p)
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
  quads.insert(quads.end(), p, p + 4);
}

}  // namespace

// Prepares the font, breaks the text into lines, then places them in one text object, with the
// bars filled afterwards. The length counts UTF-16 units, so the caller must supply twice as many
// bytes.
void CGDIPlusImporter::DrawString(const uint8_t* bytes, uint32_t length, uint32_t fontId, uint32_t brush,
                                  uint32_t kind, const tq_rect& layout, uint32_t formatId) {
  if (!length) return;
  ISmartPtr<CGDIPlusFont> font = GetObject<CGDIPlusFont>(fontId, kGDIPlusFont);
  if (!font) return;
  std::u16string text(length, u'\0');
  std::memcpy(text.data(), bytes, 2 * size_t(length));
  const tq_rect& r = layout;
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height))
    return;
  ISmartPtr<CGDIPlusStringFormat> held = GetObject<CGDIPlusStringFormat>(formatId, kGDIPlusStringFormat);
  const CGDIPlusStringFormat& format = held ? *held : EmptyFormat();
  STextContext c;
  if (!PrepareFont(c, text.data(), length, *font, false)) return;
  if (!c.covered) {
    // A face that shows the text takes the place of one that lacks some of its characters.
    WString family(font->Family().data(), font->Family().size());
    uint32_t style = c.styleWord;
    if (CApp::Instance()->SelectFontForText(family, style, text.data(), static_cast<int32_t>(length)) &&
        !family.empty() && std::u16string_view(family.data(), family.size()) != font->Family()) {
      const uint32_t weightBold = (style & 0xFF) * 50 >= 600 ? 1u : 0u;
      const uint32_t italicBit = ((style >> 12) & 3) == 2 ? 2u : 0u;
      // Only the bold and italic bits are replaced by those of the face found; underline and
      // strikeout are kept.
      const uint32_t keep = font->StyleFlags() & ~3u;
      font = MakeRef<CGDIPlusFont>(std::u16string(family.data(), family.size()), keep | weightBold | italicBit, font->EmSize(),
                                   font->SizeUnit());
      c = STextContext();
      if (!PrepareFont(c, text.data(), length, *font, false)) return;
    }
  }
  if (!BeginDrawing()) return;
  SelectTextPaint(c, brush, kind);
  const bool vertical = format.flags & 2, rtl = (format.flags & 1) && !vertical;
  double x0 = r.x, y0 = r.y;
  // From here lx runs along a line and ly across the lines, so vertical text exchanges them.
  double lx = vertical ? r.height : r.width, ly = vertical ? r.width : r.height;
  const double tracking = format.tracking != 0 && std::isfinite(format.tracking) ? format.tracking : 1.0;
  const double margin = std::isfinite(format.leadingMargin) ? format.leadingMargin * c.size : 0;
  const double trailing = std::isfinite(format.trailingMargin) ? format.trailingMargin * c.size : 0;
  const double maxWidth = lx == 0 ? 0 : (lx - margin - trailing) / tracking;
  std::vector<STextLine> lines;
  const double widest = BreakLines(text.data(), length, c, maxWidth, ly, format, lines);
  if (lines.empty()) return;
  // A layout without width is an anchor: the box takes its width from the text and is moved by the
  // alignment. For a width of 80 at x 100, end alignment starts at 20 and centring at 60.
  if (lx == 0) {
    lx = margin + widest * tracking + trailing;
    if ((format.alignment == 0 && rtl) || (format.alignment == 2 && !rtl)) x0 -= lx;
    if (format.alignment == 1) x0 -= lx / 2;
  }
  const double n = double(lines.size());
  // Gaps lie only between lines: three lines of size 10 with gap 1 are 32 high.
  const double textHeight = n * c.size + (n - 1) * c.lineGap;
  if (ly == 0) {
    ly = textHeight;
    if (!vertical && format.lineAlign == 1) y0 -= textHeight / 2;
    if (!vertical && format.lineAlign == 2) y0 -= textHeight;
  }
  Content::CPDFGraphics& g = m_host.GetGraphics();
  // A layout of zero size is a point and must not clip the text away. The state saved here is
  // restored on both ways out below.
  const bool clip = !(format.flags & 0x4000) && !(r.width == 0 && r.height == 0);
  if (clip) {
    g.SaveState();
    g.AddRect(tq_rect(x0, y0, lx, ly));
    g.SetEvenOdd(true);
    g.EndPath(2);
  }
  x0 += margin;
  const double inner = lx - margin - trailing;
  tq_matrix s;
  s.Translate(x0, y0, false);
  double advance = c.lineAdvance;
  if (vertical) {
    s.Rotate(90, false);
    if (!(format.flags & 1)) {
      s.Translate(0, c.base - c.lineGap, false);
      advance = -advance;
    } else {
      s.Translate(0, c.base + c.lineAdvance - ly, false);
    }
  } else {
    double d = c.ascent;
    // The spare height is never negative, so text too tall for its box starts at the top rather
    // than above it. With 60 to spare, centring adds 30 and bottom alignment 60.
    if (format.lineAlign == 1) d = c.size + c.base + std::max(0.0, (ly - textHeight) / 2);
    if (format.lineAlign == 2) d = c.size + c.base + std::max(0.0, ly - textHeight);
    s.Translate(0, d, false);
  }
  // Text space has y upwards, so it is flipped here. The imitated italic then moves a point 10
  // above the baseline 3 to the right.
  s.Scale(1, -1, false);
  if (c.italic) s.Multiply(tq_matrix(1, 0, 0.3, 1, 0, 0), false);
  if (!IsFinite(s)) {
    if (clip) g.RestoreState();
    return;
  }
  g.BeginText();
  g.SetTextMatrix(s);
  std::vector<tq_point> bars;
  double previous = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const double w = lines[k].width;
    double a = 0;
    // For an inner width of 100, a centred line of 60 starts at 20; one of 120 would start at -10
    // and is set to 0.
    if ((format.alignment == 0 && rtl) || (format.alignment == 2 && !rtl)) a = inner - w * tracking;
    if (format.alignment == 1) a = (inner - w * tracking) / 2;
    if (!(a > 0)) a = 0;
    // Moving down in sheared space also moves left by 0.3 of the distance; this takes it back, 3.3
    // for an advance of 11.
    const double shift = k && c.italic ? 0.3 * c.lineAdvance : 0;
    if (c.strikeout) AddBar(bars, s, a, c.strikeoutPosition - k * advance, w, c.strikeoutThickness);
    if (c.underline) AddBar(bars, s, a, c.underlinePosition - k * advance, w, c.underlineThickness);
    // Moves are relative to the start of the previous line: offsets of 10 and then 25 give a move
    // of 15.
    g.MoveText(a - previous + shift, k ? -advance : 0, false);
    previous = a;
    g.ShowTextArray(lines[k].run, false);
  }
  g.EndText();
  // Paths may not be built inside a PDF text object, so the bars wait until it has ended.
  FillQuads(bars);
  if (clip) g.RestoreState();
}

// Option 1 marks the input as characters rather than glyph indexes, and option 2 turns each run by
// 90 degrees. Option 4 places the whole string at the first position; without it, every item is a
// run of its own and needs its own position.
void CGDIPlusImporter::DrawDriverString(const uint8_t* glyphs, uint32_t count, uint32_t fontId,
                                        uint32_t brush, uint32_t kind, const tq_point* positions,
                                        uint32_t options, const tq_matrix* matrix) {
  if (!count) return;
  ISmartPtr<CGDIPlusFont> font = GetObject<CGDIPlusFont>(fontId, kGDIPlusFont);
  if (!font) return;
  std::u16string text(count, u'\0');
  std::memcpy(text.data(), glyphs, 2 * size_t(count));
  const bool glyphMode = !(options & 1);
  STextContext c;
  if (!PrepareFont(c, text.data(), count, *font, glyphMode)) return;
  if (!BeginDrawing()) return;
  SelectTextPaint(c, brush, kind);
  Content::CPDFGraphics& g = m_host.GetGraphics();
  const CGDIPlusStringFormat& format = EmptyFormat();
  const bool bars = c.strikeout || c.underline;
  std::vector<tq_point> quads;
  g.BeginText();
  const uint32_t runs = (options & 4) ? 1 : count;
  for (uint32_t i = 0; i < runs; ++i) {
    tq_matrix m = matrix ? *matrix : tq_matrix();
    m.Translate(positions[i].x, positions[i].y, true);
    if (options & 2) {
      m.Rotate(90, false);
      m.Translate(0, (c.size + c.base) / 2, false);
    }
    m.Scale(1, -1, false);
    if (c.italic) m.Multiply(tq_matrix(1, 0, 0.3, 1, 0, 0), false);
    // A run that cannot be placed is left out alone; the next sets its full text matrix afresh and
    // does not depend on it.
    if (!IsFinite(m) || !std::isfinite(positions[i].x) || !std::isfinite(positions[i].y)) continue;
    g.SetTextMatrix(m);
    STextLine line;
    // The width serves only the bars, so it is measured only when there are any; it comes back in
    // em and is scaled below.
    const double width = BuildTextRun(c, text.data() + i, (options & 4) ? count : 1, -1, &line, glyphMode,
                                      bars, false, format);
    g.ShowTextArray(line.run, false);
    if (c.strikeout) AddBar(quads, m, 0, c.strikeoutPosition, width * c.size, c.strikeoutThickness);
    if (c.underline) AddBar(quads, m, 0, c.underlinePosition, width * c.size, c.underlineThickness);
  }
  g.EndText();
  FillQuads(quads);
}

}  // namespace TQ::PDF
