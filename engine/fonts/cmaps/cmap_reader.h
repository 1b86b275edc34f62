#pragma once
// The scanner of CMap text. The engine does not run the PostScript of a CMap: it looks for the
// few keywords that open mapping sections and reads the hex codes, strings and numbers inside.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream_iterator.h"

namespace TQ {

class IStream;

class CCMapReader : public CStreamIterator {
 public:
  // Keywords and comment lines longer than these are cut: no section keyword is that long, and
  // a comment is only searched for a resource name.
  static constexpr uint32_t kMaxKeyword = 32;
  static constexpr uint32_t kMaxComment = 512;

  // Reads `stream` from its start.
  explicit CCMapReader(IStream* stream);

  bool AtEnd() const { return Tell() >= m_size; }
  // The current byte without moving; 0 at the end.
  uint8_t Peek() { return AtEnd() ? 0 : Advance(0); }

  // Skips white space and ends of line, and with `skipComments` also "%" to the end of its line.
  void SkipSpace(bool skipComments);
  // Two hex digits (white space may stand between them) as one byte. False when the next byte is
  // no hex digit (nothing consumed) or the second digit is missing (the first is lost).
  bool ReadHexByte(uint8_t& byte);
  // A hex code "<...>": its byte count (0 and nothing consumed when no "<" follows) and its last
  // four bytes, first byte highest. A missing ">" raises ErrorInvalidFormat.
  uint32_t ReadCode(uint32_t& value);
  // A hex string "<...>" appended to `pool` as an entry: a length unit, then the UTF-16 units
  // (first byte high; a final lone byte is a unit of its own). At most `maxUnits` units are kept,
  // the rest is read and dropped. False when no "<" follows; a missing ">" raises
  // ErrorInvalidFormat.
  bool ReadUnicode(tq_array<char16_t>& pool, uint32_t maxUnits);
  // Decimal digits; no digits give 0, values beyond 32 bits saturate.
  uint32_t ReadNumber();
  // The next keyword (a run of lower-case letters, whatever stands before it is skipped) or,
  // when "%%" follows the white space, the rest of that line (without "%%") as a comment. False
  // when the data ends first. The text stays valid until the next call.
  bool ReadKeyword(std::string_view& text, bool& isComment);

  static bool IsWhiteSpace(uint8_t c) { return c == 0 || c == 9 || c == 12 || c == 32; }
  static bool IsEndOfLine(uint8_t c) { return c == 10 || c == 13; }
  static bool IsKeywordLetter(uint8_t c) { return c >= 'a' && c <= 'z'; }
  // The value of a hex digit, or -1.
  static int32_t HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

 private:
  // Skips white space and ends of line inside a hex string.
  void SkipHexSpace();

  uint64_t m_size;
  char m_text[kMaxComment];
};

}  // namespace TQ
