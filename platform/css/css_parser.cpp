/*
 * Turns CSS text, either a whole style sheet or a bare declaration list, into a tree of records,
 * and can write a parsed selector back as text or compute its specificity. CssParse creates one
 * arena and runs CParser, which pulls tokens one at a time from CTokenizer, gathers them into a
 * prelude or a value list, and builds records from those lists. Tokens may point into the caller's
 * text, but strings that reach a record are copied into the arena or are literals, so the text is
 * needed only during the parse. The output record lives in the arena too, so CssRelease frees the
 * whole tree by deleting the arena.
 */
#include "platform/css/css_parser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace TQ::Platform {

// Bump allocator of one parse output: records are never freed one by one.
class CssArena {
 public:
  CssArena() = default;
  // Copying is disabled because two arenas holding the same chunk list would both free it.
  CssArena(const CssArena&) = delete;
  CssArena& operator=(const CssArena&) = delete;
  ~CssArena() {
    while (m_chunks) {
      Chunk* next = m_chunks->next;
      std::free(m_chunks);
      m_chunks = next;
    }
  }

  // Sizes are rounded up to a multiple of eight, so the next block starts aligned as well: a
  // request for 13 bytes takes 16. The memory is not cleared, and a failed allocation throws
  // std::bad_alloc.
  void* Alloc(size_t size) {
    size = (size + 7) & ~size_t{7};
    if (size > m_left) {
      // A request above a quarter of kChunk that does not fit the current chunk gets a chunk of
      // exactly its own size. A 20,000-byte block does so, while a 200-byte one starts a fresh 64
      // KiB chunk.
      const size_t body = size > kChunk / 4 ? size : kChunk;
      Chunk* chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + body));
      if (!chunk) throw std::bad_alloc();
      // With no current chunk to keep, even a large block takes the path below: it becomes the
      // current chunk and is used up at once.
      if (body == size && m_chunks) {
        // A large block goes behind the current chunk so that chunk stays in use.
        chunk->next = m_chunks->next;
        m_chunks->next = chunk;
        return chunk + 1;
      }
      // The space still free in the previous chunk is given up here. Blocks already handed out
      // from it stay valid, since chunks are freed only by the destructor.
      chunk->next = m_chunks;
      m_chunks = chunk;
      m_next = reinterpret_cast<char*>(chunk + 1);
      m_left = body;
    }
    void* p = m_next;
    m_next += size;
    m_left -= size;
    return p;
  }

  // The parentheses in T() value-initialise the record. Its destructor never runs, so T must not
  // own memory or other resources outside the arena.
  template <class T>
  T* New() {
    return new (Alloc(sizeof(T))) T();
  }

  // Copies the text and adds a terminating zero, so the result serves as a C string and no longer
  // depends on the source view. An empty view gives an empty string, not null.
  const char* Text(std::string_view text) {
    char* p = static_cast<char*>(Alloc(text.size() + 1));
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
    return p;
  }

  template <class T>
  CssArray<T>* Array(const std::vector<T*>& items) {
    CssArray<T>* array = New<CssArray<T>>();
    Fill(*array, items);
    return array;
  }

  // Copies the pointers, not the records they point to. An empty list sets both counts to zero and
  // leaves `items` as it was, so readers must go by the count.
  template <class T>
  void Fill(CssArray<T>& array, const std::vector<T*>& items) {
    array.count = array.capacity = static_cast<uint32_t>(items.size());
    if (items.empty()) return;
    array.items = static_cast<T**>(Alloc(items.size() * sizeof(T*)));
    std::memcpy(array.items, items.data(), items.size() * sizeof(T*));
  }

 private:
  // This header sits in front of a chunk's usable bytes, which begin at `chunk + 1`. The second
  // field is never read; it pads the header so those bytes keep the alignment that Alloc's
  // rounding relies on.
  struct Chunk {
    Chunk* next;
    uint64_t align;
  };
  static constexpr size_t kChunk = 64 * 1024;
  Chunk* m_chunks = nullptr;
  char* m_next = nullptr;
  // Zero at the start, so the first request for a record allocates the first chunk.
  size_t m_left = 0;
};

namespace {

enum class Tok : uint8_t {
  Eof,
  Whitespace,
  Ident,
  Function,
  AtKeyword,
  Hash,
  String,
  BadString,
  Url,
  BadUrl,
  Delim,
  Number,
  Percentage,
  Dimension,
  UnicodeRange,
  Cdo,
  Cdc,
  Colon,
  Semicolon,
  Comma,
  LBracket,
  RBracket,
  LParen,
  RParen,
  LBrace,
  RBrace,
};

// One token. `start` and `end` are byte offsets into the source, while `value` views either the
// source or, when escapes had to be decoded, a copy in the arena. A token must therefore not
// outlive the text or the arena.
struct Token {
  Tok type = Tok::Eof;
  char delim = 0;
  // True when the name after "#" could stand as an identifier: "#top" sets it, "#123" does not.
  // Selectors need it, colour values do not look at it.
  bool hashId = false;
  size_t start = 0;
  size_t end = 0;
  std::string_view value;  // name, string content, address, hash name, unit
  double number = 0;
};

// One comparison covers both ends, because a character below `first` wraps to a huge unsigned
// number. For '/' against '0' the difference is -1, which becomes 4294967295 and fails the test.
bool InRange(unsigned char c, char first, unsigned count) { return static_cast<unsigned>(c - first) < count; }
// Setting bit 0x20 folds ASCII capitals to small letters. Bytes from 0x80 up count as name
// characters, so UTF-8 sequences pass through names without being decoded.
bool IsNameStart(unsigned char c) { return InRange(c | 0x20, 'a', 26) || c == '_' || c >= 0x80; }
bool IsDigit(unsigned char c) { return InRange(c, '0', 10); }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || IsDigit(c) || c == '-'; }
bool IsHex(unsigned char c) { return IsDigit(c) || InRange(c | 0x20, 'a', 6); }
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsNewline(unsigned char c) { return c == '\n' || c == '\r' || c == '\f'; }
// Valid only for characters that IsHex accepts. For 'F', 0x46 | 0x20 is 'f', and 'f' - 'a' + 10
// gives 15.
int HexValue(unsigned char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// Zero, surrogates and values above U+10FFFF become U+FFFD, so an escape cannot put a zero byte or
// an invalid sequence into a string. As an example, U+20AC is written as the bytes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Ignores case for ASCII letters only, and only on the `text` side: `lower` must already be in
// small letters or a match is missed.
bool EqualsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (InRange(c, 'A', 26)) c |= 0x20;
    if (c != static_cast<unsigned char>(lower[i])) return false;
  }
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (InRange(static_cast<unsigned char>(c), 'A', 26)) c = static_cast<char>(c | 0x20);
  return out;
}

// Cuts the source into tokens on demand, with `m_p` as the only moving state. There is no way to
// push a token back, so a caller that has read one too many must pass it on by hand, as CParser
// does with the first token of a prelude.
class CTokenizer {
 public:
  CTokenizer(const char* text, size_t length, CssArena& arena) : m_s(text), m_n(length), m_arena(arena) {}

  const char* Source() const { return m_s; }

