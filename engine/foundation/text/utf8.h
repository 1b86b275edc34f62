#pragma once
// UTF-16 text as UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace TQ {

// Appends one code point (at most U+10FFFF) in UTF-8.
template <class Out>
void AppendUtf8(Out& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point starting at text[i], i moved past it; a unit of a broken surrogate pair gives
// `broken`.
inline uint32_t NextCodePoint(std::u16string_view text, size_t& i, uint32_t broken = 0xFFFD) {
  const uint32_t c = text[i++];
  if (c >= 0xD800 && c < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000)
    return 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
  return c >= 0xD800 && c < 0xE000 ? broken : c;
}

// UTF-16 as UTF-8; a unit of a broken surrogate pair becomes U+FFFD.
template <class Out = std::string>
Out Utf16ToUtf8(std::u16string_view text) {
  Out out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) AppendUtf8(out, NextCodePoint(text, i));
  return out;
}

}  // namespace TQ
