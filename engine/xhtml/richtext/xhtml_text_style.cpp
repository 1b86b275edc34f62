/*
 * Turns short CSS declaration strings into style fields and writes chosen fields back as CSS.
 * ParseCss cuts the string into name and value pairs and hands each to ApplyDeclaration, which
 * changes only the fields it can read, so a style can be layered by parsing several strings over
 * it. Compare reports differences as a bit mask, and ToCss takes the same bits to choose what it
 * writes. The helpers at the top compare keywords without case and read numbers through a narrowed
 * ASCII copy of the value.
 */
#include "engine/xhtml/richtext/xhtml_text_style.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/foundation/text/ref_string.h"

namespace TQ::XHTML {
namespace {

// Only A to Z change, so the result does not depend on a locale: 'B' (66) becomes 'b' (98).
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

// `text` equals `word` (lower-case ASCII) ignoring case.
bool EqualsNoCase(std::u16string_view text, std::string_view word) {
  // Equal lengths are settled first, so the loop can index both strings with one counter.
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (Lower(text[i]) != static_cast<char16_t>(word[i])) return false;
  return true;
}

// `text` is a leading part of `word`, ignoring case.
bool StartsWordNoCase(std::u16string_view text, std::string_view word) {
  // Abbreviations match, so "c" fits "center". An empty text would match every word, so callers
  // make sure there is at least one character.
  return text.size() <= word.size() && EqualsNoCase(text, word.substr(0, text.size()));
}

// The value as ASCII for the number readers; other characters become '?', which no number holds.
std::string Narrow(std::u16string_view value) {
  // One byte per UTF-16 unit keeps positions the same in both strings. A zero unit also becomes
  // '?', so the C readers do not stop early at it.
  std::string out(value.size(), '?');
  for (size_t i = 0; i < value.size(); ++i)
    if (value[i] > 0 && value[i] < 0x80) out[i] = static_cast<char>(value[i]);
  return out;
}

// A leading floating-point number, blanks before it skipped; `used` is the characters read.
bool ReadNumber(const std::string& text, double& number, size_t& used) {
  char* end = nullptr;
  number = std::strtod(text.c_str(), &end);
  // strtod also accepts "inf" and "nan", which are refused here. `number` has been overwritten
  // even when the answer is false, so callers use it only after true. "12pt" gives 12 with 2
  // characters used.
  if (end == text.c_str() || !std::isfinite(number)) return false;
  used = static_cast<size_t>(end - text.c_str());
  return true;
}

bool ReadNumber(std::u16string_view value, double& number) {
  size_t used = 0;
  return ReadNumber(Narrow(value), number, used);
}

// The stretch keywords, from 1 ultra-condensed to 9 ultra-expanded.
constexpr std::string_view kStretchKeywords[] = {
    "ultra-condensed", "extra-condensed", "condensed",      "semi-condensed", "normal",
    "semi-expanded",   "expanded",        "extra-expanded", "ultra-expanded",
};

// A stretch keyword in either spelling: with hyphens, or with the underscores older files hold.
int32_t StretchOf(std::u16string_view value) {
  // "semi_expanded" matches entry 5 and answers 6. The answer 0 means no keyword, which is why the
  // numbering starts at 1.
  for (size_t k = 0; k < std::size(kStretchKeywords); ++k) {
    const std::string_view word = kStretchKeywords[k];
    if (value.size() != word.size()) continue;
    bool same = true;
    for (size_t i = 0; i < word.size() && same; ++i) {
      const char16_t c = Lower(value[i]);
      same = c == static_cast<char16_t>(word[i]) || (word[i] == '-' && c == u'_');
    }
    if (same) return static_cast<int32_t>(k + 1);
  }
  return 0;
}

bool IsLineThroughKeyword(std::u16string_view value) {
  return EqualsNoCase(value, "line-through") || EqualsNoCase(value, "line_through");
}

// The first family of a font-family list; empty when there is none.
std::u16string_view FirstFamily(std::u16string_view value) {
  // Answers a view into `value`, so the list must outlive the result. "'Times New Roman', serif"
  // gives Times New Roman without its quotes; a missing closing quote ends at the comma or at the
  // end of the list.
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && (IsBlank(value[i]) || value[i] == u',')) ++i;
    if (i == value.size()) break;
    const char16_t quote = value[i];
    if (quote == u'\'' || quote == u'"') {
      const size_t start = ++i;
      while (i < value.size() && value[i] != quote && value[i] != u',') ++i;
      if (i > start) return value.substr(start, i - start);
      continue;
    }
    const size_t start = i;
    while (i < value.size() && value[i] != u',') ++i;
    return value.substr(start, i - start);
  }
  return {};
}

