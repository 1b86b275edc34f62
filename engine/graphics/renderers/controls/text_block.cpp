/*
 * Turns a control's plain or rich text into a DirectWrite layout and answers caret, hit-test,
 * navigation and size questions from it. Setup gives the box, the size factor and the family;
 * SetText or SetRichText then normalises the line breaks, picks a font, makes a text format and
 * builds m_layout. The queries read what the last of these calls left, so a new alignment or box
 * size is not laid out until the text is set again. Two values outlive a change of text: the line
 * spacing, fixed once known, and the accepted line count, which later overflow checks compare
 * with.
 */
#include "engine/graphics/renderers/controls/text_block.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/foundation/app/app.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/renderers/controls/custom_text_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/viewer_config.h"
#include "engine/xhtml/rich_text.h"

namespace TQ::Graphics {
namespace {

// Works on single UTF-16 units: the first range spans Hebrew, Arabic and Syriac, the second the
// presentation forms. A character outside the basic plane arrives as two surrogates, which lie in
// neither range, so it counts as left to right.
bool IsRightToLeftCharacter(char16_t c) {
  return (c >= 0x0590 && c <= 0x074F) || (c >= 0xFB00 && c <= 0xFEFF);
}

// One such character anywhere is enough; the answer holds for the whole text, not for a paragraph
// or run.
bool HoldsRightToLeft(const WString& text) {
  return std::any_of(text.begin(), text.end(), IsRightToLeftCharacter);
}

OS::CDWriteLibrary* Library() { return OS::CSystemTools::Instance()->GetDWriteLibrary(); }

// Packs the style into one number: weight / 50 in the low byte, stretch from bit 8, italic as
// 0x2000. Weight 400 with stretch 5 gives 8 | 0x500 = 0x508. The clamps keep the fields apart:
// weight gives at most 19 and stretch at most 9, so neither can spill into the next field.
uint32_t DescriptorOf(XHTML::IRichTextStyle* style) {
  const uint32_t weight = static_cast<uint32_t>(std::clamp(style->GetWeight(), 50, 950));
  const uint32_t stretch = static_cast<uint32_t>(std::clamp(style->GetStretch(), 1, 9));
  return weight / 50 | stretch << 8 | (style->IsItalic() ? 0x2000u : 0u);
}

// NaN, infinite and negative sizes become the fallback, so the layout is not created with a width
// or height that DirectWrite rejects.
float Finite(double v, double fallback) {
  return std::isfinite(v) && v >= 0 ? static_cast<float>(v) : fallback;
}

}  // namespace

// "a\r\nb\rc" becomes "a\nb\nc": the return before a line feed is skipped and the feed itself
// copied on the next turn, while a lone return is replaced. The result is never longer than the
// input, so the reserved space is enough. Indices into the original text may no longer fit the
// result; SetRichText maps them.
WString NormaliseLineBreaks(const char16_t* text, size_t length) {
  WString out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == u'\r') {
      if (i + 1 < length && text[i + 1] == u'\n') continue;
      out += u'\n';
    } else {
      out += text[i];
    }
  }
  return out;
}

CTextBlock::CTextBlock(Viewer::IViewerConfig* config, bool multiline, int32_t alignment)
    : m_multiline(multiline), m_alignment(alignment), m_config(config) {
  // Without a config the scale keeps its default of 96 / 72. The config is held as a plain pointer
  // and read again on later calls, so it must outlive this block.
  if (config) m_dpiScale = config->GetDpi() / 72.0;
}

CTextBlock::~CTextBlock() = default;

// Stores the inputs for the next SetText or SetRichText and lays nothing out itself. A null family
// keeps the one set before.
void CTextBlock::Setup(const tq_rect& box, double sizeFactor, const char16_t* family, double* lineSpacing,
                       double* baseline) {
  m_box = box;
  m_sizeFactor = sizeFactor;
  if (family) m_family = family;
  // A spacing from the caller is taken just while none is known, and needs both pointers and a
  // value that is not about zero. Once set, by this or by LoadLineSpacing, it stays, even if a
  // later call brings another family.
  if (std::fabs(m_lineSpacing) < 0.001 && lineSpacing && baseline && std::fabs(*lineSpacing) >= 0.001) {
    m_lineSpacing = *lineSpacing;
    m_baseline = *baseline;
  }
}

