#pragma once
// The undo step of one edit of the document's named destinations: a name set to a value, or
// taken out, in one of the collection's two destination maps.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/undo_operation.h"

namespace TQ {
namespace PDF {

class IObject;

// What the step needs of the named-destination collection: set and erase a name in the map
// the selector names (0 one map, any other value the other), with no other effect.
class INamedDestMaps : public IRefObject {
 public:
  virtual void SetDest(uint8_t map, const AString& key, IObject* value) = 0;
  virtual void EraseDest(uint8_t map, const AString& key) = 0;

 protected:
  ~INamedDestMaps() = default;
};

class CUndoPDFNamedDests final : public CRefCounter<Viewer::IUndoOperation> {
 public:
  // `value` is what the edit set (additions), `before` what it replaced or removed.
  CUndoPDFNamedDests(INamedDestMaps* dests, bool removal, uint8_t map, const AString& key, IObject* value,
                     IObject* before);

  // A removal (or an addition that replaced a value) puts the name back with its value from
  // before; an addition of a new name erases it.
  void Undo() override;
  void Redo() override;
  IRefObject* GetDetails() override { return nullptr; }
  bool IsEmpty() override { return false; }

 private:
  ~CUndoPDFNamedDests() override = default;

  ISmartPtr<INamedDestMaps> m_dests;
  bool m_removal;
  uint8_t m_map;
  AString m_key;  // the name's bytes, as stored
  IObject* m_value;
  IObject* m_before;
};

}  // namespace PDF
}  // namespace TQ
