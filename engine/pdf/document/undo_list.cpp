#include "engine/pdf/document/undo_list.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace Viewer {

// Steps run by index over the count they had at the start: a step that adds to the list while
// it runs cannot move the ones still to come.
void CUndoList::Undo() {
  for (size_t i = m_steps.size(); i-- > 0;) {
    if (i >= m_steps.size()) continue;
    ISmartPtr<IUndoOperation> step = m_steps[i];
    step->Undo();
  }
}

void CUndoList::Redo() {
  for (size_t i = 0, n = m_steps.size(); i < n && i < m_steps.size(); ++i) {
    ISmartPtr<IUndoOperation> step = m_steps[i];
    step->Redo();
  }
}

void CUndoList::Add(IUndoOperation* step) {
  if (!step) ThrowEngineError(ErrorInvalidParam);
  m_steps.emplace_back(step);
}

bool CUndoList::ForgetObjects(const UndoObjectSet& objects) {
  for (size_t i = 0; i < m_steps.size();) {
    if (m_steps[i]->ForgetObjects(objects)) {
      ISmartPtr<IUndoOperation> step = std::move(m_steps[i]);
      m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return m_steps.empty();
}

uint64_t CUndoList::EstimateSize() {
  uint64_t total = kUndoStepSize;
  for (const ISmartPtr<IUndoOperation>& step : m_steps) total += step->EstimateSize();
  return total;
}

ISmartPtr<IUndoOperation> CUndoList::RemoveAt(uint32_t index) {
  if (index >= m_steps.size()) ThrowEngineError(ErrorOutOfRange);
  ISmartPtr<IUndoOperation> step = std::move(m_steps[index]);
  m_steps.erase(m_steps.begin() + index);
  return step;
}

void CUndoList::Clear() {
  // Released outside the vector: a step's destructor must not see the list half emptied.
  tq_vector<ISmartPtr<IUndoOperation>> steps;
  steps.swap(m_steps);
}

}  // namespace Viewer
}  // namespace TQ