void AppendAscii(WString& text, std::string_view ascii) { text.append(ascii.begin(), ascii.end()); }

void AppendFormatted(WString& text, const char* format, double value) {
  char buffer[25];
  std::snprintf(buffer, sizeof buffer, format, value);
  AppendAscii(text, buffer);
}

int32_t ColorByte(float component) {
  const double v = std::floor(static_cast<double>(component) * 255.0);
  // Written as !(v > 0) so that a NaN component gives 0 instead of reaching the integer cast. A
  // component of 0.5 gives floor(127.5) = 127, and 1.0 gives 255.
  return !(v > 0) ? 0 : v > 255 ? 255 : static_cast<int32_t>(v);
}

// The negated test makes NaN count as different. Sizes 12.0 and 12.0005 count as equal.
bool Differs(double a, double b) { return !(std::fabs(a - b) < 0.001); }

}  // namespace

CXHTMLTextStyle::CXHTMLTextStyle() { m_color.tag = ColorTagRGBFloat; }

ISmartPtr<CXHTMLTextStyle> CXHTMLTextStyle::Create() { return MakeRef<CXHTMLTextStyle>(); }

ISmartPtr<IStr> CXHTMLTextStyle::GetFontName() { return CRefString::CreateFromWide(m_fontName); }

// Whatever form the colour comes in, it is stored as RGB, because Compare and ToCss read
// components 0 to 2 directly.
void CXHTMLTextStyle::SetColor(const ColorRecord& color) { ColorToRGB(m_color, &color); }

// The copy is a separate object, so changing it leaves this style as it was.
ISmartPtr<IRichTextStyleEx> CXHTMLTextStyle::Clone() {
  ISmartPtr<CXHTMLTextStyle> copy = Create();
  copy->m_textAlign = m_textAlign;
  copy->m_verticalOffset = m_verticalOffset;
  copy->m_fontSize = m_fontSize;
  copy->m_italic = m_italic;
  copy->m_weight = m_weight;
  copy->m_fontName = m_fontName;
  copy->m_color = m_color;
  copy->m_underline = m_underline;
  copy->m_lineThrough = m_lineThrough;
  copy->m_stretch = m_stretch;
  return ISmartPtr<IRichTextStyleEx>(copy);
}

uint32_t CXHTMLTextStyle::Compare(IRichTextStyle* other) {
  if (!other) return ~0u;
  if (other == this) return 0;
  uint32_t mask = 0;
  if (m_textAlign != other->GetAlignment()) mask |= RichStyleAlign;
  if (Differs(m_verticalOffset, other->GetBaselineShift())) mask |= RichStyleShift;
  if (Differs(m_fontSize, other->GetFontSize())) mask |= RichStyleSize;
  if (m_italic != other->IsItalic()) mask |= RichStyleItalic;
  if (m_weight != other->GetWeight()) mask |= RichStyleWeight;
  if (m_fontName != GetRefStringText(other->GetFontName().Get())) mask |= RichStyleFamily;
  // The other colour is brought to RGB as well before the components are compared, so two records
  // of different forms do not differ by form alone.
  ColorRecord theirs{};
  ColorToRGB(theirs, other->GetColor());
  for (int i = 0; i < 3; ++i)
    if (Differs(m_color.GetFloat(i), theirs.GetFloat(i))) mask |= RichStyleColor;
  if (m_underline != other->IsUnderline()) mask |= RichStyleUnderline;
  if (m_lineThrough != other->IsStrikethrough()) mask |= RichStyleStrikethrough;
  if (m_stretch != other->GetStretch()) mask |= RichStyleStretch;
  return mask;
}

