#pragma once
// Numbers given on the host's command line.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace TQ {
namespace Sample {

// A decimal object, generation or page number; nothing for anything else.
inline std::optional<uint32_t> ParseNumber(const char* text) {
  if (!*text || std::strlen(text) > 10) return std::nullopt;
  uint64_t value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// "A-B" or "N": 1-based pages, inclusive and in order.
inline bool ParsePageSpan(const std::string& value, uint32_t& first, uint32_t& last) {
  const size_t dash = value.find('-');
  const auto a = ParseNumber(value.substr(0, dash).c_str());
  const auto b = dash == std::string::npos ? a : ParseNumber(value.substr(dash + 1).c_str());
  if (!a || !b || *a == 0 || *b < *a) return false;
  first = *a;
  last = *b;
  return true;
}

// "IN:A-B": a file and 1-based pages of it, the last colon separating the file from its pages.
inline bool ParseFilePages(const std::string& value, std::string& path, uint32_t& first, uint32_t& last) {
  const size_t colon = value.rfind(':');
  if (colon == std::string::npos || value.find('-', colon) == std::string::npos) return false;
  path = value.substr(0, colon);
  return ParsePageSpan(value.substr(colon + 1), first, last);
}

// "WxH", both sides from 1 to `maxSide`; views beyond it are a usage error.
inline bool ParseSize(const char* text, uint32_t& width, uint32_t& height, uint32_t maxSide) {
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  const std::string w(text, x);
  const std::optional<uint32_t> a = ParseNumber(w.c_str()), b = ParseNumber(x + 1);
  if (!a || !b || *a == 0 || *b == 0 || *a > maxSide || *b > maxSide) return false;
  width = *a;
  height = *b;
  return true;
}

}  // namespace Sample
}  // namespace TQ