  // The order of the tests matters, since several token kinds begin with the same character. At
  // the end of the text it returns Eof, and goes on doing so when called again.
  Token Next() {
    Token t;
    for (;;) {
      if (m_p + 1 < m_n && m_s[m_p] == '/' && m_s[m_p + 1] == '*') {
        const void* close = m_p + 2 < m_n ? memmem(m_s + m_p + 2, m_n - m_p - 2, "*/", 2) : nullptr;
        m_p = close ? static_cast<const char*>(close) - m_s + 2 : m_n;
        continue;
      }
      break;
    }
    // Set after the comments are skipped, so the source text of a token never includes a comment
    // in front of it.
    t.start = m_p;
    if (m_p >= m_n) {
      t.type = Tok::Eof;
      t.end = m_p;
      return t;
    }
    const unsigned char c = At(m_p);
    if (IsSpace(c)) {
      while (m_p < m_n && IsSpace(At(m_p))) ++m_p;
      t.type = Tok::Whitespace;
    } else if (c == '"' || c == '\'') {
      ++m_p;
      ConsumeString(t, c);
    } else if (c == '#') {
      ++m_p;
      if (m_p < m_n && (IsNameChar(At(m_p)) || ValidEscape(m_p))) {
        // Must be tested before ConsumeName moves `m_p` past the name.
        t.hashId = StartsIdent(m_p);
        t.type = Tok::Hash;
        t.value = ConsumeName();
      } else {
        Delim(t, '#');
      }
    } else if (StartsNumber(m_p)) {
      ConsumeNumeric(t);
    } else if ((c == 'u' || c == 'U') && m_p + 2 < m_n && m_s[m_p + 1] == '+' &&
               (IsHex(At(m_p + 2)) || m_s[m_p + 2] == '?')) {
      // This branch comes before the identifier test, which would otherwise take the "u" of "U+26"
      // as a name. Up to six hex digits or question marks are read, then an optional "-" and a
      // second bound, as in "U+0025-00FF".
      m_p += 2;
      size_t count = 0;
      while (m_p < m_n && count < 6 && (IsHex(At(m_p)) || m_s[m_p] == '?')) ++m_p, ++count;
      if (m_p + 1 < m_n && m_s[m_p] == '-' && IsHex(At(m_p + 1))) {
        ++m_p;
        count = 0;
        while (m_p < m_n && count < 6 && IsHex(At(m_p))) ++m_p, ++count;
      }
      t.type = Tok::UnicodeRange;
    } else if (c == '-' && m_p + 2 < m_n && m_s[m_p + 1] == '-' && m_s[m_p + 2] == '>') {
      // Tested before StartsIdent, because "--" also begins an identifier and "-->" would be read
      // as a name followed by ">".
      m_p += 3;
      t.type = Tok::Cdc;
    } else if (StartsIdent(m_p)) {
      ConsumeIdentLike(t);
    } else if (c == '@') {
      ++m_p;
      if (StartsIdent(m_p)) {
        t.type = Tok::AtKeyword;
        t.value = ConsumeName();
      } else {
        Delim(t, '@');
      }
    } else if (c == '<' && m_p + 3 < m_n && std::memcmp(m_s + m_p, "<!--", 4) == 0) {
      m_p += 4;
      t.type = Tok::Cdo;
    } else {
      // What is left is a single byte. A byte without a token type of its own, such as ">" or a
      // "+" with no number behind it, becomes a Delim that carries the character.
      ++m_p;
      switch (c) {
        case ':':
          t.type = Tok::Colon;
          break;
        case ';':
          t.type = Tok::Semicolon;
          break;
        case ',':
          t.type = Tok::Comma;
          break;
        case '[':
          t.type = Tok::LBracket;
          break;
        case ']':
          t.type = Tok::RBracket;
          break;
        case '(':
          t.type = Tok::LParen;
          break;
        case ')':
          t.type = Tok::RParen;
          break;
        case '{':
          t.type = Tok::LBrace;
          break;
        case '}':
          t.type = Tok::RBrace;
          break;
        default:
          Delim(t, static_cast<char>(c));
          break;
      }
    }
    t.end = m_p;
    return t;
  }

 private:
  unsigned char At(size_t i) const { return static_cast<unsigned char>(m_s[i]); }

  static void Delim(Token& t, char c) {
    t.type = Tok::Delim;
    t.delim = c;
  }

  // A backslash starts an escape unless a line break follows it. At the very end of the text it
  // still counts, and ConsumeEscape then supplies U+FFFD.
  bool ValidEscape(size_t i) const {
    return i < m_n && m_s[i] == '\\' && (i + 1 >= m_n || !IsNewline(At(i + 1)));
  }

  // Looks ahead without moving `m_p`. A leading "-" needs a name start, another "-" or an escape
  // behind it, so "-moz" and "--x" qualify while "-5" does not.
  bool StartsIdent(size_t i) const {
    if (i >= m_n) return false;
    const unsigned char c = At(i);
    if (c == '-') {
      if (i + 1 >= m_n) return false;
      const unsigned char d = At(i + 1);
      return IsNameStart(d) || d == '-' || ValidEscape(i + 1);
    }
    return IsNameStart(c) || ValidEscape(i);
  }

  // Accepts an optional sign followed by a digit, or by a dot and a digit: "+.5" starts a number,
  // "." or "-a" does not. ConsumeNumeric relies on this check having passed.
  bool StartsNumber(size_t i) const {
    if (i >= m_n) return false;
    unsigned char c = At(i);
    if (c == '+' || c == '-') {
      if (++i >= m_n) return false;
      c = At(i);
    }
    if (IsDigit(c)) return true;
    return c == '.' && i + 1 < m_n && IsDigit(At(i + 1));
  }

  // After the backslash: the escaped code point, appended as UTF-8.
  void ConsumeEscape(std::string& out) {
    if (m_p >= m_n) {
      AppendUtf8(out, 0xFFFD);
      return;
    }
    if (IsHex(At(m_p))) {
      uint32_t cp = 0;
      // Six hex digits at most, so the value cannot exceed 0xFFFFFF and fits in 32 bits;
      // AppendUtf8 deals with values beyond Unicode.
      for (int k = 0; k < 6 && m_p < m_n && IsHex(At(m_p)); ++k) cp = cp * 16 + HexValue(At(m_p++));
      // One whitespace after the digits belongs to the escape and is swallowed, with CR LF
      // counting as one. It separates the digits from a following hex letter: "\26 B" gives "&B".
      if (m_p < m_n && IsSpace(At(m_p))) {
        if (m_s[m_p] == '\r' && m_p + 1 < m_n && m_s[m_p + 1] == '\n') ++m_p;
        ++m_p;
      }
      AppendUtf8(out, cp);
      return;
    }
    // Copies one byte, even for a multi-byte character. The remaining bytes are 0x80 or above, so
    // the caller's loop copies them as ordinary characters.
    out += m_s[m_p++];
  }

  // A name without escapes is returned as a view of the source with no copy. At the first escape
  // the part read so far moves into a string, decoding continues there, and the result is kept in
  // the arena.
  std::string_view ConsumeName() {
    const size_t start = m_p;
    while (m_p < m_n && IsNameChar(At(m_p))) ++m_p;
    if (!ValidEscape(m_p)) return {m_s + start, m_p - start};
    std::string decoded(m_s + start, m_p - start);
    for (;;) {
      if (m_p < m_n && IsNameChar(At(m_p))) {
        decoded += m_s[m_p++];
      } else if (ValidEscape(m_p)) {
        ++m_p;
        ConsumeEscape(decoded);
      } else {
        break;
      }
    }
    return Keep(decoded);
  }

  // The arena copy is needed because the view is returned after the local string it came from has
  // gone.
  std::string_view Keep(const std::string& text) { return {m_arena.Text(text), text.size()}; }

