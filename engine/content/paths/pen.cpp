#include "engine/content/paths/pen.h"

#include "engine/content/model/rich_content.h"
#include "engine/content/undo/undo_operations.h"
#include "engine/foundation/errors.h"

namespace TQ {
namespace Content {

CRichPen::CRichPen(IRichContentEx* content, double width) : m_content(content) {
  m_state.width = static_cast<float>(width);
}

ISmartPtr<IRichContentEx> CRichPen::GetContent() { return ISmartPtr<IRichContentEx>(m_content); }

template <class F>
void CRichPen::Edit(F&& change) {
  ISmartPtr<CUndoPen> record = PushUndoRecord<CUndoPen>(m_content, this);
  change();
  if (record) record->GetRedoState() = m_state;
  // A stroke that looks different is an edit of the page that must be saved.
  m_content->SetModified();
}

void CRichPen::SetWidth(const double& width) {
  Edit([&] { m_state.width = static_cast<float>(width); });
}

void CRichPen::SetLineCap(int32_t cap) {
  Edit([&] { m_state.cap = cap; });
}

void CRichPen::SetLineJoin(int32_t join) {
  Edit([&] { m_state.join = join; });
}

void CRichPen::SetMiterLimit(const double& limit) {
  Edit([&] { m_state.miterLimit = static_cast<float>(limit); });
}

void CRichPen::SetDashStyle(IDashStyle* dashStyle) {
  if (!dashStyle) ThrowEngineError(ErrorInvalidParam);
  if (dashStyle->GetContentPtr() != m_content) ThrowEngineError(ErrorInvalidUse);
  Edit([&] { m_state.dashStyle = dashStyle; });
}

IPen* CRichPen::Clone(IRichContentEx* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  if (auto* copy = static_cast<IPen*>(target->CopyMap(this, nullptr, false))) return copy;
  IPen* copy = target->CreatePen(m_state.width);
  if (m_state.dashStyle) copy->SetDashStyle(m_state.dashStyle->Clone(target));
  copy->SetLineCap(m_state.cap);
  copy->SetLineJoin(m_state.join);
  copy->SetMiterLimit(m_state.miterLimit);
  target->CopyMap(this, copy, false);
  return copy;
}

bool CRichPen::ApplyUndo(bool redo, Viewer::IUndoOperation* operation) {
  auto* record = dynamic_cast<CUndoPen*>(operation);
  if (!record) return false;
  m_state = record->GetState(redo);
  m_content->SetModified();
  return true;
}

ISmartPtr<IRichContentEx> CDashStyle::GetContent() { return ISmartPtr<IRichContentEx>(m_content); }

template <class F>
void CDashStyle::Edit(F&& change) {
  ISmartPtr<CUndoDashStyle> record = PushUndoRecord<CUndoDashStyle>(m_content, this);
  change();
  if (record) record->SetRedoState(m_dashes, m_phase);
  m_content->SetModified();
}

void CDashStyle::SetPhase(const double& phase) {
  Edit([&] { m_phase = static_cast<float>(phase); });
}

double CDashStyle::GetDash(uint32_t index) {
  if (index >= m_dashes.Count()) ThrowEngineError(ErrorOutOfRange);
  return m_dashes[index];
}

void CDashStyle::AddDash(const double& length) {
  Edit([&] { m_dashes.Append(static_cast<float>(length)); });
}

void CDashStyle::ClearDashes() {
  Edit([&] { m_dashes.Clear(); });
}

IDashStyle* CDashStyle::Clone(IRichContentEx* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  auto* copy = static_cast<CDashStyle*>(target->CreateDashStyle());
  copy->m_phase = m_phase;
  copy->m_dashes = m_dashes;
  target->SetModified();
  return copy;
}

bool CDashStyle::ApplyUndo(bool redo, Viewer::IUndoOperation* operation) {
  auto* record = dynamic_cast<CUndoDashStyle*>(operation);
  if (!record) return false;
  m_dashes = record->GetDashes(redo);
  m_phase = record->GetPhase(redo);
  m_content->SetModified();
  return true;
}

}  // namespace Content
}  // namespace TQ
