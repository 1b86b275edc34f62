#include "engine/pdf/objects/model/stream_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/pdf/objects/model/number_conversion.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/syntax_chars.h"

namespace TQ {
namespace PDF {

namespace {

using Syntax::kClasses;
using Syntax::Regular;
using Syntax::White;
using Syntax::Delimiter;
using Syntax::Eol;
using Syntax::Comment;

bool IsSpace(int c) { return c >= 0 && (kClasses.of[c] == White || kClasses.of[c] == Eol); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsOctal(int c) { return c >= '0' && c <= '7'; }

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - 0x30;
  if (c >= 'A' && c <= 'F') return c - 0x37;
  if (c >= 'a' && c <= 'f') return c - 0x57;
  return -1;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Counts the open arrays and dictionaries; restores the count however the value ends.
class CNestingGuard {
 public:
  explicit CNestingGuard(uint32_t& depth) : m_depth(depth) {
    if (m_depth >= CStreamReader::kMaxNesting) ThrowEngineError(ErrorInvalidFormat);
    ++m_depth;
  }
  ~CNestingGuard() { --m_depth; }
  CNestingGuard(const CNestingGuard&) = delete;
  CNestingGuard& operator=(const CNestingGuard&) = delete;

 private:
  uint32_t& m_depth;
};

// Significant digits kept when a number is converted; further integer digits only scale it.
constexpr size_t kMaxNumberDigits = 40;

}  // namespace

CStreamReader::CStreamReader(IStream* stream, IObjectFactory* factory)
    : CStreamIterator(stream, 0), m_active(this), m_activeStream(stream), m_factory(factory) {}

CStreamReader::CStreamReader(IObjectFactory* factory)
    : CStreamIterator(nullptr, 0), m_active(this), m_factory(factory) {}

CStreamReader::~CStreamReader() = default;

void CStreamReader::Reset(IStream* stream, const uint64_t& position) {
  CStreamIterator::Reset(stream, position);
  if (m_active == this) m_activeStream.Assign(stream);
}

void CStreamReader::SetActiveIterator(CStreamIterator* iterator, IStream* stream) {
  m_active = iterator ? iterator : this;
  m_activeStream.Assign(stream);
}

void CStreamReader::SetStringDecryptor(IStringDecryptor* decryptor) {
  m_decryptor = decryptor;
  m_encrypted = decryptor != nullptr;
}

bool CStreamReader::AtEnd() { return !m_activeStream || m_active->Tell() >= m_activeStream->GetSize(); }

int CStreamReader::Peek() {
  uint8_t c = m_active->Advance(0);
  if (c != 0) return c;
  // A zero is either a NUL byte or the end of the window; a window that ran out is reloaded
  // by the first call, so the second one sees the byte that is really there.
  c = m_active->Advance(0);
  if (c != 0) return c;
  return AtEnd() ? kEnd : 0;
}

void CStreamReader::SkipWhitespace() {
  for (;;) {
    const int c = Peek();
    if (c == kEnd) return;
    const uint8_t cls = kClasses.of[c];
    if (cls == White || cls == Eol) {
      Next();
    } else if (cls == Comment) {
      Next();
      for (;;) {
        const int d = Peek();
        if (d == kEnd) return;
        Next();
        if (d == '\n') break;
        if (d == '\r') {
          if (Peek() == '\n') Next();
          break;
        }
      }
    } else {
      return;
    }
  }
}

bool CStreamReader::PeekKeyword(const char* keyword) {
  const uint64_t start = m_active->Tell();
  const bool found = MatchKeyword(keyword);
  m_active->Seek(start);
  return found;
}

bool CStreamReader::IsWhitespaceOrEol() { return IsSpace(Peek()); }

bool CStreamReader::MatchKeyword(const char* keyword) {
  SkipWhitespace();
  const uint64_t start = m_active->Tell();
  for (const char* k = keyword; *k; ++k) {
    if (Peek() != static_cast<uint8_t>(*k)) {
      m_active->Seek(start);
      return false;
    }
    Next();
  }
  return true;
}

bool CStreamReader::ReadUInt64(uint64_t& value) {
  SkipWhitespace();
  if (!IsDigit(Peek())) return false;
  uint64_t v = 0;
  for (int c = Peek(); IsDigit(c); c = Peek()) {
    Next();
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    v = v > (UINT64_MAX - digit) / 10 ? UINT64_MAX : v * 10 + digit;
  }
  value = v;
  return true;
}

bool CStreamReader::ReadUInt(uint32_t& value) {
  uint64_t v = 0;
  if (!ReadUInt64(v)) return false;
  value = v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
  return true;
}

uint64_t CStreamReader::FindXref(uint64_t limit) {
  const uint64_t start = m_active->Tell();
  static constexpr char kXref[] = "xref";
  uint64_t found = 0;
  for (uint64_t distance = 0; distance < limit; ++distance) {
    const int c = Peek();
    if (c == kEnd) break;
    if (c == 'x') {
      const uint64_t at = m_active->Tell();
      size_t i = 0;
      while (i < 4 && Peek() == static_cast<uint8_t>(kXref[i])) {
        Next();
        ++i;
      }
      if (i == 4) {
        found = distance;
        break;
      }
      m_active->Seek(at);
    }
    Next();
  }
  m_active->Seek(start);
  return found;
}

bool CStreamReader::BackToNumber() {
  const uint64_t start = m_active->Tell();
  uint64_t pos = start;
  auto byteAt = [this](uint64_t p) {
    m_active->Seek(p);
    return Peek();
  };
  while (pos > 0 && IsSpace(byteAt(pos - 1))) --pos;
  uint32_t digits = 0;
  while (pos > 0 && digits < 10 && IsDigit(byteAt(pos - 1))) {
    --pos;
    ++digits;
  }
  m_active->Seek(digits > 0 ? pos : start);
  return digits > 0;
}

IObject* CStreamReader::ParseObject(bool isInline) {
  SkipWhitespace();
  const int c = Peek();
  switch (c) {
    case 'n':
      if (!MatchKeyword("null")) ThrowEngineError(ErrorInvalidFormat);
      return m_factory->CreateNull(true);
    case 't':
    case 'f': {
      const bool value = c == 't';
      if (!MatchKeyword(value ? "true" : "false")) ThrowEngineError(ErrorInvalidFormat);
      return m_factory->CreateBoolean(value, isInline, true);
    }
    case '(': {
      AString value;
      ReadLiteralString(value);
      return m_factory->CreateString(value, isInline, true);
    }
    case '+':
    case '-':
    case '.':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return ParseNumberOrReference(isInline);
    case '<': {
      if (MatchKeyword("<<")) return ParseDictionary();
      Next();
      AString value;
      ReadHexString(value);
      return m_factory->CreateString(value, isInline, true);
    }
    case '[':
      Next();
      return ParseArray();
    case ']':
      return nullptr;
    case '/': {
      AString name;
      ReadName(name);
      return m_factory->CreateName(name, isInline, true);
    }
    default:
      ThrowEngineError(ErrorInvalidFormat);
  }
}

IObject* CStreamReader::ParseArray() {
  CNestingGuard guard(m_depth);
  IArray* array = m_factory->CreateArray(true);
  for (;;) {
    const StrayValue stray = SkipStrayValue(false);
    if (stray == StrayValue::Skipped) {
      // A null keeps the elements after it in their places.
      array->Add(m_factory->CreateNull(true));
      continue;
    }
    if (stray == StrayValue::EndsObject) ThrowEngineError(ErrorInvalidFormat);
    IObject* value = ParseObject(true);
    if (!value) break;
    array->Add(value);
  }
  if (!MatchKeyword("]")) ThrowEngineError(ErrorInvalidFormat);
  return array;
}

// A token no value begins with, where a value belongs: an unknown word (`NaN`, `abc`) or a lone
// delimiter. It is passed over (an array holds null in its place), so that the object around it
// keeps the rest of its entries, as other readers keep them. `obj` and `endobj` end the object; stream keywords are refused.
CStreamReader::StrayValue CStreamReader::SkipStrayValue(bool inDictionary) {
  SkipWhitespace();
  const int c = Peek();
  if (c == kEnd) return StrayValue::None;
  if (c == ')' || c == '{' || c == '}' || (inDictionary && c == ']')) {
    Next();
    return StrayValue::Skipped;
  }
  if (kClasses.of[c] != Regular || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))
    return StrayValue::None;
  const uint64_t start = m_active->Tell();
  AString word;
  while (Peek() != kEnd && kClasses.of[Peek()] == Regular) {
    if (word.size() < 16) word.push_back(static_cast<char>(Peek()));
    Next();
  }
  if (word == "null" || word == "true" || word == "false") {
    m_active->Seek(start);
    return StrayValue::None;
  }
  if (word == "stream" || word == "endstream") ThrowEngineError(ErrorInvalidFormat);
  if (word == "obj" || word == "endobj") {
    m_active->Seek(start);
    return StrayValue::EndsObject;
  }
  return StrayValue::Skipped;
}

IObject* CStreamReader::ParseDictionary() {
  CNestingGuard guard(m_depth);
  IDictEntries* entries = m_factory->CreateDictEntries();
  AString key;
  bool unterminated = false;
  while (!unterminated) {
    SkipWhitespace();
    const int c = Peek();
    if (c == kEnd || c == '>') break;
    if (c != '/') {
      // A stray token where a key belongs: it is passed over, and the entries around it stay.
      if (c == '(' || c == '<' || c == '[' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
        ParseObject(true);
      } else if (kClasses.of[c] == Regular) {
        AString word;
        while (Peek() != kEnd && kClasses.of[Peek()] == Regular && word.size() < 16) {
          word.push_back(static_cast<char>(Peek()));
          Next();
        }
        // A dictionary that never closed, not a stray word: the object ends here. What it
        // holds so far is its value, as other readers take it; before data it is no stream.
        if (word == "stream" || word == "endstream") ThrowEngineError(ErrorInvalidFormat);
        unterminated = word == "obj" || word == "endobj";
      } else {
        Next();
      }
      continue;
    }
    ReadName(key);
    // A key without a value before the end (`/A >>`) or before a stray token is dropped.
    SkipWhitespace();
    if (Peek() == '>') continue;
    const StrayValue stray = SkipStrayValue(true);
    if (stray == StrayValue::Skipped) continue;
    if (stray == StrayValue::EndsObject) {
      // The end of the object, as such a keyword where a key belongs is.
      while (Peek() != kEnd && kClasses.of[Peek()] == Regular) Next();
      unterminated = true;
      continue;
    }
    IObject* value = ParseObject(true);
    if (!value) ThrowEngineError(ErrorInvalidFormat);
    entries->Set(key, value);
  }
  if (unterminated) return m_factory->CreateDictionary(entries, true);
  if (!MatchKeyword(">>")) ThrowEngineError(ErrorInvalidFormat);
  if (IObject* stream = ParseStreamAfter(entries)) return stream;
  return m_factory->CreateDictionary(entries, true);
}

IObject* CStreamReader::ParseNumberOrReference(bool isInline) {
  SkipWhitespace();
  const uint64_t start = m_active->Tell();
  bool signedOrReal = false;
  const double value = ReadNumber(signedOrReal);
  const uint64_t afterNumber = m_active->Tell();
  if (!signedOrReal) {
    uint32_t generation = 0;
    if (ReadUInt(generation) && MatchKeyword("R")) {
      return m_factory->CreateReferenceByNumber(SaturateToUInt32(value), generation);
    }
    m_active->Seek(afterNumber);
  }
  if (INumeric* token = ReadNumberToken(value, start, isInline)) return token;
  return m_factory->CreateNumeric(value, isInline, true);
}

INumeric* CStreamReader::ReadNumberToken(double value, uint64_t start, bool isInline) {
  // A token the number ends inside of (`1e-7` is read as 1) goes on to the next delimiter; it
  // is kept whole so that a save writes what the file said. Longer runs are no number at all
  // and are left to the caller as the stray tokens they are.
  constexpr uint64_t kMaxTokenLength = 128;
  const uint64_t afterNumber = m_active->Tell();
  bool partial = false;
  while (Peek() != kEnd && kClasses.of[Peek()] == Regular && m_active->Tell() - start <= kMaxTokenLength) {
    Next();
    partial = true;
  }
  const uint64_t end = m_active->Tell();
  const bool tooLong = end - start > kMaxTokenLength;
  // Numbers from 2^53 on may lose digits as doubles: their digits are kept.
  if (tooLong || (!partial && !(std::fabs(value) >= kExactIntegerLimit))) {
    m_active->Seek(afterNumber);
    return nullptr;
  }
  AString token;
  m_active->Seek(start);
  while (m_active->Tell() < end) token.push_back(static_cast<char>(Next()));
  if (partial) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2))
      LogLine(log) << "TQ: Number token " << token.c_str()
                   << " read only in part; written back as it stands.\n";
    return m_factory->CreateNumberToken(value, token, isInline);
  }
  // A real of such size is kept too: it is how such an integer goes out, and the next save reads it.
  if (token.find('.') != AString::npos) return m_factory->CreateNumberToken(value, token, isInline);
  // An integer a 64-bit reader cannot hold goes out as a real with the same digits.
  const size_t sign = token[0] == '+' || token[0] == '-' ? 1 : 0;
  const size_t first = std::min(token.find_first_not_of('0', sign), token.size());
  const std::string_view digits(token.data() + first, token.size() - first);
  const std::string_view limit = token[0] == '-' ? "9223372036854775808" : "9223372036854775807";
  if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) token += ".0";
  return m_factory->CreateNumberToken(value, token, isInline);
}

