// Takes the input as search options, a pattern and a text: the first byte gives the options (bits
// 1, 2 and 4 as the search provider reads them; 0x80 reads the rest as UTF-16LE code units, so
// that lone surrogates and characters past Latin-1 come in, instead of one unit per byte), a NUL
// unit ends the pattern and the text follows, split into pages at form feeds. The text is
// matched at once, then searched forwards and backwards with contexts and a replacement. Any
// engine error is an acceptable answer; a crash, hang, sanitizer report or runaway memory is not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/regions/region.h"
#include "fuzz/fuzz_step.h"
#include "tests/common/text_pages.h"

namespace {

using namespace TQ;

std::u16string Units(const uint8_t* data, size_t size, bool wide) {
  std::u16string units;
  if (!wide) return std::u16string(data, data + size);
  for (size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 16) return 0;
  const uint32_t options = data[0] & 0x07;
  const std::u16string input = Units(data + 1, size - 1, data[0] & 0x80);
  const size_t end = input.find(u'\0');
  if (end == 0 || end == std::u16string::npos) return 0;
  const std::u16string pattern = input.substr(0, end);
  const std::u16string text = input.substr(end + 1);

  Fuzz::Step([&] {
    CSearchProvider::TextContainsMatch(WString(text.data(), text.size()),
                                       WString(pattern.data(), pattern.size()), options);
  });

  std::vector<std::u16string> pages(1);
  for (char16_t c : text) {
    if (c == u'\f' && pages.size() < 8) {
      pages.emplace_back();
    } else {
      pages.back().push_back(c);
    }
  }
  ISmartPtr<Testing::CTextPages> provider = MakeRef<Testing::CTextPages>(pages);
  ISmartPtr<CSearchProvider> search = MakeRef<CSearchProvider>(provider.Get());
  Fuzz::Step([&] { search->Start(pattern.c_str(), 0, options); });
  // Every step either finds a match or moves the cursor on; the bound only guards the fuzzer.
  for (int step = 0; step < 4096; ++step) {
    bool found = false;
    bool failed = true;
    Fuzz::Step([&] {
      found = search->FindNext(nullptr);
      failed = false;
    });
    if (!found && !failed) break;
    if (!found) continue;
    ISmartPtr<IStr> context = search->GetContext(step % 64);
    ISmartPtr<Graphics::IRegion> bounds = ISmartPtr<Graphics::IRegion>::Adopt(search->GetMatchBounds());
    if (step == 1) Fuzz::Step([&] { search->Replace(pattern.c_str(), 0); });
  }
  for (int step = 0; step < 4096; ++step) {
    bool found = false;
    bool failed = true;
    Fuzz::Step([&] {
      found = search->FindPrev(nullptr);
      failed = false;
    });
    if (!found && !failed) break;
  }
  return 0;
}
