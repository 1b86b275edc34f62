/*
 * Lays plain text out into pages and columns of text objects. One import resolves the font on a
 * copy of the settings, then opens column after column until the text, the page cap or the page
 * supply runs out. Each column gets one text object, which is filled line by line: a line is first
 * measured to find its end, then placed as one run per font. A single position into the text is
 * carried through all columns, and one font chooser serves measuring and placing alike, so both
 * passes pick the same fonts. Only CR ends a line here, so the text must have its line breaks
 * normalized beforehand.
 */
#include "engine/xhtml/layout/text_layout.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/documents/doc_loader.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/layout_fonts.h"
#include "engine/xhtml/layout/layout_objects.h"
#include "engine/xhtml/layout/xhtml_layouter.h"

namespace TQ::XHTML {
namespace {

constexpr char16_t kCR = u'\r';
// Slack for comparing sums of many rounded advances, so a line that exactly fills the column is
// not broken by a rounding error.
constexpr double kTolerance = 1e-6;
constexpr size_t kNone = static_cast<size_t>(-1);

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The character that starts at `i` and the code units it takes.
char32_t CharAt(const WString& text, size_t i, size_t& units) {
  const char16_t c = text[i];
  // A surrogate without its partner falls through and counts as one unit with its own value, so
  // every caller still moves forward. The caller must keep `i` below the text size.
  if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    units = 2;
    // For the units D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  units = 1;
  return c;
}

// A tab is a blank of plain text (the locale calls it a segment separator).
int32_t ClassOf(OS::CSysLocale* locale, char16_t c) {
  return c == u'\t' ? BreakSpace : GetBreakClass(locale, c);
}

void LogPageCap(uint32_t pages) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2))
    LogLine(log) << "TQ: plain text stopped after " << pages << " pages, the most one load may add\n";
}

// The run style of the text in the main font.
Content::ITextStyle* MainStyle(Content::IRichContentEx* content, CImportProps& settings, double lineAdvance) {
  Content::ITextStyle* style = content->CreateTextStyle(nullptr);
  ISmartPtr<IStr> name = settings.GetFontName();
  const WString family(name ? name->GetView() : std::u16string_view(u"Arial"));
  style->SetFontByName(family.c_str(), settings.GetFontSize(), settings.GetWeight(), settings.IsItalic(),
                       settings.GetStretch());
  ColorRecord rgb{};
  ColorToRGB(rgb, settings.GetColor());
  style->SetFillColor(rgb);
  if (settings.IsRightToLeft()) style->SetRightToLeft(true);
  style->SetLineHeight(lineAdvance);
  if (const double spacing = settings.GetLetterSpacing(); spacing != 0) style->SetCharSpacing(spacing);
  return style;
}

// The main style in the family and packed style of a fallback font.
Content::ITextStyle* FallbackStyle(Content::ITextStyle* main, Graphics::IFontMetrics* font,
                                   double lineAdvance) {
  Content::ITextStyle* style = main->Clone();
  const uint32_t packed = font->GetStyle();
  const char16_t* family = font->GetName();
  // The packed style holds the weight in steps of 50 in its low byte (8 gives 400, 14 gives 700),
  // the stretch in bits 8 to 11 and the slant in bits 12 and 13, where any nonzero value counts as
  // italic.
  style->SetFontByName(family && *family ? family : u"Arial", main->GetFontSize(),
                       static_cast<int32_t>(packed & 0xFF) * 50, ((packed >> 12) & 3) != 0,
                       static_cast<int32_t>((packed >> 8) & 0xF));
  style->SetLineHeight(lineAdvance);
  return style;
}

}  // namespace

