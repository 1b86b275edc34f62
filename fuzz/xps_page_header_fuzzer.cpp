// Reads arbitrary bytes as the start of a FixedPage part with the start-tag scan and, where the
// scan decides, with the engine's XML reader too: a page the reader reads must give the scan's
// attribute values, and every cut of the bytes must ask for more or decide as the whole does. A
// disagreement, crash or sanitizer report is a failure.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xps/fixed_page_header.h"

using namespace TQ;
using namespace TQ::XPS;

namespace {

bool Same(const char16_t* parsed, bool has, const WString& scanned) {
  if (!has || !parsed) return !has && !parsed;
  return std::u16string_view(parsed) == std::u16string_view(scanned.data(), scanned.size());
}

bool Same(const FixedPageHeader& a, const FixedPageHeader& b) {
  return a.hasWidth == b.hasWidth && a.hasHeight == b.hasHeight && a.hasContentBox == b.hasContentBox &&
         a.width == b.width && a.height == b.height && a.contentBox == b.contentBox;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  FixedPageHeader whole;
  const HeaderScan scan = ScanFixedPageHeader(data, size, true, whole);
  // Cuts at a few places: every length would make long inputs quadratic.
  for (size_t cut : {size / 2, size / 3, size - size / 4, size ? size - 1 : 0}) {
    FixedPageHeader part;
    const HeaderScan start = ScanFixedPageHeader(data, cut, false, part);
    if (start == HeaderScan::NeedMore) continue;
    if (start != scan || (start == HeaderScan::Found && !Same(part, whole))) std::abort();
  }
  if (scan != HeaderScan::Found) return 0;
  XML::Document document;
  try {
    document.LoadFromText(data, static_cast<uint32_t>(size));
  } catch (const IException&) {
    // Damage after the start tag is the full parse's to find.
    return 0;
  }
  const XML::Node* root = document.GetRoot();
  if (!root || !root->GetName() || std::u16string_view(root->GetName()) != u"FixedPage") std::abort();
  if (!Same(root->GetAttribute(u"Width"), whole.hasWidth, whole.width) ||
      !Same(root->GetAttribute(u"Height"), whole.hasHeight, whole.height) ||
      !Same(root->GetAttribute(u"ContentBox"), whole.hasContentBox, whole.contentBox))
    std::abort();
  return 0;
}
