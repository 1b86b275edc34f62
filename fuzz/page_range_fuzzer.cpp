// A page-range text and a page count become the sheet list of a print job: the first four bytes
// are the page count, the rest the text as UTF-16 units. Every sheet names a page of the
// document, and a list past the sheet limit is refused, never built.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/graphics/page_ranges.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t count = 0;
  std::memcpy(&count, data, 4);
  // Up to a few million pages: enough for every numbering path, small enough for the lists.
  count %= 1u << 22;
  TQ::WString text(reinterpret_cast<const char16_t*>(data + 4), (size - 4) / 2);
  constexpr uint32_t kMaxSheets = 1u << 20;
  try {
    const TQ::tq_vector<uint32_t> sheets = TQ::Graphics::ParsePageRanges(text.c_str(), count, kMaxSheets);
    if (sheets.size() > kMaxSheets) std::abort();
    for (uint32_t page : sheets)
      if (page >= count) std::abort();
  } catch (const TQ::IException&) {
  }
  return 0;
}