// Turns CR LF and a lone LF into one CR each and leaves a lone CR alone, so "a\r\nb\n\nc" becomes
// "a\rb\r\rc" and empty lines survive.
WString NormalizeLineBreaksToCR(const WString& text) {
  WString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out.push_back(kCR);
      ++i;
    } else {
      out.push_back(c == u'\n' ? kCR : c);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Fonts

CPlainTextFonts::CPlainTextFonts(Graphics::IFontMetrics* main, uint32_t fallbackStyle)
    : m_main(main), m_fallbackStyle(fallbackStyle) {}

CPlainTextFonts::~CPlainTextFonts() = default;

// Tries the cheapest answer first: the font in use, which keeps runs long, then the main font, the
// remembered answers, the fallbacks already loaded, and last a system lookup. When nothing covers
// the character it returns `current`, so a caller that passes a font always gets one back. The
// pointers stay valid as long as this object, which holds the references.
Graphics::IFontMetrics* CPlainTextFonts::FontFor(char32_t c, Graphics::IFontMetrics* current) {
  if (current && current->HasCharacter(c)) return current;
  if (current != m_main.Get() && m_main->HasCharacter(c)) return m_main.Get();
  // A null entry records that no font was found, which spares a repeated search for the same
  // character.
  if (auto found = m_chosen.find(c); found != m_chosen.end()) return found->second ? found->second : current;
  // A fallback found for another character often covers this one too (a whole script).
  Graphics::IFontMetrics* chosen = nullptr;
  for (const ISmartPtr<Graphics::IFontMetrics>& fallback : m_fallbacks)
    if (fallback.Get() != current && fallback->HasCharacter(c)) {
      chosen = fallback.Get();
      break;
    }
  // Both limits bound the cost of text with many uncovered characters. A lookup counts even when
  // it finds nothing.
  if (!chosen && m_lookups < kMaxLookups && m_fallbacks.size() < kMaxFallbacks) {
    ++m_lookups;
    if (ISmartPtr<Graphics::IFontMetrics> font = FindFallbackFont(c, m_fallbackStyle)) {
      // The system may answer a font already kept.
      for (const ISmartPtr<Graphics::IFontMetrics>& fallback : m_fallbacks)
        if (std::u16string_view(fallback->GetName()) == std::u16string_view(font->GetName()) &&
            fallback->GetStyle() == font->GetStyle())
          chosen = fallback.Get();
      if (!chosen) {
        m_fallbacks.push_back(font);
        chosen = font.Get();
      }
    }
  }
  // Failures are stored too, including those caused by a reached limit, so such a character is not
  // looked up again during this load.
  m_chosen[c] = chosen;
  return chosen ? chosen : current;
}

// ---------------------------------------------------------------------------------------------
// Layout

void ImportPlainText(CTextLayouter& layouter, const WString& text, CImportProps& settings,
                     ILoadProvider* loader) {
  layouter.SetDocLoader(loader ? dynamic_cast<IDocLoader*>(loader) : nullptr);
  // The font is resolved and the layout runs on a copy, which leaves the caller's settings object
  // out of both steps.
  ISmartPtr<CImportProps> copy = MakeRef<CImportProps>(static_cast<const CImportProps&>(settings));
  copy->ResolveFont();
  // Only the pages of this load are clipped: earlier loads laid theirs out with their own columns.
  const uint32_t first = layouter.GetTarget()->GetPageCount();
  layouter.LayoutPlainTextPages(text, *copy);
  layouter.ClipPageGroups(*copy, first);
}

void CTextLayouter::LayoutPlainTextPages(const WString& text, CImportProps& settings) {
  ISmartPtr<IStr> name = settings.GetFontName();
  const WString family(name ? name->GetView() : std::u16string_view());
  ISmartPtr<Graphics::IFontMetrics> metrics;
  if (!family.empty()) {
    try {
      // A missing name, an exception here and invalid metrics all end in the same
      // invalid-parameter error below, before any page is added.
      metrics = Graphics::CreateFontMetrics(family.c_str(), settings.GetResolvedFontBits());
    } catch (const IException&) {
      metrics.Reset();
    }
  }
  if (!metrics || !metrics->IsValid()) ThrowEngineError(ErrorInvalidParam);
  // Lives for the whole load, so remembered fonts and the lookup limits carry over from column to
  // column.
  CPlainTextFonts fonts(metrics.Get(), 0);

  const double size = settings.GetFontSize();
  const uint32_t first = m_target->GetPageCount();
  const size_t n = text.size();
  size_t position = 0;
  for (;;) {
    // Skipped while the target has no page, so a first page is opened even for empty text, and
    // leading blank lines are kept there.
    if (m_target->GetPageCount() > 0) {
      // Blank lines do not open a column: the text goes on at the start of the line that holds
      // its next character.
      size_t i = position;
      size_t lineStart = kNone;
      while (i < n && (text[i] == kCR || ClassOf(m_locale.Get(), text[i]) == BreakSpace)) {
        if (text[i] == kCR) lineStart = i + 1;
        ++i;
      }
      if (i >= n) return;
      // Going back to the start of the line keeps its indentation. With "\r\r  abc" the position
      // becomes 2, not 4. If no CR was passed, the position stays where it was.
      if (lineStart != kNone) position = lineStart;
    }
    const bool newPage = settings.IsFirstColumn() || m_target->GetPageCount() == 0;
    // Only pages added by this load count toward the cap, and a further column on an open page is
    // not held back by it.
    if (newPage && m_target->GetPageCount() - first >= settings.GetMaxPages()) {
      LogPageCap(settings.GetMaxPages());
      return;
    }
    const double baseline = metrics->GetAscent() * size + settings.GetTopMargin();
    // The object's origin lies on the first baseline, at the column's left edge, or at its right
    // edge for right-to-left text.
    const double x = settings.GetContentLeft() + (settings.IsRightToLeft() ? settings.GetColumnWidth() : 0);
    Content::IRichCollectionEx* column = StartPage(settings);
    if (!column) return;
    auto* object =
        static_cast<Content::IRichTextEx*>(column->CreateObject(column->GetCount(), Content::RichObjectText));
    object->SetMatrix(tq_matrix::MakeTranslate(x, baseline));
    if (!FillTextObject(text, position, fonts, object, settings)) return;
  }
}

// Fills one column from `position` and moves it past what was placed. Returns true when text
// remains that needs another column, false when the text is done or only CRs are left.
bool CTextLayouter::FillTextObject(const WString& text, size_t& position, CPlainTextFonts& fonts,
                                   Content::IRichTextEx* object, CImportProps& settings) {
  Content::IRichContentEx* content = object->GetCollection()->GetContent();
  OS::CSysLocale* locale = m_locale.Get();
  Graphics::IFontMetrics* main = fonts.Main();
  const double size = settings.GetFontSize();
  double lineHeight = 0;
  settings.GetLineHeight(lineHeight);
  // Written as a negated test so that NaN is caught as well. The value is a factor of the font
  // size: 1.2 at size 10 advances 12 per line.
  if (!(lineHeight > 0) || !std::isfinite(lineHeight)) lineHeight = 1;
  const double lineAdvance = lineHeight * size;
  const double firstBaseline = main->GetAscent() * size;
  const double lastBaseline = settings.GetContentHeight() - main->GetDescent() * size;
  const double columnWidth = settings.GetColumnWidth();
  const double letterSpacing = settings.GetLetterSpacing();
  const bool wrap = settings.IsWrap();
  const bool justify = settings.IsJustify();
  const bool rightToLeft = settings.IsRightToLeft();
  const int32_t align = settings.GetTextAlign();

  Content::ITextStyle* mainStyle = nullptr;
  tq_vector<std::pair<Graphics::IFontMetrics*, Content::ITextStyle*>> styles;
  // Styles are created on first use and shared by all runs of the same font in this object.
  auto styleFor = [&](Graphics::IFontMetrics* font) -> Content::ITextStyle* {
    if (!mainStyle) mainStyle = MainStyle(content, settings, lineAdvance);
    if (font == main) return mainStyle;
    for (const auto& [known, style] : styles)
      if (known == font) return style;
    styles.emplace_back(font, FallbackStyle(mainStyle, font, lineAdvance));
    return styles.back().second;
  };

  const size_t n = text.size();
  uint32_t lines = 0;
  uint32_t length = 0;
  bool wrapped = false;
  // The font of the last placed run carries over to the next line. Measuring works on its own
  // copy, because it may look at characters beyond the break that belong to the next line.
  Graphics::IFontMetrics* current = main;
  WString runText;
  tq_vector<size_t> blanks;
  tq_vector<uint32_t> gaps;
  for (;;) {
    // Blanks at a soft break are dropped, while those after a CR are kept as indentation.
    if (wrapped)
      while (position < n && text[position] != kCR && ClassOf(locale, text[position]) == BreakSpace)
        ++position;
    if (position >= n) return false;
    // The first line is placed even in a column too low for it, so each column makes progress.
    // With a first baseline at 9, an advance of 12 and a last baseline at 98, line eight sits at
    // 93 and fits, and a ninth at 105 would not.
    if (lines > 0 && firstBaseline + lines * lineAdvance > lastBaseline + kTolerance) {
      for (size_t i = position; i < n; ++i)
        if (text[i] != kCR) return true;
      return false;
    }

    // Measure the line: up to its CR, or with wrapping to the last break opportunity before the
    // column's edge (to the edge itself in a word longer than the column).
    const size_t start = position;
    // Starting as if after a blank keeps the indentation of a line from counting as a break
    // opportunity.
    m_previousBreakClass = BreakSpace;
    double width = 0;
    size_t breakAt = kNone;
    double breakWidth = 0;
    size_t end = n;
    bool soft = false;
    blanks.clear();
    Graphics::IFontMetrics* font = current;
    for (size_t i = start; i < n;) {
      const char16_t unit = text[i];
      if (unit == kCR) {
        end = i + 1;
        break;
      }
      size_t units = 1;
      const char32_t c = CharAt(text, i, units);
      const int32_t cls = units == 2 ? BreakNone : ClassOf(locale, unit);
      const bool blank = cls == BreakSpace;
      // Only the first blank of a group marks a break, with the width before it, so trailing
      // blanks do not count toward the line width used for alignment.
      if (blank && m_previousBreakClass != BreakSpace && i > start) {
        breakAt = i;
        breakWidth = width;
        if (justify) blanks.push_back(i);
      }
      if (!blank) font = fonts.FontFor(c, font);
      // A tab stands as a blank: fonts have no glyph for it.
      const double advance = font->GetAdvance(unit == u'\t' ? u' ' : c, false) * size + letterSpacing;
      // With advances of 6 and a width of 50, "hello world" overflows at "r" (54) and breaks at
      // index 5 with width 30. An unbroken word is cut after eight characters (48). The `i >
      // start` test lets one character through even when it is wider than the column, which rules
      // out an endless loop.
      if (wrap && i > start && width + advance > columnWidth + kTolerance) {
        if (breakAt == kNone || breakAt <= start) {
          end = i;
          breakWidth = width;
        } else {
          end = breakAt;
        }
        soft = true;
        break;
      }
      width += advance;
      i += units;
      // Here the character itself stays on the line, so the break lies behind it and its width is
      // included.
      if (wrap && cls == BreakAfter) {
        breakAt = i;
        breakWidth = width;
      }
      m_previousBreakClass = cls;
    }
    const double lineWidth = soft ? breakWidth : width;
    const bool justified = justify && soft && blanks.size() >= 2;
    float shift = 0;
    if (!justified && size > 0) {
      // The shift is in thousandths of the font size, negative to push the text along. With a
      // column of 50, a line of 30 and size 10, `free` is 2: align 2 gives -1000, half the space,
      // and align 3 gives -2000, all of it.
      const double free = (columnWidth - lineWidth) / size;
      if (align == 2) shift = static_cast<float>(-500.0 * free);
      if (align == 3) shift = static_cast<float>(-1000.0 * free);
    }

    // Place it, one run per font.
    const uint32_t lineStart = length;
    bool firstRun = true;
    auto emit = [&](size_t from, size_t to, Graphics::IFontMetrics* runFont, bool softEnd) {
      runText.assign(text.data() + from, to - from);
      for (char16_t& c : runText)
        if (c == u'\t') c = u' ';
      // A soft break has no CR in the source, so one is added. This makes `length` run ahead of
      // the source position, which is why offsets in the object are counted separately.
      if (softEnd) runText.push_back(kCR);
      if (runText.empty()) return;
      // The shift goes to the first run only, since it moves the line as a whole.
      object->AppendText(styleFor(runFont), runText.data(), static_cast<uint32_t>(runText.size()),
                         firstRun ? shift : 0.0f, nullptr);
      firstRun = false;
      length += static_cast<uint32_t>(runText.size());
    };
    size_t runStart = start;
    for (size_t j = start; j < end;) {
      size_t units = 1;
      const char32_t c = CharAt(text, j, units);
      // Blanks and CRs never switch the font, just as in measuring, so they stay in the run before
      // them.
      if (text[j] != kCR && (units == 2 || ClassOf(locale, text[j]) != BreakSpace)) {
        Graphics::IFontMetrics* next = fonts.FontFor(c, current);
        if (next != current) {
          if (j > runStart) emit(runStart, j, current, false);
          runStart = j;
          current = next;
        }
      }
      j += units;
    }
    emit(runStart, end, current, soft);

    if (justified) {
      blanks.pop_back();
      // At least two entries were required above, so one is left and the division is not by zero.
      // With 6 units free, size 10 and two gaps, each gets 0.3 of the font size, passed as -300,
      // or 300 for right-to-left text.
      const double extra = (columnWidth - lineWidth) / size / static_cast<double>(blanks.size());
      gaps.clear();
      // Source offsets map directly to object offsets within a line, because placing replaces
      // characters one for one and adds a CR only at the end.
      for (size_t blank : blanks) gaps.push_back(lineStart + static_cast<uint32_t>(blank - start));
      object->InsertSpacing(gaps.data(), static_cast<uint32_t>(gaps.size()), false,
                            static_cast<float>(extra * (rightToLeft ? 1000.0 : -1000.0)));
    }
    ++lines;
    wrapped = soft;
    position = end;
  }
}

}  // namespace TQ::XHTML