double CStreamReader::ReadNumber(bool& signedOrReal) {
  SkipWhitespace();
  // The digits are collected as text and converted once, so that the value is the double
  // nearest to what the file says; a sign alone or a point alone is 0.
  char text[kMaxNumberDigits + 24];
  size_t length = 0;
  int64_t extraIntegerDigits = 0;
  bool negative = false;
  signedOrReal = false;
  int c = Peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    signedOrReal = true;
    Next();
  }
  bool anyDigit = false;
  for (c = Peek(); IsDigit(c); c = Peek()) {
    Next();
    anyDigit = true;
    if (length == 0 && c == '0') continue;  // leading zeros carry nothing
    if (length < kMaxNumberDigits) {
      text[length++] = static_cast<char>(c);
    } else {
      ++extraIntegerDigits;
    }
  }
  if (length == 0) text[length++] = '0';
  if (c == '.') {
    signedOrReal = true;
    Next();
    // Past the kept digits a fraction no longer counts.
    const bool keepFraction = extraIntegerDigits == 0;
    if (keepFraction) text[length++] = '.';
    for (c = Peek(); IsDigit(c); c = Peek()) {
      Next();
      anyDigit = true;
      if (keepFraction && length <= kMaxNumberDigits) text[length++] = static_cast<char>(c);
    }
  }
  if (!anyDigit) return 0.0;
  if (extraIntegerDigits > 0) {
    text[length++] = 'e';
    length =
        static_cast<size_t>(std::to_chars(text + length, text + sizeof text, extraIntegerDigits).ptr - text);
  }
  double value = 0.0;
  if (std::from_chars(text, text + length, value).ec == std::errc::result_out_of_range) {
    value = extraIntegerDigits > 0 ? HUGE_VAL : 0.0;
  }
  return negative ? -value : value;
}

