#include "engine/foundation/text/path_segment.h"

namespace TQ {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool DecodePathSegment(std::string_view raw, std::string& out, unsigned flags) {
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '%') {
      const int high = i + 2 < raw.size() ? HexValue(raw[i + 1]) : -1;
      const int low = high >= 0 ? HexValue(raw[i + 2]) : -1;
      if (high < 0 || low < 0) return false;
      c = static_cast<char>(high * 16 + low);
      i += 2;
      if (c == '/') return false;
      if ((flags & PathSegmentNoEscapedControls) && static_cast<unsigned char>(c) < 0x20) return false;
    }
    if (c == '\\' || c == '\0') return false;
    out += c;
  }
  return true;
}

}  // namespace TQ
