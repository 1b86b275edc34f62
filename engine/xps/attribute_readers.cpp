#include "engine/xps/attribute_readers.h"

#include <charconv>
#include <cstdint>

#include "engine/foundation/errors.h"

namespace TQ::XPS {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Significant digits kept of a mantissa; later ones only scale it. A double holds 17, so the
// value read is the same as from the whole text.
constexpr int kKeptDigits = 40;
// An exponent this large already gives 0 or an infinity: longer ones stop growing there.
constexpr int64_t kExponentLimit = 1000000;

}  // namespace

void AppendMarkupNumber(WString& text, double value) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

double ParseNumberAt(const char16_t*& cursor, const char16_t* end) {
  const char16_t* p = cursor;
  if (!p || !end) return 0;
  while (p < end && IsBlank(*p)) ++p;

  // The number is rewritten in a bounded narrow buffer (sign, kept digits, exponent), so that a
  // run of millions of digits costs one pass and no memory.
  char text[kKeptDigits + 32];
  int length = 0;
  if (p < end && (*p == u'-' || *p == u'+')) {
    if (*p == u'-') text[length++] = '-';
    ++p;
  }
  int kept = 0;
  int64_t scale = 0;  // power of ten the kept digits are to be multiplied with
  bool digits = false;
  bool leading = true;
  auto take = [&](char16_t c, bool fraction) {
    digits = true;
    if (leading && c == u'0') {
      if (fraction && scale > -kExponentLimit) --scale;
      return;
    }
    leading = false;
    if (kept < kKeptDigits) {
      text[length++] = static_cast<char>(c);
      ++kept;
      if (fraction) --scale;
    } else if (!fraction && scale < kExponentLimit) {
      ++scale;
    }
  };
  while (p < end && IsDigit(*p)) take(*p++, false);
  if (p < end && *p == u'.') {
    ++p;
    while (p < end && IsDigit(*p)) take(*p++, true);
  }
  if (!digits) return 0;
  if (p < end && (*p == u'e' || *p == u'E')) {
    const char16_t* q = p + 1;
    bool negative = false;
    if (q < end && (*q == u'-' || *q == u'+')) negative = *q++ == u'-';
    if (q < end && IsDigit(*q)) {
      int64_t exponent = 0;
      while (q < end && IsDigit(*q)) {
        if (exponent < kExponentLimit) exponent = exponent * 10 + (*q - u'0');
        ++q;
      }
      scale += negative ? -exponent : exponent;
      p = q;
    }
  }
  cursor = p;
  if (kept == 0) return length > 0 ? -0.0 : 0.0;
  text[length++] = 'e';
  const std::to_chars_result written = std::to_chars(text + length, text + sizeof text, scale);
  double value = 0;
  const std::from_chars_result read = std::from_chars(text, written.ptr, value);
  if (read.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value unset past the range: an infinity above it, zero below.
    const bool negative = text[0] == '-';
    const double magnitude = scale > 0 ? __builtin_inf() : 0.0;
    return negative ? -magnitude : magnitude;
  }
  return value;
}

namespace {

template <class Char>
int HexDigit(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <class Char>
size_t ReadHexBytes(const Char*& cursor, const Char* end, uint8_t* bytes, size_t capacity) {
  const Char* at = cursor;
  while (at < end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n')) ++at;
  size_t count = 0;
  while (count < capacity && at < end) {
    if (*at == '-') {
      ++at;
      continue;
    }
    const int high = HexDigit(*at);
    if (high < 0 || at + 1 >= end) break;
    const int low = HexDigit(at[1]);
    if (low < 0) ThrowEngineError(ErrorInvalidFormat);
    bytes[count++] = static_cast<uint8_t>(high * 16 + low);
    at += 2;
  }
  cursor = at;
  return count;
}

}  // namespace

size_t ParseHexBytes(const char16_t*& cursor, const char16_t* end, uint8_t* bytes, size_t capacity) {
  return ReadHexBytes(cursor, end, bytes, capacity);
}

size_t ParseHexBytes(const char*& cursor, const char* end, uint8_t* bytes, size_t capacity) {
  return ReadHexBytes(cursor, end, bytes, capacity);
}

}  // namespace TQ::XPS