void CStreamReader::ReadName(AString& name) {
  name.clear();
  name.reserve(127);
  Next();  // the "/" (a dictionary key takes whatever byte stands there)
  for (int c = Peek(); c != kEnd && kClasses.of[c] == Regular; c = Peek()) {
    Next();
    if (c == '#') {
      // A "#" without two hex digits after it stands for itself: writers do leave such names,
      // and refusing one would lose the whole object around it.
      const uint64_t afterHash = m_active->Tell();
      const int high = HexValue(Peek());
      if (high >= 0) {
        Next();
        const int low = HexValue(Peek());
        if (low >= 0) {
          Next();
          name.push_back(static_cast<char>(high << 4 | low));
          continue;
        }
        m_active->Seek(afterHash);
      }
    }
    name.push_back(static_cast<char>(c));
  }
}

void CStreamReader::ReadLiteralString(AString& value) {
  value.clear();
  value.reserve(256);
  Next();  // "("
  size_t depth = 1;
  auto next = [this]() {
    const int c = Peek();
    if (c == kEnd) ThrowEngineError(ErrorInvalidFormat);
    Next();
    return c;
  };
  for (;;) {
    int c = next();
    switch (c) {
      case '(':
        ++depth;
        value.push_back('(');
        break;
      case ')':
        if (--depth == 0) {
          Decrypt(value);
          return;
        }
        value.push_back(')');
        break;
      case '\r':
        // Any line end inside a string is one LF, whichever bytes the file used.
        if (Peek() == '\n') Next();
        value.push_back('\n');
        break;
      case '\\':
        c = next();
        switch (c) {
          case 'n':
            value.push_back('\n');
            break;
          case 'r':
            value.push_back('\r');
            break;
          case 't':
            value.push_back('\t');
            break;
          case 'b':
            value.push_back('\b');
            break;
          case 'f':
            value.push_back('\f');
            break;
          case '\n':
            break;  // line continuation
          case '\r':
            if (Peek() == '\n') Next();
            break;
          default:
            if (IsOctal(c)) {
              unsigned code = static_cast<unsigned>(c - '0');
              for (int i = 0; i < 2 && IsOctal(Peek()); ++i)
                code = code << 3 | static_cast<unsigned>(next() - '0');
              value.push_back(static_cast<char>(code & 0xFF));
            } else {
              value.push_back(static_cast<char>(c));
            }
        }
        break;
      default:
        value.push_back(static_cast<char>(c));
    }
  }
}

