#pragma once
// Limits shared by everything that reads or walks content: nested arrays, dictionaries, forms,
// patterns and glyph procedures all count against the same depth.

#include <cstdint>

namespace TQ {
namespace PDF {
namespace Content {

// The deepest nesting a content walk follows. A parse that goes deeper raises
// ErrorInvalidFormat; a walk skips the deeper object.
constexpr uint32_t kMaxContentNesting = 64;

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
