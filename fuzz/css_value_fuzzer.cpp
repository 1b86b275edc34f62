// Reads arbitrary bytes as one CSS value text token by token, asking every question of each
// token. Reading must end (the reader only moves forward) and never touch memory outside the
// text; a crash, hang or sanitizer report fails.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/xhtml/css/value.h"

using namespace TQ;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  CSS::CValue value(std::string_view(reinterpret_cast<const char*>(data), size));
  volatile double sink = 0;
  // Every read moves past at least one byte or marks a list, so the reads are bounded.
  for (size_t reads = 0; reads <= 2 * size + 4; ++reads) {
    sink = sink + value.GetPoints() + value.IsValue() + value.IsAuto() + value.IsHorizontalAlign();
    sink = sink + value.GetText().size() + value.GetTextUtf8().size() + value.m_color.GetFloat(3);
    if (!value.Next()) return 0;
  }
  __builtin_trap();  // the reader stopped moving forward
}
