#pragma once
// Numbers given on the host's command line.

#include <cstdint>
#include <cstring>
#include <optional>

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

}  // namespace Sample
}  // namespace TQ
