#include "engine/foundation/text/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/foundation/errors.h"

namespace TQ {

namespace {

// The value of a hexadecimal digit, or -1.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

struct RomanStep {
  uint32_t value;
  const char* text;
  bool repeat;  // written as often as it fits, else at most once
};

// Greedy table; within each group of subtractive forms only the first that fits is written,
// which the ordering by value gives for free since each one leaves less than the next.
constexpr RomanStep kRomanSteps[] = {
    {1000, "m", true}, {999, "im", false}, {995, "vm", false}, {990, "xm", false}, {900, "cm", false},
    {500, "d", false}, {499, "id", false}, {495, "vd", false}, {490, "xd", false}, {400, "cd", false},
    {100, "c", true},  {99, "ic", false},  {95, "vc", false},  {90, "xc", false},  {50, "l", false},
    {49, "il", false}, {45, "vl", false},  {40, "xl", false},  {10, "x", true},    {9, "ix", false},
    {5, "v", false},   {4, "iv", false},   {1, "i", true},
};

}  // namespace

namespace {

// The magnitude rounded half up in millionths, as whole and fraction. The fraction is exact on
// its own (the whole part is taken off a double below 2^33) before it is rounded.
void RoundToMillionths(double magnitude, uint64_t& whole, uint64_t& fraction) {
  whole = static_cast<uint64_t>(magnitude);
  fraction = static_cast<uint64_t>((magnitude - static_cast<double>(whole)) * 1000000.0 + 0.5);
  if (fraction >= 1000000) {
    ++whole;
    fraction = 0;
  }
}

// Below this magnitude a double's shortest digits, when they need six decimals or fewer, are
// within 2^-30 of it, so rounding the double itself to millionths gives the same digits.
constexpr double kMillionthsBound = 16777216.0;

}  // namespace

bool NumberTextMillionths(double value, uint64_t& millionths) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < kMillionthsBound)) return false;
  if (magnitude < 5e-7) {
    millionths = 0;
    return true;
  }
  uint64_t whole = 0, fraction = 0;
  RoundToMillionths(magnitude, whole, fraction);
  millionths = whole * 1000000 + fraction;
  return true;
}

size_t FormatNumber(double value, char (&text)[kNumberTextSize]) {
  if (!std::isfinite(value) || (value > -5e-7 && value < 5e-7)) {
    text[0] = '0';
    return 1;
  }
  char* out = text;
  if (value < 0) *out++ = '-';
  const double magnitude = std::fabs(value);
  uint64_t whole = 0, fraction = 0;
  if (magnitude >= kMillionthsBound) {
    // The shortest digits that read back as the same double. A decimal beyond them shows only
    // the binary rounding error (1234567890123 times a million has no exact double), so when
    // they need six decimals or fewer they are the text.
    char shortest[kNumberTextSize];
    const char* end =
        std::to_chars(shortest, shortest + sizeof shortest, magnitude, std::chars_format::fixed).ptr;
    const char* point = std::find(static_cast<const char*>(shortest), end, '.');
    if (end - point <= 7)
      return static_cast<size_t>(std::copy(static_cast<const char*>(shortest), end, out) - text);
    // More than six decimals: the double resolves millionths, so its magnitude is below 2^33.
  }
  RoundToMillionths(magnitude, whole, fraction);
  if (whole != 0) out = std::to_chars(out, text + kNumberTextSize, whole).ptr;
  if (fraction != 0) {
    *out++ = '.';
    char* last = out + 5;
    for (char* p = last; p >= out; --p, fraction /= 10) *p = static_cast<char>('0' + fraction % 10);
    while (*last == '0') --last;
    out = last + 1;
  }
  return static_cast<size_t>(out - text);
}

WString FormatLetterNumeral(uint32_t n, bool upperCase) {
  const char16_t base = upperCase ? u'A' : u'a';
  const uint32_t index = n == 0 ? 0 : (n - 1) % 26;
  return WString(1, static_cast<char16_t>(base + index));
}

WString FormatRomanNumeral(uint32_t n, bool upperCase) {
  WString out;
  for (const RomanStep& step : kRomanSteps) {
    // After "d" the remainder is below 500, so only one of each subtractive group can apply;
    // "l" and "v" can apply only once by the same reasoning.
    while (n >= step.value) {
      for (const char* p = step.text; *p; ++p) out.push_back(static_cast<char16_t>(upperCase ? *p - 32 : *p));
      n -= step.value;
      if (!step.repeat) break;
    }
  }
  return out;
}

uint64_t ParseBase32(const WString& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u'0') ++i;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    uint32_t digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'V') {
      digit = c - u'A' + 10;
    } else {
      break;
    }
    value = value * 32 + digit;
  }
  return value;
}

AString HexWStringToBytes(const WString& text) {
  if (text.size() % 2) ThrowEngineError(ErrorInvalidParam);
  AString bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) ThrowEngineError(ErrorInvalidParam);
    bytes.push_back(static_cast<char>((high << 4) | low));
  }
  return bytes;
}

AString HexToBytesLenient(const char16_t* chars, size_t count) {
  AString bytes;
  if (!chars || count < 2) return bytes;
  bytes.reserve(count / 2);
  for (size_t i = 0; i + 1 < count; i += 2) {
    int high = HexValue(chars[i]);
    int low = HexValue(chars[i + 1]);
    if (high < 0) high = 0xFF;
    if (low < 0) low = 0xFF;
    bytes.push_back(static_cast<char>(((high << 4) | low) & 0xFF));
  }
  return bytes;
}

WString BytesToHexWString(const uint8_t* bytes, size_t count) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  WString out;
  if (!bytes || count == 0) return out;
  out.resize(CheckedMul(count, 2));
  for (size_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

WString StringToHexWString(const AString& bytes) {
  return BytesToHexWString(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace TQ