  // Called with `m_p` just past the opening quote. The first loop looks for a string without
  // escapes, which can be returned as a view of the source; otherwise the second loop decodes the
  // rest.
  void ConsumeString(Token& t, unsigned char quote) {
    const size_t start = m_p;
    while (m_p < m_n) {
      const unsigned char c = At(m_p);
      if (c == quote || c == '\\' || IsNewline(c)) break;
      ++m_p;
    }
    t.type = Tok::String;
    // The end of the text closes a string just as its quote does, so an unterminated last string
    // is still a String token.
    if (m_p >= m_n || At(m_p) == quote) {
      t.value = {m_s + start, m_p - start};
      if (m_p < m_n) ++m_p;
      return;
    }
    std::string decoded(m_s + start, m_p - start);
    while (m_p < m_n) {
      const unsigned char c = At(m_p);
      if (c == quote) {
        ++m_p;
        break;
      }
      if (IsNewline(c)) {
        // An unescaped line break ends the string as a bad one; the break stays for the next token.
        t.type = Tok::BadString;
        break;
      }
      ++m_p;
      if (c != '\\') {
        decoded += static_cast<char>(c);
      } else if (m_p < m_n && IsNewline(At(m_p))) {
        // A backslash before a line break joins the two lines: neither character enters the value,
        // and CR LF goes as a pair.
        if (m_s[m_p] == '\r' && m_p + 1 < m_n && m_s[m_p + 1] == '\n') ++m_p;
        ++m_p;
      } else if (m_p < m_n) {
        // A backslash as the last character of the text adds nothing to a string.
        ConsumeEscape(decoded);
      }
    }
    t.value = Keep(decoded);
  }

  // For "-1.5em" the sign is noted, the digits give 1 and then 1 + 5 * 0.1 = 1.5, the result is
  // negated, and "em" makes it a Dimension.
  void ConsumeNumeric(Token& t) {
    const size_t start = m_p;
    bool negative = false;
    if (m_s[m_p] == '+' || m_s[m_p] == '-') negative = m_s[m_p++] == '-';
    double value = 0;
    while (m_p < m_n && IsDigit(At(m_p))) value = value * 10 + (At(m_p++) - '0');
    // The dot belongs to the number only when a digit follows. In "1.a" the number ends at 1 and
    // the dot becomes a token of its own.
    if (m_p + 1 < m_n && m_s[m_p] == '.' && IsDigit(At(m_p + 1))) {
      ++m_p;
      double scale = 0.1;
      while (m_p < m_n && IsDigit(At(m_p))) {
        value += (At(m_p++) - '0') * scale;
        scale *= 0.1;
      }
    }
    (void)start;
    t.number = negative ? -value : value;
    // Checked after the digits, so the unit must touch the number: "2 px" is a Number, whitespace
    // and an identifier.
    if (StartsIdent(m_p)) {
      t.type = Tok::Dimension;
      t.value = ConsumeName();
    } else if (m_p < m_n && m_s[m_p] == '%') {
      ++m_p;
      t.type = Tok::Percentage;
    } else {
      t.type = Tok::Number;
    }
  }

  // A name directly followed by "(" becomes a Function token that includes the parenthesis. An
  // unquoted url(...) is instead read through its ")" into a single Url token, because its content
  // does not follow the usual token rules.
  void ConsumeIdentLike(Token& t) {
    const std::string_view name = ConsumeName();
    t.value = name;
    if (m_p >= m_n || m_s[m_p] != '(') {
      t.type = Tok::Ident;
      return;
    }
    ++m_p;
    t.type = Tok::Function;
    if (!EqualsLower(name, "url")) return;
    size_t q = m_p;
    while (q < m_n && IsSpace(At(q))) ++q;
    // `m_p` still stands just after the "(" here, since only `q` moved over the blanks. The quoted
    // address is then tokenised as a normal function argument, which CParser turns back into an
    // address.
    if (q < m_n && (m_s[q] == '"' || m_s[q] == '\'')) return;  // url("...") stays a function
    m_p = q;
    const size_t start = m_p;
    std::string decoded;
    bool escaped = false;
    t.type = Tok::Url;
    while (m_p < m_n) {
      const unsigned char c = At(m_p);
      if (c == ')') break;
      if (IsSpace(c)) {
        // Blanks are allowed only in front of the ")" or the end of the text; anything else after
        // them makes the address a bad one.
        const size_t end = m_p;
        while (m_p < m_n && IsSpace(At(m_p))) ++m_p;
        if (m_p >= m_n || m_s[m_p] == ')') {
          // Moves the address into `decoded` up to the first blank. Setting `escaped` selects that
          // copy below, so "url(a.png )" gives "a.png" without the trailing blank.
          if (!escaped) decoded.assign(m_s + start, end - start);
          escaped = true;
          break;
        }
        t.type = Tok::BadUrl;
        break;
      }
      if (c == '"' || c == '\'' || c == '(' || c < 0x20 || c == 0x7F) {
        t.type = Tok::BadUrl;
        break;
      }
      if (c == '\\') {
        if (!ValidEscape(m_p)) {
          t.type = Tok::BadUrl;
          break;
        }
        // At the first escape the plain part read so far is copied. From then on `decoded` is the
        // address, and plain characters are added to it one by one.
        if (!escaped) decoded.assign(m_s + start, m_p - start);
        escaped = true;
        ++m_p;
        ConsumeEscape(decoded);
        continue;
      }
      if (escaped) decoded += static_cast<char>(c);
      ++m_p;
    }
    if (t.type == Tok::BadUrl) {
      // Skip the rest of the bad address up to its ")".
      while (m_p < m_n && m_s[m_p] != ')') {
        if (ValidEscape(m_p)) ++m_p;
        ++m_p;
      }
      if (m_p < m_n) ++m_p;
      return;
    }
    t.value = escaped ? Keep(decoded) : std::string_view(m_s + start, m_p - start);
    if (m_p < m_n) ++m_p;
  }

  const char* m_s;
  size_t m_n;
  size_t m_p = 0;
  CssArena& m_arena;
};

struct UnitRow {
  const char* name;
  int32_t kind;
};

constexpr UnitRow kUnits[] = {
    {"em", CssValueEms},    {"ex", CssValueExs},  {"px", CssValuePx},     {"cm", CssValueCm},
    {"mm", CssValueMm},     {"in", CssValueIn},   {"pt", CssValuePt},     {"pc", CssValuePc},
    {"deg", CssValueDeg},   {"rad", CssValueRad}, {"grad", CssValueGrad}, {"turn", CssValueTurn},
    {"ms", CssValueMs},     {"s", CssValueS},     {"hz", CssValueHz},     {"khz", CssValueKHz},
    {"vw", CssValueVw},     {"vh", CssValueVh},   {"vmin", CssValueVmin}, {"vmax", CssValueVmax},
    {"dppx", CssValueDppx}, {"dpi", CssValueDpi}, {"dpcm", CssValueDpcm}, {"fr", CssValueFr},
    {"rem", CssValueRems},  {"ch", CssValueChs},
};

// A unit outside the table yields CssValueDimension rather than an error. Declaration also stores
// the unit's text, so an unknown unit is not lost.
int32_t UnitKind(std::string_view unit) {
  for (const UnitRow& row : kUnits)
    if (EqualsLower(unit, row.name)) return row.kind;
  return CssValueDimension;
}

struct PseudoRow {
  const char* name;
  int32_t pseudo;
};

