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

// The decoded bytes one piece of content (page, form, appearance) is read from: past them the
// rest is left out and the content tells that it is not whole, so that a stream inflating to
// gigabytes is never held whole. Process-wide; 256 MB unless set.
constexpr uint64_t kDefaultContentByteLimit = uint64_t{256} << 20;
uint64_t GetContentByteLimit();
// 0 restores the default.
void SetContentByteLimit(uint64_t limit);

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