void CStreamReader::ReadHexString(AString& value) {
  value.clear();
  value.reserve(256);
  auto digit = [this]() {
    const int c = Peek();
    const int v = c == kEnd ? -1 : HexValue(c);
    if (v < 0) ThrowEngineError(ErrorInvalidFormat);
    Next();
    return v;
  };
  for (;;) {
    SkipWhitespace();
    int c = Peek();
    if (c == kEnd) ThrowEngineError(ErrorInvalidFormat);
    if (c == '>') {
      Next();
      break;
    }
    const int high = digit();
    SkipWhitespace();
    c = Peek();
    if (c == '>') {
      Next();
      value.push_back(static_cast<char>(high << 4));
      break;
    }
    value.push_back(static_cast<char>(high << 4 | digit()));
  }
  Decrypt(value);
}

void CStreamReader::Decrypt(AString& value) {
  if (m_decryptor) m_decryptor->DecryptString(value, m_objNum, m_generation);
}

IObject* CStreamReader::ParseStreamAfter(IDictEntries* entries) {
  if (!MatchKeyword("stream")) return nullptr;
  while (Peek() == ' ') Next();
  if (Peek() == '\r') Next();
  if (Peek() == '\n') Next();
  if (Peek() == kEnd) return nullptr;
  const uint64_t start = m_active->Tell();

  uint64_t length = 0;
  {
    // Reading Length may load another object through this very reader.
    const uint32_t objNum = m_objNum, generation = m_generation;
    try {
      if (INumeric* number = entries->GetNumeric("Length")) length = SaturateToUInt64(number->GetReal());
    } catch (const IException& e) {
      // An unreadable Length object is as good as none: the data is found by its end.
      if (e.GetCode() != ErrorInvalidFormat) throw;
      length = 0;
    }
    m_objNum = objNum;
    m_generation = generation;
  }

  m_active->Seek(SaturatingAdd(start, length));
  for (int c = Peek(); c == '\r' || c == '\n'; c = Peek()) Next();
  // A Length that leads straight to "endobj" is trusted even though "endstream" is missing.
  const bool endsAtEndobj = length > 0 && PeekKeyword("endobj");
  if (!endsAtEndobj && !MatchKeyword("endstream")) {
    length = FindStreamEnd(start);
    entries->Set("Length", m_factory->CreateNumeric(static_cast<double>(length), true, true));
  }

  const ISmartPtr<IStream> window(CSmartStream::CreateView(m_activeStream.Get(), length, start));
  IStreamObject* stream = m_factory->CreateStream(entries, window, true);
  if (m_encrypted) stream->SetFlags(FlagEncrypted);
  return stream;
}

