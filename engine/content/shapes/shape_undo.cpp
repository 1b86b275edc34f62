/*
 * Replays the recorded items of a shape edit on its shape, backwards for undo and forwards for
 * redo, and pushes new operations on the content's undo stack.
 */
#include "engine/content/shapes/shape_undo.h"

#include "engine/content/shapes/shape_factory.h"

namespace TQ {
namespace Content {

void CUndoShape::Undo() {
  for (size_t i = m_items.size(); i-- > 0;) m_shape->ApplyUndoItem(m_items[i].Get(), true);
}

void CUndoShape::Redo() {
  for (const ISmartPtr<CShapeUndoParam>& item : m_items) m_shape->ApplyUndoItem(item.Get(), false);
}

uint64_t CUndoShape::EstimateSize() { return kUndoStepSize + 48 * uint64_t{m_items.size()}; }

bool CUndoShape::IsHeldElsewhere() {
  // Release returns the count that is left, the caller's own reference included, so more than one
  // means another holder.
  AddRef();
  return Release() > 1;
}

CUndoShape* PushShapeUndo(IRichContentEx* content, IShapeEx* shape) {
  Viewer::IUndoStackEx* stack = GetRecordingStack(content);
  if (!stack) return nullptr;
  ISmartPtr<CUndoShape> operation = MakeRef<CUndoShape>(content, shape);
  PushUndo(stack, operation.Get());
  return operation->IsHeldElsewhere() ? operation.Get() : nullptr;
}

}  // namespace Content
}  // namespace TQ
