/*
 * Cuts a dotted path into segments inside the cursor's own copy: each call overwrites the next dot
 * and the opening bracket with terminators, so names are plain pointers into one buffer.
 */
#include "engine/metadata/text/form_path.h"

#include <cstdint>

namespace TQ {

void FormPathCursor::Init(const char16_t* path) {
  m_path = path ? path : u"";
  m_cursor = 0;
}

FormPathSegment FormPathCursor::NextSegment() {
  FormPathSegment segment;
  if (m_cursor == WString::npos) return segment;
  const size_t start = m_cursor;
  size_t end = m_path.find(u'.', start);
  // The last segment; an empty path or a trailing dot still gives one, with an empty name that is
  // not null.
  if (end == WString::npos) {
    end = m_path.size();
    m_cursor = WString::npos;
  } else {
    m_path[end] = 0;
    m_cursor = end + 1;
  }
  if (end > start && m_path[end - 1] == u']') {
    const size_t open = m_path.rfind(u'[', end - 1);
    if (open != WString::npos && open >= start) {
      int64_t index = 0;
      for (size_t i = open + 1; i < end && m_path[i] >= u'0' && m_path[i] <= u'9'; ++i) {
        index = index * 10 + (m_path[i] - u'0');
        // Capping at every digit also keeps the next multiplication within 64 bits.
        if (index > INT32_MAX) index = INT32_MAX;
      }
      segment.index = static_cast<int32_t>(index);
      m_path[open] = 0;
    }
  }
  size_t name = start;
  if (name < m_path.size() && m_path[name] == u'#') {
    segment.flag = 1;
    ++name;
  }
  segment.name = m_path.c_str() + name;
  return segment;
}

}  // namespace TQ