bool CStreamReader::AtObjectHeader() {
  const uint64_t at = m_active->Tell();
  uint32_t n = 0, g = 0;
  const bool found = ReadUInt(n) && ReadUInt(g) && MatchKeyword("obj");
  m_active->Seek(at);
  return found;
}

uint64_t CStreamReader::DataLengthBefore(uint64_t start, uint64_t end) {
  // The line end before the keyword or header belongs to the syntax, not to the data.
  if (end > start) {
    m_active->Seek(end - 1);
    const int last = Peek();
    if (last == '\n') {
      --end;
      if (end > start) {
        m_active->Seek(end - 1);
        if (Peek() == '\r') --end;
      }
    } else if (last == '\r') {
      --end;
    }
  }
  return end - start;
}

uint64_t CStreamReader::FindStreamEnd(uint64_t start) {
  // The data ends at the first "endstream endobj". Short of that, what comes before the next
  // object decides: a lone "endstream" first, else the last "endobj" (the data itself may
  // well hold the word, as in "(endobj) Tj"), else the next object's header. The search never
  // passes that header, so it cannot swallow the objects that follow.
  constexpr uint64_t kNone = UINT64_MAX;
  uint64_t loneEndstream = kNone;
  uint64_t lastEndobj = kNone;
  auto endBeforeNextObject = [&](uint64_t header) {
    if (loneEndstream != kNone) {
      const uint64_t length = DataLengthBefore(start, loneEndstream);
      m_active->Seek(loneEndstream + 9);
      return length;
    }
    if (lastEndobj != kNone) {
      const uint64_t length = DataLengthBefore(start, lastEndobj);
      m_active->Seek(lastEndobj);
      return length;
    }
    if (header == kNone) ThrowEngineError(ErrorInvalidFormat);
    const uint64_t length = DataLengthBefore(start, header);
    m_active->Seek(header);
    return length;
  };

  m_active->Seek(start);
  for (int c = Peek(); c != kEnd; c = Peek()) {
    if (c == '\n' || c == '\r') {
      Next();
      // An object header at the start of a line is the next object. Only a digit is looked
      // at: trying every line start would skip the same run of blank lines again and again.
      const uint64_t lineStart = m_active->Tell();
      if (IsDigit(Peek()) && AtObjectHeader()) return endBeforeNextObject(lineStart);
      continue;
    }
    if (c != 'e') {
      Next();
      continue;
    }
    const uint64_t at = m_active->Tell();
    if (MatchKeyword("endstream")) {
      const uint64_t after = m_active->Tell();
      if (MatchKeyword("endobj")) {
        const uint64_t length = DataLengthBefore(start, at);
        m_active->Seek(after);
        return length;
      }
      if (loneEndstream == kNone) loneEndstream = at;
    } else if (MatchKeyword("endobj")) {
      lastEndobj = at;
      // "endobj" followed by a header ends this object, on one line as well.
      SkipWhitespace();
      const uint64_t next = m_active->Tell();
      if (AtObjectHeader()) return endBeforeNextObject(next);
    }
    m_active->Seek(at + 1);
  }
  return endBeforeNextObject(kNone);
}