// Appends to `text` and leaves what it already holds; a mask of 0 adds nothing. With the size and
// weight bits, a 12 point style of weight 700 adds "font-size:12.0pt;font-weight:bold;".
void CXHTMLTextStyle::ToCss(WString& text, uint32_t mask) {
  text.reserve(text.size() + 100);
  if (mask & RichStyleFamily) {
    AppendAscii(text, "font-family:'");
    text += m_fontName;
    AppendAscii(text, "';");
  }
  if (mask & RichStyleSize) AppendFormatted(text, "font-size:%.1fpt;", m_fontSize);
  // Only two weights are written, so 600 goes out as bold and is read back as 700.
  if (mask & RichStyleWeight) AppendAscii(text, m_weight > 400 ? "font-weight:bold;" : "font-weight:normal;");
  if (mask & RichStyleItalic) AppendAscii(text, m_italic ? "font-style:italic;" : "font-style:normal;");
  if (mask & RichStyleStretch) {
    AppendAscii(text, "font-stretch:");
    // The stretch is clamped to the table, since the setter stores any number: 5 takes index 4,
    // "normal", and 12 takes index 8, "ultra-expanded".
    AppendAscii(text, kStretchKeywords[m_stretch <= 1 ? 0 : m_stretch >= 9 ? 8 : m_stretch - 1]);
    text += u';';
  }
  if (mask & RichStyleColor) {
    char buffer[25];
    std::snprintf(buffer, sizeof buffer, "color:#%02x%02x%02x;", ColorByte(m_color.GetFloat(0)),
                  ColorByte(m_color.GetFloat(1)), ColorByte(m_color.GetFloat(2)));
    AppendAscii(text, buffer);
  }
  // Both decorations share one CSS property, so either bit writes it, and underline is tested
  // first.
  if (mask & (RichStyleUnderline | RichStyleStrikethrough)) {
    AppendAscii(text, m_underline     ? "text-decoration:underline;"
                      : m_lineThrough ? "text-decoration:line-through;"
                                      : "text-decoration:none;");
  }
  if (mask & RichStyleAlign) {
    // Any value other than 1, 2 or 3 is written as justify.
    AppendAscii(text, m_textAlign == 1   ? "text-align:left;"
                      : m_textAlign == 2 ? "text-align:center;"
                      : m_textAlign == 3 ? "text-align:right;"
                                         : "text-align:justify;");
  }
  if (mask & RichStyleShift) AppendFormatted(text, "vertical-align:%.1fpt;", m_verticalOffset);
}

// Fields that the string does not mention keep their values, and a later declaration overrides an
// earlier one.
void CXHTMLTextStyle::ParseCss(std::u16string_view css) {
  size_t i = 0;
  const size_t end = css.size();
  while (i < end) {
    if (IsBlank(css[i])) {
      ++i;
      continue;
    }
    bool bad = !IsAsciiLetter(css[i]);
    const size_t nameStart = i;
    while (!bad && i < end && (IsAsciiLetter(css[i]) || css[i] == u'-')) ++i;
    // The colon must follow the name directly. A name that runs into the end of the string is bad
    // as well.
    if (!bad && (i == end || css[i] != u':')) bad = true;
    if (bad) {
      while (i < end && css[i] != u';') ++i;
      // Stepping over the semicolon guarantees progress: a stray ';' is itself a bad start and
      // would otherwise be met again forever.
      if (i < end) ++i;
      continue;
    }
    const std::u16string_view name = css.substr(nameStart, i - nameStart);
    ++i;
    while (i < end && IsBlank(css[i])) ++i;
    const size_t valueStart = i;
    while (i < end && css[i] != u';') ++i;
    // An empty value is dropped here, which lets ApplyDeclaration read the first character of name
    // and value without checking.
    if (i > valueStart) ApplyDeclaration(name, css.substr(valueStart, i - valueStart));
    if (i < end) ++i;
  }
}

