// Reads arbitrary bytes as a page count (the first four bytes) and a page-range text (the rest,
// as UTF-16), and selects pages with it twice: through the range parser and through a fragment
// document over a source of that many pages. Every selected page must exist, the two routes must
// agree, and a selection past the limit must be refused before it is built. An engine error is
// an acceptable answer; a crash, hang, sanitizer report or unbounded allocation is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/documents/fragment_document.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/page_ranges.h"
#include "fuzz/fuzz_step.h"
#include "tests/documents/paged_fixtures.h"

using namespace TQ;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t count = 0;
  std::memcpy(&count, data, 4);
  // Sources as large as documents get, with room for ranges that run past them.
  count %= 1u << 20;
  std::u16string text((size - 4) / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data + 4, text.size() * 2);
  // The parser takes zero-terminated text: an embedded zero ends it, as it would for a caller.
  const std::u16string terminated(text.c_str());

  tq_vector<uint32_t> pages;
  bool parsed = false;
  Fuzz::Step([&] {
    pages = Graphics::ParsePageRanges(terminated.c_str(), count);
    parsed = true;
  });
  if (parsed) {
    if (pages.size() > Graphics::kMaxRangePages) std::abort();
    for (uint32_t page : pages)
      if (page >= count) std::abort();
  }

  // The same text over a fragment of a source with that many pages.
  auto source = MakeRef<Testing::CSpySource>();
  source->pages = count;
  auto fragment = MakeRef<CFragmentDocument>();
  Fuzz::Step([&] {
    fragment->Open(source.Get(), terminated.c_str());
    auto view = ISmartPtr<Viewer::IViewableDocument>::Adopt(fragment->CreateViewable());
    const uint32_t shown = view->GetPageCount();
    if (!parsed || shown != pages.size()) std::abort();
    for (uint32_t i = 0; i < shown && i < 64; ++i)
      if (fragment->GetSourcePage(i) != pages[i]) std::abort();
  });
  return 0;
}
