/*
 * Turns the bytes of a CMap stream into codes, text units, numbers and keywords, looking one byte
 * ahead and never backing up. CUMap calls ReadCode and ReadUnicode in turn inside a section; a
 * count of 0 or a false result, as at the closing keyword, ends it with that keyword unread. Input
 * that breaks off inside "<...>" throws instead. Keywords and comment lines share m_text, so each
 * ReadKeyword call overwrites the last text.
 */
#include "engine/fonts/cmaps/cmap_reader.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

// A null stream gets size 0, so AtEnd holds at once and Peek never reads.
CCMapReader::CCMapReader(IStream* stream)
    : CStreamIterator(stream, 0), m_size(stream ? stream->GetSize() : 0), m_text{} {}

void CCMapReader::SkipSpace(bool skipComments) {
  while (!AtEnd()) {
    const uint8_t c = Peek();
    if (IsWhiteSpace(c) || IsEndOfLine(c)) {
      ReadByte();
    } else if (c == '%' && skipComments) {
      while (!AtEnd() && !IsEndOfLine(Peek())) ReadByte();
    } else {
      return;
    }
  }
}

// Unlike SkipSpace, this knows no comments: a "%" between hex digits stops the digits, and the
// callers then throw because it is not ">".
void CCMapReader::SkipHexSpace() {
  while (!AtEnd()) {
    const uint8_t c = Peek();
    if (!IsWhiteSpace(c) && !IsEndOfLine(c)) return;
    ReadByte();
  }
}

bool CCMapReader::ReadHexByte(uint8_t& byte) {
  SkipHexSpace();
  if (AtEnd()) return false;
  const int32_t high = HexValue(Peek());
  if (high < 0) return false;
  ReadByte();
  SkipHexSpace();
  if (AtEnd()) return false;
  const int32_t low = HexValue(Peek());
  if (low < 0) return false;
  ReadByte();
  byte = static_cast<uint8_t>(high << 4 | low);
  return true;
}

uint32_t CCMapReader::ReadCode(uint32_t& value) {
  SkipSpace(true);
  value = 0;
  if (AtEnd() || Peek() != '<') return 0;
  ReadByte();
  uint32_t count = 0;
  uint8_t byte = 0;
  while (ReadHexByte(byte)) {
    // <8140> gives 0x8140 and count 2.
    value = value << 8 | byte;
    // Counting stops past what any caller accepts, so that a long code cannot wrap the count.
    if (count <= 4) ++count;
  }
  if (AtEnd() || Peek() != '>') ThrowEngineError(ErrorInvalidFormat);
  ReadByte();
  return count;
}

bool CCMapReader::ReadUnicode(tq_array<char16_t>& pool, uint32_t maxUnits) {
  SkipSpace(true);
  if (AtEnd() || Peek() != '<') return false;
  ReadByte();
  const uint32_t start = pool.Count();
  // Holds the place of the length unit, which is known only after the loop; <> leaves an entry of
  // length 0.
  pool.Append(char16_t{0});
  uint32_t length = 0;
  uint8_t high = 0;
  while (ReadHexByte(high)) {
    uint8_t low = 0;
    char16_t unit;
    bool last = false;
    if (ReadHexByte(low)) {
      unit = static_cast<char16_t>(high << 8 | low);
    } else {
      // <004142> ends here: its units are 0x0041 and 0x0042.
      unit = high;
      last = true;
    }
    if (length < maxUnits) {
      pool.Append(unit);
      ++length;
    }
    if (last) break;
  }
  pool[start] = static_cast<char16_t>(length);
  if (AtEnd() || Peek() != '>') ThrowEngineError(ErrorInvalidFormat);
  ReadByte();
  return true;
}

uint32_t CCMapReader::ReadNumber() {
  SkipSpace(true);
  uint64_t value = 0;
  while (!AtEnd()) {
    const uint8_t c = Peek();
    if (c < '0' || c > '9') break;
    ReadByte();
    value = value * 10 + (c - '0');
    // Clamping after each digit keeps the next product within 64 bits, however many digits follow.
    if (value > UINT32_MAX) value = UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

bool CCMapReader::ReadKeyword(std::string_view& text, bool& isComment) {
  isComment = false;
  for (;;) {
    while (!AtEnd() && (IsWhiteSpace(Peek()) || IsEndOfLine(Peek()))) ReadByte();
    if (AtEnd()) return false;
    if (Peek() != '%') break;
    ReadByte();
    if (AtEnd() || Peek() != '%') {
      // A plain comment: its words are scanned like any other text.
      break;
    }
    ReadByte();
    uint32_t length = 0;
    // The line is consumed to its end even when cut, so its tail is not scanned for keywords.
    while (!AtEnd() && !IsEndOfLine(Peek())) {
      const uint8_t c = ReadByte();
      if (length < kMaxComment) m_text[length++] = static_cast<char>(c);
    }
    if (length > 0) {
      text = std::string_view(m_text, length);
      isComment = true;
      return true;
    }
  }
  while (!AtEnd() && !IsKeywordLetter(Peek())) ReadByte();
  if (AtEnd()) return false;
  uint32_t length = 0;
  // A capital or digit ends the run: "CMapName" yields "ap", then "ame".
  while (!AtEnd() && IsKeywordLetter(Peek())) {
    const uint8_t c = ReadByte();
    if (length < kMaxKeyword) m_text[length++] = static_cast<char>(c);
  }
  text = std::string_view(m_text, length);
  return true;
}

}  // namespace TQ