// Derives spacing and baseline as fractions of the em, so that they can be multiplied by any font
// size. With ascent 1854, descent 434, gap 67 and 2048 units per em the spacing is 2355 / 2048 =
// 1.15 and the baseline 0.905. If no face is found both stay zero and the formats keep
// DirectWrite's own spacing.
void CTextBlock::LoadLineSpacing(const WString& family, uint32_t descriptor) {
  if (std::fabs(m_lineSpacing) >= 0.001) return;
  OS::CDWriteLibrary* library = Library();
  if (!library) return;
  WString name = family;
  uint32_t style = descriptor;
  TComPtr<IDWriteFontFace> face;
  if (!library->FindFontFace(name, style, face.ReleaseAndGetAddressOf(), nullptr) || !face) return;
  DWRITE_FONT_METRICS metrics{};
  face->GetMetrics(&metrics);
  // Guards the two divisions below against a face that reports no em size.
  if (metrics.designUnitsPerEm == 0) return;
  m_lineSpacing =
      static_cast<double>(metrics.ascent + metrics.descent + metrics.lineGap) / metrics.designUnitsPerEm;
  m_baseline = static_cast<double>(metrics.ascent) / metrics.designUnitsPerEm;
}

// Tries three sources in turn: the requested family as a PostScript name, the same family by plain
// request, then the configured default. A name that resolves to a custom font is passed over.
// Returns null when the library is absent or the format cannot be made. On success it also fixes
// the line spacing and m_fontSize.
TComPtr<IDWriteTextFormat> CTextBlock::PlainFormat(double pixels, uint32_t descriptor) {
  TComPtr<IDWriteTextFormat> format;
  OS::CDWriteLibrary* library = Library();
  if (!library) return format;
  CApp* app = CApp::Instance();
  WString configured;
  if (m_config && m_config->GetPDFSettings() && m_config->GetPDFSettings()->GetDefaultFontName())
    configured = m_config->GetPDFSettings()->GetDefaultFontName();
  const WString requested = m_family.empty() ? configured : m_family;
  WString family;
  uint32_t style = descriptor;
  bool custom = false;
  bool found = !requested.empty() &&
               app->ResolvePostScriptName(requested.c_str(), family, style, false, custom) && !custom;
  if (!found) {
    // Family and style are set afresh before each attempt, so nothing a failed lookup wrote into
    // them carries over.
    family = requested;
    style = descriptor;
    found = !requested.empty() && app->RequestFont(family, style, 1) != 0;
  }
  if (!found) {
    family = configured;
    style = descriptor;
    // The answer to this last request is not examined; whether the family can be used shows when
    // the format is created below.
    app->RequestFont(family, style, 1 | 4);
  }
  double size = pixels;
  if (!library->CreateTextFormat(family.c_str(), &size, descriptor, format.ReleaseAndGetAddressOf()) ||
      !format)
    return nullptr;
  LoadLineSpacing(family, descriptor);
  // Uniform spacing gives lines the same height whatever fonts they fall back to: at 12 pixels, a
  // spacing of 1.15 and a baseline of 0.905, lines are 13.8 high with the baseline 10.86 down.
  if (std::fabs(m_lineSpacing) >= 0.001)
    format->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, static_cast<float>(pixels * m_lineSpacing),
                           static_cast<float>(pixels * m_baseline));
  m_fontSize = pixels;
  return format;
}

// Reads m_text, so the text must be stored before this call. Alignment values other than 1 to 4
// leave the format's own alignment in place.
void CTextBlock::ApplyParagraph(IDWriteTextFormat* format, bool centreVertically) {
  m_rightToLeft = HoldsRightToLeft(m_text);
  switch (m_alignment) {
    case 1:
    case 4:
      format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
      break;
    case 2:
      format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
      break;
    case 3:
      // Alignment 3 means the right edge for both directions. Leading is the right side once the
      // reading direction is right to left, so such text takes leading and other text takes
      // trailing.
      format->SetReadingDirection(m_rightToLeft ? DWRITE_READING_DIRECTION_RIGHT_TO_LEFT
                                                : DWRITE_READING_DIRECTION_LEFT_TO_RIGHT);
      format->SetTextAlignment(m_rightToLeft ? DWRITE_TEXT_ALIGNMENT_LEADING
                                             : DWRITE_TEXT_ALIGNMENT_TRAILING);
      break;
    default:
      break;
  }
  format->SetWordWrapping(m_multiline ? DWRITE_WORD_WRAPPING_WRAP : DWRITE_WORD_WRAPPING_NO_WRAP);
  // Centring applies to single-line text alone; multi-line text starts at the top of the box.
  if (centreVertically && !m_multiline) format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
}

