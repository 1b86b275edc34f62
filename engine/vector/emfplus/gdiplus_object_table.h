#pragma once
// The EMF+ importer's objects by id. One slot per id, as metafile players keep them: a new object
// under an id replaces whatever that id held, whatever its type, and a lookup that expects
// another type finds nothing.

#include <array>
#include <cstdint>

#include "engine/vector/emfplus/gdiplus_objects.h"

namespace TQ::PDF {

class CGDIPlusObjectTable {
 public:
  static constexpr uint32_t kMaxId = 255;

  // Ids above 255 (nested objects) are not filed. The table keeps its own reference.
  void SetObject(uint32_t id, CGDIPlusObject* object) {
    if (id <= kMaxId) m_slots[id].Assign(object);
  }
  // A new reference, or null when nothing of that type is filed under id.
  template <class T = CGDIPlusObject>
  ISmartPtr<T> GetObject(uint32_t id, uint32_t type) const {
    if (id > kMaxId || !m_slots[id] || m_slots[id]->GetObjectType() != type) return nullptr;
    return ISmartPtr<T>(static_cast<T*>(m_slots[id].Get()));
  }
  void Clear() {
    for (auto& slot : m_slots) slot.Reset();
  }

 private:
  std::array<ISmartPtr<CGDIPlusObject>, kMaxId + 1> m_slots;
};

}  // namespace TQ::PDF
