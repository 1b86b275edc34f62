// Reads arbitrary bytes as one CSS value text token by token, asking every question of each
// token, beside a reader replaying the tokens kept of the same text. Reading must end (the
// reader only moves forward), never touch memory outside the text, and the two readers must see
// the same tokens; a crash, hang, difference or sanitizer report fails.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/xhtml/css/value.h"

using namespace TQ;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CSS::CValue value(text);
  const CSS::CValueTokens tokens(text);
  CSS::CValue replayed(tokens);
  volatile double sink = 0;
  // Every read moves past at least one byte or marks a list, so the reads are bounded.
  for (size_t reads = 0; reads <= 2 * size + 4; ++reads) {
    sink = sink + value.GetPoints() + value.IsValue() + value.IsAuto() + value.IsHorizontalAlign();
    sink = sink + value.GetText().size() + value.GetTextUtf8().size() + value.m_color.GetFloat(3);
    if (replayed.m_kind != value.m_kind || replayed.m_group != value.m_group || replayed.m_id != value.m_id ||
        replayed.m_token != value.m_token || replayed.GetPoints() != value.GetPoints())
      __builtin_trap();
    const bool more = value.Next();
    if (replayed.Next() != more) __builtin_trap();
    if (!more) return 0;
  }
  __builtin_trap();  // the reader stopped moving forward
}
