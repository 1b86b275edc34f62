#pragma once
// One step of the viewer's undo list, and the side of a document's undo transaction that takes
// whole steps (page inserts, deletes and moves) besides the object changes it records.

#include <cstdint>

#include "engine/foundation/ref_object.h"

namespace TQ {
namespace Viewer {

class IUndoOperation : public IRefObject {
 public:
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  // Further information about the step; null for the steps of the document structure.
  virtual IRefObject* GetDetails() = 0;
  // True when undoing the step changes nothing.
  virtual bool IsEmpty() = 0;

 protected:
  ~IUndoOperation() = default;
};

}  // namespace Viewer

namespace PDF {

class IUndoOperationSink {
 public:
  // Appends the step to the open transaction, which takes a reference.
  virtual void AddOperation(Viewer::IUndoOperation* operation) = 0;

 protected:
  ~IUndoOperationSink() = default;
};

}  // namespace PDF
}  // namespace TQ