// "font: italic bold 12pt/1.5 'Times New Roman', serif", and the order producers of rich text
// also write, "font: Helvetica,sans-serif 12.0pt": the words that are style, weight or size are
// taken as such, the rest is the family list.
void CXHTMLTextStyle::ApplyFontShorthand(std::u16string_view value) {
  WString families;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && IsBlank(value[i])) ++i;
    const size_t start = i;
    // Blanks inside quotes do not end a word, so 'Times New Roman' stays in one piece, quotes
    // included, for FirstFamily to strip later.
    for (char16_t quote = 0; i < value.size() && (quote || !IsBlank(value[i])); ++i) {
      if (value[i] == quote) {
        quote = 0;
      } else if (!quote && (value[i] == u'\'' || value[i] == u'"')) {
        quote = value[i];
      }
    }
    const std::u16string_view word = value.substr(start, i - start);
    if (word.empty()) break;
    double number = 0;
    size_t used = 0;
    const std::string text = Narrow(word);
    if (EqualsNoCase(word, "italic") || EqualsNoCase(word, "oblique")) {
      m_italic = true;
    } else if (EqualsNoCase(word, "bold")) {
      m_weight = 700;
    } else if (EqualsNoCase(word, "normal")) {
      // Taken out here so that it does not land in the family list.
      continue;
    } else if (ReadNumber(text, number, used) && (word[0] == u'.' || (word[0] >= u'0' && word[0] <= u'9'))) {
      // A bare multiple of 100 is a weight: "700" is one, while "12pt" has characters left over
      // and "150" is no multiple, so both are sizes. In "12pt/1.5" reading stops at 'p', and the
      // line height is ignored.
      if (used == text.size() && number >= 100 && number <= 950 && std::fmod(number, 100) == 0) {
        m_weight = static_cast<int32_t>(number);
      } else {
        m_fontSize = number < 1 ? 1 : number;
      }
    } else {
      // Words are joined again with single blanks, so an unquoted family of several words
      // survives. "Helvetica,sans-serif 12.0pt" leaves "Helvetica,sans-serif" here, and the first
      // family is Helvetica.
      if (!families.empty()) families += u' ';
      families.append(word.begin(), word.end());
    }
  }
  const std::u16string_view family = FirstFamily(families);
  if (!family.empty()) m_fontName.assign(family.begin(), family.end());
}

