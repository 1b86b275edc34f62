/*
 * Orders header versions bytewise: "1.4" is below "1.5", "1.5" is not below itself, and "1." is
 * below through its length.
 */
#include "engine/pdf/objects/save/save_options.h"

#include <algorithm>
#include <cstring>

namespace TQ {
namespace PDF {

bool VersionBelow(const AString& version, const char* other) {
  const size_t n = std::min<size_t>(version.size(), 3);
  const int order = std::memcmp(version.data(), other, std::min(n, std::strlen(other)));
  if (order != 0) return order < 0;
  return version.size() < 3;
}

}  // namespace PDF
}  // namespace TQ
