#pragma once
// One segment of a URI path with its percent-escapes decoded, for code that turns names from
// outside (package part names, application-package URIs) into names it may open.

#include <string>
#include <string_view>

namespace TQ {

enum PathSegmentFlags : unsigned {
  // An escaped control character (below 0x20) breaks the segment too.
  PathSegmentNoEscapedControls = 1,
};

// Appends `raw` to `out` with its "%XX" escapes decoded. False for a broken escape, an escaped
// "/", and a "\" or NUL written either way: each would let the decoded name step outside the
// segment it came in.
bool DecodePathSegment(std::string_view raw, std::string& out, unsigned flags = 0);

}  // namespace TQ