IObject* CStreamReader::ReadIndirectObject(uint32_t* objNum, uint32_t* generation) {
  uint32_t n = 0, g = 0;
  if (!ReadUInt(n) || !ReadUInt(g) || !MatchKeyword("obj")) ThrowEngineError(ErrorInvalidFormat);
  m_objNum = n;
  m_generation = g;
  IObject* value = ParseObject(false);
  if (!value) ThrowEngineError(ErrorInvalidFormat);
  value->SetFlags(static_cast<uint8_t>(value->GetFlags() | FlagIndirect));
  value->SetObjNum(n);
  const int32_t type = value->GetType();
  if (type == ObjectArray) {
    static_cast<IArray*>(value)->SetParent(nullptr);
  } else if (type == ObjectDictionary || type == ObjectStream) {
    static_cast<IDictionary*>(value)->SetParent(nullptr);
  }
  if (objNum) *objNum = n;
  if (generation) *generation = g;
  return value;
}

IObject* CStreamReader::ReadIndirectObjectAt(uint64_t offset, uint32_t expectedNum, uint32_t expectedGen,
                                             uint32_t* objNum) {
  m_active->Seek(SaturatingAdd(m_baseOffset, offset));
  uint32_t n = 0, g = 0;
  IObject* value = ReadIndirectObject(&n, &g);
  if (expectedNum != 0 && (n != expectedNum || g != expectedGen)) ThrowEngineError(ErrorInvalidFormat);
  if (objNum) *objNum = n;
  return value;
}

IObject* CStreamReader::ReadIndirectObjectHere(uint32_t* objNum, uint32_t* generation) {
  return ReadIndirectObject(objNum, generation);
}

}  // namespace PDF
}  // namespace TQ
