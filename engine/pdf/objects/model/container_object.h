#pragma once
// What arrays, dictionaries and streams share: the document they belong to, flags, and the
// one field that holds the object number of an indirect container or the parent (nearest
// indirect ancestor) of a direct one.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/arena_object.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

class IUndoPDFTransaction;

template <class I>
class CContainerObject : public I, public CArenaObject {
 public:
  uint8_t GetFlags() const override { return m_flags; }
  void SetFlags(uint8_t flags) override { m_flags = flags; }
  uint32_t GetObjNum() const override { return m_objNum; }
  void SetObjNum(uint32_t number) override { m_objNum = number; }

  // The nearest indirect ancestor of a direct container (null when none or not yet set).
  IObject* GetParent() const { return m_parent; }

 protected:
  CContainerObject(IDOMService* dom, bool parsed) : m_dom(dom), m_flags(parsed ? 0 : FlagCreated) {}

  bool IsIndirect() const { return (m_flags & FlagIndirect) != 0; }

  // Stores the parent of a direct container and returns what its children get as parent.
  IObject* TakeParent(IObject* parent) {
    if (IsIndirect()) return this;
    m_parent = parent;
    return parent;
  }

  // The undo manager to report a change to; asking for an edit marks the document modified.
  IUndoPDFTransaction* UndoManager(bool edit) const {
    return m_dom ? m_dom->GetUndoManager(edit ? ModifyReasonEdit : ModifyReasonNone) : nullptr;
  }

  // Ends every change: this container and, when it is direct, its indirect ancestor.
  void MarkModified() {
    m_flags |= FlagModified;
    if (!IsIndirect() && m_parent) m_parent->SetFlags(m_parent->GetFlags() | FlagModified);
  }

  IDOMService* m_dom;
  uint8_t m_flags;
  uint32_t m_objNum = 0;
  IObject* m_parent = nullptr;
};

// `object` as interface T when its type is `type`, else null: a value of another kind is
// never an error.
template <class T>
T* TypedObject(IObject* object, int32_t type) {
  return object && object->GetType() == type ? static_cast<T*>(object) : nullptr;
}

}  // namespace PDF
}  // namespace TQ
