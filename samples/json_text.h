#pragma once
// JSON values of the host's one-line reports.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/text/utf8.h"

namespace TQ {
namespace Sample {

// A number in at most six significant digits, never "-0"; null for infinities and NaN, which
// JSON has no token for.
inline std::string JsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v == 0 ? 0.0 : v);
  return text;
}

namespace Detail {

inline void AppendEscape(std::string& out, uint32_t unit) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04X", unit);
  out += escape;
}

// Quote and backslash escaped, control characters as \u00XX; true when the character was written.
inline bool AppendSimple(std::string& out, uint32_t c) {
  if (c == '"' || c == '\\') {
    out += '\\';
    out += static_cast<char>(c);
    return true;
  }
  if (c < 0x20) {
    AppendEscape(out, c);
    return true;
  }
  return false;
}

}  // namespace Detail

// UTF-8 text as a JSON string.
inline std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (!Detail::AppendSimple(out, c)) out += static_cast<char>(c);
  }
  return out + "\"";
}

// Bytes of unknown encoding: printable ASCII as it is, every other byte as \u00XX.
inline std::string JsonBytes(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (Detail::AppendSimple(out, c)) continue;
    if (c >= 0x7F) {
      Detail::AppendEscape(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// UTF-16 text as a JSON string in UTF-8; lone surrogates are escaped. With asciiOnly every unit
// past ASCII is escaped instead.
inline std::string JsonText(std::u16string_view text, bool asciiOnly = false) {
  constexpr uint32_t kBroken = 0xFFFFFFFF;
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const uint32_t unit = text[i];
    if (unit < 0x80 || asciiOnly) {
      ++i;
      if (Detail::AppendSimple(out, unit)) continue;
      if (unit < (asciiOnly ? 0x7Fu : 0x80u)) {
        out += static_cast<char>(unit);
      } else {
        Detail::AppendEscape(out, unit);
      }
      continue;
    }
    const uint32_t c = NextCodePoint(text, i, kBroken);
    if (c == kBroken) {
      Detail::AppendEscape(out, unit);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out + "\"";
}

}  // namespace Sample
}  // namespace TQ