// The result tells whether a layout now exists; overflow is judged by the callers from the
// metrics. The old layout and metrics go first, so a failure leaves the queries with no layout
// rather than with one for the previous text.
bool CTextBlock::LayOut(IDWriteTextFormat* format, bool unlimitedHeight) {
  m_layout.Reset();
  m_metrics = DWRITE_TEXT_METRICS{};
  OS::CDWriteLibrary* library = Library();
  IDWriteFactory* factory = library ? library->GetFactory() : nullptr;
  if (!factory) return false;
  const float width = Finite(m_box.width, 0);
  // With unlimited height the box does not limit the layout, and the callers compare the measured
  // height with the box themselves.
  const float height = unlimitedHeight ? FLT_MAX : Finite(m_box.height, 0);
  factory->CreateTextLayout(m_text.data(), static_cast<uint32_t>(m_text.size()), format, width, height,
                            m_layout.ReleaseAndGetAddressOf());
  return m_layout != nullptr;
}

// Returns true when the text overflows the box. False also comes back when no format or layout
// could be made, so it does not prove that the text was laid out. m_text is replaced in either
// case.
bool CTextBlock::SetText(const WString& text, double* scale) {
  m_fontSize = 0;
  m_rich = false;
  m_text = NormaliseLineBreaks(text.data(), text.size());
  double points = m_sizeFactor;
  // A size factor of zero asks for the configured default size, and 10 stands in when that is
  // missing or zero too. With a scale of 1.5 those 10 points give a format of 15 pixels.
  if (points == 0 && m_config && m_config->GetPDFSettings())
    points = m_config->GetPDFSettings()->GetDefaultFontSize();
  if (points == 0) points = 10.0;
  const double pixels = points * (scale ? *scale : 1.0);
  // 0x508 is weight 400, stretch 5 and no italic in the packing of DescriptorOf.
  TComPtr<IDWriteTextFormat> format = PlainFormat(pixels, 0x508);
  if (!format) {
    m_layout.Reset();
    return false;
  }
  ApplyParagraph(format.Get(), true);
  if (!LayOut(format.Get(), m_multiline)) return false;
  m_layout->GetMetrics(&m_metrics);
  // Wrapped lines may end in spaces that hang past the edge, so these are not measured; on a
  // single line trailing spaces do take room and count.
  const double measured = m_multiline ? m_metrics.width : m_metrics.widthIncludingTrailingWhitespace;
  const int32_t lines = static_cast<int32_t>(m_metrics.lineCount);
  // Too wide is always an overflow. Too tall counts when the text also has more lines than were
  // last accepted, with one unit of tolerance: 3 lines accepted, then 4 lines measuring 56 in a
  // box 50 high overflow.
  const bool overflow =
      measured > m_box.width || (m_multiline && m_acceptedLines != -1 && lines > m_acceptedLines &&
                                 m_metrics.height > m_box.height + 1.0);
  // The first text sets the limit even if it overflows; later an overflowing text leaves it alone,
  // and a fitting one moves it up or down. After 3 accepted lines a text of 2 lowers the limit to
  // 2.
  if (!overflow || m_acceptedLines == -1) m_acceptedLines = lines;
  return overflow;
}

// Asks in the opposite order to PlainFormat: the plain family name first, then the PostScript
// name, again refusing custom fonts. An empty name skips both and gets the fixed fallback, so the
// result is never empty for want of a name.
WString CTextBlock::ResolveRichFamily(XHTML::IRichTextStyle* style) {
  CApp* app = CApp::Instance();
  const WString name = GetRefStringText(style->GetFontName().Get());
  uint32_t descriptor = DescriptorOf(style);
  WString family = name;
  if (!name.empty() && app->RequestFont(family, descriptor, 1) != 0) return family;
  bool custom = false;
  family.clear();
  descriptor = DescriptorOf(style);
  if (!name.empty() && app->ResolvePostScriptName(name.c_str(), family, descriptor, true, custom) && !custom)
    return family;
  return u"Arial";
}

