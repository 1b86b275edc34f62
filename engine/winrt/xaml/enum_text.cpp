#include "engine/winrt/xaml/enum_text.h"

namespace TQ::UWP {

namespace {

// White space as the regular expressions of markup conversions know it.
bool IsBlank(char16_t c) {
  switch (c) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The number at the start of `piece`; false when it does not begin with one or it does not fit.
bool ReadNumber(std::u16string_view piece, int32_t& value) {
  size_t i = 0;
  while (i < piece.size() && IsBlank(piece[i])) ++i;
  bool negative = false;
  if (i < piece.size() && (piece[i] == u'+' || piece[i] == u'-')) negative = piece[i++] == u'-';
  if (i >= piece.size() || piece[i] < u'0' || piece[i] > u'9') return false;
  // Stops at the first digit past the range, so a megabyte of digits costs no more than eleven.
  int64_t magnitude = 0;
  for (; i < piece.size() && piece[i] >= u'0' && piece[i] <= u'9'; ++i) {
    magnitude = magnitude * 10 + (piece[i] - u'0');
    if (magnitude > int64_t{INT32_MAX} + 1) return false;
  }
  if (!negative && magnitude > INT32_MAX) return false;
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

}  // namespace

bool ParseEnumText(std::u16string_view text, const EnumNameLookup& lookup, uint32_t& result) {
  result = 0;
  // The text without its white space at both ends; the pieces are then split at the commas, each
  // with the white space around it.
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  bool anyPiece = false;
  uint32_t combined = 0;
  size_t start = begin;
  while (start <= end) {
    size_t comma = start;
    while (comma < end && text[comma] != u',') ++comma;
    size_t pieceEnd = comma;
    if (comma < end) {
      while (pieceEnd > start && IsBlank(text[pieceEnd - 1])) --pieceEnd;
    }
    const std::u16string_view piece = text.substr(start, pieceEnd - start);
    if (!piece.empty()) {
      anyPiece = true;
      int32_t value = 0;
      if (!lookup || !lookup(piece, value)) {
        if (!ReadNumber(piece, value)) return false;
      }
      combined |= static_cast<uint32_t>(value);
    }
    if (comma >= end) break;
    start = comma + 1;
    while (start < end && IsBlank(text[start])) ++start;
  }
  if (!anyPiece) return false;
  result = combined;
  return true;
}

}  // namespace TQ::UWP
