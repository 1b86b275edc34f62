#pragma once
// The start tag of a FixedPage read straight from the first bytes of its part, for a page listing
// that needs the page's size and nothing of its content. The scan decides only where the XML
// reader would read the same attribute values: plain UTF-8 (with or without its byte order mark)
// under a declaration that names no other encoding, comments and white space before the root, and
// a start tag without entity or character references. Everything else (another encoding, a
// document type, processing instructions, references, names outside ASCII, a tag the reader would
// refuse) is left to the full parse.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ::XPS {

// The root attributes the listing reads, with their values as the XML reader hands them out
// (white space characters normalised to spaces; an empty value is no value).
struct FixedPageHeader {
  WString width, height, contentBox;
  bool hasWidth = false, hasHeight = false, hasContentBox = false;
};

enum class HeaderScan {
  // The start tag closed inside the bytes: the header holds its attributes.
  Found,
  // The bytes end inside what the scan reads; more of them may decide.
  NeedMore,
  // Only the full parse can tell (or refuse) this page.
  Undecided,
};

// Scans `size` bytes from the start of a FixedPage part; `complete` says they are the whole part.
HeaderScan ScanFixedPageHeader(const uint8_t* data, size_t size, bool complete, FixedPageHeader& header);

}  // namespace TQ::XPS