// Changes the properties named in `mask` on one range of the existing layout. `start` and `length`
// count units of the normalised m_text, not of the original rich text.
void CTextBlock::ApplyStyle(XHTML::IRichTextStyle* style, uint32_t mask, uint32_t start, uint32_t length,
                            bool applyDpi) {
  if (!m_layout || !style || length == 0 || mask == 0) return;
  const DWRITE_TEXT_RANGE range{start, length};
  if (mask & XHTML::RichStyleSize) {
    const double size = m_sizeFactor * style->GetFontSize() * (applyDpi ? m_dpiScale : 1.0);
    const float pixels = static_cast<float>(size);
    // m_fontSize ends up as the largest size in the text, which GetLineHeight uses for rich text.
    if (SUCCEEDED(m_layout->SetFontSize(pixels, range)))
      m_fontSize = std::max(m_fontSize, static_cast<double>(pixels));
  }
  if (mask & XHTML::RichStyleItalic)
    m_layout->SetFontStyle(style->IsItalic() ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL, range);
  if (mask & XHTML::RichStyleFamily) m_layout->SetFontFamilyName(ResolveRichFamily(style).c_str(), range);
  if (mask & XHTML::RichStyleWeight)
    m_layout->SetFontWeight(static_cast<DWRITE_FONT_WEIGHT>(std::clamp(style->GetWeight(), 1, 999)), range);
  if (mask & XHTML::RichStyleUnderline) m_layout->SetUnderline(style->IsUnderline(), range);
  if (mask & XHTML::RichStyleStrikethrough) m_layout->SetStrikethrough(style->IsStrikethrough(), range);
  if (mask & XHTML::RichStyleShift) {
    // Layout y grows downward, so an upward shift becomes negative: a shift of 3 at size factor 2
    // gives -6.
    const double shift = -(style->GetBaselineShift() * m_sizeFactor);
    if (std::isfinite(shift)) {
      TComPtr<IUnknown> effect(CEffect::MakeShift(shift));
      m_layout->SetDrawingEffect(effect.Get(), range);
    }
  }
  if (mask & XHTML::RichStyleStretch)
    m_layout->SetFontStretch(static_cast<DWRITE_FONT_STRETCH>(std::clamp(style->GetStretch(), 1, 9)), range);
  if (mask & XHTML::RichStyleColor) {
    if (const ColorRecord* colour = style->GetColor()) {
      ColorRecord chosen = *colour;
      // The viewer's override colour replaces the style's colour, but a style without a colour
      // gets no effect even when the override is on.
      if (m_config && (m_config->GetFlags() & Viewer::ViewerTextColorOverride))
        chosen = m_config->GetTextOverrideColor();
      TComPtr<IUnknown> effect(CEffect::MakeColour(chosen));
      m_layout->SetDrawingEffect(effect.Get(), range);
    }
  }
}

