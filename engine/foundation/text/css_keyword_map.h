#pragma once
// The keywords of CSS property values with their kind and their code within the kind, as the
// CSS value parser tests them. Keywords match exactly and case-sensitively: the parser lowers
// a value before it looks it up.

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

struct CssKeywordRow {
  const char* keyword;
  int32_t kind;
  int32_t code;
};

inline constexpr size_t kCssKeywordCount = 141;

// The source rows, in the order the map is built from them.
extern const CssKeywordRow CssKeywordTable[kCssKeywordCount];

// Keyword → (kind, code). Built from CssKeywordTable on first use (programs that never read CSS
// do not build it) and never changed afterwards, so any thread may read it. Keys view the table's
// static texts; find() takes any string-like key.
using CssKeywordMapType = tq_map<std::string_view, std::pair<int32_t, int32_t>, std::less<>>;
const CssKeywordMapType& CssKeywordMap();

}  // namespace TQ
