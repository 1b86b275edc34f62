/*
 * Splits a reference into scheme, root, segments, query and fragment, resolves it against an
 * optional base and joins it back into text. Parsing cuts off the fragment and query first,
 * settles scheme and root from the start of what remains, and passes the rest to ApplyPath, which
 * edits the segments taken from the base. The scheme is stored with its colon and slashes; its
 * presence selects the separator and the treatment of leading and trailing separators. An empty
 * last segment stands for a trailing separator. Text that cannot be resolved leaves root and
 * segments empty, which is what IsEmpty tests.
 */
#include "engine/xhtml/url_parts.h"

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/text/number_text.h"
#include "engine/foundation/text/utf8.h"
#include "engine/os/system_tools.h"

namespace TQ {

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Folds ASCII letters only, so SameRoot still tells apart two roots that differ in the case of an
// accented letter.
WString Lower(WString text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

// "\\server\share\" at the start of `text`: the length of that start, or 0.
size_t UncRootLength(const WString& text) {
  // The searches start at 3 and at server + 2, so both names need at least one character. In
  // "\\a\b\c" the backslashes are found at 3 and 5 and the result is 6; with no backslash after
  // the share the result is 0.
  if (text.size() < 5 || text[0] != u'\\' || text[1] != u'\\') return 0;
  const size_t server = text.find(u'\\', 3);
  if (server == WString::npos) return 0;
  const size_t share = text.find(u'\\', server + 2);
  return share == WString::npos ? 0 : share + 1;
}

// The bytes that may not stand in a URI, percent-encoded from UTF-8; existing escapes stay.
WString EscapeBytes(const WString& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string utf8 = Utf16ToUtf8<std::string>(std::u16string_view(text.data(), text.size()));
  WString out;
  for (unsigned char c : utf8) {
    // "%" is not in this list, which is what keeps existing escapes whole. A letter outside ASCII
    // becomes one escape per UTF-8 byte: U+00E9 gives "%C3%A9".
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
        c == '{' || c == '|' || c == '}') {
      out += u'%';
      out += static_cast<char16_t>(kHex[c >> 4]);
      out += static_cast<char16_t>(kHex[c & 15]);
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

bool EqualIgnoringCase(const WString& a, const WString& b) { return Lower(a) == Lower(b); }

// The segments without the empty ones that stand for trailing separators.
size_t TrimmedCount(const tq_vector<WString>& segments) {
  size_t count = segments.size();
  while (count > 0 && segments[count - 1].empty()) --count;
  return count;
}

bool SameTrimmedSegments(const tq_vector<WString>& a, const tq_vector<WString>& b) {
  const size_t countA = TrimmedCount(a);
  if (countA != TrimmedCount(b)) return false;
  for (size_t i = 0; i < countA; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// "#" (and in a path segment "?") would end the part it stands in once the text is joined again,
// so they are escaped before the URI service sees the text.
WString EscapePart(const WString& text, bool segment) {
  // Empty text has to leave here, because an empty answer from the service is taken as a failure
  // below.
  if (text.empty()) return text;
  WString marked;
  for (char16_t c : text) {
    if (c == u'#')
      marked += u"%23";
    else if (segment && c == u'?')
      marked += u"%3F";
    else
      marked += c;
  }
  WString escaped = OS::CSystemTools::Instance()->EscapeUriQuery(marked);
  if (escaped.empty()) ThrowEngineError(ErrorLibrary);
  return escaped;
}

WString UnescapePart(const WString& text) {
  if (text.empty()) return text;
  WString plain = OS::CSystemTools::Instance()->UnescapeUri(text);
  if (plain.empty()) ThrowEngineError(ErrorLibrary);
  return plain;
}

// Each non-empty "&"-separated piece converted; empty pieces disappear.
template <typename Convert>
WString ConvertQuery(const WString& query, Convert convert) {
  WString out;
  size_t at = 0;
  // Pieces are converted one at a time so that the "&" between them stays a plain separator:
  // "a&&b" comes out as the converted a, one "&" and the converted b.
  while (at <= query.size()) {
    size_t end = query.find(u'&', at);
    if (end == WString::npos) end = query.size();
    if (end > at) {
      if (!out.empty()) out += u'&';
      out += convert(query.substr(at, end - at));
    }
    at = end + 1;
  }
  return out;
}

// A base-32 number of a book reference written back in decimal.
WString Base32ToDecimal(const WString& digits) {
  // std::to_string yields at least one digit, so a query or fragment written from here is never
  // empty.
  const std::string text = std::to_string(ParseBase32(digits));
  return WString(text.begin(), text.end());
}

}  // namespace

CUrlParts::CUrlParts(const WString& text, const CUrlParts* base) { Parse(text, base); }

// The root is taken as it is, without parsing, and no scheme is set, so ToString joins with a
// backslash. A null name gives one empty segment, hence a trailing separator; an empty root gives
// an empty record.
CUrlParts CUrlParts::FromRootAndName(const WString& root, const char16_t* name) {
  CUrlParts parts;
  if (root.empty()) return parts;
  parts.m_root = root;
  parts.m_segments.push_back(name ? WString(name) : WString());
  return parts;
}

void CUrlParts::Parse(const WString& input, const CUrlParts* base) {
  // Empty text with a base goes on and yields the base's location without its query and fragment.
  if (input.empty() && !base) return;
  WString text = input;
  // The fragment goes first, so a "?" behind "#" stays in it: "a#b?c" has the fragment "b?c" and
  // no query. Both are cut before the search for a colon, which might otherwise find one inside
  // them.
  if (const size_t hash = text.find(u'#'); hash != WString::npos) {
    m_fragment = text.substr(hash + 1);
    text.resize(hash);
  }
  if (const size_t mark = text.find(u'?'); mark != WString::npos) {
    m_query = text.substr(mark + 1);
    text.resize(mark);
  }
  WString path;
  const size_t colon = text.find(u':');
  if (colon != WString::npos) {
    // A scheme is one to ten ASCII letters. A colon anywhere else in the path, as in "a/b:c", ends
    // parsing with root and segments empty.
    if (colon == 0 || colon > 10) return;
    for (size_t i = 0; i < colon; ++i)
      if (!IsLetter(text[i])) return;
    if (colon == 1) {
      // A drive letter.
      if (text.size() < 3 || !IsSeparator(text[2])) return;
      m_root = text.substr(0, 3);
      path = text.substr(3);
    } else {
      size_t end = colon + 1;
      while (end < text.size() && text[end] == u'/') ++end;
      m_scheme = Lower(text.substr(0, end));
      if (m_scheme == u"kindle:") {
        ParseBookReference(Lower(text.substr(colon + 1)), base);
        return;
      }
      const WString rest = text.substr(end);
      const size_t slash = rest.find(u'/');
      if (slash == WString::npos) {
        m_root = rest;
      } else {
        WString authority = rest.substr(0, slash);
        if (const size_t at = authority.find(u'@'); at != WString::npos) {
          const WString info = authority.substr(0, at);
          const size_t split = info.find(u':');
          m_user = info.substr(0, split);
          if (split != WString::npos) m_password = info.substr(split + 1);
          authority = authority.substr(at + 1);
        }
        m_root = authority;
        // The path keeps its leading slash, which ApplyPath reads as a start from the root.
        path = rest.substr(slash);
      }
    }
  } else if (const size_t unc = UncRootLength(text)) {
    m_root = text.substr(0, unc);
    path = text.substr(unc);
  } else if (text.size() > 2 && text[0] == u'/' && text[1] == u'/' && text.find(u'.', 3) != WString::npos) {
    // "//example.org/a" takes over the base's scheme. The dot looked for in the condition
    // separates a host from a path that merely begins with two slashes.
    m_scheme = base && base->HasScheme() ? base->m_scheme : WString(u"http://");
    const WString rest = text.substr(2);
    const size_t slash = rest.find(u'/');
    m_root = rest.substr(0, slash);
    if (slash != WString::npos) path = rest.substr(slash);
  } else {
    if (!base) return;
    path = text;
  }
  // Drive and UNC roots arrive with their closing separator. ToString writes one before each
  // segment, so "C:\" is kept as "C:" to avoid doubling it.
  if (!m_root.empty() && IsSeparator(m_root.back())) m_root.pop_back();
  if (m_root.empty() && base) {
    m_scheme = base->m_scheme;
    m_root = base->m_root;
    m_segments = base->m_segments;
    m_user = base->m_user;
    m_password = base->m_password;
  }
  ApplyPath(path);
}

// "pos:fid:NNNN:off:MMMMMMMMMM", "flow:NNNN" and "embed:NNNN" of newer e-books, numbers in base 32.
void CUrlParts::ParseBookReference(const WString& reference, const CUrlParts* base) {
  // The result has no scheme, so it joins with backslashes under the base's root, for example
  // root, "\p", "?1" and "#2".
  m_scheme.clear();
  m_segments.clear();
  const WString kind = reference.substr(0, reference.find(u':'));
  const size_t first = reference.find(u':');
  const WString rest = first == WString::npos ? WString() : reference.substr(first + 1);
  if (kind == u"pos") {
    const size_t second = rest.find(u':');
    const size_t third = second == WString::npos ? WString::npos : rest.find(u':', second + 1);
    m_segments.emplace_back(u"p");
    m_query = Base32ToDecimal(second == WString::npos ? WString() : rest.substr(second + 1));
    // `third` is the colon before "off", and the five characters skipped are ":off:". In
    // "fid:0001:off:0000000002" it is 8, and the offset starts at 13.
    m_fragment = Base32ToDecimal(third == WString::npos || third + 5 > rest.size() ? WString()
                                                                                   : rest.substr(third + 5));
  } else if (kind == u"flow" || kind == u"embed") {
    m_segments.emplace_back(kind == u"flow" ? u"f" : u"e");
    // Replaces a query that Parse had already cut from the text, so parameters behind the number
    // are dropped.
    m_query = Base32ToDecimal(rest);
  } else {
    m_query.clear();
    return;
  }
  m_root = base ? base->m_root : WString();
}

void CUrlParts::ApplyPath(const WString& path) {
  if (path.empty()) return;
  size_t at = 0;
  bool first = true;
  while (at <= path.size()) {
    size_t end = at;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const WString piece = path.substr(at, end - at);
    // A separator at the end leaves no piece of its own.
    if (!(piece.empty() && end >= path.size() && !first)) {
      // An empty last segment only marks a trailing separator and must go before another piece is
      // applied. Otherwise "x" after "dir/" would give "dir//x", and ".." would remove the marker
      // instead of "dir".
      if (!m_segments.empty() && m_segments.back().empty()) m_segments.pop_back();
      if (piece.empty()) {
        // Only the first piece can be empty, since runs of separators are skipped as one. With a
        // scheme it means a path from the root; without one it changes nothing.
        if (first && HasScheme()) m_segments.clear();
      } else if (piece == u"..") {
        // At the root there is nothing left to remove, so surplus ".." pieces are ignored.
        if (!m_segments.empty()) m_segments.pop_back();
      } else if (piece != u".") {
        m_segments.push_back(piece);
      }
    }
    first = false;
    while (end < path.size() && IsSeparator(path[end])) ++end;
    if (end >= path.size()) break;
    at = end;
  }
  // Only references with a scheme remember the trailing separator; on drive and UNC paths it is
  // lost.
  if (HasScheme() && IsSeparator(path.back())) m_segments.emplace_back();
}

// User name and password are left out here; Normalized puts them back.
WString CUrlParts::ToString(bool omitFragment) const {
  WString text = m_scheme + m_root;
  const char16_t separator = HasScheme() ? u'/' : u'\\';
  for (const WString& segment : m_segments) {
    text += separator;
    text += segment;
  }
  if (!m_query.empty()) text += u'?' + m_query;
  if (!omitFragment && !m_fragment.empty()) text += u'#' + m_fragment;
  return text;
}

WString CUrlParts::Normalized() const {
  WString text = m_scheme;
  if (!m_user.empty() || !m_password.empty()) {
    text += m_user;
    if (!m_password.empty()) text += u':' + m_password;
    text += u'@';
  }
  // ToString begins with the scheme, which is already in `text`, so it is cut off to let the user
  // information stand between scheme and root.
  text += ToString(false).substr(m_scheme.size());
  if (HasScheme()) {
    try {
      // The service works on a copy, so after an exception `text` is still whole for the escaping
      // below.
      WString canonical = text;
      OS::CSystemTools::Instance()->CanonicalizeUri(canonical);
      return canonical;
    } catch (const CException&) {
      // Schemes without an authority the URI service does not take: escaped as they are.
    }
  }
  return EscapeBytes(text);
}

CUrlParts CUrlParts::GetFolder() const {
  CUrlParts folder = *this;
  // For "a/" this removes only the empty marker and leaves "a"; at the root nothing changes.
  if (!folder.m_segments.empty()) folder.m_segments.pop_back();
  folder.m_query.clear();
  folder.m_fragment.clear();
  return folder;
}

WString CUrlParts::GetFileName() const { return m_segments.empty() ? WString() : m_segments.back(); }

bool CUrlParts::IsWeb() const { return m_scheme == u"http://" || m_scheme == u"https://"; }

bool CUrlParts::SameRoot(const CUrlParts& other) const { return EqualIgnoringCase(m_root, other.m_root); }

bool CUrlParts::SameSegments(const CUrlParts& other) const { return m_segments == other.m_segments; }

bool CUrlParts::Equivalent(const CUrlParts& other) const {
  const bool schemes = m_scheme == other.m_scheme || IsWeb() == other.IsWeb();
  return schemes && SameRoot(other) && SameTrimmedSegments(m_segments, other.m_segments);
}

bool CUrlParts::Equals(const CUrlParts& other) const { return m_query == other.m_query && Equivalent(other); }

// Walks up one folder at a time. For a/b/c.html against a/x.html the folder is "a", met after two
// steps, so the depth is 1. Only segments are compared, with case; a caller that needs the same
// root checks it with SameRoot.
int32_t CUrlParts::DepthBelow(const CUrlParts& other) const {
  const CUrlParts folder = other.GetFolder();
  CUrlParts walk = *this;
  int32_t dropped = 0;
  while (!walk.m_segments.empty()) {
    walk = walk.GetFolder();
    ++dropped;
    if (walk.m_segments == folder.m_segments) return dropped - 1;
  }
  return -1;
}

void CUrlParts::Escape() {
  // "?" is escaped only in segments, because in a query or fragment it no longer ends the part.
  for (WString& segment : m_segments) segment = EscapePart(segment, true);
  m_fragment = EscapePart(m_fragment, false);
  m_query = ConvertQuery(m_query, [](const WString& piece) { return EscapePart(piece, false); });
}

void CUrlParts::Unescape() {
  for (WString& segment : m_segments) segment = UnescapePart(segment);
  m_fragment = UnescapePart(m_fragment);
  m_query = ConvertQuery(m_query, UnescapePart);
}

}  // namespace TQ
