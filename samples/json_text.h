#pragma once
// JSON values of the host's one-line reports.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

// The strings of a JSON text, in order, each marked when a colon follows it (a key).
struct JsonToken {
  std::string text;
  bool key;
};

// The strings as UTF-8, escapes resolved (a \u surrogate pair as one character); false for a
// string left open or a broken escape.
inline bool ReadJsonStrings(const std::string& json, std::vector<JsonToken>& tokens) {
  auto hex = [&](size_t at, uint32_t& unit) {
    if (at + 4 > json.size()) return false;
    unit = 0;
    for (size_t k = at; k < at + 4; ++k) {
      const char c = json[k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      unit = unit * 16 + static_cast<uint32_t>(digit);
    }
    return true;
  };
  for (size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '"') continue;
    std::string text;
    for (++i; i < json.size() && json[i] != '"'; ++i) {
      if (json[i] != '\\') {
        text += json[i];
        continue;
      }
      if (++i >= json.size()) return false;
      const char escaped = json[i];
      if (escaped == 'u') {
        uint32_t unit = 0, low = 0;
        if (!hex(i + 1, unit)) return false;
        i += 4;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 2 < json.size() && json[i + 1] == '\\' &&
            json[i + 2] == 'u' && hex(i + 3, low) && low >= 0xDC00 && low < 0xE000) {
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        AppendUtf8(text, unit);
      } else {
        text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'r' ? '\r' : escaped;
      }
    }
    if (i >= json.size()) return false;
    const size_t next = json.find_first_not_of(" \t\r\n", i + 1);
    tokens.push_back({text, next != std::string::npos && json[next] == ':'});
  }
  return true;
}

}  // namespace Sample
}  // namespace TQ
