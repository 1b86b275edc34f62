/*
 * Keeps the path, pen and brushes of a drawn shape and computes its bounds from the path and the
 * pen. The recorded setters check that a resource belongs to the object's content and then change
 * the state through Edit, which keeps it before and after for ApplyUndo. AttachPath and Clone
 * write the state directly, leaving no record of it. A new object in an unlocked collection of a
 * PDF-backed content starts with a matrix that cancels its parent's, where that has an inverse.
 */
#include "engine/content/model/rich_vector.h"

#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/foundation/errors.h"

namespace TQ {
namespace Content {

CRichVector::CRichVector(IRichCollectionEx* collection) : CRichObject(collection) {
  IRichContentEx* content = collection ? collection->GetContent() : nullptr;
  IRichContentProvider* provider = content ? content->GetProvider() : nullptr;
  // A null collection leaves the provider null, so the test ends before the collection is used.
  if (!provider || provider->GetType() != ProviderPDF || collection->IsLocked()) return;
  // In a PDF-backed content a new object starts in the space of the nearest ancestor that is
  // not a group.
  IRichObject* parent = collection->GetParent();
  if (parent && parent->GetType() == RichObjectGroup && parent->GetCollection())
    parent = parent->GetCollection()->GetParent();
  if (!parent) return;
  tq_matrix total;
  parent->GetTotalMatrix(total);
  tq_matrix inverse;
  if (total.GetInverse(inverse)) m_fields.matrix = inverse;
}

template <class F>
void CRichVector::Edit(F&& change) {
  // The old state must be taken before the change runs; without a record the change is still made.
  ISmartPtr<CUndoVector> record = PushUndoRecord<CUndoVector>(GetContent(), this, m_state);
  change();
  if (record) record->GetRedoState() = m_state;
  NotifyModified();
}

void CRichVector::SetPath(IPath* path) {
  if (IsLocked()) ThrowEngineError(ErrorInvalidUse);
  if (!path) ThrowEngineError(ErrorInvalidParam);
  if (path->GetContentPtr() != GetContent()) ThrowEngineError(ErrorInvalidUse);
  Edit([&] { m_state.path = path; });
}

void CRichVector::SetPen(IPen* pen) {
  if (pen && pen->GetContentPtr() != GetContent()) ThrowEngineError(ErrorInvalidUse);
  Edit([&] { m_state.pen = pen; });
}

void CRichVector::SetStrokeBrush(IBrush* brush) {
  IBrushEx* ex = GetBrushEx(brush);
  if (brush && (!ex || ex->GetContentPtr() != GetContent())) ThrowEngineError(ErrorInvalidUse);
  Edit([&] { m_state.stroke = brush; });
}

void CRichVector::SetFillBrush(IBrush* brush) {
  IBrushEx* ex = GetBrushEx(brush);
  if (brush && (!ex || ex->GetContentPtr() != GetContent())) ThrowEngineError(ErrorInvalidUse);
  Edit([&] { m_state.fill = brush; });
}

void CRichVector::AttachPath(IPath* path) {
  // Attaching the path already held must not mark the object modified.
  if (path == m_state.path) return;
  if (path && path->GetContentPtr() != GetContent()) ThrowEngineError(ErrorInvalidUse);
  m_state.path = path;
  NotifyModified();
}

void CRichVector::GetBounds(const tq_matrix& matrix, tq_rect& bounds) {
  if (!m_state.path) return;
  tq_rect box{};
  m_state.path->GetBounds(box);
  if (box.width == 0 && box.height == 0) return;
  if (m_state.pen) {
    const double width = m_state.pen->GetWidth();
    // Half the pen lies outside the outline: width 4 adds 2, while a pen of 0.5 adds nothing. Done
    // before the transform, so the width scales with the object.
    if (width >= 1.0) box.Inflate(width / 2, width / 2);
  }
  matrix.TransformRect(box);
  // Keeps a flat box from having no extent after the transform.
  if (box.width < 0.001) box.width = 0.001;
  if (box.height < 0.001) box.height = 0.001;
  bounds = box;
}

IRichObject* CRichVector::Clone(IRichCollectionEx* targetCollection, IRichContentEx* targetContent) {
  IRichObject* copy = RichObjectOps::Clone(*this, m_fields, targetCollection, targetContent);
  auto* vector = static_cast<CRichVector*>(copy);
  // The copy's resources are part of its insertion: nothing is recorded for them.
  if (targetContent == GetContent()) {
    // Within one content the resources can be shared, so the whole state is copied; another
    // content needs its own clones, and a missing resource stays unset.
    vector->m_state = m_state;
    return copy;
  }
  if (m_state.fill) vector->m_state.fill = GetBrushEx(m_state.fill)->Clone(targetContent);
  if (m_state.stroke) vector->m_state.stroke = GetBrushEx(m_state.stroke)->Clone(targetContent);
  if (m_state.pen) vector->m_state.pen = m_state.pen->Clone(targetContent);
  if (m_state.path) vector->m_state.path = m_state.path->Clone(targetContent);
  return copy;
}

bool CRichVector::ApplyUndo(bool redo, Viewer::IUndoOperation* operation) {
  if (RichObjectOps::ApplyUndo(*this, m_fields, redo, operation)) return true;
  auto* record = dynamic_cast<CUndoVector*>(operation);
  if (!record) return false;
  // The record holds the whole state, so path, pen and brushes return together in one step.
  m_state = record->GetState(redo);
  NotifyModified();
  return true;
}

}  // namespace Content
}  // namespace TQ
