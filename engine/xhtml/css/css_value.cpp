/*
 * Reads the text of a CSS property value one token at a time and sorts each token into a kind such
 * as keyword, number, color or url. A CValue is a cursor: the constructor loads the first token
 * and Next moves on, overwriting the previous one. Next finds where a token ends and reports comma
 * or slash lists through start and end marks. Classify then tries the keyword table and the
 * number, color, url and format parsers in turn, until one accepts the token and sets the fields.
 */
#include "engine/xhtml/css/css_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "engine/foundation/text/string_utils.h"
#include "engine/os/system_tools.h"

namespace TQ {
namespace CSS {

namespace {

// An id has meaning only within its group: 1 is auto in group 0 but thin in group 2. In group 1
// the id is the color itself, as 0xRRGGBB. Classify, ParseColor and GetPoints test some groups and
// ids as literal numbers, so renumbering an entry means changing them too.
struct KeywordEntry {
  std::string_view name;
  int32_t group;
  int32_t id;
};

// The vocabulary; "grey" and "gray", the alpha and latin list styles and the pre forms share ids.
constexpr KeywordEntry kKeywords[] = {
    {"normal", 0, 0},
    {"auto", 0, 1},
    {"none", 0, 2},
    {"inherit", 0, 3},
    {"initial", 0, 4},
    {"transparent", 0, 5},
    {"medium", 0, 6},
    {"cm", 0, 10},
    {"mm", 0, 11},
    {"in", 0, 12},
    {"px", 0, 13},
    {"pt", 0, 14},
    {"pc", 0, 15},
    {"em", 0, 16},
    {"ex", 0, 17},
    {"black", 1, 0x000000},
    {"silver", 1, 0xC0C0C0},
    {"gray", 1, 0x808080},
    {"grey", 1, 0x808080},
    {"white", 1, 0xFFFFFF},
    {"maroon", 1, 0x800000},
    {"red", 1, 0xFF0000},
    {"purple", 1, 0x800080},
    {"fuchsia", 1, 0xFF00FF},
    {"green", 1, 0x008000},
    {"lime", 1, 0x00FF00},
    {"olive", 1, 0x808000},
    {"yellow", 1, 0xFFFF00},
    {"navy", 1, 0x000080},
    {"blue", 1, 0x0000FF},
    {"teal", 1, 0x008080},
    {"aqua", 1, 0x00FFFF},
    {"orange", 1, 0xFFA500},
    {"thin", 2, 1},
    {"thick", 2, 5},
    {"hidden", 3, 1},
    {"inset", 3, 2},
    {"groove", 3, 3},
    {"outset", 3, 4},
    {"ridge", 3, 5},
    {"dotted", 3, 6},
    {"dashed", 3, 7},
    {"solid", 3, 8},
    {"double", 3, 9},
    {"serif", 4, 0},
    {"sans-serif", 4, 1},
    {"cursive", 4, 2},
    {"fantasy", 4, 3},
    {"monospace", 4, 4},
    {"larger", 5, 0},
    {"smaller", 5, 1},
    {"xx-small", 5, 9},
    {"x-small", 5, 10},
    {"small", 5, 12},
    {"large", 5, 18},
    {"x-large", 5, 24},
    {"xx-large", 5, 32},
    {"oblique", 6, 1},
    {"italic", 6, 2},
    {"bold", 7, 0},
    {"bolder", 7, 1},
    {"lighter", 7, 2},
    {"ultra-condensed", 8, 1},
    {"extra-condensed", 8, 2},
    {"condensed", 8, 3},
    {"semi-condensed", 8, 4},
    {"semi-expanded", 8, 6},
    {"expanded", 8, 7},
    {"extra-expanded", 8, 8},
    {"ultra-expanded", 8, 9},
    {"circle", 9, 1},
    {"disc", 9, 2},
    {"square", 9, 3},
    {"decimal", 9, 4},
    {"decimal-leading-zero", 9, 5},
    {"lower-roman", 9, 6},
    {"upper-roman", 9, 7},
    {"georgian", 9, 8},
    {"armenian", 9, 9},
    {"lower-latin", 9, 10},
    {"lower-alpha", 9, 10},
    {"upper-latin", 9, 11},
    {"upper-alpha", 9, 11},
    {"lower-greek", 9, 12},
    {"underline", 10, 0},
    {"overline", 10, 1},
    {"line-through", 10, 2},
    {"blink", 10, 3},
    {"always", 11, 1},
    {"avoid", 11, 2},
    {"caption", 12, 0},
    {"icon", 12, 1},
    {"menu", 12, 2},
    {"message-box", 12, 3},
    {"small-caption", 12, 4},
    {"status-bar", 12, 5},
    {"inside", 13, 0},
    {"outside", 13, 1},
    {"inline", 14, 1},
    {"block", 14, 2},
    {"list-item", 14, 3},
    {"inline-block", 14, 4},
    {"table", 14, 5},
    {"inline-table", 14, 6},
    {"table-row-group", 14, 7},
    {"table-header-group", 14, 8},
    {"table-footer-group", 14, 9},
    {"table-row", 14, 10},
    {"table-column-group", 14, 11},
    {"table-column", 14, 12},
    {"table-cell", 14, 13},
    {"table-caption", 14, 14},
    {"collapse", 15, 0},
    {"separate", 15, 1},
    {"absolute", 16, 0},
    {"fixed", 16, 1},
    {"relative", 16, 2},
    {"static", 16, 3},
    {"nowrap", 17, 1},
    {"pre", 17, 2},
    {"pre-line", 17, 2},
    {"pre-wrap", 17, 2},
    {"capitalize", 18, 1},
    {"uppercase", 18, 2},
    {"lowercase", 18, 3},
    {"no-repeat", 19, 0},
    {"repeat", 19, 1},
    {"repeat-x", 19, 2},
    {"repeat-y", 19, 3},
    {"left", 20, 1},
    {"center", 20, 2},
    {"right", 20, 3},
    {"justify", 20, 4},
    {"top", 21, 4},
    {"middle", 21, 5},
    {"bottom", 21, 6},
    {"baseline", 21, 7},
    {"sub", 21, 8},
    {"super", 21, 9},
    {"text-top", 21, 10},
    {"text-bottom", 21, 11},
};
static_assert(std::size(kKeywords) == 141, "the vocabulary has 141 keywords");

// The longest keyword is 20 characters; longer tokens are never keywords.
constexpr size_t kMaxKeyword = 24;

// The vocabulary is grouped by meaning, so FindKeyword's binary search needs this copy ordered by
// name, built on the first call. Names must stay unique: the search would reach only one of two
// equal ones.
const std::array<KeywordEntry, std::size(kKeywords)>& SortedKeywords() {
  static const std::array<KeywordEntry, std::size(kKeywords)> sorted = [] {
    std::array<KeywordEntry, std::size(kKeywords)> table;
    std::copy(std::begin(kKeywords), std::end(kKeywords), table.begin());
    std::sort(table.begin(), table.end(),
              [](const KeywordEntry& a, const KeywordEntry& b) { return a.name < b.name; });
    return table;
  }();
  return sorted;
}

char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsSeparator(char c) { return c == ',' || c == '/'; }

// The prefix must already be lowercase; only the token is folded.
bool StartsWithLower(std::string_view token, std::string_view prefix) {
  if (token.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (ToLower(token[i]) != prefix[i]) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = ToLower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

void SetRGBA(ColorRecord& color, float r, float g, float b, float a) {
  color = ColorRecord{};
  color.tag = ColorTagRGBAFloat;
  color.SetFloat(0, r);
  color.SetFloat(1, g);
  color.SetFloat(2, b);
  color.SetFloat(3, a);
}

float Clamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

}  // namespace

// Ignores ASCII case by lowering the token into a fixed buffer, which the length test keeps from
// overrunning. `found` is written only on success.
bool FindKeyword(std::string_view token, Keyword& found) {
  if (token.empty() || token.size() > kMaxKeyword) return false;
  char lower[kMaxKeyword];
  for (size_t i = 0; i < token.size(); ++i) lower[i] = ToLower(token[i]);
  const std::string_view key(lower, token.size());
  const auto& table = SortedKeywords();
  const auto it = std::lower_bound(table.begin(), table.end(), key,
                                   [](const KeywordEntry& e, std::string_view k) { return e.name < k; });
  if (it == table.end() || it->name != key) return false;
  found = {it->group, it->id};
  return true;
}

// The color is opaque black until a color token is read. The first token is loaded here, so
// callers look at the current token before calling Next.
CValue::CValue(std::string_view text) : m_source(text.data(), text.size()) {
  SetRGBA(m_color, 0, 0, 0, 1);
  Next();
}

// Steps to the next token or list mark; false only at the end, which is final. The text "a, b c"
// gives ValueListStart, a, b, ValueListEnd, c, ValueEnd. A list that runs to the end of the text
// gets no ValueListEnd, so ValueEnd has to close it too.
bool CValue::Next() {
  if (m_kind == ValueEnd) return false;
  const size_t n = m_source.size();
  size_t i = m_position;
  while (i < n && (IsBlank(m_source[i]) || m_source[i] == '\0')) ++i;
  if (i >= n) {
    m_kind = ValueEnd;
    return false;
  }
  // From the second item on, a missing separator ends the list. The position stays at the token
  // found, which the next call reads outside the list. The count exempts the first item, as no
  // separator precedes it.
  if (m_inList && m_listCount > 0) {
    if (!IsSeparator(m_source[i])) {
      m_inList = false;
      m_listCount = 0;
      m_kind = ValueListEnd;
      m_position = i;
      return true;
    }
    while (i < n && (IsBlank(m_source[i]) || IsSeparator(m_source[i]))) ++i;
    if (i >= n) {
      m_kind = ValueEnd;
      return false;
    }
  }
  const size_t start = i;
  // Blanks, commas and slashes end a token only outside parentheses and quotes, so "rgb(1, 2, 3)"
  // stays whole. Parentheses do not nest: the first unquoted ')' closes them.
  bool paren = false;
  char quote = 0;
  for (; i < n; ++i) {
    const char c = m_source[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (paren) {
      if (c == ')') {
        paren = false;
      } else if (c == '"' || c == '\'') {
        quote = c;
      }
    } else if (c == '(') {
      paren = true;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (IsBlank(c) || IsSeparator(c)) {
      break;
    }
  }
  // Taken before the blanks are skipped, so the token excludes them while the test below still
  // finds the comma in "a , b".
  const size_t end = i;
  while (i < n && IsBlank(m_source[i])) ++i;
  // A list shows only once its first item has been scanned. The mark is reported first and the
  // position returns to the item's start, so the next call reads it again with m_inList set.
  if (!m_inList && i < n && IsSeparator(m_source[i])) {
    m_inList = true;
    m_listCount = 0;
    m_kind = ValueListStart;
    m_position = start;
    return true;
  }
  Classify(std::string_view(m_source).substr(start, end - start));
  if (m_inList) ++m_listCount;
  m_position = i;
  return true;
}

// The order of the attempts matters. Quoted text is never looked up, so "serif" in quotes stays
// text while the bare word is a keyword. What no parser accepts becomes ValueText.
void CValue::Classify(std::string_view token) {
  m_group = 0;
  m_id = 0;
  if (token[0] == '"' || token[0] == '\'') {
    m_kind = ValueText;
    m_token.assign(token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string_view());
    return;
  }
  m_token.assign(token);
  Keyword keyword;
  if (FindKeyword(token, keyword)) {
    m_group = keyword.group;
    m_id = keyword.id;
    // Color names and transparent end as ValueColor, not ValueKeyword. The empty token tells
    // ParseColor to work from the group and id just set.
    if (m_group == 1 || (m_group == 0 && m_id == 5)) {
      ParseColor(*this, std::string_view());
    } else {
      m_kind = ValueKeyword;
    }
    return;
  }
  const char first = token[0];
  // A leading minus does not prove a number: "-moz-box" fails in ParseNumber and ends as text.
  if ((first == '.' || first == '-' || (first >= '0' && first <= '9')) && ParseNumber(*this, token)) return;
  if (ParseColor(*this, token) || ParseUrl(*this, token) || ParseFormat(*this, token)) return;
  m_kind = ValueText;
  m_token.assign(token);
}

// Accepts a bare number, a percentage or a number with a known unit. "10rem" is refused, since rem
// is not in the vocabulary, and becomes text.
bool CValue::ParseNumber(CValue& value, std::string_view token) {
  size_t run = 0;
  // The run stops at the first letter, so "2em" splits into 2 and em.
  while (run < token.size() &&
         (token[run] == '.' || token[run] == '-' || (token[run] >= '0' && token[run] <= '9'))) {
    ++run;
  }
  double number = 0;
  const auto [ptr, ec] = std::from_chars(token.data(), token.data() + run, number, std::chars_format::fixed);
  if (ec != std::errc() || ptr == token.data()) return false;
  value.m_number = number;
  const std::string_view rest = token.substr(run);
  if (rest.empty()) {
    value.m_kind = ValueNumber;
    return true;
  }
  if (rest == "%") {
    // Percentages are stored as fractions: 50% gives 0.5.
    value.m_number = number / 100;
    value.m_kind = ValuePercentage;
    return true;
  }
  Keyword unit;
  if (!FindKeyword(rest, unit)) return false;
  value.m_group = unit.group;
  value.m_id = unit.id;
  value.m_kind = ValueDimension;
  return true;
}

// Takes color names through group and id, and #rgb, #rrggbb, rgb() and rgba() as text. A refused
// token leaves color and kind untouched, so Classify can try the next parser.
bool CValue::ParseColor(CValue& value, std::string_view token) {
  if (token.empty()) {
    if (value.m_group == 0 && value.m_id == 5) {
      SetRGBA(value.m_color, 0, 0, 0, 0);
    } else if (value.m_group == 1) {
      const int32_t rgb = value.m_id;
      SetRGBA(value.m_color, ((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f,
              (rgb & 0xFF) / 255.0f, 1);
    } else {
      return false;
    }
    value.m_kind = ValueColor;
    return true;
  }
  // Blanks are dropped because the sscanf patterns expect each comma directly after its number.
  AString text;
  for (char c : token) {
    if (!IsBlank(c)) text += ToLower(c);
  }
  if (text.size() == 7 || text.size() == 4) {
    if (text[0] != '#') return false;
    int digits[6];
    for (size_t i = 1; i < text.size(); ++i) {
      digits[i - 1] = HexDigit(text[i]);
      if (digits[i - 1] < 0) return false;
    }
    if (text.size() == 7) {
      SetRGBA(value.m_color, (digits[0] * 16 + digits[1]) / 255.0f, (digits[2] * 16 + digits[3]) / 255.0f,
              (digits[4] * 16 + digits[5]) / 255.0f, 1);
    } else {
      // Multiplying by 17 doubles a hex digit, so #f80 equals #ff8800.
      SetRGBA(value.m_color, digits[0] * 17 / 255.0f, digits[1] * 17 / 255.0f, digits[2] * 17 / 255.0f, 1);
    }
    value.m_kind = ValueColor;
    return true;
  }
  if (text.size() < 6) return false;
  // A percent sign puts all three channels on a scale of 0 to 100; alpha runs from 0 to 1 in both
  // forms.
  const bool percent = text.find('%') != AString::npos;
  const float bound = percent ? 100.0f : 255.0f;
  float c[4] = {0, 0, 0, 1};
  if (StartsWithLower(text, "rgba(")) {
    if (std::sscanf(text.c_str(), percent ? "rgba(%f%%,%f%%,%f%%,%f)" : "rgba(%f,%f,%f,%f)", &c[0], &c[1],
                    &c[2], &c[3]) != 4) {
      return false;
    }
  } else if (StartsWithLower(text, "rgb(")) {
    if (std::sscanf(text.c_str(), percent ? "rgb(%f%%,%f%%,%f%%)" : "rgb(%f,%f,%f)", &c[0], &c[1], &c[2]) !=
        3) {
      return false;
    }
  } else {
    return false;
  }
  SetRGBA(value.m_color, Clamp(c[0], 0, bound) / bound, Clamp(c[1], 0, bound) / bound,
          Clamp(c[2], 0, bound) / bound, Clamp(c[3], 0, 1));
  value.m_kind = ValueColor;
  return true;
}

// Only the prefix ignores case; the address keeps its own. In url("a.png") the range 4 to 11
// narrows to 5 to 10 without the quotes.
bool CValue::ParseUrl(CValue& value, std::string_view token) {
  if (token.size() <= 5 || !StartsWithLower(token, "url(")) return false;
  size_t end = token.rfind(')');
  if (end == std::string_view::npos || end < 4) end = token.size();
  size_t start = 4;
  if (start < end && (token[start] == '"' || token[start] == '\'')) {
    ++start;
    if (end > start && (token[end - 1] == '"' || token[end - 1] == '\'')) --end;
  }
  value.m_token.assign(token.substr(start, end > start ? end - start : 0));
  value.m_kind = ValueUrl;
  return true;
}

// The 8 characters taken off are "format(" and the closing parenthesis, which is required here.
bool CValue::ParseFormat(CValue& value, std::string_view token) {
  if (token.size() <= 7 || !StartsWithLower(token, "format(") || token.back() != ')') return false;
  std::string_view inner = token.substr(7, token.size() - 8);
  auto strip = [](char c) { return c == '"' || c == ' '; };
  while (!inner.empty() && strip(inner.front())) inner.remove_prefix(1);
  while (!inner.empty() && strip(inner.back())) inner.remove_suffix(1);
  value.m_token.assign(inner);
  value.m_kind = ValueFormat;
  return true;
}

// Converts absolute lengths to points: 2.54cm and 1in both give 72. px counts the same as pt. em
// and ex return their bare factor, which is no length until scaled by a font size, and a
// percentage returns its fraction.
double CValue::GetPoints() const {
  // The group is tested because ids repeat across groups: 10 is cm here but x-small in group 5.
  if (m_kind != ValueDimension || m_group != 0) return m_number;
  switch (m_id) {
    case 10:
      return m_number * 72 / 2.54;
    case 11:
      return m_number * 72 / 25.4;
    case 12:
      return m_number * 72;
    case 15:
      return m_number * 12;
    default:
      return m_number;
  }
}

WString CValue::GetText() const { return StringToWString(m_token); }

// Decodes the token as UTF-8; an empty one returns early without calling the system converter.
WString CValue::GetTextUtf8() const {
  if (m_token.empty()) return WString();
  return OS::CSystemTools::Instance()->MultiByteToWide(m_token.data(), static_cast<int32_t>(m_token.size()),
                                                       OS::CodePageUtf8);
}

}  // namespace CSS
}  // namespace TQ
