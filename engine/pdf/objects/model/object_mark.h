#pragma once
// A scoped mark on a PDF object: sets one flag bit for as long as the guard lives and puts the
// bit back as it was found on every exit, exceptions included. Walks that recurse through
// objects (forms drawn inside forms, glyph procedures, soft masks) use it to see an object they
// are already inside; a mark that was already set stays set when the guard ends, so nested
// guards on one object never clear their outer guard's mark.

#include <cstdint>

#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

class CObjectMark {
 public:
  // A null object makes a guard that does nothing.
  CObjectMark(IObject* object, uint8_t flag) : m_object(object), m_flag(flag) {
    if (!m_object) return;
    const uint8_t flags = m_object->GetFlags();
    m_wasSet = (flags & m_flag) != 0;
    if (!m_wasSet) m_object->SetFlags(static_cast<uint8_t>(flags | m_flag));
  }
  ~CObjectMark() {
    if (m_object && !m_wasSet) m_object->SetFlags(static_cast<uint8_t>(m_object->GetFlags() & ~m_flag));
  }
  CObjectMark(const CObjectMark&) = delete;
  CObjectMark& operator=(const CObjectMark&) = delete;

  // Whether the object carried the mark before this guard: the walk is already inside it.
  bool WasSet() const { return m_wasSet; }

 private:
  IObject* m_object;
  uint8_t m_flag;
  bool m_wasSet = false;
};

}  // namespace PDF
}  // namespace TQ
