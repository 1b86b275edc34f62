#pragma once
// Dotted form paths such as a.b[2].#c, split into their segments one at a time.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

struct FormPathSegment {
  // Into the cursor's copy of the path; null for the empty segment after the last.
  const char16_t* name = nullptr;
  // The number in a trailing "[n]" (leading digits; 0 when none), at most 2^31 - 1.
  int32_t index = 0;
  // 1 when the segment began with "#", which the name leaves out.
  uint8_t flag = 0;
};

class FormPathCursor {
 public:
  FormPathCursor() = default;
  explicit FormPathCursor(const char16_t* path) { Init(path); }

  // Copies the path and starts at its beginning; null is an empty path.
  void Init(const char16_t* path);
  // The next segment, or the empty one once the path is used up. Names stay valid until the
  // cursor is initialised again or destroyed.
  FormPathSegment NextSegment();

 private:
  WString m_path;
  // Position in m_path, or npos once used up.
  size_t m_cursor = WString::npos;
};

}  // namespace TQ