constexpr PseudoRow kPseudos[] = {
    {"empty", CssPseudoEmpty},
    {"first-child", CssPseudoFirstChild},
    {"first-of-type", CssPseudoFirstOfType},
    {"last-child", CssPseudoLastChild},
    {"last-of-type", CssPseudoLastOfType},
    {"only-child", CssPseudoOnlyChild},
    {"only-of-type", CssPseudoOnlyOfType},
    {"first-line", CssPseudoFirstLine},
    {"first-letter", CssPseudoFirstLetter},
    {"nth-child", CssPseudoNthChild},
    {"nth-of-type", CssPseudoNthOfType},
    {"nth-last-child", CssPseudoNthLastChild},
    {"nth-last-of-type", CssPseudoNthLastOfType},
    {"link", CssPseudoLink},
    {"visited", CssPseudoVisited},
    {"any", CssPseudoAny},
    {"any-link", CssPseudoAnyLink},
    {"autofill", CssPseudoAutofill},
    {"hover", CssPseudoHover},
    {"drag", CssPseudoDrag},
    {"focus", CssPseudoFocus},
    {"active", CssPseudoActive},
    {"checked", CssPseudoChecked},
    {"enabled", CssPseudoEnabled},
    {"full-page-media", CssPseudoFullPageMedia},
    {"default", CssPseudoDefault},
    {"disabled", CssPseudoDisabled},
    {"optional", CssPseudoOptional},
    {"required", CssPseudoRequired},
    {"read-only", CssPseudoReadOnly},
    {"read-write", CssPseudoReadWrite},
    {"valid", CssPseudoValid},
    {"invalid", CssPseudoInvalid},
    {"indeterminate", CssPseudoIndeterminate},
    {"target", CssPseudoTarget},
    {"before", CssPseudoBefore},
    {"after", CssPseudoAfter},
    {"lang", CssPseudoLang},
    {"not", CssPseudoNot},
    {"root", CssPseudoRoot},
    {"scope", CssPseudoScope},
    {"selection", CssPseudoSelection},
    {"focus-within", CssPseudoFocusWithin},
    {"placeholder", CssPseudoPlaceholder},
    {"marker", CssPseudoMarker},
    {"in-range", CssPseudoInRange},
    {"out-of-range", CssPseudoOutOfRange},
};

// Compares exactly, so the caller must lower the name first. An unknown name yields
// CssPseudoUnknown, and the selector is kept together with its name.
int32_t PseudoNumber(std::string_view lowerName) {
  for (const PseudoRow& row : kPseudos)
    if (lowerName == row.name) return row.pseudo;
  return CssPseudoUnknown;
}

// Pseudo-elements that CSS 2 also writes with one colon.
bool IsLegacyPseudoElement(int32_t pseudo) {
  return pseudo == CssPseudoBefore || pseudo == CssPseudoAfter || pseudo == CssPseudoFirstLine ||
         pseudo == CssPseudoFirstLetter;
}

// Tracks the brackets open inside a construct: "(" and functions close with ")", "[" with "]",
// "{" with "}"; a closer that does not match the innermost opener is an ordinary token.
class CBrackets {
 public:
  // False when the token is a "}" with nothing open: the end of the enclosing block.
  bool Take(const Token& t) {
    switch (t.type) {
      case Tok::Function:
      case Tok::LParen:
        m_open.push_back(')');
        break;
      case Tok::LBracket:
        m_open.push_back(']');
        break;
      case Tok::LBrace:
        m_open.push_back('}');
        break;
      case Tok::RParen:
        Close(')');
        break;
      case Tok::RBracket:
        Close(']');
        break;
      case Tok::RBrace:
        // With an unmatched "(" or "[" innermost, a "}" is not the end of the block: it is passed
        // over as an ordinary token and Take returns true.
        if (m_open.empty()) return false;
        Close('}');
        break;
      default:
        break;
    }
    return true;
  }
  size_t Depth() const { return m_open.size(); }
  void Clear() { m_open.clear(); }

 private:
  void Close(char c) {
    if (!m_open.empty() && m_open.back() == c) m_open.pop_back();
  }
  // The closers still awaited, innermost last. After "f([" it holds ")" and "]", so a ")" coming
  // next matches nothing and is ignored.
  std::vector<char> m_open;
};

// Recursive descent over the token stream. Prelude and Declarations gather tokens in `m_prelude`
// and `m_values`; the selector and value methods then work on those lists by index. Both lists are
// reused, so a list must be finished with before another prelude or declaration is read.
class CParser {
 public:
  CParser(const char* text, size_t length, CssArena& arena) : m_tok(text, length, arena), m_arena(arena) {}

  // Reads rules until the text ends. A null rule was dropped, but its tokens have been consumed,
  // so the loop continues with whatever follows it.
  CssStylesheetRecord* Stylesheet() {
    CssStylesheetRecord* sheet = m_arena.New<CssStylesheetRecord>();
    std::vector<CssRule*> rules;
    std::vector<CssRule*> imports;
    bool importsAllowed = true;
    for (;;) {
      Token t = m_tok.Next();
      if (t.type == Tok::Eof) break;
      // Whitespace and the HTML comment marks "<!--" and "-->" are skipped between rules. Inside a
      // prelude they remain ordinary tokens.
      if (t.type == Tok::Whitespace || t.type == Tok::Cdo || t.type == Tok::Cdc) continue;
      CssRule* rule = t.type == Tok::AtKeyword ? AtRule(t, false) : QualifiedRule(t);
      if (!rule) continue;
      if (rule->type == CssRuleImport) {
        // An @import after any other rule is ignored, as CSS 2.1 requires.
        if (importsAllowed && rule->href) imports.push_back(rule);
      } else if (rule->type != CssRuleCharset) {
        importsAllowed = false;
      }
      // An import with an address that comes early enough is in both lists, which share one
      // record.
      rules.push_back(rule);
    }
    m_arena.Fill(sheet->rules, rules);
    m_arena.Fill(sheet->imports, imports);
    return sheet;
  }

  // The text has no braces around it, so a "}" outside brackets does not end the list; only the
  // end of the text does.
  CssArray<CssDeclaration>* DeclarationList() { return Declarations(false); }

 private:
  // The tokens up to a "{" outside brackets (consumed; true) or the end of the text (false).
  // In an at-rule a ";" outside brackets ends the prelude as well (`semicolon` set).
  bool Prelude(Token first, bool atRule, bool nested, bool& semicolon) {
    m_prelude.clear();
    m_brackets.Clear();
    semicolon = false;
    // The caller has already read the first token and hands it over, since the tokenizer cannot
    // step back.
    for (Token t = first;; t = m_tok.Next()) {
      if (t.type == Tok::Eof) return false;
      // The terminators count only outside brackets. A ";" or "{" inside parentheses is stored as
      // part of the prelude.
      if (m_brackets.Depth() == 0) {
        if (t.type == Tok::LBrace) return true;
        if (atRule && t.type == Tok::Semicolon) {
          semicolon = true;
          return false;
        }
        if (atRule && t.type == Tok::RBrace && nested) {
          // This "}" ends the block around the at-rule and has now been consumed. The flag passes
          // that on, because the false result alone could also mean a semicolon or the end of the
          // text.
          m_blockClosed = true;
          return false;
        }
      }
      m_brackets.Take(t);
      m_prelude.push_back(t);
    }
  }

  // Consumes tokens up to the "}" that closes the block just opened.
  void SkipBlock() {
    // The opening "{" was consumed by Prelude and is not counted here, so the first "}" found with
    // nothing open is the one that closes the block. A block still open at the end of the text
    // ends there.
    CBrackets brackets;
    for (;;) {
      const Token t = m_tok.Next();
      if (t.type == Tok::Eof || !brackets.Take(t)) return;
    }
  }

  std::string_view Source(const Token& t) const { return {m_tok.Source() + t.start, t.end - t.start}; }