// Builds the format from the default style, then sets the differing runs on the finished layout. A
// null text, or one without a default style, drops the layout and returns false. As in SetText,
// true means overflow and false may also mean failure.
bool CTextBlock::SetRichText(XHTML::IRichText* text, bool applyDpi) {
  m_fontSize = 0;
  m_rich = true;
  const ISmartPtr<IStr> chars = text ? text->GetText() : ISmartPtr<IStr>();
  const WString original = GetRefStringText(chars.Get());
  m_text = NormaliseLineBreaks(original.data(), original.size());
  XHTML::IRichTextStyle* base = text ? text->GetDefaultStyle() : nullptr;
  OS::CDWriteLibrary* library = Library();
  if (!base || !library) {
    m_layout.Reset();
    return false;
  }
  const uint32_t descriptor = DescriptorOf(base);
  const WString family = ResolveRichFamily(base);
  double pixels = m_sizeFactor * base->GetFontSize() * (applyDpi ? m_dpiScale : 1.0);
  // Written as a negated range test so that NaN fails it too and falls back to 12, like zero,
  // negative and huge sizes.
  if (!(pixels > 0 && pixels < 1e6)) pixels = 12;
  TComPtr<IDWriteTextFormat> format;
  double size = pixels;
  if (!library->CreateTextFormat(family.c_str(), &size, descriptor, format.ReleaseAndGetAddressOf()) ||
      !format) {
    m_layout.Reset();
    return false;
  }
  LoadLineSpacing(family, descriptor);
  if (std::fabs(m_lineSpacing) >= 0.001)
    format->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, static_cast<float>(pixels * m_lineSpacing),
                           static_cast<float>(pixels * m_baseline));
  m_fontSize = pixels;
  const int32_t savedAlignment = m_alignment;
  const int32_t styleAlignment = base->GetAlignment();
  // The style's alignment holds for this layout only; the control's own is put back after
  // ApplyParagraph has read it.
  if (styleAlignment >= 1 && styleAlignment <= 3) m_alignment = styleAlignment;
  ApplyParagraph(format.Get(), false);
  m_alignment = savedAlignment;
  if (!LayOut(format.Get(), true)) return false;
  // Rich-text indices count the carriage returns that normalising dropped.
  std::vector<uint32_t> position(original.size() + 1, 0);
  // For "a\r\nb" the map is 0, 1, 1, 2, 3: the dropped return shares the position of its line
  // feed. The extra entry at the end lets a run that reaches the end of the text find its length.
  for (size_t i = 0, out = 0; i <= original.size(); ++i) {
    position[i] = static_cast<uint32_t>(out);
    if (i < original.size() && !(original[i] == u'\r' && i + 1 < original.size() && original[i + 1] == u'\n'))
      ++out;
  }
  const uint32_t length = static_cast<uint32_t>(m_text.size());
  // The default style covers the whole text first, so the runs below need to set just what differs
  // from it.
  ApplyStyle(base, 0x3FE, 0, length, applyDpi);
  // Limited by both lengths, so that position[end] stays inside the map if the two disagree.
  const int32_t count = std::min<int32_t>(text->GetLength(), static_cast<int32_t>(original.size()));
  int32_t i = 0;
  // Neighbouring characters that share the same style object form one run. A run holding nothing
  // but a dropped return has length zero, and ApplyStyle ignores it.
  while (i < count) {
    XHTML::IRichTextStyle* style = text->GetStyleAt(i);
    int32_t end = i + 1;
    while (end < count && text->GetStyleAt(end) == style) ++end;
    if (style && style != base)
      ApplyStyle(style, style->Compare(base), position[i], position[end] - position[i], applyDpi);
    i = end;
  }
  m_layout->GetMetrics(&m_metrics);
  const double measured = m_multiline ? m_metrics.width : m_metrics.widthIncludingTrailingWhitespace;
  const int32_t lines = static_cast<int32_t>(m_metrics.lineCount);
  const bool overflow =
      measured > m_box.width || (m_multiline && m_acceptedLines != -1 && lines > m_acceptedLines &&
                                 m_metrics.height > m_box.height + 1.0);
  if (!overflow || m_acceptedLines == -1) m_acceptedLines = lines;
  return overflow;
}

// Gives the cell beside the caret, in the control's space, and which of its edges the caret stands
// on. With no layout, or when the hit test fails, `cell` keeps what the caller put in.
void CTextBlock::GetCaretRect(int32_t index, tq_rect& cell, bool& rightEdge) {
  const int32_t length = static_cast<int32_t>(m_text.size());
  auto rtl = [&](int32_t i) { return i >= 0 && i < length && IsRightToLeftCharacter(m_text[i]); };
  rightEdge = rtl(index);
  if (!m_layout) return;
  index = std::clamp(index, 0, length);
  uint32_t position = static_cast<uint32_t>(index);
  bool trailing = true;
  // Where right-to-left text follows left-to-right text, the caret belongs after the earlier
  // character. With the change at index 2, the cell of character 1 is used and rightEdge stays
  // true.
  if (rtl(index) && index != 0 && !rtl(index - 1)) {
    position = static_cast<uint32_t>(index - 1);
    trailing = false;
  }
  float x = 0, y = 0;
  DWRITE_HIT_TEST_METRICS hit{};
  if (FAILED(m_layout->HitTestTextPosition(position, trailing, &x, &y, &hit))) return;
  cell = tq_rect{m_box.x + hit.left, m_box.y + hit.top, hit.width, hit.height};
  // The end of the text has no cell of its own: the caret stands on the right edge of the last
  // one (the left edge when that one runs right to left).
  if (index == length && length > 0 && hit.textPosition + hit.length <= static_cast<uint32_t>(index) &&
      hit.width > 0 && m_text[length - 1] != u'\n')
    rightEdge = !rtl(length - 1);
}

