// Parses arbitrary bytes as a stylesheet (or, when the first byte is odd, as a style attribute),
// prints every selector, its specificity and every declaration's text, then releases the sheet.
// Any input gives a result; a crash, hang, sanitizer report or unbounded memory is not one.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/xhtml/css/stylesheet.h"

using namespace TQ;

namespace {

size_t Touch(const Platform::CssArray<CSS::CssDeclaration>* declarations) {
  size_t n = 0;
  for (uint32_t i = 0; declarations && i < declarations->count; ++i) {
    n += CSS::DeclarationText(declarations->items[i]).size();
    n += CSS::AreValuesSupported(declarations->items[i]);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const bool attribute = data[0] & 1;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(data + 1, static_cast<uint32_t>(size - 1));
  stream->Rewind();
  ISmartPtr<CSS::CStylesheet> sheet;
  try {
    if (attribute) {
      const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
      sheet = ISmartPtr<CSS::CStylesheet>::Adopt(CSS::CStylesheet::FromDeclarations(text.c_str()));
    } else {
      sheet = ISmartPtr<CSS::CStylesheet>::Adopt(CSS::CStylesheet::FromStream(stream.Get()));
    }
  } catch (const IException&) {
    return 0;  // a code page the converter refuses
  }
  if (!sheet) return 0;
  volatile size_t sink = Touch(sheet->GetDeclarations());
  for (uint32_t i = 0; i < sheet->GetRuleCount(); ++i) {
    const CSS::CssRule* rule = sheet->GetRule(i);
    for (uint32_t k = 0; k < CSS::GetSelectorCount(rule); ++k) {
      const CSS::CssSelector* selector = CSS::GetSelector(rule, k);
      sink = sink + CSS::SelectorToText(selector).size() + Platform::CssSelectorSpecificity(selector);
    }
    sink = sink + Touch(CSS::GetRuleDeclarations(rule));
  }
  for (uint32_t i = 0; i < sheet->GetImportCount(); ++i)
    if (!sheet->GetImportHref(i)) __builtin_trap();
  return 0;
}