  // Rebuilds the source text from token `from` on, with a whitespace run reduced to one space,
  // comments gone and blanks at both ends removed. "  screen   and (color) " becomes "screen and
  // (color)".
  std::string PreludeText(size_t from) const {
    std::string text;
    for (size_t i = from; i < m_prelude.size(); ++i) {
      if (m_prelude[i].type == Tok::Whitespace) {
        if (!text.empty()) text += ' ';
        continue;
      }
      text += Source(m_prelude[i]);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  // Consumes the whole at-rule, including its block or closing semicolon, whether or not the name
  // is known. A record is returned in every case.
  CssRule* AtRule(const Token& keyword, bool nested) {
    const std::string name = Lower(keyword.value);
    bool semicolon = false;
    const bool block = Prelude(m_tok.Next(), true, nested, semicolon);
    CssRule* rule = m_arena.New<CssRule>();
    rule->name = m_arena.Text(name);
    // The type is picked by the lower-cased name. Prefixed forms of keyframes match by their last
    // ten characters, "-keyframes", with at least one character in front, as in
    // "-webkit-keyframes".
    if (name == "import")
      rule->type = CssRuleImport;
    else if (name == "media")
      rule->type = CssRuleMedia;
    else if (name == "font-face")
      rule->type = CssRuleFontFace;
    else if (name == "page")
      rule->type = CssRulePage;
    else if (name == "keyframes" ||
             (name.size() > 10 && name.compare(name.size() - 10, 10, "-keyframes") == 0))
      rule->type = CssRuleKeyframes;
    else if (name == "supports")
      rule->type = CssRuleSupports;
    else if (name == "charset")
      rule->type = CssRuleCharset;
    else if (name == "namespace")
      rule->type = CssRuleNamespace;

    // Takes the address from a string, an unquoted url(...) or url("..."), leaving `i` after it;
    // the rest of the prelude is the media text. '@import url("a.css") print;' gives the address
    // "a.css" and the media "print".
    if (rule->type == CssRuleImport) {
      size_t i = 0;
      while (i < m_prelude.size() && m_prelude[i].type == Tok::Whitespace) ++i;
      if (i < m_prelude.size()) {
        const Token& t = m_prelude[i];
        if (t.type == Tok::String || t.type == Tok::Url) {
          rule->href = m_arena.Text(t.value);
          ++i;
        } else if (t.type == Tok::Function && EqualsLower(t.value, "url") && i + 1 < m_prelude.size()) {
          size_t j = i + 1;
          while (j < m_prelude.size() && m_prelude[j].type == Tok::Whitespace) ++j;
          if (j < m_prelude.size() && m_prelude[j].type == Tok::String) {
            rule->href = m_arena.Text(m_prelude[j].value);
            i = j + 1;
            while (i < m_prelude.size() && m_prelude[i].type == Tok::Whitespace) ++i;
            // The ")" is stepped over so that it does not end up in the media text.
            if (i < m_prelude.size() && m_prelude[i].type == Tok::RParen) ++i;
          }
        }
      }
      rule->media = m_arena.Text(PreludeText(i));
      if (block) SkipBlock();
      return rule;
    }
    if (rule->type == CssRuleMedia) rule->media = m_arena.Text(PreludeText(0));
    if (block) {
      // Of the at-rules only @font-face has its block read into declarations. Other blocks are
      // consumed without building records, and for @media the condition is kept as text.
      if (rule->type == CssRuleFontFace) {
        rule->declarations = Declarations(true);
      } else {
        SkipBlock();
      }
    }
    return rule;
  }

  CssRule* QualifiedRule(const Token& first) {
    bool semicolon = false;
    if (!Prelude(first, false, false, semicolon)) return nullptr;  // no block before the end: dropped
    std::vector<CssSelector*> selectors;
    // Selectors must be built before the block is read: an at-rule inside the block calls Prelude
    // again and overwrites `m_prelude`.
    Selectors(selectors);
    // The block is read even when no selector survived. Returning earlier would leave the
    // tokenizer inside the block, and its declarations would be taken for rules.
    CssArray<CssDeclaration>* declarations = Declarations(true);
    if (selectors.empty()) return nullptr;
    CssRule* rule = m_arena.New<CssRule>();
    rule->name = "style";
    rule->type = CssRuleStyle;
    rule->selectors = m_arena.Array(selectors);
    rule->declarations = declarations;
    return rule;
  }

  // ---- declarations ----

  CssArray<CssDeclaration>* Declarations(bool inBlock) {
    // With `inBlock` the list ends at the "}" of the block, which is consumed; in either mode the
    // end of the text ends it and what was read so far is kept.
    std::vector<CssDeclaration*> out;
    for (;;) {
      Token t = m_tok.Next();
      if (t.type == Tok::Eof) break;
      if (t.type == Tok::RBrace && inBlock) break;
      if (t.type == Tok::Whitespace || t.type == Tok::Semicolon) continue;
      if (t.type == Tok::AtKeyword) {
        // Rules inside a declaration block are skipped whole.
        m_blockClosed = false;
        AtRule(t, true);
        if (m_blockClosed) break;
        continue;
      }
      if (t.type != Tok::Ident) {
        if (!SkipDeclaration(t, inBlock)) break;
        continue;
      }
      // Safe to hold while `t` is overwritten below, because the view points into the source or
      // the arena and not into the token.
      const std::string_view name = t.value;
      do t = m_tok.Next();
      while (t.type == Tok::Whitespace);
      if (t.type != Tok::Colon) {
        if (!SkipDeclaration(t, inBlock)) break;
        continue;
      }
      bool closed = false;
      m_values.clear();
      CBrackets brackets;
      // The greatest bracket depth seen in this value. A value nested deeper than kCssMaxNesting
      // is still read to its end, so parsing resumes at the right place, but no declaration is
      // built from it.
      size_t deepest = 0;
      for (;;) {
        t = m_tok.Next();
        if (t.type == Tok::Eof) break;
        if (brackets.Depth() == 0 && t.type == Tok::Semicolon) break;
        // A "}" with nothing open ends both the value and the block. In a bare declaration list it
        // is left out of the value and reading goes on.
        if (!brackets.Take(t)) {
          closed = inBlock;
          if (closed) break;
          continue;
        }
        if (brackets.Depth() > deepest) deepest = brackets.Depth();
        m_values.push_back(t);
      }
      if (deepest <= kCssMaxNesting)
        if (CssDeclaration* declaration = Declaration(name)) out.push_back(declaration);
      // Tested only after the declaration has been added, so the last one in a block needs no
      // semicolon.
      if (closed) break;
    }
    return m_arena.Array(out);
  }

  // Error recovery inside a declaration block: skip to the next ";" outside brackets. False when
  // the block (or the text) ended on the way.
  bool SkipDeclaration(Token t, bool inBlock) {
    // Starts with the token that caused the error, because that token may itself be the ";" that
    // ends the skip or an opening bracket that has to be counted.
    CBrackets brackets;
    for (;; t = m_tok.Next()) {
      if (t.type == Tok::Eof) return false;
      if (brackets.Depth() == 0 && t.type == Tok::Semicolon) return true;
      if (!brackets.Take(t) && inBlock) return false;
    }
  }

  // Builds one declaration from `m_values`, or returns null when a token has no place in a value,
  // a ")" closes no function, or no value is left. Null drops this declaration only; its tokens
  // are already consumed.
  CssDeclaration* Declaration(std::string_view name) {
    size_t end = m_values.size();
    auto trimBlanks = [&] {
      while (end > 0 && m_values[end - 1].type == Tok::Whitespace) --end;
    };
    trimBlanks();
    bool important = false;
    if (end > 0 && m_values[end - 1].type == Tok::Ident &&
        EqualsLower(m_values[end - 1].value, "important")) {
      // Works backwards from the end, allowing blanks between "!" and "important". For "red !
      // important" `end` moves back to just after "red"; without the "!" the word stays an
      // ordinary value.
      size_t i = end - 1;
      while (i > 0 && m_values[i - 1].type == Tok::Whitespace) --i;
      if (i > 0 && m_values[i - 1].type == Tok::Delim && m_values[i - 1].delim == '!') {
        important = true;
        end = i - 1;
        trimBlanks();
      }
    }
    // One list of values under construction. Level 0 belongs to the declaration, and each open
    // function adds a level. In "rgb(1, 2)" the values 1, comma and 2 gather on level 1, and the
    // closing ")" puts one function value on level 0.
    struct Level {
      std::vector<CssValue*> values;
      CssFunction* function;
    };
    std::vector<Level> stack(1);
    stack[0].function = nullptr;
    for (size_t i = 0; i < end; ++i) {
      const Token& t = m_values[i];
      CssValue* value = nullptr;
      switch (t.type) {
        case Tok::Whitespace:
          continue;
        case Tok::Number:
        case Tok::Percentage:
        case Tok::Dimension:
          value = m_arena.New<CssValue>();
          value->unit = t.type == Tok::Number       ? CssValueNumber
                        : t.type == Tok::Percentage ? CssValuePercentage
                                                    : UnitKind(t.value);
          value->number = t.number;
          // `raw` keeps the number as written, so "1.50em" can be reproduced although `number`
          // holds 1.5.
          value->raw = m_arena.Text(Source(t));
          if (t.type == Tok::Dimension) value->string = m_arena.Text(t.value);
          break;
        case Tok::Ident:
        case Tok::String:
        case Tok::Url:
        case Tok::Hash:
          value = m_arena.New<CssValue>();
          value->unit = t.type == Tok::Ident    ? CssValueIdent
                        : t.type == Tok::String ? CssValueString
                        : t.type == Tok::Url    ? CssValueUri
                                                : CssValueHexColor;
          // For a hash this is the name without its "#".
          value->string = m_arena.Text(t.value);
          break;
        case Tok::UnicodeRange:
          value = m_arena.New<CssValue>();
          value->unit = CssValueUnicodeRange;
          value->raw = value->string = m_arena.Text(Source(t));
          break;
        case Tok::Comma:
        case Tok::Delim:
          // Only "/" and "=" are accepted as single-character operators here; another delimiter
          // makes the whole declaration invalid.
          if (t.type == Tok::Delim && t.delim != '/' && t.delim != '=') return nullptr;
          value = m_arena.New<CssValue>();
          value->unit = CssValueOperator;
          value->character = t.type == Tok::Comma ? ',' : t.delim;
          break;
        case Tok::Function: {
          CssFunction* function = m_arena.New<CssFunction>();
          // The stored name includes the parenthesis, as in "rgb(", and CloseFunction compares
          // against that form.
          function->name = m_arena.Text(std::string(t.value) + "(");
          stack.push_back({{}, function});
          // Nothing is added to the list yet. The function's value joins the level around it only
          // once its arguments are complete.
          continue;
        }
        case Tok::RParen: {
          if (stack.size() == 1) return nullptr;
          // Must come before pop_back, since the arguments are passed by reference to the level
          // about to be removed.
          value = CloseFunction(stack.back().values, stack.back().function);
          stack.pop_back();
          break;
        }
        // Plain parentheses, square brackets, braces, bad strings and bad addresses end up here
        // and drop the declaration.
        default:
          return nullptr;
      }
      stack.back().values.push_back(value);
    }
    // Closes from the innermost level outwards, so an inner function becomes an argument of the
    // one around it.
    while (stack.size() > 1) {  // functions left open at the end of the text close there
      CssValue* value = CloseFunction(stack.back().values, stack.back().function);
      stack.pop_back();
      stack.back().values.push_back(value);
    }
    if (stack[0].values.empty()) return nullptr;
    CssDeclaration* declaration = m_arena.New<CssDeclaration>();
    declaration->property = m_arena.Text(Lower(name));
    declaration->values = m_arena.Array(stack[0].values);
    declaration->important = important;
    return declaration;
  }

  // Turns url("a.png") into the same CssValueUri value that the tokenizer's unquoted form leads
  // to, so readers meet one form. The function record is then left unused in the arena.
  CssValue* CloseFunction(const std::vector<CssValue*>& args, CssFunction* function) {
    CssValue* value = m_arena.New<CssValue>();
    if (EqualsLower(function->name, "url(") && args.size() == 1 && args[0]->unit == CssValueString) {
      value->unit = CssValueUri;
      value->string = args[0]->string;
      return value;
    }
    function->args = m_arena.Array(args);
    value->unit = CssValueFunction;
    value->function = function;
    return value;
  }

  // ---- selectors ----

  void Selectors(std::vector<CssSelector*>& out) {
    size_t start = 0;
    size_t depth = 0;
    for (size_t i = 0; i <= m_prelude.size(); ++i) {
      if (i < m_prelude.size()) {
        const Tok type = m_prelude[i].type;
        if (type == Tok::Function || type == Tok::LParen || type == Tok::LBracket) ++depth;
        if ((type == Tok::RParen || type == Tok::RBracket) && depth > 0) --depth;
        if (type != Tok::Comma || depth > 0) continue;
      }
      if (CssSelector* selector = Selector(start, i, true)) out.push_back(selector);
      start = i + 1;
    }
  }

  CssSelector* Simple(int32_t match) {
    CssSelector* s = m_arena.New<CssSelector>();
    s->match = match;
    return s;
  }

  // Creates the extra data on first use. Type selectors never ask for it, so code that reads
  // `data` must look at the match kind or test for null first.
  CssSelectorData* Data(CssSelector* s) {
    if (!s->data) s->data = m_arena.New<CssSelectorData>();
    return s->data;
  }

  // One complex selector from prelude tokens [i, end); null when it does not parse. `outer` is
  // false inside :not(), which takes one compound.
  CssSelector* Selector(size_t i, size_t end, bool outer) {
    struct Compound {
      std::vector<CssSelector*> simple;
      int32_t relation;  // combinator to the compound on the left
    };
    std::vector<Compound> compounds;
    int32_t pending = -1;
    auto skipBlanks = [&] {
      bool any = false;
      while (i < end && m_prelude[i].type == Tok::Whitespace) ++i, any = true;
      return any;
    };
    skipBlanks();
    while (i < end) {
      if (!compounds.empty()) {
        const bool blank = skipBlanks();
        if (i >= end) break;
        const Token& t = m_prelude[i];
        // A combinator may have blanks on either side. Blanks alone mean a descendant, and two
        // compounds with neither between them are an error.
        if (t.type == Tok::Delim && (t.delim == '>' || t.delim == '+' || t.delim == '~')) {
          pending = t.delim == '>'   ? CssRelationChild
                    : t.delim == '+' ? CssRelationDirectAdjacent
                                     : CssRelationIndirectAdjacent;
          ++i;
          skipBlanks();
        } else if (blank) {
          pending = CssRelationDescendant;
        } else {
          return nullptr;
        }
        // Reached only when a second compound is about to follow, which :not() does not accept
        // here.
        if (!outer) return nullptr;
      }
      Compound compound;
      compound.relation = pending;
      // A leading combinator fails here: for "> a" ParseCompound stops at once and returns true
      // with nothing in the list.
      if (!ParseCompound(i, end, compound.simple) || compound.simple.empty()) return nullptr;
      compounds.push_back(std::move(compound));
      pending = -1;
    }
    // `pending` is still set when a combinator was read but nothing came after it, as in "a >".
    if (compounds.empty() || pending != -1) return nullptr;
    CssSelector* head = nullptr;
    CssSelector* tail = nullptr;
    // Links the compounds from right to left, keeping source order within each one. "a > b.c"
    // becomes b, .c, a, with the child relation stored on .c, the last simple selector of its
    // compound. AppendChain depends on this layout.
    for (size_t c = compounds.size(); c-- > 0;) {
      for (CssSelector* s : compounds[c].simple) {
        if (tail)
          tail->next = s;
        else
          head = s;
        tail = s;
      }
      if (c > 0) tail->relation = compounds[c].relation;
    }
    return head;
  }

  bool Name(size_t& i, size_t end, std::string_view& name) {
    if (i < end && m_prelude[i].type == Tok::Ident) {
      name = m_prelude[i++].value;
      return true;
    }
    return false;
  }

  // Reads simple selectors from `i` until a blank, a combinator or `end`, and leaves `i` there for
  // Selector. It can succeed with nothing read, so the caller has to test for an empty list.
  bool ParseCompound(size_t& i, size_t end, std::vector<CssSelector*>& out) {
    if (i < end) {
      const Token& t = m_prelude[i];
      // A type selector or "*" is accepted only in first place; an identifier met later in the
      // compound is an error. Type names are lowered, while ids and classes keep their case.
      if (t.type == Tok::Ident || (t.type == Tok::Delim && t.delim == '*')) {
        CssSelector* s = Simple(CssMatchTag);
        s->tag = t.type == Tok::Ident ? m_arena.Text(Lower(t.value)) : "*";
        out.push_back(s);
        ++i;
      }
    }
    while (i < end) {
      const Token& t = m_prelude[i];
      if (t.type == Tok::Whitespace ||
          (t.type == Tok::Delim && (t.delim == '>' || t.delim == '+' || t.delim == '~')))
        return true;
      if (t.type == Tok::Hash) {
        if (!t.hashId) return false;
        CssSelector* s = Simple(CssMatchId);
        Data(s)->value = m_arena.Text(t.value);
        out.push_back(s);
        ++i;
      } else if (t.type == Tok::Delim && t.delim == '.') {
        ++i;
        std::string_view name;
        if (!Name(i, end, name)) return false;
        CssSelector* s = Simple(CssMatchClass);
        Data(s)->value = m_arena.Text(name);
        out.push_back(s);
      } else if (t.type == Tok::LBracket) {
        ++i;
        CssSelector* s = Attribute(i, end);
        if (!s) return false;
        out.push_back(s);
      } else if (t.type == Tok::Colon) {
        ++i;
        CssSelector* s = Pseudo(i, end);
        if (!s) return false;
        out.push_back(s);
      } else {
        return false;
      }
    }
    return true;
  }

  // Called with `i` just past the "["; on success `i` stands after the "]". The match kind starts
  // as a plain presence test and is changed once an operator is seen.
  CssSelector* Attribute(size_t& i, size_t end) {
    auto blanks = [&] {
      while (i < end && m_prelude[i].type == Tok::Whitespace) ++i;
    };
    blanks();
    std::string_view name;
    if (!Name(i, end, name)) return nullptr;
    blanks();
    if (i >= end) return nullptr;
    CssSelector* s = Simple(CssMatchAttributeSet);
    Data(s)->attribute = m_arena.Text(Lower(name));
    const Token& op = m_prelude[i];
    if (op.type == Tok::RBracket) {
      ++i;
      return s;
    }
    if (op.type != Tok::Delim) return nullptr;
    switch (op.delim) {
      case '=':
        s->match = CssMatchAttributeExact;
        break;
      case '~':
        s->match = CssMatchAttributeList;
        break;
      case '|':
        s->match = CssMatchAttributeHyphen;
        break;
      case '*':
        s->match = CssMatchAttributeContain;
        break;
      case '^':
        s->match = CssMatchAttributeBegin;
        break;
      case '$':
        s->match = CssMatchAttributeEnd;
        break;
      default:
        return nullptr;
    }
    ++i;
    // The other operators arrive as two tokens, such as "~" and "=". The "=" must be the very next
    // token, so a blank between them is an error.
    if (op.delim != '=') {
      if (i >= end || m_prelude[i].type != Tok::Delim || m_prelude[i].delim != '=') return nullptr;
      ++i;
    }
    blanks();
    if (i >= end || (m_prelude[i].type != Tok::Ident && m_prelude[i].type != Tok::String)) return nullptr;
    s->data->value = m_arena.Text(m_prelude[i++].value);
    blanks();
    // An optional trailing "i" sets bit 0 of the flags, which AppendSimple writes back as " i". An
    // "s" is accepted without effect, and another word rejects the selector.
    if (i < end && m_prelude[i].type == Tok::Ident) {
      if (EqualsLower(m_prelude[i].value, "i"))
        s->data->flags = 1;
      else if (!EqualsLower(m_prelude[i].value, "s"))
        return nullptr;
      ++i;
      blanks();
    }
    if (i >= end || m_prelude[i].type != Tok::RBracket) return nullptr;
    ++i;
    return s;
  }

  // Called with `i` past the first colon. A second colon makes it a pseudo-element, and the four
  // older names become one even with a single colon, so ":before" and "::before" give the same
  // record.
  CssSelector* Pseudo(size_t& i, size_t end) {
    bool element = false;
    if (i < end && m_prelude[i].type == Tok::Colon) {
      element = true;
      ++i;
    }
    if (i >= end) return nullptr;
    const Token& t = m_prelude[i++];
    if (t.type != Tok::Ident && t.type != Tok::Function) return nullptr;
    const std::string name = Lower(t.value);
    CssSelector* s = Simple(CssMatchPseudoClass);
    s->pseudo = PseudoNumber(name);
    Data(s)->value = m_arena.Text(name);
    if (element || IsLegacyPseudoElement(s->pseudo)) s->match = CssMatchPseudoElement;
    if (t.type == Tok::Ident) return s;
    // A functional pseudo-class: its argument runs to the matching ")".
    const size_t start = i;
    // Starts at one because the Function token already contains the opening parenthesis. If the
    // matching ")" is not found before `end`, the selector is rejected.
    size_t depth = 1;
    for (; i < end; ++i) {
      const Tok type = m_prelude[i].type;
      if (type == Tok::Function || type == Tok::LParen) ++depth;
      if (type == Tok::RParen && --depth == 0) break;
    }
    if (i >= end) return nullptr;
    const size_t close = i++;
    std::string argument;
    // The argument is kept as text with the outer blanks removed: ":nth-child( 2n + 1 )" stores
    // "2n + 1". For :not() the text is kept as well as the parsed operands.
    for (size_t k = start; k < close; ++k) argument += Source(m_prelude[k]);
    while (!argument.empty() && IsSpace(static_cast<unsigned char>(argument.back()))) argument.pop_back();
    size_t lead = 0;
    while (lead < argument.size() && IsSpace(static_cast<unsigned char>(argument[lead]))) ++lead;
    s->data->argument = m_arena.Text(std::string_view(argument).substr(lead));
    if (s->pseudo == CssPseudoNot) {
      if (m_inNot) return nullptr;  // :not() takes no :not() inside
      // A member rather than a parameter, because the nested call comes back here through Selector
      // and ParseCompound.
      m_inNot = true;
      std::vector<CssSelector*> operands;
      size_t from = start;
      size_t level = 0;
      bool bad = false;
      // Splits the operands at commas the way Selectors does, treating the closing ")" as the last
      // separator. Here one bad operand rejects the whole :not().
      for (size_t k = start; k <= close; ++k) {
        if (k < close) {
          const Tok type = m_prelude[k].type;
          if (type == Tok::Function || type == Tok::LParen || type == Tok::LBracket) ++level;
          if ((type == Tok::RParen || type == Tok::RBracket) && level > 0) --level;
          if (type != Tok::Comma || level > 0) continue;
        }
        CssSelector* operand = Selector(from, k, false);
        if (!operand)
          bad = true;
        else
          operands.push_back(operand);
        from = k + 1;
      }
      // Cleared before the failure return below; left set, it would make later :not() selectors
      // fail too.
      m_inNot = false;
      if (bad || operands.empty()) return nullptr;
      s->data->selectors = m_arena.Array(operands);
    }
    return s;
  }

  CTokenizer m_tok;
  CssArena& m_arena;
  std::vector<Token> m_prelude;
  std::vector<Token> m_values;
  CBrackets m_brackets;
  bool m_blockClosed = false;
  bool m_inNot = false;
};

void AppendQuoted(std::string& out, const char* text) {
  out += '"';
  for (const char* p = text; *p; ++p) {
    if (*p == '"' || *p == '\\') out += '\\';
    out += *p;
  }
  out += '"';
}

// Declared ahead because the two functions call each other: a chain is written from simple
// selectors, and a :not() contains chains.
void AppendSimple(std::string& out, const CssSelector* s);

void AppendChain(std::string& out, const CssSelector* selector) {
  // Compounds from the subject leftwards, each with the combinator to its left.
  std::vector<const CssSelector*> compounds;
  // Records the first simple selector of each compound. A compound ends at the first relation
  // other than CssRelationSubSelector, or at the end of the list.
  for (const CssSelector* s = selector; s;) {
    compounds.push_back(s);
    while (s->relation == CssRelationSubSelector && s->next) s = s->next;
    s = s->next;
  }
  // The list holds the subject first, so the compounds are written in reverse to restore reading
  // order: b, .c, a comes out as "a > b.c".
  for (size_t c = compounds.size(); c-- > 0;) {
    for (const CssSelector* s = compounds[c];; s = s->next) {
      AppendSimple(out, s);
      if (s->relation != CssRelationSubSelector || !s->next) break;
    }
    if (c > 0) {
      // The combinator between compound c and c-1 sits on the last simple selector of c-1.
      const CssSelector* last = compounds[c - 1];
      while (last->relation == CssRelationSubSelector && last->next) last = last->next;
      switch (last->relation) {
        case CssRelationChild:
          out += " > ";
          break;
        case CssRelationDirectAdjacent:
          out += " + ";
          break;
        case CssRelationIndirectAdjacent:
          out += " ~ ";
          break;
        default:
          out += ' ';
          break;
      }
    }
  }
}

void AppendSimple(std::string& out, const CssSelector* s) {
  const CssSelectorData* d = s->data;
  switch (s->match) {
    case CssMatchTag:
      // This case must not touch `d`, which is null for type selectors built by the parser.
      out += s->tag ? s->tag : "*";
      break;
    case CssMatchId:
      out += '#', out += d->value;
      break;
    case CssMatchClass:
      out += '.', out += d->value;
      break;
    case CssMatchPseudoClass:
    case CssMatchPseudoElement:
    case CssMatchPagePseudoClass:
      out += s->match == CssMatchPseudoElement ? "::" : ":";
      out += d->value;
      if (d->argument) {
        out += '(';
        // Parsed operands are preferred to the stored text, so the list inside :not() is written
        // in normal form.
        if (d->selectors) {
          for (uint32_t k = 0; k < d->selectors->count; ++k) {
            if (k) out += ", ";
            AppendChain(out, d->selectors->items[k]);
          }
        } else {
          out += d->argument;
        }
        out += ')';
      }
      break;
    default: {
      out += '[';
      out += d->attribute;
      // Indexed by the distance from CssMatchAttributeExact, so the table must stay in step with
      // the order of the match constants.
      static const char* const kOperators[] = {"=", "", "~=", "|=", "*=", "^=", "$="};
      if (s->match != CssMatchAttributeSet) {
        out += kOperators[s->match - CssMatchAttributeExact];
        AppendQuoted(out, d->value);
        if (d->flags & 1) out += " i";
      }
      out += ']';
      break;
    }
  }
}

// Adds to `counts`, which the caller must have zeroed: ids in slot 0; classes, attributes and
// pseudo-classes in slot 1; types and pseudo-elements in slot 2. It follows `next` through all the
// compounds, and "*" adds nothing.
void Count(const CssSelector* chain, uint32_t counts[3]) {
  for (const CssSelector* s = chain; s; s = s->next) {
    switch (s->match) {
      case CssMatchId:
        ++counts[0];
        break;
      case CssMatchTag:
        if (s->tag && std::strcmp(s->tag, "*") != 0) ++counts[2];
        break;
      case CssMatchPseudoElement:
        ++counts[2];
        break;
      case CssMatchPseudoClass:
        if (s->pseudo == CssPseudoNot && s->data && s->data->selectors) {
          // The most specific operand counts; :not() itself does not.
          uint32_t best[3] = {0, 0, 0};
          for (uint32_t k = 0; k < s->data->selectors->count; ++k) {
            uint32_t inner[3] = {0, 0, 0};
            Count(s->data->selectors->items[k], inner);
            // Compares slot by slot from the ids down. For ":not(.a, #b)" the operands count 0,1,0
            // and 1,0,0, and the second is taken.
            if (std::lexicographical_compare(best, best + 3, inner, inner + 3))
              std::copy(inner, inner + 3, best);
          }
          for (int k = 0; k < 3; ++k) counts[k] += best[k];
        } else {
          ++counts[1];
        }
        break;
      default:
        ++counts[1];
        break;
    }
  }
}

}  // namespace

// A null text is parsed as an empty one. The result, and every pointer inside it, is valid until
// CssRelease is called on it.
CssOutput* CssParse(const char* text, size_t length, CssParseMode mode) {
  CssArena* arena = new CssArena();
  CssOutput* output = nullptr;
  try {
    output = arena->New<CssOutput>();
    // The record keeps a pointer to the arena it lives in, which is how CssRelease finds the
    // memory to free.
    output->arena = arena;
    output->mode = mode;
    CParser parser(text ? text : "", text ? length : 0, *arena);
    if (mode == CssModeDeclarationList)
      output->declarations = parser.DeclarationList();
    else
      output->stylesheet = parser.Stylesheet();
  } catch (...) {
    // The caller receives no output when the parse throws, so the arena has to be freed here
    // before the exception is passed on.
    delete arena;
    throw;
  }
  return output;
}

void CssRelease(CssOutput* output) noexcept {
  // The pointer is read out of the record before the delete destroys that record along with the
  // rest. Null is accepted.
  if (output) delete output->arena;
}

// The text is allocated on its own with malloc, not in the arena, so it outlives the parse output
// and must be released with CssFreeText. A null selector gives an empty string.
char* CssSelectorToText(const CssSelector* selector) {
  std::string text;
  if (selector) AppendChain(text, selector);
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (!out) throw std::bad_alloc();
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

void CssFreeText(char* text) noexcept { std::free(text); }

uint32_t CssSelectorSpecificity(const CssSelector* selector) {
  uint32_t counts[3] = {0, 0, 0};
  Count(selector, counts);
  // Each count is capped at 255 to fit its byte; otherwise 256 classes would carry over and rank
  // as one id.
  for (uint32_t& n : counts) n = n > 255 ? 255 : n;
  // "#a .b.c d" counts 1, 2 and 1, which packs to 0x010201. Two results can be compared directly
  // as integers, with ids weighing most.
  return counts[0] << 16 | counts[1] << 8 | counts[2];
}

}  // namespace TQ::Platform
