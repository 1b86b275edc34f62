// Reads arbitrary bytes (UTF-16, two bytes a unit) as a text of the tool-mode enumeration, as the
// markup's text converter does. A refusal is an acceptable answer; a crash, hang or an answer
// that changes when the text is read again is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/winrt/xaml/enum_text.h"
#include "engine/winrt/xaml/xaml_type_tables.h"

namespace {

bool Lookup(std::u16string_view name, int32_t& value) {
  for (const auto& row : TQ::pdf_orvane_XamlTypeInfo::kXamlEnumValues) {
    if (row.name == name) {
      value = row.value;
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (2u << 20)) return 0;
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  uint32_t first = 0, second = 0;
  const bool read = TQ::UWP::ParseEnumText(text, Lookup, first);
  if (read != TQ::UWP::ParseEnumText(text, Lookup, second) || first != second) std::abort();
  // The same text with ASCII bytes as units: the seeds' form.
  std::u16string narrow(data, data + size);
  TQ::UWP::ParseEnumText(narrow, Lookup, first);
  return 0;
}