// Both arguments must be non-empty. Names that match no case are ignored.
void CXHTMLTextStyle::ApplyDeclaration(std::u16string_view name, std::u16string_view value) {
  double number = 0;
  switch (Lower(name[0])) {
    case u'c':
      if (EqualsNoCase(name, "color")) {
        const std::string text = Narrow(value);
        int rgb[3] = {0, 0, 0};
        bool read = false;
        if (text[0] == '#') {
          unsigned hex[3];
          read = std::sscanf(text.c_str(), "#%02x%02x%02x", &hex[0], &hex[1], &hex[2]) == 3;
          for (int k = 0; k < 3; ++k) rgb[k] = static_cast<int>(hex[k]);
        } else if (text[0] == 'r') {
          read = std::sscanf(text.c_str(), "rgb(%d,%d,%d)", &rgb[0], &rgb[1], &rgb[2]) == 3;
        }
        // The colour changes only when all three parts were read. "#ff8000" gives 255, 128 and 0,
        // stored as 1.0, about 0.502 and 0; "#f00" yields just two parts, "f0" and "0", and leaves
        // the colour alone.
        if (read) {
          for (int k = 0; k < 3; ++k) {
            // A negative number counts as above the range.
            const unsigned byte = static_cast<unsigned>(rgb[k]) > 255 ? 255 : static_cast<unsigned>(rgb[k]);
            m_color.SetFloat(k, static_cast<float>(byte / 255.0));
          }
        }
      }
      break;
    case u'f':
      if (name.size() == 4 && EqualsNoCase(name, "font")) {
        ApplyFontShorthand(value);
      } else if (name.size() == 9 && EqualsNoCase(name, "font-size")) {
        // The number is taken without looking at its unit, and a word such as "small" keeps the
        // old size. The next line holds the result at 1 or more, so "0.5pt" stores 1.
        if (ReadNumber(value, number)) m_fontSize = number;
        if (m_fontSize < 1) m_fontSize = 1;
      } else if (name.size() == 10 && EqualsNoCase(name, "font-style")) {
        if (EqualsNoCase(value, "italic")) m_italic = true;
        if (EqualsNoCase(value, "normal")) m_italic = false;
      } else if (name.size() == 11 && EqualsNoCase(name, "font-weight")) {
        if (value[0] >= u'0' && value[0] <= u'9') {
          m_weight = static_cast<int32_t>(std::strtol(Narrow(value).c_str(), nullptr, 10));
        } else if (EqualsNoCase(value, "bold")) {
          m_weight = 700;
        } else if (EqualsNoCase(value, "normal")) {
          m_weight = 400;
        }
      } else if (name.size() == 11 && EqualsNoCase(name, "font-family")) {
        const std::u16string_view family = FirstFamily(value);
        if (!family.empty()) m_fontName.assign(family.begin(), family.end());
      } else if (name.size() == 12 && EqualsNoCase(name, "font-stretch")) {
        // 0 stands for an unknown keyword and leaves the stretch unchanged.
        if (const int32_t stretch = StretchOf(value)) m_stretch = stretch;
      }
      break;
    case u'l':
      // A leading part of the name is enough, but two letters are needed because "l" alone would
      // fit both line-height and letter-spacing.
      if (name.size() >= 2 && StartsWordNoCase(name, "line-height")) {
        const std::string text = Narrow(value);
        size_t used = 0;
        if (ReadNumber(text, number, used)) {
          m_lineHeight = number < 0 ? 0 : number;
          const std::string_view unit = std::string_view(text).substr(used);
          // Units are 0 for none or unknown, 1 em, 2 percent, 3 points and 4 picas. "1.5em" stores
          // 1.5 with unit 1, and "120%" stores 120 with unit 2, not 1.2.
          m_lineHeightUnit = unit.empty()                ? 0
                             : unit[0] == '%'            ? 2
                             : unit[0] == 'e'            ? 1
                             : unit.substr(0, 2) == "pt" ? 3
                             : unit.substr(0, 2) == "pc" ? 4
                                                         : 0;
        }
      } else if (name.size() >= 2 && StartsWordNoCase(name, "letter-spacing")) {
        if (ReadNumber(value, number)) m_letterSpacing = number;
      }
      break;
    case u't':
      if (name.size() == 10 && EqualsNoCase(name, "text-align")) {
        // Left is set first, so a value that matches none of the words below resets the alignment
        // to left. Shortened values match too: "c" centres.
        m_textAlign = 1;
        const char16_t first = Lower(value[0]);
        if (first == u'c' && StartsWordNoCase(value, "center")) m_textAlign = 2;
        if (first == u'r' && StartsWordNoCase(value, "right")) m_textAlign = 3;
        if (first == u'j' && StartsWordNoCase(value, "justify")) m_textAlign = 4;
      } else if (name.size() == 15 && EqualsNoCase(name, "text-decoration")) {
        // Both flags follow from the one value, so "underline" clears line-through and "none"
        // clears both.
        m_underline = EqualsNoCase(value, "underline");
        m_lineThrough = IsLineThroughKeyword(value);
      }
      break;
    case u'v':
      if (name.size() == 14 && EqualsNoCase(name, "vertical-align")) {
        // Keywords such as "super" hold no number and leave the offset as it is.
        if (ReadNumber(value, number)) m_verticalOffset = number;
      }
      break;
    default:
      break;
  }
}

}  // namespace TQ::XHTML
