#pragma once
// One step of the viewer's undo list, the open transaction that collects steps, and the call its
// owner hears when a transaction ends.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Viewer {

// Identities of objects that are going away (contents, documents), compared as addresses.
using UndoObjectSet = tq_set<const void*>;

class IUndoOperation : public IRefObject {
 public:
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  // Further information about the step; null for the steps of the document structure.
  virtual IRefObject* GetDetails() = 0;
  // True when undoing the step changes nothing.
  virtual bool IsEmpty() = 0;
  // Drops whatever the step holds of the objects in the set; true when the whole step is to go.
  // Steps that refer to no such object keep themselves.
  virtual bool ForgetObjects(const UndoObjectSet& objects) {
    (void)objects;
    return false;
  }
  // About how many bytes the step keeps alive; the stack bounds its history by the sum.
  virtual uint64_t EstimateSize() { return kUndoStepSize; }

  // What a step that keeps no data of its own is counted as.
  static constexpr uint64_t kUndoStepSize = 64;

 protected:
  ~IUndoOperation() = default;
};

// An open transaction; it ends when its last reference is released.
class IUndoTransaction : public IRefObject {
 protected:
  ~IUndoTransaction() = default;
};

// The owner's side of open transactions (the viewer's undo stack), told once when one of them
// ends. It is counted and outlives the stack, so a transaction kept past the stack reaches no
// freed memory; each transaction keeps the generation it began in, and an end from an older
// generation (a transaction begun before the document was detached) changes nothing.
class IUndoTransactionEnd : public IRefObject {
 public:
  virtual uint32_t GetGeneration() = 0;
  virtual void EndTransaction(uint32_t generation) = 0;

 protected:
  ~IUndoTransactionEnd() = default;
};

}  // namespace Viewer
}  // namespace TQ
