// Parses arbitrary UTF-16 text as a reference, alone and against a base taken from the input's
// first line, then joins, compares, measures, escapes and unescapes it. Any engine error is an
// acceptable answer; a crash, hang or sanitizer report is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/xhtml/url_parts.h"

using namespace TQ;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  WString text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  const size_t line = text.find(u'\n');
  const WString first = text.substr(0, line);
  const WString second = line == WString::npos ? WString() : text.substr(line + 1);
  try {
    const CUrlParts base(first, nullptr);
    const CUrlParts folder = base.GetFolder();
    CUrlParts parts(second, &folder);
    (void)parts.ToString(false);
    (void)parts.Equivalent(base);
    (void)parts.Equals(base);
    (void)parts.DepthBelow(base);
    (void)parts.IsWeb();
    (void)parts.Normalized();
    parts.Escape();
    parts.Unescape();
    (void)CUrlParts(parts.ToString(true), &folder).ToString(true);
  } catch (const IException&) {
  }
  return 0;
}
