#include "engine/xps/fixed_page_header.h"

#include <string_view>

namespace TQ::XPS {

namespace {

// More attributes than this on a FixedPage is no page a producer writes.
constexpr size_t kMaxAttributes = 64;

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsNameStart(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool IsNameChar(uint8_t c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return true;
}

class CScanner {
 public:
  CScanner(const uint8_t* data, size_t size, bool complete)
      : m_end(data + size), m_at(data), m_complete(complete) {}

  HeaderScan Scan(FixedPageHeader& header);

 private:
  // The bytes ended where the scan needs more: more bytes may decide, the whole part cannot.
  HeaderScan Short() const { return m_complete ? HeaderScan::Undecided : HeaderScan::NeedMore; }
  bool AtEnd() const { return m_at >= m_end; }
  bool Looking(std::string_view text) const {
    return static_cast<size_t>(m_end - m_at) >= text.size() &&
           std::string_view(reinterpret_cast<const char*>(m_at), text.size()) == text;
  }
  // Fewer bytes left than `text` has, all of them its start: the rest decides.
  bool CutShort(std::string_view text) const {
    const auto left = static_cast<size_t>(m_end - m_at);
    return left < text.size() &&
           std::string_view(reinterpret_cast<const char*>(m_at), left) == text.substr(0, left);
  }
  size_t SkipSpace() {
    const uint8_t* start = m_at;
    while (!AtEnd() && IsSpace(*m_at)) ++m_at;
    return static_cast<size_t>(m_at - start);
  }
  // An XML name of ASCII letters, digits and ".-_:", or empty.
  std::string_view Name() {
    const uint8_t* start = m_at;
    if (AtEnd() || !IsNameStart(*m_at)) return {};
    while (!AtEnd() && IsNameChar(*m_at)) ++m_at;
    return {reinterpret_cast<const char*>(start), static_cast<size_t>(m_at - start)};
  }
  // `name = "value"` after the name: Found when read, with the value's bytes between the quotes.
  HeaderScan Value(std::string_view& value);
  HeaderScan Declaration();
  HeaderScan Comment();

  const uint8_t* m_end;
  const uint8_t* m_at;
  bool m_complete;
};

HeaderScan CScanner::Value(std::string_view& value) {
  SkipSpace();
  if (AtEnd()) return Short();
  if (*m_at != '=') return HeaderScan::Undecided;
  ++m_at;
  SkipSpace();
  if (AtEnd()) return Short();
  const uint8_t quote = *m_at;
  if (quote != '"' && quote != '\'') return HeaderScan::Undecided;
  const uint8_t* start = ++m_at;
  for (; !AtEnd() && *m_at != quote; ++m_at) {
    const uint8_t c = *m_at;
    // References and markup in a value, control characters and text beyond ASCII are the reader's.
    if (c == '&' || c == '<' || c >= 0x80 || (c < 0x20 && !IsSpace(c))) return HeaderScan::Undecided;
  }
  if (AtEnd()) return Short();
  value = {reinterpret_cast<const char*>(start), static_cast<size_t>(m_at - start)};
  ++m_at;
  return HeaderScan::Found;
}

HeaderScan CScanner::Declaration() {
  // version, then optionally encoding and standalone, in that order.
  static constexpr std::string_view kNames[] = {"version", "encoding", "standalone"};
  size_t next = 0;
  for (;;) {
    const size_t spaces = SkipSpace();
    if (AtEnd()) return Short();
    if (*m_at == '?') {
      if (m_end - m_at < 2) return Short();
      if (m_at[1] != '>' || next == 0) return HeaderScan::Undecided;
      m_at += 2;
      return HeaderScan::Found;
    }
    if (!spaces) return HeaderScan::Undecided;
    const std::string_view name = Name();
    if (AtEnd()) return Short();
    while (next < std::size(kNames) && name != kNames[next]) {
      // The version comes first and is never left out.
      if (next == 0) return HeaderScan::Undecided;
      ++next;
    }
    if (next == std::size(kNames)) return HeaderScan::Undecided;
    std::string_view value;
    if (const HeaderScan read = Value(value); read != HeaderScan::Found) return read;
    const bool known = next == 0   ? value == "1.0"
                       : next == 1 ? SameFolded(value, "utf-8")
                                   : value == "yes" || value == "no";
    if (!known) return HeaderScan::Undecided;
    ++next;
  }
}

HeaderScan CScanner::Comment() {
  // After "<!--": no "--" inside, "-->" at the end.
  for (; !AtEnd(); ++m_at) {
    if (*m_at >= 0x80 || (*m_at < 0x20 && !IsSpace(*m_at))) return HeaderScan::Undecided;
    if (*m_at != '-') continue;
    if (m_end - m_at < 3) return Short();
    if (m_at[1] != '-') continue;
    if (m_at[2] != '>') return HeaderScan::Undecided;
    m_at += 3;
    return HeaderScan::Found;
  }
  return Short();
}

HeaderScan CScanner::Scan(FixedPageHeader& header) {
  header = FixedPageHeader();
  if (CutShort("\xEF\xBB\xBF")) return Short();
  if (Looking("\xEF\xBB\xBF")) m_at += 3;
  if (CutShort("<?xml ")) return Short();
  if (Looking("<?xml") && m_end - m_at > 5 && IsSpace(m_at[5])) {
    m_at += 5;
    if (const HeaderScan read = Declaration(); read != HeaderScan::Found) return read;
  }
  for (;;) {
    SkipSpace();
    if (AtEnd()) return Short();
    if (CutShort("<!--")) return Short();
    if (!Looking("<!--")) break;
    m_at += 4;
    if (const HeaderScan read = Comment(); read != HeaderScan::Found) return read;
  }
  // A document type and processing instructions are the full parse's to refuse or read.
  if (*m_at != '<') return HeaderScan::Undecided;
  ++m_at;
  if (Name() != "FixedPage") return AtEnd() ? Short() : HeaderScan::Undecided;
  std::string_view names[kMaxAttributes];
  std::string_view declared[kMaxAttributes];
  size_t count = 0, prefixes = 0;
  for (;;) {
    const size_t spaces = SkipSpace();
    if (AtEnd()) return Short();
    if (*m_at == '>' || *m_at == '/') {
      if (*m_at == '/') {
        if (m_end - m_at < 2) return Short();
        if (m_at[1] != '>') return HeaderScan::Undecided;
      }
      break;
    }
    if (!spaces || count == kMaxAttributes) return HeaderScan::Undecided;
    const std::string_view name = Name();
    if (AtEnd()) return Short();
    if (name.empty()) return HeaderScan::Undecided;
    for (size_t i = 0; i < count; ++i)
      if (names[i] == name) return HeaderScan::Undecided;
    names[count++] = name;
    std::string_view value;
    if (const HeaderScan read = Value(value); read != HeaderScan::Found) return read;
    if (const size_t colon = name.find(':'); colon != std::string_view::npos) {
      // Prefixes are declared here or are the reserved "xml": anything else is the reader's.
      const std::string_view prefix = name.substr(0, colon), local = name.substr(colon + 1);
      if (prefix.empty() || local.empty() || local.find(':') != std::string_view::npos)
        return HeaderScan::Undecided;
      if (prefix == "xmlns") {
        if (local == "xml" || local == "xmlns" || value.empty()) return HeaderScan::Undecided;
        declared[prefixes++] = local;
      }
    }
    WString* text = name == "Width"        ? &header.width
                    : name == "Height"     ? &header.height
                    : name == "ContentBox" ? &header.contentBox
                                           : nullptr;
    // The reader hands an empty value out as no value at all.
    if (!text || value.empty()) continue;
    (name == "Width" ? header.hasWidth : name == "Height" ? header.hasHeight : header.hasContentBox) = true;
    text->reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
      // Line ends count as one: a CR LF pair becomes a single space, as every white space does.
      if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
      text->push_back(IsSpace(static_cast<uint8_t>(value[i])) ? u' ' : static_cast<char16_t>(value[i]));
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t colon = names[i].find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view prefix = names[i].substr(0, colon);
    if (prefix == "xml" || prefix == "xmlns") continue;
    bool found = false;
    for (size_t k = 0; k < prefixes && !found; ++k) found = declared[k] == prefix;
    if (!found) return HeaderScan::Undecided;
  }
  return HeaderScan::Found;
}

}  // namespace

HeaderScan ScanFixedPageHeader(const uint8_t* data, size_t size, bool complete, FixedPageHeader& header) {
  if (!data) size = 0;
  CScanner scanner(data, size, complete);
  return scanner.Scan(header);
}

}  // namespace TQ::XPS