// Takes a point relative to the layout's origin, not to the box's. A point outside the text gives
// the nearest position, since `inside` is not looked at; -1 means no layout or a failed test.
int32_t CTextBlock::HitTest(double x, double y, bool advance) {
  if (!m_layout) return -1;
  bool trailing = false, inside = false;
  DWRITE_HIT_TEST_METRICS hit{};
  if (FAILED(m_layout->HitTestPoint(static_cast<float>(x), static_cast<float>(y), &trailing, &inside, &hit)))
    return -1;
  int32_t position = static_cast<int32_t>(hit.textPosition);
  // Past the whole cluster hit: one unit, two for a surrogate pair, more for a letter with marks.
  if (trailing && advance) position += static_cast<int32_t>(std::max<uint32_t>(hit.length, 1));
  return std::min(position, static_cast<int32_t>(m_text.size()));
}

int32_t CTextBlock::Navigate(int32_t index, int32_t direction) {
  if (!m_layout) return index;
  const int32_t length = static_cast<int32_t>(m_text.size());
  index = std::clamp(index, 0, length);
  uint32_t count = 0;
  // This first call has no buffer and is expected to fail; it is made for the line count, so its
  // result is not checked.
  m_layout->GetLineMetrics(nullptr, 0, &count);
  std::vector<DWRITE_LINE_METRICS> lines(count);
  if (count == 0 || FAILED(m_layout->GetLineMetrics(lines.data(), count, &count))) return index;
  uint32_t start = 0;
  size_t line = 0;
  while (line + 1 < lines.size() && static_cast<uint32_t>(index) >= start + lines[line].length) {
    start += lines[line].length;
    ++line;
  }
  if (direction == Controls::NavigateLineStart) return static_cast<int32_t>(start);
  // Line lengths include the line break, which is taken off so the caret stops before it: a first
  // line of 6 units with a break of 1 ends at 5.
  if (direction == Controls::NavigateLineEnd)
    return static_cast<int32_t>(start + lines[line].length - lines[line].newlineLength);
  float px = 0, py = 0;
  DWRITE_HIT_TEST_METRICS cell{};
  if (FAILED(m_layout->HitTestTextPosition(static_cast<uint32_t>(index), true, &px, &py, &cell)))
    return index;
  // Moves by testing a point half a line above or below the current cell, at its middle. A cell at
  // top 14 with height 14 tests y = 7 for up and y = 35 for down. Beyond the first or last line
  // the hit test settles on the nearest one.
  const float x = cell.left + cell.width / 2;
  float y = py;
  if (direction == Controls::NavigateLineUp) y = cell.top - cell.height / 2;
  if (direction == Controls::NavigateLineDown) y = cell.top + 1.5f * cell.height;
  bool trailing = false, inside = false;
  DWRITE_HIT_TEST_METRICS hit{};
  if (FAILED(m_layout->HitTestPoint(x, y, &trailing, &inside, &hit))) return index;
  return static_cast<int32_t>(hit.textPosition);
}

// Takes the same layout-relative point as HitTest, but asks whether it really falls on text.
bool CTextBlock::IsInside(double x, double y) {
  if (!m_layout) return false;
  bool trailing = false, inside = false;
  DWRITE_HIT_TEST_METRICS hit{};
  return SUCCEEDED(m_layout->HitTestPoint(static_cast<float>(x), static_cast<float>(y), &trailing, &inside,
                                          &hit)) &&
         inside;
}

// Trailing spaces count in the width here, even for multi-line text, unlike in the overflow check.
tq_size CTextBlock::GetSize() {
  if (!m_layout) return tq_size{0, 0};
  return tq_size{m_metrics.widthIncludingTrailingWhitespace, m_metrics.height};
}

// Rich text gives its largest font size times the spacing ratio, such as 12 * 1.15 = 13.8; plain
// multi-line text gives the bare font size, and a single line the height of its layout box.
double CTextBlock::GetLineHeight() {
  if (m_rich) return m_fontSize * m_lineSpacing;
  if (m_multiline) return m_fontSize;
  return m_metrics.layoutHeight;
}

}  // namespace TQ::Graphics
