#pragma once
// A list of undo steps taken as one: undone from the last to the first, redone in order. The
// PDF undo transaction appends its finished records to such a list.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/undo_operation.h"

namespace TQ {
namespace Viewer {

class CUndoList final : public CRefCounter<IUndoOperation> {
 public:
  CUndoList() = default;

  void Undo() override;
  void Redo() override;
  IRefObject* GetDetails() override { return nullptr; }
  bool IsEmpty() override { return m_steps.empty(); }
  // Removes the members that answer true, keeping the order of the others; true when none is left.
  bool ForgetObjects(const UndoObjectSet& objects) override;
  // The members' estimates summed.
  uint64_t EstimateSize() override;

  // Appends the step; the list takes a reference.
  void Add(IUndoOperation* step);
  // Releases every step.
  void Clear();
  uint32_t GetCount() const { return static_cast<uint32_t>(m_steps.size()); }
  IUndoOperation* GetAt(uint32_t index) const { return m_steps.at(index).Get(); }
  // Takes the step out of the list; the caller receives the list's reference.
  ISmartPtr<IUndoOperation> RemoveAt(uint32_t index);

 private:
  ~CUndoList() override = default;

  tq_vector<ISmartPtr<IUndoOperation>> m_steps;
};

}  // namespace Viewer
}  // namespace TQ
