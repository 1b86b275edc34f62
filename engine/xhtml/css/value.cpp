/*
 * Reads a CSS value text one token at a time: each Next moves the CValue on to a number,
 * dimension, colour, keyword, address, format or plain text, or to a list mark. Read finds the
 * token's bounds, looks it up as a keyword and then tries the Parse functions in turn; m_kind
 * tells which fields are valid, as the others may hold leftovers. CValueTokens runs a reader once
 * and keeps its states, which a CValue built on it replays, reading text only past the last kept
 * one. The CValueTokens must outlive that replay.
 */
#include "engine/xhtml/css/value.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "engine/foundation/text/css_keyword_map.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/os/system_tools.h"

namespace TQ::CSS {

namespace {

// isspace is undefined for negative values, which a plain char above 0x7F can be.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsListSeparator(char c) { return c == ',' || c == '/'; }

AString LowerAscii(std::string_view text) {
  AString out(text.data(), text.size());
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  return out;
}

bool StartsWithLower(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && LowerAscii(text.substr(0, prefix.size())) == prefix;
}

void SetColor(CValue& value, float r, float g, float b, float a) {
  value.m_color = ColorRecord{};
  value.m_color.tag = ColorTagRGBAFloat;
  value.m_color.SetFloat(0, r);
  value.m_color.SetFloat(1, g);
  value.m_color.SetFloat(2, b);
  value.m_color.SetFloat(3, a);
  value.m_kind = ValueColor;
}

float Clamp(float v, float high) { return v < 0 ? 0 : v > high ? high : v; }

}  // namespace

std::optional<std::pair<int32_t, int32_t>> FindKeyword(std::string_view token) {
  const CssKeywordMapType& keywords = CssKeywordMap();
  const auto it = keywords.find(std::string_view(LowerAscii(token)));
  if (it == keywords.end()) return std::nullopt;
  return it->second;
}

CValue::CValue(std::string_view text) : m_source(text.data(), text.size()) {
  SetColor(*this, 0, 0, 0, 1);
  // SetColor leaves the kind at ValueColor, so it is set back before Next reads the first token; a
  // new value already stands on that token.
  m_kind = ValueNotRead;
  Next();
}

CValue::CValue(const CValueTokens& tokens) : m_replay(&tokens) { TakeState(tokens.m_states.front()); }

void CValue::TakeState(const CValue& state) {
  m_kind = state.m_kind;
  m_group = state.m_group;
  m_id = state.m_id;
  m_number = state.m_number;
  m_color = state.m_color;
  m_token = state.m_token;
  m_position = state.m_position;
  m_inList = state.m_inList;
  m_listCount = state.m_listCount;
}

bool CValue::Next() {
  // Once at the end a value stays there, which also lets CValueTokens drop its text when the last
  // kept state is the end.
  if (m_kind == ValueEnd) return false;
  if (m_replay) {
    const tq_vector<CValue>& states = m_replay->m_states;
    if (++m_replayIndex < states.size()) {
      TakeState(states[m_replayIndex]);
      return m_kind != ValueEnd;
    }
    // Past the kept states: read on from the last one's position in the text.
    m_source = m_replay->m_text;
    m_replay = nullptr;
  }
  return Read();
}

CValueTokens::CValueTokens(std::string_view text) : m_text(text.data(), text.size()) {
  CValue reader(text);
  for (;;) {
    CValue& state = m_states.emplace_back();
    state.TakeState(reader);
    if (reader.m_kind == ValueEnd || m_states.size() == kKept) break;
    reader.Next();
  }
  // Once every state is kept, the text is not read again.
  if (m_states.back().m_kind == ValueEnd) m_text = AString();
}

bool CValue::Read() {
  const std::string_view s(m_source);
  size_t p = m_position;
  while (p < s.size() && (IsBlank(s[p]) || s[p] == 0)) ++p;
  if (p >= s.size()) {
    m_kind = ValueEnd;
    m_position = static_cast<uint32_t>(p);
    return false;
  }
  // After an item a separator must follow, or the list ends here without consuming anything. So
  // "a, b c" gives list start, a, b, list end, c and end, while a list that runs to the end of the
  // text gives no list end.
  if (m_inList && m_listCount > 0) {
    if (!IsListSeparator(s[p])) {
      m_inList = false;
      m_listCount = 0;
      m_kind = ValueListEnd;
      m_position = static_cast<uint32_t>(p);
      return true;
    }
    while (p < s.size() && (IsBlank(s[p]) || IsListSeparator(s[p]))) ++p;
    if (p >= s.size()) {
      m_kind = ValueEnd;
      m_position = static_cast<uint32_t>(p);
      return false;
    }
  }
  // The token runs to the first blank or separator outside parentheses and quotes.
  const size_t start = p;
  // Blanks and commas inside parentheses do not split, so "rgb(0, 0, 0)" is one token, and
  // url("a)b") stays whole because the quotes hide the first ")".
  bool paren = false;
  char quote = 0;
  for (; p < s.size(); ++p) {
    const char c = s[p];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (paren) {
      if (c == '"' || c == '\'')
        quote = c;
      else if (c == ')')
        paren = false;
    } else if (c == '(') {
      paren = true;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (IsBlank(c) || IsListSeparator(c)) {
      break;
    }
  }
  const std::string_view token = s.substr(start, p - start);
  while (p < s.size() && IsBlank(s[p])) ++p;
  // A separator after the token shows that it opens a list. The position goes back to the token's
  // start, so the next Read returns it as the first item.
  if (!m_inList && p < s.size() && IsListSeparator(s[p])) {
    m_inList = true;
    m_listCount = 0;
    m_kind = ValueListStart;
    m_position = static_cast<uint32_t>(start);
    return true;
  }

  m_token.assign(token.data(), token.size());
  if (token.front() == '"' || token.front() == '\'') {
    m_kind = ValueText;
    m_token.assign(token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string_view());
  } else if (const auto keyword = FindKeyword(token)) {
    m_group = keyword->first;
    m_id = keyword->second;
    m_kind = ValueKeyword;
    // A keyword that names a colour becomes a ValueColor; the empty token tells ParseColor to work
    // from the m_group and m_id just set.
    if (m_group == 1 || (m_group == 0 && m_id == 5)) ParseColor(*this, {});
  } else {
    const char c = token.front();
    // These characters can also start other words: "12foo" has no known unit, so ParseNumber
    // refuses it and it ends up as plain text.
    const bool numeric = (c == '.' || c == '-' || (c >= '0' && c <= '9')) && ParseNumber(*this, token);
    if (!numeric && !ParseColor(*this, token) && !ParseUrl(*this, token) && !ParseFormat(*this, token)) {
      m_kind = ValueText;
      m_token.assign(token.data(), token.size());
    }
  }
  if (m_inList) ++m_listCount;
  m_position = static_cast<uint32_t>(p);
  return true;
}

// Dimensions of group 0 with the ids below are scaled to points: 2.54 under id 10 gives 72, and 1
// under id 15 gives 12. Anything else comes back unscaled.
double CValue::GetPoints() const {
  if (m_kind == ValueDimension && m_group == 0) {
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
        break;
    }
  }
  return m_number;
}

WString CValue::GetText() const { return StringToWString(m_token); }

WString CValue::GetTextUtf8() const {
  if (m_token.empty()) return WString();
  // Family names and keywords are nearly always ASCII, which decodes byte for byte.
  if (std::all_of(m_token.begin(), m_token.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return WString(m_token.begin(), m_token.end());
  return OS::CSystemTools::Instance()->MultiByteToWide(m_token.data(), static_cast<int32_t>(m_token.size()),
                                                       65001);
}

bool ParseNumber(CValue& value, std::string_view token) {
  // The run stops before letters, so "1.5em" leaves "em" as the unit and its e is never taken for
  // an exponent.
  size_t run = 0;
  while (run < token.size() &&
         (token[run] == '.' || token[run] == '-' || (token[run] >= '0' && token[run] <= '9')))
    ++run;
  double number = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + run, number);
  if (error != std::errc() || end == token.data()) return false;
  value.m_number = number;
  const std::string_view rest = token.substr(run);
  if (rest.empty()) {
    value.m_kind = ValueNumber;
    return true;
  }
  if (rest == "%") {
    value.m_number = number / 100;
    value.m_kind = ValuePercentage;
    return true;
  }
  const auto unit = FindKeyword(rest);
  if (!unit) return false;
  value.m_group = unit->first;
  value.m_id = unit->second;
  value.m_kind = ValueDimension;
  return true;
}

bool ParseColor(CValue& value, std::string_view token) {
  // Without a token the keyword decides: group 0 with id 5 gives zero in all four channels, and a
  // group 1 id is a packed RGB number, so 0xFF8000 gives 1, 128/255 and 0 with alpha 1.
  if (token.empty()) {
    if (value.m_group == 0 && value.m_id == 5) {
      SetColor(value, 0, 0, 0, 0);
      return true;
    }
    if (value.m_group != 1) return false;
    const uint32_t rgb = static_cast<uint32_t>(value.m_id);
    SetColor(value, ((rgb >> 16) & 0xFF) / 255.f, ((rgb >> 8) & 0xFF) / 255.f, (rgb & 0xFF) / 255.f, 1);
    return true;
  }
  AString text;
  for (char c : token)
    if (!IsBlank(c)) text += c;
  unsigned short r = 0, g = 0, b = 0;
  if (text.size() == 7) {
    if (std::sscanf(text.c_str(), "#%02hx%02hx%02hx", &r, &g, &b) != 3) return false;
    SetColor(value, r / 255.f, g / 255.f, b / 255.f, 1);
    return true;
  }
  if (text.size() == 4) {
    // Multiplying by 17 doubles a hex digit: "#f80" gives 15 * 17 = 255, 8 * 17 = 136 and 0, the
    // same as "#ff8800".
    if (std::sscanf(text.c_str(), "#%1hx%1hx%1hx", &r, &g, &b) != 3) return false;
    SetColor(value, r * 17 / 255.f, g * 17 / 255.f, b * 17 / 255.f, 1);
    return true;
  }
  if (text.size() < 6) return false;
  text = LowerAscii(text);
  // A percent sign anywhere selects the percentage format and the bound 100 for all three
  // channels: "rgb(50%,0%,0%)" gives red 0.5.
  const bool percent = text.find('%') != AString::npos;
  const float bound = percent ? 100.f : 255.f;
  float c[4] = {0, 0, 0, 1};
  if (text.compare(0, 5, "rgba(") == 0) {
    if (std::sscanf(text.c_str(), percent ? "rgba(%f%%,%f%%,%f%%,%f)" : "rgba(%f,%f,%f,%f)", &c[0], &c[1],
                    &c[2], &c[3]) != 4)
      return false;
  } else if (text.compare(0, 4, "rgb(") == 0) {
    if (std::sscanf(text.c_str(), percent ? "rgb(%f%%,%f%%,%f%%)" : "rgb(%f,%f,%f)", &c[0], &c[1], &c[2]) !=
        3)
      return false;
  } else {
    return false;
  }
  // Channels out of range are clamped before scaling: "rgb(300,-5,0)" gives 1, 0 and 0.
  SetColor(value, Clamp(c[0], bound) / bound, Clamp(c[1], bound) / bound, Clamp(c[2], bound) / bound,
           Clamp(c[3], 1));
  return true;
}

bool ParseUrl(CValue& value, std::string_view token) {
  if (token.size() <= 5 || !StartsWithLower(token, "url(")) return false;
  // The last ")" ends the address, so earlier ones stay part of it; without one the rest of the
  // token is taken. In url("a.css") start moves from 4 to 5 and end from 11 to 10, leaving a.css.
  size_t end = token.rfind(')');
  if (end == std::string_view::npos || end < 4) end = token.size();
  size_t start = 4;
  if (start < end && (token[start] == '"' || token[start] == '\'')) {
    ++start;
    if (end > start && (token[end - 1] == '"' || token[end - 1] == '\'')) --end;
  }
  value.m_token.assign(token.substr(start, end - start));
  value.m_kind = ValueUrl;
  return true;
}

bool ParseFormat(CValue& value, std::string_view token) {
  if (token.size() <= 7 || !StartsWithLower(token, "format(") || token.back() != ')') return false;
  // Drops the seven characters of the prefix and the closing parenthesis; "format()" therefore
  // gives a ValueFormat with an empty token.
  std::string_view inner = token.substr(7, token.size() - 8);
  auto strip = [](char c) { return c == '"' || c == ' ' || c == '\t'; };
  while (!inner.empty() && strip(inner.front())) inner.remove_prefix(1);
  while (!inner.empty() && strip(inner.back())) inner.remove_suffix(1);
  value.m_token.assign(inner);
  value.m_kind = ValueFormat;
  return true;
}

}  // namespace TQ::CSS
