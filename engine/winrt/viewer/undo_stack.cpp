/*
 * Exposes the viewer's undo stack and its transactions to applications. UndoStack keeps only a
 * counted handle and asks it for the stack on each call through Stack(), which raises when there
 * is none. Transactions are wrapped in UndoTransaction, which holds its own reference and offers
 * no operations beyond its lifetime. Counts and limits are converted between the engine's unsigned
 * and the public signed integers.
 */
#include "engine/winrt/viewer/undo_stack.h"

#include "engine/foundation/errors.h"
#include "engine/viewer/undo/undo_stack.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP::Viewer {

using Platform::Guarded;

Platform::CRuntimePtr<UndoTransaction> UndoTransaction::Wrap(TQ::Viewer::IUndoTransaction* transaction) {
  if (!transaction) return nullptr;
  return Platform::NewRtObject<UndoTransaction>(transaction);
}

UndoTransaction::UndoTransaction(TQ::Viewer::IUndoTransaction* transaction) : m_transaction(transaction) {}
UndoTransaction::~UndoTransaction() = default;

// A null stack is accepted and leaves the handle null; the calls that need a stack then raise
// ErrorInvalidUse.
UndoStack::UndoStack(TQ::Viewer::IUndoStackEx* stack) : m_handle(stack ? stack->GetHandle() : nullptr) {}
UndoStack::~UndoStack() = default;

TQ::Viewer::IUndoStackEx* UndoStack::Stack() const {
  // The pointer is valid for the call at hand only and must not be cached, as the handle may have
  // no stack the next time.
  TQ::Viewer::IUndoStackEx* stack = m_handle ? m_handle->GetStack() : nullptr;
  if (!stack) ThrowEngineError(ErrorInvalidUse);
  return stack;
}

int32_t UndoStack::GetLimit() {
  return Guarded(this, [&] { return static_cast<int32_t>(Stack()->GetLimit()); });
}

void UndoStack::SetLimit(int32_t limit) {
  // A negative limit becomes 0; the bare cast would turn -1 into 4294967295.
  Guarded(this, [&] { Stack()->SetLimit(limit < 0 ? 0u : static_cast<uint32_t>(limit)); });
}

int32_t UndoStack::GetUndoCount() {
  return Guarded(this, [&] { return static_cast<int32_t>(Stack()->GetUndoCount()); });
}

int32_t UndoStack::GetRedoCount() {
  return Guarded(this, [&] { return static_cast<int32_t>(Stack()->GetRedoCount()); });
}

bool UndoStack::IsTransactionOpen() {
  return Guarded(this, [&] { return Stack()->IsInTransaction(); });
}

Platform::CRuntimePtr<UndoTransaction> UndoStack::BeginTransaction() {
  // The returned smart pointer is a temporary that lasts until the end of this expression, long
  // enough for the wrapper to take its own reference.
  return Guarded(this, [&] { return UndoTransaction::Wrap(Stack()->BeginTransaction().Get()); });
}

Platform::CRuntimePtr<UndoTransaction> UndoStack::GetTransaction() {
  return Guarded(this, [&] { return UndoTransaction::Wrap(Stack()->BeginPDFTransaction().Get()); });
}

bool UndoStack::Undo(int32_t) {
  return Guarded(this, [&] { return Stack()->Undo(); });
}

bool UndoStack::Redo() {
  return Guarded(this, [&] { return Stack()->Redo(); });
}

void UndoStack::Clear() {
  Guarded(this, [&] { Stack()->Clear(); });
}

}  // namespace TQ::UWP::Viewer
